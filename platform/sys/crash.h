// What the crash reporter needs of the system: crash signals delivered on a
// stack of their own, the registers of the failing thread, memory that may
// be read without faulting, stack walks, memory straight from the system,
// and a dump file of the failing process.
#pragma once

#include <cstddef>
#include <cstdint>

// A thread's registers (x86-64).
struct SysCpuContext {
  std::uint64_t rax, rbx, rcx, rdx, rsi, rdi, rbp, rsp;
  std::uint64_t r8, r9, r10, r11, r12, r13, r14, r15;
  std::uint64_t rip, eflags;
  std::uint16_t cs, fs, gs, ss;
};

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
// stack of 64 KiB so that a stack overflow can still be reported. Threads
// other than the calling one get their alternate stack from
// SysPrepareThreadForCrash. Null restores the default actions.
void SysSetCrashHandler(SysCrashHandler handler);
void SysPrepareThreadForCrash();

// The caller's registers at the point of the call.
void SysCaptureContext(SysCpuContext* context) __attribute__((noinline));

// The registers and return addresses of another thread of this process
// (by its system id), read by a signal that thread answers at once. False
// when it does not answer within the time-out.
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

// Writes a dump of the process: a header, the failing thread's registers,
// its stack from the stack pointer (at most 64 KiB) and the memory map.
// Always creates the file anew. False when it cannot be written.
bool SysWriteDump(const char* path, const SysCrashInfo* info);
