// The item name builder: turns what the server said about an item (base
// name, quantity, type, flags, value, price and code words) into coded
// texts: the name for a quantity, the name for one, and a description of up
// to three lines. Every text is a coded text of numbered strings and
// parameters, decoded later in the player's language.
//
// One builder per item context, used on that context's thread; a build is
// not re-entrant. Code words come from the server: a value outside its
// table (an attribute, kind, colour or damage type) is logged and the word
// gives no line; nothing here asserts on them.
#pragma once

#include <string>

#include "base/rtl/types.h"

using ItemCoded = std::u16string;  // coded text without its end word

// Name flags.
constexpr u32 ITEM_NAME_COLOR = 0x001;
constexpr u32 ITEM_NAME_QUANTITY = 0x002;
constexpr u32 ITEM_NAME_CUSTOM = 0x004;
constexpr u32 ITEM_NAME_PRICE = 0x008;
constexpr u32 ITEM_NAME_MARK = 0x010;
constexpr u32 ITEM_NAME_TYPE_LINE = 0x020;
constexpr u32 ITEM_NAME_TYPE_HEADER = 0x040;
constexpr u32 ITEM_NAME_VALUE_LINE = 0x080;
constexpr u32 ITEM_NAME_SKIP_MATERIAL = 0x100;
constexpr u32 ITEM_NAME_REQUIREMENT_ALT = 0x200;
constexpr u32 ITEM_NAME_QUANTITY_FORM = 0x400;

// Item code words.
constexpr u32 ITEM_CODE_TERMINATOR = 0xC0000000;
constexpr u32 ItemCodeModifier(u32 word) {
  return (word >> 20) & 0x3FF;
}
constexpr u32 ItemCodeA(u32 word) {
  return (word >> 8) & 0x3FF;
}
constexpr u32 ItemCodeB(u32 word) {
  return word & 0xFF;
}
constexpr u32 ItemCodeC(u32 word) {
  return word & 0x3FFFF;
}

// Text ids the names use.
constexpr u32 ITEM_TEXT_JOIN = 2;  // joins lines and suffixes
constexpr u32 ITEM_TEXT_GOLD = 2498;
constexpr u32 ITEM_TEXT_PLATINUM = 2499;
constexpr u32 ITEM_TEXT_PLATINUM_GOLD = 2500;
constexpr u32 ITEM_TEXT_PLATINUM_GOLD_SHORT = 2501;

struct ItemNameInput {
  const ItemCoded* baseName;  // required
  u32 quantity = 1;
  u32 type = 0;
  u32 level = 0;  // 0..20, read by modifier 573
  u32 nameFlags = 0;
  u32 itemFlags = 0;
  u32 value = 0;
  u32 price = 0;
  u32 codeCount = 0;  // words of codes, the terminator included
  const u32* codes = nullptr;
};

class CItemNameBuilder {
 public:
  // Builds; the outputs that are not null receive the name for the
  // quantity (the value for type 20), the name for one and the description
  // (empty for none). False when the base name is missing.
  bool Build(const ItemNameInput& in, ItemCoded* name, ItemCoded* single, ItemCoded* description);

 private:
  void Reset(const ItemNameInput& in);
  void Header();
  void Group(u32 first, u32 last);
  void Word(u32 index, u32 mark);
  void MaterialWord(u32 word);
  void Frag(u32 line, u32 color, const ItemCoded& text);
  void Trail(const ItemCoded& text);
  void Flush();
  void Signed(u32 line, u32 color, u32 textId, s32 value, bool alt = false);
  void Requirement();
  void DamageLine(u32 b, u32 a, u32 attributeText, bool complete);
  void SkillLine(u32 skill, u32 rank, u32 mark);
  void ThreeWay(const ItemCoded& x, u32 value, u32 textId);
  void SetPrefix(const ItemCoded& text);
  void SetSuffix(const ItemCoded& text);
  bool LaterWord(u32 index, u32 modifier, u32* found = nullptr) const;
  ItemCoded Name(u32 count) const;

  const ItemNameInput* m_in = nullptr;
  u32 m_attribLevel = 0;
  u32 m_attribRestrict = 51;
  u32 m_colorCurr = 1;
  u32 m_damageType = 14;
  u32 m_state = 0;
  u32 m_material = 0;
  u32 m_stored = 0;
  u32 m_storedAttrib = 0;
  u32 m_target = 2;
  u32 m_groupFirst = 0;
  ItemCoded m_trailer, m_prefix, m_fragment, m_suffix;
  ItemCoded m_lines[3];
};

// The gold text of an amount: platinum and gold (1000 gold make one
// platinum); `flag` picks the long form when both are shown.
ItemCoded ItemNameFormatGold(u32 amount, u32 flag);
