// The character sheet: the attributes window (AttribFrameProc, floating
// dialog "Attributes") with its stats panel, its faction, title and account
// pages; the attribute list it shows is declared in attriblist.h (library
// attriblist). Everything reads the character client and asks it for changes;
// the server's answers arrive as the client's UI messages. Event-pump
// thread only.
#pragma once

#include <string>

#include "base/rtl/types.h"
#include "engine/frame/frame.h"
#include "game/ui/game/attributes/attriblist.h"

// ---- the faction and title pages (attribtitles) ----

constexpr u32 ATTRIB_FACTIONS = 4;
constexpr u32 ATTRIB_PAGE_CHILD_VIEW = 0;
// Control message 70 {flags} of an entry: bit 0 first shown, bit 1 last.
constexpr u32 ATTRIB_ENTRY_MSG_SET_FLAGS = 70;
constexpr u32 ATTRIB_ENTRY_FIRST = 0x1;
constexpr u32 ATTRIB_ENTRY_LAST = 0x2;
// Children of a faction entry.
constexpr u32 ATTRIB_FACTION_CHILD_SEPARATOR = 0;
constexpr u32 ATTRIB_FACTION_CHILD_ICON = 1;
constexpr u32 ATTRIB_FACTION_CHILD_BAR = 2;
constexpr u32 ATTRIB_FACTION_CHILD_NAME = 3;
// Children of a title entry.
constexpr u32 ATTRIB_TITLE_CHILD_CHECK = 0;
constexpr u32 ATTRIB_TITLE_CHILD_SEPARATOR = 1;
constexpr u32 ATTRIB_TITLE_CHILD_BAR = 2;
constexpr u32 ATTRIB_TITLE_CHILD_TEXT = 3;

// Per faction: its current and total stats, icon and tooltip text.
struct AttribFaction {
  u32 currentStat;
  u32 totalStat;
  u32 iconArt;
  u32 tipText;
};
const AttribFaction& AttribFactionGet(u32 faction);
u32 AttribFactionMax(u32 faction);
// Whether factions 0, 1 and 3 are shown beside faction 2.
bool AttribFactionsAllShown();

u32 AttribFactionPanelProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 AttribFactionEntryProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 AttribTitlesProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 AttribTitleEntryProc(const FrameMsgHeader* hdr, void* msg, void* param);

// The order of the title list: non-zero when title a belongs after title b.
u32 AttribTitleCompare(u32 frameA, u32 frameB);
// The same on title indices.
bool AttribTitleAfter(u32 titleA, u32 titleB);
// A title's bar {maximum, value}.
void AttribTitleBar(u32 title, u32* maximum, u32* value);
// The tooltip's coded text of a title.
std::u16string AttribTitleTipText(u32 title);

// ---- the window (attribframe) ----

// Children of the window.
constexpr u32 ATTRIB_FRAME_CHILD_STATS = 0;
constexpr u32 ATTRIB_FRAME_CHILD_DOLL = 1;
constexpr u32 ATTRIB_FRAME_CHILD_PAGES = 2;
constexpr u32 ATTRIB_FRAME_CHILD_NAME = 3;
constexpr u32 ATTRIB_FRAME_CHILD_PROFESSIONS = 4;
// Page codes.
constexpr u32 ATTRIB_PAGE_ACCOUNT = 0;
constexpr u32 ATTRIB_PAGE_FACTION = 1;
constexpr u32 ATTRIB_PAGE_TITLES = 2;
// Children of the stats panel.
constexpr u32 ATTRIB_STATS_CHILD_BAR = 0;
constexpr u32 ATTRIB_STATS_CHILD_LEVEL = 1;
constexpr u32 ATTRIB_STATS_CHILD_POINTS = 2;
// Children of the account page and of its stat lists.
constexpr u32 ATTRIB_ACCOUNT_CHILD_NAME = 1;
constexpr u32 ATTRIB_ACCOUNT_CHILD_TEXT = 2;
constexpr u32 ATTRIB_ACCOUNT_CHILD_STATS = 4;
constexpr u32 ATTRIB_STATS_LIST_CHILD_TITLE = 0;
constexpr u32 ATTRIB_STATS_LIST_CHILD_LIST = 1;

u32 AttribFrameProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 AttribStatsProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 AttribAccountPageProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 AttribAccountStatsProc(const FrameMsgHeader* hdr, void* msg, void* param);

// The professions line of the controlled character (coded, empty for none).
std::u16string AttribFrameProfessionsText();
// The experience bar {maximum, value} for an experience.
void AttribStatsBar(u32 experience, u32* maximum, u32* value);
std::u16string AttribStatsTipText();
// The page chosen last (shared by every window, kept while the program
// runs); tests set it back.
u32 AttribFrameGetLastPage();
void AttribFrameSetLastPage(u32 page);
