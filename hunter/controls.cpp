/*
 * Carries joystick, drag and mouse input to the hunter's movement and view, and keeps the cameras,
 * rifle animation and scope display in step with it. TouchControlScript writes scaled axes into
 * SC_FPSController, which turns them into a move and a pair of view angles. ButtonScript passes
 * the controls to the animator as flags and reads its state back to choose a look profile;
 * ScopeOverlay reads an animator's state to swap crosshair and lens. The overlay being active in
 * turn makes TouchControlScript scale mouse motion to the scope camera's zoom.
 */
#include "hunter/controls.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "engine/anim/animation.h"
#include "engine/core/engine.h"
#include "engine/core/format.h"
#include "engine/physics/physics.h"
#include "engine/render/render.h"
#include "hunter/buttons.h"
#include "hunter/health.h"
#include "engine/ui/catalogue.h"

namespace ws {

namespace {
// ButtonScript keeps its row by reference, so these rows must outlive every component built from
// them.
constexpr ButtonScriptRow kButtonScripts[] = {{"buttons", false}, {"buttonScriptLvl3", false}, {"ButtonsLvl9", true}};
}

void SC_FPSController::describe(Describe<SC_FPSController>& d) {
    d.field("walkingSpeed", &SC_FPSController::walkingSpeed)
        .field("runningSpeed", &SC_FPSController::runningSpeed)
        .field("jumpSpeed", &SC_FPSController::jumpSpeed)
        .field("gravity", &SC_FPSController::gravity)
        .field("RunAxis", &SC_FPSController::RunAxis)
        .field("LookAxis", &SC_FPSController::LookAxis)
        .field("MouseAxis", &SC_FPSController::MouseAxis)
        .field("mouseDegreesPerCount", &SC_FPSController::mouseDegreesPerCount)
        .field("mouseZoom", &SC_FPSController::mouseZoom)
        .field("acceleration", &SC_FPSController::acceleration)
        .field("sensitivity", &SC_FPSController::sensitivity)
        .field("maxVerticalAngleFromHorizon", &SC_FPSController::maxVerticalAngleFromHorizon)
        .field("inputLagPeriod", &SC_FPSController::inputLagPeriod);
}

void SC_FPSController::start() {
    characterController = object().getComponent<CharacterController>();
    jumpAction_ = engine().actions().find("Jump");
    runAction_ = engine().actions().find("Run");
}

// Takes the angles from the transform, so the view resumes where the object now points, and drops
// leftover look speed and held input that would turn it on its own.
void SC_FPSController::onEnable() {
    velocity = vec2(0);
    lastInputEvent = vec2(0);
    inputLagTimer = 0;
    vec3 angles = transform().localEulerAngles();
    // The clamp needs a signed pitch: 350 becomes -10 here, where unconverted it would be clamped
    // to 80 and throw the view to the other side.
    if (angles.x >= 180) angles.x -= 360;
    angles.x = std::clamp(angles.x, -maxVerticalAngleFromHorizon, maxVerticalAngleFromHorizon);
    transform().setLocalEulerAngles(angles);
    // The order is swapped: rotation.x is the yaw (Euler y) and rotation.y the pitch (Euler x).
    // update() swaps them back when it writes the transform.
    rotation = vec2(angles.y, angles.x);
}

// Bridges short gaps in the look input: a zero axis returns the last accepted input until
// inputLagPeriod has passed. With a period of 0.15 s and frames of 0.04 s, three zero frames
// repeat the old input and the fourth is taken as zero. It adds the frame time itself, so call it
// once a frame.
vec2 SC_FPSController::lookInput() {
    inputLagTimer += deltaTime();
    vec2 input = LookAxis;
    if (approximately(input.x, 0) && approximately(input.y, 0) && inputLagTimer < inputLagPeriod) return lastInputEvent;
    lastInputEvent = input;
    inputLagTimer = 0;
    return lastInputEvent;
}

void SC_FPSController::update() {
    float dt = deltaTime();
    vec3 forward = transform().forward();
    vec3 right = transform().right();
    const Input& input = engine().input();
    const ActionMap& actions = engine().actions();
    // Run is held, or with controls.run at "toggle" pressed once to run until he stops.
    bool run = actions.held(input, runAction_);
    if (engine().settings().values().runKey == "toggle") {
        if (actions.pressed(input, runAction_)) runToggled_ = !runToggled_;
        // Checked after the press, so a press while standing still does not leave him set to run.
        if (RunAxis == vec2(0)) runToggled_ = false;
        run = runToggled_;
    }
    float speed = run ? runningSpeed : walkingSpeed;

    // The vertical speed is saved because the next line rebuilds the whole vector; without it
    // gravity could not build up from frame to frame. Putting it back also discards the y that a
    // tilted forward brings in, so looking up does not lift him.
    float vertical = moveDirection.y;
    moveDirection = forward * (speed * RunAxis.y) + right * (speed * RunAxis.x);
    bool grounded = characterController && characterController->isGrounded();
    moveDirection.y = actions.held(input, jumpAction_) && grounded ? jumpSpeed : vertical;
    if (!grounded) moveDirection.y -= gravity * dt;
    if (characterController) characterController->move(moveDirection * dt);

    vec2 wanted = lookInput() * sensitivity;
    // The turning speed, in degrees a second, closes in on the wanted one by at most acceleration
    // * dt. In a 0.02 s frame that is 60 at an acceleration of 3000 but 0.2 at 10, which is what
    // makes the scoped view glide.
    velocity.x = moveTowards(velocity.x, wanted.x, acceleration.x * dt);
    velocity.y = moveTowards(velocity.y, wanted.y, acceleration.y * dt);
    rotation += velocity * dt;
    // Mouse up (positive y) tilts the view up, as a drag up does.
    rotation += MouseAxis * vec2(1, -1) * (mouseDegreesPerCount * mouseZoom);
    rotation.y = std::clamp(rotation.y, -maxVerticalAngleFromHorizon, maxVerticalAngleFromHorizon);
    transform().setLocalEulerAngles(vec3(rotation.y, rotation.x, 0));
}

void TouchControlScript::describe(Describe<TouchControlScript>& d) {
    d.field("FixedJoyStick", &TouchControlScript::FixedJoyStick).field("Panel", &TouchControlScript::Panel);
}

void TouchControlScript::update() {
    if (!controller_) return;
    if (FixedJoyStick) controller_->RunAxis = vec2(FixedJoyStick->horizontal(), FixedJoyStick->vertical());
    const SettingValues& settings = engine().settings().values();
    const vec2 flip(1, settings.invertY ? -1 : 1);
    if (Panel) controller_->LookAxis = Panel->TouchDist * settings.lookSensitivity * flip * aimAssist(settings);
    const Input& input = engine().input();
    // The controller adds MouseAxis to the view every frame, so it has to be zeroed while the
    // pointer is free; a stale value would keep the view turning.
    controller_->MouseAxis = input.pointerCaptured() ? input.mouseDelta() * settings.mouseSensitivity * flip : vec2(0);
    // Through the scope a count turns the view as much less as the scope magnifies, so the
    // mouse moves the picture in the lens as far as it does the open view.
    float zoom = 1;
    const ScopeOverlay* scope = scope_.get();
    if (const ZoomInOut* lens = lens_.get(); lens && scope && scope->overlay && scope->overlay->activeSelf()) {
        const float open = std::tan(glm::radians(std::clamp(settings.fieldOfView, 1.0f, 170.0f)) * 0.5f);
        // With an open view of 60 degrees and a lens of 30 this is 0.268 / 0.577, about 0.46,
        // before the player's scoped sensitivity. The clamps keep both tangents finite and the
        // divisor above zero.
        zoom = std::tan(glm::radians(std::clamp(lens->zoomDefault, 0.5f, 170.0f)) * 0.5f) / open * settings.scopedMouseSensitivity;
    }
    controller_->mouseZoom = zoom;
}

// The gentle aim assist of the touch look (look.aimAssist): a drag turns the view only
// kAssistShare as far while the middle of the view is on an animal, so the crosshair lingers
// there. It never turns the view by itself, and the mouse is never slowed.
float TouchControlScript::aimAssist(const SettingValues& settings) const {
    constexpr float kAssistShare = 0.45f, kAssistReach = 400;
    // The cheap conditions come first, so the ray is cast only during a touch drag with the assist
    // switched on.
    if (!settings.aimAssist || !Panel || !Panel->Pressed || engine().input().pointerCaptured()) return 1;
    const Camera* eye = eye_.get();
    if (!eye) return 1;
    RaycastHit hit;
    const Transform& t = eye->transform();
    if (!raycast(scene(), t.position(), t.forward(), hit, kAssistReach)) return 1;
    // The ray may hit a child of the animal, so the search climbs the parents until it finds the
    // one carrying EnemyScript.
    for (GameObject* o = hit.object; o; o = o->parent())
        if (o->getComponent<EnemyScript>()) return kAssistShare;
    return 1;
}

void TouchControlScript::start() {
    controller_ = object().getComponent<SC_FPSController>();
    eye_ = object().getComponentInChildren<Camera>();
    // With several in the scene, the last one visited is kept.
    for (ZoomInOut* z : scene().allComponentsOf<ZoomInOut>()) lens_ = z;
    for (ScopeOverlay* s : scene().allComponentsOf<ScopeOverlay>()) scope_ = s;
}

void ViewSettings::describe(Describe<ViewSettings>& d) {
    d.field("heldModel", &ViewSettings::heldModel).field("heldModelFieldOfView", &ViewSettings::heldModelFieldOfView);
}

void ViewSettings::start() {
    camera_ = object().getComponent<Camera>();
    // update() overwrites the camera's far plane, so the scene's own value is kept as the base.
    // Scaling the live value would compound: at 0.5, 1000 would become 500, then 250. The model's
    // framed position and scale are kept for the same reason.
    if (camera_) sceneFarClip_ = camera_->farClipPlane;
    if (heldModel) framedPosition_ = heldModel->transform.localPosition, framedScale_ = heldModel->transform.localScale;
}

void ViewSettings::update() {
    if (!camera_) return;
    const SettingValues& settings = engine().settings().values();
    camera_->fieldOfView = settings.fieldOfView;
    camera_->farClipPlane = sceneFarClip_ * qualityLevel(settings.quality).drawDistance;
    if (GameObject* held = heldModel.get()) {
        // A point at depth z lands on the screen at x / (z tan(fov/2)): spreading x and y by the
        // ratio of the tangents keeps every point of the model where it was framed.
        const auto tanHalf = [](float degrees) { return std::tan(glm::radians(std::clamp(degrees, 1.0f, 170.0f)) * 0.5f); };
        // For a model framed at 60 degrees, a view of 90 gives 1 / 0.577, about 1.73 times the
        // offset and size across; at 60 the spread is 1.
        const float spread = tanHalf(settings.fieldOfView) / tanHalf(heldModelFieldOfView);
        const vec3 across(spread, spread, 1);
        held->transform.localPosition = framedPosition_ * across;
        held->transform.localScale = framedScale_ * across;
    }
}

void SensitvtyScript::apply(float acceleration, float sensitivity, float lag) {
    if (!TouchScript) return;
    TouchScript->acceleration = vec2(acceleration, acceleration);
    // Positive pitch looks down, so y is negated to make an upward drag tilt the view up.
    TouchScript->sensitivity = vec2(sensitivity, -sensitivity);
    TouchScript->inputLagPeriod = lag;
}

void SensitvtyScript::describe(Describe<SensitvtyScript>& d) {
    d.handler("LowerSenstvty", &SensitvtyScript::LowerSenstvty).handler("NormalSentvty", &SensitvtyScript::NormalSentvty);
}

// The slowness comes from the acceleration, 10 against 3000; the sensitivity itself is higher
// here, 15 against 5.
void SensitvtyScript::LowerSenstvty() { apply(acclernDefault, SesnsitvtyLower, InputLagLower); }
void SensitvtyScript::NormalSentvty() { apply(accelernNormal, SesitvtyNormal, InputLagNormal); }

void ButtonScript::describe(Describe<ButtonScript>& d, const ButtonScriptRow& row) {
    d.field("anim", &ButtonScript::anim)
        .field("playerCam", &ButtonScript::playerCam)
        .field("FixedJoystick", &ButtonScript::FixedJoystick)
        .field("ScopeButton", &ButtonScript::ScopeButton);
    if (row.hasNightVisionButton) d.field("NightVisionButton", &ButtonScript::NightVisionButton);
}

void ButtonScript::start() {
    anim = object().getComponent<Animator>();
    if (GameObject* player = scene().findWithTag("Player")) TouchScript = player->getComponent<SensitvtyScript>();
}

// The look profile follows the animator's state, not the button. States other than "scope" and
// "idle" change nothing, so a shot in "scopeFire" keeps the slow aim that "scope" set.
void ButtonScript::fixedUpdate() {
    if (anim) {
        anim->setBool("walking", FixedJoystick && FixedJoystick->horizontal() != 0);
        anim->setBool("scoping", ScopeButton && ScopeButton->Pressed);
    }
    // Clears this one layer's bit and leaves the rest of the mask as the scene set it.
    if (playerCam)
        if (auto* cam = playerCam->getComponent<Camera>()) cam->cullingMask &= ~(1 << kHiddenFromMainCameraLayer);
    if (!anim) return;
    std::string state = anim->currentStateName(0);
    if (state == "scope" && TouchScript) TouchScript->LowerSenstvty();
    if (state == "idle") {
        if (TouchScript) TouchScript->NormalSentvty();
        // The button stays visible but takes no more presses.
        if (row_.hasNightVisionButton && NightVisionButton) NightVisionButton->setEnabled(false);
    }
}

void ZoomInOut::describe(Describe<ZoomInOut>& d) {
    d.field("zoomDefault", &ZoomInOut::zoomDefault);
    d.handler("sliderZoom", &ZoomInOut::sliderZoom);
}

void ZoomInOut::start() { scopeCam = object().getComponent<Camera>(); }

// The field of view is written every frame, so sliderZoom() only has to store a number; a smaller
// one magnifies more.
void ZoomInOut::update() {
    if (scopeCam) scopeCam->fieldOfView = zoomDefault;
}

void ZoomReadout::describe(Describe<ZoomReadout>& d) {
    d.field("scopeCamera", &ZoomReadout::scopeCamera).field("mainCamera", &ZoomReadout::mainCamera).field("prefix", &ZoomReadout::prefix);
}

void ZoomReadout::update() {
    if (!label_ || !scopeCamera || !mainCamera) return;
    auto halfTan = [](float fov) { return std::tan(glm::radians(std::clamp(fov, 1.0f, 179.0f)) * 0.5f); };
    // Magnification is the ratio of the half-angle tangents, not of the angles: 60 against 30
    // degrees gives 0.577 / 0.268 = 2.15, shown as 2.2.
    float power = halfTan(mainCamera->fieldOfView) / halfTan(scopeCamera->fieldOfView);
    float shown = std::round(power * 10) / 10;
    // Both sides are already rounded to a tenth, so exact comparison works and the text is rebuilt
    // only when the readout changes. shown_ starts at -1, which no power can equal, so the first
    // value gets written.
    if (shown == shown_) return;
    shown_ = shown;
    const std::string times = formatFloat(shown) + "\u00d7";
    // The shipped readout is a pattern of the catalogue; a scene's own prefix shows as it is.
    label_->text = prefix == "ZOOM " ? fmt::format(N_("ZOOM {}"), times) : prefix + times;
}

void ScopeOverlay::describe(Describe<ScopeOverlay>& d) {
    d.field("overlay", &ScopeOverlay::overlay).field("crosshair", &ScopeOverlay::crosshair).field("hideWhileScoped", &ScopeOverlay::hideWhileScoped);
}

void ScopeOverlay::start() { anim_ = object().getComponent<Animator>(); }

void ScopeOverlay::update() {
    // A shot from the scope keeps the view in it: the player sees where it went.
    const std::string state = anim_ ? anim_->currentStateName(0) : std::string();
    // Without an animator the state is empty, which counts as not scoped: the overlay is off and
    // the crosshair on.
    const bool scoped = state == "scope" || state == "scopeFire";
    if (overlay && overlay->activeSelf() != scoped) overlay->setActive(scoped);
    if (crosshair && crosshair->activeSelf() == scoped) crosshair->setActive(!scoped);
    // These are hidden through their RectTransform, which leaves their own active state alone; an
    // object without one is passed over.
    for (auto& ref : hideWhileScoped)
        if (GameObject* o = ref.get())
            if (auto* rt = o->getComponent<RectTransform>()) rt->hidden = scoped;
}

void registerControls(Registry& registry) {
    registry.add<SC_FPSController>("SC_FPSController");
    registry.add<TouchControlScript>("TouchControlScript");
    registry.add<SensitvtyScript>("SensitvtyScript");
    // A ButtonScript cannot be built without its row, so it is registered as a family over the
    // table.
    registry.addFamily<ButtonScript, ButtonScriptRow>("buttons", kButtonScripts);
    registry.add<ZoomInOut>("ZoomInOut");
    registry.add<ZoomReadout>("ZoomReadout");
    registry.add<ViewSettings>("ViewSettings");
    registry.add<ScopeOverlay>("ScopeOverlay");
}

}  // namespace ws
