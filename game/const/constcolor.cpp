// Team, guild, dye and item colours.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "game/const/const.h"
#include "game/const/constint.h"
#include "game/const/constqct.h"
#include "game/const/conststartup.h"

namespace IConstColor {

constexpr u32 TEAM_COLOR_LAST = TEAM_COLORS - 1;
constexpr u32 ITEM_COLOR_DEFAULT = 57400;
constexpr u32 ITEM_FLAG_PLAIN_DEFAULT = 0x20000000;
constexpr u32 GUILD_COLORS = 16;
constexpr float PI = 3.14159265f;
constexpr float TWO_PI = 6.2831855f;

// Five-byte records of the item colour table: material colours (row colour
// x 50 + material) and the dye choices, made when the table changes.
struct SItemColors {
  u8 materials[ITEM_COLORS * ITEM_MATERIALS][5];
  std::vector<u8> dyes;  // 5 bytes a choice
};

void Build(SItemColors* colors) {
  colors->dyes.clear();
  bool dyesEnded = false;
  for (u32 row = 0; row < ITEM_COLORS * ITEM_MATERIALS; ++row) {
    const u32* words = ConstTableGetRow(CONST_TABLE_ITEM_COLOR, row);
    for (u32 b = 0; b < 4; ++b)
      colors->materials[row][b] = u8(words[1] >> (8 * b));
    colors->materials[row][4] = u8(words[2]);
    // The dye choices run from row 0 to the first row without one.
    if (!dyesEnded && (words[4] & 0x100)) {
      for (u32 b = 0; b < 4; ++b)
        colors->dyes.push_back(u8(words[3] >> (8 * b)));
      colors->dyes.push_back(u8(words[4]));
    } else {
      dyesEnded = true;
    }
  }
}

SItemColors& ItemColors() {
  static SItemColors* colors = [] {
    static SItemColors storage;
    Build(&storage);
    return &storage;
  }();
  return *colors;
}

const u32* TeamRow(u32 index) {
  return ConstTableGetRow(CONST_TABLE_TEAM_COLOR,
                          index > TEAM_COLOR_LAST ? TEAM_COLOR_LAST : index);
}

}  // namespace IConstColor

using namespace IConstColor;

void IConstItemColorChanged() {
  Build(&ItemColors());
}

u32* ConstColorGetTeamColor(u32* out, u32 index) {
  ASSERT(out);
  *out = TeamRow(index)[0];
  return out;
}

u32* ConstColorGetTeamColorDark(u32* out, u32 index) {
  ASSERT(out);
  ASSERTMSG(index, "colorId");
  *out = TeamRow(index)[1];
  return out;
}

const float* ConstColorGetTeamColorName(u32 index) {
  static_assert(sizeof(float) == sizeof(u32));
  return reinterpret_cast<const float*>(TeamRow(index) + 2);
}

const float* ConstColorGetTeamColorAdjust(u32 index) {
  return ConstColorGetTeamColorName(index);
}

u32 ConstColorGuildPack(ConstGuildColor color) {
  ASSERT(color.color < GUILD_COLORS && color.brightness < GUILD_COLORS);
  return (color.color & 15) * 16 + (color.brightness & 15);
}

ConstGuildColor ConstColorGuildUnpack(u32 packed) {
  ASSERT(packed < 256);
  return {(packed >> 4) & 15, packed & 15};
}

// Guild colour c turns the hue by c sixteenths of a circle (colour 0 is
// grey), brightness steps from dark (0) to light (15).
void ConstColorGuildGetColor(ConstGuildColor color, float out[5]) {
  out[0] = (float(color.brightness & 15) - 7.5f) / 30.0f;
  out[1] = 1.0f;
  out[2] = float(color.color & 15) * (2.0f * PI / GUILD_COLORS);
  out[3] = color.color ? 1.0f : 0.0f;
  out[4] = 1.0f;
}

void ConstColorGuildUnpackToColor(u32 packed, float out[5]) {
  ConstColorGuildGetColor(ConstColorGuildUnpack(packed & 0xFF), out);
}

void ConstColorDecodeRotation(const u8 bytes[3], float* hue, float* saturation, float* value) {
  *hue = float(bytes[0]) * (2.0f * PI / 256.0f);
  *saturation = float(bytes[1]) / 128.0f;
  *value = float(bytes[2]) / 128.0f;
}

void ConstColorDecodeBlend(const u8 record[5], float out[5]) {
  float hue = 0, saturation = 0, value = 0;
  ConstColorDecodeRotation(record, &hue, &saturation, &value);
  out[0] = (float(record[4]) - 128.0f) / 256.0f;  // brightness
  out[1] = float(record[3]) / 128.0f;             // contrast
  out[2] = hue;
  out[3] = saturation;
  out[4] = value;
}

// A dye record's first three bytes are its red, green and blue.
void ConstColorDecodeDye(const u8 record[5], u8 out[3]) {
  std::memcpy(out, record, 3);
}

bool ConstItemColorIsDefault(u32 packed, u32 itemFlags) {
  return packed == ((itemFlags & ITEM_FLAG_PLAIN_DEFAULT) ? 0 : ITEM_COLOR_DEFAULT);
}

void ConstItemColorGetTexture(u32 packed, u32 /*itemFlags*/, u32 /*variant*/, float out[5]) {
  for (u32 f = 0; f < CONST_ITEM_COLOR_FIELDS; ++f) {
    const ConstItemColorField* field = ConstItemColorGetField(f);
    out[f] = ConstItemColorFieldValue(f, (packed >> field->offset) & ((1u << field->bits) - 1));
  }
}

u32 ConstItemGetColor(u32 color) {
  ASSERTMSG(color < ITEM_COLORS, "color < ITEM_COLORS");
  return ConstTableGetRow(CONST_TABLE_ITEM_COLOR, color < ITEM_COLORS ? color : 0)[0];
}

const u8* ConstItemGetMaterialColorName(u32 color, u32 material) {
  ASSERTMSG(color < ITEM_COLORS, "color < ITEM_COLORS");
  ASSERTMSG(material < ITEM_MATERIALS, "material < ITEM_MATERIALS");
  if (color >= ITEM_COLORS || material >= ITEM_MATERIALS)
    return ItemColors().materials[0];
  return ItemColors().materials[color * ITEM_MATERIALS + material];
}

const u8* ConstItemColorGetChoice(u32 n) {
  const std::vector<u8>& dyes = ItemColors().dyes;
  if (u64(n) * 5 >= dyes.size())
    return nullptr;
  return &dyes[size_t(n) * 5];
}

namespace IConstColor {

void DyeRgb(u32 dye, float out[3]) {
  u8 rgb[3] = {0, 0, 0};
  if (dye < ITEM_COLORS)
    ConstColorDecodeDye(ConstItemGetMaterialColorName(dye, 0), rgb);
  for (u32 i = 0; i < 3; ++i)
    out[i] = rgb[i] / 255.0f;
}

u32 PackRgb(const float rgb[3]);

}  // namespace IConstColor

u32 ConstItemColorPackDye(u32 dye) {
  float rgb[3];
  DyeRgb(dye, rgb);
  return PackRgb(rgb);
}

u32 ConstItemColorPackWord(u32 word) {
  float sum[3] = {0, 0, 0};
  u32 count = 0;
  do {
    float rgb[3];
    DyeRgb(word & 15, rgb);
    for (u32 i = 0; i < 3; ++i)
      sum[i] += rgb[i];
    ++count;
    word >>= 4;
  } while (word);
  for (float& c : sum)
    c /= float(count);
  return PackRgb(sum);
}

u32 IConstColor::PackRgb(const float rgb[3]) {
  const float r = rgb[0], g = rgb[1], b = rgb[2];
  const float top = std::max({r, g, b}), span = top - std::min({r, g, b});
  float hue = 0;
  if (span > 0) {
    if (top == r)
      hue = (g - b) / span;
    else if (top == g)
      hue = 2 + (b - r) / span;
    else
      hue = 4 + (r - g) / span;
    hue *= TWO_PI / 6;
    if (hue < 0)
      hue += TWO_PI;
  }
  // Brightness, contrast, hue, saturation and value, the packed fields'
  // order: dark dyes lower the brightness and the contrast.
  const float values[CONST_ITEM_COLOR_FIELDS] = {
      -0.25f * (1 - top), 0.5f + 0.5f * top, hue, top > 0 ? span / top : 0, 1.0f};
  u32 packed = 0;
  for (u32 f = 0; f < CONST_ITEM_COLOR_FIELDS; ++f)
    packed |= ConstItemColorFieldStep(f, values[f]) << ConstItemColorGetField(f)->offset;
  return packed;
}
