// SDL events to an input sink: keys, the mouse as pointer -1 (origin bottom-left) or, while
// the pointer is captured, as relative motion, buttons and wheel; touch fingers as small
// pointer ids in arrival order; game pads as buttons and named axes. What a key or button
// does is the game's business (content/input/actions.json), not this layer's.
#pragma once

#include <SDL2/SDL.h>

#include <map>
#include <vector>

#include "engine/platform/input_events.h"

namespace ws {

Key keyFromScancode(SDL_Scancode code);

class DeviceInput {
public:
    explicit DeviceInput(InputSink& input);
    ~DeviceInput();
    DeviceInput(const DeviceInput&) = delete;
    DeviceInput& operator=(const DeviceInput&) = delete;

    // The window's size in points and its drawable size in pixels (they differ on high-DPI screens).
    void setWindowSize(int pointsW, int pointsH, int pixelsW, int pixelsH);
    // Applies one event; false for a close request.
    bool handle(const SDL_Event& event);

    // Pointer id given to an SDL finger, or -1 when that finger is not down.
    int pointerOfFinger(SDL_FingerID finger) const;

    static constexpr float kStickDeadZone = 0.15f;

private:
    glm::vec2 fromWindowPoints(int x, int y) const;
    glm::vec2 fromNormalized(float x, float y) const;
    void padButton(SDL_GameControllerButton button, bool held);
    void padAxis(SDL_GameControllerAxis axis, Sint16 value);

    InputSink& input_;
    glm::vec2 points_{1280, 720}, pixels_{1280, 720};
    std::map<SDL_FingerID, int> fingers_;
    std::map<SDL_JoystickID, SDL_GameController*> pads_;
};

}  // namespace ws
