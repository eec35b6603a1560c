// A hunter file that includes the level flow, which builds on the hunter (it must not build).
#include "engine/core/engine.h"
#include "flow/hunt.h"
