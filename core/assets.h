// Asset references held in script fields: a template, a mesh, a material, a sound clip.
//
// Scene data names an asset by a string; the field resolves it through AssetTraits<A>::Load when
// the scene is built, so a missing asset is a data error reported with the field. Loaded assets
// are cached by name for the life of the process and shared.
#pragma once
#include <map>
#include <memory>
#include <string>

namespace furrow {

// Specialise for each asset type:
//   static constexpr const char* kKind;   // "template", "mesh", ...
//   static std::shared_ptr<A> Load(const std::string& name, std::string& error);
template <class A>
struct AssetTraits;

template <class A>
std::shared_ptr<A> LoadAsset(const std::string& name, std::string& error) {
    static std::map<std::string, std::shared_ptr<A>> cache;
    auto it = cache.find(name);
    if (it != cache.end()) return it->second;
    auto asset = AssetTraits<A>::Load(name, error);
    if (asset) cache.emplace(name, asset);
    return asset;
}

template <class A>
class AssetRef {
public:
    AssetRef() = default;
    AssetRef(std::string name, std::shared_ptr<A> asset)
        : name_(std::move(name)), asset_(std::move(asset)) {}

    const std::string& Name() const { return name_; }
    A* Get() const { return asset_.get(); }
    const std::shared_ptr<A>& Shared() const { return asset_; }
    A* operator->() const { return asset_.get(); }
    explicit operator bool() const { return asset_ != nullptr; }

private:
    std::string name_;
    std::shared_ptr<A> asset_;
};

}  // namespace furrow
