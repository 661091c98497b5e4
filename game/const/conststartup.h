// Constant tables that are prepared before the program main: the index of
// the attribute table by profession, the scale factors of the packed item
// colour, the size of the composite blits' scratch target, and the UI's
// initial "no travel requested" record. They are built once, by process
// initialisers, and only read afterwards.
#pragma once

#include "base/rtl/types.h"

constexpr u32 CONST_ATTRIBUTES = 51;
constexpr u32 CONST_PROFESSIONS = 11;  // professions 1 to 11
constexpr u32 CONST_ITEM_COLOR_FIELDS = 5;

// A row of the attribute table: five words, the first the profession, the
// second the attribute id (the row number), then the name and description
// text ids and the flags (1: the profession's primary attribute).
struct ConstAttribRow {
  u32 profession;
  u32 attribute;
  u32 name;
  u32 description;
  u32 flags;
};
constexpr u32 CONST_ATTRIB_NAME_FIRST = 3500;         // text of attribute a: 3500 + a
constexpr u32 CONST_ATTRIB_DESCRIPTION_FIRST = 3560;  // its description: 3560 + a
constexpr u32 CONST_ATTRIB_PRIMARY = 1;

// The row of an attribute below CONST_ATTRIBUTES.
const ConstAttribRow* ConstAttribGetRow(u32 attribute);

// The attributes of a profession, in the index's order; `*count` of them
// (0 for a profession outside 1 to 11).
const ConstAttribRow* const* ConstAttribGetForProfession(u32 profession, u32* count);

// A field of the packed item colour: bits, offset, the range its steps
// cover, and the factors between the range and the steps.
struct ConstItemColorField {
  u32 bits;
  u32 offset;
  float minimum;
  float maximum;
  float scale;         // (2^bits - 1) / (maximum - minimum)
  float inverseScale;  // 1 / scale
};
const ConstItemColorField* ConstItemColorGetField(u32 field);
// The value of a field's step, and the step of a value (rounded, clamped).
float ConstItemColorFieldValue(u32 field, u32 step);
u32 ConstItemColorFieldStep(u32 field, float value);

// The scratch target of the composite blits takes the size of blit 2.
constexpr u32 CONST_COMPOSITE_SCRATCH_WIDTH = 256;
constexpr u32 CONST_COMPOSITE_SCRATCH_HEIGHT = 128;

// The UI's last travel request at start: words 0-4 zero, word 5 -1, map
// 877, word 7 -3 and kind 3, which is none of the request kinds 0 to 2.
struct ConstTravelRequest {
  s32 words[5];
  s32 word5;
  u32 map;
  s32 word7;
  u32 kind;
};
const ConstTravelRequest& ConstGetInitialTravelRequest();
