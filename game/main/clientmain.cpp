// The client's start-up sequence, its first event and its shutdown.
#include "game/main/clientmain.h"

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "base/os/errdump/ederror.h"
#include "base/os/exe/thread.h"
#include "base/os/install/install.h"
#include "base/os/ospath.h"
#include "base/os/sysinfo.h"
#include "base/os/win32/ospatch.h"
#include "base/rtl/crc.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "base/rtl/path.h"
#include "base/rtl/str.h"
#include "base/rtl/time.h"
#include "base/services/url.h"
#include "game/agent/agent.h"
#include "engine/event/eventrec.h"
#include "engine/gr/dx9/dxbind.h"
#include "engine/gr/dx9/dxexec.h"
#include "engine/gr/grdevice.h"
#include "engine/model/mdlapi.h"
#include "engine/model/mdlcache.h"
#include "engine/sound/sndcache.h"
#include "engine/sound/sndeax.h"
#include "engine/sound/sndmain.h"
#include "engine/text/text.h"
#include "game/char/charcli.h"
#include "game/chat/chatedit.h"
#include "game/chat/chatlog.h"
#include "game/chat/chatwhisper.h"
#include "game/cinematic/cinecli.h"
#include "game/client/clientstart.h"
#include "game/composite/composite.h"
#include "game/composite/data/compositedata.h"
#include "game/const/const.h"
#include "game/const/constemb.h"
#include "game/download/dlsplash.h"
#include "game/download/download.h"
#include "game/gadget/gadgetcli.h"
#include "game/guild/cli/guildcli.h"
#include "game/item/cli/itemcli.h"
#include "game/mission/missioncli.h"
#include "game/param/param.h"
#include "game/party/cli/partycli.h"
#include "game/pref/pref.h"
#include "game/ui/uiapi.h"
#include "game/ui/uiroot.h"
#include "net/cli/netcli.h"
#include "net/cli/netportmap.h"
#include "net/diag/diagwin.h"
#include "net/filecli/fcapi.h"
#include "platform/window/window.h"
#include "platform/window/winmsg.h"

namespace {

// The archived login library's file id: its download names the version the
// network client checks before loading it, at this and every later start.
constexpr u32 LOGIN_LIBRARY_FILE = 376457;
// The sound category and environment files.
constexpr u32 FILE_SOUND_CATEGORIES = 175192;
constexpr u32 FILE_SOUND_ENVIRONMENTS = 175191;
constexpr u32 TEXT_NONE = 100298;

// Preferences of the start record (string, flag, enum and value ids).
constexpr u32 PREF_STRING_EMAIL = 0;
constexpr u32 PREF_STRING_SECURITY_CHARACTER = 2;
constexpr u32 PREF_FLAG_POST_PROCESS = 44;
constexpr u32 PREF_FLAG_SOUND_EAX = 54;
constexpr u32 PREF_FLAG_SOUND_GLOBAL_FOCUS = 55;
constexpr u32 PREF_FLAG_SOUND_HARDWARE_3D = 56;
constexpr u32 PREF_FLAG_SOUND_OPTIMIZE_STEREO = 78;
constexpr u32 PREF_FLAG_NO_LOD = 84;
constexpr u32 PREF_ENUM_REFLECTIONS = 2;
constexpr u32 PREF_ENUM_SHADOW_QUALITY = 4;
constexpr u32 PREF_ENUM_TERRAIN_QUALITY = 5;
constexpr u32 PREF_VALUE_SOUND_QUALITY = 19;
constexpr u32 PREF_VALUE_TERRITORY = 21;
constexpr u32 PREF_VALUE_TEXTURE_LOD = 22;
constexpr u32 PREF_VALUE_VOL_BACKGROUND = 24;
constexpr u32 PREF_VALUE_VOL_DIALOG = 25;
constexpr u32 PREF_VALUE_VOL_EFFECT = 26;
constexpr u32 PREF_VALUE_VOL_MUSIC = 27;
constexpr u32 PREF_VALUE_VOL_UI = 28;
constexpr u32 PREF_VALUE_VOL_MASTER = 39;

LogQueue* s_logQueue = nullptr;
bool s_downloadStarted = false;
// What the first event brought up, for the quit to take down.
bool s_modulesStarted = false;
bool s_uiStarted = false;
bool s_windows = false;
u32 s_foreground = 0;
int s_exitStatus = 0;
// The game window, for a close asked for from another thread.
std::atomic<HWin> s_gameWindow{0};

// The user-data folder (made when missing) holds the logs and crash files;
// without a documents folder they stay where they are.
void SetLogFolder(char16_t* userData) {
  InstallGetUserDataPath(userData, MAX_PATH);
  if (!userData[0])
    return;
  PathCreateDirectory(userData, PATH_CREATE_PARENTS);
  OsSetLogFolder(userData);
}

// The dialog and game windows: on the desktop, or headless without one.
// False when neither can be started.
bool StartWindows() {
  std::string error;
  if (WinInitialize(WIN_BACKEND_DESKTOP, &error))
    return s_windows = true;
  LogPrintfAnsi(1, "Windows without a desktop: %s", error.c_str());
  if (WinInitialize(WIN_BACKEND_HEADLESS, &error))
    return s_windows = true;
  LogPrintfAnsi(2, "No window system could be started: %s", error.c_str());
  std::fprintf(stderr, "Vardenholm cannot start its windows: %s\n", error.c_str());
  return false;
}

// The diag option: the network diagnostics in their dialog, with the log
// in the user-data folder.
void RunNetworkDiagnostics(const char16_t* userData) {
  char16_t logPath[MAX_PATH];
  PathCombine(logPath, userData, DiagGetLogFileName(), MAX_PATH);
  std::string error;
  const bool windows = WinInitialize(WIN_BACKEND_DESKTOP, &error);
  if (!windows)
    LogPrintfAnsi(1, "Network diagnostics without a desktop: %s", error.c_str());
  DiagRun(PathToSystemText(logPath), DiagSettings{}, 0);
  if (windows)
    WinShutdown();
  std::printf("Network diagnostics written to %s\n", PathToSystemText(logPath).c_str());
}

// Reports a server setting that is refused, in the log and on the terminal.
void RefuseSetting(const char* name, const char* value, const char* expected) {
  LogPrintfAnsi(1, "%s \"%s\" refused: expected %s", name, value, expected);
  std::fprintf(stderr, "Qv: %s \"%s\" refused: expected %s\n", name, value, expected);
}

// Private servers, such as the local ones the run script starts, from the
// environment: QV_FILE_SERVER names the one host that stands for every file
// server (instead of the names under the game's base domain), QV_PORT_MAP
// maps the client's fixed ports to the ones the servers listen on
// ("6112=16112, 80=16080"). The login server's address is the command
// line's authsrv option. A value that does not read is refused and the
// default kept.
void ApplyServerSettings() {
  constexpr unsigned HOST_CHARS = 256;
  if (const char* host = std::getenv("QV_FILE_SERVER"); host && *host) {
    char16_t wide[HOST_CHARS];
    // The server table connects to its own ports (6112, else 80) whatever
    // a lookup answers: a port here would be ignored, so it is refused.
    if (std::strlen(host) >= HOST_CHARS || std::strpbrk(host, " \t/\\:"))
      RefuseSetting("QV_FILE_SERVER", host, "a host name or IPv4 address without a port");
    else if (StrFromUtf8(wide, host, HOST_CHARS))
      DownloadSetFileHost(wide);
  }
  if (const char* map = std::getenv("QV_PORT_MAP"); map && *map && !NetCliApplyPortMap(map))
    RefuseSetting("QV_PORT_MAP", map, "ports like 6112=16112, 80=16080");
}

void CopyString(char16_t* dest, u32 capacity, const char16_t* source) {
  StrCopy(dest, source ? source : u"", capacity);
}

// The hooks the item, account and social clients left for the modules
// above them.
const PartyMissionHooks& PartyHooks() {
  static const PartyMissionHooks hooks = {
      &MissionCliGetMissionId,
      [](u32 key) { return MissionCliGetTournament(key) != nullptr; },
      &MissionCliGetTournamentType,
      &MissionCliRefreshTournamentNotice,
  };
  return hooks;
}

const ChatPrefHooks& ChatHooks() {
  static const ChatPrefHooks hooks = {
      &PrefGetChatFilter,
      [](u32 flag) { return PrefGetFlag(flag) != 0; },
  };
  return hooks;
}

// A minion of a member of the own party (the own character among them)
// is one of the own party's minions; the party client lists no others.
bool InOwnParty(u32 owner) {
  if (!PartyCliGetOwnPartyId())
    return false;
  for (u32 i = 0; i < PartyCliGetPlayerCount(0); ++i)
    if (const PartyPlayer* player = PartyCliGetPlayer(0, i); player && player->agent == owner)
      return true;
  return PartyCliFindAgentMember(0, owner) != nullptr;
}

const CharPartyHooks& CharHooks() {
  static const CharPartyHooks hooks = {
      &PartyCliOnPlayerUpdate,
      [](u32 owner, u32 minion) {
        if (InOwnParty(owner))
          PartyCliAddMinion(0, minion);
      },
      [](u32 owner, u32 minion) {
        if (InOwnParty(owner))
          PartyCliRemoveMinion(0, minion);
      },
  };
  return hooks;
}

const CharPrefHooks& CharPrefs() {
  static const CharPrefHooks hooks = {
      [](u32 pref, u32 value) {
        if (PrefIsInitialized())
          PrefSetValue(pref, value);
      },
      [](u32 pref, u32 value) { return PrefIsInitialized() ? PrefSetFlag(pref, value) : value; },
  };
  return hooks;
}

// The game layer and the item, account and social clients: their rows on
// the network client's channel, before the first game connection.
void StartGameModules() {
  s_modulesStarted = true;
  ClientStartGameModules();
}

void StopGameModules() {
  if (!s_modulesStarted)
    return;
  s_modulesStarted = false;
  ClientStopGameModules();
}

void SeedRandom() {
  const u64 t = TimeGetFileTime();
  const u32 low = u32(t);
  const u32 high = u32(t >> 32);
  const u32 a = ((low >> 10) | (high << 22)) ^ ~low;
  const u32 b = ~high ^ low;
  RandomSeed(HashData32(&a, sizeof(a)), HashData32(&b, sizeof(b)));
}

// Reports a playback or record file that cannot be used.
void RefuseEventFile(const std::string& message) {
  LogPrintfAnsi(1, "%s", message.c_str());
  std::fprintf(stderr, "Qv: %s\n", message.c_str());
}

// Why the playback file cannot be replayed, or empty.
std::string PlaybackProblem(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
    return "it is a folder";
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file)
    return std::strerror(errno);
  u8 header[EVENT_FILE_HEADER_BYTES];
  const size_t bytes = std::fread(header, 1, sizeof(header), file);
  std::fclose(file);
  u32 buildId = 0;
  if (!EventCheckFileHeader(header, bytes, &buildId))
    return "it is not an event recording";
  if (buildId != EVENT_BUILD_ID) {
    return "it was recorded by build " + std::to_string(buildId) + ", this is build " +
           std::to_string(EVENT_BUILD_ID);
  }
  return {};
}

// Why the record file cannot be written when the session ends, or empty.
// It is not made now: a session that never ends leaves no empty file.
std::string RecordProblem(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode))
      return "it is a folder";
    return ::access(path.c_str(), W_OK) == 0 ? std::string() : std::strerror(errno);
  }
  if (errno != ENOENT)
    return std::strerror(errno);
  const std::string folder = path.substr(0, path.find_last_of('/') + 1);
  if (::stat(folder.c_str(), &info) != 0)
    return "its folder: " + std::string(std::strerror(errno));
  return ::access(folder.c_str(), W_OK | X_OK) == 0
             ? std::string()
             : "its folder: " + std::string(std::strerror(errno));
}

// The end of a start that cannot go on: the pump stops, the program ends.
void StopStart(const char* why) {
  LogPrintfAnsi(1, "Start-up ended: %s", why);
  EventPumpStop();
}

}  // namespace

void ClientJoinGameModules() {
  PartyCliSetMissionHooks(&PartyHooks());
  ChatSetPrefHooks(&ChatHooks());
  CharCliSetPartyHooks(&CharHooks());
  GuildCliSetCharacterNameProc(&MissionCliGetCharacterName);
  ChatEditSetLocalPlayerProc(&MissionCliGetPlayerId);
  CharCliSetPrefHooks(&CharPrefs());
  CharCliSetItemQuantityProc(&ItemCliGetQuantity);
}

void ClientUnjoinGameModules() {
  CharCliSetItemQuantityProc(nullptr);
  CharCliSetPrefHooks(nullptr);
  ChatEditSetLocalPlayerProc(nullptr);
  GuildCliSetCharacterNameProc(nullptr);
  CharCliSetPartyHooks(nullptr);
  ChatSetPrefHooks(nullptr);
  PartyCliSetMissionHooks(nullptr);
}

void ClientStartGameModules() {
  AgentInitialize();
  CharCliInitialize();
  MissionCliInitialize();
  CinematicCliInitialize();
  GadgetCliInitialize();
  MissionCliInitializeMapClients();
  ChatInitialize();
  ClientJoinGameModules();
}

void ClientStopGameModules() {
  ClientUnjoinGameModules();
  ChatShutdown();
  ItemCliShutdown();
  MissionCliShutdown();
  GadgetCliShutdown();
  CinematicCliShutdown();
  CharCliShutdown();
  AgentShutdown();
}

int ClientGetExitStatus() {
  return s_exitStatus;
}

void ClientBuildLoginBlock(ClientLoginBlock* block) {
  std::memset(block, 0, sizeof(*block));
  block->leading = 0;
  block->soundEax = PrefGetFlag(PREF_FLAG_SOUND_EAX);
  block->soundOptimizeStereo = PrefGetFlag(PREF_FLAG_SOUND_OPTIMIZE_STEREO);
  const char16_t* email = ParamGetString(PARAM_STRING_EMAIL);
  ASSERTMSG(email, "email");
  if (!email || !email[0])
    email = PrefGetString(PREF_STRING_EMAIL);
  CopyString(block->email, 256, email);
  // Alt, Control and Shift held at this moment ask for a safe display.
  block->safeDisplay =
      WinIsKeyDown(WIN_VK_MENU) && WinIsKeyDown(WIN_VK_CONTROL) && WinIsKeyDown(WIN_VK_SHIFT);
  block->postProcess = PrefGetFlag(PREF_FLAG_POST_PROCESS);
  block->soundGlobalFocus = PrefGetFlag(PREF_FLAG_SOUND_GLOBAL_FOCUS);
  block->soundHardware3d = PrefGetFlag(PREF_FLAG_SOUND_HARDWARE_3D);
  CopyString(block->password, 256, ParamGetString(PARAM_STRING_PASSWORD));
  const char16_t* character = ParamGetString(PARAM_STRING_CHARACTER);
  ASSERTMSG(character, "securityCharacterName");
  if (!character || !character[0])
    character = PrefGetString(PREF_STRING_SECURITY_CHARACTER);
  CopyString(block->characterName, 20, character);
  block->reflections = PrefGetEnum(PREF_ENUM_REFLECTIONS);
  block->shadowQuality = PrefGetEnum(PREF_ENUM_SHADOW_QUALITY);
  block->terrainQuality = PrefGetEnum(PREF_ENUM_TERRAIN_QUALITY);
  block->textureLod = PrefGetValue(PREF_VALUE_TEXTURE_LOD);
  block->noLod = PrefGetFlag(PREF_FLAG_NO_LOD);
  block->volMaster = PrefGetValue(PREF_VALUE_VOL_MASTER);
  block->volMusic = PrefGetValue(PREF_VALUE_VOL_MUSIC);
  block->volBackground = PrefGetValue(PREF_VALUE_VOL_BACKGROUND);
  block->volDialog = PrefGetValue(PREF_VALUE_VOL_DIALOG);
  block->volEffect = PrefGetValue(PREF_VALUE_VOL_EFFECT);
  block->volUi = PrefGetValue(PREF_VALUE_VOL_UI);
  block->soundQuality = PrefGetValue(PREF_VALUE_SOUND_QUALITY);
}

bool ClientCheckEventFiles() {
  if (const char* refusal = ParamGetRefusal(); refusal[0]) {
    RefuseEventFile(refusal);
    return false;
  }
  const char16_t* playback = ParamGetString(PARAM_STRING_PLAYBACK);
  const char16_t* record = ParamGetString(PARAM_STRING_RECORD);
  if (playback[0] && record[0]) {
    RefuseEventFile("-playback and -record cannot be given together: a replay is not recorded");
    return false;
  }
  if (playback[0]) {
    const std::string path = PathToSystemText(playback);
    if (const std::string problem = PlaybackProblem(path); !problem.empty()) {
      RefuseEventFile("the playback file \"" + path + "\" cannot be replayed: " + problem);
      return false;
    }
  }
  if (record[0]) {
    const std::string path = PathToSystemText(record);
    if (const std::string problem = RecordProblem(path); !problem.empty()) {
      RefuseEventFile("the record file \"" + path + "\" cannot be written: " + problem);
      return false;
    }
  }
  return true;
}

EventContext* ClientCreateFirstContext(EventHandler onStart, const ClientLoginBlock& block) {
  // A replay's start record is the recorded one.
  const char16_t* playback = ParamGetString(PARAM_STRING_PLAYBACK);
  if (playback[0]) {
    // The file passed its check at the start, but it can still be taken
    // (another program holds it) or changed since.
    std::string why;
    EventContext* context = EventContextCreatePlaybackWithReason(onStart, playback, &why);
    if (!context) {
      RefuseEventFile("the playback file \"" + PathToSystemText(playback) +
                      "\" cannot be replayed: " + why);
    }
    return context;
  }
  return EventContextCreate(onStart, sizeof(block), &block, ParamGetString(PARAM_STRING_RECORD));
}

void ClientStartup() {
  PathSetCurrentDirToProgram();
  UrlSetLanguage(OsGetDefaultLanguage());
  for (u32 i = 0; i < 10; ++i)
    ErrorSetDialogText(i, ConstTextEmbGetFormat(42 + i));
  s_logQueue = LogQueueCreate(0);
  ThreadDeadlockReportStart(1, 0);
  ParamParseCommandLine();
  if (ParamGetFlag(PARAM_FLAG_EXIT)) {
    EventPumpStop();
    return;
  }
  if (!ClientCheckEventFiles()) {
    s_exitStatus = 1;
    EventPumpStop();
    return;
  }
  ClientSetInstallTexts();
  char16_t userData[MAX_PATH];
  SetLogFolder(userData);
  if (ParamGetFlag(PARAM_FLAG_DIAG)) {
    RunNetworkDiagnostics(userData);
    EventPumpStop();
    return;
  }
  // The install check may ask in a dialog: the windows start first.
  if (!StartWindows()) {
    s_exitStatus = 1;
    EventPumpStop();
    return;
  }
  if (!ClientCheckInstall(false)) {
    EventPumpStop();
    return;
  }
  if (*ParamGetString(PARAM_STRING_AUTHSRV))
    NetCliSetAuthServer(ParamGetString(PARAM_STRING_AUTHSRV));
  s_downloadStarted = true;
  DownloadEnable(true);
  if (!DownloadStartup()) {
    s_exitStatus = DownloadCompleted() ? 0 : 1;
    EventPumpStop();
    return;
  }
  ApplyServerSettings();
  // The login library's version is recorded as soon as a copy arrives, so
  // a start after an interrupted run still knows it.
  DownloadWatchFile(LOGIN_LIBRARY_FILE, NetCliSetLoginLibraryVersion);
  // The graphics back end of the game window.
  DxBackendInstall();
  PrefInitialize();
  ClientLoginBlock block;
  ClientBuildLoginBlock(&block);
  if (!ClientCreateFirstContext(&ClientOnStart, block)) {
    s_exitStatus = 1;
    EventPumpStop();
  }
  // The copy in the context's start event is the one that lives on.
  volatile char16_t* password = block.password;
  for (size_t i = 0; i < sizeof(block.password) / sizeof(char16_t); ++i)
    password[i] = 0;
}

void ClientTakeStartRecord(const EventHeader& header, const void* data, ClientLoginBlock* block) {
  // The start record follows the context's start header.
  constexpr u32 START_HEADER_BYTES = 16;
  std::memset(block, 0, sizeof(*block));
  if (header.bytes >= START_HEADER_BYTES + sizeof(*block)) {
    u8* record = static_cast<u8*>(const_cast<void*>(data)) + START_HEADER_BYTES;
    std::memcpy(block, record, sizeof(*block));
    // The event's own copy of the password goes as soon as it is read.
    volatile u8* password = record + offsetof(ClientLoginBlock, password);
    for (size_t i = 0; i < sizeof(block->password); ++i)
      password[i] = 0;
  }
  if (EventContextIsCapture()) {
    if (!block->password[0])
      CopyString(block->password, 256, ParamGetString(PARAM_STRING_PASSWORD));
    // The interface reads the start options (the login screen's e-mail,
    // the character to play): a replay shows the recorded ones, whatever
    // its own command line says.
    block->email[255] = 0;
    block->characterName[19] = 0;
    ParamSetString(PARAM_STRING_EMAIL, block->email);
    ParamSetString(PARAM_STRING_CHARACTER, block->characterName);
  }
}

void ClientOnStart(const EventHeader& header, const void* data) {
  EventRegisterHandler(EVENT_QUIT, &ClientOnQuit, 0);
  EventRegisterHandler(EVENT_ACTIVATE, &ClientOnActivate, 0);
  EventRegisterHandler(EVENT_FOCUS_GAINED, &ClientOnFocusGained, 0);
  EventRegisterHandler(EVENT_FOCUS_LOST, &ClientOnFocusLost, 0);
  EventRegisterHandler(EVENT_TICK, &ClientOnTick, 0);
  EventSetFrameRate(60);
  SeedRandom();
  TextSetEncryptedIds(TEXT_NONE, ConstTextGetEncryptedIds());
  ModelKeepUnusedBuilds(true);
  if (EventContextIsCapture())
    ModelSetAlwaysAnimate(true);
  const s32 territory = InstallGetTerritory();
  if (territory < 0 || territory > 6)
    InstallWriteTerritory(PrefGetValue(PREF_VALUE_TERRITORY));

  const bool updated = DownloadRunSplash(
      !ClientIsInstalledCopy(), ParamGetFlag(PARAM_FLAG_IMAGE),
      ParamGetFlag(PARAM_FLAG_UPDATE) || ParamGetFlag(PARAM_FLAG_REPAIR), 0,
      ParamGetFlag(PARAM_FLAG_FQDN));
  if (!updated) {
    DownloadCloseSplash();
    if (!DownloadCompleted()) {
      std::fprintf(stderr, "Vardenholm: the update did not complete\n");
      s_exitStatus = 1;
    }
    StopStart("the update did not complete");
    return;
  }
  // The archive is current: its constant tables replace the built-in rows.
  ClientLoadConstTables();
  std::printf("Vardenholm client\n");
  std::fflush(stdout);

  CompositeDataLoad();
  if (!NetCliInitialize(FileCliGetPort())) {
    DownloadCloseSplash();
    s_exitStatus = 1;
    StopStart("the network client did not start");
    return;
  }
  StartGameModules();

  ClientLoginBlock block;
  ClientTakeStartRecord(header, data, &block);
  s_uiStarted = true;
  const bool ui = UiInitialize(block);
  volatile char16_t* password = block.password;
  for (size_t i = 0; i < sizeof(block.password) / sizeof(char16_t); ++i)
    password[i] = 0;
  if (!ui) {
    DownloadCloseSplash();
    return;
  }
  const u32 mode = GrDeviceGetMode(nullptr);
  if (mode < GR_MODES) {
    std::printf("Vardenholm: display %u x %u %s\n", GrDeviceGetModeMetric(nullptr, mode, GR_METRIC_WIDTH),
                GrDeviceGetModeMetric(nullptr, mode, GR_METRIC_HEIGHT),
                mode == GR_MODE_FULLSCREEN ? "full screen" : "windowed");
    std::fflush(stdout);
  }
  // Which graphics device draws, as the program's log says it.
  const std::string device = DxBindDeviceLine();
  if (!device.empty()) {
    std::printf("Vardenholm: graphics device %s\n", device.c_str());
    std::fflush(stdout);
  }

  ClientChooseSoundDevice();
  char16_t name[3];
  FileIdToName(FILE_SOUND_CATEGORIES, name);
  SndLoadCategoryFile(name);
  FileIdToName(FILE_SOUND_ENVIRONMENTS, name);
  SndLoadEaxFile(name);
  SndInitialize(0);
  UiCreateRootFrame();
  EventRegisterHandler(EVENT_RENDER, &ClientOnRenderAfterFrames, 0);
  s_gameWindow = HWin(reinterpret_cast<std::uintptr_t>(GrDeviceGetWindow(nullptr)));
  if (ParamGetFlag(PARAM_FLAG_LODFULL)) {
    ModelSetFullAnimationRate(true);
    ModelSetAlwaysAnimate(true);
  }
  DownloadCloseSplash();
  std::printf("Vardenholm: the interface stands (state %u)\n", UiGetState());
  std::fflush(stdout);
}

void ClientChooseSoundDevice() {
  constexpr s32 SND_DEVICE_NULL = 4;
  constexpr s32 SND_DEVICE_MUTE = 3;
  constexpr s32 SND_DEVICE_DSOUND = 2;
  constexpr s32 SND_DEVICE_MIXER = 1;
  if (ParamGetFlag(PARAM_FLAG_NOSOUND)) {
    SndSetDeviceType(SND_DEVICE_NULL);
  } else if (ParamGetFlag(PARAM_FLAG_MUTE)) {
    SndSetDeviceType(SND_DEVICE_MUTE);
  } else if (ParamGetFlag(PARAM_FLAG_DSOUND)) {
    SndSetDeviceType(SND_DEVICE_DSOUND);
  } else if (ParamGetFlag(PARAM_FLAG_SNDASIO)) {
    SndSetValue(0x30027BEA, 1);
    SndSetDeviceType(SND_DEVICE_MIXER);
  } else if (ParamGetFlag(PARAM_FLAG_SNDWINMM)) {
    SndSetValue(0x30311CD0, 1);
    SndSetDeviceType(SND_DEVICE_MIXER);
  } else if (ParamGetFlag(PARAM_FLAG_SNDFASTBUF)) {
    SndSetValue(0x636FFF0F, 1);
  }
}

void ClientOnQuit(const EventHeader&, const void*) {
  s_gameWindow = 0;
  // The local preferences are written first: nothing after may lose them.
  PrefSaveLocalOnQuit();
  if (s_uiStarted) {
    s_uiStarted = false;
    UiShutdown();
  }
  if (s_modulesStarted) {
    AgentDestroyAll(1);
    StopGameModules();
    NetCliShutdown();
  }
  CompositeShutdown();
  ModelDestroyAll();
  SndShutdown();
  std::printf("Vardenholm: quit\n");
  std::fflush(stdout);
}

void ClientSetForeground(u32 state) {
  const u32 truth = state != 0;
  if (s_foreground == truth)
    return;
  s_foreground = truth;
  SndSetGlobalParam(s32(truth));
  UiSetFrameRateLimit(truth ? 0 : 60);
}

u32 ClientGetForeground() {
  return s_foreground;
}

void ClientOnActivate(const EventHeader&, const void* data) {
  if (!GrDeviceExists() || GrDeviceGetMode(nullptr) != GR_MODE_FULLSCREEN)
    return;
  u32 active = 0;
  if (data)
    std::memcpy(&active, data, sizeof(active));
  ClientSetForeground(active);
}

void ClientOnFocusGained(const EventHeader&, const void*) {
  if (s_foreground == 1)
    return;
  s_foreground = 1;
  SndSetGlobalParam(1);
  UiSetFrameRateLimit(0);
}

void ClientOnFocusLost(const EventHeader&, const void*) {
  if (s_foreground == 0)
    return;
  s_foreground = 0;
  SndSetGlobalParam(0);
  UiSetFrameRateLimit(60);
}

void ClientOnTick(const EventHeader&, const void*) {
  UiSetFrameRateLimit(s_foreground ? 0 : 60);
}

void ClientOnRenderAfterFrames(const EventHeader&, const void*) {
  u32 size[2];
  EventGetWindowSize(size);
  if (!size[0] || !size[1])
    return;
  const u32 state = UiGetState();
  if (state == UI_STATE_PREGAME_LOGIN) {
    std::printf("Vardenholm: the login screen is drawn\n");
    std::fflush(stdout);
  } else if (state == UI_STATE_ACCOUNT || state == UI_STATE_NONE) {
    return;
  }
  EventUnregisterHandler(EVENT_RENDER, &ClientOnRenderAfterFrames);
}

bool ClientRequestClose() {
  const HWin window = s_gameWindow;
  return window && WinPostMessage(window, WINMSG_CLOSE, 0, 0);
}

void ClientShutdown() {
  if (s_downloadStarted) {
    s_downloadStarted = false;
    DownloadWatchFile(LOGIN_LIBRARY_FILE, nullptr);
    DownloadShutdown();
  }
  if (s_logQueue) {
    LogQueueDestroy(s_logQueue);
    s_logQueue = nullptr;
  }
  if (ParamGetFlag(PARAM_FLAG_MCE))
    OsMediaCenterLaunch();
  if (s_windows) {
    WinShutdown();
    s_windows = false;
  }
  InstallRunElevated();
}

void ClientMainResetForTest() {
  s_foreground = 0;
  s_exitStatus = 0;
  s_gameWindow = 0;
}
