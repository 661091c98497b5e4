// The one message of the compression module.
#pragma once

namespace ICmp {

// Logs "CmpDecompress(): corrupt data" with severity 2.
void LogCorrupt();

}  // namespace ICmp
