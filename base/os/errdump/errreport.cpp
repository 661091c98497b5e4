#include "base/os/errdump/errreport.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>

#include "base/os/errdump/ederror.h"
#include "base/os/ospath.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"
#include "platform/sys/crash.h"
#include "platform/sys/machine.h"

namespace {

constexpr const char* ERROR_APP_NAME = "Qv";
constexpr u32 ERROR_PROGRAM_ID = 1;
constexpr u32 ERROR_BUILD_NUMBER = 37314;
constexpr const char* ERROR_LOG_FILE = "Kestrava.log";
constexpr unsigned ERROR_STACK_BYTES = 1024;
// Register names in SysRegister order.
constexpr const char* ERROR_REGISTER_NAMES[SYS_REG_COUNT] = {
    "rax", "rbx", "rcx", "rdx", "rsi", "rdi", "rbp", "rsp", "r8", "r9", "r10",
    "r11", "r12", "r13", "r14", "r15", "rip", "efl", "cs",  "fs", "gs", "ss"};

std::mutex s_settingsLock;
char s_logFolder[ERROR_PATH_CHARS];
char s_appTitle[256] = "The application";
unsigned s_appFlag;
std::atomic<bool> s_reportStillRead{false};

// The extra-sections text of the whole run.
std::mutex s_extraLock;
std::string s_extraSections;

// Reads one row of memory; false when any of it cannot be read.
bool IReadRow(uintptr_t address, void* row, size_t bytes) {
  return SysReadMemory(address, row, bytes);
}

u32 IWord(const u8* p) {
  u32 v;
  std::memcpy(&v, p, 4);
  return v;
}

}  // namespace

void ErrorSetLogFolder(const char* folder) {
  std::lock_guard<std::mutex> lock(s_settingsLock);
  std::snprintf(s_logFolder, sizeof(s_logFolder), "%s", folder);
}

void OsSetAppTitle(const char* title, unsigned flag) {
  std::lock_guard<std::mutex> lock(s_settingsLock);
  std::snprintf(s_appTitle, sizeof(s_appTitle), "%s", title);
  s_appFlag = flag;
}

void ErrorReportSection(const char* title, const char* text) {
  std::lock_guard<std::mutex> lock(s_extraLock);
  s_extraSections += "*--> ";
  s_extraSections += title;
  s_extraSections += " <--*\r\n";
  s_extraSections += text;
}

const char* ErrorProgramFileName() {
  static char path[ERROR_PATH_CHARS];
  if (!path[0] && !SysGetProgramPath(path, sizeof(path)))
    std::snprintf(path, sizeof(path), "%s", ERROR_APP_NAME);
  const char* slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

void ErrorLogFilePath(const char* fileName, char* path, unsigned chars) {
  char folder[ERROR_PATH_CHARS] = "";
  {
    // The crash path may run while another thread holds the lock: never wait.
    std::unique_lock<std::mutex> lock(s_settingsLock, std::try_to_lock);
    std::memcpy(folder, s_logFolder, sizeof(folder));
  }
  if (!folder[0]) {
    // The OS layer's log folder: the user-data folder once start-up has set
    // it, else the program's folder.
    char16_t wide[ERROR_PATH_CHARS];
    OsGetLogFolder(ERROR_PATH_CHARS, wide);
    StrUnicodeToAnsi(folder, wide, sizeof(folder));
  }
  const size_t length = std::strlen(folder);
  const bool slash = length && folder[length - 1] == '/';
  std::snprintf(path, chars, "%s%s%s", folder, slash ? "" : "/", fileName);
}

ErrorReport* ErrorReportCreate() {
  auto* report = static_cast<ErrorReport*>(SysPagesAlloc(sizeof(ErrorReport)));
  if (report)
    ErrorLogFilePath(ERROR_LOG_FILE, report->logPath, sizeof(report->logPath));
  return report;
}

void ErrorReportRelease(ErrorReport* report) {
  // A mail thread that could not be stopped still reads the text.
  if (!s_reportStillRead)
    SysPagesFree(report, sizeof(ErrorReport));
}

void ErrorReportKeepForMail() {
  s_reportStillRead = true;
}

void ErrorReportPrintf(ErrorReport* report, const char* format, ...) {
  const u32 space = ERROR_REPORT_BYTES - report->used;
  if (space <= 1)
    return;
  char* start = report->text + report->used;
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(start, space, format, args);
  va_end(args);
  if (n <= 0)
    return;
  const u32 written = static_cast<u32>(n) < space - 1 ? static_cast<u32>(n) : space - 1;
  // Only CR LF line ends: a bare line feed becomes a blank.
  for (u32 i = 0; i < written; ++i) {
    if (start[i] == '\n' && (i ? start[i - 1] : report->used ? start[-1] : 0) != '\r')
      start[i] = ' ';
  }
  report->used += written;
}

void ErrorReportAppendPrintable(ErrorReport* report, const void* bytes, u32 count) {
  if (report->used + count > ERROR_REPORT_BYTES - 1)
    return;
  const u8* p = static_cast<const u8*>(bytes);
  for (u32 i = 0; i < count; ++i)
    report->text[report->used++] = (p[i] < 32 || p[i] > 126) ? '.' : static_cast<char>(p[i]);
}

void ErrorReportSectionTitle(ErrorReport* report, const char* title) {
  ErrorReportPrintf(report, "*--> %s <--*\r\n", title);
}

void ErrorReportApp(ErrorReport* report) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  unsigned flag;
  {
    std::unique_lock<std::mutex> lock(s_settingsLock, std::try_to_lock);
    flag = s_appFlag;
  }
  ErrorReportPrintf(report,
                    "App: %s\r\nBaseAddr: %p\r\nProgramId: %u\r\nBuild: %u\r\nWhen: "
                    "%d/%d/%d %02d:%02d:%02d\r\nFlags: %#x\r\n\r\n",
                    ERROR_APP_NAME, SysProgramBase(), ERROR_PROGRAM_ID, ERROR_BUILD_NUMBER,
                    local.tm_mon + 1, local.tm_mday, local.tm_year + 1900, local.tm_hour,
                    local.tm_min, local.tm_sec, flag ? 1u : 0u);

  char name[128];
  if (!SysGetComputerName(name, sizeof(name)))
    std::snprintf(name, sizeof(name), "*unknown*");
  char addresses[256] = "";
  size_t used = 0;
  for (u32 address : SysGetHostAddresses()) {
    const int n =
        std::snprintf(addresses + used, sizeof(addresses) - used, "%s%u.%u.%u.%u", used ? " " : "",
                      address >> 24, (address >> 16) & 255, (address >> 8) & 255, address & 255);
    if (n < 0 || used + static_cast<size_t>(n) >= sizeof(addresses))
      break;
    used += static_cast<size_t>(n);
  }
  SysCpuId cpu;
  SysGetCpuId(&cpu);
  unsigned major, minor;
  SysGetOsVersion(&major, &minor);
  const long processors = sysconf(_SC_NPROCESSORS_ONLN);
  ErrorReportSectionTitle(report, "System");
  ErrorReportPrintf(report,
                    "Name: %s\r\nIpAddr: %s\r\nProcessors: %u [%.*s:%d:%d:%d]\r\n"
                    "OSVersion: %d.%d (%s bit)\r\n\r\n",
                    name, addresses, static_cast<unsigned>(processors), 12, cpu.vendor,
                    (cpu.version >> 8) & 15, (cpu.version >> 4) & 15, cpu.version & 15, major,
                    minor, sizeof(void*) == 8 ? "64" : "32");
}

void ErrorReportMemory(ErrorReport* report, const char* label, u64 value) {
  const u64 base = value & ~u64{3};
  if (base < 32 || base + 48 < base)
    return;  // the rows would wrap around the address space
  for (s32 offset = -32; offset < 48; offset += 16) {
    u8 row[16];
    const u64 at = base + static_cast<u64>(static_cast<s64>(offset));
    if (!IReadRow(at, row, sizeof(row)))
      continue;
    ErrorReportPrintf(report, "%s%+3d %p  %08x %08x %08x %08x \r\n", label, offset,
                      reinterpret_cast<void*>(at), IWord(row), IWord(row + 4), IWord(row + 8),
                      IWord(row + 12));
  }
}

void ErrorReportThread(ErrorReport* report, const char* name, unsigned long threadId,
                       const SysCpuContext& c, bool withRegisterRows, void* const* frames,
                       unsigned frameCount) {
  ErrorReportPrintf(report, "*--> %sThread %#lx <--*\r\n", name, threadId);
  // Register lines with the registers that were captured; a line none of
  // whose registers was captured is left out.
  constexpr SysRegister NONE = SYS_REG_COUNT;
  static const SysRegister LINES[][5] = {
      {SYS_REG_RAX, SYS_REG_RBX, SYS_REG_RCX, SYS_REG_RDX, NONE},
      {SYS_REG_RSI, SYS_REG_RDI, SYS_REG_R8, SYS_REG_R9, NONE},
      {SYS_REG_R10, SYS_REG_R11, SYS_REG_R12, SYS_REG_R13, NONE},
      {SYS_REG_R14, SYS_REG_R15, NONE, NONE, NONE},
      {SYS_REG_RIP, SYS_REG_RSP, SYS_REG_RBP, NONE, NONE},
      {SYS_REG_CS, SYS_REG_SS, SYS_REG_FS, SYS_REG_GS, SYS_REG_EFLAGS},
  };
  for (const auto& line : LINES) {
    const char* separator = "";
    for (SysRegister reg : line) {
      if (reg == NONE || !(c.valid & SysRegBit(reg)))
        continue;
      const int digits = reg >= SYS_REG_CS ? 4 : reg == SYS_REG_EFLAGS ? 8 : 16;
      ErrorReportPrintf(report, "%s%s=%0*llx", separator, ERROR_REGISTER_NAMES[reg], digits,
                        static_cast<unsigned long long>(SysContextRegister(c, reg)));
      separator = " ";
    }
    if (*separator)
      ErrorReportPrintf(report, "\r\n");
  }
  ErrorReportPrintf(report, "\r\n");

  if (withRegisterRows) {
    for (SysRegister reg :
         {SYS_REG_RAX, SYS_REG_RBX, SYS_REG_RCX, SYS_REG_RDX, SYS_REG_RSI, SYS_REG_RDI}) {
      if (c.valid & SysRegBit(reg))
        ErrorReportMemory(report, ERROR_REGISTER_NAMES[reg], SysContextRegister(c, reg));
    }
    ErrorReportPrintf(report, "\r\n");
  }

  // The code around the instruction pointer.
  ErrorReportSectionTitle(report, "Code");
  for (int r = 0; r < 6; ++r) {
    const u64 at = c.rip - 32 + 16 * static_cast<u64>(r);
    u8 b[16];
    if (!IReadRow(at, b, sizeof(b)))
      continue;
    ErrorReportPrintf(report,
                      "%p  %02x%02x%02x%02x %02x%02x%02x%02x %02x%02x%02x%02x %02x%02x%02x%02x ",
                      reinterpret_cast<void*>(at), b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7],
                      b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
    ErrorReportAppendPrintable(report, b, sizeof(b));
    ErrorReportPrintf(report, "\r\n");
  }
  ErrorReportPrintf(report, "\r\n");

  // The call chain.
  ErrorReportSectionTitle(report, "Trace");
  for (unsigned i = 0; i < frameCount; ++i) {
    char symbol[256];
    if (!SysDescribeAddress(frames[i], symbol, sizeof(symbol)))
      symbol[0] = 0;
    ErrorReportPrintf(report, "Pc:%p %s\r\n", frames[i], symbol);
  }
  ErrorReportPrintf(report, "\r\n");

  // The stack from the stack pointer, until a row cannot be read.
  ErrorReportSectionTitle(report, "Stack");
  for (u32 offset = 0; offset < ERROR_STACK_BYTES; offset += 16) {
    u8 row[16];
    const u64 at = c.rsp + offset;
    if (!IReadRow(at, row, sizeof(row)))
      break;
    ErrorReportPrintf(report, "%p  %08x %08x %08x %08x ", reinterpret_cast<void*>(at), IWord(row),
                      IWord(row + 4), IWord(row + 8), IWord(row + 12));
    ErrorReportAppendPrintable(report, row, sizeof(row));
    ErrorReportPrintf(report, "\r\n");
  }
  ErrorReportPrintf(report, "\r\n");
}

void ErrorReportLogs(ErrorReport* report) {
  ErrorReportSectionTitle(report, "Error Logs");
  // Every message the log still keeps, oldest first; a text equal to one of
  // the last four written is left out (an empty text matches the empty ring).
  char16_t recent[4][LOG_MAX_CHARS] = {};
  unsigned next = 0;
  LogQueue* queue = LogQueueCreate(LOG_QUEUE_FROM_OLDEST);
  u32 severity;
  while (const char16_t* text = LogQueueGet(queue, &severity)) {
    bool repeated = false;
    for (const char16_t* r : recent)
      repeated = repeated || !StrCmp(r, text);
    if (repeated)
      continue;
    char utf8[3 * LOG_MAX_CHARS];
    StrToUtf8(utf8, text, sizeof(utf8));
    ErrorReportPrintf(report, "(%u) %s\r\n", severity, utf8);
    StrCopy(recent[next], text, LOG_MAX_CHARS);
    next = (next + 1) % 4;
  }
  LogQueueDestroy(queue);
  ErrorReportPrintf(report, "\r\n");
}

void ErrorReportExtraSections(ErrorReport* report) {
  std::unique_lock<std::mutex> lock(s_extraLock, std::try_to_lock);
  if (!lock.owns_lock())
    return;
  const u32 space = ERROR_REPORT_BYTES - report->used;
  const u32 take =
      s_extraSections.size() < space ? static_cast<u32>(s_extraSections.size()) : space;
  std::memcpy(report->text + report->used, s_extraSections.data(), take);
  report->used += take;
}

void ErrorReportWriteLog(const ErrorReport* report) {
  // Appended to whatever the file holds; a file that cannot be opened is
  // passed over.
  const int fd = open(report->logPath, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0)
    return;
  const char* p = report->text;
  u32 left = report->used;
  while (left) {
    const ssize_t n = write(fd, p, left);
    if (n <= 0)
      break;
    p += n;
    left -= static_cast<u32>(n);
  }
  close(fd);
}

void ErrorReportFinish(ErrorReport* report, const SysCrashInfo* info, const char* kind,
                       const char* sourcePath, unsigned line) {
  ErrorReportWriteLog(report);
  ErrorDialogShow(ErrorProgramFileName(), kind, sourcePath, line, ERROR_REPORT_BYTES, report->text);
  char dumpPath[ERROR_PATH_CHARS];
  ErrorLogFilePath("Crash.dmp", dumpPath, sizeof(dumpPath));
  SysWriteDump(dumpPath, info);
}
