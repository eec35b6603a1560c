// Walking, looking and the scope: the first-person controller fed by the joystick and the look
// panel, the two look settings (normal and slow, smoothed scoped aim), the rifle model's
// per-level button scripts and the scope camera's zoom.
#pragma once

#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/ui/ui.h"

namespace ws {

template <class T>
class Describe;
class Animator;
class Camera;
class CharacterController;
class FixedTouchField;
class ScopeFixedButton;

class SC_FPSController : public Component {
public:
    static void describe(Describe<SC_FPSController>& d);

    float walkingSpeed = 7.5f;
    float runningSpeed = 11.5f;
    float jumpSpeed = 8;
    float gravity = 20;
    vec2 RunAxis{0};
    vec2 LookAxis{0};
    // The captured mouse's motion this frame, in counts (y up), times the player's mouse
    // sensitivity. It turns the view straight by `mouseDegreesPerCount` a count, at any frame
    // rate and with no easing or drift, scaled by `mouseZoom` (the scope's magnification).
    vec2 MouseAxis{0};
    float mouseDegreesPerCount = 0.08f;
    float mouseZoom = 1;  // run time: 1, or less through the scope
    vec2 acceleration{3000, 3000};
    vec2 sensitivity{5, -5};
    float inputLagPeriod = 0.15f;

    void start() override;
    void onEnable() override;
    void update() override;

    vec2 lookVelocity() const { return velocity; }
    vec2 viewAngles() const { return rotation; }

private:
    vec2 lookInput();

    float maxVerticalAngleFromHorizon = 80;
    vec2 velocity{0};
    vec2 rotation{0};
    vec2 lastInputEvent{0};
    float inputLagTimer = 0;
    Ref<CharacterController> characterController;
    vec3 moveDirection{0};
    // The input button "Jump" and the left Shift key, as actions a player can rebind.
    ActionId jumpAction_ = kNoAction, runAction_ = kNoAction;
    bool runToggled_ = false;  // running, with the run key set to toggle
};

class TouchControlScript : public Component {
public:
    static void describe(Describe<TouchControlScript>& d);
    Ref<Joystick> FixedJoyStick;
    Ref<FixedTouchField> Panel;
    void start() override;
    void update() override;

private:
    float aimAssist(const struct SettingValues& settings) const;
    Ref<SC_FPSController> controller_;
    Ref<class Camera> eye_;
    Ref<class ZoomInOut> lens_;
    Ref<class ScopeOverlay> scope_;
};

// The main camera's field of view and draw distance from the player's settings. The rifle in
// the hunter's hands keeps its place on the screen at any field of view: it is framed for
// `heldModelFieldOfView`, and spread across the view by as much as the view widens (its
// position and size across, not along the line of sight), so a wide view does not shrink it
// into the air nor a narrow one push it off the screen.
class ViewSettings : public Component {
public:
    Ref<GameObject> heldModel;  // a child of this camera, not turned against it
    float heldModelFieldOfView = 60;
    static void describe(Describe<ViewSettings>& d);
    void start() override;
    void update() override;

private:
    Ref<Camera> camera_;
    float sceneFarClip_ = 1000;
    vec3 framedPosition_{0}, framedScale_{1};
};

class SensitvtyScript : public Component {
public:
    static void describe(Describe<SensitvtyScript>& d);
    void start() override { TouchScript = object().getComponent<SC_FPSController>(); }
    void LowerSenstvty();
    void NormalSentvty();

private:
    void apply(float acceleration, float sensitivity, float lag);

    static constexpr float acclernDefault = 10;
    static constexpr float accelernNormal = 3000;
    static constexpr float SesnsitvtyLower = 15;
    static constexpr float SesitvtyNormal = 5;
    static constexpr float InputLagLower = 0.005f;
    static constexpr float InputLagNormal = 0.15f;
    Ref<SC_FPSController> TouchScript;
};

struct ButtonScriptRow {
    std::string_view name;
    bool hasNightVisionButton;
};

// On the rifle-and-arms model: animation flags from the controls, and the look setting from
// the model's state ("scope" slow, "idle" normal).
class ButtonScript : public Component {
public:
    explicit ButtonScript(const ButtonScriptRow& row) : row_(row) {}
    static void describe(Describe<ButtonScript>& d, const ButtonScriptRow& row);

    Ref<Animator> anim;
    Ref<GameObject> playerCam;
    Ref<Joystick> FixedJoystick;
    Ref<ScopeFixedButton> ScopeButton;
    Ref<Button> NightVisionButton;

    void start() override;
    void fixedUpdate() override;

private:
    const ButtonScriptRow& row_;
    Ref<SensitvtyScript> TouchScript;
};

class ZoomInOut : public Component {
public:
    static void describe(Describe<ZoomInOut>& d);
    float zoomDefault = 30;
    void start() override;
    void update() override;
    void sliderZoom(float zoom) { zoomDefault = zoom; }

private:
    Ref<Camera> scopeCam;
};

// "ZOOM 4×" over the zoom slider: how much larger the scope shows things than the main view.
class ZoomReadout : public Component {
public:
    static void describe(Describe<ZoomReadout>& d);
    Ref<Camera> scopeCamera;
    Ref<Camera> mainCamera;
    std::string prefix = "ZOOM ";
    void start() override { label_ = object().getComponent<Text>(); }
    void update() override;

private:
    Ref<Text> label_;
    float shown_ = -1;
};

// Shows the scope's round view while the rifle model is in its "scope" state (or firing from
// it), and the crosshair otherwise.
class ScopeOverlay : public Component {
public:
    static void describe(Describe<ScopeOverlay>& d);
    Ref<GameObject> overlay;
    Ref<GameObject> crosshair;
    // HUD widgets that step aside while scoped, so that nothing covers the lens.
    std::vector<Ref<GameObject>> hideWhileScoped;
    void start() override;
    void update() override;

private:
    Ref<Animator> anim_;
};

// The hunter's main camera never draws layer 9 (the scope's own view of the rifle).
inline constexpr int kHiddenFromMainCameraLayer = 9;

void registerControls(class Registry& registry);

}  // namespace ws
