// A module that names the engine and includes the widgets above it: the engine hands pointers
// to them through their own subsystem and sees nothing of them (it must not build).
#include "engine/core/engine.h"
#include "engine/ui/ui.h"
