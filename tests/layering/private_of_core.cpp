// A module that names the engine and includes what only the engine's own sources read (the
// scene files): a dependency's private dependencies stay out of sight (it must not build).
#include "engine/core/engine.h"
#include "engine/content/scenefile.h"
