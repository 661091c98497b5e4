#include <errno.h>
#include <pthread.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

#include "platform/sys/clock.h"
#include "platform/sys/event.h"
#include "platform/sys/file.h"
#include "platform/sys/thread.h"
#include "platform/sys/user.h"
#include "platform/sys/wait_internal.h"
#include "tools/testing/qvtest.h"

namespace {

// Runs each test on the simulated clock, so no wait depends on real time.
class SysClockTest : public ::testing::Test {
 protected:
  void SetUp() override { SysClockSimulate(1000); }
  void TearDown() override { SysClockUseReal(); }
};

TEST_F(SysClockTest, SimulatedClockMovesOnlyWhenTold) {
  EXPECT_EQ(SysClockMs(), 1000u);
  EXPECT_EQ(SysPerfCounter(), 0u);
  SysClockAdvance(250);
  EXPECT_EQ(SysClockMs(), 1250u);
  EXPECT_EQ(SysPerfCounter() * 1000 / SysPerfFrequency(), 250u);
  SysClockShiftMs(-300);
  EXPECT_EQ(SysClockMs(), 950u) << "a jump moves the millisecond counter only";
  EXPECT_EQ(SysPerfCounter() * 1000 / SysPerfFrequency(), 250u);
}

TEST_F(SysClockTest, EventsReleaseWaitersByKind) {
  SysEvent* manual = SysEventCreate(true, false);
  SysEvent* autoReset = SysEventCreate(false, true);
  EXPECT_FALSE(SysEventWait(manual, 0));
  EXPECT_TRUE(SysEventWait(autoReset, 0));
  EXPECT_FALSE(SysEventWait(autoReset, 0)) << "an auto-reset event releases one wait";
  SysEventSet(manual);
  EXPECT_TRUE(SysEventWait(manual, 0));
  EXPECT_TRUE(SysEventWait(manual, 0)) << "a manual-reset event stays set";
  SysEventReset(manual);
  EXPECT_FALSE(SysEventWait(manual, 0));

  SysEvent* both[] = {manual, autoReset};
  SysEventSet(autoReset);
  SysEventSet(manual);
  EXPECT_EQ(SysEventWaitAny(both, 2, 0), 0u) << "the first set event in array order";
  SysEventReset(manual);
  EXPECT_EQ(SysEventWaitAny(both, 2, 0), 1u);
  EXPECT_EQ(SysEventWaitAny(both, 2, 0), SYS_WAIT_TIMEOUT);
  SysEventClose(manual);
  SysEventClose(autoReset);
}

TEST_F(SysClockTest, TimedWaitEndsWhenTheSimulatedClockPassesItsLimit) {
  SysEvent* never = SysEventCreate(true, false);
  std::atomic<int> result{-1};
  std::thread waiter([&] { result = SysEventWait(never, 500) ? 1 : 0; });
  SysClockAwaitWaiters(1);
  SysClockAdvance(499);
  SysClockAwaitWaiters(1);  // still waiting
  EXPECT_EQ(result.load(), -1);
  SysClockAdvance(1);
  waiter.join();
  EXPECT_EQ(result.load(), 0);
  SysEventClose(never);
}

TEST_F(SysClockTest, SetEventEndsAWaitForSeveral) {
  SysEvent* a = SysEventCreate(false, false);
  SysEvent* b = SysEventCreate(false, false);
  SysEvent* both[] = {a, b};
  std::atomic<std::uint32_t> which{99};
  std::thread waiter([&] { which = SysEventWaitAny(both, 2, SYS_INFINITE); });
  SysEventSet(b);
  waiter.join();
  EXPECT_EQ(which.load(), 1u);
  EXPECT_FALSE(SysEventWait(b, 0)) << "the waiter consumed the auto-reset event";
  SysEventClose(a);
  SysEventClose(b);
}

TEST_F(SysClockTest, SleepFollowsTheSimulatedClock) {
  std::atomic<bool> woke{false};
  std::thread sleeper([&] {
    SysSleep(100);
    woke = true;
  });
  SysClockAwaitWaiters(1);
  SysClockAdvance(100);
  sleeper.join();
  EXPECT_TRUE(woke.load());
}

// A thread that starts to wait wakes none of the threads already waiting:
// two waiters woken by each other's start would go on waking each other,
// every wait a spin.
TEST_F(SysClockTest, AThreadThatStartsToWaitWakesNoOtherWaiter) {
  SysEvent* first = SysEventCreate(true, false);
  SysEvent* second = SysEventCreate(true, false);
  std::thread a([&] { SysEventWait(first, SYS_INFINITE); });
  SysClockAwaitWaiters(1);
  const std::uint64_t wakes = ISysWait::WakeCount();
  std::thread b([&] { SysEventWait(second, 60000); });
  std::thread c([&] { SysSleep(60000); });
  SysClockAwaitWaiters(3);
  EXPECT_EQ(ISysWait::WakeCount(), wakes) << "a waiter woke when another began to wait";
  SysEventSet(first);
  SysEventSet(second);
  a.join();
  b.join();
  SysClockAdvance(60000);
  c.join();
  EXPECT_GE(ISysWait::WakeCount(), wakes + 3) << "each waiter woke when its wait ended";
  SysEventClose(first);
  SysEventClose(second);
}

std::uint32_t RecordRun(void* param) {
  SysThreadSetCurrentName("NameLongerThanFifteen");
  char name[32] = {};
  pthread_getname_np(pthread_self(), name, sizeof(name));
  if (std::string(name) == "NameLongerThanF")  // the name, cut to 15 bytes
    static_cast<std::atomic<int>*>(param)->fetch_add(1);
  return 7;
}

TEST(SysThread, StartsSuspendedAndReportsItsExitCode) {
  std::atomic<int> runs{0};
  SysThread* thread = SysThreadCreateSuspended(RecordRun, &runs, nullptr);
  ASSERT_NE(thread, nullptr);
  EXPECT_FALSE(SysThreadWait(thread, 0, nullptr)) << "not resumed yet";
  EXPECT_EQ(runs.load(), 0);
  SysThreadResume(thread);
  std::uint32_t exitCode = 0;
  EXPECT_TRUE(SysThreadWait(thread, SYS_INFINITE, &exitCode));
  EXPECT_EQ(exitCode, 7u);
  EXPECT_EQ(runs.load(), 1);
  EXPECT_NE(SysThreadGetId(thread), 0u);
  EXPECT_NE(SysThreadGetId(thread), SysThreadCurrentId());
  SysThreadClose(thread);
}

TEST(SysThread, TlsSlotsHoldOneValuePerThread) {
  const std::uint32_t slot = SysTlsAlloc();
  ASSERT_NE(slot, SYS_TLS_INVALID);
  int mine = 1;
  SysTlsSet(slot, &mine);
  void* seenByOther = &mine;
  std::thread other([&] { seenByOther = SysTlsGet(slot); });
  other.join();
  EXPECT_EQ(seenByOther, nullptr);
  EXPECT_EQ(SysTlsGet(slot), &mine);
  SysTlsFree(slot);
}

class SysFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qvsysXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_dir = pattern;
    m_path = m_dir + "/file.bin";
  }
  void TearDown() override {
    SysFileSetWriteFault(0);
    unlink(m_path.c_str());
    rmdir(m_dir.c_str());
  }
  std::string m_dir;
  std::string m_path;
};

TEST_F(SysFileTest, SecondOpenConflictsAsTheSharingModesSay) {
  constexpr std::uint32_t R = SYS_ACCESS_READ, RW = SYS_ACCESS_READ | SYS_ACCESS_WRITE;
  constexpr std::uint32_t NONE = 0, SR = SYS_SHARE_READ, SRW = SYS_SHARE_READ | SYS_SHARE_WRITE;
  struct Case {
    std::uint32_t firstAccess, firstShare, secondAccess, secondShare;
    bool conflicts;
  } cases[] = {
      {RW, NONE, R, SR, true},                              // the writer shares nothing
      {RW, NONE, RW, NONE, true}, {R, SR, R, SR, false},    // readers that share reading
      {R, SR, RW, NONE, true},                              // a writer needs write sharing
      {R, SR, RW, SRW, true},                               // the reader does not share writing
      {R, SRW, RW, SRW, false},   {RW, SRW, R, SR, true},   // the new reader would deny the writer
      {RW, SRW, R, SRW, false},   {R, NONE, R, SRW, true},  // the reader denies reading to others
  };
  for (const Case& c : cases) {
    int error = -1;
    SysFile* first =
        SysFileOpen(m_path.c_str(), c.firstAccess, c.firstShare, SYS_OPEN_ALWAYS, &error);
    ASSERT_NE(first, nullptr) << error;
    SysFile* second =
        SysFileOpen(m_path.c_str(), c.secondAccess, c.secondShare, SYS_OPEN_EXISTING, &error);
    EXPECT_EQ(second == nullptr, c.conflicts)
        << "first " << c.firstAccess << "/" << c.firstShare << ", second " << c.secondAccess << "/"
        << c.secondShare;
    if (second)
      SysFileClose(second);
    else
      EXPECT_EQ(error, SYS_ERROR_SHARING_VIOLATION);
    SysFileClose(first);
  }
  // Closing drops the claim.
  int error = 0;
  SysFile* again = SysFileOpen(m_path.c_str(), RW, NONE, SYS_OPEN_EXISTING, &error);
  ASSERT_NE(again, nullptr);
  SysFileClose(again);
}

TEST_F(SysFileTest, ReadsWritesAndReportsFailures) {
  int error = 0;
  EXPECT_EQ(SysFileOpen(m_path.c_str(), SYS_ACCESS_READ, SYS_SHARE_READ, SYS_OPEN_EXISTING, &error),
            nullptr);
  EXPECT_EQ(error, ENOENT);
  SysFile* file =
      SysFileOpen(m_path.c_str(), SYS_ACCESS_READ | SYS_ACCESS_WRITE, 0, SYS_OPEN_ALWAYS, &error);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(SysFileWrite(file, "abcdef", 6, 2, &error), 6);
  char buffer[16] = {};
  EXPECT_EQ(SysFileRead(file, buffer, sizeof(buffer), 0, &error), 8) << "short at the end";
  EXPECT_EQ(std::string(buffer + 2, 6), "abcdef");
  EXPECT_EQ(SysFileTruncate(file, 4), 0);
  SysFileInfo info{};
  EXPECT_EQ(SysFileGetInfo(file, &info), 0);
  EXPECT_TRUE(info.regular);
  EXPECT_EQ(info.size, 4u);
  EXPECT_GT(info.writeTime, 126227808000000000ull) << "after 2001";

  SysFileSetWriteFault(ENOSPC);
  EXPECT_EQ(SysFileWrite(file, "x", 1, 0, &error), -1);
  EXPECT_EQ(error, ENOSPC);
  SysFileSetWriteFault(0);
  SysFileClose(file);
}

TEST(SysUser, FoldersFollowTheXdgVariables) {
  const char* saved = getenv("XDG_CONFIG_HOME");
  const std::string keep = saved ? saved : "";
  setenv("XDG_CONFIG_HOME", "/srv/conf/", 1);
  EXPECT_EQ(SysGetFolder(SYS_FOLDER_CONFIG), "/srv/conf");
  setenv("XDG_CONFIG_HOME", "relative", 1);  // ignored: not absolute
  EXPECT_NE(SysGetFolder(SYS_FOLDER_CONFIG), "relative");
  if (saved)
    setenv("XDG_CONFIG_HOME", keep.c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");
  EXPECT_FALSE(SysGetUserName().empty());
  EXPECT_FALSE(SysGetHostName().empty());
  EXPECT_EQ(SysGetProgramFile().front(), '/');
}

}  // namespace
