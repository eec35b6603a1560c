/*
 * Chooses which footstep clip the hunter's audio source plays and mutes it in slow motion. Awake
 * settles the dry ground and remembers the source's volume; update then compares the wanted ground
 * with the current one and calls use when they differ. Whether the loop is playing is left as it
 * was found.
 */
#include "animals/footing.h"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/audio/audio.h"
#include "engine/content/json_reader.h"
#include "engine/core/engine.h"
#include "engine/core/reflect.h"
#include "engine/world/water.h"

namespace ws {

void Footing::describe(Describe<Footing>& d) { d.field("ground", &Footing::ground).field("current", &Footing::current); }

std::string groundOf(Engine& engine, const std::string& sceneName) {
    const auto file = engine.config().contentDir / "grounds.json";
    std::ifstream in(file);
    // A missing table or level falls back quietly, while a malformed one is logged too.
    if (!in) return "grass";
    std::stringstream text;
    text << in.rdbuf();
    nlohmann::json table;
    std::string error;
    if (!parseContentJson(text.str(), table, error)) {
        engine.log().line(file.string() + ": " + error + " (footsteps sound of grass)");
        return "grass";
    }
    if (!table.is_object() || !table.contains(sceneName)) return "grass";
    const auto& g = table.at(sceneName);
    if (!g.is_string() || g.get<std::string>().empty()) {
        engine.log().line(file.string() + ": " + sceneName + ": expected the name of a ground (footsteps sound of grass)");
        return "grass";
    }
    return g.get<std::string>();
}

void Footing::awake() {
    steps_ = object().getComponent<AudioSource>();
    land_ = ground.empty() ? groundOf(engine(), scene().name()) : ground;
    if (AudioSource* s = steps_.get()) volume_ = s->volume;
    water_ = scene().allComponentsOf<Water>();
    // Asks for the water clip now if the level has water, so the first step into it need not wait.
    if (auto* audio = engine().subsystem<Audio>(); audio && !water_.empty()) audio->clip("footstep_water");
    use(land_);
}

// Renders the recipe now, as the level starts, not at the first step.
void Footing::use(const std::string& g) {
    // Set before the early returns, so a clip that cannot be had is not asked for again in each
    // update.
    current = g;
    AudioSource* s = steps_.get();
    if (!s) return;
    const std::string clip = "footstep_" + g;
    auto* audio = engine().subsystem<Audio>();
    if (audio && !audio->clip(clip)) return;  // logged there; the old steps stay
    if (s->clip == clip) return;
    const bool playing = s->isPlaying();
    s->clip = clip;
    if (playing) s->play();
}

void Footing::update() {
    AudioSource* s = steps_.get();
    if (!s) return;
    // The touch's slow motion is the predator's moment: no footfalls under it.
    const float scale = engine().timeScale();
    // A scale of 0, a full stop, does not count as slow motion; 0.2 does.
    const bool hush = scale > 0 && scale < 1;
    if (hush != hushed_) {
        hushed_ = hush;
        s->volume = hush ? 0.0f : volume_;
    }
    const vec3 feet = transform().position();
    bool wading = false;
    for (Water* w : water_)
        if (w->covers(feet.x, feet.z) && w->level() > feet.y + 0.05f) wading = true;
    static const std::string kWater = "water";
    const std::string& want = wading ? kWater : land_;
    if (want != current) use(want);
}

void registerFooting(Registry& registry) { registry.add<Footing>("Footing"); }

}  // namespace ws
