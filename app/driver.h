// The script driver: runs a text script of commands against a running engine, one command
// a line, so that tests, bots and other programs (through a pipe) can play the game.
//
//   load 1Level
//   frames 60
//   click HUD/FireButton
//   expect count EnemyScript == 2
//
// Every query prints one line, every developer-log line is echoed as "log: TEXT", and the
// output is flushed after each command. run() returns 0 when every expect held, 1 when one
// failed and 2 when the script could not be read or a command could not run (the message
// names "<script>:<line>").
#pragma once

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ws {

class Engine;
class GameObject;
class Component;
struct ClassInfo;

// What the front end running the driver can do beyond stepping the engine.
struct DriverHost {
    // After every frame the driver steps (a window presents it).
    std::function<void()> afterFrame;
    // Saves the last presented frame; empty when there is nothing to take a picture of.
    std::function<bool(const std::filesystem::path& file, std::string& error)> screenshot;
    // What a player could make out of an object from the screen's camera ("seen 84.2",
    // "hidden", ...), or with none how far the eye reaches; the game fills it in.
    std::function<std::string(GameObject* object)> sight;
    // Seconds of real time each stepped frame stands for.
    float frameDelta = 1.0f / 60.0f;
};

// One row of the driver's reference: the forms a script writes and what they do (in
// Markdown: `code` in backticks).
struct DriverCommandHelp {
    std::vector<std::string> forms;
    std::string help;
};
const std::vector<DriverCommandHelp>& driverCommandHelp();
// The rows whose forms begin with `verb` (all with none) as the `help` command prints them.
std::string driverHelpText(std::string_view verb = {});
// The rows as the README's Markdown table.
std::string driverHelpMarkdown();

class ScriptDriver {
public:
    ScriptDriver(Engine& engine, std::ostream& out, DriverHost host = {});
    ~ScriptDriver();
    ScriptDriver(const ScriptDriver&) = delete;
    ScriptDriver& operator=(const ScriptDriver&) = delete;

    int run(std::istream& script, std::string_view scriptName);

private:
    struct Command;
    struct Output;

    // Each returns normally or throws CommandError with the reason.
    void execute(const Command& command);
    void load(const Command& command);
    void frames(const Command& command);
    void seconds(const Command& command);
    void help(const Command& command);
    void stepFrames(long count);
    void advanceSeconds(double seconds);
    void pointer(const Command& command);
    void keyOrButton(const Command& command);
    void mouse(const Command& command);
    void call(const Command& command);
    void set(const Command& command);
    void get(const Command& command);
    void expect(const Command& command);
    void teleport(const Command& command);
    void face(const Command& command);
    void aim(const Command& command);
    void screenshot(const Command& command);

    // A query ("scene", "pref levelAt", "HUD/Timer TimerLvl1.timeLeft"): its label and value.
    struct QueryResult {
        std::string label;
        std::string value;
    };
    QueryResult query(const std::vector<std::string>& words);

    GameObject& resolve(std::string_view ref, const ClassInfo* commandClass = nullptr);
    const ClassInfo& classNamed(std::string_view name) const;
    Component& componentOf(GameObject& object, const ClassInfo& info, std::string_view ref) const;
    void turnTowards(GameObject& object, float yaw, float pitch);
    void reactivate(GameObject& object);
    void print(const std::string& line);

    Engine& engine_;
    DriverHost host_;
    std::shared_ptr<Output> output_;
    bool failed_ = false;
};

}  // namespace ws
