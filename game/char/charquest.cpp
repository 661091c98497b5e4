// Quests: the quest log in the server's order with markers and
// descriptions (received 81..84), the active quest, the current mission's
// objective entries (79); the requests that choose, describe and abandon
// quests.
#include <cmath>
#include <limits>

#include "base/rtl/log.h"
#include "game/char/charint.h"
#include "game/uimsg/uimsg.h"
#include "net/gamemsg/charmsg.h"

namespace {

constexpr float NO_MARKER = std::numeric_limits<float>::infinity();

CharQuests& IQuests() {
  return ICharGetState()->quests;
}

CharQuest* IFindQuest(u32 quest) {
  for (CharQuest& q : IQuests().log)
    if (q.id == quest)
      return &q;
  return nullptr;
}

CharObjective* IFindObjective(u32 entry) {
  for (CharObjective& o : IQuests().objectives)
    if (o.entry == entry)
      return &o;
  return nullptr;
}

bool IHasMarker(const CharQuest& quest) {
  return !std::isinf(quest.marker.x);
}

QuestMarkerMsg IMarkerMsg(const CharQuest& quest) {
  return QuestMarkerMsg{quest.id,           quest.marker.x,      quest.marker.y,
                        quest.marker.plane, quest.marker.word,   quest.markerMission,
                        quest.flags};
}

void IRaise(u32 msgId, const CharQuest& quest) {
  const QuestMarkerMsg msg = IMarkerMsg(quest);
  ICharBroadcast(msgId, &msg);
}

bool ICheckMission(u32 msgId, u32 mission) {
  if (mission <= MISSIONS)
    return true;
  LogPrintfAnsi(2, "Character message %u: mission %u out of range, dropped", msgId, mission);
  return false;
}

void IOnQuest(const CharMsgQuest& m) {
  if (m.quest == CHAR_QUEST_NONE || !ICharCheckPoint(m.id, m.marker.x, m.marker.y) ||
      !ICheckMission(m.id, m.markerMission))
    return;
  CharQuests& quests = IQuests();
  CharQuest* quest = IFindQuest(m.quest);
  if (!quest) {
    if (quests.log.size() >= CHAR_QUESTS) {
      LogPrintfAnsi(2, "Character message %u: more than %u quests, dropped", m.id, CHAR_QUESTS);
      return;
    }
    quests.log.emplace_back();
    quest = &quests.log.back();
    quest->id = m.quest;
  }
  quest->flags = m.flags;
  quest->marker = AgentPoint{m.marker.x, m.marker.y, m.marker.plane, m.markerWord};
  quest->markerMission = m.markerMission;
  ICharCodedText(m.id, m.name, CHARMSG_LINE_CHARS, &quest->name);
  ICharCodedText(m.id, m.location, CHARMSG_LINE_CHARS, &quest->location);
  IRaise(UI_MSG_QUEST_ADDED, *quest);
  if (IHasMarker(*quest) && (quest->flags & CHAR_QUEST_MARKED))
    IRaise(UI_MSG_QUEST_MARKER_SET, *quest);
}

void IOnDescription(const CharMsgQuestDesc& m) {
  CharQuest* quest = IFindQuest(m.quest);
  if (!quest) {
    LogPrintfAnsi(2, "Character message %u: quest %u is not in the log, dropped", m.id, m.quest);
    return;
  }
  if (!ICheckMission(m.id, m.mission))
    return;
  ICharCodedText(m.id, m.description, CHARMSG_TEXT_CHARS, &quest->description);
  ICharCodedText(m.id, m.objective, CHARMSG_MEDIUM_TEXT_CHARS, &quest->objective);
  ICharCodedText(m.id, m.place, CHARMSG_LINE_CHARS, &quest->place);
  quest->mission = m.mission;
  quest->hasDescription = true;
  const UiMsgValue msg{m.quest};
  ICharBroadcast(UI_MSG_QUEST_DESCRIPTION, &msg);
}

void IClearActive() {
  IQuests().active = CHAR_QUEST_NONE;
  ICharBroadcast(UI_MSG_QUEST_ACTIVE_CLEARED, nullptr);
}

void IOnQuestRemove(u32 msgId, u32 id) {
  CharQuests& quests = IQuests();
  CharQuest* quest = IFindQuest(id);
  if (!quest) {
    LogPrintfAnsi(2, "Character message %u: quest %u is not in the log, dropped", msgId, id);
    return;
  }
  quests.log.erase(quests.log.begin() + (quest - quests.log.data()));
  const UiMsgValue msg{id};
  ICharBroadcast(UI_MSG_QUEST_REMOVED, &msg);
  if (quests.active == id)
    IClearActive();
}

void IOnActive(u32 msgId, u32 id) {
  CharQuests& quests = IQuests();
  if (id == CHAR_QUEST_NONE) {
    if (quests.active != CHAR_QUEST_NONE)
      IClearActive();
    return;
  }
  const CharQuest* quest = IFindQuest(id);
  if (!quest) {
    LogPrintfAnsi(2, "Character message %u: quest %u is not in the log, dropped", msgId, id);
    return;
  }
  quests.active = id;
  IRaise(UI_MSG_QUEST_FOCUS, *quest);
}

void IOnObjective(const CharMsgQuestObjective& m) {
  CharQuests& quests = IQuests();
  CharObjective* objective = IFindObjective(m.entry);
  std::u16string name;
  ICharCodedText(m.id, m.name, CHARMSG_MEDIUM_TEXT_CHARS, &name);
  if (!objective) {
    if (quests.objectives.size() >= CHAR_OBJECTIVES) {
      LogPrintfAnsi(2, "Character message %u: more than %u objectives, dropped", m.id,
                    CHAR_OBJECTIVES);
      return;
    }
    quests.objectives.push_back(CharObjective{m.entry, m.flags, name});
    const UiMsgQuestObjective msg{m.entry, quests.objectives.back().name.c_str(), m.flags};
    ICharBroadcast(UI_MSG_QUEST_MISSION_ADDED, &msg);
    return;
  }
  const u32 oldFlags = objective->flags;
  const bool textChanged = objective->name != name;
  objective->flags = m.flags;
  objective->name = name;
  const UiMsgQuestObjective msg{m.entry, objective->name.c_str(), m.flags};
  if ((oldFlags & ~m.flags) != 0 || ((oldFlags ^ m.flags) & ~CHAR_OBJECTIVE_DONE) != 0)
    ICharBroadcast(UI_MSG_QUEST_MISSION_ADDED, &msg);  // replaced
  if (textChanged)
    ICharBroadcast(UI_MSG_QUEST_MISSION_TEXT, &msg);
  if ((m.flags & ~oldFlags) & CHAR_OBJECTIVE_DONE) {
    const UiMsgValue done{m.entry};
    ICharBroadcast(UI_MSG_QUEST_MISSION_COMPLETED, &done);
  }
}

}  // namespace

void ICharOnQuestRow(u32 id, const void* msg) {
  switch (id) {
    case CHARMSG_QUEST_OBJECTIVE:
      IOnObjective(GameMsgCopy<CharMsgQuestObjective>(msg));
      break;
    case CHARMSG_QUEST:
      IOnQuest(GameMsgCopy<CharMsgQuest>(msg));
      break;
    case CHARMSG_QUEST_DESC:
      IOnDescription(GameMsgCopy<CharMsgQuestDesc>(msg));
      break;
    case CHARMSG_QUEST_REMOVE:
      IOnQuestRemove(id, GameMsgCopy<GameMsgWord>(msg).value);
      break;
    case CHARMSG_QUEST_ACTIVE:
      IOnActive(id, GameMsgCopy<GameMsgWord>(msg).value);
      break;
    default:
      break;
  }
}

// ---- getters ----

u32 CharCliChallengeEnum(u32* iterator) {
  const std::vector<CharQuest>& log = IQuests().log;
  return *iterator < log.size() ? log[(*iterator)++].id : CHAR_QUEST_NONE;
}

bool CharCliChallengeGetText(u32 quest, CharQuestText* out) {
  const CharQuest* q = IFindQuest(quest);
  if (!q) {
    *out = CharQuestText{u"", u"", 0};
    return false;
  }
  *out = CharQuestText{q->location.c_str(), q->name.c_str(), q->flags};
  return true;
}

bool CharCliChallengeGetDescription(u32 quest, CharQuestDescription* out) {
  const CharQuest* q = IFindQuest(quest);
  if (!q || !q->hasDescription) {
    *out = CharQuestDescription{u"", u"", u"", MISSIONS};
    return false;
  }
  *out = CharQuestDescription{q->description.c_str(), q->objective.c_str(), q->place.c_str(),
                              q->mission};
  return true;
}

bool CharCliChallengeGetActive(u32* quest, AgentPoint* marker, u32* mission) {
  const CharQuest* q = IFindQuest(IQuests().active);
  *quest = q ? q->id : CHAR_QUEST_NONE;
  *marker = q ? q->marker : AgentPoint{NO_MARKER, NO_MARKER, 0, 0};
  *mission = q ? q->markerMission : MISSIONS;
  return q != nullptr;
}

u32 CharCliQuestMissionEnum(u32* iterator) {
  const std::vector<CharObjective>& objectives = IQuests().objectives;
  return *iterator < objectives.size() ? objectives[(*iterator)++].entry : CHAR_QUEST_NONE;
}

bool CharCliQuestMissionGet(u32 entry, CharQuestObjective* out) {
  const CharObjective* objective = IFindObjective(entry);
  if (!objective) {
    *out = CharQuestObjective{u"", 0};
    return false;
  }
  *out = CharQuestObjective{objective->name.c_str(), objective->flags};
  return true;
}

// ---- requests ----

void CharCliChallengeRequestDescription(u32 quest) {
  ICharSendWord(CHARMSG_SEND_QUEST_DESC_REQ, quest);
}

void CharCliChallengeSetActive(u32 quest) {
  const CharQuest* q = IFindQuest(quest);
  if (!q)
    return;
  IQuests().active = quest;
  const bool marked = IHasMarker(*q);
  if (marked)
    IRaise(UI_MSG_QUEST_ACTIVE_SET, *q);
  const GameMsgTwoWords msg{CHARMSG_SEND_QUEST_SET_ACTIVE, quest, marked ? 1u : 0u};
  ICharSend(sizeof(msg), &msg);
}

void CharCliChallengeClearActive() {
  IClearActive();
  const GameMsgEmpty msg{CHARMSG_SEND_QUEST_CLEAR_ACTIVE};
  ICharSend(sizeof(msg), &msg);
}

void CharCliChallengeAbandon(u32 quest) {
  if (IFindQuest(quest))
    ICharSendWord(CHARMSG_SEND_QUEST_ABANDON, quest);
}
