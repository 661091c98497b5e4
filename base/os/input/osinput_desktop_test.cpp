// The desktop back end under a private X server: a key pressed on the X
// server reaches the input queue as the key code of its physical key.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/os/input/osinput.h"
#include "tools/testing/qvtest.h"

extern char** environ;

namespace {

bool FindProgram(const char* name, std::string* path) {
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

pid_t Spawn(const std::vector<std::string>& args, const posix_spawn_file_actions_t* actions) {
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
bool RunBounded(const std::vector<std::string>& args, int timeoutMs) {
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
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    int devnull = open("/dev/null", O_WRONLY);
    posix_spawn_file_actions_adddup2(&actions, devnull, 2);
    m_pid = Spawn({xvfb, "-displayfd", std::to_string(fds[1]), "-screen", "0", "800x600x24",
                   "-nolisten", "tcp"},
                  &actions);
    posix_spawn_file_actions_destroy(&actions);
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

  const std::string& Display() const { return m_display; }

 private:
  pid_t m_pid = -1;
  std::string m_display;
};

std::intptr_t QueueProc(HWin window, u32 message, u32 wParam, u32 lParam) {
  if (message == WINMSG_DESTROY)
    return 0;
  return OsInputQueueMessage(window, message, wParam, lParam);
}

TEST(OsInputDesktop, AKeyPressedOnTheDesktopArrivesAsItsKeyCode) {
  std::string xdotool;
  if (!FindProgram("xdotool", &xdotool))
    GTEST_SKIP() << "xdotool is not installed";
  CXServer server;
  std::string why;
  if (!server.Start(&why))
    GTEST_SKIP() << why;
  setenv("DISPLAY", server.Display().c_str(), 1);
  unsetenv("WAYLAND_DISPLAY");
  setenv("SDL_VIDEODRIVER", "x11", 1);
  if (!WinInitialize(WIN_BACKEND_DESKTOP, &why))
    GTEST_SKIP() << "no desktop: " << why;
  // The desktop back end goes before its X server, however the test ends.
  struct DesktopEnd {
    ~DesktopEnd() {
      WinShutdown();
      OsInputReset();
    }
  } desktopEnd;
  OsInputReset();
  HWin window = WinCreate("desktop input", 0, 0, 320, 240, &QueueProc);
  ASSERT_NE(window, 0u);

  // Drain the window's first events, then press keys on the X server: the
  // pointer over the window gives it the keyboard focus.
  auto drain = [] {
    bool quit = false;
    while (OsInputPumpMessages(&quit)) {
    }
  };
  drain();
  ASSERT_TRUE(RunBounded({xdotool, "mousemove", "40", "40"}, 5000));
  ASSERT_TRUE(RunBounded({xdotool, "key", "q", "Left", "KP_Enter"}, 5000));

  // Collects key-downs and characters until the three keys are in, or the
  // time is up, then once more for characters that come last.
  std::vector<u32> downs, chars;
  auto collect = [&] {
    WinWaitMessage(100);
    drain();
    OsMsg msg;
    while (OsInputGetRecord(&msg)) {
      if (msg.type == OS_MSG_KEY_DOWN)
        downs.push_back(msg.value);
      if (msg.type == OS_MSG_CHAR)
        chars.push_back(msg.value);
    }
  };
  // The character can come after the last key-down: wait for both (a
  // generous limit that only a fault reaches).
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while ((downs.size() < 3 || chars.empty()) && std::chrono::steady_clock::now() < deadline)
    collect();
  collect();
  EXPECT_EQ(downs, (std::vector<u32>{81, 29, 105}));
  // The desktop's text input gives the character.
  EXPECT_EQ(chars, (std::vector<u32>{u'q'}));
}

}  // namespace
