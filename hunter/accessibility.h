// Settings for players who see the game differently, applied in every level: brightness for
// dark levels (video.brightness) and solid HUD panels (interface.highContrast).
#pragma once

#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/ui/ui.h"

namespace ws {

template <class T>
class Describe;
class Material;
class Registry;

// A full-screen pass that lifts the darks and the middle tones by a gamma of `brightness`;
// black stays black and white stays white, so a bright level does not wash out.
class BrightnessPass : public Component {
public:
    BrightnessPass();
    ~BrightnessPass() override;
    static void describe(Describe<BrightnessPass>& d);
    float brightness = 1;
    void onRenderImage(RenderImage& source, RenderImage& destination) override;

private:
    std::unique_ptr<Material> material_;
};

// Gives every camera of the level a BrightnessPass when it starts (the view, the scope and the
// map, so that a dark level's minimap lifts with it) and keeps them on only while the setting
// asks for a brightness other than 1, where they cost nothing.
class Brightness : public Component {
public:
    static void describe(Describe<Brightness>& d);
    void start() override;
    void update() override;

private:
    std::vector<Ref<BrightnessPass>> passes_;
    float applied_ = -1;
};

// High contrast: the HUD's see-through panels (the counters, the banners, the captions, the
// briefing card) become solid and dark while the setting is on, so their text reads as well
// over a bright sky as at night; off, they take their own colours back.
class HighContrastPanels : public Component {
public:
    static void describe(Describe<HighContrastPanels>& d);
    float solidAlpha = 0.94f;   // a panel's opacity while it is on
    float darkening = 0.45f;    // its colour is scaled by this
    void start() override;
    void update() override;

private:
    struct Panel {
        Ref<Image> image;
        Color own;
        Color shown;  // what this component last gave it; another colour is another's (the clock's red)
    };
    std::vector<Panel> panels_;
    int applied_ = -1;
};

// The clock's warning without hue alone: once its panel has turned red (the last seconds), the
// time on it blinks between its own colour and black, a change of brightness any eye sees.
class LowTimeCue : public Component {
public:
    static void describe(Describe<LowTimeCue>& d);
    Ref<Image> panel;
    Ref<Text> label;
    float blinkSeconds = 0.5f;
    void start() override;
    void update() override;

private:
    Color own_{1, 1, 1, 1};
};

void registerAccessibility(Registry& registry);

}  // namespace ws
