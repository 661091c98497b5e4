#include "tools/server/srvfile.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/rtl/bytes.h"
#include "base/rtl/exe/archsync.h"
#include "net/filecli/fcwire.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Packet(std::uint8_t seq, std::uint8_t type, std::initializer_list<std::uint32_t> words,
             std::uint32_t length = 0) {
  Bytes p(4 + 4 * words.size());
  FcPutHeader(p.data(), seq, type, length ? length : static_cast<std::uint32_t>(p.size()));
  std::size_t at = 4;
  for (std::uint32_t w : words) {
    BytePut32(p.data() + at, w);
    at += 4;
  }
  return p;
}

TEST(SrvFileConn, MalformedPacketsCloseTheConnection) {
  struct Case {
    const char* what;
    Bytes bytes;
  };
  std::initializer_list<std::uint32_t> seventeen = {1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0,
                                                    1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0,
                                                    1, 0, 1, 0, 1, 0, 1, 0, 1, 0};
  // Requests of 16 files each, never taken: one more than the queue holds.
  Bytes flood;
  std::vector<std::uint32_t> sixteen;
  for (std::uint32_t i = 0; i < FC_REQUEST_MAX; ++i) {
    sixteen.push_back(100 + i);
    sixteen.push_back(0);
  }
  for (std::size_t n = 0; n * FC_REQUEST_MAX <= CSrvFileConn::QUEUE_MAX; ++n) {
    Bytes request(4 + 4 * sixteen.size());
    FcPutHeader(request.data(), 0xF2, FC_TYPE_REQUEST, static_cast<std::uint32_t>(request.size()));
    for (std::size_t i = 0; i < sixteen.size(); ++i)
      BytePut32(request.data() + 4 + 4 * i, sixteen[i]);
    flood.insert(flood.end(), request.begin(), request.end());
  }
  const Case cases[] = {
      {"length 3", Packet(0xF2, FC_TYPE_KEEP_ALIVE, {}, 3)},
      {"length 32773", Packet(0xF2, FC_TYPE_KEEP_ALIVE, {}, 32773)},
      {"empty request", Packet(0xF2, FC_TYPE_REQUEST, {})},
      {"17 files", Packet(0xF2, FC_TYPE_REQUEST, seventeen)},
      {"odd request", Packet(0xF2, FC_TYPE_REQUEST, {1, 0, 1})},
      {"short ack", Packet(0xF2, FC_TYPE_ACK, {})},
      {"unknown type", Packet(0xF2, 2, {1, 2})},
      {"more files queued than a connection may hold", flood},
  };
  CSrvFileStore store;
  for (const Case& c : cases) {
    CSrvFileConn conn(&store, {});
    Bytes in = c.bytes, out;
    const char* reason = nullptr;
    EXPECT_FALSE(conn.OnBytes(&in, &out, &reason)) << c.what;
    EXPECT_NE(reason, nullptr) << c.what;
  }

  // A full queue is still a client's: it is served.
  CSrvFileConn conn(&store, {});
  Bytes in(flood.begin(), flood.end() - static_cast<std::ptrdiff_t>(4 + 8 * FC_REQUEST_MAX)), out;
  const char* reason = nullptr;
  EXPECT_TRUE(conn.OnBytes(&in, &out, &reason)) << reason;
}

// Keep-alives and cancels are answered in the cycle they came in.
TEST(SrvFileConn, KeepAliveAndCancelAnswerTheirCycle) {
  CSrvFileStore store;
  CSrvFileConn conn(&store, {});
  Bytes out, in = Packet(0xF1, FC_TYPE_SET_CHUNK, {4, 100});
  const char* reason = nullptr;
  ASSERT_TRUE(conn.OnBytes(&in, &out, &reason));
  EXPECT_TRUE(in.empty());
  conn.Pump(&out, 1 << 20);
  EXPECT_TRUE(out.empty()) << "nothing requested, nothing sent";

  in = Packet(0xF2, FC_TYPE_KEEP_ALIVE, {});
  ASSERT_TRUE(conn.OnBytes(&in, &out, &reason));
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[0], 0xF2);
  EXPECT_EQ(out[1], FC_TYPE_KEEP_ALIVE_REPLY);

  out.clear();
  in = Packet(0xF3, FC_TYPE_CANCEL, {});
  ASSERT_TRUE(conn.OnBytes(&in, &out, &reason));
  ASSERT_EQ(out.size(), 8u);
  EXPECT_EQ(out[0], 0xF3);
  EXPECT_EQ(out[1], FC_TYPE_CANCEL);
  EXPECT_EQ(ByteGet32(out.data() + 4), 0u) << "no file sent yet";
}

// The store finds every version by its file id and knows which version a
// base id is linked to, also when the link was made by hand to a version id
// below the base id; a file stored under its own id only has no link.
TEST(SrvFileStore, LoadsFilesAndTheirLinks) {
  char dir[] = "/tmp/qvsrvfileXXXXXX";
  ASSERT_NE(::mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/content.dat";
  {
    CArchiveFileDevice device;
    ASSERT_EQ(device.Open(path.c_str(), true, SYS_CREATE_NEW), 0);
    CArchiveSync sync;
    ArchiveOpenStatus status;
    ASSERT_TRUE(sync.Open(&device, true, nullptr, &status));
    const std::uint8_t table[] = {0, 0, 0, 0}, program[] = {7, 7}, loose[] = {9};
    sync.WriteData(100, 0, table, sizeof(table), false);
    sync.WriteData(381372, 0, program, sizeof(program), false);
    sync.WriteData(8193, 0, loose, sizeof(loose), false);
    sync.Pump();
    ASSERT_TRUE(ArchiveLink(sync.Archive(), 4097, 100));
    ASSERT_TRUE(ArchiveLink(sync.Archive(), 4102, 381372));
    sync.Close();
  }
  CSrvFileStore store;
  std::string error;
  ASSERT_TRUE(store.Load(path, &error)) << error;
  const struct {
    std::uint32_t baseId;
    std::uint32_t fileId;
  } links[] = {
      {4097, 100},     // a version id below its base id
      {4102, 381372},  // a version id above its base id
      {8193, 0},       // stored under its own id only
      {4, 0},          // not in the archive
  };
  for (const auto& link : links)
    EXPECT_EQ(store.LinkedFileId(link.baseId), link.fileId) << "base id " << link.baseId;
  ASSERT_NE(store.Find(4097), nullptr);
  EXPECT_EQ(*store.Find(4097), (Bytes{0, 0, 0, 0}));
  ASSERT_NE(store.Find(381372), nullptr);
  EXPECT_EQ(*store.Find(381372), (Bytes{7, 7}));
  ASSERT_NE(store.Find(8193), nullptr);
  EXPECT_EQ(store.Find(5), nullptr);

  // A file that is not an archive is refused with a message, and the store
  // is then empty.
  EXPECT_FALSE(store.Load(std::string(dir) + "/missing.dat", &error));
  EXPECT_NE(error.find("missing.dat"), std::string::npos) << error;
  EXPECT_EQ(store.Find(4097), nullptr);
  std::filesystem::remove_all(dir);
}

// Groups of three and four ids linked to one file (made one link at a
// time): every id of a group finds the data, not only the group's lowest and
// highest, and a client asking for an id in the middle is sent the file
// under that id.
TEST(SrvFileStore, EveryIdOfALinkGroupIsFound) {
  char dir[] = "/tmp/qvsrvfileXXXXXX";
  ASSERT_NE(::mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/content.dat";
  const struct {
    std::uint32_t stored;                // the id the data are written under
    std::vector<std::uint32_t> linked;   // linked to it in this order
    Bytes data;
    std::uint32_t linkedFromBase;  // LinkedFileId of the first linked id
  } groups[] = {
      {0x40000100, {4200, 300}, {1, 2, 3}, 0x40000100},
      {0x40000200, {4300, 310, 4301}, {4, 5}, 0x40000200},
      {320, {4400, 4401, 0x40000300}, {6}, 0x40000300},
  };
  {
    CArchiveFileDevice device;
    ASSERT_EQ(device.Open(path.c_str(), true, SYS_CREATE_NEW), 0);
    CArchiveSync sync;
    ArchiveOpenStatus status;
    ASSERT_TRUE(sync.Open(&device, true, nullptr, &status));
    for (const auto& g : groups) {
      sync.WriteData(g.stored, 0, g.data.data(), static_cast<std::uint32_t>(g.data.size()),
                     false);
      sync.Pump();
      for (std::uint32_t id : g.linked) ASSERT_TRUE(ArchiveLink(sync.Archive(), id, g.stored));
    }
    sync.Close();
  }
  CSrvFileStore store;
  std::string error;
  ASSERT_TRUE(store.Load(path, &error)) << error;
  for (const auto& g : groups) {
    std::vector<std::uint32_t> ids = g.linked;
    ids.push_back(g.stored);
    const Bytes* plain = nullptr;  // one compressed copy serves the whole group
    for (std::uint32_t id : ids) {
      SCOPED_TRACE(id);
      const Bytes* found = store.Find(id);
      ASSERT_NE(found, nullptr);
      EXPECT_EQ(*found, g.data);
      Bytes scratch;
      const Bytes* payload = &store.Payload(id, *found, nullptr, &scratch);
      if (plain) {
        EXPECT_EQ(payload, plain);
      }
      plain = payload;
    }
    EXPECT_EQ(store.LinkedFileId(g.linked.front()), g.linkedFromBase);
  }

  // An id in the middle of the group of four: 310 < 4300 < 4301 < 0x40000200.
  CSrvFileConn conn(&store, {});
  Bytes out, in = Packet(0xF2, FC_TYPE_REQUEST, {4301, 0});
  const char* reason = nullptr;
  ASSERT_TRUE(conn.OnBytes(&in, &out, &reason)) << reason;
  conn.Pump(&out, 1 << 20);
  ASSERT_GE(out.size(), FC_HEADER_BYTES + 16u);
  EXPECT_EQ(out[1], FC_TYPE_FILE_HEADER);
  EXPECT_EQ(ByteGet32(out.data() + FC_HEADER_BYTES), 4301u);
  EXPECT_EQ(ByteGet32(out.data() + FC_HEADER_BYTES + 4), 2u) << "the file's size";
  std::filesystem::remove_all(dir);
}

}  // namespace
