// Skill and equipment template codes: the one text form of a character
// build (two professions, attributes, eight skills) and of an equipment set
// (up to seven PvP items with upgrades and colours), over the Base64
// alphabet with the bits of each character least significant first.
// Decoding checks everything and never fails loudly: a text that is not a
// valid code of the asked type gives false, error 0 and a zeroed record.
// Only ASCII characters of the alphabet are read; the first other
// character ends the code. No state; any thread.
#pragma once

#include <string>

#include "base/rtl/types.h"

// Error values of the decoders and the template store.
constexpr u32 ACCOUNT_TEMPLATE_OK = 3;
constexpr u32 ACCOUNT_TEMPLATE_INVALID = 0;
constexpr u32 ACCOUNT_TEMPLATE_EMPTY_NAME = 1;
constexpr u32 ACCOUNT_TEMPLATE_FILE_ERROR = 2;

// Code types.
constexpr u32 ACCOUNT_TEMPLATE_SKILL = 0;
constexpr u32 ACCOUNT_TEMPLATE_EQUIP = 1;
constexpr u32 ACCOUNT_TEMPLATE_NONE = 2;

struct AccountTemplateDataSkill {
  u32 profPrimary;
  u32 profSecondary;
  u32 attribCount;
  u32 attrib[12];
  u32 attribValue[12];
  u32 skill[8];
};
static_assert(sizeof(AccountTemplateDataSkill) == 35 * 4);

struct AccountTemplateEquipItem {
  u32 equipSlot;
  u32 pvpItemIndex;
  u32 unlockCount;
  u32 unlockId[3];
  u32 colour;
};
struct AccountTemplateDataEquip {
  u32 itemCount;
  AccountTemplateEquipItem items[7];
};
static_assert(sizeof(AccountTemplateDataEquip) == 50 * 4);

void AccountTemplateEncodeSkillCode(const AccountTemplateDataSkill& data, std::u16string* code);
bool AccountTemplateDecodeSkillCode(const char16_t* code, AccountTemplateDataSkill* data,
                                    u32* error);
void AccountTemplateEncodeEquipCode(const AccountTemplateDataEquip& data, std::u16string* code);
bool AccountTemplateDecodeEquipCode(const char16_t* code, AccountTemplateDataEquip* data,
                                    u32* error);
u32 AccountTemplateGetCodeType(const char16_t* code);
// The type of a template code a player wrote (ACCOUNT_TEMPLATE_SKILL or
// _EQUIP), ACCOUNT_TEMPLATE_NONE or above when it is no code.
u32 AccountCliTemplateFindByCode(const char16_t* code);
void AccountCliTemplateNormalizeSkill(AccountTemplateDataSkill* data);
bool AccountCliTemplateUsesSecondary(const AccountTemplateDataSkill& data);
