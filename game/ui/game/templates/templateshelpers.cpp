// The rules the template windows share: can a template be applied to an
// agent and why not, the requests that apply it, the capture of a build.
#include <string>

#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
#include "engine/text/text.h"
#include "game/char/charcli.h"
#include "game/const/const.h"
#include "game/item/cli/itemcli.h"
#include "game/mission/missioncli.h"
#include "game/ui/game/gmitemhelpers.h"
#include "game/ui/game/templates/templates.h"

namespace templateshelpers_impl {

constexpr u32 TEXT_PROFESSION_MISMATCH = 47356;
constexpr u32 TEXT_SECONDARY_MISSING = 47352;
constexpr u32 TEXT_TYPE_SKILL = 54246;
constexpr u32 TEXT_TYPE_EQUIP = 54245;
constexpr u32 PVP_ITEM_FLAG = 0x10000000;
constexpr u32 PVP_ITEM_PROFESSION = 3;
constexpr u32 PVP_UNLOCK_PROFESSION = 4;
constexpr u32 EQUIP_SLOTS = 9;
constexpr u32 SKIPPED_SLOT_A = 7, SKIPPED_SLOT_B = 8;
constexpr u32 MAP_FLAG_PVP = 0x40000;
constexpr u32 MAP_TYPE_PVP = 4;
constexpr u32 CREATE_VALUE = 255;

std::u16string Coded(const char16_t* text) {
  return text ? std::u16string(text) : std::u16string();
}

u32 ItemProfession(u32 index) {
  if (index >= ITEM_PVP_ITEM_COUNT)
    return TEMPLATES_PROFESSION_NONE;
  return ConstItemPvpGetItem(index)[PVP_ITEM_PROFESSION];
}

u32 UnlockProfession(u32 unlock) {
  if (unlock >= ITEM_PVP_UNLOCKS)
    return TEMPLATES_PROFESSION_NONE;
  return ConstItemPvpGetUnlock(unlock)[PVP_UNLOCK_PROFESSION];
}

bool IsOwnCharacter(u32 agent) {
  return agent && agent == CharCliAgentGetControlled();
}

std::u16string ProfessionName(u32 profession) {
  return Coded(TextEncode(ConstCharGetProfessionName(profession)));
}

}  // namespace templateshelpers_impl

bool TemplatesSkillsCanApply(u32 agent, const AccountTemplateDataSkill& data, u32* outReasons) {
  ASSERTMSG(agent, "targetAgentId");
  u32 reasons = 0;
  if (MissionCliIsObserver()) {
    if (outReasons)
      *outReasons = TEMPLATES_REASON_NOT_HERE;
    return false;
  }
  if (MissionCliGetMap() != MISSION_MAP_OUTPOST)
    reasons |= TEMPLATES_REASON_NOT_HERE;
  if (CharCliAgentGetPrimaryProfession(agent) != data.profPrimary)
    reasons |= TEMPLATES_REASON_PROFESSION;
  if (AccountCliTemplateUsesSecondary(data) && templateshelpers_impl::IsOwnCharacter(agent) &&
      data.profSecondary < 32 &&
      !(CharCliAgentGetProfessionBits(agent) & (1u << data.profSecondary)))
    reasons |= TEMPLATES_REASON_SECONDARY;
  if (outReasons)
    *outReasons = reasons;
  return reasons == 0;
}

bool TemplatesEquipmentCanApply(u32 agent, const AccountTemplateDataEquip& data, u32* outReasons,
                                u32* outProfession) {
  using namespace templateshelpers_impl;
  ASSERTMSG(agent, "targetAgentId");
  if (outReasons)
    *outReasons = 0;
  if (MissionCliIsObserver()) {
    if (outReasons)
      *outReasons = TEMPLATES_REASON_NOT_HERE;
    return false;
  }
  if (IsOwnCharacter(agent) && !CharCliIsPvpCharacter())
    return false;
  u32 reasons = 0;
  u32 found = TEMPLATES_PROFESSION_NONE;
  if (MissionCliGetMap() != MISSION_MAP_OUTPOST)
    reasons |= TEMPLATES_REASON_NOT_HERE;
  const u32 primary = CharCliAgentGetPrimaryProfession(agent);
  const u32 count = data.itemCount < 7 ? data.itemCount : 7;
  for (u32 i = 0; i < count; ++i) {
    const AccountTemplateEquipItem& e = data.items[i];
    if (e.equipSlot >= EQUIP_SLOTS || !GmItemEquipMaskHasBodySlot(1u << e.equipSlot))
      continue;
    auto take = [&](u32 profession) {
      if (profession == TEMPLATES_PROFESSION_NONE || profession >= CHAR_PROFESSIONS)
        return;
      found = profession;
      if (profession != primary)
        reasons |= TEMPLATES_REASON_PROFESSION;
    };
    if (e.pvpItemIndex) {
      take(ItemProfession(e.pvpItemIndex));
    } else {
      const u32 upgrades = e.unlockCount < 3 ? e.unlockCount : 3;
      for (u32 u = upgrades; u-- > 0;)
        take(UnlockProfession(e.unlockId[u]));
    }
  }
  if (outReasons)
    *outReasons = reasons;
  if (outProfession)
    *outProfession = found;
  return reasons == 0;
}

void TemplatesSkillsApply(u32 agent, const AccountTemplateDataSkill& data) {
  ASSERTMSG(TemplatesSkillsCanApply(agent, data, nullptr),
            "TemplatesSkillsCanApply(targetAgentId, templateData, NULL)");
  ASSERTMSG(CharCliAgentGetPrimaryProfession(agent) == data.profPrimary,
            "targetPrimaryProf == templateData.profPrimary");
  if (AccountCliTemplateUsesSecondary(data))
    CharCliChangeSecondaryProfession(agent, data.profSecondary);
  const u32 count = data.attribCount < 12 ? data.attribCount : 12;
  CharCliAttribSetAll(agent, count, data.attrib, data.attribValue);
  CharCliSkillBarLoad(agent, 8, data.skill);
}

void TemplatesEquipmentApply(u32 agent, const AccountTemplateDataEquip& data) {
  using namespace templateshelpers_impl;
  ASSERTMSG(TemplatesEquipmentCanApply(agent, data, nullptr, nullptr),
            "TemplatesEquipmentCanApply(targetAgentId, templateData, NULL, NULL)");
  const u32 inventory = GmItemGetInventoryOfAgent(agent);
  if (!inventory) {
    LogPrintfAnsi(2, "Templates: agent %u has no inventory to equip", agent);
    return;
  }
  const bool own = IsOwnCharacter(agent);
  const u32 count = data.itemCount < 7 ? data.itemCount : 7;
  for (u32 i = 0; i < count; ++i) {
    const AccountTemplateEquipItem& e = data.items[i];
    if (e.equipSlot >= EQUIP_SLOTS)
      continue;
    u32 visible = 0;
    const u32 worn = ItemCliGetEquippedItem(inventory, e.equipSlot, &visible);
    const ItemCliData* wornData = worn && ItemCliValidate(worn) ? ItemCliGetData(worn) : nullptr;
    if (wornData && !(wornData->flags & PVP_ITEM_FLAG))
      continue;  // an ordinary item is the player's own: left alone
    u32 index = e.pvpItemIndex;
    if (!index && wornData && own)
      index = ItemCliGetPvpItemIndex(worn);
    if (!index && own)
      continue;
    const u32 upgrades = e.unlockCount < 3 ? e.unlockCount : 3;
    ItemCliCreatePvpItem(inventory, index, upgrades, e.unlockId, e.colour, e.equipSlot,
                         CREATE_VALUE);
  }
}

std::u16string TemplatesGetCanApplyError(u32 agent, u32 reasons, u32 templatePrimary,
                                         u32 templateSecondary) {
  using namespace templateshelpers_impl;
  ASSERTMSG(agent, "targetAgentId");
  ASSERTMSG(templatePrimary < CHAR_PROFESSIONS, "templatePrimaryProfession < CHAR_PROFESSIONS");
  ASSERTMSG(templateSecondary < CHAR_PROFESSIONS,
            "templateSecondaryProfession < CHAR_PROFESSIONS");
  if (templatePrimary >= CHAR_PROFESSIONS || templateSecondary >= CHAR_PROFESSIONS)
    return {};
  if (reasons & TEMPLATES_REASON_PROFESSION) {
    const std::u16string wanted = ProfessionName(templatePrimary);
    const u32 own = CharCliAgentGetPrimaryProfession(agent);
    const std::u16string has = ProfessionName(own < CHAR_PROFESSIONS ? own : 0);
    const std::u16string name = Coded(CharCliAgentGetName(agent));
    const std::u16string who = name.empty() ? Coded(TextEncode(1)) : name;
    return Coded(TextEncodeParams(TEXT_PROFESSION_MISMATCH, TEXT_PARAM_CODED1, wanted.c_str(),
                                  TEXT_PARAM_CODED1 + 1, has.c_str(), TEXT_PARAM_CODED1 + 2,
                                  who.c_str()));
  }
  if (reasons & TEMPLATES_REASON_SECONDARY) {
    ASSERTMSG(IsOwnCharacter(agent) && templateSecondary, "templateSecondaryProfession");
    const std::u16string second = ProfessionName(templateSecondary);
    return Coded(TextEncodeParams(TEXT_SECONDARY_MISSING, TEXT_PARAM_CODED1, second.c_str()));
  }
  return {};
}

std::u16string TemplatesGetTypeText(u32 store, u32 type) {
  using namespace templateshelpers_impl;
  ASSERTMSG(store == ACCOUNT_TEMPLATE_STORE_LOCAL && type < ACCOUNT_TEMPLATE_TYPES,
            "templateType < ACCOUNT_TEMPLATE_TYPES");
  return Coded(TextEncode(type == ACCOUNT_TEMPLATE_TYPE_EQUIP ? TEXT_TYPE_EQUIP : TEXT_TYPE_SKILL));
}

u32 TemplatesSkillToStored(u32 skill) {
  if (skill == TEMPLATES_SKILL_RENAMED)
    return TEMPLATES_SKILL_STORED_AS;
  if (!skill || skill >= SKILLS)
    return skill;
  const ConstSkillData* data = ConstSkillGetData(skill);
  if (data && (data->flags & SKILLFLAG_SUBSTITUTE) && data->substitute < SKILLS)
    return data->substitute;
  return skill;
}

u32 TemplatesSkillToShown(u32 skill) {
  using namespace templateshelpers_impl;
  if (!skill || skill >= SKILLS)
    return skill;
  const bool pvpMap = (MissionCliGetMapFlags() & MAP_FLAG_PVP) || MissionCliGetMapType() == MAP_TYPE_PVP;
  if (!pvpMap)
    return skill;
  const ConstSkillData* data = ConstSkillGetData(skill);
  if (data && !(data->flags & SKILLFLAG_SUBSTITUTE) && data->substitute < SKILLS)
    skill = data->substitute;
  if (skill == TEMPLATES_SKILL_STORED_AS && ConstSealedDeckIsSealedMission(MissionCliGetMissionId()))
    skill = TEMPLATES_SKILL_RENAMED;
  return skill;
}

void TemplatesSkillsFromAgent(u32 agent, AccountTemplateDataSkill* out) {
  ASSERTMSG(agent, "targetAgentId");
  *out = AccountTemplateDataSkill{};
  out->profPrimary = CharCliAgentGetPrimaryProfession(agent);
  out->profSecondary = CharCliAgentGetSecondaryProfession(agent);
  u32 iterator = 0;
  while (const CharAttribute* a = CharCliAttribEnum(agent, &iterator)) {
    if (a->base < 1)
      continue;
    if (out->attribCount >= 12) {
      LogPrintfAnsi(2, "Templates: agent %u has more than 12 attributes with points", agent);
      break;
    }
    out->attrib[out->attribCount] = a->attribute;
    out->attribValue[out->attribCount] = a->base;
    ++out->attribCount;
  }
  for (u32 slot = 0; slot < 8; ++slot) {
    u32 skill = 0, copy = 0;
    CharCliSkillBarGetSlot(agent, slot, &skill, &copy);
    out->skill[slot] = TemplatesSkillToStored(skill);
  }
  AccountCliTemplateNormalizeSkill(out);
}

AccountTemplateDataEquip TemplatesEquipFromPvp(const u32 (*entries)[7], u32 count) {
  using namespace templateshelpers_impl;
  AccountTemplateDataEquip out{};
  for (u32 i = 0; i < count && i < 7; ++i) {
    if (entries[i][0] == SKIPPED_SLOT_A || entries[i][0] == SKIPPED_SLOT_B)
      continue;
    AccountTemplateEquipItem& e = out.items[out.itemCount++];
    e.equipSlot = entries[i][0];
    e.pvpItemIndex = entries[i][1];
    e.unlockCount = entries[i][2];
    e.unlockId[0] = entries[i][3];
    e.unlockId[1] = entries[i][4];
    e.unlockId[2] = entries[i][5];
    e.colour = entries[i][6];
  }
  return out;
}

const char16_t* TemplatesStorePath(const char16_t* listPath) {
  if (!listPath)
    return u"";
  return listPath[0] == u'\\' ? listPath + 1 : listPath;
}
