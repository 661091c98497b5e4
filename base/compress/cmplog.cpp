#include "base/compress/cmplog.h"

namespace ICmp {

void LogCorrupt() {}

}  // namespace ICmp
