#include <arpa/inet.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>

#include "platform/net/net_internal.h"

struct NetWindow {
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<NetMessage> messages;
};

namespace {

std::atomic<bool> s_useMemory{false};
std::mutex s_portMapLock;
std::map<std::uint16_t, std::uint16_t> s_portMap;

}  // namespace

NetWindow* NetWindowCreate() {
  return new NetWindow;
}

void NetWindowDestroy(NetWindow* window) {
  delete window;
}

void NetWindowPost(NetWindow* window, std::uint32_t id, std::uintptr_t param1,
                   std::uintptr_t param2) {
  // Notified under the lock: the reader may destroy the window as soon as it
  // has the message, so nothing here may touch the window after unlocking.
  std::lock_guard<std::mutex> lock(window->mutex);
  window->messages.push_back({id, param1, param2});
  window->ready.notify_one();
}

NetMessage NetWindowGet(NetWindow* window) {
  std::unique_lock<std::mutex> lock(window->mutex);
  window->ready.wait(lock, [window] { return !window->messages.empty(); });
  const NetMessage message = window->messages.front();
  window->messages.pop_front();
  return message;
}

bool NetWindowPeek(NetWindow* window, NetMessage* message) {
  std::lock_guard<std::mutex> lock(window->mutex);
  if (window->messages.empty())
    return false;
  *message = window->messages.front();
  window->messages.pop_front();
  return true;
}

void NetUseMemoryNetwork(bool on) {
  s_useMemory = on;
}

NetSocket NetSocketCreate(std::uint32_t sendBufferSize, std::uint32_t receiveBufferSize,
                          int* error) {
  if (s_useMemory)
    return NetMemorySocketCreate(error);
  return NetPosixSocketCreate(sendBufferSize, receiveBufferSize, error);
}

int NetConnect(NetSocket socket, const NetEndpoint& peer) {
  NetEndpoint mapped = peer;
  mapped.port = NetMapPort(peer.port);
  return NetIsMemorySocket(socket) ? NetMemoryConnect(socket, mapped)
                                   : NetPosixConnect(socket, mapped);
}

int NetSend(NetSocket socket, const void* data, std::size_t bytes, std::size_t* sent) {
  return NetIsMemorySocket(socket) ? NetMemorySend(socket, data, bytes, sent)
                                   : NetPosixSend(socket, data, bytes, sent);
}

int NetReceive(NetSocket socket, void* buffer, std::size_t bytes, std::size_t* received) {
  return NetIsMemorySocket(socket) ? NetMemoryReceive(socket, buffer, bytes, received)
                                   : NetPosixReceive(socket, buffer, bytes, received);
}

int NetGetPeer(NetSocket socket, NetEndpoint* peer) {
  return NetIsMemorySocket(socket) ? NetMemoryGetPeer(socket, peer) : NetPosixGetPeer(socket, peer);
}

int NetGetPendingError(NetSocket socket) {
  return NetIsMemorySocket(socket) ? NetMemoryGetPendingError(socket)
                                   : NetPosixGetPendingError(socket);
}

void NetShutdown(NetSocket socket) {
  if (NetIsMemorySocket(socket))
    NetMemoryShutdown(socket);
  else
    NetPosixShutdown(socket);
}

void NetClose(NetSocket socket) {
  if (NetIsMemorySocket(socket))
    NetMemoryClose(socket);
  else
    NetPosixClose(socket);
}

int NetSetNoDelay(NetSocket socket, bool on) {
  return NetIsMemorySocket(socket) ? NET_ERR_NONE : NetPosixSetNoDelay(socket, on);
}

int NetAsyncSelect(NetSocket socket, NetWindow* window, std::uint32_t messageId) {
  return NetIsMemorySocket(socket) ? NetMemoryAsyncSelect(socket, window, messageId)
                                   : NetPosixAsyncSelect(socket, window, messageId);
}

void NetSetPortMap(std::uint16_t from, std::uint16_t to) {
  std::lock_guard<std::mutex> lock(s_portMapLock);
  if (to)
    s_portMap[from] = to;
  else
    s_portMap.erase(from);
}

std::uint16_t NetMapPort(std::uint16_t port) {
  std::lock_guard<std::mutex> lock(s_portMapLock);
  auto it = s_portMap.find(port);
  return it == s_portMap.end() ? port : it->second;
}

int NetLookupHost(const char* name, std::vector<std::uint32_t>* addresses) {
  addresses->clear();
  if (s_useMemory) {
    // The in-memory network never asks the machine's resolver.
    std::uint32_t address = 0;
    in_addr parsed{};
    if (NetMemoryLookupHost(name, &address))
      addresses->push_back(address);
    else if (inet_pton(AF_INET, name, &parsed) == 1)
      addresses->push_back(ntohl(parsed.s_addr));
    return addresses->empty() ? NET_ERR_HOST_NOT_FOUND : NET_ERR_NONE;
  }
  return NetPosixLookupHost(name, addresses);
}
