#include "game/const/conststartup.h"

#include "base/os/errdump/ederror.h"

namespace IConstStartup {

// The profession of each attribute (row number = attribute id).
constexpr u32 ATTRIBUTE_PROFESSION[CONST_ATTRIBUTES] = {
    5,  5,  5,  5, 4, 4, 4, 4, 6, 6, 6, 6, 6, 3, 3, 3,  3,  1,  1,  1,  1,  1,  2,  2,  2,  2,
    11, 11, 11, 7, 7, 7, 8, 8, 8, 7, 8, 9, 9, 9, 9, 10, 10, 10, 10, 11, 11, 11, 11, 11, 11,
};

// The index's order inside each profession: the order the table's sort
// left them in, on which the lookups by profession rely.
constexpr u32 INDEX_ORDER[CONST_ATTRIBUTES] = {
    20, 21, 17, 19, 18,                  // 1
    25, 22, 23, 24,                      // 2
    16, 15, 13, 14,                      // 3
    6,  7,  5,  4,                       // 4
    0,  3,  1,  2,                       // 5
    11, 8,  10, 9,  12,                  // 6
    31, 35, 29, 30,                      // 7
    36, 32, 34, 33,                      // 8
    37, 39, 40, 38,                      // 9
    44, 41, 43, 42,                      // 10
    27, 26, 28, 45, 46, 47, 48, 49, 50,  // 11
};

struct SAttribTables {
  ConstAttribRow rows[CONST_ATTRIBUTES];
  const ConstAttribRow* index[CONST_ATTRIBUTES];
  u32 first[CONST_PROFESSIONS + 2];  // index position of each profession's first row
  SAttribTables() {
    for (u32 i = 0; i < CONST_ATTRIBUTES; ++i)
      rows[i] = ConstAttribRow{ATTRIBUTE_PROFESSION[i], i, CONST_ATTRIB_NAME_FIRST + i,
                               CONST_ATTRIB_DESCRIPTION_FIRST + i, 0};
    // Each profession's primary attribute: the first of its rows in the
    // index's order.
    for (u32 i = 0; i < CONST_ATTRIBUTES; ++i)
      if (ATTRIBUTE_PROFESSION[INDEX_ORDER[i]] <= 10 &&
          (i == 0 || ATTRIBUTE_PROFESSION[INDEX_ORDER[i - 1]] != ATTRIBUTE_PROFESSION[INDEX_ORDER[i]]))
        rows[INDEX_ORDER[i]].flags = CONST_ATTRIB_PRIMARY;
    for (u32 i = 0; i < CONST_ATTRIBUTES; ++i)
      index[i] = &rows[INDEX_ORDER[i]];
    u32 position = 0;
    for (u32 profession = 0; profession <= CONST_PROFESSIONS + 1; ++profession) {
      while (position < CONST_ATTRIBUTES && index[position]->profession < profession)
        ++position;
      first[profession] = position;
    }
  }
};
const SAttribTables s_attrib;

struct SColorFields {
  ConstItemColorField fields[CONST_ITEM_COLOR_FIELDS] = {
      {2, 14, -0.25f, 0.0f, 0, 0}, {2, 12, 0.5f, 1.25f, 0, 0}, {5, 7, 0.0f, 6.2831855f, 0, 0},
      {5, 2, 0.0f, 2.214f, 0, 0},  {2, 0, 1.0f, 1.3f, 0, 0},
  };
  SColorFields() {
    for (ConstItemColorField& field : fields) {
      field.scale = float((1u << field.bits) - 1) / (field.maximum - field.minimum);
      field.inverseScale = 1.0f / field.scale;
    }
  }
};
const SColorFields s_colorFields;

const ConstTravelRequest s_travelRequest = {{0, 0, 0, 0, 0}, -1, 877, -3, 3};

}  // namespace IConstStartup

using namespace IConstStartup;

const ConstAttribRow* const* ConstAttribGetForProfession(u32 profession, u32* count) {
  ASSERT(count);
  if (profession < 1 || profession > CONST_PROFESSIONS) {
    *count = 0;
    return nullptr;
  }
  *count = s_attrib.first[profession + 1] - s_attrib.first[profession];
  return &s_attrib.index[s_attrib.first[profession]];
}

const ConstAttribRow* ConstAttribGetRow(u32 attribute) {
  ASSERTMSG(attribute < CONST_ATTRIBUTES, "index < arrsize(s_attrib)");
  return &s_attrib.rows[attribute < CONST_ATTRIBUTES ? attribute : 0];
}

const ConstItemColorField* ConstItemColorGetField(u32 field) {
  ASSERT(field < CONST_ITEM_COLOR_FIELDS);
  return &s_colorFields.fields[field];
}

float ConstItemColorFieldValue(u32 field, u32 step) {
  const ConstItemColorField* info = ConstItemColorGetField(field);
  return info->minimum + float(step) * info->inverseScale;
}

u32 ConstItemColorFieldStep(u32 field, float value) {
  const ConstItemColorField* info = ConstItemColorGetField(field);
  const float steps = (value - info->minimum) * info->scale + 0.5f;
  const u32 top = (1u << info->bits) - 1;
  if (!(steps > 0))
    return 0;
  return steps >= float(top) ? top : u32(steps);
}

const ConstTravelRequest& ConstGetInitialTravelRequest() {
  return s_travelRequest;
}
