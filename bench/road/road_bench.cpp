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
//   1024 x 768 with the interface a player sees on the road: the game view
//   with its HUD (the skill bar recharging, the chat window with its lines,
//   the compass with the quest's and the outpost's markers, the party
//   window with the two players, the target frame, the characters' names,
//   the damage numbers of the player's blows), 20 characters of the
//   content's character model (half of them walking) and the second
//   player; on the software device with 1, 4 and 8 threads and on the
//   OpenGL device over Mesa's llvmpipe. Each frame is one step of the event
//   pump: the tick, the update every frame follows, the frame timers, the
//   layout and the draw ended by the device. Everything arrives as in the
//   client: the game service's rows handed to the dispatch procedures the
//   game channel registered, as the network client hands on each decoded
//   row; the player's click on the ground through the character client.
// - road/walk/software/threads:4: a 30-second walk across the outpost,
//   every frame timed; its slowest frame.
// Printed after the table: each goal with "met" or "MISSED" (the login
// screen under a second, the client's peak resident memory under 512 MiB,
// 60 frames a second on 4 threads, 1.2 times llvmpipe's rate on 8 threads,
// the walk's slowest frame under 50 ms).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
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
#include "engine/event/event.h"
#include "engine/event/event_internal.h"
#include "engine/event/eventsimclock.h"
#include "engine/frame/frame.h"
#include "engine/frame/framepriv.h"
#include "engine/gr/dx9/dxbind.h"
#include "engine/gr/dx9/dxexec.h"
#include "engine/frame/frametext.h"
#include "engine/gr/grdevice.h"
#include "engine/text/text.h"
#include "game/agentview/av.h"
#include "game/agentview/avapi.h"
#include "game/char/charcli.h"
#include "game/chat/chatlog.h"
#include "game/comm/commcli.h"
#include "game/const/const.h"
#include "game/const/constqct.h"
#include "game/mission/missioncli.h"
#include "game/party/cli/partycli.h"
#include "game/ui/game/camera/gmcamera.h"
#include "game/ui/game/context/gmapi.h"
#include "game/ui/game/gmview.h"
#include "game/ui/game/gmviewkey.h"
#include "game/ui/game/gmviewstate.h"
#include "game/ui/uiapi.h"
#include "game/ui/uicontext.h"
#include "net/cli/gcauthmsg.h"
#include "net/cli/netcli.h"
#include "net/gamemsg/agentmsg.h"
#include "net/gamemsg/charmsg.h"
#include "net/gamemsg/gamemsg.h"
#include "net/gamemsg/missionmsg.h"
#include "net/gamemsg/partymsg.h"
#include "net/msg/msgchannel.h"
#include "platform/gpu/gpu_png.h"
#include "platform/net/net.h"
#include "platform/gpu/gl/gl_rasterizer.h"
#include "platform/gpu/gpu_device.h"
#include "platform/window/window.h"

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
// The camera's turn round the player, held as the turn keys or the mouse
// hold it (the camera's rotate velocity).
constexpr float kTurnVelocity = 0.1f;
constexpr u32 kFrameMs = 16;
constexpr u32 kCharacterModel = 20481;  // the content's character model
constexpr float kSpawn[2] = {6400, 5400};  // the outpost's spawn point
constexpr float kSpeed = 288;              // the game service's walking speed
constexpr u32 kPatrolMs = 4000;             // a walker turns back every 4 s
constexpr u32 kMission = 0;                 // the start outpost
constexpr u32 kMapKindOutpost = 0;
constexpr u32 kPlayer = 1, kOtherPlayer = 2;  // the player and the second player
constexpr u32 kOwnAgent = 90, kOtherAgent = 91;
constexpr u32 kFirstAgent = 100;            // the 20 characters
constexpr u32 kProfession = 1;
constexpr u32 kPlayerClass = 0x30000000;    // the service's class ids of players
constexpr u32 kQuest = 1;
constexpr u32 kTextLiteral = 2700;          // the game's text of one literal parameter
constexpr u32 kValueAttack = 4;             // agent values: an attack begins,
constexpr u32 kValueHit = 46;               // and its blow lands
constexpr u32 kRechargeMs = 4000;
constexpr u32 kFormFile = 96337;            // the interface's form file
constexpr u32 kStringsPerFile = 1024;       // of the string files
// The name-plate options a player turns on: the names of every character,
// players' and the others'.
constexpr u32 kPrefNamesA = 89, kPrefNamesB = 90;

// A walk across the valley: the player clicks on the ground at each of these
// points in turn (the outpost's known area is 3072..9216 on both axes).
constexpr float kWalk[][2] = {{6400, 5400}, {8700, 5400}, {8700, 8700}, {3600, 8700},
                              {3600, 3600}, {8700, 3600}};
constexpr u32 kWalkMs = 30000;
constexpr u32 kWalkStepMs = 50;  // the walk's frames: 30 s of game time in 600 frames

// The game channel's rows as the network client hands them on: each
// decoded row's image (as large as its description makes it) to the
// dispatch procedure its module registered.
template <typename T>
void Receive(const T& row) {
  static std::vector<MsgRecvRow> s_rows;
  if (s_rows.empty()) {
    u32 maxRecv = 0;
    MsgChannel* channel = MsgChannelAcquire(GCGAME_CHANNEL, 0, &maxRecv);
    s_rows = channel->m_recvMsgs;
    MsgChannelRelease(channel);
  }
  u32 id = 0;
  std::memcpy(&id, &row, sizeof(id));
  if (id >= s_rows.size() || !s_rows[id].dispatch) {
    std::fprintf(stderr, "road_bench: no module receives row %u\n", id);
    return;
  }
  std::vector<u8> image(
      std::max<size_t>(MsgDescGetBytes(s_rows[id].cmds, s_rows[id].count, MSG_FIELD_BYTES_LARGE),
                       sizeof(T)),
      0);
  std::memcpy(image.data(), &row, sizeof(T));
  s_rows[id].dispatch(image.data(), nullptr);
}

// Text fields: a name as it is, a line as the game's coded text of it.
void Literal(char16_t* out, size_t units, const char16_t* text) {
  size_t n = 0;
  for (; text[n] && n + 1 < units; ++n)
    out[n] = text[n];
  out[n] = 0;
}
void Coded(char16_t* out, size_t units, const char16_t* text) {
  Literal(out, units, TextEncodeParams(kTextLiteral, TEXT_PARAM_STR1, text));
  TextFreeScratchBuffers();
}

// The English string files the constant tables name, as the interface's
// start sets them for a player whose language is English.
void SetEnglishTexts() {
  // Every file is in the archive: nothing to fetch.
  TextSetDownloadFunc([](u32) {}, kStringsPerFile);
  const char16_t* const* names = ConstTextGetFile(0);
  u32 count = 0;
  while (names && count < CONST_TEXT_FILES && names[count])
    ++count;
  if (count)
    TextSetLanguageFiles(0, count, names);
  TextSetLanguage(0);
  FrameSetLanguage(0, 0);
}

// Where character n stands: rings around the spawn point.
void AgentHome(u32 n, float out[2]) {
  const float angle = 6.2831853f * float(n) / kAgents;
  const float radius = 160.0f + 90.0f * float(n % 4);
  out[0] = kSpawn[0] + radius * std::cos(angle);
  out[1] = kSpawn[1] + radius * std::sin(angle);
}

bool Hostile(u32 n) {
  return n % 5 == 4;
}

void PlayerRows(u32 player, u32 agent, const char16_t* name, float x, float y) {
  CharMsgPlayer m{};
  m.id = CHARMSG_PLAYER;
  m.player = player;
  m.agent = agent;
  m.appearance = kProfession << 20;
  m.primary = kProfession;
  Literal(m.name, CHARMSG_NAME_CHARS, name);
  Receive(m);
  CharMsgCharAgent c{};
  c.id = CHARMSG_CHAR_AGENT;
  c.agent = agent;
  c.classId = kPlayerClass + player;
  c.player = player;
  c.allegiance = 1;
  c.level = 10;
  c.primary = kProfession;
  c.appearance = kProfession << 20;
  Receive(c);
  Receive(AgentMsgAdd{AGENT_ADD, agent, AGENT_KIND_CHARACTER, c.classId, {x, y, 0}, {0, 1}, kSpeed,
                      0});
  Receive(CharMsgAgentEquip{CHARMSG_AGENT_EQUIP, agent, 0, 0, 0});
  Receive(CharMsgAgentStat{CHARMSG_AGENT_STAT, agent, 0, 1.0f, 480, 0.0f});
}

// The map entered and what the game service sends a player arriving in the
// outpost, up to the row naming the controlled character (which brings up
// the game view): the two players, the 20 characters (one class each, of
// the content's character model, professions 1 to 10; every fifth
// hostile), the player's own records and skill bar.
void EnterOutpost() {
  Receive(AgentMsgClock{AGENT_CLOCK, 0});
  PlayerRows(kPlayer, kOwnAgent, u"Ayla Brin", kSpawn[0], kSpawn[1]);
  PlayerRows(kOtherPlayer, kOtherAgent, u"Bram Holt", kSpawn[0] + 120, kSpawn[1] + 60);
  static const char16_t* const names[] = {u"Mira", u"Tobin", u"Sella", u"Orla", u"Prowler"};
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
    Coded(def.name, CHARMSG_SHORT_TEXT_CHARS, names[n % 5]);
    Receive(def);
    CharMsgCharAgent c{};
    c.id = CHARMSG_CHAR_AGENT;
    c.agent = kFirstAgent + n;
    c.classId = classId;
    c.allegiance = Hostile(n) ? 3 : 6;
    c.level = 10;
    c.primary = profession;
    c.appearance = profession << 20;
    Receive(c);
    float home[2];
    AgentHome(n, home);
    const float facing[2] = {std::cos(float(n)), std::sin(float(n))};
    Receive(AgentMsgAdd{AGENT_ADD, kFirstAgent + n, AGENT_KIND_CHARACTER, classId,
                        {home[0], home[1], 0}, {facing[0], facing[1]}, kSpeed, 0});
    Receive(CharMsgAgentStat{CHARMSG_AGENT_STAT, kFirstAgent + n, 0, 1.0f, 400, 0.0f});
  }
  Receive(CharMsgProfessions{CHARMSG_PROFESSIONS, kOwnAgent, kProfession, 0, 0x7FE});
  u32 count = 0;
  const u32* skills = ConstSkillGetByProfession(kProfession, &count);
  CharMsgSkillsOwned owned{};
  owned.id = CHARMSG_SKILLS_OWNED;
  CharMsgSkillbar bar{};
  bar.id = CHARMSG_SKILLBAR;
  bar.agent = kOwnAgent;
  bar.count = CHARMSG_SKILLBAR_KEYS;
  for (u32 key = 0; key < CHARMSG_SKILLBAR_KEYS && key < count; ++key) {
    bar.key[key] = {skills[key], 0};
    owned.item[owned.count++] = {skills[key], 1};
  }
  Receive(owned);
  Receive(bar);
  Receive(GameMsgThreeWords{CHARMSG_MORALE, kOwnAgent, 100, 0});
  Receive(CharMsgAgentStat{CHARMSG_AGENT_STAT, kOwnAgent, 1, 0.8f, 20, 0.33f});
  Receive(GameMsgWord{CHARMSG_CONTROLLED, kOwnAgent});
}

// What follows the game view's arrival: the quest with its marker (made
// the active one, so the compass shows it), the outpost's two map markers,
// the party of the two players (the party window opens on it) and the
// first chat lines.
void ChatLine(u32 n) {
  static const char16_t* const lines[] = {
      u"anyone for the prowler hunt?", u"the merchant has new blades",
      u"meet at the portal", u"I need two more pelts", u"lag in the valley?",
      u"ready when you are", u"the chest by the spawn is open", u"going in now"};
  CharMsgSpeech speech{};
  speech.id = CHARMSG_SPEECH;
  speech.kind = 1;
  speech.channel = n % 3 == 2 ? 11 : 0;
  const bool other = n % 2 == 0;
  speech.agent = other ? kOtherAgent : kFirstAgent + n % kAgents;
  speech.player = other ? kOtherPlayer : 0;
  Literal(speech.sender, CHARMSG_NAME_CHARS, other ? u"Bram Holt" : u"Mira");
  Coded(speech.text, CHARMSG_TEXT_CHARS, lines[n % std::size(lines)]);
  Receive(speech);
}

void AfterArrival() {
  CharMsgQuest quest{};
  quest.id = CHARMSG_QUEST;
  quest.quest = kQuest;
  quest.flags = 0x02;
  quest.marker = {kSpawn[0] + 1200, kSpawn[1] - 600, 0};
  quest.markerMission = 1;
  Coded(quest.name, CHARMSG_LINE_CHARS, u"The prowler of the valley");
  Coded(quest.location, CHARMSG_LINE_CHARS, u"The valley");
  Receive(quest);
  Receive(GameMsgWord{CHARMSG_QUEST_ACTIVE, kQuest});
  static const struct {
    u32 id;
    float x, y;
    u32 image, team;
  } markers[] = {{2, 6600, 5300, 391320, 0}, {3, 7600, 5200, 391321, 1}};
  for (const auto& k : markers) {
    CharMsgMarker m{};
    m.id = CHARMSG_MARKER;
    m.op = 1;
    m.marker = k.id;
    m.pos[0] = k.x;
    m.pos[1] = k.y;
    m.teamColour = k.team;
    m.imageFile = k.image;
    Receive(m);
  }
  Receive(GameMsgWord{PARTYMSG_BUILD_BEGIN, kPlayer});
  Receive(GameMsgThreeWords{PARTYMSG_PLAYER_ADD, kPlayer, kPlayer, 0});
  Receive(GameMsgThreeWords{PARTYMSG_PLAYER_ADD, kPlayer, kOtherPlayer, 0});
  Receive(GameMsgWord{PARTYMSG_BUILD_END, kPlayer});
  Receive(GameMsgTwoWords{PARTYMSG_OWN_PARTY, kPlayer, 1});
  for (u32 n = 0; n < 6; ++n)
    ChatLine(n);
}

// What the game service sends while the player fights beside the others,
// at agent time `ms` for the step of `stepMs` before it: the walkers' moves
// (to 400 units beyond their home and back, turning every kPatrolMs), a
// blow of the player's on one of the hostiles every 500 ms (their health
// falls, and is whole again below a fifth: the numbers rise over them), a
// skill recharging every second (its slot's sweep), a chat line
// every two seconds.
struct CPlay {
  float health[kAgents] = {};
  u32 blows = 0, lines = 6;
  CPlay() {
    for (float& h : health)
      h = 1.0f;
  }
  static bool Due(u32 ms, u32 stepMs, u32 period, u32 phase = 0) {
    return ms >= phase && (ms - phase) % period < stepMs;
  }
  void Step(u32 ms, u32 stepMs) {
    if (Due(ms, stepMs, kPatrolMs)) {
      const bool out = (ms / kPatrolMs) % 2 == 0;
      for (u32 n = 1; n < kAgents; n += 2) {
        float home[2];
        AgentHome(n, home);
        const float angle = 6.2831853f * float(n) / kAgents + 1.5707963f;
        const GameMsgPoint goal = {home[0] + (out ? 400.0f * std::cos(angle) : 0.0f),
                                   home[1] + (out ? 400.0f * std::sin(angle) : 0.0f), 0};
        Receive(AgentMsgMoveTo{AGENT_MOVE_TO, kFirstAgent + n, goal, kSpeed, ms});
      }
    }
    if (Due(ms, stepMs, 500)) {
      const u32 n = 4 + 5 * (blows++ % 4);
      health[n] = health[n] < 0.2f ? 1.0f : health[n] - 0.07f;
      Receive(CharMsgAgentValue{CHARMSG_AGENT_VALUE, kValueAttack, kOwnAgent, kFirstAgent + n, 0});
      Receive(CharMsgAgentValue{CHARMSG_AGENT_VALUE, kValueHit, kFirstAgent + n, kOwnAgent, 0});
      Receive(CharMsgAgentStat{CHARMSG_AGENT_STAT, kFirstAgent + n, 0, health[n], 400, 0.0f});
    }
    if (Due(ms, stepMs, 1000)) {
      const u32 key = (ms / 1000) % CHARMSG_SKILLBAR_KEYS;
      u32 count = 0;
      const u32* skills = ConstSkillGetByProfession(kProfession, &count);
      if (key < count)
        Receive(CharMsgSkillActive{CHARMSG_SKILL_RECHARGE, kOwnAgent, key, skills[key], 0,
                                   kRechargeMs});
    }
    if (Due(ms, stepMs, 1000, kRechargeMs)) {
      const u32 key = ((ms - kRechargeMs) / 1000) % CHARMSG_SKILLBAR_KEYS;
      Receive(CharMsgSkillbarSlot{CHARMSG_SKILLBAR_SLOT, kOwnAgent, key, 0, 0, 0, 0});
    }
    if (Due(ms, stepMs, 2000))
      ChatLine(lines++);
  }
};

// What stands once for the whole process, as in the client: the event
// context, whose property context the game modules keep their state in
// (the preference store sets its flush timer there, never pumped here, so
// nothing is written), on the simulated clock the frames run on; the
// content's files on the test disk's archive with the constant tables and
// the English texts read from it; the network client (on the in-process
// network: nothing it sends leaves the process) and the game modules, whose
// rows join the message channel; the interface's context.
class CValleyContext {
 public:
  CValleyContext() {
    ParamSetFlag(PARAM_FLAG_PREFRESETLOCAL, 1);
    PrefInitialize();
    EventSetEnv(EventSimClock::Env());
    m_events = EventContextCreate([](const EventHeader&, const void*) {}, 0, nullptr, nullptr);
    if (!m_events)
      return;
    EventPumpStep(m_events, EventSimClock::RealMs());
    PropContextSet(m_events->prop);
    // The context's clock is the event system's simulated one; the frames
    // advance it.
    TimeUseSimulated();
    RandomSeed(3, 5);
    for (u32 slot = 0; slot < GR_TRANSFORMS; ++slot)
      GrTransformLoadIdentity(slot);
    map = disk.Open() ? BenchLoadContent(&disk, &image) : 0;
    if (!map)
      return;
    ConstTablesLoadFromArchive();
    SetEnglishTexts();
    NetUseMemoryNetwork(true);
    NetCliInitialize(6112);
    AgentInitialize();
    CharCliInitialize();
    MissionCliInitialize();
    CommCliInitialize();
    PartyCliInitialize();
    ChatInitialize();
    UiContextCreate();
  }

  // The network client ends as the program ends it (its login library's
  // thread with it).
  void Shutdown() {
    if (map)
      NetCliShutdown();
  }

  BenchDisk disk;
  std::vector<u8> image;
  u32 map = 0;

 private:
  EventContext* m_events = nullptr;
};

enum class Device { SOFTWARE, LLVMPIPE };
enum class Camera { TURN, WALK };

long s_valleyMaxKib = 0;
CValleyContext* s_valleyContext = nullptr;
double s_walkMaxMs = 0, s_walkMeanMs = 0, s_walkUnits = 0, s_walkMaxCpuMs = 0;

// The CPU time the calling thread has used, in ms: a frame's own work, which
// other programs on a busy machine do not lengthen.
double ThreadCpuMs() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}
u32 s_walkMaxAt = 0;

// The root frame as the client's own root draws it: nothing of its own (the
// game view covers it), so no full-screen quad lies under the scene.
u32 RootProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return hdr->msgId == FRAME_MSG_PAINT ? 0 : FrameCallBaseProc(hdr, msg, param);
}

void BM_Valley(benchmark::State& state, Device which, u32 threads, Camera camera) {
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
    // the game modules keep their state (and the factories they
    // registered) in it.
    if (!s_valleyContext)
      s_valleyContext = new CValleyContext;
    BenchDisk& disk = s_valleyContext->disk;
    const u32 map = s_valleyContext->map;
    const std::vector<u8>& image = s_valleyContext->image;
    TimeAdvance(kFrameMs);
    MissionMsgMapEnter enter{};
    enter.id = MISSIONMSG_MAP_ENTER;
    enter.proto = QV_GAME_PROTO;
    enter.mission = kMission;
    enter.mapKind = kMapKindOutpost;
    enter.district = 1;
    enter.player = kPlayer;
    Receive(enter);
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
      // The interface as its start makes it: the frame system, the
      // language's texts, the fonts and the form file.
      FrameInitialize(kWidth, kHeight);
      UiRegisterFonts();
      char16_t forms[3];
      FileIdToName(kFormFile, forms);
      FrameLoadFormFile(forms);
      PrefSetFlag(kPrefNamesA, 1);
      PrefSetFlag(kPrefNamesB, 1);
      const u32 root = FrameCreate(0, 0, 0, &RootProc, nullptr, nullptr);
      float screen[2];
      FrameGetScreenDims(screen);
      const float pos[2] = {0, 0};
      FrameSetRect(root, pos, screen);
      EnterOutpost();
      u32 connectFlags = 0;
      const u32 view = FrameCreate(root, 0x80, 6, &GmViewProc, &connectFlags, nullptr);
      FrameSetRect(view, pos, screen);
      AfterArrival();
      // The player clicks the first hostile: the target frame shows it.
      UiMsgGameSelect select{UiMsgGameSelect::FLAG_DUE_TO_CLICK | UiMsgGameSelect::FLAG_NO_INTERACT,
                             kFirstAgent + 4};
      FrameBroadcastMessage(UI_MSG_GAME_SELECT, &select, nullptr);
      CPlay play;
      u32 ms = 0;  // agent time since the clock row
      auto draw = [&](u32 stepMs) {
        ms += stepMs;
        play.Step(ms, stepMs);
        TimeAdvance(stepMs);
        // One step of the event pump: the tick (the frame system's time and
        // FRAME_MSG_TICK), then the render event's work: the update every
        // frame follows (the game view's camera, text, agents), the frame
        // timers, the layout and the draw ended by the device.
        FrameTick(stepMs);
        const float smoothed = FrameGetSmoothedElapsed(), raw = IFrame::TickRawElapsed();
        FrameUpdateMsg update = {smoothed, raw, 1};
        IFrame::Broadcast(FRAME_MSG_UPDATE, &update, nullptr);
        FrameRunTimers(raw);
        FrameLayoutPass();
        IFrame::SysDrawFrame(smoothed);
        disk.io.RunAll();
      };
      // The camera turns round the player at the default distance, as the
      // player turns it; on the walk it follows behind.
      const float turn[2] = {camera == Camera::TURN ? kTurnVelocity : 0.0f, 0};
      GmCamSetRotateVelocity(turn);
      // A first lap outside the timing: the textures and models load.
      for (u32 i = 0; i < 60; ++i)
        draw(kFrameMs);
      auto* glRasterizer = dynamic_cast<CGpuGlRasterizer*>(gpu->Rasterizer());
      const CGpuGlRasterizer::Traffic before =
          glRasterizer ? glRasterizer->PixelTraffic() : CGpuGlRasterizer::Traffic();
      if (camera == Camera::TURN) {
        for (auto _ : state)
          draw(kFrameMs);
      } else {
        // The walk: a click on the ground at each point in turn (the
        // character client moves the controlled character there as the
        // view's click to move asks it); every frame timed.
        float at[2];
        AgentGetPosition(at, kOwnAgent);
        u32 leg = 1;
        CharCliMoveToPoint({kWalk[1][0], kWalk[1][1], 0, 0});
        double total = 0;
        u32 frames = 0;
        for (auto _ : state) {
          for (u32 walked = 0; walked < kWalkMs; walked += kWalkStepMs) {
            const Clock::time_point begin = Clock::now();
            const double cpuBegin = ThreadCpuMs();
            draw(kWalkStepMs);
            const double frameMs =
                std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
            const double cpuMs = ThreadCpuMs() - cpuBegin;
            total += frameMs;
            ++frames;
            if (frameMs > s_walkMaxMs) {
              s_walkMaxMs = frameMs;
              s_walkMaxAt = walked;
            }
            s_walkMaxCpuMs = std::max(s_walkMaxCpuMs, cpuMs);
            if (std::getenv("QV_ROAD_BENCH_FRAMES"))
              std::fprintf(stderr, "walk %u ms: %.1f ms, main thread %.1f ms\n", walked, frameMs,
                           cpuMs);
            float now[2];
            AgentGetPosition(now, kOwnAgent);
            s_walkUnits += std::hypot(now[0] - at[0], now[1] - at[1]);
            at[0] = now[0];
            at[1] = now[1];
            const float* goal = kWalk[leg];
            if (std::hypot(now[0] - goal[0], now[1] - goal[1]) < 32 && leg + 1 < std::size(kWalk)) {
              ++leg;
              CharCliMoveToPoint({kWalk[leg][0], kWalk[leg][1], 0, 0});
            }
          }
        }
        s_walkMeanMs = frames ? total / frames : 0;
        state.counters["max ms"] = s_walkMaxMs;
        state.counters["max main ms"] = s_walkMaxCpuMs;
        state.counters["units"] = s_walkUnits;
      }
      // The last frame as a picture, when asked (QV_ROAD_BENCH_PICTURE names
      // the files' stem).
      if (const char* picture = std::getenv("QV_ROAD_BENCH_PICTURE")) {
        std::vector<u32> pixels(size_t(kWidth) * kHeight);
        if (GrDeviceReadBackBuffer(device, GR_FORMAT_ARGB_8888, {kWidth, kHeight}, pixels.data()))
          GpuPngWrite(std::string(picture) + "-" + std::to_string(threads) +
                          (openGl ? "-gl" : camera == Camera::WALK ? "-walk" : "") + ".png",
                      kWidth, kHeight, pixels.data());
      }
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
      if (camera == Camera::TURN)
        state.counters["frames/s"] =
            benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
      u32 views = 0;
      for (u32 n = 0; n < kAgents; ++n)
        views += AvValidate(kFirstAgent + n) ? 1 : 0;
      state.counters["agents"] = double(views);
      rusage usage{};
      ::getrusage(RUSAGE_SELF, &usage);
      if (which == Device::SOFTWARE)
        s_valleyMaxKib = std::max(s_valleyMaxKib, long(usage.ru_maxrss));
      FrameDestroy(view);
      FrameDestroy(root);
      // The fonts let go of their files and the device's glyphs.
      FrameFontFlush();
      FrameShutdown();
      AvShutdown();
    }
    // Leaving the map, as the connection's end does.
    MissionCliLeaveMap();
    PartyCliReset();
    CommCliReset();
    ChatLogClear();
    AgentDestroyAll(1);
    CharCliReset();
    TextFreeScratchBuffers();
    if (MapIsCreated())
      MapDestroy();
    ModelDestroyAll();
    disk.io.RunAll();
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
  } const valleys[] = {{"road/valley/software/threads:1", Device::SOFTWARE, 1, 60},
                       {"road/valley/software/threads:4", Device::SOFTWARE, 4, 200},
                       {"road/valley/software/threads:8", Device::SOFTWARE, 8, 200},
                       {"road/valley/llvmpipe", Device::LLVMPIPE, 0, 200}};
  // Each run in turn, kRounds times: each device is rated by its best
  // round, so that a load passing over the machine weighs on no device
  // alone.
  constexpr int kRounds = 3;
  auto roundName = [](const ValleyRun& run, int round) {
    return std::string(run.name) + "/round:" + std::to_string(round + 1);
  };
  for (int round = 0; round < kRounds; ++round)
    for (const ValleyRun& run : valleys)
      benchmark::RegisterBenchmark(roundName(run, round).c_str(), BM_Valley, run.device,
                                   run.threads, Camera::TURN)
          ->Iterations(run.frames)
          ->UseRealTime()
          ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("road/walk/software/threads:4", BM_Valley, Device::SOFTWARE, 4u,
                               Camera::WALK)
      ->Iterations(1)
      ->UseRealTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (s_valleyContext)
    s_valleyContext->Shutdown();
  TimeUseReal();
  PropContextSet(nullptr);

  const std::string update = "road/update_step/iterations:5/manual_time";
  const std::string login = "road/login_screen/iterations:5/manual_time";
  std::printf("\n");
  if (reporter.realTimes.count(update) && reporter.realTimes.count(login)) {
    const double ms = reporter.realTimes[login];
    std::printf("login screen: %.0f ms after the start (goal: under 1000: %s), %.2f times the "
                "update step alone\n",
                ms, ms < 1000 ? "met" : "MISSED", reporter.RealRatio(login, update));
    std::printf("the client's peak resident memory: %.0f MiB (goal: under 512: %s)\n",
                double(s_clientMaxKib) / 1024, s_clientMaxKib < 512 * 1024 ? "met" : "MISSED");
  }
  double rates[std::size(valleys)] = {};
  for (size_t i = 0; i < std::size(valleys); ++i) {
    std::string rounds;
    for (int round = 0; round < kRounds; ++round) {
      const std::string name = roundName(valleys[i], round) + "/iterations:" +
                               std::to_string(valleys[i].frames) + "/real_time";
      if (!reporter.realTimes.count(name) || reporter.realTimes[name] <= 0)
        continue;
      const double rate = 1000.0 / reporter.realTimes[name];
      rates[i] = std::max(rates[i], rate);
      char text[32];
      std::snprintf(text, sizeof(text), "%s%.1f", rounds.empty() ? "" : ", ", rate);
      rounds += text;
    }
    std::printf("the valley with the full interface, %s: %.1f frames/s (the best of the rounds "
                "%s)\n",
                valleys[i].name, rates[i], rounds.c_str());
  }
  std::printf("software device on 4 threads: %.1f frames/s (goal: at least 60: %s)\n", rates[1],
              rates[1] >= 60 ? "met" : "MISSED");
  if (rates[3] > 0)
    std::printf("software device on 8 threads: %.2f times llvmpipe's rate (goal: at least 1.2: "
                "%s)\n",
                rates[2] / rates[3], rates[2] / rates[3] >= 1.2 ? "met" : "MISSED");
  if (s_walkUnits > 0)
    std::printf("30 s walk across the valley (%.0f units, software device on 4 threads): slowest "
                "frame %.1f ms at %.1f s, mean %.1f ms (goal: under 50: %s); the most a frame "
                "took of the main thread's own time %.1f ms\n",
                s_walkUnits, s_walkMaxMs, s_walkMaxAt / 1000.0, s_walkMeanMs,
                s_walkMaxMs < 50 ? "met" : "MISSED", s_walkMaxCpuMs);
  if (s_valleyMaxKib)
    std::printf("peak resident memory of the benchmark after the valley: %.0f MiB (goal: under "
                "512: %s)\n",
                double(s_valleyMaxKib) / 1024, s_valleyMaxKib < 512 * 1024 ? "met" : "MISSED");
  return 0;
}
