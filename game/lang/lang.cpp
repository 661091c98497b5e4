#include "game/lang/lang.h"

#include "base/os/errdump/ederror.h"
#include "base/os/sysinfo.h"
#include "game/const/schema/consttables.h"
#include "game/lang/langint.h"

namespace {

struct Row {
  u32 language, name, native;
};
constexpr Row s_table[LANG_COUNT] = {
    {0, 2563, 57796},  {1, 2564, 57797},   {2, 2565, 57798},  {3, 2566, 57799},
    {4, 2567, 57800},  {5, 2568, 57801},   {6, 2569, 57802},  {7, 2570, 57803},
    {8, 57795, 57804}, {9, 44179, 57805}, {10, 58781, 58782}, {17, 2572, 57806},
};

struct Lut {
  bool built = false;
  bool overridden = false;
  int system = 0;
  u32 languages[LANG_COUNT] = {};
};

Lut& TheLut() {
  static Lut s_lut;
  return s_lut;
}

const Row* Find(u32 language) {
  for (const Row& r : s_table)
    if (r.language == language)
      return &r;
  return nullptr;
}

int System() {
  Lut& lut = TheLut();
  return lut.overridden ? lut.system : OsGetDefaultLanguage();
}

const u32* Languages() {
  Lut& lut = TheLut();
  if (!lut.built) {
    const int system = System();
    u32 n = 0;
    if (system >= 0 && Find(u32(system)))
      lut.languages[n++] = u32(system);
    for (const Row& r : s_table)
      if (!(n && r.language == lut.languages[0]))
        lut.languages[n++] = r.language;
    lut.built = true;
  }
  return lut.languages;
}

}  // namespace

void ILangSetSystemLanguage(int language) {
  Lut& lut = TheLut();
  lut.overridden = language >= 0;
  lut.system = language;
  lut.built = false;
}

u32 LangGetCount() {
  return LANG_COUNT;
}

u32 LangGetEnum(u32 index) {
  ASSERTMSG(index < LANG_COUNT, "index < arrsize(s_langEnumLUT)");
  return Languages()[index < LANG_COUNT ? index : 0];
}

u32 LangGetNameTextId(u32 language) {
  const Row* r = Find(language);
  return r ? r->name : TEXTSTRS;
}

u32 LangGetNativeNameTextId(u32 language) {
  const Row* r = Find(language);
  return r ? r->native : TEXTSTRS;
}

bool LangIsValid(u32 language) {
  return language <= 5 || language == 7;
}

u32 LangValidate(u32 language) {
  if (LangIsValid(language))
    return language;
  const int system = System();
  return system >= 0 && LangIsValid(u32(system)) ? u32(system) : 0;
}
