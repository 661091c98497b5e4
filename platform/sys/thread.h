// Threads and thread-local storage.
#pragma once

#include <cstdint>

struct SysThread;

using SysThreadProc = std::uint32_t (*)(void* param);

// Creates a thread that runs `proc(param)` once it is resumed; it has an
// alternate signal stack, so a stack overflow on it still reaches the crash
// handler. Returns null
// when the system refuses a new thread (the reason in `*error`, an errno
// value, when given).
SysThread* SysThreadCreateSuspended(SysThreadProc proc, void* param, int* error);
void SysThreadResume(SysThread* thread);
// Waits up to `ms` milliseconds (SYS_INFINITE: no limit) for the thread to
// end; true when it has ended. The exit code is stored when asked for.
bool SysThreadWait(SysThread* thread, std::uint32_t ms, std::uint32_t* exitCode);
// Releases the handle; the thread itself runs on when it has not ended.
void SysThreadClose(SysThread* thread);
// The system's id of a resumed thread (0 before it first runs).
std::uint32_t SysThreadGetId(SysThread* thread);
std::uint32_t SysThreadCurrentId();
// Names the calling thread for debuggers and process lists (UTF-8, cut to
// 15 bytes).
void SysThreadSetCurrentName(const char* name);

// Thread-local storage: a slot holds one pointer per thread, null at first.
constexpr std::uint32_t SYS_TLS_INVALID = 0xFFFFFFFF;
std::uint32_t SysTlsAlloc();
void SysTlsFree(std::uint32_t slot);
void* SysTlsGet(std::uint32_t slot);
void SysTlsSet(std::uint32_t slot, void* value);
