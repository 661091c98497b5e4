#include "base/os/exe/iofile.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/os/critsect.h"
#include "base/os/errdump/ederror.h"
#include "base/os/exe/io.h"
#include "base/os/exe/memory.h"
#include "base/os/ospath.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "platform/sys/file.h"
#include "platform/sys/sys.h"

namespace {

struct IRequest {
  u32 code;
  u32 notify;
  u64 truncateSize;  // flush only
  IoFileNotification notification;
};

// A full disk leaves the archive half written: the program stops rather than
// go on with data it could not store.
[[noreturn]] void IDiskFull() {
  LogPrintfAnsi(3, "Error: Disk full!");
  fputs("Error: Disk full!\n", stderr);
  MemSetHeapFlag();
  SysExitProcess(1);
}

}  // namespace

class CIoFile : public CIoTaskOwner {
 public:
  CIoFile(SysFile* handle, IoFileNotifyProc notifyProc, unsigned_ptr userData)
      : m_handle(handle), m_notifyProc(notifyProc), m_userData(userData) {}
  ~CIoFile() override { SysFileClose(m_handle); }

  void ProcessRequest(void* request, CritSect* taskLock, u32 taskId) override;
  void FreeRequest(void* request) override { delete static_cast<IRequest*>(request); }

  void Read(IoFileNotification* notification);
  void Write(IoFileNotification* notification);
  u32 Queue(u32 code, u32 notify, unsigned_ptr userData, u64 offset, void* buffer, u32 bytes,
            u64 truncateSize);

  CritSect m_lock;
  SysFile* m_handle;
  IoFileNotifyProc m_notifyProc;
  unsigned_ptr m_userData;
};

void CIoFile::Read(IoFileNotification* notification) {
  int error = 0;
  const s64 got = SysFileRead(m_handle, notification->buffer, notification->bytes,
                              notification->offset, &error);
  const u32 done = got < 0 ? 0 : static_cast<u32>(got);
  MemZero(static_cast<u8*>(notification->buffer) + done, notification->bytes - done);
  notification->bytesDone = done;
  notification->result = got < 0 ? IoErrorFromSys(error) : IO_ERROR_NONE;
}

void CIoFile::Write(IoFileNotification* notification) {
  int error = 0;
  const s64 put = SysFileWrite(m_handle, notification->buffer, notification->bytes,
                               notification->offset, &error);
  if (put < 0 && error == ENOSPC)
    IDiskFull();
  notification->bytesDone = put < 0 ? 0 : static_cast<u32>(put);
  notification->result = put < 0 ? IoErrorFromSys(error) : IO_ERROR_NONE;
}

void CIoFile::ProcessRequest(void* request, CritSect* taskLock, u32 taskId) {
  IRequest* work = static_cast<IRequest*>(request);
  CritSectEnter(&m_lock);
  CritSectLeave(taskLock);
  switch (work->code) {
    case NOTIFY_FILE_FLUSH: {
      int error = 0;
      if (work->truncateSize != IO_FILE_DONT_TRUNCATE)
        error = SysFileTruncate(m_handle, work->truncateSize);
      if (!error)
        error = SysFileFlush(m_handle);
      if (error == ENOSPC)
        IDiskFull();
      work->notification.result = IoErrorFromSys(error);
      break;
    }
    case NOTIFY_FILE_READ:
      Read(&work->notification);
      break;
    case NOTIFY_FILE_WRITE:
      Write(&work->notification);
      break;
    default:
      break;
  }
  CritSectLeave(&m_lock);
  if (work->notify) {
    work->notification.taskId = taskId;
    m_notifyProc(this, work->code, &work->notification, &m_userData);
  }
}

u32 CIoFile::Queue(u32 code, u32 notify, unsigned_ptr userData, u64 offset, void* buffer, u32 bytes,
                   u64 truncateSize) {
  IRequest* request = new IRequest{};
  request->code = code;
  request->notify = notify;
  request->truncateSize = truncateSize;
  request->notification.userData = userData;
  request->notification.offset = offset;
  request->notification.buffer = buffer;
  request->notification.bytes = bytes;
  return TaskQueue(this, request);
}

u32 IoErrorFromSys(int error) {
  switch (error) {
    case 0:
      return IO_ERROR_NONE;
    case ENOENT:
      return IO_ERROR_NOT_FOUND;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
    case EINVAL:
    case ENETUNREACH:
    case EHOSTUNREACH:
    case ENETDOWN:
    case ENOLINK:
      return IO_ERROR_BAD_PATH;
    case EACCES:
    case EPERM:
    case EEXIST:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
      return IO_ERROR_ACCESS;
    case SYS_ERROR_SHARING_VIOLATION:
      return IO_ERROR_SHARING;
    default:
      LogPrintfAnsi(1, "Unexpected Win32 error [%#x]", static_cast<u32>(error));
      return IO_ERROR_BAD_PATH;
  }
}

IoFile* IoFileOpen(const char16_t* fullPath, IoFileNotifyProc notifyProc, u32* error, u32 flags,
                   unsigned_ptr userData, u64* size, u64* writeTime) {
  ASSERT(fullPath);
  ASSERT(notifyProc);
  ASSERT(error);
  constexpr u32 FLAGS = IO_FILE_OPEN_WRITE | IO_FILE_OPEN_READ_ONLY;
  ASSERT((flags & FLAGS) != FLAGS);
  char16_t temp[MAX_PATH];
  ASSERT(PathFromString(temp, fullPath, ArrSize(temp)));
  ASSERT(!StrCmpI(fullPath, temp));
  IoInitialize();

  char path[MAX_PATH * 3];
  StrToUtf8(path, fullPath, sizeof(path));
  // A missing file in a missing folder is a path that cannot be used.
  auto mapOpenError = [&path](int sysError) {
    if (sysError == ENOENT) {
      char folder[MAX_PATH * 3];
      StrCopyAnsi(folder, path, sizeof(folder));
      if (char* slash = StrRChrAnsi(folder, '/'))
        slash[slash == folder ? 1 : 0] = 0;
      struct stat st {};
      if (stat(folder, &st) != 0 || !S_ISDIR(st.st_mode))
        return IO_ERROR_BAD_PATH;
    }
    return IoErrorFromSys(sysError);
  };

  SysFile* handle = nullptr;
  int sysError = 0;
  if (!(flags & IO_FILE_OPEN_READ_ONLY)) {
    const bool create = (flags & IO_FILE_OPEN_WRITE) && !(flags & IO_FILE_OPEN_NO_CREATE);
    handle = SysFileOpen(path, SYS_ACCESS_READ | SYS_ACCESS_WRITE, 0,
                         create ? SYS_OPEN_ALWAYS : SYS_OPEN_EXISTING, &sysError);
    *error = handle ? IO_ERROR_NONE : mapOpenError(sysError);
    if (!handle && (flags & IO_FILE_OPEN_WRITE))
      return nullptr;
  } else {
    *error = IO_ERROR_SHARING;
  }
  if (!handle) {
    handle = SysFileOpen(path, SYS_ACCESS_READ, SYS_SHARE_READ, SYS_OPEN_EXISTING, &sysError);
    if (!handle) {
      *error = mapOpenError(sysError);
      return nullptr;
    }
  }
  SysFileInfo info{};
  const int infoError = SysFileGetInfo(handle, &info);
  if (!infoError && !info.regular) {
    *error = IO_ERROR_NOT_FOUND;
    SysFileClose(handle);
    return nullptr;
  }
  if (infoError && (size || writeTime)) {
    *error = IoErrorFromSys(infoError);
    SysFileClose(handle);
    return nullptr;
  }
  if (size)
    *size = info.size;
  if (writeTime)
    *writeTime = info.writeTime;
  return new CIoFile(handle, notifyProc, userData);
}

void IoFileClose(IoFile* file, u64 size) {
  if (size != IO_FILE_DONT_TRUNCATE) {
    CritSectScope scope(&file->m_lock);
    SysFileTruncate(file->m_handle, size);
  }
  IoReleaseOwner(file);
}

namespace {

// A read or a write: carried out at once (0, or IO_FILE_NOW_FAILED), or
// queued (the task id).
u32 IReadOrWrite(IoFile* file, u32 code, void* buffer, u64 offset, u32 bytes, u32 flags,
                 unsigned_ptr userData) {
  ASSERT(file);
  ASSERT(buffer);
  ASSERT(bytes);
  if (flags & IO_FILE_NOW) {
    IoFileNotification notification{userData, 0, 0, offset, buffer, bytes, 0};
    if (code == NOTIFY_FILE_READ)
      file->Read(&notification);
    else
      file->Write(&notification);
    return notification.result ? IO_FILE_NOW_FAILED : 0;
  }
  return file->Queue(code, flags & IO_FILE_NOTIFY, userData, offset, buffer, bytes,
                     IO_FILE_DONT_TRUNCATE);
}

}  // namespace

u32 IoFileRead(IoFile* file, void* buffer, u64 offset, u32 bytes, u32 flags,
               unsigned_ptr userData) {
  return IReadOrWrite(file, NOTIFY_FILE_READ, buffer, offset, bytes, flags, userData);
}

u32 IoFileWrite(IoFile* file, const void* buffer, u64 offset, u32 bytes, u32 flags,
                unsigned_ptr userData) {
  // The buffer is only read; the notification record has one pointer type.
  return IReadOrWrite(file, NOTIFY_FILE_WRITE, const_cast<void*>(buffer), offset, bytes, flags,
                      userData);
}

u32 IoFileFlush(IoFile* file, u32 notifyFlag, u64 size, unsigned_ptr userData) {
  return file->Queue(NOTIFY_FILE_FLUSH, notifyFlag, userData, 0, nullptr, 0, size);
}

u32 IoFileNotify(IoFile* file, u32 notifyFlag, unsigned_ptr userData) {
  return file->Queue(NOTIFY_FILE_MARKER, notifyFlag, userData, 0, nullptr, 0,
                     IO_FILE_DONT_TRUNCATE);
}

bool IoFileWait(IoFile* file, u32 taskId, u32 ms) {
  return IoFileWait(static_cast<CIoTaskOwner*>(file), taskId, ms);
}

bool IoFileDelete(const char16_t* path) {
  return FileDelete(path);
}

namespace {

// Makes a rename within the folder of `path` durable.
void ISyncFolderOf(const char* path) {
  char folder[MAX_PATH * 3];
  StrCopyAnsi(folder, path, sizeof(folder));
  char* slash = StrRChrAnsi(folder, '/');
  if (!slash)
    return;
  slash[slash == folder ? 1 : 0] = 0;
  const int fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    fsync(fd);
    close(fd);
  }
}

}  // namespace

u32 IoFileReplace(const char16_t* fullPath, const void* data, u32 bytes) {
  ASSERT(fullPath);
  ASSERT(data || !bytes);
  char path[MAX_PATH * 3];
  StrToUtf8(path, fullPath, sizeof(path));
  // The process id keeps two programs replacing one file apart.
  char temp[MAX_PATH * 3 + 32];
  snprintf(temp, sizeof(temp), "%s.%d.tmp", path, static_cast<int>(getpid()));
  const char* step = "create";
  int sysError = 0;
  SysFile* file =
      SysFileOpen(temp, SYS_ACCESS_READ | SYS_ACCESS_WRITE, 0, SYS_CREATE_NEW, &sysError);
  if (!file && sysError == EEXIST) {
    unlink(temp);  // left behind by a run that ended early
    file = SysFileOpen(temp, SYS_ACCESS_READ | SYS_ACCESS_WRITE, 0, SYS_CREATE_NEW, &sysError);
  }
  if (file) {
    struct stat old {};
    if (stat(path, &old) == 0)
      chmod(temp, old.st_mode & 07777);
    step = "write";
    if (!bytes || SysFileWrite(file, data, bytes, 0, &sysError) == s64{bytes}) {
      step = "flush";
      sysError = SysFileFlush(file);
    }
    SysFileClose(file);
    if (!sysError) {
      step = "rename";
      sysError = rename(temp, path) == 0 ? 0 : errno;
    }
    if (sysError)
      unlink(temp);
    else
      ISyncFolderOf(path);
  }
  if (!sysError)
    return IO_ERROR_NONE;
  LogPrintfAnsi(2, "Cannot %s the new contents of %s: %s", step, path,
                sysError == SYS_ERROR_SHARING_VIOLATION ? "in use" : strerror(sysError));
  return IoErrorFromSys(sysError);
}
