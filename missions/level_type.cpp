#include "missions/level_type.h"

#include "core/reflection.h"
#include "shell/store.h"

namespace furrow {
namespace {
void Show(const Ref<SceneObject>& ref, bool on) {
    if (SceneObject* o = ref.Get(); o && o->IsActiveSelf() != on) o->SetActive(on);
}
}  // namespace

void WithTrailerWithoutTrailer::OnStart() {
    int type = Store().GetInt("LevelType");
    if (type != 0 && type != 1) return;
    bool trailer = type == 0;
    Show(LevelswithTrailer, trailer);
    Show(CamerawithTrailer, trailer);
    Show(ZoomButtons_Trailer, trailer);
    Show(LevelswithoutTrailer, !trailer);
    Show(CamerawithoutTrailer, !trailer);
    Show(ZoomButtons_NoTrailer, !trailer);
}

void WithTrailerWithoutTrailer::OnFrame() {
    int type = Store().GetInt("LevelType");
    if (type != 0 && type != 1) return;
    Show(ZoomButtons_Trailer, type == 0);
    Show(ZoomButtons_NoTrailer, type == 1);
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
