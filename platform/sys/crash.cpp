#include "platform/sys/crash.h"

#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <ucontext.h>
#include <unistd.h>

#include <semaphore.h>
#include <time.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

constexpr std::size_t SYS_ALT_STACK_BYTES = 64 * 1024;
// How long a dump waits for each other thread to answer with its registers.
constexpr std::uint32_t SYS_DUMP_CAPTURE_MS = 500;
constexpr int SYS_CRASH_SIGNALS[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP};
// uc_flags bit: the signal context's segment word also holds ss.
constexpr unsigned long SYS_UC_SIGCONTEXT_SS = 0x2;

std::atomic<SysCrashHandler> s_handler{nullptr};

// A thread's alternate signal stack, released when the thread ends. The main
// thread keeps its own until the process is gone: exit handlers may still
// crash.
struct IAltStack {
  void* pages = nullptr;
  ~IAltStack() {
    if (!pages || getpid() == static_cast<pid_t>(syscall(SYS_gettid)))
      return;
    stack_t off{};
    off.ss_flags = SS_DISABLE;
    sigaltstack(&off, nullptr);
    SysPagesFree(pages, SYS_ALT_STACK_BYTES);
  }
};
thread_local IAltStack t_altStack;

struct Secret {
  std::atomic<std::uintptr_t> address;
  std::atomic<std::size_t> bytes;
};
constexpr unsigned SYS_SECRETS = 64;
Secret s_secrets[SYS_SECRETS];

void IContextFromSignal(const ucontext_t* uc, SysCpuContext* c) {
  const greg_t* g = uc->uc_mcontext.gregs;
  c->rax = static_cast<std::uint64_t>(g[REG_RAX]);
  c->rbx = static_cast<std::uint64_t>(g[REG_RBX]);
  c->rcx = static_cast<std::uint64_t>(g[REG_RCX]);
  c->rdx = static_cast<std::uint64_t>(g[REG_RDX]);
  c->rsi = static_cast<std::uint64_t>(g[REG_RSI]);
  c->rdi = static_cast<std::uint64_t>(g[REG_RDI]);
  c->rbp = static_cast<std::uint64_t>(g[REG_RBP]);
  c->rsp = static_cast<std::uint64_t>(g[REG_RSP]);
  c->r8 = static_cast<std::uint64_t>(g[REG_R8]);
  c->r9 = static_cast<std::uint64_t>(g[REG_R9]);
  c->r10 = static_cast<std::uint64_t>(g[REG_R10]);
  c->r11 = static_cast<std::uint64_t>(g[REG_R11]);
  c->r12 = static_cast<std::uint64_t>(g[REG_R12]);
  c->r13 = static_cast<std::uint64_t>(g[REG_R13]);
  c->r14 = static_cast<std::uint64_t>(g[REG_R14]);
  c->r15 = static_cast<std::uint64_t>(g[REG_R15]);
  c->rip = static_cast<std::uint64_t>(g[REG_RIP]);
  c->eflags = static_cast<std::uint64_t>(g[REG_EFL]);
  const auto csgsfs = static_cast<std::uint64_t>(g[REG_CSGSFS]);
  c->cs = static_cast<std::uint16_t>(csgsfs);
  c->gs = static_cast<std::uint16_t>(csgsfs >> 16);
  c->fs = static_cast<std::uint16_t>(csgsfs >> 32);
  c->valid = (SysRegBit(SYS_REG_COUNT) - 1) & ~SysRegBit(SYS_REG_SS);
  // Newer kernels also save ss in the word's top bits and say so.
  if (uc->uc_flags & SYS_UC_SIGCONTEXT_SS) {
    c->ss = static_cast<std::uint16_t>(csgsfs >> 48);
    c->valid |= SysRegBit(SYS_REG_SS);
  } else {
    c->ss = 0;
  }
}

// A fault at most 64 KiB below the thread's stack, or inside its guard
// area, is a stack overflow.
bool IIsStackOverflow(std::uintptr_t address) {
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) != 0)
    return false;
  void* low = nullptr;
  std::size_t size = 0;
  pthread_attr_getstack(&attr, &low, &size);
  pthread_attr_destroy(&attr);
  const auto base = reinterpret_cast<std::uintptr_t>(low);
  return address < base + 4096 && address + SYS_ALT_STACK_BYTES >= base;
}

void ISignalHandler(int signal, siginfo_t* si, void* ucontext) {
  SysCrashInfo info{};
  info.signal = signal;
  info.threadId = SysCurrentThreadId();
  IContextFromSignal(static_cast<const ucontext_t*>(ucontext), &info.context);
  const auto address = reinterpret_cast<std::uintptr_t>(si->si_addr);
  switch (signal) {
    case SIGSEGV:
    case SIGBUS:
      if (signal == SIGSEGV && IIsStackOverflow(address)) {
        info.code = SYS_EXCEPTION_STACK_OVERFLOW;
      } else {
        info.code = SYS_EXCEPTION_ACCESS_VIOLATION;
        // Bit 1 of the page-fault error code: the access was a write.
        const auto err = static_cast<const ucontext_t*>(ucontext)->uc_mcontext.gregs[REG_ERR];
        info.params[0] = (err & 2) ? 1 : 0;
        info.params[1] = address;
      }
      break;
    case SIGILL:
      info.code = SYS_EXCEPTION_ILLEGAL_INSTRUCTION;
      break;
    case SIGFPE:
      info.code =
          si->si_code == FPE_INTDIV ? SYS_EXCEPTION_INT_DIVIDE_BY_ZERO : SYS_EXCEPTION_FLOAT;
      break;
    case SIGTRAP:
      info.code = SYS_EXCEPTION_BREAKPOINT;
      // The reported instruction is the breakpoint itself.
      info.context.rip -= 1;
      break;
    default:
      info.code = SYS_EXCEPTION_ABORT;
      break;
  }
  SysCrashHandler handler = s_handler.load();
  if (handler && handler(&info) == -1) {
    // Continue behind the instruction.
    if (signal == SIGTRAP)
      return;
  }
  _exit(1);
}

// One capture at a time: the answering thread fills these and posts.
constexpr int SYS_CAPTURE_SIGNAL = SIGURG;
constexpr unsigned SYS_CAPTURE_FRAMES = 100;
// A crash may strike while another capture runs: the crash path waits this
// long for its turn and then goes on without the capture.
constexpr std::uint32_t SYS_CAPTURE_TURN_MS = 2000;
sem_t s_captureTurn;  // 1 while no capture runs
sem_t s_captureDone;
SysCpuContext s_captureContext;
void* s_captureFrames[SYS_CAPTURE_FRAMES];
int s_captureFrameCount;
std::atomic<bool> s_captureWanted{false};
std::atomic<std::uint32_t> s_captureTarget{0};
std::once_flag s_captureInstalled;

// Runs on the captured thread inside a signal: only signal-safe calls, and
// errno is left as the interrupted code had it. A thread other than the
// target (a late answer to an abandoned capture) does nothing.
void ICaptureHandler(int, siginfo_t*, void* ucontext) {
  const int savedErrno = errno;
  if (static_cast<std::uint32_t>(syscall(SYS_gettid)) == s_captureTarget.load() &&
      s_captureWanted.exchange(false)) {
    IContextFromSignal(static_cast<const ucontext_t*>(ucontext), &s_captureContext);
    s_captureFrameCount = backtrace(s_captureFrames, SYS_CAPTURE_FRAMES);
    sem_post(&s_captureDone);
  }
  errno = savedErrno;
}

// Installs the capture signal. The first backtrace() loads the unwinder and
// allocates: it is done here, never first inside the handler.
void ICaptureInstall() {
  std::call_once(s_captureInstalled, [] {
    void* frames[4];
    backtrace(frames, 4);
    sem_init(&s_captureTurn, 0, 1);
    sem_init(&s_captureDone, 0, 0);
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_sigaction = ICaptureHandler;
    action.sa_flags = SA_SIGINFO | SA_RESTART | SA_ONSTACK;
    sigaction(SYS_CAPTURE_SIGNAL, &action, nullptr);
  });
}

// The real-time clock `ms` from now, for the timed semaphore waits.
timespec IDeadline(std::uint32_t ms) {
  timespec deadline{};
  clock_gettime(CLOCK_REALTIME, &deadline);
  deadline.tv_sec += ms / 1000;
  deadline.tv_nsec += static_cast<long>(ms % 1000) * 1000000;
  if (deadline.tv_nsec >= 1000000000) {
    deadline.tv_sec += 1;
    deadline.tv_nsec -= 1000000000;
  }
  return deadline;
}

bool IWaitUntil(sem_t* semaphore, const timespec& deadline) {
  int rc;
  while ((rc = sem_timedwait(semaphore, &deadline)) != 0 && errno == EINTR) {
  }
  return rc == 0;
}

// Signals the thread and waits for its answer; the capture turn is held.
bool ICaptureHeld(std::uint32_t threadId, std::uint32_t timeoutMs) {
  // A late answer of an abandoned capture must not end this one.
  while (sem_trywait(&s_captureDone) == 0) {
  }
  s_captureTarget = threadId;
  s_captureWanted = true;
  bool answered = syscall(SYS_tgkill, getpid(), threadId, SYS_CAPTURE_SIGNAL) == 0 &&
                  IWaitUntil(&s_captureDone, IDeadline(timeoutMs));
  // A late answer must find nothing to do.
  if (!answered)
    s_captureWanted = false;
  s_captureTarget = 0;
  return answered;
}

}  // namespace

bool SysCaptureThread(std::uint32_t threadId, SysCpuContext* context, void** frames,
                      unsigned maxFrames, unsigned* frameCount, std::uint32_t timeoutMs) {
  ICaptureInstall();
  if (!IWaitUntil(&s_captureTurn, IDeadline(SYS_CAPTURE_TURN_MS)))
    return false;
  const bool answered = ICaptureHeld(threadId, timeoutMs);
  if (answered) {
    *context = s_captureContext;
    const unsigned count =
        s_captureFrameCount > 0 ? static_cast<unsigned>(s_captureFrameCount) : 0;
    *frameCount = count < maxFrames ? count : maxFrames;
    if (*frameCount)
      std::memcpy(frames, s_captureFrames, *frameCount * sizeof(void*));
  }
  sem_post(&s_captureTurn);
  return answered;
}

void SysPrepareThreadForCrash() {
  IAltStack& own = t_altStack;
  if (own.pages)
    return;
  stack_t stack{};
  stack.ss_sp = SysPagesAlloc(SYS_ALT_STACK_BYTES);
  stack.ss_size = SYS_ALT_STACK_BYTES;
  if (!stack.ss_sp)
    return;
  if (sigaltstack(&stack, nullptr) == 0)
    own.pages = stack.ss_sp;
  else
    SysPagesFree(stack.ss_sp, SYS_ALT_STACK_BYTES);
}

void SysSetCrashHandler(SysCrashHandler handler) {
  s_handler = handler;
  // Dumps and deadlock reports capture other threads from the crash path.
  if (handler)
    ICaptureInstall();
  for (int signal : SYS_CRASH_SIGNALS) {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    if (handler) {
      SysPrepareThreadForCrash();
      action.sa_sigaction = ISignalHandler;
      action.sa_flags = SA_SIGINFO | SA_ONSTACK;
      // A fault inside the report ends the process the default way.
      if (signal != SIGTRAP)
        action.sa_flags |= SA_RESETHAND;
    } else {
      action.sa_handler = SIG_DFL;
    }
    sigaction(signal, &action, nullptr);
  }
}

void SysCaptureContext(SysCpuContext* context) {
  // getcontext saves the callee-saved registers, the argument registers and
  // the stack and instruction pointers; nothing else of the record is set.
  ucontext_t uc;
  std::memset(&uc, 0, sizeof(uc));
  getcontext(&uc);
  IContextFromSignal(&uc, context);
  context->rax = context->r10 = context->r11 = context->eflags = 0;
  context->cs = context->fs = context->gs = context->ss = 0;
  context->valid = SysRegBit(SYS_REG_RBX) | SysRegBit(SYS_REG_RCX) | SysRegBit(SYS_REG_RDX) |
                   SysRegBit(SYS_REG_RSI) | SysRegBit(SYS_REG_RDI) | SysRegBit(SYS_REG_RBP) |
                   SysRegBit(SYS_REG_RSP) | SysRegBit(SYS_REG_R8) | SysRegBit(SYS_REG_R9) |
                   SysRegBit(SYS_REG_R12) | SysRegBit(SYS_REG_R13) | SysRegBit(SYS_REG_R14) |
                   SysRegBit(SYS_REG_R15) | SysRegBit(SYS_REG_RIP);
  // The caller's own instruction, stack and frame pointers.
  auto* frame = static_cast<std::uint64_t*>(__builtin_frame_address(0));
  context->rip = reinterpret_cast<std::uint64_t>(__builtin_return_address(0));
  context->rsp = reinterpret_cast<std::uint64_t>(frame) + 16;
  context->rbp = frame[0];
}

bool SysReadMemory(std::uintptr_t address, void* out, std::size_t bytes) {
  if (!bytes)
    return true;
  if (address + bytes < address)
    return false;
  iovec local{out, bytes};
  iovec remote{reinterpret_cast<void*>(address), bytes};
  if (process_vm_readv(getpid(), &local, 1, &remote, 1, 0) != static_cast<ssize_t>(bytes))
    return false;
  // Registered secrets read as zero.
  for (Secret& secret : s_secrets) {
    const std::uintptr_t start = secret.address.load();
    const std::size_t size = secret.bytes.load();
    if (!start || start >= address + bytes || start + size <= address)
      continue;
    const std::uintptr_t from = start > address ? start : address;
    const std::uintptr_t to = start + size < address + bytes ? start + size : address + bytes;
    std::memset(static_cast<char*>(out) + (from - address), 0, to - from);
  }
  return true;
}

unsigned SysStackWalk(void** frames, unsigned maxFrames) {
  const int count = backtrace(frames, static_cast<int>(maxFrames));
  return count > 0 ? static_cast<unsigned>(count) : 0;
}

bool SysDescribeAddress(const void* address, char* buffer, unsigned chars) {
  Dl_info info{};
  if (!chars || !dladdr(address, &info) || !info.dli_fname)
    return false;
  const char* module = std::strrchr(info.dli_fname, '/');
  module = module ? module + 1 : info.dli_fname;
  if (info.dli_sname) {
    std::snprintf(buffer, chars, "%s+0x%lx (%s)", info.dli_sname,
                  static_cast<unsigned long>(static_cast<const char*>(address) -
                                             static_cast<const char*>(info.dli_saddr)),
                  module);
  } else {
    std::snprintf(buffer, chars, "%s+0x%lx", module,
                  static_cast<unsigned long>(static_cast<const char*>(address) -
                                             static_cast<const char*>(info.dli_fbase)));
  }
  return true;
}

void* SysPagesAlloc(std::size_t bytes) {
  void* pages = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return pages == MAP_FAILED ? nullptr : pages;
}

void SysPagesFree(void* pages, std::size_t bytes) {
  if (pages)
    munmap(pages, bytes);
}

bool SysGetProgramPath(char* buffer, unsigned chars) {
  if (!chars)
    return false;
  const ssize_t n = readlink("/proc/self/exe", buffer, chars - 1);
  if (n <= 0)
    return false;
  buffer[n] = 0;
  return true;
}

const void* SysProgramBase() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<const void*>(&SysProgramBase), &info))
    return info.dli_fbase;
  return nullptr;
}

std::uint32_t SysCurrentThreadId() {
  return static_cast<std::uint32_t>(syscall(SYS_gettid));
}

void SysRegisterSecret(const void* address, std::size_t bytes) {
  for (Secret& secret : s_secrets) {
    std::uintptr_t expected = 0;
    if (secret.address.load() == 0) {
      secret.bytes = bytes;
      if (secret.address.compare_exchange_strong(expected,
                                                 reinterpret_cast<std::uintptr_t>(address)))
        return;
    }
  }
}

void SysUnregisterSecret(const void* address) {
  for (Secret& secret : s_secrets) {
    if (secret.address.load() == reinterpret_cast<std::uintptr_t>(address)) {
      secret.address = 0;
      secret.bytes = 0;
    }
  }
}

namespace {

bool IWriteAll(int fd, const void* data, std::size_t bytes) {
  const char* p = static_cast<const char*>(data);
  while (bytes) {
    const ssize_t n = write(fd, p, bytes);
    if (n <= 0)
      return false;
    p += n;
    bytes -= static_cast<std::size_t>(n);
  }
  return true;
}

void IPutU32(unsigned char* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i)
    p[i] = static_cast<unsigned char>(v >> (8 * i));
}

void IPutU64(unsigned char* p, std::uint64_t v) {
  for (int i = 0; i < 8; ++i)
    p[i] = static_cast<unsigned char>(v >> (8 * i));
}

}  // namespace

std::uint64_t SysContextRegister(const SysCpuContext& c, SysRegister reg) {
  const std::uint64_t regs[SYS_REG_COUNT] = {
      c.rax, c.rbx, c.rcx, c.rdx, c.rsi, c.rdi, c.rbp, c.rsp, c.r8, c.r9,     c.r10,
      c.r11, c.r12, c.r13, c.r14, c.r15, c.rip, c.eflags, c.cs, c.fs, c.gs, c.ss};
  return reg < SYS_REG_COUNT ? regs[reg] : 0;
}

namespace {

// The ids of this process's threads, read from /proc without allocating.
unsigned IListThreads(std::uint32_t* ids, unsigned maxIds) {
  const int dir = open("/proc/self/task", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0)
    return 0;
  unsigned count = 0;
  alignas(8) char buffer[4096];
  long bytes;
  while (count < maxIds && (bytes = syscall(SYS_getdents64, dir, buffer, sizeof(buffer))) > 0) {
    for (long at = 0; at < bytes && count < maxIds;) {
      // struct linux_dirent64: inode (8), offset (8), record length (2),
      // type (1), name.
      unsigned short length;
      std::memcpy(&length, buffer + at + 16, sizeof(length));
      const char* name = buffer + at + 19;
      std::uint32_t id = 0;
      bool number = *name != 0;
      for (const char* p = name; *p; ++p) {
        number = number && *p >= '0' && *p <= '9';
        id = id * 10 + static_cast<std::uint32_t>(*p - '0');
      }
      if (number)
        ids[count++] = id;
      at += length;
    }
  }
  close(dir);
  return count;
}

// One thread's record: id, valid mask, registers, then its stack.
bool IWriteThread(int fd, std::uint32_t threadId, const SysCpuContext& c, bool withStack) {
  static unsigned char stack[SYS_DUMP_STACK_BYTES];
  unsigned char head[8 + 8 * SYS_REG_COUNT + 12];
  IPutU32(head, threadId);
  IPutU32(head + 4, c.valid);
  for (unsigned r = 0; r < SYS_REG_COUNT; ++r)
    IPutU64(head + 8 + 8 * r, SysContextRegister(c, static_cast<SysRegister>(r)));
  // The stack from the stack pointer, page by page while readable.
  std::size_t stackBytes = 0;
  const std::uintptr_t sp = withStack && (c.valid & SysRegBit(SYS_REG_RSP)) ? c.rsp : 0;
  while (sp && stackBytes < SYS_DUMP_STACK_BYTES) {
    const std::uintptr_t at = sp + stackBytes;
    const std::size_t chunk = 4096 - (at & 4095);
    const std::size_t take =
        chunk < SYS_DUMP_STACK_BYTES - stackBytes ? chunk : SYS_DUMP_STACK_BYTES - stackBytes;
    if (!SysReadMemory(at, stack + stackBytes, take))
      break;
    stackBytes += take;
  }
  IPutU64(head + 8 + 8 * SYS_REG_COUNT, sp);
  IPutU32(head + 16 + 8 * SYS_REG_COUNT, static_cast<std::uint32_t>(stackBytes));
  return IWriteAll(fd, head, sizeof(head)) && IWriteAll(fd, stack, stackBytes);
}

}  // namespace

bool SysWriteDump(const char* path, const SysCrashInfo* info) {
  const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0)
    return false;
  SysCrashInfo here{};
  if (!info) {
    SysCaptureContext(&here.context);
    here.threadId = SysCurrentThreadId();
    info = &here;
  }
  // Header: magic, format version, process, thread, signal, code, params.
  unsigned char header[SYS_DUMP_HEADER_BYTES] = {'Q', 'V', 'D', 'U', 'M', 'P', 0, 0};
  IPutU32(header + 8, SYS_DUMP_VERSION);
  IPutU32(header + 12, static_cast<std::uint32_t>(getpid()));
  IPutU32(header + 16, info->threadId);
  IPutU32(header + 20, static_cast<std::uint32_t>(info->signal));
  IPutU32(header + 24, info->code);
  IPutU32(header + 28, 0);
  IPutU64(header + 32, info->params[0]);
  IPutU64(header + 40, info->params[1]);
  bool ok = IWriteAll(fd, header, sizeof(header));

  // The failing thread first, then every other thread as it answers.
  static std::uint32_t threads[SYS_DUMP_MAX_THREADS];
  const unsigned listed = IListThreads(threads, SYS_DUMP_MAX_THREADS);
  const std::uint32_t self = SysCurrentThreadId();
  unsigned others = 0;
  for (unsigned i = 0; i < listed; ++i) {
    if (threads[i] != self && threads[i] != info->threadId)
      threads[others++] = threads[i];
  }
  unsigned char count[4];
  IPutU32(count, others + 1);
  ok = ok && IWriteAll(fd, count, sizeof(count));
  ok = ok && IWriteThread(fd, info->threadId, info->context, true);
  for (unsigned i = 0; ok && i < others; ++i) {
    SysCpuContext context{};
    unsigned frames = 0;
    const bool answered =
        SysCaptureThread(threads[i], &context, nullptr, 0, &frames, SYS_DUMP_CAPTURE_MS);
    if (!answered)
      context = SysCpuContext{};
    ok = IWriteThread(fd, threads[i], context, answered);
  }

  // The memory map as text, ending the file.
  const int maps = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  if (maps >= 0) {
    char buffer[4096];
    ssize_t n;
    while (ok && (n = read(maps, buffer, sizeof(buffer))) > 0)
      ok = IWriteAll(fd, buffer, static_cast<std::size_t>(n));
    close(maps);
  }
  close(fd);
  return ok;
}
