// A gameplay file that reaches for GL directly (it must not build).
#include <GLES3/gl3.h>

#include "engine/core/engine.h"
