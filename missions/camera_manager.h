// CameraManager: the level's named cameras, one enabled at a time. On its first frame (after the
// frame has ended, so every camera object exists) `Cams` is filled by looking up `camerasName`;
// then only Cams[CameraID] renders. NextCam steps through them (wrapping) unless a zone has
// locked switching (`canChangeCamera` false); ActivateCam shows one without moving CameraID.
// A camera whose object is switched off is not offered (a level's fixed view that only some
// levels place and switch on); it is neither counted nor stepped onto.
//
// Missing entries (an unknown name, an object without a Camera) stay empty and are skipped with
// one log line; with no camera at all the operations do nothing.
#pragma once
#include <string>
#include <vector>

#include "core/routine.h"
#include "core/script.h"

namespace furrow {

class Camera;

class CameraManager : public Script {
public:
    std::vector<Ref<Camera>> Cams;
    std::vector<std::string> camerasName;
    bool canChangeCamera = true;
    int32_t CameraID = 0;

    void OnStart() override;
    void NextCam();
    void ActivateCam(int32_t index);
    // True once the cameras are looked up.
    bool IsReady() const { return ready_; }
    // How many of the named cameras were found and are offered.
    int CameraCount() const;

    // The scene's manager (active ones first), or null.
    static CameraManager* Find();
    static void Register();

private:
    Routine Begin();
    // Enables Cams[index] alone; false (with one log line) when that entry is missing.
    bool Show(int32_t index, const char* caller);
    bool Offered(int32_t index) const;
    bool ready_ = false;
};

}  // namespace furrow
