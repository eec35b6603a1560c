// Every hunt adds to the player's records (progress/records.h): each shot and what it hit, the
// kills by species, the longest shot, and the time played. What they earn as achievements is
// marked by the notice that shows it (flow/achievement_notice.h), in play or on the next screen.
#pragma once

#include "engine/core/component.h"
#include "flow/hunt.h"

namespace ws {

template <class T>
class Describe;

class HuntRecords : public Component {
public:
    static void describe(Describe<HuntRecords>& d);
    float flushSeconds = 15;  // time played is written this often, and when the hunt ends

    void start() override;
    void update() override;
    void onDestroy() override;

private:
    void flushTime();
    HuntParts parts_;
    int seenSerial_ = 0;
    float unwritten_ = 0;
};

void registerHuntRecords(class Registry& registry);

}  // namespace ws
