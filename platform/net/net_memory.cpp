// The in-memory network: connected socket pairs inside the process. Every
// state change posts its messages at once, in the order the changes happen,
// so tests see the same sequence on every run.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <string>

#include "platform/net/net_internal.h"

namespace {

struct MemSocket {
  NetSocket peer = NET_INVALID_SOCKET;
  NetEndpoint local{};
  NetEndpoint remote{};
  std::deque<std::uint8_t> incoming;
  std::size_t receiveLimit = 0;  // 0: no limit
  bool connected = false;
  bool peerClosed = false;    // the peer will send nothing more
  bool shutDown = false;      // this side will send and receive nothing more
  bool writeBlocked = false;  // a send found the peer full
  int pendingError = NET_ERR_NONE;
  NetWindow* window = nullptr;
  std::uint32_t messageId = 0;
};

std::recursive_mutex s_lock;
std::map<NetSocket, MemSocket> s_sockets;
struct Listener {
  std::deque<NetSocket> accepted;                      // server ends waiting for NetMemoryAccept
  std::deque<std::pair<NetSocket, NetEndpoint>> held;  // connects not yet answered
  bool holdConnects = false;
};
std::map<std::uint64_t, Listener> s_listeners;
std::map<std::string, std::uint32_t> s_hosts;
NetSocket s_nextSocket = NET_MEMORY_SOCKET_BASE;
std::uint16_t s_nextEphemeralPort = 49152;
std::mutex s_holdLock;
std::condition_variable s_holdReleased;  // also told when a lookup starts waiting
bool s_holdLookups = false;
unsigned s_heldLookups = 0;  // lookups waiting on the hold now

std::uint64_t IKey(const NetEndpoint& endpoint) {
  return (static_cast<std::uint64_t>(endpoint.address) << 16) | endpoint.port;
}

MemSocket* IFind(NetSocket socket) {
  auto it = s_sockets.find(socket);
  return it == s_sockets.end() ? nullptr : &it->second;
}

void IPost(NetSocket socket, const MemSocket& s, std::uint32_t event, int error) {
  if (s.window)
    NetWindowPost(s.window, s.messageId, static_cast<std::uintptr_t>(socket),
                  NetMakeEventParam(event, error));
}

// The connected socket for a call, or the error the call returns.
MemSocket* IFindConnected(NetSocket socket, int* error) {
  MemSocket* s = IFind(socket);
  *error = !s ? NET_ERR_NOT_SOCKET : !s->connected ? NET_ERR_NOT_CONNECTED : NET_ERR_NONE;
  return *error ? nullptr : s;
}

std::size_t ISpace(const MemSocket& s) {
  if (!s.receiveLimit)
    return static_cast<std::size_t>(-1);
  return s.incoming.size() >= s.receiveLimit ? 0 : s.receiveLimit - s.incoming.size();
}

// Marks the peer of `socket` as closed and tells it.
void IClosePeerSide(MemSocket& s) {
  MemSocket* peer = IFind(s.peer);
  if (!peer || peer->peerClosed)
    return;
  peer->peerClosed = true;
  IPost(s.peer, *peer, NET_EVENT_CLOSE, NET_ERR_NONE);
}

// Connects a client to a new server end that the listener hands out.
void IComplete(NetSocket socket, const NetEndpoint& peer, Listener& listener) {
  const NetSocket server = s_nextSocket++;
  MemSocket& other = s_sockets[server];
  MemSocket* s = IFind(socket);
  s->peer = server;
  s->connected = true;
  s->remote = peer;
  s->local = {0x7F000001, s_nextEphemeralPort++};
  other.peer = socket;
  other.connected = true;
  other.local = peer;
  other.remote = s->local;
  listener.accepted.push_back(server);
  IPost(socket, *s, NET_EVENT_CONNECT, NET_ERR_NONE);
  IPost(socket, *s, NET_EVENT_WRITE, NET_ERR_NONE);
}

}  // namespace

void NetMemoryHoldConnects(const NetEndpoint& endpoint, bool hold) {
  std::lock_guard<std::recursive_mutex> lock(s_lock);
  s_listeners[IKey(endpoint)].holdConnects = hold;
}

void NetMemoryReset() {
  std::lock_guard<std::recursive_mutex> lock(s_lock);
  s_sockets.clear();
  s_listeners.clear();
  s_hosts.clear();
}

void NetMemoryListen(const NetEndpoint& endpoint) {
  std::lock_guard<std::recursive_mutex> lock(s_lock);
  s_listeners[IKey(endpoint)];
}

NetSocket NetMemoryAccept(const NetEndpoint& endpoint) {
  std::lock_guard<std::recursive_mutex> lock(s_lock);
  auto it = s_listeners.find(IKey(endpoint));
  if (it == s_listeners.end())
    return NET_INVALID_SOCKET;
  Listener& listener = it->second;
  // A held connect is answered now.
  if (listener.accepted.empty() && !listener.held.empty()) {
    const auto [client, peer] = listener.held.front();
    listener.held.pop_front();
    IComplete(client, peer, listener);
  }
  if (listener.accepted.empty())
    return NET_INVALID_SOCKET;
  const NetSocket socket = listener.accepted.front();
  listener.accepted.pop_front();
  return socket;
}

void NetMemoryAddHost(const char* name, std::uint32_t address) {
  std::lock_guard<std::recursive_mutex> lock(s_lock);
  s_hosts[name] = address;
}

void NetMemoryHoldLookups(bool hold) {
  {
    std::lock_guard<std::mutex> lock(s_holdLock);
    s_holdLookups = hold;
  }
  s_holdReleased.notify_all();
}

bool NetMemoryAwaitHeldLookups(unsigned count, std::uint32_t timeoutMs) {
  std::unique_lock<std::mutex> hold(s_holdLock);
  return s_holdReleased.wait_for(hold, std::chrono::milliseconds(timeoutMs),
                                 [count] { return s_heldLookups >= count; });
}

bool NetMemoryLookupHost(const char* name, std::uint32_t* address) {
  {
    std::unique_lock<std::mutex> hold(s_holdLock);
    if (s_holdLookups) {
      ++s_heldLookups;
      s_holdReleased.notify_all();
      s_holdReleased.wait(hold, [] { return !s_holdLookups; });
      --s_heldLookups;
    }
  }
  std::lock_guard<std::recursive_mutex> lock(s_lock);
  auto it = s_hosts.find(name);
  if (it == s_hosts.end())
    return false;
  *address = it->second;
  return true;
}

void NetMemorySetReceiveLimit(NetSocket socket, std::size_t bytes) {
  std::lock_guard<std::recursive_mutex> lock(s_lock);
  if (MemSocket* s = IFind(socket))
    s->receiveLimit = bytes;
}

NetSocket NetMemorySocketCreate(int* error) {
  std::lock_guard<std::recursive_mutex> lock(s_lock);
  const NetSocket socket = s_nextSocket++;
  s_sockets[socket];
  *error = NET_ERR_NONE;
  return socket;
}

int NetMemoryConnect(NetSocket socket, const NetEndpoint& peer) {
  std::lock_guard<std::recursive_mutex> lock(s_lock);
  MemSocket* s = IFind(socket);
  if (!s)
    return NET_ERR_NOT_SOCKET;
  auto listener = s_listeners.find(IKey(peer));
  if (listener == s_listeners.end()) {
    s->pendingError = NET_ERR_CONNECTION_REFUSED;
    IPost(socket, *s, NET_EVENT_CONNECT, NET_ERR_CONNECTION_REFUSED);
    return NET_ERR_WOULD_BLOCK;
  }
  if (listener->second.holdConnects) {
    listener->second.held.push_back({socket, peer});
    return NET_ERR_WOULD_BLOCK;
  }
  IComplete(socket, peer, listener->second);
  return NET_ERR_WOULD_BLOCK;
}

int NetMemorySend(NetSocket socket, const void* data, std::size_t bytes, std::size_t* sent) {
  std::lock_guard<std::recursive_mutex> lock(s_lock);
  *sent = 0;
  int error;
  MemSocket* s = IFindConnected(socket, &error);
  if (!s)
    return error;
  if (s->shutDown)
    return NET_ERR_SHUT_DOWN;
  MemSocket* peer = IFind(s->peer);
  if (!peer || peer->shutDown)
    return NET_ERR_CONNECTION_RESET;
  const std::size_t take = std::min(bytes, ISpace(*peer));
  if (!take && bytes) {
    s->writeBlocked = true;
    return NET_ERR_WOULD_BLOCK;
  }
  const auto* p = static_cast<const std::uint8_t*>(data);
  const bool wasEmpty = peer->incoming.empty();
  peer->incoming.insert(peer->incoming.end(), p, p + take);
  *sent = take;
  if (take < bytes)
    s->writeBlocked = true;
  if (wasEmpty && take)
    IPost(s->peer, *peer, NET_EVENT_READ, NET_ERR_NONE);
  return NET_ERR_NONE;
}

int NetMemoryReceive(NetSocket socket, void* buffer, std::size_t bytes, std::size_t* received) {
  std::lock_guard<std::recursive_mutex> lock(s_lock);
  *received = 0;
  int error;
  MemSocket* s = IFindConnected(socket, &error);
  if (!s)
    return error;
  if (s->incoming.empty()) {
    if (s->peerClosed || s->shutDown)
      return NET_ERR_NONE;  // end of the stream
    return NET_ERR_WOULD_BLOCK;
  }
  if (!bytes)
    return NET_ERR_NONE;
  const std::size_t take = std::min(bytes, s->incoming.size());
  std::copy_n(s->incoming.begin(), take, static_cast<std::uint8_t*>(buffer));
  s->incoming.erase(s->incoming.begin(), s->incoming.begin() + static_cast<long>(take));
  *received = take;
  // Room again for a sender that found this side full.
  MemSocket* peer = IFind(s->peer);
  if (peer && peer->writeBlocked && ISpace(*s)) {
    peer->writeBlocked = false;
    IPost(s->peer, *peer, NET_EVENT_WRITE, NET_ERR_NONE);
  }
  return NET_ERR_NONE;
}

int NetMemoryGetPeer(NetSocket socket, NetEndpoint* peer) {
  std::lock_guard<std::recursive_mutex> lock(s_lock);
  int error;
  MemSocket* s = IFindConnected(socket, &error);
  if (!s)
    return error;
  *peer = s->remote;
  return NET_ERR_NONE;
}

int NetMemoryGetPendingError(NetSocket socket) {
  std::lock_guard<std::recursive_mutex> lock(s_lock);
  MemSocket* s = IFind(socket);
  if (!s)
    return NET_ERR_NOT_SOCKET;
  const int error = s->pendingError;
  s->pendingError = NET_ERR_NONE;
  return error;
}

void NetMemoryShutdown(NetSocket socket) {
  std::lock_guard<std::recursive_mutex> lock(s_lock);
  MemSocket* s = IFind(socket);
  if (!s || !s->connected || s->shutDown)
    return;
  s->shutDown = true;
  IClosePeerSide(*s);
}

void NetMemoryClose(NetSocket socket) {
  std::lock_guard<std::recursive_mutex> lock(s_lock);
  MemSocket* s = IFind(socket);
  if (!s)
    return;
  if (s->connected)
    IClosePeerSide(*s);
  if (MemSocket* peer = IFind(s->peer))
    peer->peer = NET_INVALID_SOCKET;
  for (auto& [key, listener] : s_listeners) {
    std::erase_if(listener.held, [socket](const auto& held) { return held.first == socket; });
  }
  s_sockets.erase(socket);
}

int NetMemoryAsyncSelect(NetSocket socket, NetWindow* window, std::uint32_t messageId) {
  std::lock_guard<std::recursive_mutex> lock(s_lock);
  MemSocket* s = IFind(socket);
  if (!s)
    return NET_ERR_NOT_SOCKET;
  s->window = window;
  s->messageId = messageId;
  // What is already true is reported at once, as a new selection does.
  if (window && s->connected) {
    IPost(socket, *s, NET_EVENT_WRITE, NET_ERR_NONE);
    if (!s->incoming.empty())
      IPost(socket, *s, NET_EVENT_READ, NET_ERR_NONE);
    if (s->peerClosed)
      IPost(socket, *s, NET_EVENT_CLOSE, NET_ERR_NONE);
  }
  return NET_ERR_NONE;
}
