#include "tools/road/qvplayer/playerscript.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "game/uimsg/uimsg.h"
#include "tools/road/qvplayer/playersocial.h"

namespace {

struct UiName {
  u32 id;
  const char* name;
};

#define UI(name) {UI_MSG_##name, #name}
const UiName kNames[] = {
    UI(PLAYER_AGENT_SET), UI(AGENT_NAME_CHANGED), UI(SKILL_USED), UI(AGENT_PROFESSIONS),
    UI(CHAR_STAT_CHANGED), UI(CHAT_SPEECH), UI(CHAT_PLAYER_MESSAGE), UI(ATTRIBS_CHANGED),
    UI(AGENT_EFFECT_ADDED), UI(EFFECT_REMOVED), UI(SKILLBAR_ACTIVE_CHANGED),
    UI(SKILLBAR_RECHARGE_STARTED), UI(SKILLBAR_CHANGED), UI(MORALE), UI(MAP_MARKER_CHANGED),
    UI(BLURB_LINE_ADDED), UI(QUEST_ADDED), UI(QUEST_REMOVED), UI(COMPLETION_REWARD),
    UI(QUEST_MISSION_ADDED), UI(QUEST_MISSION_COMPLETED), UI(NPC_DIALOG_BUTTON), UI(NPC_DIALOG),
    UI(VENDOR_TRANSACTION), UI(VENDOR_STOCK), UI(VENDOR_TRANSACTION_DONE),
    UI(VENDOR_TRANSACTION_FAILED), UI(CHAPTERS_CHANGED), UI(PLAYER_FLAGS_CHANGED),
    UI(MISSION_CLOCK_CLEARED), UI(MISSION_CLOCK_SET), UI(CHAR_CREATE_PREPARE),
    UI(CHAR_CREATE_SUCCESS), UI(CHAR_CREATE_FAILED), UI(MAP_LOAD), UI(UPDATE_SUMMARY),
    UI(MESSAGE_BOX), UI(MISSION_PROGRESS_ADDED), UI(MISSION_PROGRESS_REMOVED),
    UI(MISSION_PROGRESS_CHANGED), UI(HINT), UI(GAME_DISCONNECTED), UI(LOADING_START),
    UI(MAP_REQUEST_RESULT), UI(CINE_SKIP_COUNT), UI(CINEMATIC), UI(CINE_SUBTITLE),
    UI(CINE_TITLE), UI(CINE_BARS), UI(CINE_ENDED), UI(CINE_SKIP_DISABLED), UI(CINE_FADE_IN),
    UI(CINE_FADE_OUT),
};
#undef UI

bool IWord(const std::string& word, u32* out) {
  if (word.empty() || word[0] == '-')
    return false;
  char* end = nullptr;
  const unsigned long long v = std::strtoull(word.c_str(), &end, 0);
  if (*end || v > 0xFFFFFFFFull)
    return false;
  *out = u32(v);
  return true;
}

bool IFloat(const std::string& word, float* out) {
  char* end = nullptr;
  const float v = std::strtof(word.c_str(), &end);
  if (word.empty() || *end || !std::isfinite(v))
    return false;
  *out = v;
  return true;
}

// The target named by the words from `first` on.
bool ITarget(const std::vector<std::string>& w, size_t first, PlayerStep* step) {
  if (w.size() <= first)
    return false;
  if (w.size() == first + 1) {
    if (w[first] == "hostile")
      return step->target = PLAYER_TARGET_HOSTILE, true;
    if (w[first] == "npc")
      return step->target = PLAYER_TARGET_NPC, true;
    if (w[first] == "gadget")
      return step->target = PLAYER_TARGET_GADGET, true;
  }
  step->target = PLAYER_TARGET_NAME;
  for (size_t i = first; i < w.size(); ++i)
    step->name += (i > first ? " " : "") + w[i];
  return true;
}

}  // namespace

const char* PlayerUiName(u32 id) {
  for (const UiName& n : kNames)
    if (n.id == id)
      return n.name;
  return PlayerSocialUiName(id);
}

std::vector<u32> PlayerUiIds() {
  std::vector<u32> ids;
  for (const UiName& n : kNames)
    ids.push_back(n.id);
  PlayerSocialUiIds(&ids);
  return ids;
}

bool PlayerScriptParse(const std::string& text, const std::string& name,
                       std::vector<PlayerStep>* steps, std::string* error) {
  std::vector<PlayerStep> out;
  std::istringstream lines(text);
  std::string line;
  u32 number = 0;
  auto fail = [&](const std::string& what) {
    *error = name + ":" + std::to_string(number) + ": " + what;
    return false;
  };
  while (std::getline(lines, line)) {
    ++number;
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string word; words >> word;)
      w.push_back(word);
    if (w.empty() || w[0][0] == '#')
      continue;
    PlayerStep step;
    step.line = number;
    if (w[0] == "wait") {
      step.kind = PLAYER_STEP_WAIT;
      step.ms = 10000;
      if (w.size() < 2 || w.size() > 3)
        return fail("expected 'wait <UI message> [ms]'");
      bool found = false;
      for (u32 id : PlayerUiIds())
        if (w[1] == PlayerUiName(id)) {
          step.value = id;
          found = true;
        }
      if (!found && !(w[1].rfind("0x", 0) == 0 && IWord(w[1], &step.value)))
        return fail("unknown UI message '" + w[1] + "'");
      if (w.size() == 3 && !IWord(w[2], &step.ms))
        return fail("a wait's limit is a number of ms");
    } else if (w[0] == "sleep" || w[0] == "travel") {
      step.kind = w[0] == "sleep" ? PLAYER_STEP_SLEEP : PLAYER_STEP_TRAVEL;
      if (w.size() != 2 || !IWord(w[1], &step.value))
        return fail("expected '" + w[0] + " <number>'");
    } else if (w[0] == "skip" || w[0] == "leave") {
      step.kind = w[0] == "skip" ? PLAYER_STEP_SKIP : PLAYER_STEP_LEAVE;
      if (w.size() != 1)
        return fail("'" + w[0] + "' takes nothing");
    } else if (w[0] == "walk") {
      step.kind = PLAYER_STEP_WALK;
      step.ms = 30000;
      if (w.size() < 3 || w.size() > 4 || !IFloat(w[1], &step.x) || !IFloat(w[2], &step.y))
        return fail("expected 'walk <x> <y> [ms]'");
      if (w.size() == 4 && !IWord(w[3], &step.ms))
        return fail("a walk's limit is a number of ms");
    } else if (w[0] == "use") {
      // "until dead [ms]" closes a repeated use.
      step.kind = PLAYER_STEP_USE;
      const char* usage = "expected 'use <hot key 0..7> <target> [until dead [ms]]'";
      size_t end = w.size();
      const auto until = std::find(w.begin() + std::min<size_t>(w.size(), 3), w.end(), "until");
      if (until != w.end()) {
        end = size_t(until - w.begin());
        step.untilDead = true;
        step.ms = 30000;
        const size_t rest = w.size() - end;
        if (rest < 2 || rest > 3 || w[end + 1] != "dead" ||
            (rest == 3 && !IWord(w[end + 2], &step.ms)))
          return fail(usage);
      }
      if (end < 3 || !IWord(w[1], &step.value) || step.value >= 8)
        return fail(usage);
      ITarget(std::vector<std::string>(w.begin(), w.begin() + end), 2, &step);
    } else if (w[0] == "see" || w[0] == "gone") {
      // A trailing number is the limit; "at <x> <y>" before it a point.
      step.kind = w[0] == "see" ? PLAYER_STEP_SEE : PLAYER_STEP_GONE;
      step.ms = 10000;
      const std::string usage = step.kind == PLAYER_STEP_SEE
                                    ? "expected 'see <target> [at <x> <y>] [ms]'"
                                    : "expected 'gone <target> [ms]'";
      size_t end = w.size();
      const bool atLimit = end > 5 && w[end - 4] == "at";
      if (step.kind == PLAYER_STEP_SEE && (atLimit || (end > 4 && w[end - 3] == "at"))) {
        if (atLimit && !IWord(w[--end], &step.ms))
          return fail(usage);
        if (!IFloat(w[end - 2], &step.x) || !IFloat(w[end - 1], &step.y))
          return fail(usage);
        step.at = true;
        end -= 3;
      } else if (end > 2 && IWord(w.back(), &step.ms)) {
        --end;
      }
      if (!ITarget(std::vector<std::string>(w.begin(), w.begin() + end), 1, &step))
        return fail(usage);
    } else if (w[0] == "quests") {
      step.kind = PLAYER_STEP_QUESTS;
      if (w.size() != 1)
        return fail("'quests' takes nothing");
    } else if (w[0] == "talk") {
      step.kind = PLAYER_STEP_TALK;
      if (!ITarget(w, 1, &step))
        return fail("expected 'talk <target>'");
    } else if (w[0] == "choose") {
      step.kind = PLAYER_STEP_CHOOSE;
      if (w.size() != 2 || !IWord(w[1], &step.value))
        return fail("expected 'choose <number>'");
    } else if (w[0] == "open") {
      // A trailing number is the limit when a target comes before it.
      step.kind = PLAYER_STEP_OPEN;
      step.ms = 10000;
      size_t end = w.size();
      if (end > 2 && IWord(w.back(), &step.ms))
        --end;
      if (!ITarget(std::vector<std::string>(w.begin(), w.begin() + end), 1, &step))
        return fail("expected 'open <target> [ms]'");
    } else {
      std::string why;
      if (!PlayerSocialParse(w, &step, &why))
        return fail(why.empty() ? "unknown action '" + w[0] + "'" : why);
    }
    out.push_back(step);
  }
  *steps = std::move(out);
  return true;
}
