#include "hunter/captions.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "engine/anim/animation.h"
#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/core/reflect.h"
#include "engine/ui/catalogue.h"
#include "engine/ui/ui.h"

namespace ws {

namespace {

// The animal a sound is of: the nearest object up from it that has a model.
std::string makerOf(GameObject* o) {
    for (; o; o = o->parent())
        if (auto* model = o->getComponent<Model>(); model && !model->model.empty()) return model->model;
    return {};
}

// Whether `text` is already the line lineFor() would write, without building it.
bool says(std::string_view text, std::string_view caption, bool placed, std::string_view side, bool near) {
    if (!placed) return text == caption;
    const std::string_view distance = near ? "near" : "far";
    return text.size() == caption.size() + side.size() + distance.size() + 4 && text.starts_with(caption) &&
           text.substr(caption.size(), 2) == ", " && text.substr(caption.size() + 2, side.size()) == side &&
           text.substr(caption.size() + 2 + side.size(), 2) == ", " && text.ends_with(distance);
}

}  // namespace

void SoundCaptions::describe(Describe<SoundCaptions>& d) {
    d.field("lines", &SoundCaptions::lines)
        .field("holdSeconds", &SoundCaptions::holdSeconds)
        .field("nearDistance", &SoundCaptions::nearDistance);
}

const char* SoundCaptions::sideOf(vec3 forward, vec3 right, vec3 to) {
    if (to.x * to.x + to.z * to.z < 1e-8f) return "ahead";
    const float bearing = std::atan2(to.x * right.x + to.z * right.z, to.x * forward.x + to.z * forward.z) * 180.0f / 3.14159265f;
    if (std::abs(bearing) <= 35) return N_("ahead");
    if (std::abs(bearing) >= 135) return N_("behind");
    return bearing > 0 ? N_("right") : N_("left");
}

std::string SoundCaptions::lineFor(const std::string& caption, bool placed, vec3 forward, vec3 right, vec3 to, float nearDistance) {
    if (!placed) return caption;
    const float distance = glm::length(vec2(to.x, to.z));
    // Each part is translated on its own: the caption, the side and the distance.
    return fmt::format(N_("{}, {}, {}"), caption, sideOf(forward, right, to), distance < nearDistance ? N_("near") : N_("far"));
}

void SoundCaptions::start() {
    if (auto* audio = engine().subsystem<Audio>()) seen_ = audio->lastHeard();
    if (!lines) return;
    for (GameObject* row : lines->children()) row->setActive(false);
    lines->setActive(false);
    shown_.reserve(lines->children().size() + 1);
}

Text* SoundCaptions::labelOf(std::size_t slot) const {
    if (!lines || slot >= lines->children().size()) return nullptr;
    GameObject* row = lines->children()[slot];
    if (auto* t = row->getComponent<Text>()) return t;
    return row->children().empty() ? nullptr : row->children().front()->getComponent<Text>();
}

void SoundCaptions::take(const HeardSound& heard, double now) {
    AudioSource* source = heard.source.get();
    auto* audio = engine().subsystem<Audio>();
    if (!source || !audio) return;
    GameObject* of = heard.origin ? heard.origin.get() : &source->object();
    const std::string* caption = heard.clip ? audio->captionTable().of(*heard.clip, makerOf(of)) : nullptr;
    if (!caption) return;
    const bool placed = source->spatial || heard.origin;
    // A spatial sound beyond its reach was not heard, so it has no caption either.
    if (source->spatial && !heard.origin)
        if (const AudioListener* ear = audio->listener()) {
            const vec3 d = source->transform().position() - ear->transform().position();
            if (glm::dot(d, d) > Audio::reachOf(*source) * Audio::reachOf(*source)) return;
        }
    // The same thing heard again moves its line to the newest place instead of adding one.
    auto same = std::find_if(shown_.begin(), shown_.end(), [&](const Line& l) { return *l.caption == *caption; });
    Line line = same != shown_.end() ? *same : Line{caption};
    if (same != shown_.end()) shown_.erase(same);
    line.source = source;
    line.origin = heard.origin;
    line.placed = placed;
    line.ofOrigin = bool(heard.origin);
    line.at = of->transform.position();
    line.until = now + holdSeconds;
    shown_.push_back(line);
    const std::size_t room = lines ? lines->children().size() : 0;
    if (shown_.size() > room) shown_.erase(shown_.begin(), shown_.begin() + std::ptrdiff_t(shown_.size() - room));
}

void SoundCaptions::update() {
    auto* audio = engine().subsystem<Audio>();
    if (!audio || !lines) return;
    const double now = engine().unscaledTime();
    const std::uint32_t last = audio->lastHeard();
    if (last - seen_ > Audio::kHeardKept) seen_ = last - Audio::kHeardKept;
    while (seen_ != last)
        if (const HeardSound* h = audio->heard(++seen_)) take(*h, now);
    // A loop (a charge) keeps its line for as long as it is heard.
    for (Line& l : shown_)
        if (AudioSource* s = l.source.get(); s && s->loop && s->isPlaying()) l.until = std::max(l.until, now + 0.5);
    std::erase_if(shown_, [&](const Line& l) { return now >= l.until; });

    const bool on = engine().settings().values().captionsShown();
    const AudioListener* ear = audio->listener();
    const vec3 here = ear ? ear->transform().position() : vec3(0);
    const vec3 forward = ear ? ear->transform().forward() : vec3(0, 0, 1);
    const vec3 right = ear ? ear->transform().right() : vec3(1, 0, 0);
    const auto& rows = lines->children();
    // Nothing shown, nothing there: the lines' place is free for whatever lies under it.
    const bool any = on && !shown_.empty();
    if (lines->activeSelf() != any) lines->setActive(any);
    if (!any) return;
    // Oldest at the top, the newest nearest the middle of the screen's bottom.
    const std::size_t first = rows.size() - std::min(rows.size(), shown_.size());
    for (std::size_t slot = 0; slot < rows.size(); ++slot) {
        const bool used = on && slot >= first;
        if (rows[slot]->activeSelf() != used) rows[slot]->setActive(used);
        if (!used) continue;
        Line& l = shown_[slot - first];
        if (GameObject* of = l.ofOrigin ? l.origin.get() : l.source ? &l.source->object() : nullptr) l.at = of->transform.position();
        // The label is written only when what it says changes, not every frame.
        const vec3 to = l.at - here;
        Text* label = labelOf(slot);
        if (label && !says(label->text, *l.caption, l.placed, sideOf(forward, right, to), to.x * to.x + to.z * to.z < nearDistance * nearDistance))
            label->text = lineFor(*l.caption, l.placed, forward, right, to, nearDistance);
    }
}

void registerSoundCaptions(Registry& registry) { registry.add<SoundCaptions>("SoundCaptions"); }

}  // namespace ws
