#include "base/os/win32/ospatch.h"

#include <errno.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/os/ospath.h"
#include "base/rtl/crc.h"
#include "base/rtl/log.h"
#include "base/rtl/path.h"
#include "base/rtl/str.h"
#include "platform/sys/event.h"
#include "platform/sys/file.h"
#include "platform/sys/instance.h"
#include "platform/sys/process.h"

namespace IOsPatch {

constexpr char PATCH_LOCK_NAME[] = "KV-Mutex-OsPatch";
constexpr u32 PATCH_LOCK_RETRY_MS = 100;
constexpr u32 PATCH_WRITE_PIECE = 65536;
constexpr u32 PATCH_MOVE_TRIES = 100;
constexpr u32 PATCH_NAME_TRIES = 1000;
constexpr u32 SELF_UPDATE_WAIT_MS = 2000;
constexpr u32 SHARING_RETRY_MS = 50;

std::mutex s_patchMutex;
SysNamedLock* s_patchLock;
std::u16string s_programFile;  // tests only

void ProgramFile(char16_t* dest) {
  {
    std::lock_guard<std::mutex> guard(s_patchMutex);
    if (!s_programFile.empty()) {
      StrCopy(dest, s_programFile.c_str(), MAX_PATH);
      return;
    }
  }
  PathGetProgramFile(dest, MAX_PATH);
}

void NumberedName(char16_t* dest, const char16_t* path, u32 number) {
  char16_t extension[8];
  StrPrintf(extension, ArrSize(extension), u".%03u", number);
  PathSetExtension(dest, path, extension, MAX_PATH);
}

bool Exists(const char16_t* path) {
  struct stat info {};
  return lstat(PathToSystemText(path).c_str(), &info) == 0;
}

// Moves the file out of the way to the first of ".000" to ".099" that is
// free or can be freed.
void MoveAside(const char16_t* path) {
  const std::string from = PathToSystemText(path);
  for (u32 i = 0; i < PATCH_MOVE_TRIES; ++i) {
    char16_t aside[MAX_PATH];
    NumberedName(aside, path, i);
    const std::string to = PathToSystemText(aside);
    unlink(to.c_str());
    if (rename(from.c_str(), to.c_str()) == 0)
      return;
  }
}

}  // namespace IOsPatch

using namespace IOsPatch;

void OsPatchLock() {
  {
    std::lock_guard<std::mutex> guard(s_patchMutex);
    if (s_patchLock)
      return;  // held since an earlier patch operation
  }
  bool taken = false;
  SysNamedLock* lock = SysNamedLockOpen(PATCH_LOCK_NAME, &taken);
  ASSERTMSG(lock, "s_mutex");
  // Held by another process: wait, without limit, until it lets go or ends.
  while (!taken) {
    SysSleep(PATCH_LOCK_RETRY_MS);
    taken = SysNamedLockTryTake(lock);
  }
  std::lock_guard<std::mutex> guard(s_patchMutex);
  if (s_patchLock)
    SysNamedLockClose(lock);  // another thread of this process took it first
  else
    s_patchLock = lock;
}

SysFile* OsPatchOpenFile(const char16_t* path, bool forWrite, u32 waitMs) {
  ASSERT(path);
  const std::string utf8 = PathToSystemText(path);
  bool movedAside = false;
  for (;;) {
    int error = 0;
    SysFile* file =
        forWrite
            ? SysFileOpen(utf8.c_str(), SYS_ACCESS_WRITE, 0, SYS_OPEN_ALWAYS, &error)
            : SysFileOpen(utf8.c_str(), SYS_ACCESS_READ, SYS_SHARE_READ, SYS_OPEN_EXISTING, &error);
    if (file)
      return file;
    if (!movedAside) {
      movedAside = true;
      MoveAside(path);
      continue;
    }
    if (error != SYS_ERROR_SHARING_VIOLATION || !waitMs)
      return nullptr;
    const u32 wait = waitMs < SHARING_RETRY_MS ? waitMs : SHARING_RETRY_MS;
    SysSleep(wait);
    waitMs -= wait;
  }
}

bool OsPatch(const char16_t* path, const void* data, u32 bytes, u32 waitMs) {
  ASSERT(path);
  const std::string utf8 = PathToSystemText(path);
  struct stat info {};
  if (stat(utf8.c_str(), &info) == 0 && !(info.st_mode & S_IWUSR))
    chmod(utf8.c_str(), info.st_mode | S_IWUSR);  // the read-only attribute
  SysFile* file = OsPatchOpenFile(path, true, waitMs);
  if (!file)
    return false;
  const u8* bytesLeft = static_cast<const u8*>(data);
  u64 offset = 0;
  bool written = true;
  while (offset < bytes) {
    const u32 piece = bytes - offset < PATCH_WRITE_PIECE ? u32(bytes - offset) : PATCH_WRITE_PIECE;
    int error = 0;
    if (SysFileWrite(file, bytesLeft + offset, piece, offset, &error) != piece) {
      LogPrintfAnsi(2, "OsPatch: write failed [%u]", static_cast<u32>(error));
      written = false;
      break;
    }
    offset += piece;
  }
  SysFileTruncate(file, offset);
  if (int error = SysFileFlush(file)) {
    LogPrintfAnsi(2, "OsPatch: close failed [%u]", static_cast<u32>(error));
    written = false;
  }
  SysFileClose(file);
  OsFileAllowAllAccess(path);
  return written;
}

bool OsPatchLaunch(const char16_t* programPath, bool imageOption) {
  ASSERT(programPath);
  const std::string program = PathToSystemText(programPath);
  // The program's own name first, then this process's arguments unchanged.
  std::vector<std::string> arguments = SysGetArguments();
  if (arguments.empty())
    arguments.push_back(program);
  arguments[0] = program;
  if (imageOption)
    arguments.push_back("-image");
  if (!SysSpawn(program, arguments)) {
    LogPrintfAnsi(2, "CreateProcess(%s) failed [%u]", program.c_str(), static_cast<u32>(errno));
    return false;
  }
  return true;
}

void OsPatchRun(const char16_t* path, const void* data, u32 bytes, bool imageOption) {
  OsPatchLock();
  char16_t target[MAX_PATH];
  if (path && Exists(path))
    StrCopy(target, path, ArrSize(target));
  else
    ProgramFile(target);
  char16_t written[MAX_PATH];
  StrCopy(written, target, ArrSize(written));
  if (data) {
    PathSetExtension(written, target, u".tmp", ArrSize(written));
    for (u32 number = 0; !OsPatch(written, data, bytes, 0); ++number) {
      if (!Exists(written) || number >= PATCH_NAME_TRIES) {
        char16_t text[MAX_PATH + 64];
        StrPrintf(text, ArrSize(text), u"Unable to write patch file '%s'", written);
        char message[sizeof(text)];
        StrUnicodeToAnsi(message, text, sizeof(message));
        ErrorAssert(message, nullptr, 0);
        return;
      }
      NumberedName(written, target, number);
    }
  }
  if (!OsPatchLaunch(written, imageOption)) {
    char16_t text[MAX_PATH + 64];
    StrPrintf(text, ArrSize(text), u"Unable to execute patch file '%s'", written);
    char message[sizeof(text)];
    StrUnicodeToAnsi(message, text, sizeof(message));
    ErrorAssert(message, nullptr, 0);
  }
}

u32 OsPatchApplySelfUpdate() {
  OsPatchLock();
  char16_t program[MAX_PATH];
  ProgramFile(program);
  // Running as "<prog>.tmp": this is the new copy, which puts itself in
  // the program's place and starts it there.
  if (!StrCmpI(PathFindExtension(program), u".tmp")) {
    char16_t proper[MAX_PATH];
    PathRemoveExtension(proper, program, ArrSize(proper));
    SysFile* self = OsPatchOpenFile(program, false, 0);
    SysFileInfo info{};
    if (self && SysFileGetInfo(self, &info) == 0 && info.size < 0xFFFFFFFFu) {
      std::vector<u8> bytes(info.size);
      int error = 0;
      const bool read =
          SysFileRead(self, bytes.data(), u32(info.size), 0, &error) == static_cast<s64>(info.size);
      SysFileClose(self);
      self = nullptr;
      if (read && OsPatch(proper, bytes.data(), u32(bytes.size()), SELF_UPDATE_WAIT_MS) &&
          OsPatchLaunch(proper, false))
        return 0;
    }
    if (self)
      SysFileClose(self);
  }
  // Running under its own name (or the copy failed): clear the leftovers.
  char16_t leftover[MAX_PATH];
  PathSetExtension(leftover, program, u".tmp", ArrSize(leftover));
  if (Exists(leftover))
    truncate(PathToSystemText(leftover).c_str(), 0);
  for (u32 i = 0; i < PATCH_MOVE_TRIES; ++i) {
    NumberedName(leftover, program, i);
    if (unlink(PathToSystemText(leftover).c_str()) != 0)
      break;
  }
  OsPatchForgetLock();
  return 1;
}

void OsFileAllowAllAccess(const char16_t* path) {
  ASSERT(path);
  // Everybody may read and run the program; only its owner may replace it.
  chmod(PathToSystemText(path).c_str(), 0755);
}

void OsMediaCenterLaunch() {}

void OsPatchGetProgramFile(char16_t* dest) {
  ProgramFile(dest);
}

void OsPatchSetProgramFile(const char16_t* path) {
  std::lock_guard<std::mutex> guard(s_patchMutex);
  s_programFile = path ? path : u"";
}

void OsPatchForgetLock() {
  std::lock_guard<std::mutex> guard(s_patchMutex);
  SysNamedLockClose(s_patchLock);
  s_patchLock = nullptr;
}

bool OsPatchRunVerified(const char16_t* path, const void* data, u32 bytes, u32 fileId,
                        u32 expectedCrc, bool imageOption) {
  if (!data || !bytes || Crc32FileVersion(data, bytes, fileId) != expectedCrc) {
    LogPrintfAnsi(2, "downloaded program file %u does not match its CRC: not started", fileId);
    return false;
  }
  OsPatchRun(path, data, bytes, imageOption);
  return true;
}
