#include "tools/server/srvfile.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/rtl/bytes.h"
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
  const Case cases[] = {
      {"length 3", Packet(0xF2, FC_TYPE_KEEP_ALIVE, {}, 3)},
      {"length 32773", Packet(0xF2, FC_TYPE_KEEP_ALIVE, {}, 32773)},
      {"empty request", Packet(0xF2, FC_TYPE_REQUEST, {})},
      {"17 files", Packet(0xF2, FC_TYPE_REQUEST, seventeen)},
      {"odd request", Packet(0xF2, FC_TYPE_REQUEST, {1, 0, 1})},
      {"short ack", Packet(0xF2, FC_TYPE_ACK, {})},
      {"unknown type", Packet(0xF2, 2, {1, 2})},
  };
  CSrvFileStore store;
  for (const Case& c : cases) {
    CSrvFileConn conn(&store, {});
    Bytes in = c.bytes, out;
    const char* reason = nullptr;
    EXPECT_FALSE(conn.OnBytes(&in, &out, &reason)) << c.what;
    EXPECT_NE(reason, nullptr) << c.what;
  }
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

}  // namespace
