#include "net/diag/diag.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "base/os/net/addr.h"
#include "base/rtl/path.h"
#include "platform/gpu/gpu_device.h"
#include "platform/net/net.h"

extern char** environ;

namespace {

constexpr u32 READ_BYTES = 8192;
constexpr u32 PROBE_TIMEOUT_MS = 2000;

const char16_t* const TEST_NAMES[DIAG_TESTS] = {
    u"Gathering adapter settings", u"Detecting network connections",
    u"Discovering external address", u"Checking server connectivity",
    u"Tracing network paths",        u"Running graphics diagnostic"};

// Shared state of one run.
struct Run {
  std::mutex lock;
  std::condition_variable changed;
  std::atomic<bool> cancel{false};
  int cancelPipe[2] = {-1, -1};
  bool done = false;
  std::thread thread;
  DiagDialog* dialog = nullptr;
};

Run s_run;

std::string Narrow(const std::u16string& text) {
  return std::string(text.begin(), text.end());
}

void Notify(DiagDialog* d) {
  if (d->changed)
    d->changed();
}

void SetButton(DiagDialog* d, u32 state) {
  switch (state) {
    case DIAG_BUTTON_CANCEL:
      d->buttonText = u"&Cancel";
      d->buttonEnabled = true;
      break;
    case DIAG_BUTTON_CANCELING:
      d->buttonText = u"Canceling";
      d->buttonEnabled = false;
      break;
    case DIAG_BUTTON_VIEW:
      d->buttonText = u"&View results";
      d->buttonEnabled = true;
      break;
  }
  d->button = state;
}

// Appends to a log several threads write.
struct Log {
  std::mutex lock;
  std::string text;
  void Add(const std::string& s) {
    std::lock_guard<std::mutex> guard(lock);
    text += s;
  }
};

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  char buffer[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof(buffer), format, args);
  va_end(args);
  return buffer;
}

void ExecInto(const std::string& command, Log* log) {
  log->Add(Format("*--> %s <--*\n", command.c_str()));
  std::vector<std::string> words;
  std::istringstream in(command);
  for (std::string w; in >> w;)
    words.push_back(w);
  if (words.empty())
    return;
  int out[2], err[2], input[2];
  if (::pipe2(out, O_CLOEXEC) || ::pipe2(err, O_CLOEXEC) || ::pipe2(input, O_CLOEXEC)) {
    log->Add(Format("%s() failed %u\n%s", "CreatePipe", errno, std::strerror(errno)));
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  std::vector<char*> argv;
  for (std::string& w : words)
    argv.push_back(w.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  ::close(err[1]);
  ::close(input[0]);
  ::close(input[1]);
  if (spawned != 0) {
    log->Add(Format("%s() failed %u\n%s\n", "Exec", spawned, std::strerror(spawned)));
    ::close(out[0]);
    ::close(err[0]);
    return;
  }
  // Two readers copy whole lines into the log as they come.
  auto reader = [log](int fd) {
    std::string pending;
    char buffer[READ_BYTES];
    for (;;) {
      const ssize_t n = ::read(fd, buffer, sizeof(buffer));
      if (n <= 0)
        break;
      pending.append(buffer, static_cast<size_t>(n));
      const size_t end = pending.rfind('\n');
      if (end != std::string::npos) {
        log->Add(pending.substr(0, end + 1));
        pending.erase(0, end + 1);
      } else if (pending.size() >= READ_BYTES) {
        log->Add(pending);
        pending.clear();
      }
    }
    if (!pending.empty())
      log->Add(pending);
    ::close(fd);
  };
  std::thread outReader(reader, out[0]);
  std::thread errReader(reader, err[0]);
  // Wait for the process or the cancel.
  const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  bool cancelled = false;
  for (;;) {
    pollfd fds[2] = {{pidfd, POLLIN, 0}, {s_run.cancelPipe[0], POLLIN, 0}};
    const int ready = ::poll(fds, s_run.cancelPipe[0] >= 0 ? 2 : 1, -1);
    if (ready < 0 && errno == EINTR)
      continue;
    if (ready > 0 && (fds[1].revents & POLLIN) && s_run.cancel)
      cancelled = true;
    break;
  }
  if (cancelled || pidfd < 0)
    ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (pidfd >= 0)
    ::close(pidfd);
  outReader.join();
  errReader.join();
  if (!cancelled && WIFEXITED(status) && WEXITSTATUS(status))
    log->Add(Format("'%s' exit code %d", command.c_str(), WEXITSTATUS(status)));
}

bool Lookup(const std::string& host, std::vector<std::uint32_t>* addresses) {
  addresses->clear();
  return !host.empty() && NetLookupHost(host.c_str(), addresses) == NET_ERR_NONE &&
         !addresses->empty();
}

std::string AddressText(std::uint32_t a, unsigned port) {
  std::string s = Format("%u.%u.%u.%u", a >> 24, (a >> 16) & 255, (a >> 8) & 255, a & 255);
  return port ? s + ":" + std::to_string(port) : s;
}

void TestAddress(const DiagSettings& settings, Log* log) {
  std::vector<std::uint32_t> addresses;
  if (!Lookup(settings.addressHost, &addresses)) {
    log->Add(Format("%s - address lookup failed\n", settings.addressHost.c_str()));
    return;
  }
  int error = 0;
  const NetSocket s = NetConnectBlocking({addresses[0], 80}, settings.stepTimeoutMs, &error);
  if (s == NET_INVALID_SOCKET) {
    log->Add("Connect failed\n");
    return;
  }
  const std::string request =
      Format("GET /index.html HTTP/1.1\r\nHost: %s\r\n\r\n", settings.addressHost.c_str());
  NetSendAll(s, request.data(), request.size());
  std::string reply;
  char buffer[4096];
  for (;;) {
    const long n = NetReceiveBlocking(s, buffer, sizeof(buffer), settings.stepTimeoutMs);
    if (n <= 0 || s_run.cancel)
      break;
    reply.append(buffer, static_cast<size_t>(n));
    if (reply.size() > (1u << 20))
      break;
  }
  NetClose(s);
  std::string lower = reply;
  for (char& c : lower)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const size_t body = lower.find("<body>");
  const size_t end = body == std::string::npos ? body : lower.find("</body>", body);
  if (end == std::string::npos) {
    log->Add("Invalid http response\n");
    return;
  }
  log->Add(reply.substr(body + 6, end - body - 6) + "\n\n");
}

void TestConnect(const DiagSettings& settings, Log* log) {
  for (const std::string& host : settings.probeHosts) {
    if (host.empty() || s_run.cancel)
      continue;
    std::vector<std::uint32_t> addresses;
    if (!Lookup(host, &addresses)) {
      log->Add(Format("%s - address lookup failed\n", host.c_str()));
      continue;
    }
    log->Add(host + "\n");
    for (unsigned port : {6112u, 80u}) {
      for (std::uint32_t a : addresses) {
        if (s_run.cancel)
          break;
        int error = 0;
        const NetSocket s = NetConnectBlocking({a, static_cast<std::uint16_t>(port)},
                                               PROBE_TIMEOUT_MS, &error);
        log->Add(Format("%20s - connect %s\n", AddressText(a, port).c_str(),
                        s == NET_INVALID_SOCKET ? "failed" : "succeeded"));
        if (s != NET_INVALID_SOCKET)
          NetClose(s);
      }
    }
    log->Add("\n");
  }
}

void TestRoute(const DiagSettings& settings, Log* log) {
  std::vector<std::uint32_t> addresses;
  if (!Lookup(settings.routeHost, &addresses)) {
    log->Add(Format("%s - address lookup failed\n", settings.routeHost.c_str()));
    return;
  }
  // Every address is traced at once, each into a log of its own.
  std::vector<Log> logs(addresses.size());
  std::vector<std::thread> execs;
  for (size_t i = 0; i < addresses.size(); ++i)
    execs.emplace_back([&, i] {
      ExecInto(settings.routeCommand + " " + AddressText(addresses[i], 0), &logs[i]);
    });
  for (std::thread& t : execs)
    t.join();
  for (Log& l : logs)
    log->Add(l.text);
}

void TestGraphics(Log* log) {
  CGpuFactory* factory = GpuFactoryCreate();
  for (std::uint32_t a = 0; a < factory->GetAdapterCount(); ++a) {
    GpuAdapterIdentifier id{};
    GpuCaps caps{};
    factory->GetAdapterIdentifier(a, 0, &id);
    factory->GetDeviceCaps(a, 1, &caps);
    log->Add(Format("Adapter %u: %s\nDriver: %s (%llx)\nVendor %04x, device %04x\n", a,
                    id.description, id.driver, static_cast<unsigned long long>(id.driverVersion),
                    id.vendorId, id.deviceId));
    log->Add(Format("Video memory: %llu MB\nMax texture: %ux%u\nVertex shader %x, pixel "
                    "shader %x\nTexture stages: %u\n",
                    static_cast<unsigned long long>(factory->GetAdapterVideoMemory(a) >> 20),
                    caps.maxTextureWidth, caps.maxTextureHeight, caps.vertexShaderVersion,
                    caps.pixelShaderVersion, caps.maxTextureBlendStages));
  }
  factory->Release();
}

void RunTest(u32 row, const DiagSettings& settings, Log* log) {
  switch (row) {
    case 0:
    case 1:
      ExecInto(settings.commands[row], log);
      break;
    case 2:
      TestAddress(settings, log);
      break;
    case 3:
      TestConnect(settings, log);
      break;
    case 4:
      TestRoute(settings, log);
      break;
    default:
      TestGraphics(log);
      break;
  }
}

void SetStatus(DiagDialog* d, u32 row, const char16_t* text) {
  {
    std::lock_guard<std::mutex> guard(s_run.lock);
    d->statuses[row] = text;
  }
  Notify(d);
}

void ThreadProc(DiagDialog* d, std::string logPath, DiagSettings settings) {
  Log log;
  log.text.reserve(64 * 1024);
  const std::string rule(78, '=');
  log.Add(Format("Kestrava diagnostic utility [%u]\n\n", AppGetBuildNumber()));
  utsname system{};
  ::uname(&system);
  log.Add(Format("%s version: %s\n%s\n\n", system.sysname, system.release, system.version));
  for (u32 row = 0; row < DIAG_TESTS && !s_run.cancel; ++row) {
    SetStatus(d, row, u"Testing...");
    log.Add("\n" + rule + "\n= " + Narrow(TEST_NAMES[row]) + "\n" + rule + "\n");
    const auto start = std::chrono::steady_clock::now();
    RunTest(row, settings, &log);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    log.Add(Format("Completed in %3.2f seconds\n\n", seconds));
    SetStatus(d, row, u"Complete");
  }
  const bool cancelled = s_run.cancel;
  log.Add("\n" + rule + "\n= Result\n" + rule + "\n");
  log.Add(Format("Test %s\n<EOF>\n", cancelled ? "canceled" : "complete"));
  // The file has CR LF line ends; carriage returns and NULs in the text go.
  std::string file;
  for (char c : log.text) {
    if (c == '\r' || c == '\0')
      continue;
    if (c == '\n')
      file += '\r';
    file += c;
  }
  std::ofstream(logPath, std::ios::binary | std::ios::trunc) << file;
  if (!cancelled) {
    std::lock_guard<std::mutex> guard(s_run.lock);
    SetButton(d, DIAG_BUTTON_VIEW);
  }
  Notify(d);
  if (cancelled && d->ended)
    d->ended(0);
  // Done only after the dialog's last procedure has returned: a waiter may
  // read what they wrote, or destroy the dialog, as soon as it sees this.
  {
    std::lock_guard<std::mutex> guard(s_run.lock);
    s_run.done = true;
  }
  s_run.changed.notify_all();
}

}  // namespace

const char16_t* DiagGetLogFileName() {
  return u"NetworkDiag.log";
}

void DiagStartTests(DiagDialog* dialog, const std::string& logPath, const DiagSettings& settings) {
  DiagStopTests();
  s_run.cancel = false;
  s_run.done = false;
  if (::pipe2(s_run.cancelPipe, O_CLOEXEC) != 0)
    s_run.cancelPipe[0] = s_run.cancelPipe[1] = -1;
  s_run.dialog = dialog;
  for (u32 i = 0; i < DIAG_TESTS; ++i) {
    dialog->labels[i] = TEST_NAMES[i];
    dialog->statuses[i].clear();
  }
  SetButton(dialog, DIAG_BUTTON_CANCEL);
  s_run.thread = std::thread(&ThreadProc, dialog, logPath, settings);
  pthread_setname_np(s_run.thread.native_handle(), "Diag");
}

void DiagOnCancel(DiagDialog* dialog) {
  std::unique_lock<std::mutex> guard(s_run.lock);
  switch (dialog->button) {
    case DIAG_BUTTON_CANCEL:
      s_run.cancel = true;
      if (s_run.cancelPipe[1] >= 0)
        (void)!::write(s_run.cancelPipe[1], "x", 1);
      SetButton(dialog, DIAG_BUTTON_CANCELING);
      break;
    case DIAG_BUTTON_VIEW:
      guard.unlock();
      if (dialog->ended)
        dialog->ended(1);
      return;
    default:
      break;
  }
  guard.unlock();
  Notify(dialog);
}

void DiagWaitDone() {
  std::unique_lock<std::mutex> guard(s_run.lock);
  s_run.changed.wait(guard, [] { return s_run.done; });
}

DiagDialog DiagGetDialogText(const DiagDialog* dialog) {
  std::lock_guard<std::mutex> guard(s_run.lock);
  DiagDialog copy;
  for (u32 i = 0; i < DIAG_TESTS; ++i) {
    copy.labels[i] = dialog->labels[i];
    copy.statuses[i] = dialog->statuses[i];
  }
  copy.button = dialog->button;
  copy.buttonText = dialog->buttonText;
  copy.buttonEnabled = dialog->buttonEnabled;
  return copy;
}

void DiagStopTests() {
  if (!s_run.thread.joinable())
    return;
  s_run.cancel = true;
  if (s_run.cancelPipe[1] >= 0)
    (void)!::write(s_run.cancelPipe[1], "x", 1);
  s_run.thread.join();
  for (int& fd : s_run.cancelPipe) {
    if (fd >= 0)
      ::close(fd);
    fd = -1;
  }
}

void DiagExec(const std::string& command, std::string* log) {
  Log l;
  ExecInto(command, &l);
  *log += l.text;
}
