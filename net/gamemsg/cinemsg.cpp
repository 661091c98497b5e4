#include "net/gamemsg/cinemsg.h"

#include "net/gamemsg/gamemsgdesc.h"

// Named after the file: a unity batch holds the other message tables too.
namespace cinemsg_rows {

using namespace GameMsgField;

constexpr u32 kSend97[] = {CINEMSG_SEND_SKIP};
constexpr u32 kRecv253[] = {CINEMSG_START, U32, U32, U32};
constexpr u32 kRecv254[] = {CINEMSG_END};
constexpr u32 kRecv255[] = {CINEMSG_SKIPS, U32, U32};

const GameMsgDesc kSend[] = {GAMEMSG_ROW(kSend97, GameMsgEmpty)};
const GameMsgDesc kRecv[] = {
    GAMEMSG_ROW(kRecv253, CineMsgStart),
    GAMEMSG_ROW(kRecv254, GameMsgEmpty),
    GAMEMSG_ROW(kRecv255, CineMsgSkips),
};

}  // namespace cinemsg_rows

GameMsgRows CineMsgRows() {
  using namespace cinemsg_rows;
  return GAMEMSG_ROWS(kSend, kRecv);
}
