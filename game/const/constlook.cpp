// Looks: appearance choices across races, character-creation values,
// composite blits and costume sets; and the compiled-in key bindings and
// agreements.
#include "base/os/errdump/ederror.h"
#include "game/const/const.h"
#include "game/const/constqct.h"

namespace IConstLook {

constexpr u32 RACES = 3;
constexpr u32 COMPONENTS = 8;
constexpr u32 BLITS = 6;
constexpr u32 COSTUME_PIECES = 4;
constexpr u32 COSTUME_PROFESSIONS = 10;
constexpr u32 COSTUME_SETS = CHAR_PROFESSIONS * 2 * BLITS * COMPONENTS;
constexpr u32 KEY_RESERVED = 116;

// Blit sizes: blit 2 (256 x 128) is the scratch target's.
constexpr ConstBlitDims BLIT_DIMS[BLITS] = {{512, 512}, {256, 256}, {256, 128},
                                            {128, 128}, {128, 64},  {64, 64}};
constexpr u32 BLIT_FORMAT_ARGB8888 = 21;

// Splits a flat choice over the races' lists of an appearance field.
bool SplitChoice(u32 field, u32 choice, u32 profession, u32 sex, u32* race, u32* index) {
  for (u32 r = 0; r < RACES; ++r) {
    const u32 count = ConstCharGetAppearanceRange(field, r, profession, sex);
    if (choice < count) {
      *race = r;
      *index = choice;
      return true;
    }
    choice -= count;
  }
  *race = 0;
  *index = 0;
  return false;
}

// The value of the index-th choice a chapter adds: the choices of the
// chapters before it come first.
u32 CreationValue(u32 field, u32 index, u32 chapter, u32 profession, u32 sex) {
  u32 value = index;
  for (u32 c = 0; c < chapter && c < RACES; ++c)
    value += ConstCharGetAppearanceRange(field, c, profession, sex);
  return value;
}

const u32* CompositeRow(u32 row) {
  return ConstTableGetRow(CONST_TABLE_COMPOSITE, row);
}

u32 CostumeFind(u32 composite, u32 listWord, u32 stride, u32 profession) {
  if (!composite)
    return 0;
  for (u32 set = 1; set < COSTUME_SETS; ++set) {
    u32 count = 0;
    const u32* list = ConstTableGetList(CONST_TABLE_COMPOSITE, CompositeRow(set), listWord, &count);
    for (u32 i = 0; i < count; ++i)
      if (list[i] == composite && (!profession || i % stride == profession - 1))
        return set;
  }
  return 0;
}

// The default key bindings: {key code, action}; every key not listed is
// unbound (holds its own code), and the keys of KEY_RESERVED_DEFAULTS hold
// the reserved value 116.
constexpr u32 KEY_BINDING_DEFAULTS[][2] = {
    {0, 137},   {1, 148},   {2, 208},   {3, 160},   {4, 147},   {9, 175},   {10, 158},
    {13, 149},  {14, 195},  {15, 192},  {16, 174},  {17, 161},  {18, 190},  {20, 136},
    {21, 128},  {22, 149},  {28, 172},  {29, 162},  {30, 163},  {31, 173},  {32, 129},
    {33, 130},  {34, 131},  {35, 132},  {36, 178},  {37, 179},  {38, 180},  {39, 181},
    {40, 184},  {41, 228},  {42, 141},  {43, 135},  {49, 164},  {50, 165},  {51, 166},
    {52, 167},  {53, 168},  {54, 169},  {55, 170},  {56, 171},  {65, 162},  {66, 194},
    {67, 147},  {68, 163},  {69, 146},  {70, 160},  {71, 186},  {72, 138},  {73, 139},
    {74, 218},  {75, 143},  {76, 142},  {77, 140},  {78, 185},  {79, 189},  {80, 191},
    {81, 145},  {82, 183},  {83, 172},  {84, 159},  {85, 182},  {86, 188},  {87, 173},
    {88, 177},  {89, 253},  {90, 144},  {105, 136}, {113, 187}, {115, 187},
};
constexpr u32 KEY_RESERVED_DEFAULTS[] = {44, 45,  46,  47,  58,  59,  60,  61,
                                         62, 63,  64,  107, 108, 109, 112, 114};

struct SKeyDefaults {
  u32 keys[CONST_KEYS];
  SKeyDefaults() {
    for (u32 k = 0; k < CONST_KEYS; ++k)
      keys[k] = k;
    for (const auto& binding : KEY_BINDING_DEFAULTS)
      keys[binding[0]] = binding[1];
    for (u32 key : KEY_RESERVED_DEFAULTS)
      keys[key] = KEY_RESERVED;
    keys[KEY_RESERVED] = KEY_RESERVED;
  }
};
const SKeyDefaults s_keyDefaults;

// Every territory asks for version 1 of the agreement; the content holds it
// in English (45057), French (45058) and German (45059), and the other
// languages show the English text.
constexpr u32 EULA_EN = 45057, EULA_FR = 45058, EULA_DE = 45059;
constexpr ConstEula Eula(u32 territory) {
  return {territory, 1, {EULA_EN, EULA_EN, EULA_FR, EULA_DE, EULA_EN, EULA_EN, EULA_EN, EULA_EN,
                         EULA_EN, EULA_EN, EULA_EN}};
}
constexpr ConstEula EULAS[CONST_TERRITORIES] = {Eula(0), Eula(1), Eula(2), Eula(3),
                                                Eula(4), Eula(5), Eula(6)};

}  // namespace IConstLook

using namespace IConstLook;

bool ConstCharGetAppearanceModel(u32 choice, u32 profession, u32* race, u32* index) {
  return SplitChoice(1, choice, profession, 0, race, index);
}

bool ConstCharGetAppearanceFile(u32 choice, u32 profession, u32 sex, u32* race, u32* index) {
  return SplitChoice(2, choice, profession, sex, race, index);
}

bool ConstCharGetAppearanceComponent(u32 choice, u32 profession, u32* race, u32* index) {
  return SplitChoice(7, choice, profession, 0, race, index);
}

u32 ConstCharGetCreationDefaults(u32 index, u32 chapter, u32 profession, u32 sex) {
  return CreationValue(2, index, chapter, profession, sex);
}

u32 ConstCharGetCreationChoices(u32 index, u32 chapter, u32 profession) {
  return CreationValue(1, index, chapter, profession, 0);
}

u32 ConstCharGetCreationOrder(u32 index, u32 chapter, u32 profession) {
  return CreationValue(7, index, chapter, profession, 0);
}

u32 ConstCompositeGetComponent(u32 itemClass) {
  if (itemClass >= COSTUME_SETS)
    return COMPONENTS;
  return CompositeRow(itemClass)[0];
}

const ConstBlitDims* ConstCompositeGetBlitDims(u32 blit) {
  ASSERTMSG(blit < BLITS, "blit < arrsize(s_dims)");
  return &BLIT_DIMS[blit < BLITS ? blit : 0];
}

u32 ConstCompositeGetBlitFormat(u32 blit) {
  ASSERTMSG(blit < BLITS, "blit < arrsize(s_dims)");
  return BLIT_FORMAT_ARGB8888;
}

const ConstBlitRect* ConstCompositeGetBlit(u32 profession, u32 sex, u32 blit, u32 component,
                                           u32* count) {
  ASSERT(count);
  *count = 0;
  if (profession >= CHAR_PROFESSIONS || sex > 1 || blit >= BLITS || component >= COMPONENTS)
    return nullptr;
  const u32 row = ((profession * 2 + sex) * BLITS + blit) * COMPONENTS + component;
  u32 words = 0;
  const u32* list = ConstTableGetList(CONST_TABLE_COMPOSITE, CompositeRow(row), 1, &words);
  *count = words / 4;
  static_assert(sizeof(ConstBlitRect) == 16);
  return reinterpret_cast<const ConstBlitRect*>(list);
}

u32 ConstCostumeFindBody(u32 composite, u32 profession) {
  return CostumeFind(composite, 3, COSTUME_PROFESSIONS, profession);
}

u32 ConstCostumeFindHat(u32 composite, u32 profession) {
  return CostumeFind(composite, 5, COSTUME_PROFESSIONS, profession);
}

u32 ConstCostumeGetBody(u32 set, u32 piece, u32 profession) {
  if (set >= COSTUME_SETS || piece >= COSTUME_PIECES || profession >= COSTUME_PROFESSIONS)
    return 0;
  u32 count = 0;
  const u32* list = ConstTableGetList(CONST_TABLE_COMPOSITE, CompositeRow(set), 3, &count);
  const u32 at = piece * COSTUME_PROFESSIONS + profession;
  return at < count ? list[at] : 0;
}

u32 ConstCostumeGetHat(u32 set, u32 profession) {
  if (set >= COSTUME_SETS || profession >= COSTUME_PROFESSIONS)
    return 0;
  u32 count = 0;
  const u32* list = ConstTableGetList(CONST_TABLE_COMPOSITE, CompositeRow(set), 5, &count);
  return profession < count ? list[profession] : 0;
}

const u32* ConstPrefGetDefaults() {
  return s_keyDefaults.keys;
}

const ConstEula* ConstEulaGet(u32 territory) {
  ASSERTMSG(territory < CONST_TERRITORIES, "index < arrsize(s_eula)");
  if (territory >= CONST_TERRITORIES)
    territory = 0;
  ASSERTMSG(EULAS[territory].territory == territory, "s_eula[index].territory == index");
  return &EULAS[territory];
}
