// The SDL2 window of the desktop and browser platforms.
#pragma once

#include <memory>
#include <string>

#include "engine/platform/platform.h"

namespace ws {

// nullptr, with `error` saying why, when SDL has no window or OpenGL ES 3 context to give.
std::unique_ptr<PlatformWindow> openSdlWindow(const WindowOptions& options, InputSink& input, std::string& error);

}  // namespace ws
