// A module that names the saves and includes the engine that owns them: the saves sit below
// the engine and see neither it nor its log through their own dependencies (it must not build).
#include "engine/save/prefs.h"
#include "engine/core/log.h"
