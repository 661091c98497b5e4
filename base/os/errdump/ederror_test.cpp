#include "base/os/errdump/ederror.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/os/errdump/errreport.h"
#include "base/os/exe/thread.h"
#include "base/rtl/bytes.h"
#include "base/rtl/list.h"
#include "base/rtl/log.h"
#include "platform/sys/crash.h"
#include "platform/sys/thread.h"
#include "tools/testing/qvtest.h"

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

size_t CountOf(const std::string& text, const std::string& what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
    ++count;
  return count;
}

// A fresh folder for the log file and the dump of one test.
class CrashReportTest : public testing::Test {
 protected:
  void SetUp() override {
    // A death test's child runs the test again from the start: it finds the
    // folder its parent made in the environment.
    if (const char* inherited = std::getenv(FOLDER_VARIABLE); inherited && IsDeathTestChild()) {
      folder = inherited;
    } else {
      char pattern[] = "/tmp/qv-crash-XXXXXX";
      folder = mkdtemp(pattern);
      setenv(FOLDER_VARIABLE, folder.c_str(), 1);
    }
    ErrorSetLogFolder(folder.c_str());
  }
  static bool IsDeathTestChild() { return !GTEST_FLAG_GET(internal_run_death_test).empty(); }
  static constexpr const char* FOLDER_VARIABLE = "QV_CRASH_TEST_FOLDER";
  void TearDown() override {
    std::remove((folder + "/Kestrava.log").c_str());
    std::remove((folder + "/Crash.dmp").c_str());
    rmdir(folder.c_str());
  }
  std::string Log() { return ReadFile(folder + "/Kestrava.log"); }
  std::string Dump() { return ReadFile(folder + "/Crash.dmp"); }
  std::string folder;
};

const char* const LOG_MESSAGES[] = {"first", "first", "", "second", "first", "third"};

[[noreturn]] void FailAssertion() {
  ErrorSetAssertHook(nullptr);
  // The log keeps messages while a queue reads them.
  LogQueueCreate(0);
  for (const char* text : LOG_MESSAGES)
    LogPrintfAnsi(2, "%s", text);
  ErrorReportSection("Open files", "File 0x10:0x0\r\n");
  ErrorAssert("count < limit\nsecond line", "engine/sample.cpp", 77);
}

TEST_F(CrashReportTest, AssertionAppendsReportWritesDumpAndEndsWithCodeOne) {
  EXPECT_EXIT(FailAssertion(), testing::ExitedWithCode(1), "count < limit");
  const std::string log = Log();
  // The report's sections, in order.
  const char* sections[] = {
      ("*--> Crash <--*\r\nAssertion: count < limit second line\r\n"
       "engine/sample.cpp(77)\r\n"),
      "App: Qv\r\nBaseAddr: ",
      "ProgramId: 1\r\nBuild: 37314\r\n",
      "*--> System <--*\r\nName: ",
      "Thread 0x",
      "rbx=",
      "rip=",
      "*--> Code <--*\r\n",
      "*--> Trace <--*\r\n",
      "*--> Stack <--*\r\n",
      "*--> Error Logs <--*\r\n(2) first\r\n(2) second\r\n(2) third\r\n\r\n",
      "*--> Open files <--*\r\nFile 0x10:0x0\r\n"};
  size_t at = 0;
  for (const char* section : sections) {
    const size_t found = log.find(section, at);
    ASSERT_NE(found, std::string::npos) << section << "\n" << log.substr(0, 2000);
    at = found;
  }
  // Only CR LF line ends.
  for (size_t i = log.find('\n'); i != std::string::npos; i = log.find('\n', i + 1))
    ASSERT_EQ(log[i - 1], '\r') << i;
  // The trace gives addresses with their module.
  EXPECT_NE(log.find("Pc:0x"), std::string::npos);
  EXPECT_NE(log.find("os_test"), std::string::npos);
  EXPECT_EQ(Dump().substr(0, 6), "QVDUMP");

  // A second failure appends a second report.
  EXPECT_EXIT(FailAssertion(), testing::ExitedWithCode(1), "");
  EXPECT_EQ(CountOf(Log(), "*--> Crash <--*"), 2u);
}

TEST_F(CrashReportTest, HookRunsFirstAndTheProcessStillEnds) {
  auto run = [] {
    ErrorSetAssertHook([](const char* expression, const char*, unsigned) {
      std::fprintf(stderr, "[hook saw %s]", expression);
    });
    ErrorAssert("x == 1", nullptr, 3);
  };
  EXPECT_EXIT(run(), testing::ExitedWithCode(1), "\\[hook saw x == 1\\]");
  // A null source path stands for the reporter's own source.
  EXPECT_NE(Log().find("x == 1\r\nbase/os/errdump/ederror(3)\r\n"), std::string::npos);
}

TEST_F(CrashReportTest, AssertionReportPrintsOnlyCapturedRegisters) {
  EXPECT_EXIT(FailAssertion(), testing::ExitedWithCode(1), "count < limit");
  const std::string log = Log();
  const size_t title = log.find("*--> Thread 0x");
  ASSERT_NE(title, std::string::npos) << log.substr(0, 2000);
  const std::string registers = log.substr(title, log.find("\r\n\r\n", title) - title);
  // Captured by the assertion: the callee-saved, argument, stack and
  // instruction registers.
  for (const char* name : {"rbx=", "rcx=", "rdx=", "rsi=", "rdi=", "r8=", "r9=", "r12=", "r13=",
                           "r14=", "r15=", "rip=", "rsp=", "rbp="})
    EXPECT_NE(registers.find(name), std::string::npos) << name << "\n" << registers;
  // Never captured there: no value is printed for them, and no memory rows.
  for (const char* name : {"rax=", "r10=", "r11=", "efl=", "cs=", "ss=", "fs=", "gs="})
    EXPECT_EQ(registers.find(name), std::string::npos) << name << "\n" << registers;
  EXPECT_EQ(log.find("rax-32 "), std::string::npos);
}

[[noreturn]] void CrashWithNullWrite() {
  ErrorInstallTopLevelFilter();
  *static_cast<volatile int*>(nullptr) = 1;
  std::abort();
}

[[noreturn]] void CrashWithNullRead() {
  ErrorInstallTopLevelFilter();
  const int value = *static_cast<volatile int*>(nullptr);
  std::exit(value);
}

TEST_F(CrashReportTest, AccessViolationsAreReported) {
  QV_SKIP_UNDER_SANITIZER("a null access ends in the sanitizer's report before it faults");
  EXPECT_EXIT(CrashWithNullWrite(), testing::ExitedWithCode(1), "");
  std::string log = Log();
  EXPECT_NE(log.find("*--> Crash <--*\r\nException: c0000005 \r\n"
                     "Memory at address 00000000 could not be written\r\n"),
            std::string::npos)
      << log.substr(0, 400);
  EXPECT_EQ(Dump().substr(0, 6), "QVDUMP");
  EXPECT_EXIT(CrashWithNullRead(), testing::ExitedWithCode(1), "");
  EXPECT_NE(Log().find("could not be read\r\n"), std::string::npos);
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winfinite-recursion"
int Recurse(int depth) {
  volatile char frame[512];
  frame[0] = static_cast<char>(depth);
  return Recurse(depth + 1) + frame[0];
}
#pragma GCC diagnostic pop

TEST_F(CrashReportTest, StackOverflowGivesACompleteReportWithoutRegisterRows) {
  auto run = [] {
    ErrorInstallTopLevelFilter();
    std::exit(Recurse(0));
  };
  EXPECT_EXIT(run(), testing::ExitedWithCode(1), "");
  const std::string log = Log();
  EXPECT_NE(log.find("Exception: c00000fd"), std::string::npos) << log.substr(0, 400);
  EXPECT_NE(log.find("*--> Stack <--*"), std::string::npos);
  EXPECT_NE(log.find("*--> Error Logs <--*"), std::string::npos);
}

u32 RecurseOnNamedThread(ThreadRecord*) {
  std::exit(Recurse(0));
}

u32 RecurseOnPlatformThread(void*) {
  std::exit(Recurse(0));
}

// A stack overflow on a thread the program started: the thread's own
// alternate signal stack carries the report.
TEST_F(CrashReportTest, StackOverflowOnAnyStartedThreadIsReported) {
  struct Case {
    const char* name;
    void (*start)();
  } cases[] = {
      {"named thread",
       [] { ThreadCreate(RecurseOnNamedThread, nullptr, u"Deep"); }},
      {"platform thread",
       [] {
         SysThread* thread = SysThreadCreateSuspended(RecurseOnPlatformThread, nullptr, nullptr);
         SysThreadResume(thread);
       }},
  };
  for (const Case& c : cases) {
    std::remove((folder + "/Kestrava.log").c_str());
    auto run = [&c] {
      ErrorSetAssertHook(nullptr);
      ErrorInstallTopLevelFilter();
      c.start();
      for (;;)
        pause();
    };
    EXPECT_EXIT(run(), testing::ExitedWithCode(1), "") << c.name;
    const std::string log = Log();
    EXPECT_NE(log.find("Exception: c00000fd"), std::string::npos) << c.name << "\n"
                                                                   << log.substr(0, 400);
    EXPECT_NE(log.find("*--> Stack <--*"), std::string::npos) << c.name;
  }
}

TEST_F(CrashReportTest, InlineBreakpointContinues) {
  auto run = [] {
    ErrorInstallTopLevelFilter();
    __asm__ volatile("int3\n\tnop");
    std::_Exit(5);
  };
  EXPECT_EXIT(run(), testing::ExitedWithCode(5), "");
  EXPECT_EQ(Log(), "");
}

TEST_F(CrashReportTest, AllThreadsReportDescribesEveryListedThread) {
  // A thread that waits until the report is written.
  std::mutex lock;
  std::condition_variable changed;
  bool started = false, release = false;
  u32 waiterId = 0;
  std::thread waiter([&] {
    std::unique_lock<std::mutex> guard(lock);
    waiterId = SysCurrentThreadId();
    started = true;
    changed.notify_all();
    changed.wait(guard, [&] { return release; });
  });
  {
    std::unique_lock<std::mutex> guard(lock);
    changed.wait(guard, [&] { return started; });
  }
  ThreadRecord record{};
  record.threadId = waiterId;
  std::memcpy(record.name, u"Waiter", sizeof(u"Waiter"));
  ThreadRecord notRunning{};
  notRunning.threadId = 0xFFFFFFFF;
  TListDeclare<ThreadRecord, 0> threads;
  threads.LinkTail(&record);
  threads.LinkTail(&notRunning);
  ErrorReportAllThreads(&threads);
  threads.UnlinkAll();
  {
    std::lock_guard<std::mutex> guard(lock);
    release = true;
  }
  changed.notify_all();
  waiter.join();

  const std::string log = Log();
  char title[64];
  std::snprintf(title, sizeof(title), "*--> WaiterThread %#x <--*\r\nrax=", waiterId);
  EXPECT_EQ(log.rfind("*--> Crash <--*\r\nCheck Deadlock\r\nApp: Qv\r\n", 0), 0u)
      << log.substr(0, 200);
  EXPECT_NE(log.find(title), std::string::npos) << log.substr(0, 2000);
  EXPECT_EQ(CountOf(log, "Thread 0x"), 1u);
  // No error logs, extra sections or dump.
  EXPECT_EQ(log.find("*--> Error Logs <--*"), std::string::npos);
  EXPECT_EQ(Dump(), "");
}

// One thread's record of a dump.
struct DumpThread {
  u32 id;
  u32 valid;
  u64 registers[SYS_REG_COUNT];
  u64 stackPointer;
  std::string stack;
};

// Reads the threads of a dump; false when the file does not hold the
// layout the dump writer documents.
bool ParseDump(const std::string& dump, u32* failingThread, std::vector<DumpThread>* threads) {
  auto u32At = [&](size_t at) { return ByteGet32(reinterpret_cast<const u8*>(&dump[at])); };
  auto u64At = [&](size_t at) { return ByteGet64(reinterpret_cast<const u8*>(&dump[at])); };
  if (dump.size() < SYS_DUMP_HEADER_BYTES + 4 || dump.compare(0, 8, std::string("QVDUMP\0\0", 8)) ||
      u32At(8) != SYS_DUMP_VERSION)
    return false;
  *failingThread = u32At(16);
  const u32 count = u32At(SYS_DUMP_HEADER_BYTES);
  size_t at = SYS_DUMP_HEADER_BYTES + 4;
  for (u32 t = 0; t < count; ++t) {
    const size_t head = 8 + 8 * SYS_REG_COUNT + 12;
    if (at + head > dump.size())
      return false;
    DumpThread thread;
    thread.id = u32At(at);
    thread.valid = u32At(at + 4);
    for (unsigned r = 0; r < SYS_REG_COUNT; ++r)
      thread.registers[r] = u64At(at + 8 + 8 * r);
    thread.stackPointer = u64At(at + 8 + 8 * SYS_REG_COUNT);
    const u32 bytes = u32At(at + 16 + 8 * SYS_REG_COUNT);
    at += head;
    if (at + bytes > dump.size())
      return false;
    thread.stack = dump.substr(at, bytes);
    at += bytes;
    threads->push_back(std::move(thread));
  }
  return true;
}

constexpr char HELPER_MARK[] = "helper-stack-mark";
constexpr char HELPER_SECRET[] = "helper-password!";

// Asserts on this thread while a helper thread waits with a mark and a
// registered secret on its stack.
[[noreturn]] void AssertBesideAWaitingThread() {
  ErrorSetAssertHook(nullptr);
  std::atomic<bool> ready{false};
  std::thread([&ready] {
    volatile char mark[sizeof(HELPER_MARK)];
    volatile char secret[sizeof(HELPER_SECRET)];
    for (size_t i = 0; i < sizeof(mark); ++i)
      mark[i] = HELPER_MARK[i];
    for (size_t i = 0; i < sizeof(secret); ++i)
      secret[i] = HELPER_SECRET[i];
    SysRegisterSecret(const_cast<char*>(secret), sizeof(secret));
    ready = true;
    for (;;)
      pause();
  }).detach();
  while (!ready)
    std::this_thread::yield();
  ErrorAssert("dump every thread", "engine/sample.cpp", 9);
}

TEST_F(CrashReportTest, DumpHoldsEveryThreadsRegistersAndStack) {
  EXPECT_EXIT(AssertBesideAWaitingThread(), testing::ExitedWithCode(1), "dump every thread");
  u32 failing = 0;
  std::vector<DumpThread> threads;
  ASSERT_TRUE(ParseDump(Dump(), &failing, &threads));
  ASSERT_GE(threads.size(), 2u);
  EXPECT_EQ(threads[0].id, failing) << "the failing thread comes first";
  EXPECT_NE(threads[0].valid & SysRegBit(SYS_REG_RIP), 0u);
  EXPECT_EQ(threads[0].valid & SysRegBit(SYS_REG_EFLAGS), 0u) << "not captured by an assertion";
  bool helperSeen = false;
  for (size_t i = 1; i < threads.size(); ++i) {
    const DumpThread& t = threads[i];
    EXPECT_NE(t.id, failing);
    if (t.stack.find(HELPER_MARK) == std::string::npos)
      continue;
    helperSeen = true;
    // A thread that answered has its whole register set but ss.
    EXPECT_NE(t.valid & SysRegBit(SYS_REG_RSP), 0u);
    EXPECT_NE(t.valid & SysRegBit(SYS_REG_EFLAGS), 0u);
    EXPECT_EQ(t.registers[SYS_REG_RSP], t.stackPointer);
  }
  EXPECT_TRUE(helperSeen) << "no stack holds the waiting thread's mark";
  const std::string dump = Dump();
  EXPECT_EQ(dump.find(HELPER_SECRET), std::string::npos) << "a registered secret was dumped";
}

TEST(CrashBreakpointFilter, FillerBreakpointsAreReported) {
  static const unsigned char code[][2] = {{0xCC, 0xC3}, {0xCC, 0xCC}, {0xCC, 0x90}};
  const int expected[] = {1, 1, -1};
  for (int i = 0; i < 3; ++i) {
    SysCrashInfo info{};
    info.code = SYS_EXCEPTION_BREAKPOINT;
    info.context.rip = reinterpret_cast<std::uintptr_t>(code[i]);
    EXPECT_EQ(ErrorBreakpointFilter(&info), expected[i]) << i;
  }
  SysCrashInfo other{};
  other.code = SYS_EXCEPTION_ACCESS_VIOLATION;
  EXPECT_EQ(ErrorBreakpointFilter(&other), 1);
  SysCrashInfo unreadable{};
  unreadable.code = SYS_EXCEPTION_BREAKPOINT;
  EXPECT_EQ(ErrorBreakpointFilter(&unreadable), 1);
}

// The report text itself.
class ReportText : public testing::Test {
 protected:
  void SetUp() override { report = ErrorReportCreate(); }
  void TearDown() override { ErrorReportRelease(report); }
  std::string Text() const { return std::string(report->text, report->used); }
  ErrorReport* report = nullptr;
};

TEST_F(ReportText, LineEndsAndPrintableBytes) {
  ErrorReportPrintf(report, "a\nb\r\nc%s", "\n");
  EXPECT_EQ(Text(), "a b\r\nc ");
  const unsigned char bytes[] = {'o', 'k', 0, 31, 127, 200, '~'};
  ErrorReportAppendPrintable(report, bytes, sizeof(bytes));
  EXPECT_EQ(Text(), "a b\r\nc ok....~");
}

TEST_F(ReportText, TextIsCutAtItsSize) {
  const std::string line(1000, 'x');
  for (int i = 0; i < 600; ++i)
    ErrorReportPrintf(report, "%s", line.c_str());
  EXPECT_EQ(report->used, ERROR_REPORT_BYTES - 1);
  EXPECT_EQ(report->text[ERROR_REPORT_BYTES - 1], 0);
  EXPECT_EQ(report->end, 0);
  // A printable run that does not fit whole is left out.
  ErrorReportAppendPrintable(report, "ab", 2);
  EXPECT_EQ(report->used, ERROR_REPORT_BYTES - 1);
}

TEST_F(ReportText, ExtraSectionsFillOnlyTheSpaceLeft) {
  ErrorReportSection("Big", std::string(600000, 'y').c_str());
  const std::string line(1000, 'x');
  for (int i = 0; i < 500; ++i)
    ErrorReportPrintf(report, "%s", line.c_str());
  ErrorReportExtraSections(report);
  EXPECT_EQ(report->used, ERROR_REPORT_BYTES);
  EXPECT_EQ(report->end, 0);
}

TEST_F(ReportText, MemoryRowsHideSecrets) {
  alignas(16) static u32 words[32];
  for (u32 i = 0; i < 32; ++i)
    words[i] = 0x11110000 + i;
  const u64 middle = reinterpret_cast<u64>(&words[16]);
  ErrorReportMemory(report, "rsi", middle + 2);  // low two bits cleared
  std::string text = Text();
  EXPECT_EQ(CountOf(text, "rsi"), 5u);
  EXPECT_NE(text.find("rsi-32 "), std::string::npos);
  EXPECT_NE(text.find("rsi+32 "), std::string::npos);
  EXPECT_NE(text.find("11110010 11110011 11110012 11110013"), std::string::npos);

  report->used = 0;
  SysRegisterSecret(&words[16], 8);
  ErrorReportMemory(report, "rsi", middle);
  SysUnregisterSecret(&words[16]);
  text = Text();
  EXPECT_NE(text.find("00000000 00000000 11110012 11110013"), std::string::npos) << text;
  EXPECT_EQ(text.find("11110010"), std::string::npos);

  // Rows that would wrap around the address space, and unreadable rows.
  report->used = 0;
  ErrorReportMemory(report, "rax", ~u64{0} - 8);
  ErrorReportMemory(report, "rbx", 16);
  EXPECT_EQ(Text(), "");
}

TEST_F(ReportText, StackAndCodeRowsHideSecrets) {
  alignas(16) static char area[256];
  static const char secret[] = "stack-secret-text";
  std::memcpy(area + 64, secret, sizeof(secret));
  SysCpuContext context{};
  context.valid = SysRegBit(SYS_REG_RSP) | SysRegBit(SYS_REG_RIP);
  context.rsp = reinterpret_cast<u64>(area);
  context.rip = reinterpret_cast<u64>(area + 96);
  ErrorReportThread(report, "", 1, context, false, nullptr, 0);
  EXPECT_NE(Text().find("stack-secret-tex"), std::string::npos) << "the rows show the area";
  report->used = 0;
  SysRegisterSecret(area + 64, sizeof(secret));
  ErrorReportThread(report, "", 1, context, false, nullptr, 0);
  SysUnregisterSecret(area + 64);
  const std::string text = Text();
  EXPECT_EQ(text.find("stack-secret"), std::string::npos) << text;
}

TEST_F(ReportText, ThreadSectionWithAndWithoutRegisterRows) {
  alignas(16) static u32 words[32] = {0xABCD0001};
  SysCpuContext context{};
  SysCaptureContext(&context);
  context.rax = reinterpret_cast<u64>(&words[8]);
  context.valid |= SysRegBit(SYS_REG_RAX);
  void* frames[1] = {reinterpret_cast<void*>(context.rip)};
  ErrorReportThread(report, "Worker", 0x1234, context, true, frames, 1);
  std::string text = Text();
  EXPECT_EQ(text.rfind("*--> WorkerThread 0x1234 <--*\r\nrax=", 0), 0u) << text.substr(0, 200);
  EXPECT_NE(text.find("rax-32 "), std::string::npos);
  EXPECT_NE(text.find("abcd0001"), std::string::npos);
  for (const char* section : {"*--> Code <--*", "*--> Trace <--*\r\nPc:", "*--> Stack <--*"})
    EXPECT_NE(text.find(section), std::string::npos) << section;

  report->used = 0;
  ErrorReportThread(report, "", 1, context, false, frames, 1);
  text = Text();
  EXPECT_EQ(text.find("rax-32 "), std::string::npos);
  EXPECT_NE(text.find("*--> Stack <--*"), std::string::npos);
}

}  // namespace
