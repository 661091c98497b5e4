// Shared by the two networks behind net.h.
#pragma once

#include "platform/net/net.h"

// In-memory sockets have ids from here on; smaller ids are the machine's.
constexpr NetSocket NET_MEMORY_SOCKET_BASE = 0x40000000;

inline bool NetIsMemorySocket(NetSocket socket) {
  return socket >= NET_MEMORY_SOCKET_BASE;
}

NetSocket NetPosixSocketCreate(std::uint32_t sendBufferSize, std::uint32_t receiveBufferSize,
                               int* error);
int NetPosixConnect(NetSocket socket, const NetEndpoint& peer);
int NetPosixSend(NetSocket socket, const void* data, std::size_t bytes, std::size_t* sent);
int NetPosixReceive(NetSocket socket, void* buffer, std::size_t bytes, std::size_t* received);
int NetPosixGetPeer(NetSocket socket, NetEndpoint* peer);
int NetPosixGetPendingError(NetSocket socket);
void NetPosixShutdown(NetSocket socket);
void NetPosixClose(NetSocket socket);
int NetPosixSetNoDelay(NetSocket socket, bool on);
int NetPosixAsyncSelect(NetSocket socket, NetWindow* window, std::uint32_t messageId);
int NetPosixLookupHost(const char* name, std::vector<std::uint32_t>* addresses);

NetSocket NetMemorySocketCreate(int* error);
int NetMemoryConnect(NetSocket socket, const NetEndpoint& peer);
int NetMemorySend(NetSocket socket, const void* data, std::size_t bytes, std::size_t* sent);
int NetMemoryReceive(NetSocket socket, void* buffer, std::size_t bytes, std::size_t* received);
int NetMemoryGetPeer(NetSocket socket, NetEndpoint* peer);
int NetMemoryGetPendingError(NetSocket socket);
void NetMemoryShutdown(NetSocket socket);
void NetMemoryClose(NetSocket socket);
int NetMemoryAsyncSelect(NetSocket socket, NetWindow* window, std::uint32_t messageId);
// True and the address when the in-memory network knows the name.
bool NetMemoryLookupHost(const char* name, std::uint32_t* address);
