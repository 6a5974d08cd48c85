/*
 * Switches two sets of scene objects in opposition, by one stored value. OnStart sets the level
 * groups, cameras and zoom buttons; OnFrame repeats the zoom buttons alone, so those follow the
 * store during play while groups and cameras keep what they were given at the start.
 */
#include "missions/level_type.h"

#include "core/reflection.h"
#include "core/store.h"
#include "core/store_keys.h"

namespace furrow {
namespace {
void Show(const Ref<SceneObject>& ref, bool on) {
    // Unset references are skipped. SetActive is called on a difference alone, so the repeated
    // calls from OnFrame normally end at the comparison.
    if (SceneObject* o = ref.Get(); o && o->IsActiveSelf() != on) o->SetActive(on);
}

// Only 1 means without a trailer; any other stored value plays as a missing key does, so
// exactly one level group is on.
bool WithTrailer() {
    return Store().GetInt(keys::kLevelType) != 1;
}
}  // namespace

void WithTrailerWithoutTrailer::OnStart() {
    bool trailer = WithTrailer();
    Show(LevelswithTrailer, trailer);
    Show(CamerawithTrailer, trailer);
    Show(ZoomButtons_Trailer, trailer);
    Show(LevelswithoutTrailer, !trailer);
    Show(CamerawithoutTrailer, !trailer);
    Show(ZoomButtons_NoTrailer, !trailer);
}

void WithTrailerWithoutTrailer::OnFrame() {
    // Read from the store again, so a changed value reaches the buttons on the next frame.
    bool trailer = WithTrailer();
    Show(ZoomButtons_Trailer, trailer);
    Show(ZoomButtons_NoTrailer, !trailer);
}

void WithTrailerWithoutTrailer::Register() {
    RegisterType<WithTrailerWithoutTrailer>("WithTrailerWithoutTrailer")
        .Field("LevelswithTrailer", &WithTrailerWithoutTrailer::LevelswithTrailer)
        .Field("LevelswithoutTrailer", &WithTrailerWithoutTrailer::LevelswithoutTrailer)
        .Field("CamerawithTrailer", &WithTrailerWithoutTrailer::CamerawithTrailer)
        .Field("CamerawithoutTrailer", &WithTrailerWithoutTrailer::CamerawithoutTrailer)
        .Field("ZoomButtons_Trailer", &WithTrailerWithoutTrailer::ZoomButtons_Trailer)
        .Field("ZoomButtons_NoTrailer", &WithTrailerWithoutTrailer::ZoomButtons_NoTrailer);
}

}  // namespace furrow
