// Skill texts, attribute levels, availability and hot-key use.
#include "game/ui/game/gmskhelpers.h"

#include <cmath>

#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
#include "engine/frame/frame.h"
#include "engine/text/text.h"
#include "game/agentview/avapi.h"
#include "game/agentview/avselect.h"
#include "game/char/charcli.h"
#include "game/const/const.h"
#include "game/const/schema/consttables.h"
#include "game/mission/missioncli.h"
#include "game/pref/pref.h"
#include "game/ui/game/gmchat.h"

// Named after the file: the library's files compile in batches.
namespace gmskhelpers_impl {

constexpr u32 ATTRIBUTE_NONE = CHAR_ATTRIBS;
constexpr u32 TITLE_NONE = TITLES;
constexpr u32 SUBSTITUTE_NONE = SKILLS;
constexpr u32 TYPE_ATTACK = 14;
constexpr u32 TYPE_GLOBAL = 22;
constexpr u32 TYPE_NO_ATTRIBUTE_LINE = 8;
constexpr u32 TYPE_CHAPTER5_PLAIN = 29;
constexpr u32 TITLE_GLOBAL_SPECIAL = 40;
constexpr u32 TEXT_WITHOUT_CATEGORY = 877;
constexpr u32 TEXT_WITH_CATEGORY = 876;
constexpr u32 TEXT_ATTRIBUTE_LINE = 878;
constexpr u32 TEXT_TITLE_LINE = 97702;
constexpr u32 LEVEL_TOP_PLAIN = 12;
constexpr u32 LEVEL_TOP_TITLED = 15;
constexpr u32 TITLE_LEVEL_SCALE = 30;
constexpr u32 TITLE_LEVEL_MAX = 15;
constexpr u32 MISSION_TYPE_LIMITED_ELITES = 1;
constexpr u32 MISSION_ELITE_LEVEL = 20;
constexpr u32 PREF_VALUE_SEALED_DECK = 34;
constexpr u32 KIND_NUM1 = TEXT_PARAM_NUM1;
constexpr u32 KIND_NUM2 = TEXT_PARAM_NUM1 + 1;
constexpr u32 KIND_STR1 = TEXT_PARAM_STR1;
constexpr u32 KIND_CODED1 = TEXT_PARAM_CODED1;
constexpr u32 KIND_CODED2 = TEXT_PARAM_CODED1 + 1;
constexpr u32 KIND_CODED3 = TEXT_PARAM_CODED1 + 2;
constexpr const char16_t* GREEN_OPEN = u"<c=#8fff8f>";
constexpr const char16_t* GREEN_CLOSE = u"</c>";
// None, one quarter, one half, three quarters.
constexpr char16_t FRACTION_WCHAR_LUT[4] = {0, 0x00BC, 0x00BD, 0x00BE};

// The text ids of a category: plain, elite; for types with variants also
// the touch and half-range pairs.
struct TypeTexts {
  u32 type;
  u32 plain, elite;
  u32 touch, touchElite;
  u32 half, halfElite;
};
// 0 marks a variant the type does not have (its plain text stands).
constexpr TypeTexts TYPE_TEXTS[] = {
    {1, 34036, 34036, 0, 0, 0, 0},       {2, 931, 931, 0, 0, 0, 0},
    {3, 956, 957, 0, 0, 0, 0},           {4, 948, 949, 64891, 64889, 64890, 71977},
    {5, 946, 947, 64888, 64886, 64887, 71976}, {7, 936, 937, 64885, 64884, 82819, 82818},
    {8, 940, 941, 0, 0, 0, 0},           {9, 32224, 32225, 0, 0, 0, 0},
    {10, 960, 961, 64895, 64894, 71979, 71978}, {11, 32222, 32223, 0, 0, 0, 0},
    {12, 952, 953, 0, 0, 0, 0},          {13, 52243, 52243, 0, 0, 0, 0},
    {15, 944, 945, 0, 0, 0, 0},          {16, 942, 943, 0, 0, 0, 0},
    {19, 923, 924, 0, 0, 0, 0},          {20, 938, 939, 0, 0, 0, 0},
    {21, 958, 959, 0, 0, 0, 0},          {23, 32219, 32219, 0, 0, 0, 0},
    {24, 32220, 32221, 0, 0, 0, 0},      {25, 954, 955, 0, 0, 0, 0},
    {26, 38863, 39729, 0, 0, 0, 0},      {27, 36382, 36383, 0, 0, 0, 0},
    {28, 18450, 18451, 0, 0, 0, 0},      {29, 51773, 51773, 0, 0, 0, 0},
};

// Attacks by combo state and weapon compatibility: plain, elite, and for
// two of them a variant (half range for compatibility 2, touch for 64).
struct AttackTexts {
  u32 combo, compat;
  u32 plain, elite;
  u32 variantFlag, variant, variantElite;
};
constexpr AttackTexts ATTACK_TEXTS[] = {
    {0, 1, 913, 914, 0, 0, 0},
    {0, 2, 915, 916, GM_SKILLFLAG_HALF_RANGE, 64883, 71973},
    {0, 16, 917, 918, 0, 0, 0},
    {0, 32, 36630, 36631, 0, 0, 0},
    {0, 64, 36632, 36633, GM_SKILLFLAG_TOUCH, 71975, 71974},
    {0, 70, 40705, 40706, 0, 0, 0},
    {0, 128, 921, 922, 0, 0, 0},
    {0, 185, 919, 920, 0, 0, 0},
    {0, 255, 911, 912, 0, 0, 0},
    {1, 8, 927, 928, 0, 0, 0},
    {2, 8, 929, 930, 0, 0, 0},
    {3, 8, 925, 926, 0, 0, 0},
    {1, 185, 919, 920, 0, 0, 0},
    {2, 185, 919, 920, 0, 0, 0},
    {3, 185, 919, 920, 0, 0, 0},
};

std::u16string Coded(const char16_t* words) {
  return words ? std::u16string(words) : std::u16string();
}

std::u16string Encode(u32 text) {
  return Coded(TextEncode(text));
}

// A skill id that indexes the table; anything else is logged once by the
// caller's path and shows nothing.
const ConstSkillData* Skill(u32 skill) {
  if (skill >= SKILLS) {
    LogPrintfAnsi(2, "Skill text: skill %u is past the skill table", skill);
    return nullptr;
  }
  return ConstSkillGetData(skill);
}

bool Elite(u32 flags) {
  return (flags & GM_SKILLFLAG_ELITE) != 0;
}

// The attribute (or title) line under the body.
std::u16string AttributeLine(const ConstSkillData& data) {
  if (data.title == TITLE_NONE) {
    if (data.attribute == ATTRIBUTE_NONE || data.type == TYPE_NO_ATTRIBUTE_LINE)
      return Encode(GM_SK_TEXT_EMPTY);
    const std::u16string name = Encode(ConstAttribGetName(data.attribute));
    return Coded(TextEncodeParams(TEXT_ATTRIBUTE_LINE, KIND_CODED1, name.c_str()));
  }
  const u32* title = ConstTitleGetData(data.title);
  const std::u16string name = Encode(title ? title[1] : GM_SK_TEXT_UNKNOWN);
  return Coded(TextEncodeParams(TEXT_TITLE_LINE, KIND_CODED1, name.c_str()));
}

u32 GlobalTextId(u32 skill, const ConstSkillData& data, u32 flags) {
  if (data.title == TITLE_GLOBAL_SPECIAL)
    return Elite(flags) ? 73527 : 73526;
  if (data.profession == 2)
    return Elite(flags) ? 933 : 932;
  if (data.profession == 8)
    return Elite(flags) ? 935 : 934;
  LogPrintfAnsi(2,
                "There is no string to describe a global skill that is associated with "
                "profession %u and title %u. (skill %u)",
                data.profession, data.title, skill);
  return GM_SK_TEXT_UNKNOWN;
}

// The title a titled skill scales with, as a level 0..15 for the
// controlled character.
u32 TitleLevel(u32 titleId) {
  u32 iterator = 0;
  for (u32 title = CharCliTitleEnum(&iterator); title != CHAR_TITLE_NONE;
       title = CharCliTitleEnum(&iterator)) {
    if (title != titleId)
      continue;
    const CharTitle* record = CharCliTitleGet(title);
    const CharTitleTier* tier = record ? CharCliTitleTierGet(record->tier) : nullptr;
    // The record's last value word is the title's maximum; a title without
    // one has no level to show.
    if (!tier || (tier->flags & CHAR_TIER_UNRANKED) || record->word == 0)
      return 0;
    const u64 level = u64(TITLE_LEVEL_SCALE) * tier->value / record->word;
    return level > TITLE_LEVEL_MAX ? TITLE_LEVEL_MAX : u32(level);
  }
  return 0;
}

bool TargetFits(u32 targetType, u32 agent) {
  return agent && AvValidate(agent) && CharCliSkillTargetIsValid(targetType, agent);
}

// The concise form of preference 50; the full one while the preference
// store is not up (windows drawn outside the game).
u32 Concise() {
  return PrefIsInitialized() ? PrefGetFlag(GM_PREF_SKILL_CONCISE) : 0;
}

}  // namespace gmskhelpers_impl

using namespace gmskhelpers_impl;

std::u16string GmSkFormatValueRange(u32 low, u32 high, s32 value0, s32 value15) {
  const s32 a = ConstSkillScaleValue(low, value0, value15);
  const s32 b = ConstSkillScaleValue(high, value0, value15);
  const bool scales = value0 != value15;
  TextBuffer buffer;
  if (scales)
    TextEncodeToBufferParams(&buffer, GM_SK_TEXT_LITERAL, KIND_STR1, GREEN_OPEN);
  if (a == b)
    TextAppendToBufferParams(&buffer, GM_SK_TEXT_NUMBER, KIND_NUM1, u32(b));
  else
    TextAppendToBufferParams(&buffer, GM_SK_TEXT_RANGE, KIND_NUM1, u32(a), KIND_NUM2, u32(b));
  if (scales)
    TextAppendToBufferParams(&buffer, GM_SK_TEXT_LITERAL, KIND_STR1, GREEN_CLOSE);
  return Coded(buffer.Ptr());
}

std::u16string GmSkillDescriptionText(u32 skill, u32 low, u32 high, u32 concise) {
  const ConstSkillData* data = Skill(skill);
  if (!data)
    return Encode(GM_SK_TEXT_EMPTY);
  const std::u16string a = GmSkFormatValueRange(low, high, data->valueA[0], data->valueA[1]);
  const std::u16string b = GmSkFormatValueRange(low, high, data->valueB[0], data->valueB[1]);
  const std::u16string c = GmSkFormatValueRange(low, high, data->valueC[0], data->valueC[1]);
  const std::u16string line = AttributeLine(*data);
  const std::u16string body =
      Coded(TextEncodeParams(concise ? data->concise : data->description, KIND_CODED1, a.c_str(),
                             KIND_CODED2, b.c_str(), KIND_CODED3, c.c_str()));
  const u32 category = GmSkGetCategoryTextId(skill, 0);
  if (category == GM_SK_TEXT_EMPTY)
    return Coded(TextEncodeParams(TEXT_WITHOUT_CATEGORY, KIND_CODED1, body.c_str(), KIND_CODED2,
                                  line.c_str()));
  const std::u16string categoryText = Encode(category);
  return Coded(TextEncodeParams(TEXT_WITH_CATEGORY, KIND_CODED1, categoryText.c_str(), KIND_CODED2,
                                body.c_str(), KIND_CODED3, line.c_str()));
}

std::u16string GmSkGetDescriptionText(u32 skill) {
  const ConstSkillData* data = Skill(skill);
  if (!data)
    return Encode(GM_SK_TEXT_EMPTY);
  const u32 top = data->title == TITLE_NONE ? LEVEL_TOP_PLAIN : LEVEL_TOP_TITLED;
  return GmSkillDescriptionText(skill, 0, top, Concise());
}

std::u16string GmSkGetDescriptionTextFor(u32 skill, u32 level) {
  return GmSkillDescriptionText(skill, level, level, Concise());
}

u32 GmSkGetCategoryTextId(u32 skill, u32 plain) {
  const ConstSkillData* data = Skill(skill);
  if (!data)
    return GM_SK_TEXT_EMPTY;
  if (data->type == 17 || data->type == 18 ||
      (data->type == TYPE_CHAPTER5_PLAIN && MissionCliIsMapChapter5()))
    return GM_SK_TEXT_EMPTY;
  u32 flags = data->flags;
  if (plain)
    flags &= ~(GM_SKILLFLAG_ELITE | GM_SKILLFLAG_HALF_RANGE | GM_SKILLFLAG_TOUCH);
  if (!Concise())
    flags &= ~(GM_SKILLFLAG_HALF_RANGE | GM_SKILLFLAG_TOUCH);
  if (data->type == TYPE_ATTACK)
    return GmSkGetAttackTextId(skill, data->weaponRequirements, data->combo, flags);
  if (data->type == TYPE_GLOBAL)
    return GlobalTextId(skill, *data, flags);
  return GmSkGetTypeTextId(skill, data->type, flags);
}

std::u16string GmSkGetCategoryText(u32 skill) {
  return Encode(GmSkGetCategoryTextId(skill, 1));
}

u32 GmSkGetTypeTextId(u32 skill, u32 type, u32 flags) {
  const bool elite = Elite(flags);
  if (type == 6) {
    if (flags & GM_SKILLFLAG_TYPE6_VARIANT)
      return elite ? 92312 : 92313;
    return elite ? 951 : 950;
  }
  for (const TypeTexts& row : TYPE_TEXTS) {
    if (row.type != type)
      continue;
    if ((flags & GM_SKILLFLAG_TOUCH) && row.touch)
      return elite ? row.touchElite : row.touch;
    if ((flags & GM_SKILLFLAG_HALF_RANGE) && row.half)
      return elite ? row.halfElite : row.half;
    return elite ? row.elite : row.plain;
  }
  LogPrintfAnsi(2, "There is no string to describe skill %u's type.", skill);
  return GM_SK_TEXT_UNKNOWN;
}

u32 GmSkGetAttackTextId(u32 skill, u32 attackCompat, u32 combo, u32 flags) {
  const bool elite = Elite(flags);
  for (const AttackTexts& row : ATTACK_TEXTS) {
    if (row.combo != combo || row.compat != attackCompat)
      continue;
    if (row.variantFlag && (flags & row.variantFlag))
      return elite ? row.variantElite : row.variant;
    return elite ? row.elite : row.plain;
  }
  if (combo == 0)
    LogPrintfAnsi(2,
                  "There is no string to describe an attack skill with attackCompat flags of "
                  "0x%04x. (skill %u)",
                  attackCompat, skill);
  else
    LogPrintfAnsi(2,
                  "There is no string to describe an attack skill that provides combo state %u "
                  "and has attackCompat flags of 0x%04x. (skill %u)",
                  combo, attackCompat, skill);
  return GM_SK_TEXT_UNKNOWN;
}

std::u16string GmSkGetAttributeText(u32 skill) {
  const ConstSkillData* data = Skill(skill);
  if (!data || data->attribute == ATTRIBUTE_NONE)
    return Encode(GM_SK_TEXT_EMPTY);
  return Encode(ConstAttribGetName(data->attribute));
}

float GmSkGetActivationTime(u32 skill) {
  const ConstSkillData* data = Skill(skill);
  return data ? data->activation : 0.0f;
}

u32 GmSkGetAttributeLevel(u32 skill, u32 agent) {
  ASSERTMSG(skill && agent, "skill && agentId");
  const ConstSkillData* data = Skill(skill);
  if (!data || !agent)
    return 0;
  if (data->title == TITLE_NONE) {
    if (data->attribute == ATTRIBUTE_NONE)
      return 0;
    const CharAttribute* attribute = CharCliAttribGet(agent, data->attribute);
    return attribute && attribute->effective > 0 ? u32(attribute->effective) : 0;
  }
  if (CharCliHeroFindByAgent(agent))
    return 0;
  return TitleLevel(data->title);
}

bool GmSkIsSkillAvailable(u32 skill) {
  if (skill == 0)
    return true;
  const ConstSkillData* data = Skill(skill);
  if (!data)
    return false;
  const u32 mission = MissionCliGetMissionId();
  if (mission >= MISSIONS)
    return true;
  const ConstMissionData* map = ConstMissionGetData(mission);
  if ((data->flags & (GM_SKILLFLAG_LIMITED | GM_SKILLFLAG_RESTRICTED)) &&
      (map->flags & GM_MISSIONFLAG_RESTRICTED))
    return false;
  // The mission record's word at byte 52 names the level elites need.
  if (Elite(data->flags) && map->type == MISSION_TYPE_LIMITED_ELITES &&
      map->levelHigh != MISSION_ELITE_LEVEL)
    return false;
  if (ConstSealedDeckIsDraftMission(mission))
    return true;
  const u32 deck = PrefGetValue(PREF_VALUE_SEALED_DECK);
  if (ConstSealedDeckIsSealedMission(mission) && deck != 0) {
    u32 tested = skill;
    if ((data->flags & GM_SKILLFLAG_SUBSTITUTED) && data->substitute != SUBSTITUTE_NONE &&
        data->substitute < SKILLS)
      tested = data->substitute;
    const u32 elite = Elite(data->flags) ? 1 : 0;
    const u32 profession = CharCliAgentGetPrimaryProfession(CharCliAgentGetControlled());
    if (elite && data->profession != profession)
      return false;
    return ConstSealedDeckIsSkillAllowed(tested, deck, profession, elite) ||
           ConstSealedDeckIsSkillAllowed(tested, deck, 0, elite);
  }
  return true;
}

bool GmSkUseHotkey(u32 agent, u32 hotKey) {
  ASSERTMSG(hotKey < CONST_SKILLBAR_KEYS, "hotKey < CHAR_SKILL_HOTKEYS");
  if (hotKey >= CONST_SKILLBAR_KEYS)
    return false;
  u32 skill = 0, copy = 0;
  CharCliSkillBarGetSlot(agent, hotKey, &skill, &copy);
  if (!skill)
    return false;
  const u32 chat = GmChatIsInputActive() ? 1 : 0;
  u32 target = 0;
  const ConstSkillData* data = Skill(skill);
  if (data && data->targetType != 0) {
    const u32 manual = AvSelectGetManual();
    if (TargetFits(data->targetType, manual)) {
      CharCliSkillUse(agent, hotKey, manual, chat);
      return true;
    }
    if (CharCliSkillTargetIsValid(data->targetType, agent)) {
      target = agent;
    } else {
      const u32 automatic = AvSelectGetAuto();
      if (TargetFits(data->targetType, automatic)) {
        CharCliSkillUse(agent, hotKey, automatic, chat);
        AvSelectSetManual(automatic);
        return true;
      }
    }
  }
  CharCliSkillUse(agent, hotKey, target, chat);
  return true;
}

std::u16string GmSkFormatFraction(float value) {
  // Nearest quarter, halves up; anything above zero shows at least one.
  u32 quarters = 0;
  if (value > 0) {
    const double rounded = std::floor(double(value) * 4.0 + 0.5);
    quarters = rounded < 1.0 ? 1 : rounded > 4e9 ? 4000000000u : u32(rounded);
  }
  TextBuffer buffer;
  if (quarters < 4)
    TextEncodeToBuffer(&buffer, GM_SK_TEXT_EMPTY);
  else
    TextEncodeToBufferParams(&buffer, GM_SK_TEXT_NUMBER, KIND_NUM1, quarters / 4);
  if (const u32 part = quarters % 4) {
    const char16_t fraction[2] = {FRACTION_WCHAR_LUT[part], 0};
    TextAppendToBufferParams(&buffer, GM_SK_TEXT_LITERAL, KIND_STR1, fraction);
  }
  return Coded(buffer.Ptr());
}
