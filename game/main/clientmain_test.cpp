// The client start-up: the modes that end at once, the login block's
// fall-backs, the sound device the command line chooses and the
// foreground state.
#include "game/main/clientmain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "base/os/install/install.h"
#include "base/rtl/file.h"
#include "base/rtl/propctx.h"
#include "base/rtl/str.h"
#include "engine/event/event_internal.h"
#include "engine/event/eventrec.h"
#include "engine/frame/frame.h"
#include "tools/testing/qvtest.h"
#include "engine/sound/sound_testutil.h"
#include "game/char/charcli.h"
#include "game/download/download.h"
#include "game/guild/cli/guildcli.h"
#include "game/guild/cli/guildint.h"
#include "game/mission/missioncli.h"
#include "game/party/cli/partycli.h"
#include "game/party/cli/partyint.h"
#include "net/gamemsg/charmsg.h"
#include "net/gamemsg/gamemsg.h"
#include "net/gamemsg/guildmsg.h"
#include "net/gamemsg/partymsg.h"
#include "game/param/param.h"
#include "game/pref/pref.h"
#include "game/pref/preftest_util.h"
#include "game/ui/uiapi.h"
#include "game/uimsg/uimsg.h"
#include "platform/sys/file.h"

// The character client's receive path.
int ICharMsgDispatch(const void* msg, void* param);

namespace {

std::string Narrow(const char16_t* text) {
  std::string out;
  for (; *text; ++text)
    out.push_back(char(*text));
  return out;
}

// Whether the downloads left the data archive closed.
bool NoArchive() {
  u32 error = 0;
  HFile file = FileOpenId(3, FILE_OPEN_READ, &error);
  if (file)
    HandleClose(file);
  return !file && error == FILE_ERROR_NO_ARCHIVE;
}

// A process-like start-up: user folders of each test's own, no desktop (the
// diagnostics then run without their window), a fresh command line.
class ClientStartupTest : public EventTest {
 protected:
  void SetUp() override {
    EventTest::SetUp();
    char dir[] = "/tmp/clientmainXXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    m_dir = dir;
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_DOCUMENTS_DIR",
                             "DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
      const char* value = std::getenv(name);
      m_saved.push_back({name, value ? std::optional<std::string>(value) : std::nullopt});
    }
    ::setenv("HOME", m_dir.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (m_dir + "/config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (m_dir + "/data").c_str(), 1);
    ::setenv("XDG_DOCUMENTS_DIR", (m_dir + "/documents").c_str(), 1);
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    // No video driver by that name: the desktop cannot start.
    ::setenv("SDL_VIDEODRIVER", "none-for-this-test", 1);
    IPref::ResetForTests();
    ParamReset();
    ClientMainResetForTest();
  }
  void TearDown() override {
    ClientShutdown();
    ParamReset();
    IPref::ResetForTests();
    for (const auto& [name, value] : m_saved) {
      if (value)
        ::setenv(name, value->c_str(), 1);
      else
        ::unsetenv(name);
    }
    std::filesystem::remove_all(m_dir);
    EventTest::TearDown();
  }
  std::string m_dir;
  std::vector<std::pair<const char*, std::optional<std::string>>> m_saved;
};

TEST_F(ClientStartupTest, ExitEndsBeforeInstallDownloadsAndPreferences) {
  ParamParseCommandLine(u"-exit");
  ClientStartup();
  EXPECT_EQ(EventContextCount(), 0u);
  EXPECT_TRUE(EventPumpIsStopping());
  EXPECT_STREQ(InstallGetString(0), "") << "the install layer was given its texts";
  EXPECT_TRUE(NoArchive()) << "the downloads opened the data archive";
  EXPECT_ASSERT(PrefGetString(0), "s_initialized");
  EXPECT_EQ(ClientGetExitStatus(), 0);
}

TEST_F(ClientStartupTest, DiagnosticsRunWithoutAnEventContext) {
  ParamParseCommandLine(u"-diag");
  ClientStartup();
  EXPECT_EQ(EventContextCount(), 0u);
  EXPECT_TRUE(EventPumpIsStopping());
  EXPECT_TRUE(NoArchive());
  EXPECT_ASSERT(PrefGetString(0), "s_initialized");
  // The log lies in the user-data folder, somewhere below the test's own.
  bool written = false;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(m_dir))
    written = written || entry.path().filename() == "NetworkDiag.log";
  EXPECT_TRUE(written);
}

std::u16string Wide(const std::string& text) {
  return std::u16string(text.begin(), text.end());
}

void WriteBytes(const std::string& path, const std::vector<u8>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<u8> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<u8>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The header of a recording of build `build`.
std::vector<u8> RecordingHeader(u32 build) {
  std::vector<u8> bytes(EVENT_FILE_HEADER_BYTES);
  EventWriteFileHeader(bytes.data());
  std::memcpy(bytes.data() + 4, &build, 4);
  return bytes;
}

// A playback or record option that cannot be used ends the start at once,
// with the reason on the terminal, before the windows, the downloads and
// the preferences.
TEST_F(ClientStartupTest, UnusableEventFilesEndTheStartWithTheirReason) {
  const std::string dir = m_dir;
  WriteBytes(dir + "/other.qvr", RecordingHeader(EVENT_BUILD_ID + 1));
  WriteBytes(dir + "/text.qvr", {'n', 'o', 't', ' ', 'o', 'n', 'e', '\n'});
  WriteBytes(dir + "/good.qvr", RecordingHeader(EVENT_BUILD_ID));
  std::filesystem::create_directory(dir + "/runs");
  struct Case {
    std::string line;
    std::string reason;
  } cases[] = {
      {"-playback " + dir + "/missing.qvr", "cannot be replayed: No such file or directory"},
      {"-playback " + dir + "/text.qvr", "cannot be replayed: it is not an event recording"},
      {"-playback " + dir + "/other.qvr",
       "recorded by build " + std::to_string(EVENT_BUILD_ID + 1) + ", this is build " +
           std::to_string(EVENT_BUILD_ID)},
      {"-playback " + dir + "/runs", "cannot be replayed: it is a folder"},
      {"-record " + dir + "/none/road.qvr", "cannot be written: its folder: No such file"},
      {"-record " + dir + "/runs", "cannot be written: it is a folder"},
      {"-record " + dir + "/good.qvr/road.qvr", "cannot be written: Not a directory"},
      {"-playback " + dir + "/good.qvr -record " + dir + "/road.qvr",
       "-playback and -record cannot be given together"},
      {"-record -windowed", "-record \"-windowed\" refused"},
  };
  for (const Case& c : cases) {
    ParamReset();
    EventPumpResetForTests();
    ClientMainResetForTest();
    ParamParseCommandLine(Wide(c.line).c_str());
    testing::internal::CaptureStderr();
    ClientStartup();
    const std::string terminal = testing::internal::GetCapturedStderr();
    EXPECT_NE(terminal.find(c.reason), std::string::npos) << c.line << ": " << terminal;
    EXPECT_EQ(ClientGetExitStatus(), 1) << c.line;
    EXPECT_EQ(EventContextCount(), 0u) << c.line;
    EXPECT_TRUE(EventPumpIsStopping()) << c.line;
    EXPECT_TRUE(NoArchive()) << c.line;
    ClientShutdown();
  }
  EXPECT_FALSE(std::filesystem::exists(dir + "/road.qvr")) << "a refused start made a file";

  // Usable files pass: a recording of this build, a new file in a folder
  // that takes it, and one that is written over.
  for (const std::string& line : {"-playback " + dir + "/good.qvr", "-record " + dir + "/new.qvr",
                                  "-record " + dir + "/good.qvr"}) {
    ParamReset();
    ParamParseCommandLine(Wide(line).c_str());
    EXPECT_TRUE(ClientCheckEventFiles()) << line;
  }
}

// The first context of a run given -record writes its events to the file;
// the next run, given -playback with that file, replays them through its
// own first context, with the recorded start record and its own password.
ClientLoginBlock s_startBlock;

void RecordingStart(const EventHeader& header, const void* record) {
  ClientTakeStartRecord(header, record, &s_startBlock);
  RegisterRecorderForAll();
}

TEST_F(ClientStartupTest, ARecordedRunIsReplayedByTheNext) {
  const std::string file = m_dir + "/road.qvr";
  ParamParseCommandLine(Wide("-record " + file).c_str());
  ASSERT_TRUE(ClientCheckEventFiles());
  ClientLoginBlock block;
  std::memset(&block, 0, sizeof(block));
  StrCopy(block.email, u"walker@example.net", 256);
  StrCopy(block.password, u"hunter2-road", 256);
  StrCopy(block.characterName, u"Road Walker", 20);
  EventContext* live = ClientCreateFirstContext(&RecordingStart, block);
  ASSERT_NE(live, nullptr);
  EXPECT_FALSE(EventContextGetFlags(live) & EVENT_CONTEXT_CAPTURE);
  auto step = [&](u32 ms) {
    FakeClock::Advance(ms);
    return EventPumpStep(live, FakeClock::RealMs());
  };
  ASSERT_TRUE(step(0));
  WinHeadlessKey(m_window, 0x11, false, false);  // W, as a walk begins
  ASSERT_TRUE(step(16));
  WinHeadlessKey(m_window, 0x11, false, true);
  ASSERT_TRUE(step(17));
  const u8 posted[6] = {1, 2, 3, 4, 5, 6};
  EventPost(live, 5, 54, posted, sizeof(posted));
  for (int i = 0; i < 5; ++i)
    ASSERT_TRUE(step(16));
  PropContextSet(live->prop);
  EventContextQuit();
  PropContextSet(nullptr);
  EXPECT_FALSE(step(16)) << "the quit ends the context and saves the recording";
  const std::vector<SeenEvent> recorded = s_seen;
  EXPECT_EQ(std::u16string(s_startBlock.password), u"hunter2-road");
  for (u32 id : {EVENT_KEY_DOWN, EVENT_KEY_UP, EVENT_POST}) {
    EXPECT_TRUE(std::any_of(recorded.begin(), recorded.end(),
                            [id](const SeenEvent& seen) { return seen.id == id; }))
        << id;
  }
  const std::vector<u8> bytes = ReadBytes(file);
  ASSERT_GT(bytes.size(), size_t(EVENT_FILE_HEADER_BYTES));
  const std::u16string password = u"hunter2-road";
  const u8* secret = reinterpret_cast<const u8*>(password.data());
  EXPECT_EQ(std::search(bytes.begin(), bytes.end(), secret, secret + password.size() * 2),
            bytes.end())
      << "the recording holds the password";

  // The next run: its own start record is not the one replayed.
  EventPumpResetForTests();
  s_seen.clear();
  std::memset(&s_startBlock, 0, sizeof(s_startBlock));
  ParamReset();
  ParamParseCommandLine(Wide("-playback " + file +
                              " -password hunter2-replay -email other@example.net").c_str());
  ASSERT_TRUE(ClientCheckEventFiles());
  ClientLoginBlock other;
  std::memset(&other, 0, sizeof(other));
  StrCopy(other.email, u"someone.else@example.net", 256);
  EventContext* replay = ClientCreateFirstContext(&RecordingStart, other);
  ASSERT_NE(replay, nullptr);
  EXPECT_TRUE(EventContextGetFlags(replay) & EVENT_CONTEXT_CAPTURE);
  Pump(60000);
  EXPECT_EQ(EventContextCount(), 0u) << "the replay ends with its file";
  EXPECT_EQ(s_seen, recorded);
  // The recorded start record, with the replay's own password.
  EXPECT_EQ(std::u16string(s_startBlock.email), u"walker@example.net");
  EXPECT_EQ(std::u16string(s_startBlock.password), u"hunter2-replay");
  // The interface reads the recorded start options, not the replay's.
  EXPECT_EQ(std::u16string(ParamGetString(PARAM_STRING_EMAIL)), u"walker@example.net");
  EXPECT_EQ(std::u16string(ParamGetString(PARAM_STRING_CHARACTER)), u"Road Walker");
}

// A recording that passed the start's check but cannot be opened when the
// replay begins (another program holds it to write) is named on the
// terminal with the reason; no context is made, so the start ends with
// status 1.
TEST_F(ClientStartupTest, ARecordingHeldByAnotherProgramIsNamedWithTheReason) {
  const std::string file = m_dir + "/held.qvr";
  WriteBytes(file, RecordingHeader(EVENT_BUILD_ID));
  ParamParseCommandLine(Wide("-playback " + file).c_str());
  ASSERT_TRUE(ClientCheckEventFiles());
  int error = 0;
  SysFile* writer =
      SysFileOpen(file.c_str(), SYS_ACCESS_READ | SYS_ACCESS_WRITE, 0, SYS_OPEN_EXISTING, &error);
  ASSERT_NE(writer, nullptr) << error;
  ClientLoginBlock block;
  std::memset(&block, 0, sizeof(block));
  testing::internal::CaptureStderr();
  EXPECT_EQ(ClientCreateFirstContext(&RecordingStart, block), nullptr);
  const std::string terminal = testing::internal::GetCapturedStderr();
  SysFileClose(writer);
  EXPECT_NE(terminal.find("the playback file \"" + file +
                          "\" cannot be replayed: it is in use by another program"),
            std::string::npos)
      << terminal;
  EXPECT_EQ(EventContextCount(), 0u);
}

class ClientSoundDeviceTest : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    ParamReset();
  }
  void TearDown() override {
    ParamReset();
    SndSetValue(0x636FFF0F, 0);
    SoundTest::TearDown();
  }
};

TEST_F(ClientSoundDeviceTest, FirstGivenOptionWins) {
  enum Device { AUTOMATIC, NUL, MUTE, DSOUND };
  struct Case {
    const char16_t* line;
    Device device;
    bool fastBuffers;
  } cases[] = {
      {u"", AUTOMATIC, false},
      {u"-nosound -dsound", NUL, false},
      {u"-dsound -nosound", NUL, false},
      {u"-mute -dsound", MUTE, false},
      {u"-dsound", DSOUND, false},
      {u"-sndfastbuf", AUTOMATIC, true},
  };
  for (const Case& c : cases) {
    ParamReset();
    SndSetValue(0x636FFF0F, 0);
    SndSetDeviceType(SND_DEVICE_AUTO);
    ParamParseCommandLine(c.line);
    ClientChooseSoundDevice();
    SndInitialize(1);
    SndDevice* device = SndGetDevice();
    switch (c.device) {
      case NUL:
        EXPECT_TRUE(SndIsNullDevice()) << Narrow(c.line);
        break;
      case MUTE:
        EXPECT_EQ(device, SndMuteDevice()) << Narrow(c.line);
        break;
      case DSOUND:
        EXPECT_EQ(device, SndDsDevice()) << Narrow(c.line);
        break;
      case AUTOMATIC:
        // The sound layer's own choice: a playing device.
        EXPECT_FALSE(SndIsNullDevice()) << Narrow(c.line);
        EXPECT_NE(device, SndMuteDevice()) << Narrow(c.line);
        break;
    }
    EXPECT_EQ(SndGetValue(0x636FFF0F), c.fastBuffers ? 1 : 0) << Narrow(c.line);
    SndShutdown();
  }
}

// The login block: the command line's e-mail and character name, or the
// stored ones when they are empty; the password only from the command line.
// The store started in an event context with the frame system.
class ClientPrefTest : public PrefTest {};

TEST_F(ClientPrefTest, EmptyOptionsFallBackToTheStoredStrings) {
  struct Case {
    const char16_t* line;
    const char16_t* email;
    const char16_t* character;
  } cases[] = {
      {u"", u"stored@example.net", u"Stored Name"},
      {u"-email \"\" -character \"\"", u"stored@example.net", u"Stored Name"},
      {u"-email given@example.net", u"given@example.net", u"Stored Name"},
      {u"-character Given", u"stored@example.net", u"Given"},
  };
  Start();
  for (const Case& c : cases) {
    ParamReset();
    ParamParseCommandLine(c.line);
    Within([&] {
      PrefSetString(0, u"stored@example.net");
      PrefSetString(2, u"Stored Name");
      ClientLoginBlock block;
      ClientBuildLoginBlock(&block);
      EXPECT_EQ(std::u16string(block.email), c.email) << Narrow(c.line);
      EXPECT_EQ(std::u16string(block.characterName), c.character) << Narrow(c.line);
      EXPECT_EQ(block.password[0], 0);
      EXPECT_EQ(block.leading, 0u);
    });
  }
}

TEST_F(ClientPrefTest, FocusGainedInTheForegroundChangesNothing) {
  Start();
  Within([] {
  ClientMainResetForTest();
  SndSetGlobalParam(0);
  const EventHeader header{};
  ClientOnFocusGained(header, nullptr);
  EXPECT_EQ(ClientGetForeground(), 1u);
  EXPECT_EQ(SndGetAppActive(), 1);
  // Had it been called again, the sound layer would be active once more.
  SndSetGlobalParam(0);
  ClientOnFocusGained(header, nullptr);
  EXPECT_EQ(SndGetAppActive(), 0);
  ClientOnFocusLost(header, nullptr);
  EXPECT_EQ(ClientGetForeground(), 0u);
  EXPECT_EQ(SndGetAppActive(), 0);
  SndSetGlobalParam(1);
  ClientOnFocusLost(header, nullptr);
  EXPECT_EQ(SndGetAppActive(), 1) << "a focus loss in the background called the sound layer";
  ClientMainResetForTest();
  });
}

// The state the interface answers in the milestone test.
u32 s_answeredUiState = UI_STATE_NONE;

u32 UiStateAnswerProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == UI_MSG_GET_UI_STATE) {
    *static_cast<u32*>(msg) = s_answeredUiState;
    return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

// The login screen's milestone: the render after the frame system's prints
// it once, when the window has a size and the login screen shows, and stops
// watching then; it stops silently once the interface is past the login,
// and keeps watching while nothing or the account screen shows.
TEST_F(ClientPrefTest, TheFirstDrawnLoginScreenIsPrintedOnce) {
  struct Step {
    u32 width;
    u32 state;
    bool printed;
    bool watching;  // after the step
  };
  const Step toLogin[] = {
      {0, UI_STATE_PREGAME_LOGIN, false, true},  // no window size: nothing drawn
      {640, UI_STATE_NONE, false, true},
      {640, UI_STATE_ACCOUNT, false, true},
      {640, UI_STATE_PREGAME_LOGIN, true, false},
  };
  const Step pastLogin[] = {
      {640, UI_STATE_NONE, false, true},
      {640, UI_STATE_PREGAME_CHAR_SELECT, false, false},
  };
  Start();
  Within([&] {
    // The fixture's context runs the frame system.
    const u32 frame = FrameCreate(0, 0, 0, &UiStateAnswerProc, nullptr, nullptr);
    FrameRegisterMessage(frame, UI_MSG_GET_UI_STATE);
    const EventHeader header{};
    for (const auto& steps : {std::vector<Step>(std::begin(toLogin), std::end(toLogin)),
                              std::vector<Step>(std::begin(pastLogin), std::end(pastLogin))}) {
      ASSERT_TRUE(EventRegisterHandler(EVENT_RENDER, &ClientOnRenderAfterFrames, 0));
      for (const Step& step : steps) {
        const u32 size[2] = {step.width, step.width ? 480u : 0u};
        EventTrackInput(EVENT_WINDOW_SIZE, size);
        s_answeredUiState = step.state;
        testing::internal::CaptureStdout();
        ClientOnRenderAfterFrames(header, nullptr);
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(printed, step.printed ? "Vardenholm: the login screen is drawn\n" : "")
            << "state " << step.state << ", width " << step.width;
        const bool watching = EventUnregisterHandler(EVENT_RENDER, &ClientOnRenderAfterFrames);
        EXPECT_EQ(watching, step.watching) << "state " << step.state << ", width " << step.width;
        if (watching)
          EventRegisterHandler(EVENT_RENDER, &ClientOnRenderAfterFrames, 0);
      }
      EventUnregisterHandler(EVENT_RENDER, &ClientOnRenderAfterFrames);
    }
    const u32 none[2] = {0, 0};
    EventTrackInput(EVENT_WINDOW_SIZE, none);
    FrameDestroy(frame);
  });
}

// The game modules joined as the program joins them: what the character
// client reports reaches the party client (a member's agent, a member's
// minion; a stranger's minion stays out), and the guild client takes the
// chosen character's name from the mission client. Unjoined, nothing
// reaches the party client any more.
TEST(ClientJoinTest, TheCharacterAndMissionClientsReachThePartyAndGuildClients) {
  PropContext* context = PropContextCreate(PROP_FLAG_INTERACTIVE);
  PropContextSet(context);
  FrameInitialize(640, 480);
  ClientJoinGameModules();
  auto party = [](const auto& row) { IPartyMsgDispatch(&row, nullptr); };
  party(GameMsgWord{PARTYMSG_BUILD_BEGIN, 7});
  party(GameMsgThreeWords{PARTYMSG_PLAYER_ADD, 7, 1, 2});
  party(GameMsgThreeWords{PARTYMSG_PLAYER_ADD, 7, 2, 0});
  party(GameMsgWord{PARTYMSG_BUILD_END, 7});
  party(GameMsgTwoWords{PARTYMSG_OWN_PARTY, 7, 1});
  auto player = [](u32 id, u32 agent) {
    CharMsgPlayer m{};
    m.id = CHARMSG_PLAYER;
    m.player = id;
    m.agent = agent;
    m.primary = 5;
    m.secondary = 3;
    const std::u16string name = u"Bren Ashe";
    std::copy(name.begin(), name.end(), m.name);
    std::copy(name.begin(), name.end(), m.secondName);
    ICharMsgDispatch(&m, nullptr);
  };
  auto agentOf = [](u32 id) {
    u32 index = 0;
    const PartyPlayer* p = PartyCliFindPlayer(0, id, &index) ? PartyCliGetPlayer(0, index) : nullptr;
    return p ? p->agent : ~0u;
  };
  auto minion = [](u32 agent, u32 owner) {
    const GameMsgThreeWords m{CHARMSG_MINION, agent, owner, 0};
    ICharMsgDispatch(&m, nullptr);
  };
  player(2, 20);
  EXPECT_EQ(agentOf(2), 20u);
  minion(12, 20);
  minion(13, 99);  // a stranger's
  ASSERT_EQ(PartyCliGetMinionCount(0), 1u);
  EXPECT_EQ(*PartyCliGetMinion(0, 0), 12u);
  minion(12, 0);
  EXPECT_EQ(PartyCliGetMinionCount(0), 0u);

  MissionCliSetCharacterName(u"Ayla Storm");
  const GuildMsgOwnGuild own{GUILDMSG_OWN_GUILD, 3, {7}, 5};
  IGuildMsgDispatch(&own, nullptr);
  ASSERT_NE(GuildCliGetOwnName(), nullptr);
  EXPECT_EQ(std::u16string(GuildCliGetOwnName()), u"Ayla Storm");

  ClientUnjoinGameModules();
  player(2, 21);
  EXPECT_EQ(agentOf(2), 20u) << "no longer told";
  PartyCliReset();
  CharCliReset();
  GuildCliReset();
  FrameShutdown();
  PropContextSet(nullptr);
  PropContextDestroy(context);
}

}  // namespace
