/*
 * Follows the hunter's gun one shot at a time, tallies accepted hits by zone and, on a kill,
 * redraws the card. lateUpdate() filters the shot, showKill() writes the text and places the mark,
 * and frameSpecies() supplies the picture. The mark is computed from the sitter, eye and camera
 * that frameSpecies() sets, so that call has to come first.
 */
#include "flow/kill_card.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "engine/anim/animation.h"
#include "engine/core/engine.h"
#include "engine/core/reflect.h"
#include "engine/physics/colliders.h"
#include "engine/render/render.h"
#include "engine/ui/catalogue.h"
#include "engine/ui/ui.h"
#include "hunter/shot.h"
#include "hunter/studio.h"

namespace ws {

void KillCard::describe(Describe<KillCard>& d) {
    d.field("outline", &KillCard::outline).field("mark", &KillCard::mark).field("zoneText", &KillCard::zoneText);
    d.field("vitalKills", &KillCard::vitalKills).field("longestVitalShot", &KillCard::longestVitalShot);
    d.arrayItem("headHits", &KillCard::hitsIn, std::size_t(Zone::Head))
        .arrayItem("heartHits", &KillCard::hitsIn, std::size_t(Zone::Heart))
        .arrayItem("lungHits", &KillCard::hitsIn, std::size_t(Zone::Lungs))
        .arrayItem("bodyHits", &KillCard::hitsIn, std::size_t(Zone::Body))
        .arrayItem("legHits", &KillCard::hitsIn, std::size_t(Zone::Leg));
}

void KillCard::start() {
    auto guns = scene().allComponentsOf<GunHit>();
    if (!guns.empty()) gun_ = guns.front();
}

// After every component's per-frame work, so a shot of this frame is seen while its animal
// still stands (it is removed at the end of the frame that kills it).
void KillCard::lateUpdate() {
    const GunHit* gun = gun_.get();
    if (!gun || gun->lastShot().serial == seenSerial_) return;
    // Taken as seen before the checks below, so a miss is dealt with once and not again on the
    // next frame.
    seenSerial_ = gun->lastShot().serial;
    const ShotReport& shot = gun->lastShot();
    if (!shot.damaged || shot.zone == Zone::None) return;
    hitsIn[std::size_t(shot.zone)] += 1;
    if (!shot.killed) return;
    if (isVital(shot.zone)) {
        vitalKills += 1;
        longestVitalShot = std::max(longestVitalShot, shot.distance);
    }
    showKill();
}

void KillCard::showKill() {
    const ShotReport& shot = gun_->lastShot();
    if (Text* t = zoneText.get()) t->text = fmt::format(N_("{}  {} m"), zoneName(shot.zone), int(std::lround(shot.distance)));
    // Used when the animal is gone or has no box collider: 1 wide, 1 high and 2 long, centred half
    // a unit up.
    vec3 centre(0, 0.5f, 0), size(1, 1, 2);
    if (GameObject* animal = shot.animal.get())
        if (auto* box = animal->getComponent<BoxCollider>()) centre = box->center(), size = box->size;
    frameSpecies(shot.species, centre, size);
    // Where the shot struck, as the side camera sees it.
    GameObject* dot = mark.get();
    auto* dotRect = dot ? dot->getComponent<RectTransform>() : nullptr;
    auto* picture = outline ? outline->object().getComponent<RectTransform>() : nullptr;
    if (!dotRect || !picture || !eye_ || !sitter_ || !camera_) return;
    const vec3 seen = sitter_->transform.transformPoint(shot.pointOnAnimal) - eye_->transform.position();
    // The floor keeps the divisions below from meeting a zero or negative depth.
    const float depth = std::max(0.05f, glm::dot(seen, eye_->transform.forward()));
    const float halfHeight = std::tan(glm::radians(camera_->fieldOfView) * 0.5f) * depth;
    const float aspect = picture->size.y > 0 ? picture->size.x / picture->size.y : 1;
    // Offsets as fractions of half the picture, -1 to 1 inside it. With halfHeight 1 and a 200 by
    // 100 picture, a point 0.5 to the right gives 0.5 / (1 * 2) = 0.25, which the next line turns
    // into 25 from the centre.
    const vec2 at(glm::dot(seen, eye_->transform.right()) / (halfHeight * aspect), glm::dot(seen, eye_->transform.up()) / halfHeight);
    dotRect->position = glm::clamp(at, vec2(-1), vec2(1)) * picture->size * 0.5f;
    dot->setActive(true);
}

// One small studio far below the world holds the species last killed, seen square from its
// right side, framed by the size of its collider.
void KillCard::frameSpecies(const std::string& species, vec3 centre, vec3 size) {
    if (!outline) return;
    outline->texture = "killcard";
    // The same species again keeps its studio and the framing of its earlier kill; the new centre
    // and size are not used.
    if (framed_ == species && sitter_) return;
    // The old sitter would share the spot with the new one, since shot.at is fixed.
    if (GameObject* old = sitter_.get()) scene().destroy(*old);
    framed_ = species;
    auto* picture = outline->object().getComponent<RectTransform>();
    const float aspect = picture && picture->size.y > 0 ? picture->size.x / picture->size.y : 2;
    const float t = std::tan(glm::radians(kStudioFieldOfView) * 0.5f);
    // The eye looks along x, so the length (z) must fit the width and the height (y) the height.
    // Taking 0.6 of each and not half leaves a margin, and half of size.x allows for the flank
    // being nearer than the centre. With t 0.5, aspect 2 and a 1 by 1 by 2 box: max(1.2, 1.2) +
    // 0.5 = 1.7.
    const float distance = std::max(size.z * 0.6f / (t * aspect), size.y * 0.6f / t) + size.x * 0.5f;
    StudioShot shot;
    shot.name = "KillCard " + species;
    shot.model = species;
    shot.at = vec3(-400, -3000, 0);
    shot.target = shot.at + centre;
    shot.eye = shot.target + vec3(distance, 0, 0);
    shot.farClip = distance + size.x + 10;
    shot.lampRange = 3 * distance + 4;
    shot.background = Color(0.86f, 0.82f, 0.7f, 1);
    shot.texture = outline->texture;
    const Studio studio = buildStudio(scene(), shot);
    sitter_ = studio.sitter;
    eye_ = studio.eye;
    camera_ = studio.camera;
}

void registerKillCard(Registry& registry) { registry.add<KillCard>("KillCard"); }

}  // namespace ws
