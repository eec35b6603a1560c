// What a gameplay module may include: the engine's headers and those of the modules it names.
#include "engine/core/engine.h"
#include "hunter/shot.h"
