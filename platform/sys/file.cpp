#include "platform/sys/file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

struct SysFile {
  int fd;
};

namespace {

// Sharing is kept in advisory locks on four bytes far beyond any data. Each
// open holds a shared lock on the bytes that describe it: one per access it
// has and one per access it denies to others. Open-file-description locks
// make two opens within one process see each other.
constexpr off_t LOCK_BASE = 0x7FFFFFFF00000000;
enum ILockByte { HAS_READ, HAS_WRITE, DENIES_READ, DENIES_WRITE };

std::atomic<int> s_writeFault{0};

// Opens of this process check and take their locks one at a time.
std::mutex s_openLock;

// A lock record for one byte of the sharing area.
struct flock ILockRecord(short type, ILockByte byte) {
  struct flock record {};
  record.l_type = type;
  record.l_whence = SEEK_SET;
  record.l_start = LOCK_BASE + byte;
  record.l_len = 1;
  return record;
}

bool IHeldByOther(int fd, ILockByte byte) {
  struct flock probe = ILockRecord(F_WRLCK, byte);
  if (fcntl(fd, F_OFD_GETLK, &probe) != 0)
    return false;
  return probe.l_type != F_UNLCK;
}

bool ITakeShared(int fd, ILockByte byte) {
  struct flock lock = ILockRecord(F_RDLCK, byte);
  return fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

bool IShare(int fd, std::uint32_t access, std::uint32_t share) {
  const bool read = access & SYS_ACCESS_READ;
  const bool write = access & SYS_ACCESS_WRITE;
  const bool denyRead = !(share & SYS_SHARE_READ);
  const bool denyWrite = !(share & SYS_SHARE_WRITE);
  if ((read && IHeldByOther(fd, DENIES_READ)) || (write && IHeldByOther(fd, DENIES_WRITE)) ||
      (denyRead && IHeldByOther(fd, HAS_READ)) || (denyWrite && IHeldByOther(fd, HAS_WRITE)))
    return false;
  return (!read || ITakeShared(fd, HAS_READ)) && (!write || ITakeShared(fd, HAS_WRITE)) &&
         (!denyRead || ITakeShared(fd, DENIES_READ)) &&
         (!denyWrite || ITakeShared(fd, DENIES_WRITE));
}

}  // namespace

SysFile* SysFileOpen(const char* path, std::uint32_t access, std::uint32_t share,
                     SysCreation creation, int* error) {
  int flags = O_CLOEXEC | ((access & SYS_ACCESS_WRITE) ? O_RDWR : O_RDONLY);
  if (creation == SYS_OPEN_ALWAYS)
    flags |= O_CREAT;
  else if (creation == SYS_CREATE_NEW)
    flags |= O_CREAT | O_EXCL;
  std::lock_guard<std::mutex> guard(s_openLock);
  const int fd = open(path, flags, 0666);
  if (fd < 0) {
    *error = errno;
    return nullptr;
  }
  if (!IShare(fd, access, share)) {
    close(fd);
    *error = SYS_ERROR_SHARING_VIOLATION;
    return nullptr;
  }
  *error = 0;
  return new SysFile{fd};
}

void SysFileClose(SysFile* file) {
  // Closing the description drops its sharing locks.
  close(file->fd);
  delete file;
}

std::int64_t SysFileRead(SysFile* file, void* buffer, std::uint32_t bytes, std::uint64_t offset,
                         int* error) {
  std::uint32_t done = 0;
  while (done < bytes) {
    const ssize_t got = pread(file->fd, static_cast<char*>(buffer) + done, bytes - done,
                              static_cast<off_t>(offset + done));
    if (got < 0) {
      if (errno == EINTR)
        continue;
      *error = errno;
      return -1;
    }
    if (got == 0)
      break;
    done += static_cast<std::uint32_t>(got);
  }
  *error = 0;
  return done;
}

std::int64_t SysFileWrite(SysFile* file, const void* buffer, std::uint32_t bytes,
                          std::uint64_t offset, int* error) {
  if (const int fault = s_writeFault.load()) {
    *error = fault;
    return -1;
  }
  std::uint32_t done = 0;
  while (done < bytes) {
    const ssize_t put = pwrite(file->fd, static_cast<const char*>(buffer) + done, bytes - done,
                               static_cast<off_t>(offset + done));
    if (put < 0) {
      if (errno == EINTR)
        continue;
      *error = errno;
      return -1;
    }
    done += static_cast<std::uint32_t>(put);
  }
  *error = 0;
  return done;
}

int SysFileTruncate(SysFile* file, std::uint64_t size) {
  return ftruncate(file->fd, static_cast<off_t>(size)) == 0 ? 0 : errno;
}

int SysFileFlush(SysFile* file) {
  if (const int fault = s_writeFault.load())
    return fault;
  return fsync(file->fd) == 0 ? 0 : errno;
}

int SysFileGetInfo(SysFile* file, SysFileInfo* info) {
  struct stat st {};
  if (fstat(file->fd, &st) != 0)
    return errno;
  info->regular = S_ISREG(st.st_mode);
  info->size = static_cast<std::uint64_t>(st.st_size);
  info->writeTime = 116444736000000000ull +
                    static_cast<std::uint64_t>(st.st_mtim.tv_sec) * 10000000ull +
                    static_cast<std::uint64_t>(st.st_mtim.tv_nsec) / 100;
  return 0;
}

void SysFileSetWriteFault(int error) {
  s_writeFault = error;
}
