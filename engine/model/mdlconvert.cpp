#include "engine/model/mdlconvert.h"

#include <initializer_list>

u32 MdlConvertBlend(u32 contentBlend) {
  static const u8 kBlend[13] = {0, 3, 4, 5, 7, 8, 13, 14, 1, 2, 9, 10, 6};
  return contentBlend < 13 ? kBlend[contentBlend] : 0;
}

u32 MdlConvertSort(u32 contentSort) {
  static const u8 kSort[11] = {0, 1, 2, 3, 4, 5, 5, 5, 11, 11, 15};
  u32 sort = contentSort & 0x7F;
  return sort < 11 ? kSort[sort] : 0;
}

u32 MdlConvertTexType(u32 contentType, u32 pathByte) {
  u32 type = contentType & 0x1F;
  u32 kept = contentType & 0x20;
  u32 slot;
  if (type == 0 || type >= 7 || (type == 5 && !(pathByte & 0x80)))
    slot = 6;
  else
    slot = type - 1;
  return slot | kept;
}

u32 MdlConvertStageFlags(u32 content) {
  struct Map {
    u32 from, to;
  };
  static const Map kMap[] = {{0x1, 0x1},        {0x2, 0x2},       {0x4, 0x8},
                             {0x8, 0x20},       {0x800, 0x10},    {0x1000, 0x40},
                             {0x20, 0x40000},   {0x40, 0x800},    {0x80, 0x80},
                             {0x100, 0x100},    {0x200, 0x200},   {0x400, 0x400},
                             {0x2000, 0x4000},  {0x4000, 0x8000}, {0x10, 0x200000},
                             {0x8000, 0x20000}, {0x10000, 0x80000}};
  u32 flags = 0;
  for (const Map& m : kMap)
    if (content & m.from)
      flags |= m.to;
  for (u32 pair : {0x1u | 0x2u, 0x8u | 0x20u, 0x10u | 0x40u})
    if ((flags & pair) == pair)
      flags &= ~pair;
  const bool side = flags & 0x3;
  if (side && !(flags & 0x78))
    flags &= ~0x3u;
  else if (!side)
    flags &= ~0x7Bu;
  return flags;
}

void MdlConvertMaterialFlags(u32 b, u32* word0, u32* word1) {
  u32 w = 0;
  if (b & 2)
    w |= 0x20000;
  if (b & 4)
    w |= 0x80000;
  if ((b & 6) == 6)
    w |= 0x40000;
  if (b & 1)
    w |= 0x80;
  if (b & 8)
    w |= 0x40;
  *word0 = w;
  *word1 = ((b >> 2) & 0xC) | (b & 2);
}
