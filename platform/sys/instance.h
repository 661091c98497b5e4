// Named locks and rendezvous points shared by the processes of one user,
// in place of the system's named mutexes and its list of top-level windows.
//
// A named lock is an `flock` on a file named after it in the runtime folder
// (XDG_RUNTIME_DIR, else a private /tmp/vardenholm-<uid> folder with mode
// 0700). The system releases it when its holder ends, however it ends; the
// next process to take it then holds it ("abandoned" in the terms of a
// mutex). A rendezvous point is a Unix socket in the same folder on which a
// process listens; another process calls it to find that process and to
// ask it to come forward. Names are bytes without '/'; only this user's
// processes can reach the folder.
#pragma once

#include <cstdint>
#include <string>

struct SysNamedLock;

// Opens the lock and tries to take it at once; `*taken` tells whether it was
// taken. Null when the runtime folder or the lock file cannot be used.
SysNamedLock* SysNamedLockOpen(const char* name, bool* taken);
// Tries again to take it, without waiting.
bool SysNamedLockTryTake(SysNamedLock* lock);
// Releases it when held and closes it.
void SysNamedLockClose(SysNamedLock* lock);

// Called on the listener's own thread for each call; `message` is the
// caller's byte.
using SysRendezvousProc = void (*)(std::uint8_t message, void* param);
struct SysRendezvous;
// Listens on the named point, replacing a stale socket of an ended process.
// Null when it cannot listen.
SysRendezvous* SysRendezvousListen(const char* name, SysRendezvousProc proc, void* param);
// Stops listening; returns after the last call of the procedure.
void SysRendezvousClose(SysRendezvous* point);
// Calls the named point with one byte and waits (at most 2 s) until its
// procedure has run; true when a process listens there.
bool SysRendezvousCall(const char* name, std::uint8_t message);

// The runtime folder; tests use a folder of their own (empty restores it).
void SysSetRuntimeFolder(const char* folder);
std::string SysGetRuntimeFolder();
