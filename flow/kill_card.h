// The card a kill leaves on the kill banner: the species seen from its side, a mark where the
// shot struck, and the zone and distance ("HEART  142 m"). It also keeps the hunt's figures by
// zone, for the records.
#pragma once

#include <array>
#include <string>

#include "engine/core/component.h"
#include "hunter/vital_zones.h"

namespace ws {

template <class T>
class Describe;
class Registry;
class Camera;
class GunHit;
class RawImage;
class Text;

class KillCard : public Component {
public:
    static void describe(Describe<KillCard>& d);
    Ref<RawImage> outline;  // the species from its side, drawn by a small camera of its own
    Ref<GameObject> mark;   // a dot over `outline`, where the shot struck
    Ref<Text> zoneText;     // "HEART  142 m"

    // The hunt's shots by zone (accepted hits only) and the kills made by a vital hit.
    std::array<int, kZoneCount> hitsIn{};
    int vitalKills = 0;
    float longestVitalShot = 0;  // metres

    void start() override;
    void lateUpdate() override;

private:
    void showKill();
    void frameSpecies(const std::string& species, vec3 centre, vec3 size);

    Ref<GunHit> gun_;
    int seenSerial_ = 0;
    std::string framed_;  // the species the studio holds
    Ref<GameObject> sitter_;
    Ref<GameObject> eye_;
    Ref<Camera> camera_;
};

void registerKillCard(Registry& registry);

}  // namespace ws
