/*
 * Fills the records page and runs the free-hunt picker, both from saved progress. Each time the
 * records page is enabled it first grants achievements that are due, then rebuilds its text
 * columns and badges by child name. The picker collects the open worlds when enabled, steps
 * through them in a ring, and on starting stores the chosen world before loading its scene.
 * Another component deletes that stored choice when its own scene starts.
 */
#include "menu/records_page.h"

#include <algorithm>

#include <fmt/format.h>

#include "engine/core/engine.h"
#include "engine/core/reflect.h"
#include "engine/save/prefs.h"
#include "engine/ui/catalogue.h"
#include "engine/ui/ui.h"
#include "progress/bonus.h"
#include "progress/briefings.h"
#include "progress/levels.h"
#include "progress/records.h"

namespace ws {

namespace {

std::string upperCase(std::string_view text) {
    std::string s(text);
    // The cast matters because toupper is undefined for negative values, which a plain char can
    // hold for bytes above 127.
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

void write(GameObject& root, std::string_view path, const std::string& text) {
    // A missing child or one without a Text is skipped silently, so a scene may leave parts out.
    // Equal text is not assigned again.
    if (GameObject* o = root.findChild(path))
        if (auto* t = o->getComponent<Text>(); t && t->text != text) t->text = text;
}

// The species as the kill list names them, in the order a campaign meets them.
constexpr std::pair<std::string_view, std::string_view> kSpecies[] = {
    {"boar", "BOAR"}, {"stag", "STAGS"}, {"zebra", "ZEBRAS"}, {"rhino", "RHINOS"}, {"lion", "LIONS"},
    {"bear", "BEARS"}, {"elephant", "ELEPHANTS"}, {"wolf", "WOLVES"}, {"croc", "CROCS"}, {"fox", "FOXES"},
};

// "LEVEL 6  LION PLAINS": a world as the briefing names its level.
std::string worldName(const LevelInfo& level) {
    return fmt::format(N_("LEVEL {}  {}"), level.id, upperCase(briefing(level.id).title));
}

}  // namespace

void RecordsPage::describe(Describe<RecordsPage>& d) { d.field("earnedCount", &RecordsPage::earnedCount); }

void RecordsPage::onEnable() {
    Prefs& prefs = engine().prefs();
    // Runs before the badges are read further down. The store is written to disk here only when
    // something new was awarded.
    if (awardAchievements(prefs) > 0) prefs.save();
    GameObject& root = object();
    const Records r = records(prefs);
    // Captions and figures in columns of their own, so each caption is one text of the catalogue.
    write(root, "Captions", std::string(N_("SHOTS")) + "\n" + N_("HITS") + "\n" + N_("ACCURACY") + "\n" + N_("LONGEST SHOT (m)") + "\n" +
                                N_("TIME PLAYED (min)") + "\n" + N_("STARS") + "\n" + N_("BONUS STARS"));
    // Seven lines in the same order as the captions above; a line added to one column must be
    // added to the other, or the figures slip out of step.
    write(root, "Values", fmt::format("{}\n{}\n{}%\n{}\n{}\n{} / {}\n{} / {}", r.shots, r.hits, r.accuracyPercent(), r.longest, r.seconds / 60,
                                      campaignStars(prefs), campaignStarsTotal(), bonusStarsEarned(prefs), bonusStarsTotal()));
    std::string species = N_("KILLS"), kills = "";
    for (const auto& [id, name] : kSpecies) {
        species += "\n" + std::string(name);
        kills += "\n" + std::to_string(killsOf(prefs, id));
    }
    write(root, "Species", species);
    write(root, "Kills", kills);
    std::string worlds = N_("FREE HUNT BEST"), bests = "";
    for (const LevelInfo& l : levels()) {
        const int best = freeBest(prefs, l.id);
        if (best <= 0) continue;
        worlds += "\n" + worldName(l);
        bests += "\n" + std::to_string(best);
    }
    // Only the left column gets this line, as there is no score to set beside it.
    if (bests.empty()) worlds += "\n" + std::string(N_("NONE YET"));
    write(root, "Worlds", worlds);
    write(root, "Bests", bests);
    earnedCount = 0;
    const auto all = achievements();
    for (std::size_t i = 0; i < all.size(); ++i) {
        // The badge number is the position in the achievements list, so reordering that list moves
        // the pictures' meaning. An achievement without a badge object is left out of earnedCount
        // as well.
        GameObject* badge = root.findChild(fmt::format("Badges/Badge{}", i));
        if (!badge) continue;
        const bool got = earned(prefs, all[i]);
        earnedCount += got ? 1 : 0;
        write(*badge, "Name", std::string(all[i].name));
        write(*badge, "What", std::string(all[i].what));
        // Earned: the picture in its colours; not yet: dimmed behind a lock.
        if (GameObject* picture = badge->findChild("Picture"))
            for (GameObject* part : picture->children())
                if (auto* image = part->getComponent<Image>()) image->color.a = got ? 1.0f : 0.22f;
        if (GameObject* lock = badge->findChild("Lock")) lock->setActive(!got);
    }
}

void FreeHuntMenu::describe(Describe<FreeHuntMenu>& d) {
    d.field("selected", &FreeHuntMenu::selected);
    d.handler("Previous", &FreeHuntMenu::Previous).handler("Next", &FreeHuntMenu::Next).handler("StartHunt", &FreeHuntMenu::StartHunt);
}

void ForgetFreeHunt::describe(Describe<ForgetFreeHunt>&) {}

void ForgetFreeHunt::start() { engine().prefs().deleteKey(kFreeHuntKey); }

void FreeHuntMenu::onEnable() {
    open_.clear();
    // Keeps pointers to the catalogue's own entries, which must stay in place while the list is in
    // use.
    for (const LevelInfo& l : levels())
        if (worldOpen(engine().prefs(), l)) open_.push_back(&l);
    // Keeps the earlier choice where possible: with 3 open worlds a selection of 5 becomes 2. With
    // none open the inner max makes the upper bound 0, not -1.
    selected = std::clamp(selected, 0, std::max(0, int(open_.size()) - 1));
    show();
}

void FreeHuntMenu::show() {
    if (open_.empty()) return;
    const LevelInfo& l = *open_[std::size_t(selected)];
    write(object(), "World", worldName(l));
    write(object(), "Best", fmt::format(N_("BEST {}"), freeBest(engine().prefs(), l.id)));
}

void FreeHuntMenu::Previous() {
    if (open_.empty()) return;
    // Adding the size first keeps the remainder from going negative: with 3 worlds, 0 gives (0 + 3
    // - 1) % 3 = 2, the last one.
    selected = (selected + int(open_.size()) - 1) % int(open_.size());
    show();
}

void FreeHuntMenu::Next() {
    if (open_.empty()) return;
    selected = (selected + 1) % int(open_.size());
    show();
}

void FreeHuntMenu::StartHunt() {
    if (open_.empty()) return;
    const LevelInfo& l = *open_[std::size_t(selected)];
    // Stored counting from 1, so the first catalogue entry is saved as 1. It is set before the
    // scene load is requested.
    engine().prefs().setInt(kFreeHuntKey, catalogueIndexOf(l.id) + 1);
    engine().loadScene(l.playScene);
}

void registerRecordsPage(Registry& registry) {
    registry.add<RecordsPage>("RecordsPage");
    registry.add<FreeHuntMenu>("FreeHuntMenu");
    registry.add<ForgetFreeHunt>("ForgetFreeHunt");
}

}  // namespace ws
