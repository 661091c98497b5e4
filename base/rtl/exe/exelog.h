// Messages of the archive and file manager, with the log's severities
// (0 to 3).
#pragma once

#include "base/rtl/types.h"

void ExeLog(u32 severity, const char* format, ...) __attribute__((format(printf, 2, 3)));
