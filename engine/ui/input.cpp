/*
 * Collects input reported between frames and turns it into one steady picture per frame. The
 * setters and pointer calls write pending states, latches and a queue; beginFrame() moves them
 * into the current state, keeps the previous one for edge tests, and returns the pointer events
 * that take effect now. A press shorter than a frame still shows for one frame, through latches
 * for keys and buttons and through a held-back release for pointers. Call beginFrame() once per
 * frame, before the queries; axes are the exception and change at once.
 */
#include "engine/ui/input.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>

namespace ws {

namespace {

bool isTouchPointer(int id) { return id >= 0 && id < kSyntheticPointerBase; }

// "pad:A" names a game-pad button; PadButton::Count when `name` is not such a name.
PadButton padButtonOfName(std::string_view name) {
    return name.starts_with("pad:") ? padButtonFromName(name.substr(4)) : PadButton::Count;
}

}  // namespace

// The pending state is what is held now; the latch remembers a press until beginFrame(), so one
// released before then still shows for a frame. PadButton::Count stands for no button and is
// ignored.
void Input::setPadButton(PadButton b, bool held) {
    if (b >= PadButton::Count) return;
    pendingPad_[int(b)] = held;
    if (held) latchedPad_[int(b)] = true;
}

// Drops pending mouse buttons, movement and wheel, so that input gathered in one mode does not
// carry into the other. beginFrame() calls this with false while walking queue_, so that case must
// not add events there.
void Input::setPointerCaptured(bool captured) {
    if (captured == captured_) return;
    captured_ = captured;
    std::fill(std::begin(pendingMouseButtons_), std::end(pendingMouseButtons_), false);
    std::fill(std::begin(latchedMouseButtons_), std::end(latchedMouseButtons_), false);
    pendingMouseDelta_ = vec2(0);
    pendingWheel_ = 0;
    // A mouse held on a control when the capture begins lets go of it, so that nothing
    // stays pressed while the mouse has no place on screen.
    if (captured && mouseHeld_) pointerUp(kMousePointer, mouse_);
}

// While captured, buttons are states to ask for; otherwise the left one acts as a pointer and the
// others do nothing. It uses latestMouse_ because mouse_ lags until beginFrame().
void Input::mousePress(MouseButton b, bool down) {
    if (b >= MouseButton::Count) return;
    if (captured_) {
        pendingMouseButtons_[int(b)] = down;
        if (down) latchedMouseButtons_[int(b)] = true;
        return;
    }
    if (b != MouseButton::Left) return;
    if (down) pointerDown(kMousePointer, latestMouse_);
    else pointerUp(kMousePointer, latestMouse_);
}

Input::Input() {
    // Room for a busy frame's events up front: the first mouse move over the window, or the
    // first touch, must not be the frame that allocates.
    for (auto* v : {&queue_, &deferred_, &batch_, &delivered_}) v->reserve(64);
    downNow_.reserve(16);
    heldBack_.reserve(16);
    startOfFrame_.reserve(16);
    beganNow_.reserve(16);
    touches_.reserve(16);
}

// Points into touches_, so the result must not be kept past the next beginFrame(), which erases
// and adds touches.
const Touch* Input::touchById(int fingerId) const {
    for (auto& t : touches_)
        if (t.fingerId == fingerId) return &t;
    return nullptr;
}

bool Input::button(std::string_view name) const {
    if (PadButton b = padButtonOfName(name); b != PadButton::Count) return padButton(b);
    auto it = buttons_.find(name);
    return it != buttons_.end() && it->second;
}

// True in the frame the press begins: held now and not in the frame before. A name absent from
// prevButtons_ counts as not held.
bool Input::buttonDown(std::string_view name) const {
    if (PadButton b = padButtonOfName(name); b != PadButton::Count) return padButtonDown(b);
    if (!button(name)) return false;
    auto it = prevButtons_.find(name);
    return it == prevButtons_.end() || !it->second;
}

float Input::axis(std::string_view name) const {
    auto it = axes_.find(name);
    return it == axes_.end() ? 0.0f : it->second;
}

void Input::setButton(std::string_view name, bool held) {
    if (name.starts_with("pad:")) {
        setPadButton(padButtonOfName(name), held);
        return;
    }
    pendingButtons_[std::string(name)] = held;
    if (held && std::find(latchedButtons_.begin(), latchedButtons_.end(), name) == latchedButtons_.end())
        latchedButtons_.emplace_back(name);
}

// Takes effect at once, with no pending copy, and is kept within -1 to 1.
void Input::setAxis(std::string_view name, float value) { axes_[std::string(name)] = std::clamp(value, -1.0f, 1.0f); }

void Input::pointerDown(int pointerId, vec2 position) {
    if (pointerId == kMousePointer) latestMouse_ = position;
    queue_.push_back({QueuedPointer::Down, {pointerId, position}});
}
void Input::pointerMove(int pointerId, vec2 position) {
    if (pointerId == kMousePointer) latestMouse_ = position;
    queue_.push_back({QueuedPointer::Move, {pointerId, position}});
}
void Input::pointerUp(int pointerId, vec2 position) {
    if (pointerId == kMousePointer) latestMouse_ = position;
    queue_.push_back({QueuedPointer::Up, {pointerId, position}});
}

// The result refers to delivered_, which the next call refills. The current keys and buttons are
// saved as the previous ones before they are rebuilt, because the edge tests compare the two.
const std::vector<Input::QueuedPointer>& Input::beginFrame() {
    std::memcpy(prevKeys_, keys_, sizeof keys_);
    for (int k = 0; k < int(Key::Count); ++k) keys_[k] = pendingKeys_[k] || latchedKeys_[k];
    std::memset(latchedKeys_, 0, sizeof latchedKeys_);
    prevButtons_ = buttons_;
    buttons_ = pendingButtons_;
    for (const std::string& name : latchedButtons_) buttons_[name] = true;
    latchedButtons_.clear();
    std::memcpy(prevPad_, pad_, sizeof pad_);
    for (int b = 0; b < int(PadButton::Count); ++b) pad_[b] = pendingPad_[b] || latchedPad_[b];
    std::memset(latchedPad_, 0, sizeof latchedPad_);
    std::memcpy(prevMouseButtons_, mouseButtons_, sizeof mouseButtons_);
    for (int b = 0; b < int(MouseButton::Count); ++b) mouseButtons_[b] = pendingMouseButtons_[b] || latchedMouseButtons_[b];
    std::memset(latchedMouseButtons_, 0, sizeof latchedMouseButtons_);
    // Movement and wheel are taken and zeroed, so a motion counts in one frame.
    mouseDelta_ = std::exchange(pendingMouseDelta_, vec2(0));
    wheel_ = std::exchange(pendingWheel_, 0.0f);
    // A finger on the screen hands the game back to touch.
    for (auto& q : queue_)
        if (q.kind == QueuedPointer::Down && isTouchPointer(q.event.pointerId)) setPointerCaptured(false);

    // The end of a press that began in this same batch waits for the next frame, together with
    // whatever that pointer did after it, so the press is held for one frame.
    std::vector<QueuedPointer>& batch = batch_;
    batch.clear();
    // Events held back last frame go first, which keeps a pointer's events in order. The swap also
    // leaves deferred_ empty for this frame and keeps the memory of both.
    batch.swap(deferred_);
    batch.insert(batch.end(), queue_.begin(), queue_.end());
    queue_.clear();
    std::vector<int>& downNow = downNow_;
    std::vector<int>& heldBack = heldBack_;
    downNow.clear();
    heldBack.clear();
    std::vector<QueuedPointer>& applied = delivered_;
    applied.clear();
    for (const QueuedPointer& q : batch) {
        const int id = q.event.pointerId;
        if (std::find(heldBack.begin(), heldBack.end(), id) != heldBack.end()) {
            deferred_.push_back(q);
            continue;
        }
        // With Down, Up, Down of finger 3 in one batch, the first Down is applied and the other
        // two wait. Next frame no Down comes before the Up, so both pass.
        if (q.kind == QueuedPointer::Up && std::find(downNow.begin(), downNow.end(), id) != downNow.end()) {
            heldBack.push_back(id);
            deferred_.push_back(q);
            continue;
        }
        if (q.kind == QueuedPointer::Down) downNow.push_back(id);
        applied.push_back(q);
    }

    // Touches that ended last frame are gone; the rest start the frame at rest.
    std::erase_if(touches_, [](const Touch& t) { return t.phase == TouchPhase::Ended; });
    std::vector<vec2>& startOfFrame = startOfFrame_;
    // startOfFrame and beganNow run parallel to touches_, so whatever adds a touch must add to
    // both.
    startOfFrame.clear();
    for (auto& t : touches_) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = vec2(0);
        startOfFrame.push_back(t.position);
    }
    std::vector<bool>& beganNow = beganNow_;
    beganNow.assign(touches_.size(), false);

    for (auto& q : applied) {
        const int id = q.event.pointerId;
        const vec2 p = q.event.position;
        if (id == kMousePointer) {
            mouse_ = p;
            if (q.kind == QueuedPointer::Down) mouseHeld_ = true;
            if (q.kind == QueuedPointer::Up) mouseHeld_ = false;
            continue;
        }
        if (!isTouchPointer(id)) {
            // Keys and sticks pressing on-screen controls: not touches, but their place is known.
            auto held = std::find_if(synthetic_.begin(), synthetic_.end(), [id](const auto& s) { return s.first == id; });
            // An Up forgets the place; a Down or a Move records it, even for an id not yet known.
            if (q.kind == QueuedPointer::Up) {
                if (held != synthetic_.end()) synthetic_.erase(held);
            } else if (held != synthetic_.end()) {
                held->second = p;
            } else {
                if (synthetic_.capacity() == 0) synthetic_.reserve(16);
                synthetic_.emplace_back(id, p);
            }
            continue;
        }
        auto it = std::find_if(touches_.begin(), touches_.end(), [id](const Touch& t) { return t.fingerId == id; });
        std::size_t index = std::size_t(it - touches_.begin());
        switch (q.kind) {
            case QueuedPointer::Down:
                if (it == touches_.end()) {
                    touches_.push_back({id, p, vec2(0), TouchPhase::Began});
                    startOfFrame.push_back(p);
                    beganNow.push_back(true);
                } else {
                    // A finger id reused within the frame: a fresh touch at the new place.
                    it->position = p;
                    it->phase = TouchPhase::Began;
                    startOfFrame[index] = p;
                    beganNow[index] = true;
                }
                break;
            case QueuedPointer::Move:
                if (it != touches_.end()) it->position = p;
                break;
            case QueuedPointer::Up:
                if (it != touches_.end()) {
                    it->position = p;
                    // The ended touch stays in the list for this frame and is erased in the next
                    // one.
                    it->phase = TouchPhase::Ended;
                }
                break;
        }
    }
    for (std::size_t i = 0; i < touches_.size(); ++i) {
        Touch& t = touches_[i];
        // The delta is the net movement over the frame: from x 10 through 12 to 15 gives 5. A
        // touch that began now keeps zero, and Began and Ended are not overwritten by Moved.
        if (!beganNow[i]) t.deltaPosition = t.position - startOfFrame[i];
        if (t.phase == TouchPhase::Stationary && t.deltaPosition != vec2(0)) t.phase = TouchPhase::Moved;
    }
    return applied;
}

// The mouse has a place at all times, fingers while they are in touches_, synthetic pointers until
// their Up. When the result is false, out is untouched.
bool Input::pointerPosition(int pointerId, vec2& out) const {
    if (pointerId == kMousePointer) {
        out = mouse_;
        return true;
    }
    if (const Touch* t = touchById(pointerId)) {
        out = t->position;
        return true;
    }
    auto it = std::find_if(synthetic_.begin(), synthetic_.end(), [pointerId](const auto& s) { return s.first == pointerId; });
    if (it == synthetic_.end()) return false;
    out = it->second;
    return true;
}

}  // namespace ws
