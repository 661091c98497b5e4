// Battle music state and the short memory of notable animations.
#include "game/agentview/avmusic.h"

#include <cmath>
#include <deque>

#include "base/os/errdump/ederror.h"
#include "base/rtl/array.h"
#include "engine/sound/sndmain.h"
#include "game/agentview/av.h"
#include "game/agentview/avagent.h"
#include "game/agentview/avchardata.h"
#include "game/agentview/avmanager.h"
#include "game/agentview/avseq.h"
#include "game/char/charcli.h"
#include "game/const/const.h"

namespace {

constexpr float BATTLE_TIMER_START = 30.0f;
constexpr float THREAT_RANGE = 2400.0f;
constexpr float THREAT_NEAR = 1200.0f;
constexpr float NOTE_RANGE = 1800.0f;
constexpr double NOTE_LIFE = 12.0;
constexpr u32 CATEGORY_DEPTH = 4;

struct Note {
  u32 agent;
  double expiry;
};

struct MusicState {
  float accumulator = 0;
  float intensity = 0;
  bool battle = false;
  bool boss = false;
  float battleTimer = BATTLE_TIMER_START;
  double eventClock = 0;
  u32 mapKind = 0;
  std::deque<Note> categories[AV_MUSIC_CATEGORIES];
  TArray<u32> agents;
  AvMusicFactsProc facts = nullptr;
  bool hooked = false;
};

MusicState& Music() {
  static MusicState state;
  return state;
}

void Facts(CAgentData* view, u32* level, u32* flags) {
  if (Music().facts) {
    Music().facts(view, level, flags);
    return;
  }
  const u8 l = AvCharDataGetLevel(view->m_agent);
  *level = l == AV_CHAR_LEVEL_UNKNOWN ? 0 : l;
  *flags = 0;
}

bool MoodAllowsNotes() {
  const s32 mood = SndGetMusicMood();
  return mood == 1 || mood == 3;
}

void DropAllNotes() {
  for (std::deque<Note>& c : Music().categories)
    c.clear();
}

void Evaluate() {
  MusicState& m = Music();
  // The party's strength.
  m.agents.Clear();  // the query appends
  ManagerForEachAgent(AV_MUSIC_FILTER_PARTY, &m.agents);
  u32 strength = 0;
  for (u32 agent : m.agents) {
    CAgentData* view = ManagerFindChar(agent);
    ASSERTMSG(view, "charAgent");
    if (!view)
      continue;
    u32 level = 0, flags = 0;
    Facts(view, &level, &flags);
    if (flags & AV_MUSIC_VIEW_PARTY)
      strength += level;
  }
  if (strength < 2 || m.agents.Count() == 0)
    strength = 1;
  // The threat.
  m.agents.Clear();
  ManagerForEachAgent(AV_MUSIC_FILTER_HOSTILE, &m.agents);
  u32 threat = 0;
  bool boss = false;
  for (u32 agent : m.agents) {
    CAgentData* view = ManagerFindChar(agent);
    ASSERTMSG(view, "charAgent");
    if (!view)
      continue;
    const float d = AvCameraDistance(view->m_position);
    if (!(d < THREAT_RANGE))
      continue;
    u32 level = 0, flags = 0;
    Facts(view, &level, &flags);
    u32 weight = level;
    if (flags & AV_MUSIC_VIEW_BOSS) {
      weight *= 4;
      boss = true;
    }
    if (d > THREAT_NEAR)
      weight /= 3;
    threat += weight;
  }
  m.boss = boss;
  m.intensity = float(threat) / float(strength);
}

void ValueHook(u32) {
  MusicState& m = Music();
  if (m.battle && SndGetMusicMood() == 2 && m.intensity <= 0.2f) {
    m.battle = false;
    SndSetMusicMood(0, 0);
  }
}

}  // namespace

void AvMusicInit() {
  MusicState& m = Music();
  m.accumulator = 0;
  m.intensity = 0;
  m.battle = false;
  m.boss = false;
  m.battleTimer = BATTLE_TIMER_START;
  m.eventClock = 0;
  m.mapKind = CharCliGetMapKind();
  DropAllNotes();
  m.agents.Reallocate(64, 0);
  SndRegisterValueHook(&ValueHook, AV_MUSIC_KEY_HOOK, 0);
  m.hooked = true;
}

void AvMusicShutdown() {
  MusicState& m = Music();
  if (m.hooked)
    SndUnregisterValueHook(AV_MUSIC_KEY_HOOK);
  m.hooked = false;
  m.agents.Free();
  DropAllNotes();
}

void AvMusicSetFactsProc(AvMusicFactsProc proc) { Music().facts = proc; }
void AvMusicSetMapKind(u32 mapKind) { Music().mapKind = mapKind; }

void AvMusicUpdate(float seconds) {
  MusicState& m = Music();
  m.boss = false;
  // 1. Once a second, the weighing.
  if (m.mapKind != 0) {
    m.accumulator += seconds;
    if (m.accumulator >= 1.0f) {
      m.accumulator = 0;
      Evaluate();
    }
  } else {
    m.intensity = 0;
  }
  // 2. The time since the last combat event.
  m.battleTimer += seconds;
  // 3. The decision.
  const bool alerted = ManagerIsAlerted();
  if (m.battle) {
    if ((!alerted && m.battleTimer >= 30.0f) || (m.intensity <= 0.1f && m.battleTimer >= 5.0f))
      m.battle = false;
  } else if (alerted && m.battleTimer < 30.0f && m.intensity >= 0.5f) {
    m.battle = true;
  }
  // 4. The music selection.
  const s32 mood = SndGetMusicMood();
  if (m.battle) {
    if (mood == 0) {
      SndSetValue(AV_MUSIC_KEY_BOSS, 0);
      SndSetValue(AV_MUSIC_KEY_STRONG, 0);
      SndSetMusicMood(2, 0);
    }
  } else if (mood == 2) {
    SndSetValue(AV_MUSIC_KEY_BOSS, m.boss ? 1 : 0);
    SndSetValue(AV_MUSIC_KEY_STRONG, m.intensity >= 1.5f ? 1 : 0);
    SndSetMusicMood(0, 0);
  }
  // 5.
  SndSetValue(AV_MUSIC_KEY_BATTLE, m.battle ? 1 : 0);
  // 6. The animation memory.
  if (MoodAllowsNotes()) {
    m.eventClock += seconds;
    for (std::deque<Note>& c : m.categories)
      while (!c.empty() && !(c.front().expiry > m.eventClock))
        c.pop_front();
  } else {
    DropAllNotes();
  }
}

void AvMusicResetBattleTimer() { Music().battleTimer = 0; }

s32 AvMusicCategoryOf(u32 key) {
  switch (key) {
    case 0x363540B9: return 0;
    case 0x303BDCAA: return 1;
    case 0x31939CBB:
    case 0x43394F1D: return 2;
    case 0x36B83630: return 3;
    case 0x31D95054: return 4;
    case 0xBD7C136B: return 5;
    case 0x9D210D0E: return 6;
    default: return -1;
  }
}

void AvMusicForgetAgent(u32 agent) {
  for (std::deque<Note>& c : Music().categories)
    for (auto it = c.begin(); it != c.end(); ++it)
      if (it->agent == agent) {
        c.erase(it);
        return;
      }
}

void AvMusicNoteAnimation(u32 agent, const Coord3f& point, u32 key) {
  if (!MoodAllowsNotes())
    return;
  const s32 category = AvMusicCategoryOf(key);
  if (category < 0 || AvCameraDistance(point) > NOTE_RANGE)
    return;
  MusicState& m = Music();
  std::deque<Note>& c = m.categories[category];
  if (c.size() >= CATEGORY_DEPTH)
    c.pop_front();
  AvMusicForgetAgent(agent);
  c.push_back({agent, m.eventClock + NOTE_LIFE});
}

void AvMusicPlay(u32 id) {
  if (id >= AV_MUSIC_PAIRS) {
    AvLog(2, u"Unknown music id %u", id);
    return;
  }
  const u32* pair = ConstStreakGetPair(id);
  SndSetMusicMood(s32(pair[0]), s32(pair[1]));
}

void AvMusicGetState(AvMusicState* out) {
  const MusicState& m = Music();
  *out = {m.accumulator, m.intensity, m.battle, m.boss, m.battleTimer, m.eventClock, m.mapKind, {}};
  for (u32 i = 0; i < AV_MUSIC_CATEGORIES; ++i)
    out->counts[i] = u32(m.categories[i].size());
}

u32 AvMusicCategoryAgents(u32 category, u32* agents, u32 capacity) {
  if (category >= AV_MUSIC_CATEGORIES)
    return 0;
  u32 n = 0;
  for (const Note& note : Music().categories[category])
    if (n < capacity)
      agents[n++] = note.agent;
  return n;
}
