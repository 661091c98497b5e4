// Named locks over flock and rendezvous points over Unix stream sockets.
#include "platform/sys/instance.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <thread>

struct SysNamedLock {
  int fd;
  bool held;
};

struct SysRendezvous {
  int listener;
  int wakeRead, wakeWrite;  // a pipe that ends the listening thread
  std::string path;
  std::thread thread;
};

namespace {

std::mutex s_folderLock;
std::string s_folder;

// The folder, created private to this user when it is ours to make; empty
// when it is not safe to use.
std::string RuntimeFolder() {
  std::string folder;
  {
    std::lock_guard<std::mutex> guard(s_folderLock);
    folder = s_folder;
  }
  if (!folder.empty())
    return folder;
  if (const char* runtime = getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/')
    return std::string(runtime) + "/vardenholm";
  return "/tmp/vardenholm-" + std::to_string(getuid());
}

std::string EnsureFolder() {
  std::string folder = RuntimeFolder();
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    return std::string();
  struct stat info {};
  // Another user's folder, or a link planted in its place, is not used.
  if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid() ||
      (info.st_mode & 0022) != 0)
    return std::string();
  return folder;
}

bool ValidName(const char* name) {
  return name && name[0] && !std::strchr(name, '/');
}

bool SocketAddress(const std::string& path, sockaddr_un* address) {
  std::memset(address, 0, sizeof(*address));
  address->sun_family = AF_UNIX;
  if (path.size() >= sizeof(address->sun_path))
    return false;
  std::memcpy(address->sun_path, path.c_str(), path.size());
  return true;
}

}  // namespace

SysNamedLock* SysNamedLockOpen(const char* name, bool* taken) {
  *taken = false;
  std::string folder = EnsureFolder();
  if (folder.empty() || !ValidName(name))
    return nullptr;
  std::string path = folder + "/" + name + ".lock";
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0)
    return nullptr;
  SysNamedLock* lock = new SysNamedLock{fd, false};
  *taken = SysNamedLockTryTake(lock);
  return lock;
}

bool SysNamedLockTryTake(SysNamedLock* lock) {
  if (!lock)
    return false;
  if (!lock->held) {
    int result;
    while ((result = flock(lock->fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    lock->held = result == 0;
  }
  return lock->held;
}

void SysNamedLockClose(SysNamedLock* lock) {
  if (!lock)
    return;
  close(lock->fd);  // releases the lock with the file
  delete lock;
}

SysRendezvous* SysRendezvousListen(const char* name, SysRendezvousProc proc, void* param) {
  std::string folder = EnsureFolder();
  if (folder.empty() || !ValidName(name))
    return nullptr;
  std::string path = folder + "/" + name + ".sock";
  sockaddr_un address;
  if (!SocketAddress(path, &address))
    return nullptr;
  int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener < 0)
    return nullptr;
  unlink(path.c_str());  // a socket left by an ended process
  int pipeFds[2];
  if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      listen(listener, 8) != 0 || pipe2(pipeFds, O_CLOEXEC) != 0) {
    close(listener);
    return nullptr;
  }
  SysRendezvous* point = new SysRendezvous{listener, pipeFds[0], pipeFds[1], path, {}};
  point->thread = std::thread([point, proc, param] {
    for (;;) {
      pollfd fds[2] = {{point->listener, POLLIN, 0}, {point->wakeRead, POLLIN, 0}};
      if (poll(fds, 2, -1) < 0) {
        if (errno == EINTR)
          continue;
        return;
      }
      if (fds[1].revents)
        return;
      int caller = accept4(point->listener, nullptr, nullptr, SOCK_CLOEXEC);
      if (caller < 0)
        continue;
      // The caller writes its byte before it closes; a caller that sends
      // nothing is not waited for long.
      pollfd in = {caller, POLLIN, 0};
      std::uint8_t message = 0;
      if (poll(&in, 1, 1000) > 0 && read(caller, &message, 1) == 1) {
        proc(message, param);
        send(caller, &message, 1, MSG_NOSIGNAL);  // done: the caller may go on
      }
      close(caller);
    }
  });
  return point;
}

void SysRendezvousClose(SysRendezvous* point) {
  if (!point)
    return;
  std::uint8_t stop = 0;
  while (write(point->wakeWrite, &stop, 1) < 0 && errno == EINTR) {
  }
  point->thread.join();
  close(point->listener);
  unlink(point->path.c_str());
  close(point->wakeRead);
  close(point->wakeWrite);
  delete point;
}

bool SysRendezvousCall(const char* name, std::uint8_t message) {
  std::string folder = EnsureFolder();
  if (folder.empty() || !ValidName(name))
    return false;
  sockaddr_un address;
  if (!SocketAddress(folder + "/" + name + ".sock", &address))
    return false;
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0)
    return false;
  bool found = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
  if (found) {
    // The listener answers once its procedure has run; a listener that
    // hangs is not waited for long.
    std::uint8_t reply = 0;
    pollfd in = {fd, POLLIN, 0};
    if (send(fd, &message, 1, MSG_NOSIGNAL) == 1 && poll(&in, 1, 2000) > 0)
      (void)!read(fd, &reply, 1);
  }
  close(fd);
  return found;
}

void SysSetRuntimeFolder(const char* folder) {
  std::lock_guard<std::mutex> guard(s_folderLock);
  s_folder = folder ? folder : "";
}

std::string SysGetRuntimeFolder() {
  return RuntimeFolder();
}
