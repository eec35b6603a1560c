// The interface at three window sizes, checked on the widgets' rectangles: every text is at
// least 12 pixels tall, its letters fit the control it labels and keep off the controls in
// its row, no control is covered while no panel is open, no two controls overlap
// nor lie over the rifle in the hunter's hands, every control is on the screen, and in a
// landscape window nothing of the HUD covers the scope's lens.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/ui.h"
#include "engine/core/mesh_renderer.h"
#include "engine/render/render.h"
#include "engine/render/text.h"
#include "engine/shape/library.h"
#include "tests/support/world.h"

namespace ws {
namespace {

struct Size {
    int width, height;
    const char* name;
};
constexpr Size kSizes[] = {{1280, 720, "1280x720"}, {800, 400, "800x400"}, {400, 800, "400x800 portrait"}};

bool isControl(const GameObject& o) {
    for (const char* cls : {"Button", "FixedButton", "ScopeFixedButton", "Joystick"})
        if (o.getComponent(cls)) return true;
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

// Where a label's letters land: lines centred on its rectangle's middle, each placed by the
// alignment, as the renderer draws them.
ScreenRect inkOf(const Text& text, const ScreenRect& r) {
    const FontAtlas& f = font(text.bold);
    float px = textPixelSize(text);
    float lineHeight = (f.ascent(px) + f.descent(px)) * 1.12f;
    std::string_view all = text.text;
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

// Texts, overlaps and the screen's edges for whatever is shown now; the controls in play.
// With no panel open over the rest, every shown control must be in play: one that another
// widget covers is a fault of the layout.
std::vector<GameObject*> checkShown(test::World& world, const Size& size, bool panelOpen = false) {
    std::vector<GameObject*> controls;
    for (auto& owned : world.scene().objects()) {
        GameObject& o = *owned;
        if (!shown(o)) continue;
        if (auto* text = o.getComponent<Text>(); text && !text->text.empty())
            EXPECT_GE(textPixelSize(*text), 12.0f) << o.path() << " \"" << text->text << "\"";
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
                EXPECT_FALSE(overlap(ink, otherInk)) << o->path() << " \"" << text->text << "\" overlaps " << other->path();
            inks.emplace_back(o, ink);
        }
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
    for (std::size_t i = 0; i < controls.size(); ++i) {
        ScreenRect a = rectOf(*controls[i]);
        EXPECT_TRUE(a.min.x >= -0.5f && a.min.y >= -0.5f && a.max.x <= float(size.width) + 0.5f && a.max.y <= float(size.height) + 0.5f)
            << controls[i]->path() << " leaves the screen";
        for (std::size_t k = i + 1; k < controls.size(); ++k) {
            if (inside(*controls[k], *controls[i]) || inside(*controls[i], *controls[k])) continue;
            EXPECT_FALSE(overlap(a, rectOf(*controls[k]))) << controls[i]->path() << " overlaps " << controls[k]->path();
        }
    }
    return controls;
}

TEST(Layout, PlayScreenAtThreeSizes) {
    test::World world;
    world.loadShipped("1Level");
    for (const Size& size : kSizes) {
        SCOPED_TRACE(size.name);
        world.engine().input().setScreenSize(vec2(size.width, size.height));
        world.frames(2);
        const std::vector<GameObject*> controls = checkShown(world, size);
        for (auto& [part, r] : rifleParts(world))
            for (GameObject* control : controls)
                EXPECT_FALSE(overlap(r, rectOf(*control)))
                    << control->path() << " lies over the rifle's " << part << " (" << r.min.x << "," << r.min.y << " .. " << r.max.x << ","
                    << r.max.y << ")";
        {
            SCOPED_TRACE("paused, with the settings screen");
            world.object("Hunter/HUD/PausePanel").setActive(true);
            world.object("Hunter/HUD/SettingsLayer/SettingsPanel").setActive(true);
            world.frames(1);
            checkShown(world, size, true);
            world.object("Hunter/HUD/SettingsLayer/SettingsPanel").setActive(false);
            world.object("Hunter/HUD/PausePanel").setActive(false);
            world.frames(1);
        }
        if (size.width < size.height) continue;

        // Scoped: the lens is a circle; no HUD widget that draws may reach into it.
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
            // The hit marker flashes on the reticle itself, as part of the aim.
            if (!shown(o) || o.name == "ScopeOverlay" || o.name == "LookPanel" || o.name == "HitMarker" || o.name == "SettingsLayer")
                continue;
            ScreenRect r = rectOf(o);
            vec2 nearest = glm::clamp(centre, r.min, r.max);
            EXPECT_GT(glm::length(nearest - centre), radius) << o.path() << " covers the lens";
        }
        input.pointerUp(5, scope);
        world.frames(60);
    }
}

TEST(Layout, MenusAndPanelsAtThreeSizes) {
    test::World world;
    world.loadShipped("Main Menu");
    for (const Size& size : kSizes) {
        SCOPED_TRACE(size.name);
        world.engine().input().setScreenSize(vec2(size.width, size.height));
        world.frames(2);
        checkShown(world, size);
        world.object("SettingsCanvas/SettingsPanel").setActive(true);
        world.frames(2);
        SCOPED_TRACE("settings screen");
        checkShown(world, size, true);
        world.object("SettingsCanvas/SettingsPanel").setActive(false);
    }
    // Turned back to landscape, the panels take their landscape places again.
    const ScreenRect portrait = rectOf(world.object("Canvas/LevelSelect"));
    world.engine().input().setScreenSize(vec2(1280, 720));
    world.frames(2);
    const ScreenRect landscape = rectOf(world.object("Canvas/LevelSelect"));
    EXPECT_NE(portrait.min.y, landscape.min.y);
    EXPECT_FLOAT_EQ(landscape.min.x, 40);
    EXPECT_FLOAT_EQ(landscape.min.y, 100);
    checkShown(world, kSizes[0]);
}

}  // namespace
}  // namespace ws
