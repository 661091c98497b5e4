// The feat board (FeatBoardProc, floating dialog "FeatBoard"): a feat's
// ranked results in three categories shown as tabs, with medals, scores
// and names, and a tooltip with an entry's details and its players. The
// lists come from the mission client (its 60 s cache answers at once); the
// board asks again every 30 s while open. Event-pump thread only.
#pragma once

#include "base/rtl/types.h"
#include "engine/frame/frame.h"

constexpr u32 FEAT_CATEGORIES = 3;
constexpr u32 FEAT_NONE = 13;
constexpr float FEAT_REFRESH_SECONDS = 30;
constexpr u32 FEAT_ICON_ART = 193161;   // 128 x 32: medals of ranks 0 to 2, 32 x 32
constexpr u32 FEAT_MEDAL_ART = 193163;  // 256 x 128: four medals of 64 x 96
// Children of the board, a list page and an entry row.
constexpr u32 FEAT_BOARD_CHILD_DESCRIPTION = 0;
constexpr u32 FEAT_BOARD_CHILD_TABS = 1;
constexpr u32 FEAT_PAGE_CHILD_HEADING = 0;
constexpr u32 FEAT_PAGE_CHILD_LIST = 1;
constexpr u32 FEAT_ENTRY_CHILD_RANK = 0;
constexpr u32 FEAT_ENTRY_CHILD_SCORE = 1;
constexpr u32 FEAT_ENTRY_CHILD_NAME = 2;
constexpr u32 FEAT_ENTRY_CHILD_MEDAL = 3;
// Children of the tooltip: 0 medal, 1 category line, 2 mission name, 3..10
// the names, 12..18 the bullets between them.
constexpr u32 FEAT_DETAIL_CHILD_MEDAL = 0;
constexpr u32 FEAT_DETAIL_CHILD_CATEGORY = 1;
constexpr u32 FEAT_DETAIL_CHILD_MISSION = 2;
constexpr u32 FEAT_DETAIL_CHILD_NAME_FIRST = 3;
constexpr u32 FEAT_DETAIL_CHILD_BULLET_FIRST = 11;  // + i for the bullet before name i
constexpr u32 FEAT_DETAIL_NAMES = 8;
// Page messages: 70 add an entry (msg: const MissionFeat*), 71 empty.
constexpr u32 FEAT_PAGE_MSG_ADD = 70;
constexpr u32 FEAT_PAGE_MSG_CLEAR = 71;

// The tooltip's create record.
struct FeatDetailCreate {
  u32 feat;
  u32 category;
  u32 rank;
};

u32 FeatBoardProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 FeatListPageProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 FeatEntryProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 FeatDetailProc(const FrameMsgHeader* hdr, void* msg, void* param);
// Texts by category: the tab label and the list heading (100298 outside).
u32 FeatCategoryLabel(u32 category);
u32 FeatCategoryHeading(u32 category);
// The description text of a feat row (100298 for row 0 and outside).
u32 FeatDescription(u32 feat);
// Where each name of a tooltip goes: rows of names flowing within `width`,
// each name `gap` after the one before it; a name that would pass the edge
// starts a new row. Fills the row of each name and whether a bullet shows
// before it (never at the start of a row).
void FeatFlowNames(const float* widths, u32 count, float width, u32* rows, bool* bullets);
