// The level's countdown: counts the time limit down in scaled time, shows whole seconds,
// turns its panel red from 15 s and loads the level's time-over scene at zero.
#pragma once

#include <string_view>

#include "engine/core/component.h"
#include "engine/ui/ui.h"

namespace ws {

template <class T>
class Describe;

struct TimerRow {
    std::string_view name;
    std::string_view timeOverScene;
};

class Countdown : public Component {
public:
    explicit Countdown(const TimerRow& row) : row_(row) {}
    static void describe(Describe<Countdown>& d, const TimerRow& row);

    float currentTime = 0;
    float startingTime = 5;
    Ref<Text> TimerTXT;
    Ref<Image> TimerPanel;

    void start() override { currentTime = startingTime; }
    void update() override;

    // Stands the clock still where it is (the level has been won).
    void freeze() { frozen_ = true; }
    bool frozen() const { return frozen_; }

private:
    const TimerRow& row_;
    bool frozen_ = false;
};

void registerCountdowns(class Registry& registry);

}  // namespace ws
