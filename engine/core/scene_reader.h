// What turns scene files into scenes. The engine asks the reader a module installs (the content
// module's: engine/content/scenefile.h), so the object model knows no file format.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ws {

class Engine;
class Scene;

struct SceneBuild {
    std::unique_ptr<Scene> scene;     // null when there were errors
    std::vector<std::string> errors;  // content/scenes/1Level.json: objects[3] "HUD" > children[0] "Timer" > components[0] TimerLvl1.TimerTXT: no object 'HUD/Label'
};

class SceneReader {
public:
    virtual ~SceneReader() = default;
    // A staged scene (objects created, fields set, no hooks run) from content/scenes/NAME.json.
    // Safe on a worker thread.
    virtual SceneBuild fromFile(Engine& engine, std::string_view sceneName) = 0;
    // The same from a JSON text; `fileLabel` names the source in errors.
    virtual SceneBuild fromText(Engine& engine, std::string_view sceneName, std::string_view jsonText, std::string_view fileLabel) = 0;
    // The scene names of the catalogue; what is wrong with it goes to `errors`.
    virtual std::vector<std::string> catalogue(const Engine& engine, std::vector<std::string>& errors) = 0;
};

}  // namespace ws
