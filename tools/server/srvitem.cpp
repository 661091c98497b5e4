#include "tools/server/srvitem.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <vector>

#include "engine/text/text.h"
#include "game/const/const.h"
#include "game/mission/missioncli.h"
#include "net/gamemsg/accountmsg.h"
#include "net/gamemsg/charmsg.h"
#include "net/gamemsg/itemmsg.h"
#include "tools/server/srvpriv.h"

namespace {

constexpr std::uint32_t BAG_BASIC = 1, BAG_EQUIP = 2, BAG_STORAGE = 4;
constexpr std::uint32_t STORAGE_BAG_SLOT = 7;
constexpr std::uint32_t BAG_AUX = 3, BAG_MATERIAL = 5;
constexpr std::uint32_t MATERIAL_BAG_SLOT = 5, AUX_BAG_SLOT = 6;
constexpr std::uint32_t NO_EQUIP_SLOT = 9;
constexpr std::uint32_t FLAG_COMPOSITE = 0x4;
constexpr std::uint32_t FLAG_CUSTOM_COLOR = 0x20000000;
// A weapon that attacks (the core actions offer the attack with it).
constexpr std::uint32_t FLAG_ATTACKS = 0x2000000;
constexpr std::uint32_t FLAG_STACKABLE = 0x80000;  // bought up to 250 at once
constexpr std::uint32_t CODE_BOOK = 647;  // code word: the book, in its C field
constexpr std::uint32_t CODE_BOOK_PAGES = 648;  // code word: the bound pages, in its C field
constexpr std::uint32_t CODE_C_BITS = 0x3FFFF;
constexpr std::uint32_t BOOK_NONE = 33;
constexpr std::uint32_t PAGE_FLAG_TAKEN_OUT = 0x4;
constexpr std::uint32_t TYPE_PAGE = 31;
constexpr std::uint32_t BAG_ANY = 0, BAG_ID_ANY_16 = 0xFFFF;
// Item types of the kit and the equipment slot each goes into.
constexpr std::uint32_t TYPE_FEET = 4, TYPE_CHEST = 7, TYPE_MATERIAL = 11, TYPE_HANDS = 13,
                        TYPE_HEAD = 16, TYPE_LEGS = 19, TYPE_SHIELD = 24, TYPE_SWORD = 27,
                        TYPE_BOOK = 43, TYPE_COSTUME = 44, TYPE_USABLE = 9,
                        TYPE_GOLD = SRV_ITEM_TYPE_GOLD, TYPE_DYE = 10, TYPE_BAG = 3;
constexpr std::uint32_t SLOT_ANY = 255;
// The starter table's armour types 0 to 4: where each is worn.
struct SArmour {
  std::uint32_t slot, type;
};
constexpr SArmour STARTER_ARMOUR[] = {{SRV_EQUIP_CHEST, TYPE_CHEST},
                                      {SRV_EQUIP_LEGS, TYPE_LEGS},
                                      {SRV_EQUIP_HANDS, TYPE_HANDS},
                                      {SRV_EQUIP_FEET, TYPE_FEET},
                                      {SRV_EQUIP_HEAD, TYPE_HEAD}};
// The summary's order of the composite pieces.
constexpr std::uint32_t LOOK_SLOTS[] = {SRV_EQUIP_HEAD, SRV_EQUIP_CHEST, SRV_EQUIP_HANDS,
                                        SRV_EQUIP_LEGS, SRV_EQUIP_FEET};
constexpr std::uint32_t LOOK_OWN_COLOR = 43;  // a colour of its own without a variant
// The demo's files: the models of the sword, the shield and the books, the
// iron ingot of the stacks and the chest's drop, the composite ids of the
// armour pieces of professions 1 and 2 (chest 9 and 10, legs 11 and 12) and
// the costume robe.
constexpr std::uint32_t MODEL_WEAPON = 20490, MODEL_SHIELD = 20491, MODEL_STACK = 20489,
                        MODEL_BOOK = 20492;
constexpr std::uint32_t COMPOSITE_CHEST = 9, COMPOSITE_LEGS = 11, COMPOSITE_COSTUME = 2801;
constexpr std::uint32_t CHEST_DYE = 0x2345;  // the chest piece's own colour
// Account rows: feature key 0 (character slots), both heroes, skills.
constexpr std::uint32_t FEATURE_SLOTS = 0, FEATURE_SLOTS_TOTAL = 4, FEATURE_SLOTS_USED = 1;
constexpr std::uint32_t PVP_UNLOCK = 1, PVP_MODIFIER = 0x24A00A00;  // modifier 586, A 10

using ISrv::Log;
using ISrv::SendRow;

std::uint32_t EquipSlot(std::uint32_t type) {
  switch (type) {
    case TYPE_SWORD:
      return SRV_EQUIP_WEAPON;
    case TYPE_SHIELD:
      return SRV_EQUIP_OFFHAND;
    case TYPE_CHEST:
      return SRV_EQUIP_CHEST;
    case TYPE_LEGS:
      return SRV_EQUIP_LEGS;
    case TYPE_HEAD:
      return SRV_EQUIP_HEAD;
    case TYPE_FEET:
      return SRV_EQUIP_FEET;
    case TYPE_HANDS:
      return SRV_EQUIP_HANDS;
    case TYPE_COSTUME:
      return 7;
    default:
      return NO_EQUIP_SLOT;
  }
}

// The kit's id of the piece worn in an equipment slot.
std::uint32_t WornId(std::uint32_t slot) {
  switch (slot) {
    case SRV_EQUIP_WEAPON:
      return SRV_ITEM_WEAPON;
    case SRV_EQUIP_OFFHAND:
      return SRV_ITEM_OFFHAND;
    case SRV_EQUIP_CHEST:
      return SRV_ITEM_CHEST;
    case SRV_EQUIP_LEGS:
      return SRV_ITEM_LEGS;
    case SRV_EQUIP_HEAD:
      return SRV_ITEM_HEAD;
    case SRV_EQUIP_HANDS:
      return SRV_ITEM_HANDS;
    default:
      return SRV_ITEM_FEET;
  }
}

// The name text of a starter item.
std::uint32_t NameText(std::uint32_t id) {
  return id >= SRV_ITEM_HEAD ? SRV_ITEM_WORN_NAME_TEXT + (id - SRV_ITEM_HEAD)
                             : SRV_ITEM_NAME_TEXT + id;
}

// A piece takes a dye: its colour word becomes the packed colour the dye
// gives, the word the client's composites and the creation palettes read.
void Dye(SrvItem* item, std::uint32_t dye) {
  item->color = ConstItemColorPackDye(dye);
  item->colorWord = false;
}

}  // namespace

void SrvCodedText(char16_t* out, std::size_t units, std::uint32_t id) {
  std::memset(out, 0, units * 2);
  if (!id || units < 4)
    return;
  std::vector<char16_t> w;
  if (id < WORD_DIGIT_RADIX) {
    w.push_back(char16_t(id + WORD_VALUE_BASE));
  } else {
    std::uint64_t power = WORD_DIGIT_RADIX;
    while (id / power >= WORD_DIGIT_RADIX)
      power *= WORD_DIGIT_RADIX;
    for (; power >= WORD_DIGIT_RADIX; power /= WORD_DIGIT_RADIX)
      w.push_back(char16_t(WORD_BIT_MORE + WORD_VALUE_BASE + (id / power) % WORD_DIGIT_RADIX));
    w.push_back(char16_t(id % WORD_DIGIT_RADIX + WORD_VALUE_BASE));
  }
  std::copy(w.begin(), w.end(), out);
}

// ---- the inventory ----

std::vector<SrvWorn> SrvStarterWear(std::uint32_t chapter, std::uint32_t profession) {
  std::vector<SrvWorn> wear = {{SRV_EQUIP_WEAPON, TYPE_SWORD, MODEL_WEAPON, FLAG_ATTACKS, 0},
                               {SRV_EQUIP_OFFHAND, TYPE_SHIELD, MODEL_SHIELD, 0, 0}};
  if (!chapter) {
    chapter = ConstCharGetProfessionChapter(profession);
    chapter = chapter ? chapter : 1;
  }
  for (std::uint32_t type = 0; type < std::size(STARTER_ARMOUR); ++type) {
    std::uint32_t variant = 0;
    const std::uint32_t id = ConstItemGetStarterItems(chapter, profession, type, &variant);
    if (id)
      wear.push_back({STARTER_ARMOUR[type].slot, STARTER_ARMOUR[type].type, id, FLAG_COMPOSITE,
                      variant});
  }
  if (wear.size() == 2) {
    // Profession 2 wears its own armour pieces; every other the first's.
    const std::uint32_t own = profession == 2 ? 1 : 0;
    wear.push_back({SRV_EQUIP_CHEST, TYPE_CHEST, COMPOSITE_CHEST + own, FLAG_COMPOSITE, 0});
    wear.push_back({SRV_EQUIP_LEGS, TYPE_LEGS, COMPOSITE_LEGS + own, FLAG_COMPOSITE, 0});
  }
  return wear;
}

void CSrvItems::Start(std::uint32_t agent, std::uint32_t profession, std::uint32_t gold,
                      const CharacterSummary* look, bool demo) {
  m_agent = agent;
  m_profession = profession;
  m_items.clear();
  m_nextId = SRV_ITEM_STARTER_END;
  m_carried = gold;
  m_stored = 0;
  auto add = [&](std::uint32_t id, std::uint32_t type, std::uint32_t file, std::uint32_t flags,
                 std::uint32_t bag, std::uint32_t slot) -> SrvItem& {
    SrvItem& it = m_items[id];
    it.id = id;
    it.type = type;
    it.fileId = file;
    it.flags = flags;
    it.nameText = NameText(id);
    it.bag = bag;
    it.slot = slot;
    it.value = 10;
    return it;
  };
  for (const SrvWorn& w : SrvStarterWear(look ? look->chapter : 0, profession)) {
    SrvItem& it = add(WornId(w.slot), w.type, w.fileId, w.flags, SRV_BAG_EQUIPMENT, w.slot);
    it.variant = w.variant;
    if (w.slot == SRV_EQUIP_CHEST) {
      it.color = CHEST_DYE;
      it.flags |= FLAG_CUSTOM_COLOR;
    }
    // The colours the character was made with.
    for (std::uint32_t i = 0; look && i < look->itemCount && i < MISSION_SUMMARY_ITEMS; ++i) {
      if (!(w.flags & FLAG_COMPOSITE) || look->itemIds[i] != w.fileId)
        continue;
      it.color = look->itemColors[i];
      it.flags = look->itemFlags[i] ? it.flags | FLAG_CUSTOM_COLOR : it.flags & ~FLAG_CUSTOM_COLOR;
      break;
    }
  }
  add(SRV_ITEM_COSTUME, TYPE_COSTUME, COMPOSITE_COSTUME, FLAG_COMPOSITE, SRV_BAG_BACKPACK, 0);
  add(SRV_ITEM_STACK, TYPE_MATERIAL, MODEL_STACK, 0, SRV_BAG_BACKPACK, 1).quantity = 5;
  SrvItem& book = add(SRV_ITEM_BOOK, TYPE_BOOK, MODEL_BOOK, 0, SRV_BAG_BACKPACK, 2);
  book.code = CODE_BOOK << 20;
  book.code2 = (CODE_BOOK_PAGES << 20) | ((1u << SRV_BOOK_PAGES) - 1);
  add(SRV_ITEM_USABLE, TYPE_USABLE, MODEL_STACK, 0, SRV_BAG_BACKPACK, 3).quantity =
      SRV_USABLE_QUANTITY;
  SrvItem& dye = add(SRV_ITEM_DYE, TYPE_DYE, MODEL_STACK, 0, SRV_BAG_BACKPACK, SRV_DYE_SLOT);
  dye.quantity = SRV_DYE_QUANTITY;
  dye.color = SRV_DYE_COLOR_WORD;
  dye.nameText = SRV_DYE_NAME_TEXT;
  add(SRV_ITEM_SATCHEL, TYPE_BAG, MODEL_STACK, 0, SRV_BAG_BACKPACK, SRV_SATCHEL_SLOT).nameText =
      SRV_SATCHEL_NAME_TEXT;
  m_bags.clear();
  SrvItem& tome = add(SRV_ITEM_TOME, TYPE_USABLE, MODEL_BOOK, 0, SRV_BAG_BACKPACK, SRV_TOME_SLOT);
  tome.nameText = SRV_TOME_NAME_TEXT;
  tome.tomeProfession = SrvNextProfession(profession);
  for (const SrvDemoBook& b : SRV_DEMO_BOOKS) {
    SrvItem& it = add(b.id, TYPE_BOOK, MODEL_BOOK, 0, SRV_BAG_STORAGE, b.slot);
    it.code = (CODE_BOOK << 20) | b.book;
    it.code2 = (CODE_BOOK_PAGES << 20) | b.mask;
    it.nameText = b.nameText;
  }
  m_salvage = {};
  m_upgrade = {};
  m_demo = demo;
  if (demo) {
    for (std::uint32_t e = 0; e < 2; ++e) {
      const std::uint32_t element = e ? 2 : 0;
      SrvItem& m = add(SRV_ITEM_AUX_IRON + e, TYPE_MATERIAL, MODEL_STACK, 0, SRV_BAG_AUX, e);
      m.nameText = 3900 + element;
      m.code = SrvElementCode(element);
      m.quantity = 3;
      m.defId = SRV_VENDOR_DEF_BASE + m.nameText;  // as salvage's materials of the element
    }
    SrvItem& rune = add(SRV_ITEM_RUNE, 0, 0, 0, SRV_BAG_BACKPACK,
                        SRV_DEMO_FIRST_SLOT + (SRV_ITEM_RUNE - SRV_ITEM_SALVAGE_KIT));
    rune = SrvRune(SRV_ITEM_RUNE);
    rune.bag = SRV_BAG_BACKPACK;
    rune.slot = SRV_DEMO_FIRST_SLOT + (SRV_ITEM_RUNE - SRV_ITEM_SALVAGE_KIT);
    for (std::uint32_t id = SRV_ITEM_SALVAGE_KIT; id < SRV_ITEM_RUNE; ++id) {
      const bool kit = id != SRV_ITEM_SALVAGEABLE;
      SrvItem& it = add(id, kit ? SRV_TYPE_TOOL : TYPE_SWORD, kit ? MODEL_STACK : MODEL_WEAPON,
                        kit ? 0 : SRV_FLAG_SALVAGE, SRV_BAG_BACKPACK,
                        SRV_DEMO_FIRST_SLOT + (id - SRV_ITEM_SALVAGE_KIT));
      it.nameText = SRV_DEMO_NAME_TEXT + (id - SRV_ITEM_SALVAGE_KIT);
      if (kit)
        it.code = (SRV_CODE_TOOL_KIND << 20) | ((id == SRV_ITEM_SALVAGE_KIT ? 2u : 6u) << 8);
      if (id == SRV_ITEM_SALVAGE_KIT)
        it.quantity = SRV_SALVAGE_KIT_USES;
    }
    SrvItem& combine = add(SRV_ITEM_COMBINE_KIT, SRV_TYPE_TOOL, MODEL_STACK, 0, SRV_BAG_POUCH, 0);
    combine.nameText = SRV_COMBINE_KIT_NAME_TEXT;
    combine.code = (SRV_CODE_TOOL_KIND << 20) | (1u << 8);
    m_nextId = SRV_ITEM_DEMO_END;
  }
  m_weapon = SRV_ITEM_WEAPON;
  m_offhand = SRV_ITEM_OFFHAND;
  m_set = 0;
  std::fill(&m_sets[0][0], &m_sets[0][0] + 8, 0u);
  m_sets[0][0] = m_weapon;
  m_sets[0][1] = m_offhand;
}

SrvItem SrvChestDrop(std::uint32_t id) {
  SrvItem it;
  it.id = id;
  it.type = TYPE_MATERIAL;
  it.fileId = MODEL_STACK;
  it.nameText = NameText(SRV_ITEM_STACK);
  it.value = 10;
  return it;
}

SrvItem SrvVendorItem(std::uint32_t id, std::uint32_t nameText, std::uint32_t price) {
  SrvItem it;
  it.id = id;
  it.type = TYPE_MATERIAL;
  it.fileId = MODEL_STACK;
  it.flags = FLAG_STACKABLE;
  it.nameText = nameText;
  it.value = price / 2;
  it.defId = SRV_VENDOR_DEF_BASE + nameText;  // one definition per kind of ware
  return it;
}

constexpr std::uint32_t CODE_ELEMENT = 592;

std::uint32_t SrvElementCode(std::uint32_t element) {
  return element < SRV_ELEMENTS ? (CODE_ELEMENT << 20) | (element << 8) : 0;
}

std::uint32_t SrvItemElement(const SrvItem& item) {
  if (item.type != TYPE_MATERIAL || !item.code || (item.code >> 20) != CODE_ELEMENT)
    return SRV_NO_ELEMENT;
  return (item.code >> 8) & 0x3FF;
}

SrvItem SrvCraftItem(std::uint32_t id, std::uint32_t nameText, std::uint32_t formula) {
  SrvItem it;
  it.id = id;
  it.type = TYPE_SWORD;
  it.fileId = MODEL_WEAPON;
  it.nameText = nameText;
  it.value = 50;
  it.formulaPlusOne = formula + 1;
  it.formulaCount = 1;
  return it;
}

bool CSrvItems::Customize(std::uint32_t item, const std::u16string& owner, const Send& send) {
  auto it = m_items.find(item);
  if (it == m_items.end() || it->second.customized)
    return false;
  it->second.customized = true;
  ItemMsgCustomName m{};
  m.id = ITEMMSG_CUSTOM_NAME;
  m.item = item;
  const std::size_t n = std::min<std::size_t>(owner.size(), ITEMMSG_CUSTOM_NAME_CHARS - 1);
  std::copy_n(owner.data(), n, m.name);
  SendRow(send, m);
  return true;
}

// ---- the creation preview ----

void CSrvItems::StartPreview(std::uint32_t agent, const Send& send) {
  m_agent = agent;
  m_items.clear();
  m_weapon = m_offhand = 0;
  m_carried = m_stored = 0;
  SendRow(send, GameMsgTwoWords{ITEMMSG_INVENTORY_CREATE, m_agent, 0});
  SendRow(send, ItemMsgBagCreate{ITEMMSG_BAG_CREATE, m_agent, BAG_EQUIP, 21, SRV_BAG_EQUIPMENT,
                                 SRV_BAG_EQUIPMENT_SLOTS, 0});
}

void CSrvItems::DressPreview(const std::vector<SrvWorn>& wear,
                             const std::uint8_t dyes[SRV_EQUIP_SLOTS], const Send& send) {
  for (const auto& [id, item] : m_items)
    SendRow(send, GameMsgTwoWords{ITEMMSG_ADD_REMOVE, 0, id});
  m_items.clear();
  m_weapon = m_offhand = 0;
  m_previewBank ^= 1;
  const std::uint32_t first = 1 + m_previewBank * SRV_EQUIP_SLOTS;
  for (const SrvWorn& w : wear) {
    if (w.slot >= SRV_EQUIP_SLOTS || m_items.count(first + w.slot))
      continue;  // one piece a slot
    SrvItem& it = m_items[first + w.slot];
    it.id = first + w.slot;
    it.type = w.type;
    it.fileId = w.fileId;
    it.flags = w.flags;
    it.variant = w.variant;
    it.nameText = NameText(WornId(w.slot));
    it.bag = SRV_BAG_EQUIPMENT;
    it.slot = w.slot;
    if (dyes[w.slot] < SRV_ITEM_COLORS)
      Dye(&it, dyes[w.slot]);
    SendFull(it, ITEMMSG_FULL_NEW, send);
    SendRow(send, ItemMsgAgentItemBag{ITEMMSG_PUT, m_agent, it.id, it.bag, it.slot});
    SendRow(send, GameMsgTwoWords{ITEMMSG_ADD_REMOVE, it.id, 0});
    if (w.slot == SRV_EQUIP_WEAPON)
      m_weapon = it.id;
    if (w.slot == SRV_EQUIP_OFFHAND)
      m_offhand = it.id;
  }
  SendWeaponSet(send);
}

bool CSrvItems::DyeItem(const ItemMsgSendDye& m, const Send& send, const char** why) {
  auto target = m_items.find(m.item);
  if (target == m_items.end() || target->second.type == TYPE_DYE ||
      EquipSlot(target->second.type) >= SRV_EQUIP_SLOTS) {
    *why = "not a piece of the player's to dye";
    return false;
  }
  if (m.count == 0 || m.count > ITEMMSG_DYE_MAX) {
    *why = "one to four dyes";
    return false;
  }
  std::uint32_t mix = 0;
  bool multi = false, single = false;
  std::map<std::uint32_t, std::uint32_t> uses;
  for (std::uint32_t i = 0; i < m.count; ++i) {
    auto dye = m_items.find(m.dyes[i]);
    if (dye == m_items.end() || dye->second.type != TYPE_DYE || !dye->second.color ||
        dye->second.color > 0xFFFF) {
      *why = "not a dye of the player's";
      return false;
    }
    if (++uses[dye->first] > dye->second.quantity) {
      *why = "a dye used more often than its stack holds";
      return false;
    }
    for (std::uint32_t word = dye->second.color; word; word >>= 4) {
      if ((word & 15) >= SRV_ITEM_COLORS) {
        *why = "a dye of no item colour";
        return false;
      }
      mix = (mix << 4) | (word & 15);
    }
    multi = multi || dye->second.color >= 16;
    single = single || dye->second.color < 16;
  }
  mix &= 0xFFFF;
  bool oneColour = mix >= 16;
  for (std::uint32_t word = mix; word >= 16; word >>= 4)
    oneColour = oneColour && (word & 15) == ((word >> 4) & 15);
  if ((multi && single) || oneColour) {
    *why = "a mix that cannot be applied";
    return false;
  }
  SrvItem& piece = target->second;
  piece.color = mix;
  piece.colorWord = true;
  piece.flags |= FLAG_CUSTOM_COLOR;
  SendFull(piece, ITEMMSG_FULL, send);
  SendRow(send, GameMsgTwoWords{ITEMMSG_346, piece.id, piece.id});
  for (const auto& [id, count] : uses) {
    SrvItem& dye = m_items[id];
    if (dye.quantity > count) {
      dye.quantity -= count;
      SendRow(send, GameMsgTwoWords{ITEMMSG_QUANTITY, id, dye.quantity});
    } else {
      m_items.erase(id);
      SendRow(send, GameMsgTwoWords{ITEMMSG_ADD_REMOVE, 0, id});
    }
  }
  return true;
}

bool CSrvItems::DyeSlot(std::uint32_t slot, std::uint32_t dye, const Send& send) {
  for (auto& [id, item] : m_items) {
    if (item.bag != SRV_BAG_EQUIPMENT || item.slot != slot)
      continue;
    Dye(&item, dye);
    SendFull(item, ITEMMSG_FULL, send);
    SendRow(send, GameMsgTwoWords{ITEMMSG_346, id, id});
    return true;
  }
  return false;
}

void CSrvItems::Look(CharacterSummary* out) const {
  out->itemCount = 0;
  for (std::uint32_t slot : LOOK_SLOTS) {
    const SrvItem* item = At(SRV_BAG_EQUIPMENT, slot);
    if (!item || !(item->flags & FLAG_COMPOSITE) || out->itemCount >= MISSION_SUMMARY_ITEMS)
      continue;
    const std::uint32_t n = out->itemCount++;
    out->itemIds[n] = item->fileId;
    out->itemColors[n] = item->colorWord ? ConstItemColorPackWord(item->color) : item->color;
    out->itemFlags[n] =
        (item->flags & FLAG_CUSTOM_COLOR) ? (item->variant & 0xFF ? item->variant & 0xFF : LOOK_OWN_COLOR) : 0;
  }
}

std::uint32_t CSrvItems::BagSize(std::uint32_t bag) const {
  switch (bag) {
    case SRV_BAG_BACKPACK:
      return SRV_BAG_BACKPACK_SLOTS;
    case SRV_BAG_POUCH:
      return SRV_BAG_POUCH_SLOTS;
    case SRV_BAG_EQUIPMENT:
      return SRV_BAG_EQUIPMENT_SLOTS;
    case SRV_BAG_STORAGE:
      return SRV_BAG_STORAGE_SLOTS;
    case SRV_BAG_AUX:
      return m_demo ? SRV_BAG_AUX_SLOTS : 0;
    case SRV_BAG_MATERIAL:
      return m_demo ? SRV_ELEMENTS : 0;
    case SRV_BAG_STORAGE_2:
    case SRV_BAG_STORAGE_3:
      return m_demo ? SRV_BAG_STORAGE_SLOTS : 0;
    default:
      for (const SBag& b : m_bags)
        if (b.bagId == bag)
          return b.size;
      return 0;
  }
}

const SrvItem* CSrvItems::Find(std::uint32_t item) const {
  auto it = m_items.find(item);
  return it == m_items.end() ? nullptr : &it->second;
}

const SrvItem* CSrvItems::At(std::uint32_t bag, std::uint32_t slot) const {
  for (const auto& [id, it] : m_items)
    if (it.bag == bag && it.slot == slot)
      return &it;
  return nullptr;
}

// The first empty slot of the basic bags, in bag-slot order.
bool CSrvItems::IsBasicBag(std::uint32_t bag) const {
  if (bag == SRV_BAG_BACKPACK || bag == SRV_BAG_POUCH)
    return true;
  for (const SBag& b : m_bags)
    if (b.bagId == bag)
      return true;
  return false;
}

bool CSrvItems::FreeSlot(std::uint32_t* bag, std::uint32_t* slot) const {
  std::vector<std::uint32_t> bags = {SRV_BAG_BACKPACK, SRV_BAG_POUCH};
  for (const SBag& b : m_bags)
    bags.push_back(b.bagId);
  for (std::uint32_t b : bags)
    for (std::uint32_t i = 0; i < BagSize(b); ++i)
      if (!At(b, i)) {
        *bag = b;
        *slot = i;
        return true;
      }
  return false;
}

void CSrvItems::SendFull(const SrvItem& item, std::uint32_t row, const Send& send) {
  ItemMsgFull m{};
  m.id = row;
  m.item = item.id;
  m.fileId = item.fileId;
  m.type = item.type;
  m.colorVariant = item.variant;
  m.color = item.color;
  m.flags = item.flags;
  m.value = item.value;
  m.defId = item.defId ? item.defId : item.type * 100 + item.id;
  m.quantity = item.quantity;
  SrvCodedText(m.baseName, ITEMMSG_BASE_NAME_CHARS, item.nameText);
  if (item.code)
    m.codes[m.codeCount++] = item.code;
  if (item.code2)
    m.codes[m.codeCount++] = item.code2;
  m.formulaPlusOne = item.formulaPlusOne;
  m.formulaCount = item.formulaCount;
  SendRow(send, m);
}

void CSrvItems::SendMove(const SrvItem& item, const Send& send) const {
  SendRow(send, ItemMsgAgentItemBag{ITEMMSG_MOVE, m_agent, item.id, item.bag, item.slot});
}

void CSrvItems::SendWeaponSet(const Send& send) const {
  SendRow(send, ItemMsgWeaponSet{ITEMMSG_WEAPON_SET, m_agent, 0, m_weapon, m_offhand});
}

bool CSrvItems::HandleWeaponSet(std::uint32_t id, const std::uint8_t* msg, const Send& send,
                                const char* who) {
  auto refuse = [&](const char* why) {
    Log("%s: weapon set request %u ignored: %s", who, id, why);
    return true;
  };
  if (id == CHARMSG_SEND_WEAPON_SET) {
    const auto m = GameMsgCopy<GameMsgWord>(msg);
    if (m.value >= std::size(m_sets))
      return refuse("no such weapon set");
    m_set = m.value;
    SendRow(send, GameMsgTwoWords{ITEMMSG_WEAPON_SET_SELECT, m_agent, m_set});
    return true;
  }
  if (id != CHARMSG_SEND_WEAPON_SWAP)
    return false;
  const auto m = GameMsgCopy<GameMsgThreeWords>(msg);
  if (m.value1 != m_agent)
    return refuse("not the player's own character");
  // Each hand takes nothing or an item of the player's made for it.
  auto fits = [&](std::uint32_t item, std::uint32_t slot) {
    if (!item)
      return true;
    const auto it = m_items.find(item);
    return it != m_items.end() && EquipSlot(it->second.type) == slot;
  };
  if (!fits(m.value2, SRV_EQUIP_WEAPON) || !fits(m.value3, SRV_EQUIP_OFFHAND))
    return refuse("not the player's weapon and off-hand");
  m_sets[m_set][0] = m.value2;
  m_sets[m_set][1] = m.value3;
  SendRow(send, ItemMsgWeaponSet{ITEMMSG_WEAPON_SET, m_agent, m_set, m.value2, m.value3});
  return true;
}

void CSrvItems::SendEntry(const Send& send) const {
  SendRow(send, GameMsgTwoWords{ITEMMSG_INVENTORY_CREATE, m_agent, 0});
  // The two carried bags come as bag items first; each bag names its own.
  for (std::uint32_t i = 0; i < 2; ++i) {
    SrvItem bag;
    bag.id = SRV_ITEM_BACKPACK_BAG + i;
    bag.type = TYPE_BAG;
    bag.fileId = MODEL_STACK;
    bag.nameText = SRV_BAG_ITEM_NAME_TEXT + i;
    bag.value = 10;
    SendFull(bag, ITEMMSG_FULL, send);
  }
  SendRow(send, ItemMsgBagCreate{ITEMMSG_BAG_CREATE, m_agent, BAG_BASIC, 0, SRV_BAG_BACKPACK,
                                 SRV_BAG_BACKPACK_SLOTS, SRV_ITEM_BACKPACK_BAG});
  SendRow(send, ItemMsgBagCreate{ITEMMSG_BAG_CREATE, m_agent, BAG_BASIC, 1, SRV_BAG_POUCH,
                                 SRV_BAG_POUCH_SLOTS, SRV_ITEM_POUCH_BAG});
  SendRow(send, ItemMsgBagCreate{ITEMMSG_BAG_CREATE, m_agent, BAG_EQUIP, 21, SRV_BAG_EQUIPMENT,
                                 SRV_BAG_EQUIPMENT_SLOTS, 0});
  SendRow(send, ItemMsgBagCreate{ITEMMSG_BAG_CREATE, m_agent, BAG_STORAGE, STORAGE_BAG_SLOT,
                                 SRV_BAG_STORAGE, SRV_BAG_STORAGE_SLOTS, 0});
  if (m_demo) {
    SendRow(send, ItemMsgBagCreate{ITEMMSG_BAG_CREATE, m_agent, BAG_STORAGE, STORAGE_BAG_SLOT + 1,
                                   SRV_BAG_STORAGE_2, SRV_BAG_STORAGE_SLOTS, 0});
    SendRow(send, ItemMsgBagCreate{ITEMMSG_BAG_CREATE, m_agent, BAG_STORAGE, STORAGE_BAG_SLOT + 2,
                                   SRV_BAG_STORAGE_3, SRV_BAG_STORAGE_SLOTS, 0});
    SendRow(send, ItemMsgBagCreate{ITEMMSG_BAG_CREATE, m_agent, BAG_MATERIAL, MATERIAL_BAG_SLOT,
                                   SRV_BAG_MATERIAL, SRV_ELEMENTS, 0});
    SendRow(send, ItemMsgBagCreate{ITEMMSG_BAG_CREATE, m_agent, BAG_AUX, AUX_BAG_SLOT, SRV_BAG_AUX,
                                   SRV_BAG_AUX_SLOTS, 0});
  }
  for (const auto& [id, item] : m_items)
    SendFull(item, ITEMMSG_FULL, send);
  for (const SBag& b : m_bags)
    SendRow(send, ItemMsgBagCreate{ITEMMSG_BAG_CREATE, m_agent, BAG_BASIC, b.bagSlot, b.bagId,
                                   b.size, b.bagItem});
  for (const auto& [id, item] : m_items)
    if (item.bag)
      SendRow(send, ItemMsgAgentItemBag{ITEMMSG_PUT, m_agent, item.id, item.bag, item.slot});
  SendWeaponSet(send);
  if (m_carried)
    SendRow(send, GameMsgTwoWords{ITEMMSG_GOLD_CARRIED_ADD, m_agent, m_carried});
  if (m_stored)
    SendRow(send, GameMsgTwoWords{ITEMMSG_GOLD_STORED_ADD, m_agent, m_stored});
  SendBookPages(send);
}

// The demo books' words (row 311): each page's caption, caption while
// missing, body and clue.
void CSrvItems::SendBookPages(const Send& send) const {
  auto page = [&](std::uint32_t book, std::uint32_t index, std::uint32_t caption,
                  std::uint32_t body, std::uint32_t clue) {
    ItemMsgBookPage m{};
    m.id = ITEMMSG_BOOK_PAGE;
    m.book = book;
    m.page = index;
    SrvCodedText(m.text[0], ITEMMSG_BOOK_TEXT_CHARS, caption);
    SrvCodedText(m.text[2], ITEMMSG_BOOK_TEXT_CHARS, body);
    SrvCodedText(m.text[3], ITEMMSG_BOOK_TEXT_CHARS, clue);
    SendRow(send, m);
  };
  for (std::uint32_t p = 0; p < SRV_BOOK_PAGES; ++p)
    page(0, p, SRV_BOOK_TEXT_CIPHER + p, SRV_BOOK_TEXT_CIPHER + 2 + p,
         SRV_BOOK_TEXT_CIPHER + 4 + p);
  for (std::uint32_t p = 0; p < SRV_ALMANAC_PAGES; ++p)
    page(1, p, SRV_BOOK_TEXT_ALMANAC + p, SRV_BOOK_TEXT_ALMANAC_BODY + p % 5, 0);
  for (std::uint32_t p = 0; p < SRV_LETTERS_PAGES; ++p)
    page(2, p, SRV_BOOK_TEXT_LETTERS + p, 0, 0);
  page(3, 0, SRV_BOOK_TEXT_NOTICE, SRV_BOOK_TEXT_NOTICE + 1, 0);
}

bool CSrvItems::Spend(std::uint32_t amount, const Send& send) {
  if (amount > m_carried)
    return false;
  m_carried -= amount;
  if (amount)
    SendRow(send, GameMsgTwoWords{ITEMMSG_GOLD_CARRIED_SUB, m_agent, amount});
  return true;
}

// ---- trading ----

bool CSrvItems::CanGive(std::uint32_t item, std::uint32_t quantity) const {
  const SrvItem* it = Find(item);
  return it && it->bag && it->bag != SRV_BAG_EQUIPMENT && quantity >= 1 && quantity <= it->quantity;
}

void CSrvItems::Give(std::uint32_t item, std::uint32_t quantity, const Send& send) {
  auto it = m_items.find(item);
  if (it == m_items.end() || quantity == 0 || quantity > it->second.quantity)
    return;
  if (quantity < it->second.quantity) {
    it->second.quantity -= quantity;
    SendRow(send, GameMsgTwoWords{ITEMMSG_QUANTITY, item, it->second.quantity});
    return;
  }
  m_items.erase(it);
  SendRow(send, GameMsgTwoWords{ITEMMSG_ADD_REMOVE, 0, item});
}

std::uint32_t CSrvItems::FreeSlots() const {
  std::uint32_t n = 0;
  for (std::uint32_t b : {SRV_BAG_BACKPACK, SRV_BAG_POUCH})
    for (std::uint32_t i = 0; i < BagSize(b); ++i)
      n += At(b, i) ? 0 : 1;
  return n;
}

bool CSrvItems::HasRoom() const {
  std::uint32_t bag = 0, slot = 0;
  return FreeSlot(&bag, &slot);
}

bool CSrvItems::Take(const SrvItem& item, std::uint32_t replaces, const Send& send) {
  std::uint32_t bag = 0, slot = 0;
  if (!FreeSlot(&bag, &slot) || m_nextId >= SRV_NEW_ITEM_LIMIT)
    return false;
  SrvItem taken = item;
  taken.id = m_nextId++;
  taken.bag = bag;
  taken.slot = slot;
  m_items[taken.id] = taken;
  SendFull(taken, ITEMMSG_FULL_NEW, send);
  SendRow(send, ItemMsgAgentItemBag{ITEMMSG_PUT, m_agent, taken.id, bag, slot});
  SendRow(send, GameMsgTwoWords{ITEMMSG_ADD_REMOVE, taken.id, replaces});
  return true;
}

bool CSrvItems::Earn(std::uint32_t amount, const Send& send) {
  if (std::uint64_t(m_carried) + amount > SRV_GOLD_CARRIED_MAX)
    return false;
  m_carried += amount;
  if (amount)
    SendRow(send, GameMsgTwoWords{ITEMMSG_GOLD_CARRIED_ADD, m_agent, amount});
  return true;
}

// ---- PvP equipment ----

constexpr std::uint32_t PVP_ITEMS = 340, PVP_UNLOCKS = 390, PVP_UPGRADES_MAX = 3;
constexpr std::uint32_t PVP_ITEM_TYPE = 2, PVP_ITEM_PROFESSION = 3, PVP_ITEM_FILE = 6;
constexpr std::uint32_t PVP_ITEM_FLAGS = 0x10000010;  // a PvP item
constexpr std::uint32_t PVP_INVENTORY_SLOT = 9;
constexpr std::uint32_t PVP_ANY_PROFESSION = 11;

bool CSrvItems::HandlePvp(std::uint32_t id, const std::uint8_t* msg, const Send& send,
                          const char* who) {
  auto refuse = [&](const char* why) {
    Log("%s: item request %u ignored: %s", who, id, why);
    return true;
  };
  switch (id) {
    case ITEMMSG_SEND_CLEAR_PVP_TEMPLATE: {
      const auto m = GameMsgCopy<GameMsgWord>(msg);
      if (m.value != m_agent)
        return refuse("not the player's inventory");
      ItemMsgPvpTemplate t{};
      t.id = ITEMMSG_PVP_TEMPLATE;
      t.agent = m_agent;
      for (std::uint32_t i = 1; i < PVP_ITEMS && !t.count; ++i) {
        const std::uint32_t* r = ConstItemPvpGetItem(i);
        if (!r || !r[0] || EquipSlot(r[PVP_ITEM_TYPE]) != SRV_EQUIP_WEAPON)
          continue;
        if (r[PVP_ITEM_PROFESSION] != m_profession && r[PVP_ITEM_PROFESSION] != PVP_ANY_PROFESSION)
          continue;
        t.count = 1;
        t.entries[0].equipSlot = SRV_EQUIP_WEAPON;
        t.entries[0].pvpItem = i;
      }
      SendRow(send, t);
      return true;
    }
    case ITEMMSG_SEND_CREATE_PVP_ITEM: {
      const auto m = GameMsgCopy<ItemMsgSendCreatePvpItem>(msg);
      if (m.agent != m_agent)
        return refuse("not the player's inventory");
      const std::uint32_t* r = m.pvpItem && m.pvpItem < PVP_ITEMS ? ConstItemPvpGetItem(m.pvpItem)
                                                                  : nullptr;
      if (!r || !r[0])
        return refuse("no such PvP item");
      if (r[PVP_ITEM_PROFESSION] != m_profession && r[PVP_ITEM_PROFESSION] != PVP_ANY_PROFESSION)
        return refuse("a PvP item of another profession");
      if (m.upgradeCount > PVP_UPGRADES_MAX)
        return refuse("more than three upgrades");
      for (std::uint32_t u = 0; u < m.upgradeCount; ++u)
        if (!m.upgrades[u] || m.upgrades[u] >= PVP_UNLOCKS)
          return refuse("no such upgrade");
      const std::uint32_t slot = EquipSlot(r[PVP_ITEM_TYPE]);
      const bool wear = m.equipSlot != PVP_INVENTORY_SLOT;
      if (wear && m.equipSlot != slot)
        return refuse("not the item's equipment slot");
      if (m_nextId >= SRV_HERO_ITEM_FIRST)
        return refuse("no item ids left");
      std::uint32_t bag = SRV_BAG_EQUIPMENT, at = slot;
      if (!wear && !FreeSlot(&bag, &at))
        return refuse("no room in the bags");
      // The piece worn there goes to the bags first.
      if (wear)
        if (const SrvItem* worn = At(SRV_BAG_EQUIPMENT, slot)) {
          std::uint32_t toBag = 0, toSlot = 0;
          if (!FreeSlot(&toBag, &toSlot))
            return refuse("no room in the bags for the worn piece");
          SrvItem& moved = m_items[worn->id];
          moved.bag = toBag;
          moved.slot = toSlot;
          SendMove(moved, send);
        }
      SrvItem item;
      item.id = m_nextId++;
      item.type = r[PVP_ITEM_TYPE];
      item.fileId = r[PVP_ITEM_FILE];
      item.flags = PVP_ITEM_FLAGS;
      item.color = m.color;
      item.nameText = r[1];
      item.bag = bag;
      item.slot = at;
      m_items[item.id] = item;
      SendFull(item, ITEMMSG_FULL_NEW, send);
      SendRow(send, ItemMsgAgentItemBag{ITEMMSG_PUT, m_agent, item.id, item.bag, item.slot});
      if (wear && slot < 2) {
        m_weapon = m_offhand = 0;
        if (const SrvItem* w = At(SRV_BAG_EQUIPMENT, 0))
          m_weapon = w->id;
        if (const SrvItem* o = At(SRV_BAG_EQUIPMENT, 1))
          m_offhand = o->id;
        SendWeaponSet(send);
      }
      return true;
    }
  }
  return false;
}

// ---- requests ----

bool CSrvItems::Handle(std::uint32_t id, const std::uint8_t* msg, const Send& send,
                       const char* who) {
  auto refuse = [&](const char* why) {
    Log("%s: item request %u ignored: %s", who, id, why);
    return true;
  };
  // Where an item may go: a bag of ours, a slot inside it, empty (or the
  // item's own place), and in the equipment bag only the item's own slot.
  auto placeable = [&](const SrvItem& item, std::uint32_t bag, std::uint32_t slot,
                       const char** why) {
    if (slot >= BagSize(bag))
      *why = "no such bag or slot";
    else if (bag == SRV_BAG_EQUIPMENT && EquipSlot(item.type) != slot)
      *why = "not the item's equipment slot";
    else if (bag == SRV_BAG_MATERIAL && SrvItemElement(item) != slot)
      *why = "not the material of that element";
    else if (bag == SRV_BAG_AUX)
      *why = "nothing goes into the auxiliary bag";
    else if (item.bag == bag && item.slot == slot)
      *why = "the item lies there already";
    else if (At(bag, slot))
      *why = "the slot holds another item";
    else
      return true;
    return false;
  };
  // An item that leaves or enters the equipment's hands changes weapon set 0.
  auto placed = [&](SrvItem& item, std::uint32_t bag, std::uint32_t slot) {
    const bool wasHand = item.bag == SRV_BAG_EQUIPMENT && item.slot < 2;
    item.bag = bag;
    item.slot = slot;
    SendMove(item, send);
    const bool isHand = bag == SRV_BAG_EQUIPMENT && slot < 2;
    if (wasHand || isHand) {
      m_weapon = m_offhand = 0;
      if (const SrvItem* w = At(SRV_BAG_EQUIPMENT, 0))
        m_weapon = w->id;
      if (const SrvItem* o = At(SRV_BAG_EQUIPMENT, 1))
        m_offhand = o->id;
      SendWeaponSet(send);
    }
  };
  if (HandleWeaponSet(id, msg, send, who) || HandlePvp(id, msg, send, who))
    return true;
  // An equipped bag's item lies in no bag: the item requests leave it be.
  if (id == ITEMMSG_SEND_MOVE || id == ITEMMSG_SEND_MOVE_QUANTITY || id == ITEMMSG_SEND_DESTROY ||
      id == ITEMMSG_SEND_UNEQUIP) {
    const auto m = GameMsgCopy<GameMsgWord>(msg);
    const SrvItem* item = Find(m.value);
    if (item && !item->bag)
      return refuse("the item is an equipped bag");
  }
  switch (id) {
    case ITEMMSG_SEND_MOVE: {
      const auto m = GameMsgCopy<ItemMsgSendMove>(msg);
      auto it = m_items.find(m.item);
      if (it == m_items.end())
        return refuse("not an item of the player");
      // A material onto the material storage's slot of its element that
      // holds some already: the stacks join there (up to a stack's most).
      if (m.bagId == SRV_BAG_MATERIAL && m_demo && it->second.bag != SRV_BAG_MATERIAL &&
          SrvItemElement(it->second) == m.slot) {
        if (const SrvItem* held = At(SRV_BAG_MATERIAL, m.slot)) {
          SrvItem& into = m_items[held->id];
          if (into.quantity + it->second.quantity > SRV_STACK_MAX)
            return refuse("more than a stack holds");
          into.quantity += it->second.quantity;
          m_items.erase(it);
          SendRow(send, GameMsgTwoWords{ITEMMSG_ADD_REMOVE, 0, m.item});
          SendRow(send, GameMsgTwoWords{ITEMMSG_QUANTITY, into.id, into.quantity});
          return true;
        }
      }
      const char* why = nullptr;
      if (!placeable(it->second, m.bagId, m.slot, &why))
        return refuse(why);
      placed(it->second, m.bagId, m.slot);
      return true;
    }
    case ITEMMSG_SEND_MOVE_QUANTITY: {
      const auto m = GameMsgCopy<ItemMsgSendMoveQuantity>(msg);
      auto it = m_items.find(m.item);
      if (it == m_items.end())
        return refuse("not an item of the player");
      SrvItem& item = it->second;
      if (m.quantity == 0 || m.quantity > item.quantity)
        return refuse("a quantity the stack does not hold");
      const char* why = nullptr;
      if (!placeable(item, m.bagId, m.slot, &why))
        return refuse(why);
      if (m.quantity == item.quantity) {
        placed(item, m.bagId, m.slot);
        return true;
      }
      if (m.bagId == SRV_BAG_EQUIPMENT)
        return refuse("part of a stack into the equipment");
      if (m_nextId >= SRV_NEW_ITEM_LIMIT)
        return refuse("no item ids left");
      // The rest stays; the part taken becomes an item of its own.
      item.quantity -= m.quantity;
      SendRow(send, GameMsgTwoWords{ITEMMSG_QUANTITY, item.id, item.quantity});
      SrvItem part = item;
      part.id = m_nextId++;
      part.quantity = m.quantity;
      part.bag = m.bagId;
      part.slot = m.slot;
      m_items[part.id] = part;
      SendFull(part, ITEMMSG_FULL_NEW, send);
      SendRow(send, ItemMsgAgentItemBag{ITEMMSG_PUT, m_agent, part.id, part.bag, part.slot});
      return true;
    }
    case ITEMMSG_SEND_UNEQUIP: {
      const auto m = GameMsgCopy<GameMsgWord>(msg);
      auto it = m_items.find(m.value);
      if (it == m_items.end())
        return refuse("not an item of the player");
      if (it->second.bag != SRV_BAG_EQUIPMENT)
        return refuse("the item is not equipped");
      std::uint32_t bag = 0, slot = 0;
      if (!FreeSlot(&bag, &slot))
        return refuse("no room in the bags");
      placed(it->second, bag, slot);
      return true;
    }
    case ITEMMSG_SEND_DESTROY: {
      const auto m = GameMsgCopy<GameMsgWord>(msg);
      auto it = m_items.find(m.value);
      if (it == m_items.end())
        return refuse("not an item of the player");
      const bool hand = it->second.bag == SRV_BAG_EQUIPMENT && it->second.slot < 2;
      m_items.erase(it);
      SendRow(send, GameMsgTwoWords{ITEMMSG_ADD_REMOVE, 0, m.value});
      if (hand) {
        m_weapon = m_weapon == m.value ? 0 : m_weapon;
        m_offhand = m_offhand == m.value ? 0 : m_offhand;
        SendWeaponSet(send);
      }
      return true;
    }
    case ITEMMSG_SEND_MOVE_GOLD: {
      const auto m = GameMsgCopy<GameMsgTwoWords>(msg);
      const std::uint64_t total = std::uint64_t(m_carried) + m_stored;
      if (std::uint64_t(m.value1) + m.value2 != total)
        return refuse("the amounts do not add up to the player's gold");
      if (m.value1 > SRV_GOLD_CARRIED_MAX || m.value2 > SRV_GOLD_STORED_MAX)
        return refuse("more gold than a purse or the storage holds");
      if (m.value1 < m_carried) {
        const std::uint32_t moved = m_carried - m.value1;
        SendRow(send, GameMsgTwoWords{ITEMMSG_GOLD_CARRIED_SUB, m_agent, moved});
        SendRow(send, GameMsgTwoWords{ITEMMSG_GOLD_STORED_ADD, m_agent, moved});
      } else if (m.value1 > m_carried) {
        const std::uint32_t moved = m.value1 - m_carried;
        SendRow(send, GameMsgTwoWords{ITEMMSG_GOLD_STORED_SUB, m_agent, moved});
        SendRow(send, GameMsgTwoWords{ITEMMSG_GOLD_CARRIED_ADD, m_agent, moved});
      }
      m_carried = m.value1;
      m_stored = m.value2;
      return true;
    }
    case ITEMMSG_SEND_USE: {
      // A book of the player's is opened: the reader comes with row 310
      // {item, voice 0}.
      const auto m = GameMsgCopy<GameMsgWord>(msg);
      const SrvItem* item = Find(m.value);
      if (!item || !item->bag)
        return refuse("not an item of the player in a bag");
      if ((item->code >> 20) != CODE_BOOK)
        return refuse("not served for an item that is no book");
      SendRow(send, GameMsgTwoWords{ITEMMSG_310, item->id, 0});
      return true;
    }
    case ITEMMSG_SEND_MOVE_TO_BAG_SLOT: {
      const auto m = GameMsgCopy<ItemMsgSendMoveToBagSlot>(msg);
      const char* why = nullptr;
      if (!TakePage(m.item, m.page, m.bagId, m.slot, send, &why))
        return refuse(why);
      return true;
    }
    case ITEMMSG_SEND_USE_ON_ITEM: {
      const auto m = GameMsgCopy<ItemMsgSendUseOnItem>(msg);
      const char* why = nullptr;
      if (!PutPage(m.source, m.target, m.value, send, &why))
        return refuse(why);
      return true;
    }
    case ITEMMSG_SEND_UNEQUIP_BAG_ITEM: {
      // An equipped bag without items goes into a basic bag as its item
      // (338): its bag slot empties.
      const auto m = GameMsgCopy<ItemMsgSendUnequipBagItem>(msg);
      auto b = std::find_if(m_bags.begin(), m_bags.end(),
                            [&](const SBag& e) { return e.bagItem == m.item; });
      if (b == m_bags.end())
        return refuse("not an equipped bag of the player's");
      for (const auto& [id, item] : m_items)
        if (item.bag == b->bagId)
          return refuse("the bag holds items");
      if (m.bagId == b->bagId)
        return refuse("a bag into itself");
      const std::uint32_t slot = m.slotPlusOne ? m.slotPlusOne - 1 : SLOT_ANY;
      std::uint32_t at = 0;
      const char* why = nullptr;
      if (!BasicSlot(m.bagId, slot, &at, &why))
        return refuse(why);
      SrvItem& bagItem = m_items[m.item];
      m_bags.erase(b);
      bagItem.bag = m.bagId;
      bagItem.slot = at;
      SendRow(send, ItemMsgAgentItemBag{ITEMMSG_BAG_UNEQUIP, m_agent, m.item, m.bagId, at});
      return true;
    }
    case ITEMMSG_SEND_UNEQUIP_BAG: {
      // An equipped bag moved to another of the bag slots 2 and 3: the two
      // slots change places (331).
      const auto m = GameMsgCopy<GameMsgTwoWords>(msg);
      const std::uint32_t from = m.value1, to = m.value2;
      if (from < 2 || from > 3 || to < 2 || to > 3 || from == to)
        return refuse("not two bag slots of equipped bags");
      SBag* moved = nullptr;
      SBag* other = nullptr;
      for (SBag& b : m_bags) {
        if (b.bagSlot == from)
          moved = &b;
        else if (b.bagSlot == to)
          other = &b;
      }
      if (!moved)
        return refuse("no bag in that bag slot");
      moved->bagSlot = to;
      if (other)
        other->bagSlot = from;
      SendRow(send, GameMsgThreeWords{ITEMMSG_BAG_SLOTS_SWAP, m_agent, from, to});
      return true;
    }
    case ITEMMSG_SEND_EQUIP_BAG: {
      const auto m = GameMsgCopy<ItemMsgSendEquipBag>(msg);
      const char* why = nullptr;
      if (!EquipBag(m.item, m.bagSlotPlusOne, send, &why))
        return refuse(why);
      return true;
    }
    case ITEMMSG_SEND_DYE: {
      const char* why = nullptr;
      if (!DyeItem(GameMsgCopy<ItemMsgSendDye>(msg), send, &why))
        return refuse(why);
      return true;
    }
    case ITEMMSG_SEND_COMBINE: {
      const auto m = GameMsgCopy<GameMsgTwoWords>(msg);
      const char* why = nullptr;
      if (!Combine(m.value1, m.value2, send, &why))
        return refuse(why);
      return true;
    }
    case ITEMMSG_SEND_ACCEPT_ALL_AUX: {
      const char* why = nullptr;
      if (!AcceptAux(GameMsgCopy<GameMsgWord>(msg).value, send, &why))
        return refuse(why);
      return true;
    }
    case ITEMMSG_SEND_GIVE_TO_AGENT:
    case ITEMMSG_SEND_APPLY_UPGRADE:
    case ITEMMSG_SEND_UPGRADE_DECLINE:
    case ITEMMSG_SEND_UPGRADE_ACCEPT: {
      const char* why = nullptr;
      if (!Upgrade(id, msg, send, &why))
        return refuse(why);
      return true;
    }
    case ITEMMSG_SEND_TRANSFER:
    case ITEMMSG_SEND_SALVAGE_CANCEL:
    case ITEMMSG_SEND_SALVAGE_START:
    case ITEMMSG_SEND_SALVAGE_DONE:
    case ITEMMSG_SEND_SALVAGE_CHOOSE: {
      const char* why = nullptr;
      if (!Salvage(id, msg, send, &why))
        return refuse(why);
      return true;
    }
    default:
      return id >= ITEMMSG_SEND_USE && id <= ITEMMSG_SEND_133 ? refuse("not served") : false;
  }
}

// ---- salvage ----

namespace {

// The materials every salvageable item yields, by option: iron and linen
// (elements of the material storage).
constexpr std::uint32_t SALVAGE_ELEMENTS[3] = {0, 2, SRV_NO_ELEMENT};
constexpr std::uint32_t ELEMENT_NAME_TEXT = 3900;  // + element

std::uint32_t ToolKind(const SrvItem& item) {
  return item.type == SRV_TYPE_TOOL && (item.code >> 20) == SRV_CODE_TOOL_KIND
             ? (item.code >> 8) & 0x3FF
             : 0;
}

// The material record of an offer's option (a material of the element).
SrvItem SalvageMaterial(std::uint32_t option, std::uint32_t element) {
  SrvItem m;
  m.id = SRV_SALVAGE_OFFER_FIRST + option;
  m.type = TYPE_MATERIAL;
  m.fileId = MODEL_STACK;
  m.nameText = ELEMENT_NAME_TEXT + element;
  m.value = 5;
  m.code = SrvElementCode(element);
  m.defId = SRV_VENDOR_DEF_BASE + m.nameText;  // materials of an element share it
  return m;
}

}  // namespace

void CSrvItems::SalvageOffer(const Send& send) const {
  ItemMsgValueList offer{};
  offer.id = ITEMMSG_354;
  const SrvItem* kit = Find(m_salvage.kit);
  offer.a = kit ? ToolKind(*kit) : 0;
  offer.b = m_salvage.item;
  offer.count = 3;
  for (std::uint32_t o = 0; o < 3; ++o) {
    if (!m_salvage.materials[o])
      continue;
    SendFull(SalvageMaterial(o, m_salvage.materials[o] - 1), ITEMMSG_FULL_NEW, send);
    offer.values[o] = SRV_SALVAGE_OFFER_FIRST + o;
  }
  SendRow(send, offer);
}

void CSrvItems::SalvageEnd(const Send& send) {
  // The records still held for the offer go.
  for (std::uint32_t o = 0; o < 3; ++o)
    if (m_salvage.materials[o])
      SendRow(send, GameMsgTwoWords{ITEMMSG_ADD_REMOVE, 0, SRV_SALVAGE_OFFER_FIRST + o});
  m_salvage = {};
  SendRow(send, GameMsgEmpty{ITEMMSG_355});
}

bool CSrvItems::SalvageInto(SrvItem made, std::uint32_t replaces, const Send& send,
                            const char** why) {
  auto item = m_items.find(m_salvage.item);
  auto kit = m_items.find(m_salvage.kit);
  if (item == m_items.end() || kit == m_items.end() || !IsBasicBag(item->second.bag) ||
      !IsBasicBag(kit->second.bag)) {
    *why = "the item or the kit left the bags";
    return false;
  }
  const bool whole = item->second.quantity <= 1;
  if (!whole && !HasRoom()) {
    *why = "no room for what the item gives";
    return false;
  }
  if (m_nextId >= SRV_NEW_ITEM_LIMIT) {
    *why = "no item ids left";
    return false;
  }
  // The kit loses a use; its last goes with it.
  if (kit->second.quantity > 1) {
    SendRow(send, GameMsgTwoWords{ITEMMSG_QUANTITY, kit->first, --kit->second.quantity});
  } else {
    SendRow(send, GameMsgTwoWords{ITEMMSG_ADD_REMOVE, 0, kit->first});
    m_items.erase(kit);
  }
  if (!whole) {
    SendRow(send, GameMsgTwoWords{ITEMMSG_QUANTITY, item->first, --item->second.quantity});
    return Take(made, replaces, send);
  }
  // The item goes and what it gave takes its place.
  made.id = m_nextId++;
  made.bag = item->second.bag;
  made.slot = item->second.slot;
  SendRow(send, GameMsgTwoWords{ITEMMSG_ADD_REMOVE, 0, item->first});
  m_items.erase(item);
  m_items[made.id] = made;
  SendFull(made, ITEMMSG_FULL_NEW, send);
  SendRow(send, ItemMsgAgentItemBag{ITEMMSG_PUT, m_agent, made.id, made.bag, made.slot});
  SendRow(send, GameMsgTwoWords{ITEMMSG_ADD_REMOVE, made.id, replaces});
  return true;
}

bool CSrvItems::Salvage(std::uint32_t id, const std::uint8_t* msg, const Send& send,
                        const char** why) {
  if (id == ITEMMSG_SEND_TRANSFER) {
    const auto m = GameMsgCopy<ItemMsgSendTransfer>(msg);
    const SrvItem* kit = Find(m.source);
    const SrvItem* item = Find(m.target);
    if (m.inventory != m_agent)
      *why = "not the player's inventory";
    else if (!kit || !item || !IsBasicBag(kit->bag) || !IsBasicBag(item->bag))
      *why = "a kit or an item not in the player's bags";
    else if (kit == item)
      *why = "a kit on itself";
    else if (ToolKind(*kit) != 2 && ToolKind(*kit) != 3 && ToolKind(*kit) != 6)
      *why = "not a salvage kit";
    else if (!(item->flags & SRV_FLAG_SALVAGE))
      *why = "nothing to salvage from the item";
    else {
      if (m_salvage.open)
        SalvageEnd(send);
      m_salvage.open = true;
      m_salvage.kit = kit->id;
      m_salvage.item = item->id;
      for (std::uint32_t o = 0; o < 3; ++o)
        m_salvage.materials[o] = SALVAGE_ELEMENTS[o] == SRV_NO_ELEMENT ? 0 : SALVAGE_ELEMENTS[o] + 1;
      SalvageOffer(send);
      return true;
    }
    return false;
  }
  if (!m_salvage.open) {
    *why = "no salvage in progress";
    return false;
  }
  switch (id) {
    case ITEMMSG_SEND_SALVAGE_START:
      SalvageOffer(send);
      return true;
    case ITEMMSG_SEND_SALVAGE_CANCEL:
      SalvageEnd(send);
      return true;
    case ITEMMSG_SEND_SALVAGE_CHOOSE: {
      const std::uint32_t option = GameMsgCopy<GameMsgWord>(msg).value;
      if (option >= 3 || !m_salvage.materials[option]) {
        *why = "no such material offered";
        return false;
      }
      SrvItem made = SalvageMaterial(option, m_salvage.materials[option] - 1);
      const std::uint32_t record = made.id;
      if (!SalvageInto(made, record, send, why))
        return false;
      // The chosen record is replaced; the others go.
      m_salvage.materials[option] = 0;
      SalvageEnd(send);
      return true;
    }
    case ITEMMSG_SEND_SALVAGE_DONE: {
      const SrvItem* kit = Find(m_salvage.kit);
      if (kit && ToolKind(*kit) == 6) {
        *why = "an expert kit keeps no rune";
        return false;
      }
      const SrvItem rune = SrvRune(0);
      const SrvItem* item = Find(m_salvage.item);
      const bool more = item && item->quantity > 1;
      const std::uint32_t salvaged = m_salvage.item, kitId = m_salvage.kit;
      if (!SalvageInto(rune, 0, send, why))
        return false;
      SalvageEnd(send);
      if (more && Find(kitId)) {
        // The next of the stack: the client starts again (119).
        m_salvage.open = true;
        m_salvage.kit = kitId;
        m_salvage.item = salvaged;
        for (std::uint32_t o = 0; o < 3; ++o)
          m_salvage.materials[o] =
              SALVAGE_ELEMENTS[o] == SRV_NO_ELEMENT ? 0 : SALVAGE_ELEMENTS[o] + 1;
        SendRow(send, GameMsgEmpty{ITEMMSG_357});
      }
      return true;
    }
    default:
      *why = "not a salvage request";
      return false;
  }
}

// ---- the auxiliary bag ----

bool CSrvItems::AcceptAux(std::uint32_t bagId, const Send& send, const char** why) {
  if (!m_demo || bagId != SRV_BAG_AUX) {
    *why = "not the player's auxiliary bag";
    return false;
  }
  std::vector<SrvItem*> waiting;
  for (auto& [id, item] : m_items)
    if (item.bag == SRV_BAG_AUX)
      waiting.push_back(&item);
  if (waiting.empty()) {
    *why = "nothing waits in the auxiliary bag";
    return false;
  }
  if (FreeSlots() < waiting.size()) {
    *why = "no room for everything waiting";
    return false;
  }
  for (SrvItem* item : waiting) {
    std::uint32_t bag = 0, slot = 0;
    FreeSlot(&bag, &slot);
    item->bag = bag;
    item->slot = slot;
    SendMove(*item, send);
  }
  return true;
}

// ---- combining ----

bool CSrvItems::Combine(std::uint32_t kitId, std::uint32_t targetId, const Send& send,
                        const char** why) {
  auto kit = m_items.find(kitId);
  auto target = m_items.find(targetId);
  if (kit == m_items.end() || target == m_items.end() || !IsBasicBag(kit->second.bag) ||
      !IsBasicBag(target->second.bag)) {
    *why = "a kit or a stack not in the player's bags";
    return false;
  }
  if (kit == target || ToolKind(kit->second) != 1) {
    *why = "not a combining kit";
    return false;
  }
  SrvItem& into = target->second;
  const std::uint32_t def = into.defId ? into.defId : into.type * 100 + into.id;
  std::vector<std::uint32_t> others;
  for (const auto& [id, item] : m_items)
    if (id != into.id && id != kitId && IsBasicBag(item.bag) &&
        (item.defId ? item.defId : item.type * 100 + item.id) == def)
      others.push_back(id);
  if (others.empty() || into.quantity >= SRV_STACK_MAX) {
    *why = "nothing to combine";
    return false;
  }
  for (std::uint32_t id : others) {
    if (into.quantity >= SRV_STACK_MAX)
      break;
    SrvItem& from = m_items[id];
    const std::uint32_t moved = std::min(from.quantity, SRV_STACK_MAX - into.quantity);
    into.quantity += moved;
    if (moved < from.quantity) {
      from.quantity -= moved;
      SendRow(send, GameMsgTwoWords{ITEMMSG_QUANTITY, id, from.quantity});
    } else {
      m_items.erase(id);
      SendRow(send, GameMsgTwoWords{ITEMMSG_ADD_REMOVE, 0, id});
    }
  }
  SendRow(send, GameMsgTwoWords{ITEMMSG_QUANTITY, into.id, into.quantity});
  if (kit->second.quantity > 1) {
    SendRow(send, GameMsgTwoWords{ITEMMSG_QUANTITY, kitId, --kit->second.quantity});
  } else {
    m_items.erase(kit);
    SendRow(send, GameMsgTwoWords{ITEMMSG_ADD_REMOVE, 0, kitId});
  }
  return true;
}

// ---- the upgrade offer ----

SrvItem SrvRune(std::uint32_t id) {
  SrvItem rune;
  rune.id = id;
  rune.type = SRV_TYPE_UPGRADE;
  rune.fileId = MODEL_STACK;
  rune.flags = SRV_RUNE_FLAGS;
  rune.nameText = SRV_RUNE_NAME_TEXT;
  rune.value = 20;
  rune.code = (SRV_CODE_UPGRADE_FOR << 20) | (TYPE_SWORD << 8);
  return rune;
}

void CSrvItems::UpgradeEnd(const Send& send) {
  if (m_upgrade.offered)
    SendRow(send, GameMsgTwoWords{ITEMMSG_ADD_REMOVE, 0, SRV_UPGRADE_OFFER});
  m_upgrade = {};
  SendRow(send, GameMsgEmpty{ITEMMSG_362});
}

bool CSrvItems::Upgrade(std::uint32_t id, const std::uint8_t* msg, const Send& send,
                        const char** why) {
  if (id == ITEMMSG_SEND_GIVE_TO_AGENT) {
    const auto m = GameMsgCopy<GameMsgTwoWords>(msg);
    const SrvItem* item = Find(m.value2);
    if (m.value1 != m_agent) {
      *why = "not the player's inventory";
    } else if (!item || !(IsBasicBag(item->bag) || item->bag == SRV_BAG_EQUIPMENT)) {
      *why = "not an item of the player's in a bag or worn";
    } else if (item->type == SRV_TYPE_UPGRADE || item->type == TYPE_BAG ||
               item->type == SRV_TYPE_TOOL) {
      *why = "an item that takes no upgrade";
    } else {
      if (m_upgrade.open)
        UpgradeEnd(send);
      m_upgrade.open = true;
      m_upgrade.item = item->id;
      ItemMsgValueList offer{};
      offer.id = ITEMMSG_361;
      offer.b = SRV_UPGRADE_OFFER;
      offer.count = 3;  // no further words: zeros
      SendRow(send, offer);
      return true;
    }
    return false;
  }
  if (!m_upgrade.open) {
    *why = "no upgrade offered";
    return false;
  }
  switch (id) {
    case ITEMMSG_SEND_APPLY_UPGRADE: {
      const auto m = GameMsgCopy<GameMsgTwoWords>(msg);
      const SrvItem* upgrade = Find(m.value2);
      const SrvItem* item = Find(m_upgrade.item);
      if (m.value1 > 3) {
        *why = "no such upgrade mode";
      } else if (!upgrade || upgrade->type != SRV_TYPE_UPGRADE || !IsBasicBag(upgrade->bag)) {
        *why = "not an upgrade of the player's in a bag";
      } else if (!item) {
        *why = "the item is gone";
      } else {
        SrvItem result = *item;
        result.id = SRV_UPGRADE_OFFER;
        result.bag = result.slot = 0;
        result.value = item->value + upgrade->value;
        m_upgrade.upgrade = upgrade->id;
        m_upgrade.offered = true;
        SendFull(result, ITEMMSG_FULL_NEW, send);
        SendRow(send, GameMsgTwoWords{ITEMMSG_360, m.value1, upgrade->id});
        return true;
      }
      return false;
    }
    case ITEMMSG_SEND_UPGRADE_DECLINE:
      UpgradeEnd(send);
      return true;
    case ITEMMSG_SEND_UPGRADE_ACCEPT: {
      auto item = m_items.find(m_upgrade.item);
      auto upgrade = m_items.find(m_upgrade.upgrade);
      if (!m_upgrade.offered || item == m_items.end() || upgrade == m_items.end()) {
        *why = "no upgrade chosen";
        return false;
      }
      item->second.value += upgrade->second.value;
      if (upgrade->second.quantity > 1) {
        SendRow(send, GameMsgTwoWords{ITEMMSG_QUANTITY, upgrade->first, --upgrade->second.quantity});
      } else {
        SendRow(send, GameMsgTwoWords{ITEMMSG_ADD_REMOVE, 0, upgrade->first});
        m_items.erase(upgrade);
      }
      SendFull(item->second, ITEMMSG_FULL, send);
      UpgradeEnd(send);
      return true;
    }
    default:
      *why = "not an upgrade request";
      return false;
  }
}

// ---- the windows' requests ----

bool CSrvItems::BasicSlot(std::uint32_t bag, std::uint32_t slot, std::uint32_t* out,
                          const char** why) const {
  if (!IsBasicBag(bag)) {
    *why = "not a basic bag of the player";
    return false;
  }
  if (slot == SLOT_ANY) {
    for (std::uint32_t i = 0; i < BagSize(bag); ++i)
      if (!At(bag, i)) {
        *out = i;
        return true;
      }
    *why = "no room in the bag";
    return false;
  }
  if (slot >= BagSize(bag)) {
    *why = "no such slot";
    return false;
  }
  if (At(bag, slot)) {
    *why = "the slot holds another item";
    return false;
  }
  *out = slot;
  return true;
}

void CSrvItems::SendWeaponSetAfter(const Send& send) {
  m_weapon = m_offhand = 0;
  if (const SrvItem* w = At(SRV_BAG_EQUIPMENT, SRV_EQUIP_WEAPON))
    m_weapon = w->id;
  if (const SrvItem* o = At(SRV_BAG_EQUIPMENT, SRV_EQUIP_OFFHAND))
    m_offhand = o->id;
  SendWeaponSet(send);
}

bool CSrvItems::EquipBag(std::uint32_t item, std::uint32_t slotPlusOne, const Send& send,
                         const char** why) {
  auto it = m_items.find(item);
  if (it == m_items.end() || !it->second.bag) {
    *why = "not an item of the player in a bag";
    return false;
  }
  if (it->second.type != TYPE_BAG) {
    *why = "not a bag";
    return false;
  }
  if (!IsBasicBag(it->second.bag)) {
    *why = "the bag item is not carried in a basic bag";
    return false;
  }
  // Bag slots 2 and 3 take equipped bags (0 and 1 hold the backpack and
  // the pouch, 4 the equipment pack); 0 asks for the first free one.
  auto taken = [&](std::uint32_t slot) {
    for (const SBag& b : m_bags)
      if (b.bagSlot == slot)
        return true;
    return false;
  };
  std::uint32_t bagSlot = 0;
  if (slotPlusOne == 0) {
    bagSlot = !taken(2) ? 2 : !taken(3) ? 3 : 0;
    if (!bagSlot) {
      *why = "no free bag slot";
      return false;
    }
  } else {
    bagSlot = slotPlusOne - 1;
    if (bagSlot < 2 || bagSlot > 3 || taken(bagSlot)) {
      *why = "not a free bag slot for a bag";
      return false;
    }
  }
  // A bag that holds items of its own never goes into itself: the item
  // leaves its bag and becomes the new bag's.
  SrvItem& bag = it->second;
  bag.bag = 0;
  bag.slot = 0;
  const SBag made{bagSlot, SRV_BAG_EQUIPPED_FIRST + bagSlot, SRV_BAG_SATCHEL_SLOTS, item};
  m_bags.push_back(made);
  SendRow(send, ItemMsgBagEquip{ITEMMSG_BAG_EQUIP, m_agent, made.bagSlot, made.bagId, made.size,
                                made.bagItem});
  return true;
}

const SrvItem* CSrvItems::FindTome(std::uint32_t item) const {
  const SrvItem* it = Find(item);
  return it && it->tomeProfession && (it->bag == SRV_BAG_BACKPACK || it->bag == SRV_BAG_POUCH)
             ? it
             : nullptr;
}

namespace {

// The book of an item (33 for none) and the page definition of a page
// position of it; null beyond the book's run.
std::uint32_t BookOf(const SrvItem& item) {
  return (item.code >> 20) == CODE_BOOK ? (item.code & CODE_C_BITS) : BOOK_NONE;
}
const ConstBookPage* BookPage(std::uint32_t book, std::uint32_t page) {
  if (book >= BOOK_NONE)
    return nullptr;
  const ConstBookData* data = ConstItemGetBook(book);
  if (!data || data->pageTerm <= data->pageStart || page >= data->pageTerm - data->pageStart)
    return nullptr;
  return ConstItemGetBookPage(data->pageStart + page);
}

}  // namespace

bool CSrvItems::TakePage(std::uint32_t bookId, std::uint32_t page, std::uint32_t bagId,
                         std::uint32_t slot, const Send& send, const char** why) {
  auto it = m_items.find(bookId);
  if (it == m_items.end() || !it->second.bag || BookOf(it->second) >= BOOK_NONE) {
    *why = "not a book of the player's";
    return false;
  }
  SrvItem& book = it->second;
  const ConstBookPage* def = BookPage(BookOf(book), page);
  if (!def) {
    *why = "a page beyond the book's run";
    return false;
  }
  const std::uint32_t mask = book.code2 & CODE_C_BITS;
  if (!(mask & (1u << page))) {
    *why = "the page is not in the book";
    return false;
  }
  if (!(def->flags & PAGE_FLAG_TAKEN_OUT)) {
    *why = "the page may not be taken out";
    return false;
  }
  std::uint32_t bag = 0, at = 0;
  if (bagId == BAG_ANY || bagId == BAG_ID_ANY_16) {
    if (!FreeSlot(&bag, &at)) {
      *why = "no room in the bags";
      return false;
    }
  } else if (!BasicSlot(bagId, slot, &at, why)) {
    return false;
  } else {
    bag = bagId;
  }
  if (m_nextId >= SRV_NEW_ITEM_LIMIT) {
    *why = "no item ids left";
    return false;
  }
  book.code2 = (CODE_BOOK_PAGES << 20) | (mask & ~(1u << page));
  SrvItem made;
  made.id = m_nextId++;
  made.type = TYPE_PAGE;
  made.fileId = MODEL_BOOK;
  made.nameText = SRV_BOOK_PAGE_NAME_TEXT;
  made.defId = def->itemKey;
  made.value = 1;
  made.bag = bag;
  made.slot = at;
  m_items[made.id] = made;
  SendFull(made, ITEMMSG_FULL_NEW, send);
  SendRow(send, ItemMsgAgentItemBag{ITEMMSG_PUT, m_agent, made.id, made.bag, made.slot});
  SendFull(book, ITEMMSG_FULL, send);
  return true;
}

bool CSrvItems::PutPage(std::uint32_t bookId, std::uint32_t itemId, std::uint32_t page,
                        const Send& send, const char** why) {
  auto it = m_items.find(bookId);
  auto pg = m_items.find(itemId);
  if (it == m_items.end() || !it->second.bag || BookOf(it->second) >= BOOK_NONE ||
      pg == m_items.end() || !pg->second.bag) {
    *why = "not a book and a page of the player's";
    return false;
  }
  SrvItem& book = it->second;
  const ConstBookPage* def = BookPage(BookOf(book), page);
  if (!def || pg->second.defId != def->itemKey) {
    *why = "not that page of the book";
    return false;
  }
  const std::uint32_t mask = book.code2 & CODE_C_BITS;
  if (mask & (1u << page)) {
    *why = "the page is in the book already";
    return false;
  }
  book.code2 = (CODE_BOOK_PAGES << 20) | mask | (1u << page);
  m_items.erase(pg);
  SendRow(send, GameMsgTwoWords{ITEMMSG_ADD_REMOVE, 0, itemId});
  SendFull(book, ITEMMSG_FULL, send);
  return true;
}

bool CSrvItems::Use(std::uint32_t item, const Send& send, const char** why) {
  auto it = m_items.find(item);
  if (it == m_items.end()) {
    *why = "not an item of the player";
    return false;
  }
  if (it->second.bag == SRV_BAG_EQUIPMENT) {
    *why = "a worn item is not used up";
    return false;
  }
  if (!it->second.bag) {
    *why = "an equipped bag is not used";
    return false;
  }
  // A piece made to be worn is put on: it changes places with the piece
  // worn in its slot (337), or moves there (330).
  const std::uint32_t equipSlot = EquipSlot(it->second.type);
  if (equipSlot != NO_EQUIP_SLOT) {
    SrvItem& item = it->second;
    if (const SrvItem* worn = At(SRV_BAG_EQUIPMENT, equipSlot)) {
      SrvItem& off = m_items[worn->id];
      off.bag = item.bag;
      off.slot = item.slot;
      SendRow(send, GameMsgThreeWords{ITEMMSG_SWAP, m_agent, item.id, off.id});
    } else {
      SendRow(send, ItemMsgAgentItemBag{ITEMMSG_MOVE, m_agent, item.id, SRV_BAG_EQUIPMENT,
                                        equipSlot});
    }
    item.bag = SRV_BAG_EQUIPMENT;
    item.slot = equipSlot;
    if (equipSlot == SRV_EQUIP_WEAPON || equipSlot == SRV_EQUIP_OFFHAND)
      SendWeaponSetAfter(send);
    return true;
  }
  if (it->second.quantity > 1) {
    --it->second.quantity;
    SendRow(send, GameMsgTwoWords{ITEMMSG_QUANTITY, item, it->second.quantity});
    return true;
  }
  m_items.erase(it);
  SendRow(send, GameMsgTwoWords{ITEMMSG_ADD_REMOVE, 0, item});
  return true;
}

bool CSrvItems::Unequip(std::uint32_t equipSlot, std::uint32_t bagId, std::uint32_t slot,
                        const Send& send, const char** why) {
  if (equipSlot >= SRV_EQUIP_SLOTS) {
    *why = "no such equipment slot";
    return false;
  }
  const SrvItem* worn = At(SRV_BAG_EQUIPMENT, equipSlot);
  if (!worn) {
    *why = "nothing worn there";
    return false;
  }
  std::uint32_t target = 0;
  if (!BasicSlot(bagId, slot, &target, why))
    return false;
  SrvItem& item = m_items[worn->id];
  item.bag = bagId;
  item.slot = target;
  SendMove(item, send);
  if (equipSlot == SRV_EQUIP_WEAPON || equipSlot == SRV_EQUIP_OFFHAND)
    SendWeaponSetAfter(send);
  return true;
}

bool CSrvItems::TakeForDrop(std::uint32_t item, std::uint32_t count, SrvItem* out,
                            const Send& send, const char** why) {
  auto it = m_items.find(item);
  if (it == m_items.end()) {
    *why = "not an item of the player";
    return false;
  }
  if (it->second.bag == SRV_BAG_EQUIPMENT || !it->second.bag) {
    *why = "a worn item or an equipped bag is not dropped";
    return false;
  }
  if (count == 0 || count > it->second.quantity) {
    *why = "a quantity the stack does not hold";
    return false;
  }
  *out = it->second;
  out->quantity = count;
  out->bag = out->slot = 0;
  if (count < it->second.quantity) {
    it->second.quantity -= count;
    SendRow(send, GameMsgTwoWords{ITEMMSG_QUANTITY, item, it->second.quantity});
    return true;
  }
  m_items.erase(it);
  SendRow(send, GameMsgTwoWords{ITEMMSG_ADD_REMOVE, 0, item});
  return true;
}

bool CSrvItems::TakeGold(std::uint32_t amount, SrvItem* out, const Send& send, const char** why) {
  if (amount == 0 || amount > m_carried) {
    *why = "more gold than the player carries";
    return false;
  }
  m_carried -= amount;
  SendRow(send, GameMsgTwoWords{ITEMMSG_GOLD_CARRIED_SUB, m_agent, amount});
  *out = SrvItem{};
  out->type = TYPE_GOLD;
  out->fileId = MODEL_STACK;
  out->value = amount;
  return true;
}

void CSrvItems::StartHero(std::uint32_t agent, std::uint32_t item, const Send& send) {
  m_agent = agent;
  m_items.clear();
  m_weapon = m_offhand = 0;
  m_carried = m_stored = 0;
  SendRow(send, GameMsgTwoWords{ITEMMSG_INVENTORY_CREATE, m_agent, 1});
  SendRow(send, ItemMsgBagCreate{ITEMMSG_BAG_CREATE, m_agent, BAG_EQUIP, 21, SRV_BAG_EQUIPMENT,
                                 SRV_BAG_EQUIPMENT_SLOTS, 0});
  SrvItem& it = m_items[item];
  it.id = item;
  it.type = TYPE_CHEST;
  it.fileId = COMPOSITE_CHEST;
  it.flags = FLAG_COMPOSITE;
  it.nameText = NameText(SRV_ITEM_CHEST);
  it.value = 10;
  it.bag = SRV_BAG_EQUIPMENT;
  it.slot = SRV_EQUIP_CHEST;
  SendFull(it, ITEMMSG_FULL_NEW, send);
  SendRow(send, ItemMsgAgentItemBag{ITEMMSG_PUT, m_agent, it.id, it.bag, it.slot});
}

bool CSrvItems::TakeWorn(std::uint32_t equipSlot, SrvItem* out, const Send& send,
                         const char** why) {
  const SrvItem* worn = equipSlot < SRV_EQUIP_SLOTS ? At(SRV_BAG_EQUIPMENT, equipSlot) : nullptr;
  if (!worn) {
    *why = "nothing worn there";
    return false;
  }
  *out = *worn;
  m_items.erase(worn->id);
  SendRow(send, GameMsgTwoWords{ITEMMSG_REMOVE, m_agent, out->id});
  return true;
}

bool CSrvItems::Receive(const SrvItem& item, std::uint32_t bagId, std::uint32_t slot,
                        const Send& send, const char** why) {
  std::uint32_t target = 0;
  if (m_items.count(item.id)) {
    *why = "the item is the player's already";
    return false;
  }
  if (!BasicSlot(bagId, slot, &target, why))
    return false;
  SrvItem& it = m_items[item.id];
  it = item;
  it.bag = bagId;
  it.slot = target;
  SendRow(send, ItemMsgAgentItemBag{ITEMMSG_PUT, m_agent, it.id, it.bag, it.slot});
  return true;
}

void CSrvItems::SendDelete(const Send& send) const {
  SendRow(send, GameMsgWord{ITEMMSG_INVENTORY_DELETE, m_agent});
}

// ---- account ----

std::uint32_t SrvNextProfession(std::uint32_t profession) {
  return profession % 8 + 1;
}

namespace {
// The unlocked skills' first word: skill ids 1..16, two per profession for
// professions 1..8 (skills 2p - 1 and 2p).
std::uint32_t UnlockedSkillWord(std::uint32_t profession) {
  std::uint32_t word = 0;
  for (std::uint32_t p : {profession, SrvNextProfession(profession)})
    if (p >= 1 && p <= 8)
      word |= 0x3u << (1 + 2 * (p - 1));
  return word;
}
}  // namespace

bool SrvAccountUnlocksSkill(std::uint32_t profession, std::uint32_t skill) {
  return skill < 32 && (UnlockedSkillWord(profession) >> skill & 1);
}

void SrvSendAccountRows(std::uint32_t profession, const CSrvItems::Send& send) {
  SendRow(send, GameMsgThreeWords{ACCOUNTMSG_FEATURE_COUNT, FEATURE_SLOTS, FEATURE_SLOTS_TOTAL,
                                  FEATURE_SLOTS_USED});
  // The unlock credits the vendors' unlock pages may spend: one unused of
  // each kind.
  for (std::uint32_t key : SRV_CREDIT_FEATURES)
    SendRow(send, GameMsgThreeWords{ACCOUNTMSG_FEATURE_COUNT, key, 1, 0});
  AccountMsgHeroes heroes{};
  heroes.id = ACCOUNTMSG_HEROES;
  heroes.count = 1;
  heroes.words[0] = SRV_ACCOUNT_HEROES;
  SendRow(send, heroes);
  AccountMsgPvpPending pending{};
  pending.id = ACCOUNTMSG_PVP_PENDING;
  pending.unlock = PVP_UNLOCK;
  pending.count = 1;
  pending.words[0] = PVP_MODIFIER;
  SendRow(send, pending);
  SendRow(send, GameMsgEmpty{ACCOUNTMSG_PVP_COMMIT});
  // The skills of the character's profession and of the next.
  AccountMsgSkills skills{};
  skills.id = ACCOUNTMSG_SKILLS;
  skills.count = 1;
  skills.words[0] = UnlockedSkillWord(profession);
  SendRow(send, skills);
}
