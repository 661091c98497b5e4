#include "net/filecli/fcconn.h"

#include <array>
#include <map>
#include <string>
#include <vector>

#include "base/rtl/log.h"
#include "tools/testing/qvtest.h"

namespace {

using Bytes = std::vector<u8>;

Bytes Packet(u8 seq, u8 type, const Bytes& body, u32 length = 0) {
  Bytes p(FC_HEADER_BYTES);
  FcPutHeader(p.data(), seq, type,
              length ? length : FC_HEADER_BYTES + static_cast<u32>(body.size()));
  p.insert(p.end(), body.begin(), body.end());
  return p;
}

Bytes Words(std::initializer_list<u32> words) {
  Bytes out;
  for (u32 w : words) {
    u8 b[4];
    BytePut32(b, w);
    out.insert(out.end(), b, b + 4);
  }
  return out;
}

Bytes Info(u32 dependency, u32 program, u32 replaced = 0) {
  Bytes body = Words({7, dependency, program, 0, 0, 0, replaced});
  return Packet(FC_INITIAL_SEQ, FC_TYPE_SERVER_INFO, body);
}

Bytes Header(u8 seq, u32 fileId, u32 size, u32 compressed, u32 crc = 0) {
  return Packet(seq, FC_TYPE_FILE_HEADER, Words({fileId, size, compressed, crc}));
}

Bytes Data(u8 seq, u32 bytes, u8 fill = 0x5A) {
  return Packet(seq, FC_TYPE_FILE_DATA, Bytes(bytes, fill));
}

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts)
    out.insert(out.end(), p.begin(), p.end());
  return out;
}

// A connection with recording callbacks.
struct CHarness {
  CHarness() : conn(Callbacks()) {}
  FcConnCallbacks Callbacks() {
    FcConnCallbacks cb;
    cb.user = this;
    cb.send = [](void* user, const void* data, u32 bytes) {
      auto* h = static_cast<CHarness*>(user);
      const u8* p = static_cast<const u8*>(data);
      h->sent.insert(h->sent.end(), p, p + bytes);
      return true;
    };
    cb.onInfo = [](void* user) { ++static_cast<CHarness*>(user)->infos; };
    cb.onFile = [](void* user, u32 fileId, u32, u32, std::vector<u8>* data) {
      auto* h = static_cast<CHarness*>(user);
      h->files[fileId] = *data;
      return h->known;
    };
    cb.onCancelReply = [](void* user, u32 fileId) {
      static_cast<CHarness*>(user)->cancelReply = fileId;
    };
    return cb;
  }
  // Connects and makes the connection current after the server info.
  void Ready() {
    conn.OnConnected(now);
    ASSERT_TRUE(Feed(Info(0x1000, 381372)));
    conn.SetCurrent(true, now);
  }
  bool Feed(const Bytes& bytes) {
    u32 consumed = 0;
    const bool ok = conn.OnData(bytes.data(), static_cast<u32>(bytes.size()), &consumed, now);
    lastConsumed = consumed;
    return ok;
  }
  // The packets sent so far as {seq, type, first body word}.
  std::vector<std::array<u32, 3>> SentPackets() const {
    std::vector<std::array<u32, 3>> out;
    for (size_t at = 0; at + 4 <= sent.size();) {
      const u32 length = FcGetLength(sent.data() + at);
      out.push_back({sent[at], sent[at + 1], length >= 8 ? ByteGet32(&sent[at + 4]) : 0});
      at += length;
    }
    return out;
  }

  CFcConnection conn;
  Bytes sent;
  u32 infos = 0;
  std::map<u32, Bytes> files;
  bool known = true;
  u32 cancelReply = 0;
  u32 now = 1000;
  u32 lastConsumed = 0;
};

TEST(FcConnection, ServerInfo) {
  struct Case {
    Bytes info;
    bool ok;
    u32 program;
  };
  const Case cases[] = {
      {Info(0x1001, 500), true, 500},
      {Info(0x1001, 500, 381372), true, 381372},
      {Packet(FC_INITIAL_SEQ, FC_TYPE_SERVER_INFO, Bytes(27, 0)), false, 0},  // 31 bytes
  };
  for (const Case& c : cases) {
    CHarness h;
    h.conn.OnConnected(h.now);
    EXPECT_EQ(h.Feed(c.info), c.ok);
    EXPECT_EQ(h.conn.IsReady(), c.ok);
    if (c.ok) {
      EXPECT_EQ(h.conn.ProgramFileId(), c.program);
      EXPECT_EQ(h.conn.DependencyFileId(), 0x1001u);
    }
  }
}

// Every misbehaviour of a server is a protocol fault, logged with its reason.
TEST(FcConnection, HostileServersAreDropped) {
  const u8 s = FC_INITIAL_SEQ;
  struct Case {
    const char* what;
    Bytes bytes;
    const char* logged;
  };
  const Case cases[] = {
      {"sequence + 2", Packet(s + 2, FC_TYPE_NOTICE, Bytes(4, 0)), "sequence"},
      {"length 3", Packet(s, FC_TYPE_NOTICE, Bytes(4, 0), 3), "length"},
      {"length 32773", Packet(s, FC_TYPE_NOTICE, Bytes(4, 0), 32773), "length"},
      {"data before a header", Data(s, 10), "before a file header"},
      {"second header", Join({Header(s, 9, 100, 50), Header(s, 10, 100, 50)}),
       "second file header"},
      {"size 0", Header(s, 9, 0, 50), "size out of range"},
      {"size too large", Header(s, 9, FC_FILE_SIZE_MAX + 1, 50), "size out of range"},
      {"data past the end", Join({Header(s, 9, 100, 10), Data(s, 11)}), "past the end"},
      {"empty data", Join({Header(s, 9, 100, 10), Data(s, 0)}), "past the end"},
      {"type 4", Packet(s, 4, {}), "unknown packet type"},
      {"type 16", Packet(s, 16, Bytes(8, 0)), "unknown packet type"},
      {"short cancel reply", Packet(s, FC_TYPE_CANCEL, {}), "short cancel"},
  };
  for (const Case& c : cases) {
    CHarness h;
    h.Ready();
    LogQueue* log = LogQueueCreate(0);
    EXPECT_FALSE(h.Feed(c.bytes)) << c.what;
    EXPECT_FALSE(h.conn.IsCurrent()) << c.what;
    u32 severity = 0;
    std::string lines;
    while (const char16_t* line = LogQueueGet(log, &severity))
      for (const char16_t* p = line; *p; ++p)
        lines.push_back(static_cast<char>(*p));
    LogQueueDestroy(log);
    EXPECT_NE(lines.find(c.logged), std::string::npos) << c.what << ": " << lines;
  }
}

TEST(FcConnection, FileMessagesOnlyFromTheCurrentServer) {
  const Bytes cases[] = {Header(FC_INITIAL_SEQ, 9, 10, 10), Data(FC_INITIAL_SEQ, 4),
                         Packet(FC_INITIAL_SEQ, FC_TYPE_KEEP_ALIVE_REPLY, {}),
                         Packet(FC_INITIAL_SEQ, FC_TYPE_CANCEL, Words({9}))};
  for (const Bytes& c : cases) {
    CHarness h;
    h.conn.OnConnected(h.now);
    ASSERT_TRUE(h.Feed(Info(1, 2)));
    EXPECT_FALSE(h.Feed(c)) << int{c[1]};
  }
}

TEST(FcConnection, FilesArriveWholeAndUnknownFilesAreFaults) {
  CHarness h;
  h.Ready();
  // The file's data split over packets and over arbitrary receive blocks.
  const Bytes stream = Join({Header(FC_INITIAL_SEQ, 77, 300, 25, 1234), Data(FC_INITIAL_SEQ, 10, 1),
                             Data(FC_INITIAL_SEQ, 15, 2)});
  Bytes pending;
  for (size_t at = 0; at < stream.size(); at += 7) {
    pending.insert(pending.end(), stream.begin() + at,
                   stream.begin() + std::min(at + 7, stream.size()));
    ASSERT_TRUE(h.Feed(pending));
    pending.erase(pending.begin(), pending.begin() + h.lastConsumed);
  }
  EXPECT_TRUE(pending.empty());
  ASSERT_EQ(h.files.count(77), 1u);
  Bytes expected(10, 1);
  expected.insert(expected.end(), 15, 2);
  EXPECT_EQ(h.files[77], expected);
  u32 received = 9, expectedBytes = 9;
  u64 total = 0;
  h.conn.GetProgress(&received, &expectedBytes, &total);
  EXPECT_EQ(received, 0u);
  EXPECT_EQ(total, 25u);
  // Not busy: the whole file is acknowledged at once.
  ASSERT_FALSE(h.SentPackets().empty());
  EXPECT_EQ(h.SentPackets().back()[1], FC_TYPE_ACK);
  EXPECT_EQ(h.SentPackets().back()[2], 25u);

  h.known = false;
  EXPECT_FALSE(h.Feed(Join({Header(FC_INITIAL_SEQ, 78, 5, 5), Data(FC_INITIAL_SEQ, 5)})));
}

TEST(FcConnection, LongPacketsAreCollectedWithTheirHeader) {
  for (const u32 payload : {FC_IN_PLACE_MAX - 4, FC_IN_PLACE_MAX - 3, FC_PACKET_MAX - 4}) {
    CHarness h;
    h.Ready();
    h.conn.SetBusy(true, h.now);
    ASSERT_TRUE(h.Feed(Header(FC_INITIAL_SEQ, 5, payload, payload)));
    const Bytes data = Data(FC_INITIAL_SEQ, payload, 0x33);
    // Half now, the rest later: a long packet is taken in part, a short one
    // waits whole in the socket's buffer.
    const Bytes first(data.begin(), data.begin() + data.size() / 2);
    ASSERT_TRUE(h.Feed(first));
    const bool inPlace = data.size() <= FC_IN_PLACE_MAX;
    EXPECT_EQ(h.lastConsumed, inPlace ? 0u : first.size()) << payload;
    const Bytes rest(data.begin() + (inPlace ? 0 : first.size()), data.end());
    ASSERT_TRUE(h.Feed(rest));
    EXPECT_EQ(h.files[5], Bytes(payload, 0x33)) << payload;
  }
}

// Cycle answers within the mode's threshold double the chunk after four in
// a row, slow ones halve it; mixed answers reset the count.
TEST(FcConnection, ChunkSizeFollowsTheAnswerTimes) {
  struct Case {
    const char* what;
    u32 mode;
    std::vector<u32> answerMs;  // time from each request to its first answer
    u32 chunk;
    std::vector<u32> announced;  // chunk sizes sent
  };
  const Case cases[] = {
      {"four fast", 0, {100, 100, 100, 100}, 32768, {32768}},
      {"eight fast stay at the top", 0, {1, 1, 1, 1, 1, 1, 1, 1}, 32768, {32768}},
      {"three fast then slow", 0, {1, 1, 1, 25000}, 16384, {}},
      {"between the thresholds", 0, {1, 1, 15000, 1, 1}, 16384, {}},
      {"four slow", 0, {20000, 20000, 20000, 20000}, 8192, {8192}},
      {"mode 1 slow stays at 512", 1, {1000, 1000, 1000, 1000}, 512, {512}},
  };
  for (const Case& c : cases) {
    CHarness h;
    h.Ready();
    h.conn.SetMode(c.mode);
    u8 seq = FC_INITIAL_SEQ;
    const FcRequestEntry entry = {9, 9};
    for (const u32 ms : c.answerMs) {
      h.conn.RequestFiles(&entry, 1, h.now);
      h.now += ms;
      ASSERT_TRUE(h.Feed(Packet(++seq, FC_TYPE_NOTICE, Bytes(4, 0)))) << c.what;
    }
    EXPECT_EQ(h.conn.Chunk(c.mode), c.chunk) << c.what;
    // The chunk messages carry {4, size}: read the size word.
    std::vector<u32> announced;
    for (size_t at = 0; at + 4 <= h.sent.size(); at += FcGetLength(&h.sent[at]))
      if (h.sent[at + 1] == FC_TYPE_SET_CHUNK)
        announced.push_back(ByteGet32(&h.sent[at + 8]));
    EXPECT_EQ(announced, c.announced) << c.what;
  }
}

TEST(FcConnection, AcknowledgementsEveryChunkWhileBusyAndWithRequests) {
  CHarness h;
  h.Ready();
  h.conn.SetBusy(true, h.now);
  const FcRequestEntry entries[2] = {{1, 1}, {2, 2}};
  h.conn.RequestFiles(entries, 2, h.now);
  const u8 seq = FC_INITIAL_SEQ + 1;
  ASSERT_TRUE(h.Feed(Header(seq, 1, 40000, 40000)));
  for (int i = 0; i < 4; ++i)
    ASSERT_TRUE(h.Feed(Data(seq, 8192)));
  ASSERT_TRUE(h.Feed(Data(seq, 40000 - 4 * 8192)));  // complete, busy: no ack yet
  ASSERT_TRUE(h.Feed(Header(seq, 2, 100, 100)));
  ASSERT_TRUE(h.Feed(Data(seq, 50)));
  h.conn.RequestFiles(entries, 1, h.now);
  // Two acknowledgements of a chunk each while the first file comes; the
  // rest of it and the start of the second ride with the next request. The
  // first acknowledgement begins a new cycle; the others wait in it, since
  // the server has not answered it yet.
  const std::vector<std::array<u32, 3>> expected = {
      {seq, FC_TYPE_REQUEST, 1},      {seq + 1u, FC_TYPE_ACK, 16384},
      {seq + 1u, FC_TYPE_ACK, 16384}, {seq + 1u, FC_TYPE_ACK, 40000 - 2 * 16384 + 50},
      {seq + 1u, FC_TYPE_REQUEST, 1},
  };
  EXPECT_EQ(h.SentPackets(), expected);
}

TEST(FcConnection, KeepAliveAndCancel) {
  CHarness h;
  h.Ready();
  h.conn.SendKeepAlive(h.now);
  h.conn.SendCancel();
  const auto sent = h.SentPackets();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0][1], FC_TYPE_KEEP_ALIVE);
  EXPECT_EQ(sent[1][1], FC_TYPE_CANCEL);
  EXPECT_TRUE(h.Feed(Packet(FC_INITIAL_SEQ, FC_TYPE_KEEP_ALIVE_REPLY, {})));
  EXPECT_TRUE(h.Feed(Packet(FC_INITIAL_SEQ, FC_TYPE_CANCEL, Words({42}))));
  EXPECT_EQ(h.cancelReply, 42u);
}

}  // namespace
