/*
 * Turns JSON scene and template data into live objects in two passes. SceneBuilder::Build creates
 * objects, transforms and components at once but only queues component field values; Finish then
 * applies the queue through BuilderContext, once the objects that paths point to exist. A template
 * is expanded by building its root in place and laying the using object's own values over it.
 * Faults are collected as text while building goes on, and file_ is switched during template work
 * so that messages name the right file. Queued entries point into the JSON given to Build, so that
 * data must outlive Finish.
 */
#include "core/scene_file.h"

#include <fstream>
#include <sstream>

#include "core/engine.h"
#include "core/log.h"
#include "core/reflection.h"
#include "core/scene_object.h"

namespace furrow {
namespace {
// A function-local static is built on first use, so a call during static initialisation already
// finds "content". ContentDir hands out a reference to this same string, so a later SetContentDir
// changes what holders of that reference see.
std::string& ContentDirSlot() {
    static std::string dir = "content";
    return dir;
}

// The array must hold exactly three numbers: [1, 2] and [1, 2, "3"] are refused before out is
// touched. The finite check runs after out is written, so a caller may use out only when this
// returns true.
bool ReadVec3(const Json& j, Vec3& out) {
    if (!j.is_array() || j.size() != 3) return false;
    for (auto& e : j) {
        if (!e.is_number()) return false;
    }
    out = {j[0].get<float>(), j[1].get<float>(), j[2].get<float>()};
    return IsFinite(out);
}

// Resolves references of one component's fields: paths from this file's roots, then from the
// roots of the scene the objects live in. Inside a template copy, a path that starts with the
// template's own root name means that copy.
class BuilderContext : public LoadContext {
public:
    BuilderContext(const Scene& scene, const std::vector<SceneObject*>& fileRoots,
                   SceneObject* templateRoot, const std::string& templateRootName)
        : scene_(scene),
          fileRoots_(fileRoots),
          templateRoot_(templateRoot),
          templateRootName_(templateRootName) {}

    // Splits at the first slash: "Canvas/LevelList/Lock3" gives first "Canvas" and rest
    // "LevelList/Lock3". A match on the template's root name is final: if the rest is not found
    // inside the copy the result is null, with no fallback to the file's roots or the scene.
    SceneObject* ResolvePath(const std::string& path) const override {
        size_t slash = path.find('/');
        std::string first = path.substr(0, slash);
        std::string rest = slash == std::string::npos ? "" : path.substr(slash + 1);
        if (templateRoot_ && first == templateRootName_) return Descend(templateRoot_, rest);
        for (SceneObject* root : fileRoots_) {
            if (root->IsDestroyed() || root->Name() != first) continue;
            // A failed descent does not end the search, since several roots may share a name and a
            // later one may hold the rest of the path.
            if (SceneObject* o = Descend(root, rest)) return o;
        }
        return scene_.FindPath(path);
    }

private:
    // An empty rest means the path named only the root, so the root itself is the answer.
    static SceneObject* Descend(SceneObject* root, const std::string& rest) {
        if (rest.empty()) return root;
        Transform* t = root->GetTransform().Find(rest);
        return t ? &t->Object() : nullptr;
    }
    const Scene& scene_;
    const std::vector<SceneObject*>& fileRoots_;
    SceneObject* templateRoot_;
    std::string templateRootName_;
};
}  // namespace

void SetContentDir(const std::string& dir) {
    ContentDirSlot() = dir;
}
const std::string& ContentDir() {
    return ContentDirSlot();
}

std::string ReadJsonFile(const std::string& path, Json& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return path + ": cannot be read";
    std::stringstream buffer;
    buffer << in.rdbuf();
    std::string text = buffer.str();
    try {
        out = Json::parse(text);
    } catch (const Json::parse_error& e) {
        // Turn the byte offset into a line and column a person can find.
        size_t offset = std::min(static_cast<size_t>(e.byte), text.size());
        size_t line = 1, column = 1;
        for (size_t i = 0; i + 1 < offset; ++i) {
            if (text[i] == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        std::string what = e.what();
        // Searching from "parse error" skips the bracketed prefix and finds the colon after the
        // library's own position text. If that wording is absent, cut is npos and the whole
        // message is kept.
        size_t cut = what.find(": ", what.find("parse error"));
        std::string reason = cut == std::string::npos ? what : what.substr(cut + 2);
        return path + ": line " + std::to_string(line) + ", column " + std::to_string(column) +
               ": not valid JSON (" + reason + ")";
    } catch (const Json::exception& e) {
        // Anything else the reader throws (a number too large for a double) has no byte offset.
        return path + ": not valid JSON (" + JsonErrorReason(e) + ")";
    }
    return "";
}

std::string JsonErrorReason(const Json::exception& e) {
    // "[json.exception.out_of_range.406] number overflow parsing '1e400'" → the part after "] ".
    std::string what = e.what();
    size_t cut = what.find("] ");
    return cut == std::string::npos ? what : what.substr(cut + 2);
}

std::string SceneNameOf(const Json& data, const std::string& fallback, const std::string& file) {
    // find gives end() for a value that is not an object too, so such data takes the fallback
    // without a log line.
    auto it = data.find("name");
    if (it == data.end()) return fallback;
    if (it->is_string() && !it->get_ref<const std::string&>().empty())
        return it->get<std::string>();
    Log::Error(file + ": field \"name\": expected a non-empty string, got " +
               FormatJsonForError(*it));
    return fallback;
}

// Maps a name such as "Tractor" to templates/Tractor.json. A name with a slash or ".." is refused
// before any path is built. On failure the result is null and error holds the reason; on success
// error is left empty by ReadJsonFile.
std::shared_ptr<Template> AssetTraits<Template>::Load(const std::string& name, std::string& error) {
    if (name.empty() || name.find('/') != std::string::npos ||
        name.find("..") != std::string::npos) {
        error = "\"" + name + "\" is not a template name";
        return nullptr;
    }
    std::string file = "templates/" + name + ".json";
    Json data;
    error = ReadJsonFile(ContentDir() + "/" + file, data);
    if (!error.empty()) {
        error = "template \"" + name + "\" could not be loaded: " + error;
        return nullptr;
    }
    // The order matters: data is not const, so indexing a missing key would insert a null, and
    // indexing a non-object by key would throw. Each test makes the next one valid.
    if (!data.is_object() || !data.contains("objects") || !data["objects"].is_array() ||
        data["objects"].size() != 1 || !data["objects"][0].is_object()) {
        error = file + ": expected an object with an \"objects\" array holding exactly one object";
        return nullptr;
    }
    auto t = std::make_shared<Template>();
    t->name = name;
    t->file = file;
    // Copies the object out of data, which dies with this call. Queued field entries later point
    // into this copy.
    t->root = data["objects"][0];
    return t;
}

// ---- index -------------------------------------------------------------------------------------

std::string SceneIndex::Load(const std::string& contentDir) {
    // Clearing first means a reload keeps nothing from the previous index. A file that cannot be
    // read therefore leaves the index empty, while a fault in one entry leaves those added before
    // it.
    entries_.clear();
    std::string path = contentDir + "/scenes/index.json";
    Json data;
    std::string error = ReadJsonFile(path, data);
    if (!error.empty()) return error;
    if (!data.is_object() || !data.contains("scenes") || !data["scenes"].is_object())
        return path + ": expected an object with a \"scenes\" object (scene name to file)";
    for (auto& [name, file] : data["scenes"].items()) {
        if (!file.is_string())
            return path + ": scene \"" + name + "\": expected a file name, got " +
                   FormatJsonForError(file);
        std::string f = file.get<std::string>();
        // Names in subfolders pass; only an empty name, a leading slash or ".." is refused.
        if (f.find("..") != std::string::npos || f.empty() || f[0] == '/')
            return path + ": scene \"" + name + "\": \"" + f +
                   "\" is not a file of the scenes folder";
        entries_[name] = f;
    }
    return "";
}

std::string SceneIndex::FileFor(const std::string& name) const {
    auto it = entries_.find(name);
    return it == entries_.end() ? "" : it->second;
}

// ---- builder -----------------------------------------------------------------------------------

void SceneBuilder::Error(const std::string& path, const std::string& component,
                         const std::string& field, const std::string& what) {
    // Empty parts are left out, so one function serves faults at every level. A full line reads:
    // garage.json: object "Canvas", component "Button", field "interactable": no such field.
    std::string line = file_ + ":";
    if (!path.empty()) line += " object \"" + path + "\"";
    if (!component.empty()) line += ", component \"" + component + "\"";
    if (!field.empty()) line += ", field \"" + field + "\"";
    line += ": " + what;
    errors_.push_back(line);
}

// The parent's full path is passed down only for error messages. The result is null only when the
// data is not a JSON object; other faults still yield an object.
SceneObject* SceneBuilder::Build(const Json& object, Transform* parent) {
    std::string parentPath = parent ? parent->Object().Path() : "";
    SceneObject* built = BuildObject(object, parent, parentPath);
    // Every object built by a call is a root of this data, also when it hangs under a parent:
    // a template copy's own paths start at its root, wherever it was placed.
    if (built) builtRoots_.push_back(built);
    return built;
}

// Recursive worker for Build, templates and children. The order is fixed: the template copy first,
// then this object's own keys over it, then components, then children, so later steps override or
// extend what the template made.
SceneObject* SceneBuilder::BuildObject(const Json& object, Transform* parent,
                                       const std::string& parentPath) {
    std::string where = parentPath.empty() ? "" : parentPath + "/";
    if (!object.is_object()) {
        Error(parentPath, "", "", "expected an object, got " + FormatJsonForError(object));
        return nullptr;
    }
    std::string name = "Object";
    if (object.contains("name")) {
        if (object["name"].is_string() && !object["name"].get<std::string>().empty()) {
            name = object["name"].get<std::string>();
        } else {
            Error(where + "?", "", "name",
                  "expected a non-empty string, got " + FormatJsonForError(object["name"]));
        }
    }
    std::string path = where + name;
    static const char* known[] = {"name",     "tag",   "layer",      "active",   "position",
                                  "rotation", "scale", "components", "children", "template"};
    // An unknown key is reported but does not stop the object from being built.
    for (auto& [key, _] : object.items()) {
        bool ok = false;
        for (const char* k : known) ok = ok || key == k;
        if (!ok) Error(path, "", "", "unknown key \"" + key + "\"");
    }

    SceneObject* made = nullptr;
    SceneObject* templateRoot = nullptr;
    std::string templateRootName;
    if (object.contains("template")) {
        const Json& t = object["template"];
        std::string error;
        std::shared_ptr<Template> source;
        if (t.is_string())
            source = LoadAsset<Template>(t.get<std::string>(), error);
        else
            error = "expected a template name, got " + FormatJsonForError(t);
        // The depth test ends the recursion of a template that contains itself. It passes for
        // depths 0 to 16, so 17 expansions can nest before the next is refused.
        if (!source) {
            Error(path, "", "template", error);
        } else if (templateDepth_ > 16) {
            Error(path, "", "template",
                  "templates nest too deeply (a template that contains itself?)");
        } else {
            // Field entries queued below hold raw pointers into source->root, so the template has
            // to stay alive until Finish has read them.
            heldTemplates_.push_back(source);
            std::string savedFile = file_;
            file_ = source->file;
            ++templateDepth_;
            // Faults inside the template name its file and the paths as written there.
            made = BuildObject(source->root, parent, "");
            --templateDepth_;
            file_ = savedFile;
            if (made) {
                templateRoot = made;
                // Taken before the rename, because paths written in the template use its own root
                // name. If the template's root is "Body" and this object is "Tractor",
                // "Body/Wheel" must still lead into this copy.
                templateRootName = made->Name();
                made->SetName(name);
                // Template-level references resolve inside this copy.
                for (auto& p : pendingFields_) {
                    // Inner templates finish first and have already marked their entries, so the
                    // null test keeps the innermost copy. This object's own component fields are
                    // queued later, so they are not marked here and resolve from the enclosing
                    // file or template.
                    if (!p.templateRoot && p.object &&
                        p.object->GetTransform().IsChildOf(made->GetTransform())) {
                        p.templateRoot = made;
                        p.templateRootName = templateRootName;
                    }
                }
            }
        }
    }
    // Also reached when the template failed to load, so the object's other keys and children still
    // have something to attach to.
    if (!made) made = scene_.NewObject(name, parent);
    // The rename above used the default "Object" when no name was given; this puts the template's
    // name back.
    if (!object.contains("name") && templateRoot) made->SetName(templateRootName);

    // Here and below, an absent key leaves the template's value, or the default on a plain object,
    // untouched.
    if (object.contains("tag")) {
        if (object["tag"].is_string())
            made->SetTag(object["tag"].get<std::string>());
        else
            Error(path, "", "tag", "expected a string, got " + FormatJsonForError(object["tag"]));
    }
    if (object.contains("layer")) {
        // Narrowing straight to int could turn 4294967301 into 5 and pass the range test. A number
        // written as 5.0 is refused too, since it is not stored as an integer.
        const Json& l = object["layer"];
        // Read wide: a huge number must be refused, not wrapped into range.
        if (l.is_number_integer() && !(l.is_number_unsigned() && l.get<uint64_t>() > 31) &&
            l.get<int64_t>() >= 0 && l.get<int64_t>() < 32)
            made->SetLayer(static_cast<int>(l.get<int64_t>()));
        else
            Error(path, "", "layer",
                  "expected a layer number from 0 to 31, got " + FormatJsonForError(l));
    }
    // Written directly instead of through SetActive, which would refresh the lifecycle in a live
    // scene while this tree is only half built.
    if (object.contains("active")) {
        if (object["active"].is_boolean())
            made->activeSelf_ = object["active"].get<bool>();
        else
            Error(path, "", "active",
                  "expected true or false, got " + FormatJsonForError(object["active"]));
    }
    Transform& tr = made->GetTransform();
    // Shared scratch for the three vectors, read only after ReadVec3 succeeds, so a faulty one
    // leaves the transform as it was.
    Vec3 v;
    if (object.contains("position")) {
        if (ReadVec3(object["position"], v))
            tr.SetLocalPosition(v);
        else
            Error(path, "", "position",
                  "expected [x, y, z], got " + FormatJsonForError(object["position"]));
    }
    if (object.contains("rotation")) {
        if (ReadVec3(object["rotation"], v))
            tr.SetLocalRotation(Quat::Euler(v));
        else
            Error(path, "", "rotation",
                  "expected Euler angles [x, y, z] in degrees, got " +
                      FormatJsonForError(object["rotation"]));
    }
    if (object.contains("scale")) {
        if (ReadVec3(object["scale"], v))
            tr.SetLocalScale(v);
        else
            Error(path, "", "scale",
                  "expected [x, y, z], got " + FormatJsonForError(object["scale"]));
    }

    if (object.contains("components")) {
        const Json& list = object["components"];
        if (!list.is_array()) {
            Error(path, "", "components", "expected an array, got " + FormatJsonForError(list));
        } else {
            for (size_t i = 0; i < list.size(); ++i) {
                const Json& c = list[i];
                if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) {
                    // No type name is known yet, so the message names the entry by its position,
                    // counted from 0: "#2" is the third.
                    Error(
                        path, "#" + std::to_string(i), "type",
                        "expected an object with a \"type\" string, got " + FormatJsonForError(c));
                    continue;
                }
                std::string typeName = c["type"].get<std::string>();
                for (auto& [key, _] : c.items()) {
                    if (key != "type" && key != "enabled" && key != "fields")
                        Error(path, typeName, "", "unknown key \"" + key + "\"");
                }
                const TypeInfo* type = Reflection::Find(typeName);
                if (!type || !type->create) {
                    Error(path, typeName, "", "unknown component type");
                    continue;
                }
                // On a template copy, a component of a type the copy already has overrides its
                // fields.
                Component* component = nullptr;
                size_t index = 0;
                // The first component with exactly this type is reused, so on a template copy an
                // entry never adds a second component of a type already there.
                if (templateRoot) {
                    for (size_t k = 0; k < made->components_.size(); ++k) {
                        if (made->components_[k]->Type() == type) {
                            component = made->components_[k].get();
                            index = k;
                            break;
                        }
                    }
                }
                if (!component) {
                    component = made->Attach(type->create(), type);
                    // Attach appends, so the new component is last. The queue stores this index
                    // with the object instead of a component pointer.
                    index = made->components_.size() - 1;
                }
                // Sets the flag without SetEnabled, so OnEnabledFlagChanged is not called during
                // the build.
                if (c.contains("enabled")) {
                    if (c["enabled"].is_boolean())
                        component->enabled_ = c["enabled"].get<bool>();
                    else
                        Error(path, typeName, "enabled",
                              "expected true or false, got " + FormatJsonForError(c["enabled"]));
                }
                if (c.contains("fields")) {
                    if (!c["fields"].is_object()) {
                        Error(path, typeName, "fields",
                              "expected an object of field values, got " +
                                  FormatJsonForError(c["fields"]));
                    } else {
                        // Keeps a pointer to the field data, not a copy. The template root starts
                        // as null and is filled in by the enclosing template expansion, if there
                        // is one; file_ is stored because it will have changed back by the time
                        // Finish runs.
                        PendingFieldsEntry entry{made, index,   path, typeName, &c["fields"],
                                                 {},   nullptr, {},   file_};
                        pendingFields_.push_back(std::move(entry));
                    }
                }
            }
        }
    }

    // Children are always new objects. On a template copy they are added beside the template's
    // children, not merged with those of the same name.
    if (object.contains("children")) {
        const Json& list = object["children"];
        if (!list.is_array())
            Error(path, "", "children", "expected an array, got " + FormatJsonForError(list));
        else
            for (auto& child : list) BuildObject(child, &made->GetTransform(), path);
    }
    return made;
}

// Entries are applied in the order they were queued. A template's fields are queued before those
// of the object using it, so if the template sets interactable to true and the scene sets it to
// false, false is written last and stays.
void SceneBuilder::Finish() {
    for (auto& p : pendingFields_) {
        // The component is looked up again by index, and an index past the end skips the entry.
        if (!p.object || p.componentIndex >= p.object->components_.size()) continue;
        Component& component = *p.object->components_[p.componentIndex];
        const TypeInfo* type = component.Type();
        BuilderContext ctx(scene_, builtRoots_, p.templateRoot, p.templateRootName);
        // A field's fault is reported against the file it was written in (a template's, maybe).
        std::string savedFile = file_;
        file_ = p.file;
        for (auto& [fieldName, value] : p.fields->items()) {
            const FieldInfo* field = type->FindField(fieldName);
            if (!field) {
                Error(p.objectPath, p.typeName, fieldName, "no such field");
                continue;
            }
            // An error text affects this field alone; the loop goes on with the remaining ones.
            std::string error = field->apply(component, value, ctx);
            if (!error.empty()) Error(p.objectPath, p.typeName, fieldName, error);
        }
        file_ = savedFile;
    }
    // Drops the pointers into the JSON, so the caller may free its data after this. Errors and
    // built roots stay readable.
    pendingFields_.clear();
}

}  // namespace furrow
