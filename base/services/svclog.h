// Messages of the services, with the log's severities (0 to 3).
#pragma once

#include "base/rtl/types.h"

void SvcLog(u32 severity, const char* format, ...) __attribute__((format(printf, 2, 3)));
