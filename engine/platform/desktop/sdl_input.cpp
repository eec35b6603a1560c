/*
 * Turns SDL events into calls on an InputSink. Events enter through handle, which passes pad
 * events to padButton and padAxis and converts mouse and finger positions to pixels counted from
 * the bottom left. That conversion uses the sizes last given to setWindowSize, so those must be
 * kept up to date as the window changes. Fingers and open pads are remembered between events, so
 * that a later motion, release or removal finds what it belongs to.
 */
#include "engine/platform/desktop/sdl_input.h"

#include <algorithm>
#include <cmath>


namespace ws {

// Scancodes name physical positions, so the result does not depend on the keyboard layout. The
// range lines need Key's letters, Num1 to Num9 and F1 to F12 to be consecutive and in SDL's order:
// SDL_SCANCODE_C is A + 2 and gives Key::A + 2. SDL places 0 after 9, so it has its own case.
Key keyFromScancode(SDL_Scancode code) {
    if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z) return Key(int(Key::A) + (code - SDL_SCANCODE_A));
    if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_9) return Key(int(Key::Num1) + (code - SDL_SCANCODE_1));
    if (code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F12) return Key(int(Key::F1) + (code - SDL_SCANCODE_F1));
    switch (code) {
        case SDL_SCANCODE_0: return Key::Num0;
        case SDL_SCANCODE_SPACE: return Key::Space;
        case SDL_SCANCODE_RETURN: case SDL_SCANCODE_KP_ENTER: return Key::Enter;
        case SDL_SCANCODE_ESCAPE: return Key::Escape;
        case SDL_SCANCODE_TAB: return Key::Tab;
        case SDL_SCANCODE_BACKSPACE: return Key::Backspace;
        case SDL_SCANCODE_LSHIFT: return Key::LeftShift;
        case SDL_SCANCODE_RSHIFT: return Key::RightShift;
        case SDL_SCANCODE_LCTRL: return Key::LeftCtrl;
        case SDL_SCANCODE_RCTRL: return Key::RightCtrl;
        case SDL_SCANCODE_LALT: return Key::LeftAlt;
        case SDL_SCANCODE_RALT: return Key::RightAlt;
        case SDL_SCANCODE_UP: return Key::Up;
        case SDL_SCANCODE_DOWN: return Key::Down;
        case SDL_SCANCODE_LEFT: return Key::Left;
        case SDL_SCANCODE_RIGHT: return Key::Right;
        default: return Key::Unknown;
    }
}

DeviceInput::DeviceInput(InputSink& input) : input_(input) {}

DeviceInput::~DeviceInput() {
    for (auto& [id, pad] : pads_) SDL_GameControllerClose(pad);
}

void DeviceInput::setWindowSize(int pointsW, int pointsH, int pixelsW, int pixelsH) {
    // Sizes are held to at least 1 because points_ is a divisor here and in the mouse conversions;
    // a zero size would give infinite or undefined positions.
    points_ = glm::vec2(std::max(pointsW, 1), std::max(pointsH, 1));
    pixels_ = glm::vec2(std::max(pixelsW, 1), std::max(pixelsH, 1));
    input_.setScreenSize(pixels_, pixels_.y / points_.y);
}

glm::vec2 DeviceInput::fromWindowPoints(int x, int y) const {
    // SDL counts from the top-left in points; the game from the bottom-left in pixels.
    glm::vec2 scale = pixels_ / points_;
    // With 1280x720 points on 2560x1440 pixels the scale is 2, so point (100, 50) becomes pixel
    // (200, 1340).
    return {float(x) * scale.x, pixels_.y - float(y) * scale.y};
}

// SDL gives finger positions as fractions of the window from the top left, so no point scale is
// needed: (0.25, 0.25) in 1280x720 pixels becomes (320, 540).
glm::vec2 DeviceInput::fromNormalized(float x, float y) const { return {x * pixels_.x, (1 - y) * pixels_.y}; }

int DeviceInput::pointerOfFinger(SDL_FingerID finger) const {
    auto it = fingers_.find(finger);
    return it == fingers_.end() ? -1 : it->second;
}

void DeviceInput::padButton(SDL_GameControllerButton button, bool held) {
    PadButton b = PadButton::Count;
    switch (button) {
        case SDL_CONTROLLER_BUTTON_A: b = PadButton::A; break;
        case SDL_CONTROLLER_BUTTON_B: b = PadButton::B; break;
        case SDL_CONTROLLER_BUTTON_X: b = PadButton::X; break;
        case SDL_CONTROLLER_BUTTON_Y: b = PadButton::Y; break;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: b = PadButton::LeftShoulder; break;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: b = PadButton::RightShoulder; break;
        case SDL_CONTROLLER_BUTTON_START: b = PadButton::Start; break;
        case SDL_CONTROLLER_BUTTON_BACK: b = PadButton::Back; break;
        case SDL_CONTROLLER_BUTTON_DPAD_UP: b = PadButton::DPadUp; break;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: b = PadButton::DPadDown; break;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: b = PadButton::DPadLeft; break;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: b = PadButton::DPadRight; break;
        default: return;
    }
    input_.setPadButton(b, held);
}

void DeviceInput::padAxis(SDL_GameControllerAxis axis, Sint16 raw) {
    InputSink& in = input_;
    // Sint16 reaches -32768, which divided by 32767 falls just below -1, so the clamp keeps the
    // range symmetric.
    float v = std::clamp(float(raw) / 32767.0f, -1.0f, 1.0f);
    if (axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT || axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT) {
        // Triggers count as buttons, held past half travel: raw 16384 presses, 16383 releases. The
        // sink is told on every axis event, not only when the state changes.
        in.setPadButton(axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT ? PadButton::LeftTrigger : PadButton::RightTrigger, v > 0.5f);
        return;
    }
    // Rescaled past the dead zone so that a resting stick reads exactly 0 and full tilt 1.
    float magnitude = std::abs(v);
    // With a dead zone of 0.15, a tilt of 0.575 gives 0.425 / 0.85 = 0.5, and copysign restores
    // the direction. Without the subtraction the value would jump from 0 to 0.15 at the edge.
    v = magnitude < kStickDeadZone ? 0.0f : std::copysign((magnitude - kStickDeadZone) / (1 - kStickDeadZone), v);
    switch (axis) {
        case SDL_CONTROLLER_AXIS_LEFTX: in.setAxis(kAxisHorizontal, v); break;
        case SDL_CONTROLLER_AXIS_LEFTY: in.setAxis(kAxisVertical, -v); break;  // SDL's y grows downward
        case SDL_CONTROLLER_AXIS_RIGHTX: in.setAxis(kAxisLookX, v); break;
        case SDL_CONTROLLER_AXIS_RIGHTY: in.setAxis(kAxisLookY, -v); break;
        default: break;
    }
}

bool DeviceInput::handle(const SDL_Event& e) {
    InputSink& in = input_;
    switch (e.type) {
        case SDL_QUIT:
            return false;
        case SDL_WINDOWEVENT:
            return e.window.event != SDL_WINDOWEVENT_CLOSE;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            bool held = e.type == SDL_KEYDOWN;
            Key k = keyFromScancode(e.key.keysym.scancode);
            // SDL repeats the key-down event while a key is held, so the sink can be told held
            // several times in a row.
            if (k != Key::Unknown) in.setKey(k, held);
            return true;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            // Touches arrive as finger events; SDL's mouse copies of them would press twice.
            if (e.button.which == SDL_TOUCH_MOUSEID) return true;
            MouseButton b = e.button.button == SDL_BUTTON_LEFT    ? MouseButton::Left
                            : e.button.button == SDL_BUTTON_RIGHT ? MouseButton::Right
                            : e.button.button == SDL_BUTTON_MIDDLE ? MouseButton::Middle
                                                                   : MouseButton::Count;
            // The pointer moves first so that the press happens where the click was made. A
            // captured pointer has no meaningful position and is left alone.
            if (!in.pointerCaptured()) in.pointerMove(kMousePointer, fromWindowPoints(e.button.x, e.button.y));
            in.mousePress(b, e.type == SDL_MOUSEBUTTONDOWN);
            return true;
        }
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) return true;
            if (in.pointerCaptured()) {
                glm::vec2 scale = pixels_ / points_;
                // Relative motion needs the point-to-pixel scale and the turned y axis, but no
                // offset by the window's height.
                in.addMouseMotion(glm::vec2(float(e.motion.xrel) * scale.x, -float(e.motion.yrel) * scale.y));
            } else {
                in.pointerMove(kMousePointer, fromWindowPoints(e.motion.x, e.motion.y));
            }
            return true;
        case SDL_MOUSEWHEEL:
            if (e.wheel.which == SDL_TOUCH_MOUSEID) return true;
            // With flipped scrolling SDL reports the opposite sign, so negating it gives the same
            // direction on either setting.
            in.addMouseWheel(float(e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y));
            return true;
        case SDL_FINGERDOWN: {
            // Takes the smallest id not in use. With fingers 0, 1 and 2 down, lifting 1 makes the
            // next finger 1 again, while the others keep their ids.
            int id = 0;
            while (std::any_of(fingers_.begin(), fingers_.end(), [&](auto& f) { return f.second == id; })) ++id;
            fingers_[e.tfinger.fingerId] = id;
            in.pointerDown(id, fromNormalized(e.tfinger.x, e.tfinger.y));
            return true;
        }
        case SDL_FINGERMOTION:
            if (int id = pointerOfFinger(e.tfinger.fingerId); id >= 0) in.pointerMove(id, fromNormalized(e.tfinger.x, e.tfinger.y));
            return true;
        case SDL_FINGERUP:
            if (int id = pointerOfFinger(e.tfinger.fingerId); id >= 0) {
                in.pointerUp(id, fromNormalized(e.tfinger.x, e.tfinger.y));
                // Forgetting the finger frees its id for the next touch and makes later events for
                // it resolve to -1.
                fingers_.erase(e.tfinger.fingerId);
            }
            return true;
        case SDL_CONTROLLERDEVICEADDED:
            // For an added device, which is a device index; for a removed one it is an instance
            // id. The map is therefore keyed by the instance id, so that removal finds the pad.
            if (SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which))
                pads_[SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad))] = pad;
            return true;
        case SDL_CONTROLLERDEVICEREMOVED:
            if (auto it = pads_.find(e.cdevice.which); it != pads_.end()) {
                SDL_GameControllerClose(it->second);
                pads_.erase(it);
                // An unplugged pad sends no more axis events, so a stick tilted at that moment
                // would otherwise keep its last value. The axes are shared by all pads; another
                // pad's next axis event sets its value again.
                for (std::string_view axis : {kAxisHorizontal, kAxisVertical, kAxisLookX, kAxisLookY}) in.setAxis(axis, 0);
            }
            return true;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            padButton(SDL_GameControllerButton(e.cbutton.button), e.type == SDL_CONTROLLERBUTTONDOWN);
            return true;
        case SDL_CONTROLLERAXISMOTION:
            padAxis(SDL_GameControllerAxis(e.caxis.axis), e.caxis.value);
            return true;
        default:
            return true;
    }
}

}  // namespace ws
