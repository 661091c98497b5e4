#include "net/gamemsg/charmsg.h"

#include "net/gamemsg/gamemsgdesc.h"

// Named after the file: a unity batch holds the other message tables too.
namespace charmsg_rows {

using namespace GameMsgField;

constexpr u32 NAME = S(CHARMSG_NAME_CHARS);
constexpr u32 SHORT_TEXT = C(CHARMSG_SHORT_TEXT_CHARS);
constexpr u32 LINE = C(CHARMSG_LINE_CHARS);
constexpr u32 MEDIUM_TEXT = C(CHARMSG_MEDIUM_TEXT_CHARS);
constexpr u32 TEXT = C(CHARMSG_TEXT_CHARS);
constexpr u32 ITEM_LIST = N(CHARMSG_ITEM_LIST, 2);

// ---- received ----
constexpr u32 kRecv48[] = {CHARMSG_PLAYER, U32, U32, U32, U32, U8, U8, U32, U32, NAME, NAME};
constexpr u32 kRecv49[] = {CHARMSG_PLAYER_REMOVE, U32};
constexpr u32 kRecv50[] = {CHARMSG_CLASS_DEF, U32, U32, U32, U32, U8, U8, U32, U32, SHORT_TEXT};
constexpr u32 kRecv51[] = {CHARMSG_CHAR_AGENT, U32, U32, U32, U8,  U8, U8, U8,
                           U32, U32, U32, U32, U32, N(CHARMSG_COMPOSITES, 2), VAR};
constexpr u32 kRecv52[] = {CHARMSG_AGENT_VALUE, U32, U32, U32, U32};
constexpr u32 kRecv53[] = {CHARMSG_AGENT_EQUIP, U32, U8, U32, U32};
constexpr u32 kRecv54[] = {CHARMSG_AGENT_NAME, U32, SHORT_TEXT};
constexpr u32 kRecv55[] = {CHARMSG_CONTROLLED, U32};
constexpr u32 kRecv56[] = {CHARMSG_AGENT_STAT, U32, U8, F32, U32, F32};
constexpr u32 kRecv57[] = {CHARMSG_AGENT_STATUS, U32, U32};
constexpr u32 kRecv58[] = {CHARMSG_PROFESSIONS, U32, U8, U8, U32};
constexpr u32 kRecv59[] = {CHARMSG_ATTRIBUTES, U32, U32, U32, A(CHARMSG_ATTRIBUTE_COUNT),
                           U8, U8, U8, U8, U8};
constexpr u32 kRecv60[] = {CHARMSG_EFFECT_ADD, U32, U32, U32, U32, U32, F32, U32};
constexpr u32 kRecv61[] = {CHARMSG_EFFECT_REMOVE, U32, U32};
constexpr u32 kRecv62[] = {CHARMSG_EFFECT_EXTEND, U32, U32, F32};
constexpr u32 kRecv63[] = {CHARMSG_UPKEEP, U8, U32, U32, U32, U32, U32};
constexpr u32 kRecv64[] = {CHARMSG_MINION, U32, U32, U32};
constexpr u32 kRecv65[] = {CHARMSG_MORALE, U32, U32, U32};
constexpr u32 kRecv66[] = {CHARMSG_CHAR_VALUE, U32, U32};
constexpr u32 kRecv67[] = {CHARMSG_CHAR_PREFS, N(CHARMSG_PREFS_BYTES, 0), VAR};
constexpr u32 kRecv68[] = {CHARMSG_SKILLBAR, U32, A(CHARMSG_SKILLBAR_KEYS), U32, U8};
constexpr u32 kRecv69[] = {CHARMSG_SKILLBAR_SLOT, U32, U8, U32, U16, U8, U8};
constexpr u32 kRecv70[] = {CHARMSG_SKILL_ACTIVE, U32, U8, U32, U8, U32};
constexpr u32 kRecv71[] = {CHARMSG_SKILL_RECHARGE, U32, U8, U32, U8, U32};
constexpr u32 kRecv72[] = {CHARMSG_SKILLS_OWNED, U8, A(CHARMSG_OWNED_SKILLS_MAX), U16, U8};
constexpr u32 kRecv73[] = {CHARMSG_SKILL_OFFER, U8, A(CHARMSG_SKILLBAR_KEYS), U32};
constexpr u32 kRecv74[] = {CHARMSG_HERO_DATA, U32, U32, U8, U8, U8, U32, U32, NAME};
constexpr u32 kRecv75[] = {CHARMSG_HERO_ACTIVE, U32, U32, U32, U8, U32, PT, U32};
constexpr u32 kRecv76[] = {CHARMSG_PARTY_FLAG, PT, U32};
constexpr u32 kRecv77[] = {CHARMSG_PET, U32, U32, U8, U32, U32, U32, C(CHARMSG_NAME_CHARS)};
constexpr u32 kRecv78[] = {CHARMSG_HENCHMAN, U32, U8};
constexpr u32 kRecv79[] = {CHARMSG_QUEST_OBJECTIVE, U32, U8, MEDIUM_TEXT};
constexpr u32 kRecv80[] = {CHARMSG_BUNDLE, U32, U32};
constexpr u32 kRecv81[] = {CHARMSG_QUEST, U32, U8, PT, U32, U32, LINE, LINE};
constexpr u32 kRecv82[] = {CHARMSG_QUEST_DESC, U32, U32, TEXT, MEDIUM_TEXT, LINE};
constexpr u32 kRecv83[] = {CHARMSG_QUEST_REMOVE, U32};
constexpr u32 kRecv84[] = {CHARMSG_QUEST_ACTIVE, U32};
constexpr u32 kRecv85[] = {CHARMSG_MARKER, U8, U32, V2, U32, U32, U32, U32, U32, LINE};
constexpr u32 kRecv86[] = {CHARMSG_EXPLORE, U16, U16, U32, N(CHARMSG_EXPLORE_WORDS, 2), VAR};
constexpr u32 kRecv87[] = {CHARMSG_NOTICE, U8, U32, TEXT};
constexpr u32 kRecv88[] = {CHARMSG_TITLE, U32, U32, U32, U32, U32, U32, U32, U32, U32};
constexpr u32 kRecv89[] = {CHARMSG_COMPASS, U8, U32, U32, U32, A(CHARMSG_COMPASS_KNOTS), U32};
constexpr u32 kRecv90[] = {CHARMSG_SPEECH, U8, U32, U32, U32, NAME, NAME, TEXT};
constexpr u32 kRecv91[] = {CHARMSG_ACCOUNT_HEAD, NAME, U32, U32, U32, U32, U32, U32};
constexpr u32 kRecv92[] = {CHARMSG_COMPLETION, U8, U32, U32, U32, TEXT,
                           A(CHARMSG_COMPLETION_ROWS), U32, U32, U32, U32};
constexpr u32 kRecv93[] = {CHARMSG_SCORE_SAMPLE, U32, U8, U8};
constexpr u32 kRecv94[] = {CHARMSG_SCORE_BOX, U8, U8, A(CHARMSG_SCORE_WORDS), U32};
constexpr u32 kRecv95[] = {CHARMSG_DIALOG, U8, U32, U32, U32, U32, MEDIUM_TEXT};
constexpr u32 kRecv96[] = {CHARMSG_VENDOR_OFFER, U32, U32, U32, U8, U32, U32, LINE,
                           A(CHARMSG_VENDOR_WORDS), U32};
constexpr u32 kRecv97[] = {CHARMSG_VENDOR_STOCK, U32, U8, A(CHARMSG_VENDOR_WORDS), U32, U32};
constexpr u32 kRecv98[] = {CHARMSG_VENDOR_RESULT, U32, U32};
constexpr u32 kRecv99[] = {CHARMSG_BITS, U8, U32, N(CHARMSG_BITS_WORDS, 2), VAR};
constexpr u32 kRecv100[] = {CHARMSG_VENDOR_LIST, U32, U32, U32, A(CHARMSG_VENDOR_LIST_WORDS), U32};
constexpr u32 kRecv101[] = {CHARMSG_VENDOR_REPLACE, U32, U32, U32};
constexpr u32 kRecv102[] = {CHARMSG_FEAT_BOARD, U32, U32};
constexpr u32 kRecv103[] = {CHARMSG_SCORE_SUMMARY, U32, LINE, U32, LINE};
constexpr u32 kRecv104[] = {CHARMSG_ATTACK_SPEED, U32, F32, F32};
constexpr u32 kRecv105[] = {CHARMSG_PROJECTILE, U32, U32, F32, U32, PT};
constexpr u32 kRecv106[] = {CHARMSG_PROJECTILE_HIT, U32, U32, U32};
constexpr u32 kRecv107[] = {CHARMSG_TRANSFORM, U32, U32};
constexpr u32 kRecv108[] = {CHARMSG_VOICE, U32, U32, U32};
constexpr u32 kRecv109[] = {CHARMSG_MANNEQUIN, U8, U8, U32, V2, F32, V2,
                            A(CHARMSG_MANNEQUIN_ITEMS), U32, U32, U32};

// ---- sent ----
constexpr u32 kSend12[] = {CHARMSG_SEND_MOVE_TO_POINT, PT, U32};
constexpr u32 kSend13[] = {CHARMSG_SEND_MOVE_DIR, V2, F32, U8};
constexpr u32 kSend14[] = {CHARMSG_SEND_ATTRIB_SET_ALL, U32, A(CHARMSG_ATTRIB_SET_MAX), U8, U8};
constexpr u32 kSend15[] = {CHARMSG_SEND_QUEST_ABANDON, U32};
constexpr u32 kSend16[] = {CHARMSG_SEND_QUEST_DESC_REQ, U32};
constexpr u32 kSend17[] = {CHARMSG_SEND_QUEST_CLEAR_ACTIVE};
constexpr u32 kSend18[] = {CHARMSG_SEND_QUEST_SET_ACTIVE, U32, U8};
constexpr u32 kSend19[] = {CHARMSG_SEND_PET_MODE, U32, U8};
constexpr u32 kSend20[] = {CHARMSG_SEND_HERO_TARGET, U32, U32};
constexpr u32 kSend21[] = {CHARMSG_SEND_HERO_TARGET_CLEAR, U32};
constexpr u32 kSend22[] = {CHARMSG_SEND_STOP, PT};
constexpr u32 kSend23[] = {CHARMSG_SEND_ATTRIB_STEP, U32, U8, U8};
constexpr u32 kSend24[] = {CHARMSG_SEND_HERO_FLAG, U32, PT, U32};
constexpr u32 kSend25[] = {CHARMSG_SEND_PARTY_FLAG, PT, U32};
constexpr u32 kSend26[] = {CHARMSG_SEND_SKILL_USE, U32, U8, U32, U8};
constexpr u32 kSend27[] = {CHARMSG_SEND_SKILL_CANCEL, U32, U8};
constexpr u32 kSend28[] = {CHARMSG_SEND_HERO_ADD, U32};
constexpr u32 kSend29[] = {CHARMSG_SEND_HERO_KICK, U32};
constexpr u32 kSend30[] = {CHARMSG_SEND_MSG30, U32};
constexpr u32 kSend31[] = {CHARMSG_SEND_MSG31, U32, U32};
constexpr u32 kSend32[] = {CHARMSG_SEND_MSG32, U32, U32};
constexpr u32 kSend33[] = {CHARMSG_SEND_CALL_TARGET, U32, U32};
constexpr u32 kSend34[] = {CHARMSG_SEND_CALL_SKILL, U32, U32};
constexpr u32 kSend35[] = {CHARMSG_SEND_SKILLBAR_SET, U32, U8, U32, U8};
constexpr u32 kSend36[] = {CHARMSG_SEND_ACT_ATTACK, U32, U8};
constexpr u32 kSend37[] = {CHARMSG_SEND_SKILLBAR_SWAP, U32, U8, U8};
constexpr u32 kSend38[] = {CHARMSG_SEND_CANCEL_ACTION};
constexpr u32 kSend39[] = {CHARMSG_SEND_CANCEL_BUFF, U32};
constexpr u32 kSend40[] = {CHARMSG_SEND_SKILLBAR_LOAD, U32, A(CHARMSG_SKILLBAR_KEYS), U32};
constexpr u32 kSend41[] = {CHARMSG_SEND_COMPASS_DRAW, U32, N(CHARMSG_COMPASS_KNOTS, 2), VAR};
constexpr u32 kSend42[] = {CHARMSG_SEND_DROP_ITEM, U32, U32};
constexpr u32 kSend43[] = {CHARMSG_SEND_HERO_USE_SKILL, U32, U8, U32};
constexpr u32 kSend44[] = {CHARMSG_SEND_DROP_BUNDLE};
constexpr u32 kSend45[] = {CHARMSG_SEND_DROP_GOLD, U32};
constexpr u32 kSend46[] = {CHARMSG_SEND_USE_ITEM, U32};
constexpr u32 kSend47[] = {CHARMSG_SEND_USE_ITEM_ON_HERO, U32, U32};
constexpr u32 kSend48[] = {CHARMSG_SEND_WEAPON_SET, U8};
constexpr u32 kSend49[] = {CHARMSG_SEND_ACT_INTERACT, U32};
constexpr u32 kSend50[] = {CHARMSG_SEND_GUILD_BUY, U32, U32, ITEM_LIST, VAR};
constexpr u32 kSend51[] = {CHARMSG_SEND_GUILD_FACTION, U32, U32, U32};
constexpr u32 kSend52[] = {CHARMSG_SEND_GUILD_REGISTER, U32, S(CHARMSG_GUILD_NAME_CHARS),
                           S(CHARMSG_GUILD_TAG_CHARS)};
constexpr u32 kSend53[] = {CHARMSG_SEND_WEAPON_SWAP, U32, U32, U32};
constexpr u32 kSend54[] = {CHARMSG_SEND_GUILD_TABARD, U32, U32, U32, U32, U32, U32, U32, U32};
constexpr u32 kSend55[] = {CHARMSG_SEND_ACT_TALK, U32, U8};
constexpr u32 kSend56[] = {CHARMSG_SEND_VISIBILITY, U32, U32};
constexpr u32 kSend57[] = {CHARMSG_SEND_DIALOG_SELECT, U32};
constexpr u32 kSend58[] = {CHARMSG_SEND_SKILL_PLACE, U32};
constexpr u32 kSend59[] = {CHARMSG_SEND_QUOTE, U32, U8, ITEM_LIST, VAR, ITEM_LIST, VAR};
constexpr u32 kSend60[] = {CHARMSG_SEND_QUOTE_CANCEL, U32};
constexpr u32 kSend61[] = {CHARMSG_SEND_ACT_ITEM, U32, U8};
constexpr u32 kSend62[] = {CHARMSG_SEND_TITLE_DISPLAY, U32};
constexpr u32 kSend63[] = {CHARMSG_SEND_SECONDARY_PROF, U32, U8};
constexpr u32 kSend64[] = {CHARMSG_SEND_MSG64, U32};
constexpr u32 kSend65[] = {CHARMSG_SEND_OBSERVE_MARKER, U32};
constexpr u32 kSend66[] = {CHARMSG_SEND_MSG66, U32};
constexpr u32 kSend67[] = {CHARMSG_SEND_CHAR_PREFS, N(CHARMSG_PREFS_BYTES, 0), VAR};
constexpr u32 kSend68[] = {CHARMSG_SEND_HAIRSTYLE, U32};
constexpr u32 kSend69[] = {CHARMSG_SEND_HERO_REPLACE, U32, U32};
constexpr u32 kSend71[] = {CHARMSG_SEND_TRADE_REQUEST, U32};
constexpr u32 kSend75[] = {CHARMSG_SEND_TRANSACT, U32, U32, ITEM_LIST, VAR, ITEM_LIST, VAR, U32,
                           ITEM_LIST, VAR, ITEM_LIST, VAR};
constexpr u32 kSend76[] = {CHARMSG_SEND_DISPLAY_NAME, U32, NAME};
constexpr u32 kSend77[] = {CHARMSG_SEND_UNEQUIP, U8, U32, U8};
constexpr u32 kSend78[] = {CHARMSG_SEND_UNEQUIP_HERO, U32, U8, U32, U8};
constexpr u32 kSend79[] = {CHARMSG_SEND_ACT_GADGET, U32, U8};
constexpr u32 kSend80[] = {CHARMSG_SEND_DROP_ON_AGENT, U32, U32, U32};
constexpr u32 kSend81[] = {CHARMSG_SEND_GADGET_ANSWER, U32};
constexpr u32 kSend88[] = {CHARMSG_SEND_CAPTURE_CANCEL};
constexpr u32 kSend89[] = {CHARMSG_SEND_CAPTURE_SELECT, U32};
constexpr u32 kSend94[] = {CHARMSG_SEND_CREATE_PREVIEW, U32, U32};
constexpr u32 kSend190[] = {CHARMSG_SEND_VOTE, NAME, U8};
constexpr u32 kSend191[] = {CHARMSG_SEND_SELECT, U32, U32};

const GameMsgDesc kRecv[] = {
    GAMEMSG_ROW(kRecv48, CharMsgPlayer),         GAMEMSG_ROW(kRecv49, GameMsgWord),
    GAMEMSG_ROW(kRecv50, CharMsgClassDef),       GAMEMSG_ROW(kRecv51, CharMsgCharAgent),
    GAMEMSG_ROW(kRecv52, CharMsgAgentValue),     GAMEMSG_ROW(kRecv53, CharMsgAgentEquip),
    GAMEMSG_ROW(kRecv54, CharMsgAgentName),      GAMEMSG_ROW(kRecv55, GameMsgWord),
    GAMEMSG_ROW(kRecv56, CharMsgAgentStat),      GAMEMSG_ROW(kRecv57, GameMsgTwoWords),
    GAMEMSG_ROW(kRecv58, CharMsgProfessions),    GAMEMSG_ROW(kRecv59, CharMsgAttributes),
    GAMEMSG_ROW(kRecv60, CharMsgEffectAdd),      GAMEMSG_ROW(kRecv61, GameMsgTwoWords),
    GAMEMSG_ROW(kRecv62, CharMsgEffectExtend),   GAMEMSG_ROW(kRecv63, CharMsgUpkeep),
    GAMEMSG_ROW(kRecv64, GameMsgThreeWords),     GAMEMSG_ROW(kRecv65, GameMsgThreeWords),
    GAMEMSG_ROW(kRecv66, GameMsgTwoWords),       GAMEMSG_ROW(kRecv67, CharMsgPrefs),
    GAMEMSG_ROW(kRecv68, CharMsgSkillbar),       GAMEMSG_ROW(kRecv69, CharMsgSkillbarSlot),
    GAMEMSG_ROW(kRecv70, CharMsgSkillActive),    GAMEMSG_ROW(kRecv71, CharMsgSkillActive),
    GAMEMSG_ROW(kRecv72, CharMsgSkillsOwned),    GAMEMSG_ROW(kRecv73, CharMsgSkillOffer),
    GAMEMSG_ROW(kRecv74, CharMsgHeroData),       GAMEMSG_ROW(kRecv75, CharMsgHeroActive),
    GAMEMSG_ROW(kRecv76, CharMsgPointWord),      GAMEMSG_ROW(kRecv77, CharMsgPet),
    GAMEMSG_ROW(kRecv78, GameMsgTwoWords),       GAMEMSG_ROW(kRecv79, CharMsgQuestObjective),
    GAMEMSG_ROW(kRecv80, GameMsgTwoWords),       GAMEMSG_ROW(kRecv81, CharMsgQuest),
    GAMEMSG_ROW(kRecv82, CharMsgQuestDesc),      GAMEMSG_ROW(kRecv83, GameMsgWord),
    GAMEMSG_ROW(kRecv84, GameMsgWord),           GAMEMSG_ROW(kRecv85, CharMsgMarker),
    GAMEMSG_ROW(kRecv86, CharMsgExplore),        GAMEMSG_ROW(kRecv87, CharMsgNotice),
    GAMEMSG_ROW(kRecv88, CharMsgTitle),          GAMEMSG_ROW(kRecv89, CharMsgCompass),
    GAMEMSG_ROW(kRecv90, CharMsgSpeech),         GAMEMSG_ROW(kRecv91, CharMsgAccountHead),
    GAMEMSG_ROW(kRecv92, CharMsgCompletion),     GAMEMSG_ROW(kRecv93, CharMsgScoreSample),
    GAMEMSG_ROW(kRecv94, CharMsgScoreBox),       GAMEMSG_ROW(kRecv95, CharMsgDialog),
    GAMEMSG_ROW(kRecv96, CharMsgVendorOffer),    GAMEMSG_ROW(kRecv97, CharMsgVendorStock),
    GAMEMSG_ROW(kRecv98, GameMsgTwoWords),       GAMEMSG_ROW(kRecv99, CharMsgBits),
    GAMEMSG_ROW(kRecv100, CharMsgVendorList),     GAMEMSG_ROW(kRecv101, GameMsgThreeWords),
    GAMEMSG_ROW(kRecv103, CharMsgScoreSummary),  GAMEMSG_ROW(kRecv104, CharMsgAttackSpeed),
    GAMEMSG_ROW(kRecv105, CharMsgProjectile),    GAMEMSG_ROW(kRecv106, GameMsgThreeWords),
    GAMEMSG_ROW(kRecv107, GameMsgTwoWords),      GAMEMSG_ROW(kRecv108, GameMsgThreeWords),
    GAMEMSG_ROW(kRecv109, CharMsgMannequin),
    GAMEMSG_ROW(kRecv102, GameMsgTwoWords),
};

const GameMsgDesc kSend[] = {
    GAMEMSG_ROW(kSend12, CharMsgPointWord),     GAMEMSG_ROW(kSend13, CharMsgMoveDir),
    GAMEMSG_ROW(kSend14, CharMsgAttribSetAll),  GAMEMSG_ROW(kSend15, GameMsgWord),
    GAMEMSG_ROW(kSend16, GameMsgWord),          GAMEMSG_ROW(kSend17, GameMsgEmpty),
    GAMEMSG_ROW(kSend18, GameMsgTwoWords),      GAMEMSG_ROW(kSend19, GameMsgTwoWords),
    GAMEMSG_ROW(kSend20, GameMsgTwoWords),      GAMEMSG_ROW(kSend21, GameMsgWord),
    GAMEMSG_ROW(kSend22, CharMsgStop),          GAMEMSG_ROW(kSend23, GameMsgThreeWords),
    GAMEMSG_ROW(kSend24, CharMsgHeroFlag),      GAMEMSG_ROW(kSend25, CharMsgPointWord),
    GAMEMSG_ROW(kSend26, CharMsgSkillUse),      GAMEMSG_ROW(kSend27, GameMsgTwoWords),
    GAMEMSG_ROW(kSend28, GameMsgWord),          GAMEMSG_ROW(kSend29, GameMsgWord),
    GAMEMSG_ROW(kSend30, GameMsgWord),          GAMEMSG_ROW(kSend31, GameMsgTwoWords),
    GAMEMSG_ROW(kSend32, GameMsgTwoWords),      GAMEMSG_ROW(kSend33, GameMsgTwoWords),
    GAMEMSG_ROW(kSend34, GameMsgTwoWords),      GAMEMSG_ROW(kSend35, CharMsgSkillbarSet),
    GAMEMSG_ROW(kSend36, GameMsgTwoWords),      GAMEMSG_ROW(kSend37, GameMsgThreeWords),
    GAMEMSG_ROW(kSend38, GameMsgEmpty),         GAMEMSG_ROW(kSend39, GameMsgWord),
    GAMEMSG_ROW(kSend40, CharMsgSkillbarLoad),  GAMEMSG_ROW(kSend41, CharMsgCompassDraw),
    GAMEMSG_ROW(kSend42, GameMsgTwoWords),      GAMEMSG_ROW(kSend43, CharMsgHeroUseSkill),
    GAMEMSG_ROW(kSend44, GameMsgEmpty),         GAMEMSG_ROW(kSend45, GameMsgWord),
    GAMEMSG_ROW(kSend46, GameMsgWord),          GAMEMSG_ROW(kSend47, GameMsgTwoWords),
    GAMEMSG_ROW(kSend48, GameMsgWord),          GAMEMSG_ROW(kSend49, GameMsgWord),
    GAMEMSG_ROW(kSend50, CharMsgGuildBuy),      GAMEMSG_ROW(kSend51, GameMsgThreeWords),
    GAMEMSG_ROW(kSend52, CharMsgGuildRegister), GAMEMSG_ROW(kSend53, GameMsgThreeWords),
    GAMEMSG_ROW(kSend54, CharMsgGuildTabard),   GAMEMSG_ROW(kSend55, GameMsgTwoWords),
    GAMEMSG_ROW(kSend56, GameMsgTwoWords),      GAMEMSG_ROW(kSend57, GameMsgWord),
    GAMEMSG_ROW(kSend58, GameMsgWord),          GAMEMSG_ROW(kSend59, CharMsgQuote),
    GAMEMSG_ROW(kSend60, GameMsgWord),          GAMEMSG_ROW(kSend61, GameMsgTwoWords),
    GAMEMSG_ROW(kSend62, GameMsgWord),          GAMEMSG_ROW(kSend63, GameMsgTwoWords),
    GAMEMSG_ROW(kSend64, GameMsgWord),          GAMEMSG_ROW(kSend65, GameMsgWord),
    GAMEMSG_ROW(kSend66, GameMsgWord),          GAMEMSG_ROW(kSend67, CharMsgPrefs),
    GAMEMSG_ROW(kSend68, GameMsgWord),          GAMEMSG_ROW(kSend69, GameMsgTwoWords),
    GAMEMSG_ROW(kSend71, GameMsgWord),          GAMEMSG_ROW(kSend75, CharMsgTransact),
    GAMEMSG_ROW(kSend76, CharMsgDisplayName),   GAMEMSG_ROW(kSend77, CharMsgUnequip),
    GAMEMSG_ROW(kSend78, CharMsgUnequipHero),   GAMEMSG_ROW(kSend79, GameMsgTwoWords),
    GAMEMSG_ROW(kSend80, GameMsgThreeWords),    GAMEMSG_ROW(kSend81, GameMsgWord),
    GAMEMSG_ROW(kSend88, GameMsgEmpty),         GAMEMSG_ROW(kSend89, GameMsgWord),
    GAMEMSG_ROW(kSend94, CharMsgCreatePreview), GAMEMSG_ROW(kSend190, CharMsgVote),
    GAMEMSG_ROW(kSend191, GameMsgTwoWords),
};

}  // namespace charmsg_rows

GameMsgRows CharMsgRows() {
  using namespace charmsg_rows;
  return GAMEMSG_ROWS(kSend, kRecv);
}
