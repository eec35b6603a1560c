// Night vision (a light switched by two handlers, and a full-screen pass through a night-vision
// shader) and the map camera that follows the hunter at a per-level offset along world z.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/core/component.h"

namespace ws {

template <class T>
class Describe;
class AudioSource;
class Material;

class EnableNightVision : public Component {
public:
    static void describe(Describe<EnableNightVision>& d);
    Ref<GameObject> SpotLight;
    Ref<AudioSource> NightVisionSound;
    void NightVisionEnable();
    void NightVisionDisable();
};

class NightVisionImageEffect : public Component {
public:
    NightVisionImageEffect();
    ~NightVisionImageEffect() override;
    static void describe(Describe<NightVisionImageEffect>& d);

    std::string shader;  // shader name in content; empty passes the picture through
    float luminance = 0.44f;
    float lensRadius = 0.84f;

    void onRenderImage(RenderImage& source, RenderImage& destination) override;
    const Material* currentMaterial() const { return material.get(); }

private:
    std::unique_ptr<Material> material;
};

// Keeps the camera's night-vision pass on exactly while the night-vision light is on, so the
// two overlay controls switch both.
class NightVisionPassSwitch : public Component {
public:
    static void describe(Describe<NightVisionPassSwitch>& d);
    Ref<GameObject> light;
    void start() override;
    void update() override;

private:
    Ref<NightVisionImageEffect> pass_;
};

struct MapCamRow {
    std::string_view name;
    float offsetZ;
};

class MapCam : public Component {
public:
    explicit MapCam(const MapCamRow& row) : offsetZ_(row.offsetZ) {}
    static void describe(Describe<MapCam>& d);
    Ref<GameObject> target;
    void update() override;

private:
    float offsetZ_;
};

void registerNightVisionAndMap(class Registry& registry);

}  // namespace ws
