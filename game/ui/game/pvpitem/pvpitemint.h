// The PvP equipment window's list rules: which item types belong to a
// category page, which upgrades fit an item type, whether the account has
// unlocked an upgrade, which PvP items and upgrades a list shows for its
// filter, and in what order.
#pragma once

#include <vector>

#include "base/rtl/types.h"

constexpr u32 PVP_CATEGORIES = 8;
constexpr u32 PVP_CATEGORY_NONE = 8;
constexpr u32 PVP_ITEM_TYPE_ANY = 46;
constexpr u32 PVP_PROFESSION_ANY = 11;
constexpr u32 PVP_SLOT_NONE = 9;
constexpr u32 PVP_ITEMS = 340;    // index 0 unused
constexpr u32 PVP_UNLOCKS = 390;  // index 0 unused
// The three upgrade kinds, one list each.
constexpr u32 PVP_UPGRADE_KINDS[3] = {0x10000, 0x100000, 0x4000000};
constexpr u32 PVP_MASK_ALL = 0xFFFFFFFF;

// Words of the constant records.
constexpr u32 PVP_ITEM_WORD_ENABLED = 0;
constexpr u32 PVP_ITEM_WORD_TYPE = 2;
constexpr u32 PVP_ITEM_WORD_PROFESSION = 3;
constexpr u32 PVP_ITEM_WORD_MASK = 4;
constexpr u32 PVP_UNLOCK_WORD_ENABLED = 0;
constexpr u32 PVP_UNLOCK_WORD_TYPE = 1;
constexpr u32 PVP_UNLOCK_WORD_KINDS = 2;
constexpr u32 PVP_UNLOCK_WORD_FLAGS = 3;
constexpr u32 PVP_UNLOCK_WORD_PROFESSION = 4;
constexpr u32 PVP_UNLOCK_WORD_SORT = 5;
constexpr u32 PVP_UNLOCK_FLAG_HIDDEN = 0x1;

struct PvpItemFilter {
  u32 agent;
  u32 category;
  u32 itemType;
  u32 profession;  // below 11
  u32 slot;        // below 9
};

bool PvpItemCategoryHasType(u32 category, u32 type);
// Whether an upgrade made for item type `upgradeType` fits an item of
// `itemType` (46: any item).
bool PvpItemUpgradeFits(u32 itemType, u32 upgradeType);
// Locked: the unlock's bit lies beyond the account's unlocked set or is
// clear there. Indices of 390 and up are locked.
bool PvpItemUnlockIsLocked(u32 unlock);
// The PvP items (1..339) an item list of `mask` shows for the filter: an
// item of a category of 3 or more only for the controlled character.
std::vector<u32> PvpItemFillItems(const PvpItemFilter& filter, u32 mask, bool controlled);
// The upgrades (1..389) of the kinds in `kindMask` that fit the filter's
// item type.
std::vector<u32> PvpItemFillUpgrades(const PvpItemFilter& filter, u32 kindMask);
// Item entries: those whose attribute requirement the agent meets first,
// then the rest, by index; code 0 (the worn item) always first.
void PvpItemSortItems(u32 agent, std::vector<u32>* codes);
// Upgrade entries: unlocked ones (and code 0) first, then by sort key.
void PvpItemSortUpgrades(std::vector<u32>* codes);
// Whether the agent meets a PvP item's attribute requirement (true without
// one).
bool PvpItemMeetsRequirement(u32 agent, u32 pvpItem);
