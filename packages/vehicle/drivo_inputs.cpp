/*
 * Loads the starting vehicle settings from a JSON resource and converts the driving input record
 * to and from its data form. Two visitor templates pair each float field with its name, so the
 * readers and the formatter share one list. The two readers differ in strictness: settings log a
 * bad field and carry on with its default, while inputs stop at the first error and leave the
 * record unchanged. The loaded settings are held in one shared instance, created on the first
 * successful request.
 */
#include "packages/vehicle/drivo_inputs.h"

#include <utility>

#include "core/log.h"
#include "core/scene_file.h"

namespace furrow::vehicle {

using namespace Mathf;
namespace {

// Settings data names no objects.
class NoObjects : public LoadContext {
public:
    // Reading through FieldTraits requires a load context; this one answers every path lookup with
    // null.
    SceneObject* ResolvePath(const std::string&) const override { return nullptr; }
};

// Owns the single cached settings object. It stays empty until a load succeeds, and emptying it
// makes the next Instance call read the file again.
std::unique_ptr<Drivo_InitialSettings>& Held() {
    static std::unique_ptr<Drivo_InitialSettings> instance;
    return instance;
}

// Calls f with the data name and a reference to each float setting. A new float field must be
// listed here to be readable from data; interpolation is an enum and is handled separately by the
// reader.
template <class F>
void ForEachSetting(Drivo_InitialSettings& s, F&& f) {
    f("forwardExtremumSlip", s.forwardExtremumSlip);
    f("forwardExtremumValue", s.forwardExtremumValue);
    f("forwardAsymptoteSlip", s.forwardAsymptoteSlip);
    f("forwardAsymptoteValue", s.forwardAsymptoteValue);
    f("forwardStiffness", s.forwardStiffness);
    f("sidewaysExtremumSlip", s.sidewaysExtremumSlip);
    f("sidewaysExtremumValue", s.sidewaysExtremumValue);
    f("sidewaysAsymptoteSlip", s.sidewaysAsymptoteSlip);
    f("sidewaysAsymptoteValue", s.sidewaysAsymptoteValue);
    f("sidewaysStiffness", s.sidewaysStiffness);
    f("suspensionSpring", s.suspensionSpring);
    f("suspensionDamping", s.suspensionDamping);
    f("suspensionDistance", s.suspensionDistance);
    f("forceAppPoint", s.forceAppPoint);
    f("mass", s.mass);
    f("drag", s.drag);
    f("angularDrag", s.angularDrag);
}

// Covers the float inputs only. The integer gearInput needs its own conversion, so reading and
// formatting treat it separately.
template <class F>
void ForEachInput(Drivo_Inputs& v, F&& f) {
    f("throttleInput", v.throttleInput);
    f("brakeInput", v.brakeInput);
    f("steerInput", v.steerInput);
    f("clutchInput", v.clutchInput);
    f("handbrakeInput", v.handbrakeInput);
    f("lefttireInput", v.lefttireInput);
    f("righttireInput", v.righttireInput);
    f("boostInput", v.boostInput);
    f("orbitX", v.orbitX);
    f("orbitY", v.orbitY);
}

}  // namespace

bool Resources::Load(const std::string& path, Json& out, std::string& error) {
    // Paths containing ".." are refused wherever the dots appear, so "a..b" fails as well as
    // "../a".
    if (path.empty() || path.find("..") != std::string::npos) {
        error = "bad resource path \"" + path + "\"";
        return false;
    }
    // ReadJsonFile reports through its returned text, and an empty text means success. Path "a/b"
    // is read from resources/a/b.json under the content directory.
    error = ReadJsonFile(ContentDir() + "/resources/" + path + ".json", out);
    return error.empty();
}

bool Drivo_InitialSettings::FromJson(const Json& data, Drivo_InitialSettings& out,
                                     std::string& error) {
    if (!data.is_object() || !data.contains("type") || data["type"] != "Drivo_InitialSettings") {
        error = "expected a resource of type Drivo_InitialSettings";
        return false;
    }
    // Values are collected in a local that starts from the defaults, and out is assigned only at
    // the end, so a failed read leaves the caller's object untouched.
    Drivo_InitialSettings s;
    // A resource without "fields" is valid and yields the defaults.
    if (data.contains("fields")) {
        const Json& fields = data["fields"];
        if (!fields.is_object()) {
            error = "\"fields\" must be an object";
            return false;
        }
        for (auto it = fields.begin(); it != fields.end(); ++it) {
            bool known = false;
            // The visitor runs through the whole list for each key and acts on the matching name;
            // known records whether there was a match, for the warning below.
            ForEachSetting(s, [&](const char* name, float& target) {
                if (it.key() != name) return;
                known = true;
                // The check is made after conversion to float, so a number too large for a float
                // is not stored either.
                if (it.value().is_number() && IsFinite(it.value().get<float>()))
                    target = it.value().get<float>();
                else
                    Log::Warning(std::string(kResourcePath) + ": " + name +
                                 ": expected a number, got " + FormatJsonForError(it.value()));
            });
            if (it.key() == "interpolation") {
                known = true;
                std::string why =
                    FieldTraits<Interpolation>::FromJson(it.value(), s.interpolation, NoObjects());
                if (!why.empty())
                    Log::Warning(std::string(kResourcePath) + ": interpolation: " + why);
            }
            if (!known)
                Log::Warning(std::string(kResourcePath) + ": unknown field \"" + it.key() + "\"");
        }
    }
    out = s;
    return true;
}

Drivo_InitialSettings* Drivo_InitialSettings::Instance() {
    if (Held()) return Held().get();
    Json data;
    std::string error;
    if (!Resources::Load(kResourcePath, data, error)) return nullptr;
    // The object is filled before it is moved into the holder, so a resource that fails to parse
    // is never cached.
    auto loaded = std::make_unique<Drivo_InitialSettings>();
    if (!FromJson(data, *loaded, error)) return nullptr;
    Held() = std::move(loaded);
    return Held().get();
}

void Drivo_InitialSettings::Forget() {
    Held().reset();
}

}  // namespace furrow::vehicle

namespace furrow {

std::string FieldTraits<vehicle::Drivo_Inputs>::FromJson(const Json& j, vehicle::Drivo_Inputs& v,
                                                         const LoadContext&) {
    if (!j.is_object()) return "expected an object of input values, got " + FormatJsonForError(j);
    // Starts from the current values, so the data may name just some inputs: {"steerInput": 0.5}
    // changes steering and keeps the rest.
    vehicle::Drivo_Inputs r = v;
    std::string error;
    // The loop ends once error is set, so the message names the first offending key met.
    for (auto it = j.begin(); it != j.end() && error.empty(); ++it) {
        bool known = false;
        vehicle::ForEachInput(r, [&](const char* name, float& target) {
            if (it.key() != name) return;
            known = true;
            if (!it.value().is_number())
                error = std::string(name) + ": expected a number";
            else
                target = it.value().get<float>();
        });
        if (it.key() == "gearInput") {
            known = true;
            // gearInput must fit a 32-bit integer, so the conversion is checked where the floats
            // are only tested for being numbers.
            if (!JsonToInt32(it.value(), r.gearInput)) error = "gearInput: expected an integer";
        }
        if (!known) error = "unknown input \"" + it.key() + "\"";
    }
    if (error.empty()) v = r;
    return error;
}

std::string FieldTraits<vehicle::Drivo_Inputs>::Format(const vehicle::Drivo_Inputs& v) {
    // The visitor needs a mutable record, so formatting works on a copy of the const argument.
    vehicle::Drivo_Inputs copy = v;
    std::string out = "{";
    vehicle::ForEachInput(copy, [&](const char* name, float& value) {
        // The text holds just "{" before the first field, so a size above 1 means a separator is
        // due.
        out += (out.size() > 1 ? ", " : "") + std::string(name) + ": " + FormatFloat(value);
    });
    return out + ", gearInput: " + std::to_string(v.gearInput) + "}";
}

}  // namespace furrow
