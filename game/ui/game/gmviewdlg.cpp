// The game view's floating dialogs.
#include "game/ui/game/gmview.h"
