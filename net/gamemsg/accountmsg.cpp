#include "net/gamemsg/accountmsg.h"

#include "net/gamemsg/gamemsgdesc.h"

// Named after the file: a unity batch holds the other message tables too.
namespace accountmsg_rows {

using namespace GameMsgField;

constexpr u32 kRecv15[] = {ACCOUNTMSG_FEATURE_COUNT, U16, U16, U16};
constexpr u32 kRecv16[] = {ACCOUNTMSG_HERO_LOCK, U8};
constexpr u32 kRecv17[] = {ACCOUNTMSG_PVP_REMOVE, U16};
constexpr u32 kRecv18[] = {ACCOUNTMSG_SKILL_LOCK, U16};
constexpr u32 kRecv22[] = {ACCOUNTMSG_TEXT, C(ACCOUNTMSG_TEXT_CHARS)};
constexpr u32 kRecv23[] = {ACCOUNTMSG_HERO_UNLOCK, U8, U8, U32, U32, U8};
constexpr u32 kRecv24[] = {ACCOUNTMSG_HEROES, N(ACCOUNTMSG_HERO_WORDS, 2), VAR};
constexpr u32 kRecv25[] = {ACCOUNTMSG_PVP_ADD, U16, U8, A(ACCOUNTMSG_MODIFIERS), U32};
constexpr u32 kRecv26[] = {ACCOUNTMSG_PVP_PENDING, U16, A(ACCOUNTMSG_MODIFIERS), U32};
constexpr u32 kRecv27[] = {ACCOUNTMSG_PVP_COMMIT};
constexpr u32 kRecv28[] = {ACCOUNTMSG_SKILL_UNLOCK, U16, U8};
constexpr u32 kRecv29[] = {ACCOUNTMSG_SKILLS, N(ACCOUNTMSG_SKILL_WORDS, 2), VAR};

const GameMsgDesc kRecv[] = {
    GAMEMSG_ROW(kRecv15, GameMsgThreeWords),   GAMEMSG_ROW(kRecv16, GameMsgWord),
    GAMEMSG_ROW(kRecv17, GameMsgWord),         GAMEMSG_ROW(kRecv18, GameMsgWord),
    GAMEMSG_ROW(kRecv22, AccountMsgText),      GAMEMSG_ROW(kRecv23, AccountMsgHeroUnlock),
    GAMEMSG_ROW(kRecv24, AccountMsgHeroes),    GAMEMSG_ROW(kRecv25, AccountMsgPvpAdd),
    GAMEMSG_ROW(kRecv26, AccountMsgPvpPending), GAMEMSG_ROW(kRecv27, GameMsgEmpty),
    GAMEMSG_ROW(kRecv28, GameMsgTwoWords),     GAMEMSG_ROW(kRecv29, AccountMsgSkills),
};

}  // namespace accountmsg_rows

GameMsgRows AccountMsgRows() {
  using namespace accountmsg_rows;
  return GameMsgRows{nullptr, 0, kRecv, static_cast<u32>(ArrSize(kRecv))};
}
