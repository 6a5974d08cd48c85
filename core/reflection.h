// The reflection registry: every component type's name, fields and operations.
//
// A type registers once (RegisterType<T>("Name").Field(...).Op(...)), from its folder's
// registration function. That one declaration is what scene files, UI bindings and `furrow sim`
// use, so every name there is the type's own. Field defaults are the member initialisers.
#pragma once
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "core/assets.h"
#include "core/component.h"
#include "core/handle.h"
#include "core/math.h"
#include "core/script_hook.h"

namespace furrow {

using Json = nlohmann::json;
class SceneObject;

// Resolves names in data: object paths and the text shown for referenced controls.
class LoadContext {
public:
    virtual ~LoadContext() = default;
    // An object named by a path from one of the roots this data can see; nullptr when absent.
    virtual SceneObject* ResolvePath(const std::string& path) const = 0;
};

// Describes a field to code that sees only its FieldInfo. The conversions themselves go through
// `apply` and `format` and do not consult it.
enum class FieldKind {
    Bool,
    Int,
    Float,
    String,
    Vec3,
    Quat,
    Color,
    Enum,
    Object,
    Component,
    Asset,
    Array
};

// The names and numbers of one enum, in declaration order. FURROW_ENUM builds one per enum on
// first use, and the enum FieldTraits reads it for parsing, printing and the list of choices in
// its error message.
struct EnumInfo {
    std::string name;
    std::vector<std::pair<std::string, int>> values;
    const char* NameOf(int value) const;
    bool ValueOf(const std::string& name, int& value) const;
};

// Declare next to an enum: FURROW_ENUM(CameraMode, "TPS", "FPS", ...) names values 0, 1, ...
#define FURROW_ENUM(Type, ...)                                                               \
    inline const ::furrow::EnumInfo& EnumInfoOf(Type*) {                                     \
        static const ::furrow::EnumInfo info = ::furrow::MakeEnumInfo(#Type, {__VA_ARGS__}); \
        return info;                                                                         \
    }
EnumInfo MakeEnumInfo(const char* name, std::initializer_list<const char*> names);

// One argument of a bound operation.
using OpArg = std::variant<std::monostate, int32_t, float, bool, std::string, Ref<SceneObject>>;
// Each kind pairs with one OpArg alternative: OpArgFromJson fills that alternative and ArgTraits
// reads it back. A new kind therefore needs an alternative in OpArg, a name in ArgKindName, a case
// in OpArgFromJson and an ArgTraits specialisation.
enum class ArgKind { None, Int, Float, Bool, String, Object };
const char* ArgKindName(ArgKind kind);

// Type-erased access to one member. Both functions cast the component to the registered type
// without checking, so pass only components for which the owning type's isInstance is true.
struct FieldInfo {
    std::string name;
    FieldKind kind;
    // Sets the field from scene data; returns "" or what was expected ("expected bool, got \"x\"").
    std::function<std::string(Component&, const Json&, const LoadContext&)> apply;
    // The value as `furrow sim` prints it.
    std::function<std::string(const Component&)> format;
};

// `arg` says which kind to request from OpArgFromJson before calling `invoke`. The same unchecked
// cast as for fields applies to the component.
struct OpInfo {
    std::string name;
    ArgKind arg = ArgKind::None;
    std::function<void(Component&, const OpArg&)> invoke;
};

struct TypeInfo {
    std::string name;
    // Stays nullptr when no Base was given, and also when Base was not registered yet at the time
    // this type was.
    const TypeInfo* base = nullptr;
    // Empty for abstract types, so test it before calling; an empty std::function throws when
    // invoked.
    std::function<std::unique_ptr<Component>()> create;
    // Starts with copies of the base's entries, followed by the type's own; the same holds for
    // `ops`.
    std::vector<FieldInfo> fields;
    std::vector<OpInfo> ops;
    // True when instances of `other` are also instances of this type.
    std::function<bool(const Component&)> isInstance;
    // For a script type, the hooks it overrides (core/script_hook.h).
    uint32_t scriptHooks = kAllScriptHooks;

    // The result points into `fields`, so registering another field on this type can invalidate
    // it. Keep such pointers only after registration is finished.
    const FieldInfo* FindField(std::string_view fieldName) const;
    const OpInfo* FindOp(std::string_view opName) const;
};

// Looks types up by registered name, while TypeOf<T>() goes from the C++ type. Both lead to the
// same TypeInfo, whose address stays the same as more types are added.
class Reflection {
public:
    static const TypeInfo* Find(std::string_view typeName);
    static const std::vector<std::unique_ptr<TypeInfo>>& All();
    static TypeInfo& Add(std::string name);
};

// The TypeInfo of T once registered; nullptr before.
template <class T>
const TypeInfo*& TypeOfSlot() {
    // One pointer per T, shared by the whole program. It is returned by reference so that
    // RegisterType can fill it in; other code should read it through TypeOf.
    static const TypeInfo* info = nullptr;
    return info;
}
template <class T>
const TypeInfo* TypeOf() {
    return TypeOfSlot<T>();
}

// Text shown for a referenced object or control (a Text's text, a Slider's value...).
std::string FormatReferencedObject(const SceneObject* object);
std::string FormatReferencedComponent(const Component* component);
std::string FormatJsonForError(const Json& value);
std::string QuoteString(const std::string& text);
std::string FormatFloat(float value);

// ---- field conversions -------------------------------------------------------------------

// An integer that fits 32 bits; false for anything else (a huge number is not wrapped).
bool JsonToInt32(const Json& j, int32_t& out);

// Left undefined on purpose of the lookup: a field whose type has no specialisation fails to
// compile in TypeBuilder::Field. The second parameter lets whole families, such as enums and
// component references, be selected by a condition.
template <class M, class = void>
struct FieldTraits;

template <>
struct FieldTraits<bool> {
    static constexpr FieldKind kKind = FieldKind::Bool;
    [[nodiscard]] static std::string FromJson(const Json& j, bool& v, const LoadContext&) {
        if (!j.is_boolean()) return "expected true or false, got " + FormatJsonForError(j);
        v = j.get<bool>();
        return "";
    }
    static std::string Format(const bool& v) { return v ? "true" : "false"; }
};
template <>
struct FieldTraits<int32_t> {
    static constexpr FieldKind kKind = FieldKind::Int;
    [[nodiscard]] static std::string FromJson(const Json& j, int32_t& v, const LoadContext&);
    static std::string Format(const int32_t& v) { return std::to_string(v); }
};
template <>
struct FieldTraits<float> {
    static constexpr FieldKind kKind = FieldKind::Float;
    [[nodiscard]] static std::string FromJson(const Json& j, float& v, const LoadContext&);
    static std::string Format(const float& v) { return FormatFloat(v); }
};
template <>
struct FieldTraits<std::string> {
    static constexpr FieldKind kKind = FieldKind::String;
    [[nodiscard]] static std::string FromJson(const Json& j, std::string& v, const LoadContext&) {
        if (!j.is_string()) return "expected a string, got " + FormatJsonForError(j);
        v = j.get<std::string>();
        return "";
    }
    static std::string Format(const std::string& v) { return QuoteString(v); }
};
template <>
struct FieldTraits<Vec3> {
    static constexpr FieldKind kKind = FieldKind::Vec3;
    [[nodiscard]] static std::string FromJson(const Json& j, Vec3& v, const LoadContext&);
    static std::string Format(const Vec3& v);
};
template <>
struct FieldTraits<Vec2> {
    // FieldKind has no entry for two components, so this shares Vec3's. Code that goes by the kind
    // must not assume three numbers; FromJson here accepts exactly two.
    static constexpr FieldKind kKind = FieldKind::Vec3;
    [[nodiscard]] static std::string FromJson(const Json& j, Vec2& v, const LoadContext&);
    static std::string Format(const Vec2& v);
};
template <>
struct FieldTraits<Quat> {
    static constexpr FieldKind kKind = FieldKind::Quat;
    // [x, y, z] Euler degrees or [x, y, z, w].
    [[nodiscard]] static std::string FromJson(const Json& j, Quat& v, const LoadContext&);
    static std::string Format(const Quat& v);
};
template <>
struct FieldTraits<Color> {
    static constexpr FieldKind kKind = FieldKind::Color;
    // [r, g, b] or [r, g, b, a] in 0..1, or "#rrggbb" / "#rrggbbaa".
    [[nodiscard]] static std::string FromJson(const Json& j, Color& v, const LoadContext&);
    static std::string Format(const Color& v);
};

// Accepts a name or its number. With names "TPS" and "FPS", both "FPS" and 1 give the second
// value, while 2 has no name and is refused with the list of choices.
template <class E>
struct FieldTraits<E, std::enable_if_t<std::is_enum_v<E>>> {
    static constexpr FieldKind kKind = FieldKind::Enum;
    [[nodiscard]] static std::string FromJson(const Json& j, E& v, const LoadContext&) {
        // The null pointer only selects the overload and is never read. EnumInfoOf is found
        // through the enum's namespace, so FURROW_ENUM has to be used in that same namespace.
        const EnumInfo& info = EnumInfoOf(static_cast<E*>(nullptr));
        int value = 0;
        if (j.is_string() && info.ValueOf(j.get<std::string>(), value)) {
            v = static_cast<E>(value);
            return "";
        }
        // A string that matched no name also comes through here; JsonToInt32 refuses it, which
        // leads to the error below.
        int32_t number = 0;
        if (JsonToInt32(j, number) && info.NameOf(number)) {
            v = static_cast<E>(number);
            return "";
        }
        std::string names;
        for (auto& [n, _] : info.values) names += (names.empty() ? "" : ", ") + n;
        return "expected one of " + info.name + " (" + names + "), got " + FormatJsonForError(j);
    }
    static std::string Format(const E& v) {
        const char* name = EnumInfoOf(static_cast<E*>(nullptr)).NameOf(static_cast<int>(v));
        // A value outside the named ones, possible after a cast in code, prints as its number.
        return name ? name : std::to_string(static_cast<int>(v));
    }
};

[[nodiscard]] std::string ObjectRefFromJson(const Json& j, SceneObject*& out,
                                            const LoadContext& ctx);
// Finds the component for "path" or "path:Type" accepted by `accepts`; `wanted` names the type.
[[nodiscard]] std::string ComponentRefFromJson(const Json& j, Component*& out,
                                               const LoadContext& ctx,
                                               const std::function<bool(const Component&)>& accepts,
                                               const std::string& wanted);

template <>
struct FieldTraits<Ref<SceneObject>> {
    static constexpr FieldKind kKind = FieldKind::Object;
    [[nodiscard]] static std::string FromJson(const Json& j, Ref<SceneObject>& v,
                                              const LoadContext& ctx);
    static std::string Format(const Ref<SceneObject>& v);
};

// Chosen for references to Component and classes derived from it. C must be a complete type where
// this is used, since the base check needs its definition.
template <class C>
struct FieldTraits<Ref<C>, std::enable_if_t<std::is_base_of_v<Component, C>>> {
    static constexpr FieldKind kKind = FieldKind::Component;
    [[nodiscard]] static std::string FromJson(const Json& j, Ref<C>& v, const LoadContext& ctx) {
        Component* found = nullptr;
        // Looked up on each conversion, not at registration, so C may be registered after the type
        // that refers to it. Until then the error text says just "component".
        const TypeInfo* info = TypeOf<C>();
        std::string error = ComponentRefFromJson(
            j, found, ctx, [](const Component& c) { return dynamic_cast<const C*>(&c) != nullptr; },
            info ? info->name : "component");
        // A JSON null leaves `found` null, and casting null gives null, so the reference is
        // cleared.
        if (error.empty()) v = Ref<C>(dynamic_cast<C*>(found));
        return error;
    }
    static std::string Format(const Ref<C>& v) { return FormatReferencedComponent(v.Get()); }
};

template <class A>
struct FieldTraits<AssetRef<A>> {
    static constexpr FieldKind kKind = FieldKind::Asset;
    [[nodiscard]] static std::string FromJson(const Json& j, AssetRef<A>& v, const LoadContext&) {
        // Null clears the reference; a name that fails to load is an error and keeps the previous
        // asset.
        if (j.is_null()) {
            v = AssetRef<A>();
            return "";
        }
        if (!j.is_string())
            return std::string("expected the name of a ") + AssetTraits<A>::kKind + ", got " +
                   FormatJsonForError(j);
        std::string error;
        // The asset is loaded during conversion, so a bad name is reported together with the field
        // that used it.
        auto asset = LoadAsset<A>(j.get<std::string>(), error);
        if (!asset)
            return std::string("expected the name of a ") + AssetTraits<A>::kKind + ", but " +
                   error;
        v = AssetRef<A>(j.get<std::string>(), asset);
        return "";
    }
    // Real names are quoted, so an asset called none prints as "none" in quotes and cannot be
    // confused with an empty reference.
    static std::string Format(const AssetRef<A>& v) { return v ? QuoteString(v.Name()) : "none"; }
};

template <class E>
struct FieldTraits<std::vector<E>> {
    static constexpr FieldKind kKind = FieldKind::Array;
    [[nodiscard]] static std::string FromJson(const Json& j, std::vector<E>& v,
                                              const LoadContext& ctx) {
        if (!j.is_array()) return "expected an array, got " + FormatJsonForError(j);
        // Elements are converted into a separate vector that replaces the field only when all
        // succeed. One bad element therefore keeps the old contents whole instead of leaving a
        // mix.
        std::vector<E> result(j.size());
        for (size_t i = 0; i < j.size(); ++i) {
            std::string error = FieldTraits<E>::FromJson(j[i], result[i], ctx);
            // Indexes count from 0, and nested arrays stack their prefixes: "element 1: element 0:
            // expected a number, got true".
            if (!error.empty()) return "element " + std::to_string(i) + ": " + error;
        }
        v = std::move(result);
        return "";
    }
    static std::string Format(const std::vector<E>& v) {
        std::string out = "[";
        for (size_t i = 0; i < v.size(); ++i) out += (i ? ", " : "") + FieldTraits<E>::Format(v[i]);
        return out + "]";
    }
};

// ---- operation arguments ---------------------------------------------------------------------

template <class A>
struct ArgTraits;
template <>
struct ArgTraits<void> {
    static constexpr ArgKind kKind = ArgKind::None;
};
// As in the other specialisations with a From, a different alternative yields a neutral value,
// here 0, where std::get alone would throw.
template <>
struct ArgTraits<int> {
    static constexpr ArgKind kKind = ArgKind::Int;
    static int From(const OpArg& a) {
        return std::holds_alternative<int32_t>(a) ? std::get<int32_t>(a) : 0;
    }
};
template <>
struct ArgTraits<float> {
    static constexpr ArgKind kKind = ArgKind::Float;
    // Nothing is converted between alternatives: an int32_t of 3 passed to a float operation reads
    // as 0, not 3. Build the argument with the kind given in OpInfo::arg.
    static float From(const OpArg& a) {
        return std::holds_alternative<float>(a) ? std::get<float>(a) : 0.f;
    }
};
template <>
struct ArgTraits<bool> {
    static constexpr ArgKind kKind = ArgKind::Bool;
    static bool From(const OpArg& a) {
        return std::holds_alternative<bool>(a) && std::get<bool>(a);
    }
};
template <>
struct ArgTraits<std::string> {
    static constexpr ArgKind kKind = ArgKind::String;
    static std::string From(const OpArg& a) {
        return std::holds_alternative<std::string>(a) ? std::get<std::string>(a) : std::string();
    }
};
// Gives nullptr for a null reference as well as for an argument of another kind, so operations
// that take an object must handle null.
template <>
struct ArgTraits<SceneObject*> {
    static constexpr ArgKind kKind = ArgKind::Object;
    static SceneObject* From(const OpArg& a);
};

// Converts data (a JSON value, or an object path string for ArgKind::Object) into an argument.
[[nodiscard]] std::string OpArgFromJson(ArgKind kind, const Json& j, OpArg& out,
                                        const LoadContext& ctx);

// ---- registration --------------------------------------------------------------------------

template <class T>
class TypeBuilder {
public:
    // Keeps a reference to the registry's entry, so each chained call takes effect at once and
    // there is no final build step.
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}

    // The member may belong to a base class U of T, which lets a type expose a member it inherits
    // even when that base is not registered.
    template <class M, class U>
    TypeBuilder& Field(const char* name, M U::*member) {
        static_assert(std::is_base_of_v<U, T>);
        FieldInfo field;
        field.name = name;
        field.kind = FieldTraits<M>::kKind;
        field.apply = [member](Component& c, const Json& j, const LoadContext& ctx) {
            std::string error = FieldTraits<M>::FromJson(j, static_cast<T&>(c).*member, ctx);
            // Called after refused values too; in that case the member still has its earlier
            // value.
            c.OnFieldsChanged();
            return error;
        };
        field.format = [member](const Component& c) {
            return FieldTraits<M>::Format(static_cast<const T&>(c).*member);
        };
        // A name that was inherited is replaced in this type's own list, so a derived type can
        // redefine a field without changing its base.
        Replace(info_.fields, std::move(field));
        return *this;
    }

    template <class U>
    TypeBuilder& Op(const char* name, void (U::*fn)()) {
        OpInfo op;
        op.name = name;
        op.arg = ArgKind::None;
        // The argument is ignored, whatever it holds.
        op.invoke = [fn](Component& c, const OpArg&) { (static_cast<T&>(c).*fn)(); };
        Replace(info_.ops, std::move(op));
        return *this;
    }
    // References and const are stripped to find the ArgTraits, so a `const std::string&` parameter
    // uses the std::string one. The text is then a temporary that lives only for the call, and an
    // operation that keeps it must copy it.
    template <class U, class A>
    TypeBuilder& Op(const char* name, void (U::*fn)(A)) {
        using Plain = std::remove_cvref_t<A>;
        OpInfo op;
        op.name = name;
        op.arg = ArgTraits<Plain>::kKind;
        op.invoke = [fn](Component& c, const OpArg& a) {
            (static_cast<T&>(c).*fn)(ArgTraits<Plain>::From(a));
        };
        Replace(info_.ops, std::move(op));
        return *this;
    }

private:
    // Replaces in place, so a redefined entry keeps its position and the listing order stays
    // stable; new names go to the end.
    template <class I>
    static void Replace(std::vector<I>& list, I item) {
        for (auto& existing : list) {
            if (existing.name == item.name) {
                existing = std::move(item);
                return;
            }
        }
        list.push_back(std::move(item));
    }
    TypeInfo& info_;
};

// Registers T (optionally derived from the registered Base, whose fields and operations it
// inherits). Registering the same type twice returns the existing entry.
template <class T, class Base = void>
TypeBuilder<T> RegisterType(const char* name) {
    // On a repeat call `name` and Base are ignored, but further Field and Op calls still act on
    // the entry. The const_cast is valid because Add created the object as non-const.
    if (const TypeInfo* existing = TypeOf<T>())
        return TypeBuilder<T>(const_cast<TypeInfo&>(*existing));
    TypeInfo& info = Reflection::Add(name);
    if constexpr (!std::is_void_v<Base>) {
        // Register the base first: when it is missing at this point, the type is registered
        // without a base and inherits nothing.
        const TypeInfo* base = TypeOf<Base>();
        if (base) {
            info.base = base;
            // This is a snapshot. Fields or operations added to the base later do not reach this
            // type, so the base's chain of calls must be complete before this runs.
            info.fields = base->fields;
            info.ops = base->ops;
        }
    }
    if constexpr (!std::is_abstract_v<T>)
        info.create = [] { return std::unique_ptr<Component>(new T()); };
    // The dynamic cast also accepts subclasses of T, including ones that were never registered.
    info.isInstance = [](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; };
    // Types that are not scripts keep the default of all hooks.
    if constexpr (std::is_base_of_v<Script, T>) info.scriptHooks = ScriptHooksOf<T>();
    // From here on TypeOf<T>() finds the entry, so repeat registrations return it and derived
    // types can inherit from it.
    TypeOfSlot<T>() = &info;
    return TypeBuilder<T>(info);
}

}  // namespace furrow
