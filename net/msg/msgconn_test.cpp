#include "net/msg/msgconn.h"

#include <cmath>
#include <string>
#include <vector>

#include "base/os/exe/simclock_testutil.h"
#include "base/os/exe/time.h"
#include "base/rtl/log.h"
#include "net/msg/msg_testutil.h"
#include "platform/sys/clock.h"
#include "tools/testing/qvtest.h"

namespace {

constexpr u32 CHANNEL = 60;

// Everything the dispatch and notify procedures saw.
struct Seen {
  std::vector<std::vector<u8>> msgs;  // struct images, by their description size
  std::vector<u32> notes;
  int dispatchResult = 1;
  int notifyResult = 1;
};

const u32 RECV_INT[] = {10, 0x404};
const u32 RECV_EMPTY[] = {11};
const u32 RECV_STR[] = {12, 0x417, 0x104};  // string of 4 units, 1-byte int
const u32 RECV_VAR[] = {13, 0x31b, 0x06};   // count of up to 3 u16, block
const u32 RECV_ITEMS[] = {14, 0x404, 0x30c, 0x204, 0x0205};
const u32 RECV_DW[] = {15, 0x003, 0x002};
std::vector<u32> s_recvAll = TestDesc(16, TEST_ALL_FIELDS, std::size(TEST_ALL_FIELDS));

const u32 SEND_EMPTY[] = {2};
const u32 SEND_INT[] = {9, 0x404};
const u32 SEND_STR[] = {1, 0x2017, 0x104};
const u32 SEND_VAR[] = {3, 0x31b, 0x06};
const u32 SEND_ITEMS[] = {4, 0x404, 0x30c, 0x204, 0x0205};
std::vector<u32> s_sendAll = TestDesc(5, TEST_ALL_FIELDS, std::size(TEST_ALL_FIELDS));
const u32 SEND_BIG[] = {6, 0x1f405, 0x1f405, 0x1f405, 0x1f405};  // 4 x 500 bytes

int Record(const void* msg, void* param) {
  Seen* seen = static_cast<Seen*>(param);
  u32 id;
  std::memcpy(&id, msg, 4);
  const u32* cmds = id == 16 ? s_recvAll.data() : nullptr;
  u32 count = static_cast<u32>(s_recvAll.size());
  const u32* table[] = {RECV_INT, RECV_EMPTY, RECV_STR, RECV_VAR, RECV_ITEMS, RECV_DW};
  const u32 counts[] = {2, 1, 3, 3, 5, 3};
  if (id >= 10 && id <= 15) {
    cmds = table[id - 10];
    count = counts[id - 10];
  }
  const u32 bytes = MsgDescGetBytes(cmds, count, 4096);
  const u8* p = static_cast<const u8*>(msg);
  seen->msgs.emplace_back(p, p + bytes);
  return seen->dispatchResult;
}

int Notify(void* param, u32 code) {
  Seen* seen = static_cast<Seen*>(param);
  seen->notes.push_back(code);
  return seen->notifyResult;
}

std::vector<u8> Bytes(std::initializer_list<int> list) {
  std::vector<u8> v;
  for (int b : list)
    v.push_back(static_cast<u8>(b));
  return v;
}

class MsgConnTest : public SimClockTest {
 protected:
  static void SetUpTestSuite() {
    static const MsgRecvRow recv[] = {
        {RECV_INT, 2, Record},
        {RECV_EMPTY, 1, Record},
        {RECV_STR, 3, Record},
        {RECV_VAR, 3, Record},
        {RECV_ITEMS, 5, Record},
        {RECV_DW, 3, Record},
        {s_recvAll.data(), static_cast<u32>(s_recvAll.size()), Record},
    };
    static const MsgSendRow send[] = {
        {SEND_EMPTY, 1}, {SEND_INT, 2},   {SEND_STR, 3},
        {SEND_VAR, 3},   {SEND_ITEMS, 5}, {s_sendAll.data(), static_cast<u32>(s_sendAll.size())},
        {SEND_BIG, 5},
    };
    MsgChannelRegister(CHANNEL, 0, send, std::size(send), recv, std::size(recv));
  }
  static void TearDownTestSuite() { MsgChannelUnregister(CHANNEL, 0); }

  void TearDown() override {
    for (MsgConn* mc : m_conns)
      MsgConnDestroy(mc, 0, 0);
    SimClockTest::TearDown();
  }

  MsgConn* Create(u8 seedByte = 1) {
    u8 seed[20];
    std::memset(seed, seedByte, sizeof(seed));
    u32 blockBytes = 0;
    const u8* block = MsgGetKeyBlock(&blockBytes);
    MsgConn* mc = MsgConnCreate(nullptr, CHANNEL, Notify, blockBytes, block, 20, seed);
    m_conns.push_back(mc);
    return mc;
  }

  // The seed record with a fixed server seed.
  static std::vector<u8> SeedRecord() {
    std::vector<u8> r = {MSGCONN_RECORD_SEED, 22};
    for (u8 i = 0; i < 20; ++i)
      r.push_back(static_cast<u8>(0xA0 + i));
    return r;
  }

  // A connection past its key exchange, with a copy of the server's send
  // cipher (the same state the client's receive cipher starts from).
  MsgConn* Encrypted(MsgCipher* serverSend) {
    MsgConn* mc = Create();
    const std::vector<u8> seed = SeedRecord();
    EXPECT_EQ(MsgConnReceive(mc, seed.data(), static_cast<u32>(seed.size()), &m_seen), 1);
    EXPECT_EQ(mc->mode, MSGCONN_MODE_ENCRYPTED);
    *serverSend = mc->recvCipher;
    return mc;
  }

  static std::vector<u8> Encipher(MsgCipher* cipher, const std::vector<u8>& plain) {
    std::vector<u8> out(plain.size());
    MsgCipherProcess(cipher, static_cast<u32>(plain.size()), plain.data(), out.data());
    return out;
  }

  static std::vector<u8> SendBuffer(const MsgConn* mc) {
    return std::vector<u8>(mc->send.data, mc->send.data + mc->send.used);
  }

  Seen m_seen;
  std::vector<MsgConn*> m_conns;
};

TEST_F(MsgConnTest, EncodesTheDocumentedBytes) {
  MsgCipher server;
  MsgConn* mc = Encrypted(&server);
  const u32 empty[] = {2};
  MsgConnSend(mc, 4, empty);
  EXPECT_EQ(SendBuffer(mc), Bytes({0x02, 0x80}));
  mc->send.used = 0;

  const u32 intMsg[] = {9, 258};
  MsgConnSend(mc, sizeof(intMsg), intMsg);
  EXPECT_EQ(SendBuffer(mc), Bytes({0x09, 0x80, 0x02, 0x01, 0x00, 0x00}));
  mc->send.used = 0;

  struct {
    u32 id = 1;
    char16_t s[32] = u"ab";
    u32 v = 0x1FF;
  } strMsg;
  MsgConnSend(mc, sizeof(strMsg), &strMsg);
  EXPECT_EQ(SendBuffer(mc), Bytes({0x01, 0x80, 0x02, 0x00, 0x61, 0x00, 0x62, 0x00, 0xFF}));
  mc->send.used = 0;

  const unsigned_ptr args[] = {1, reinterpret_cast<unsigned_ptr>(u"ab"), 0x1FF};
  MsgConnSendArgs(mc, args, 3);
  EXPECT_EQ(SendBuffer(mc), Bytes({0x01, 0x80, 0x02, 0x00, 0x61, 0x00, 0x62, 0x00, 0xFF}));
  mc->send.used = 0;

  // Count of 2 of at most 3 u16 units, then a struct array of 2 of 3 items.
  struct {
    u32 id = 3, count = 2;
    u16 units[3] = {0x1122, 0x3344, 0x5566};
  } varMsg;
  MsgConnSend(mc, 4 + 4 + 6, &varMsg);
  EXPECT_EQ(SendBuffer(mc), Bytes({0x03, 0x80, 0x02, 0x00, 0x22, 0x11, 0x44, 0x33}));
  mc->send.used = 0;

  const std::vector<u8> items =
      Bytes({4, 0,    0,    0,    7,    0, 0, 0,    2,    0, 0, 0, 0xBB, 0xAA, 0,
             0, 0x44, 0x33, 0xDD, 0xCC, 0, 0, 0x88, 0x77, 0, 0, 0, 0,    0,    0});
  const std::vector<u8> itemWire =
      Bytes({0x04, 0x80, 7, 0, 0, 0, 2, 0xBB, 0xAA, 0x44, 0x33, 0xDD, 0xCC, 0x88, 0x77});
  MsgConnSend(mc, static_cast<u32>(items.size()), items.data());
  EXPECT_EQ(SendBuffer(mc), itemWire);
  mc->send.used = 0;
  const u8 block1[] = {0x44, 0x33};
  const u8 block2[] = {0x88, 0x77};
  const unsigned_ptr itemArgs[] = {4,
                                   7,
                                   2,
                                   0xAABB,
                                   reinterpret_cast<unsigned_ptr>(block1),
                                   0xCCDD,
                                   reinterpret_cast<unsigned_ptr>(block2)};
  MsgConnSendArgs(mc, itemArgs, 7);
  EXPECT_EQ(SendBuffer(mc), itemWire);
  mc->send.used = 0;
  const unsigned_ptr noItems[] = {4, 7, 0};
  MsgConnSendArgs(mc, noItems, 3);
  EXPECT_EQ(SendBuffer(mc), Bytes({0x04, 0x80, 7, 0, 0, 0, 0}));
}

TEST_F(MsgConnTest, SendErrorsAreProgrammingErrors) {
  MsgCipher server;
  MsgConn* mc = Encrypted(&server);
  const u32 intMsg[] = {9, 258, 0};
  EXPECT_ASSERT(MsgConnSend(mc, sizeof(intMsg), intMsg), "MsgDefErr: 9");
  EXPECT_ASSERT(MsgConnSend(mc, 6, intMsg), "MsgDefErr: 9");
  struct {
    u32 id = 1;
    char16_t s[32];
    u32 v = 0;
  } full;
  for (char16_t& c : full.s)
    c = u'x';
  full.s[31] = 0;  // 31 units need the 32nd for the terminator: fine
  mc->send.used = 0;
  MsgConnSend(mc, sizeof(full), &full);
  full.s[31] = u'x';
  full.v = 0;  // a string of 32 units without terminator reads on into v (0)
  EXPECT_ASSERT(MsgConnSend(mc, sizeof(full), &full), "strLen < MSG_FIELD_COUNT_GET(*cmd)");
  const u32 tooMany[] = {3, 4, 0, 0};
  EXPECT_ASSERT(MsgConnSend(mc, 14, tooMany), "varBytes <= maxVarBytes");
  const unsigned_ptr args[] = {9};
  EXPECT_ASSERT(MsgConnSendArgs(mc, args, 1), "MsgDefErr: 9");
  const u32 unknown[] = {8};
  EXPECT_ASSERT(MsgConnSend(mc, 4, unknown), "sendMsg->count");
}

TEST_F(MsgConnTest, SendsBeforeTheKeyExchangeAreDropped) {
  MsgConn* mc = Create();
  const u32 intMsg[] = {9, 258};
  MsgConnSend(mc, sizeof(intMsg), intMsg);
  const unsigned_ptr args[] = {9, 1};
  MsgConnSendArgs(mc, args, 2);
  EXPECT_EQ(mc->send.used, 0u);
}

TEST_F(MsgConnTest, FullBufferLeavesAtOnce) {
  MsgCipher server;
  MsgConn* mc = Encrypted(&server);
  std::vector<u8> written;
  mc->send.write = [](void* ctx, const u8* data, u32 bytes) {
    static_cast<std::vector<u8>*>(ctx)->insert(static_cast<std::vector<u8>*>(ctx)->end(), data,
                                               data + bytes);
  };
  mc->send.ctx = &written;
  std::vector<u8> big(4 + 2000, 0x5A);
  big[0] = 6;
  big[1] = big[2] = big[3] = 0;
  MsgConnSend(mc, 2004, big.data());  // 2002 bytes on the wire
  EXPECT_EQ(written.size(), MSG_SEND_BUFFER_BYTES);
  EXPECT_EQ(mc->send.used, 2002 - MSG_SEND_BUFFER_BYTES);
  MsgConnFlush(mc);
  ASSERT_EQ(written.size(), 2002u);
  // The client's send cipher starts where the server's receive cipher does.
  MsgCipher serverRecv = server;
  std::vector<u8> plain(written.size());
  MsgCipherProcess(&serverRecv, 2002, written.data(), plain.data());
  EXPECT_EQ(plain[0], 6);
  EXPECT_EQ(plain[1], 0x80);
  EXPECT_EQ(plain[2001], 0x5A);
}

TEST_F(MsgConnTest, DecodesTheDocumentedBytes) {
  MsgCipher server;
  MsgConn* mc = Encrypted(&server);
  const std::vector<u8> wire = Encipher(&server, Bytes({0x0A, 0x00, 0x02, 0x01, 0x00, 0x00}));
  EXPECT_EQ(MsgConnReceive(mc, wire.data(), 6, &m_seen), 1);
  ASSERT_EQ(m_seen.msgs.size(), 1u);
  EXPECT_EQ(m_seen.msgs[0], Bytes({10, 0, 0, 0, 0x02, 0x01, 0, 0}));
}

TEST_F(MsgConnTest, DecodesFieldsAndEdgeCases) {
  struct Case {
    const char* name;
    std::vector<u8> plain;
    std::vector<u8> image;  // the struct bytes the message must produce
  };
  const Case cases[] = {
      {"no fields", {11, 0}, {11, 0, 0, 0}},
      {"empty string", {12, 0, 0, 0, 7}, {12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0}},
      {"string of 3",
       {12, 0, 3, 0, 'a', 0, 'b', 0, 'c', 0, 9},
       {12, 0, 0, 0, 'a', 0, 'b', 0, 'c', 0, 0, 0, 9, 0, 0, 0}},
      {"count and block", {13, 0, 2, 0, 1, 2, 3, 4}, {13, 0, 0, 0, 2, 0, 0, 0, 1, 2, 3, 4, 0, 0}},
      {"no items", {14, 0, 5, 0, 0, 0, 0}, {14, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                            0,  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"two items, the third untouched",
       {14, 0, 5, 0, 0, 0, 2, 1, 2, 3, 4, 5, 6, 7, 8},
       {14, 0, 0, 0, 5, 0, 0, 0, 2, 0, 0, 0, 1, 2, 0, 0, 3, 4, 5, 6, 0, 0, 7, 8, 0, 0, 0, 0, 0, 0}},
      {"dwords",
       {15, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 5, 0, 0, 0},
       {15, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 5, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    m_seen.msgs.clear();
    MsgCipher server;
    MsgConn* mc = Encrypted(&server);
    std::memset(mc->recvStruct, 0, mc->parser.structBytes);
    const std::vector<u8> wire = Encipher(&server, c.plain);
    EXPECT_EQ(MsgConnReceive(mc, wire.data(), static_cast<u32>(wire.size()), &m_seen), 1) << c.name;
    ASSERT_EQ(m_seen.msgs.size(), 1u) << c.name;
    EXPECT_EQ(m_seen.msgs[0], c.image) << c.name;
  }
}

// Every split of a stream of messages into blocks decodes the same messages.
TEST_F(MsgConnTest, ParserResumesAtEveryByteBoundary) {
  std::vector<u8> plain = {0x0A, 0x00, 0x02, 0x01, 0x00, 0x00, 11, 0, 12, 0, 2, 0, 'h', 0,  'i',
                           0,    5,    14,   0,    9,    0,    0,  0, 1,  7, 7, 8, 8,   15, 0};
  for (int k = 0; k < 20; ++k)
    plain.push_back(static_cast<u8>(k));
  plain.insert(plain.end(), {13, 0, 3, 0, 1, 2, 3, 4, 5, 6});
  std::vector<std::vector<u8>> whole;
  {
    MsgCipher server;
    MsgConn* mc = Encrypted(&server);
    const std::vector<u8> wire = Encipher(&server, plain);
    ASSERT_EQ(MsgConnReceive(mc, wire.data(), static_cast<u32>(wire.size()), &m_seen), 1);
    whole = m_seen.msgs;
    ASSERT_EQ(whole.size(), 6u);
  }
  for (size_t split = 1; split < plain.size(); ++split) {
    m_seen.msgs.clear();
    MsgCipher server;
    MsgConn* mc = Encrypted(&server);
    const std::vector<u8> wire = Encipher(&server, plain);
    ASSERT_EQ(MsgConnReceive(mc, wire.data(), static_cast<u32>(split), &m_seen), 1);
    ASSERT_EQ(
        MsgConnReceive(mc, wire.data() + split, static_cast<u32>(wire.size() - split), &m_seen), 1);
    EXPECT_EQ(m_seen.msgs, whole) << "split at " << split;
  }
  m_seen.msgs.clear();
  MsgCipher server;
  MsgConn* mc = Encrypted(&server);
  const std::vector<u8> wire = Encipher(&server, plain);
  for (u8 b : wire)
    ASSERT_EQ(MsgConnReceive(mc, &b, 1, &m_seen), 1);
  EXPECT_EQ(m_seen.msgs, whole);
}

TEST_F(MsgConnTest, MalformedMessagesFailTheConnection) {
  struct Case {
    const char* name;
    std::vector<u8> plain;
    int dispatchResult;
    size_t dispatched;
  };
  const Case cases[] = {
      {"unknown id", {0x63, 0x00}, 1, 0},
      {"id beyond the table", {0xFF, 0x7F}, 1, 0},
      {"client id bit", {0x0A, 0x80, 0, 0, 0, 0}, 1, 0},
      {"string count equal to its capacity", {12, 0, 4, 0}, 1, 0},
      {"count above its maximum", {13, 0, 4, 0}, 1, 0},
      {"item count above its maximum", {14, 0, 0, 0, 0, 0, 4}, 1, 0},
      {"refused by its handler", {11, 0, 11, 0}, 0, 1},
      {"good message, then an unknown id", {11, 0, 0x63, 0x00}, 1, 1},
  };
  LogQueue* log = LogQueueCreate(0);
  for (const Case& c : cases) {
    m_seen.msgs.clear();
    m_seen.dispatchResult = c.dispatchResult;
    MsgCipher server;
    MsgConn* mc = Encrypted(&server);
    const std::vector<u8> wire = Encipher(&server, c.plain);
    EXPECT_EQ(MsgConnReceive(mc, wire.data(), static_cast<u32>(wire.size()), &m_seen), 0) << c.name;
    EXPECT_EQ(m_seen.msgs.size(), c.dispatched) << c.name;
    EXPECT_EQ(mc->receiving, 0u) << c.name;
    // The reason is logged.
    u32 severity = 0;
    std::u16string logged;
    while (const char16_t* line = LogQueueGet(log, &severity))
      logged += line;
    EXPECT_NE(logged.find(u"rejected"), std::u16string::npos) << c.name;
    // Refused for good, without touching the cipher.
    const MsgCipher before = mc->recvCipher;
    const std::vector<u8> more = Encipher(&server, {11, 0});
    EXPECT_EQ(MsgConnReceive(mc, more.data(), 2, &m_seen), 0) << c.name;
    EXPECT_EQ(std::memcmp(&before, &mc->recvCipher, sizeof(before)), 0) << c.name;
  }
  LogQueueDestroy(log);
}

// Random input never crashes or asserts: every block is either decoded or
// refused.
TEST_F(MsgConnTest, RandomInputIsDecodedOrRefused) {
  u32 x = 0x2545F491;
  auto next = [&x] {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
  };
  u32 refused = 0;
  for (int round = 0; round < 300; ++round) {
    MsgCipher server;
    MsgConn* mc = Encrypted(&server);
    std::vector<u8> plain(1 + next() % 200);
    for (u8& b : plain)
      b = static_cast<u8>(next());
    // Mostly known ids, so that field decoding is exercised too.
    if (round % 2) {
      plain[0] = static_cast<u8>(10 + next() % 7);
      if (plain.size() > 1)
        plain[1] = 0;
    }
    const std::vector<u8> wire = Encipher(&server, plain);
    refused += MsgConnReceive(mc, wire.data(), static_cast<u32>(wire.size()), &m_seen) == 0;
    MsgConnDestroy(mc, 0, 0);
    m_conns.pop_back();
  }
  EXPECT_GT(refused, 0u);
}

TEST_F(MsgConnTest, KeyExchangeRecords) {
  struct Case {
    const char* name;
    std::vector<u8> block;
    int result;
    std::vector<u32> notes;
  };
  std::vector<u8> seedShort = SeedRecord();
  seedShort[1] = 21;
  seedShort.pop_back();
  const Case cases[] = {
      {"one byte", {1}, 0, {}},
      {"part of a seed record", {1, 22, 0, 0}, 0, {}},
      {"seed record of another length", seedShort, 0, {}},
      {"type above 2", {3, 2}, 0, {}},
      {"key record from the server", {0, 2}, 0, {}},
      {"zero length", {1, 0}, 0, {}},
      {"error record of length 5", {2, 5, 1, 0, 0}, 0, {}},
      {"error record of length 6", {2, 6, 0x39, 0x30, 0, 0}, 0, {12345}},
      {"seed record", SeedRecord(), 1, {0}},
  };
  for (const Case& c : cases) {
    m_seen.notes.clear();
    MsgConn* mc = Create();
    EXPECT_EQ(MsgConnReceive(mc, c.block.data(), static_cast<u32>(c.block.size()), &m_seen),
              c.result)
        << c.name;
    EXPECT_EQ(m_seen.notes, c.notes) << c.name;
  }
  // A notify procedure that refuses the completed exchange fails it.
  m_seen.notifyResult = 0;
  const std::vector<u8> seed = SeedRecord();
  EXPECT_EQ(MsgConnReceive(Create(), seed.data(), 22, &m_seen), 0);
}

TEST_F(MsgConnTest, SeedRecordFollowedByMessagesInOneBlock) {
  MsgConn* probe = Create();
  std::vector<u8> seed = SeedRecord();
  ASSERT_EQ(MsgConnReceive(probe, seed.data(), 22, &m_seen), 1);
  MsgCipher server = probe->recvCipher;
  // A second seed record after the exchange is just message bytes.
  std::vector<u8> block = seed;
  const std::vector<u8> msgs = Encipher(&server, {11, 0, 10, 0, 1, 0, 0, 0});
  block.insert(block.end(), msgs.begin(), msgs.end());
  m_seen.msgs.clear();
  MsgConn* mc = Create();
  EXPECT_EQ(MsgConnReceive(mc, block.data(), static_cast<u32>(block.size()), &m_seen), 1);
  EXPECT_EQ(m_seen.msgs.size(), 2u);

  // Another seed record now is deciphered as message bytes: no notify, no
  // new key, and the cipher moves on by its 22 bytes.
  MsgCipher expected = mc->recvCipher;
  u8 scratch[22];
  MsgCipherProcess(&expected, 22, seed.data(), scratch);
  MsgConnReceive(mc, seed.data(), 22, &m_seen);
  EXPECT_EQ(mc->mode, MSGCONN_MODE_ENCRYPTED);
  EXPECT_EQ(std::memcmp(&expected, &mc->recvCipher, sizeof(expected)), 0);
  EXPECT_EQ(m_seen.notes, std::vector<u32>({0, 0}));
}

TEST_F(MsgConnTest, SameSeedSameKeys) {
  MsgConn* a = Create(7);
  MsgConn* b = Create(7);
  MsgConn* c = Create(8);
  EXPECT_EQ(std::memcmp(a->keyMaterial, b->keyMaterial, 20), 0);
  EXPECT_NE(std::memcmp(a->keyMaterial, c->keyMaterial, 20), 0);
  u32 blockBytes = 0;
  const u8* block = MsgGetKeyBlock(&blockBytes);
  u8 seed[20];
  std::memset(seed, 7, 20);
  u8 shared1[64], public1[64], shared2[64], public2[64];
  u32 s1, p1, s2, p2;
  MsgKeyExchange(blockBytes, block, 20, seed, shared1, &s1, public1, &p1);
  MsgKeyExchange(blockBytes, block, 20, seed, shared2, &s2, public2, &p2);
  EXPECT_EQ(p1, p2);
  EXPECT_EQ(std::memcmp(public1, public2, p1), 0);
  EXPECT_GT(p1, 32u);
  std::vector<u8> bad(block, block + blockBytes);
  bad[0] = 2;  // version
  MsgKeyExchange(blockBytes, bad.data(), 20, seed, shared1, &s1, public1, &p1);
  EXPECT_EQ(s1, 0u);
  EXPECT_EQ(p1, 0u);
  MsgKeyExchange(100, block, 20, seed, shared1, &s1, public1, &p1);
  EXPECT_EQ(p1, 0u);
}

TEST(MsgCipher, StreamAndKeySchedule) {
  MsgCipher a, b;
  const u8 key[20] = {1, 2, 3};
  MsgCipherInit(&a, 3, key);
  MsgCipherInit(&b, 20, key);  // zero bytes beyond the key are the same key
  EXPECT_EQ(std::memcmp(&a, &b, sizeof(a)), 0);
  // Enciphering in pieces equals enciphering at once, and deciphers back.
  u8 text[100], once[100], pieces[100], back[100];
  for (u8 i = 0; i < 100; ++i)
    text[i] = i;
  MsgCipher x = a, y = a, z = a;
  MsgCipherProcess(&x, 100, text, once);
  MsgCipherProcess(&y, 37, text, pieces);
  MsgCipherProcess(&y, 63, text + 37, pieces + 37);
  EXPECT_EQ(std::memcmp(once, pieces, 100), 0);
  MsgCipherProcess(&z, 100, once, back);
  EXPECT_EQ(std::memcmp(back, text, 100), 0);
  // The key mix is part of the key: other constants give another stream.
  MsgCipherMix mix = MsgCipherGetMix();
  mix.k[0] ^= 1;
  MsgCipherSetMix(&mix);
  MsgCipher c;
  MsgCipherInit(&c, 3, key);
  MsgCipherSetMix(nullptr);
  EXPECT_NE(std::memcmp(&a, &c, sizeof(a)), 0);
  EXPECT_ASSERT(MsgCipherInit(&c, 21, key), "init");
}

TEST_F(MsgConnTest, QueueFlushesOncePerInterval) {
  MsgQueue* q = MsgQueueCreate(16);
  EXPECT_TRUE(std::isinf(MsgQueueGetSecondsUntilFlush(q)));
  MsgCipher server;
  MsgConn* mc = Encrypted(&server);
  u32 writes = 0;
  mc->send.write = [](void* ctx, const u8*, u32) { ++*static_cast<u32*>(ctx); };
  mc->send.ctx = &writes;
  MsgConnSetQueue(mc, q);
  const u32 msg[] = {9, 1};
  MsgConnSend(mc, 8, msg);
  EXPECT_LE(MsgQueueGetSecondsUntilFlush(q), 0.0f);  // first flush due at once
  MsgQueueFlush(q);
  EXPECT_EQ(writes, 1u);
  EXPECT_TRUE(std::isinf(MsgQueueGetSecondsUntilFlush(q)));
  MsgQueueFlush(q);  // nothing queued: nothing written
  EXPECT_EQ(writes, 1u);
  MsgConnSend(mc, 8, msg);
  MsgConnSend(mc, 8, msg);
  EXPECT_FLOAT_EQ(MsgQueueGetSecondsUntilFlush(q), 0.016f);
  SysClockAdvance(20);
  EXPECT_FLOAT_EQ(MsgQueueGetSecondsUntilFlush(q), -0.004f);
  MsgQueueFlush(q);
  EXPECT_EQ(writes, 2u);  // both messages in one write
  MsgConnSend(mc, 8, msg);
  MsgQueueDestroy(q);
  EXPECT_EQ(mc->queue, nullptr);
}

}  // namespace
