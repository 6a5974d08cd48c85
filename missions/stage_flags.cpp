/*
 * Null-tolerant switching of scene objects, the two-marker contact test and a log line limited by
 * a flag the caller keeps.
 */
#include "missions/stage_flags.h"

#include "core/log.h"
#include "engine/physics/collider.h"

namespace furrow {

void SetShown(const Ref<SceneObject>& object, bool on) {
    if (SceneObject* o = object.Get()) o->SetActive(on);
}

void ApplyFlags(Ref<SceneObject>* const objects[], const bool* const flags[], int count) {
    // Both arrays need count entries in matching order, and no entry may be null, since each is
    // dereferenced.
    for (int i = 0; i < count; ++i) SetShown(*objects[i], *flags[i]);
}

void MarkContact(const Collider& other, bool backVolume, bool inside, bool& tFront, bool& tBack) {
    if (backVolume && other.Object().CompareTag("Back")) tBack = inside;
    if (!backVolume && other.Object().CompareTag("Front")) tFront = inside;
}

void LogOnce(bool& said, std::string_view line) {
    if (said) return;
    said = true;
    Log::Info(line);
}

}  // namespace furrow
