// The hunt as the player sees it: a briefing card at the start, feedback on every shot, the
// figures of the hunt and the stars it earns, the first level's lessons and the summary on
// the level-complete screen. None of these changes how a level is won or lost.
#pragma once

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/ui/ui.h"
#include "progress/hunt_record.h"

namespace ws {

template <class T>
class Describe;
class GunHit;
class ScoreScript;
class Countdown;
class Camera;

// The level's kill counter and countdown and the hunter's shot component, found once.
struct HuntParts {
    Ref<ScoreScript> counter;
    Ref<Countdown> clock;
    Ref<GunHit> gun;
    void find(Scene& scene);
};

// What the level asks for, in words: "BOAR", "STAGS", or "ANIMALS" when several kinds count.
struct Quarry {
    std::string counterCaption;  // for the kill counter
    std::string kinds;           // "boar, stag"
    std::vector<std::string> list;  // the same, one a kind
};
Quarry quarryOf(Scene& scene, const GunHit* gun);

// Shows the briefing card for a few seconds of real time at the start (the clock runs, the
// controls work through it), fills the same words into the pause panel, and names what the
// kill counter counts.
class HuntBriefing : public Component {
public:
    static void describe(Describe<HuntBriefing>& d);
    Ref<GameObject> card;
    Ref<Text> title;
    Ref<Text> quarry;
    Ref<Text> clock;
    Ref<Text> danger;
    Ref<Text> pauseText;      // the briefing again on the pause panel
    Ref<Text> counterCaption;  // "KILLS" becomes what the level counts
    Ref<Text> counterTarget;   // "/ 2"
    Ref<GameObject> pictures;  // picture slots on the card (RawImage children), one a kind hunted
    Ref<GameObject> pausePictures;  // the same pictures on the pause panel, in a column
    float showSeconds = 4;

    void start() override;
    void update() override;
    // Pictures these kinds in place of what the level hunts (a free hunt, whose predators are gone).
    void picture(const std::vector<std::string>& kinds);

private:
    void drawPortraits(const std::vector<std::string>& kinds);
    void showOnPausePanel(std::size_t index, const std::string& texture);
    double hideAt_ = 0;
    std::vector<Ref<Camera>> portraitCameras_;
    std::vector<Ref<GameObject>> portraitSitters_;
};

// Hit marker, blood, dust, kill message and the wounded animal's bar in the scope; counts the
// hunt's figures and works out the stars once the kill target is reached. The figures are
// handed to the level-complete screen only when that screen is the outcome the level goes to
// (a predator's attack or a pause's exit may claim it first); the screen keeps the stars
// together with the unlock.
class HuntFeedback : public Component {
public:
    static void describe(Describe<HuntFeedback>& d);
    Ref<GameObject> hitMarker;
    Ref<GameObject> killBanner;
    Ref<Text> killText;
    Ref<GameObject> dustPuff;    // template, left where a miss lands
    Ref<GameObject> bloodBurst;  // template, left where a hit lands
    Ref<GameObject> scopeBar;    // the wounded animal's bar inside the scope, just above it
    Ref<Image> scopeBarFill;
    Ref<Text> scopeBarLabel;
    Ref<GameObject> scopeOverlay;
    float hitMarkerSeconds = 0.35f;
    float killBannerSeconds = 3;
    float effectSeconds = 1.5f;

    // The hunt so far; shown to the driver and the level-complete screen.
    int shots = 0;
    int hits = 0;
    int kills = 0;
    int cleanKills = 0;  // hits that killed in a vital zone
    float longestShot = 0;
    bool won = false;
    int stars = 0;

    void start() override;
    void update() override;
    void lateUpdate() override;

private:
    void onShot();
    void showScopeBar();
    void placeScopeBar();
    void claimWin();
    void handOverWin();

    HuntParts parts_;
    HuntFigures figures_;
    bool handedOver_ = false;
    int seenSerial_ = 0;
    double hitMarkerUntil_ = 0, bannerUntil_ = 0;
    Ref<GameObject> wounded_;  // the animal hit last, while it lives
    float woundedFullHealth_ = 1;
    int lastLabelHealth_ = -1;
    const GameObject* lastLabelAnimal_ = nullptr;
    vec2 scopeBarHome_{0};  // where the scope's bar waits while its animal is out of the lens
};

// The first level's lessons: one hint at a time, each until the player has done it (or a
// while has passed), in the manner of the tutorial's timed hints.
class FirstHuntHints : public Component {
public:
    static void describe(Describe<FirstHuntHints>& d);
    Ref<GameObject> panel;
    Ref<Text> text;
    Ref<GameObject> player;
    Ref<class FixedButton> fireButton;
    Ref<class FixedButton> reloadButton;
    Ref<class ScopeFixedButton> scopeButton;
    float stepSeconds = 12;  // a hint gives way to the next after this long even if not done
    bool force = false;      // teach in any level, not only in those whose briefing says so

    int step = -1;  // the hint on screen; -1 before the first, 5 when done

    void start() override;
    void update() override;

    // What the player holds: the lessons name its controls and, for keys and pads, the bound ones.
    enum class Device { Keyboard, CapturedMouse, Touch, Pad };
    // The words of lesson `step` for `device`, with the keys and pad buttons bound now.
    static std::string lesson(int step, Device device, const class ActionMap& actions);

private:
    void show(int next);
    bool done() const;
    void noticeDevice();
    Device device_ = Device::Keyboard;
    Device shownDevice_ = Device::Keyboard;
    std::uint32_t shownRevision_ = ~0u;
    int shownStep_ = -1;
    double shownAt_ = 0;
    vec3 startPosition_{0};
    float startYaw_ = 0;
};

// The level-complete screen: the figures and stars of the hunt just won, and why it earned
// them: a line for each thing it was judged on, with the stars that line earned on its
// "Grade" child (a row of star images).
class HuntSummary : public Component {
public:
    static void describe(Describe<HuntSummary>& d);
    std::string levelId;
    Ref<Text> figures;
    Ref<GameObject> stars;  // a row of star images
    Ref<Text> timeLine;
    Ref<Text> accuracyLine;
    Ref<Text> cleanLine;
    void start() override;
    // Bound to the screen's buttons beside the unlock, so the stars and the unlock of a win
    // are kept in the same save.
    void keepStars();
};

// The game-over screen's line naming the predator that struck: "KILLED BY A LION".
class KilledBy : public Component {
public:
    static void describe(Describe<KilledBy>& d);
    Ref<Text> label;
    void start() override;
};

void registerHunt(class Registry& registry);

}  // namespace ws
