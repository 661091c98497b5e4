// Skills, their derived indexes and the sealed decks; also the typed copies
// of the skill and mission tables that the records' accessors hand out.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/rtl/time.h"
#include "game/const/const.h"
#include "game/const/constint.h"
#include "game/const/constqct.h"

namespace IConstSkill {

constexpr u32 CONFLICT_KIND_A = 5;  // kinds 5 and 6 keep each other off a bar
constexpr u32 CONFLICT_KIND_B = 6;
constexpr u32 DECK_POOLS = 12;  // professions 0 to 10, and 11: every profession
constexpr u32 ROW_SEALED_MISSIONS = SKILLS + DECK_POOLS;
constexpr u32 ROW_DRAFT_MISSIONS = SKILLS + DECK_POOLS + 1;
constexpr u32 LIST_WORD = 2;

struct SRecords {
  ConstSkillData skills[SKILLS];
  ConstMissionData missions[MISSIONS];
  std::vector<u32> byProfession[CHAR_PROFESSIONS];
};

template <typename T>
void CopyRows(u32 table, T* out, u32 rows) {
  for (u32 i = 0; i < rows; ++i)
    std::memcpy(&out[i], ConstTableGetRow(table, i), sizeof(T));
}

// Built on first use (readers may run before main), from the tables'
// current rows.
SRecords& Records() {
  static SRecords* records = [] {
    static SRecords storage;
    CopyRows(CONST_TABLE_SKILL, storage.skills, SKILLS);
    CopyRows(CONST_TABLE_MISSION, storage.missions, MISSIONS);
    return &storage;
  }();
  return *records;
}

const u32* ConflictRow(u32 skill) {
  return ConstTableGetRow(CONST_TABLE_SKILL_CONFLICT, skill);
}

const u32* Pool(u32 row, u32* count) {
  return ConstTableGetList(CONST_TABLE_SKILL_CONFLICT, ConflictRow(row), LIST_WORD, count);
}

bool ListHas(u32 row, u32 value) {
  u32 count = 0;
  const u32* list = Pool(row, &count);
  return std::find(list, list + count, value) != list + count;
}

// Whether two skills' conflict kinds keep them apart.
bool Opposed(u32 a, u32 b) {
  const u32 kindA = ConflictRow(a)[0], kindB = ConflictRow(b)[0];
  return (kindA == CONFLICT_KIND_A && kindB == CONFLICT_KIND_B) ||
         (kindA == CONFLICT_KIND_B && kindB == CONFLICT_KIND_A);
}

}  // namespace IConstSkill

using namespace IConstSkill;

void IConstTableChanged(u32 table) {
  SRecords& records = Records();
  if (table == CONST_TABLE_SKILL)
    CopyRows(CONST_TABLE_SKILL, records.skills, SKILLS);
  else if (table == CONST_TABLE_MISSION)
    CopyRows(CONST_TABLE_MISSION, records.missions, MISSIONS);
  else if (table == CONST_TABLE_APPEARANCE)
    IConstAppearanceChanged();
  else if (table == CONST_TABLE_ITEM_COLOR)
    IConstItemColorChanged();
  else if (table == CONST_TABLE_VISUAL)
    IConstVisualChanged();
}

const ConstSkillData* ConstSkillGetData(u32 skill) {
  ASSERTMSG(skill < SKILLS, "index < arrsize(s_skillData)");
  return &Records().skills[skill < SKILLS ? skill : 0];
}

const ConstMissionData* ConstMissionGetData(u32 mission) {
  ASSERTMSG(mission < MISSIONS, "index < arrsize(s_missionClientData)");
  return &Records().missions[mission < MISSIONS ? mission : 0];
}

const ConstMissionData* ConstMissionClientData(u32 mission) {
  return ConstMissionGetData(mission);
}

s32 ConstSkillScaleValue(u32 level, s32 value0, s32 value15) {
  const double value = value0 + (double(value15) - value0) * level / 15.0;
  const double rounded = std::floor(value + 0.5);
  return rounded < 0 ? 0 : s32(rounded);
}

u32 ConstSkillGetEnergy(u32 energyIndex) {
  ASSERTMSG(energyIndex < SKILL_ENERGIES, "index < arrsize(s_skillEnergy)");
  return ConstTableGetRow(CONST_TABLE_SKILL_ENERGY, energyIndex)[0];
}

u32 ConstSkillGetConflictMask(u32 skill, u32 key, const u32 bar[CONST_SKILLBAR_KEYS]) {
  ASSERTMSG(skill < SKILLS, "index < arrsize(s_skillData)");
  ASSERT(key < CONST_SKILLBAR_KEYS);
  const ConstSkillData* data = ConstSkillGetData(skill);
  const bool duplicates = ConflictRow(skill)[1] != 0;
  u32 mask = 0;
  u32 limited = 0, limitedMask = 0;
  for (u32 k = 0; k < CONST_SKILLBAR_KEYS; ++k) {
    const u32 other = bar[k];
    if (k == key || !other || other >= SKILLS)
      continue;
    const ConstSkillData* otherData = ConstSkillGetData(other);
    if (other == skill && !duplicates)
      mask |= 1u << k;
    if ((data->flags & SKILLFLAG_ELITE) && (otherData->flags & SKILLFLAG_ELITE) && other != skill)
      mask |= 1u << k;
    if (Opposed(skill, other))
      mask |= 1u << k;
    if ((data->flags & SKILLFLAG_LIMITED) && (otherData->flags & SKILLFLAG_LIMITED)) {
      ++limited;
      limitedMask |= 1u << k;
    }
  }
  // Two skills of the limited kind may share a bar; a third may not.
  if (limited >= 2)
    mask |= limitedMask;
  return mask;
}

void ConstSkillBuildTables() {
  SRecords& records = Records();
  for (std::vector<u32>& list : records.byProfession)
    list.clear();
  for (u32 skill = 1; skill < SKILLS; ++skill) {
    const ConstSkillData& data = records.skills[skill];
    if (data.id == skill && data.profession < CHAR_PROFESSIONS)
      records.byProfession[data.profession].push_back(skill);
  }
}

const u32* ConstSkillGetByProfession(u32 profession, u32* count) {
  ASSERT(count);
  if (profession >= CHAR_PROFESSIONS) {
    *count = 0;
    return nullptr;
  }
  const std::vector<u32>& list = Records().byProfession[profession];
  *count = u32(list.size());
  return list.data();
}

bool ConstSealedDeckIsSealedMission(u32 mission) {
  return ListHas(ROW_SEALED_MISSIONS, mission);
}

bool ConstSealedDeckIsDraftMission(u32 mission) {
  return ListHas(ROW_DRAFT_MISSIONS, mission);
}

bool ConstSealedDeckIsSkillAllowed(u32 skill, u32 deck, u32 profession, u32 elite) {
  if (skill >= SKILLS)
    return false;
  if (!deck)
    return true;
  const ConstSkillData* data = ConstSkillGetData(skill);
  if ((data->flags & SKILLFLAG_ELITE) && !elite)
    return false;
  if (!profession)
    profession = data->profession;
  if (profession < DECK_POOLS - 1 && ListHas(SKILLS + profession, skill))
    return true;
  return ListHas(SKILLS + DECK_POOLS - 1, skill);
}

u32 ConstSealedDeckGenerate(u32* out, u32 seed, u32 size, const u32 flags[5], u32 profession,
                            u32 /*flag*/) {
  if (!seed || !size)
    return 0;
  // The candidates: the profession's pool (every profession's for 11) and
  // the common pool, in table order.
  std::vector<u32> candidates;
  auto add = [&](u32 row) {
    u32 count = 0;
    const u32* list = Pool(row, &count);
    for (u32 i = 0; i < count; ++i)
      if (list[i] && list[i] < SKILLS &&
          std::find(candidates.begin(), candidates.end(), list[i]) == candidates.end())
        candidates.push_back(list[i]);
  };
  if (profession >= CHAR_PROFESSIONS) {
    for (u32 p = 0; p < CHAR_PROFESSIONS; ++p)
      add(SKILLS + p);
  } else {
    add(SKILLS + profession);
  }
  add(SKILLS + DECK_POOLS - 1);
  MinStd random;
  MinStdSeed(&random, seed);
  const u32 eliteCap = flags ? flags[0] : 0;
  u32 written = 0, elites = 0;
  while (written < size && !candidates.empty()) {
    const u32 pick = MinStdRange(&random, 0, u32(candidates.size()) - 1);
    const u32 skill = candidates[pick];
    candidates.erase(candidates.begin() + pick);
    if (ConstSkillGetData(skill)->flags & SKILLFLAG_ELITE) {
      if (elites >= eliteCap)
        continue;
      ++elites;
    }
    out[written++] = skill;
  }
  return written;
}
