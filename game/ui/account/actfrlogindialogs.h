// The dialogs of the login steps the login frame opens (the agreement, the
// matrix card, the e-mail validation error and change of address, the
// account choice, the security code), which come with their own sources
// in this folder. The build defines ACT_FR_LOGIN_STEP_DIALOGS to 1 when
// they are in the tree (CMakeLists.txt); without them the frame has no
// step dialog to open, and a step that needs one logs out with a log line.
#pragma once

#ifndef ACT_FR_LOGIN_STEP_DIALOGS
#define ACT_FR_LOGIN_STEP_DIALOGS 0
#endif

#if ACT_FR_LOGIN_STEP_DIALOGS
#include "game/ui/account/actctlchangeemail.h"
#include "game/ui/account/actdlgchooseacct.h"
#include "game/ui/account/actdlgeula.h"
#include "game/ui/account/actdlgsecuritycode.h"
#include "game/ui/account/actdlgvalidationerror.h"
#include "game/ui/account/actmatrixcard.h"
#endif
