/*
 * Turns the enabled canvases into a flat list of quads, pictures and text runs, in drawing order.
 * build() sorts the canvases and walks each one's objects depth first, a parent before its
 * children; for each object widgetOf() finds the components and addWidget() appends their shapes
 * from back to front. The list is made anew on each call. Its items may point into the components'
 * own strings, so they are good only until those components change or go away.
 */
#include "engine/ui/interface_draw.h"

#include "engine/ui/languages.h"

#include <algorithm>

#include "engine/core/engine.h"

namespace ws {

namespace {

// Rounded corners stay corners: small buttons get soft ends, big panels no pill shape.
float cornerFor(std::string_view shape, const ScreenRect& r, float scale) {
    if (shape == "circle") return -1;
    if (shape == "star") return -2;
    // Example at scale 1: a 200 by 40 button gets 40 * 0.3 = 12 pixels, while a 600 by 400 panel
    // would get 120 and is held to 20.
    if (shape == "round") return std::min(std::min(r.size().x, r.size().y) * 0.3f, 20.0f * scale);
    return 0;
}

void addQuad(std::vector<InterfaceItem>& out, const ScreenRect& r, Color color, float corner, float fill = 1, float outline = 0) {
    InterfaceItem& q = out.emplace_back();
    q.rect = r, q.color = color, q.corner = corner, q.fill = fill, q.outline = outline;
}

// A padlock drawn from shapes (the font has no lock glyph): an arched shackle behind a
// body with a keyhole, centred in the largest square that fits.
void addLock(std::vector<InterfaceItem>& out, const ScreenRect& r, Color color) {
    float s = std::min(r.size().x, r.size().y);
    vec2 c = r.center();
    // Coordinates are shares of the square's side, measured from its centre with y up: for a side
    // of 100, 0.27 is 27 pixels to the right of the middle.
    auto box = [&](float x0, float y0, float x1, float y1) { return ScreenRect{{c.x + x0 * s, c.y + y0 * s}, {c.x + x1 * s, c.y + y1 * s}}; };
    // The corner radius is half the shackle's width, which makes the arch round. Its lower end at
    // -0.2 lies under the body, whose top is at 0.08, so the shackle must be added first.
    addQuad(out, box(-0.27f, -0.2f, 0.27f, 0.5f), color, 0.27f * s, 1, std::max(1.5f, 0.12f * s));
    addQuad(out, box(-0.4f, -0.5f, 0.4f, 0.08f), color, 0.1f * s);
    // The keyhole's alpha follows the lock's, so a faded lock fades as a whole.
    addQuad(out, box(-0.07f, -0.28f, 0.07f, -0.14f), Color(0, 0, 0, 0.55f * color.a), -1);
}

void addSlider(std::vector<InterfaceItem>& out, const Slider& s, const ScreenRect& r) {
    float alpha = s.interactable ? 1.0f : 0.5f;
    // Example for a control 20 pixels high: a track of 6 pixels and a knob of 18.
    float thickness = std::max(2.0f, r.size().y * 0.3f);
    float knob = r.size().y * 0.9f;
    float cy = r.center().y;
    ScreenRect track{{r.min.x, cy - thickness / 2}, {r.max.x, cy + thickness / 2}};
    addQuad(out, track, Color(0.05f, 0.06f, 0.05f, 0.45f * alpha), thickness / 2);
    float t = std::clamp(s.normalizedValue(), 0.0f, 1.0f);
    addQuad(out, track, Color(0.96f, 0.76f, 0.32f, 0.95f * alpha), thickness / 2, t);
    float x = glm::mix(r.min.x, r.max.x, t);
    addQuad(out, {{x - knob / 2, cy - knob / 2}, {x + knob / 2, cy + knob / 2}}, Color(1, 1, 1, 0.95f * alpha), -1);
}

void addJoystick(std::vector<InterfaceItem>& out, const Joystick& j, const ScreenRect& r, bool hasImage) {
    float radius = std::min(r.size().x, r.size().y) * 0.5f;
    vec2 c = r.center();
    // An object with an Image of its own, even a disabled one, brings its own base; only the thumb
    // is added then.
    if (!hasImage) {
        addQuad(out, {c - radius, c + radius}, Color(1, 1, 1, 0.16f), -1);
        float inner = radius * 0.94f;
        addQuad(out, {c - inner, c + inner}, Color(0, 0, 0, 0.12f), -1);
    }
    vec2 thumb = c + j.thumbOffset() * radius;
    float t = radius * 0.42f;
    addQuad(out, {thumb - t, thumb + t}, Color(1, 1, 1, j.held() ? 0.75f : 0.5f), -1);
}

}  // namespace

// The widget components of one object, found in one pass by class (no casts).
struct InterfaceDrawList::Widget {
    const Canvas* canvas = nullptr;
    const RectTransform* rect = nullptr;
    const Button* button = nullptr;
    const Image* image = nullptr;
    const RawImage* raw = nullptr;
    const Slider* slider = nullptr;
    const Joystick* joystick = nullptr;
    const Text* text = nullptr;
};

InterfaceDrawList::Widget InterfaceDrawList::widgetOf(const GameObject& o) const {
    Widget w;
    // The first of each class, as a lookup by class would find.
    auto take = [](auto*& slot, const Component* c) {
        // No runtime check is needed: the caller has just matched the component's class to the
        // slot.
        if (!slot) slot = static_cast<std::remove_reference_t<decltype(slot)>>(c);
    };
    for (const auto& c : o.components()) {
        const ClassInfo* info = &c->classInfo();
        if (info == classes_.canvas) take(w.canvas, c.get());
        else if (info == classes_.rect) take(w.rect, c.get());
        else if (info == classes_.button) take(w.button, c.get());
        else if (info == classes_.image) take(w.image, c.get());
        else if (info == classes_.rawImage) take(w.raw, c.get());
        else if (info == classes_.slider) take(w.slider, c.get());
        else if (info == classes_.joystick) take(w.joystick, c.get());
        else if (info == classes_.text) take(w.text, c.get());
    }
    return w;
}

void InterfaceDrawList::build(Engine& engine, std::vector<InterfaceItem>& out) {
    out.clear();
    // The class lookups are kept after the first success, with the canvas entry as the sign that
    // they are done. While Canvas is not registered the list stays empty and the next call tries
    // again.
    if (!classes_.canvas) {
        const Registry& r = engine.registry();
        classes_.canvas = r.find(typeid(Canvas)), classes_.rect = r.find(typeid(RectTransform));
        classes_.button = r.find(typeid(Button)), classes_.image = r.find(typeid(Image));
        classes_.rawImage = r.find(typeid(RawImage)), classes_.slider = r.find(typeid(Slider));
        classes_.joystick = r.find(typeid(Joystick)), classes_.text = r.find(typeid(Text));
        if (!classes_.canvas) return;
        languages_ = engine.subsystem<Languages>();
    }
    canvases_.clear();
    for (Component* c : engine.enabledComponents(*classes_.canvas)) canvases_.push_back(static_cast<Canvas*>(c));
    // Insertion sort: few canvases, stable for equal orders, no scratch memory.
    for (std::size_t i = 1; i < canvases_.size(); ++i) {
        Canvas* c = canvases_[i];
        std::size_t j = i;
        // Orders 5, 1, 5 become 1, 5, 5 with the first 5 still ahead: only a strictly greater
        // order moves up.
        for (; j > 0 && canvases_[j - 1]->sortOrder > c->sortOrder; --j) canvases_[j] = canvases_[j - 1];
        canvases_[j] = c;
    }
    for (Canvas* canvas : canvases_) addWidgets(canvas->object(), *canvas, true, out);
}

// An inactive object or a hidden rectangle drops the whole branch below it, while a disabled
// rectangle drops only its own widget and the children are still visited. A canvas inside another
// is left to build(), so if it is disabled its branch is not drawn at all.
void InterfaceDrawList::addWidgets(const GameObject& o, const Canvas& canvas, bool root, std::vector<InterfaceItem>& out) const {
    if (!o.activeSelf()) return;
    Widget w = widgetOf(o);
    if (!root && w.canvas) return;  // drawn as a canvas of its own
    if (w.rect && w.rect->hidden) return;
    if (w.rect && w.rect->enabled()) addWidget(w, *w.rect, canvas, out);
    for (const GameObject* child : o.children()) addWidgets(*child, canvas, false, out);
}

void InterfaceDrawList::addWidget(const Widget& w, const RectTransform& rect, const Canvas& canvas, std::vector<InterfaceItem>& out) const {
    ScreenRect r = rect.screenRect();
    float scale = canvas.scaleFactor();
    const Button* button = w.button;
    if ((button && button->focused) || (w.slider && w.slider->focused)) {
        // The keyboard and pad focus: a warm rim around the control.
        float rim = std::max(3.0f, 5 * scale);
        ScreenRect ring{r.min - rim, r.max + rim};
        addQuad(out, ring, Color(1.0f, 0.82f, 0.3f, 0.95f), cornerFor(w.image ? w.image->shape : "round", ring, scale));
    }
    if (const Image* image = w.image; image && image->enabled()) {
        Color c = image->color;
        if (button && button->enabled()) {
            // Disabled wins over pressed. The tint multiplies each channel: 0.8 under a tint of
            // 0.5 gives 0.4.
            Color tint = !button->interactable ? button->disabledColor : button->pressed() ? button->pressedColor : button->normalColor;
            c = Color(c.r * tint.r, c.g * tint.g, c.b * tint.b, c.a * tint.a);
        }
        if (image->shape == "lock") addLock(out, r, c);
        else addQuad(out, r, c, cornerFor(image->shape, r, scale), image->fillAmount);
    }
    if (const RawImage* raw = w.raw; raw && raw->enabled() && !raw->texture.empty()) {
        InterfaceItem& p = out.emplace_back();
        p.kind = InterfaceItem::Kind::Picture;
        p.rect = r, p.color = raw->color, p.corner = cornerFor(raw->shape, r, scale), p.picture = &raw->texture;
    }
    if (const Slider* slider = w.slider; slider && slider->enabled()) addSlider(out, *slider, r);
    if (const Joystick* stick = w.joystick; stick && stick->enabled()) addJoystick(out, *stick, r, w.image != nullptr);
    if (const Text* text = w.text; text && text->enabled() && !text->text.empty()) {
        InterfaceItem& t = out.emplace_back();
        t.kind = InterfaceItem::Kind::Text;
        t.rect = r, t.color = text->color, t.text = languages_ ? languages_->translate(text->text) : std::string_view(text->text), t.pixels = std::max(1.0f, textPixelSize(*text)), t.bold = text->bold;
        // The least size leaves out the player's text size factor: with a base of 20 pixels and a
        // factor of 1.5, text starts at 30 and may shrink to 20.
        t.leastPixels = std::max(1.0f, baseTextPixelSize(*text));
        t.room = textRoom(*text).size();
        t.align = text->alignment == "left"    ? InterfaceItem::Align::Left
                  : text->alignment == "right" ? InterfaceItem::Align::Right
                                               : InterfaceItem::Align::Center;
    }
}

}  // namespace ws
