// Inside the library: the field notation the row tables are written in.
#pragma once

#include "base/rtl/types.h"
#include "net/gamemsg/gamemsg.h"
#include "net/msg/msgchannel.h"

namespace GameMsgField {

constexpr u32 U32 = MsgFieldMake(MSG_FIELD_INT, 0, 4);
constexpr u32 U16 = MsgFieldMake(MSG_FIELD_INT, 0, 2);
constexpr u32 U8 = MsgFieldMake(MSG_FIELD_INT, 0, 1);
constexpr u32 F32 = U32;  // the float's bits
constexpr u32 V2 = MsgFieldMake(MSG_FIELD_DWORD2, 0, 0);
constexpr u32 PT = MsgFieldMake(MSG_FIELD_DWORD3, 0, 0);
constexpr u32 ID16 = MsgFieldMake(MSG_FIELD_DATA, 0, 16);
constexpr u32 VAR = MsgFieldMake(MSG_FIELD_VARDATA, 0, 0);
// A literal string of n units (at most n - 1 on the wire).
constexpr u32 S(u32 units) {
  return MsgFieldMake(MSG_FIELD_STRING, 1, units);
}
// Coded text: the same descriptor as a literal string.
constexpr u32 C(u32 units) {
  return S(units);
}
// A count of at most k elements of 2^shift bytes; VAR follows.
constexpr u32 N(u32 k, u32 shift) {
  return MsgFieldMake(MSG_FIELD_COUNT, shift, k);
}
// An array of at most k items, always the last field group.
constexpr u32 A(u32 k) {
  return MsgFieldMake(MSG_FIELD_STRUCT_ARRAY, 0, k);
}

}  // namespace GameMsgField

#define GAMEMSG_ROW(cmds, Struct) \
  GameMsgDesc { cmds[0], cmds, static_cast<u32>(ArrSize(cmds)), static_cast<u32>(sizeof(Struct)) }

#define GAMEMSG_ROWS(send, recv)                                                  \
  GameMsgRows {                                                                   \
    send, static_cast<u32>(ArrSize(send)), recv, static_cast<u32>(ArrSize(recv)) \
  }
