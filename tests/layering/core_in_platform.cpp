// A platform file that includes the object model above it (it must not build).
#include "engine/core/engine.h"
