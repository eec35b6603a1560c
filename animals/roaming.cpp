#include "animals/roaming.h"

#include <fmt/format.h>

#include "engine/core/engine.h"
#include "engine/nav/navigation.h"
#include "hunter/buttons.h"

namespace ws {

void Ways::describe(Describe<Ways>& d) {
    d.field("points", &Ways::points)
        .field("destPoint", &Ways::destPoint)
        .field("agent", &Ways::agent)
        .field("FireButton", &Ways::FireButton);
}

void Ways::start() { agent = object().getComponent<NavMeshAgent>(); }

void Ways::update() {
    const FixedButton* fire = FireButton.get();
    const NavMeshAgent* walker = agent.get();
    // An unknown distance (infinity) is never "arrived".
    if (fire && fire->Pressed && walker && walker->remainingDistance() <= kArrivalDistance) GotoNextPoint();
}

void Ways::GotoNextPoint() {
    const int count = int(points.size());
    if (count == 0) return;
    if (destPoint < 0 || destPoint >= count) {
        // A scene value outside the cycle: say so once and carry on from its place in the cycle.
        const int wrapped = (destPoint % count + count) % count;
        if (!reportedIndex_)
            log(fmt::format("Ways on '{}': destPoint {} is not a waypoint index (0 to {}); using {}", object().path(),
                            destPoint, count - 1, wrapped));
        reportedIndex_ = true;
        destPoint = wrapped;
    }
    // A waypoint that is gone is passed over; the next advance heads for the one after it.
    if (const GameObject* point = points[std::size_t(destPoint)].get())
        if (NavMeshAgent* walker = agent.get()) walker->setDestination(point->transform.position());
    destPoint = (destPoint + 1) % count;
}

void registerRoaming(Registry& registry) { registry.add<Ways>("Ways"); }

}  // namespace ws
