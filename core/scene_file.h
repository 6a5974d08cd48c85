// Scene and template files (content/scenes/*.json, content/templates/*.json).
//
//   { "name": "Garage",
//     "objects": [ { "name": "Canvas", "tag": "Untagged", "layer": 5, "active": true,
//                    "position": [0, 0, 0], "rotation": [0, 0, 0], "scale": [1, 1, 1],
//                    "template": "Tractor",          // optional: this object is a template copy
//                    "components": [ { "type": "Button", "enabled": true,
//                                      "fields": { "interactable": true } } ],
//                    "children": [ ... ] } ] }
//
// A template file has the same schema with exactly one object. References name an object by its
// path from a root of the same file ("Canvas/LevelList/Lock3"), a component as "path:Type".
// content/scenes/index.json maps every scene name the game loads (aliases too) to a file.
// Every fault is reported with file, object path, component, field and what was expected; a
// faulty field keeps its default, a file that cannot be read or parsed is not loaded at all.
#pragma once
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/assets.h"

namespace furrow {

class Scene;
class SceneObject;
class Transform;

struct Template {
    std::string name;
    std::string file;
    nlohmann::json root;  // the one object
};

template <>
struct AssetTraits<Template> {
    static constexpr const char* kKind = "template";
    static std::shared_ptr<Template> Load(const std::string& name, std::string& error);
};

// Where content files live; set once at start-up.
void SetContentDir(const std::string& dir);
const std::string& ContentDir();

// Reads and parses a JSON file; "" or the reason ("file: line 3, column 5: ...").
[[nodiscard]] std::string ReadJsonFile(const std::string& path, nlohmann::json& out);
// The reason in a JSON library error, without its "[json.exception...]" prefix.
std::string JsonErrorReason(const nlohmann::json::exception& e);
// A scene's top-level "name", or `fallback` when it is missing; a name that is not a non-empty
// string is logged as a fault of `file` and the fallback is used.
std::string SceneNameOf(const nlohmann::json& data, const std::string& fallback,
                        const std::string& file);

class SceneIndex {
public:
    // Loads content/scenes/index.json: { "scenes": { "Garage": "garage.json", ... } }.
    [[nodiscard]] std::string Load(const std::string& contentDir);
    // The file for a scene name or alias; "" when unknown.
    std::string FileFor(const std::string& name) const;
    const std::map<std::string, std::string>& Entries() const { return entries_; }

private:
    std::map<std::string, std::string> entries_;
};

// Builds objects from parsed data into a scene. Errors are collected (and logged by the caller).
class SceneBuilder {
public:
    SceneBuilder(Scene& scene, std::string file) : scene_(scene), file_(std::move(file)) {}

    // Builds one object tree (and its children) under `parent` (nullptr: a root). Object fields
    // and references are applied by Finish, so references may point forwards.
    SceneObject* Build(const nlohmann::json& object, Transform* parent);
    // Resolves and applies every component field; call once after the last Build.
    void Finish();

    // Objects built so far (roots of this file first), for incremental loads.
    size_t PendingFieldCount() const { return pendingFields_.size(); }
    const std::vector<std::string>& Errors() const { return errors_; }
    const std::vector<SceneObject*>& BuiltRoots() const { return builtRoots_; }

private:
    SceneObject* BuildObject(const nlohmann::json& object, Transform* parent,
                             const std::string& parentPath);
    void Error(const std::string& path, const std::string& component, const std::string& field,
               const std::string& what);

    Scene& scene_;
    std::string file_;
    std::vector<std::string> errors_;
    std::vector<SceneObject*> builtRoots_;
    struct PendingFieldsEntry {
        SceneObject* object;
        size_t componentIndex;
        std::string objectPath;
        std::string typeName;
        const nlohmann::json* fields;
        nlohmann::json ownedFields;
        SceneObject* templateRoot = nullptr;
        std::string templateRootName;
        std::string file;  // the file the fields were written in
    };
    std::vector<PendingFieldsEntry> pendingFields_;
    std::vector<std::shared_ptr<Template>> heldTemplates_;  // keeps field data alive until Finish
    int templateDepth_ = 0;
};

}  // namespace furrow
