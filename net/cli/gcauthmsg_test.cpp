#include "net/cli/gcauthmsg.h"

#include <cstring>

#include "tools/testing/qvtest.h"

namespace {

struct Layout {
  u32 id;
  u32 bytes;
};

u32 DescBytes(const GcMsgDesc* descs, u32 count, u32 id, u32 maxField) {
  for (u32 i = 0; i < count; ++i)
    if (descs[i].id == id)
      return MsgDescGetBytes(descs[i].cmds, descs[i].count, maxField);
  return 0;
}

// Every struct image has exactly the size its description decodes into, so
// the encoder and the decoder of both ends agree with the structs.
TEST(GcAuthMsgTest, StructImagesMatchTheirDescriptions) {
  u32 sendCount = 0, recvCount = 0;
  const GcMsgDesc* send = GcAuthMsgSendDescs(&sendCount);
  const GcMsgDesc* recv = GcAuthMsgRecvDescs(&recvCount);
  const Layout sent[] = {
      {0, sizeof(GcMsgValue)},          {1, sizeof(GcMsgHelloNames)},
      {2, sizeof(GcMsgHelloBuild)},     {5, sizeof(GcMsgChangeEmail)},
      {7, sizeof(GcMsgTransName)},      {9, sizeof(GcMsgCreateCharacter)},
      {10, sizeof(GcMsgTransName)},     {11, sizeof(GcMsgDistrictQuery)},
      {12, sizeof(GcMsgFriendRemove)},  {13, sizeof(GcMsgValue)},
      {14, sizeof(GcMsgValue)},         {15, sizeof(GcMsgSysInfo)},
      {17, sizeof(GcMsgComm)},          {22, sizeof(GcMsgValue)},
      {23, sizeof(GcMsgValue)},         {24, sizeof(GcMsgTransEmail)},
      {25, sizeof(GcMsgChangePassword)}, {26, sizeof(GcMsgFriendAdd)},
      {27, sizeof(GcMsgFriendRename)},  {32, sizeof(GcMsgAccountDataChunk)},
      {33, sizeof(GcMsgTransValue)},    {35, sizeof(GcMsgValue)},
      {37, sizeof(GcMsgMapTransfer2)},  {38, sizeof(GcMsgByte)},
      {39, sizeof(GcMsgByte)},          {40, sizeof(GcMsgMatrixCard)},
      {41, sizeof(GcMsgMapTransfer)},   {42, sizeof(GcMsgRename)},
      {50, sizeof(GcMsgEmailCode)},     {55, sizeof(GcMsgRename)},
      {56, sizeof(GcMsgLogin)},         {57, sizeof(GcMsgCreateAccount)},
  };
  const Layout received[] = {
      {0, sizeof(GcMsgValue)},         {1, sizeof(GcMsgHello)},
      {2, sizeof(GcMsgTransValue)},    {3, sizeof(GcMsgTransValue)},
      {4, sizeof(GcMsgName)},          {7, sizeof(GcMsgCharacter)},
      {8, sizeof(GcMsgAddress)},       {9, sizeof(GcMsgMapResult)},
      {10, sizeof(GcMsgFriend)},       {11, sizeof(GcMsgFriendStatus)},
      {12, sizeof(GcMsgWhisper)},      {13, sizeof(GcMsgTexts)},
      {16, sizeof(GcMsgFriendEntry)},  {17, sizeof(GcMsgAccount)},
      {18, sizeof(GcMsgFriendEntry)},  {19, sizeof(GcMsgValue)},
      {20, sizeof(GcMsgTransValue)},   {22, sizeof(GcMsgAccountData)},
      {23, sizeof(GcMsgDataFile)},     {24, sizeof(GcMsgAccountUpdate)},
      {26, sizeof(GcMsgDistrictCounts)},
      {27, sizeof(GcMsgErrorValues)},  {32, sizeof(GcMsgNotice)},
      {33, sizeof(GcMsgNotice)},       {34, sizeof(GcMsgLoginExtra)},
  };
  ASSERT_EQ(sendCount, ArrSize(sent));
  ASSERT_EQ(recvCount, ArrSize(received));
  for (const Layout& l : sent)
    EXPECT_EQ(DescBytes(send, sendCount, l.id, MSG_FIELD_BYTES_SMALL), l.bytes) << "send " << l.id;
  for (const Layout& l : received)
    EXPECT_EQ(DescBytes(recv, recvCount, l.id, MSG_FIELD_BYTES_LARGE), l.bytes) << "recv " << l.id;

  u32 gameSend = 0, gameRecv = 0;
  const GcMsgDesc* gs = GcGameMsgSendDescs(&gameSend);
  const GcMsgDesc* gr = GcGameMsgRecvDescs(&gameRecv);
  EXPECT_EQ(DescBytes(gs, gameSend, 9, MSG_FIELD_BYTES_SMALL), 8u);
  EXPECT_EQ(DescBytes(gr, gameRecv, 10, MSG_FIELD_BYTES_LARGE), sizeof(GcMsgGameResult));
  EXPECT_EQ(DescBytes(gr, gameRecv, 14, MSG_FIELD_BYTES_LARGE), sizeof(GcMsgTexts));
}

TEST(GcAuthMsgTest, LoginHelloWords) {
  u8 hello[GCAUTH_HELLO_BYTES];
  GcAuthMsgBuildHello(0x1234, hello);
  const u8 expected[] = {0x00, 0x04, 0x0C, 0x00, 0x34, 0x12, 0, 0, 1, 0, 0, 0, 4, 0, 0, 0};
  EXPECT_EQ(0, std::memcmp(hello, expected, sizeof(expected)));
}

}  // namespace
