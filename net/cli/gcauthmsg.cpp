#include "net/cli/gcauthmsg.h"

#include <cstring>
#include <vector>

#include "base/rtl/bytes.h"

namespace {

constexpr u32 INT(u32 bytes) {
  return MsgFieldMake(MSG_FIELD_INT, 0, bytes);
}
constexpr u32 DATA(u32 bytes) {
  return MsgFieldMake(MSG_FIELD_DATA, 0, bytes);
}
constexpr u32 DATA_B(u32 bytes) {
  return MsgFieldMake(MSG_FIELD_DATA_B, 0, bytes);
}
constexpr u32 STRING(u32 chars) {
  return MsgFieldMake(MSG_FIELD_STRING, 1, chars);
}
constexpr u32 COUNT(u32 bytes) {
  return MsgFieldMake(MSG_FIELD_COUNT, 0, bytes);
}
constexpr u32 VARDATA = MsgFieldMake(MSG_FIELD_VARDATA, 0, 0);
constexpr u32 STRUCT(u32 items) {
  return MsgFieldMake(MSG_FIELD_STRUCT_ARRAY, 0, items);
}

#define ROW(cmds) GcMsgDesc{cmds[0], cmds, static_cast<u32>(ArrSize(cmds))}

constexpr u32 kSend0[] = {0, INT(4)};
constexpr u32 kSend1[] = {1, STRING(32), STRING(32)};
constexpr u32 kSend2[] = {2, INT(4), DATA(16)};
constexpr u32 kSend5[] = {5, INT(4), INT(4), DATA_B(20), DATA_B(20), STRING(64)};
constexpr u32 kSend7[] = {7, INT(4), STRING(20)};
constexpr u32 kSend9[] = {9, INT(4), STRING(20), COUNT(64), VARDATA};
constexpr u32 kSend10[] = {10, INT(4), STRING(20)};
constexpr u32 kSend11[] = {11, INT(4), INT(4), INT(4), INT(4)};
constexpr u32 kSend12[] = {12, INT(4), INT(4), DATA(16)};
constexpr u32 kSend13[] = {13, INT(4)};
constexpr u32 kSend14[] = {14, INT(4)};
constexpr u32 kSend15[] = {15, COUNT(92), VARDATA, DATA(16)};
constexpr u32 kSend17[] = {17, STRING(256)};
constexpr u32 kSend22[] = {22, INT(4)};
constexpr u32 kSend23[] = {23, INT(4)};
constexpr u32 kSend24[] = {24, INT(4), STRING(64)};
constexpr u32 kSend25[] = {25, INT(4), INT(4), DATA_B(20), DATA_B(20)};
constexpr u32 kSend26[] = {26, INT(4), INT(4), STRING(20), STRING(20)};
constexpr u32 kSend27[] = {27, INT(4), DATA(16), STRING(20)};
constexpr u32 kSend32[] = {32, INT(4), COUNT(512), VARDATA};
constexpr u32 kSend33[] = {33, INT(4), INT(4)};
constexpr u32 kSend35[] = {35, INT(4)};
constexpr u32 kSend37[] = {37, INT(4), INT(4), INT(4), INT(4), INT(4), DATA(16)};
constexpr u32 kSend38[] = {38, INT(1)};
constexpr u32 kSend39[] = {39, INT(1)};
constexpr u32 kSend40[] = {40, INT(4), STRING(10)};
constexpr u32 kSend41[] = {41, INT(4), INT(4), INT(4), INT(4), INT(4), INT(4)};
constexpr u32 kSend42[] = {42, INT(4), STRING(20), STRING(20)};
constexpr u32 kSend50[] = {50, INT(4), STRING(10)};
constexpr u32 kSend55[] = {55, INT(4), STRING(20), STRING(20)};
constexpr u32 kSend56[] = {56, INT(4), DATA(16), DATA(16), STRING(20)};
constexpr u32 kSend57[] = {57, INT(4), STRING(64), STRING(102)};

constexpr u32 kRecv0[] = {0, INT(4)};
constexpr u32 kRecv1[] = {1, INT(4), INT(4), INT(4), INT(4)};
constexpr u32 kRecv2[] = {2, INT(4), INT(4)};
constexpr u32 kRecv3[] = {3, INT(4), INT(4)};
constexpr u32 kRecv4[] = {4, INT(4), STRING(2048)};
constexpr u32 kRecv7[] = {7, INT(4), DATA(16), INT(4), STRING(20), COUNT(64), VARDATA};
constexpr u32 kRecv8[] = {8, INT(4), INT(4), DATA(24), INT(4)};
constexpr u32 kRecv9[] = {9, INT(4), INT(4), INT(4), DATA(24), INT(4)};
constexpr u32 kRecv10[] = {10, INT(4), INT(4), DATA(16), STRING(20)};
constexpr u32 kRecv11[] = {11, INT(4), DATA(16), STRING(20), STRING(20)};
constexpr u32 kRecv12[] = {12, INT(4), STRING(20), STRING(256)};
constexpr u32 kRecv13[] = {13, INT(4), INT(4), STRING(256), STRING(256)};
constexpr u32 kRecv16[] = {16, INT(4), INT(4), DATA(16), STRING(20), STRING(20), STRING(256)};
constexpr u32 kRecv17[] = {17,       INT(4),     INT(4),  INT(4), DATA(8), DATA(8), DATA(16),
                           DATA(16), INT(4),     COUNT(200), VARDATA, INT(1), INT(4)};
constexpr u32 kRecv18[] = {18, INT(4), INT(4), DATA(16), STRING(20), STRING(20), STRING(256)};
constexpr u32 kRecv19[] = {19, INT(4)};
constexpr u32 kRecv20[] = {20, INT(4), INT(4)};
constexpr u32 kRecv22[] = {22, INT(4), COUNT(2048), VARDATA};
constexpr u32 kRecv23[] = {23, COUNT(4096), VARDATA};
constexpr u32 kRecv24[] = {24, INT(4), DATA(8), DATA(8), COUNT(200), VARDATA};
constexpr u32 kRecv26[] = {26, INT(4), STRUCT(11), INT(1), INT(1)};
constexpr u32 kRecv27[] = {27, INT(4), INT(4), INT(4), INT(4)};
// Notices of events 40 and 41: a name, a 4-byte, a 2-byte and two 1-byte
// values, in the order the events list them as fields 1 to 4.
constexpr u32 kRecv32[] = {32, STRING(20), INT(4), INT(2), INT(1), INT(1)};
constexpr u32 kRecv33[] = {33, STRING(20), INT(4), INT(2), INT(1), INT(1)};
constexpr u32 kRecv34[] = {34, INT(4), DATA(12)};

constexpr u32 kGameSend8[] = {8};
constexpr u32 kGameSend9[] = {9, INT(4)};

constexpr u32 kGameRecv10[] = {10, INT(4), INT(4)};
constexpr u32 kGameRecv11[] = {11, INT(4)};
constexpr u32 kGameRecv12[] = {12};
constexpr u32 kGameRecv13[] = {13, INT(4)};
constexpr u32 kGameRecv14[] = {14, INT(4), INT(4), STRING(256), STRING(256)};

const GcMsgDesc* ISendDescs(u32* count) {
  static const GcMsgDesc s_rows[] = {
      ROW(kSend0),
      ROW(kSend1),
      ROW(kSend2),
      ROW(kSend5),
      ROW(kSend7),
      ROW(kSend9),
      ROW(kSend10),
      ROW(kSend11),
      ROW(kSend12),
      ROW(kSend13),
      ROW(kSend14),
      ROW(kSend15),
      ROW(kSend17),
      ROW(kSend22),
      ROW(kSend23),
      ROW(kSend24),
      ROW(kSend25),
      ROW(kSend26),
      ROW(kSend27),
      ROW(kSend32),
      ROW(kSend33),
      ROW(kSend35),
      ROW(kSend37),
      ROW(kSend38),
      ROW(kSend39),
      ROW(kSend40),
      ROW(kSend41),
      ROW(kSend42),
      ROW(kSend50),
      ROW(kSend55),
      ROW(kSend56),
      ROW(kSend57),
  };
  *count = static_cast<u32>(ArrSize(s_rows));
  return s_rows;
}

const GcMsgDesc* IRecvDescs(u32* count) {
  static const GcMsgDesc s_rows[] = {
      ROW(kRecv0),
      ROW(kRecv1),
      ROW(kRecv2),
      ROW(kRecv3),
      ROW(kRecv4),
      ROW(kRecv7),
      ROW(kRecv8),
      ROW(kRecv9),
      ROW(kRecv10),
      ROW(kRecv11),
      ROW(kRecv12),
      ROW(kRecv13),
      ROW(kRecv16),
      ROW(kRecv17),
      ROW(kRecv18),
      ROW(kRecv19),
      ROW(kRecv20),
      ROW(kRecv22),
      ROW(kRecv23),
      ROW(kRecv24),
      ROW(kRecv26),
      ROW(kRecv27),
      ROW(kRecv32),
      ROW(kRecv33),
      ROW(kRecv34),
  };
  *count = static_cast<u32>(ArrSize(s_rows));
  return s_rows;
}

const GcMsgDesc* IGameSendDescs(u32* count) {
  static const GcMsgDesc s_rows[] = {
      ROW(kGameSend8),
      ROW(kGameSend9),
  };
  *count = static_cast<u32>(ArrSize(s_rows));
  return s_rows;
}

const GcMsgDesc* IGameRecvDescs(u32* count) {
  static const GcMsgDesc s_rows[] = {
      ROW(kGameRecv10),
      ROW(kGameRecv11),
      ROW(kGameRecv12),
      ROW(kGameRecv13),
      ROW(kGameRecv14),
  };
  *count = static_cast<u32>(ArrSize(s_rows));
  return s_rows;
}

#undef ROW

}  // namespace

const GcMsgDesc* GcAuthMsgSendDescs(u32* count) {
  return ISendDescs(count);
}
const GcMsgDesc* GcAuthMsgRecvDescs(u32* count) {
  return IRecvDescs(count);
}
const GcMsgDesc* GcGameMsgSendDescs(u32* count) {
  return IGameSendDescs(count);
}
const GcMsgDesc* GcGameMsgRecvDescs(u32* count) {
  return IGameRecvDescs(count);
}

void GcMsgRegister(u32 channelId, const GcMsgDesc* send, u32 sendCount, const GcMsgDesc* recv,
                   u32 recvCount, GcMsgDispatchLookup lookup) {
  std::vector<MsgSendRow> sendTable;
  for (u32 i = 0; i < sendCount; ++i)
    sendTable.push_back(MsgSendRow{send[i].cmds, send[i].count});
  std::vector<MsgRecvRow> recvTable;
  for (u32 i = 0; i < recvCount; ++i)
    recvTable.push_back(MsgRecvRow{recv[i].cmds, recv[i].count, lookup(recv[i].id)});
  MsgChannelRegister(channelId, 0, sendTable.data(), sendCount, recvTable.data(), recvCount);
}

void GcAuthMsgBuildHello(u32 build, u8 hello[GCAUTH_HELLO_BYTES]) {
  BytePut32(hello + 0, GCAUTH_HELLO_WORD);
  BytePut32(hello + 4, build);
  BytePut32(hello + 8, 1);
  BytePut32(hello + 12, 4);
}
