// The automated tournament windows' rules (see atnutil.h).
#include "game/ui/game/autotourn/atnutil.h"

#include <algorithm>
#include <set>

#include "base/rtl/log.h"
#include "base/rtl/time.h"
#include "engine/text/text.h"
#include "game/const/const.h"
#include "game/mission/missioncli.h"

namespace atnutil_impl {

constexpr u32 NO_TEXT = 100298;
constexpr u32 STATE_BOTH_OUT = 5;
constexpr u32 PERIODS = 6;
constexpr u32 STATUS_TEXTS = 103;
constexpr u32 TEXT_SCHEDULE = 62465;
constexpr u32 TEXT_Q_TYPE_1 = 88057;
constexpr u32 TEXT_TYPE_0 = 59856;
constexpr u32 TEXT_TYPE_1 = 61748;

const AtnMonthTexts MONTHS[13] = {
    {10666, 10666, 10666, 10666, 10666},  // not a month
    {10666, 10690, 10696, 41160, 39732}, {10696, 22078, 22072, 39738, 22084},
    {10690, 39732, 41564, 10660, 10666}, {39738, 22084, 22078, 10702, 41564},
    {10666, 10690, 22072, 39738, 22078}, {39732, 22078, 10690, 22066, 22084},
    {39738, 41564, 39732, 10660, 22078}, {41160, 10666, 22072, 10702, 10690},
    {39732, 22066, 41160, 41564, 10696}, {41564, 10702, 22084, 22072, 39732},
    {22084, 22072, 10678, 41160, 22078}, {39732, 10666, 10690, 10660, 10696},
};

// By status 0..13.
const u32 STATUS_TEXT[14] = {NO_TEXT, 61760, 61761, 61762, 61763, 63121, 63126,
                             61764,   61765, 63123, 63122, NO_TEXT, 63125, 63247};

u32 PartyCount(u32 tournament, u32 round) {
  u32 n = 0;
  while (n < 0x10000 && MissionCliGetTournamentParty(tournament, round, n))
    ++n;
  return n;
}

std::u16string Coded(u32 text) {
  return TextEncode(text);
}

std::u16string Clock(u32 unixSeconds) {
  const char16_t* c = ConstTimeFormatClock(TimeUnixToFileTime(unixSeconds), 2);
  return c ? c : u"";
}
std::u16string Date(u32 unixSeconds) {
  const char16_t* c = ConstTimeFormatDate(TimeUnixToFileTime(unixSeconds), 1);
  return c ? c : u"";
}

u32 StatusTextOf(u32 period) {
  return period < STATUS_TEXTS ? ConstTournamentGetStatusText(period) : NO_TEXT;
}

}  // namespace atnutil_impl

u32 AtnTournamentState(const MissionTournament& t) {
  if (t.period == 1)
    return ATN_STATE_UNSCHEDULED;
  if (t.currentRound == 0)
    return ATN_STATE_NOT_STARTED;
  if (t.currentRound >= t.roundTotal)
    return ATN_STATE_FINISHED;
  return ATN_STATE_RUNNING;
}

bool AtnTournamentBefore(const MissionTournament& a, const MissionTournament& b) {
  if (a.start != b.start)
    return a.start < b.start;
  return a.id < b.id;
}

u32 AtnPartyStatus(u32 statusFlag) {
  return statusFlag ? 1 : 2;
}

std::vector<AtnRow> AtnPlainFill(u32 tournament, u32 round, u32 category) {
  std::vector<AtnRow> rows;
  for (u32 i = 0;; ++i) {
    const MissionTournamentParty* p = MissionCliGetTournamentParty(tournament, round, i);
    if (!p)
      break;
    if (category == 1 && AtnPartyStatus(p->status) == 2)
      continue;
    rows.push_back({ATN_ROW_ALONE, i});
  }
  return rows;
}

std::vector<AtnRow> AtnMatchFill(u32 tournament, u32 round, u32 category) {
  using namespace atnutil_impl;
  std::vector<AtnRow> rows;
  std::set<u32> placed, lone;
  u32 style = 0;
  const u32 count = PartyCount(tournament, round);
  for (u32 i = 0; i < count; ++i) {
    if (placed.count(i))
      continue;
    const MissionTournamentParty* p = MissionCliGetTournamentParty(tournament, round, i);
    if (!p)
      continue;
    if (category == 1 && AtnPartyStatus(p->status) == 2)
      continue;  // not taken by itself
    const s32 o = p->opponent;
    const MissionTournamentParty* q =
        o >= 0 ? MissionCliGetTournamentParty(tournament, round, u32(o)) : nullptr;
    if (o >= 0 && !q)
      LogPrintfAnsi(2, "AutoTourn: party %u names party %d, which the round lacks; shown alone", i,
                    o);
    if (!q || u32(o) == i || placed.count(u32(o)) || q->opponent != s32(i) ||
        (p->state == STATE_BOTH_OUT && q->state == STATE_BOTH_OUT)) {
      lone.insert(i);
      continue;
    }
    rows.push_back({style, i});
    rows.push_back({style + 1, u32(o)});
    placed.insert(i);
    placed.insert(u32(o));
    lone.erase(u32(o));
    style = style == 0 ? 2 : 0;
  }
  for (u32 i : lone)
    if (!placed.count(i) && MissionCliGetTournamentParty(tournament, round, i))
      rows.push_back({ATN_ROW_ALONE, i});
  return rows;
}

std::vector<AtnCategoryRows> AtnRoundRows(u32 tournament, u32 round, u32 state, u32 viewMode) {
  std::vector<AtnCategoryRows> out;
  if (!MissionCliGetTournamentRoundCount(tournament, round))
    return out;
  auto fill = [&](u32 category, bool plain) {
    out.push_back({category, plain ? AtnPlainFill(tournament, round, category)
                                   : AtnMatchFill(tournament, round, category)});
  };
  switch (state) {
    case ATN_STATE_UNSCHEDULED:
      fill(0, true);
      break;
    case ATN_STATE_NOT_STARTED:
      fill(1, viewMode == 1);
      break;
    case ATN_STATE_RUNNING:
      fill(1, viewMode == 1);
      fill(2, true);
      break;
    case ATN_STATE_FINISHED:
      fill(2, viewMode == 1);
      break;
  }
  return out;
}

u32 AtnPartyStatusText(u32 status) {
  using namespace atnutil_impl;
  return status < std::size(STATUS_TEXT) ? STATUS_TEXT[status] : NO_TEXT;
}

const AtnMonthTexts& AtnMonthRow(u32 month) {
  return atnutil_impl::MONTHS[month >= 1 && month <= 12 ? month : 0];
}

u32 AtnUnixMonth(u32 unixSeconds) {
  // Civil from days (proleptic Gregorian), UTC.
  const s64 days = s64(unixSeconds / 86400) + 719468;
  const s64 era = days / 146097;
  const u32 doe = u32(days - era * 146097);
  const u32 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const u32 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const u32 mp = (5 * doy + 2) / 153;
  return mp < 10 ? mp + 3 : mp - 9;
}

std::u16string AtnDescriptionText(const MissionTournament& t) {
  using namespace atnutil_impl;
  if (t.descriptionText == NO_TEXT)
    return std::u16string();
  std::u16string a, q, p;
  if (t.type == 0) {
    a = Coded(76871);
    q = Coded(76873);
    p = Coded(76875);
  } else if (t.type == 1) {
    const AtnMonthTexts& m = AtnMonthRow(AtnUnixMonth(t.end));
    a = Coded(m.a);
    p = Coded(m.p);
    const std::u16string c = Coded(m.c), s = Coded(m.s), r = Coded(m.r);
    q = TextEncodeParams(TEXT_Q_TYPE_1, TEXT_PARAM_CODED1, c.c_str(), TEXT_PARAM_CODED1 + 1,
                         s.c_str(), TEXT_PARAM_CODED1 + 2, r.c_str());
  } else {
    LogPrintfAnsi(2, "AutoTourn: tournament %u of type %u, no description", t.id, t.type);
    return std::u16string();
  }
  return TextEncodeParams(t.descriptionText, TEXT_PARAM_CODED1, a.c_str(), TEXT_PARAM_CODED1 + 1,
                          q.c_str(), TEXT_PARAM_CODED1 + 2, p.c_str());
}

std::u16string AtnScheduleText(const MissionTournament& t) {
  using namespace atnutil_impl;
  std::u16string inner;
  switch (t.period) {
    case 0: {
      const std::u16string a = Clock(t.start), b = Date(t.start), c = Clock(t.end);
      inner = TextEncodeParams(59861, TEXT_PARAM_CODED1, a.c_str(), TEXT_PARAM_CODED1 + 1, b.c_str(),
                               TEXT_PARAM_CODED1 + 2, c.c_str());
      break;
    }
    case 1: {
      const std::u16string a = Clock(t.third), b = Date(t.third);
      inner = TextEncodeParams(59862, TEXT_PARAM_CODED1, a.c_str(), TEXT_PARAM_CODED1 + 1, b.c_str());
      break;
    }
    case 2:
    case 3:
    case 4: {
      const std::u16string status = Coded(StatusTextOf(t.period));
      inner = TextEncodeParams(t.period == 4 ? 73511 : 73510, TEXT_PARAM_CODED1, status.c_str());
      break;
    }
    case 5:
      inner = Coded(59879);
      break;
    default:
      LogPrintfAnsi(2, "AutoTourn: tournament %u of period %u, no schedule", t.id, t.period);
      return std::u16string();
  }
  return TextEncodeParams(TEXT_SCHEDULE, TEXT_PARAM_CODED1, inner.c_str());
}

std::u16string AtnTypeText(const MissionTournament& t) {
  using namespace atnutil_impl;
  if (t.type > 1) {
    LogPrintfAnsi(2, "AutoTourn: tournament %u of type %u, no type line", t.id, t.type);
    return std::u16string();
  }
  return TextEncodeParams(t.type == 0 ? TEXT_TYPE_0 : TEXT_TYPE_1, TEXT_PARAM_NUM1, t.n1,
                          TEXT_PARAM_NUM1 + 1, t.n2);
}
