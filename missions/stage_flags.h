// Small pieces the stage and cargo scripts share: switching referenced objects, per-object flags,
// and a diagnostic written once per script instead of every frame.
#pragma once
#include <string_view>

#include "core/scene_object.h"

namespace furrow {

class Collider;

// Switches `object` on or off; an unset reference is skipped.
void SetShown(const Ref<SceneObject>& object, bool on);

// Each object shown when its flag is set and hidden otherwise (unset references are skipped).
void ApplyFlags(Ref<SceneObject>* const objects[], const bool* const flags[], int count);

// The two-marker test of a bay or a loading point: sets the front or back flag when `other` is
// the marker the volume waits for ("Front" in the front volume, "Back" in the back one); other
// colliders change nothing.
void MarkContact(const Collider& other, bool backVolume, bool inside, bool& tFront, bool& tBack);

// Writes `line` to the log the first time only; `said` remembers it.
void LogOnce(bool& said, std::string_view line);

}  // namespace furrow
