#include "base/os/net/socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "base/os/exe/simclock_testutil.h"
#include "platform/net/net.h"
#include "platform/sys/event.h"
#include "tools/testing/qvtest.h"

namespace socket_test {

namespace {

constexpr u32 LOOPBACK = 0x7F000001;

// What the notify procedure saw, for the test thread.
struct Note {
  unsigned code;
  CSocket* socket;
  std::string data;  // DATA: the bytes offered
  u32 userData;      // CONNECT*: the connect record's user data
  std::string peer;  // CONNECT*: the peer address
  u32 firstByte;
};

std::mutex s_lock;
std::condition_variable s_changed;
std::vector<Note> s_notes;
// How DATA is consumed: the first call takes this many bytes, later all.
u32 s_firstConsume = 0xFFFFFFFF;
bool s_acceptConnect = true;

bool OnSocket(CSocket* socket, unsigned code, void* record, u32* ownerWord) {
  Note note{code, socket, "", 0, "", 0};
  bool keep = true;
  if (code == SOCKET_NOTIFY_CONNECTED || code == SOCKET_NOTIFY_CONNECT_FAILED) {
    auto* r = static_cast<SocketConnectRecord*>(record);
    note.userData = r->userData;
    note.firstByte = r->firstByte;
    const u32 a = AddrGetIpv4(&r->peer);
    if (a)
      note.peer = std::to_string(a >> 24) + "." + std::to_string((a >> 16) & 255) + "." +
                  std::to_string((a >> 8) & 255) + "." + std::to_string(a & 255) + ":" +
                  std::to_string(AddrGetPort(&r->peer));
    keep = s_acceptConnect;
  } else if (code == SOCKET_NOTIFY_DATA) {
    auto* r = static_cast<SocketDataRecord*>(record);
    note.data.assign(reinterpret_cast<const char*>(r->bytes), r->byteCount);
    std::lock_guard<std::mutex> lock(s_lock);
    r->bytesConsumed = std::min(r->byteCount, s_firstConsume);
    s_firstConsume = 0xFFFFFFFF;
  }
  EXPECT_NE(ownerWord, nullptr);
  std::lock_guard<std::mutex> lock(s_lock);
  s_notes.push_back(note);
  s_changed.notify_all();
  return keep;
}

// Waits for the next note (ctest's time limit guards a hang).
Note Next() {
  std::unique_lock<std::mutex> lock(s_lock);
  s_changed.wait(lock, [] { return !s_notes.empty(); });
  Note note = s_notes.front();
  s_notes.erase(s_notes.begin());
  return note;
}

std::string Receive(NetSocket peer) {
  char buffer[256];
  std::size_t got = 0;
  NetReceive(peer, buffer, sizeof(buffer), &got);
  return std::string(buffer, got);
}

// Reads from the server's end until `bytes` have come, waiting for its read
// events in between.
std::string ReceiveAtLeast(NetSocket peer, size_t bytes) {
  NetWindow* window = NetWindowCreate();
  NetAsyncSelect(peer, window, 0x9000);
  std::string got = Receive(peer);
  while (got.size() < bytes) {
    NetWindowGet(window);
    got += Receive(peer);
  }
  NetAsyncSelect(peer, nullptr, 0);
  NetWindowDestroy(window);
  return got;
}

class SocketTest : public testing::Test {
 protected:
  void SetUp() override {
    NetMemoryReset();
    NetUseMemoryNetwork(true);
    NetMemoryListen(server);
    s_notes.clear();
    s_firstConsume = 0xFFFFFFFF;
    s_acceptConnect = true;
  }
  void TearDown() override {
    NetUseMemoryNetwork(false);
    NetMemoryReset();
  }
  // Connects with the first bytes; returns the socket and the server's end.
  CSocket* Connect(const char* first, NetSocket* peer, u32* connectionId = nullptr) {
    SockAddr addr;
    AddrFromIpv4(&addr, LOOPBACK, 6112);
    u32 id = 0;
    EXPECT_EQ(
        SocketConnect(&id, &addr, OnSocket, 77, first, static_cast<u32>(std::strlen(first)), 0, 0),
        static_cast<u32>(NET_ERR_WOULD_BLOCK));
    if (connectionId)
      *connectionId = id;
    const Note note = Next();
    EXPECT_EQ(note.code, SOCKET_NOTIFY_CONNECTED);
    EXPECT_EQ(note.userData, 77u);
    EXPECT_EQ(note.peer, "127.0.0.1:6112");
    EXPECT_EQ(note.firstByte, static_cast<u32>(static_cast<u8>(first[0])));
    *peer = NetMemoryAccept(server);
    return note.socket;
  }
  // Ends a connection from the server's side and frees the socket.
  void Close(CSocket* socket, NetSocket peer) {
    NetClose(peer);
    EXPECT_EQ(Next().code, SOCKET_NOTIFY_DISCONNECTED);
    SocketDestroy(socket);
  }
  const NetEndpoint server{LOOPBACK, 6112};
};

TEST_F(SocketTest, FirstBytesGoBeforeLaterSends) {
  NetSocket peer;
  CSocket* socket = Connect("HELLO", &peer);
  EXPECT_TRUE(SocketSend(socket, " world", 6));
  const std::string got = ReceiveAtLeast(peer, 11);
  EXPECT_EQ(got, "HELLO world");
  Close(socket, peer);
}

TEST_F(SocketTest, UnconsumedBytesComeFirstNextTime) {
  NetSocket peer;
  CSocket* socket = Connect("x", &peer);
  s_firstConsume = 10;
  std::size_t sent;
  NetSend(peer, "0123456789abcdefghijklmno", 25, &sent);
  Note note = Next();
  ASSERT_EQ(note.code, SOCKET_NOTIFY_DATA);
  EXPECT_EQ(note.data, "0123456789abcdefghijklmno");
  NetSend(peer, "XYZ", 3, &sent);
  note = Next();
  EXPECT_EQ(note.data, "abcdefghijklmnoXYZ");
  Close(socket, peer);
}

TEST_F(SocketTest, RefusingTheConnectionDisconnectsLater) {
  s_acceptConnect = false;
  NetSocket peer;
  CSocket* socket = Connect("x", &peer);
  EXPECT_EQ(Next().code, SOCKET_NOTIFY_DISCONNECTED);
  EXPECT_FALSE(SocketSend(socket, "y", 1));
  SocketDestroy(socket);
  // The server sees its peer gone.
  char byte;
  std::size_t got = 1;
  EXPECT_EQ(NetReceive(peer, &byte, 1, &got), NET_ERR_NONE);
  EXPECT_EQ(got, 0u);
  NetClose(peer);
}

TEST_F(SocketTest, RefusedConnectReportsFailure) {
  SockAddr addr;
  AddrFromIpv4(&addr, LOOPBACK, 6113);  // nobody listens
  u32 id = 0;
  SocketConnect(&id, &addr, OnSocket, 5, nullptr, 0, 0, 0);
  const Note note = Next();
  EXPECT_EQ(note.code, SOCKET_NOTIFY_CONNECT_FAILED);
  EXPECT_EQ(note.socket, nullptr);
  EXPECT_EQ(note.userData, 5u);
  EXPECT_EQ(note.peer, "");
}

TEST_F(SocketTest, CancelOfAPendingConnectReportsFailure) {
  NetMemoryHoldConnects(server, true);
  SockAddr addr;
  AddrFromIpv4(&addr, LOOPBACK, 6112);
  u32 first = 0, second = 0, third = 0;
  SocketConnect(&first, &addr, OnSocket, 1, nullptr, 0, 0, 0);
  SocketConnect(&second, &addr, OnSocket, 2, nullptr, 0, 0, 0);
  SocketConnect(&third, &addr, OnSocket, 3, nullptr, 0, 0, 0);
  // By connection id, then every attempt of the notify procedure.
  SocketConnectCancel(OnSocket, second);
  Note note = Next();
  EXPECT_EQ(note.code, SOCKET_NOTIFY_CONNECT_FAILED);
  EXPECT_EQ(note.userData, 2u);
  SocketConnectCancel(OnSocket, 0);
  const Note a = Next(), b = Next();
  EXPECT_EQ(a.code, SOCKET_NOTIFY_CONNECT_FAILED);
  EXPECT_EQ(b.code, SOCKET_NOTIFY_CONNECT_FAILED);
  EXPECT_EQ(a.userData + b.userData, 4u);
  // Nothing is left to answer.
  EXPECT_EQ(NetMemoryAccept(server), NET_INVALID_SOCKET);
}

TEST_F(SocketTest, CancelAfterConnectChangesNothing) {
  NetSocket peer;
  u32 id = 0;
  CSocket* socket = Connect("x", &peer, &id);
  SocketConnectCancel(OnSocket, id);
  SocketConnectCancel(OnSocket, 0);
  std::size_t sent;
  NetSend(peer, "still", 5, &sent);
  const Note note = Next();
  EXPECT_EQ(note.code, SOCKET_NOTIFY_DATA);
  EXPECT_EQ(note.data, "still");
  Close(socket, peer);
}

TEST_F(SocketTest, FullPeerKeepsBytesInOrder) {
  NetSocket peer;
  CSocket* socket = Connect("a", &peer);
  EXPECT_EQ(ReceiveAtLeast(peer, 1), "a");
  NetMemorySetReceiveLimit(peer, 4);
  EXPECT_TRUE(SocketSend(socket, "0123456789", 10));
  EXPECT_TRUE(SocketSend(socket, "ABC", 3));
  // Each read makes room, and the write event sends more.
  EXPECT_EQ(ReceiveAtLeast(peer, 13), "0123456789ABC");
  Close(socket, peer);
}

TEST_F(SocketTest, DisconnectWithNotification) {
  NetSocket peer;
  CSocket* socket = Connect("a", &peer);
  EXPECT_ASSERT(SocketDestroy(socket), "IsDisconnected() || !IsConnected()");
  SocketDisconnect(socket, true);
  EXPECT_EQ(Next().code, SOCKET_NOTIFY_DISCONNECTED);
  EXPECT_FALSE(SocketSend(socket, "b", 1));
  SocketDestroy(socket);
  NetClose(peer);
}

TEST_F(SocketTest, ConnectionIdsAreNeverZero) {
  NetSocket peer1, peer2;
  u32 id1 = 0, id2 = 0;
  CSocket* s1 = Connect("a", &peer1, &id1);
  CSocket* s2 = Connect("b", &peer2, &id2);
  EXPECT_NE(id1, 0u);
  EXPECT_EQ(id2, id1 + 1);
  Close(s1, peer1);
  Close(s2, peer2);
}

TEST(SocketLoopback, ExchangeOverLoopback) {
  NetUseMemoryNetwork(false);
  s_notes.clear();
  s_acceptConnect = true;
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(LOOPBACK);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)), 0);
  listen(listener, 1);
  socklen_t len = sizeof(sa);
  getsockname(listener, reinterpret_cast<sockaddr*>(&sa), &len);

  SockAddr addr;
  AddrFromIpv4(&addr, LOOPBACK, ntohs(sa.sin_port));
  u32 id = 0;
  SocketConnect(&id, &addr, OnSocket, 9, "hi", 2, 0, 0);
  Note note = Next();
  ASSERT_EQ(note.code, SOCKET_NOTIFY_CONNECTED);
  CSocket* socket = note.socket;
  SocketSetNoDelay(socket, false);
  const int server = ::accept(listener, nullptr, nullptr);
  char buffer[8];
  std::string got;
  while (got.size() < 2) {
    const ssize_t n = ::recv(server, buffer, sizeof(buffer), 0);
    ASSERT_GT(n, 0);
    got.append(buffer, static_cast<size_t>(n));
  }
  EXPECT_EQ(got, "hi");
  ::send(server, "back", 4, 0);
  note = Next();
  EXPECT_EQ(note.code, SOCKET_NOTIFY_DATA);
  EXPECT_EQ(note.data, "back");
  ::close(server);
  EXPECT_EQ(Next().code, SOCKET_NOTIFY_DISCONNECTED);
  SocketDestroy(socket);
  ::close(listener);
  SocketShutdown(SYS_INFINITE);
}

// A notify procedure that holds the socket thread until the test opens it.
TestSignal s_gate;
bool s_gateHeld = false;
bool s_gateOpen = false;

bool OnGated(CSocket*, unsigned, void*, u32*) {
  s_gate.Update([] { s_gateHeld = true; });
  s_gate.WaitFor([] { return s_gateOpen; });
  return true;
}

class SocketExit : public SimClockTest {
 protected:
  void SetUp() override {
    SimClockTest::SetUp();
    NetMemoryReset();
    NetUseMemoryNetwork(true);
  }
  void TearDown() override {
    NetUseMemoryNetwork(false);
    NetMemoryReset();
    SimClockTest::TearDown();
  }
};

TEST_F(SocketExit, StuckThreadIsLoggedInsteadOfHangingExit) {
  // Nobody listens: the failed attempt's notification holds the thread.
  SockAddr addr;
  AddrFromIpv4(&addr, LOOPBACK, 6112);
  SocketConnect(nullptr, &addr, OnGated, 0, nullptr, 0, 0, 0);
  ASSERT_TRUE(s_gate.WaitFor([] { return s_gateHeld; }));
  const std::u16string all = TestLogOfTimedCall([] { SocketShutdown(1000); }, 1000);
  EXPECT_NE(all.find(u"W9xSock did not stop"), std::u16string::npos) << "the stuck thread is named";
  s_gate.Update([] { s_gateOpen = true; });
}

}  // namespace

}  // namespace socket_test
