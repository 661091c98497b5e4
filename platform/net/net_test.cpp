#include "platform/net/net.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

constexpr std::uint32_t LOOPBACK = 0x7F000001;

struct Event {
  std::uint32_t id;
  std::uintptr_t socket;
  std::uint32_t event;
  int error;
  bool operator==(const Event&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Event& e) {
  return os << "{id " << e.id << " socket " << e.socket << " event " << e.event << " error "
            << e.error << "}";
}

Event ToEvent(const NetMessage& m) {
  return {m.id, m.param1, static_cast<std::uint32_t>(m.param2 & 0xFFFF),
          static_cast<int>(m.param2 >> 16)};
}

std::vector<Event> Drain(NetWindow* window) {
  std::vector<Event> events;
  NetMessage m;
  while (NetWindowPeek(window, &m))
    events.push_back(ToEvent(m));
  return events;
}

// Waits (without a time limit of its own: ctest's applies) for the next
// event of the given kind, skipping others.
Event WaitFor(NetWindow* window, std::uint32_t event) {
  for (;;) {
    const Event e = ToEvent(NetWindowGet(window));
    if (e.event == event)
      return e;
  }
}

TEST(NetWindow, KeepsOrder) {
  NetWindow* window = NetWindowCreate();
  NetMessage m;
  EXPECT_FALSE(NetWindowPeek(window, &m));
  NetWindowPost(window, 1, 10, 100);
  NetWindowPost(window, 2, 20, 200);
  m = NetWindowGet(window);
  EXPECT_EQ(m.id, 1u);
  EXPECT_EQ(m.param1, 10u);
  EXPECT_EQ(m.param2, 100u);
  ASSERT_TRUE(NetWindowPeek(window, &m));
  EXPECT_EQ(m.id, 2u);
  NetWindowDestroy(window);
}

// The reader destroys the window as soon as the poster's last message
// arrives, as the socket thread does with its close message: the poster must
// be done with the window by then (a fault shows under the sanitizers).
TEST(NetWindow, ReaderMayDestroyOnTheLastMessage) {
  for (int round = 0; round < 500; ++round) {
    NetWindow* window = NetWindowCreate();
    std::thread poster([window] { NetWindowPost(window, 7, 0, 0); });
    EXPECT_EQ(NetWindowGet(window).id, 7u);
    NetWindowDestroy(window);
    poster.join();
  }
}

TEST(NetPortMap, MapsAndRemoves) {
  EXPECT_EQ(NetMapPort(80), 80);
  NetSetPortMap(80, 18080);
  EXPECT_EQ(NetMapPort(80), 18080);
  EXPECT_EQ(NetMapPort(81), 81);
  NetSetPortMap(80, 0);
  EXPECT_EQ(NetMapPort(80), 80);
}

class MemoryNet : public testing::Test {
 protected:
  void SetUp() override {
    NetMemoryReset();
    NetUseMemoryNetwork(true);
    window = NetWindowCreate();
  }
  void TearDown() override {
    NetUseMemoryNetwork(false);
    NetMemoryReset();
    NetWindowDestroy(window);
  }
  // A client socket selected with id 0x8001, connected to the listener.
  NetSocket Connect(const NetEndpoint& server) {
    int error = -1;
    NetSocket s = NetSocketCreate(0, 0, &error);
    EXPECT_EQ(error, NET_ERR_NONE);
    NetAsyncSelect(s, window, 0x8001);
    EXPECT_EQ(NetConnect(s, server), NET_ERR_WOULD_BLOCK);
    return s;
  }
  std::string Receive(NetSocket s) {
    char buffer[64];
    std::size_t got = 0;
    EXPECT_EQ(NetReceive(s, buffer, sizeof(buffer), &got), NET_ERR_NONE);
    return std::string(buffer, got);
  }
  NetWindow* window = nullptr;
  const NetEndpoint server{LOOPBACK, 6112};
};

TEST_F(MemoryNet, ConnectSendReceiveClose) {
  NetMemoryListen(server);
  const NetSocket client = Connect(server);
  const NetSocket peer = NetMemoryAccept(server);
  ASSERT_NE(peer, NET_INVALID_SOCKET);
  const auto c = static_cast<std::uintptr_t>(client);
  EXPECT_EQ(Drain(window), (std::vector<Event>{{0x8001, c, NET_EVENT_CONNECT, 0},
                                               {0x8001, c, NET_EVENT_WRITE, 0}}));
  NetEndpoint endpoint{};
  ASSERT_EQ(NetGetPeer(client, &endpoint), NET_ERR_NONE);
  EXPECT_EQ(endpoint.address, LOOPBACK);
  EXPECT_EQ(endpoint.port, 6112);

  std::size_t sent = 0;
  EXPECT_EQ(NetSend(peer, "hello", 5, &sent), NET_ERR_NONE);
  EXPECT_EQ(NetSend(peer, " world", 6, &sent), NET_ERR_NONE);
  // One read event while bytes wait.
  EXPECT_EQ(Drain(window), (std::vector<Event>{{0x8001, c, NET_EVENT_READ, 0}}));
  EXPECT_EQ(Receive(client), "hello world");
  std::size_t got = 1;
  char byte;
  EXPECT_EQ(NetReceive(client, &byte, 1, &got), NET_ERR_WOULD_BLOCK);

  NetClose(peer);
  EXPECT_EQ(Drain(window), (std::vector<Event>{{0x8001, c, NET_EVENT_CLOSE, 0}}));
  EXPECT_EQ(NetReceive(client, &byte, 1, &got), NET_ERR_NONE);
  EXPECT_EQ(got, 0u);  // end of the stream
  EXPECT_EQ(NetSend(client, "x", 1, &sent), NET_ERR_CONNECTION_RESET);
  NetClose(client);
}

TEST_F(MemoryNet, HeldConnectWaitsForAccept) {
  NetMemoryListen(server);
  NetMemoryHoldConnects(server, true);
  const NetSocket first = Connect(server);
  const NetSocket second = Connect(server);
  EXPECT_TRUE(Drain(window).empty());
  NetEndpoint endpoint;
  EXPECT_EQ(NetGetPeer(first, &endpoint), NET_ERR_NOT_CONNECTED);
  // A closed attempt leaves the queue; the next accept answers the other.
  NetClose(first);
  EXPECT_NE(NetMemoryAccept(server), NET_INVALID_SOCKET);
  const auto c = static_cast<std::uintptr_t>(second);
  EXPECT_EQ(Drain(window), (std::vector<Event>{{0x8001, c, NET_EVENT_CONNECT, 0},
                                               {0x8001, c, NET_EVENT_WRITE, 0}}));
  EXPECT_EQ(NetMemoryAccept(server), NET_INVALID_SOCKET);
  NetClose(second);
}

TEST_F(MemoryNet, RefusedWithoutListener) {
  const NetSocket client = Connect(server);
  const auto c = static_cast<std::uintptr_t>(client);
  EXPECT_EQ(Drain(window),
            (std::vector<Event>{{0x8001, c, NET_EVENT_CONNECT, NET_ERR_CONNECTION_REFUSED}}));
  EXPECT_EQ(NetGetPendingError(client), NET_ERR_CONNECTION_REFUSED);
  NetEndpoint endpoint;
  EXPECT_EQ(NetGetPeer(client, &endpoint), NET_ERR_NOT_CONNECTED);
  NetClose(client);
}

TEST_F(MemoryNet, FullReceiverBlocksThenReportsWrite) {
  NetMemoryListen(server);
  const NetSocket client = Connect(server);
  const NetSocket peer = NetMemoryAccept(server);
  NetMemorySetReceiveLimit(peer, 4);
  Drain(window);
  std::size_t sent = 0;
  EXPECT_EQ(NetSend(client, "abcdef", 6, &sent), NET_ERR_NONE);
  EXPECT_EQ(sent, 4u);
  EXPECT_EQ(NetSend(client, "ef", 2, &sent), NET_ERR_WOULD_BLOCK);
  EXPECT_EQ(sent, 0u);
  EXPECT_TRUE(Drain(window).empty());
  EXPECT_EQ(Receive(peer), "abcd");
  const auto c = static_cast<std::uintptr_t>(client);
  EXPECT_EQ(Drain(window), (std::vector<Event>{{0x8001, c, NET_EVENT_WRITE, 0}}));
  EXPECT_EQ(NetSend(client, "ef", 2, &sent), NET_ERR_NONE);
  EXPECT_EQ(Receive(peer), "ef");
}

TEST_F(MemoryNet, ShutdownEndsBothDirections) {
  NetMemoryListen(server);
  const NetSocket client = Connect(server);
  const NetSocket peer = NetMemoryAccept(server);
  NetWindow* peerWindow = NetWindowCreate();
  NetAsyncSelect(peer, peerWindow, 0x8002);
  Drain(peerWindow);
  NetShutdown(client);
  const auto p = static_cast<std::uintptr_t>(peer);
  EXPECT_EQ(Drain(peerWindow), (std::vector<Event>{{0x8002, p, NET_EVENT_CLOSE, 0}}));
  std::size_t sent = 0;
  EXPECT_EQ(NetSend(client, "x", 1, &sent), NET_ERR_SHUT_DOWN);
  EXPECT_EQ(NetSend(peer, "x", 1, &sent), NET_ERR_CONNECTION_RESET);
  NetClose(client);
  NetClose(peer);
  NetWindowDestroy(peerWindow);
}

TEST_F(MemoryNet, LookupUsesOnlyItsOwnHosts) {
  NetMemoryAddHost("auth1.test", 0x0A000001);
  std::vector<std::uint32_t> addresses;
  EXPECT_EQ(NetLookupHost("auth1.test", &addresses), NET_ERR_NONE);
  EXPECT_EQ(addresses, std::vector<std::uint32_t>{0x0A000001});
  EXPECT_EQ(NetLookupHost("127.0.0.2", &addresses), NET_ERR_NONE);
  EXPECT_EQ(addresses, std::vector<std::uint32_t>{0x7F000002});
  EXPECT_EQ(NetLookupHost("localhost", &addresses), NET_ERR_HOST_NOT_FOUND);
  EXPECT_TRUE(addresses.empty());
}

// A listening socket on 127.0.0.1 with a port of the system's choice.
struct LoopbackListener {
  LoopbackListener() {
    fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(LOOPBACK);
    EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)), 0);
    EXPECT_EQ(listen(fd, 4), 0);
    socklen_t len = sizeof(sa);
    getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
    port = ntohs(sa.sin_port);
  }
  ~LoopbackListener() { ::close(fd); }
  int Accept() { return ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC); }
  int fd;
  std::uint16_t port;
};

TEST(LoopbackNet, ConnectExchangeAndPeerClose) {
  LoopbackListener listener;
  NetWindow* window = NetWindowCreate();
  int error = -1;
  const NetSocket client = NetSocketCreate(0, 0, &error);
  ASSERT_NE(client, NET_INVALID_SOCKET);
  NetAsyncSelect(client, window, 0x8005);
  EXPECT_EQ(NetConnect(client, {LOOPBACK, listener.port}), NET_ERR_WOULD_BLOCK);
  const Event connected = WaitFor(window, NET_EVENT_CONNECT);
  EXPECT_EQ(connected.id, 0x8005u);
  EXPECT_EQ(connected.socket, static_cast<std::uintptr_t>(client));
  EXPECT_EQ(connected.error, 0);
  const int server = listener.Accept();
  ASSERT_GE(server, 0);

  std::size_t sent = 0;
  EXPECT_EQ(NetSend(client, "ping", 4, &sent), NET_ERR_NONE);
  char buffer[16] = {};
  EXPECT_EQ(::recv(server, buffer, sizeof(buffer), 0), 4);
  EXPECT_STREQ(buffer, "ping");

  EXPECT_EQ(::send(server, "pong", 4, 0), 4);
  WaitFor(window, NET_EVENT_READ);
  std::size_t got = 0;
  EXPECT_EQ(NetReceive(client, buffer, sizeof(buffer), &got), NET_ERR_NONE);
  EXPECT_EQ(std::string(buffer, got), "pong");
  EXPECT_EQ(NetReceive(client, buffer, sizeof(buffer), &got), NET_ERR_WOULD_BLOCK);

  ::close(server);
  const Event closed = WaitFor(window, NET_EVENT_CLOSE);
  EXPECT_EQ(closed.id, 0x8005u);
  EXPECT_EQ(NetReceive(client, buffer, sizeof(buffer), &got), NET_ERR_NONE);
  EXPECT_EQ(got, 0u);
  NetClose(client);
  NetWindowDestroy(window);
}

TEST(LoopbackNet, RefusedConnectIsReportedAsAnEvent) {
  std::uint16_t port;
  {
    LoopbackListener closedSoon;
    port = closedSoon.port;
  }
  NetWindow* window = NetWindowCreate();
  int error = -1;
  const NetSocket client = NetSocketCreate(0, 0, &error);
  NetAsyncSelect(client, window, 0x8006);
  EXPECT_EQ(NetConnect(client, {LOOPBACK, port}), NET_ERR_WOULD_BLOCK);
  const Event e = WaitFor(window, NET_EVENT_CONNECT);
  EXPECT_EQ(e.error, NET_ERR_CONNECTION_REFUSED);
  NetClose(client);
  NetWindowDestroy(window);
}

TEST(LoopbackNet, ReselectCarriesTheNewMessageId) {
  LoopbackListener listener;
  NetWindow* window = NetWindowCreate();
  int error = -1;
  const NetSocket client = NetSocketCreate(0, 0, &error);
  NetAsyncSelect(client, window, 0x8007);
  NetConnect(client, {LOOPBACK, listener.port});
  WaitFor(window, NET_EVENT_CONNECT);
  const int server = listener.Accept();
  NetAsyncSelect(client, window, 0x8008);
  ::send(server, "x", 1, 0);
  EXPECT_EQ(WaitFor(window, NET_EVENT_READ).id, 0x8008u);
  ::close(server);
  NetClose(client);
  NetWindowDestroy(window);
}

TEST(LoopbackNet, PortMapRedirectsConnects) {
  LoopbackListener listener;
  NetSetPortMap(25, listener.port);
  int error = -1;
  const NetSocket s = NetConnectBlocking({LOOPBACK, 25}, 5000, &error);
  NetSetPortMap(25, 0);
  ASSERT_NE(s, NET_INVALID_SOCKET) << error;
  const int server = listener.Accept();
  EXPECT_TRUE(NetSendAll(s, "abc", 3));
  char buffer[8];
  EXPECT_EQ(::recv(server, buffer, sizeof(buffer), 0), 3);
  ::send(server, "ok", 2, 0);
  EXPECT_EQ(NetReceiveBlocking(s, buffer, sizeof(buffer), 5000), 2);
  ::close(server);
  EXPECT_EQ(NetReceiveBlocking(s, buffer, sizeof(buffer), 5000), 0);
  NetClose(s);
}

TEST(LoopbackNet, LookupOfLoopbackNames) {
  std::vector<std::uint32_t> addresses;
  EXPECT_EQ(NetLookupHost("127.0.0.1", &addresses), NET_ERR_NONE);
  EXPECT_EQ(addresses, std::vector<std::uint32_t>{LOOPBACK});
  EXPECT_EQ(NetLookupHost("localhost", &addresses), NET_ERR_NONE);
  ASSERT_FALSE(addresses.empty());
  EXPECT_EQ(addresses[0] >> 24, 127u);
}

}  // namespace
