// Inside the chat filter: where the user's word list is looked for (the
// user folder unless a test points it elsewhere) and a fresh start of the
// loaded lists.
#pragma once

#include "base/rtl/types.h"

void IChatFilterSetUserFolder(const char16_t* folder);  // null: the user folder
void IChatFilterResetLists();
