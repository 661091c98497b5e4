// The automated tournament windows' rules: a tournament's state, the order
// of the tournament list, which parties of a round are shown in which
// category and as which row, the party status texts, and the texts of a
// tournament's description and schedule. Everything reads the mission
// client; values from the server are checked here (a type other than 0 or
// 1, a period above 5 or a missing opponent is logged, never asserted).
#pragma once

#include <string>
#include <vector>

#include "base/rtl/types.h"

struct MissionTournament;

// Tournament states: 0 period 1 (not scheduled), 1 not started, 2 running,
// 3 finished.
constexpr u32 ATN_STATE_UNSCHEDULED = 0;
constexpr u32 ATN_STATE_NOT_STARTED = 1;
constexpr u32 ATN_STATE_RUNNING = 2;
constexpr u32 ATN_STATE_FINISHED = 3;
u32 AtnTournamentState(const MissionTournament& t);

// The list's order: true when a comes before b (start time, then id).
bool AtnTournamentBefore(const MissionTournament& a, const MissionTournament& b);

// Row styles: 0/1 and 2/3 the two parties of alternating matches, 4 alone.
constexpr u32 ATN_ROW_ALONE = 4;
struct AtnRow {
  u32 style;
  u32 index;  // the party's index in the round
  bool operator==(const AtnRow& o) const { return style == o.style && index == o.index; }
};
// Party categories: 0 a plain list, 1 the first, 2 the second.
constexpr u32 ATN_CATEGORIES = 3;
// A party's status: 1 with its status flag set, 2 without.
u32 AtnPartyStatus(u32 statusFlag);
// Every party of the round in index order as a row alone; category 1
// leaves out the parties of status 2.
std::vector<AtnRow> AtnPlainFill(u32 tournament, u32 round, u32 category);
// Parties that name each other as opponents (and are not both in state 5)
// as matches, the rest alone after them; in category 1 a party of status 2
// is not taken by itself but still follows an opponent that names it.
std::vector<AtnRow> AtnMatchFill(u32 tournament, u32 round, u32 category);
// The rows of each category by tournament state and view mode (0 matches,
// 1 plain): {category, rows}; none while the round's data is missing.
struct AtnCategoryRows {
  u32 category;
  std::vector<AtnRow> rows;
};
std::vector<AtnCategoryRows> AtnRoundRows(u32 tournament, u32 round, u32 state, u32 viewMode);

// The status text of a party row (100298 for none).
u32 AtnPartyStatusText(u32 status);
// The five texts a type-1 tournament's description takes from the month
// (1..12) of its end: P, R, S, A, C; other months give 10666 five times.
struct AtnMonthTexts {
  u32 p, r, s, a, c;
};
const AtnMonthTexts& AtnMonthRow(u32 month);
// The UTC month (1..12) of Unix seconds.
u32 AtnUnixMonth(u32 unixSeconds);
// The description line (empty for no description or a type other than 0
// and 1) and the schedule line (empty for a period above 5), coded.
std::u16string AtnDescriptionText(const MissionTournament& t);
std::u16string AtnScheduleText(const MissionTournament& t);
// The type line: 59856 (type 0) or 61748 (type 1) with the two numbers;
// empty for another type.
std::u16string AtnTypeText(const MissionTournament& t);
