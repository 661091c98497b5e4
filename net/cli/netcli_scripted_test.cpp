// The client against a scripted login server in the test process: replies
// and failures that the real server does not give on demand.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "base/compress/compress.h"
#include "base/rtl/bytes.h"
#include "base/rtl/crc.h"
#include "base/rtl/propctx.h"
#include "base/rtl/time.h"
#include "engine/gr/grperf.h"
#include "net/cli/gcinternal.h"
#include "net/cli/netcli_eventtest.h"
#include "net/msg/peer/msgpeer.h"
#include "platform/net/net.h"

namespace {

// Ids of game messages as the scripts see them: GAME_IDS + id; the end of
// a key exchange comes as SCRIPT_KEY_EXCHANGE_DONE.
constexpr u32 GAME_IDS = 1000;
constexpr u32 SCRIPT_KEY_EXCHANGE_DONE = 999;

// Accepts login and game connections on loopback and runs each through a peer whose
// messages go to the script. The script answers with Reply and returns 0 to
// drop the connection.
class CScriptedLoginServer {
 public:
  using Script = std::function<int(CScriptedLoginServer* server, u32 id, const u8* msg)>;

  explicit CScriptedLoginServer(Script script) : m_script(std::move(script)) {
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
    ::listen(m_fd, 4);
    socklen_t len = sizeof(addr);
    ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &len);
    m_port = ntohs(addr.sin_port);
    m_thread = std::thread([this] { Loop(); });
  }
  ~CScriptedLoginServer() {
    m_stop = true;
    m_thread.join();
    ::close(m_fd);
  }
  std::u16string Address() const {
    const std::string text = "127.0.0.1:" + std::to_string(m_port);
    return std::u16string(text.begin(), text.end());
  }
  template <class T>
  void Reply(const T& msg) {
    MsgPeerSend(m_peer, sizeof(T), &msg);
  }
  std::uint16_t Port() const { return m_port; }

 private:
  static void Write(void* ctx, const u8* data, u32 bytes) {
    (void)!::send(*static_cast<int*>(ctx), data, bytes, MSG_NOSIGNAL);
  }
  static int OnMessage(void* param, const void* msg) {
    auto* self = static_cast<CScriptedLoginServer*>(param);
    const u8* bytes = static_cast<const u8*>(msg);
    const u32 id = ByteGet32(bytes) + (self->m_game ? GAME_IDS : 0);
    if (id == GCAUTH_SEND_HELLO_BUILD) {
      const GcMsgHello hello{GCAUTH_RECV_HELLO, 0x1234, 77, 0, 0};
      self->Reply(hello);
    }
    return self->m_script(self, id, bytes);
  }
  void Loop() {
    while (!m_stop) {
      pollfd pfd{m_fd, POLLIN, 0};
      if (::poll(&pfd, 1, 20) <= 0)
        continue;
      int conn = ::accept(m_fd, nullptr, nullptr);
      if (conn < 0)
        continue;
      // The hello's first word tells a login socket from a game socket.
      u8 hello[GCGAME_HELLO_BYTES];
      size_t got = 0, need = 4;
      while (got < need) {
        const ssize_t n = ::recv(conn, hello + got, need - got, 0);
        if (n <= 0)
          break;
        got += static_cast<size_t>(n);
        if (got == 4)
          need = ByteGet32(hello) == GCGAME_HELLO_WORD ? GCGAME_HELLO_BYTES : GCAUTH_HELLO_BYTES;
      }
      m_game = ByteGet32(hello) == GCGAME_HELLO_WORD;
      m_peer = MsgPeerCreate(m_game ? GCGAME_CHANNEL : GCAUTH_CHANNEL, &Write, &conn, &OnMessage,
                             this);
      u8 buffer[4096];
      while (!m_stop && m_peer) {
        pollfd cp{conn, POLLIN, 0};
        if (::poll(&cp, 1, 20) <= 0)
          continue;
        const ssize_t n = ::recv(conn, buffer, sizeof(buffer), 0);
        if (n <= 0)
          break;
        const bool wasEncrypted = MsgPeerIsEncrypted(m_peer);
        int ok = MsgPeerReceive(m_peer, buffer, static_cast<u32>(n));
        if (ok && !wasEncrypted && MsgPeerIsEncrypted(m_peer))
          ok = m_script(this, (m_game ? GAME_IDS : 0) + SCRIPT_KEY_EXCHANGE_DONE, nullptr);
        MsgPeerFlush(m_peer);
        if (!ok)
          break;
      }
      if (m_peer)
        MsgPeerDestroy(m_peer);
      m_peer = nullptr;
      ::close(conn);
    }
  }

  Script m_script;
  int m_fd = -1;
  std::uint16_t m_port = 0;
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
  MsgPeer* m_peer = nullptr;
  bool m_game = false;
};

using Posted = NetPosted;

class NetCliScriptedTest : public NetCliEventTest {
 protected:
  void StartClient(const std::u16string& address) {
    NetCliEventTest::StartClient(address.c_str());
  }
  // Steps until `count` events of the code were posted.
  bool AwaitCount(u32 code, size_t count) {
    return PumpUntil([&] { return Count(code) >= count; });
  }
  std::vector<u32> Codes(std::initializer_list<u32> wanted) const {
    std::vector<u32> out;
    for (const Posted& p : s_posted)
      if (std::find(wanted.begin(), wanted.end(), p.code) != wanted.end())
        out.push_back(p.code);
    return out;
  }
  const Posted& Last(u32 code) const {
    for (size_t i = s_posted.size(); i-- > 0;)
      if (s_posted[i].code == code)
        return s_posted[i];
    static const Posted none{};
    return none;
  }
  // Outlives the client, which the fixture shuts down first.
  std::unique_ptr<CClientArchive> m_archive;
};

u32 TransOf(const u8* msg) {
  return ByteGet32(msg + 4);
}

TEST_F(NetCliScriptedTest, NoticesOfMessages32And33BecomeEvents40And41) {
  CScriptedLoginServer server([](CScriptedLoginServer* s, u32 id, const u8*) {
    if (id == GCAUTH_SEND_HELLO_BUILD) {
      GcMsgNotice a{GCAUTH_RECV_NOTICE_A, u"Brin", 0x11223344, 0xBEEF, 0x12, 0x34};
      GcMsgNotice b{GCAUTH_RECV_NOTICE_B, u"Cato", 5, 6, 7, 8};
      s->Reply(a);
      s->Reply(b);
    }
    return 1;
  });
  StartClient(server.Address());
  ASSERT_TRUE(AwaitCount(NET_EVENT_NOTICE_B, 1));
  const Posted& a = Last(NET_EVENT_NOTICE_A);
  ASSERT_EQ(a.data.size(), 56u);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(a.data.data())), u"Brin");
  // name, field 1, field 3, field 4, field 2
  EXPECT_EQ(ByteGet32(a.data.data() + 40), 0x11223344u);
  EXPECT_EQ(ByteGet32(a.data.data() + 44), 0x12u);
  EXPECT_EQ(ByteGet32(a.data.data() + 48), 0x34u);
  EXPECT_EQ(ByteGet32(a.data.data() + 52), 0xBEEFu);
  EXPECT_EQ(ByteGet32(Last(NET_EVENT_NOTICE_B).data.data() + 52), 6u);
}

TEST_F(NetCliScriptedTest, RequestsRunOneAtATimeAndALostConnectionFailsTheWaitingOne) {
  std::mutex lock;
  std::vector<u32> seen;
  CScriptedLoginServer server([&](CScriptedLoginServer* s, u32 id, const u8* msg) {
    {
      std::lock_guard<std::mutex> guard(lock);
      seen.push_back(id);
    }
    if (id == GCAUTH_SEND_CREATE_CHARACTER) {
      // Only the reply lets the next request go out.
      const GcMsgTransValue done{GCAUTH_RECV_RESULT, TransOf(msg), 0};
      s->Reply(done);
    }
    if (id == GCAUTH_SEND_DELETE_CHARACTER) {
      const GcMsgTransValue failed{GCAUTH_RECV_RESULT, TransOf(msg), 31};
      s->Reply(failed);
    }
    return id == GCAUTH_SEND_PLAY_CHARACTER ? 0 : 1;  // drops the connection
  });
  StartClient(server.Address());
  ASSERT_TRUE(AwaitCount(NET_EVENT_SERVER_HELLO, 1));
  const u8 id[16] = {};
  Within([&] {
    NetCliCreateCharacter(u"Ayla", id, 0, nullptr);
    NetCliDeleteCharacter(u"Brin");
    NetCliPlayCharacter(u"Ayla");
  });
  ASSERT_TRUE(AwaitCount(NET_EVENT_PLAY_CHARACTER, 1));
  EXPECT_EQ(Codes({NET_EVENT_CREATE_CHARACTER, NET_EVENT_DELETE_CHARACTER,
                   NET_EVENT_PLAY_CHARACTER}),
            (std::vector<u32>{NET_EVENT_CREATE_CHARACTER, NET_EVENT_DELETE_CHARACTER,
                              NET_EVENT_PLAY_CHARACTER}));
  EXPECT_EQ(ByteGet32(Last(NET_EVENT_CREATE_CHARACTER).data.data()), 0u);
  EXPECT_EQ(ByteGet32(Last(NET_EVENT_DELETE_CHARACTER).data.data()), 31u);
  EXPECT_EQ(ByteGet32(Last(NET_EVENT_PLAY_CHARACTER).data.data()),
            static_cast<u32>(NET_ERR_CONNECTION_LOST));
  std::lock_guard<std::mutex> guard(lock);
  auto pos = [&](u32 m) { return std::find(seen.begin(), seen.end(), m) - seen.begin(); };
  EXPECT_LT(pos(GCAUTH_SEND_CREATE_CHARACTER), pos(GCAUTH_SEND_DELETE_CHARACTER));
  EXPECT_LT(pos(GCAUTH_SEND_DELETE_CHARACTER), pos(GCAUTH_SEND_PLAY_CHARACTER));
}

TEST_F(NetCliScriptedTest, CancelsByKindAndByMaskCompleteWithError1) {
  CScriptedLoginServer server([](CScriptedLoginServer*, u32, const u8*) { return 1; });
  StartClient(server.Address());
  ASSERT_TRUE(AwaitCount(NET_EVENT_SERVER_HELLO, 1));
  const u8 zero[16] = {};
  Within([&] {
    NetCliPlayCharacter(u"Ayla");  // sent, never answered
    NetCliRequestMapTransfer(11, 1, 0, 0, u"Ayla", zero, zero, 0);
    NetCliDeleteCharacter(u"Brin");
  });
  // A new map transfer cancels the waiting one, not the character requests.
  Within([&] { NetCliRequestMapTransfer(11, 2, 0, 0, u"Ayla", zero, zero, 0); });
  Within([] { NetCliCancel(0x11); });  // the play request
  ASSERT_TRUE(AwaitCount(NET_EVENT_PLAY_CHARACTER, 1));
  ASSERT_TRUE(AwaitCount(NET_EVENT_MAP_TRANSFER, 1));
  EXPECT_EQ(ByteGet32(Last(NET_EVENT_PLAY_CHARACTER).data.data()), 1u);
  EXPECT_EQ(ByteGet32(Last(NET_EVENT_MAP_TRANSFER).data.data()), 1u);
  EXPECT_EQ(Count(NET_EVENT_MAP_TRANSFER), 1u);        // the second one waits behind the delete
  EXPECT_EQ(Count(NET_EVENT_DELETE_CHARACTER), 0u);  // sent, never answered
}

TEST_F(NetCliScriptedTest, FriendRequestsAndTheFriendList) {
  const u8 friendId[16] = {9, 8, 7};
  CScriptedLoginServer server([&](CScriptedLoginServer* s, u32 id, const u8* msg) {
    if (id == GCAUTH_SEND_FRIEND_ADD) {
      GcMsgName name{};
      name.id = GCAUTH_RECV_NAME;
      name.transId = TransOf(msg);
      std::memcpy(name.text, u"Cato Vale", 20);
      s->Reply(name);
      GcMsgFriend added{GCAUTH_RECV_FRIEND, TransOf(msg), 2, {}, u"Cato Vale"};
      std::memcpy(added.friendId, friendId, 16);
      s->Reply(added);
      const GcMsgTransValue done{GCAUTH_RECV_RESULT, TransOf(msg), 0};
      s->Reply(done);
    }
    if (id == GCAUTH_SEND_FRIEND_STATUS) {
      GcMsgFriendEntry entry{GCAUTH_RECV_FRIEND_ENTRY, 5, (60u << 16) | 2, {}, u"Cato Vale",
                             u"Cato", u"hello"};
      std::memcpy(entry.friendId, friendId, 16);
      s->Reply(entry);
      entry.id = GCAUTH_RECV_FRIEND_ADDED;
      entry.friendId[0] = 1;
      s->Reply(entry);
      const GcMsgValue done{GCAUTH_RECV_FRIEND_LIST_DONE, 0};
      s->Reply(done);
    }
    return 1;
  });
  StartClient(server.Address());
  ASSERT_TRUE(AwaitCount(NET_EVENT_SERVER_HELLO, 1));
  Within([] { NetCliFriendAdd(u"Ayla", u"cato", 2); });
  ASSERT_TRUE(AwaitCount(NET_EVENT_FRIEND, 2));
  // Message 10 first (error 0, no character name), then the completion with
  // the name the server gave.
  const NetPosted* first = nullptr;
  for (const NetPosted& p : s_posted)
    if (p.code == NET_EVENT_FRIEND && !first)
      first = &p;
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(first->data.data() + 24)), u"");
  const NetPosted& done = Last(NET_EVENT_FRIEND);
  EXPECT_EQ(ByteGet32(done.data.data()), 0u);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(done.data.data() + 24)), u"Ayla");
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(done.data.data() + 64)),
            u"Cato Vale");

  Within([] { NetCliSetFriendStatus(1); });
  ASSERT_TRUE(AwaitCount(NET_EVENT_FRIEND_LIST, 1));
  EXPECT_EQ(Count(NET_EVENT_FRIEND_ADDED), 1u);
  EXPECT_EQ(ByteGet32(Last(NET_EVENT_FRIEND_LIST).data.data()), 2u);
  NetFriendInfo info{};
  ASSERT_TRUE(NetCliGetFriendInfo(friendId, &info));
  EXPECT_EQ(std::u16string(info.text), u"hello");
  // 1900-01-03 01:00 as a file time.
  EXPECT_EQ(info.date, 94354848000000000ull + (2ull * 1440 + 60) * 600000000ull);
  const u8 unknown[16] = {};
  EXPECT_FALSE(NetCliGetFriendInfo(unknown, &info));

  // The list belongs to the session: a client shut down and started again
  // does not show the last session's friends.
  Within([] {
    NetCliShutdown();
    NetCliInitialize(6112, nullptr);
  });
  EXPECT_FALSE(NetCliGetFriendInfo(friendId, &info));
}

TEST_F(NetCliScriptedTest, KeepAlivesGoEvery120SecondsOfTheContextsClock) {
  std::atomic<int> keepAlives{0};
  CScriptedLoginServer server([&](CScriptedLoginServer* s, u32 id, const u8* msg) {
    keepAlives += id == GCAUTH_SEND_KEEPALIVE;
    if (id == GCAUTH_SEND_RESEND_VALIDATION) {
      const GcMsgTransValue done{GCAUTH_RECV_RESULT, TransOf(msg), 0};
      s->Reply(done);
    }
    return 1;
  });
  StartClient(server.Address());
  // The context's clock moves only where the test says so.
  ASSERT_TRUE(PumpUntil([&] { return keepAlives.load() == 1; }, 0));
  FakeClock::Advance(119000);
  // A round trip through the server: what the client sent before has
  // arrived when its answer is back.
  Within([] { NetCliResendValidationEmail(); });
  ASSERT_TRUE(PumpUntil([&] { return Count(NET_EVENT_RESEND_VALIDATION) == 1; }, 0));
  EXPECT_EQ(keepAlives.load(), 1);
  FakeClock::Advance(1100);
  EXPECT_TRUE(PumpUntil([&] { return keepAlives.load() == 2; }, 0));
  Within([] { NetCliResendValidationEmail(); });
  ASSERT_TRUE(PumpUntil([&] { return Count(NET_EVENT_RESEND_VALIDATION) == 2; }, 0));
  EXPECT_EQ(keepAlives.load(), 2);
}

// A game server that asks for the frame period once the key exchange is
// done, keeps the answer and closes the connection with the reason.
CScriptedLoginServer::Script FramePeriodScript(std::atomic<u32>* period, u32 reason) {
  return [period, reason](CScriptedLoginServer* s, u32 id, const u8* msg) {
    if (id == GAME_IDS + SCRIPT_KEY_EXCHANGE_DONE) {
      const u32 query = GCGAME_RECV_FRAME_QUERY;
      s->Reply(query);
    }
    if (id == GAME_IDS + GCGAME_SEND_FRAME_PERIOD) {
      *period = ByteGet32(msg + 4);
      const u32 close[2] = {GCGAME_RECV_DISCONNECT, reason};
      s->Reply(close);
    }
    return 1;
  };
}

TEST_F(NetCliScriptedTest, GameConnectionAnswersTheFrameQueryAndEndsWithTheServersReason) {
  std::atomic<u32> period{0};
  CScriptedLoginServer server(FramePeriodScript(&period, 77));
  // One connection at a time per scripted server: the login connection goes
  // to another. The game address's port is replaced by the default port,
  // mapped here.
  CScriptedLoginServer login([](CScriptedLoginServer*, u32, const u8*) { return 1; });
  NetSetPortMap(6112, server.Port());
  StartClient(login.Address());
  SockAddr address;
  AddrFromIpv4(&address, 0x7F000001, 9999);
  Within([&] { NetCliConnectGameServer(11, 7, address, 1, 2, 3); });
  ASSERT_TRUE(AwaitCount(NET_EVENT_GAME_CONNECT, 1));
  EXPECT_EQ(ByteGet32(Last(NET_EVENT_GAME_CONNECT).data.data()), 0u);
  ASSERT_TRUE(AwaitCount(NET_EVENT_GAME_CLOSED, 1));
  EXPECT_EQ(period.load(), 40u);  // no frames ended yet: 40 ms
  EXPECT_EQ(ByteGet32(Last(NET_EVENT_GAME_CLOSED).data.data()), 77u);
  NetSetPortMap(6112, 0);
}

// The frame-period answer follows the graphics core's frame counter: the
// frames ended within the last second of its clock.
TEST_F(NetCliScriptedTest, FramePeriodAnswerFollowsTheFramesOfTheLastSecond) {
  std::atomic<u32> period{0};
  CScriptedLoginServer server(FramePeriodScript(&period, 1));
  CScriptedLoginServer login([](CScriptedLoginServer*, u32, const u8*) { return 1; });
  NetSetPortMap(6112, server.Port());
  StartClient(login.Address());

  // The frames are ended on a clock of the test's own (the client's event
  // context keeps the clocks simulated), which goes on from the real
  // millisecond clock: the counter's frame list is process-wide.
  PropContext* clock = PropContextCreate(PROP_FLAG_INTERACTIVE);
  PropContextSet(clock);
  TimeSetSimulated(1, TimeGetRealMs());
  PropContextSet(nullptr);

  struct Case {
    u32 frames;  // ended one spacing apart, all within one second
    u32 spacingMs;
    u32 expected;
  };
  const Case cases[] = {{30, 33, 33}, {60, 16, 16}, {7, 140, 142}, {1, 0, 1000}};
  for (const Case& c : cases) {
    PropContextSet(clock);
    // A gap of more than a second leaves only the frame before it behind.
    TimeAdvance(5000);
    GrPerfFrameAdvance();
    for (u32 i = 1; i < c.frames; ++i) {
      TimeAdvance(c.spacingMs);
      GrPerfFrameAdvance();
    }
    PropContextSet(nullptr);
    period = 0;
    const size_t closed = Count(NET_EVENT_GAME_CLOSED);
    SockAddr address;
    AddrFromIpv4(&address, 0x7F000001, 9999);
    Within([&] { NetCliConnectGameServer(11, 7, address, 1, 2, 3); });
    ASSERT_TRUE(AwaitCount(NET_EVENT_GAME_CLOSED, closed + 1)) << c.frames;
    EXPECT_EQ(period.load(), c.expected) << c.frames << " frames";
  }
  PropContextDestroy(clock);
  NetSetPortMap(6112, 0);
}

// The login server's data file: message 35 carries the CRC of archive file
// 10 as it was at start; a transfer replaces the file only when it expands
// to the size and CRC it announces, and its end is reported either way.
TEST_F(NetCliScriptedTest, DataFileTransferReplacesFileTenOnlyWhenItChecksOut) {
  m_archive = std::make_unique<CClientArchive>();
  ASSERT_TRUE(m_archive->Ok());
  const std::vector<u8> old = {'o', 'l', 'd', ' ', 'f', 'i', 'l', 't', 'e', 'r'};
  m_archive->Put(GC_FILE_SERVER_DATA, 0, old);

  std::vector<u8> fresh(6000);
  for (size_t i = 0; i < fresh.size(); ++i)
    fresh[i] = static_cast<u8>((i * 7919u) >> 3);
  std::vector<u8> packed(fresh.size());
  u32 packedBytes = 0;
  CmpCompress(packed.data(), &packedBytes, fresh.data(), static_cast<u32>(fresh.size()), nullptr,
              0, 0);
  packed.resize(packedBytes);
  auto payload = [](u32 size, u32 crc, const std::vector<u8>& data) {
    std::vector<u8> p(8 + data.size());
    BytePut32(p.data(), size);
    BytePut32(p.data() + 4, crc);
    if (!data.empty())
      std::memcpy(p.data() + 8, data.data(), data.size());
    return p;
  };
  const u32 freshCrc = Crc32(0, fresh.data(), fresh.size());
  struct Case {
    const char* name;
    std::vector<u8> payload;
    const char* logged;  // null: nothing logged
    bool replaced;       // else file 10 is as before
    bool deleted;
  };
  const std::vector<Case> cases = {
      {"wrong CRC", payload(6000, freshCrc + 1, packed), "fails its CRC", false, false},
      {"does not expand", payload(100, 0, std::vector<u8>(10, 0xFF)), "does not expand", false,
       false},
      {"announces too much", payload(40000, 0, packed), "of 40000 bytes refused", false, false},
      {"shorter than its header", std::vector<u8>(5, 1), nullptr, false, false},
      {"empty file", payload(0, 0, {}), nullptr, false, true},
      {"good", payload(6000, freshCrc, packed), nullptr, true, false},
  };

  std::atomic<u32> next{0};
  std::atomic<u32> helloCrc{1};
  CScriptedLoginServer server([&](CScriptedLoginServer* s, u32 id, const u8* msg) {
    if (id == GCAUTH_SEND_DATA_FILE_CRC)
      helloCrc = ByteGet32(msg + 4);
    if (id == GCAUTH_SEND_RESEND_VALIDATION && next == cases.size()) {
      ++next;
      return 0;  // the connection drops without an answer
    }
    if (id == GCAUTH_SEND_RESEND_VALIDATION && next < cases.size()) {
      const std::vector<u8>& p = cases[next++].payload;
      for (size_t at = 0; at <= p.size(); at += NET_TRANSFER_CHUNK_MAX) {
        auto chunk = std::make_unique<GcMsgDataFile>();
        chunk->id = GCAUTH_RECV_DATA_FILE;
        chunk->bytes = static_cast<u32>(std::min<size_t>(NET_TRANSFER_CHUNK_MAX, p.size() - at));
        std::memcpy(chunk->data, p.data() + at, chunk->bytes);
        if (chunk->bytes)
          s->Reply(*chunk);
      }
      auto end = std::make_unique<GcMsgDataFile>();
      end->id = GCAUTH_RECV_DATA_FILE;
      end->bytes = 0;
      s->Reply(*end);
    }
    if (id == GCAUTH_SEND_RESEND_VALIDATION) {
      const GcMsgTransValue done{GCAUTH_RECV_RESULT, TransOf(msg), 0};
      s->Reply(done);
    }
    return 1;
  });
  StartClient(server.Address());
  ASSERT_TRUE(AwaitCount(NET_EVENT_SERVER_HELLO, 1));
  ASSERT_TRUE(PumpUntil([&] { return helloCrc.load() != 1; }));
  EXPECT_EQ(helloCrc.load(), Crc32(0, old.data(), old.size()));

  std::vector<u8> expected = old;
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    CLogLines log;
    Within([] { NetCliResendValidationEmail(); });
    ASSERT_TRUE(AwaitCount(NET_EVENT_RESEND_VALIDATION, i + 1));
    EXPECT_EQ(Count(NET_EVENT_DATA_FILE_DONE), i + 1);
    if (c.replaced)
      expected = fresh;
    bool exists = false;
    const std::vector<u8> now = m_archive->Get(GC_FILE_SERVER_DATA, 0, &exists);
    EXPECT_EQ(exists, !c.deleted);
    if (!c.deleted) {
      EXPECT_EQ(now, expected);
    }
    if (c.logged) {
      EXPECT_TRUE(log.Has(c.logged));
    }
  }

  // The connection drops; the next one reports the CRC of the file stored
  // last, not of the one read at start.
  helloCrc = 1;
  Within([] { NetCliResendValidationEmail(); });
  ASSERT_TRUE(AwaitCount(NET_EVENT_RESEND_VALIDATION, cases.size() + 1));
  Within([] { NetCliResendValidationEmail(); });
  ASSERT_TRUE(AwaitCount(NET_EVENT_RESEND_VALIDATION, cases.size() + 2));
  EXPECT_EQ(helloCrc.load(), freshCrc);
}

}  // namespace
