/*
 * Lays out the widgets, delivers presses to them and carries out what they are bound to do. A down
 * goes from deliverPointerEvents() through widgetAt() to the nearest object upwards with a pointer
 * handler; PointerRoutes remembers that receiver, so the matching up reaches it wherever the
 * pointer is by then. Buttons and sliders then call invokeBindings(). PressWithKey sends its
 * presses straight to its own object, StickDrag queues them in Input, and MenuFocus acts on the
 * focused control directly. Positions are screen pixels with the origin at the bottom left.
 */
#include "engine/ui/ui.h"

#include "engine/ui/languages.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/format.h"
#include "engine/core/reflect.h"
#include "engine/core/scene.h"

namespace ws {

namespace {

ScreenRect wholeScreen(Engine& engine) { return {vec2(0), engine.input().screenSize()}; }

bool takesPointers(const Component& c) { return (c.classInfo().hooks & (HookPointerDown | HookPointerUp)) != 0; }

// The object that handles a pointer landing on `hit`: itself or its nearest ancestor with a
// pointer handler, so that a label inside a button still presses the button.
GameObject* pointerReceiver(GameObject* hit) {
    for (GameObject* o = hit; o; o = o->parent())
        for (auto& c : o->components())
            if (c->isActiveAndEnabled() && takesPointers(*c)) return o;
    return nullptr;
}

// Which object got each held pointer's down; its up goes there wherever the pointer is.
struct PointerRoutes : SceneData {
    std::vector<std::pair<int, Ref<GameObject>>> held;

    void remember(int pointerId, GameObject* receiver) {
        for (auto& [id, ref] : held)
            if (id == pointerId) {
                ref = receiver;
                return;
            }
        held.emplace_back(pointerId, receiver);
    }
    // Removes the route as it is read, so one down is answered by at most one up. Gives null for
    // an unknown pointer and for a receiver that has been destroyed.
    GameObject* take(int pointerId) {
        for (std::size_t i = 0; i < held.size(); ++i)
            if (held[i].first == pointerId) {
                GameObject* o = held[i].second.get();
                held.erase(held.begin() + std::ptrdiff_t(i));
                return o;
            }
        return nullptr;
    }
};

// Downs go to active handlers only; an up goes to every handler of the receiver, even one
// switched off since, so that no control stays pressed when its panel comes back.
template <class Fn>
void forPointerHandlers(GameObject& receiver, unsigned hook, Fn&& fn) {
    // By index: a handler may add components to its own object.
    for (std::size_t i = 0; i < receiver.components().size(); ++i) {
        Component& c = *receiver.components()[i];
        if (!(c.classInfo().hooks & hook)) continue;
        if (hook == HookPointerDown && !c.isActiveAndEnabled()) continue;
        fn(c);
    }
}

void sendDown(Scene& scene, GameObject* hit, const PointerEvent& e) {
    GameObject* receiver = pointerReceiver(hit);
    if (!receiver) return;
    // Stored before the handlers run, so that an up sent from inside one of them finds its
    // receiver; PressWithKey can do that when a handler disables it.
    scene.data<PointerRoutes>().remember(e.pointerId, receiver);
    forPointerHandlers(*receiver, HookPointerDown, [&](Component& c) { c.onPointerDown(e); });
}

void sendUp(Scene& scene, const PointerEvent& e) {
    // Routes belong to the scene, so the up of a press that began in another scene finds no
    // receiver here and is dropped.
    auto* routes = scene.findData<PointerRoutes>();
    if (!routes) return;
    GameObject* receiver = routes->take(e.pointerId);
    if (!receiver || receiver->pendingDestroy()) return;
    forPointerHandlers(*receiver, HookPointerUp, [&](Component& c) { c.onPointerUp(e); });
}

// Where a held pointer is now: the mouse, a touch by finger id, or nowhere new (synthetic).
bool pointerPosition(const Input& input, int pointerId, vec2& out) {
    // The mouse has a position whether held or not; callers ask only for a pointer they hold. For
    // a key's pointer the answer is false, and the control keeps the value it has.
    if (pointerId == kMousePointer) {
        out = input.mousePosition();
        return true;
    }
    if (const Touch* t = input.touchById(pointerId)) {
        out = t->position;
        return true;
    }
    return false;
}

ScreenRect rectOf(const Component& c) {
    if (auto* rt = c.object().getComponent<RectTransform>()) return rt->screenRect();
    return wholeScreen(c.engine());
}

bool splitCall(std::string_view call, std::string_view& cls, std::string_view& handler) {
    // Split at the last dot: "Door.Open" gives "Door" and "Open", while ".Open" and "Door." are
    // refused. Both results are views into the call's text and last no longer than it does.
    auto dot = call.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == call.size()) return false;
    cls = call.substr(0, dot);
    handler = call.substr(dot + 1);
    return true;
}

}  // namespace

// --- Canvas and layout ---

float Canvas::scaleFactor() const {
    vec2 screen = engine().input().screenSize();
    vec2 reference = referenceResolution;
    if (screen.y > screen.x && portraitReferenceResolution.x > 0 && portraitReferenceResolution.y > 0) reference = portraitReferenceResolution;
    if (reference.x <= 0 || reference.y <= 0 || screen.x <= 0 || screen.y <= 0) return 1;
    if (fitInside) return std::min(screen.x / reference.x, screen.y / reference.y);
    // Blending in log space makes a half-way match treat doubling and halving alike.
    float logWidth = std::log2(screen.x / reference.x);
    float logHeight = std::log2(screen.y / reference.y);
    float match = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
    // Example: the screen is twice as wide as the reference and half as high. The logs are 1 and
    // -1, a match of 0.5 gives 0 and so a scale of 1, where a plain average would give 1.25.
    const float blended = std::exp2(logWidth + (logHeight - logWidth) * match);
    // With screen and reference the same way up, the full reference width must fit. A 1280 by 1024
    // screen against 1280 by 720 with a match of 1 would scale by 1.42, which is cut to 1.
    if (keepReferenceWidth && (screen.x >= screen.y) == (reference.x >= reference.y)) return std::min(blended, screen.x / reference.x);
    return blended;
}

float textPixelSize(const Text& text) { return baseTextPixelSize(text) * text.engine().settings().values().textSize; }

float baseTextPixelSize(const Text& text) {
    Canvas* canvas = text.object().getComponentInParent<Canvas>();
    float scaled = text.fontSize * (canvas ? canvas->scaleFactor() : 1.0f);
    // The limit is given in points: 10 at 3 pixels per point keeps text at 30 screen pixels or
    // more. Text outside a canvas has a limit of 1 pixel.
    return std::max(scaled, canvas ? canvas->minTextPixels * text.engine().input().pixelsPerPoint() : 1.0f);
}

ScreenRect textRoom(const Text& text) {
    auto* rect = text.object().getComponent<RectTransform>();
    if (!rect) return {};
    ScreenRect room = rect->screenRect();
    const GameObject* parent = text.object().parent();
    auto* parentRect = parent ? parent->getComponent<RectTransform>() : nullptr;
    auto* backing = parent ? parent->getComponent<Image>() : nullptr;
    // A visible image on the parent is taken as the label's backing, and the text may not use room
    // beyond it.
    if (parentRect && backing && backing->enabled() && backing->color.a > 0) {
        const ScreenRect on = parentRect->screenRect();
        room.min = glm::max(room.min, on.min);
        // The upper corner never falls below the lower one. A label from 0 to 50 over a backing
        // from 80 to 200 gets min 80 and max 80: no room, rather than a negative width.
        room.max = glm::max(room.min, glm::min(room.max, on.max));
    }
    return room;
}

Canvas* RectTransform::canvas() const { return object().getComponentInParent<Canvas>(); }

ScreenRect RectTransform::screenRect() const {
    ScreenRect parentRect = wholeScreen(engine());
    GameObject* parent = object().parent();
    // A canvas and its direct children are laid out against the whole screen; the canvas's own
    // rectangle plays no part.
    if (!object().getComponent<Canvas>() && parent && !parent->getComponent<Canvas>())
        if (auto* parentRt = parent->getComponent<RectTransform>()) parentRect = parentRt->screenRect();
    Canvas* c = canvas();
    float scale = c ? c->scaleFactor() : 1.0f;

    vec2 parentSize = parentRect.size();
    vec2 anchorLow = parentRect.min + anchorMin * parentSize;
    vec2 anchorHigh = parentRect.min + anchorMax * parentSize;
    // size is added to the span between the anchors. With equal anchors it is the whole size; with
    // anchors 0 and 1 in a parent 400 wide, a size of -20 at scale 2 leaves 360.
    vec2 span = anchorHigh - anchorLow + size * scale;
    // Example along x at scale 1: parent from 0 to 400, anchors and pivot 0.5, position 10, size
    // 100. The pivot lands at 200 + 10 = 210 and the rectangle runs from 160 to 260.
    vec2 pivotAt = anchorLow + (anchorHigh - anchorLow) * pivot + position * scale;
    ScreenRect r;
    r.min = pivotAt - span * pivot;
    r.max = r.min + span;
    return r;
}

bool RectTransform::hiddenInHierarchy() const {
    for (const GameObject* o = &object(); o; o = o->parent())
        if (auto* rt = o->getComponent<RectTransform>(); rt && rt->hidden) return true;
    return false;
}

// --- Bindings ---

void FieldTraits<Binding>::read(Binding& out, const nlohmann::json& v, FieldContext& ctx) {
    if (!v.is_object())
        throw FieldError("expected a binding {\"target\": path, \"call\": \"Class.handler\"}, got " + describeJson(v));
    // Filled in a local and moved out at the end, so a binding that fails to read leaves the
    // caller's one untouched.
    Binding b;
    for (auto it = v.begin(); it != v.end(); ++it)
        if (it.key() != "target" && it.key() != "call" && it.key() != "arg")
            throw FieldError("binding has an unknown key '" + it.key() + "' (expected target, call, arg)");
    auto target = v.find("target");
    if (target == v.end() || target->is_null()) throw FieldError("binding has no \"target\"");
    try {
        b.target = resolveObjectPath(*target, ctx);
    } catch (const FieldError& e) {
        throw FieldError(std::string("binding target: ") + e.what());
    }
    auto call = v.find("call");
    if (call == v.end()) throw FieldError("binding has no \"call\"");
    if (!call->is_string()) throw FieldError("binding call: expected \"Class.handler\", got " + describeJson(*call));
    b.call = call->get<std::string>();
    std::string_view cls, handler;
    if (!splitCall(b.call, cls, handler)) throw FieldError("binding call '" + b.call + "' is not of the form Class.handler");
    if (ctx.engine) {
        // A family stem stands for any of its members, as on objects.
        bool classKnown = false, handlerKnown = false;
        for (auto& info : ctx.engine->registry().all()) {
            if (info->name != cls && info->family != cls) continue;
            classKnown = true;
            // One member of the family with the handler is enough here; whether the target itself
            // has it is settled in invokeBindings().
            if (info->handler(handler)) handlerKnown = true;
        }
        if (!classKnown) throw FieldError("binding call '" + b.call + "': no class '" + std::string(cls) + "'");
        if (!handlerKnown)
            throw FieldError("binding call '" + b.call + "': class " + std::string(cls) + " has no handler '" + std::string(handler) + "'");
    }
    if (auto arg = v.find("arg"); arg != v.end()) {
        if (!arg->is_number()) throw FieldError("binding arg: expected a number, got " + describeJson(*arg));
        b.hasArg = true;
        b.arg = arg->get<float>();
    }
    out = std::move(b);
}

std::string FieldTraits<Binding>::print(const Binding& b) {
    return objectPathOf(b.target.get()) + " " + b.call + "(" + (b.hasArg ? formatFloat(b.arg) : std::string()) + ")";
}

void invokeBindings(Engine& engine, const std::vector<Binding>& bindings, float value) {
    // By index: a handler may rewrite the list it was called from.
    for (std::size_t i = 0; i < bindings.size(); ++i) {
        const Binding& b = bindings[i];
        auto skip = [&](std::string_view why) {
            engine.log().info("binding {}: {}; skipped", FieldTraits<Binding>::print(b), why);
        };
        GameObject* target = b.target.get();
        if (!target) {
            skip(b.target.wasDestroyed() ? "the target object was destroyed" : "no target object");
            continue;
        }
        std::string_view cls, name;
        if (!splitCall(b.call, cls, name)) {
            skip("the call is not of the form Class.handler");
            continue;
        }
        Component* component = target->getComponentNamed(cls);
        if (!component) {
            skip(fmt::format("object '{}' has no {}", target->path(), cls));
            continue;
        }
        const HandlerInfo* handler = component->classInfo().handler(name);
        if (!handler) {
            skip(fmt::format("class {} has no handler '{}'", cls, name));
            continue;
        }
        // A binding's own arg wins over the caller's value: a slider moved to 0.7 with an arg of 1
        // sends 1.
        handler->invoke(*component, b.hasArg ? b.arg : value);
    }
}

// --- Button ---

void Button::click() {
    // Checked again at the click: an up also reaches a button that was switched off while it was
    // held.
    if (!interactable || !isActiveAndEnabled()) return;
    invokeBindings(engine(), onClick);
}

void Button::onPointerDown(const PointerEvent& e) {
    // One pointer owns the press. A second finger's down is ignored, and its up then fails the id
    // test in onPointerUp().
    if (!interactable || pressed()) return;
    pressedBy_ = e.pointerId;
}

void Button::onPointerUp(const PointerEvent& e) {
    if (e.pointerId != pressedBy_) return;
    // Cleared before click(), so that the handlers it calls find the button released.
    pressedBy_ = kNoPointer;
    // Released off the button: the player changed his mind.
    if (rectOf(*this).contains(e.position)) click();
}

// --- Slider ---

namespace {
float constrained(const Slider& s, float v) {
    float lo = std::min(s.minValue, s.maxValue), hi = std::max(s.minValue, s.maxValue);
    v = std::clamp(v, lo, hi);
    if (s.wholeNumbers) {
        // The nearest whole number that is still inside the range, when there is one.
        float wholeLo = std::ceil(lo), wholeHi = std::floor(hi);
        // In 0.5..3.5 the whole numbers are 1 to 3, so 3.5 rounds to 4 and is brought back to 3.
        // In 0.2..0.8 there is none (1 > 0), and the value stays fractional.
        if (wholeLo <= wholeHi) v = std::clamp(std::round(v), wholeLo, wholeHi);
    }
    return v;
}
}  // namespace

void Slider::awake() {
    // Set directly and not through setValue(), so bringing the starting value into range calls no
    // bindings.
    if (!std::isnan(value)) value = constrained(*this, value);
}

void Slider::setValue(float v) {
    if (std::isnan(v)) return;
    v = constrained(*this, v);
    // An unchanged value calls no bindings. As the value is stored before they run, a handler that
    // sets the same value again ends here, and two sliders bound to each other come to rest.
    if (v == value) return;
    value = v;
    invokeBindings(engine(), onValueChanged, value);
}

float Slider::normalizedValue() const {
    // Equal ends would divide by zero. A backwards range works: min 10, max 0 and value 2.5 give
    // -7.5 / -10 = 0.75.
    if (maxValue == minValue) return 0;
    return std::clamp((value - minValue) / (maxValue - minValue), 0.0f, 1.0f);
}

namespace {
void setSliderFromX(Slider& s, float x) {
    ScreenRect r = rectOf(s);
    float width = r.size().x;
    // The reverse of normalizedValue(): on a slider from x 100 to 300, x 150 gives t 0.25, or 2.5
    // in a range of 0 to 10. A slider without width reads as its minimum.
    float t = width > 0 ? std::clamp((x - r.min.x) / width, 0.0f, 1.0f) : 0.0f;
    s.setValue(s.minValue + (s.maxValue - s.minValue) * t);
}
}  // namespace

void Slider::onPointerDown(const PointerEvent& e) {
    if (!interactable) return;
    // The latest pointer takes over the drag; the up of an earlier one no longer matches and is
    // ignored.
    dragging_ = e.pointerId;
    setSliderFromX(*this, e.position.x);
}

void Slider::onPointerUp(const PointerEvent& e) {
    if (e.pointerId != dragging_) return;
    dragging_ = kNotDragging;
    if (interactable) setSliderFromX(*this, e.position.x);
}

void Slider::update() {
    if (dragging_ == kNotDragging || !interactable) return;
    vec2 p;
    // Read on each frame rather than from move events, so the drag goes on outside the slider,
    // held to its ends.
    if (pointerPosition(engine().input(), dragging_, p)) setSliderFromX(*this, p.x);
}

// --- Joystick ---

namespace {
vec2 stickFrom(vec2 raw, float deadZone) {
    float length = glm::length(raw);
    // Above the dead zone the vector passes as it is, without rescaling. Longer ones are cut to
    // length 1, so the diagonal (1, 1) becomes (0.71, 0.71) and is no faster than straight ahead.
    if (length <= deadZone || length == 0) return vec2(0);
    return length > 1 ? raw / length : raw;
}
}  // namespace

void Joystick::onPointerDown(const PointerEvent& e) {
    if (held()) return;
    pointer_ = e.pointerId;
    ScreenRect r = rectOf(*this);
    float radius = std::min(r.size().x, r.size().y) * 0.5f;
    axes_ = radius > 0 ? stickFrom((e.position - r.center()) / radius, deadZone) : vec2(0);
}

void Joystick::onPointerUp(const PointerEvent& e) {
    if (e.pointerId != pointer_) return;
    pointer_ = kNone;
    axes_ = vec2(0);
}

void Joystick::update() {
    const Input& input = engine().input();
    if (held()) {
        vec2 p;
        // A key's pointer has no position to follow, so the stick keeps the axes from its down
        // until the up.
        if (!pointerPosition(input, pointer_, p)) return;
        ScreenRect r = rectOf(*this);
        float radius = std::min(r.size().x, r.size().y) * 0.5f;
        axes_ = radius > 0 ? stickFrom((p - r.center()) / radius, deadZone) : vec2(0);
        return;
    }
    vec2 raw(0);
    if (keys.size() == 4) {
        auto held = [&](char c) { return input.key(keyFromName(std::string_view(&c, 1))); };
        // The letters stand for up, left, down, right, as in "WASD"; opposite keys held together
        // cancel out.
        raw.y = float(held(keys[0])) - float(held(keys[2]));
        raw.x = float(held(keys[3])) - float(held(keys[1]));
    }
    vec2 pad(input.axis("Horizontal"), input.axis("Vertical"));
    if (pad != vec2(0)) raw = pad;
    axes_ = stickFrom(raw, deadZone);
}

// --- PressWithKey ---

void PressWithKey::update() {
    // Each name is resolved only when its field changes, so the lookups are not repeated each
    // frame and an unknown key or action is logged once.
    if (action != actionSeen_) {
        actionSeen_ = action;
        action_ = action.empty() ? kNoAction : engine().actions().find(action);
        if (!action.empty() && action_ == kNoAction)
            engine().log().info("PressWithKey on '{}': no action '{}' in content/input/actions.json", object().path(), action);
    }
    if (key != keySeen_) {
        keySeen_ = key;
        key_ = key.empty() ? Key::Unknown : keyFromName(key);
        if (!key.empty() && key_ == Key::Unknown)
            engine().log().info("PressWithKey on '{}': unknown key '{}'", object().path(), key);
    }
    if (padButton != padSeen_) {
        padSeen_ = padButton;
        padInput_ = padButton.empty() ? std::string() : "pad:" + padButton;
    }
    const Input& input = engine().input();
    // The key, the pad button and the action make one press between them: going from one to
    // another without a gap sends neither an up nor a second down.
    bool down = (key_ != Key::Unknown && input.key(key_)) || (!padInput_.empty() && input.button(padInput_)) ||
                engine().actions().held(input, action_);
    // A paused game's controls rest: pad B leaves the pause panel, it does not also switch
    // night vision off underneath. A press begun in a paused frame (this frame's time stood
    // still, though a resume earlier in it set the clock going) waits for its release.
    if (!down) blocked_ = false;
    else if (!held_ && (engine().timeScale() == 0 || (engine().deltaTime() == 0 && engine().unscaledDeltaTime() > 0))) blocked_ = true;
    if (blocked_) down = false;
    if (down == held_) return;
    if (!down) {
        release();
        return;
    }
    static std::atomic<int> nextSynthetic{0};
    // The ids run through a million values above the base, shared by all PressWithKey components,
    // so presses held at the same time are told apart.
    pointerId_ = kSyntheticPointerBase + nextSynthetic++ % 1000000;
    // Set before sending: a handler may disable this component, and release() needs held_ to be
    // true to send the matching up.
    held_ = true;
    // Goes straight to this object without a hit test, so the key works even where another widget
    // lies on top.
    sendDown(scene(), &object(), {pointerId_, rectOf(*this).center()});
}

// Without this, a key held while the component is switched off would leave its control pressed.
void PressWithKey::onDisable() { release(); }

void PressWithKey::release() {
    if (!held_) return;
    // Cleared first, so a handler that disables this component does not cause a second up.
    held_ = false;
    // Sent at the centre, which a Button takes as a release on itself and so as a click.
    sendUp(scene(), {pointerId_, rectOf(*this).center()});
}

// --- Desktop pointer capture ---

void CapturePointer::onPointerDown(const PointerEvent& e) {
    if (e.pointerId == kMousePointer) engine().input().setPointerCaptured(true);
}

void HideWhileCaptured::update() {
    if (auto* rt = object().getComponent<RectTransform>()) rt->hidden = engine().input().pointerCaptured();
}

// Otherwise the widget would stay hidden once nothing updates it any more.
void HideWhileCaptured::onDisable() {
    if (auto* rt = object().getComponent<RectTransform>()) rt->hidden = false;
}

void PortraitLayout::awake() {
    // The landscape placement must be copied before update() first runs, since that writes over
    // these same fields.
    if (auto* rt = object().getComponent<RectTransform>())
        landscape_ = {rt->anchorMin, rt->anchorMax, rt->pivot, rt->position, rt->size};
}

// At once when it shows: a message switched on in a frame is drawn in that frame, in its place.
void PortraitLayout::onEnable() { update(); }

void PortraitLayout::update() {
    auto* rt = object().getComponent<RectTransform>();
    if (!rt) return;
    const vec2 screen = engine().input().screenSize();
    const int portrait = screen.y > screen.x ? 1 : 0;
    // Writes only when the screen turns, so changes made to the rectangle in between are kept
    // until then. A square screen counts as landscape.
    if (portrait == applied_) return;
    applied_ = portrait;
    const Placement p = portrait ? Placement{anchorMin, anchorMax, pivot, position, size} : landscape_;
    rt->anchorMin = p.anchorMin, rt->anchorMax = p.anchorMax, rt->pivot = p.pivot, rt->position = p.position, rt->size = p.size;
}

void WheelScroll::update() {
    const Input& input = engine().input();
    if (!slider_ || input.mouseWheel() == 0 || (onlyWhileCaptured && !input.pointerCaptured())) return;
    // step is a share of the range: 0.1 on a range of 0 to 50 adds 10 for two wheel steps.
    slider_->setValue(slider_->value + input.mouseWheel() * step * (slider_->maxValue - slider_->minValue));
}

// --- MenuFocus ---

void MenuFocus::describe(Describe<MenuFocus>& d) {
    d.field("onlyWhileActive", &MenuFocus::onlyWhileActive)
        .field("backPanels", &MenuFocus::backPanels)
        .field("backButton", &MenuFocus::backButton)
        .field("first", &MenuFocus::first);
}

void MenuFocus::start() {
    const ActionMap& a = engine().actions();
    up_ = a.find("MenuUp"), down_ = a.find("MenuDown"), left_ = a.find("MenuLeft"), right_ = a.find("MenuRight");
    press_ = a.find("MenuPress"), back_ = a.find("MenuBack");
    if (!backButton.empty()) {
        backTarget_ = object().findChild(backButton);
        if (!backTarget_) engine().log().info("MenuFocus on '{}': no back button '{}'", object().path(), backButton);
    }
    // Gives focusFirst() 30 tries, one for each update without a focus, since the wanted control
    // may not be reachable at once.
    firstTries_ = first.empty() ? 0 : 30;
}

void MenuFocus::focusFirst() {
    --firstTries_;
    reachable(scratch_);
    for (const std::string& path : first)
        if (GameObject* o = object().findChild(path); o && std::find(scratch_.begin(), scratch_.end(), o) != scratch_.end()) {
            setFocus(o);
            firstTries_ = 0;
            return;
        }
}

// Clears the old control's flags before setting the new one's, so at most one control shows this
// menu's focus. Null just clears.
void MenuFocus::setFocus(GameObject* o) {
    if (GameObject* old = focus_.get()) {
        if (auto* b = old->getComponent<Button>()) b->focused = false;
        if (auto* s = old->getComponent<Slider>()) s->focused = false;
    }
    focus_ = o;
    if (o) {
        if (auto* b = o->getComponent<Button>()) b->focused = true;
        if (auto* s = o->getComponent<Slider>()) s->focused = true;
    }
}

// Goes through the whole scene with a hit test for each candidate, so update() calls it on input,
// for the one check after it, and while looking for the first control.
void MenuFocus::reachable(std::vector<GameObject*>& out) const {
    out.clear();
    Scene& s = scene();
    for (auto& owned : s.objects()) {
        GameObject& o = *owned;
        if (!o.activeInHierarchy() || o.pendingDestroy()) continue;
        auto* rt = o.getComponent<RectTransform>();
        if (!rt || rt->hiddenInHierarchy()) continue;
        auto* button = o.getComponent<Button>();
        auto* slider = o.getComponent<Slider>();
        bool takes = (button && button->enabled() && button->interactable) || (slider && slider->enabled() && slider->interactable);
        if (!takes) continue;
        // What a click at its centre would reach: covered controls (behind a panel) are out.
        if (pointerReceiver(widgetAt(s, rt->screenRect().center())) == &o) out.push_back(&o);
    }
}

void MenuFocus::update() {
    // While the guarding object is inactive the menu holds no focus, and the tries are refilled so
    // that it starts at its first control when it comes back.
    if (onlyWhileActive && !onlyWhileActive->activeInHierarchy()) {
        setFocus(nullptr);
        firstTries_ = first.empty() ? 0 : 30;
        return;
    }
    if (firstTries_ > 0 && !focus_) focusFirst();
    const Input& in = engine().input();
    const ActionMap& a = engine().actions();
    if (a.pressed(in, back_)) {
        recheck_ = true;
        bool closed = false;
        // Searched from the end, one panel for each press: with entries 0 and 2 open, entry 2
        // closes now and entry 0 the next time.
        for (std::size_t i = backPanels.size(); i-- > 0 && !closed;)
            if (GameObject* panel = backPanels[i].get(); panel && panel->activeSelf()) {
                panel->setActive(false);
                closed = true;
            }
        if (!closed && backTarget_ && backTarget_->activeInHierarchy())
            if (auto* button = backTarget_->getComponent<Button>(); button && button->enabled()) {
                button->click();
                return;
            }
    }
    vec2 dir(0);
    if (a.pressed(in, up_)) dir = {0, 1};
    else if (a.pressed(in, down_)) dir = {0, -1};
    else if (a.pressed(in, left_)) dir = {-1, 0};
    else if (a.pressed(in, right_)) dir = {1, 0};
    const bool press = a.pressed(in, press_);
    if (dir == vec2(0) && !press) {
        // A press may have opened a panel over the focus; look once, the frame after it.
        if (!recheck_ || !focus_) return;
        recheck_ = false;
        reachable(scratch_);
        if (std::find(scratch_.begin(), scratch_.end(), focus_.get()) == scratch_.end()) setFocus(nullptr);
        return;
    }
    recheck_ = true;

    reachable(scratch_);
    GameObject* current = focus_.get();
    if (current && std::find(scratch_.begin(), scratch_.end(), current) == scratch_.end()) current = nullptr;
    // With no reachable focus a press does nothing, and a direction only places the focus without
    // moving on from there.
    if (!current) {
        setFocus(nullptr);
        if (dir == vec2(0) || scratch_.empty()) return;
        // The first move lands on the control nearest the top left.
        GameObject* first = nullptr;
        float best = 0;
        for (GameObject* o : scratch_) {
            vec2 c = o->getComponent<RectTransform>()->screenRect().center();
            // The lowest score wins and height counts double: (100, 600) scores -1100 and beats
            // (50, 500) with -950.
            float score = c.x - 2 * c.y;
            if (!first || score < best) first = o, best = score;
        }
        setFocus(first);
        return;
    }
    // A focused slider uses left and right for itself, 5% of its range at a time (10 on 0 to 200),
    // so the arrows take the focus off it only by up and down.
    if (auto* slider = current->getComponent<Slider>(); slider && dir.x != 0) {
        slider->setValue(slider->value + dir.x * 0.05f * (slider->maxValue - slider->minValue));
        return;
    }
    if (press) {
        if (auto* button = current->getComponent<Button>()) button->click();
        return;
    }
    if (dir == vec2(0)) return;
    const ScreenRect here = current->getComponent<RectTransform>()->screenRect();
    const vec2 from = here.center();
    const int side = dir.x != 0 ? 1 : 0;  // the axis across the move
    GameObject* next = nullptr;
    float best = 0;
    for (GameObject* o : scratch_) {
        if (o == current) continue;
        const ScreenRect r = o->getComponent<RectTransform>()->screenRect();
        float along = glm::dot(r.center() - from, dir);
        // Leaves out what lies behind or level with the current control, to within a pixel.
        if (along <= 1) continue;
        // Straight ahead beats a little closer but off to the side; a control whose middle
        // lies within this one's span across the move (a short toggle in the next row under a
        // long slider) counts as straight ahead.
        const float middle = r.center()[side];
        float off = std::max({0.0f, middle - here.max[side], here.min[side] - middle});
        // Example: a control 100 pixels ahead and in line scores 100; one 60 ahead but 20 off
        // scores 60 + 80 = 140 and loses.
        float score = along + 4 * off;
        if (!next || score < best) next = o, best = score;
    }
    if (next) setFocus(next);
}

// --- Hit-testing and delivery ---

namespace {

// Whether `o` and its ancestors are active, not being destroyed and not hidden: what a
// widget needs to be hit.
bool reachableWidget(const GameObject& o) {
    for (const GameObject* a = &o; a; a = a->parent()) {
        if (!a->activeSelf() || a->pendingDestroy()) return false;
        // A hidden ancestor takes out the whole branch, as it does in the draw list, so what is
        // not drawn there cannot be pressed.
        if (auto* rt = a->getComponent<RectTransform>(); rt && rt->hidden) return false;
    }
    return true;
}

bool takesPointersAt(const GameObject& o) {
    for (auto& c : o.components()) {
        if (!c->enabled()) continue;
        auto* image = dynamic_cast<const Image*>(c.get());
        // An image with raycastTarget set catches the pointer without handling it, which is how a
        // panel keeps presses from the controls behind it.
        if ((image && image->raycastTarget) || takesPointers(*c)) return true;
    }
    return false;
}

int depthOf(const GameObject* o) {
    int depth = 0;
    for (; o->parent(); o = o->parent()) ++depth;
    return depth;
}

// Whether `a` comes after `b` in the scene's hierarchy order (depth first, roots in file
// order), which is the order widgets are drawn in: a later one lies on top.
bool drawnAfter(const Scene& scene, const GameObject* a, const GameObject* b) {
    // Both are first raised to the same depth. If a is at depth 2 and b at depth 1, a's parent is
    // compared with b.
    int da = depthOf(a), db = depthOf(b);
    const GameObject* x = a;
    const GameObject* y = b;
    for (; da > db; --da) x = x->parent();
    for (; db > da; --db) y = y->parent();
    if (x == y) return a != x;  // one holds the other: the child is drawn after its parent
    while (x->parent() != y->parent()) x = x->parent(), y = y->parent();
    if (const GameObject* parent = x->parent()) {
        for (const GameObject* child : parent->children()) {
            if (child == y) return true;
            if (child == x) return false;
        }
        return false;
    }
    for (auto& owned : scene.objects()) {  // the roots, in file order
        if (owned.get() == y) return true;
        if (owned.get() == x) return false;
    }
    return false;
}

}  // namespace

// Only the widgets are visited (the engine's list of rectangles), not the whole scene, and
// nothing is allocated: this runs on every press.
GameObject* widgetAt(Scene& scene, vec2 point) {
    GameObject* best = nullptr;
    int bestOrder = 0;
    for (RectTransform* rt : scene.engine().enabledComponents<RectTransform>()) {
        GameObject& o = rt->object();
        if (&o.scene() != &scene || o.getComponent<RectTransform>() != rt) continue;  // an object is one widget, by its first rectangle
        if (!takesPointersAt(o) || !rt->screenRect().contains(point) || !reachableWidget(o)) continue;
        Canvas* canvas = rt->canvas();
        // The highest sortOrder wins; between equals it is the widget drawn last, so a button
        // beats the panel that holds it. Widgets outside a canvas count as 0.
        int order = canvas ? canvas->sortOrder : 0;
        if (!best || order > bestOrder || (order == bestOrder && drawnAfter(scene, &o, best))) {
            best = &o;
            bestOrder = order;
        }
    }
    return best;
}

namespace {

// Hands the frame's presses and releases to the widgets under them.
class WidgetPointers : public Subsystem {
public:
    explicit WidgetPointers(Engine& engine) : engine_(engine) {}
    const char* name() const override { return "widget pointers"; }
    void pointerEvents(const std::vector<Input::QueuedPointer>& events) override { deliverPointerEvents(engine_, events); }

private:
    Engine& engine_;
};

}  // namespace

void deliverPointerEvents(Engine& engine, const std::vector<Input::QueuedPointer>& events) {
    for (const auto& q : events) {
        // A handler may switch scenes or objects; look the scene up for every event.
        Scene* scene = engine.scene();
        if (!scene) return;
        // Moves are not passed on: sliders and joysticks read the position in their own update().
        // A down that hits no widget leaves no route, so its up goes nowhere.
        if (q.kind == Input::QueuedPointer::Down) {
            if (GameObject* hit = widgetAt(*scene, q.event.position)) sendDown(*scene, hit, q.event);
        } else if (q.kind == Input::QueuedPointer::Up) {
            sendUp(*scene, q.event);
        }
    }
}

void RawImage::describe(Describe<RawImage>& d) {
    d.field("texture", &RawImage::texture).field("color", &RawImage::color).field("shape", &RawImage::shape);
}

// --- StickDrag ---

void StickDrag::describe(Describe<StickDrag>& d) { d.field("keys", &StickDrag::keys).field("speed", &StickDrag::speed); }

vec2 StickDrag::direction() const {
    const Input& in = engine().input();
    vec2 dir(in.axis("LookX"), in.axis("LookY"));
    Key up = Key::Unknown, left = Key::Unknown, down = Key::Unknown, right = Key::Unknown;
    if (keys == "Arrows") {
        up = Key::Up, left = Key::Left, down = Key::Down, right = Key::Right;
    } else if (keys.size() == 4) {
        up = keyFromName(keys.substr(0, 1)), left = keyFromName(keys.substr(1, 1));
        down = keyFromName(keys.substr(2, 1)), right = keyFromName(keys.substr(3, 1));
    }
    if (up != Key::Unknown) {
        dir.y += float(in.key(up)) - float(in.key(down));
        dir.x += float(in.key(right)) - float(in.key(left));
    }
    // Stick and keys add up and each axis is limited by itself: 0.8 from the stick plus a key
    // gives 1, and two keys at once give (1, 1).
    return glm::clamp(dir, vec2(-1), vec2(1));
}

void StickDrag::update() {
    auto* rect = object().getComponent<RectTransform>();
    vec2 dir = direction();
    if (!rect || glm::dot(dir, dir) < 1e-4f) {
        release();
        return;
    }
    Input& in = engine().input();
    ScreenRect area = rect->screenRect();
    // The first frame only presses at the centre; motion starts with the next.
    if (!dragging_) {
        position_ = area.center();
        in.pointerDown(kPointerId, position_);
        dragging_ = true;
        return;
    }
    // Unscaled time keeps the drag moving in a paused game. A speed of 600 at 60 frames a second
    // moves 10 pixels a frame.
    position_ += dir * speed * engine().unscaledDeltaTime();
    if (!area.contains(position_)) {
        // Lift and press again at the centre: the drag goes on without ever leaving its widget.
        in.pointerUp(kPointerId, position_);
        position_ = area.center();
        in.pointerDown(kPointerId, position_);
        return;
    }
    in.pointerMove(kPointerId, position_);
}

void StickDrag::onDisable() { release(); }

// Does nothing when no drag is on, so update() can call it on each idle frame.
void StickDrag::release() {
    if (!dragging_) return;
    engine().input().pointerUp(kPointerId, position_);
    dragging_ = false;
}

// --- Registration ---

void Canvas::describe(Describe<Canvas>& d) {
    d.field("referenceResolution", &Canvas::referenceResolution)
        .field("portraitReferenceResolution", &Canvas::portraitReferenceResolution)
        .field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
        .field("sortOrder", &Canvas::sortOrder)
        .field("fitInside", &Canvas::fitInside)
        .field("keepReferenceWidth", &Canvas::keepReferenceWidth)
        .field("minTextPixels", &Canvas::minTextPixels);
}

void RectTransform::describe(Describe<RectTransform>& d) {
    d.field("anchorMin", &RectTransform::anchorMin)
        .field("anchorMax", &RectTransform::anchorMax)
        .field("pivot", &RectTransform::pivot)
        .field("position", &RectTransform::position)
        .field("size", &RectTransform::size);
}

void Image::describe(Describe<Image>& d) {
    d.field("color", &Image::color)
        .field("shape", &Image::shape)
        .field("raycastTarget", &Image::raycastTarget)
        .field("fillAmount", &Image::fillAmount);
}

void Text::describe(Describe<Text>& d) {
    d.field("text", &Text::text)
        .field("fontSize", &Text::fontSize)
        .field("color", &Text::color)
        .field("alignment", &Text::alignment)
        .field("bold", &Text::bold);
}

void Button::describe(Describe<Button>& d) {
    d.field("interactable", &Button::interactable)
        .field("onClick", &Button::onClick)
        .field("normalColor", &Button::normalColor)
        .field("pressedColor", &Button::pressedColor)
        .field("disabledColor", &Button::disabledColor);
}

void Slider::describe(Describe<Slider>& d) {
    d.field("minValue", &Slider::minValue)
        .field("maxValue", &Slider::maxValue)
        .field("value", &Slider::value)
        .field("wholeNumbers", &Slider::wholeNumbers)
        .field("interactable", &Slider::interactable)
        .field("onValueChanged", &Slider::onValueChanged);
    // Lets a binding say "Slider.SetValue"; it goes through setValue() and so calls this slider's
    // own bindings on a change.
    d.handler("SetValue", &Slider::setValue);
}

void Joystick::describe(Describe<Joystick>& d) {
    d.field("handleRange", &Joystick::handleRange).field("deadZone", &Joystick::deadZone).field("keys", &Joystick::keys);
}

void PressWithKey::describe(Describe<PressWithKey>& d) {
    d.field("action", &PressWithKey::action).field("key", &PressWithKey::key).field("padButton", &PressWithKey::padButton);
}

void CapturePointer::describe(Describe<CapturePointer>&) {}
void HideWhileCaptured::describe(Describe<HideWhileCaptured>&) {}
void PortraitLayout::describe(Describe<PortraitLayout>& d) {
    d.field("anchorMin", &PortraitLayout::anchorMin)
        .field("anchorMax", &PortraitLayout::anchorMax)
        .field("pivot", &PortraitLayout::pivot)
        .field("position", &PortraitLayout::position)
        .field("size", &PortraitLayout::size);
}
void WheelScroll::describe(Describe<WheelScroll>& d) {
    d.field("step", &WheelScroll::step).field("onlyWhileCaptured", &WheelScroll::onlyWhileCaptured);
}

Module uiModule() {
    Module m;
    m.name = "ui";
    // These names are what a binding's "Class.handler" refers to, and the drawing finds the
    // classes by type in the registry: without Canvas nothing is drawn.
    m.registerClasses = [](Registry& registry) {
        registry.add<Canvas>("Canvas");
        registry.add<RectTransform>("RectTransform");
        registry.add<Image>("Image");
        registry.add<Text>("Text");
        registry.add<Button>("Button");
        registry.add<Slider>("Slider");
        registry.add<Joystick>("Joystick");
        registry.add<RawImage>("RawImage");
        registry.add<StickDrag>("StickDrag");
        registry.add<PressWithKey>("PressWithKey");
        registry.add<CapturePointer>("CapturePointer");
        registry.add<HideWhileCaptured>("HideWhileCaptured");
        registry.add<PortraitLayout>("PortraitLayout");
        registry.add<WheelScroll>("WheelScroll");
        registry.add<MenuFocus>("MenuFocus");
    };
    m.install = [](Engine& engine) {
        engine.addSubsystem(std::make_unique<Languages>(engine));
        engine.addSubsystem(std::make_unique<WidgetPointers>(engine));
    };
    return m;
}

}  // namespace ws
