// libFuzzer target: table files of any bytes. The reader must refuse or
// load each without crashing, and every accessor must answer afterwards.
#include <cstddef>
#include <cstdint>

#include "game/const/const.h"
#include "game/const/constqct.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The header's own table id when it names one, so good files reach the
  // row and pool checks of every schema.
  u32 table = size >= 8 ? u32(data[6] | data[7] << 8) : 1;
  if (table < 1 || table >= CONST_TABLES)
    table = 1 + (size ? data[0] : 0) % (CONST_TABLES - 1);
  ConstTableLoad(table, data, u32(size));
  ConstSkillBuildTables();
  u32 count = 0;
  ConstTitleGetTiers(size % TITLES, &count);
  ConstWorldGetMissions(size % WORLDS, &count);
  ConstColorHairGetInfo(0, 1, 1, &count);
  for (u32 i = 0; i < count; ++i)
    ConstColorHairGetFlags(i);
  ConstItemGetFormula(size % ITEM_FORMULAS);
  ConstItemGetBookPage(u32(size));
  u32 bar[CONST_SKILLBAR_KEYS] = {1, 2, 3, 4, 5, 6, 7, 8};
  ConstSkillGetConflictMask(u32(size % SKILLS), 0, bar);
  u32 out[8];
  const u32 flags[5] = {1, 0, 0, 0, 0};
  ConstSealedDeckGenerate(out, u32(size) + 1, 8, flags, CHAR_PROFESSIONS, 0);
  return 0;
}
