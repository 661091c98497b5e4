#include "net/gamemsg/commmsg.h"

#include "net/gamemsg/gamemsgdesc.h"

// Named after the file: a unity batch holds the other message tables too.
namespace commmsg_rows {

using namespace GameMsgField;

constexpr u32 kSend98[] = {COMMMSG_SEND_CHAT, U32, S(COMMMSG_CHAT_CHARS)};
constexpr u32 kRecv261[] = {COMMMSG_FORWARD, U32};

const GameMsgDesc kSend[] = {GAMEMSG_ROW(kSend98, CommMsgChat)};
const GameMsgDesc kRecv[] = {GAMEMSG_ROW(kRecv261, GameMsgWord)};

}  // namespace commmsg_rows

GameMsgRows CommMsgRows() {
  using namespace commmsg_rows;
  return GAMEMSG_ROWS(kSend, kRecv);
}
