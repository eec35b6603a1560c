// Rendering as gameplay sees it: cameras, lights, materials made from content shaders with
// named parameters, and the full-screen pass a camera's components run.
//
// Everything here works headless: without a window the frame still runs each camera's
// onRenderImage hooks with images that only record what was blitted into them, so gameplay
// logic and tests need no GPU. Window::open (window.h) swaps in the GPU renderer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/field_traits.h"
#include "engine/core/module.h"
#include "engine/ui/ui.h"

namespace ws {

template <class T>
class Describe;
class Registry;
class Engine;
class RenderBackend;

// A viewpoint drawn each frame, in `depth` order (lower first). With a `targetTexture` name
// it draws into that render texture (shown by RawImage widgets) instead of the screen.
class Camera : public Component {
public:
    float fieldOfView = 60;  // vertical, degrees
    float nearClipPlane = 0.1f;
    float farClipPlane = 1000;
    int cullingMask = -1;  // bit n set: objects on layer n are drawn
    float depth = 0;
    Color clearColor{0.19f, 0.3f, 0.47f, 1};
    bool clearSky = true;  // draw the scene's sky instead of clearing to clearColor
    std::string targetTexture;
    static void describe(Describe<Camera>& d);

    bool drawsLayer(int layer) const { return layer >= 0 && layer < 32 && (std::uint32_t(cullingMask) >> layer) & 1u; }
};

// Beside a Camera that draws into a render texture: the camera draws on one frame in `frames`
// and the texture keeps its last picture in between. For a map, whose picture changes little
// from one frame to the next; a texture that comes back into view is drawn at once.
class RefreshRate : public Component {
public:
    int frames = 2;
    static void describe(Describe<RefreshRate>& d);
};

// A light object: "directional" replaces the scene's sun while active, "spot" and "point"
// light what lies within `range` (a spot only inside its cone of `spotAngle` degrees).
class Light : public Component {
public:
    std::string type = "spot";
    Color color{1, 1, 1, 1};
    float intensity = 1;
    float range = 10;
    float spotAngle = 30;
    static void describe(Describe<Light>& d);
};

// A fragment shader from content/shaders/<name>.frag (GLSL ES 3.00, reading
// `uniform sampler2D _MainTex;` at `in vec2 uv;`, writing `out vec4 fragColor;`), with the
// float and vector parameters it declares.
class Shader {
public:
    // The shader by name, loaded once per engine; nullptr (and one logged content error)
    // when the file is missing or unreadable.
    static Shader* find(Engine& engine, std::string_view name);

    Shader(std::string name, std::string source);
    const std::string& name() const { return name_; }
    const std::string& source() const { return source_; }
    // Parameter names declared as `uniform float` / `uniform vec4` (and vec2, vec3).
    const std::vector<std::string>& floatParameters() const { return floats_; }
    const std::vector<std::string>& vectorParameters() const { return vectors_; }

private:
    std::string name_, source_;
    std::vector<std::string> floats_, vectors_;
};

// Named parameter values for a shader. Unset parameters read as 0.
class Material {
public:
    explicit Material(Shader* shader) : shader_(shader), layout_(nextLayout()) {}
    // A copy is another material to a renderer's caches.
    Material(const Material& o) : shader_(o.shader_), floats_(o.floats_), vectors_(o.vectors_), layout_(nextLayout()) {}
    Material& operator=(const Material& o) {
        shader_ = o.shader_, floats_ = o.floats_, vectors_ = o.vectors_, layout_ = nextLayout();
        return *this;
    }
    Shader* shader() const { return shader_; }
    // Unique to this material and its list of parameter names: it changes when a parameter is
    // added, never when a value changes. Renderers key what they look up per parameter on it.
    std::uint64_t layout() const { return layout_; }

    void setFloat(std::string_view name, float value);
    float getFloat(std::string_view name) const;
    bool hasFloat(std::string_view name) const;
    void setVector(std::string_view name, vec4 value);
    vec4 getVector(std::string_view name) const;

    const std::vector<std::pair<std::string, float>>& floats() const { return floats_; }
    const std::vector<std::pair<std::string, vec4>>& vectors() const { return vectors_; }

private:
    static std::uint64_t nextLayout();
    Shader* shader_;
    std::vector<std::pair<std::string, float>> floats_;
    std::vector<std::pair<std::string, vec4>> vectors_;
    std::uint64_t layout_;
};

// A picture a full-screen pass reads or fills: a camera's finished frame or its destination.
// Each image remembers its last blit (source, material and the parameters at that moment),
// which is all a headless image holds.
class RenderImage {
public:
    RenderImage(int width, int height) : width_(width), height_(height) {}
    int width() const { return width_; }
    int height() const { return height_; }

    struct Blit {
        const RenderImage* source = nullptr;
        const Material* material = nullptr;  // nullptr: a plain copy
        std::string shaderName;
        std::vector<std::pair<std::string, float>> floats;
        std::vector<std::pair<std::string, vec4>> vectors;
    };
    bool wasBlitted() const { return blits_ > 0; }
    int blitCount() const { return blits_; }
    const Blit& lastBlit() const { return last_; }

    // --- renderer side ---
    RenderBackend* backend = nullptr;
    std::uint32_t texture = 0, framebuffer = 0;  // GPU handles; 0 headless
    void resize(int width, int height) {
        width_ = width;
        height_ = height;
    }
    void recordBlit(const RenderImage& source, const Material* material);
    void clearRecord() { blits_ = 0; last_ = {}; }

private:
    int width_, height_;
    int blits_ = 0;
    Blit last_;
};

namespace Graphics {
// Fills `dst` from `src`: through `m`'s shader with its parameters, or as a plain copy when
// `m` is null or its shader cannot be used.
void blit(RenderImage& src, RenderImage& dst, Material* m = nullptr);
}  // namespace Graphics

// The scene's sky material, made on first use from settings "sky" (its "_Rotation" and
// colours); gameplay turns the sky with setFloat("_Rotation", ...).
Material* skyMaterial(Scene& scene);

// The camera that draws to the screen (no target texture), the lowest depth first; null when none.
Camera* screenCamera(Engine& engine);

// The render module: cameras, lights and the render subsystem's classes; headless engines get
// the headless renderer at once, a window installs the GPU renderer when it opens. Cameras,
// lights and materials are scene data even when nothing draws them.
Module renderModule();
// The headless renderer: cameras' full-screen passes run with recording images.
void installHeadlessRender(Engine& engine);

}  // namespace ws
