// What the crash reporter needs of the system: crash signals delivered on a
// stack of their own, the registers of the failing thread, memory that may
// be read without faulting, stack walks, memory straight from the system,
// and a dump file of the failing process.
#pragma once

#include <cstddef>
#include <cstdint>

// A thread's registers (x86-64). `valid` has bit SYS_REG_* set for every
// register that was captured; the others are zero and mean nothing (a context
// taken by SysCaptureContext lacks rax, r10, r11, the flags and the segment
// registers; a signal's context lacks ss on older kernels).
struct SysCpuContext {
  std::uint64_t rax, rbx, rcx, rdx, rsi, rdi, rbp, rsp;
  std::uint64_t r8, r9, r10, r11, r12, r13, r14, r15;
  std::uint64_t rip, eflags;
  std::uint16_t cs, fs, gs, ss;
  std::uint32_t valid;
};

// Register numbers: the order of SysCpuContext and of the dump.
enum SysRegister : unsigned {
  SYS_REG_RAX, SYS_REG_RBX, SYS_REG_RCX, SYS_REG_RDX, SYS_REG_RSI, SYS_REG_RDI,
  SYS_REG_RBP, SYS_REG_RSP, SYS_REG_R8,  SYS_REG_R9,  SYS_REG_R10, SYS_REG_R11,
  SYS_REG_R12, SYS_REG_R13, SYS_REG_R14, SYS_REG_R15, SYS_REG_RIP, SYS_REG_EFLAGS,
  SYS_REG_CS,  SYS_REG_FS,  SYS_REG_GS,  SYS_REG_SS,  SYS_REG_COUNT
};
constexpr std::uint32_t SysRegBit(SysRegister reg) {
  return std::uint32_t{1} << reg;
}
// The register's value by number (segment registers widened).
std::uint64_t SysContextRegister(const SysCpuContext& context, SysRegister reg);

// Exception codes of the crash report.
constexpr std::uint32_t SYS_EXCEPTION_BREAKPOINT = 0x80000003;
constexpr std::uint32_t SYS_EXCEPTION_ACCESS_VIOLATION = 0xC0000005;
constexpr std::uint32_t SYS_EXCEPTION_ILLEGAL_INSTRUCTION = 0xC000001D;
constexpr std::uint32_t SYS_EXCEPTION_INT_DIVIDE_BY_ZERO = 0xC0000094;
constexpr std::uint32_t SYS_EXCEPTION_FLOAT = 0xC0000090;
constexpr std::uint32_t SYS_EXCEPTION_STACK_OVERFLOW = 0xC00000FD;
constexpr std::uint32_t SYS_EXCEPTION_ABORT = 0x40000015;

struct SysCrashInfo {
  int signal;
  std::uint32_t code;        // SYS_EXCEPTION_*
  std::uintptr_t params[2];  // access violations: {1 written / 0 read, address}
  SysCpuContext context;
  std::uint32_t threadId;
};

// Returns 1 to end the process (with exit code 1) or -1 to continue.
using SysCrashHandler = int (*)(SysCrashInfo* info);

// Routes the crash signals of every thread to the handler, on an alternate
// stack of 64 KiB so that a stack overflow can still be reported. Null
// restores the default actions.
void SysSetCrashHandler(SysCrashHandler handler);
// Gives the calling thread its alternate signal stack (once; released when
// the thread ends). Threads of SysThreadCreateSuspended get it before their
// procedure runs; any other thread the program starts calls this first.
void SysPrepareThreadForCrash();

// The caller's registers at the point of the call.
void SysCaptureContext(SysCpuContext* context) __attribute__((noinline));

// The registers and return addresses of another thread of this process
// (by its system id), read by a signal that thread answers at once. False
// when it does not answer within the time-out. The answering handler only
// does what is safe in a signal handler: the stack walker is loaded when the
// crash handler is installed or at the first capture.
bool SysCaptureThread(std::uint32_t threadId, SysCpuContext* context, void** frames,
                      unsigned maxFrames, unsigned* frameCount, std::uint32_t timeoutMs);

// Copies memory of this process without faulting; false when any of it
// cannot be read.
bool SysReadMemory(std::uintptr_t address, void* out, std::size_t bytes);

// Return addresses of the calling thread, innermost first.
unsigned SysStackWalk(void** frames, unsigned maxFrames);
// "function+0x12 (module)" for an address; false when nothing is known.
bool SysDescribeAddress(const void* address, char* buffer, unsigned chars);

// Zero-filled read-write memory straight from the system.
void* SysPagesAlloc(std::size_t bytes);
void SysPagesFree(void* pages, std::size_t bytes);

// The program file's full path (8-bit); false when unknown.
bool SysGetProgramPath(char* buffer, unsigned chars);
// The load address of the program file.
const void* SysProgramBase();
std::uint32_t SysCurrentThreadId();

// Memory of the process that a dump must not contain (passwords, keys):
// such bytes read as zero through SysReadMemory and in dumps.
void SysRegisterSecret(const void* address, std::size_t bytes);
void SysUnregisterSecret(const void* address);

// Writes a dump of the process, created anew; false when it cannot be
// written. Every number is little-endian.
//   header (48 bytes): "QVDUMP\0\0", format version (u32, 2), process id,
//     failing thread id, signal, exception code, 0 (u32 each), the two
//     exception parameters (u64 each);
//   thread count (u32), then per thread, the failing one first: thread id
//     (u32), valid-register mask (u32, bit SYS_REG_*), the 22 registers in
//     SysRegister order (u64 each, 0 when not captured), the stack pointer
//     (u64), the stack byte count (u32) and that many bytes of the stack from
//     the stack pointer (at most 64 KiB; none for a thread that did not
//     answer);
//   the memory map as text, to the end of the file.
// Registered secrets read as zero in every stack.
constexpr std::uint32_t SYS_DUMP_VERSION = 2;
constexpr unsigned SYS_DUMP_HEADER_BYTES = 48;
constexpr std::size_t SYS_DUMP_STACK_BYTES = 64 * 1024;
constexpr unsigned SYS_DUMP_MAX_THREADS = 256;
bool SysWriteDump(const char* path, const SysCrashInfo* info);
