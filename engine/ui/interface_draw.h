// What the interface looks like this frame, as plain shapes: every canvas's widgets turned
// into coloured quads, pictures of render textures and text runs, in drawing order. The
// renderer draws these and knows nothing of buttons, sliders or joysticks.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/ui/ui.h"

namespace ws {

class Engine;
class ClassInfo;

struct InterfaceItem {
    enum class Kind : std::uint8_t { Quad, Picture, Text };
    enum class Align : std::uint8_t { Left, Center, Right };
    Kind kind = Kind::Quad;
    ScreenRect rect;
    Color color;
    // Quad and Picture: corner radius in pixels; -1 a circle, -2 a five-pointed star.
    float corner = 0;
    float outline = 0;  // Quad: 0 filled, else only an outline this many pixels wide
    float fill = 1;     // Quad: the share drawn from the left, for bars
    const std::string* picture = nullptr;  // Picture: the render texture's name
    // Text: one or more lines centred on the rectangle's height.
    std::string_view text;
    float pixels = 0;  // the font's height
    float leastPixels = 0;  // where `pixels` leaves no room in `room`, it shrinks down to this
    vec2 room{0};
    bool bold = false;
    Align align = Align::Center;
};

// Turns the running scene's enabled canvases, lowest sortOrder first, into items. The item
// list keeps its storage from frame to frame.
class InterfaceDrawList {
public:
    void build(Engine& engine, std::vector<InterfaceItem>& out);

private:
    struct Classes {
        const ClassInfo *canvas = nullptr, *rect = nullptr, *button = nullptr, *image = nullptr, *rawImage = nullptr,
                        *slider = nullptr, *joystick = nullptr, *text = nullptr;
    };
    struct Widget;
    Widget widgetOf(const GameObject& o) const;
    void addWidgets(const GameObject& o, const Canvas& canvas, bool root, std::vector<InterfaceItem>& out) const;
    void addWidget(const Widget& w, const RectTransform& rect, const Canvas& canvas, std::vector<InterfaceItem>& out) const;
    Classes classes_;
    std::vector<Canvas*> canvases_;
    class Languages* languages_ = nullptr;  // what turns the labels' English into the shown language
};

}  // namespace ws
