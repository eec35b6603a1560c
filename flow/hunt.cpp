#include "flow/hunt.h"

#include <algorithm>
#include <cmath>
#include <set>

#include <fmt/format.h>

#include "engine/core/engine.h"
#include "engine/core/format.h"
#include "engine/anim/animation.h"
#include "engine/physics/colliders.h"
#include "engine/render/render.h"
#include "flow/countdown.h"
#include "flow/kill_counter.h"
#include "hunter/buttons.h"
#include "hunter/health.h"
#include "hunter/health_bar.h"
#include "hunter/shot.h"
#include "hunter/species.h"
#include "hunter/studio.h"
#include "progress/briefings.h"
#include "progress/levels.h"
#include "engine/ui/catalogue.h"

namespace ws {

namespace {

// An empty reference is simply passed over, so a scene may leave out parts of the display.
// Comparing with activeSelf first lets callers ask every frame without switching anything that
// already stands right.
void setActive(Ref<GameObject>& o, bool on) {
    if (o && o->activeSelf() != on) o->setActive(on);
}

// Writes only when the words differ, and does nothing for a label the scene does not have.
void setText(Ref<Text>& t, const std::string& text) {
    if (t && t->text != text) t->text = text;
}

// Whole seconds, as the countdown on the HUD counts them: "TIME 150 s" on the card is the
// 150 the player then watches run down.
std::string clockText(float seconds) { return formatWhole(std::max(0.0f, seconds)) + " s"; }

}  // namespace

void HuntParts::find(Scene& scene) {
    if (GameObject* kco = scene.find("KCO"))
        for (auto& c : kco->components())
            if (auto* s = dynamic_cast<ScoreScript*>(c.get())) counter = s;
    auto clocks = scene.allComponentsOf<Countdown>();
    if (!clocks.empty()) clock = clocks.front();
    auto guns = scene.allComponentsOf<GunHit>();
    if (!guns.empty()) gun = guns.front();
}

Quarry quarryOf(Scene& scene, const GunHit* gun) {
    std::set<std::string> kinds;
    for (EnemyScript* animal : scene.allComponentsOf<EnemyScript>()) {
        if (animal->classInfo().name != "EnemyScript") continue;  // its look-alikes take no shots
        if (gun && !gun->accepts(animal->object().tag)) continue;
        kinds.insert(speciesOf(animal->object()));
    }
    Quarry q;
    q.counterCaption = kinds.size() == 1 ? upper(pluralOf(*kinds.begin())) : N_("ANIMALS");
    for (const std::string& k : kinds) q.kinds += (q.kinds.empty() ? "" : ", ") + k;
    q.list.assign(kinds.begin(), kinds.end());
    return q;
}

// --- briefing ---------------------------------------------------------------------------

void HuntBriefing::describe(Describe<HuntBriefing>& d) {
    d.field("card", &HuntBriefing::card)
        .field("title", &HuntBriefing::title)
        .field("quarry", &HuntBriefing::quarry)
        .field("clock", &HuntBriefing::clock)
        .field("danger", &HuntBriefing::danger)
        .field("pauseText", &HuntBriefing::pauseText)
        .field("counterCaption", &HuntBriefing::counterCaption)
        .field("counterTarget", &HuntBriefing::counterTarget)
        .field("pictures", &HuntBriefing::pictures)
        .field("pausePictures", &HuntBriefing::pausePictures)
        .field("showSeconds", &HuntBriefing::showSeconds);
}

void HuntBriefing::start() {
    HuntParts parts;
    parts.find(scene());
    if (!parts.counter) {
        setActive(card, false);
        return;
    }
    const LevelInfo& info = parts.counter->levelInfo();
    const Briefing words = briefing(info.id);
    const Quarry q = quarryOf(scene(), parts.gun.get());
    const int target = info.killTarget;
    const std::string hunt = fmt::format(NP_("HUNT {}  {}", "HUNT {}  {}"), target, q.kinds.empty() ? std::string(N_("animals")) : q.kinds);
    const std::string time = parts.clock ? fmt::format(N_("TIME {}"), clockText(parts.clock->startingTime)) : "";
    const std::string head = fmt::format(N_("LEVEL {}  {}"), info.id, upper(std::string(words.title)));
    setText(title, head);
    setText(quarry, hunt);
    setText(clock, time);
    setText(danger, std::string(words.danger));
    setText(pauseText, head + "\n" + hunt + "\n" + time + (words.danger.empty() ? "" : "\n" + std::string(words.danger)));
    setText(counterCaption, q.counterCaption);
    setText(counterTarget, fmt::format("/ {}", target));
    drawPortraits(q.list);
    setActive(card, true);
    hideAt_ = engine().unscaledTime() + showSeconds;
}

// Each kind hunted sits for a small camera of its own, far below the world, that draws it
// into a texture for its slot on the card: the player sees what to look for, not only a word.
void HuntBriefing::drawPortraits(const std::vector<std::string>& kinds) {
    if (!pictures) return;
    if (pausePictures)
        for (GameObject* slot : pausePictures->children()) slot->setActive(false);
    const auto& slots = pictures->children();
    const std::size_t shown = std::min(kinds.size(), slots.size());
    constexpr float kSpacing = 150;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        GameObject* slot = slots[i];
        auto* raw = slot->getComponent<RawImage>();
        auto* rect = slot->getComponent<RectTransform>();
        if (i >= shown || !raw) {
            slot->setActive(false);
            continue;
        }
        const std::string& kind = kinds[i];
        raw->texture = "portrait:" + kind;
        if (rect) rect->position.x = (float(i) - float(shown - 1) / 2) * kSpacing;
        slot->setActive(true);
        showOnPausePanel(i, raw->texture);
        // Framed by the size of the animal as the level has it.
        vec3 size(1, 1, 2), centre(0, 0.5f, 0);
        for (EnemyScript* animal : scene().allComponentsOf<EnemyScript>())
            if (speciesOf(animal->object()) == kind)
                if (auto* box = animal->object().getComponent<BoxCollider>()) {
                    size = box->size, centre = box->center();
                    break;
                }
        StudioShot shot = threeQuarterShot(vec3(40.0f * float(i), -3000, 0), centre, size, 1.7f);
        shot.name = "Portrait " + kind;
        shot.model = kind;
        shot.texture = raw->texture;
        const Studio studio = buildStudio(scene(), shot);
        portraitCameras_.push_back(studio.camera);
        portraitSitters_.push_back(studio.sitter);
    }
}

void HuntBriefing::picture(const std::vector<std::string>& kinds) {
    for (Ref<GameObject>& sitter : portraitSitters_)
        if (sitter) scene().destroy(*sitter);
    portraitSitters_.clear();
    portraitCameras_.clear();
    drawPortraits(kinds);
}

// The pause panel repeats the card, pictures too: a paused player checks what to look for.
void HuntBriefing::showOnPausePanel(std::size_t index, const std::string& texture) {
    // The pause panel may have fewer slots than the card; a picture without a slot there is left
    // out.
    if (!pausePictures || index >= pausePictures->children().size()) return;
    GameObject* slot = pausePictures->children()[index];
    auto* raw = slot->getComponent<RawImage>();
    if (!raw) return;
    raw->texture = texture;
    slot->setActive(true);
}

void HuntBriefing::update() {
    // Real time: a pause or an attack's slow motion must not keep the card up. The pause panel
    // repeats the card in its own place, so the card steps aside while it is open.
    const bool paused = pauseText && pauseText->object().activeInHierarchy();
    // hideAt_ is a fixed moment: a card raised at 10 s for 4 s comes down at 14 s. Time spent
    // paused counts too, so after a long pause the card does not come back.
    if (card) setActive(card, engine().unscaledTime() < hideAt_ && !paused);
    // The portraits cost a drawing each only while the card or the pause panel shows them.
    const bool shown = (card && card->activeInHierarchy()) || (pausePictures && pausePictures->activeInHierarchy());
    // Visibility is read after the card was switched above, so the cameras follow within the same
    // frame.
    for (Ref<Camera>& c : portraitCameras_)
        if (c && c->enabled() != shown) c->setEnabled(shown);
}

// --- shot feedback and figures -------------------------------------------------------------

void HuntFeedback::describe(Describe<HuntFeedback>& d) {
    d.field("hitMarker", &HuntFeedback::hitMarker)
        .field("killBanner", &HuntFeedback::killBanner)
        .field("killText", &HuntFeedback::killText)
        .field("dustPuff", &HuntFeedback::dustPuff)
        .field("bloodBurst", &HuntFeedback::bloodBurst)
        .field("scopeBar", &HuntFeedback::scopeBar)
        .field("scopeBarFill", &HuntFeedback::scopeBarFill)
        .field("scopeBarLabel", &HuntFeedback::scopeBarLabel)
        .field("scopeOverlay", &HuntFeedback::scopeOverlay)
        .field("hitMarkerSeconds", &HuntFeedback::hitMarkerSeconds)
        .field("killBannerSeconds", &HuntFeedback::killBannerSeconds)
        .field("effectSeconds", &HuntFeedback::effectSeconds)
        .field("shots", &HuntFeedback::shots)
        .field("hits", &HuntFeedback::hits)
        .field("kills", &HuntFeedback::kills)
        .field("cleanKills", &HuntFeedback::cleanKills)
        .field("longestShot", &HuntFeedback::longestShot)
        .field("won", &HuntFeedback::won)
        .field("stars", &HuntFeedback::stars);
}

void HuntFeedback::start() {
    // The gun may not be there yet; update looks again until it is.
    parts_.find(scene());
    setActive(hitMarker, false);
    setActive(killBanner, false);
    setActive(scopeBar, false);
    // Taken before placeScopeBar first moves the bar, since every later position is measured from
    // here.
    if (auto* rect = scopeBar ? scopeBar->getComponent<RectTransform>() : nullptr) scopeBarHome_ = rect->position;
}

void HuntFeedback::lateUpdate() {
    placeScopeBar();
    handOverWin();
}

void HuntFeedback::placeScopeBar() {
    // Over the animal in the lens, after the cameras moved this frame, like the floating bars;
    // back at the lens's foot while the animal is out of the lens or hidden.
    if (!scopeBar || !scopeBar->activeInHierarchy()) return;
    auto* rect = scopeBar->getComponent<RectTransform>();
    GameObject* animal = wounded_.get();
    Camera* screen = screenCamera(engine());
    if (!rect || !animal || !screen) return;
    vec2 position = scopeBarHome_;
    const Lens lens = shownLens(engine(), *screen);
    vec3 top = animal->transform.position() + vec3(0, 1.5f, 0);
    auto* health = static_cast<EnemyScript*>(animal->getComponentNamed("EnemyScript"));
    if (HealthBar* floating = health && health->slider ? health->slider->object().getComponent<HealthBar>() : nullptr)
        top = animal->transform.position() + floating->offset;
    if (lens.camera) {
        Canvas* canvas = rect->canvas();
        const float scale = canvas ? canvas->scaleFactor() : 1.0f;
        rect->position = scopeBarHome_;  // measured from home, whatever it showed last frame
        const ScreenRect home = rect->screenRect();
        // The frame's lower edge, not the label above it, is what must clear the animal.
        float below = home.size().y * 0.5f;
        if (scopeBarFill)
            if (auto* frame = scopeBarFill->object().parent() ? scopeBarFill->object().parent()->getComponent<RectTransform>() : nullptr)
                below = home.center().y - frame->screenRect().min.y;
        if (auto at = barOver(*lens.camera, lens.rect, lens.round, top, below)) position = scopeBarHome_ + (*at - home.center()) / scale;
    }
    rect->position = position;
}

void HuntFeedback::update() {
    if (!parts_.gun) parts_.find(scene());
    if (GunHit* gun = parts_.gun.get(); gun && gun->lastShot().serial != seenSerial_) {
        seenSerial_ = gun->lastShot().serial;
        onShot();
    }
    const double now = engine().unscaledTime();
    if (hitMarker && hitMarker->activeSelf() && now >= hitMarkerUntil_) hitMarker->setActive(false);
    // A pause ends the kill's message: the pause panel's buttons sit where it shows.
    if (killBanner && killBanner->activeSelf() && (now >= bannerUntil_ || engine().timeScale() == 0)) killBanner->setActive(false);
    showScopeBar();
    if (!won && parts_.counter && parts_.counter->kills >= parts_.counter->killTarget()) claimWin();
}

void HuntFeedback::onShot() {
    const ShotReport& shot = parts_.gun->lastShot();
    shots += 1;
    const double now = engine().unscaledTime();
    const quat alongNormal = lookRotation(shot.normal, vec3(0, 1, 0));
    if (!shot.damaged) {
        if (shot.struck && dustPuff) scene().destroy(scene().instantiate(*dustPuff, shot.point, alongNormal), effectSeconds);
        return;
    }
    hits += 1;
    longestShot = std::max(longestShot, shot.distance);
    if (bloodBurst) scene().destroy(scene().instantiate(*bloodBurst, shot.point, alongNormal), effectSeconds);
    setActive(hitMarker, true);
    hitMarkerUntil_ = now + hitMarkerSeconds;
    if (GameObject* animal = shot.animal.get()) {
        wounded_ = animal;
        if (auto* health = static_cast<EnemyScript*>(animal->getComponentNamed("EnemyScript")))
            woundedFullHealth_ = std::max(1.0f, health->slider ? health->slider->maxValue : health->health + 1);
        if (shot.killed) {
            kills += 1;
            if (isVital(shot.zone)) cleanKills += 1;
            wounded_ = nullptr;
            if (killText) killText->text = fmt::format(N_("{} DOWN  {} m"), upper(speciesOf(*animal)), int(std::lround(shot.distance)));
            setActive(killBanner, true);
            bannerUntil_ = now + killBannerSeconds;
        }
    }
}

void HuntFeedback::showScopeBar() {
    // The floating bars sit under the scope's shade, so the scope shows the wounded one itself.
    const bool scoped = scopeOverlay && scopeOverlay->activeInHierarchy();
    GameObject* animal = wounded_.get();
    auto* health = animal ? static_cast<EnemyScript*>(animal->getComponentNamed("EnemyScript")) : nullptr;
    const bool show = scoped && health && health->health > 0;
    setActive(scopeBar, show);
    if (!show) return;
    if (scopeBarFill) scopeBarFill->fillAmount = std::clamp(health->health / woundedFullHealth_, 0.0f, 1.0f);
    if (scopeBarLabel) {
        // Rebuilt only when the words change, so a steady frame makes no new text.
        const int left = int(std::ceil(health->health));
        if (left != lastLabelHealth_ || animal != lastLabelAnimal_) {
            lastLabelHealth_ = left;
            lastLabelAnimal_ = animal;
            const std::string name = upper(speciesOf(*animal));
            // Two patterns rather than one with a plural: a plural pattern would give the
            // animal's name the plural form for the number of hits as well.
            scopeBarLabel->text = left == 1 ? fmt::format(N_("{}  1 HIT LEFT"), name) : fmt::format(N_("{}  {} HITS LEFT"), name, left);
        }
    }
}

void HuntFeedback::claimWin() {
    won = true;
    HuntFigures& f = figures_;
    f.shots = shots;
    f.hits = hits;
    f.cleanKills = cleanKills;
    f.longestShot = int(std::lround(longestShot));
    if (Countdown* clock = parts_.clock.get()) {
        f.timeLeft = int(std::lround(std::max(0.0f, clock->currentTime)));
        f.timeLimit = int(std::lround(clock->startingTime));
    }
    // From the whole seconds the screen shows, so its lines agree with its stars.
    f.stars = starsFor(f);
    stars = f.stars;
}

void HuntFeedback::handOverWin() {
    // After the sequences of this frame: the level's completion asks for its screen in one.
    if (!won || handedOver_ || !parts_.counter) return;
    const LevelInfo& level = parts_.counter->levelInfo();
    if (engine().requestedScene() != level.levelComplete) return;
    handedOver_ = true;
    const HuntFigures& f = figures_;
    recordHunt(engine().prefs(), level.id, f);
    log(fmt::format("hunt won: {} shots, {} hits, {} clean kills, longest {} m, {} s of {} left, {} stars", f.shots, f.hits,
                    f.cleanKills, f.longestShot, f.timeLeft, f.timeLimit, f.stars));
}

// --- the first level's lessons -------------------------------------------------------------

namespace {

constexpr int kLessonCount = 5;

// The first key, or pad button, the action is bound to now, as the settings screen names it.
std::string boundKey(const ActionMap& actions, std::string_view action, bool pad) {
    const ActionId id = actions.find(action);
    if (id == kNoAction) return "?";
    const ActionBinding& b = actions.binding(id);
    if (pad) return b.pads.empty() ? std::string("?") : std::string(ActionMap::padShortName(b.pads.front()));
    return b.keys.empty() ? std::string("?") : std::string(keyName(b.keys.front()));
}

}  // namespace

std::string FirstHuntHints::lesson(int step, Device device, const ActionMap& actions) {
    const auto key = [&](std::string_view action) { return boundKey(actions, action, false); };
    const auto pad = [&](std::string_view action) { return boundKey(actions, action, true); };
    switch (device) {
        case Device::Touch: {
            constexpr const char* kTouch[] = {N_("WALK: drag the stick on the left"), N_("LOOK: drag on the right of the screen"),
                                              N_("AIM: hold SCOPE; the ZOOM slider magnifies"), N_("SHOOT: hold FIRE with the red dot on an animal"),
                                              N_("RELOAD: hold RELOAD when the rounds run out")};
            return kTouch[step];
        }
        case Device::Pad:
            switch (step) {
                case 0: return N_("WALK: push the left stick");
                case 1: return N_("LOOK: push the right stick");
                case 2: return fmt::format(N_("AIM: hold {} to look through the scope"), pad("Scope"));
                case 3: return fmt::format(N_("SHOOT: hold {} with the red dot on an animal"), pad("Fire"));
                default: return fmt::format(N_("RELOAD: press {} when the rounds run out"), pad("Reload"));
            }
        case Device::CapturedMouse:
            switch (step) {
                case 0: return N_("WALK: press W A S D");
                case 1: return N_("LOOK: move the mouse");
                case 2: return N_("AIM: hold the right button; the wheel zooms");
                case 3: return N_("SHOOT: click with the red dot on an animal");
                default: return fmt::format(N_("RELOAD: press {} when the rounds run out"), key("Reload"));
            }
        case Device::Keyboard:
            switch (step) {
                case 0: return N_("WALK: press W A S D, or drag the stick on the left");
                case 1: return N_("LOOK: click the view for mouse look, or arrow keys");
                case 2: return fmt::format(N_("AIM: hold SCOPE ({}) to look through the scope"), key("Scope"));
                case 3: return fmt::format(N_("SHOOT: hold FIRE ({}) with the red dot on an animal"), key("Fire"));
                default: return fmt::format(N_("RELOAD: hold RELOAD ({}) when the rounds run out"), key("Reload"));
            }
    }
    return {};
}

void FirstHuntHints::noticeDevice() {
    // The device used last: a touch, the captured mouse, a pad's buttons or sticks, or keys.
    const Input& in = engine().input();
    if (in.touchCount() > 0) device_ = Device::Touch;
    else if (in.pointerCaptured()) device_ = Device::CapturedMouse;
    else if (std::abs(in.axis("Horizontal")) + std::abs(in.axis("Vertical")) + std::abs(in.axis("LookX")) + std::abs(in.axis("LookY")) > 0.3f)
        device_ = Device::Pad;
    else {
        for (int b = 0; b < int(PadButton::Count); ++b)
            if (in.padButton(PadButton(b))) device_ = Device::Pad;
        for (int k = 1; k < int(Key::Count); ++k)
            if (in.key(Key(k))) device_ = Device::Keyboard;
    }
    if (step < 0 || step >= kLessonCount) return;
    const std::uint32_t revision = engine().settings().revision();
    if (device_ == shownDevice_ && revision == shownRevision_ && step == shownStep_) return;
    shownStep_ = step;
    shownDevice_ = device_;
    shownRevision_ = revision;
    setText(text, lesson(step, device_, engine().actions()));
}

void FirstHuntHints::describe(Describe<FirstHuntHints>& d) {
    d.field("panel", &FirstHuntHints::panel)
        .field("text", &FirstHuntHints::text)
        .field("player", &FirstHuntHints::player)
        .field("fireButton", &FirstHuntHints::fireButton)
        .field("reloadButton", &FirstHuntHints::reloadButton)
        .field("scopeButton", &FirstHuntHints::scopeButton)
        .field("stepSeconds", &FirstHuntHints::stepSeconds)
        .field("force", &FirstHuntHints::force)
        .field("step", &FirstHuntHints::step);
}

void FirstHuntHints::start() {
    HuntParts parts;
    parts.find(scene());
    // Without a counter the level is unknown, so only force can start the lessons.
    const bool teach = force || (parts.counter && briefing(parts.counter->levelInfo().id).teachesBasics);
    setActive(panel, false);
    if (!teach) {
        // Marks the lessons as finished, which makes update return at once and leaves the panel
        // hidden.
        step = kLessonCount;
        return;
    }
    if (player) {
        startPosition_ = player->transform.position();
        startYaw_ = 0;
    }
    show(0);
}

void FirstHuntHints::show(int next) {
    step = next;
    shownAt_ = engine().unscaledTime();
    if (step >= kLessonCount) {
        setActive(panel, false);
        return;
    }
    setActive(panel, true);
    shownRevision_ = ~0u;  // the words are written by noticeDevice, for the device in use
    noticeDevice();
    if (player) {
        startPosition_ = player->transform.position();
        const vec3 f = player->transform.forward();
        startYaw_ = std::atan2(f.x, f.z);
    }
}

bool FirstHuntHints::done() const {
    switch (step) {
        case 0: {
            if (!player) return true;
            const vec3 moved = player->transform.position() - startPosition_;
            // Compares squares to save the root: more than 3 units from the start, height ignored.
            // Moving (2, 2) gives 8 and is not enough, (3, 1) gives 10 and is.
            return moved.x * moved.x + moved.z * moved.z > 9;
        }
        case 1: {
            if (!player) return true;
            const vec3 f = player->transform.forward();
            float turned = std::abs(std::atan2(f.x, f.z) - startYaw_);
            // Takes the short way round the circle: from 170 to -170 degrees the plain difference
            // is 340, but the turn is 20, which is still under the 30 asked for.
            if (turned > glm::pi<float>()) turned = 2 * glm::pi<float>() - turned;
            return turned > glm::radians(30.0f);
        }
        // A button that is missing is never pressed, so these lessons then end only when
        // stepSeconds runs out.
        case 2: return scopeButton && scopeButton->Pressed;
        case 3: return fireButton && fireButton->Pressed;
        case 4: return reloadButton && reloadButton->Pressed;
        default: return true;
    }
}

void FirstHuntHints::update() {
    if (step < 0 || step >= kLessonCount) return;
    noticeDevice();
    // While the game stands still (paused) the lesson gives way to the pause panel, and its
    // time waits with the game.
    const bool still = engine().timeScale() == 0;
    setActive(panel, !still);
    if (still) {
        shownAt_ += engine().unscaledDeltaTime();
        return;
    }
    // Shown at least a moment, so a player already walking still reads it.
    const double shown = engine().unscaledTime() - shownAt_;
    if ((shown > 1.5 && done()) || shown > stepSeconds) show(step + 1);
}

// --- level-complete summary ----------------------------------------------------------------

void HuntSummary::describe(Describe<HuntSummary>& d) {
    d.field("levelId", &HuntSummary::levelId).field("figures", &HuntSummary::figures).field("stars", &HuntSummary::stars);
    d.field("timeLine", &HuntSummary::timeLine).field("accuracyLine", &HuntSummary::accuracyLine).field("cleanLine", &HuntSummary::cleanLine);
    d.handler("keepStars", &HuntSummary::keepStars);
}

void HuntSummary::keepStars() {
    bool found = false;
    const HuntFigures f = lastHunt(engine().prefs(), levelId, found);
    if (found) keepBestStars(engine().prefs(), levelId, f.stars);
}

void HuntSummary::start() {
    bool found = false;
    const HuntFigures f = lastHunt(engine().prefs(), levelId, found);
    setActive(stars, found);
    // No hunt to show (the screen reached some other way): no empty panel either.
    if (auto* panel = object().getComponent<Image>()) panel->setEnabled(found);
    const StarGrades grades = gradesFor(f);
    // A line for each thing the hunt was judged on, with the stars it earned there; a level
    // without a clock has no line for it, nor a hunt saved before clean kills were counted.
    const auto reason = [](Text* line, bool shown, const std::string& words, int earned) {
        if (!line) return;
        line->object().setActive(shown);
        line->text = shown ? words : std::string();
        if (GameObject* grade = line->object().child("Grade")) paintStars(*grade, earned);
    };
    if (!found) {
        setText(figures, "");
        for (Text* line : {timeLine.get(), accuracyLine.get(), cleanLine.get()}) reason(line, false, "", 0);
        return;
    }
    setText(figures, fmt::format(N_("LONGEST SHOT {} m"), f.longestShot));
    reason(timeLine.get(), f.timeLimit > 0,
           fmt::format(N_("TIME LEFT {} OF {}"), clockText(float(f.timeLeft)), clockText(float(f.timeLimit))), grades.time);
    reason(accuracyLine.get(), true, fmt::format(N_("ACCURACY {}%  ({} OF {} SHOTS)"), f.accuracyPercent(), f.hits, f.shots),
           grades.accuracy);
    reason(cleanLine.get(), f.cleanKills >= 0, fmt::format(N_("CLEAN KILLS {} OF {} HITS"), f.cleanKills, f.hits), grades.clean);
    if (stars) paintStars(*stars, f.stars);
}

void KilledBy::describe(Describe<KilledBy>& d) { d.field("label", &KilledBy::label); }

void KilledBy::start() {
    const std::string species = speciesOfNumber(int(engine().prefs().getInt(kKilledByKey, 0)));
    if (label && !species.empty()) label->text = fmt::format(N_("KILLED BY {}"), withArticle(species == "croc" ? "crocodile" : species));
}

void registerHunt(Registry& registry) {
    registry.add<HuntBriefing>("HuntBriefing");
    registry.add<HuntFeedback>("HuntFeedback");
    registry.add<FirstHuntHints>("FirstHuntHints");
    registry.add<HuntSummary>("HuntSummary");
    registry.add<KilledBy>("KilledBy");
}

}  // namespace ws
