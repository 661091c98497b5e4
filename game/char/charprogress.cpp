// Progress: titles (received 88), the mission bit sets (99), exploration
// (86), map markers (85), notice lines (87), compass strokes and pings of
// the party (89), completions (92), score
// history and score boxes (93, 94); experience ranges, the observed teams,
// and the requests of attributes, professions, visibility and titles.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
#include "game/char/charint.h"
#include "game/const/const.h"
#include "game/uimsg/uimsg.h"
#include "net/gamemsg/charmsg.h"

namespace {

enum EBitSet : u32 {
  BITS_A,
  BITS_B,
  BITS_2A,
  BITS_2B,
  BITS_83C,
  BITS_518,
  BITS_OUTPOSTS,
  BIT_SETS,
};

constexpr u32 EXPLORE_BLOCKS_MAX = 2048;  // blocks across or down
constexpr u32 EXPLORE_WORDS_MAX = 65536;
constexpr u32 COMPLETION_KINDS = 5;
constexpr u32 SCORE_BOXES = 6;
constexpr u32 SCORE_VALUE_MAX = 255;
constexpr u32 TEAM_MAX = 0xFFFF;

CharProgress& IProgress() {
  return ICharGetState()->progress;
}

// ---- received ----

void IOnMarker(const CharMsgMarker& m) {
  if (m.marker >= CHAR_MARKERS) {
    LogPrintfAnsi(2, "Character message %u: marker %u out of range, dropped", m.id, m.marker);
    return;
  }
  CharState* state = ICharGetState();
  CharMarker& marker = state->progress.markers[m.marker];
  if (m.op == 0) {
    if (!marker.used)
      return;
    marker = CharMarker{};
  } else if (m.op == 1) {
    if (!std::isfinite(m.pos[0]) || !std::isfinite(m.pos[1])) {
      LogPrintfAnsi(2, "Character message %u: marker %u is at no place, dropped", m.id, m.marker);
      return;
    }
    std::u16string tooltip;
    ICharCodedText(m.id, m.tooltip, CHARMSG_LINE_CHARS, &tooltip);
    const MapMarker record{m.marker, m.pos[0], m.pos[1], m.flags, m.w4, m.teamColour, m.w6,
                           m.imageFile, nullptr};
    if (marker.used && std::memcmp(&marker.record, &record, offsetof(MapMarker, tooltip)) == 0 &&
        marker.tooltip == tooltip)
      return;
    marker.used = true;
    marker.record = record;
    marker.tooltip = tooltip;
  } else {
    LogPrintfAnsi(2, "Character message %u: marker operation %u, dropped", m.id, m.op);
    return;
  }
  const UiMsgValue msg{m.marker};
  ICharBroadcast(UI_MSG_MAP_MARKER_CHANGED, &msg);
  // With no character to follow, the agent view watches the first marker of
  // the map (an observer's).
  if (m.op == 1 && state->mapLoaded && !state->controlled && !state->progress.markerFocused) {
    state->progress.markerFocused = true;
    if (ICharAv()->AvSetMapMarker)
      ICharAv()->AvSetMapMarker(m.marker);
  }
}

void IOnExplore(const CharMsgExplore& m) {
  if (m.across % 32 != 0 || m.across > EXPLORE_BLOCKS_MAX || m.down > EXPLORE_BLOCKS_MAX ||
      m.count > CHARMSG_EXPLORE_WORDS) {
    LogPrintfAnsi(2, "Character message %u: exploration grid %u x %u refused, dropped", m.id,
                  m.across, m.down);
    return;
  }
  const u32 words = m.across / 32 * m.down;
  if (u64(m.firstWord) + m.count > words) {
    LogPrintfAnsi(2, "Character message %u: exploration words %u..%u outside the grid, dropped",
                  m.id, m.firstWord, m.firstWord + m.count);
    return;
  }
  CharProgress& progress = IProgress();
  if (progress.dims[0] != m.across || progress.dims[1] != m.down) {
    progress.dims[0] = m.across;
    progress.dims[1] = m.down;
    progress.explored.assign(words, 0);
  }
  if (m.count)
    std::memcpy(progress.explored.data() + m.firstWord, m.words, m.count * sizeof(u32));
  ICharBroadcast(UI_MSG_MAP_EXPLORED, nullptr);
}

void IOnNotice(const CharMsgNotice& m) {
  CharProgress& progress = IProgress();
  if (m.op == 0) {
    progress.notices.clear();
    ICharBroadcast(UI_MSG_BLURB_LINES_CLEARED, nullptr);
    return;
  }
  if (m.op != 1) {
    LogPrintfAnsi(2, "Character message %u: notice operation %u, dropped", m.id, m.op);
    return;
  }
  // The oldest line makes room for the newest.
  if (progress.notices.size() >= CHAR_NOTICE_LINES)
    progress.notices.erase(progress.notices.begin());
  progress.notices.emplace_back();
  CharNotice& line = progress.notices.back();
  ICharCodedText(m.id, m.text, CHARMSG_TEXT_CHARS, &line.text);
  line.flags = m.flags;
  const UiMsgBlurbLine msg{line.text.c_str(), line.flags};
  ICharBroadcast(UI_MSG_BLURB_LINE_ADDED, &msg);
}

void IOnTitle(const CharMsgTitle& m) {
  if (m.title >= TITLES) {
    LogPrintfAnsi(2, "Character message %u: title %u out of range, dropped", m.id, m.title);
    return;
  }
  IProgress().titles[m.title] = CharTitle{m.flags,      m.points,     m.tier, m.tierStart,
                                          m.nextTier,   m.nextPoints, m.word, m.lowestTier};
  const UiMsgValue msg{m.title};
  ICharBroadcast(UI_MSG_TITLE_CHANGED, &msg);
}

// A knot on the wire: y in the high 16 bits, x in the low, both signed.
void IKnot(u32 knot, s32 out[2]) {
  out[0] = s16(u16(knot & 0xFFFF));
  out[1] = s16(u16(knot >> 16));
}

void IOnCompass(const CharMsgCompass& m) {
  if (m.count > CHARMSG_COMPASS_KNOTS || m.count == 0 || m.kind > 1) {
    LogPrintfAnsi(2, "Character message %u: compass kind %u with %u knots, dropped", m.id,
                  m.kind, m.count);
    return;
  }
  if (m.kind == 1) {
    s32 knot[2];
    IKnot(m.knot[0], knot);
    const UiMsgCompassPing msg{knot[0], knot[1], m.colour};
    ICharBroadcast(UI_MSG_COMPASS_PING, &msg);
    return;
  }
  s32 knots[CHARMSG_COMPASS_KNOTS][2];
  for (u32 i = 0; i < m.count; ++i)
    IKnot(m.knot[i], knots[i]);
  const UiMsgCompassDrawing msg{m.sender, m.stroke, m.count, knots};
  ICharBroadcast(UI_MSG_COMPASS_DRAWING, &msg);
}

void IOnCompletion(const CharMsgCompletion& m) {
  if (m.kind >= COMPLETION_KINDS || m.count > CHARMSG_COMPLETION_ROWS) {
    LogPrintfAnsi(2, "Character message %u: completion kind %u with %u rows, dropped", m.id,
                  m.kind, m.count);
    return;
  }
  std::u16string notes;
  ICharCodedText(m.id, m.notes, CHARMSG_TEXT_CHARS, &notes);
  UiMsgCompletionRow rows[CHARMSG_COMPLETION_ROWS];
  for (u32 i = 0; i < m.count; ++i)
    rows[i] = UiMsgCompletionRow{m.row[i].kind, m.row[i].v1, m.row[i].v2, m.row[i].v3};
  const UiMsgCompletion msg{notes.c_str(), m.count, rows, m.medal, m.flags1, m.flags2};
  ICharBroadcast(UI_MSG_COMPLETION_REWARD_QUIET + m.kind, &msg);
}

void IOnScoreSample(const CharMsgScoreSample& m) {
  if (!m.team || m.team > TEAM_MAX || m.type >= CHAR_SCORES_TEAM || m.value > SCORE_VALUE_MAX) {
    LogPrintfAnsi(2, "Character message %u: score sample %u/%u/%u refused, dropped", m.id,
                  m.team, m.type, m.value);
    return;
  }
  CharProgress& progress = IProgress();
  CharScoreTeam* team = nullptr;
  for (CharScoreTeam& t : progress.scores)
    if (t.team == m.team)
      team = &t;
  const bool added = !team;
  if (added) {
    if (progress.scores.size() >= CHAR_SCORE_TEAMS) {
      LogPrintfAnsi(2, "Character message %u: more than %u teams, dropped", m.id,
                    CHAR_SCORE_TEAMS);
      return;
    }
    progress.scores.emplace_back();
    team = &progress.scores.back();
    team->team = m.team;
  }
  std::vector<u8>& series = team->samples[m.type];
  if (series.size() >= CHAR_SCORE_SAMPLES)
    series.erase(series.begin());
  series.push_back(u8(m.value));
  progress.lastSample = CharScoreSlice{m.team, m.type, m.value, AgentGetTime()};
  progress.hasSample = true;
  if (added)
    ICharBroadcast(UI_MSG_SCORE_TEAMS_CHANGED, nullptr);
  const UiMsgValue msg{u32(series.size())};
  ICharBroadcast(UI_MSG_SCORE_SAMPLES, &msg);
}

void IOnScoreBox(const CharMsgScoreBox& m) {
  if (m.box >= SCORE_BOXES || m.count > CHARMSG_SCORE_WORDS) {
    LogPrintfAnsi(2, "Character message %u: score box %u with %u words, dropped", m.id, m.box,
                  m.count);
    return;
  }
  if (m.remove) {
    const UiMsgValue msg{m.box};
    ICharBroadcast(UI_MSG_SCORE_BOX_REMOVED, &msg);
    return;
  }
  UiMsgScoreBox msg{m.box, {}};
  std::memcpy(msg.words, m.word, m.count * sizeof(u32));
  ICharBroadcast(UI_MSG_SCORE_BOX_SET, &msg);
}

// The line of the match's score across the game view; the game view keeps
// no copy, so the texts live only for the broadcast.
void IOnScoreSummary(const CharMsgScoreSummary& m) {
  std::u16string textA, textB;
  ICharCodedText(m.id, m.textA, CHARMSG_LINE_CHARS, &textA);
  ICharCodedText(m.id, m.textB, CHARMSG_LINE_CHARS, &textB);
  const UiMsgScoreSummary msg{m.colourA, textA.c_str(), m.colourB, textB.c_str()};
  ICharBroadcast(UI_MSG_SCORE_SUMMARY, &msg);
}

void IOnBits(const CharMsgBits& m) {
  if (m.set >= BIT_SETS || m.count > CHAR_BITS_WORDS ||
      u64(m.firstWord) + m.count > CHAR_BITS_WORDS) {
    LogPrintfAnsi(2, "Character message %u: bit set %u words %u..%u refused, dropped", m.id,
                  m.set, m.firstWord, m.firstWord + m.count);
    return;
  }
  if (m.count)
    std::memcpy(IProgress().bits[m.set].data() + m.firstWord, m.words, m.count * sizeof(u32));
  ICharBroadcast(UI_MSG_MISSION_SETS_CHANGED, nullptr);
}

// ---- titles ----

// The tier with a number counted through every title's tiers.
bool IFindTier(u32 tier, CharTitleTier* out) {
  u32 first = 0;
  for (u32 title = 0; title < TITLES; ++title) {
    u32 count = 0;
    const ConstTitleTier* tiers = ConstTitleGetTiers(title, &count);
    if (tier < first + count) {
      const ConstTitleTier& t = tiers[tier - first];
      *out = CharTitleTier{t.rank ? 0 : CHAR_TIER_UNRANKED, t.threshold, t.rank, title, t.maleName,
                           t.femaleName};
      return true;
    }
    first += count;
  }
  return false;
}

const char16_t* ITierName(u32 tier, u32 sex) {
  CharTitleTier record;
  if (!IFindTier(tier, &record))
    return nullptr;
  const u32 name = sex ? record.femaleName : record.maleName;
  return name < TEXTSTRS ? TextEncode(name) : u"";
}

u32 IOwnSex() {
  return u32(CharCliAppearanceUnpack(CHAR_LOOK_SEX,
                                     CharCliAgentGetAppearance(ICharGetState()->controlled)));
}

bool IBit(EBitSet set, u32 index) {
  return index < CHAR_BITS_WORDS * 32 && (IProgress().bits[set][index / 32] >> (index % 32)) & 1;
}

}  // namespace

void ICharOnProgressRow(u32 id, const void* msg) {
  switch (id) {
    case CHARMSG_MARKER:
      IOnMarker(GameMsgCopy<CharMsgMarker>(msg));
      break;
    case CHARMSG_EXPLORE:
      IOnExplore(GameMsgCopy<CharMsgExplore>(msg));
      break;
    case CHARMSG_NOTICE:
      IOnNotice(GameMsgCopy<CharMsgNotice>(msg));
      break;
    case CHARMSG_TITLE:
      IOnTitle(GameMsgCopy<CharMsgTitle>(msg));
      break;
    case CHARMSG_COMPASS:
      IOnCompass(GameMsgCopy<CharMsgCompass>(msg));
      break;
    case CHARMSG_COMPLETION:
      IOnCompletion(GameMsgCopy<CharMsgCompletion>(msg));
      break;
    case CHARMSG_SCORE_SAMPLE:
      IOnScoreSample(GameMsgCopy<CharMsgScoreSample>(msg));
      break;
    case CHARMSG_SCORE_BOX:
      IOnScoreBox(GameMsgCopy<CharMsgScoreBox>(msg));
      break;
    case CHARMSG_BITS:
      IOnBits(GameMsgCopy<CharMsgBits>(msg));
      break;
    case CHARMSG_SCORE_SUMMARY:
      IOnScoreSummary(GameMsgCopy<CharMsgScoreSummary>(msg));
      break;
    default:
      break;
  }
}

// ---- titles ----

u32 CharCliTitleEnum(u32* iterator) {
  const CharProgress& progress = IProgress();
  for (; *iterator < TITLES; ++*iterator)
    if (progress.titles.count(*iterator))
      return (*iterator)++;
  return CHAR_TITLE_NONE;
}

const CharTitle* CharCliTitleGet(u32 title) {
  auto& titles = IProgress().titles;
  auto it = titles.find(title);
  return it == titles.end() ? nullptr : &it->second;
}

u32 CharCliTitleGetValue(u32 title) {
  return CharCliTitleGet(title) ? 1 : 0;
}

const CharTitleTier* CharCliTitleTierGet(u32 tier) {
  CharProgress& progress = IProgress();
  return IFindTier(tier, &progress.tier) ? &progress.tier : nullptr;
}

const char16_t* CharCliTitleTierGetName(u32 tier, u32 sex, u32) {
  return ITierName(tier, sex);
}

const char16_t* CharCliTitleGetCurrentName(u32 title) {
  const CharTitle* record = CharCliTitleGet(title);
  return record ? ITierName(record->tier, IOwnSex()) : nullptr;
}

const char16_t* CharCliTitleGetNextName(u32 title) {
  const CharTitle* record = CharCliTitleGet(title);
  if (!record || record->nextPoints == CHAR_TITLE_NONE)
    return nullptr;
  return ITierName(record->nextTier, IOwnSex());
}

const char16_t* CharCliFormatTitleRank(u32 flags, u32 points) {
  char text[24];
  if (flags & CHAR_TITLE_POINTS_TENTHS)
    std::snprintf(text, sizeof(text), "%u.%u", points / 10, points % 10);
  else
    std::snprintf(text, sizeof(text), "%u", points);
  char16_t wide[24];
  size_t i = 0;
  for (; text[i]; ++i)
    wide[i] = char16_t(text[i]);
  wide[i] = 0;
  return TextEncodeParams(CONST_TEXT_TIME_LITERAL, TEXT_PARAM_STR1, wide);
}

void CharCliSetDisplayTitle(u32 title) {
  const GameMsgWord msg{CHARMSG_SEND_TITLE_DISPLAY, title};
  ICharSend(sizeof(msg), &msg);
}

void CharCliClearDisplayTitle() {
  CharCliSetDisplayTitle(CHAR_TITLE_NONE);
}

// ---- bit sets, exploration ----

const u32* CharCliGetMissionSetA() {
  return IProgress().bits[BITS_A].data();
}

const u32* CharCliGetMissionSetB() {
  return IProgress().bits[BITS_B].data();
}

const u32* CharCliGetMissionSet2A() {
  return IProgress().bits[BITS_2A].data();
}

const u32* CharCliGetMissionSet2B() {
  return IProgress().bits[BITS_2B].data();
}

const u32* CharCliGetMapBits83C() {
  return IProgress().bits[BITS_83C].data();
}

const u32* CharCliGetMapBits518() {
  return IProgress().bits[BITS_518].data();
}

const u32* CharCliGetUnlockedOutposts() {
  return IProgress().bits[BITS_OUTPOSTS].data();
}

u32 CharCliGetMissionStatus(u32 mission) {
  return u32(IBit(BITS_A, mission)) * 2 + u32(IBit(BITS_B, mission));
}

u32 CharCliGetMissionStatus2(u32 mission) {
  return u32(IBit(BITS_2A, mission)) * 2 + u32(IBit(BITS_2B, mission));
}

const u32* CharCliGetMapDims() {
  return IProgress().dims;
}

const u32* CharCliGetMapBits() {
  static const u32 s_none = 0;
  const CharProgress& progress = IProgress();
  return progress.explored.empty() ? &s_none : progress.explored.data();
}

// ---- markers ----

namespace {

void ICopyMarker(const CharMarker& marker, MapMarker* out) {
  *out = marker.record;
  out->tooltip = marker.tooltip.empty() ? nullptr : marker.tooltip.c_str();
}

}  // namespace

bool CharCliMarkerGet(u32 id, MapMarker* out) {
  if (id >= CHAR_MARKERS || !IProgress().markers[id].used) {
    *out = MapMarker{};
    return false;
  }
  ICopyMarker(IProgress().markers[id], out);
  return true;
}

bool CharCliMarkerEnum(u32* index, MapMarker* out) {
  const CharProgress& progress = IProgress();
  for (; *index < CHAR_MARKERS; ++*index)
    if (progress.markers[*index].used) {
      ICopyMarker(progress.markers[(*index)++], out);
      return true;
    }
  *out = MapMarker{};
  return false;
}

// ---- notices, scores, observing ----

bool CharCliEnumNoticeLines(u32* index, CharNoticeLine* out) {
  const CharProgress& progress = IProgress();
  if (*index >= progress.notices.size()) {
    *out = CharNoticeLine{};
    return false;
  }
  const CharNotice& line = progress.notices[(*index)++];
  *out = CharNoticeLine{line.text.c_str(), line.flags};
  return true;
}

u32 CharCliScoreEnumTeams(u32* iterator) {
  const CharProgress& progress = IProgress();
  return *iterator < progress.scores.size() ? progress.scores[(*iterator)++].team : 0;
}

void CharCliScoreEnumSeries(u32 team, u32 type, std::vector<u8>* out) {
  ASSERT(type < CHAR_SCORES_TEAM);
  out->clear();
  for (const CharScoreTeam& t : IProgress().scores)
    if (t.team == team && type < CHAR_SCORES_TEAM)
      *out = t.samples[type];
}

u32 CharCliScoreGetTimeSlice(CharScoreSlice* out) {
  const CharProgress& progress = IProgress();
  *out = progress.hasSample ? progress.lastSample : CharScoreSlice{};
  return progress.hasSample ? 1 : 0;
}

void CharCliObserverUpdate() {
  std::vector<u32> tokens;
  for (const auto& [agent, record] : ICharGetState()->characters) {
    if (!record.player || !record.alive)
      continue;
    const u32 token = AgentGetTeamToken(agent);
    if (token && std::find(tokens.begin(), tokens.end(), token) == tokens.end())
      tokens.push_back(token);
  }
  std::sort(tokens.begin(), tokens.end());
  const UiMsgObservedTeams msg{u32(tokens.size()), tokens.data()};
  ICharBroadcast(UI_MSG_OBSERVED_TEAMS, &msg);
}

// ---- attributes, professions, visibility, experience ----

void CharCliAttribSetAll(u32 agent, u32 count, const u32* attributes, const u32* values) {
  ASSERT(count <= CHAR_ATTRIB_SET_MAX && ((attributes && values) || !count));
  CharMsgAttribSetAll msg{};
  msg.id = CHARMSG_SEND_ATTRIB_SET_ALL;
  msg.agent = agent;
  msg.count = std::min(count, CHAR_ATTRIB_SET_MAX);
  for (u32 i = 0; i < msg.count; ++i)
    msg.item[i] = CharMsgAttribValue{attributes[i], values[i]};
  ICharSend(sizeof(msg), &msg);
}

void CharCliChangeSecondaryProfession(u32 agent, u32 profession) {
  ASSERT(profession < CHAR_PROFESSIONS);
  const GameMsgTwoWords msg{CHARMSG_SEND_SECONDARY_PROF, agent, profession};
  ICharSend(sizeof(msg), &msg);
}

void CharCliSetVisibilityFlag(u32 bits, u32 mask) {
  CharState* state = ICharGetState();
  const u32 flags = (state->visibility & ~mask) | (bits & mask);
  const UiMsgVisibility changed{state->visibility ^ flags, flags};
  state->visibility = flags;
  if (changed.changedMask)
    ICharBroadcast(UI_MSG_VISIBILITY_CHANGED, &changed);
  const GameMsgTwoWords msg{CHARMSG_SEND_VISIBILITY, bits, mask};
  ICharSend(sizeof(msg), &msg);
}

void CharCliExperienceGetSkillRange(u32 experience, u32* start, u32* end) {
  // The levels run while each starts above the one before it.
  u32 begin = ConstCharGetLevelExperience(0);
  for (u32 level = 1; level < XP_LEVELS; ++level) {
    const u32 next = ConstCharGetLevelExperience(level);
    if (next <= begin)
      break;
    if (experience < next) {
      *start = begin;
      *end = next;
      return;
    }
    begin = next;
  }
  *start = begin;
  *end = CHAR_EXPERIENCE_LAST;
}
