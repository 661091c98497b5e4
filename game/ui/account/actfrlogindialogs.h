// The dialogs of the login steps the login frame opens (the agreement, the
// matrix card, the e-mail validation error and change of address, the
// account choice, the security code), which come with their own sources
// in this folder. While they are not in the tree the frame has no step
// dialog to open: ACT_FR_LOGIN_STEP_DIALOGS is 0, and a step that needs
// one logs out with a log line instead.
#pragma once

#if __has_include("game/ui/account/actdlgeula.h")
#include "game/ui/account/actctlchangeemail.h"
#include "game/ui/account/actdlgchooseacct.h"
#include "game/ui/account/actdlgeula.h"
#include "game/ui/account/actdlgsecuritycode.h"
#include "game/ui/account/actdlgvalidationerror.h"
#include "game/ui/account/actmatrixcard.h"
#define ACT_FR_LOGIN_STEP_DIALOGS 1
#else
#define ACT_FR_LOGIN_STEP_DIALOGS 0
#endif
