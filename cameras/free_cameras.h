// Small camera scripts beside the orbit camera: the view-distance slider, a camera moved by held
// on-screen buttons, a billboard facing the main camera, and the back key's exit question.
#pragma once
#include "core/reflection.h"
#include "core/scene_object.h"
#include "core/script.h"
#include "core/ui.h"

namespace furrow {

class Camera;

// The slider starts from the camera's far distance and drives it only once the player moves it:
// its range never cuts the far distance that the quality level set.
class CameraView : public Script {
public:
    Ref<Slider> viewDistanceSlider;
    Ref<Text> viewDistanceText;
    float minViewDistance = 1;
    float maxViewDistance = 10;

    void OnStart() override;
    void OnFrame() override;
    static void Register();

private:
    Ref<Camera> mainCamera;
    float shownValue_ = 0;
};

enum class Move { None, Forward, Backward, Left, Right };
FURROW_ENUM(Move, "None", "Forward", "Backward", "Left", "Right")

class CameraScript : public Script {
public:
    float speed = 2;
    float angularSpeed = 100;

    void OnStart() override;
    void OnPhysicsStep() override;
    void OnBtnForwDown() { m_move = Move::Forward; }
    void OnBtnBackDown() { m_move = Move::Backward; }
    void OnBtnLeftDown() { m_move = Move::Left; }
    void OnBtnRightDown() { m_move = Move::Right; }
    void BtnStop() { m_move = Move::None; }
    float Heading() const { return m_totalYAngleDeg; }
    static void Register();

private:
    float m_totalXAngleDeg = 0;
    float m_totalYAngleDeg = 0;
    Move m_move = Move::None;
};

// The back key (Escape) is also pause and the exit panel's own key, so holding it must not end
// the game: it shows the exit panel, whose Yes quits through the orderly way out. When another
// script toggled the panel on the same key press, this one leaves it as that script set it.
class GameControl : public Script {
public:
    Ref<SceneObject> exitPanel;

    void OnFrame() override;
    void OnAfterFrame() override;
    static void Register();

private:
    bool pressed_ = false;
    bool panelWasActive_ = false;
};

class Billboard : public Script {
public:
    void OnStart() override;
    void OnFrame() override;
    static void Register();

private:
    Ref<SceneObject> camTransform;
};

}  // namespace furrow
