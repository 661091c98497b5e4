// The client program: the process's main sequence. The client start-up
// runs on the main thread and ends by creating the game's first event
// context (or by arranging for the program to end); the I/O workers then
// pump that context until it quits, the main thread's wait for shutdown
// returns and the client's shutdown runs.
//
// A TERM, INT or HUP signal asks the game window to close, as its close
// box does, so the session can end the game without losing what the quit
// saves; before the game window stands (the update, its dialogs) the
// program ends at once.
#include <csignal>
#include <pthread.h>
#include <unistd.h>

#include "base/os/errdump/ederror.h"
#include "base/os/exe/io.h"
#include "game/main/clientmain.h"
#include "game/param/param.h"

namespace {

sigset_t CloseSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGHUP);
  return set;
}

// Waits for the close signals on a thread of its own (they are blocked in
// every other thread, which inherit the mask from main).
void* WatchCloseSignals(void*) {
  const sigset_t set = CloseSignals();
  for (;;) {
    int signal = 0;
    if (sigwait(&set, &signal) != 0)
      continue;
    if (!ClientRequestClose())
      _exit(128 + signal);
  }
  return nullptr;
}

void StartSignalWatch() {
  const sigset_t set = CloseSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  pthread_t thread;
  if (pthread_create(&thread, nullptr, &WatchCloseSignals, nullptr) == 0)
    pthread_detach(thread);
  else
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

// The timer resolution needs no raising on this system: its sleeps and
// waits are already exact to the millisecond.
int ProgramMain(int argc, char** argv) {
  // Every module reads the command line through the parameters; the
  // secrets in it are hidden from the process list at once.
  ParamParseCommandLine();
  ParamHideSecrets(argc, argv);
  ClientStartup();
  IoWaitForShutdown();
  ClientShutdown();
  return ClientGetExitStatus();
}

}  // namespace

int main(int argc, char** argv) {
  // Every crash of the process ends in a crash report.
  ErrorInstallTopLevelFilter();
  StartSignalWatch();
  return ProgramMain(argc, argv);
}
