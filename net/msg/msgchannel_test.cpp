#include "net/msg/msgchannel.h"

#include <vector>

#include "net/msg/msg_testutil.h"
#include "tools/testing/qvtest.h"

namespace {

int Accept(const void*, void*) {
  return 1;
}

TEST(MsgDesc, StructSizes) {
  struct Case {
    const char* name;
    std::vector<u32> cmds;
    u32 bytes;
  };
  const Case cases[] = {
      {"id only", {7}, 4},
      {"dwords", {7, 0x000, 0x001, 0x002, 0x003}, 4 + 4 + 4 + 8 + 12},
      {"ints keep a word each", {7, 0x104, 0x204, 0x404, 0x108}, 4 + 16},
      {"block", {7, 0x1005}, 4 + 16},
      {"count and block of 16 words", {7, 0x102b, 0x06}, 4 + 4 + 64},
      {"count of 92 bytes", {7, 0x5c0b, 0x0a}, 4 + 4 + 92},
      {"string of 32 units", {7, 0x2017}, 4 + 64},
      {"struct array of three", {7, 0x404, 0x30c, 0x404, 0x1005}, 72},
      {"every field", TestDesc(7, TEST_ALL_FIELDS, std::size(TEST_ALL_FIELDS)),
       sizeof(TestAllFields)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MsgDescGetBytes(c.cmds.data(), static_cast<u32>(c.cmds.size()), 512), c.bytes)
        << c.name;
}

TEST(MsgDesc, BadDescriptionsAssert) {
  struct Case {
    std::vector<u32> cmds;
    const char* text;
  };
  const Case cases[] = {
      {{7, 0x0d}, "No valid case for switch variable 'cmds[i]'"},
      {{7, 0x504}, "cmdBytes <= sizeof(dword)"},
      {{7, 0x004}, "cmdBytes && (cmdBytes <= maxFieldBytes)"},
      {{7, 0x25805}, "cmdBytes && (cmdBytes <= maxFieldBytes)"},
      {{7, 0x100b, 0x404}, "!lastFieldMaxVarBytes"},
      {{7, 0x100b}, "!lastFieldMaxVarBytes"},
      {{7, 0x100b, 0x100b}, "!lastFieldMaxVarBytes"},
      {{7, 0x06}, "lastFieldMaxVarBytes && (lastFieldMaxVarBytes <= maxFieldBytes)"},
      {{7, 0x1117}, "!(strChars & (sizeof(dword) / sizeof(wchar) - 1))"},
      {{7, 0x1007}, "1 << MSG_FIELD_INDEX_GET(cmds[i]) == sizeof(wchar)"},
      {{7, 0x10117}, "strChars && (strChars <= maxFieldBytes / sizeof(wchar))"},
      {{7, 0x10c, 0x404, 0x10c, 0x404}, "!structCmdStartBytes"},
      {{7, 0x810c, 0x404}, "structMaxCount && (structMaxCount <= MSG_FIELD_MAX_STRUCT_COUNT)"},
      {{7, 0x10c}, "structItemBytes"},
  };
  for (const Case& c : cases)
    EXPECT_ASSERT(MsgDescGetBytes(c.cmds.data(), static_cast<u32>(c.cmds.size()), 512), c.text);
  EXPECT_ASSERT(MsgDescGetBytes(nullptr, 0, 512), "count");
}

TEST(MsgChannel, FieldLimitsDependOnSideAndChannel) {
  EXPECT_EQ(MsgChannelMaxFieldBytes(0, 0, true), 512u);
  EXPECT_EQ(MsgChannelMaxFieldBytes(3, 0, false), 4096u);
  EXPECT_EQ(MsgChannelMaxFieldBytes(0x80, 0, true), 4096u);
  EXPECT_EQ(MsgChannelMaxFieldBytes(0, 1, true), 4096u);
  EXPECT_EQ(MsgChannelMaxFieldBytes(0, 1, false), 512u);
}

TEST(MsgChannel, RegisterLookUpAndRelease) {
  static const u32 send5[] = {5, 0x404};
  static const u32 send2[] = {2};
  static const u32 recv9[] = {9, 0x25805};  // 600-byte block: fine when receiving
  const MsgSendRow sends[] = {{send5, 2}, {send2, 1}};
  const MsgRecvRow recvs[] = {{recv9, 2, Accept}};
  MsgChannelRegister(40, 0, sends, 2, recvs, 1);

  u32 maxRecv = 0;
  MsgChannel* channel = MsgChannelAcquire(40, 0, &maxRecv);
  ASSERT_NE(channel, nullptr);
  EXPECT_EQ(maxRecv, 604u);
  EXPECT_EQ(channel->GetRefCount(), 2);
  EXPECT_EQ(MsgChannelGetSendMsg(channel, 5)->cmds, send5);
  EXPECT_EQ(MsgChannelGetRecvMsg(channel, 9)->cmds, recv9);
  EXPECT_EQ(MsgChannelGetRecvMsg(channel, 8), nullptr);   // between rows
  EXPECT_EQ(MsgChannelGetRecvMsg(channel, 10), nullptr);  // beyond the table
  EXPECT_ASSERT(MsgChannelGetSendMsg(channel, 3), "sendMsg->count");
  EXPECT_ASSERT(MsgChannelGetSendMsg(channel, 6), "messageId < channel->m_sendMsgs.size()");
  EXPECT_ASSERT(MsgChannelRegister(40, 0, nullptr, 0, nullptr, 0), "channel->GetRefCount() == 1");
  MsgChannelRelease(channel);

  u32 bytes = 1;
  EXPECT_EQ(MsgChannelAcquire(41, 0, &bytes), nullptr);
  EXPECT_EQ(bytes, 0u);
  MsgChannelUnregister(40, 0);
  EXPECT_EQ(MsgChannelAcquire(40, 0, &bytes), nullptr);
}

TEST(MsgChannel, RegistrationErrors) {
  static const u32 a[] = {1, 0x404};
  static const u32 big[] = {2, 0x25805};  // 600-byte block: too big to send
  const MsgSendRow twice[] = {{a, 2}, {a, 2}};
  EXPECT_ASSERT(MsgChannelRegister(42, 0, twice, 2, nullptr, 0), "!dst->count");
  const MsgSendRow tooBig[] = {{big, 2}};
  EXPECT_ASSERT(MsgChannelRegister(43, 0, tooBig, 1, nullptr, 0),
                "cmdBytes && (cmdBytes <= maxFieldBytes)");
  const MsgSendRow empty[] = {{a, 0}};
  EXPECT_ASSERT(MsgChannelRegister(44, 0, empty, 1, nullptr, 0), "msgs[i].count");
  const MsgRecvRow noDispatch[] = {{a, 2, nullptr}};
  EXPECT_ASSERT(MsgChannelRegister(45, 0, nullptr, 0, noDispatch, 1), "src->dispatch");
  for (u32 id = 42; id <= 45; ++id)
    MsgChannelUnregister(id, 0);
}

TEST(MsgChannel, ModulesShareAChannel) {
  static const u32 a[] = {1};
  static const u32 b[] = {30, 0x1005};
  const MsgRecvRow first[] = {{a, 1, Accept}};
  const MsgRecvRow second[] = {{b, 2, Accept}};
  MsgChannelRegister(46, 0, nullptr, 0, first, 1);
  MsgChannelRegister(46, 0, nullptr, 0, second, 1);
  u32 maxRecv = 0;
  MsgChannel* channel = MsgChannelAcquire(46, 0, &maxRecv);
  EXPECT_EQ(maxRecv, 20u);
  EXPECT_NE(MsgChannelGetRecvMsg(channel, 1), nullptr);
  EXPECT_NE(MsgChannelGetRecvMsg(channel, 30), nullptr);
  MsgChannelUnregister(46, 0);
  // The connection's reference keeps the channel alive after unregistering.
  EXPECT_EQ(channel->GetRefCount(), 1);
  MsgChannelRelease(channel);
}

}  // namespace
