// Name rules: which names a player may type in each name mode, the
// normalisation of typed names, and the check of e-mail addresses used as
// login names. Validators copy the text, write "#" over offending
// characters and report the failed rules as a bit set; they never assert on
// the text itself.
#pragma once

#include "base/rtl/types.h"

enum ENameMode : s32 {
  NAME_MODE_CHS = 0,
  NAME_MODE_CHT = 1,
  NAME_MODE_ENGLISH = 2,
  NAME_MODE_JPN = 3,
  NAME_MODE_KOREAN = 4,
};
constexpr s32 NAME_MODES = 5;

constexpr u32 NAME_RULE_FLAG_MAXIMUM_CHARS = 0x01;
constexpr u32 NAME_RULE_FLAG_MINIMUM_CHARS = 0x02;
constexpr u32 NAME_RULE_FLAG_NATIVE_CHARS = 0x04;
constexpr u32 NAME_RULE_FLAG_TWO_WORDS = 0x08;
constexpr u32 NAME_RULE_FLAG_NO_FOREIGN_CHARS = 0x10;
constexpr u32 NAME_RULE_FLAG_NO_DIGITS = 0x20;
constexpr u32 NAME_RULE_FLAG_NO_SPACES = 0x40;

constexpr u32 NAME_RULE_FLAGS_ENGLISH_FORCE = 0x33;
constexpr u32 NAME_RULE_FLAGS_CHS_FORCE = 0x73;
constexpr u32 NAME_RULE_FLAGS_CHT_FORCE = 0x73;
constexpr u32 NAME_RULE_FLAGS_JPN_FORCE = 0x73;
constexpr u32 NAME_RULE_FLAGS_KOREAN_ANY = 0x13;

// Caller flags of the validators.
constexpr u32 NAME_FLAG_ONE_WORD = 0x1;     // an English name of one word is accepted
constexpr u32 NAME_FLAG_START_OTHER = 0x2;  // the state before the first character is "other"
constexpr u32 NAME_FLAG_SCRIPT_ONCE = 0x4;  // own-script characters count once

// Results of GmNameNormalize and GmNameValidateString.
constexpr int NAME_RESULT_OK = 0;
constexpr int NAME_RESULT_INCOMPLETE = 27;
constexpr int NAME_RESULT_BAD_CHAR = 28;
constexpr int NAME_RESULT_TOO_LONG = 30;

// E-mail check flags.
constexpr u32 NAME_EMAIL_NO_DOMAIN_DOT = 0x2;  // the pattern is "*@*"
constexpr u32 NAME_EMAIL_BACKSLASH = 0x4;      // ";" and "\" allowed, "\" as "@"

const s32* GmNameGetModes(s32 territory, u32* nameModeCount);
const s32* GmNameGetModes2(s32 territory, u32* nameModeCount);
u32 GmNameGetRuleFlags(s32 nameMode);
u32 GmNameRuleMaskKind2(s32 nameMode);
void GmNameGetLengthLimits(s32 nameMode, u32* cchMin, u32* cchMax);
void GmNameGetLengthLimits2(s32 nameMode, u32* cchMin, u32* cchMax);
void GmNameGetTagLimits(s32 nameMode, u32* cchMin, u32* cchMax);

void GmNameValidateKind0(char16_t* dst, const char16_t* src, u32 cchMaxDst, s32 nameMode,
                         u32* failedRuleFlags, u32* vacantEnglishCount);
void GmNameValidateKind1(char16_t* dst, const char16_t* src, u32 cchMaxDst, s32 nameMode,
                         u32* failedRuleFlags, u32* vacantEnglishCount);
void GmNameValidateKind2(char16_t* dst, const char16_t* src, u32 cchMaxDst, s32 nameMode,
                         u32* failedRuleFlags, u32* vacantEnglishCount);

int GmNameNormalize(char16_t* name);
int GmNameValidateString(char16_t* dst, const char16_t* src, u32 cchMaxDst, u32 flags);
bool GmNameCheck(char16_t ch, u32 flags);
