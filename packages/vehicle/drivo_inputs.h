// The records the driving package shares with the game's camera: the per-frame input record
// and the starting values of new vehicles, plus the small resource loader behind the latter.
#pragma once
#include <memory>
#include <string>

#include "core/math.h"
#include "core/reflection.h"

namespace furrow::vehicle {

// One frame of driving input. Pedals and handbrake in [0, 1], steering in [−1, 1] (positive
// right); orbitX / orbitY are this frame's orbit change in degrees (not accumulated).
struct Drivo_Inputs {
    float throttleInput = 0;
    float brakeInput = 0;
    float steerInput = 0;
    float clutchInput = 0;
    float handbrakeInput = 0;
    float lefttireInput = 0;
    float righttireInput = 0;
    float boostInput = 0;
    int32_t gearInput = 0;
    float orbitX = 0;
    float orbitY = 0;
    Vec2 scroll;
};

enum class Interpolation { None, Interpolate, Extrapolate };
FURROW_ENUM(Interpolation, "None", "Interpolate", "Extrapolate")

// Starting values of wheel friction, suspension and body for the vehicles the package builds.
// The values are tuned for `mass`; a vehicle of another mass scales spring and damper with it.
struct Drivo_InitialSettings {
    float forwardExtremumSlip = 0.375f;
    float forwardExtremumValue = 1;
    float forwardAsymptoteSlip = 0.8f;
    float forwardAsymptoteValue = 0.5f;
    float forwardStiffness = 1.25f;
    float sidewaysExtremumSlip = 0.275f;
    float sidewaysExtremumValue = 1;
    float sidewaysAsymptoteSlip = 0.5f;
    float sidewaysAsymptoteValue = 0.75f;
    float sidewaysStiffness = 1.25f;
    float suspensionSpring = 45000;
    float suspensionDamping = 2500;
    float suspensionDistance = 0.2f;
    float forceAppPoint = 0.1f;
    float mass = 1500;
    float drag = 0.01f;
    float angularDrag = 0.5f;
    Interpolation interpolation = Interpolation::Interpolate;

    static constexpr const char* kResourcePath = "Drivo Assets/Drivo_InitialSettings";

    // The loaded settings asset, or nullptr when the resource is missing, unreadable or of
    // another type; a nullptr result is not remembered, so the next call tries again. The
    // pointer stays valid until Forget().
    static Drivo_InitialSettings* Instance();
    // Drops the held instance (tests, or after the content folder changed).
    static void Forget();
    // Reads the settings from resource data ({"type": "Drivo_InitialSettings", "fields": {...}});
    // false with `error` set when the data is not of this type. Unknown or ill-typed fields are
    // data errors: logged, the default kept.
    static bool FromJson(const Json& data, Drivo_InitialSettings& out, std::string& error);
};

// Files under <content>/resources, named by path without the extension (".json" is added).
class Resources {
public:
    // Parses the resource; false with `error` set when it is missing or not valid JSON.
    static bool Load(const std::string& path, Json& out, std::string& error);
};

}  // namespace furrow::vehicle

namespace furrow {

// Drivo_Inputs in data and in `furrow sim` prints: an object of the record's field names.
template <>
struct FieldTraits<vehicle::Drivo_Inputs> {
    static constexpr FieldKind kKind = FieldKind::Array;
    static std::string FromJson(const Json& j, vehicle::Drivo_Inputs& v, const LoadContext& ctx);
    static std::string Format(const vehicle::Drivo_Inputs& v);
};

}  // namespace furrow
