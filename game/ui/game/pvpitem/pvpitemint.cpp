// The PvP equipment window's list rules (pvpitemint.h).
#include "game/ui/game/pvpitem/pvpitemint.h"

#include <algorithm>

#include "game/account/cli/accountcli.h"
#include "game/char/charcli.h"
#include "game/const/const.h"
#include "game/item/cli/itemcli.h"

// Named after the file: the library's files compile in batches.
namespace pvpitemint_impl {

struct CategoryTypes {
  u32 count;
  u32 types[5];
};
constexpr CategoryTypes CATEGORY_TYPES[PVP_CATEGORIES] = {
    {5, {5, 15, 26, 32, 35}},
    {5, {2, 22, 27, 28, 36}},
    {3, {12, 24, 39}},
    {1, {16}},
    {1, {7}},
    {1, {13}},
    {1, {19}},
    {1, {4}},
};

bool In(u32 value, std::initializer_list<u32> set) {
  return std::find(set.begin(), set.end(), value) != set.end();
}

u32 Word(const u32* record, u32 word) {
  return record ? record[word] : 0;
}

}  // namespace pvpitemint_impl

bool PvpItemCategoryHasType(u32 category, u32 type) {
  using namespace pvpitemint_impl;
  if (category >= PVP_CATEGORIES)
    return false;
  const CategoryTypes& c = CATEGORY_TYPES[category];
  return std::find(c.types, c.types + c.count, type) != c.types + c.count;
}

bool PvpItemUpgradeFits(u32 k, u32 u) {
  using namespace pvpitemint_impl;
  if (k == PVP_ITEM_TYPE_ANY)
    return true;
  if (u == k)
    return true;
  if (In(k, {2, 5, 15, 27, 32, 35, 36}))
    return In(u, {37, 38, 40});
  if (In(k, {4, 7, 13, 16, 19}))
    return u == 0;
  if (In(k, {12, 24, 39}))
    return In(u, {39, 40});
  if (In(k, {22, 26}))
    return In(u, {37, 40, 41});
  return false;
}

bool PvpItemUnlockIsLocked(u32 unlock) {
  if (unlock >= PVP_UNLOCKS)
    return true;
  const std::vector<u32>* set = nullptr;
  AccountCliGetPvpUnlocks(&set);
  if (!set || unlock / 32 >= set->size())
    return true;
  return ((*set)[unlock / 32] & (1u << (unlock % 32))) == 0;
}

std::vector<u32> PvpItemFillItems(const PvpItemFilter& f, u32 mask, bool controlled) {
  using namespace pvpitemint_impl;
  std::vector<u32> out;
  if (f.category >= 3 && !controlled)
    return out;
  for (u32 i = 1; i < PVP_ITEMS; ++i) {
    const u32* r = ConstItemPvpGetItem(i);
    if (!r || !Word(r, PVP_ITEM_WORD_ENABLED) || !(Word(r, PVP_ITEM_WORD_MASK) & mask))
      continue;
    const u32 profession = Word(r, PVP_ITEM_WORD_PROFESSION);
    if (profession != PVP_PROFESSION_ANY && profession != f.profession)
      continue;
    const u32 type = Word(r, PVP_ITEM_WORD_TYPE);
    if (ItemCliTypeGetEquipSlot(type) != f.slot || !PvpItemCategoryHasType(f.category, type))
      continue;
    out.push_back(i);
  }
  return out;
}

std::vector<u32> PvpItemFillUpgrades(const PvpItemFilter& f, u32 kindMask) {
  using namespace pvpitemint_impl;
  std::vector<u32> out;
  for (u32 i = 1; i < PVP_UNLOCKS; ++i) {
    const u32* r = ConstItemPvpGetUnlock(i);
    if (!r || !Word(r, PVP_UNLOCK_WORD_ENABLED) ||
        (Word(r, PVP_UNLOCK_WORD_FLAGS) & PVP_UNLOCK_FLAG_HIDDEN) ||
        !(Word(r, PVP_UNLOCK_WORD_KINDS) & kindMask))
      continue;
    const u32 profession = Word(r, PVP_UNLOCK_WORD_PROFESSION);
    if (profession != PVP_PROFESSION_ANY && profession != f.profession)
      continue;
    if (!PvpItemUpgradeFits(f.itemType, Word(r, PVP_UNLOCK_WORD_TYPE)))
      continue;
    out.push_back(i);
  }
  return out;
}

bool PvpItemMeetsRequirement(u32 agent, u32 pvpItem) {
  u32 attribute = 0, level = 0;
  if (!ItemCliGetPvpItemAttribute(pvpItem, &attribute, &level) || attribute >= CHAR_ATTRIBS)
    return true;
  const CharAttribute* a = CharCliAttribGet(agent, attribute);
  return a && a->effective >= 0 && u32(a->effective) >= level;
}

void PvpItemSortItems(u32 agent, std::vector<u32>* codes) {
  std::stable_sort(codes->begin(), codes->end(), [agent](u32 a, u32 b) {
    const auto rank = [agent](u32 c) {
      if (c == 0)
        return 0;
      u32 attribute = 0, level = 0;
      const bool has =
          ItemCliGetPvpItemAttribute(c, &attribute, &level) && attribute < CHAR_ATTRIBS;
      return has && PvpItemMeetsRequirement(agent, c) ? 1 : 2;
    };
    const int ra = rank(a), rb = rank(b);
    return ra != rb ? ra < rb : a < b;
  });
}

void PvpItemSortUpgrades(std::vector<u32>* codes) {
  using namespace pvpitemint_impl;
  std::stable_sort(codes->begin(), codes->end(), [](u32 a, u32 b) {
    const bool la = a && PvpItemUnlockIsLocked(a), lb = b && PvpItemUnlockIsLocked(b);
    if (la != lb)
      return !la;
    const u32 ka = a ? Word(ConstItemPvpGetUnlock(a), PVP_UNLOCK_WORD_SORT) : 0;
    const u32 kb = b ? Word(ConstItemPvpGetUnlock(b), PVP_UNLOCK_WORD_SORT) : 0;
    return ka != kb ? ka < kb : a < b;
  });
}
