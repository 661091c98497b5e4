// The district chooser: a compact drop list ("District") of the districts
// of the current territory and language with a few shortcuts, and the lists
// of its full selection dialog (region, language, district number). The
// lists are built by the functions below from what the caller read of the
// modules (district populations, the territory, the interface language),
// so each rule can be checked as a table; the frame procedure reads those
// inputs and shows the lists.
//
// A list item's data word: bits 24-31 territory (signed), 16-23 language
// (signed), 12-15 kind, 0-11 district number. Lists keep the order in
// which items are added. Event-pump thread only.
#pragma once

#include <string>
#include <vector>

#include "base/rtl/types.h"
#include "engine/frame/frame.h"

constexpr u32 UI_DISTRICT_NO_MISSION = 877;
constexpr s32 UI_DISTRICT_NO_TERRITORY = 7;
constexpr s32 UI_DISTRICT_NO_LANGUAGE = 18;
constexpr u32 UI_DISTRICT_REGIONS = 6;  // region groups 0 to 5; 6 none

// A place to go: instance 0 is any district, -1 none.
struct UiDistrict {
  u32 mission;
  s32 territory;
  s32 language;
  s32 instance;
  bool operator==(const UiDistrict&) const = default;
};

enum : u32 {
  UI_DISTRICT_KIND_ANY = 0,
  UI_DISTRICT_KIND_ANY_DIALOG = 1,  // choosing it opens the selection dialog
  UI_DISTRICT_KIND_MORE = 2,        // more regions: opens the selection dialog
  UI_DISTRICT_KIND_NUMBER = 3,
};
constexpr u32 UI_DISTRICT_ITEM_MORE = 0x07122000;

u32 UiDistrictItem(s32 territory, s32 language, u32 kind, u32 number);
s32 UiDistrictItemTerritory(u32 item);
s32 UiDistrictItemLanguage(u32 item);
u32 UiDistrictItemKind(u32 item);
u32 UiDistrictItemNumber(u32 item);

// The region group of a territory (-2 and 0 to 6; any other, as a server may
// name, answers UI_DISTRICT_REGIONS).
u32 UiDistrictRegionOf(s32 territory);
// The language a territory's districts use: its own for 1, 3, 4, 5 and 6,
// else the one given.
s32 UiDistrictForcedLanguage(s32 territory, s32 language);
// The territory of a region group and language (7 when none).
s32 UiDistrictTerritoryOf(u32 region, s32 language);

// What the compact list is built from.
struct UiDistrictListInputs {
  UiDistrict current;
  UiDistrict pending;
  bool countsKnown;          // DistrictCountsGetState of the pair is not 0
  u32 count;                 // DistrictCountsGet of the current language
  s32 textLanguage;          // UiLanguageGet of the text use
  u32 missionType;           // the current mission's constant record
  s32 homeTerritory;         // NetCliGetHomeTerritory
  s32 lastTerritory;         // value preference 6
  s32 lastLanguage;          // value preference 5
};
std::vector<u32> UiDistrictCompactItems(const UiDistrictListInputs& in);

// The selection dialog's region list: the groups of the territories
// compatible with the home territory, in the order 0, 4, 3, 1, 2, 5.
std::vector<u32> UiDistrictRegionItems(s32 homeTerritory);
// Its language list for a region group (ascending languages; for group 5
// the first language of territory -2).
std::vector<s32> UiDistrictLanguageItems(u32 region, s32 homeTerritory);
// Its district list: 0 (any), then 1 to count (unknown or below 1 counts
// as 1), then the requested instance when above.
std::vector<u32> UiDistrictNumberItems(bool countsKnown, u32 count, s32 requested);

// The compact chooser "District" (create with FrameCreate; styles
// UI_DISTRICT_STYLE_IN_GAME and UI_DISTRICT_STYLE_FULL_WIDTH). Control
// message UI_DISTRICT_MSG_SET (msg: const UiDistrict*) sets the current
// district. Outside the game it notifies its parent (notify 6, param: the
// chosen UiDistrict); in the game a choice other than the district the
// player is in asks for confirmation, then broadcasts
// UI_MSG_DISTRICT_TRAVEL.
constexpr u32 UI_DISTRICT_STYLE_FULL_WIDTH = 0x1000;
constexpr u32 UI_DISTRICT_STYLE_IN_GAME = 0x2000;
constexpr u32 UI_DISTRICT_MSG_SET = 70;
constexpr u32 UI_DISTRICT_NOTIFY_CHOSEN = 6;
constexpr u32 UI_DISTRICT_CHILD_LIST = 0;
constexpr u32 UI_DISTRICT_CHILD_CONFIRM = 2;
constexpr u32 UI_DISTRICT_CHILD_DIALOG = 1;
u32 UiCtlDistrictProc(const FrameMsgHeader* hdr, void* msg, void* param);

// The chooser's selection dialog (its child 1): region, language and
// district lists with OK and Cancel. Control message UI_DISTRICT_MSG_SET
// (msg: const UiDistrict*) fills and selects the lists. Its parent hears
// UI_DISTRICT_DLG_NOTIFY_OK (param: the chosen UiDistrict; the dialog then
// closes), UI_DISTRICT_DLG_NOTIFY_CANCEL (it closes) and
// UI_DISTRICT_DLG_NOTIFY_CHANGED (param: the district now selected) at
// every change of a list. Style UI_DISTRICT_STYLE_FULL_WIDTH (0x1000)
// captions OK for travelling in the game.
constexpr u32 UI_DISTRICT_DLG_CHILD_OK = 0;
constexpr u32 UI_DISTRICT_DLG_CHILD_CANCEL = 1;
constexpr u32 UI_DISTRICT_DLG_CHILD_DISTRICT = 2;
constexpr u32 UI_DISTRICT_DLG_CHILD_LANGUAGE = 3;
constexpr u32 UI_DISTRICT_DLG_CHILD_REGION = 4;
constexpr u32 UI_DISTRICT_DLG_STYLE_TRAVEL = 0x1000;
constexpr u32 UI_DISTRICT_DLG_NOTIFY_OK = 70;
constexpr u32 UI_DISTRICT_DLG_NOTIFY_CANCEL = 71;
constexpr u32 UI_DISTRICT_DLG_NOTIFY_CHANGED = 72;
u32 UiCtlDistrictDlgProc(const FrameMsgHeader* hdr, void* msg, void* param);
// The district a choice of (region group, language, number) names: the
// territory of the group and language, the language its districts use;
// parts that are none (6, 18, -1) stay none.
UiDistrict UiDistrictOfSelection(u32 mission, u32 region, s32 language, s32 number);
// The coded text of a list item (region label, any district or number).
std::u16string UiDistrictItemText(u32 item);
