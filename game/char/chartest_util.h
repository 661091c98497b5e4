// Test support: the character client inside the real network client, its
// rows sent by a scripted game server over loopback and its requests read
// back there (CharClientTest), a frame that records every UI message with
// its payload, and an agent view that records every call the client makes
// through the AvDriver table.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "base/rtl/file.h"
#include "base/rtl/propctx.h"
#include "game/agent/agent.h"
#include "game/agent/agentint.h"
#include "engine/frame/frame.h"
#include "engine/text/text.h"
#include "game/const/const.h"
#include "game/char/avdriver.h"
#include "game/char/charcli.h"
#include "game/char/uimsgtest_util.h"
#include "game/uimsg/uimsg.h"
#include "net/cli/gcauthmsg.h"
#include "net/gamemsg/agentmsg.h"
#include "net/gamemsg/charmsg.h"
#include "net/msg/msgconn.h"
#include "net/msg/msgutil.h"
#include "net/msg/peer/msgpeer.h"
#include "net/cli/netcli_gametest.h"

namespace CharTest {

// ---- the recording agent view ----

inline std::vector<std::string> s_avCalls;

inline std::string Call(const char* name, std::initializer_list<double> args) {
  std::string line = name;
  line += "(";
  bool first = true;
  for (double a : args) {
    if (!first)
      line += ", ";
    first = false;
    char text[32];
    // Whole numbers exactly; fractions as the float the call carried.
    if (a == double(s64(a)))
      std::snprintf(text, sizeof(text), "%lld", static_cast<long long>(a));
    else
      std::snprintf(text, sizeof(text), "%g", a);
    line += text;
  }
  return line + ")";
}

#define CHARTEST_REC(name, ...) [](auto... a) { s_avCalls.push_back(Call(#name, {double(a)...})); }

inline const AvDriver& RecordingDriver() {
  static const AvDriver driver = [] {
    AvDriver d{};
    d.AvCharCreate = CHARTEST_REC(AvCharCreate);
    d.AvCharCreateEx = CHARTEST_REC(AvCharCreateEx);
    d.AvCharDestroy = CHARTEST_REC(AvCharDestroy);
    d.AvSetControlledAgent = CHARTEST_REC(AvSetControlledAgent);
    d.AvSetMapMarker = CHARTEST_REC(AvSetMapMarker);
    d.AvCharRebuildComposite = CHARTEST_REC(AvCharRebuildComposite);
    d.AvCharQueueAction0 = CHARTEST_REC(AvCharQueueAction0);
    d.AvCharQueueAction1 = CHARTEST_REC(AvCharQueueAction1);
    d.AvCharQueueAction2 = CHARTEST_REC(AvCharQueueAction2);
    d.AvCharQueueAction3 = CHARTEST_REC(AvCharQueueAction3);
    d.AvCharQueueEffect0 = CHARTEST_REC(AvCharQueueEffect0);
    d.AvCharQueueEffect1 = CHARTEST_REC(AvCharQueueEffect1);
    d.AvCharSetOverheadMarker = CHARTEST_REC(AvCharSetOverheadMarker);
    d.AvCharClearOverheadMarker = CHARTEST_REC(AvCharClearOverheadMarker);
    d.AvCharQueueAction15 = CHARTEST_REC(AvCharQueueAction15);
    d.AvCharMarkValueChanged = CHARTEST_REC(AvCharMarkValueChanged);
    d.AvCharQueueEffect9 = CHARTEST_REC(AvCharQueueEffect9);
    d.AvCharQueueAction5 = CHARTEST_REC(AvCharQueueAction5);
    d.AvCharQueueAction6 = CHARTEST_REC(AvCharQueueAction6);
    d.AvCharQueueAction7 = CHARTEST_REC(AvCharQueueAction7);
    d.AvCharQueueAction8 = CHARTEST_REC(AvCharQueueAction8);
    d.AvCharSetGlow = CHARTEST_REC(AvCharSetGlow);
    d.AvCharSetGuildId = CHARTEST_REC(AvCharSetGuildId);
    d.AvCharSetGuildIdQuiet = CHARTEST_REC(AvCharSetGuildIdQuiet);
    d.AvCharSetStatDrain = CHARTEST_REC(AvCharSetStatDrain);
    d.AvCharSetStatCurrent = CHARTEST_REC(AvCharSetStatCurrent);
    d.AvCharSetStatMax = CHARTEST_REC(AvCharSetStatMax);
    d.AvCharQueueEffect19 = CHARTEST_REC(AvCharQueueEffect19);
    d.AvCharSetLevel = CHARTEST_REC(AvCharSetLevel);
    d.AvCharSetLevelEffect = CHARTEST_REC(AvCharSetLevelEffect);
    d.AvCharQueueEffect7 = CHARTEST_REC(AvCharQueueEffect7);
    d.AvCharQueueAction13 = CHARTEST_REC(AvCharQueueAction13);
    d.AvCharFind = CHARTEST_REC(AvCharFind);
    d.AvCharQueueAction17 = CHARTEST_REC(AvCharQueueAction17);
    d.AvCharQueueAction18 = CHARTEST_REC(AvCharQueueAction18);
    d.AvCharQueueAction19 = CHARTEST_REC(AvCharQueueAction19);
    d.AvCharQueueAction21 = CHARTEST_REC(AvCharQueueAction21);
    d.AvCharQueueEffect13 = CHARTEST_REC(AvCharQueueEffect13);
    d.AvCharQueueAction22 = CHARTEST_REC(AvCharQueueAction22);
    d.AvCharQueueAction23 = CHARTEST_REC(AvCharQueueAction23);
    d.AvCharQueueAction25 = CHARTEST_REC(AvCharQueueAction25);
    d.AvCharSetTeam = CHARTEST_REC(AvCharSetTeam);
    d.AvCharSetPose = CHARTEST_REC(AvCharSetPose);
    d.AvCharQueueAction24 = CHARTEST_REC(AvCharQueueAction24);
    d.AvCharSetStatus = CHARTEST_REC(AvCharSetStatus);
    d.AvCharSetProfessions = CHARTEST_REC(AvCharSetProfessions);
    d.AvCharHealthChange = CHARTEST_REC(AvCharHealthChange);
    d.AvCharSetStatValue = CHARTEST_REC(AvCharSetStatValue);
    d.AvCharSetStatRates = CHARTEST_REC(AvCharSetStatRates);
    d.AvCharSetEnergyRegen = CHARTEST_REC(AvCharSetEnergyRegen);
    d.AvCharSetStatusQuiet = CHARTEST_REC(AvCharSetStatusQuiet);
    d.AvCharSetAttackSpeed = CHARTEST_REC(AvCharSetAttackSpeed);
    d.AvCharQueueAction11 = CHARTEST_REC(AvCharQueueAction11);
    d.AvCharQueueAction12 = CHARTEST_REC(AvCharQueueAction12);
    d.AvCharSetTransform = CHARTEST_REC(AvCharSetTransform);
    d.AvCharClearTransform = CHARTEST_REC(AvCharClearTransform);
    d.AvCharPlayVoice = [](u32 agent, const char16_t* sound, u32 flags) {
      // The sound by the file id its name stands for.
      s_avCalls.push_back(Call("AvCharPlayVoice", {double(agent),
                                                   double(ExtractArchiveFileId(sound)),
                                                   double(flags)}));
    };
    d.AvMannequinSetPlacement = [](u32 number, const float position[3], const float facing[2]) {
      s_avCalls.push_back(Call("AvMannequinSetPlacement",
                               {double(number), position[0], position[1], position[2], facing[0],
                                facing[1]}));
    };
    d.AvMannequinCreate = [](u32 number, u32 appearance, u32 count, const u32* ids,
                             const u32* colours, const u32* variants) {
      std::string line = Call("AvMannequinCreate", {double(number), double(appearance),
                                                    double(count)});
      for (u32 i = 0; i < count; ++i)
        line += " " + std::to_string(ids[i]) + "/" + std::to_string(colours[i]) + "/" +
                std::to_string(variants[i]);
      s_avCalls.push_back(line);
    };
    d.AvMannequinDestroy = CHARTEST_REC(AvMannequinDestroy);
    return d;
  }();
  return driver;
}
#undef CHARTEST_REC

// The calls since the last look.
inline std::vector<std::string> AvCalls() {
  std::vector<std::string> calls;
  calls.swap(s_avCalls);
  return calls;
}

// ---- the recording frame ----

struct UiMsg {
  u32 id;
  std::vector<u8> payload;
  template <typename T>
  T As() const {
    T value{};
    EXPECT_EQ(payload.size(), sizeof(T)) << "UI message 0x" << std::hex << id;
    std::memcpy(&value, payload.data(), std::min(payload.size(), sizeof(T)));
    return value;
  }
};

inline std::vector<UiMsg> s_uiMsgs;

// Payload sizes of the ids the tests listen to; 0 for none.
inline const std::map<u32, size_t>& PayloadSizes() {
  static const std::map<u32, size_t> sizes = {
      {UI_MSG_PLAYER_AGENT_SET, 0},
      {UI_MSG_AGENT_NAME_CHANGED, sizeof(UiMsgAgentWord)},
      {UI_MSG_SKILL_USED, sizeof(UiMsgAgentWord)},
      {UI_MSG_ACCOUNT_RECORD_SET, sizeof(CharAccountHead)},
      {UI_MSG_ACCOUNT_RECORD_CHANGED, sizeof(CharAccountHead)},
      {UI_MSG_AGENT_BUNDLE_TAKEN, sizeof(UiMsgAgentWord)},
      {UI_MSG_AGENT_BUNDLE_DROPPED, sizeof(UiMsgAgent)},
      {UI_MSG_CHAR_CONTROLLED_VALUE, sizeof(UiMsgValue)},
      {UI_MSG_HENCHMAN_AVAILABLE, sizeof(UiMsgAgent)},
      {UI_MSG_HENCHMAN_UNAVAILABLE, sizeof(UiMsgAgent)},
      {UI_MSG_AGENT_MODEL_CHANGED, sizeof(UiMsgAgentModel)},
      {UI_MSG_PROFESSION_BITS_CHANGED, sizeof(UiMsgAgentWord)},
      {UI_MSG_AGENT_PROFESSIONS, sizeof(UiMsgAgentProfessions)},
      {UI_MSG_TITLE_DISPLAY_CHANGED, sizeof(UiMsgValue)},
      {UI_MSG_CHAR_STAT_CHANGED, sizeof(UiMsgValue)},
      {UI_MSG_FACTION_CHANGED_0, sizeof(UiMsgFaction)},
      {UI_MSG_FACTION_CHANGED_0 + 1, sizeof(UiMsgFaction)},
      {UI_MSG_FACTION_CHANGED_0 + 2, sizeof(UiMsgFaction)},
      {UI_MSG_FACTION_CHANGED_0 + 3, sizeof(UiMsgFaction)},
      {UI_MSG_VISIBILITY_CHANGED, sizeof(UiMsgVisibility)},
      {UI_MSG_SEALED_DECK_START, sizeof(UiMsgValue)},
      {UI_MSG_CHAT_SPEECH, sizeof(UiMsgChatSpeech)},
      {UI_MSG_CHAT_MESSAGE_TAGGED, sizeof(UiMsgChatTagged)},
      {UI_MSG_CHAT_PLAYER_MESSAGE, sizeof(UiMsgChatPlayer)},
      {UI_MSG_SKILLBAR_ADRENALINE_TIMER, sizeof(UiMsgAgentFloat)},
      {UI_MSG_SKILLBAR_CHARGE_CHANGED, sizeof(UiMsgAgent)},
      {UI_MSG_SKILLBAR_SLOT_FLAG_CHANGED, sizeof(UiMsgSlotFlag)},
      {UI_MSG_SKILLBAR_PENDING_CHANGED, sizeof(UiMsgSkillbarKey)},
      {UI_MSG_SKILLBAR_ACTIVE_CHANGED, sizeof(UiMsgSkillbarKey)},
      {UI_MSG_SKILLBAR_RECHARGE_STARTED, sizeof(UiMsgSkillbarRecharge)},
      {UI_MSG_SKILLBAR_CHANGED, sizeof(UiMsgAgent)},
      {UI_MSG_SKILLS_OWNED_RESET, 0},
      {UI_MSG_SKILL_OWNED_ADDED, sizeof(UiMsgSkillCopies)},
      {UI_MSG_SKILL_OWNED_REMOVED, sizeof(UiMsgSkillCopies)},
      {UI_MSG_SKILL_CAPTURE_CLOSED, 0},
      {UI_MSG_SKILL_CAPTURE_OFFER, 0},  // recorded as words, below
      {UI_MSG_SKILL_PLACE_OFFER, 3 * sizeof(u32)},
      {UI_MSG_PRELOAD_SKILL_ICONS, sizeof(UiMsgSkillIcons)},
      {UI_MSG_ATTRIB_REMOVED, sizeof(UiMsgAgentWord)},
      {UI_MSG_AGENT_MORALE, sizeof(UiMsgAgentWord)},
      {UI_MSG_AGENT_EFFECT_ADDED, sizeof(UiMsgEffectAdded)},
      {UI_MSG_AGENT_EFFECT_TIMER, sizeof(UiMsgAgent)},
      {UI_MSG_EFFECT_EXTENDED, sizeof(UiMsgEffectExtended)},
      {UI_MSG_EFFECT_REMOVED, sizeof(UiMsgValue)},
      {UI_MSG_AGENT_UPKEEP_ADDED, sizeof(UiMsgUpkeepAdded)},
      {UI_MSG_AGENT_UPKEEP_REMOVED, sizeof(UiMsgAgentWord)},
      {UI_MSG_MORALE, sizeof(UiMsgMorale)},
      {UI_MSG_ATTRIBS_CHANGED, sizeof(UiMsgAgentWord)},
      {UI_MSG_ATTRIB_TOTAL_CHANGED, sizeof(UiMsgAgentWord)},
      {UI_MSG_ATTRIB_CHANGED, sizeof(UiMsgAttrib)},
      // Progress, heroes, quests, dialogues and vendors.
      {UI_MSG_MAP_EXPLORED, 0},
      {UI_MSG_COMPASS_DRAWING, sizeof(UiMsgCompassDrawing)},
      {UI_MSG_COMPASS_PING, sizeof(UiMsgCompassPing)},
      {UI_MSG_MAP_MARKER_CHANGED, sizeof(UiMsgValue)},
      {UI_MSG_BLURB_LINE_ADDED, sizeof(UiMsgBlurbLine)},
      {UI_MSG_BLURB_LINES_CLEARED, 0},
      {UI_MSG_TITLE_CHANGED, sizeof(UiMsgValue)},
      {UI_MSG_MISSION_SETS_CHANGED, 0},
      {UI_MSG_COMPLETION_REWARD_QUIET, sizeof(UiMsgCompletion)},
      {UI_MSG_COMPLETION_REWARD, sizeof(UiMsgCompletion)},
      {UI_MSG_QUEST_COMPLETE_MEDAL, sizeof(UiMsgCompletion)},
      {UI_MSG_QUEST_COMPLETE_MISSION_NON_MEDAL, sizeof(UiMsgCompletion)},
      {UI_MSG_COMPLETION_OTHER, sizeof(UiMsgCompletion)},
      {UI_MSG_SCORE_TEAMS_CHANGED, 0},
      {UI_MSG_SCORE_SAMPLES, sizeof(UiMsgValue)},
      {UI_MSG_SCORE_BOX_SET, sizeof(UiMsgScoreBox)},
      {UI_MSG_SCORE_BOX_REMOVED, sizeof(UiMsgValue)},
      {UI_MSG_SCORE_SUMMARY, sizeof(UiMsgScoreSummary)},
      {UI_MSG_OBSERVED_TEAMS, sizeof(UiMsgObservedTeams)},
      {UI_MSG_HERO_ACTIVATED, sizeof(CharActiveHero)},
      {UI_MSG_HERO_ADDED, sizeof(CharHeroData)},
      {UI_MSG_HERO_AI_MODE_CHANGED, sizeof(CharActiveHero)},
      {UI_MSG_HERO_DEACTIVATED, sizeof(CharActiveHero)},
      {UI_MSG_HERO_DATA_FLAG_SET, sizeof(CharHeroData)},
      {UI_MSG_HERO_DATA_FLAG_CLEARED, sizeof(CharHeroData)},
      {UI_MSG_HERO_TARGET_CHANGED, sizeof(CharActiveHero)},
      {UI_MSG_HERO_FLAG_SET, sizeof(UiMsgHeroFlag)},
      {UI_MSG_PARTY_FLAG_SET, sizeof(UiMsgPoint)},
      {UI_MSG_PET_CHANGED, sizeof(UiMsgPet)},
      {UI_MSG_PET_REMOVED, sizeof(UiMsgAgent)},
      {UI_MSG_PET_AI_MODE, sizeof(UiMsgAgentWord)},
      {UI_MSG_PET_TARGET, sizeof(UiMsgAgentWord)},
      {UI_MSG_PET_UPDATED, sizeof(UiMsgAgent)},
      {UI_MSG_QUEST_ADDED, sizeof(QuestMarkerMsg)},
      {UI_MSG_QUEST_DESCRIPTION, sizeof(UiMsgValue)},
      {UI_MSG_QUEST_ACTIVE_CLEARED, 0},
      {UI_MSG_QUEST_ACTIVE_SET, sizeof(QuestMarkerMsg)},
      {UI_MSG_QUEST_REMOVED, sizeof(UiMsgValue)},
      {UI_MSG_QUEST_FOCUS, sizeof(QuestMarkerMsg)},
      {UI_MSG_QUEST_MARKER_SET, sizeof(QuestMarkerMsg)},
      {UI_MSG_QUEST_MISSION_ADDED, sizeof(UiMsgQuestObjective)},
      {UI_MSG_QUEST_MISSION_COMPLETED, sizeof(UiMsgValue)},
      {UI_MSG_QUEST_MISSION_TEXT, sizeof(UiMsgQuestObjective)},
      {UI_MSG_NPC_DIALOG_BUTTON, sizeof(UiMsgDialogButton)},
      {UI_MSG_NPC_DIALOG, sizeof(UiMsgDialog)},
      {UI_MSG_VENDOR_TRANSACTION, sizeof(VnTransaction)},
      {UI_MSG_FEAT_BOARD, sizeof(UiMsgAgentWord)},
      {UI_MSG_VENDOR_TRANSACTION_FAILED, sizeof(UiMsgAgentWord)},
      {UI_MSG_VENDOR_OFFER_HEROES, sizeof(UiMsgVendorList)},
      {UI_MSG_VENDOR_OFFER_ITEMS, sizeof(UiMsgVendorList)},
      {UI_MSG_VENDOR_STOCK, sizeof(UiMsgVendorStock)},
      {UI_MSG_VENDOR_OFFER_SKILLS, sizeof(UiMsgVendorSkills)},
      {UI_MSG_VENDOR_ITEM_REPLACED, sizeof(UiMsgVendorReplaced)},
      {UI_MSG_VENDOR_TRANSACTION_DONE, sizeof(UiMsgValue)},
      {UI_MSG_VENDOR_QUOTE, sizeof(UiMsgAgentWord)},
  };
  return sizes;
}

inline u32 RecordingFrameProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == UI_MSG_SKILL_CAPTURE_OFFER && msg) {
    // Its arrays live as long as the broadcast: kept as the words {boss
    // count, skill count, skills...}.
    const auto* offer = static_cast<const UiMsgSkillCaptureOffer*>(msg);
    std::vector<u32> words{offer->bossCount, offer->skillCount};
    words.insert(words.end(), offer->skills, offer->skills + offer->skillCount);
    std::vector<u8> bytes(words.size() * sizeof(u32));
    std::memcpy(bytes.data(), words.data(), bytes.size());
    s_uiMsgs.push_back({hdr->msgId, bytes});
    return 0;
  }
  auto it = PayloadSizes().find(hdr->msgId);
  if (it != PayloadSizes().end()) {
    const u8* bytes = static_cast<const u8*>(msg);
    s_uiMsgs.push_back({hdr->msgId, bytes ? std::vector<u8>(bytes, bytes + it->second)
                                          : std::vector<u8>()});
    return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

// The UI messages since the last look.
inline std::vector<UiMsg> UiMsgs() { return UiMsgTest::TakeUiMsgs(s_uiMsgs); }
inline std::vector<u32> UiIds() { return UiMsgTest::TakeUiIds(s_uiMsgs); }

using UiMsgTest::Literal;
using UiMsgTest::Put;

// ---- the connection ----

// The client inside the real network client: its rows arrive over the game
// connection from the scripted game server on loopback
// (net/cli/netcli_gametest.h), which reads back what it sends as struct
// images. The agent clock moves only by the test's AgentUpdate.
class CharClientTest : public GameNetTest {
 protected:
  void InitializeModules() override {
    FrameInitialize(1024, 768);
    m_frame = FrameCreate(0, 0, 0, &RecordingFrameProc, nullptr, nullptr);
    for (const auto& [id, size] : PayloadSizes())
      FrameRegisterMessage(m_frame, id);
    s_uiMsgs.clear();
    s_avCalls.clear();
    // Start-up order: the network client made channel 0 with its game
    // rows; the agents add theirs, then the characters.
    AgentInitialize();
    CharCliInitialize();
    CharCliReset();
    CharCliSetAvDriver(&RecordingDriver());
  }
  void ShutdownModules() override {
    CharCliSetAvDriver(nullptr);
    AgentDestroyAll(0);
    CharCliShutdown();
    AgentShutdown();
    FrameShutdown();
  }

  // The server sends a row; 1 while the game connection stays up after the
  // client dispatched it.
  template <typename T>
  int Send(const T& msg) {
    return ServerSend(msg) ? 1 : 0;
  }

  void Value(u32 type, u32 agent, u32 source, u32 value) {
    ASSERT_EQ(Send(CharMsgAgentValue{CHARMSG_AGENT_VALUE, type, agent, source, value}), 1);
  }

  // A character agent as the server announces one: its record, then the
  // agent.
  void AddCharacter(u32 agent, u32 classId, u32 player = 0, u32 level = 1) {
    CharMsgCharAgent m{};
    m.id = CHARMSG_CHAR_AGENT;
    m.agent = agent;
    m.classId = classId;
    m.player = player;
    m.allegiance = 1;
    m.level = level;
    m.primary = 2;
    m.secondary = 0;
    ASSERT_EQ(Send(m), 1);
    ASSERT_EQ(Send(AgentMsgAdd{AGENT_ADD, agent, AGENT_KIND_CHARACTER, classId, {0, 0, 0}, {1, 0},
                               0.0f, 0}),
              1);
  }

  void AddPlayer(u32 player, u32 agent, const std::u16string& name, u32 flags = 0,
                 u32 tier = 0) {
    CharMsgPlayer m{};
    m.id = CHARMSG_PLAYER;
    m.player = player;
    m.agent = agent;
    m.appearance = 0x00500000;
    m.playerFlags = flags;
    m.primary = 5;
    m.secondary = 3;
    m.titleTier = tier;
    m.rank = 9;
    Put(m.name, name);
    Put(m.secondName, name + u" Second");
    ASSERT_EQ(Send(m), 1);
  }

  // The controlled character on a loaded map of the kind: player 1's
  // character agent at the origin, facing +x. Clears what it raised.
  void EnterAs(u32 agent, u32 mapKind = CHAR_MAP_GAME) {
    AddPlayer(1, agent, u"Ayla Storm");
    AddCharacter(agent, CHAR_CLASS_PLAYER + 1, 1);
    CharCliMapLoaded(mapKind);
    ASSERT_EQ(Send(GameMsgWord{CHARMSG_CONTROLLED, agent}), 1);
    s_uiMsgs.clear();
    s_avCalls.clear();
  }

  // The ids of what the client sent since the last look.
  std::vector<u32> SentIds() {
    std::vector<u32> ids;
    for (const GameSentMsg& m : Sent())
      ids.push_back(m.id);
    return ids;
  }

  u32 m_frame = 0;
};

// The struct image a sent message must decode to: every byte zero but what
// the test fills.
template <typename T>
std::vector<u8> Image(const T& msg) {
  const u8* bytes = reinterpret_cast<const u8*>(&msg);
  return std::vector<u8>(bytes, bytes + sizeof(T));
}

}  // namespace CharTest
