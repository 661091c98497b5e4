#include "net/gamemsg/partymsg.h"

#include "net/gamemsg/gamemsgdesc.h"

// Named after the file: a unity batch holds the other message tables too.
namespace partymsg_rows {

using namespace GameMsgField;

constexpr u32 NAME = S(PARTYMSG_NAME_CHARS);
constexpr u32 ENTRY_NAME = S(PARTYMSG_ENTRY_NAME_CHARS);
constexpr u32 TEXT = C(PARTYMSG_TEXT_CHARS);

// ---- sent, in table order ----
constexpr u32 kSend150[] = {PARTYMSG_SEND_BATTLE_START};
constexpr u32 kSend162[] = {PARTYMSG_SEND_JOIN_BATTLE, U8, S(PARTYMSG_JOIN_TEXT_CHARS)};
constexpr u32 kSend151[] = {PARTYMSG_SEND_BATTLE_STOP};
constexpr u32 kSend152[] = {PARTYMSG_SEND_FORMATION};
constexpr u32 kSend153[] = {PARTYMSG_SEND_SEARCH_FLAG, U8};
constexpr u32 kSend154[] = {PARTYMSG_SEND_ACCEPT_INVITE, U16};
constexpr u32 kSend155[] = {PARTYMSG_SEND_CANCEL_INVITE, U16};
constexpr u32 kSend156[] = {PARTYMSG_SEND_DECLINE_INVITE, U16};
constexpr u32 kSend157[] = {PARTYMSG_SEND_INVITE_AGENT, U16};
constexpr u32 kSend158[] = {PARTYMSG_SEND_INVITE_PLAYER, U16};
constexpr u32 kSend159[] = {PARTYMSG_SEND_INVITE_NAME, NAME};
constexpr u32 kSend160[] = {PARTYMSG_SEND_LEAVE};
constexpr u32 kSend163[] = {PARTYMSG_SEND_TRAVEL, U8};
constexpr u32 kSend164[] = {PARTYMSG_SEND_TRAVEL_TO, U16, U32, U8};
constexpr u32 kSend165[] = {PARTYMSG_SEND_REDIRECT};
constexpr u32 kSend161[] = {PARTYMSG_SEND_CANCEL_TRAVEL};
constexpr u32 kSend166[] = {PARTYMSG_SEND_KICK_AGENT, U16};
constexpr u32 kSend167[] = {PARTYMSG_SEND_KICK_PLAYER, U16};
constexpr u32 kSend168[] = {PARTYMSG_SEND_SEARCH_POST, U8, ENTRY_NAME, U16};
constexpr u32 kSend169[] = {PARTYMSG_SEND_SEARCH_REFRESH};
constexpr u32 kSend170[] = {PARTYMSG_SEND_SEARCH_JOIN, U16};
constexpr u32 kSend171[] = {PARTYMSG_SEND_SEARCH_INVITE, U16};
constexpr u32 kSend172[] = {PARTYMSG_SEND_SEARCH_TYPE, U8};
constexpr u32 kSend173[] = {PARTYMSG_SEND_READY, U8};
constexpr u32 kSend174[] = {PARTYMSG_SEND_TRANSFER_KEY, ID16, U8};
constexpr u32 kSend175[] = {PARTYMSG_SEND_TRANSFER_MAP, U16, U8, U16, U8, U8};
constexpr u32 kSend176[] = {PARTYMSG_SEND_TRANSFER_DEFAULT, U8};

// ---- received, in table order ----
constexpr u32 kRecv433[] = {PARTYMSG_OWN_PARTY, U16, U8};
constexpr u32 kRecv434[] = {PARTYMSG_BATTLE_ENTRY, U8, U8, ENTRY_NAME, U32, U8, U32};
constexpr u32 kRecv435[] = {PARTYMSG_BATTLE_CLEAR};
constexpr u32 kRecv436[] = {PARTYMSG_BATTLE_ENTRY_QUIET, U8, U8, ENTRY_NAME, U32, U8, U32};
constexpr u32 kRecv437[] = {PARTYMSG_BATTLE_CHANGED};
constexpr u32 kRecv438[] = {PARTYMSG_BATTLE_REMOVE, U8};
constexpr u32 kRecv439[] = {PARTYMSG_BATTLE_RESULT, U8};
constexpr u32 kRecv440[] = {PARTYMSG_LOCK};
constexpr u32 kRecv441[] = {PARTYMSG_UNLOCK};
constexpr u32 kRecv442[] = {PARTYMSG_NOTICE, U16, U8, TEXT};
constexpr u32 kRecv443[] = {PARTYMSG_ERROR, U8};
constexpr u32 kRecv444[] = {PARTYMSG_ACTIVITY, U32};
constexpr u32 kRecv445[] = {PARTYMSG_SEARCH_FLAG, U8};
constexpr u32 kRecv446[] = {PARTYMSG_HENCHMAN_ADD, U16, U16, NAME, U8, U8};
constexpr u32 kRecv447[] = {PARTYMSG_HENCHMAN_REMOVE, U16, U16};
constexpr u32 kRecv448[] = {PARTYMSG_HENCHMEN_CLEAR, U16};
constexpr u32 kRecv449[] = {PARTYMSG_HERO_ADD, U16, U16, U16, U8, U8};
constexpr u32 kRecv450[] = {PARTYMSG_HERO_REMOVE, U16, U16, U16};
constexpr u32 kRecv452[] = {PARTYMSG_INVITE_IN_ADD, U16};
constexpr u32 kRecv451[] = {PARTYMSG_INVITE_OUT_ADD, U16};
constexpr u32 kRecv454[] = {PARTYMSG_INVITE_IN_REMOVE, U16};
constexpr u32 kRecv453[] = {PARTYMSG_INVITE_OUT_REMOVE, U16};
constexpr u32 kRecv456[] = {PARTYMSG_INVITE_OUT_REMOVE_2, U16};
constexpr u32 kRecv455[] = {PARTYMSG_INVITE_IN_REMOVE_2, U16};
constexpr u32 kRecv457[] = {PARTYMSG_LEADER, U8};
constexpr u32 kRecv461[] = {PARTYMSG_PLAYER_FLAG1_SET, U16, U16};
constexpr u32 kRecv462[] = {PARTYMSG_PLAYER_FLAG1_CLEAR, U16, U16};
constexpr u32 kRecv458[] = {PARTYMSG_PLAYER_ADD, U16, U16, U8};
constexpr u32 kRecv459[] = {PARTYMSG_PLAYER_FLAG4_CLEAR, U16, U16};
constexpr u32 kRecv460[] = {PARTYMSG_PLAYER_FLAG4_SET, U16, U16};
constexpr u32 kRecv463[] = {PARTYMSG_PLAYER_REMOVE, U16, U16};
constexpr u32 kRecv464[] = {PARTYMSG_PLAYER_READY, U16, U16, U8};
constexpr u32 kRecv465[] = {PARTYMSG_BUILD_BEGIN, U16};
constexpr u32 kRecv466[] = {PARTYMSG_BUILD_END, U16};
constexpr u32 kRecv467[] = {PARTYMSG_MESSAGE_BOX, TEXT};
constexpr u32 kRecv468[] = {PARTYMSG_OBSERVED};
constexpr u32 kRecv471[] = {PARTYMSG_REDIRECT};
constexpr u32 kRecv469[] = {PARTYMSG_CANCEL_RESULT, U8};
constexpr u32 kRecv470[] = {PARTYMSG_FORMATION, N(PARTYMSG_FORMATION_MAX, 1), VAR,
                            A(PARTYMSG_FORMATION_MAX), U32, U32, U32};
constexpr u32 kRecv472[] = {PARTYMSG_TRAVEL, U8, U8, TEXT};
constexpr u32 kRecv473[] = {PARTYMSG_EXTRA_MEMBERS, U16, U8};
constexpr u32 kRecv474[] = {PARTYMSG_SEARCH_REQUEST, U16, U16};
constexpr u32 kRecv475[] = {PARTYMSG_SEARCH_REQUEST_END, U16, U16};
constexpr u32 kRecv476[] = {PARTYMSG_SEARCH_ENTRY, U16, U16, U8, U8, U8, U8, U8,
                            ENTRY_NAME, NAME, U8, U8, U8, U32};
constexpr u32 kRecv477[] = {PARTYMSG_SEARCH_OWN, U16};
constexpr u32 kRecv478[] = {PARTYMSG_SEARCH_REMOVE, U16};
constexpr u32 kRecv479[] = {PARTYMSG_SEARCH_CD, U16, U8, U8};
constexpr u32 kRecv480[] = {PARTYMSG_SEARCH_EF, U16, U8, U8};
constexpr u32 kRecv481[] = {PARTYMSG_TRAVEL_RESULT, U8};
constexpr u32 kRecv482[] = {PARTYMSG_TRAVEL_TEXT, TEXT};
constexpr u32 kRecv483[] = {PARTYMSG_TRAVEL_NOTICE, U8};
constexpr u32 kRecv484[] = {PARTYMSG_NOTICE_BOX, U8};

const GameMsgDesc kSend[] = {
    GAMEMSG_ROW(kSend150, GameMsgEmpty),          GAMEMSG_ROW(kSend162, PartyMsgSendJoinBattle),
    GAMEMSG_ROW(kSend151, GameMsgEmpty),          GAMEMSG_ROW(kSend152, GameMsgEmpty),
    GAMEMSG_ROW(kSend153, GameMsgWord),           GAMEMSG_ROW(kSend154, GameMsgWord),
    GAMEMSG_ROW(kSend155, GameMsgWord),           GAMEMSG_ROW(kSend156, GameMsgWord),
    GAMEMSG_ROW(kSend157, GameMsgWord),           GAMEMSG_ROW(kSend158, GameMsgWord),
    GAMEMSG_ROW(kSend159, PartyMsgSendName),      GAMEMSG_ROW(kSend160, GameMsgEmpty),
    GAMEMSG_ROW(kSend163, GameMsgWord),           GAMEMSG_ROW(kSend164, GameMsgThreeWords),
    GAMEMSG_ROW(kSend165, GameMsgEmpty),          GAMEMSG_ROW(kSend161, GameMsgEmpty),
    GAMEMSG_ROW(kSend166, GameMsgWord),           GAMEMSG_ROW(kSend167, GameMsgWord),
    GAMEMSG_ROW(kSend168, PartyMsgSendSearchPost), GAMEMSG_ROW(kSend169, GameMsgEmpty),
    GAMEMSG_ROW(kSend170, GameMsgWord),           GAMEMSG_ROW(kSend171, GameMsgWord),
    GAMEMSG_ROW(kSend172, GameMsgWord),           GAMEMSG_ROW(kSend173, GameMsgWord),
    GAMEMSG_ROW(kSend174, PartyMsgSendTransferKey), GAMEMSG_ROW(kSend175, PartyMsgSendTransferMap),
    GAMEMSG_ROW(kSend176, GameMsgWord),
};
static_assert(ArrSize(kSend) == 27);

const GameMsgDesc kRecv[] = {
    GAMEMSG_ROW(kRecv433, GameMsgTwoWords),     GAMEMSG_ROW(kRecv434, PartyMsgBattleEntry),
    GAMEMSG_ROW(kRecv435, GameMsgEmpty),        GAMEMSG_ROW(kRecv436, PartyMsgBattleEntry),
    GAMEMSG_ROW(kRecv437, GameMsgEmpty),        GAMEMSG_ROW(kRecv438, GameMsgWord),
    GAMEMSG_ROW(kRecv439, GameMsgWord),         GAMEMSG_ROW(kRecv440, GameMsgEmpty),
    GAMEMSG_ROW(kRecv441, GameMsgEmpty),        GAMEMSG_ROW(kRecv442, PartyMsgText),
    GAMEMSG_ROW(kRecv443, GameMsgWord),         GAMEMSG_ROW(kRecv444, GameMsgWord),
    GAMEMSG_ROW(kRecv445, GameMsgWord),         GAMEMSG_ROW(kRecv446, PartyMsgHenchman),
    GAMEMSG_ROW(kRecv447, GameMsgTwoWords),     GAMEMSG_ROW(kRecv448, GameMsgWord),
    GAMEMSG_ROW(kRecv449, PartyMsgHero),        GAMEMSG_ROW(kRecv450, GameMsgThreeWords),
    GAMEMSG_ROW(kRecv452, GameMsgWord),         GAMEMSG_ROW(kRecv451, GameMsgWord),
    GAMEMSG_ROW(kRecv454, GameMsgWord),         GAMEMSG_ROW(kRecv453, GameMsgWord),
    GAMEMSG_ROW(kRecv456, GameMsgWord),         GAMEMSG_ROW(kRecv455, GameMsgWord),
    GAMEMSG_ROW(kRecv457, GameMsgWord),         GAMEMSG_ROW(kRecv461, GameMsgTwoWords),
    GAMEMSG_ROW(kRecv462, GameMsgTwoWords),     GAMEMSG_ROW(kRecv458, GameMsgThreeWords),
    GAMEMSG_ROW(kRecv459, GameMsgTwoWords),     GAMEMSG_ROW(kRecv460, GameMsgTwoWords),
    GAMEMSG_ROW(kRecv463, GameMsgTwoWords),     GAMEMSG_ROW(kRecv464, GameMsgThreeWords),
    GAMEMSG_ROW(kRecv465, GameMsgWord),         GAMEMSG_ROW(kRecv466, GameMsgWord),
    GAMEMSG_ROW(kRecv467, PartyMsgTextOnly),    GAMEMSG_ROW(kRecv468, GameMsgEmpty),
    GAMEMSG_ROW(kRecv471, GameMsgEmpty),        GAMEMSG_ROW(kRecv469, GameMsgWord),
    GAMEMSG_ROW(kRecv470, PartyMsgFormation),   GAMEMSG_ROW(kRecv472, PartyMsgText),
    GAMEMSG_ROW(kRecv473, GameMsgTwoWords),     GAMEMSG_ROW(kRecv474, GameMsgTwoWords),
    GAMEMSG_ROW(kRecv475, GameMsgTwoWords),     GAMEMSG_ROW(kRecv476, PartyMsgSearchEntry),
    GAMEMSG_ROW(kRecv477, GameMsgWord),         GAMEMSG_ROW(kRecv478, GameMsgWord),
    GAMEMSG_ROW(kRecv479, GameMsgThreeWords),   GAMEMSG_ROW(kRecv480, GameMsgThreeWords),
    GAMEMSG_ROW(kRecv481, GameMsgWord),         GAMEMSG_ROW(kRecv482, PartyMsgTextOnly),
    GAMEMSG_ROW(kRecv483, GameMsgWord),         GAMEMSG_ROW(kRecv484, GameMsgWord),
};
static_assert(ArrSize(kRecv) == 52);

}  // namespace partymsg_rows

GameMsgRows PartyMsgRows() {
  using namespace partymsg_rows;
  return GAMEMSG_ROWS(kSend, kRecv);
}
