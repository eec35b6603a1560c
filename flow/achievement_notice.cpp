/*
 * Queues newly earned achievements and shows them on a banner one at a time. Check() has
 * awardAchievements() add to queue_; lateUpdate() calls it after a new shot or a finished free
 * hunt, takes down a banner whose time is up and lets showNext() put up the next. shown is -1
 * while the banner is free, and waiting mirrors the queue's length.
 */
#include "flow/achievement_notice.h"

#include <fmt/format.h>

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/core/reflect.h"
#include "flow/free_hunt.h"
#include "hunter/shot.h"
#include "progress/records.h"

namespace ws {

void AchievementNotice::describe(Describe<AchievementNotice>& d) {
    d.field("banner", &AchievementNotice::banner)
        .field("nameText", &AchievementNotice::nameText)
        .field("whatText", &AchievementNotice::whatText)
        .field("pictures", &AchievementNotice::pictures)
        .field("chime", &AchievementNotice::chime)
        .field("showSeconds", &AchievementNotice::showSeconds)
        .field("shown", &AchievementNotice::shown)
        .field("waiting", &AchievementNotice::waiting);
    d.handler("Check", &AchievementNotice::Check);
}

void AchievementNotice::start() {
    if (banner) banner->setActive(false);
    parts_.find(scene());
    // A shot already on the gun counts as seen, so only a later one causes another check.
    if (GunHit* gun = parts_.gun.get()) seenSerial_ = gun->lastShot().serial;
    auto hunts = scene().allComponentsOf<FreeHunt>();
    if (!hunts.empty()) freeHunt_ = hunts.front();
    queue_.reserve(achievements().size());
    Check();
}

void AchievementNotice::Check() {
    Prefs& prefs = engine().prefs();
    // Earlier achievements may still be queued, so the log counts from here.
    const std::size_t before = queue_.size();
    if (awardAchievements(prefs, &queue_) > 0) {
        log(fmt::format("achievements earned: {}", queue_.size() - before));
        prefs.save();
    }
    waiting = int(queue_.size());
}

void AchievementNotice::lateUpdate() {
    // After the frame's shot was counted in the records, and the free hunt's score kept.
    if (GunHit* gun = parts_.gun.get(); gun && gun->lastShot().serial != seenSerial_) {
        seenSerial_ = gun->lastShot().serial;
        Check();
    }
    if (FreeHunt* hunt = freeHunt_.get(); hunt && hunt->over != freeHuntOver_) {
        // Followed both ways, so a hunt that starts over can trigger a check at its next end.
        freeHuntOver_ = hunt->over;
        if (freeHuntOver_) Check();
    }
    const double now = engine().unscaledTime();
    // Hiding comes before showNext(), so the next achievement follows in the same frame.
    if (shown >= 0 && now >= hideAt_) {
        shown = -1;
        if (banner) banner->setActive(false);
    }
    if (shown < 0 && !queue_.empty()) showNext();
}

void AchievementNotice::showNext() {
    // The queued number indexes both achievements() and the children of pictures, so the two
    // orders must match.
    shown = queue_.front();
    queue_.erase(queue_.begin());
    waiting = int(queue_.size());
    const Achievement& a = achievements()[std::size_t(shown)];
    if (Text* t = nameText.get()) t->text = std::string(a.name);
    if (Text* t = whatText.get()) t->text = std::string(a.what);
    if (pictures) {
        int i = 0;
        for (GameObject* picture : pictures->children()) picture->setActive(i++ == shown);
    }
    if (banner) banner->setActive(true);
    if (AudioSource* s = chime.get()) s->play();
    hideAt_ = engine().unscaledTime() + showSeconds;
}

void registerAchievementNotice(Registry& registry) { registry.add<AchievementNotice>("AchievementNotice"); }

}  // namespace ws
