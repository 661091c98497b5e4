#include "net/gamemsg/missionmsg.h"

#include "net/gamemsg/gamemsgdesc.h"

// Named after the file: a unity batch holds the other message tables too.
namespace missionmsg_rows {

using namespace GameMsgField;

constexpr u32 kSend134[] = {MISSIONMSG_SEND_MAP_READY, U32, U32};
constexpr u32 kSend137[] = {MISSIONMSG_SEND_CREATE_CHARACTER, S(MISSIONMSG_NAME_CHARS), U32, U32};
constexpr u32 kSend139[] = {MISSIONMSG_SEND_FEATS_REQ, U32, U32};
constexpr u32 kSend140[] = {MISSIONMSG_SEND_OBSERVE_REQ, U32};
constexpr u32 kSend141[] = {MISSIONMSG_SEND_OBSERVE_LIST_REQ};
constexpr u32 kSend142[] = {MISSIONMSG_SEND_TOURNAMENT_REQ, U32, U32};
constexpr u32 kSend146[] = {MISSIONMSG_SEND_TEXT_LANGUAGE, U32};
constexpr u32 kSend147[] = {MISSIONMSG_SEND_AUDIO_LANGUAGE, U32};

constexpr u32 kRecv365[] = {MISSIONMSG_MAP_ENTER, U32, U32, U8, U32, U8, U32, U32,
                            U32,                  U32, U32, U32, U8};
constexpr u32 kRecv366[] = {MISSIONMSG_MAP_LOAD, V2, F32, U32, U8};
constexpr u32 kRecv367[] = {MISSIONMSG_PLAYER_FLAGS, U32};
constexpr u32 kRecv368[] = {MISSIONMSG_CONFIG, S(MISSIONMSG_CONFIG_CHARS), U32};
constexpr u32 kRecv369[] = {MISSIONMSG_CREATE_START};
constexpr u32 kRecv370[] = {MISSIONMSG_CREATE_RESULT, U32, ID16, S(MISSIONMSG_NAME_CHARS), U32,
                            N(MISSIONMSG_SUMMARY_MAX, 0), VAR};
constexpr u32 kRecv371[] = {MISSIONMSG_TEAM, U32, U32, U32, U32, U32, U32, U32,
                            C(MISSIONMSG_TEAM_NAME_CHARS)};
constexpr u32 kRecv372[] = {MISSIONMSG_MESSAGE, C(MISSIONMSG_TEXT_CHARS)};
constexpr u32 kRecv373[] = {MISSIONMSG_TRAVEL, U32, U32, U32, U32, U32};
constexpr u32 kRecv374[] = {MISSIONMSG_PROGRESS, U8, U8, F32, F32, U32, U32, U32,
                            C(MISSIONMSG_PROGRESS_CHARS), C(MISSIONMSG_PROGRESS_CHARS)};
constexpr u32 kRecv375[] = {MISSIONMSG_CLOCK, U8, U32, U32, U8, C(MISSIONMSG_CLOCK_CHARS)};
constexpr u32 kRecv376[] = {MISSIONMSG_HINT, U32, U32, U32, U32, C(MISSIONMSG_TEXT_CHARS)};
constexpr u32 kRecv377[] = {MISSIONMSG_SCORE_TIMER, U8, U32, U8};
constexpr u32 kRecv378[] = {MISSIONMSG_OBSERVE_LIST,
                            A(MISSIONMSG_OBSERVE_GAMES),
                            U32,
                            U32,
                            U32,
                            U8,
                            U8,
                            U8,
                            // two teams
                            U32,
                            U32,
                            U32,
                            U32,
                            U32,
                            U32,
                            U32,
                            U32,
                            U32,
                            U32,
                            C(MISSIONMSG_TEAM_NAME_CHARS),
                            U32,
                            U32,
                            U32,
                            U32,
                            U32,
                            U32,
                            U32,
                            U32,
                            U32,
                            U32,
                            C(MISSIONMSG_TEAM_NAME_CHARS)};
constexpr u32 kRecv379[] = {MISSIONMSG_OBSERVE_RESULT, U32, U32};
constexpr u32 kRecv380[] = {MISSIONMSG_TOURNAMENT, U32, U8,  U32, U32, U32, U32, U32, U32,
                            U32,                   U32, U32, U32, U32, U32, U32, U8};
constexpr u32 kRecv381[] = {MISSIONMSG_TOURNAMENT_ROUND, U32, U32, A(MISSIONMSG_ROUND_PARTIES),
                            U32, U8, U8};
constexpr u32 kRecv382[] = {MISSIONMSG_FEAT_LIST, U32, U32, A(MISSIONMSG_FEATS),
                            U8, U32, U32, C(MISSIONMSG_TEAM_NAME_CHARS)};
constexpr u32 kRecv383[] = {MISSIONMSG_FEAT_NAMES, U32, U32, U32,
                            A(MISSIONMSG_FEAT_NAMES_MAX), S(MISSIONMSG_NAME_CHARS)};
constexpr u32 kRecv384[] = {MISSIONMSG_CREDITS_ROLL, U32};

const GameMsgDesc kSend[] = {
    GAMEMSG_ROW(kSend134, MissionMsgMapReady), GAMEMSG_ROW(kSend137, MissionMsgCreateCharacter),
    GAMEMSG_ROW(kSend139, GameMsgTwoWords),    GAMEMSG_ROW(kSend140, GameMsgWord),
    GAMEMSG_ROW(kSend141, GameMsgEmpty),       GAMEMSG_ROW(kSend142, GameMsgTwoWords),
    GAMEMSG_ROW(kSend146, GameMsgWord),        GAMEMSG_ROW(kSend147, GameMsgWord),
};
const GameMsgDesc kRecv[] = {
    GAMEMSG_ROW(kRecv365, MissionMsgMapEnter),
    GAMEMSG_ROW(kRecv366, MissionMsgMapLoad),
    GAMEMSG_ROW(kRecv367, GameMsgWord),
    GAMEMSG_ROW(kRecv368, MissionMsgConfig),
    GAMEMSG_ROW(kRecv369, GameMsgEmpty),
    GAMEMSG_ROW(kRecv370, MissionMsgCreateResult),
    GAMEMSG_ROW(kRecv371, MissionMsgTeam),
    GAMEMSG_ROW(kRecv372, MissionMsgMessage),
    GAMEMSG_ROW(kRecv373, MissionMsgTravel),
    GAMEMSG_ROW(kRecv374, MissionMsgProgress),
    GAMEMSG_ROW(kRecv375, MissionMsgClock),
    GAMEMSG_ROW(kRecv376, MissionMsgHint),
    GAMEMSG_ROW(kRecv377, MissionMsgScoreTimer),
    GAMEMSG_ROW(kRecv378, MissionMsgObserveList),
    GAMEMSG_ROW(kRecv379, GameMsgTwoWords),
    GAMEMSG_ROW(kRecv380, MissionMsgTournament),
    GAMEMSG_ROW(kRecv381, MissionMsgTournamentRound),
    GAMEMSG_ROW(kRecv382, MissionMsgFeatList),
    GAMEMSG_ROW(kRecv383, MissionMsgFeatNames),
    GAMEMSG_ROW(kRecv384, GameMsgWord),
};

}  // namespace missionmsg_rows

GameMsgRows MissionMsgRows() {
  using namespace missionmsg_rows;
  return GAMEMSG_ROWS(kSend, kRecv);
}
