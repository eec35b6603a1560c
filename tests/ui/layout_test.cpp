// The interface at every window size we support (desktop, laptop, 4:3 tablet, phones either
// way up) and in every shipped language, checked on the widgets' rectangles: every text is at
// least 12 pixels tall, its letters fit the control or panel it is drawn on and keep off the
// controls in its row and the pictures and labels beside it, no control is covered or drawn over while no panel is open (the
// briefing card, the lessons and the banners included), no two controls overlap nor lie over
// the rifle in the hunter's hands (at every field of view, where the rifle keeps its place),
// every control is on the screen, nothing of the HUD covers the scope's lens, and the menu's
// panels keep apart.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "animals/triggers.h"
#include "engine/ui/languages.h"
#include "engine/ui/ui.h"
#include "engine/world/mesh_renderer.h"
#include "engine/render/render.h"
#include "engine/render/text.h"
#include "engine/shape/library.h"
#include "flow/hunt.h"
#include "progress/levels.h"
#include "progress/records.h"
#include "engine/save/prefs.h"
#include "tests/support/world.h"

namespace ws {
namespace {

// A window's size in points (CSS pixels in a browser) and how many screen pixels make a point:
// a phone's browser draws three to a CSS pixel, and a text must still read at 12 of those.
struct Size {
    int width, height;
    float pixelsPerPoint;
    const char* name;
    vec2 pixels() const { return vec2(width, height) * pixelsPerPoint; }
    void apply(test::World& world) const { world.engine().input().setScreenSize(pixels(), pixelsPerPoint); }
};
constexpr Size kSizes[] = {{1280, 720, 1, "1280x720"},
                           {800, 400, 1, "800x400"},
                           {400, 800, 2, "400x800 portrait, 2 pixels a point"},
                           {844, 390, 3, "844x390 phone, 3 pixels a point"},
                           {390, 844, 3, "390x844 phone portrait, 3 pixels a point"},
                           {1024, 768, 2, "1024x768 tablet, 2 pixels a point"},
                           {1280, 800, 1, "1280x800"}};
// Every size at the player's smallest and largest text.
constexpr float kTextSizes[] = {1.0f, 1.5f};
void setTextSize(test::World& world, float textSize) {
    std::string error;
    ASSERT_TRUE(world.engine().settings().set("interface.textSize", std::to_string(textSize), error)) << error;
}

bool isControl(const GameObject& o) {
    for (const char* cls : {"Button", "FixedButton", "ScopeFixedButton", "Joystick"})
        if (o.getComponentNamed(cls)) return true;
    auto* slider = o.getComponent<Slider>();  // a health bar is a slider nobody drags
    return slider && slider->enabled() && slider->interactable;
}

bool shown(const GameObject& o) {
    auto* rt = o.getComponent<RectTransform>();
    return o.activeInHierarchy() && !o.pendingDestroy() && rt && !rt->hiddenInHierarchy();
}

bool inside(const GameObject& o, const GameObject& ancestor) {
    for (const GameObject* p = o.parent(); p; p = p->parent())
        if (p == &ancestor) return true;
    return false;
}

bool overlap(const ScreenRect& a, const ScreenRect& b) {
    return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}

ScreenRect rectOf(const GameObject& o) { return o.getComponent<RectTransform>()->screenRect(); }

// The language of the running test: a label's letters are those of its translation.
Languages* gLanguages = nullptr;
std::string_view shownText(const Text& text) {
    return gLanguages ? gLanguages->translate(text.text) : std::string_view(text.text);
}

class Layout : public ::testing::TestWithParam<std::string> {
protected:
    void speak(test::World& world) {
        std::string error;
        ASSERT_TRUE(world.engine().settings().set("interface.language", GetParam(), error)) << error;
        gLanguages = world.engine().subsystem<Languages>();
        ASSERT_NE(gLanguages, nullptr);
        gLanguages->follow();
        ASSERT_EQ(gLanguages->language(), GetParam());
    }
    void TearDown() override { gLanguages = nullptr; }
};

// The font the renderer draws with, for the width of a caption.
const FontAtlas& font(bool bold) {
    static FontAtlas fonts[2];
    static bool loaded[2] = {false, false};
    int i = bold ? 1 : 0;
    if (!loaded[i]) {
        std::string error;
        loaded[i] = true;
        EXPECT_TRUE(fonts[i].load(findFontFile(bold), error)) << error;
    }
    return fonts[i];
}

// The height a label's letters are drawn at: its text size, fitted to its room.
float drawnPixels(const Text& text) {
    const vec2 room = textRoom(text).size();
    return fittedTextPixels(font(text.bold), shownText(text), textPixelSize(text), baseTextPixelSize(text), room.x, room.y);
}

// Where a label's letters land: lines centred on its rectangle's middle, each placed by the
// alignment, as the renderer draws them.
ScreenRect inkOf(const Text& text, const ScreenRect& r) {
    const FontAtlas& f = font(text.bold);
    const float px = drawnPixels(text);
    float lineHeight = (f.ascent(px) + f.descent(px)) * 1.12f;
    std::string_view all = shownText(text);
    float widest = 0;
    for (std::size_t start = 0; start <= all.size();) {
        std::size_t end = std::min(all.find('\n', start), all.size());
        widest = std::max(widest, f.width(all.substr(start, end - start), px));
        start = end + 1;
    }
    float height = lineHeight * float(1 + std::count(all.begin(), all.end(), '\n'));
    float x = text.alignment == "left" ? r.min.x : text.alignment == "right" ? r.max.x - widest : r.center().x - widest * 0.5f;
    // The line height keeps room above the capitals and below the descenders: the ink is inside it.
    float pad = (lineHeight - px) * 0.5f;
    return {{x, r.center().y - height * 0.5f + pad}, {x + widest, r.center().y + height * 0.5f - pad}};
}

// The screen rectangle of each part of the rifle in the hunter's hands: its mesh's vertices
// through the hunter camera's projection. Parts are a few: a rectangle per part keeps the
// long diagonal barrel from claiming the whole corner.
std::vector<std::pair<std::string, ScreenRect>> rifleParts(test::World& world) {
    std::vector<std::pair<std::string, ScreenRect>> parts;
    GameObject& rifle = world.object("Hunter/Camera/Rifle");
    const Camera& camera = world.get<Camera>("Hunter/Camera");
    const vec2 screen = world.engine().input().screenSize();
    const mat4 toCamera = glm::inverse(camera.transform().localToWorld());
    const float tanHalf = std::tan(glm::radians(camera.fieldOfView) * 0.5f), aspect = screen.x / screen.y;
    auto* shapes = world.engine().subsystem<ShapeLibrary>();
    for (auto& owned : world.scene().objects()) {
        GameObject& o = *owned;
        auto* renderer = o.getComponent<MeshRenderer>();
        if (!renderer || !renderer->enabled() || !o.activeInHierarchy() || !inside(o, rifle)) continue;
        if (!std::string_view(renderer->mesh).starts_with(kModelMeshPrefix)) continue;
        auto mesh = shapes->mesh(std::string_view(renderer->mesh).substr(kModelMeshPrefix.size()));
        if (!mesh || mesh->vertices.empty()) continue;
        const mat4 world2 = toCamera * o.transform.localToWorld();
        ScreenRect r{vec2(1e9f), vec2(-1e9f)};
        for (const ShapeVertex& v : mesh->vertices) {
            vec3 p(world2 * vec4(v.position, 1));  // +z ahead of the camera
            if (p.z < 1e-3f) continue;
            vec2 ndc(p.x / (p.z * tanHalf * aspect), p.y / (p.z * tanHalf));
            vec2 at = (ndc * 0.5f + 0.5f) * screen;
            r.min = glm::min(r.min, at), r.max = glm::max(r.max, at);
        }
        parts.emplace_back(o.path(), ScreenRect{glm::max(r.min, vec2(0)), glm::min(r.max, screen)});
    }
    return parts;
}

// Every shown widget in drawing order (canvases by sort order, each depth-first), with the
// rectangle it paints: a label its letters, an image its rectangle, nothing (empty) otherwise.
struct Drawn {
    GameObject* object;
    ScreenRect paints;
    bool painted;
};
std::vector<Drawn> drawnInOrder(test::World& world) {
    std::vector<std::pair<int, Drawn>> drawn;
    auto visit = [&](auto&& self, GameObject& o) -> void {
        auto* rt = o.getComponent<RectTransform>();
        if (!o.activeSelf() || o.pendingDestroy() || (rt && rt->hidden)) return;
        if (rt && rt->enabled()) {
            auto* image = o.getComponent<Image>();
            auto* raw = o.getComponent<RawImage>();
            auto* text = o.getComponent<Text>();
            const int order = rt->canvas() ? rt->canvas()->sortOrder : 0;
            if ((image && image->enabled() && image->color.a > 0) || (raw && raw->enabled()))
                drawn.push_back({order, {&o, rectOf(o), true}});
            else if (text && text->enabled() && !text->text.empty())
                drawn.push_back({order, {&o, inkOf(*text, rectOf(o)), true}});
            else
                drawn.push_back({order, {&o, {}, false}});
        }
        for (GameObject* child : o.children()) self(self, *child);
    };
    for (GameObject* root : world.scene().roots()) visit(visit, *root);
    std::stable_sort(drawn.begin(), drawn.end(), [](auto& a, auto& b) { return a.first < b.first; });
    std::vector<Drawn> out;
    for (auto& d : drawn) out.push_back(d.second);
    return out;
}

// Texts, overlaps and the screen's edges for whatever is shown now; the controls in play.
// With no panel open over the rest, every shown control must be in play: one that another
// widget covers is a fault of the layout.
std::vector<GameObject*> checkShown(test::World& world, const Size& size, bool panelOpen = false) {
    std::vector<GameObject*> controls;
    for (auto& owned : world.scene().objects()) {
        GameObject& o = *owned;
        if (!shown(o)) continue;
        if (auto* text = o.getComponent<Text>(); text && !text->text.empty())
            EXPECT_GE(drawnPixels(*text) / size.pixelsPerPoint, 11.99f) << o.path() << " \"" << text->text << "\"";
        // Controls a panel covers (the menu behind the settings screen) are out of play.
        GameObject* hit = widgetAt(world.scene(), rectOf(o).center());
        if (!isControl(o)) continue;
        if (hit && (hit == &o || inside(*hit, o))) controls.push_back(&o);
        else EXPECT_TRUE(panelOpen) << o.path() << " is covered by " << (hit ? hit->path() : std::string("nothing"));
    }
    // A control's captions stay inside it, clear of its edges and of each other.
    for (GameObject* control : controls) {
        std::vector<std::pair<GameObject*, ScreenRect>> inks;
        const ScreenRect box = rectOf(*control);
        for (auto& owned : world.scene().objects()) {
            GameObject* o = &*owned;
            if (o != control && !inside(*o, *control)) continue;
            auto* text = o->getComponent<Text>();
            if (!text || text->text.empty() || !text->enabled() || !shown(*o)) continue;
            // A caption set beside its control (MOVE under the stick) is not inside it.
            const vec2 middle = rectOf(*o).center();
            if (middle.x < box.min.x || middle.x > box.max.x || middle.y < box.min.y || middle.y > box.max.y) continue;
            ScreenRect ink = inkOf(*text, rectOf(*o));
            const float margin = 2;
            EXPECT_TRUE(ink.min.x >= box.min.x + margin && ink.max.x <= box.max.x - margin && ink.min.y >= box.min.y - 0.5f &&
                        ink.max.y <= box.max.y + 0.5f)
                << o->path() << " \"" << text->text << "\" runs out of its control (" << ink.min.x << ".." << ink.max.x << " in "
                << box.min.x << ".." << box.max.x << ", " << ink.min.y << ".." << ink.max.y << " in " << box.min.y << ".." << box.max.y << ")";
            for (auto& [other, otherInk] : inks)
                EXPECT_FALSE(overlap(ink, otherInk)) << o->path() << " \"" << text->text << "\" overlaps " << other->path() << " (" << ink.min.x << ".." << ink.max.x << " and " << otherInk.min.x << ".." << otherInk.max.x << ")";
            inks.emplace_back(o, ink);
        }
    }
    // A label drawn on a panel (a message, the card) keeps its letters on that panel.
    for (auto& owned : world.scene().objects()) {
        GameObject& o = *owned;
        auto* text = o.getComponent<Text>();
        GameObject* panel = o.parent();
        auto* image = panel ? panel->getComponent<Image>() : nullptr;
        if (!text || text->text.empty() || !text->enabled() || !shown(o) || !image || !image->enabled() || image->color.a <= 0 ||
            isControl(*panel))
            continue;
        const ScreenRect box = rectOf(*panel);
        if (!box.contains(rectOf(o).center())) continue;  // a caption set beside its panel
        const ScreenRect ink = inkOf(*text, rectOf(o));
        EXPECT_TRUE(ink.min.x >= box.min.x + 2 && ink.max.x <= box.max.x - 2 && ink.min.y >= box.min.y && ink.max.y <= box.max.y)
            << o.path() << " \"" << text->text << "\" runs out of its panel (" << ink.min.x << ".." << ink.max.x << " in " << box.min.x << ".."
            << box.max.x << ", " << ink.min.y << ".." << ink.max.y << " in " << box.min.y << ".." << box.max.y << ")";
    }
    // A caption of no control (a settings row's name) keeps off the controls in its row.
    for (auto& owned : world.scene().objects()) {
        GameObject& o = *owned;
        auto* text = o.getComponent<Text>();
        if (!text || text->text.empty() || !text->enabled() || !shown(o)) continue;
        if (std::any_of(controls.begin(), controls.end(), [&](GameObject* c) { return c == &o || inside(o, *c); })) continue;
        const ScreenRect ink = inkOf(*text, rectOf(o));
        for (GameObject* control : controls)
            if (control->parent() == o.parent())
                EXPECT_FALSE(overlap(ink, rectOf(*control))) << o.path() << " \"" << text->text << "\" runs into " << control->path();
    }
    // A label keeps its letters off the pictures and the other labels drawn beside it in the
    // same control or panel (a level's number off its padlock, a caption off the count beside it).
    {
        std::vector<std::pair<GameObject*, ScreenRect>> labels, pictures;
        for (auto& owned : world.scene().objects()) {
            GameObject& o = *owned;
            if (!shown(o)) continue;
            auto* image = o.getComponent<Image>();
            auto* raw = o.getComponent<RawImage>();
            auto* text = o.getComponent<Text>();
            if ((image && image->enabled() && image->color.a > 0) || (raw && raw->enabled())) pictures.emplace_back(&o, rectOf(o));
            else if (text && text->enabled() && !text->text.empty()) labels.emplace_back(&o, inkOf(*text, rectOf(o)));
        }
        auto apart = [](GameObject& a, GameObject& b) { return &a != &b && !inside(a, b) && !inside(b, a); };
        for (std::size_t i = 0; i < labels.size(); ++i) {
            auto& [o, ink] = labels[i];
            GameObject* parent = o->parent();
            if (!parent) continue;
            const std::string words(shownText(*o->getComponent<Text>()));
            auto clash = [&](GameObject& other, const ScreenRect& r) {
                const vec2 shared = glm::min(r.max, ink.max) - glm::max(r.min, ink.min);
                EXPECT_FALSE(shared.x > 0.5f && shared.y > 0.5f)
                    << o->path() << " \"" << words << "\" runs into " << other.path() << " (" << ink.min.x << "," << ink.min.y << " .. "
                    << ink.max.x << "," << ink.max.y << " and " << r.min.x << "," << r.min.y << " .. " << r.max.x << "," << r.max.y << ")";
            };
            for (auto& [picture, r] : pictures)
                if (inside(*picture, *parent) && apart(*o, *picture)) clash(*picture, r);
            for (std::size_t k = i + 1; k < labels.size(); ++k)
                if (GameObject* other = labels[k].first; (inside(*other, *parent) || (other->parent() && inside(*o, *other->parent()))) &&
                                                        apart(*o, *other))
                    clash(*other, labels[k].second);
        }
    }
    // Nor is any control drawn over while no panel is open, though what covers it may take no
    // touches (a card that shows for a few seconds hides the buttons under it all the same).
    if (!panelOpen) {
        const auto drawn = drawnInOrder(world);
        for (GameObject* control : controls) {
            const ScreenRect box = rectOf(*control);
            auto it = std::find_if(drawn.begin(), drawn.end(), [&](const Drawn& d) { return d.object == control; });
            for (; it != drawn.end(); ++it) {
                GameObject* over = it->object;
                if (!it->painted || over == control || inside(*over, *control)) continue;
                const ScreenRect& r = it->paints;
                const vec2 shared = glm::min(r.max, box.max) - glm::max(r.min, box.min);
                EXPECT_FALSE(shared.x > 1 && shared.y > 1) << over->path() << " is drawn over " << control->path();
            }
        }
    }
    for (std::size_t i = 0; i < controls.size(); ++i) {
        ScreenRect a = rectOf(*controls[i]);
        EXPECT_TRUE(a.min.x >= -0.5f && a.min.y >= -0.5f && a.max.x <= size.pixels().x + 0.5f && a.max.y <= size.pixels().y + 0.5f)
            << controls[i]->path() << " leaves the screen";
        for (std::size_t k = i + 1; k < controls.size(); ++k) {
            if (inside(*controls[k], *controls[i]) || inside(*controls[i], *controls[k])) continue;
            EXPECT_FALSE(overlap(a, rectOf(*controls[k]))) << controls[i]->path() << " overlaps " << controls[k]->path();
        }
    }
    return controls;
}

TEST_P(Layout, PlayScreenAtEverySize) {
    test::World world;
    speak(world);
    world.loadShipped("1Level");
    // Level 1's lessons, each taken as it comes up, none waiting for its action.
    auto& hints = world.get<FirstHuntHints>("Hunter/HUD");
    const float stepSeconds = hints.stepSeconds;
    hints.stepSeconds = 0;
    world.frames(1);
    std::vector<std::string> lessons;
    Text& lesson = world.get<Text>("Hunter/HUD/Lesson/Text");
    for (int i = 0; i < 20 && world.object("Hunter/HUD/Lesson").activeSelf(); ++i) {
        world.frames(1);
        if (lessons.empty() || lessons.back() != lesson.text) lessons.push_back(lesson.text);
    }
    ASSERT_GE(lessons.size(), 3u);
    hints.stepSeconds = stepSeconds;
    for (float textSize : kTextSizes)
    for (const Size& size : kSizes) {
        SCOPED_TRACE(size.name);
        SCOPED_TRACE("text size " + std::to_string(int(textSize * 100)) + "%");
        setTextSize(world, textSize);
        size.apply(world);
        world.frames(2);
        const std::vector<GameObject*> controls = checkShown(world, size);
        for (auto& [part, r] : rifleParts(world))
            for (GameObject* control : controls)
                EXPECT_FALSE(overlap(r, rectOf(*control)))
                    << control->path() << " lies over the rifle's " << part << " (" << r.min.x << "," << r.min.y << " .. " << r.max.x << ","
                    << r.max.y << ")";
        if (textSize == 1.0f) {
            // The rifle keeps the place it is framed at (60 degrees) at any field of view: at 40
            // it would leave the screen, at 100 a sleeve would end in the air.
            const auto framed = rifleParts(world);
            ASSERT_FALSE(framed.empty());
            for (const char* fov : {"40", "100", "60"}) {
                SCOPED_TRACE(std::string("field of view ") + fov);
                std::string error;
                ASSERT_TRUE(world.engine().settings().set("video.fov", fov, error)) << error;
                world.frames(1);
                const auto parts = rifleParts(world);
                ASSERT_EQ(parts.size(), framed.size());
                for (std::size_t i = 0; i < parts.size(); ++i) {
                    const ScreenRect &now = parts[i].second, &was = framed[i].second;
                    EXPECT_LT(glm::length(now.min - was.min) + glm::length(now.max - was.max), 2.0f)
                        << parts[i].first << " moved from " << was.min.x << "," << was.min.y << " .. " << was.max.x << "," << was.max.y
                        << " to " << now.min.x << "," << now.min.y << " .. " << now.max.x << "," << now.max.y;
                }
            }
        }
        {
            // The messages that come and go in play, up at once as they may be: the card with
            // the first lesson at the start, a kill while a predator is near. Each covers the
            // controls it lies over for as long as it shows, touches or not.
            SCOPED_TRACE("with the card, the lesson and the banners");
            world.get<Text>("Hunter/HUD/KillBanner/Text").text = "ELEPHANT DOWN  143 m";
            world.get<Text>("Hunter/HUD/ThreatBanner/Text").text = "AN ELEPHANT IS NEAR";
            std::vector<std::pair<GameObject*, bool>> messages;
            for (const char* name : {"Briefing", "Lesson", "KillBanner", "ThreatBanner"}) {
                GameObject& m = world.object(std::string("Hunter/HUD/") + name);
                messages.emplace_back(&m, m.activeSelf());
                m.setActive(true);
            }
            for (const std::string& words : lessons) {
                SCOPED_TRACE(words);
                lesson.text = words;
                checkShown(world, size);
            }
            // The card shares the screen with whichever of the others comes up while it shows.
            for (auto& [m, was] : messages)
                if (m != messages[0].first)
                    EXPECT_FALSE(overlap(rectOf(*messages[0].first), rectOf(*m))) << "the card overlaps " << m->path();
            // A kill may meet a bonus objective and earn an achievement at once, near a
            // predator, in a lesson: those two banners keep off the others and each other.
            world.get<Text>("Hunter/HUD/BonusBanner/Text").text = "BONUS MET\nA HIT FROM 100 m OR MORE";
            for (const char* name : {"BonusBanner", "AchievementNotice/Banner"}) {
                GameObject& m = world.object(std::string("Hunter/HUD/") + name);
                m.setActive(true);
                world.frames(1);
                checkShown(world, size);
                for (auto& [other, was] : messages)
                    if (other != messages[0].first) EXPECT_FALSE(overlap(rectOf(m), rectOf(*other))) << m.path() << " overlaps " << other->path();
                messages.emplace_back(&m, false);
            }
            EXPECT_FALSE(overlap(rectOf(*messages[messages.size() - 2].first), rectOf(*messages.back().first)))
                << "the bonus banner overlaps the achievement notice";
            for (auto& [m, was] : messages) m->setActive(was);
        }
        {
            // The notice of an earned achievement, each of them, with its words in the language.
            GameObject& banner = world.object("Hunter/HUD/AchievementNotice/Banner");
            for (const Achievement& a : achievements()) {
                SCOPED_TRACE(std::string(a.name));
                world.get<Text>("Hunter/HUD/AchievementNotice/Banner/Face/Name").text = std::string(a.name);
                world.get<Text>("Hunter/HUD/AchievementNotice/Banner/Face/What").text = std::string(a.what);
                banner.setActive(true);
                checkShown(world, size);
            }
            banner.setActive(false);
        }
        {
            SCOPED_TRACE("paused, with the settings screen");
            world.object("Hunter/HUD/PausePanel").setActive(true);
            world.object("Hunter/HUD/SettingsLayer/SettingsPanel").setActive(true);
            world.frames(1);
            checkShown(world, size, true);
            // The settings screen hides the pause panel under it: solid, over all its buttons.
            GameObject& settings = world.object("Hunter/HUD/SettingsLayer/SettingsPanel");
            EXPECT_EQ(settings.getComponent<Image>()->color.a, 1.0f);
            const ScreenRect over = rectOf(settings);
            for (auto& owned : world.scene().objects())
                if (shown(*owned) && isControl(*owned) && inside(*owned, world.object("Hunter/HUD/PausePanel"))) {
                    const ScreenRect r = rectOf(*owned);
                    EXPECT_TRUE(over.contains(r.min) && over.contains(r.max)) << owned->path() << " shows beside the settings screen";
                }
            world.object("Hunter/HUD/SettingsLayer/SettingsPanel").setActive(false);
            world.object("Hunter/HUD/PausePanel").setActive(false);
            world.frames(1);
        }
        // Scoped: the lens is a circle; no HUD widget that draws may reach into it, upright or
        // across.
        Input& input = world.engine().input();
        const vec2 scope = rectOf(world.object("Hunter/HUD/ScopeButton")).center();
        input.pointerDown(5, scope);
        world.frames(60);
        ASSERT_TRUE(world.object("Hunter/HUD/ScopeOverlay").activeSelf()) << "the rifle is in its scope state";
        GameObject& lens = world.object("Hunter/HUD/ScopeOverlay/Lens");
        ScreenRect l = rectOf(lens);
        const vec2 centre = l.center();
        const float radius = l.size().x * 0.5f;
        for (auto& owned : world.object("Hunter/HUD").children()) {
            GameObject& o = *owned;
            // The hit marker flashes on the reticle itself, as part of the aim; the marks of a
            // warned predator show on their ring only while it is near, as the warning does.
            if (!shown(o) || o.name == "ScopeOverlay" || o.name == "LookPanel" || o.name == "HitMarker" || o.name == "SettingsLayer" ||
                o.name == "ThreatMarks")
                continue;
            ScreenRect r = rectOf(o);
            vec2 nearest = glm::clamp(centre, r.min, r.max);
            EXPECT_GT(glm::length(nearest - centre), radius) << o.path() << " covers the lens";
        }
        input.pointerUp(5, scope);
        world.frames(60);
    }
}

// Every level's card with its own words and pictures, the pause panel that repeats them, and
// the warning pictures of its predators' zones (which show later, once the card has gone).
TEST_P(Layout, EveryLevelsBriefingAndWarningsAtEverySize) {
    for (const LevelInfo& info : levels()) {
        SCOPED_TRACE(info.playScene);
        test::World world;
        speak(world);
        world.loadShipped(info.playScene);
        for (float textSize : kTextSizes)
        for (const Size& size : kSizes) {
            SCOPED_TRACE(size.name);
            SCOPED_TRACE("text size " + std::to_string(int(textSize * 100)) + "%");
            setTextSize(world, textSize);
            size.apply(world);
            world.frames(1);
            ASSERT_TRUE(world.object("Hunter/HUD/Briefing").activeSelf());
            checkShown(world, size);
            GameObject& pause = world.object("Hunter/HUD/PausePanel");
            pause.setActive(true);
            world.frames(1);
            // Every button of the pause panel can be pressed (a level's own NEXT LEVEL beside
            // the rest, not over SETTINGS).
            const std::vector<GameObject*> inPlay = checkShown(world, size, true);
            for (auto& owned : world.scene().objects())
                if (shown(*owned) && isControl(*owned) && inside(*owned, pause))
                    EXPECT_NE(std::find(inPlay.begin(), inPlay.end(), owned.get()), inPlay.end())
                        << owned->path() << " cannot be pressed on the pause panel";
            pause.setActive(false);
            std::vector<GameObject*> warnings;
            for (auto* zone : world.scene().allComponentsOf<LionSoundOnTrigger>())
                if (zone->LionWarningImage) warnings.push_back(&zone->LionWarningImage->object());
            for (auto* zone : world.scene().allComponentsOf<WolfTriggerWarning>())
                if (zone->WolfWarningImage) warnings.push_back(&zone->WolfWarningImage->object());
            GameObject& card = world.object("Hunter/HUD/Briefing");
            card.setActive(false);
            for (GameObject* warning : warnings) {
                SCOPED_TRACE(warning->path());
                warning->setActive(true);
                checkShown(world, size);
                warning->setActive(false);
            }
            card.setActive(true);
        }
    }
}

// A free hunt's card (its own words) and its result, in the worlds with the longest names.
TEST_P(Layout, AFreeHuntsCardAndResultAtEverySize) {
    for (const char* id : {"11", "13"}) {
        SCOPED_TRACE(id);
        test::World world;
        speak(world);
        world.engine().prefs().setInt(kFreeHuntKey, catalogueIndexOf(id) + 1);
        world.loadShipped(level(id).playScene);
        for (float textSize : kTextSizes)
        for (const Size& size : kSizes) {
            SCOPED_TRACE(size.name);
            SCOPED_TRACE("text size " + std::to_string(int(textSize * 100)) + "%");
            setTextSize(world, textSize);
            size.apply(world);
            world.frames(1);
            ASSERT_TRUE(world.object("Hunter/HUD/Briefing").activeSelf());
            checkShown(world, size);
            GameObject& result = world.object("Hunter/HUD/FreeHuntResult");
            world.get<Text>("Hunter/HUD/FreeHuntResult/Text").text = "FREE HUNT OVER\nSCORE 12345\nA NEW BEST!";
            result.setActive(true);
            world.frames(1);
            checkShown(world, size, true);
            result.setActive(false);
        }
    }
}

TEST_P(Layout, MenusAndPanelsAtEverySize) {
    test::World world;
    speak(world);
    world.loadShipped("Main Menu");
    for (float textSize : kTextSizes)
    for (const Size& size : kSizes) {
        SCOPED_TRACE(size.name);
        SCOPED_TRACE("text size " + std::to_string(int(textSize * 100)) + "%");
        setTextSize(world, textSize);
        size.apply(world);
        world.frames(2);
        checkShown(world, size);
        // The menu's panels and badges lie side by side, none over another (the cash over a
        // chapter's panel hides both).
        std::vector<GameObject*> panels;
        for (GameObject* o : world.object("Canvas").children())
            if (auto* image = o->getComponent<Image>(); shown(*o) && image && image->enabled() && image->color.a > 0) panels.push_back(o);
        for (std::size_t i = 0; i < panels.size(); ++i)
            for (std::size_t k = i + 1; k < panels.size(); ++k)
                EXPECT_FALSE(overlap(rectOf(*panels[i]), rectOf(*panels[k]))) << panels[i]->path() << " overlaps " << panels[k]->path();
        world.object("SettingsCanvas/SettingsPanel").setActive(true);
        world.frames(2);
        SCOPED_TRACE("settings screen");
        checkShown(world, size, true);
        world.object("SettingsCanvas/SettingsPanel").setActive(false);
        // The gun shop on each of its rifles, the records page and the free hunt's starter.
        world.object("ShopCanvas/GunShop").setActive(true);
        for (const char* tab : {"Tab0", "Tab1", "Tab2", "Tab3"}) {
            SCOPED_TRACE(std::string("gun shop ") + tab);
            invokeBindings(world.engine(), world.get<Button>(std::string("ShopCanvas/GunShop/") + tab).onClick);
            world.frames(2);
            checkShown(world, size, true);
        }
        world.object("ShopCanvas/GunShop").setActive(false);
        for (const char* page : {"RecordsCanvas/Records", "RecordsCanvas/FreeHunt"}) {
            SCOPED_TRACE(page);
            world.object(page).setActive(true);
            world.frames(2);
            checkShown(world, size, true);
            world.object(page).setActive(false);
        }
    }
    // Turned back to landscape, the panels take their landscape places again.
    kSizes[2].apply(world);
    world.frames(2);
    const ScreenRect portrait = rectOf(world.object("Canvas/LevelSelect"));
    world.engine().input().setScreenSize(vec2(1280, 720));
    world.frames(2);
    const ScreenRect landscape = rectOf(world.object("Canvas/LevelSelect"));
    EXPECT_NE(portrait.min.y, landscape.min.y);
    EXPECT_FLOAT_EQ(landscape.min.x, 40);
    EXPECT_FLOAT_EQ(landscape.min.y, 100);
    checkShown(world, kSizes[0]);
}

// English, and German (whose words run longest), Spanish and French.
INSTANTIATE_TEST_SUITE_P(EveryLanguage, Layout, ::testing::Values("en", "de", "es", "fr"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
}  // namespace ws
