// A level's bonus objectives in play (progress/bonus.h): their words on the briefing card and
// the pause panel with how each stands, a banner when one is met, and, when the win claims the
// level-complete screen, the met ones kept and paid in one save. The kill target, the clock and
// the outcome are the level's own; nothing here touches them.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/ui/ui.h"
#include "flow/hunt.h"
#include "progress/bonus.h"

namespace ws {

template <class T>
class Describe;

class BonusObjectives : public Component {
public:
    static void describe(Describe<BonusObjectives>& d);
    Ref<Text> cardText;    // on the briefing card, one line an objective
    Ref<Text> pauseText;  // on the pause panel, with how each stands
    Ref<GameObject> banner;
    Ref<Text> bannerText;
    float bannerSeconds = 3;
    float trophyScale = 1.25f;  // the trophy animal stands this much bigger than its kind

    // Run time, for the driver and tests.
    int met = 0;
    int failed = 0;
    int paid = 0;

    void start() override;
    void update() override;
    void lateUpdate() override;

    const BonusTracker* tracker() const { return tracker_.get(); }

private:
    struct Watched {
        Ref<GameObject> animal;
        vec3 last{0};
        float speed = 0;
    };
    void watchAnimals();
    void onShot();
    void show();

    HuntParts parts_;
    std::string levelId_;
    std::unique_ptr<BonusTracker> tracker_;
    std::vector<BonusState> shown_;
    std::vector<Watched> watched_;
    int seenSerial_ = 0;
    bool won_ = false;
    bool kept_ = false;
    double bannerUntil_ = 0;
};

// The level-complete screen's line on the objectives of the hunt just won.
class BonusSummary : public Component {
public:
    static void describe(Describe<BonusSummary>& d);
    std::string levelId;
    Ref<Text> label;
    void start() override;
};

void registerBonusObjectives(class Registry& registry);

}  // namespace ws
