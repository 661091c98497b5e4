#include "net/msg/peer/msgpeer.h"

#include <atomic>
#include <cstring>
#include <vector>

#include "base/os/exe/simclock_testutil.h"
#include "base/os/net/socket.h"
#include "net/msg/msg_testutil.h"
#include "net/msg/msgconn.h"
#include "platform/net/net.h"
#include "platform/sys/event.h"
#include "tools/testing/qvtest.h"

namespace {

constexpr u32 CHANNEL = 61;
constexpr u32 CLIENT_ID = 5;  // client to server
constexpr u32 SERVER_ID = 7;  // server to client
constexpr u32 MESSAGES = 10000;

std::vector<u32> s_clientDesc = TestDesc(CLIENT_ID, TEST_ALL_FIELDS, std::size(TEST_ALL_FIELDS));
std::vector<u32> s_serverDesc = TestDesc(SERVER_ID, TEST_ALL_FIELDS, std::size(TEST_ALL_FIELDS));

// One side's view of the exchange.
struct Side {
  std::atomic<u32> received{0};
  std::atomic<u32> mismatches{0};
  MsgPeer* peer = nullptr;  // server side: replies go here
  MsgConn* mc = nullptr;    // client side over sockets
};

// Client: every message from the server must be the next one expected.
int ClientDispatch(const void* msg, void* param) {
  Side* side = static_cast<Side*>(param);
  TestAllFields got;
  std::memcpy(&got, msg, sizeof(got));
  if (!TestSameUsed(got, TestMakeAllFields(SERVER_ID, side->received)))
    ++side->mismatches;
  ++side->received;
  return 1;
}

// Server: checks the client's message, answers with its own.
int PeerHandler(void* param, const void* msg) {
  Side* side = static_cast<Side*>(param);
  TestAllFields got;
  std::memcpy(&got, msg, sizeof(got));
  const u32 n = side->received;
  if (!TestSameUsed(got, TestMakeAllFields(CLIENT_ID, n)))
    ++side->mismatches;
  ++side->received;
  const TestAllFields reply = TestMakeAllFields(SERVER_ID, n);
  MsgPeerSend(side->peer, sizeof(reply), &reply);
  return 1;
}

int NotifyOk(void*, u32) {
  return 1;
}

class MsgPeerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static const MsgSendRow send[] = {{s_clientDesc.data(), static_cast<u32>(s_clientDesc.size())}};
    static const MsgRecvRow recv[] = {
        {s_serverDesc.data(), static_cast<u32>(s_serverDesc.size()), ClientDispatch}};
    MsgChannelRegister(CHANNEL, 0, send, 1, recv, 1);
  }
  static void TearDownTestSuite() { MsgChannelUnregister(CHANNEL, 0); }
};

// Bytes in flight between a client connection and a peer in memory.
struct Wire {
  std::vector<u8> toPeer;
  std::vector<u8> toClient;
  static void Append(std::vector<u8>* v, const u8* data, u32 bytes) {
    const size_t at = v->size();
    v->resize(at + bytes);
    std::memcpy(v->data() + at, data, bytes);
  }
  static void ToPeer(void* ctx, const u8* data, u32 bytes) {
    Append(&static_cast<Wire*>(ctx)->toPeer, data, bytes);
  }
  static void ToClient(void* ctx, const u8* data, u32 bytes) {
    Append(&static_cast<Wire*>(ctx)->toClient, data, bytes);
  }
};

// The key record a client connection sends for a seed.
std::vector<u8> KeyRecord(const u8* seed) {
  u32 blockBytes = 0;
  const u8* block = MsgGetKeyBlock(&blockBytes);
  u8 shared[64], pub[64];
  u32 sharedBytes, pubBytes;
  MsgKeyExchange(blockBytes, block, 20, seed, shared, &sharedBytes, pub, &pubBytes);
  std::vector<u8> r(pubBytes + 2);
  r[0] = MSGCONN_RECORD_KEY;
  r[1] = static_cast<u8>(pubBytes + 2);
  std::memcpy(r.data() + 2, pub, pubBytes);
  return r;
}

TEST_F(MsgPeerTest, InMemoryExchangeBothWays) {
  Wire wire;
  Side client, server;
  u8 seed[20];
  for (u8 i = 0; i < 20; ++i)
    seed[i] = static_cast<u8>(i * 7 + 1);
  u32 blockBytes = 0;
  const u8* block = MsgGetKeyBlock(&blockBytes);
  MsgConn* mc = MsgConnCreate(nullptr, CHANNEL, NotifyOk, blockBytes, block, 20, seed);
  ASSERT_NE(mc, nullptr);
  server.peer = MsgPeerCreate(CHANNEL, Wire::ToClient, &wire, PeerHandler, &server);
  ASSERT_NE(server.peer, nullptr);

  // The key record arrives in two pieces; the seed answer comes back.
  const std::vector<u8> key = KeyRecord(seed);
  ASSERT_EQ(MsgPeerReceive(server.peer, key.data(), 3), 1);
  EXPECT_FALSE(MsgPeerIsEncrypted(server.peer));
  ASSERT_EQ(MsgPeerReceive(server.peer, key.data() + 3, static_cast<u32>(key.size() - 3)), 1);
  EXPECT_TRUE(MsgPeerIsEncrypted(server.peer));
  ASSERT_EQ(wire.toClient.size(), MSGCONN_SEED_RECORD_BYTES);
  ASSERT_EQ(MsgConnReceive(mc, wire.toClient.data(), MSGCONN_SEED_RECORD_BYTES, &client), 1);
  wire.toClient.clear();
  mc->send.write = Wire::ToPeer;
  mc->send.ctx = &wire;

  for (u32 n = 0; n < MESSAGES; ++n) {
    const TestAllFields m = TestMakeAllFields(CLIENT_ID, n);
    MsgConnSend(mc, sizeof(m), &m);
    if (n % 37 == 36 || n + 1 == MESSAGES) {
      MsgConnFlush(mc);
      // Odd block sizes on the way in.
      for (size_t at = 0; at < wire.toPeer.size(); at += 1013) {
        const u32 bytes = static_cast<u32>(std::min<size_t>(1013, wire.toPeer.size() - at));
        ASSERT_EQ(MsgPeerReceive(server.peer, wire.toPeer.data() + at, bytes), 1);
      }
      wire.toPeer.clear();
      MsgPeerFlush(server.peer);
      for (size_t at = 0; at < wire.toClient.size(); at += 2920) {
        const u32 bytes = static_cast<u32>(std::min<size_t>(2920, wire.toClient.size() - at));
        ASSERT_EQ(MsgConnReceive(mc, wire.toClient.data() + at, bytes, &client), 1);
      }
      wire.toClient.clear();
    }
  }
  EXPECT_EQ(server.received, MESSAGES);
  EXPECT_EQ(server.mismatches, 0u);
  EXPECT_EQ(client.received, MESSAGES);
  EXPECT_EQ(client.mismatches, 0u);
  MsgPeerDestroy(server.peer);
  MsgConnDestroy(mc, 0, 0);
}

// Replies of every field type, recorded once and replayed into fresh
// clients with the same key, split at every byte boundary.
TEST_F(MsgPeerTest, EveryFieldTypeResumesAtEveryByteBoundary) {
  Wire wire;
  Side server;
  u8 seed[20] = {9, 8, 7};
  MsgPeer* peer = MsgPeerCreate(CHANNEL, Wire::ToClient, &wire, PeerHandler, &server);
  const std::vector<u8> key = KeyRecord(seed);
  ASSERT_EQ(MsgPeerReceive(peer, key.data(), static_cast<u32>(key.size())), 1);
  const std::vector<u8> seedRecord = wire.toClient;
  wire.toClient.clear();
  for (u32 n = 0; n < 3; ++n) {
    const TestAllFields m = TestMakeAllFields(SERVER_ID, n);
    MsgPeerSend(peer, sizeof(m), &m);
  }
  MsgPeerFlush(peer);
  const std::vector<u8> stream = wire.toClient;
  MsgPeerDestroy(peer);

  u32 blockBytes = 0;
  const u8* block = MsgGetKeyBlock(&blockBytes);
  for (size_t split = 0; split <= stream.size(); ++split) {
    Side client;
    MsgConn* mc = MsgConnCreate(nullptr, CHANNEL, NotifyOk, blockBytes, block, 20, seed);
    ASSERT_EQ(MsgConnReceive(mc, seedRecord.data(), static_cast<u32>(seedRecord.size()), &client),
              1);
    ASSERT_EQ(MsgConnReceive(mc, stream.data(), static_cast<u32>(split), &client), 1);
    ASSERT_EQ(
        MsgConnReceive(mc, stream.data() + split, static_cast<u32>(stream.size() - split), &client),
        1);
    EXPECT_EQ(client.received, 3u) << "split at " << split;
    EXPECT_EQ(client.mismatches, 0u) << "split at " << split;
    MsgConnDestroy(mc, 0, 0);
  }
}

TEST_F(MsgPeerTest, PeerRejectsMalformedInput) {
  struct Case {
    const char* name;
    std::vector<u8> bytes;
  };
  // Public values whose shared value anyone can tell.
  u32 blockBytes = 0;
  const u8* block = MsgGetKeyBlock(&blockBytes);
  std::vector<u8> prime = {MSGCONN_RECORD_KEY, 2 + MSG_KEY_NUMBER_BYTES};
  prime.insert(prime.end(), block + 8, block + 8 + MSG_KEY_NUMBER_BYTES);
  std::vector<u8> primeLessOne = prime;
  primeLessOne[2] &= 0xFE;
  const Case cases[] = {
      {"first record not a key", {MSGCONN_RECORD_SEED, 22}},
      {"key record too long", {MSGCONN_RECORD_KEY, 67}},
      {"key record too short", {MSGCONN_RECORD_KEY, 1}},
      {"empty public value", {MSGCONN_RECORD_KEY, 2}},
      {"public value 0", {MSGCONN_RECORD_KEY, 3, 0}},
      {"public value 1", {MSGCONN_RECORD_KEY, 3, 1}},
      {"public value p - 1", primeLessOne},
      {"public value p", prime},
  };
  Wire wire;
  Side server;
  for (const Case& c : cases) {
    MsgPeer* peer = MsgPeerCreate(CHANNEL, Wire::ToClient, &wire, PeerHandler, &server);
    std::vector<u8> bytes = c.bytes;
    bytes.resize(std::max<size_t>(bytes.size(), bytes[1]), 0);
    EXPECT_EQ(MsgPeerReceive(peer, bytes.data(), static_cast<u32>(bytes.size())), 0) << c.name;
    EXPECT_EQ(MsgPeerReceive(peer, bytes.data(), 1), 0) << c.name;
    MsgPeerDestroy(peer);
  }
  EXPECT_EQ(MsgPeerCreate(CHANNEL + 100, Wire::ToClient, &wire, PeerHandler, &server), nullptr);
}

TEST_F(MsgPeerTest, ClientMessagesNeedTheClientBit) {
  Wire wire;
  Side server;
  u8 seed[20] = {3};
  MsgPeer* peer = MsgPeerCreate(CHANNEL, Wire::ToClient, &wire, PeerHandler, &server);
  const std::vector<u8> key = KeyRecord(seed);
  ASSERT_EQ(MsgPeerReceive(peer, key.data(), static_cast<u32>(key.size())), 1);
  // Derive the client's cipher the way the client does.
  u32 blockBytes = 0;
  const u8* block = MsgGetKeyBlock(&blockBytes);
  u8 shared[64], pub[64];
  u32 sharedBytes, pubBytes;
  MsgKeyExchange(blockBytes, block, 20, seed, shared, &sharedBytes, pub, &pubBytes);
  u8 connKey[20];
  MsgMakeConnKey(shared, sharedBytes, wire.toClient.data() + 2, connKey);
  MsgCipher cipher;
  MsgCipherInit(&cipher, 20, connKey);
  const u8 plain[] = {CLIENT_ID, 0x00};  // no client bit
  u8 sealed[2];
  MsgCipherProcess(&cipher, 2, plain, sealed);
  EXPECT_EQ(MsgPeerReceive(peer, sealed, 2), 0);
  MsgPeerDestroy(peer);
}

TEST_F(MsgPeerTest, RefusalReachesTheClient) {
  Wire wire;
  Side server;
  MsgPeer* peer = MsgPeerCreate(CHANNEL, Wire::ToClient, &wire, PeerHandler, &server);
  MsgPeerRefuse(peer, 77);
  std::vector<u32> codes;
  u32 blockBytes = 0;
  const u8* block = MsgGetKeyBlock(&blockBytes);
  u8 seed[20] = {};
  MsgConn* mc = MsgConnCreate(
      nullptr, CHANNEL,
      [](void* param, u32 code) {
        static_cast<std::vector<u32>*>(param)->push_back(code);
        return 1;
      },
      blockBytes, block, 20, seed);
  EXPECT_EQ(
      MsgConnReceive(mc, wire.toClient.data(), static_cast<u32>(wire.toClient.size()), &codes), 0);
  EXPECT_EQ(codes, std::vector<u32>({77}));
  MsgConnDestroy(mc, 0, 0);
  MsgPeerDestroy(peer);
}

// A client on the OS socket layer against the loopback listener.
struct LoopClient {
  Side side;
  TestSignal signal;
  CSocket* socket = nullptr;
  bool done = false;
  bool failed = false;
  bool disconnected = false;
};
LoopClient* s_loop = nullptr;

int LoopNotify(void* param, u32 code) {
  Side* side = static_cast<Side*>(param);
  if (code)
    return 0;
  // Key exchange done: send every message, the queue-less way.
  for (u32 n = 0; n < MESSAGES; ++n) {
    const TestAllFields m = TestMakeAllFields(CLIENT_ID, n);
    MsgConnSend(side->mc, sizeof(m), &m);
  }
  MsgConnFlush(side->mc);
  return 1;
}

bool LoopSocket(CSocket* socket, unsigned code, void* record, u32*) {
  LoopClient* loop = s_loop;
  switch (code) {
    case SOCKET_NOTIFY_CONNECTED: {
      u32 blockBytes = 0;
      const u8* block = MsgGetKeyBlock(&blockBytes);
      loop->socket = socket;
      loop->side.mc = MsgConnCreate(socket, CHANNEL, LoopNotify, blockBytes, block, 0, nullptr);
      return loop->side.mc != nullptr;
    }
    case SOCKET_NOTIFY_DATA: {
      auto* r = static_cast<SocketDataRecord*>(record);
      r->bytesConsumed = r->byteCount;
      const int ok = MsgConnReceive(loop->side.mc, r->bytes, r->byteCount, &loop->side);
      loop->signal.Update([&] {
        loop->failed |= !ok;
        loop->done = loop->side.received == MESSAGES;
      });
      return ok != 0;
    }
    case SOCKET_NOTIFY_DISCONNECTED:
      loop->signal.Update([&] { loop->disconnected = true; });
      return true;
    default:
      loop->signal.Update([&] { loop->failed = true; });
      return true;
  }
}

TEST_F(MsgPeerTest, LoopbackExchangeOfEveryFieldType) {
  NetUseMemoryNetwork(false);
  Side server;
  CMsgPeerListener listener(0, [&server](MsgWriteProc write, void* ctx) {
    server.peer = MsgPeerCreate(CHANNEL, write, ctx, PeerHandler, &server);
    return server.peer;
  });
  LoopClient loop;
  s_loop = &loop;
  SockAddr addr;
  AddrFromIpv4(&addr, 0x7F000001, listener.Port());
  u32 id = 0;
  SocketConnect(&id, &addr, LoopSocket, 1, nullptr, 0, 0, 0);
  EXPECT_TRUE(loop.signal.WaitFor([&] { return loop.done || loop.failed; }));
  EXPECT_FALSE(loop.failed);
  EXPECT_EQ(server.received, MESSAGES);
  EXPECT_EQ(server.mismatches, 0u);
  EXPECT_EQ(loop.side.received, MESSAGES);
  EXPECT_EQ(loop.side.mismatches, 0u);
  // The owner frees its socket once the disconnection has been reported.
  if (loop.socket) {
    SocketDisconnect(loop.socket, true);
    EXPECT_TRUE(loop.signal.WaitFor([&] { return loop.disconnected; }));
  }
  if (loop.side.mc)
    MsgConnDestroy(loop.side.mc, loop.disconnected, 0);
  SocketShutdown(SYS_INFINITE);
  s_loop = nullptr;
}

}  // namespace
