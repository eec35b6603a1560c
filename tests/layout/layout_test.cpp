// The interface at three window sizes, checked on the widgets' rectangles: every text is at
// least 12 pixels tall, no two controls overlap, every control is on the screen, and in a
// landscape window nothing of the HUD covers the scope's lens.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/ui.h"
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

// Texts, overlaps and the screen's edges for whatever is shown now.
void checkShown(test::World& world, const Size& size) {
    std::vector<GameObject*> controls;
    for (auto& owned : world.scene().objects()) {
        GameObject& o = *owned;
        if (!shown(o)) continue;
        if (auto* text = o.getComponent<Text>(); text && !text->text.empty())
            EXPECT_GE(textPixelSize(*text), 12.0f) << o.path() << " \"" << text->text << "\"";
        // Controls a panel covers (the menu behind the settings screen) are out of play.
        GameObject* hit = widgetAt(world.scene(), rectOf(o).center());
        if (isControl(o) && hit && (hit == &o || inside(*hit, o))) controls.push_back(&o);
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
}

TEST(Layout, PlayScreenAtThreeSizes) {
    test::World world;
    world.loadShipped("1Level");
    for (const Size& size : kSizes) {
        SCOPED_TRACE(size.name);
        world.engine().input().setScreenSize(vec2(size.width, size.height));
        world.frames(2);
        checkShown(world, size);
        {
            SCOPED_TRACE("paused, with the settings screen");
            world.object("Hunter/HUD/PausePanel").setActive(true);
            world.object("Hunter/HUD/SettingsLayer/SettingsPanel").setActive(true);
            world.frames(1);
            checkShown(world, size);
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
        checkShown(world, size);
        world.object("SettingsCanvas/SettingsPanel").setActive(false);
    }
}

}  // namespace
}  // namespace ws
