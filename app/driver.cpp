#include "app/driver.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <istream>
#include <mutex>
#include <ostream>
#include <stdexcept>

#include <fmt/format.h>

#include "engine/core/engine.h"
#include "engine/world/terrain.h"
#include "engine/core/field_traits.h"
#include "engine/core/format.h"
#include "engine/ui/ui.h"

namespace ws {

namespace {
// A day of play at 60 frames a second.
constexpr long kMaxSteppedFrames = 60L * 60 * 60 * 24;
}  // namespace

namespace {

// A command that cannot run: the driver reports it with the script's line and stops.
class CommandError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

constexpr std::string_view kOperators[] = {"==", "!=", "<=", ">=", "<", ">"};

bool isOperator(std::string_view word) {
    for (auto op : kOperators)
        if (word == op) return true;
    return false;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// The whole text must be a number ("3", "-0.5", "1e3"); nothing else counts.
bool parseNumber(std::string_view text, double& out) {
    std::string s(trim(text));
    if (s.empty()) return false;
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return end == s.c_str() + s.size();
}

// "1,2,3" as numbers; false when any part is not one.
bool parseNumberList(std::string_view text, std::vector<double>& out) {
    out.clear();
    std::size_t from = 0;
    while (true) {
        std::size_t comma = text.find(',', from);
        double v;
        if (!parseNumber(text.substr(from, comma == std::string_view::npos ? std::string_view::npos : comma - from), v))
            return false;
        out.push_back(v);
        if (comma == std::string_view::npos) return true;
        from = comma + 1;
    }
}

double numberArgument(std::string_view text, std::string_view what) {
    double v;
    if (!parseNumber(text, v) || !std::isfinite(v))
        throw CommandError(fmt::format("expected a number for {}, got '{}'", what, text));
    return v;
}

// A number that a float holds (finite, within its range).
float floatArgument(std::string_view text, std::string_view what) {
    double v = numberArgument(text, what);
    if (std::fabs(v) > double(std::numeric_limits<float>::max()))
        throw CommandError(fmt::format("{} does not fit a float, got '{}'", what, text));
    return float(v);
}

long wholeArgument(std::string_view text, std::string_view what, long min) {
    double v = numberArgument(text, what);
    if (v != std::floor(v) || v < double(min) || v > 2147483647.0)
        throw CommandError(fmt::format("expected a whole number of at least {} for {}, got '{}'", min, what, text));
    return long(v);
}

std::string formatVec3(vec3 v) { return formatFloat(v.x) + "," + formatFloat(v.y) + "," + formatFloat(v.z); }

// Scripts name a family by its stem (`*EnemyScript` finds an EnemyScriptLvl5 too).
bool componentCarries(const GameObject& object, std::string_view className) {
    return object.getComponentOfFamily(className) != nullptr;
}

// The object itself when it carries a Camera, else its first descendant that does.
GameObject* firstCamera(GameObject& object) {
    if (componentCarries(object, "Camera")) return &object;
    for (GameObject* child : object.children())
        if (GameObject* found = firstCamera(*child)) return found;
    return nullptr;
}

// Reads a described field back through its printed form, so that the driver can measure
// colliders without linking the physics library.
bool readFieldNumbers(const Component& c, std::string_view field, std::vector<double>& out) {
    const FieldInfo* f = c.classInfo().field(field);
    return f && parseNumberList(f->print(c), out);
}

void collectColliderBounds(GameObject& object, vec3& lo, vec3& hi, bool& any) {
    for (auto& c : object.components()) {
        const std::string& name = c->classInfo().name;
        if (name.size() < 8 || name.compare(name.size() - 8, 8, "Collider") != 0) continue;
        std::vector<double> n;
        vec3 center{0};
        if (readFieldNumbers(*c, "center", n) && n.size() == 3) center = vec3(float(n[0]), float(n[1]), float(n[2]));
        vec3 half{0};
        if (readFieldNumbers(*c, "size", n) && n.size() == 3) half = vec3(float(n[0]), float(n[1]), float(n[2])) * 0.5f;
        if (readFieldNumbers(*c, "radius", n) && n.size() == 1) {
            half = vec3(float(n[0]));
            std::vector<double> h, d;
            if (readFieldNumbers(*c, "height", h) && h.size() == 1 && readFieldNumbers(*c, "direction", d) && d.size() == 1) {
                int axis = int(d[0]);
                if (axis >= 0 && axis <= 2) half[axis] = std::max(half[axis], float(h[0]) * 0.5f);
            }
        }
        mat4 toWorld = object.transform.localToWorld();
        for (int corner = 0; corner < 8; ++corner) {
            vec3 offset{corner & 1 ? half.x : -half.x, corner & 2 ? half.y : -half.y, corner & 4 ? half.z : -half.z};
            vec3 p = vec3(toWorld * vec4(center + offset, 1.0f));
            lo = any ? glm::min(lo, p) : p;
            hi = any ? glm::max(hi, p) : p;
            any = true;
        }
    }
    for (GameObject* child : object.children()) collectColliderBounds(*child, lo, hi, any);
}

// Where to aim at an object: the centre of its colliders' bounds, else its position.
vec3 aimPoint(GameObject& object) {
    vec3 lo{0}, hi{0};
    bool any = false;
    collectColliderBounds(object, lo, hi, any);
    return any ? (lo + hi) * 0.5f : object.transform.position();
}

bool compareNumbers(double got, std::string_view op, double want) {
    if (op == "==") return got == want;
    if (op == "!=") return got != want;
    if (op == "<") return got < want;
    if (op == "<=") return got <= want;
    if (op == ">") return got > want;
    return got >= want;
}

}  // namespace

struct ScriptDriver::Command {
    std::string line;
    std::vector<std::string> words;
    std::vector<std::size_t> starts;  // where each word begins in `line`

    // Everything from word `i` to the end of the line (one quoted word loses its quotes).
    std::string rest(std::size_t i) const {
        if (i >= words.size()) return {};
        std::string_view tail = trim(std::string_view(line).substr(starts[i]));
        if (i + 1 == words.size()) return words[i];
        return std::string(tail);
    }
};

// Shared with the log sink, which the engine's log keeps after the driver is gone.
struct ScriptDriver::Output {
    std::mutex mutex;
    std::ostream* out = nullptr;
};

namespace {

// Words split at blanks; "double quotes" keep blanks inside a word. A '#' that begins a
// word starts a comment, so colours written "#rrggbb" go in quotes.
bool splitWords(const std::string& line, std::vector<std::string>& words, std::vector<std::size_t>& starts,
                std::size_t& end, std::string& error) {
    std::size_t i = 0;
    while (i < line.size()) {
        char ch = line[i];
        if (ch == ' ' || ch == '\t' || ch == '\r') {
            ++i;
            continue;
        }
        if (ch == '#') break;
        starts.push_back(i);
        std::string word;
        if (ch == '"') {
            std::size_t close = line.find('"', i + 1);
            if (close == std::string::npos) {
                error = "unclosed quote";
                return false;
            }
            word = line.substr(i + 1, close - i - 1);
            i = close + 1;
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') word += line[i++];
        }
        words.push_back(std::move(word));
    }
    end = i;
    return true;
}

}  // namespace

ScriptDriver::ScriptDriver(Engine& engine, std::ostream& out, DriverHost host)
    : engine_(engine), host_(std::move(host)), output_(std::make_shared<Output>()) {
    output_->out = &out;
    engine_.log().addSink([output = output_](std::string_view text) {
        std::lock_guard lock(output->mutex);
        if (output->out) *output->out << "log: " << text << '\n';
    });
}

ScriptDriver::~ScriptDriver() {
    std::lock_guard lock(output_->mutex);
    output_->out = nullptr;
}

void ScriptDriver::print(const std::string& line) {
    std::lock_guard lock(output_->mutex);
    if (output_->out) *output_->out << line << '\n';
}

int ScriptDriver::run(std::istream& script, std::string_view scriptName) {
    failed_ = false;
    auto flush = [this] {
        std::lock_guard lock(output_->mutex);
        if (output_->out) output_->out->flush();
    };
    if (!script) {
        print(fmt::format("{}: cannot read the script", scriptName));
        flush();
        return 2;
    }
    std::string line;
    int number = 0;
    while (std::getline(script, line)) {
        ++number;
        Command command;
        std::string error;
        std::size_t end = 0;
        if (!splitWords(line, command.words, command.starts, end, error)) {
            print(fmt::format("{}:{}: {}", scriptName, number, error));
            flush();
            return 2;
        }
        if (command.words.empty()) continue;
        // Without a trailing comment, so that rest() never includes it.
        command.line = line.substr(0, end);
        try {
            execute(command);
        } catch (const std::exception& e) {
            print(fmt::format("{}:{}: {}", scriptName, number, e.what()));
            flush();
            return 2;
        }
        flush();
        // The game asked to quit (an Exit handler, a closed window): the run ends here, as at
        // the end of the script, and nothing more is read or printed.
        if (engine_.quitRequested()) {
            std::lock_guard lock(output_->mutex);
            output_->out = nullptr;
            return failed_ ? 1 : 0;
        }
    }
    if (script.bad()) {
        print(fmt::format("{}:{}: cannot read the script", scriptName, number + 1));
        flush();
        return 2;
    }
    return failed_ ? 1 : 0;
}

void ScriptDriver::execute(const Command& c) {
    const std::string& verb = c.words[0];
    const std::size_t n = c.words.size();
    auto arity = [&](std::size_t lo, std::size_t hi, std::string_view usage) {
        if (n < lo || n > hi) throw CommandError(fmt::format("usage: {}", usage));
    };
    if (verb == "load") {
        arity(2, 1000, "load SCENE");
        std::string name = c.rest(1);
        if (!engine_.loadSceneNow(name)) {
            const std::string message = fmt::format("cannot load scene '{}'", name);
            std::string details;
            for (std::string_view e : engine_.lastLoadErrors()) {
                if (e.rfind(message + ": ", 0) == 0) e.remove_prefix(message.size() + 2);
                details += fmt::format("\n  {}", e);
            }
            throw CommandError(message + (details.empty() ? "" : ":" + details));
        }
    } else if (verb == "frames") {
        arity(2, 2, "frames N");
        long count = wholeArgument(c.words[1], "frames", 0);
        if (count > kMaxSteppedFrames)
            throw CommandError(fmt::format("frames {} is more than the {} a command may step", c.words[1], kMaxSteppedFrames));
        stepFrames(count);
    } else if (verb == "seconds") {
        arity(2, 2, "seconds S");
        double s = numberArgument(c.words[1], "seconds");
        if (s < 0) throw CommandError(fmt::format("seconds cannot be negative, got '{}'", c.words[1]));
        advanceSeconds(s);
    } else if (verb == "down" || verb == "up" || verb == "click" || verb == "drag") {
        pointer(c);
    } else if (verb == "key" || verb == "button" || verb == "pad") {
        keyOrButton(c);
    } else if (verb == "mouse") {
        mouse(c);
    } else if (verb == "call") {
        call(c);
    } else if (verb == "set") {
        set(c);
    } else if (verb == "get") {
        get(c);
    } else if (verb == "expect") {
        expect(c);
    } else if (verb == "teleport") {
        teleport(c);
    } else if (verb == "face") {
        face(c);
    } else if (verb == "aim") {
        aim(c);
    } else if (verb == "screenshot") {
        screenshot(c);
    } else {
        throw CommandError(fmt::format("unknown command '{}'", verb));
    }
}

void ScriptDriver::stepFrames(long count) {
    for (long i = 0; i < count && !engine_.quitRequested(); ++i) {
        engine_.step(host_.frameDelta);
        if (host_.afterFrame) host_.afterFrame();
    }
}

void ScriptDriver::advanceSeconds(double seconds) {
    // The engine counts a long frame as at most kMaxFrameDelta; count what it counts.
    const double perFrame = std::min(double(host_.frameDelta), double(Engine::kMaxFrameDelta));
    if (perFrame <= 0) throw CommandError("the frame delta is zero, so time cannot pass");
    // A run that would step for hours is a mistake in the script or its --dt, not a plan.
    if (seconds / perFrame > double(kMaxSteppedFrames))
        throw CommandError(fmt::format("seconds {} at a frame delta of {} s would step {:.0f} frames, more than the {} a command may",
                                       formatFloat(float(seconds)), formatFloat(float(perFrame)), seconds / perFrame, kMaxSteppedFrames));
    double elapsed = 0;
    while (elapsed + 1e-6 < seconds && !engine_.quitRequested()) {
        stepFrames(1);
        elapsed += perFrame;
    }
}

const ClassInfo& ScriptDriver::classNamed(std::string_view name) const {
    const ClassInfo* info = engine_.registry().find(name);
    if (!info) throw CommandError(fmt::format("unknown class '{}'", name));
    return *info;
}

namespace {

GameObject* firstActiveCarrying(Scene& scene, const ClassInfo& info) {
    for (auto& o : scene.objects())
        if (!o->pendingDestroy() && o->activeInHierarchy() && o->getComponentOfClass(info)) return o.get();
    return nullptr;
}

// The object that `ref` names, or nullptr when it names nothing in the scene. Throws for a
// ref that cannot be understood at all.
GameObject* findObject(Engine& engine, std::string_view ref, const ClassInfo* commandClass, std::string& why) {
    Scene* scene = engine.scene();
    if (!scene) throw CommandError("no scene is running");
    if (ref.empty()) throw CommandError("an object is missing");
    if (ref == "*") {
        if (!commandClass) throw CommandError("'*' needs a command that names a class; write *CLASS");
        why = fmt::format("no active object carries {}", commandClass->name);
        return firstActiveCarrying(*scene, *commandClass);
    }
    if (ref.front() == '*') {
        const ClassInfo* info = engine.registry().find(ref.substr(1));
        if (!info) throw CommandError(fmt::format("unknown class '{}'", ref.substr(1)));
        why = fmt::format("no active object carries {}", info->name);
        return firstActiveCarrying(*scene, *info);
    }
    if (ref.front() == '@') {
        std::size_t dot = ref.find('.');
        if (dot == std::string_view::npos) throw CommandError(fmt::format("expected @CLASS.FIELD, got '{}'", ref));
        std::string_view className = ref.substr(1, dot - 1), fieldName = ref.substr(dot + 1);
        const ClassInfo* info = engine.registry().find(className);
        if (!info) throw CommandError(fmt::format("unknown class '{}'", className));
        auto components = scene->allComponentsOf(*info);
        if (components.empty()) {
            why = fmt::format("no {} in scene '{}'", className, scene->name());
            return nullptr;
        }
        Component& c = *components.front();
        const FieldInfo* field = c.classInfo().field(fieldName);
        if (!field) throw CommandError(fmt::format("{} has no field '{}'", className, fieldName));
        std::string path = field->print(c);
        if (path == "none") {
            why = fmt::format("{}.{} is none", className, fieldName);
            return nullptr;
        }
        why = fmt::format("{}.{} is '{}', which is not an object in the scene", className, fieldName, path);
        return scene->findByPath(path);
    }
    why = fmt::format("no object '{}' in scene '{}'", ref, scene->name());
    if (ref.find('/') != std::string_view::npos) {
        if (ref.front() == '/') ref.remove_prefix(1);
        return scene->findByPath(ref);
    }
    if (GameObject* active = scene->find(ref)) return active;
    // A switched-off object still answers by name (to switch it on, or to ask whether it is).
    for (auto& o : scene->objects())
        if (!o->pendingDestroy() && o->name == ref) return o.get();
    return nullptr;
}

}  // namespace

GameObject& ScriptDriver::resolve(std::string_view ref, const ClassInfo* commandClass) {
    std::string why;
    GameObject* object = findObject(engine_, ref, commandClass, why);
    if (!object) throw CommandError(why);
    return *object;
}

Component& ScriptDriver::componentOf(GameObject& object, const ClassInfo& info, std::string_view ref) const {
    Component* c = object.getComponentOfClass(info);
    if (!c) {
        if (object.path() == ref) throw CommandError(fmt::format("'{}' has no {}", ref, info.name));
        throw CommandError(fmt::format("'{}' (object '{}') has no {}", ref, object.path(), info.name));
    }
    return *c;
}

namespace {

// "Class.member" split at the first dot.
std::pair<std::string, std::string> splitMember(std::string_view text, std::string_view what) {
    std::size_t dot = text.find('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == text.size())
        throw CommandError(fmt::format("expected CLASS.{}, got '{}'", what, text));
    return {std::string(text.substr(0, dot)), std::string(text.substr(dot + 1))};
}

}  // namespace

void ScriptDriver::pointer(const Command& c) {
    const std::string& verb = c.words[0];
    const std::size_t n = c.words.size();
    if ((verb == "down" || verb == "up") && (n < 2 || n > 3)) throw CommandError(fmt::format("usage: {} WIDGET [POINTER]", verb));
    if (verb == "click" && n != 2) throw CommandError("usage: click WIDGET");
    if (verb == "drag" && n != 5) throw CommandError("usage: drag WIDGET DX DY FRAMES");

    GameObject& widget = resolve(c.words[1]);
    auto* rect = widget.getComponent<RectTransform>();
    if (!rect) throw CommandError(fmt::format("'{}' is not a widget (it has no RectTransform)", c.words[1]));
    const vec2 centre = rect->screenRect().center();
    Input& input = engine_.input();

    if (verb == "down" || verb == "up") {
        int id = 0;
        if (n == 3) {
            // Range first: converting a double beyond int range is undefined.
            double v = numberArgument(c.words[2], "the pointer id");
            if (v != std::floor(v) || v < -2147483648.0 || v > 2147483647.0)
                throw CommandError(fmt::format("expected a whole pointer id, got '{}'", c.words[2]));
            id = int(v);
        }
        if (verb == "down") input.pointerDown(id, centre);
        else input.pointerUp(id, centre);
    } else if (verb == "click") {
        input.pointerDown(kMousePointer, centre);
        stepFrames(1);
        input.pointerUp(kMousePointer, centre);
        stepFrames(1);
    } else {
        const vec2 delta{floatArgument(c.words[2], "DX"), floatArgument(c.words[3], "DY")};
        const long frames = wholeArgument(c.words[4], "FRAMES", 1);
        input.pointerDown(0, centre);
        stepFrames(1);
        for (long i = 1; i <= frames; ++i) {
            input.pointerMove(0, centre + delta * (float(i) / float(frames)));
            stepFrames(1);
        }
        input.pointerUp(0, centre + delta);
        stepFrames(1);
    }
}

void ScriptDriver::keyOrButton(const Command& c) {
    const std::string& verb = c.words[0];
    if (c.words.size() != 3 || (c.words[1] != "down" && c.words[1] != "up"))
        throw CommandError(fmt::format("usage: {} down|up {}", verb, verb == "key" ? "KEY" : verb == "pad" ? "BUTTON" : "NAME"));
    const bool held = c.words[1] == "down";
    if (verb == "key") {
        Key k = keyFromName(c.words[2]);
        if (k == Key::Unknown) throw CommandError(fmt::format("unknown key '{}'", c.words[2]));
        engine_.input().setKey(k, held);
    } else if (verb == "pad") {
        PadButton b = padButtonFromName(c.words[2]);
        if (b == PadButton::Count)
            throw CommandError(fmt::format("unknown pad button '{}' (A, B, X, Y, Start, Back, DPadUp, DPadDown, DPadLeft, DPadRight, ...)", c.words[2]));
        engine_.input().setPadButton(b, held);
    } else {
        engine_.input().setButton(c.words[2], held);
    }
}

void ScriptDriver::mouse(const Command& c) {
    const std::size_t n = c.words.size();
    const std::string usage =
        "usage: mouse capture on|off, mouse move DX DY, mouse down|up left|right, mouse wheel N";
    if (n < 2) throw CommandError(usage);
    Input& input = engine_.input();
    const std::string& what = c.words[1];
    if (what == "capture") {
        if (n != 3 || (c.words[2] != "on" && c.words[2] != "off")) throw CommandError("usage: mouse capture on|off");
        input.setPointerCaptured(c.words[2] == "on");
    } else if (what == "move") {
        if (n != 4) throw CommandError("usage: mouse move DX DY");
        const vec2 delta{float(numberArgument(c.words[2], "DX")), float(numberArgument(c.words[3], "DY"))};
        // Captured, the mouse only reports motion; free, it moves the pointer over the screen.
        if (input.pointerCaptured()) input.addMouseMotion(delta);
        else input.pointerMove(kMousePointer, input.mousePosition() + delta);
    } else if (what == "down" || what == "up") {
        if (n != 3 || (c.words[2] != "left" && c.words[2] != "right"))
            throw CommandError(fmt::format("usage: mouse {} left|right", what));
        input.mousePress(c.words[2] == "left" ? MouseButton::Left : MouseButton::Right, what == "down");
    } else if (what == "wheel") {
        if (n != 3) throw CommandError("usage: mouse wheel N");
        input.addMouseWheel(float(numberArgument(c.words[2], "the wheel steps")));
    } else {
        throw CommandError(usage);
    }
}

void ScriptDriver::call(const Command& c) {
    if (c.words.size() < 3 || c.words.size() > 4) throw CommandError("usage: call OBJECT CLASS.HANDLER [NUMBER]");
    auto [className, handlerName] = splitMember(c.words[2], "HANDLER");
    const ClassInfo& info = classNamed(className);
    Component& component = componentOf(resolve(c.words[1], &info), info, c.words[1]);
    const HandlerInfo* handler = component.classInfo().handler(handlerName);
    if (!handler) handler = info.handler(handlerName);
    if (!handler) throw CommandError(fmt::format("{} has no handler '{}'", className, handlerName));
    float arg = 0;
    if (c.words.size() == 4) {
        if (!handler->takesFloat) throw CommandError(fmt::format("{}.{} takes no argument", className, handlerName));
        arg = floatArgument(c.words[3], "the handler's argument");
    } else if (handler->takesFloat) {
        throw CommandError(fmt::format("{}.{} takes a number", className, handlerName));
    }
    handler->invoke(component, arg);
}

void ScriptDriver::set(const Command& c) {
    const std::size_t n = c.words.size();
    if (n >= 2 && c.words[1] == "pref") {
        if (n != 4) throw CommandError("usage: set pref KEY VALUE");
        double v = numberArgument(c.words[3], "the preference");
        if (v != std::floor(v) || v < -2147483648.0 || v > 2147483647.0)
            throw CommandError(fmt::format("a preference is a 32-bit whole number, got '{}'", c.words[3]));
        engine_.prefs().setInt(c.words[2], std::int32_t(v));
        return;
    }
    if (n >= 2 && c.words[1] == "setting") {
        if (n < 4) throw CommandError("usage: set setting KEY VALUE");
        std::string error;
        if (!engine_.settings().set(c.words[2], c.rest(3), error)) throw CommandError(error);
        return;
    }
    if (n >= 2 && c.words[1] == "timescale") {
        if (n != 3) throw CommandError("usage: set timescale VALUE");
        const float scale = floatArgument(c.words[2], "the time scale");
        if (!(scale >= 0 && scale <= Engine::kMaxTimeScale))
            throw CommandError(fmt::format("the time scale goes from 0 to {}, not '{}'", formatFloat(Engine::kMaxTimeScale), c.words[2]));
        engine_.setTimeScale(scale);
        return;
    }
    if (n < 4) throw CommandError("usage: set OBJECT CLASS.FIELD VALUE");
    auto [className, fieldName] = splitMember(c.words[2], "FIELD");
    const ClassInfo& info = classNamed(className);
    Component& component = componentOf(resolve(c.words[1], &info), info, c.words[1]);
    const FieldInfo* field = component.classInfo().field(fieldName);
    if (!field) field = info.field(fieldName);
    if (!field) throw CommandError(fmt::format("{} has no field '{}'", className, fieldName));
    Scene* scene = engine_.scene();
    FieldContext context;
    context.engine = &engine_;
    context.resolve = [scene](std::string_view path) { return scene->find(path); };
    const std::string value = c.rest(3);
    try {
        // A text field takes the words as written, even when they look like a number.
        field->read(component, field->typeName == "text" ? nlohmann::json(value) : jsonFromText(value), context);
        component.transform().placed();  // the field may be one that places the object (a collider's centre)
    } catch (const FieldError& e) {
        throw CommandError(fmt::format("cannot set {}.{} ({}) to '{}': {}", className, fieldName, field->typeName, value, e.what()));
    }
}

ScriptDriver::QueryResult ScriptDriver::query(const std::vector<std::string>& w) {
    if (w.empty()) throw CommandError("a query is missing");
    const std::string& kind = w[0];
    auto needs = [&](std::size_t count, std::string_view usage) {
        if (w.size() != count) throw CommandError(fmt::format("usage: get {}", usage));
    };
    if (kind == "scene") {
        needs(1, "scene");
        return {"scene", engine_.scene() ? engine_.scene()->name() : "none"};
    }
    if (kind == "timescale") {
        needs(1, "timescale");
        return {"timescale", formatFloat(engine_.timeScale())};
    }
    if (kind == "time") {
        needs(1, "time");
        return {"time", formatFloat(engine_.time())};
    }
    if (kind == "pref") {
        needs(2, "pref KEY");
        const Prefs& prefs = engine_.prefs();
        return {"pref " + w[1], prefs.hasKey(w[1]) ? std::to_string(prefs.getInt(w[1])) : "absent"};
    }
    if (kind == "stats") {
        // All four figures, or one of them as a number for expect.
        if (w.size() > 2) throw CommandError("usage: get stats [draws|triangles|instances|culled]");
        const RenderStats& s = engine_.renderStats();
        if (w.size() == 1)
            return {"stats", fmt::format("draws={} triangles={} instances={} culled={}", s.draws, s.triangles, s.instances, s.culled)};
        const std::pair<const char*, long> figures[] = {{"draws", s.draws}, {"triangles", s.triangles}, {"instances", s.instances}, {"culled", s.culled}};
        for (auto& [name, value] : figures)
            if (w[1] == name) return {"stats " + w[1], std::to_string(value)};
        throw CommandError(fmt::format("get stats: no figure '{}' (draws, triangles, instances or culled)", w[1]));
    }
    if (kind == "setting") {
        needs(2, "setting KEY");
        std::string value;
        if (!engine_.settings().get(w[1], value)) {
            std::string error;
            engine_.settings().set(w[1], "", error);  // names the keys there are
            throw CommandError(error);
        }
        return {"setting " + w[1], value};
    }
    if (kind == "focus") {
        needs(1, "focus");
        std::string at = "none";
        if (Scene* scene = engine_.scene())
            for (auto& o : scene->objects()) {
                auto* button = o->getComponent<Button>();
                auto* slider = o->getComponent<Slider>();
                if ((button && button->focused) || (slider && slider->focused)) at = o->path();
            }
        return {"focus", at};
    }
    if (kind == "visible") {
        needs(2, "visible WIDGET");
        std::string why;
        GameObject* object = findObject(engine_, w[1], nullptr, why);
        auto* rect = object ? object->getComponent<RectTransform>() : nullptr;
        return {"visible " + w[1], object && object->activeInHierarchy() && !(rect && rect->hiddenInHierarchy()) ? "true" : "false"};
    }
    if (kind == "sight") {
        // Lets a bot find animals by looking, as a person must.
        if (w.size() > 2) throw CommandError("usage: get sight [OBJECT]");
        if (!host_.sight) throw CommandError("get sight needs the game's cameras and physics");
        if (w.size() == 1) return {"sight", host_.sight(nullptr)};
        return {"sight " + w[1], host_.sight(&resolve(w[1]))};
    }
    if (kind == "rotation") {
        needs(2, "rotation OBJECT");
        GameObject& object = resolve(w[1]);
        GameObject* camera = firstCamera(object);
        vec3 angles = (camera ? *camera : object).transform.eulerAngles();
        // Pitch reads as face takes it: -180..180, positive looking down.
        for (int i = 0; i < 3; ++i)
            if (angles[i] > 180) angles[i] -= 360;
        return {"rotation " + w[1], formatVec3(angles)};
    }
    if (kind == "count") {
        needs(2, "count CLASS");
        const ClassInfo& info = classNamed(w[1]);
        Scene* scene = engine_.scene();
        return {"count " + w[1], std::to_string(scene ? scene->allComponentsOf(info).size() : 0)};
    }
    if (kind == "objects") {
        // Lets a bot find what to hunt without reading scene files.
        needs(2, "objects CLASS");
        const ClassInfo& info = classNamed(w[1]);
        std::string paths;
        if (Scene* scene = engine_.scene()) {
            GameObject* last = nullptr;
            for (Component* c : scene->allComponentsOf(info)) {
                if (&c->object() == last) continue;
                last = &c->object();
                if (!paths.empty()) paths += ' ';
                paths += last->path();
            }
        }
        return {"objects " + w[1], paths.empty() ? "none" : paths};
    }
    if (kind == "active") {
        needs(2, "active OBJECT");
        std::string why;
        GameObject* object = findObject(engine_, w[1], nullptr, why);
        return {"active " + w[1], object && object->activeInHierarchy() ? "true" : "false"};
    }
    if (kind == "text") {
        needs(2, "text WIDGET");
        GameObject& object = resolve(w[1]);
        auto* text = object.getComponentInChildren<Text>();
        if (!text) throw CommandError(fmt::format("'{}' has no Text, nor has any of its children", w[1]));
        return {"text " + w[1], text->text};
    }
    if (kind == "interactable") {
        needs(2, "interactable WIDGET");
        GameObject& object = resolve(w[1]);
        if (auto* button = object.getComponent<Button>()) return {"interactable " + w[1], button->interactable ? "true" : "false"};
        if (auto* slider = object.getComponent<Slider>()) return {"interactable " + w[1], slider->interactable ? "true" : "false"};
        throw CommandError(fmt::format("'{}' has no Button or Slider", w[1]));
    }
    if (kind == "rect") {
        // Where a widget is on the screen (min x, min y, max x, max y in pixels), so that a test
        // outside the game (a browser's touch events) can aim at it.
        needs(2, "rect WIDGET");
        GameObject& object = resolve(w[1]);
        auto* rect = object.getComponent<RectTransform>();
        if (!rect) throw CommandError(fmt::format("'{}' is not a widget (it has no RectTransform)", w[1]));
        ScreenRect r = rect->screenRect();
        return {"rect " + w[1], fmt::format("{},{},{},{}", formatFloat(r.min.x), formatFloat(r.min.y), formatFloat(r.max.x),
                                            formatFloat(r.max.y))};
    }
    if (kind == "position") {
        needs(2, "position OBJECT");
        return {"position " + w[1], formatVec3(resolve(w[1]).transform.position())};
    }
    if (w.size() != 2) throw CommandError("usage: get OBJECT CLASS.FIELD");
    auto [className, fieldName] = splitMember(w[1], "FIELD");
    const ClassInfo& info = classNamed(className);
    Component& component = componentOf(resolve(w[0], &info), info, w[0]);
    const FieldInfo* field = component.classInfo().field(fieldName);
    if (!field) field = info.field(fieldName);
    if (!field) throw CommandError(fmt::format("{} has no field '{}'", className, fieldName));
    return {w[0] + " " + w[1], field->print(component)};
}

void ScriptDriver::get(const Command& c) {
    QueryResult r = query({c.words.begin() + 1, c.words.end()});
    print(r.label + " = " + r.value);
}

void ScriptDriver::expect(const Command& c) {
    // The query runs up to the operator; the expected value is the rest of the line.
    // "expect get scene == X" reads as "expect scene == X".
    const std::size_t first = c.words.size() > 2 && c.words[1] == "get" ? 2 : 1;
    std::size_t op = first;
    while (op < c.words.size() && !isOperator(c.words[op])) ++op;
    if (op == first || op + 1 >= c.words.size()) throw CommandError("usage: expect QUERY OP VALUE (OP is == != < <= > >=)");
    QueryResult r = query({c.words.begin() + long(first), c.words.begin() + long(op)});
    const std::string& oper = c.words[op];
    const std::string want = c.rest(op + 1);

    bool pass;
    double gotNumber, wantNumber;
    std::vector<double> gotList, wantList;
    const bool ordering = oper != "==" && oper != "!=";
    if (parseNumber(r.value, gotNumber) && parseNumber(want, wantNumber)) {
        pass = compareNumbers(gotNumber, oper, wantNumber);
    } else if (!ordering && parseNumberList(r.value, gotList) && parseNumberList(want, wantList)) {
        pass = (gotList == wantList) == (oper == "==");
    } else if (!ordering) {
        pass = (r.value == want) == (oper == "==");
    } else if (!parseNumber(want, wantNumber)) {
        throw CommandError(fmt::format("'{}' compares numbers, and '{}' is not one", oper, want));
    } else {
        pass = false;  // a value that is not a number is never less or greater than one
    }
    std::string line = fmt::format("{} {} {} {}", pass ? "PASS" : "FAIL", r.label, oper, want);
    if (!pass) {
        line += fmt::format(" (got {})", r.value);
        failed_ = true;
    }
    print(line);
}

void ScriptDriver::reactivate(GameObject& object) {
    std::vector<Component*> live;
    for (auto& c : object.components())
        if (c->isActiveAndEnabled()) live.push_back(c.get());
    for (Component* c : live) c->onDisable();
    for (Component* c : live) c->onEnable();
}

void ScriptDriver::turnTowards(GameObject& object, float yaw, float pitch) {
    GameObject* camera = firstCamera(object);
    if (!camera || camera == &object) {
        object.transform.setEulerAngles({pitch, yaw, 0});
        return;
    }
    object.transform.setEulerAngles({0, yaw, 0});
    camera->transform.setLocalRotation(quatFromEuler({pitch, 0, 0}));
}

void ScriptDriver::teleport(const Command& c) {
    if (c.words.size() != 5) throw CommandError("usage: teleport OBJECT X Y Z");
    GameObject& object = resolve(c.words[1]);
    vec3 p{floatArgument(c.words[2], "X"), 0, floatArgument(c.words[4], "Z")};
    // "ground" or "ground+H": on the terrain's surface (H above it), wherever the hills are.
    const std::string& y = c.words[3];
    if (y.rfind("ground", 0) == 0) {
        float above = y.size() > 6 && y[6] == '+' ? floatArgument(y.substr(7), "Y") : 0.0f;
        if (y.size() > 6 && y[6] != '+') throw CommandError(fmt::format("Y: expected a number, ground or ground+H, got '{}'", y));
        Terrain* terrain = nullptr;
        for (Terrain* t : engine_.scene()->allComponentsOf<Terrain>())
            if (t->isActiveAndEnabled()) terrain = t;
        if (!terrain) throw CommandError("teleport: Y is ground, but the scene has no terrain");
        p.y = terrain->heightAt(p.x, p.z) + above;
    } else {
        p.y = floatArgument(y, "Y");
    }
    object.transform.setPosition(p);
    reactivate(object);
}

void ScriptDriver::face(const Command& c) {
    if (c.words.size() != 4) throw CommandError("usage: face OBJECT YAW PITCH");
    GameObject& object = resolve(c.words[1]);
    turnTowards(object, floatArgument(c.words[2], "YAW"), floatArgument(c.words[3], "PITCH"));
    reactivate(object);
}

void ScriptDriver::aim(const Command& c) {
    if (c.words.size() != 3) throw CommandError("usage: aim OBJECT TARGET");
    GameObject& object = resolve(c.words[1]);
    GameObject& target = resolve(c.words[2]);
    const vec3 point = aimPoint(target);
    GameObject* camera = firstCamera(object);
    GameObject& eye = camera ? *camera : object;
    // Turning moves an off-centre camera a little; a second pass settles it.
    for (int pass = 0; pass < 2; ++pass) {
        vec3 d = point - eye.transform.position();
        float flat = std::sqrt(d.x * d.x + d.z * d.z);
        if (flat < 1e-6f && std::abs(d.y) < 1e-6f) throw CommandError(fmt::format("'{}' is where the camera is", c.words[2]));
        float yaw = glm::degrees(std::atan2(d.x, d.z));
        float pitch = glm::degrees(std::atan2(-d.y, flat));
        turnTowards(object, yaw, pitch);
    }
    reactivate(object);
}

void ScriptDriver::screenshot(const Command& c) {
    if (c.words.size() < 2) throw CommandError("usage: screenshot FILE");
    if (!host_.screenshot) throw CommandError("screenshot needs a window: run with --window");
    std::string error;
    std::string file = c.rest(1);
    if (!host_.screenshot(file, error)) throw CommandError(fmt::format("cannot save screenshot '{}': {}", file, error));
}

}  // namespace ws
