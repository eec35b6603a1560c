#pragma once

#include <string>

#include "engine/core/scene.h"
#include "engine/render/render.h"

namespace ws {

// Pictures of one animal for a card or a page: the model stands alone on its own layer far
// below the world, and a camera of its own draws it into a texture, lit by a lamp it carries.
inline constexpr int kStudioLayer = 15;
inline constexpr float kStudioFieldOfView = 30;  // degrees

struct StudioShot {
    std::string name;       // the sitter's object name
    std::string model;      // the species' model
    vec3 at{0};             // where the sitter stands, far below every world
    vec3 eye{0};            // where the camera stands
    vec3 target{0};         // what it looks at
    float farClip = 60;
    float lampRange = 8;
    Color background{0.16f, 0.19f, 0.17f, 1};
    std::string texture;    // the render target the picture is drawn into
};

// The three-quarter view from the front left used by the briefing's portraits and the help's
// guide, framed by the body's size (`centre` and `size` as its collider has them).
StudioShot threeQuarterShot(vec3 at, vec3 centre, vec3 size, float distanceFactor);

struct Studio {
    GameObject* sitter = nullptr;  // destroying it takes the camera with it
    GameObject* eye = nullptr;
    Camera* camera = nullptr;
};

Studio buildStudio(Scene& scene, const StudioShot& shot);

}  // namespace ws
