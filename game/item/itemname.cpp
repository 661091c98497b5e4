#include "game/item/itemname.h"

#include <initializer_list>
#include <vector>

#include "base/rtl/log.h"
#include "engine/text/text.h"
#include "game/const/const.h"
#include "game/item/itemtype.h"

namespace {

constexpr u32 STATE_COLOR2_FLUSHED = 0x1;
constexpr u32 STATE_DAMAGE_PREFIX = 0x2;
constexpr u32 STATE_COLORED = 0x4;
constexpr u32 STATE_QUANTITY_FORM = 0x8;
constexpr u32 STATE_MATERIAL = 0x10;
constexpr u32 STATE_PREFIX = 0x20;
constexpr u32 STATE_SUFFIX = 0x40;
constexpr u32 STATE_NO_CODES = 0x80;
constexpr u32 STATE_PRICE = 0x100;
constexpr u32 STATE_REQUIREMENT_ALT = 0x200;
constexpr u32 STATE_REQUIREMENT = 0x400;
constexpr u32 STATE_TYPE_LINE = 0x800;
constexpr u32 STATE_SKIP_MATERIAL = 0x1000;
constexpr u32 STATE_COLOR_SUFFIX = 0x2000;

constexpr u32 MARK_MATERIAL = 1;
constexpr u32 MARK_PREFIX = 2;
constexpr u32 MARK_SUFFIX = 4;

constexpr u32 ITEM_WORDS = 1024;
constexpr u32 DAMAGE_TYPES = 14;
constexpr u32 CONDITIONS = 64;

constexpr u32 s_colorText[9] = {2366, 2363, TEXTSTRS, 2364, 2370, 2368, 2371, 65820, 71727};
constexpr u32 s_bonusWord[3] = {2394, 2395, 2396};
constexpr u32 s_tableW[18] = {TEXTSTRS, 2444, 2445,  2446,     2448,  2449,  2450,  2447,  74690,
                              74699,    TEXTSTRS, 84431, 84432, 69416, 69417, 69418, 69419, 69420};

u32 TypeClassName(u32 index) {
  switch (index) {
    case 1: return 34036;
    case 2: return 931;
    case 3: return 956;
    case 4: return 948;
    case 5: return 946;
    case 6: return 950;
    case 7: return 936;
    case 8: return 940;
    case 9: return 32224;
    case 10: return 960;
    case 11: return 32222;
    case 12: return 952;
    case 14: return 911;
    case 15: return 944;
    case 16: return 942;
    case 19: return 923;
    case 20: return 938;
    case 21: return 958;
    case 23: return 32219;
    case 24: return 32220;
    case 25: return 954;
    case 26: return 38863;
    case 27: return 36382;
    case 28: return 18450;
    case 29: return 51773;
    default: return TEXTSTRS;
  }
}

u32 TableW(u32 index) {
  return index < ArrSize(s_tableW) ? s_tableW[index] : TEXTSTRS;
}

// Parameters of a text: numbers (kinds 1, 2) and nested coded texts (10..12).
struct Prm {
  u32 kind;
  unsigned_ptr value;
};
Prm Num(u32 kind, u32 value) {
  return {kind, value};
}
Prm Txt(u32 kind, const ItemCoded& text) {
  return {kind, reinterpret_cast<unsigned_ptr>(text.c_str())};
}

ItemCoded Enc(u32 id, std::initializer_list<Prm> params = {}) {
  std::vector<unsigned_ptr> list;
  list.reserve(params.size() * 2 + 1);
  for (const Prm& p : params) {
    list.push_back(p.kind);
    list.push_back(p.value);
  }
  list.push_back(0);
  const char16_t* coded = TextEncodeList(id, list.data());
  return coded ? ItemCoded(coded) : ItemCoded();
}

ItemCoded T(u32 id) {
  return Enc(id);
}

void Cat(ItemCoded* dst, const ItemCoded& src) {
  if (src.empty())
    return;
  if (dst->empty()) {
    *dst = src;
    return;
  }
  *dst = TextAppendCoded(dst->c_str(), src.c_str());
}

void Join(ItemCoded* dst) {
  *dst = TextAppend(dst->c_str(), ITEM_TEXT_JOIN);
}

// Lookups of server values in the constant tables; TEXTSTRS when the value
// lies outside its table, with a log line where the value was required.
u32 AttribName(u32 attribute) {
  if (attribute < CHAR_ATTRIBS)
    return ConstAttribGetName(attribute);
  LogPrintfAnsi(2, "Item name: attribute %u out of range, no line", attribute);
  return TEXTSTRS;
}
u32 DamageDesc(u32 type) {
  return type < DAMAGE_TYPES ? ConstCharGetDamageDesc(type) : TEXTSTRS;
}
u32 DamageName(u32 type) {
  return type < DAMAGE_TYPES ? ConstCharGetDamageName(type) : TEXTSTRS;
}
u32 KindName(u32 kind) {
  if (kind < CHAR_KINDS)
    return ConstCharGetKind(kind);
  LogPrintfAnsi(2, "Item name: kind %u out of range, no line", kind);
  return TEXTSTRS;
}
u32 Condition(u32 condition) {
  return condition < CONDITIONS ? ConstCharGetCondition(condition) : TEXTSTRS;
}

s32 SignedA(u32 word) {
  const s32 a = s32(ItemCodeA(word));
  return (word & (1u << 17)) ? a - 1024 : a;
}

}  // namespace

ItemCoded ItemNameFormatGold(u32 amount, u32 flag) {
  const u32 platinum = amount / 1000;
  const u32 gold = amount % 1000;
  if (platinum == 0)
    return Enc(ITEM_TEXT_GOLD, {Num(1, gold)});
  if (gold == 0)
    return Enc(ITEM_TEXT_PLATINUM, {Num(1, platinum)});
  return Enc(flag ? ITEM_TEXT_PLATINUM_GOLD : ITEM_TEXT_PLATINUM_GOLD_SHORT,
             {Num(1, platinum), Num(2, gold)});
}

void CItemNameBuilder::Reset(const ItemNameInput& in) {
  m_in = &in;
  m_attribLevel = 0;
  m_attribRestrict = CHAR_ATTRIBS;
  m_colorCurr = 1;
  m_damageType = 14;
  m_material = TEXTSTRS;
  m_stored = 0;
  m_storedAttrib = 0;
  m_target = 2;
  m_trailer.clear();
  m_prefix.clear();
  m_fragment.clear();
  m_suffix.clear();
  for (ItemCoded& line : m_lines)
    line.clear();
  m_state = 0;
  if (in.nameFlags & ITEM_NAME_COLOR)
    m_state |= STATE_COLORED;
  if (in.nameFlags & ITEM_NAME_REQUIREMENT_ALT)
    m_state |= STATE_REQUIREMENT_ALT;
  if (in.nameFlags & ITEM_NAME_QUANTITY_FORM)
    m_state |= STATE_QUANTITY_FORM;
  if (in.nameFlags & ITEM_NAME_SKIP_MATERIAL)
    m_state |= STATE_SKIP_MATERIAL;
}

void CItemNameBuilder::Frag(u32 line, u32 color, const ItemCoded& text) {
  m_target = line;
  m_colorCurr = color;
  Cat(&m_fragment, text);
}

void CItemNameBuilder::Trail(const ItemCoded& text) {
  if (!m_trailer.empty())
    m_trailer = TextAppend(m_trailer.c_str(), 2475);
  Cat(&m_trailer, text);
}

void CItemNameBuilder::Flush() {
  if (m_fragment.empty())
    return;
  ItemCoded& line = m_lines[m_target < 3 ? m_target : 2];
  if (!line.empty())
    Join(&line);
  const u32 flags = m_in->itemFlags;
  if (m_colorCurr == 2) {
    m_state |= STATE_COLOR2_FLUSHED;
    if (flags & 0x10)
      m_colorCurr = (flags & 0x10000000) ? 7 : 6;
    else if (flags & 0x400000)
      m_colorCurr = 4;
    else if (flags & 0x20000)
      m_colorCurr = 5;
    else
      m_colorCurr = 3;
  }
  const bool colorKnown = m_colorCurr < ArrSize(s_colorText) && s_colorText[m_colorCurr] != TEXTSTRS;
  if ((m_state & STATE_COLORED) && colorKnown)
    Cat(&line, Enc(s_colorText[m_colorCurr], {Txt(10, m_fragment)}));
  else
    Cat(&line, m_fragment);
  if (!m_trailer.empty()) {
    const ItemCoded tt = Enc(2472, {Txt(10, m_trailer)});
    if (m_state & STATE_COLORED) {
      const bool alt = (m_state & STATE_REQUIREMENT_ALT) && (m_state & STATE_REQUIREMENT);
      Cat(&line, Enc(alt ? 2369 : 2366, {Txt(10, tt)}));
    } else {
      Cat(&line, tt);
    }
    m_state &= ~STATE_REQUIREMENT;
    m_trailer.clear();
  }
  m_fragment.clear();
}

void CItemNameBuilder::Signed(u32 line, u32 color, u32 textId, s32 value, bool alt) {
  if (value >= 0)
    Frag(line, color, Enc(alt ? 2437 : 2436, {Txt(10, T(textId)), Num(1, u32(value))}));
  else
    Frag(line, color, Enc(alt ? 2431 : 2430, {Txt(10, T(textId)), Num(1, u32(-value))}));
}

void CItemNameBuilder::Requirement() {
  if (m_attribRestrict >= CHAR_ATTRIBS) {
    LogPrintfAnsi(2, "Item name: requirement without an attribute, no line");
    return;
  }
  Trail(Enc(2473, {Txt(10, T(ConstAttribGetName(m_attribRestrict))), Num(1, m_attribLevel)}));
  m_state |= STATE_REQUIREMENT;
}

void CItemNameBuilder::DamageLine(u32 b, u32 a, u32 attributeText, bool complete) {
  if (m_damageType >= DAMAGE_TYPES) {
    Frag(0, 1, Enc(2440, {Txt(10, T(2382)), Num(1, b), Num(2, a)}));
  } else {
    Frag(0, (m_state & STATE_DAMAGE_PREFIX) ? 2 : 1,
         Enc(2441, {Txt(10, T(2382)), Txt(11, T(DamageDesc(m_damageType))), Num(1, b), Num(2, a)}));
  }
  if (!complete)
    return;
  if (attributeText != TEXTSTRS) {
    Trail(Enc(2473, {Txt(10, T(attributeText)), Num(1, m_attribLevel)}));
    m_state |= STATE_REQUIREMENT;
  }
  Flush();
}

void CItemNameBuilder::SkillLine(u32 skill, u32 rank, u32 mark) {
  if (skill >= SKILLS) {
    LogPrintfAnsi(2, "Item name: skill %u out of range, no line", skill);
    return;
  }
  const ConstSkillData* data = ConstSkillGetData(skill);
  if (mark & MARK_SUFFIX) {
    ItemCoded name = T(data->name);
    if (rank >= 1 && rank <= 3)
      name = Enc(2443, {Txt(10, name), Txt(11, T(s_bonusWord[rank - 1]))});
    SetSuffix(Enc(8, {Txt(10, name)}));
  }
  if (data->flags & 0x10000)
    Trail(Enc(8, {Txt(10, T(2481))}));
  else if (data->flags & 0x20000)
    Trail(Enc(8, {Txt(10, T(2482))}));
  const u32 level = (rank > 0 ? 15 * rank - 14 : 1) >> 1;
  const s32 c = ConstSkillScaleValue(level, data->valueA[0], data->valueA[1]);
  Frag(1, 2, Enc(8, {Txt(10, Enc(data->description, {Num(1, u32(c))}))}));
  Flush();
}

void CItemNameBuilder::ThreeWay(const ItemCoded& x, u32 value, u32 textId) {
  const u32 type = m_in->type;
  u32 times = 0;
  if (type == 4 || type == 13 || type == 16)
    times = 1;
  else if (type == 7)
    times = 3;
  else if (type == 19)
    times = 2;
  if (times) {
    Frag(1, 2, Enc(textId, {Txt(10, x), Num(1, times * value)}));
    Flush();
    return;
  }
  const u32 entries[3][2] = {{3, 51815}, {2, 51816}, {1, 51817}};
  for (const auto& e : entries) {
    Frag(1, 2, Enc(textId, {Txt(10, x), Num(1, e[0] * value)}));
    Trail(T(e[1]));
    Flush();
  }
}

void CItemNameBuilder::SetPrefix(const ItemCoded& text) {
  if (m_prefix.empty() && (m_in->itemFlags & 0x10000010) != 0x10)
    m_prefix = text;
}

void CItemNameBuilder::SetSuffix(const ItemCoded& text) {
  if (m_suffix.empty() && (m_in->itemFlags & 0x10000010) != 0x10)
    m_suffix = text;
}

bool CItemNameBuilder::LaterWord(u32 index, u32 modifier, u32* found) const {
  for (u32 i = index + 1; i < m_in->codeCount; ++i) {
    const u32 w = m_in->codes[i];
    if (w < ITEM_CODE_TERMINATOR && ItemCodeModifier(w) == modifier) {
      if (found)
        *found = w;
      return true;
    }
  }
  return false;
}

void CItemNameBuilder::Header() {
  const ItemNameInput& in = *m_in;
  if ((in.nameFlags & ITEM_NAME_PRICE) && in.price)
    m_state |= STATE_PRICE;
  if (in.nameFlags & ITEM_NAME_TYPE_LINE)
    m_state |= STATE_TYPE_LINE;
  if (in.itemFlags & 0x800000) {
    Frag(1, 2, T(2453));
    Flush();
  }
  if ((in.itemFlags & 0x8000000) && !(in.itemFlags & 0x4000000)) {
    Frag(2, 2, T(55327));
    Flush();
  }
  if ((in.itemFlags & 0x2) && in.type && (in.itemFlags & 0x4000)) {
    Frag(2, 1, T(70534));
    Flush();
  }
  if (in.type == 17)
    m_state |= STATE_NO_CODES;
  if (in.nameFlags & ITEM_NAME_TYPE_HEADER) {
    u32 text = TEXTSTRS;
    switch (in.type) {
      case 0:
      case 17: text = 2461; break;
      case 8: text = 2454; break;
      case 11:
        if (!(in.itemFlags & (0x20000 | 0x100)))
          text = (in.itemFlags & 0x20) ? 2458 : 2457;
        break;
      case 21: text = 2460; break;
      default: break;
    }
    if (text != TEXTSTRS)
      Frag(0, 1, T(text));
  }
  Flush();
  if ((in.itemFlags & 0x200000) && in.type != 5) {
    Frag(2, 0, T(in.type == 32 ? 2451 : 2452));
    Flush();
  }
  for (u32 i = 0; i < in.codeCount; ++i) {
    const u32 w = in.codes[i];
    if (w < ITEM_CODE_TERMINATOR && ItemCodeModifier(w) == 633) {
      m_attribLevel = ItemCodeB(w);
      m_attribRestrict = ItemCodeA(w);
    }
  }
}

void CItemNameBuilder::MaterialWord(u32 word) {
  const u32 index = (word >> 1) & 0xFFFF;
  const u32 text = index < ITEM_WORDS ? ConstItemGetAttribute(index) : TEXTSTRS;
  if (word & (1u << 17)) {
    if (!(m_state & STATE_MATERIAL)) {
      m_material = text;
      if (m_in->type != 8 && text != TEXTSTRS) {
        Frag(1, 2, Enc(56261, {Txt(10, T(text))}));
        Flush();
      }
    }
    m_state |= STATE_MATERIAL;
  } else if (word & 1) {
    if (!(m_state & STATE_SUFFIX) && text != TEXTSTRS)
      SetSuffix(T(text));
    m_state |= STATE_SUFFIX;
  } else {
    if (!(m_state & STATE_PREFIX) && text != TEXTSTRS)
      SetPrefix(T(text));
    m_state |= STATE_PREFIX;
  }
}

void CItemNameBuilder::Group(u32 first, u32 last) {
  m_groupFirst = first;
  u32 mark = 0;
  for (u32 i = first; i <= last; ++i) {
    const u32 w = m_in->codes[i];
    if (w >= ITEM_CODE_TERMINATOR || (w & (1u << 18)))
      continue;
    const u32 modifier = ItemCodeModifier(w);
    if (modifier == 7 || modifier == 595) {
      if (m_state & STATE_SKIP_MATERIAL) {
        ++i;  // the word after it goes too; the pair clears the mark
        mark = 0;
        continue;
      }
      MaterialWord(w);
      mark |= (w & (1u << 17)) ? MARK_MATERIAL : (w & 1) ? MARK_SUFFIX : MARK_PREFIX;
      continue;
    }
    Word(i, mark);
    mark = 0;
  }
  Flush();
}

void CItemNameBuilder::Word(u32 index, u32 mark) {
  const u32 w = m_in->codes[index];
  const u32 a = ItemCodeA(w);
  const u32 b = ItemCodeB(w);
  const u32 c = ItemCodeC(w);
  const u32 type = m_in->type;
  auto attribute = [](u32 id) { return T(AttribName(id)); };
  auto bonusName = [&](u32 attr, u32 bonus) {
    ItemCoded name = attribute(attr);
    if (bonus >= 1 && bonus <= 3)
      name = Enc(2443, {Txt(10, name), Txt(11, T(s_bonusWord[bonus - 1]))});
    return name;
  };
  auto as528 = [&] { Frag(1, 2, Enc(2436, {Txt(10, T(2372)), Num(1, b)})); };
  auto slayingSuffix = [&] {
    if ((mark & MARK_SUFFIX) && index >= m_groupFirst + 2 &&
        ItemCodeModifier(m_in->codes[index - 2]) == 8 && m_stored < CHAR_KINDS)
      SetSuffix(T(ConstCharGetKindSlaying(m_stored)));
  };
  auto listLines = [&](std::initializer_list<u32> values, auto trailer) {
    for (u32 x : values) {
      Frag(1, 2, Enc(2436, {Txt(10, T(2372)), Num(1, a)}));
      Trail(trailer(x));
      Flush();
    }
  };
  switch (ItemCodeModifier(w)) {
    case 1:
    case 14:
      if (a >= CHAR_ATTRIBS) {
        LogPrintfAnsi(2, "Item name: attribute %u out of range, no line", a);
        break;
      }
      Trail(Enc(ItemCodeModifier(w) == 1 ? 2473 : 2483, {Txt(10, attribute(a)), Num(1, b)}));
      m_state |= STATE_REQUIREMENT;
      break;
    case 3: Trail(T(2477)); break;
    case 4: Trail(T(2480)); break;
    case 5: Trail(Enc(2476, {Txt(10, T(a > 13 ? 3 : DamageDesc(a)))})); break;
    case 6:
      if (w & 0x80000000u) {
        Trail(Enc(2473, {Txt(10, T(2390)), Num(1, a)}));
        m_state |= STATE_REQUIREMENT;
      } else {
        Frag(2, 0, Enc(2474, {Txt(10, T(2389)), Num(1, a)}));
      }
      break;
    case 8:
      if (a >= CHAR_KINDS) {
        LogPrintfAnsi(2, "Item name: kind %u out of range, no line", a);
        break;
      }
      Trail(Enc(2479, {Txt(10, T(KindName(a)))}));
      m_stored = a;
      break;
    case 9: Trail(T(2484)); break;
    case 10: Trail(T(2496)); break;
    case 11:
    case 20:
      if (TypeClassName(a) != TEXTSTRS) {
        Trail(Enc(ItemCodeModifier(w) == 11 ? 52124 : 52125, {Txt(10, T(TypeClassName(a)))}));
        m_state |= STATE_REQUIREMENT;
      }
      break;
    case 12: Trail(T(2489)); break;
    case 13: Trail(T(2495)); break;
    case 15: Trail(Enc(27726, {Num(1, a)})); break;
    case 16: Trail(Enc(31874, {Num(1, a)})); break;
    case 17: Trail(T(2490)); break;
    case 18: Trail(T(52062)); break;
    case 19: Trail(T(52064)); break;
    case 513:
    case 514:
      Trail(T(ItemCodeModifier(w) == 513 ? 2484 : 2485));
      Frag(1, 2, Enc(2430, {Txt(10, T(2372)), Num(1, b)}));
      break;
    case 515:
    case 516:
      Frag(1, 2, Enc(2431, {Txt(10, T(ItemCodeModifier(w) == 515 ? 2374 : 2375)), Num(1, 100 - a)}));
      break;
    case 517:
    case 518:
      Frag(1, 2, Enc(2431, {Txt(10, T(ItemCodeModifier(w) == 517 ? 2379 : 2380)), Num(1, b)}));
      break;
    case 519:
      Trail(Enc(2439, {Txt(10, T(2376)), Num(1, a)}));
      Frag(1, 2, Enc(2430, {Txt(10, T(56143)), Num(1, b)}));
      break;
    case 520:
    case 521:
    case 522: {
      const u32 t[] = {2487, 2488, 2490};
      Trail(T(t[ItemCodeModifier(w) - 520]));
      Frag(1, 2, Enc(2430, {Txt(10, T(56143)), Num(1, b)}));
      break;
    }
    case 523:
    case 524:
    case 525:
    case 526: {
      const u32 t[] = {2383, 2385, 2386, 2387};
      Frag(1, 2, Enc(2430, {Txt(10, T(t[ItemCodeModifier(w) - 523])), Num(1, b)}));
      break;
    }
    case 527: Signed(1, 2, 2372, SignedA(w)); break;
    case 528: as528(); break;
    case 529:
      Trail(Enc(2476, {Txt(10, T(DamageDesc(a)))}));
      as528();
      break;
    case 530:
    case 531:
      Trail(T(2477));
      as528();
      break;
    case 532:
      if (a < CHAR_KINDS)
        Trail(Enc(2479, {Txt(10, T(KindName(a)))}));
      as528();
      break;
    case 533:
    case 534:
      Trail(T(2480));
      as528();
      break;
    case 535: Trail(T(2484)); as528(); break;
    case 536: Trail(T(2485)); as528(); break;
    case 537: Trail(T(2487)); as528(); break;
    case 540: Trail(T(2488)); as528(); break;
    case 538:
    case 539:
      Trail(Enc(ItemCodeModifier(w) == 538 ? 2492 : 2491, {Txt(10, T(2386)), Num(1, a)}));
      as528();
      break;
    case 541: Frag(1, 2, Enc(2437, {Txt(10, T(2374)), Num(1, a)})); break;
    case 542:
    case 543:
      if (a >= CHAR_ATTRIBS) {
        LogPrintfAnsi(2, "Item name: attribute %u out of range, no line", a);
        break;
      }
      if (mark & MARK_SUFFIX)
        SetSuffix(Enc(8, {Txt(10, bonusName(a, b))}));
      Trail(T(ItemCodeModifier(w) == 542 ? 2482 : 2481));
      Frag(1, 2, Enc(2436, {Txt(10, attribute(a)), Num(1, b)}));
      break;
    case 544:
      Trail(Enc(2439, {Txt(10, T(2376)), Num(1, a)}));
      Frag(1, 2, Enc(2432, {Txt(10, T(2375))}));
      break;
    case 545:
      if (b >= CHAR_ATTRIBS)
        break;
      Trail(Enc(2439, {Txt(10, T(2376)), Num(1, a)}));
      Frag(1, 2, Enc(2433, {Txt(10, T(2375)), Txt(11, attribute(b))}));
      break;
    case 546:
      slayingSuffix();
      Signed(1, 2, 2382, SignedA(w));
      break;
    case 547: Frag(1, 2, Enc(2437, {Txt(10, T(2380)), Num(1, b)})); break;
    case 548:
      slayingSuffix();
      Signed(1, 2, 2382, SignedA(w), true);
      break;
    case 549:
    case 550:
    case 553:
    case 554: {
      const u32 m = ItemCodeModifier(w);
      Trail(T(m == 549 ? 2478 : m == 550 ? 2487 : m == 553 ? 2488 : 2490));
      Frag(1, 2, Enc(2437, {Txt(10, T(2380)), Num(1, b)}));
      break;
    }
    case 551:
    case 552:
      Trail(Enc(ItemCodeModifier(w) == 551 ? 2492 : 2491, {Txt(10, T(2386)), Num(1, a)}));
      Frag(1, 2, Enc(2437, {Txt(10, T(2380)), Num(1, b)}));
      break;
    case 555: Frag(1, 2, Enc(2466, {Num(1, b)})); break;
    case 556:
      if (!LaterWord(index, 556))
        Signed(0, 1, 2071, SignedA(w));
      break;
    case 557: Frag(1, 2, Enc(2436, {Txt(10, T(2383)), Num(1, b)})); break;
    case 558: Signed(1, 2, 2072, SignedA(w)); break;
    case 559:
    case 562:
      Trail(T(ItemCodeModifier(w) == 559 ? 2487 : 2488));
      Frag(1, 2, Enc(2436, {Txt(10, T(2383)), Num(1, b)}));
      break;
    case 560:
    case 561:
      Trail(Enc(ItemCodeModifier(w) == 560 ? 2492 : 2491, {Txt(10, T(2386)), Num(1, a)}));
      Frag(1, 2, Enc(2436, {Txt(10, T(2383)), Num(1, b)}));
      break;
    case 563: Signed(1, 2, 2069, SignedA(w)); break;
    case 564: Frag(1, 2, Enc(2436, {Txt(10, T(2386)), Num(1, a)})); break;
    case 565: Signed(1, 2, 2070, SignedA(w)); break;
    case 566:
    case 567:
    case 568: {
      const u32 t[] = {2487, 2488, 2490};
      Trail(T(t[ItemCodeModifier(w) - 566]));
      Frag(1, 2, Enc(2436, {Txt(10, T(2386)), Num(1, a)}));
      break;
    }
    case 569:
      if (b >= CHAR_ATTRIBS)
        break;
      Trail(Enc(2439, {Txt(10, T(2376)), Num(1, a)}));
      Frag(1, 2, Enc(2433, {Txt(10, T(2392)), Txt(11, attribute(b))}));
      break;
    case 570:
      Trail(Enc(2439, {Txt(10, T(2376)), Num(1, a)}));
      if (b == 1)
        Frag(0, 1, Enc(2432, {Txt(10, T(2392))}));
      else
        Frag(1, 2, Enc(2432, {Txt(10, T(2392))}));
      break;
    case 571:
      Trail(Enc(2439, {Txt(10, T(2376)), Num(1, b)}));
      Frag(1, 2, T(2465));
      break;
    case 572:
      if (!LaterWord(index, 572))
        Frag(0, 1, Enc(2438, {Txt(10, T(2372)), Num(1, a)}));
      break;
    case 573: {
      const u32 level = m_in->level;
      if (level) {
        const s32 v = s32(b) + s32(level) * (s32(a) - s32(b)) / 20;
        Frag(0, 1, Enc(2438, {Txt(10, T(2372)), Num(1, u32(v))}));
      } else {
        Frag(0, 1, Enc(2440, {Txt(10, T(2372)), Num(1, b), Num(2, a)}));
      }
      Trail(T(51163));
      break;
    }
    case 574: Frag(1, 2, Enc(2437, {Txt(10, T(2373)), Num(1, b)})); break;
    case 575:
      Trail(Enc(2439, {Txt(10, T(2376)), Num(1, a)}));
      Frag(1, 2, Enc(2437, {Txt(10, T(2373)), Num(1, b)}));
      break;
    case 577:
      if (a >= CHAR_ATTRIBS) {
        LogPrintfAnsi(2, "Item name: attribute %u out of range, no line", a);
        break;
      }
      if (mark & MARK_SUFFIX)
        SetSuffix(attribute(a));
      Trail(Enc(2497, {Num(1, b)}));
      Frag(1, 2, Enc(2436, {Txt(10, attribute(a)), Num(1, 1)}));
      break;
    case 578: {
      if (c >= SKILLS || m_storedAttrib >= CHAR_ATTRIBS)
        break;
      const ItemCoded name = T(ConstSkillGetData(c)->name);
      if (mark & MARK_SUFFIX)
        SetSuffix(Enc(8, {Txt(10, name)}));
      Trail(Enc(2494, {Txt(10, name)}));
      Frag(1, 2, Enc(2436, {Txt(10, attribute(m_storedAttrib)), Num(1, m_stored)}));
      break;
    }
    case 579:
      m_stored = b;
      m_storedAttrib = a;
      break;
    case 580: Frag(0, 1, Enc(2464, {Num(1, a)})); break;
    case 581: Frag(1, 0, Enc(2438, {Txt(10, T(2377)), Num(1, c)})); break;
    case 582:
    case 583:
      if (c >= SKILLS)
        break;
      Trail(T(2481));
      Frag(1, 2, Enc(ItemCodeModifier(w) == 582 ? 2468 : 2471,
                     {Txt(10, T(ConstSkillGetData(c)->name))}));
      break;
    case 584:
      if (!LaterWord(index, 584)) {
        DamageLine(b, a, TEXTSTRS, false);
        m_state &= ~STATE_DAMAGE_PREFIX;
      }
      break;
    case 585:
      if (a > 100)
        Frag(1, 1, Enc(2437, {Txt(10, T(2380)), Num(1, a - 100)}));
      break;
    case 587:
      m_damageType = a;
      if (mark & MARK_PREFIX) {
        if (DamageName(a) != TEXTSTRS)
          SetPrefix(T(DamageName(a)));
        m_state |= STATE_DAMAGE_PREFIX;
      }
      if (type == 8)
        Frag(1, 2, Enc(2443, {Txt(10, T(2380)), Txt(11, T(DamageDesc(m_damageType)))}));
      break;
    case 589:
      if (a >= ITEM_COLORS) {
        LogPrintfAnsi(2, "Item name: colour %u out of range, no line", a);
        break;
      }
      if (a) {
        const ItemCoded q = T(ConstItemGetColor(a));
        if (a == 1)
          Frag(0, 1, Enc(2442, {Txt(10, T(2378)), Txt(11, q)}));
        SetSuffix(Enc(8, {Txt(10, q)}));
        m_state |= STATE_COLOR_SUFFIX;
      }
      break;
    case 593: Frag(1, 2, Enc(2438, {Txt(10, T(2384)), Num(1, b)})); break;
    case 594: Frag(1, 2, Enc(2438, {Txt(10, T(2388)), Num(1, a)})); break;
    case 596: Frag(1, 2, Enc(2439, {Txt(10, T(2391)), Num(1, b)})); break;
    case 600:
      if (LaterWord(index, 601))
        m_stored = c;
      else
        SkillLine(c, 1, mark);
      break;
    case 601: SkillLine(m_stored, c + 1, mark); break;
    case 602:
      Trail(Enc(2439, {Txt(10, T(2376)), Num(1, b)}));
      Frag(1, 2, T(2467));
      break;
    case 603: {
      if (a >= 46)
        break;
      const u32 t = ItemTypeGetNameText(a);
      if (t == TEXTSTRS)
        break;
      if (type == 8 && (m_in->itemFlags & 0x4000000))
        Frag(2, 0, Enc(37404, {Txt(10, Enc(56363, {Txt(10, T(t))}))}));
      else
        Frag(2, 0, Enc(37404, {Txt(10, T(t))}));
      break;
    }
    case 606:
      if ((m_state & STATE_TYPE_LINE) && TableW(a + 3) != TEXTSTRS)
        Frag(2, 0, T(TableW(a + 3)));
      break;
    case 607: Frag(1, 2, T(2470)); break;
    case 608: Frag(1, 2, T(2469)); break;
    case 609:
      if (type == 5 && TableW(a + 13) != TEXTSTRS)
        Frag(2, 0, Enc(69415, {Txt(10, T(TableW(a + 13)))}));
      break;
    case 610: Frag(1, 1, T(2505)); break;
    case 611:
      if (TableW(a) != TEXTSTRS)
        Frag(2, 0, T(TableW(a)));
      break;
    case 613: Signed(1, 2, 2071, SignedA(w)); break;
    case 615:
      if (TableW(b + 2) != TEXTSTRS)
        Frag(2, 1, Enc(TableW(b + 2), {Num(1, a)}));
      break;
    case 619: Signed(1, 2, 56143, SignedA(w)); break;
    case 620: ThreeWay(T(2383), b, 2436); break;
    case 621: ThreeWay(T(2386), a, 2436); break;
    case 622:
    case 626: {
      const u32 t = ItemCodeModifier(w) == 622 ? 27726 : 52063;
      listLines({1, 3, 5}, [&](u32 x) { return Enc(t, {Num(1, x)}); });
      break;
    }
    case 623: listLines({1, 2, 3}, [&](u32 x) { return Enc(31874, {Num(1, x)}); }); break;
    case 624:
      for (u32 t : {2094u, 2096u, 2100u, 2102u}) {
        Frag(1, 2, Enc(2436, {Txt(10, T(2372)), Num(1, a)}));
        Trail(Enc(2473, {Txt(10, T(t)), Num(1, b)}));
        Flush();
      }
      break;
    case 625:
      if (TypeClassName(b) != TEXTSTRS) {
        const ItemCoded name = T(TypeClassName(b));
        listLines({1, 2, 3, 4}, [&](u32 x) { return Enc(52126, {Txt(10, name), Num(1, x)}); });
      }
      break;
    case 627:
      listLines({80, 60, 40, 20},
                [&](u32 x) { return Enc(2491, {Txt(10, T(2386)), Num(1, x)}); });
      break;
    case 628:
      Trail(T(53730));
      Frag(1, 2, Enc(2436, {Txt(10, T(2372)), Num(1, a)}));
      break;
    case 629:
    case 646:
      if (DamageDesc(b) != TEXTSTRS)
        ThreeWay(T(DamageDesc(b)), a, 53729);
      break;
    case 631:
      if (b != 9 && a != 9 && Condition(a) != TEXTSTRS && Condition(b) != TEXTSTRS) {
        Trail(T(2482));
        Frag(1, 2, Enc(2471, {Txt(10, T(Condition(b)))}));
        Flush();
        Trail(T(2482));
        Frag(1, 2, Enc(2471, {Txt(10, T(Condition(a)))}));
      }
      break;
    case 632:
      if (c < ITEM_WORDS)
        Frag(2, 0, T(ConstItemGetDescription(c)));
      break;
    case 634: {
      static const std::vector<u32> lists[6] = {
          {2104, 2078, 2092, 2098, 2146}, {2078, 2080, 2082, 2084}, {2092, 2086, 2090, 2088},
          {2098, 2094, 2096, 2100, 2102}, {2104, 2106, 2110, 2108}, {2144, 2148, 2150, 2146}};
      if (m_attribRestrict >= 45 && m_attribRestrict <= 50) {
        for (u32 t : lists[m_attribRestrict - 45])
          DamageLine(b, a, t, true);
      } else if (m_attribRestrict < CHAR_ATTRIBS) {
        DamageLine(b, a, ConstAttribGetName(m_attribRestrict), true);
      } else {
        DamageLine(b, a, TEXTSTRS, true);
      }
      m_state &= ~STATE_DAMAGE_PREFIX;
      break;
    }
    case 635:
      Frag(0, 1, Enc(2438, {Txt(10, T(2372)), Num(1, a)}));
      Requirement();
      break;
    case 636:
      if (m_attribRestrict == 45) {
        for (u32 t : {2104u, 2078u, 2092u, 2098u, 2146u}) {
          Signed(0, 1, 2071, SignedA(w));
          Trail(Enc(2473, {Txt(10, T(t)), Num(1, m_attribLevel)}));
          m_state |= STATE_REQUIREMENT;
          Flush();
        }
      } else {
        Signed(0, 1, 2071, SignedA(w));
        Requirement();
      }
      break;
    case 637:
      Signed(0, 1, 2069, SignedA(w));
      Requirement();
      break;
    case 638: SkillLine(w & 0xFFFF, (c >> 16) + 1, mark); break;
    case 639: Frag(1, 2, Enc(2430, {Txt(10, T(56143)), Num(1, a)})); break;
    case 640:
    case 642: {
      const u32 t = ItemCodeModifier(w) == 640 ? 2375 : 2392;
      Trail(Enc(2439, {Txt(10, T(2376)), Num(1, a)}));
      if (m_attribRestrict >= CHAR_ATTRIBS)
        Frag(1, 2, Enc(56260, {Txt(10, T(t))}));
      else
        Frag(1, 2, Enc(2433, {Txt(10, T(t)), Txt(11, attribute(m_attribRestrict))}));
      break;
    }
    case 641:
      Signed(1, 2, 2372, SignedA(w));
      Requirement();
      break;
    case 643:
      Trail(Enc(2439, {Txt(10, T(2376)), Num(1, a)}));
      Frag(1, 2,
           Enc(2436, {Txt(10, m_attribRestrict >= CHAR_ATTRIBS ? T(56454) : attribute(m_attribRestrict)),
                      Num(1, 1)}));
      break;
    case 644: {
      u32 later = 0;
      u32 text = 56454;
      if (LaterWord(index, 542, &later) && ItemCodeA(later) < CHAR_ATTRIBS)
        text = ConstAttribGetName(ItemCodeA(later));
      Trail(T(2481));
      Frag(1, 2, Enc(2436, {Txt(10, T(text)), Num(1, b)}));
      break;
    }
    case 645:
      if (a != 9 && Condition(a) != TEXTSTRS) {
        Trail(T(2481));
        Frag(1, 2, Enc(2471, {Txt(10, T(Condition(a)))}));
      }
      break;
    case 649: {
      const s32 v = (c & (1u << 17)) ? s32(c) - 262144 : s32(c);
      Signed(1, 2, 2069, v);
      break;
    }
    default: break;
  }
}

ItemCoded CItemNameBuilder::Name(u32 count) const {
  const ItemCoded& base = *m_in->baseName;
  if (m_in->type == 8 && m_material != TEXTSTRS)
    return Enc(56261, {Txt(10, T(m_material))});
  const u32 x = (m_state & STATE_COLOR_SUFFIX) ? 1 : 0;
  const bool p = !m_prefix.empty();
  const bool s = !m_suffix.empty();
  ItemCoded name;
  if (count > 1 || (m_state & STATE_QUANTITY_FORM)) {
    if (p && s)
      name = Enc(2359 + x, {Num(1, count), Txt(10, base), Txt(11, m_prefix), Txt(12, m_suffix)});
    else if (p)
      name = Enc(2358, {Num(1, count), Txt(10, base), Txt(11, m_prefix)});
    else if (s)
      name = Enc(2361 + x, {Num(1, count), Txt(10, base), Txt(11, m_suffix)});
    else
      name = Enc(2357, {Num(1, count), Txt(10, base)});
  } else {
    if (p && s)
      name = Enc(2353 + x, {Txt(10, base), Txt(11, m_prefix), Txt(12, m_suffix)});
    else if (p)
      name = Enc(2352, {Txt(10, base), Txt(11, m_prefix)});
    else if (s)
      name = Enc(2355 + x, {Txt(10, base), Txt(11, m_suffix)});
    else
      name = base;
  }
  if (m_state & STATE_COLORED) {
    const u32 flags = m_in->itemFlags;
    u32 wrap = 2365;
    if (flags & 0x10)
      wrap = (flags & 0x10000000) ? 65820 : 2371;
    else if (flags & 0x20000)
      wrap = 2368;
    else if (flags & 0x400000)
      wrap = 2370;
    else if (m_state & STATE_COLOR2_FLUSHED)
      wrap = 2367;
    name = Enc(wrap, {Txt(10, name)});
  }
  if (m_state & STATE_PRICE)
    Cat(&name, T(71729));
  return name;
}

bool CItemNameBuilder::Build(const ItemNameInput& in, ItemCoded* name, ItemCoded* single,
                             ItemCoded* description) {
  if (name)
    name->clear();
  if (single)
    single->clear();
  if (description)
    description->clear();
  if (!in.baseName || in.baseName->empty()) {
    LogPrintfAnsi(2, "Item name: no base name");
    return false;
  }
  Reset(in);
  Header();
  if (!(m_state & STATE_NO_CODES) && in.codes) {
    u32 first = 0;
    for (u32 i = 0; i < in.codeCount; ++i) {
      if ((in.codes[i] & (1u << 19)) || i + 1 == in.codeCount) {
        Group(first, i);
        first = i + 1;
      }
    }
  }
  if ((in.nameFlags & ITEM_NAME_VALUE_LINE) && in.value && in.type != 20 && in.type != 3 &&
      (in.itemFlags & 1)) {
    const u64 total = u64(in.quantity) * in.value;
    Frag(2, 0, Enc(2442, {Txt(10, T(2393)),
                          Txt(11, ItemNameFormatGold(total > 0xFFFFFFFFu ? 0xFFFFFFFFu : u32(total), 1))}));
    Flush();
  }
  if (m_state & STATE_PRICE) {
    Frag(2, 8, Enc(2442, {Txt(10, T(71728)), Txt(11, ItemNameFormatGold(in.price, 1))}));
    Flush();
  }
  if (m_state & STATE_TYPE_LINE) {
    u32 t = TEXTSTRS;
    switch (in.type) {
      case 0:
      case 17: t = 2462; break;
      case 8: t = 2455; break;
      case 10: t = 2456; break;
      case 14: t = 2459; break;
      case 31: t = 2463; break;
      case 33: t = 771; break;
      case 34: t = 770; break;
      default: break;
    }
    if (t != TEXTSTRS)
      Frag(2, 0, T(t));
    Flush();
  }
  if (name)
    *name = Name(in.type == 20 ? in.value : in.quantity);
  if (single)
    *single = Name(1);
  if (description) {
    for (const ItemCoded& line : m_lines) {
      if (line.empty())
        continue;
      if (!description->empty())
        Join(description);
      Cat(description, line);
    }
  }
  return true;
}
