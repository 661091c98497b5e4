#include "net/diag/diag.h"

#include <fstream>
#include <sstream>

#include "net/cli/netcli_testutil.h"
#include "tools/testing/qvtest.h"

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(DiagExecTest, OutputExitCodesAndFailuresGoToTheLog) {
  struct Case {
    const char* command;
    const char* expected;
  } cases[] = {
      {"echo hello world", "*--> echo hello world <--*\nhello world\n"},
      {"printf no-line-end", "*--> printf no-line-end <--*\nno-line-end"},
      {"false", "'false' exit code 1"},
      {"no-such-command-for-diag", "Exec() failed"},
      // Arguments are words, never a shell line.
      {"echo a;echo b", "a;echo b\n"},
  };
  for (const Case& c : cases) {
    std::string log;
    DiagExec(c.command, &log);
    EXPECT_NE(log.find(c.expected), std::string::npos) << c.command << "\n" << log;
  }
}

class DiagRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/qvdiagXXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    m_log = std::string(dir) + "/NetworkDiag.log";
    m_dir = dir;
    // Commands that exist everywhere, in place of the machine's tools.
    m_settings.commands[0] = "echo adapters";
    m_settings.commands[1] = "echo connections";
    m_settings.routeCommand = "echo trace";
  }
  void TearDown() override {
    DiagStopTests();
    NetUseMemoryNetwork(false);
    std::filesystem::remove_all(m_dir);
  }
  std::string m_dir;
  std::string m_log;
  DiagSettings m_settings;
};

TEST_F(DiagRunTest, AllTestsWriteOneLogWithLineEndsOfTheFile) {
  CQvServerProcess server;
  ASSERT_TRUE(server.Start());
  DiagDialog dialog;
  DiagStartTests(&dialog, m_log, m_settings);
  DiagWaitDone();
  EXPECT_EQ(dialog.button, DIAG_BUTTON_VIEW);
  EXPECT_EQ(dialog.buttonText, u"&View results");
  for (u32 i = 0; i < DIAG_TESTS; ++i)
    EXPECT_EQ(dialog.statuses[i], u"Complete") << i;
  EXPECT_EQ(dialog.labels[3], u"Checking server connectivity");
  const std::string log = ReadFile(m_log);
  for (const char* expected :
       {"= Gathering adapter settings\r\n", "adapters\r\n", "connections\r\n",
        "127.0.0.1\r\n\r\n",  // the page's body: the address it saw
        "127.0.0.1:6112 - connect succeeded\r\n", "127.0.0.1:80 - connect succeeded\r\n",
        "trace 127.0.0.1\r\n", "Adapter 0: ", "Test complete\r\n<EOF>\r\n"})
    EXPECT_NE(log.find(expected), std::string::npos) << expected << "\n" << log;
  EXPECT_EQ(log.find("\n\n"), std::string::npos);  // every line end is CR LF

  u32 ended = 99;
  dialog.ended = [&](u32 result) { ended = result; };
  DiagOnCancel(&dialog);  // the button now views the results
  EXPECT_EQ(ended, 1u);
}

TEST_F(DiagRunTest, CancelDuringTheThirdTestLeavesTheRestWithoutStatus) {
  DiagDialog dialog;
  u32 ended = 99;
  dialog.ended = [&](u32 result) { ended = result; };
  dialog.changed = [&] {
    if (dialog.statuses[2] == u"Testing..." && dialog.button == DIAG_BUTTON_CANCEL)
      DiagOnCancel(&dialog);
  };
  m_settings.addressHost = "127.0.0.1";
  DiagStartTests(&dialog, m_log, m_settings);
  DiagWaitDone();
  EXPECT_EQ(ended, 0u);
  EXPECT_EQ(dialog.buttonText, u"Canceling");
  EXPECT_EQ(dialog.statuses[2], u"Complete");
  for (u32 i = 3; i < DIAG_TESTS; ++i)
    EXPECT_TRUE(dialog.statuses[i].empty()) << i;
  const std::string log = ReadFile(m_log);
  EXPECT_NE(log.find("Test canceled\r\n<EOF>\r\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("= Checking server connectivity"), std::string::npos);
}

TEST_F(DiagRunTest, HostsThatDoNotResolveAreLoggedAndTheTestsGoOn) {
  // The in-memory network's resolver knows none of these names.
  NetUseMemoryNetwork(true);
  m_settings.addressHost = "echo.example";
  m_settings.probeHosts[0] = "probe.example";
  m_settings.routeHost = "route.example";
  DiagDialog dialog;
  DiagStartTests(&dialog, m_log, m_settings);
  DiagWaitDone();
  const std::string log = ReadFile(m_log);
  for (const char* expected :
       {"echo.example - address lookup failed\r\n", "probe.example - address lookup failed\r\n",
        "route.example - address lookup failed\r\n", "Test complete\r\n"})
    EXPECT_NE(log.find(expected), std::string::npos) << expected << "\n" << log;
}

}  // namespace
