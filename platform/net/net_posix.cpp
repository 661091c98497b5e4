// The machine's network: non-blocking POSIX sockets whose readiness one
// epoll thread turns into posted messages.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include "platform/net/net_internal.h"
#include "platform/sys/crash.h"

namespace {

// One socket's registration with the selector.
struct Registration {
  NetWindow* window;
  std::uint32_t messageId;
  std::uint32_t generation;  // tells a late event for a reused descriptor apart
  bool inEpoll;
  bool connecting;
  bool closePosted;
};

std::mutex s_posixLock;
std::map<int, Registration> s_registrations;
std::uint32_t s_generation;
int s_epoll = -1;

int IError(int err) {
  switch (err) {
    case 0:
      return NET_ERR_NONE;
    case EAGAIN:
    case EINPROGRESS:
    case EALREADY:
      return NET_ERR_WOULD_BLOCK;
    case EINTR:
      return NET_ERR_INTERRUPTED;
    case EBADF:
    case ENOTSOCK:
      return NET_ERR_NOT_SOCKET;
    case ENETUNREACH:
      return NET_ERR_NETWORK_UNREACHABLE;
    case ECONNABORTED:
      return NET_ERR_CONNECTION_ABORTED;
    case ECONNRESET:
    case EPIPE:
      return NET_ERR_CONNECTION_RESET;
    case ENOBUFS:
    case ENOMEM:
      return NET_ERR_NO_BUFFERS;
    case ENOTCONN:
      return NET_ERR_NOT_CONNECTED;
    case ESHUTDOWN:
      return NET_ERR_SHUT_DOWN;
    case ETIMEDOUT:
      return NET_ERR_TIMED_OUT;
    case ECONNREFUSED:
      return NET_ERR_CONNECTION_REFUSED;
    case EHOSTUNREACH:
      return NET_ERR_HOST_UNREACHABLE;
    default:
      return NET_ERR_INVALID;
  }
}

sockaddr_in ISockAddr(const NetEndpoint& endpoint) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(endpoint.port);
  sa.sin_addr.s_addr = htonl(endpoint.address);
  return sa;
}

int ISocketError(int fd) {
  int err = 0;
  socklen_t len = sizeof(err);
  if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0)
    err = errno;
  return IError(err);
}

void IPost(const Registration& reg, int fd, std::uint32_t event, int error) {
  NetWindowPost(reg.window, reg.messageId, static_cast<std::uintptr_t>(fd),
                NetMakeEventParam(event, error));
}

// Turns one epoll report into messages. Called with s_posixLock held.
void IDispatch(int fd, std::uint32_t generation, std::uint32_t events) {
  auto it = s_registrations.find(fd);
  if (it == s_registrations.end() || it->second.generation != generation || !it->second.window)
    return;
  Registration& reg = it->second;
  if (reg.connecting) {
    if (!(events & (EPOLLOUT | EPOLLERR | EPOLLHUP)))
      return;
    reg.connecting = false;
    const int error = ISocketError(fd);
    IPost(reg, fd, NET_EVENT_CONNECT, error);
    if (error)
      return;
    IPost(reg, fd, NET_EVENT_WRITE, 0);
    events &= ~static_cast<std::uint32_t>(EPOLLOUT);
  }
  if (events & EPOLLIN)
    IPost(reg, fd, NET_EVENT_READ, 0);
  if (events & EPOLLOUT)
    IPost(reg, fd, NET_EVENT_WRITE, 0);
  if ((events & (EPOLLRDHUP | EPOLLHUP | EPOLLERR)) && !reg.closePosted) {
    reg.closePosted = true;
    IPost(reg, fd, NET_EVENT_CLOSE, (events & EPOLLERR) ? ISocketError(fd) : 0);
  }
}

void ISelectThread() {
  SysPrepareThreadForCrash();
  epoll_event events[64];
  for (;;) {
    const int count = epoll_wait(s_epoll, events, 64, -1);
    if (count < 0)
      continue;  // interrupted
    std::lock_guard<std::mutex> lock(s_posixLock);
    for (int i = 0; i < count; ++i) {
      const int fd = static_cast<int>(events[i].data.u64 & 0xFFFFFFFF);
      const auto generation = static_cast<std::uint32_t>(events[i].data.u64 >> 32);
      IDispatch(fd, generation, events[i].events);
    }
  }
}

// Starts the selector thread once; it lives as long as the process.
void IStartSelector() {
  if (s_epoll >= 0)
    return;
  s_epoll = epoll_create1(EPOLL_CLOEXEC);
  std::thread(ISelectThread).detach();
}

// Adds a registered, connecting or connected socket to epoll. s_posixLock held.
void IAddToEpoll(int fd, Registration& reg) {
  if (reg.inEpoll)
    return;
  epoll_event ev{};
  ev.events = EPOLLIN | EPOLLOUT | EPOLLRDHUP | EPOLLET;
  ev.data.u64 = (static_cast<std::uint64_t>(reg.generation) << 32) | static_cast<std::uint32_t>(fd);
  if (epoll_ctl(s_epoll, EPOLL_CTL_ADD, fd, &ev) == 0)
    reg.inEpoll = true;
}

}  // namespace

NetSocket NetPosixSocketCreate(std::uint32_t sendBufferSize, std::uint32_t receiveBufferSize,
                               int* error) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    *error = IError(errno);
    return NET_INVALID_SOCKET;
  }
  if (sendBufferSize) {
    const int size = static_cast<int>(sendBufferSize);
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof(size));
  }
  if (receiveBufferSize) {
    const int size = static_cast<int>(receiveBufferSize);
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof(size));
  }
  *error = NET_ERR_NONE;
  return fd;
}

int NetPosixConnect(NetSocket socket, const NetEndpoint& peer) {
  const int fd = static_cast<int>(socket);
  const sockaddr_in sa = ISockAddr(peer);
  int error = NET_ERR_NONE;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof(sa)) != 0)
    error = IError(errno);
  std::lock_guard<std::mutex> lock(s_posixLock);
  auto it = s_registrations.find(fd);
  if (it == s_registrations.end() || !it->second.window)
    return error;
  Registration& reg = it->second;
  if (error == NET_ERR_NONE || error == NET_ERR_WOULD_BLOCK) {
    // The result comes from the selector in both cases.
    reg.connecting = true;
    IAddToEpoll(fd, reg);
    return NET_ERR_WOULD_BLOCK;
  }
  // A connect that fails at once is reported the same way as a later failure.
  IPost(reg, fd, NET_EVENT_CONNECT, error);
  return NET_ERR_WOULD_BLOCK;
}

int NetPosixSend(NetSocket socket, const void* data, std::size_t bytes, std::size_t* sent) {
  *sent = 0;
  const ssize_t n = ::send(static_cast<int>(socket), data, bytes, MSG_NOSIGNAL);
  if (n < 0)
    return IError(errno);
  *sent = static_cast<std::size_t>(n);
  return NET_ERR_NONE;
}

int NetPosixReceive(NetSocket socket, void* buffer, std::size_t bytes, std::size_t* received) {
  *received = 0;
  if (!bytes)
    return NET_ERR_NONE;
  const ssize_t n = ::recv(static_cast<int>(socket), buffer, bytes, 0);
  if (n < 0)
    return IError(errno);
  *received = static_cast<std::size_t>(n);
  return NET_ERR_NONE;
}

int NetPosixGetPeer(NetSocket socket, NetEndpoint* peer) {
  sockaddr_in sa{};
  socklen_t len = sizeof(sa);
  if (getpeername(static_cast<int>(socket), reinterpret_cast<sockaddr*>(&sa), &len) != 0)
    return IError(errno);
  peer->address = ntohl(sa.sin_addr.s_addr);
  peer->port = ntohs(sa.sin_port);
  return NET_ERR_NONE;
}

int NetPosixGetPendingError(NetSocket socket) {
  return ISocketError(static_cast<int>(socket));
}

void NetPosixShutdown(NetSocket socket) {
  ::shutdown(static_cast<int>(socket), SHUT_RDWR);
}

void NetPosixClose(NetSocket socket) {
  const int fd = static_cast<int>(socket);
  {
    std::lock_guard<std::mutex> lock(s_posixLock);
    auto it = s_registrations.find(fd);
    if (it != s_registrations.end()) {
      if (it->second.inEpoll)
        epoll_ctl(s_epoll, EPOLL_CTL_DEL, fd, nullptr);
      s_registrations.erase(it);
    }
  }
  ::close(fd);
}

int NetPosixSetNoDelay(NetSocket socket, bool on) {
  const int flag = on ? 1 : 0;
  if (setsockopt(static_cast<int>(socket), IPPROTO_TCP, TCP_NODELAY, &flag, sizeof(flag)) != 0)
    return IError(errno);
  return NET_ERR_NONE;
}

int NetPosixAsyncSelect(NetSocket socket, NetWindow* window, std::uint32_t messageId) {
  const int fd = static_cast<int>(socket);
  std::lock_guard<std::mutex> lock(s_posixLock);
  IStartSelector();
  Registration& reg = s_registrations[fd];
  if (reg.inEpoll) {
    epoll_ctl(s_epoll, EPOLL_CTL_DEL, fd, nullptr);
    reg.inEpoll = false;
  }
  reg.window = window;
  reg.messageId = messageId;
  reg.generation = ++s_generation;
  reg.closePosted = false;
  if (!window) {
    s_registrations.erase(fd);
    return NET_ERR_NONE;
  }
  // An unconnected socket reports a hang-up at once; it joins epoll when its
  // connect starts. A connected one joins now.
  NetEndpoint peer;
  if (NetPosixGetPeer(socket, &peer) == NET_ERR_NONE)
    IAddToEpoll(fd, reg);
  return NET_ERR_NONE;
}

int NetPosixLookupHost(const char* name, std::vector<std::uint32_t>* addresses) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  if (getaddrinfo(name, nullptr, &hints, &list) != 0)
    return NET_ERR_HOST_NOT_FOUND;
  for (addrinfo* ai = list; ai; ai = ai->ai_next) {
    if (ai->ai_family != AF_INET)
      continue;
    const auto* sa = reinterpret_cast<const sockaddr_in*>(ai->ai_addr);
    const std::uint32_t address = ntohl(sa->sin_addr.s_addr);
    bool seen = false;
    for (std::uint32_t a : *addresses)
      seen = seen || a == address;
    if (!seen)
      addresses->push_back(address);
  }
  freeaddrinfo(list);
  return addresses->empty() ? NET_ERR_HOST_NOT_FOUND : NET_ERR_NONE;
}

NetSocket NetConnectBlocking(const NetEndpoint& peer, std::uint32_t timeoutMs, int* error) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    *error = IError(errno);
    return NET_INVALID_SOCKET;
  }
  NetEndpoint mapped = peer;
  mapped.port = NetMapPort(peer.port);
  const sockaddr_in sa = ISockAddr(mapped);
  int err = 0;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof(sa)) != 0) {
    err = errno;
    if (err == EINPROGRESS) {
      pollfd pfd{fd, POLLOUT, 0};
      const int ready = poll(&pfd, 1, static_cast<int>(timeoutMs));
      err = ready > 0 ? 0 : ready == 0 ? ETIMEDOUT : errno;
      if (!err) {
        socklen_t len = sizeof(err);
        getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
      }
    }
  }
  *error = IError(err);
  if (err) {
    ::close(fd);
    return NET_INVALID_SOCKET;
  }
  return fd;
}

bool NetSendAll(NetSocket socket, const void* data, std::size_t bytes) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  while (bytes) {
    const ssize_t n = ::send(static_cast<int>(socket), p, bytes, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR)
        continue;
      if (errno != EAGAIN)
        return false;
      pollfd pfd{static_cast<int>(socket), POLLOUT, 0};
      if (poll(&pfd, 1, -1) < 0 && errno != EINTR)
        return false;
      continue;
    }
    p += n;
    bytes -= static_cast<std::size_t>(n);
  }
  return true;
}

long NetReceiveBlocking(NetSocket socket, void* buffer, std::size_t bytes,
                        std::uint32_t timeoutMs) {
  pollfd pfd{static_cast<int>(socket), POLLIN, 0};
  int ready;
  do {
    ready = poll(&pfd, 1, static_cast<int>(timeoutMs));
  } while (ready < 0 && errno == EINTR);
  if (ready <= 0)
    return -1;
  const ssize_t n = ::recv(static_cast<int>(socket), buffer, bytes, 0);
  return n < 0 ? -1 : static_cast<long>(n);
}
