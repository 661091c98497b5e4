#include "base/os/win32/osinstance.h"

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>

#include "platform/sys/clock.h"
#include "platform/sys/instance.h"
#include "platform/window/window.h"
#include "platform/window/window_show.h"
#include "tools/testing/qvtest.h"

namespace {

std::intptr_t ProgramWindowProc(HWin window, std::uint32_t message, std::uint32_t, std::uint32_t) {
  if (message == OS_MSG_COME_FORWARD)
    OsInstanceComeForward(window);
  return 0;
}

// The running instance of each test is this process; the later instance
// runs on a thread of its own (its lock is a separate open of the same file,
// which the system treats as another holder).
class SingleInstance : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qvinstXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_dir = pattern;
    SysSetRuntimeFolder(m_dir.c_str());
    ASSERT_TRUE(WinInitialize(WIN_BACKEND_HEADLESS));
    SysClockSimulate(5000);
    u32 timedOut = 7;
    ASSERT_FALSE(OsSingleInstanceCheck("Vardenholm", &timedOut)) << "the first instance runs";
    EXPECT_EQ(timedOut, 0u);
  }
  void TearDown() override {
    if (m_window)
      OsInstanceRemoveWindow(m_window);
    OsSingleInstanceRelease();
    SysClockUseReal();
    WinShutdown();
    SysSetRuntimeFolder(nullptr);
    std::filesystem::remove_all(m_dir);
  }
  void StartSecond() {
    m_second = std::thread([this] { m_found = OsSingleInstanceCheck("Vardenholm", &m_timedOut); });
  }
  void ShowWindow() {
    m_window = WinCreate("Vardenholm", 0, 0, 64, 48, ProgramWindowProc);
    OsInstanceAddWindow(m_window, "Vardenholm");
  }
  void DispatchAll() {
    WinMsg msg;
    while (WinPeekMessage(&msg, true))
      WinDispatchMessage(msg);
  }
  std::string m_dir;
  HWin m_window = 0;
  std::thread m_second;
  bool m_found = false;
  u32 m_timedOut = 7;
};

TEST_F(SingleInstance, SecondStartBringsTheRunningWindowForward) {
  ShowWindow();
  WinShow(m_window, WIN_SHOW_MINIMIZED);
  StartSecond();
  m_second.join();
  EXPECT_TRUE(m_found);
  EXPECT_EQ(m_timedOut, 0u);
  DispatchAll();
  EXPECT_EQ(WinHeadlessFrontCount(m_window), 1u);
  EXPECT_EQ(WinGetShowState(m_window), WIN_SHOW_NORMAL);

  WinShow(m_window, WIN_SHOW_HIDDEN);
  StartSecond();
  m_second.join();
  EXPECT_TRUE(m_found) << "a hidden window still counts as found";
  DispatchAll();
  EXPECT_EQ(WinHeadlessFrontCount(m_window), 1u) << "and nothing is shown";
  EXPECT_EQ(WinGetShowState(m_window), WIN_SHOW_HIDDEN);
}

TEST_F(SingleInstance, SecondStartWaitsForTheWindowOfAStartingInstance) {
  StartSecond();
  for (int pass = 0; pass < 10; ++pass) {  // 2.5 s without a window
    SysClockAwaitWaiters(1);
    SysClockAdvance(OS_INSTANCE_PASS_MS);
  }
  SysClockAwaitWaiters(1);
  ShowWindow();
  SysClockAdvance(OS_INSTANCE_PASS_MS);
  m_second.join();
  EXPECT_TRUE(m_found);
  EXPECT_EQ(m_timedOut, 0u);
}

TEST_F(SingleInstance, SecondStartGivesUpAfterAMinute) {
  StartSecond();
  for (u32 pass = 0; pass < OS_INSTANCE_PASSES; ++pass) {
    SysClockAwaitWaiters(1);
    SysClockAdvance(OS_INSTANCE_PASS_MS);
  }
  m_second.join();
  EXPECT_TRUE(m_found);
  EXPECT_EQ(m_timedOut, 1u);
  EXPECT_EQ(OS_INSTANCE_PASSES * OS_INSTANCE_PASS_MS, 60000u);
}

TEST_F(SingleInstance, SecondStartRunsWhenTheFirstEnds) {
  StartSecond();
  SysClockAwaitWaiters(1);
  OsSingleInstanceRelease();  // the first instance's process ends
  SysClockAdvance(OS_INSTANCE_PASS_MS);
  m_second.join();
  EXPECT_FALSE(m_found) << "the second now holds the lock and runs";
  EXPECT_EQ(m_timedOut, 0u);
  bool taken = true;
  SysNamedLock* probe = SysNamedLockOpen("KV-Mutex-Window-Vardenholm", &taken);
  EXPECT_FALSE(taken);
  SysNamedLockClose(probe);
}

TEST_F(SingleInstance, AnotherProcessFindsTheRunningInstance) {
  ShowWindow();
  SysClockUseReal();  // the other process finds the window on its first pass
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    u32 timedOut = 7;
    bool found = OsSingleInstanceCheck("Vardenholm", &timedOut);
    _exit(found && timedOut == 0 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  DispatchAll();
  EXPECT_EQ(WinHeadlessFrontCount(m_window), 1u);
}

TEST_F(SingleInstance, TitlesAreApart) {
  u32 timedOut = 7;
  EXPECT_FALSE(OsSingleInstanceCheck("Other/Title", &timedOut));
  EXPECT_EQ(timedOut, 0u);
  bool taken = true;
  SysNamedLock* probe = SysNamedLockOpen("KV-Mutex-Window-Vardenholm", &taken);
  EXPECT_FALSE(taken) << "the first title stays held";
  SysNamedLockClose(probe);
}

}  // namespace
