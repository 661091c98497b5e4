// Test support for the game modules (agents, characters, missions, the
// social clients): the real network client with its game connection to a
// scripted game server on loopback, both run by the test's own thread.
//
// The server (CGameTestServer) listens on 127.0.0.1, answers the login
// connection's hello and nothing else, and runs the game connection through
// a MsgPeer over channel 0 as the client has registered it, so it sends the
// real rows and decodes the real rows. It has no thread: the fixture polls
// it between steps of the client's event context. What the client sends on
// the game connection is kept as struct images, each in one canonical form
// (string tails after the end, counted bytes and struct items beyond their
// count zeroed), so a test compares them byte for byte with a struct it
// filled after zeroing it.
//
// The fixture (GameNetTest) starts the network client, lets the test
// register its modules' rows (InitializeModules, called in the client's
// property context after NetCliInitialize and before the game connect),
// connects the game connection and keeps the client's property context set
// on the test's thread for the test body, so the modules' calls and
// getters work as they do in the client. Sync() is a round trip through
// the client: every row sent before it has been dispatched and every
// message the client sent before it has arrived.
#pragma once

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/os/net/addr.h"
#include "base/rtl/bytes.h"
#include "net/cli/gcauthmsg.h"
#include "net/cli/netcli.h"
#include "net/cli/netcli_eventtest.h"
#include "net/msg/msgchannel.h"
#include "net/msg/peer/msgpeer.h"
#include "platform/net/net.h"

// One message the client sent on the game connection.
struct GameSentMsg {
  u32 id = 0;
  std::vector<u8> bytes;  // the canonical struct image, id first
  template <typename T>
  T As() const {
    T value{};
    EXPECT_EQ(bytes.size(), sizeof(T)) << "sent message " << id;
    std::memcpy(&value, bytes.data(), std::min(bytes.size(), sizeof(T)));
    return value;
  }
};

// Zeroes what a decoded struct image holds beyond what the wire carried:
// the units after a string's end, the bytes after a count's elements, the
// struct items after the item count. Returns the offset after the fields.
inline u32 GameTestCanonicalFields(const u32* field, const u32* end, u8* image, u32 offset,
                                   bool zeroAll) {
  u32 varUsed = 0;
  u32 varMax = 0;
  for (; field < end; ++field) {
    const u32 cmd = *field;
    const u32 n = MSG_FIELD_COUNT_GET(cmd);
    const u32 shift = MSG_FIELD_INDEX_GET(cmd);
    u32 size = 0;
    switch (MSG_FIELD_TYPE_GET(cmd)) {
      case MSG_FIELD_DWORD:
      case MSG_FIELD_INT:
      case MSG_FIELD_INT_B:
        size = 4;
        break;
      case MSG_FIELD_DWORD1:
      case MSG_FIELD_DWORD2:
      case MSG_FIELD_DWORD3:
        size = 4 * MSG_FIELD_TYPE_GET(cmd);
        break;
      case MSG_FIELD_DATA:
      case MSG_FIELD_DATA_B:
        size = n;
        break;
      case MSG_FIELD_COUNT:
        size = 4;
        varUsed = zeroAll ? 0 : std::min(ByteGet32(image + offset), n) << shift;
        varMax = n << shift;
        break;
      case MSG_FIELD_VARDATA:
      case MSG_FIELD_VARDATA_B:
        std::memset(image + offset + varUsed, 0, varMax - varUsed);
        offset += varMax;
        varUsed = varMax = 0;
        continue;
      case MSG_FIELD_STRING: {
        const u32 bytes = n << shift;
        u32 units = 0;
        if (!zeroAll)
          while (2 * units + 2 <= bytes && ByteGet16(image + offset + 2 * units))
            ++units;
        std::memset(image + offset + 2 * units, 0, bytes - 2 * units);
        offset += bytes;
        continue;
      }
      case MSG_FIELD_STRUCT_ARRAY: {
        const u32 count = zeroAll ? 0 : std::min(ByteGet32(image + offset), n);
        if (zeroAll)
          std::memset(image + offset, 0, 4);
        offset += 4;
        for (u32 i = 0; i < n; ++i)
          offset = GameTestCanonicalFields(field + 1, end, image, offset, zeroAll || i >= count);
        return offset;
      }
      default:
        ADD_FAILURE() << "field type " << MSG_FIELD_TYPE_GET(cmd);
        return offset;
    }
    if (zeroAll)
      std::memset(image + offset, 0, size);
    offset += size;
  }
  return offset;
}

class CGameTestServer {
 public:
  CGameTestServer() {
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
        ::listen(m_listen, 4) != 0) {
      ADD_FAILURE() << "no loopback listener: " << std::strerror(errno);
      return;
    }
    socklen_t len = sizeof(addr);
    ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len);
    m_port = ntohs(addr.sin_port);
  }
  ~CGameTestServer() {
    for (auto& conn : m_conns)
      Close(conn.get());
    if (m_listen >= 0)
      ::close(m_listen);
  }
  CGameTestServer(const CGameTestServer&) = delete;
  CGameTestServer& operator=(const CGameTestServer&) = delete;

  u16 Port() const { return m_port; }
  // True from the game connection's key exchange until it closes.
  bool GameUp() const { return m_game && m_game->peer && MsgPeerIsEncrypted(m_game->peer); }
  bool GameClosed() const { return m_gameClosed; }

  // Sends a row on the game connection (nothing while it is down).
  void SendBytes(u32 bytes, const void* msg) {
    if (!GameUp())
      return;
    MsgPeerSend(m_game->peer, bytes, msg);
    MsgPeerFlush(m_game->peer);
    Drain(m_game);
  }
  template <typename T>
  void Send(const T& msg) {
    SendBytes(sizeof(T), &msg);
  }
  // Asks the client for its frame period; the answer (not kept among the
  // sent messages) tells that everything before it went both ways.
  void SendSyncQuery() {
    const u32 query = GCGAME_RECV_FRAME_QUERY;
    ++m_queries;
    Send(query);
  }
  bool SyncAnswered() const { return m_answers >= m_queries; }
  // Closes the game connection from the server's side.
  void CloseGame() {
    if (m_game)
      Close(m_game);
  }

  // Accepts, reads and writes whatever is ready; never waits.
  void Poll() {
    for (;;) {
      const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd < 0)
        break;
      // Each reply leaves at once: a row and the round trip's query behind
      // it would otherwise wait for the client's delayed acknowledgement.
      const int on = 1;
      ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
      auto conn = std::make_unique<Conn>();
      conn->fd = fd;
      conn->server = this;
      m_conns.push_back(std::move(conn));
    }
    for (auto& conn : m_conns)
      if (conn->fd >= 0)
        Read(conn.get());
  }

  // The messages the client sent on the game connection since the last look.
  std::vector<GameSentMsg> TakeSent() {
    std::vector<GameSentMsg> sent;
    sent.swap(m_sent);
    return sent;
  }

 private:
  struct Conn {
    int fd = -1;
    CGameTestServer* server = nullptr;
    MsgPeer* peer = nullptr;
    bool game = false;
    u8 hello[GCGAME_HELLO_BYTES] = {};
    u32 helloFill = 0;
    std::vector<u8> out;
  };

  static void Write(void* ctx, const u8* data, u32 bytes) {
    auto* conn = static_cast<Conn*>(ctx);
    conn->out.insert(conn->out.end(), data, data + bytes);
  }

  static int OnMessage(void* param, const void* msg) {
    auto* conn = static_cast<Conn*>(param);
    const u32 id = ByteGet32(static_cast<const u8*>(msg));
    if (!conn->game) {
      if (id == GCAUTH_SEND_HELLO_BUILD) {
        const GcMsgHello hello{GCAUTH_RECV_HELLO, 0x1234, 77, 0, 0};
        MsgPeerSend(conn->peer, sizeof(hello), &hello);
      }
      return 1;
    }
    CGameTestServer* self = conn->server;
    if (id == GCGAME_SEND_FRAME_PERIOD && self->m_answers < self->m_queries) {
      ++self->m_answers;
      return 1;
    }
    self->Record(id, static_cast<const u8*>(msg));
    return 1;
  }

  void Record(u32 id, const u8* msg) {
    MsgChannel* channel = MsgChannelAcquire(GCGAME_CHANNEL, 0, nullptr);
    const MsgSendRow* row = channel ? MsgChannelFindSendMsg(channel, id) : nullptr;
    if (!row) {
      ADD_FAILURE() << "the client sent message " << id << " without a row";
    } else {
      const u32 bytes =
          MsgDescGetBytes(row->cmds, row->count, MsgChannelMaxFieldBytes(GCGAME_CHANNEL, 0, true));
      GameSentMsg sent{id, std::vector<u8>(msg, msg + bytes)};
      const u32 end =
          GameTestCanonicalFields(row->cmds + 1, row->cmds + row->count, sent.bytes.data(), 4, false);
      EXPECT_EQ(end, bytes) << "message " << id;
      m_sent.push_back(std::move(sent));
    }
    if (channel)
      MsgChannelRelease(channel);
  }

  void Read(Conn* conn) {
    u8 buffer[8192];
    for (;;) {
      const ssize_t n = ::recv(conn->fd, buffer, sizeof(buffer), 0);
      if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
        Close(conn);
        return;
      }
      if (n < 0)
        break;
      u32 used = 0;
      // The hello's first word tells a login socket from a game socket.
      while (!conn->peer && used < u32(n)) {
        conn->hello[conn->helloFill++] = buffer[used++];
        if (conn->helloFill < 4)
          continue;
        const bool game = ByteGet32(conn->hello) == GCGAME_HELLO_WORD;
        const u32 need = game ? GCGAME_HELLO_BYTES : GCAUTH_HELLO_BYTES;
        if (conn->helloFill == need) {
          conn->game = game;
          conn->peer = MsgPeerCreate(game ? GCGAME_CHANNEL : GCAUTH_CHANNEL, &Write, conn,
                                     &OnMessage, conn);
          if (!conn->peer) {
            Close(conn);
            return;
          }
          if (game)
            m_game = conn;
        }
      }
      if (used < u32(n) && !MsgPeerReceive(conn->peer, buffer + used, u32(n) - used)) {
        Close(conn);
        return;
      }
      if (conn->peer)
        MsgPeerFlush(conn->peer);
    }
    Drain(conn);
  }

  void Drain(Conn* conn) {
    while (conn->fd >= 0 && !conn->out.empty()) {
      const ssize_t n = ::send(conn->fd, conn->out.data(), conn->out.size(), MSG_NOSIGNAL);
      if (n <= 0)
        break;
      conn->out.erase(conn->out.begin(), conn->out.begin() + n);
    }
  }

  void Close(Conn* conn) {
    if (conn->peer)
      MsgPeerDestroy(conn->peer);
    conn->peer = nullptr;
    if (conn->fd >= 0)
      ::close(conn->fd);
    conn->fd = -1;
    if (conn == m_game) {
      m_game = nullptr;
      m_gameClosed = true;
    }
  }

  int m_listen = -1;
  u16 m_port = 0;
  std::vector<std::unique_ptr<Conn>> m_conns;
  Conn* m_game = nullptr;
  bool m_gameClosed = false;
  u32 m_queries = 0;
  u32 m_answers = 0;
  std::vector<GameSentMsg> m_sent;
};

class GameNetTest : public NetCliEventTest {
 protected:
  void SetUp() override {
    NetCliEventTest::SetUp();
    GcPortalSetMissingForTests(false);
    NetUseMemoryNetwork(false);
    // The login and game addresses name the fixed port, mapped to the
    // scripted server.
    NetSetPortMap(6112, m_server.Port());
    StartClient(u"127.0.0.1");
    ASSERT_NE(m_context, nullptr);
    Within([this] { InitializeModules(); });
    SockAddr address;
    AddrFromIpv4(&address, 0x7F000001, 6112);
    Within([&] { NetCliConnectGameServer(1, 1, address, 0, 0, 0); });
    ASSERT_TRUE(Pump([this] { return Count(NET_EVENT_GAME_CONNECT) > 0 && m_server.GameUp(); }))
        << "no game connection";
    for (const NetPosted& p : s_posted) {
      if (p.code == NET_EVENT_GAME_CONNECT) {
        ASSERT_EQ(p.Error(), 0);
      }
    }
    ASSERT_TRUE(Sync());
  }
  void TearDown() override {
    if (m_context)
      Within([this] { ShutdownModules(); });
    NetCliEventTest::TearDown();
    NetSetPortMap(6112, 0);
  }

  // The modules under test register their rows here (the client's property
  // context is set); ShutdownModules undoes it before the client ends.
  virtual void InitializeModules() {}
  virtual void ShutdownModules() {}

  // Steps the client and polls the server until the predicate holds (false
  // after 20 s of real time). The client's property context stays set on
  // this thread afterwards.
  bool Pump(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool held = false;
    while (!held && std::chrono::steady_clock::now() < end) {
      PropContextSet(m_context->prop);
      NetCliSetMsgQueueFlushMs(0);
      FakeClock::Advance(1);
      Step(m_context);
      m_server.Poll();
      held = done();
      if (!held)
        std::this_thread::yield();
    }
    PropContextSet(m_context->prop);
    return held;
  }

  // A round trip through the client: the rows sent so far are dispatched
  // and the messages it sent so far have arrived. False (with a test
  // failure) when the game connection is gone.
  bool Sync() {
    if (!m_server.GameUp())
      return false;
    m_server.SendSyncQuery();
    const bool answered =
        Pump([this] { return m_server.SyncAnswered() || !m_server.GameUp(); });
    EXPECT_TRUE(answered) << "the client did not answer";
    return answered && m_server.GameUp();
  }

  // The server sends a row; true while the game connection stays up after
  // the client dispatched it.
  template <typename T>
  bool ServerSend(const T& msg) {
    m_server.Send(msg);
    return Sync();
  }

  // What the client sent on the game connection since the last look, after
  // a round trip.
  std::vector<GameSentMsg> Sent() {
    Sync();
    return m_server.TakeSent();
  }

  CGameTestServer m_server;
};
