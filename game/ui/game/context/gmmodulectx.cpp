#include "game/ui/game/context/gmmodulectx.h"

#include <algorithm>

#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"
#include "engine/frame/frame.h"
#include "game/const/schema/consttables.h"
#include "game/uimsg/uimsg.h"

namespace {

AtnContext* s_atn = nullptr;
GuildContext* s_guild = nullptr;

struct HelpGuideContext {
  std::vector<HelpRecentMission> missions;
  std::vector<u32> skills;
};
HelpGuideContext* s_helpGuide = nullptr;

// The observer mode keeps nothing; its context only marks that it exists.
bool s_observer = false;

std::vector<PersonNotice>* s_person = nullptr;

// Moves the entry to the front, or puts a new one there and drops the
// oldest past the limit; false when it was first already.
template <typename T>
bool RecordRecent(std::vector<T>* list, const T& entry, u32 limit,
                  bool (*same)(const T&, const T&)) {
  auto it = std::find_if(list->begin(), list->end(), [&](const T& e) { return same(e, entry); });
  if (it == list->begin() && it != list->end())
    return false;
  if (it != list->end())
    list->erase(it);
  else if (list->size() >= limit)
    list->pop_back();
  list->insert(list->begin(), entry);
  return true;
}

PersonNotice* FindOrMakeNotice(u32 type, const char16_t* characterName) {
  for (PersonNotice& n : *s_person)
    if (n.type == type && !StrCmpI(n.characterName.c_str(), characterName))
      return &n;
  s_person->push_back({type, PERSON_NOTICE_SECONDS, characterName, {}, {}});
  return &s_person->back();
}

void Notice(u32 type, bool guildMember, const char16_t* name, const char16_t* characterName) {
  // Names come from the server: an empty one is logged and left out; with
  // no context nothing is kept.
  if (!s_person)
    return;
  if (!name || !name[0] || !characterName || !characterName[0]) {
    LogPrintfAnsi(2, "Person notice of type %u without a name, ignored", type);
    return;
  }
  PersonNotice* n = FindOrMakeNotice(type, characterName);
  (guildMember ? n->guildMemberName : n->friendName) = name;
}

}  // namespace

// ---- automated tournaments ----

void AtnContextCreate() {
  ASSERTMSG(!s_atn, "!s_context");
  if (!s_atn)
    s_atn = new AtnContext();
}

void AtnContextDestroy() {
  delete s_atn;
  s_atn = nullptr;
}

void AtnContextReset() {
  ASSERTMSG(s_atn, "s_context");
  if (s_atn)
    s_atn->rounds.clear();
}

AtnContext* AtnContextGet() {
  ASSERTMSG(s_atn, "s_context");
  return s_atn;
}

u32 AtnContextGetRound(u32 tournament) {
  const AtnContext* c = AtnContextGet();
  if (!c)
    return 0;
  const auto it = c->rounds.find(tournament);
  return it == c->rounds.end() ? 0 : it->second;
}

void AtnContextSetRound(u32 tournament, u32 round) {
  AtnContext* c = AtnContextGet();
  if (!c)
    return;
  if (!round) {
    c->rounds.erase(tournament);
    return;
  }
  if (c->rounds.size() >= ATN_REMEMBERED_MAX && !c->rounds.count(tournament)) {
    LogPrintfAnsi(2, "Tournament %u: %u rounds remembered already, this one is not", tournament,
                  ATN_REMEMBERED_MAX);
    return;
  }
  c->rounds[tournament] = round;
}

// ---- the guild window ----

void GuildContextCreate() {
  ASSERTMSG(!s_guild, "!s_context");
  if (!s_guild)
    s_guild = new GuildContext{};
}

void GuildContextDestroy() {
  delete s_guild;
  s_guild = nullptr;
}

void GuildContextReset() {
  ASSERTMSG(s_guild, "s_context");
  if (s_guild)
    *s_guild = GuildContext{};
}

GuildContext* GuildContextGet() {
  ASSERTMSG(s_guild, "s_context");
  return s_guild;
}

// ---- the help guide ----

void HelpGuideCreate() {
  ASSERTMSG(!s_helpGuide, "!s_context");
  if (!s_helpGuide)
    s_helpGuide = new HelpGuideContext();
}

void HelpGuideDestroy() {
  delete s_helpGuide;
  s_helpGuide = nullptr;
}

void HelpGuideReset() {
  ASSERTMSG(s_helpGuide, "s_context");
  if (s_helpGuide)
    *s_helpGuide = HelpGuideContext();
}

// Called whenever a map is entered or a skill shown, with ids from the
// server: without a context nothing is kept; ids past their tables and map
// kinds other than 0 and 1 are logged and left out.
void HelpGuideRecordMission(u32 mission, u32 mapKind) {
  if (!s_helpGuide)
    return;
  if (mission >= MISSIONS || mapKind > 1) {
    LogPrintfAnsi(2, "Help guide: mission %u on map kind %u ignored", mission, mapKind);
    return;
  }
  if (RecordRecent<HelpRecentMission>(
          &s_helpGuide->missions, {mission, mapKind}, HELP_RECENT_MISSIONS_MAX,
          [](const HelpRecentMission& a, const HelpRecentMission& b) {
            return a.mission == b.mission && a.mapKind == b.mapKind;
          }))
    FrameBroadcastMessage(UI_MSG_HELP_RECENT_MISSIONS, nullptr, nullptr);
}

void HelpGuideRecordSkill(u32 skill) {
  if (!s_helpGuide)
    return;
  if (skill >= SKILLS) {
    LogPrintfAnsi(2, "Help guide: skill %u ignored", skill);
    return;
  }
  if (RecordRecent<u32>(&s_helpGuide->skills, skill, HELP_RECENT_SKILLS_MAX,
                        [](const u32& a, const u32& b) { return a == b; }))
    FrameBroadcastMessage(UI_MSG_HELP_RECENT_SKILLS, nullptr, nullptr);
}

void HelpGuideNoteSkill(u32 skill) {
  HelpGuideRecordSkill(skill);
}

const std::vector<HelpRecentMission>& HelpGuideGetRecentMissions() {
  static const std::vector<HelpRecentMission> s_none;
  return s_helpGuide ? s_helpGuide->missions : s_none;
}

const std::vector<u32>& HelpGuideGetRecentSkills() {
  static const std::vector<u32> s_none;
  return s_helpGuide ? s_helpGuide->skills : s_none;
}

// ---- the observer mode ----

void ObContextCreate() {
  ASSERTMSG(!s_observer, "!s_context");
  s_observer = true;
}

void ObContextDestroy() {
  s_observer = false;
}

void ObContextReset() {
  ASSERTMSG(s_observer, "s_context");
}

// ---- person notices ----

void PersonCreate() {
  ASSERTMSG(!s_person, "!Person::s_context");
  if (!s_person)
    s_person = new std::vector<PersonNotice>();
}

void PersonDestroy() {
  delete s_person;
  s_person = nullptr;
}

void PersonReset() {
  ASSERTMSG(s_person, "Person::s_context");
  if (s_person)
    s_person->clear();
}

void PersonFriendNotice0(const char16_t* friendName, const char16_t* characterName) {
  Notice(0, false, friendName, characterName);
}

void PersonFriendNotice1(const char16_t* friendName, const char16_t* characterName) {
  Notice(1, false, friendName, characterName);
}

void PersonGuildMemberNotice0(const char16_t* memberName, const char16_t* characterName) {
  Notice(0, true, memberName, characterName);
}

void PersonGuildMemberNotice1(const char16_t* memberName, const char16_t* characterName) {
  Notice(1, true, memberName, characterName);
}

void PersonUpdate(float seconds) {
  if (!s_person)
    return;
  for (PersonNotice& n : *s_person)
    n.secondsUntilDispatch -= seconds;
  s_person->erase(std::remove_if(s_person->begin(), s_person->end(),
                                 [](const PersonNotice& n) { return n.secondsUntilDispatch <= 0; }),
                  s_person->end());
}

const std::vector<PersonNotice>& PersonGetNotices() {
  static const std::vector<PersonNotice> s_none;
  return s_person ? *s_person : s_none;
}
