/*
 * Keeps the process-wide list of component type descriptions and converts scene data into typed
 * values and back into text. A TypeInfo is added once and then found by name; its fields and
 * operations carry the functions that reach into a live component. The FromJson converters share
 * one convention: an empty string means success, other text says what was expected, and the field
 * is written only once the value is accepted. Object and component references are resolved through
 * the LoadContext during conversion, so the objects they name must exist by then.
 */
#include "core/reflection.h"

#include <cmath>
#include <cstdio>

#include "core/scene_object.h"

namespace furrow {

// Values come from position alone: {"TPS", "FPS"} gives TPS = 0 and FPS = 1. The names must follow
// an enum that counts up from 0 without gaps, and inserting one in the middle shifts those after
// it.
EnumInfo MakeEnumInfo(const char* name, std::initializer_list<const char*> names) {
    EnumInfo info;
    info.name = name;
    int i = 0;
    for (const char* n : names) info.values.emplace_back(n, i++);
    return info;
}

// The returned pointer refers to text inside this EnumInfo and is valid only as long as it lives;
// infos made by FURROW_ENUM are static. A nullptr doubles as the range check when an enum field is
// given as a number.
const char* EnumInfo::NameOf(int value) const {
    for (auto& [n, v] : values) {
        if (v == value) return n.c_str();
    }
    return nullptr;
}

// The match is exact, including case, and `value` is left untouched when nothing matches.
bool EnumInfo::ValueOf(const std::string& n, int& value) const {
    for (auto& [name, v] : values) {
        if (name == n) {
            value = v;
            return true;
        }
    }
    return false;
}

// The phrases are worded to follow "expected ", which is where OpArgFromJson puts them.
const char* ArgKindName(ArgKind kind) {
    switch (kind) {
        case ArgKind::None:
            return "no argument";
        case ArgKind::Int:
            return "an int";
        case ArgKind::Float:
            return "a float";
        case ArgKind::Bool:
            return "true or false";
        case ArgKind::String:
            return "a string";
        case ArgKind::Object:
            return "a scene object";
    }
    return "?";
}

// No walk up `base` is needed: RegisterType copies the base's fields into this list.
const FieldInfo* TypeInfo::FindField(std::string_view fieldName) const {
    for (auto& f : fields) {
        if (f.name == fieldName) return &f;
    }
    return nullptr;
}

const OpInfo* TypeInfo::FindOp(std::string_view opName) const {
    for (auto& o : ops) {
        if (o.name == opName) return &o;
    }
    return nullptr;
}

namespace {
// Built on first use, so a registration that runs during static initialisation still finds a
// constructed list. Entries are held by pointer because TypeOfSlot, TypeInfo::base and TypeBuilder
// keep their addresses, which must survive growth of the vector.
std::vector<std::unique_ptr<TypeInfo>>& Types() {
    static std::vector<std::unique_ptr<TypeInfo>> types;
    return types;
}
}  // namespace

const TypeInfo* Reflection::Find(std::string_view typeName) {
    for (auto& t : Types()) {
        if (t->name == typeName) return t.get();
    }
    return nullptr;
}

const std::vector<std::unique_ptr<TypeInfo>>& Reflection::All() {
    return Types();
}

// Does not look for an entry of the same name. RegisterType guards against repeats by C++ type,
// and with two equal names Find returns the earlier one.
TypeInfo& Reflection::Add(std::string name) {
    Types().push_back(std::make_unique<TypeInfo>());
    Types().back()->name = std::move(name);
    return *Types().back();
}

// ---- formatting --------------------------------------------------------------------------------

std::string FormatFloat(float value) {
    // NaN has to leave here, since it compares unequal to itself and no precision below would
    // match it.
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    char buffer[48];
    // Shortest text that reads back as the same float, always with a decimal point.
    for (int precision = 6; precision <= 9; ++precision) {
        // 0.1f reads back at 6 digits and prints as "0.1"; a float third needs 8 and prints as
        // "0.33333334". Nine significant digits are enough for any 32-bit float, so the last pass
        // needs no fallback.
        std::snprintf(buffer, sizeof buffer, "%.*g", precision, static_cast<double>(value));
        if (std::strtof(buffer, nullptr) == value) break;
    }
    std::string text = buffer;
    // Whole numbers get a suffix, so 1 prints as "1.0"; text with an exponent, such as "1e+20",
    // already reads as a float and stays as it is.
    if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
    return text;
}

// The JSON dump supplies the quotes and escapes. Invalid UTF-8 is replaced, because the library's
// default handler would throw while a value is merely being printed.
std::string QuoteString(const std::string& text) {
    return Json(text).dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string FormatJsonForError(const Json& value) {
    std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    // The limit counts bytes: 60 pass whole, while 61 become the first 57 plus the dots, 60 again.
    if (text.size() > 60) text = text.substr(0, 57) + "...";
    return text;
}

bool JsonToInt32(const Json& j, int32_t& out) {
    // Unsigned values are checked as unsigned: above INT64_MAX they would read back negative.
    if (j.is_number_unsigned()) {
        if (j.get<uint64_t>() > static_cast<uint64_t>(INT32_MAX)) return false;
        out = static_cast<int32_t>(j.get<uint64_t>());
        return true;
    }
    // Reached by negative integers and by others stored as signed. A float such as 3.0 is refused
    // even though it is whole, and `out` keeps its value on every refusal.
    if (!j.is_number_integer()) return false;
    int64_t wide = j.get<int64_t>();
    if (wide < INT32_MIN || wide > INT32_MAX) return false;
    out = static_cast<int32_t>(wide);
    return true;
}

std::string FieldTraits<int32_t>::FromJson(const Json& j, int32_t& v, const LoadContext&) {
    int32_t narrow = 0;
    if (JsonToInt32(j, narrow)) {
        v = narrow;
        return "";
    }
    // Separates the two failures: 3000000000 is an integer that does not fit, while 1.5 or "7" is
    // not an integer at all.
    if (j.is_number_integer()) return "expected a 32-bit integer, got " + FormatJsonForError(j);
    return "expected an integer, got " + FormatJsonForError(j);
}

std::string FieldTraits<float>::FromJson(const Json& j, float& v, const LoadContext&) {
    if (!j.is_number()) return "expected a number, got " + FormatJsonForError(j);
    double d = j.get<double>();
    // The bound lies just under the largest float, so the cast below cannot overflow; 1e39 is
    // refused here.
    if (!std::isfinite(d) || std::fabs(d) > 3.4e38)
        return "expected a finite number, got " + FormatJsonForError(j);
    v = static_cast<float>(d);
    return "";
}

namespace {
// `out` needs room for maxCount floats. Elements are written as they are checked, so a failure can
// leave it half filled; callers pass a local array and copy from it only on success.
bool Numbers(const Json& j, size_t minCount, size_t maxCount, float* out) {
    if (!j.is_array() || j.size() < minCount || j.size() > maxCount) return false;
    for (size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_number()) return false;
        out[i] = j[i].get<float>();
        if (!std::isfinite(out[i])) return false;
    }
    return true;
}
}  // namespace

std::string FieldTraits<Vec3>::FromJson(const Json& j, Vec3& v, const LoadContext&) {
    float n[3];
    if (!Numbers(j, 3, 3, n)) return "expected [x, y, z], got " + FormatJsonForError(j);
    v = {n[0], n[1], n[2]};
    return "";
}
std::string FieldTraits<Vec3>::Format(const Vec3& v) {
    return "[" + FormatFloat(v.x) + ", " + FormatFloat(v.y) + ", " + FormatFloat(v.z) + "]";
}

std::string FieldTraits<Vec2>::FromJson(const Json& j, Vec2& v, const LoadContext&) {
    float n[2];
    if (!Numbers(j, 2, 2, n)) return "expected [x, y], got " + FormatJsonForError(j);
    v = {n[0], n[1]};
    return "";
}
std::string FieldTraits<Vec2>::Format(const Vec2& v) {
    return "[" + FormatFloat(v.x) + ", " + FormatFloat(v.y) + "]";
}

std::string FieldTraits<Quat>::FromJson(const Json& j, Quat& v, const LoadContext&) {
    float n[4];
    if (!Numbers(j, 3, 4, n))
        return "expected Euler angles [x, y, z] or a quaternion [x, y, z, w], got " +
               FormatJsonForError(j);
    // The element count alone picks the meaning: three numbers are angles, four are quaternion
    // components.
    if (j.size() == 3) {
        v = Quat::Euler(n[0], n[1], n[2]);
    } else {
        Quat q(n[0], n[1], n[2], n[3]);
        // Normalising divides by the length, so a squared length under 1e-8 (length under 0.0001)
        // is refused. [0, 0, 0, 2] has 4 and becomes [0, 0, 0, 1].
        if (Dot(q, q) < 1e-8f)
            return "expected a non-zero quaternion, got " + FormatJsonForError(j);
        v = q.Normalized();
    }
    return "";
}
// Prints angles even when the data gave four components; the three-number form can be read back by
// FromJson.
std::string FieldTraits<Quat>::Format(const Quat& v) {
    return FieldTraits<Vec3>::Format(v.EulerAngles());
}

std::string FieldTraits<Color>::FromJson(const Json& j, Color& v, const LoadContext&) {
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        unsigned r, g, b, a = 255;
        // The length picks the pattern, and r, g and b are assigned only by a matching scan, so
        // `ok` must be tested before they are used. "#ff8000" yields 255, 128, 0 with alpha left
        // at 255.
        bool ok = s.size() >= 7 && s[0] == '#';
        if (ok && s.size() == 7)
            ok = std::sscanf(s.c_str(), "#%2x%2x%2x", &r, &g, &b) == 3;
        else if (ok && s.size() == 9)
            ok = std::sscanf(s.c_str(), "#%2x%2x%2x%2x", &r, &g, &b, &a) == 4;
        else
            ok = false;
        if (!ok)
            return "expected a colour \"#rrggbb\" or \"#rrggbbaa\", got " + FormatJsonForError(j);
        v = ToColor(Color32{static_cast<uint8_t>(r), static_cast<uint8_t>(g),
                            static_cast<uint8_t>(b), static_cast<uint8_t>(a)});
        return "";
    }
    float n[4] = {0, 0, 0, 1};
    if (!Numbers(j, 3, 4, n))
        return "expected a colour [r, g, b, a] or \"#rrggbb\", got " + FormatJsonForError(j);
    v = {n[0], n[1], n[2], j.size() == 4 ? n[3] : 1.0f};
    return "";
}
std::string FieldTraits<Color>::Format(const Color& v) {
    return "[" + FormatFloat(v.r) + ", " + FormatFloat(v.g) + ", " + FormatFloat(v.b) + ", " +
           FormatFloat(v.a) + "]";
}

std::string ObjectRefFromJson(const Json& j, SceneObject*& out, const LoadContext& ctx) {
    if (j.is_null()) {
        out = nullptr;
        return "";
    }
    if (!j.is_string()) return "expected an object path, got " + FormatJsonForError(j);
    // On an unknown path `out` has already become nullptr, so callers must check the error before
    // storing it.
    out = ctx.ResolvePath(j.get<std::string>());
    if (!out) return "no object at path \"" + j.get<std::string>() + "\"";
    return "";
}

std::string FieldTraits<Ref<SceneObject>>::FromJson(const Json& j, Ref<SceneObject>& v,
                                                    const LoadContext& ctx) {
    SceneObject* object = nullptr;
    std::string error = ObjectRefFromJson(j, object, ctx);
    if (error.empty()) v = Ref<SceneObject>(object);
    return error;
}
std::string FieldTraits<Ref<SceneObject>>::Format(const Ref<SceneObject>& v) {
    return FormatReferencedObject(v.Get());
}

SceneObject* ArgTraits<SceneObject*>::From(const OpArg& a) {
    return std::holds_alternative<Ref<SceneObject>>(a) ? std::get<Ref<SceneObject>>(a).Get()
                                                       : nullptr;
}

std::string ComponentRefFromJson(const Json& j, Component*& out, const LoadContext& ctx,
                                 const std::function<bool(const Component&)>& accepts,
                                 const std::string& wanted) {
    if (j.is_null()) {
        out = nullptr;
        return "";
    }
    if (!j.is_string())
        return "expected a path to an object with a " + wanted + ", got " + FormatJsonForError(j);
    std::string text = j.get<std::string>();
    std::string path = text, typeName;
    // Splits at the last colon, so earlier colons stay in the path: "Menu/Panel:Slider" looks for
    // a Slider on "Menu/Panel". A trailing colon leaves the type empty, which counts as no type
    // given.
    if (size_t colon = text.rfind(':'); colon != std::string::npos) {
        path = text.substr(0, colon);
        typeName = text.substr(colon + 1);
    }
    SceneObject* object = ctx.ResolvePath(path);
    if (!object) return "no object at path \"" + path + "\"";
    const TypeInfo* named = typeName.empty() ? nullptr : Reflection::Find(typeName);
    if (!typeName.empty() && !named) return "unknown component type \"" + typeName + "\"";
    for (auto& c : object->Components()) {
        if (c->IsRetired()) continue;
        // The type named in the data and the type the field can hold are separate filters, and a
        // component must pass both. The first match in component order wins, so naming the type is
        // how data picks among several.
        if (named && !named->isInstance(*c)) continue;
        if (accepts(*c)) {
            out = c.get();
            return "";
        }
    }
    return "object \"" + path + "\" has no " +
           (typeName.empty() ? wanted : typeName + " that is a " + wanted);
}

std::string OpArgFromJson(ArgKind kind, const Json& j, OpArg& out, const LoadContext& ctx) {
    auto got = [&] {
        return std::string("expected ") + ArgKindName(kind) + ", got " + FormatJsonForError(j);
    };
    switch (kind) {
        case ArgKind::None:
            out = std::monostate{};
            // `null` is the only accepted value here, so data that supplies an argument to an
            // operation without one is reported.
            return j.is_null() ? "" : "takes no argument, got " + FormatJsonForError(j);
        case ArgKind::Int: {
            int32_t number = 0;
            if (!JsonToInt32(j, number)) return got();
            out = number;
            return "";
        }
        case ArgKind::Float:
            // Integers count as numbers, so 3 is accepted and stored as the float alternative that
            // ArgTraits<float> looks for.
            if (!j.is_number()) return got();
            out = j.get<float>();
            return "";
        case ArgKind::Bool:
            if (!j.is_boolean()) return got();
            out = j.get<bool>();
            return "";
        case ArgKind::String:
            if (!j.is_string()) return got();
            out = j.get<std::string>();
            return "";
        case ArgKind::Object: {
            SceneObject* o = nullptr;
            std::string error = ObjectRefFromJson(j, o, ctx);
            if (!error.empty()) return error;
            // A JSON null arrives here as a null object and is a valid argument.
            out = Ref<SceneObject>(o);
            return "";
        }
    }
    // Reached only when `kind` holds none of the enumerators.
    return got();
}

}  // namespace furrow
