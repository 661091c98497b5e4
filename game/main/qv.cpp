// The client program. Today it brings up the base runtime, reads its command
// line into the parameters, says what it is and ends; the start-up sequence
// grows with the subsystems behind it.
#include <cstdio>

#include "base/os/errdump/ederror.h"
#include "base/os/exe/memory.h"
#include "game/param/param.h"

int main() {
  // Every crash of the process ends in a crash report.
  ErrorInstallTopLevelFilter();
  // Every module reads the command line through the parameters.
  ParamParseCommandLine();
  if (ParamGetFlag(PARAM_FLAG_EXIT))
    return 0;
  OsMemoryStatus status{};
  OsGetMemoryStatus(&status);
  std::printf("Vardenholm client\n");
  std::printf("Base runtime ready: %u MiB of memory, %u MiB free.\n", status.totalPhysical,
              status.availPhysical);
  std::printf("The game itself is not built yet; nothing more to do.\n");
  return 0;
}
