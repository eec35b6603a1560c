// A module that names input and actions alone and includes the widgets kept in the same folder
// (it must not build).
#include "engine/ui/actions.h"
#include "engine/ui/ui.h"
