// The program's view of TCP sockets and host lookups.
//
// Sockets are non-blocking. A socket handed to NetAsyncSelect reports its
// readiness as messages posted to a NetWindow, a message queue that one
// thread of the program reads: read (1), write (2), connect (16) and close
// (32), each with the socket, the caller's message id and an error code.
// Error codes are the numbers of the classic socket interface (NET_ERR_*).
//
// Two networks stand behind the same calls: the machine's own (non-blocking
// POSIX sockets, one epoll thread, getaddrinfo) and a deterministic in-memory
// network for unit tests, chosen for new sockets with NetUseMemoryNetwork.
// Nothing here includes anything of the program above the platform layer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

using NetSocket = std::intptr_t;
constexpr NetSocket NET_INVALID_SOCKET = -1;

// Error codes.
constexpr int NET_ERR_NONE = 0;
constexpr int NET_ERR_INTERRUPTED = 10004;
constexpr int NET_ERR_INVALID = 10022;
constexpr int NET_ERR_WOULD_BLOCK = 10035;
constexpr int NET_ERR_NOT_SOCKET = 10038;
constexpr int NET_ERR_NETWORK_UNREACHABLE = 10051;
constexpr int NET_ERR_CONNECTION_ABORTED = 10053;
constexpr int NET_ERR_CONNECTION_RESET = 10054;
constexpr int NET_ERR_NO_BUFFERS = 10055;
constexpr int NET_ERR_NOT_CONNECTED = 10057;
constexpr int NET_ERR_SHUT_DOWN = 10058;
constexpr int NET_ERR_TIMED_OUT = 10060;
constexpr int NET_ERR_CONNECTION_REFUSED = 10061;
constexpr int NET_ERR_HOST_UNREACHABLE = 10065;
constexpr int NET_ERR_HOST_NOT_FOUND = 11001;

// Readiness events.
constexpr std::uint32_t NET_EVENT_READ = 1;
constexpr std::uint32_t NET_EVENT_WRITE = 2;
constexpr std::uint32_t NET_EVENT_CONNECT = 16;
constexpr std::uint32_t NET_EVENT_CLOSE = 32;

// An IPv4 endpoint in host byte order.
struct NetEndpoint {
  std::uint32_t address;  // 127.0.0.1 is 0x7F000001
  std::uint16_t port;
};

// A posted message: the id, the first parameter (a socket or the poster's
// word) and the second (for socket events: the event in the low 16 bits and
// the error in the high 16 bits).
struct NetMessage {
  std::uint32_t id;
  std::uintptr_t param1;
  std::uintptr_t param2;
};

inline std::uintptr_t NetMakeEventParam(std::uint32_t event, int error) {
  return (static_cast<std::uintptr_t>(static_cast<std::uint16_t>(error)) << 16) | event;
}

// A message queue read by one thread of the program.
struct NetWindow;
NetWindow* NetWindowCreate();
// The reader may destroy the window as soon as it has taken the last message
// a poster sends: a post touches the window only until it is queued.
void NetWindowDestroy(NetWindow* window);
void NetWindowPost(NetWindow* window, std::uint32_t id, std::uintptr_t param1,
                   std::uintptr_t param2);
// Waits for the next message.
NetMessage NetWindowGet(NetWindow* window);
// Takes the next message when there is one.
bool NetWindowPeek(NetWindow* window, NetMessage* message);

// New sockets come from the in-memory network while this is on.
void NetUseMemoryNetwork(bool on);

// A non-blocking TCP socket; buffer sizes of 0 leave the defaults.
NetSocket NetSocketCreate(std::uint32_t sendBufferSize, std::uint32_t receiveBufferSize,
                          int* error);
// Starts a connect: 0, NET_ERR_WOULD_BLOCK (the result comes as a connect
// event), or another error. The port map applies.
int NetConnect(NetSocket socket, const NetEndpoint& peer);
// Send and receive never block: NET_ERR_WOULD_BLOCK when nothing can be done.
// A receive of 0 bytes with no error means the peer has closed.
int NetSend(NetSocket socket, const void* data, std::size_t bytes, std::size_t* sent);
int NetReceive(NetSocket socket, void* buffer, std::size_t bytes, std::size_t* received);
int NetGetPeer(NetSocket socket, NetEndpoint* peer);
int NetGetPendingError(NetSocket socket);
void NetShutdown(NetSocket socket);
void NetClose(NetSocket socket);
int NetSetNoDelay(NetSocket socket, bool on);
// Reports the socket's readiness to the window as messages with this id;
// a null window stops the reports.
int NetAsyncSelect(NetSocket socket, NetWindow* window, std::uint32_t messageId);

// The port map: connects to `from` go to `to` (tests point the program's
// fixed ports at their own peers). A `to` of 0 removes the entry.
void NetSetPortMap(std::uint16_t from, std::uint16_t to);
std::uint16_t NetMapPort(std::uint16_t port);

// Blocking host lookup: the IPv4 addresses of a host name or a dotted
// address, in the order the resolver gives them. 0 or NET_ERR_HOST_NOT_FOUND.
int NetLookupHost(const char* name, std::vector<std::uint32_t>* addresses);

// Blocking helpers for short exchanges outside the notification path.
// Connects within the time-out; NET_INVALID_SOCKET on failure.
NetSocket NetConnectBlocking(const NetEndpoint& peer, std::uint32_t timeoutMs, int* error);
// Sends everything; false on an error.
bool NetSendAll(NetSocket socket, const void* data, std::size_t bytes);
// Waits up to the time-out for bytes: the count, 0 when the peer closed,
// -1 on an error or time-out.
long NetReceiveBlocking(NetSocket socket, void* buffer, std::size_t bytes, std::uint32_t timeoutMs);

// The in-memory network. A host name or address listened on here is
// reachable only by in-memory sockets.
void NetMemoryReset();
// Accepts connections to the endpoint; each arrives as a socket that
// NetMemoryAccept hands out in order.
void NetMemoryListen(const NetEndpoint& endpoint);
NetSocket NetMemoryAccept(const NetEndpoint& endpoint);
// While held, connects to the endpoint stay pending until NetMemoryAccept
// answers the oldest one.
void NetMemoryHoldConnects(const NetEndpoint& endpoint, bool hold);
// Makes a host name resolve to an address on the in-memory network.
void NetMemoryAddHost(const char* name, std::uint32_t address);
// While held, in-memory lookups wait until released (a lookup that is still
// running when a test cancels it).
void NetMemoryHoldLookups(bool hold);
// Waits (real time) until at least `count` lookups wait on the hold; false
// when the time ran out first.
bool NetMemoryAwaitHeldLookups(unsigned count, std::uint32_t timeoutMs);
// Limits the bytes a socket's receive side holds, so the sender sees a full
// buffer (0: no limit).
void NetMemorySetReceiveLimit(NetSocket socket, std::size_t bytes);
