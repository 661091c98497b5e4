// The item client's slot, start-up and reset, item records with their
// general data and details, the item queries and the name functions.
#include <cstring>

#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
#include "base/rtl/propctx.h"
#include "engine/frame/frame.h"
#include "engine/text/text.h"
#include "game/char/charcli.h"
#include "game/const/const.h"
#include "game/const/constqct.h"
#include "game/uimsg/uimsg.h"
#include "game/item/cli/itemint.h"
#include "net/cli/netcli.h"
#include "net/msg/msgconn.h"

namespace {

// Words of a PvP unlock's constant record that its name reads.
constexpr u32 PVP_UNLOCK_FLAGS = 3;
constexpr u32 PVP_UNLOCK_NAME = 8;
// Every PvP unlock is named as an upgrade component.
constexpr u32 ITEM_TYPE_UPGRADE = 8;

void* ICreateState() {
  return new ItemState;
}

void IDestroyState(void* state) {
  delete static_cast<ItemState*>(state);
}

const bool s_registered = [] {
  PropRegisterCreateProc(PROP_SLOT_ITEM, &ICreateState);
  PropRegisterDestroyProc(PROP_SLOT_ITEM, &IDestroyState);
  return true;
}();

const char16_t* Hand(u32 which, const ItemCoded& text) {
  ItemCoded& out = IItemState()->scratch[which];
  out = text;
  return out.empty() ? nullptr : out.c_str();
}

}  // namespace

ItemState* IItemState() {
  auto* state = static_cast<ItemState*>(PropGetSlot(PROP_SLOT_ITEM));
  if (!state) {
    state = static_cast<ItemState*>(ICreateState());
    PropContextSetSlot(PROP_SLOT_ITEM, state);
  }
  return state;
}

const AvDriver* IItemAv() {
  return CharCliAvDriverOrNone();
}

void IItemBroadcast(u32 id, std::initializer_list<u32> words) {
  u32 payload[8] = {};
  u32 n = 0;
  for (u32 w : words)
    payload[n++] = w;
  FrameBroadcastMessage(id, n ? payload : nullptr, nullptr);
}

namespace {
ItemConnProc s_connProc = &NetCliGetGameConn;
}  // namespace

void IItemSetConnProc(ItemConnProc proc) {
  s_connProc = proc ? proc : &NetCliGetGameConn;
}

void IItemSend(u32 bytes, const void* image) {
  MsgConn* conn = s_connProc();
  if (!conn) {
    u32 id;
    std::memcpy(&id, image, sizeof(id));
    LogPrintfAnsi(0, "Item message %u not sent: no game connection", id);
    return;
  }
  MsgConnSend(conn, bytes, image);
}

// ---- records ----

ItemRec* IItemFind(u32 item) {
  ItemState* s = IItemState();
  return item < s->items.size() ? s->items[item].get() : nullptr;
}

ItemRec* IItemGet(u32 item, const char* what) {
  ItemRec* rec = IItemFind(item);
  ASSERTMSG(rec, what);
  return rec;
}

void IItemClearDetails(ItemRec* item) {
  item->codes.clear();
  item->hasCustomName = false;
  item->customName.clear();
  item->description.clear();
  item->baseName.clear();
  item->quantityName.clear();
  item->singleName.clear();
  item->internalFlags &= ~ITEM_INTERNAL_DETAILED;
  item->price = 0;
}

u32 IItemCodeA(const ItemRec* item, u32 modifier, u32 fallback) {
  for (u32 w : item->codes)
    if (w < ITEM_CODE_TERMINATOR && ItemCodeModifier(w) == modifier)
      return ItemCodeA(w);
  return fallback;
}

u32 IItemCodeC(const ItemRec* item, u32 modifier, u32 fallback) {
  for (u32 w : item->codes)
    if (w < ITEM_CODE_TERMINATOR && ItemCodeModifier(w) == modifier)
      return ItemCodeC(w);
  return fallback;
}

void IItemApplyGeneral(u32 msgId, u32 itemId, u32 fileIdWord, u32 type, u32 colorVariant,
                       u32 color, u32 formulaWord, u32 formulaCount, u32 flags, u32 value,
                       bool* existed) {
  ItemState* s = IItemState();
  ItemRec* item = IItemFind(itemId);
  u32 keepInventory = 0;
  u32 keepPrice = 0;
  *existed = item != nullptr;
  if (item) {
    if (item->IsAssigned())
      IItemUnassign(item);
    keepInventory = item->internalFlags & ITEM_INTERNAL_INVENTORY;
    keepPrice = item->price;
    IItemClearDetails(item);
  } else {
    if (s->items.size() <= itemId)
      s->items.resize((itemId + 64) & ~63u);
    s->items[itemId] = std::make_unique<ItemRec>();
    item = s->items[itemId].get();
    item->itemId = itemId;
  }
  if (fileIdWord == 0)
    LogPrintfAnsi(2, "Item message %u: FileId=0, type=%u", msgId, type);
  item->data.fileId = fileIdWord & 0x7FFFFFFF;
  item->data.type = u8(type);
  item->data.colorVariant = u8(colorVariant);
  item->data.color = u16(color);
  item->data.value = value;
  item->data.flags = flags;
  item->quantity = 1;
  item->formula = ITEM_FORMULA_NONE;
  item->formulaCount = 0;
  if (formulaWord) {
    item->formula = formulaWord - 1;
    item->formulaCount = formulaCount;
  }
  item->profession = ITEM_PROFESSION_NONE;
  item->price = keepPrice;
  item->internalFlags = keepInventory;
  if (!keepInventory) {
    item->parentBag = nullptr;
    item->slot = 0;
    item->setMask = 0;
  }
  if ((fileIdWord & 0x80000000u) && !(flags & ITEM_FLAG_COMPOSITE)) {
    const u32 file = item->data.fileId;
    IItemAddFiles(itemId, 1, &file);
  }
}

void IItemRebuildNames(ItemRec* item) {
  ItemState* s = IItemState();
  ItemNameInput in;
  in.baseName = &item->baseName;
  in.quantity = item->quantity;
  in.type = item->data.type;
  in.level = 0;
  in.nameFlags = 255;
  in.itemFlags = item->data.flags;
  in.value = item->data.value;
  in.price = item->price;
  in.codeCount = u32(item->codes.size());
  in.codes = item->codes.data();
  s->names.Build(in, &item->quantityName, &item->singleName, &item->description);
}

void IItemApplyDetails(u32 msgId, ItemRec* item, u32 defId, u32 quantity, const char16_t* baseName,
                       u32 baseChars, u32 codeCount, const u32* codes) {
  item->defId = defId;
  item->quantity = quantity & 0xFFFF;
  if (codeCount && codes[codeCount - 1] == ITEM_CODE_TERMINATOR) {
    LogPrintfAnsi(2, "Item message %u: item %u's codes end with the terminator; it is dropped",
                  msgId, item->itemId);
    --codeCount;
  }
  item->codes.assign(codes, codes + codeCount);
  item->codes.push_back(ITEM_CODE_TERMINATOR);
  u32 length = 0;
  while (length < baseChars && baseName[length])
    ++length;
  item->baseName.assign(baseName, length);
  if (length == baseChars || (length && !TextValidateCoded(item->baseName.c_str()))) {
    LogPrintfAnsi(2, "Item message %u: item %u's name is not valid coded text, kept empty", msgId,
                  item->itemId);
    item->baseName.clear();
  }
  IItemRebuildNames(item);
  item->internalFlags |= ITEM_INTERNAL_DETAILED;
  if (item->data.type == 43) {
    for (u32 w : item->codes) {
      if (w >= ITEM_CODE_TERMINATOR || ItemCodeModifier(w) != 647)
        continue;
      s32 book = s32(ItemCodeC(w));
      if (book & 0x20000)
        book -= 0x40000;
      if (book != s32(ITEM_BOOK_NONE)) {
        if (book < 0 || u32(book) >= ITEM_BOOKS) {
          LogPrintfAnsi(2, "Item message %u: book %d out of range, no pages requested", msgId,
                        book);
          break;
        }
        const ConstBookData* row = ConstItemGetBook(u32(book));
        std::vector<u32> files;
        for (u32 page = row->pageStart; page < row->pageTerm; ++page) {
          const ConstBookPage* p = ConstItemGetBookPage(page);
          if (p && p->fileId)
            files.push_back(p->fileId);
        }
        if (row->illustration)
          files.push_back(row->illustration);
        if (!files.empty())
          IItemAddFiles(item->itemId, u32(files.size()), files.data());
      }
      break;
    }
  }
}

void IItemAnnounceChanged(ItemRec* item) {
  if (item->agentId && IItemAv()->AvItemRefresh)
    IItemAv()->AvItemRefresh(item->agentId);
  IItemBroadcast(UI_MSG_ITEM_CHANGED, {item->itemId});
  if (IItemAv()->CompositeOnItemChanged)
    IItemAv()->CompositeOnItemChanged(item->itemId);
}

void IItemDestroy(ItemRec* item) {
  ItemState* s = IItemState();
  if (item->IsAssigned())
    IItemUnassign(item);
  IItemClearDetails(item);
  const u32 id = item->itemId;
  ASSERTMSG(id < s->items.size() && s->items[id].get() == item, "m_itemArray[itemId] == item");
  s->items[id].reset();
}

// ---- lifecycle ----

void ItemCliReset() {
  ItemState* s = IItemState();
  while (!s->inventories.empty())
    IItemInventoryDelete(0, s->inventories.begin()->first);
  s->player = nullptr;
  IItemResetBags();
  for (auto& item : s->items)
    if (item)
      IItemDestroy(item.get());
  s->items.clear();
  s->items.shrink_to_fit();
  s->timers.clear();
  IItemResetFilesAndTraders();
  s->flagWord = 1;
}

void ItemCliEnableFileNotify() {
  IItemState()->notify = true;
}

// ---- queries ----

namespace {

// The item with its details, null while the item or its details have not
// arrived: an item's nameplate, a vendor's row or a tooltip may ask before
// then.
ItemRec* Arrived(u32 item) {
  ItemRec* rec = IItemFind(item);
  return rec && rec->IsDetailed() ? rec : nullptr;
}

// As Arrived, for an item the caller has checked is known. Its details may
// still be to come: the server sends them when it chooses.
ItemRec* Detailed(u32 item) {
  return IItemGet(item, "ptr") ? Arrived(item) : nullptr;
}

}  // namespace

bool ItemCliValidate(u32 item) {
  return IItemFind(item) != nullptr;
}

bool ItemCliIsDetailed(u32 item) {
  const ItemRec* rec = IItemFind(item);
  return rec && rec->IsDetailed();
}

bool ItemCliIsIdentified(u32 item) {
  return ItemCliIsDetailed(item);
}

const ItemCliData* ItemCliGetData(u32 item) {
  ItemRec* rec = IItemGet(item, "ptr");
  return rec ? &rec->data : nullptr;
}

u32 ItemCliGetQuantity(u32 item) {
  ItemRec* rec = IItemGet(item, "ptr");
  return rec ? rec->quantity : 0;
}

bool ItemCliGetDyeColor(u32 item, u32* word) {
  const ItemRec* rec = IItemFind(item);
  const u32 color = rec && rec->data.type == ITEM_TYPE_DYE ? rec->data.color : 0;
  if (word)
    *word = color;
  return color != 0;
}

u32 ItemCliGetRarity(u32 item) {
  const ItemRec* rec = IItemFind(item);
  return rec ? rec->data.colorVariant : 0;
}

bool ItemCliGetDefId(u32 item, u32* defId) {
  const ItemRec* rec = IItemFind(item);
  const bool ok = rec && rec->IsDetailed() && !(rec->data.flags & ITEM_FLAG_LOOT_DEF);
  *defId = ok ? rec->defId : 0;
  return ok;
}

bool ItemCliGetLootDefId(u32 item, u32* defId) {
  const ItemRec* rec = IItemFind(item);
  const bool ok = rec && rec->IsDetailed() && (rec->data.flags & ITEM_FLAG_LOOT_DEF);
  *defId = ok ? rec->defId : 0;
  return ok;
}

u32 ItemCliGetFormula(u32 item) {
  ItemRec* rec = IItemGet(item, "ptr");
  return rec ? rec->formula : ITEM_FORMULA_NONE;
}

u32 ItemCliGetFormulaCount(u32 item) {
  ItemRec* rec = IItemGet(item, "ptr");
  return rec && rec->formula != ITEM_FORMULA_NONE ? rec->formulaCount : 0;
}

u32 ItemCliGetMaterialFactor(u32 item) {
  const ItemRec* rec = IItemFind(item);
  return rec && rec->formula != ITEM_FORMULA_NONE ? rec->formulaCount : 0;
}

u32 ItemCliGetInteraction(u32 item) {
  const ItemRec* rec = IItemFind(item);
  return rec ? rec->interaction : 0;
}

u32 ItemCliGetProfession(u32 item) {
  ItemRec* rec = Detailed(item);
  return rec ? rec->profession : ITEM_PROFESSION_NONE;
}

bool ItemCliHasCustomName(u32 item) {
  ItemRec* rec = Detailed(item);
  return rec && rec->hasCustomName;
}

bool ItemCliIsInInventory(u32 item) {
  ItemRec* rec = IItemGet(item, "ptr");
  return rec && rec->IsInInventory();
}

bool ItemCliIsSalvageable(u32 item) {
  ItemRec* rec = IItemGet(item, "ptr");
  return rec && rec->quantity <= 1 && !rec->hasCustomName &&
         !(rec->data.flags & ITEM_FLAG_NO_SALVAGE);
}

bool ItemCliCanEquip(u32 item) {
  ItemRec* rec = Detailed(item);
  if (!rec)
    return false;
  if (rec->parentBag && rec->parentBag->bagSlot == ITEM_BAG_SLOT_AUX)
    return false;
  return ItemTypeGetEquipSlotMask(rec->data.type) != 0 && rec->data.type != 0;
}

u32 ItemCliGetEquipSlotMask(u32 item) {
  ItemRec* rec = Detailed(item);
  return rec ? ItemTypeGetEquipSlotMask(rec->data.type) : 0;
}

u32 ItemCliTypeGetEquipSlot(u32 type) {
  return ItemTypeGetRow(type).equipSlot;
}

bool ItemCliIsEquipSet(u32 number) {
  return number < 5;
}

bool ItemCliCanCombine(u32 baseItem, u32 componentItem) {
  ItemRec* base = IItemGet(baseItem, "baseItem");
  if (!base)
    return false;
  ASSERTMSG(base->IsDetailed(), "baseItem->IsDetailHigh()");
  ItemRec* comp = IItemGet(componentItem, "componentItem");
  if (!comp)
    return false;
  ASSERTMSG(comp->IsDetailed(), "componentItem->IsDetailHigh()");
  if (!base->IsDetailed() || !comp->IsDetailed())
    return false;
  if (comp->data.type != 8)
    return false;
  if (comp->profession != ITEM_PROFESSION_NONE && comp->profession != base->profession)
    return false;
  const u32 kinds = comp->data.flags & (0x4000000 | 0x10000 | 0x100000);
  const u32 m = ItemTypeGetRow(base->data.type).combineMask;
  const u32 bf = base->data.flags;
  if (kinds == 0x4000000) {
    if (!(bf & 0x8000000) || !(m & 0x40))
      return false;
  } else if (kinds == 0x10000) {
    if ((bf & 0x442) == 0x42 || (bf & 0x4000) || !(m & 0x80))
      return false;
  } else if (kinds == 0x100000) {
    if (((m & 0x200) && !(bf & 0x400)) || (bf & 0x8000) || !(m & 0x100))
      return false;
  } else {
    return false;
  }
  static const u32 classes[6] = {40, 0, 41, 38, 39, 37};
  for (u32 w : comp->codes) {
    if (w >= ITEM_CODE_TERMINATOR || ItemCodeModifier(w) != 603)
      continue;
    const u32 a = ItemCodeA(w);
    if (a == base->data.type)
      return true;
    for (u32 bit = 0; bit < 6; ++bit)
      if (a == classes[bit] && (m & (1u << bit)))
        return true;
  }
  return false;
}

u32 ItemCliGetPvpItemIndex(u32 item) {
  ItemRec* rec = Detailed(item);
  if (!rec || !(rec->data.flags & ITEM_FLAG_PVP))
    return 0;
  const u32 index = IItemCodeC(rec, 630, 0);
  if (index >= ITEM_PVP_ITEM_COUNT || ConstItemPvpGetItem(index)[0] == 0)
    return 0;
  return index;
}

u32 ItemCliGetBookId(u32 item) {
  ItemRec* rec = Detailed(item);
  return rec ? IItemCodeC(rec, 647, ITEM_BOOK_NONE) : ITEM_BOOK_NONE;
}

u32 ItemCliGetBookColor(u32 item) {
  ItemRec* rec = Detailed(item);
  return rec ? IItemCodeC(rec, 648, 0) : 0;
}

u32 ItemCliGetBookPageMask(u32 item) {
  ItemRec* rec = Detailed(item);
  return rec ? IItemCodeC(rec, 648, 0) : 0;
}

u32 ItemCliGetDamageType(u32 item) {
  ItemRec* rec = Detailed(item);
  return rec ? IItemCodeA(rec, 587, 14) : 14;
}

u32 ItemCliGetCode590(u32 item, u32* components) {
  ItemRec* rec = Detailed(item);
  ASSERTMSG(components, "components");
  if (components)
    *components = rec ? IItemCodeC(rec, 590, 0) : 0;
  return rec ? IItemCodeC(rec, 590, 14) : 14;
}

u32 ItemCliGetElement(u32 item) {
  ItemRec* rec = Detailed(item);
  return rec ? IItemCodeA(rec, 592, ITEM_ELEMENTS) : ITEM_ELEMENTS;
}

u32 ItemCliGetCode598(u32 item) {
  ItemRec* rec = Detailed(item);
  return rec ? IItemCodeC(rec, 598, 0) : 0;
}

u32 ItemCliGetCode603(u32 item) {
  ItemRec* rec = Detailed(item);
  return rec && rec->data.type == 8 ? IItemCodeA(rec, 603, ITEM_TYPES) : ITEM_TYPES;
}

u32 ItemCliGetCode606(u32 item) {
  ItemRec* rec = Detailed(item);
  return rec ? IItemCodeA(rec, 606, 10) : 10;
}

u32 ItemCliGetCode614(u32 item) {
  ItemRec* rec = Detailed(item);
  return rec ? IItemCodeC(rec, 614, 0) : 0;
}

// ---- names ----

namespace {

void Build(const ItemRec* rec, u32 nameFlags, u32 quantity, u32 level, ItemCoded* name,
           ItemCoded* single, ItemCoded* description) {
  ItemNameInput in;
  in.baseName = &rec->baseName;
  in.quantity = quantity ? quantity : rec->quantity;
  in.type = rec->data.type;
  in.level = level;
  in.nameFlags = nameFlags;
  in.itemFlags = rec->data.flags;
  in.value = rec->data.value;
  in.price = rec->price;
  in.codeCount = u32(rec->codes.size());
  in.codes = rec->codes.data();
  IItemState()->names.Build(in, name, single, description);
}

// The custom-name and mark suffixes of a description.
void Suffixes(const ItemRec* rec, u32 nameFlags, ItemCoded* description) {
  auto add = [&](const ItemCoded& text) {
    if (description->empty()) {
      *description = text;
    } else {
      *description = TextAppend(description->c_str(), ITEM_TEXT_JOIN);
      *description = TextAppendCoded(description->c_str(), text.c_str());
    }
  };
  if ((nameFlags & ITEM_NAME_CUSTOM) && rec->hasCustomName)
    add(TextEncodeParams(2503, TEXT_PARAM_STR1, TextLiteral(rec->customName.c_str()).c_str()));
  if ((nameFlags & ITEM_NAME_MARK) && (rec->data.flags & ITEM_FLAG_MARKED))
    add(TextEncode(77462));
}

}  // namespace

const char16_t* ItemCliGetName(u32 item, u32 nameFlags, u32 quantity) {
  ItemRec* rec = Arrived(item);
  if (!rec)
    return nullptr;
  if ((nameFlags & 3) == 3 && quantity == 0)
    return Hand(0, rec->quantityName);
  ItemCoded name, single;
  Build(rec, nameFlags, quantity, 0, &name, &single, nullptr);
  return Hand(0, (nameFlags & ITEM_NAME_QUANTITY) ? name : single);
}

void ItemCliGetNameAndDescription(u32 item, u32 nameFlags, u32 quantity, u32 level,
                                  const char16_t** name, const char16_t** description) {
  *name = nullptr;
  if (description)
    *description = nullptr;
  // A vendor's row, a tooltip or a trade cart may show an item before its
  // details have come: no name yet.
  ItemRec* rec = Arrived(item);
  if (!rec)
    return;
  ItemCoded n, d;
  if ((nameFlags & 0xFD) == 0xFD && quantity == 0) {
    n = (nameFlags & ITEM_NAME_QUANTITY) ? rec->quantityName : rec->singleName;
    d = rec->description;
  } else {
    ItemCoded q, s;
    Build(rec, nameFlags, quantity, level, &q, &s, description ? &d : nullptr);
    n = (nameFlags & ITEM_NAME_QUANTITY) ? q : s;
  }
  *name = Hand(0, n);
  if (description) {
    Suffixes(rec, nameFlags, &d);
    *description = Hand(1, d);
  }
}

void ItemCliGetNameAndDescriptionEx(u32 item, u32 nameFlags, u32 quantity, const char16_t** name,
                                    const char16_t** description) {
  ItemCliGetNameAndDescription(item, nameFlags, quantity, 0, name, description);
}

const char16_t* ItemCliGetNameEx(u32 item, u32 nameFlags, u32 level) {
  ItemRec* rec = Arrived(item);
  if (!rec)
    return nullptr;
  ItemCoded d;
  if (level == 0 && (nameFlags & 0xE5) == 0xE5)
    d = rec->description;
  else
    Build(rec, nameFlags, 0, level, nullptr, nullptr, &d);
  Suffixes(rec, nameFlags, &d);
  return Hand(1, d);
}

const char16_t* ItemCliGetElementName(u32 element) {
  if (element >= ITEM_ELEMENTS)
    return nullptr;
  return Hand(0, TextEncode(ConstItemGetElement(element)[0]));
}

const char16_t* ItemCliFormatGold(u32 amount, u32 flag) {
  return Hand(0, ItemNameFormatGold(amount, flag));
}

void ItemCliGetPvpItemName(u32 pvpItem, u32 nameFlags, const char16_t** name,
                           const char16_t** description) {
  *name = nullptr;
  if (description)
    *description = nullptr;
  ASSERTMSG(pvpItem < ITEM_PVP_ITEM_COUNT, "pvpItemIndex < ITEM_PVP_ITEM_COUNT");
  if (pvpItem >= ITEM_PVP_ITEM_COUNT)
    return;
  const u32* row = ConstItemPvpGetItem(pvpItem);
  u32 count = 0;
  const u32* codes = ConstTableGetList(CONST_TABLE_PVP_ITEM, row, 7, &count);
  const ItemCoded base = TextEncode(row[1]);
  ItemNameInput in;
  in.baseName = &base;
  in.quantity = 1;
  in.type = row[2];
  in.nameFlags = nameFlags;
  in.itemFlags = row[5] & ~1u;
  in.codeCount = count;
  in.codes = codes;
  ItemCoded q, s, d;
  IItemState()->names.Build(in, &q, &s, description ? &d : nullptr);
  *name = Hand(0, (nameFlags & ITEM_NAME_QUANTITY) ? q : s);
  if (description)
    *description = Hand(1, d);
}

void ItemCliGetPvpUnlockName(u32 unlock, u32 nameFlags, u32 codeCount, const u32* codes,
                             const char16_t** name, const char16_t** description) {
  *name = nullptr;
  if (description)
    *description = nullptr;
  ASSERTMSG(unlock < ITEM_PVP_UNLOCK_COUNT, "unlockIndex < ITEM_PVP_UNLOCK_COUNT");
  if (unlock >= ITEM_PVP_UNLOCK_COUNT)
    return;
  const u32* row = ConstItemPvpGetUnlock(unlock);
  const ItemCoded base = TextEncode(row[PVP_UNLOCK_NAME]);
  ItemNameInput in;
  in.baseName = &base;
  in.quantity = 1;
  in.type = ITEM_TYPE_UPGRADE;
  in.nameFlags = nameFlags;
  in.itemFlags = row[PVP_UNLOCK_FLAGS] & ~1u;
  in.codeCount = codes ? codeCount : 0;
  in.codes = codes;
  ItemCoded q, s, d;
  IItemState()->names.Build(in, &q, &s, description ? &d : nullptr);
  *name = Hand(0, (nameFlags & ITEM_NAME_QUANTITY) ? q : s);
  if (description)
    *description = Hand(1, d);
}

bool ItemCliGetPvpItemAttribute(u32 pvpItem, u32* attribute, u32* level) {
  *attribute = CHAR_ATTRIBS;
  *level = 0;
  if (pvpItem >= ITEM_PVP_ITEM_COUNT)
    return false;
  u32 count = 0;
  const u32* codes =
      ConstTableGetList(CONST_TABLE_PVP_ITEM, ConstItemPvpGetItem(pvpItem), 7, &count);
  for (u32 i = 0; codes && i < count; ++i) {
    const u32 w = codes[i];
    if (w >= ITEM_CODE_TERMINATOR)
      continue;
    if (ItemCodeModifier(w) == 633) {
      *attribute = ItemCodeA(w);
      *level = ItemCodeB(w);
      return true;
    }
    if (ItemCodeModifier(w) == 1) {
      *attribute = ItemCodeA(w);
      *level = ItemCodeB(w);
    }
  }
  return false;
}

bool ItemCliGetBookPage(u32 item, u32 page, const char16_t* texts[4]) {
  for (u32 i = 0; i < 4; ++i)
    texts[i] = nullptr;
  ItemRec* rec = Detailed(item);
  if (!rec)
    return false;
  const u32 book = IItemCodeC(rec, 647, ITEM_BOOK_NONE);
  const auto& rows = IItemState()->bookPages;
  if (book >= rows.size() || page >= rows[book].size())
    return false;
  for (u32 i = 0; i < 4; ++i)
    texts[i] = rows[book][page][i].empty() ? nullptr : rows[book][page][i].c_str();
  return true;
}
