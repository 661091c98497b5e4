#include "base/os/win32/ospatch.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/rtl/crc.h"
#include "platform/sys/file.h"
#include "platform/sys/instance.h"
#include "platform/sys/process.h"
#include "tools/testing/qvtest.h"

namespace {

struct Launch {
  std::string path;
  std::vector<std::string> arguments;
};
std::vector<Launch> s_launches;
bool s_launchFails;

// Nothing downloaded ever runs in a test: a start is only recorded.
bool RecordLaunch(const std::string& path, const std::vector<std::string>& arguments) {
  s_launches.push_back(Launch{path, arguments});
  return !s_launchFails;
}

std::u16string Wide(const std::string& text) {
  return std::u16string(text.begin(), text.end());
}

class Patch : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qvpatchXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_dir = pattern;
    SysSetRuntimeFolder(m_dir.c_str());
    m_program = m_dir + "/prog";
    Write(m_program, "old program");
    s_launches.clear();
    s_launchFails = false;
    SysSetSpawnHook(RecordLaunch);
    RunAs(m_program);
  }
  void TearDown() override {
    OsPatchForgetLock();
    OsPatchSetProgramFile(nullptr);
    SysSetSpawnHook(nullptr);
    SysSetRuntimeFolder(nullptr);
    std::filesystem::remove_all(m_dir);
  }
  void RunAs(const std::string& path) { OsPatchSetProgramFile(Wide(path).c_str()); }
  // The process ends: its patch lock goes with it.
  void EndProcess() { OsPatchForgetLock(); }
  static void Write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  static bool Exists(const std::string& path) { return std::filesystem::exists(path); }
  std::vector<std::string> ExpectedArguments(const std::string& program, bool image) {
    std::vector<std::string> arguments = SysGetArguments();
    arguments[0] = program;
    if (image)
      arguments.push_back("-image");
    return arguments;
  }
  std::string m_dir;
  std::string m_program;
};

TEST_F(Patch, NewProgramReplacesTheOldInTwoRelaunches) {
  Write(m_program + ".000", "moved aside by an earlier patch");
  const std::string update = "new program";

  // The old program writes the new one beside itself and starts it.
  OsPatchRun(nullptr, update.data(), u32(update.size()), true);
  EXPECT_EQ(Read(m_program + ".tmp"), update);
  EXPECT_EQ(Read(m_program), "old program");
  ASSERT_EQ(s_launches.size(), 1u);
  EXPECT_EQ(s_launches[0].path, m_program + ".tmp");
  EXPECT_EQ(s_launches[0].arguments, ExpectedArguments(m_program + ".tmp", true))
      << "this run's options go on unchanged, with -image";
  EXPECT_EQ(std::filesystem::status(m_program + ".tmp").permissions(),
            std::filesystem::perms(0755));
  EndProcess();

  // The new copy, running as prog.tmp, writes itself over prog and starts it.
  RunAs(m_program + ".tmp");
  EXPECT_EQ(OsPatchApplySelfUpdate(), 0u);
  EXPECT_EQ(Read(m_program), update);
  ASSERT_EQ(s_launches.size(), 2u);
  EXPECT_EQ(s_launches[1].path, m_program);
  EXPECT_EQ(s_launches[1].arguments, ExpectedArguments(m_program, false));
  EndProcess();

  // Running as prog: the leftovers go.
  RunAs(m_program);
  EXPECT_EQ(OsPatchApplySelfUpdate(), 1u);
  EXPECT_EQ(Read(m_program), update);
  EXPECT_EQ(Read(m_program + ".tmp"), "") << "emptied";
  EXPECT_FALSE(Exists(m_program + ".000"));
  EXPECT_EQ(s_launches.size(), 2u);
  bool taken = false;
  SysNamedLock* probe = SysNamedLockOpen("KV-Mutex-OsPatch", &taken);
  EXPECT_TRUE(taken) << "the clean-up released the patch lock";
  SysNamedLockClose(probe);
}

// A downloaded program runs only when it matches the CRC its download gave.
TEST_F(Patch, DownloadedProgramIsCheckedBeforeItRuns) {
  const std::string update = "new program";
  const u32 fileId = 381372;
  const u32 crc = Crc32FileVersion(update.data(), update.size(), fileId);
  struct Case {
    const char* what;
    std::string data;
    u32 fileId;
    u32 crc;
    bool runs;
  };
  const Case cases[] = {
      {"damaged", "new progrAm", fileId, crc, false},
      {"another file's CRC", update, fileId + 1, crc, false},
      {"empty", "", fileId, Crc32FileVersion("", 0, fileId), false},
      {"matching", update, fileId, crc, true},
  };
  for (const Case& c : cases) {
    s_launches.clear();
    EXPECT_EQ(OsPatchRunVerified(nullptr, c.data.data(), u32(c.data.size()), c.fileId, c.crc,
                                 false),
              c.runs)
        << c.what;
    EXPECT_EQ(s_launches.size(), c.runs ? 1u : 0u) << c.what;
    EXPECT_EQ(Exists(m_program + ".tmp"), c.runs) << c.what;
  }
  EXPECT_EQ(Read(m_program + ".tmp"), update);
}

TEST_F(Patch, FileInUseIsMovedToTheFirstFreeNumber) {
  // ".000" to ".002" cannot be freed (folders with content).
  for (const char* number : {".000", ".001", ".002"}) {
    std::filesystem::create_directories(m_program + number + "/keep");
  }
  int error = 0;
  SysFile* holder = SysFileOpen(m_program.c_str(), SYS_ACCESS_READ, 0, SYS_OPEN_EXISTING, &error);
  ASSERT_NE(holder, nullptr);
  const std::string update = "replacement";
  EXPECT_TRUE(OsPatch(Wide(m_program).c_str(), update.data(), u32(update.size()), 0));
  SysFileClose(holder);
  EXPECT_EQ(Read(m_program), update);
  EXPECT_EQ(Read(m_program + ".003"), "old program");
}

TEST_F(Patch, ACopyThatCannotReplaceTheProgramCarriesOn) {
  RunAs(m_program + ".tmp");
  Write(m_program + ".tmp", "new program");
  s_launchFails = true;
  EXPECT_EQ(OsPatchApplySelfUpdate(), 1u) << "start-up goes on in this copy";
  EXPECT_EQ(Read(m_program + ".tmp"), "");
}

TEST_F(Patch, FailuresToWriteOrStartAreAsserted) {
  s_launchFails = true;
  const std::string update = "x";
  EXPECT_ASSERT(OsPatchRun(nullptr, update.data(), 1, false),
                "Unable to execute patch file '" + m_program + ".tmp'");
  EndProcess();
  std::filesystem::permissions(m_dir, std::filesystem::perms(0755));
  RunAs(m_dir + "/missing-folder/prog");
  EXPECT_ASSERT(OsPatchRun(nullptr, update.data(), 1, false),
                "Unable to write patch file '" + m_dir + "/missing-folder/prog.tmp'");
}

}  // namespace
