#include "net/gamemsg/trademsg.h"

#include "net/gamemsg/gamemsgdesc.h"

// Named after the file: a unity batch holds the other message tables too.
namespace trademsg_rows {

using namespace GameMsgField;

constexpr u32 kSend1[] = {TRADEMSG_SEND_CANCEL};
constexpr u32 kSend0[] = {TRADEMSG_SEND_ANSWER, U32};
constexpr u32 kSend7[] = {TRADEMSG_SEND_SUBMIT};
constexpr u32 kSend2[] = {TRADEMSG_SEND_ADD_ITEM, U32, U8};
constexpr u32 kSend4[] = {TRADEMSG_SEND_ACCEPT};
constexpr u32 kSend5[] = {TRADEMSG_SEND_REMOVE_ITEM, U32, U8};
constexpr u32 kSend6[] = {TRADEMSG_SEND_RETRACT_GOLD};
constexpr u32 kSend3[] = {TRADEMSG_SEND_GOLD, U32};

constexpr u32 kRecv1[] = {TRADEMSG_RESULT, U8};
constexpr u32 kRecv9[] = {TRADEMSG_CLOSED};
constexpr u32 kRecv3[] = {TRADEMSG_PARTNER_GOLD, U32};
constexpr u32 kRecv4[] = {TRADEMSG_PARTNER_ITEM, U32, U8};
constexpr u32 kRecv0[] = {TRADEMSG_OPENED_BY_PARTNER, U32};
constexpr u32 kRecv5[] = {TRADEMSG_OPENED, U32};
constexpr u32 kRecv6[] = {TRADEMSG_PARTNER_NOTICE};
constexpr u32 kRecv7[] = {TRADEMSG_PARTNER_RESET};
constexpr u32 kRecv8[] = {TRADEMSG_PARTNER_WITHDRAWN};
constexpr u32 kRecv2[] = {TRADEMSG_STATUS, U8, U32};

const GameMsgDesc kSend[] = {
    GAMEMSG_ROW(kSend1, GameMsgEmpty),    GAMEMSG_ROW(kSend0, GameMsgWord),
    GAMEMSG_ROW(kSend7, GameMsgEmpty),    GAMEMSG_ROW(kSend2, GameMsgTwoWords),
    GAMEMSG_ROW(kSend4, GameMsgEmpty),    GAMEMSG_ROW(kSend5, GameMsgTwoWords),
    GAMEMSG_ROW(kSend6, GameMsgEmpty),    GAMEMSG_ROW(kSend3, GameMsgWord),
};
const GameMsgDesc kRecv[] = {
    GAMEMSG_ROW(kRecv1, GameMsgWord),     GAMEMSG_ROW(kRecv9, GameMsgEmpty),
    GAMEMSG_ROW(kRecv3, GameMsgWord),     GAMEMSG_ROW(kRecv4, GameMsgTwoWords),
    GAMEMSG_ROW(kRecv0, GameMsgWord),     GAMEMSG_ROW(kRecv5, GameMsgWord),
    GAMEMSG_ROW(kRecv6, GameMsgEmpty),    GAMEMSG_ROW(kRecv7, GameMsgEmpty),
    GAMEMSG_ROW(kRecv8, GameMsgEmpty),    GAMEMSG_ROW(kRecv2, GameMsgTwoWords),
};

}  // namespace trademsg_rows

GameMsgRows TradeMsgRows() {
  using namespace trademsg_rows;
  return GAMEMSG_ROWS(kSend, kRecv);
}
