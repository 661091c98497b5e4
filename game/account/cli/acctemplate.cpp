#include "game/account/cli/acctemplate.h"

#include <cstring>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "game/const/const.h"

namespace {

constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr u32 TYPE_SKILL = 14;
constexpr u32 TYPE_EQUIP = 15;

u32 HighBitPos(u32 x) {
  u32 h = 0;
  for (x = x ? x : 1; x >>= 1;)
    ++h;
  return h;
}

// Bits least significant first, into bytes from bit 0 upwards.
struct BitWriter {
  std::vector<u8> bytes;
  u32 bits = 0;
  void Write(u32 count, u32 value) {
    ASSERTMSG(count == 32 || !(value >> count), "!(value & ~MathBitMaskCreate(bitCount))");
    for (u32 i = 0; i < count; ++i, ++bits) {
      if (bits % 8 == 0)
        bytes.push_back(0);
      if ((value >> i) & 1)
        bytes.back() |= u8(1u << (bits % 8));
    }
  }
};

struct BitReader {
  const std::vector<u8>* bytes;
  u32 at = 0;
  bool overrun = false;
  u32 Read(u32 count) {
    u32 value = 0;
    for (u32 i = 0; i < count; ++i, ++at) {
      if (at / 8 >= bytes->size()) {
        overrun = true;
        continue;
      }
      if (((*bytes)[at / 8] >> (at % 8)) & 1)
        value |= 1u << i;
    }
    return value;
  }
  bool Done() const { return at >= bytes->size() * 8; }
};

int Value(char16_t c) {
  if (c >= 0x80)
    return -1;  // ASCII only: any other character ends the code
  const char* p = c ? std::strchr(ALPHABET, char(c)) : nullptr;
  return p ? int(p - ALPHABET) : -1;
}

std::vector<u8> TextToBits(const char16_t* text) {
  BitWriter w;
  for (const char16_t* c = text; c && *c; ++c) {
    const int v = Value(*c);
    if (v < 0)
      break;
    w.Write(6, u32(v));
  }
  return w.bytes;
}

std::u16string BitsToText(const std::vector<u8>& bytes) {
  BitReader r{&bytes};
  std::u16string out;
  while (!r.Done())
    out.push_back(char16_t(ALPHABET[r.Read(6)]));
  return out;
}

void WriteSkill(BitWriter* w, const AccountTemplateDataSkill& d) {
  ASSERTMSG(d.profPrimary < CHAR_PROFESSIONS, "data.profPrimary < CHAR_PROFESSIONS");
  ASSERTMSG(d.profSecondary < CHAR_PROFESSIONS, "data.profSecondary < CHAR_PROFESSIONS");
  ASSERTMSG(d.attribCount < 12, "data.attribCount < arrsize(data.attrib)");
  w->Write(4, TYPE_SKILL);
  w->Write(4, 0);
  const u32 m = d.profPrimary > d.profSecondary ? d.profPrimary : d.profSecondary;
  const u32 h = HighBitPos(m ? m : 1);
  const u32 profCode = h + 1 >= 5 ? (h - 2) / 2 : 0;
  ASSERTMSG(profCode < 4, "bitCountEncoding < 4");
  w->Write(2, profCode);
  w->Write(4 + 2 * profCode, d.profPrimary);
  w->Write(4 + 2 * profCode, d.profSecondary);
  const u32 count = d.attribCount < 12 ? d.attribCount : 11;
  w->Write(4, count);
  u32 f = 1;
  for (u32 i = 0; i < count; ++i)
    f = d.attrib[i] > f ? d.attrib[i] : f;
  const u32 ha = HighBitPos(f);
  const u32 attribCode = ha >= 4 ? ha - 3 : 0;
  w->Write(4, attribCode);
  for (u32 i = 0; i < count; ++i) {
    ASSERTMSG(d.attrib[i] < CHAR_ATTRIBS, "data.attrib[index] < CHAR_ATTRIBS");
    ASSERTMSG(d.attribValue[i] <= 12, "data.attribValue[index] <= 12");
    w->Write(4 + attribCode, d.attrib[i]);
    w->Write(4, d.attribValue[i] & 15);
  }
  u32 g = 1;
  for (u32 s : d.skill)
    g = s > g ? s : g;
  const u32 hs = HighBitPos(g);
  const u32 skillCode = hs >= 8 ? hs - 7 : 0;
  ASSERTMSG(skillCode < 16, "bitCountEncoding < 16");
  w->Write(4, skillCode);
  for (u32 s : d.skill) {
    ASSERTMSG(s < SKILLS, "data.skill[index] < SKILLS");
    w->Write(8 + skillCode, s);
  }
}

// The body after the header; true when valid.
bool ReadSkillBody(BitReader* r, AccountTemplateDataSkill* d) {
  *d = AccountTemplateDataSkill{};
  const u32 w = r->Read(2);
  d->profPrimary = r->Read(4 + 2 * w);
  d->profSecondary = r->Read(4 + 2 * w);
  d->attribCount = r->Read(4);
  const u32 a = r->Read(4);
  bool valid = d->profPrimary && d->profPrimary < CHAR_PROFESSIONS &&
               d->profSecondary < CHAR_PROFESSIONS && d->attribCount < 12;
  const u32 pairs = d->attribCount < 12 ? d->attribCount : 12;
  for (u32 i = 0; i < pairs; ++i) {
    d->attrib[i] = r->Read(4 + a);
    d->attribValue[i] = r->Read(4);
    if (d->attribValue[i] > 12 || d->attrib[i] >= CHAR_ATTRIBS) {
      valid = false;
      continue;
    }
    if (valid) {
      const u32 prof = ConstAttribGetProfession(d->attrib[i]);
      if (prof == 11 || (prof != d->profPrimary && prof != d->profSecondary))
        valid = false;
      if (ConstAttribGetFlags(d->attrib[i]) == 1 && prof != d->profPrimary)
        valid = false;
    }
  }
  const u32 s = r->Read(4);
  for (u32& skill : d->skill) {
    skill = r->Read(8 + s);
    if (!skill)
      continue;
    if (skill >= SKILLS) {
      valid = false;
      continue;
    }
    const ConstSkillData* data = ConstSkillGetData(skill);
    if (data->playerSkill != 1 ||
        (data->profession && data->profession != d->profPrimary &&
         data->profession != d->profSecondary))
      valid = false;
  }
  return valid && !r->overrun;
}

void WriteEquip(BitWriter* w, const AccountTemplateDataEquip& d) {
  w->Write(4, TYPE_EQUIP);
  w->Write(4, 0);
  const u32 pvpBits = HighBitPos(ITEM_PVP_ITEM_COUNT + 1) + 1;
  const u32 unlockBits = HighBitPos(ITEM_PVP_UNLOCKS + 1) + 1;
  ASSERTMSG(pvpBits < 16, "bitCountPvpItemIndex < 16");
  ASSERTMSG(unlockBits < 16, "bitCountUnlockId < 16");
  w->Write(4, pvpBits);
  w->Write(4, unlockBits);
  const u32 count = d.itemCount < 7 ? d.itemCount : 7;
  w->Write(3, count);
  for (u32 i = 0; i < count; ++i) {
    const AccountTemplateEquipItem& e = d.items[i];
    w->Write(3, e.equipSlot);
    w->Write(pvpBits, e.pvpItemIndex);
    w->Write(2, e.unlockCount);
    w->Write(4, e.colour);
    for (u32 u = 0; u < e.unlockCount && u < 3; ++u)
      w->Write(unlockBits, e.unlockId[u]);
  }
}

bool ReadEquipBody(BitReader* r, AccountTemplateDataEquip* d) {
  *d = AccountTemplateDataEquip{};
  const u32 pvpBits = r->Read(4);
  const u32 unlockBits = r->Read(4);
  d->itemCount = r->Read(3);
  bool valid = d->itemCount <= 7;
  for (u32 i = 0; i < d->itemCount && i < 7; ++i) {
    AccountTemplateEquipItem& e = d->items[i];
    e.equipSlot = r->Read(3);
    e.pvpItemIndex = r->Read(pvpBits);
    e.unlockCount = r->Read(2);
    e.colour = r->Read(4);
    for (u32 u = 0; u < e.unlockCount && u < 3; ++u) {
      e.unlockId[u] = r->Read(unlockBits);
      if (e.unlockId[u] >= ITEM_PVP_UNLOCKS)
        valid = false;
    }
    if (e.pvpItemIndex >= ITEM_PVP_ITEM_COUNT || e.equipSlot >= 9 || e.unlockCount > 3 ||
        e.colour >= 14 || e.colour == 1)
      valid = false;
  }
  return valid && !r->overrun;
}

}  // namespace

void AccountTemplateEncodeSkillCode(const AccountTemplateDataSkill& data, std::u16string* code) {
  BitWriter w;
  WriteSkill(&w, data);
  *code = BitsToText(w.bytes);
}

bool AccountTemplateDecodeSkillCode(const char16_t* code, AccountTemplateDataSkill* data,
                                    u32* error) {
  if (error)
    *error = ACCOUNT_TEMPLATE_OK;
  const std::vector<u8> bits = TextToBits(code);
  BitReader r{&bits};
  const u32 first = r.Read(4);
  bool valid = first != TYPE_EQUIP;
  if (valid && first == TYPE_SKILL)
    valid = r.Read(4) == 0;
  if (valid)
    valid = ReadSkillBody(&r, data);
  if (!valid) {
    *data = AccountTemplateDataSkill{};
    if (error)
      *error = ACCOUNT_TEMPLATE_INVALID;
  }
  return valid;
}

void AccountTemplateEncodeEquipCode(const AccountTemplateDataEquip& data, std::u16string* code) {
  BitWriter w;
  WriteEquip(&w, data);
  *code = BitsToText(w.bytes);
}

bool AccountTemplateDecodeEquipCode(const char16_t* code, AccountTemplateDataEquip* data,
                                    u32* error) {
  if (error)
    *error = ACCOUNT_TEMPLATE_OK;
  const std::vector<u8> bits = TextToBits(code);
  BitReader r{&bits};
  const u32 first = r.Read(4);
  bool valid = first != TYPE_SKILL;
  if (valid && first == TYPE_EQUIP)
    valid = r.Read(4) == 0;
  if (valid)
    valid = ReadEquipBody(&r, data);
  if (!valid) {
    *data = AccountTemplateDataEquip{};
    if (error)
      *error = ACCOUNT_TEMPLATE_INVALID;
  }
  return valid;
}

u32 AccountTemplateGetCodeType(const char16_t* code) {
  const std::vector<u8> bits = TextToBits(code);
  BitReader r{&bits};
  const u32 first = r.Read(4);
  AccountTemplateDataSkill skill;
  AccountTemplateDataEquip equip;
  if (first == TYPE_EQUIP)
    return r.Read(4) == 0 && ReadEquipBody(&r, &equip) ? ACCOUNT_TEMPLATE_EQUIP
                                                       : ACCOUNT_TEMPLATE_NONE;
  if (first == TYPE_SKILL)
    return r.Read(4) == 0 && ReadSkillBody(&r, &skill) ? ACCOUNT_TEMPLATE_SKILL
                                                       : ACCOUNT_TEMPLATE_NONE;
  if (first == 1)
    return ReadEquipBody(&r, &equip) ? ACCOUNT_TEMPLATE_EQUIP : ACCOUNT_TEMPLATE_NONE;
  return ReadSkillBody(&r, &skill) ? ACCOUNT_TEMPLATE_SKILL : ACCOUNT_TEMPLATE_NONE;
}

u32 AccountCliTemplateFindByCode(const char16_t* code) {
  return code && code[0] ? AccountTemplateGetCodeType(code) : ACCOUNT_TEMPLATE_NONE;
}

bool AccountCliTemplateUsesSecondary(const AccountTemplateDataSkill& data) {
  if (!data.profSecondary)
    return false;
  const u32 count = data.attribCount < 12 ? data.attribCount : 12;
  for (u32 i = count; i-- > 0;)
    if (data.attrib[i] < CHAR_ATTRIBS &&
        ConstAttribGetProfession(data.attrib[i]) == data.profSecondary)
      return true;
  for (u32 i = 8; i-- > 0;)
    if (data.skill[i] && data.skill[i] < SKILLS &&
        ConstSkillGetData(data.skill[i])->profession == data.profSecondary)
      return true;
  return false;
}

void AccountCliTemplateNormalizeSkill(AccountTemplateDataSkill* data) {
  if (!AccountCliTemplateUsesSecondary(*data))
    data->profSecondary = 0;
}
