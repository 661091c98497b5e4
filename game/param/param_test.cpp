#include "game/param/param.h"

#include <unistd.h>

#include <string>

#include "tools/testing/qvtest.h"

namespace {

class Param : public ::testing::Test {
 protected:
  void SetUp() override { ParamReset(); }
  void TearDown() override { ParamReset(); }
};

TEST_F(Param, OptionsFillTheirParameters) {
  ParamParseCommandLine(
      u"-windowed -mute -fps 30 -port=6112 -email a@b.example -character \"Ada Quill\" "
      u"-portal portal.example -nofqdn -exit");
  struct FlagCase {
    u32 id, value;
  } flags[] = {{PARAM_FLAG_WINDOWED, 1},
               {PARAM_FLAG_MUTE, 1},
               {PARAM_FLAG_NOFQDN, 1},
               {PARAM_FLAG_EXIT, 1},
               {PARAM_FLAG_FQDN, 0},
               {PARAM_FLAG_NOSOUND, 0},
               {0, 0},
               {6, 0}};
  for (const FlagCase& c : flags)
    EXPECT_EQ(ParamGetFlag(c.id), c.value) << "flag " << c.id;
  EXPECT_EQ(ParamGetValue(PARAM_VALUE_FPS), 30u);
  EXPECT_EQ(ParamGetValue(PARAM_VALUE_PORT), 6112u);
  EXPECT_EQ(ParamGetValue(49), 0u);
  EXPECT_EQ(std::u16string(ParamGetString(PARAM_STRING_EMAIL)), u"a@b.example");
  EXPECT_EQ(std::u16string(ParamGetString(PARAM_STRING_CHARACTER)), u"Ada Quill");
  EXPECT_EQ(std::u16string(ParamGetString(PARAM_STRING_PORTAL)), u"portal.example");
  EXPECT_EQ(std::u16string(ParamGetString(PARAM_STRING_PORTALDLL)), u"");
  ASSERT_NE(ParamGetString(36), nullptr) << "an id no option sets reads as empty";
  EXPECT_EQ(ParamGetString(36)[0], 0);
}

TEST_F(Param, TheParseStopsAtTheFirstThingItCannotRead) {
  struct Case {
    const char16_t* line;
  } cases[] = {
      {u"-mute -unknown -windowed"},
      {u"-mute stray -windowed"},
      {u"-mute -fps 3x -windowed"},
      {u"-mute @/no/such/file -windowed"},
  };
  for (const Case& c : cases) {
    ParamReset();
    ParamParseCommandLine(c.line);
    EXPECT_EQ(ParamGetFlag(PARAM_FLAG_MUTE), 1u) << "read before the stop";
    EXPECT_EQ(ParamGetFlag(PARAM_FLAG_WINDOWED), 0u) << "after the stop";
  }
}

TEST_F(Param, LongStringsAreCutAndTheParseRunsOnce) {
  const std::u16string longName(300, u'x');
  ParamParseCommandLine((u"-map " + longName).c_str());
  EXPECT_EQ(std::u16string(ParamGetString(PARAM_STRING_MAP)), longName.substr(0, 259));

  EXPECT_TRUE(ParamSetFlag(PARAM_FLAG_FQDN, 1));
  EXPECT_TRUE(ParamSetString(PARAM_STRING_EMAIL, longName.c_str()));
  EXPECT_EQ(std::u16string(ParamGetString(PARAM_STRING_EMAIL)).size(), 259u);
  ParamParseCommandLine(u"-map other");
  EXPECT_EQ(std::u16string(ParamGetString(PARAM_STRING_MAP)), longName.substr(0, 259))
      << "a second parse changes nothing";
  EXPECT_EQ(ParamGetFlag(PARAM_FLAG_FQDN), 1u);
}

TEST_F(Param, IdsOutsideTheirKindAreAsserted) {
  EXPECT_ASSERT(ParamGetFlag(36),
                "flag - PARAM_FLAG_FIRST < (sizeof(s_flags) / sizeof((s_flags)[0]))");
  EXPECT_ASSERT(ParamGetString(48),
                "string - PARAM_STRING_FIRST < (sizeof(s_strings) / sizeof((s_strings)[0]))");
  EXPECT_ASSERT(ParamGetString(35),
                "string - PARAM_STRING_FIRST < (sizeof(s_strings) / sizeof((s_strings)[0]))");
  EXPECT_ASSERT(ParamGetValue(52),
                "value - PARAM_VALUE_FIRST < (sizeof(s_values) / sizeof((s_values)[0]))");
  EXPECT_ASSERT(ParamSetFlag(40, 1),
                "flag - PARAM_FLAG_FIRST < (sizeof(s_flags) / sizeof((s_flags)[0]))");
}

std::u16string Wide(const std::string& text) {
  return std::u16string(text.begin(), text.end());
}

std::u16string CurrentFolder() {
  char cwd[4096];
  return getcwd(cwd, sizeof(cwd)) ? Wide(cwd) : u"";
}

TEST_F(Param, FileOptionsHoldTheirNamesMadeAbsolute) {
  const std::u16string here = CurrentFolder();
  ASSERT_FALSE(here.empty());
  struct Case {
    std::u16string line;
    std::u16string playback, record;
  } cases[] = {
      {u"-record road.qvr", u"", here + u"/road.qvr"},
      {u"-playback=/tmp/runs/../road.qvr", u"/tmp/road.qvr", u""},
      {u"-playback \"/tmp/a road.qvr\" -windowed", u"/tmp/a road.qvr", u""},
      {u"-record:./sub/./road.qvr", u"", here + u"/sub/road.qvr"},
      {u"-record \"\"", u"", u""},
      {u"-mute", u"", u""},
  };
  for (const Case& c : cases) {
    ParamReset();
    ParamParseCommandLine(c.line.c_str());
    const std::string line(c.line.begin(), c.line.end());
    EXPECT_EQ(std::u16string(ParamGetString(PARAM_STRING_PLAYBACK)), c.playback) << line;
    EXPECT_EQ(std::u16string(ParamGetString(PARAM_STRING_RECORD)), c.record) << line;
    EXPECT_STREQ(ParamGetRefusal(), "") << line;
  }
  EXPECT_EQ(ParamGetFlag(PARAM_FLAG_MUTE), 1u);
}

TEST_F(Param, FileNamesThatCannotBeTakenAsGivenAreRefused) {
  // A name that fits alone but not after the current folder.
  const std::u16string fitsAlone(258 - CurrentFolder().size() + 1, u'r');
  struct Case {
    std::u16string line;
    const char* refusal;
    u32 windowed;
  } cases[] = {
      {u"-record -windowed", "-record \"-windowed\" refused: expected a file name", 0},
      {u"-playback -mute -windowed", "-playback \"-mute\" refused: expected a file name", 1},
      {u"-playback /tmp/" + std::u16string(300, u'p'), "longer than 259 characters", 0},
      {u"-record " + fitsAlone, "longer than 259 characters", 0},
      {u"-record /tmp/runs/", "-record \"/tmp/runs/\" refused: expected a file name, not a folder",
       0},
  };
  for (const Case& c : cases) {
    ParamReset();
    ParamParseCommandLine(c.line.c_str());
    const std::string line(c.line.begin(), c.line.end());
    EXPECT_EQ(ParamGetString(PARAM_STRING_PLAYBACK)[0], 0) << line;
    EXPECT_EQ(ParamGetString(PARAM_STRING_RECORD)[0], 0) << line;
    EXPECT_NE(std::string(ParamGetRefusal()).find(c.refusal), std::string::npos)
        << line << ": " << ParamGetRefusal();
    EXPECT_EQ(ParamGetFlag(PARAM_FLAG_WINDOWED), c.windowed) << line;
  }
  ParamReset();
  EXPECT_STREQ(ParamGetRefusal(), "") << "a reset forgets the refusal";
}

TEST_F(Param, PasswordIsHiddenInTheProgramsArguments) {
  char program[] = "Qv", option[] = "-password", secret[] = "hunter2", email[] = "-email",
       address[] = "hunter2@example", joined[] = "-password=hunter2";
  char* argv[] = {program, option, secret, email, address, joined};
  ParamParseCommandLine(u"-password hunter2 -email hunter2@example");
  ParamHideSecrets(int(std::size(argv)), argv);
  EXPECT_STREQ(argv[1], "-password");
  EXPECT_STREQ(argv[2], "xxxxxxx");
  EXPECT_STREQ(argv[4], "hunter2@example") << "only where the password ends an argument";
  EXPECT_STREQ(argv[5], "-password=xxxxxxx");
  EXPECT_EQ(std::u16string(ParamGetString(PARAM_STRING_PASSWORD)), u"hunter2")
      << "the parameter itself keeps it";
}

}  // namespace
