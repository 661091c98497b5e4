// What the guild window's pages share inside guildui: a few frame helpers,
// the look and clicks of a selectable entry, and the grouped list that the
// roster (members by rank) and the alliance page (guilds by alliance rank)
// both show.
//
// A grouped list is a frame whose view (child GUILD_LIST_CHILD_VIEW) pages a
// frame list of categories, one per group; a group's key (a rank) is its
// category's child id. A category is a collapsible header over its body: a
// notice and an invite edit where the group has them, then the frame list
// of its entries (the GUILD_CATEGORY_CHILD_* children). Which categories are
// collapsed outlives the window in a bit field of the guild window context.
//
// Here: building the list and its categories, finding, adding and dropping
// categories, a category's header, notice, invite edit and placement. Each
// page keeps what a group holds, how its categories sort and which messages
// they answer. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "base/rtl/types.h"
#include "engine/frame/frame.h"

struct GuildContext;

namespace guildpage {

// The height a child asks for at a width (0 while it is hidden or missing);
// its width goes to *outWidth.
float MeasureHeight(u32 child, float width, float* outWidth = nullptr);
// Places a child by its top edge yTop; a negative size is placed as 0.
void PlaceRect(u32 child, float x, float yTop, float w, float h);
// Shows a guild's tabard words on a tabard frame; the frame stays hidden
// while there are none or all are zero.
void TabardShow(u32 tabard, const u32* words);

// ---- a selectable entry (an alliance guild, an invitation) ----
// Shows an entry selected or not: its name text's colour and its selection
// frame (a GmCtlSelectionProc child).
void EntrySetSelected(u32 entry, u32 nameChild, u32 selectionChild, bool selected);
// A left button press on an entry: a click selects it in its list (notice
// 7), a double click acts on it (notice 8). False for any other press.
bool EntryOnMouseDown(u32 entry, const void* mouseMsg);

// A frame list's order: 1 when frame a goes after frame b.
using FrameOrder = u32 (*)(u32 frameA, u32 frameB);

// What tells one grouped list from another.
struct GroupListDef {
  FrameProc categoryProc;  // a category's proc; its create param is a u32* key
  FrameOrder order;        // the order of the categories on the page
  u32 categoryMsgIsEmpty;  // a category's message; param: u32*, 1 when it has no entry
  u32 categoryMsgRemove;   // msg: an entry's key; param: u32*, 1 when it held the entry
  u32 inviteGroups;        // bit k: group k stays listed, empty, while the viewer invites
};

// The list's object; a page's list object builds on it. `frame` is the list
// frame; `selected` the selected entry's key (0: none).
struct GroupList {
  u32 frame = 0;
  u32 selected = 0;
  bool inviting = false;  // the invite groups stay listed while empty
  const GroupListDef* def = nullptr;

  u32 Page() const;
  // The category of a group (0: not listed).
  u32 Category(u32 key) const;
  // The categories, in their order on the page.
  std::vector<u32> Categories() const;
  // Makes the view and its page of categories.
  void Create(const GroupListDef& listDef);
  // The category of a group, added in its place when it is not listed.
  u32 EnsureCategory(u32 key);
  // Takes an entry out of the category that holds it; a selected entry is
  // deselected (notice 7 with 0). A category left empty goes, unless it is
  // an invite group kept while inviting.
  void Remove(u32 key);
  void DropIfEmpty(u32 category);
  // Lists the invite groups, empty, while inviting; otherwise drops them
  // when empty.
  void SetInviting(bool on);
  // Drops every category and the selection.
  void Clear();
  void Layout(float width, float height);
};

// ---- a category ----
// The bit field of the guild window context that keeps a list's collapsed
// categories (bit k: the category of group k).
using CollapsedBits = u32 GuildContext::*;
bool CategoryCollapsed(CollapsedBits bits, u32 key);
// Makes the header (open, titled) and the entry list, which uses
// `entriesProc` and sorts by `order`.
void CategoryCreate(u32 category, const std::u16string& title, FrameProc entriesProc,
                    FrameOrder order);
// Closes the header and hides the body (a category created collapsed).
void CategoryShowClosed(u32 category);
void CategorySetTitle(u32 category, const std::u16string& title);
// The header was opened or closed: the context remembers it, the body follows.
void CategoryOnHeader(u32 category, CollapsedBits bits, u32 key, bool open);
// Shows the notice text (0: none) and an invite edit of a type
// (GUILD_INVITE_TYPES: none; an edit already shown stays as it is); a
// collapsed category keeps them hidden.
void CategorySetNoticeAndEdit(u32 category, u32 notice, u32 inviteType, bool collapsed);
bool CategoryIsEmpty(u32 category);
// Selects the first entry and returns its key (0: none).
u32 CategorySelectFirst(u32 category);
// The header across the top; below it, indented: half a line, the notice,
// the edit, then the entries. Returns the height used; places the children
// in a category `height` high when `apply`.
float CategoryArrange(u32 category, float width, float height, bool apply, bool collapsed);

}  // namespace guildpage
