// The client start-up: the modes that end at once, the login block's
// fall-backs, the sound device the command line chooses and the
// foreground state.
#include "game/main/clientmain.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "base/os/install/install.h"
#include "base/rtl/file.h"
#include "base/rtl/str.h"
#include "tools/testing/qvtest.h"
#include "engine/sound/sound_testutil.h"
#include "game/download/download.h"
#include "game/param/param.h"
#include "game/pref/pref.h"
#include "game/pref/preftest_util.h"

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

// A process-like start-up: its own user folders, no desktop (the
// diagnostics then run without their window), a fresh command line.
class ClientStartupTest : public EventTest {
 protected:
  void SetUp() override {
    EventTest::SetUp();
    char dir[] = "/tmp/clientmainXXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    m_dir = dir;
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "DISPLAY",
                             "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
      const char* value = std::getenv(name);
      m_saved.push_back({name, value ? std::optional<std::string>(value) : std::nullopt});
    }
    ::setenv("HOME", m_dir.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (m_dir + "/config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (m_dir + "/data").c_str(), 1);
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

}  // namespace
