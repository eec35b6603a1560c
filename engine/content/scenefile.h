// Scene files and prefabs (JSON under content/), turned into scenes that are not yet running.
//
//   content/scenes/catalog.json        ["Main Menu", "1Level", ...]
//   content/scenes/<Scene Name>.json   {"settings": {...}, "objects": [ ... ]}
//   content/prefabs/<name>.json        one object (with children) to instance
//
// An object: {"name", "tag", "layer", "active", "position", "rotation" (Euler degrees),
// "scale", "components": [{"class": "Text", "text": "..."}], "children": [...]}, or an
// instance {"prefab": "hunter", "name", "position", ..., "overrides": {"Child/Path":
// {"Class": {"field": value}}}, "add": [{"path": "Child", "components": [...], "children":
// [...]}]}. A component may say "enabled": false. References are object paths: absolute in a
// scene, relative to the instance root inside a prefab ("" is that root, "/A/B" is absolute
// there); an override's values are paths of the file that holds the override.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/module.h"
#include "engine/core/scene_reader.h"

namespace ws {

class Engine;
class Scene;

// The engine's scene reader: these files through the functions below.
Module contentModule();

// Builds a staged scene (objects created, fields set, no hooks run). Safe on a worker thread.
// A Scatter's instances of one prefab are copies of the first, built from the file;
// `copyScattered` false builds every one from the file (the same scene, slower: for tests).
SceneBuild buildSceneFromFile(Engine& engine, std::string_view sceneName, bool copyScattered = true);
// Same from a JSON text; `fileLabel` names the source in errors.
SceneBuild buildSceneFromText(Engine& engine, std::string_view sceneName, std::string_view jsonText,
                              std::string_view fileLabel, bool copyScattered = true);

struct ContentCheck {
    std::vector<std::string> errors;         // each names file and place
    std::vector<std::string> missingScenes;  // catalogue names with no file yet
    bool ok() const { return errors.empty(); }
};
// Validates every scene file and prefab, and every scene name a registered class loads
// against the catalogue.
ContentCheck checkContent(Engine& engine);

// The catalogue's scene names; an unreadable catalogue is an error in `errors`.
std::vector<std::string> readCatalogue(const Engine& engine, std::vector<std::string>* errors = nullptr);

}  // namespace ws
