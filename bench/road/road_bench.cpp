// What a player feels on the road, measured:
//
// - road/login_screen: the client program Qv started against the local
//   servers (qvserver serving the built content, started once), from the
//   process's start to its milestone "Vardenholm: the login screen is
//   drawn" (the first frame drawn while the login screen shows). The client
//   runs from a folder of its own with a current copy of the content's
//   archive, as the installed copy, without a desktop (headless windows;
//   the graphics device the automatic choice gives, OpenGL where a context
//   can be made). Beside it, road/update_step: the same start up to
//   "Vardenholm client" (the update flow found the archive current), the
//   process then ended. Printed: how many times the update step alone the
//   whole start takes.
// - road/valley/...: the frame of the valley (the built content's map) at
//   1024 x 768 with 20 characters of the content's character model, half
//   of them walking, and the full interface of play: the game view with its
//   HUD on the frame system, drawn by the frame system's draw and ended by
//   the device, on the software device with 1 and 8 threads and on the
//   OpenGL device over Mesa's llvmpipe. The characters arrive as the game
//   service sends them (class, character and agent rows, handed to the
//   character client's and the agent world's dispatch as the network
//   client hands decoded rows; moves as the service relays them). Printed:
//   the frames per second of the software device on 8 threads over
//   llvmpipe's, and the peak resident memory of the process once the valley
//   has been drawn on the software device.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench/benchcontent.h"
#include "bench/benchdevice.h"
#include "bench/benchreport.h"
#include "game/agent/agent.h"
#include "game/agent/agentint.h"
#include "engine/frame/frame.h"
#include "engine/frame/framepriv.h"
#include "engine/gr/dx9/dxbind.h"
#include "engine/gr/dx9/dxexec.h"
#include "engine/gr/grdevice.h"
#include "game/agentview/av.h"
#include "game/agentview/avapi.h"
#include "game/char/charcli.h"
#include "game/const/constqct.h"
#include "game/ui/game/context/gmapi.h"
#include "game/ui/game/gmview.h"
#include "game/ui/game/gmviewstate.h"
#include "net/gamemsg/agentmsg.h"
#include "net/gamemsg/charmsg.h"
#include "platform/gpu/gl/gl_rasterizer.h"
#include "platform/gpu/gpu_device.h"
#include "platform/window/window.h"

// The character client's dispatch of its received rows (game/char).
int ICharMsgDispatch(const void* msg, void* param);

namespace {

using Clock = std::chrono::steady_clock;

// ---- the client program's start ---------------------------------------------

constexpr int kStartSeconds = 60;  // a start that takes longer has failed

// Reads lines from a child's output until one starts with `prefix` or the
// output ends; false on the end or the time limit.
class CLineReader {
 public:
  explicit CLineReader(int fd) : m_fd(fd) {}
  bool Await(const std::string& prefix, std::string* line = nullptr) {
    const Clock::time_point limit = Clock::now() + std::chrono::seconds(kStartSeconds);
    for (;;) {
      for (size_t end; (end = m_buffer.find('\n')) != std::string::npos;) {
        const std::string next = m_buffer.substr(0, end);
        m_buffer.erase(0, end + 1);
        if (next.rfind(prefix, 0) == 0) {
          if (line)
            *line = next;
          return true;
        }
      }
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(limit - Clock::now()).count();
      if (left <= 0)
        return false;
      pollfd p = {m_fd, POLLIN, 0};
      if (::poll(&p, 1, int(left)) <= 0)
        continue;
      char chunk[4096];
      const ssize_t got = ::read(m_fd, chunk, sizeof(chunk));
      if (got <= 0)
        return false;
      m_buffer.append(chunk, size_t(got));
    }
  }
  // Reads to the end (the child's output closed).
  void Drain() {
    char chunk[4096];
    while (::read(m_fd, chunk, sizeof(chunk)) > 0) {
    }
  }

 private:
  int m_fd;
  std::string m_buffer;
};

// A child process with its standard output on a pipe and its errors in a
// file.
struct Child {
  pid_t pid = -1;
  int out = -1;

  bool Start(const std::vector<std::string>& argv, const std::string& errors,
             const std::vector<std::pair<std::string, std::string>>& env, bool noDesktop) {
    int fds[2];
    if (::pipe(fds) != 0)
      return false;
    pid = ::fork();
    if (pid < 0)
      return false;
    if (pid == 0) {
      // Ended with the benchmark, however it ends.
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);
      ::dup2(fds[1], 1);
      const int err = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
      if (err >= 0)
        ::dup2(err, 2);
      ::close(fds[0]);
      ::close(fds[1]);
      for (const auto& [name, value] : env)
        ::setenv(name.c_str(), value.c_str(), 1);
      if (noDesktop) {
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
      }
      std::vector<char*> args;
      for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      ::execv(args[0], args.data());
      ::_exit(127);
    }
    ::close(fds[1]);
    out = fds[0];
    return true;
  }
  // Sends TERM, reads the output to its end and reaps the process; its
  // peak resident memory in KiB when asked.
  void Stop(long* maxKib = nullptr) {
    if (pid <= 0)
      return;
    ::kill(pid, SIGTERM);
    CLineReader(out).Drain();
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    if (maxKib)
      *maxKib = usage.ru_maxrss;
    ::close(out);
    pid = -1;
    out = -1;
  }
  ~Child() {
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
    if (out >= 0)
      ::close(out);
  }
};

// The program file id the client was built with, from the content
// manifest (the file servers answer it as the current program).
std::string ProgramId() {
  std::ifstream manifest(QV_CONTENT_MANIFEST);
  std::string line;
  while (std::getline(manifest, line)) {
    unsigned id = 0;
    if (std::sscanf(line.c_str(), "program = %u", &id) == 1)
      return std::to_string(id);
  }
  return {};
}

// The local servers and the client's folder, made once for the process:
// the servers serve the built content's archive on free ports; the client
// folder holds a copy of the program and of the archive (current), and the
// install record that makes it the installed copy.
class CRoadPlace {
 public:
  static CRoadPlace& Get() {
    static CRoadPlace place;
    return place;
  }
  const std::string& Error() const { return m_error; }

  // One start of the client, timed until the line starting with
  // `milestone`; then the client is asked to close. Seconds, or a negative
  // number when the start failed.
  double StartClient(const std::string& milestone, long* maxKib = nullptr) {
    Child client;
    const Clock::time_point start = Clock::now();
    if (!client.Start({m_dir + "/client/Qv", "-authsrv", "127.0.0.1"}, m_dir + "/client.log",
                      {{"XDG_CONFIG_HOME", m_dir + "/client/config"},
                       {"XDG_RUNTIME_DIR", m_dir + "/runtime"},
                       {"QV_FILE_SERVER", "127.0.0.1"},
                       {"QV_PORT_MAP", "6112=" + m_servicesPort + ", 80=" + m_webPort}},
                      true))
      return -1;
    CLineReader reader(client.out);
    const bool reached = reader.Await(milestone);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    client.Stop(maxKib);
    return reached ? seconds : -1;
  }

 private:
  CRoadPlace() {
    char dir[] = "/tmp/qvroadbenchXXXXXX";
    if (!::mkdtemp(dir)) {
      m_error = "no temporary folder";
      return;
    }
    m_dir = dir;
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::create_directories(m_dir + "/server", ec);
    fs::create_directories(m_dir + "/client/config/vardenholm/registry", ec);
    // The client's own runtime folder: its single-instance lock lives
    // there, so a client the user runs elsewhere does not stop this one.
    fs::create_directories(m_dir + "/runtime", ec);
    fs::permissions(m_dir + "/runtime", fs::perms::owner_all, ec);
    const std::string program = ProgramId();
    if (program.empty() || !fs::exists(QV_CONTENT_ARCHIVE)) {
      m_error = "the content is not built (cmake --build build --target qv_content)";
      return;
    }
    fs::copy_file(QV_CLIENT_PROGRAM, m_dir + "/client/Qv", ec);
    fs::copy_file(QV_CONTENT_ARCHIVE, m_dir + "/client/Qv.dat", ec);
    if (ec) {
      m_error = "the client program or the archive could not be copied: " + ec.message();
      return;
    }
    std::ofstream(m_dir + "/server/qvserver.ini")
        << "FileArchive = " << QV_CONTENT_ARCHIVE << "\nFileProgramId = " << program
        << "\nPortMap = 6112=0, 80=0\nDemoAccountEmail =\n";
    // The install record, as scripts/road.sh writes it ('%' and '=' of
    // the path escaped).
    std::string path;
    for (char c : m_dir + "/client/Qv")
      path += c == '%' ? std::string("%25") : c == '=' ? std::string("%3D") : std::string(1, c);
    std::ofstream(m_dir + "/client/config/vardenholm/registry/user.reg")
        << "vardenholm-registry 1\n[Software\\Kestrava\\Vardenholm]\ns Path=" << path << "\n";
    if (!m_server.Start({QV_SERVER_PROGRAM, "--data", m_dir + "/server", "serve"},
                        m_dir + "/server/qvserver.log", {}, true)) {
      m_error = "qvserver could not be started";
      return;
    }
    CLineReader reader(m_server.out);
    std::string line;
    while (m_servicesPort.empty() || m_webPort.empty()) {
      if (!reader.Await("qvserver: listening ", &line)) {
        m_error = "qvserver did not start (see " + m_dir + "/server/qvserver.log)";
        return;
      }
      const std::string port = line.substr(line.rfind(':') + 1);
      (line.find("listening 6112 ") != std::string::npos ? m_servicesPort : m_webPort) = port;
    }
    // A first start outside the timing: the archive's indexes and the
    // program's pages are in the machine's caches, as on a player's
    // second start.
    if (StartClient("Vardenholm: the login screen is drawn") < 0)
      m_error = "the client did not show its login screen (see " + m_dir + "/client.log)";
  }
  ~CRoadPlace() {
    m_server.Stop();
    std::error_code ec;
    if (!m_dir.empty())
      std::filesystem::remove_all(m_dir, ec);
  }

  std::string m_dir, m_error, m_servicesPort, m_webPort;
  Child m_server;
};

long s_clientMaxKib = 0;

void RunStart(benchmark::State& state, const std::string& milestone) {
  CRoadPlace& place = CRoadPlace::Get();
  if (!place.Error().empty()) {
    state.SkipWithError(place.Error().c_str());
    return;
  }
  for (auto _ : state) {
    long maxKib = 0;
    const double seconds = place.StartClient(milestone, &maxKib);
    if (seconds < 0) {
      state.SkipWithError(("no \"" + milestone + "\" from the client").c_str());
      return;
    }
    s_clientMaxKib = std::max(s_clientMaxKib, maxKib);
    state.SetIterationTime(seconds);
  }
}

void BM_UpdateStep(benchmark::State& state) {
  RunStart(state, "Vardenholm client");
}

void BM_LoginScreen(benchmark::State& state) {
  RunStart(state, "Vardenholm: the login screen is drawn");
}

// ---- the valley ----------------------------------------------------------------

constexpr u32 kWidth = 1024, kHeight = 768;
constexpr u32 kAgents = 20;
constexpr u32 kFrames = 600;  // frames of one turn of the camera
constexpr u32 kFrameMs = 16;
constexpr u32 kCharacterModel = 20481;  // the content's character model
constexpr float kSpawn[2] = {6400, 5400};  // the outpost's spawn point
constexpr float kSpeed = 288;              // the game service's walking speed
constexpr u32 kPatrolMs = 4000;             // a walker turns back every 4 s

// The game service's rows, handed to the dispatch the network client
// calls with each decoded row.
template <typename T>
void CharRow(const T& row) {
  ICharMsgDispatch(&row, nullptr);
}
template <typename T>
void AgentRow(const T& row) {
  IAgentMsgDispatch(&row, nullptr);
}

// Where character n stands: rings around the spawn point.
void AgentHome(u32 n, float out[2]) {
  const float angle = 6.2831853f * float(n) / kAgents;
  const float radius = 160.0f + 90.0f * float(n % 4);
  out[0] = kSpawn[0] + radius * std::cos(angle);
  out[1] = kSpawn[1] + radius * std::sin(angle);
}

// The characters: one class per character (the content's character model,
// professions 1 to 10), the character and its agent; every other one walks.
void SpawnCharacters() {
  AgentRow(AgentMsgClock{AGENT_CLOCK, 0});
  for (u32 n = 0; n < kAgents; ++n) {
    const u32 profession = 1 + n % 10;
    const u32 classId = CHAR_CLASS_MONSTER + 1 + n;
    CharMsgClassDef def{};
    def.id = CHARMSG_CLASS_DEF;
    def.classId = classId;
    def.modelFile = kCharacterModel;
    def.profession = profession;
    def.level = 10;
    def.appearance = profession << 20;
    CharRow(def);
    CharMsgCharAgent c{};
    c.id = CHARMSG_CHAR_AGENT;
    c.agent = 100 + n;
    c.classId = classId;
    c.allegiance = n % 5 == 4 ? 3 : 1;
    c.level = 10;
    c.primary = profession;
    c.appearance = profession << 20;
    CharRow(c);
    float home[2];
    AgentHome(n, home);
    const float facing[2] = {std::cos(float(n)), std::sin(float(n))};
    AgentRow(AgentMsgAdd{AGENT_ADD, 100 + n, AGENT_KIND_CHARACTER, classId,
                         {home[0], home[1], 0}, {facing[0], facing[1]}, kSpeed, 0});
  }
}

// The walkers' moves at agent time `ms`: to 400 units beyond their home
// and back, turning every kPatrolMs.
void MoveWalkers(u32 ms) {
  if (ms % kPatrolMs >= kFrameMs)
    return;
  const bool out = (ms / kPatrolMs) % 2 == 0;
  for (u32 n = 1; n < kAgents; n += 2) {
    float home[2];
    AgentHome(n, home);
    const float angle = 6.2831853f * float(n) / kAgents + 1.5707963f;
    const GameMsgPoint goal = {home[0] + (out ? 400.0f * std::cos(angle) : 0.0f),
                               home[1] + (out ? 400.0f * std::sin(angle) : 0.0f), 0};
    AgentRow(AgentMsgMoveTo{AGENT_MOVE_TO, 100 + n, goal, kSpeed, ms});
  }
}

enum class Device { SOFTWARE, LLVMPIPE };

long s_valleyMaxKib = 0;
BenchContext* s_valleyContext = nullptr;

void BM_Valley(benchmark::State& state, Device which, u32 threads) {
  DxBindSetDeviceSetting(which == Device::SOFTWARE ? u"software" : u"gpu");
  HGrDevice device = BenchCreateDevice(kWidth, kHeight);
  if (!device) {
    DxBindSetDeviceSetting(nullptr);
    state.SkipWithError("no device");
    return;
  }
  CGpuDevice* gpu = IDxContext(u32(IGrDeviceGetDefaultId()))->device;
  const bool openGl = dynamic_cast<CGpuGlRasterizer*>(gpu->Rasterizer()) != nullptr;
  if (openGl != (which == Device::LLVMPIPE)) {
    HandleClose(device);
    WinShutdown();
    DxBindSetDeviceSetting(nullptr);
    state.SkipWithError(openGl ? "the software device was asked for, OpenGL drew"
                               : "no OpenGL context could be made (the device drew in software)");
    return;
  }
  if (which == Device::SOFTWARE) {
    gpu->SetRasterThreads(threads);
    gpu->SetVertexThreads(threads - 1);
  }
  {
    // One context for every run of the process, as the client has one:
    // the agent world and the character client keep their state (and the
    // factories they registered) in it.
    if (!s_valleyContext)
      s_valleyContext = new BenchContext;
    BenchDisk disk;
    std::vector<u8> image;
    const u32 map = disk.Open() ? BenchLoadContent(&disk, &image) : 0;
    if (map)
      ConstTablesLoadFromArchive();
    // The agent world's and the character client's rows join the message
    // channel once per process, as in the client.
    static bool modulesStarted = false;
    if (!modulesStarted) {
      AgentInitialize();
      CharCliInitialize();
      modulesStarted = true;
    }
    if (!BenchCreateContentMap(&disk, map, image)) {
      state.SkipWithError("the valley could not be loaded (build the content first)");
    } else {
      // As the interface loads a map: the agent world's rectangle, the
      // agent views, the character client told the map stands.
      float rect[4];
      MapGetRect(rect);
      AgentSetWorldRect(rect);
      AvInit();
      CharCliMapLoaded(CHAR_MAP_OUTPOST);
      FrameInitialize(kWidth, kHeight);
      const u32 root = FrameCreate(0, 0, 0, &FrameBaseProc, nullptr, nullptr);
      float screen[2];
      FrameGetScreenDims(screen);
      const float pos[2] = {0, 0};
      FrameSetRect(root, pos, screen);
      u32 connectFlags = 0;
      const u32 view = FrameCreate(root, 0x80, 6, &GmViewProc, &connectFlags, nullptr);
      FrameSetRect(view, pos, screen);
      SpawnCharacters();
      GmViewState* s = GmViewGetState();
      s->cameraFov = 1.3089970f;
      u32 frame = 0;
      auto draw = [&] {
        // The player's view of the spawn point, turning once round it
        // every kFrames frames.
        const float yaw = 6.2831853f * float(frame % kFrames) / kFrames;
        float eye[3], target[3];
        GmGetDefaultView(kSpawn, yaw, eye, target);
        std::memcpy(s->cameraPosition, eye, sizeof(eye));
        std::memcpy(s->cameraTarget, target, sizeof(target));
        MoveWalkers(frame * kFrameMs);
        TimeAdvance(kFrameMs);
        FrameLayoutPass();
        IFrame::SysDrawFrame(kFrameMs / 1000.0f);
        disk.io.RunAll();
        ++frame;
      };
      // A first lap outside the timing: the textures and models load.
      for (u32 i = 0; i < 60; ++i)
        draw();
      auto* glRasterizer = dynamic_cast<CGpuGlRasterizer*>(gpu->Rasterizer());
      const CGpuGlRasterizer::Traffic before =
          glRasterizer ? glRasterizer->PixelTraffic() : CGpuGlRasterizer::Traffic();
      for (auto _ : state)
        draw();
      if (glRasterizer) {
        // What crossed between memory and OpenGL per frame.
        const CGpuGlRasterizer::Traffic& after = glRasterizer->PixelTraffic();
        const double frames = double(std::max<benchmark::IterationCount>(1, state.iterations()));
        state.counters["readbacks/frame"] = double(after.readBacks - before.readBacks) / frames;
        state.counters["readbackKiB/frame"] =
            double(after.readBackBytes - before.readBackBytes) / 1024 / frames;
        state.counters["uploadKiB/frame"] =
            double(after.surfaceUploadBytes - before.surfaceUploadBytes + after.textureUploadBytes -
                   before.textureUploadBytes) /
            1024 / frames;
      }
      state.counters["frames/s"] =
          benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
      u32 views = 0;
      for (u32 n = 0; n < kAgents; ++n)
        views += AvValidate(100 + n) ? 1 : 0;
      state.counters["agents"] = double(views);
      rusage usage{};
      ::getrusage(RUSAGE_SELF, &usage);
      if (which == Device::SOFTWARE)
        s_valleyMaxKib = std::max(s_valleyMaxKib, long(usage.ru_maxrss));
      FrameDestroy(view);
      FrameDestroy(root);
      FrameShutdown();
      AvShutdown();
    }
    AgentDestroyAll(1);
    CharCliReset();
    ConstTablesReset();
  }
  HandleClose(device);
  WinShutdown();
  DxBindSetDeviceSetting(nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("road/update_step", BM_UpdateStep)
      ->Iterations(5)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("road/login_screen", BM_LoginScreen)
      ->Iterations(5)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  // Fewer timed frames on one thread, where each takes longest.
  struct ValleyRun {
    const char* name;
    Device device;
    u32 threads, frames;
  } const valleys[] = {{"road/valley/software/threads:1", Device::SOFTWARE, 1, 100},
                       {"road/valley/software/threads:8", Device::SOFTWARE, 8, 300},
                       {"road/valley/llvmpipe", Device::LLVMPIPE, 0, 300}};
  for (const ValleyRun& run : valleys)
    benchmark::RegisterBenchmark(run.name, BM_Valley, run.device, run.threads)
        ->Iterations(run.frames)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  delete s_valleyContext;

  const std::string update = "road/update_step/iterations:5/manual_time";
  const std::string login = "road/login_screen/iterations:5/manual_time";
  if (reporter.realTimes.count(update) && reporter.realTimes.count(login)) {
    std::printf("\nthe client shows its login screen %.0f ms after its start (goal: under 3000), "
                "%.2f times its update step alone; its peak resident memory %.0f MiB\n",
                reporter.realTimes[login], reporter.RealRatio(login, update),
                double(s_clientMaxKib) / 1024);
  }
  std::string names[3];
  for (int i = 0; i < 3; ++i)
    names[i] = std::string(valleys[i].name) + "/iterations:" + std::to_string(valleys[i].frames) +
               "/real_time";
  const std::string& eight = names[1];
  const std::string& gl = names[2];
  for (const std::string& name : names)
    if (reporter.realTimes.count(name) && reporter.realTimes[name] > 0)
      std::printf("%s: %.1f frames/s\n", name.c_str(), 1000.0 / reporter.realTimes[name]);
  if (reporter.realTimes.count(eight) && reporter.realTimes[eight] > 0)
    std::printf("the valley on the software device on 8 threads: %.1f frames/s (goal: at least "
                "60)\n",
                1000.0 / reporter.realTimes[eight]);
  if (reporter.realTimes.count(eight) && reporter.realTimes.count(gl))
    std::printf("the software device on 8 threads draws the valley at %.2f of llvmpipe's rate "
                "(goal: at least 1.0)\n",
                reporter.RealRatio(gl, eight));
  if (s_valleyMaxKib)
    std::printf("peak resident memory after the valley on the software device: %.0f MiB "
                "(goal: under 1024)\n",
                double(s_valleyMaxKib) / 1024);
  return 0;
}
