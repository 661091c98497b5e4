#include "net/gamemsg/commmsg.h"

#include "net/gamemsg/gamemsgdesc.h"

namespace {

using namespace GameMsgField;

constexpr u32 kSend98[] = {COMMMSG_SEND_CHAT, U32, S(COMMMSG_TEXT_CHARS)};
constexpr u32 kRecv261[] = {COMMMSG_FORWARD, U32};

const GameMsgDesc kSend[] = {GAMEMSG_ROW(kSend98, CommMsgSendChat)};
const GameMsgDesc kRecv[] = {GAMEMSG_ROW(kRecv261, GameMsgWord)};

}  // namespace

GameMsgRows CommMsgRows() {
  return GAMEMSG_ROWS(kSend, kRecv);
}
