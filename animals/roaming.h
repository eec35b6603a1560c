// Waypoint roaming: walks an animal through a fixed cycle of waypoints, one leg after another,
// but only while the hunter holds the fire button.
#pragma once

#include <vector>

#include "engine/core/component.h"

namespace ws {

template <class T>
class Describe;
class FixedButton;
class NavMeshAgent;

class Ways : public Component {
public:
    static constexpr float kArrivalDistance = 1;  // metres left that count as arrived

    static void describe(Describe<Ways>& d);

    std::vector<Ref<GameObject>> points;
    int destPoint = 0;  // index of the next waypoint to head for
    Ref<NavMeshAgent> agent;
    Ref<FixedButton> FireButton;

    void start() override;
    void update() override;
    void GotoNextPoint();

private:
    bool reportedIndex_ = false;
};

void registerRoaming(class Registry& registry);

}  // namespace ws
