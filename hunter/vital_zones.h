// Where on an animal a shot struck. Every species carries its vital zones on its rig: the head
// (a sphere on the head part), the heart and the lungs (spheres in the chest, on the body part)
// and the four legs (a chain of spheres down each leg part), so the zones follow the animal as
// it grazes, looks up and runs. A ray that meets the animal's collider but none of its zones
// struck the body.
//
// What a zone does is beside the one point every accepted hit takes: a heart, lung or head shot
// kills outright, a leg hit slows the animal for the rest of its life.
#pragma once

#include <string_view>

#include "engine/core/component.h"

namespace ws {

template <class T>
class Describe;
class Registry;

enum class Zone { None, Head, Heart, Lungs, Body, Leg };
inline constexpr int kZoneCount = 6;

// "HEAD", "HEART", "LUNGS", "BODY", "LEG"; "" for None.
std::string_view zoneName(Zone zone);
// Head, heart and lungs: a shot there kills.
constexpr bool isVital(Zone zone) { return zone == Zone::Head || zone == Zone::Heart || zone == Zone::Lungs; }

class VitalZones : public Component {
public:
    static void describe(Describe<VitalZones>& d);

    // Spheres as centre and radius, in the frame of their part of the species' model.
    vec4 head{0, 0.03f, 0.1f, 0.14f};
    vec4 heart{0, -0.11f, 0.31f, 0.08f};
    vec4 lungs{0, 0.05f, 0.2f, 0.16f};
    vec2 leg{0.9f, 0.06f};  // how far each leg reaches down its part, and its thickness
    float legSlowShare = 0.6f;  // the share of its speed an animal keeps once hit in a leg

    // The zone a ray from `origin` along unit `direction` crosses, the most telling one when it
    // crosses several (heart, head, lungs, leg); Body when it crosses none, or the model has no rig.
    Zone zoneAlong(vec3 origin, vec3 direction) const;
    // What a hit in `zone` does to the animal beyond the point it took.
    void struck(Zone zone);
    bool lamed() const { return lamed_; }

private:
    bool lamed_ = false;
};

void registerVitalZones(Registry& registry);

}  // namespace ws
