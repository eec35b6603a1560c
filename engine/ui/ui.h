// User-interface widgets as data: a canvas scaled from a reference resolution, anchored
// rectangles, labels, images, pictures of render textures, sliders, buttons, the on-screen
// joystick and the stick that drags a look panel. Hit-testing and pointer delivery live here
// so headless runs behave the same; what the widgets look like is interface_draw.h, which a
// renderer draws.
//
// Screen coordinates are pixels with the origin at the bottom-left.
#pragma once

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/field_traits.h"
#include "engine/core/module.h"
#include "engine/ui/actions.h"
#include "engine/ui/input.h"

namespace ws {

template <class T>
class Describe;

struct ScreenRect {
    vec2 min{0}, max{0};
    bool contains(vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
    vec2 center() const { return (min + max) * 0.5f; }
    vec2 size() const { return max - min; }
};

// The root of a widget tree. Its scale factor maps reference pixels to screen pixels,
// blending width and height matching by `matchWidthOrHeight` (0 width, 1 height).
class Canvas : public Component {
public:
    vec2 referenceResolution{1280, 720};
    // In a window taller than wide, when set: the reference to fit instead (a panel that
    // stacks its columns there).
    vec2 portraitReferenceResolution{0, 0};
    float matchWidthOrHeight = 0.5f;
    int sortOrder = 0;  // higher draws later, on top, and is hit first
    // Scale so that the whole reference rectangle fits the screen (panels laid out edge to
    // edge), instead of blending width and height.
    bool fitInside = false;
    // On a screen of the reference's orientation but narrower in shape (a 4:3 tablet against
    // 16:9), scale no larger than keeps the whole reference width on the screen, so that
    // panels laid side by side stay apart; wider screens blend as ever.
    bool keepReferenceWidth = true;
    // No label is drawn smaller than this many points (CSS pixels), however small the window.
    float minTextPixels = 12;
    static void describe(Describe<Canvas>& d);

    float scaleFactor() const;
};

// A widget's rectangle, anchored inside its parent's rectangle (or the canvas's screen).
// anchorMin/anchorMax are fractions of the parent; `position` offsets the pivot from the
// anchors' reference point; `size` adds to the anchors' span, both in reference pixels.
class RectTransform : public Component {
public:
    vec2 anchorMin{0.5f, 0.5f};
    vec2 anchorMax{0.5f, 0.5f};
    vec2 pivot{0.5f, 0.5f};
    vec2 position{0, 0};
    vec2 size{100, 100};
    static void describe(Describe<RectTransform>& d);

    ScreenRect screenRect() const;
    Canvas* canvas() const;

    // Set at run time (not scene data): the widget and its children are neither drawn nor
    // hit, while its components go on working (a hidden fire button still fires from a key).
    bool hidden = false;
    bool hiddenInHierarchy() const;
};

// A coloured rectangle; `shape` is "rect", "round" (rounded corners), "circle", "star" or
// "lock" (a padlock picture).
class Image : public Component {
public:
    Color color{1, 1, 1, 1};
    std::string shape = "rect";
    bool raycastTarget = true;
    float fillAmount = 1;  // horizontal fill from the left, for bars
    static void describe(Describe<Image>& d);
};

// A widget showing a render texture (a camera's targetTexture), tinted; "rect" or "circle".
class RawImage : public Component {
public:
    std::string texture;
    Color color{1, 1, 1, 1};
    std::string shape = "rect";
    static void describe(Describe<RawImage>& d);
};

class Text : public Component {
public:
    std::string text;
    float fontSize = 28;  // reference pixels
    Color color{1, 1, 1, 1};
    std::string alignment = "center";  // "left", "center", "right"
    bool bold = false;
    static void describe(Describe<Text>& d);
};

// The height a label is drawn at, in screen pixels: its size scaled by its canvas, never
// below the canvas's minTextPixels points, times the player's text size (interface.textSize).
float textPixelSize(const Text& text);
// The same at a text size of 100%: what a label keeps where the larger size has no room.
float baseTextPixelSize(const Text& text);
// The room a label's letters may take: its rectangle, within the button or panel it is drawn on.
ScreenRect textRoom(const Text& text);

// A handler call bound to a control: target object, "Class.handler", optional float argument.
struct Binding {
    Ref<GameObject> target;
    std::string call;
    bool hasArg = false;
    float arg = 0;
};
template <>
struct FieldTraits<Binding> {
    static std::string typeName() { return "binding"; }
    static void read(Binding& out, const nlohmann::json& v, FieldContext& ctx);
    static std::string print(const Binding& b);
    static void remap(Binding& b, const RemapFn& fn) {
        if (b.target) b.target = fn(b.target.get());
    }
};
// Calls every binding; a slider passes its value to handlers that take a float.
void invokeBindings(Engine& engine, const std::vector<Binding>& bindings, float value = 0);

// A clickable button: a click is a press and release over it while interactable.
class Button : public Component {
public:
    bool interactable = true;
    std::vector<Binding> onClick;
    Color normalColor{1, 1, 1, 1};
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    static void describe(Describe<Button>& d);

    bool pressed() const { return pressedBy_ != kNoPointer; }
    void click();  // as a player's click: nothing when not interactable
    bool focused = false;  // run time: the keyboard and pad focus is on it (drawn with a rim)
    void onPointerDown(const PointerEvent& e) override;
    void onPointerUp(const PointerEvent& e) override;

private:
    static constexpr int kNoPointer = -1000000;
    int pressedBy_ = kNoPointer;
};

// A horizontal slider; dragging sets the value from the pointer's x across the rectangle.
class Slider : public Component {
public:
    float minValue = 0;
    float maxValue = 1;
    float value = 0;
    bool wholeNumbers = false;
    bool interactable = true;
    std::vector<Binding> onValueChanged;
    static void describe(Describe<Slider>& d);

    // Clamps (and rounds for whole numbers); calls the bindings when the value changed.
    void setValue(float v);
    float normalizedValue() const;
    void awake() override;  // a scene value outside the range is clamped, silently
    void onPointerDown(const PointerEvent& e) override;
    void onPointerUp(const PointerEvent& e) override;
    void update() override;  // follows the dragging pointer
    bool focused = false;     // run time: the keyboard and pad focus is on it

private:
    static constexpr int kNotDragging = -1000000;
    int dragging_ = kNotDragging;
};

// The on-screen joystick: a thumb dragged inside a round base gives two axes in -1..1.
// `keys` ("WASD") and the game pad's left stick drive the same axes when no finger holds it.
class Joystick : public Component {
public:
    float handleRange = 1;  // how far the thumb travels, in base radii
    float deadZone = 0;
    std::string keys = "WASD";
    static void describe(Describe<Joystick>& d);

    float horizontal() const { return axes_.x; }
    float vertical() const { return axes_.y; }
    vec2 thumbOffset() const { return axes_ * handleRange; }  // in base radii, for drawing
    bool held() const { return pointer_ != kNone; }

    void onPointerDown(const PointerEvent& e) override;
    void onPointerUp(const PointerEvent& e) override;
    void update() override;

private:
    static constexpr int kNone = -1000000;
    int pointer_ = kNone;
    vec2 axes_{0};
};

// Turns the game pad's right stick (axes "LookX", "LookY") or four keys into a finger
// dragging across this widget, so look panels work without a touch screen.
// `keys`: "" none, "Arrows", or four key letters in up-left-down-right order ("IJKL").
class StickDrag : public Component {
public:
    std::string keys;
    float speed = 600;  // screen pixels per second at full deflection
    static void describe(Describe<StickDrag>& d);
    void update() override;
    void onDisable() override;

    static constexpr int kPointerId = kSyntheticPointerBase + 50;
    bool dragging() const { return dragging_; }

private:
    vec2 direction() const;
    void release();
    bool dragging_ = false;
    vec2 position_{0};
};

// Presses its widget as if a finger held it while its action (content/input/actions.json:
// "Fire", "Scope" ...), a key or a game-pad button is down; a press does not start while the
// game is paused (time scale 0).
class PressWithKey : public Component {
public:
    std::string action;     // an action name, "" for none
    std::string key;        // a key name, "" for none
    std::string padButton;  // "A", "B", "X", "Y", "LeftShoulder", "RightShoulder", "LeftTrigger", "RightTrigger", "Start", ...
    static void describe(Describe<PressWithKey>& d);
    void update() override;
    void onDisable() override;  // lets go, so the widget never stays pressed

private:
    void release();
    bool held_ = false;
    bool blocked_ = false;  // went down while paused; ignored until released
    int pointerId_ = 0;
    // Parsed forms of `key` and `padButton`, rebuilt when those texts change.
    std::string actionSeen_, keySeen_, padSeen_;
    ActionId action_ = kNoAction;
    Key key_ = Key::Unknown;
    std::string padInput_;  // "pad:" + padButton
};

// A mouse press on this widget (the look panel over the 3D view) captures the pointer for
// mouse look; a finger or a captured press does nothing more.
class CapturePointer : public Component {
public:
    static void describe(Describe<CapturePointer>& d);
    void onPointerDown(const PointerEvent& e) override;
};

// Hides its widget while the pointer is captured: on-screen controls give way to the mouse
// and come back with the first touch or the release.
class HideWhileCaptured : public Component {
public:
    static void describe(Describe<HideWhileCaptured>& d);
    void update() override;
    void onDisable() override;
};

// In a window taller than wide its widget takes these anchors, pivot, position and size in
// place of its RectTransform's own, which it keeps for landscape: a menu stacks its panels.
class PortraitLayout : public Component {
public:
    vec2 anchorMin{0.5f, 0.5f};
    vec2 anchorMax{0.5f, 0.5f};
    vec2 pivot{0.5f, 0.5f};
    vec2 position{0, 0};
    vec2 size{100, 100};
    static void describe(Describe<PortraitLayout>& d);
    void awake() override;
    void onEnable() override;
    void update() override;

private:
    struct Placement {
        vec2 anchorMin, anchorMax, pivot, position, size;
    };
    Placement landscape_{};
    int applied_ = -1;  // 0 landscape, 1 portrait, -1 not yet
};

// The mouse wheel moves the slider on its object by `step` of its range per notch (up
// toward maxValue), while the pointer is captured or, with `onlyWhileCaptured` off, always.
class WheelScroll : public Component {
public:
    float step = 0.1f;
    bool onlyWhileCaptured = true;
    static void describe(Describe<WheelScroll>& d);
    void start() override { slider_ = object().getComponent<Slider>(); }
    void update() override;

private:
    Ref<Slider> slider_;
};

// Menus by keyboard and pad: a visible focus over the buttons and sliders a player can reach
// (not covered by another widget), moved by the actions MenuUp, MenuDown, MenuLeft and
// MenuRight (arrows, W A S D, the d-pad) to the nearest control that way; MenuPress (Enter,
// Space, A) presses it, and on a slider MenuLeft and MenuRight move it. MenuBack (Escape,
// Backspace, B) closes the last open panel of `backPanels`, or with none open presses the
// button at `backButton`, a path below this object (an outcome screen's way back to the menu;
// a path, since the screens add that button to a shared panel). The focus starts on the first
// of the paths in `first` that a player can reach (level 1 on the main menu, NEXT LEVEL on a
// won level's screen), so Enter or A alone does what most players want; without one it shows
// from the first move on. With `onlyWhileActive` set it works only while that object is active
// (a play scene's pause panel), and starts on `first` again each time the panel opens.
class MenuFocus : public Component {
public:
    Ref<GameObject> onlyWhileActive;
    std::vector<Ref<GameObject>> backPanels;
    std::string backButton;
    std::vector<std::string> first;
    static void describe(Describe<MenuFocus>& d);
    void start() override;
    void update() override;
    void onDisable() override { setFocus(nullptr); }
    GameObject* focus() const { return focus_.get(); }

private:
    void setFocus(GameObject* o);
    void reachable(std::vector<GameObject*>& out) const;
    void focusFirst();
    Ref<GameObject> focus_;
    int firstTries_ = 0;  // frames left to find a `first` control (it may be laid out late)
    bool recheck_ = false;  // after a press: is the focus still within reach?
    Ref<GameObject> backTarget_;
    ActionId up_ = kNoAction, down_ = kNoAction, left_ = kNoAction, right_ = kNoAction, press_ = kNoAction, back_ = kNoAction;
    std::vector<GameObject*> scratch_;
};

// The topmost widget object under `point` that takes pointers, in the running scene.
GameObject* widgetAt(Scene& scene, vec2 point);
// Pointer downs go to the widget under the pointer (bubbling up to the nearest object with a
// pointer handler); each up goes to whatever received that pointer's down.
void deliverPointerEvents(Engine& engine, const std::vector<Input::QueuedPointer>& events);
// The ui module: the widget classes above.
Module uiModule();

}  // namespace ws
