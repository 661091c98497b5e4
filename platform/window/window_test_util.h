// Test helpers for the desktop back end: programs run with a time limit and
// a private X server, so that desktop tests never touch the user's display.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/window/window.h"

extern char** environ;

namespace wintest {

inline bool FindProgram(const char* name, std::string* path) {
  const char* env = std::getenv("PATH");
  std::string paths = env ? env : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= paths.size()) {
    size_t end = paths.find(':', start);
    std::string dir =
        paths.substr(start, end == std::string::npos ? std::string::npos : end - start);
    std::string candidate = dir + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) {
      *path = candidate;
      return true;
    }
    if (end == std::string::npos)
      break;
    start = end + 1;
  }
  return false;
}

inline pid_t Spawn(const std::vector<std::string>& args,
                   const posix_spawn_file_actions_t* actions) {
  std::vector<char*> argv;
  for (const std::string& arg : args)
    argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], actions, nullptr, argv.data(), environ) != 0)
    return -1;
  return pid;
}

// Runs a program to its end within `timeoutMs`; false when it failed or
// had to be stopped.
inline bool RunBounded(const std::vector<std::string>& args, int timeoutMs) {
  pid_t pid = Spawn(args, nullptr);
  if (pid < 0)
    return false;
  // The child's process descriptor becomes readable when it ends.
  int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  bool ended = true;
  if (pidfd >= 0) {
    pollfd pfd = {pidfd, POLLIN, 0};
    ended = poll(&pfd, 1, timeoutMs) == 1;
    close(pidfd);
  }
  int status = 0;
  if (!ended)
    kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A private X server on a display it picks itself.
class CXServer {
 public:
  ~CXServer() {
    // The desktop back end goes before its X server, however the test ends.
    if (m_desktop)
      WinShutdown();
    if (m_pid > 0) {
      kill(m_pid, SIGTERM);
      int status;
      waitpid(m_pid, &status, 0);
    }
  }

  bool Start(std::string* why) {
    std::string xvfb;
    if (!FindProgram("Xvfb", &xvfb)) {
      *why = "Xvfb is not installed";
      return false;
    }
    int fds[2];
    if (pipe(fds) != 0) {
      *why = "no pipe";
      return false;
    }
    std::vector<std::string> args = {xvfb,        "-displayfd", std::to_string(fds[1]),
                                     "-screen",   "0",          "800x600x24",
                                     "-nolisten", "tcp"};
    std::vector<char*> argv;
    for (std::string& arg : args)
      argv.push_back(arg.data());
    argv.push_back(nullptr);
    int devnull = open("/dev/null", O_WRONLY);
    m_pid = fork();
    if (m_pid == 0) {
      // The server ends with the test program, even when that crashes, and
      // never holds the test's output open.
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      close(fds[0]);
      dup2(devnull, 1);
      dup2(devnull, 2);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(devnull);
    close(fds[1]);
    if (m_pid < 0) {
      close(fds[0]);
      *why = "Xvfb did not start";
      return false;
    }
    // The server writes its display number once it accepts connections.
    std::string number;
    pollfd pfd = {fds[0], POLLIN, 0};
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      if (poll(&pfd, 1, 200) <= 0)
        continue;
      char buffer[16];
      ssize_t got = read(fds[0], buffer, sizeof(buffer));
      if (got <= 0)
        break;
      number.append(buffer, static_cast<size_t>(got));
    }
    close(fds[0]);
    if (number.find('\n') == std::string::npos) {
      *why = "Xvfb gave no display";
      return false;
    }
    m_display = ":" + number.substr(0, number.find('\n'));
    return true;
  }

  // Starts the server and the desktop back end on it; false, with the
  // reason, when either cannot start (tests skip then).
  bool StartDesktop(std::string* why) {
    if (!Start(why))
      return false;
    MakeCurrent();
    std::string error;
    m_desktop = WinInitialize(WIN_BACKEND_DESKTOP, &error);
    if (!m_desktop)
      *why = "no desktop: " + error;
    return m_desktop;
  }

  const std::string& Display() const { return m_display; }
  // Points the desktop back end (SDL on X11) at this server.
  void MakeCurrent() const {
    setenv("DISPLAY", m_display.c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    setenv("SDL_VIDEODRIVER", "x11", 1);
  }

 private:
  pid_t m_pid = -1;
  bool m_desktop = false;
  std::string m_display;
};

}  // namespace wintest
