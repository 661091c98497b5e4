#include "net/gamemsg/agentmsg.h"

#include "net/gamemsg/gamemsgdesc.h"

// Named after the file: a unity batch holds the other message tables too.
namespace agentmsg_rows {

using namespace GameMsgField;

constexpr u32 kSend10[] = {AGENT_TRACK, U32, PT, V2, U32, U8, U32};

constexpr u32 kRecv30[] = {AGENT_ADD, U32, U32, U32, PT, V2, F32, U32};
constexpr u32 kRecv31[] = {AGENT_REMOVE, U32};
constexpr u32 kRecv32[] = {AGENT_MOVE_TO, U32, PT, F32, U32};
constexpr u32 kRecv33[] = {AGENT_MOVE_DIR, U32, V2, F32, U32};
constexpr u32 kRecv34[] = {AGENT_PLACE, U32, PT, V2, U32};
constexpr u32 kRecv35[] = {AGENT_FACE, U32, V2};
constexpr u32 kRecv36[] = {AGENT_SPEED, U32, F32};
constexpr u32 kRecv37[] = {AGENT_TEAM, U32, U32};
constexpr u32 kRecv38[] = {AGENT_CLOCK, U32};

const GameMsgDesc kSend[] = {
    GAMEMSG_ROW(kSend10, AgentMsgTrack),
};
const GameMsgDesc kRecv[] = {
    GAMEMSG_ROW(kRecv30, AgentMsgAdd),   GAMEMSG_ROW(kRecv31, AgentMsgRemove),
    GAMEMSG_ROW(kRecv32, AgentMsgMoveTo), GAMEMSG_ROW(kRecv33, AgentMsgMoveDir),
    GAMEMSG_ROW(kRecv34, AgentMsgPlace), GAMEMSG_ROW(kRecv35, AgentMsgFace),
    GAMEMSG_ROW(kRecv36, AgentMsgSpeed), GAMEMSG_ROW(kRecv37, AgentMsgTeam),
    GAMEMSG_ROW(kRecv38, AgentMsgClock),
};

}  // namespace agentmsg_rows

GameMsgRows AgentMsgRows() {
  using namespace agentmsg_rows;
  return GAMEMSG_ROWS(kSend, kRecv);
}
