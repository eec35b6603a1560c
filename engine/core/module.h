// A module is one folder's way into the engine, the way a Bevy plugin is: it names the modules
// it builds on, registers its classes and installs its systems, in that order. The game is a
// list of modules (app/setup.cpp); a test adds only the module it tests, and what that module
// builds on comes with it.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace ws {

class Engine;
class Registry;

struct Module {
    std::string name;
    std::vector<Module> needs;                       // added first, each once
    std::function<void(Registry&)> registerClasses;  // the classes scene files may name
    std::function<void(Engine&)> install;            // subsystems, after the classes
};

}  // namespace ws
