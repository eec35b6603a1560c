// A short banner the moment an achievement is earned: its picture, its name and how it was
// earned, for a few seconds of real time (it stands still behind nothing: a free hunt's result
// and a won level's screen show it too), one after the other when several come at once, with a
// chime that the sound captions name. It looks when its scene starts (an outcome screen: the
// win just claimed), after every shot of a hunt, when a free hunt ends, and whenever `Check` is
// called (a control bound to it, such as a purchase).
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/ui/ui.h"
#include "flow/hunt.h"

namespace ws {

template <class T>
class Describe;
class AudioSource;
class FreeHunt;

class AchievementNotice : public Component {
public:
    static void describe(Describe<AchievementNotice>& d);
    Ref<GameObject> banner;
    Ref<Text> nameText;
    Ref<Text> whatText;
    Ref<GameObject> pictures;  // one child an achievement, in their order; the one earned shows
    Ref<AudioSource> chime;
    float showSeconds = 4;

    // Run time, for the driver and tests: the achievement on the banner (-1: none) and how
    // many wait for their turn.
    int shown = -1;
    int waiting = 0;

    void start() override;
    void lateUpdate() override;
    void Check();

private:
    void showNext();
    HuntParts parts_;
    Ref<FreeHunt> freeHunt_;
    int seenSerial_ = 0;
    bool freeHuntOver_ = false;
    std::vector<int> queue_;
    double hideAt_ = 0;
};

void registerAchievementNotice(class Registry& registry);

}  // namespace ws
