// The quest log's tables and texts (questlog.h): the objective tokens, the
// remembered open state of the groups, the objective parser and the group
// of an entry.
#include <memory>
#include <unordered_map>

#include "base/rtl/log.h"
#include "base/rtl/str.h"
#include "base/rtl/token.h"
#include "engine/text/text.h"
#include "game/char/charcli.h"
#include "game/const/const.h"
#include "game/mission/missioncli.h"
#include "game/ui/game/quest/questlog.h"

// Named after the file: the library's files compile in batches.
namespace questdata_impl {

constexpr TokenPair TOKENS[] = {{u"{s}", QUEST_TOKEN_OPEN}, {u"{sc}", QUEST_TOKEN_DONE}};

// Group states by the hash of their titles; each bucket keeps the titles
// that share a hash, compared exactly.
struct GroupState {
  std::u16string title;
  bool open;
};
using GroupStates = std::unordered_map<u32, std::vector<GroupState>>;

GroupStates& States() {
  static GroupStates s_states(8);
  return s_states;
}

GroupState* FindState(const char16_t* title, bool create) {
  if (!title)
    title = u"";
  std::vector<GroupState>& bucket = States()[StrHash(title)];
  for (GroupState& s : bucket)
    if (StrCmp(s.title.c_str(), title) == 0)
      return &s;
  if (!create)
    return nullptr;
  bucket.push_back(GroupState{title, true});
  return &bucket.back();
}

std::u16string MissionTitle() {
  const u32 mission = MissionCliGetMissionId();
  const ConstMissionData* data = mission < MISSIONS ? ConstMissionGetData(mission) : nullptr;
  const std::u16string name = data ? TextEncode(data->name) : TextEncode(1);
  return TextEncodeParams(QUEST_TEXT_CURRENT_MAP, TEXT_PARAM_CODED1, name.c_str());
}

}  // namespace questdata_impl

const CTokenTable* QuestTextTokens() {
  using namespace questdata_impl;
  static const CTokenTable* s_table = [] {
    auto* t = new CTokenTable;
    TokenTableInit(t, u32(std::size(TOKENS)), TOKENS);
    return t;
  }();
  return s_table;
}

std::vector<QuestObjectiveLine> QuestParseObjectives(const char16_t* decoded) {
  std::vector<QuestObjectiveLine> lines;
  if (!decoded)
    return lines;
  const CTokenTable* tokens = QuestTextTokens();
  const char16_t* at = decoded;
  while (*at) {
    u32 value = QUEST_TOKEN_OPEN;
    const bool matched = TokenTableMatch(tokens, &at, &value);
    // A "{" that starts no token is text of the line: step over it so
    // that the walk always moves on.
    const char16_t* start = at;
    if (!matched && *at == u'{')
      ++at;
    while (*at && *at != u'{')
      ++at;
    lines.push_back(
        QuestObjectiveLine{std::u16string(start, at), matched && value == QUEST_TOKEN_DONE});
  }
  return lines;
}

bool QuestGetGroup(const QuestTag& tag, QuestGroupInfo* out) {
  using namespace questdata_impl;
  if (tag.type == QUEST_TYPE_MISSION) {
    *out = QuestGroupInfo{0, 0, MissionTitle()};
    return true;
  }
  if (tag.type != QUEST_TYPE_CHALLENGE)
    return false;
  CharQuestText text{};
  if (!CharCliChallengeGetText(tag.id, &text))
    return false;
  if (text.flags & QUEST_FLAG_CURRENT_MAP) {
    *out = QuestGroupInfo{0, 0, MissionTitle()};
    return true;
  }
  if (text.flags & QUEST_FLAG_GROUP_1124) {
    *out = QuestGroupInfo{1, 1, TextEncode(QUEST_TEXT_GROUP_1124)};
    return true;
  }
  const char16_t* location = text.location ? text.location : u"";
  const bool alt = (text.flags & QUEST_FLAG_LOCATION_71288) != 0;
  const u32 titleText = alt ? QUEST_TEXT_LOCATION_ALT : QUEST_TEXT_LOCATION;
  *out = QuestGroupInfo{StrHash(location), alt ? 2u : 3u,
                        TextEncodeParams(titleText, TEXT_PARAM_CODED1, location)};
  return true;
}

bool QuestGroupIsOpen(const char16_t* title) {
  using namespace questdata_impl;
  const GroupState* s = FindState(title, true);
  return s ? s->open : true;
}

void QuestGroupSetOpen(const char16_t* title, bool open) {
  using namespace questdata_impl;
  if (GroupState* s = FindState(title, true))
    s->open = open;
}

void QuestGroupStatesReset() {
  questdata_impl::States().clear();
}
