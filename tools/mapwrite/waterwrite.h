// The Water chunk writer: version 1 and the reflection quality byte. The
// 32 noise texture names go in the kind's Dependencies list
// (`CMapFileWriter::AddDependencies`).
#pragma once

#include "base/rtl/types.h"
#include "tools/mapwrite/mapwrite.h"

// quality: 0 = low, any other value = high.
MapBytes MapWriteWater(u8 quality);
