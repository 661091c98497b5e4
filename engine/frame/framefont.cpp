// Frame fonts: the registered table (set -> size -> number -> record), the
// pools of file names and ranges, and the fonts created from it for the
// current language and UI size.
#include <algorithm>

#include "engine/frame/frame.h"
#include "engine/frame/framepriv.h"
#include "engine/frame/frametext.h"

namespace {

struct FontRecord {
  u32 fontFlags;
  u32 cellWidth;
  u32 height;  // 0: no usable record
  u32 fileCount;
  u32 firstName;
  u32 firstRange;
};

using SizeTable = TArray<FontRecord>;
using SetTable = TArray<SizeTable*>;

struct CreatedFont {
  HGrFont font;
  u32 fontFlags;
  float lineHeight;  // pixels
};

// Line height of the font nothing is registered for.
constexpr u32 DEFAULT_FONT_HEIGHT = 14;

struct FontState {
  TArray<SetTable*> sets;
  TArray<char16_t> names;
  TArray<FrameFontRange> ranges;
  TArray<CreatedFont> created;
};

FontState& F() {
  static FontState state;
  return state;
}

// The records of (set, size), or null when nothing is registered.
const SizeTable* Lookup(u32 set, s32 size) {
  FontState& f = F();
  if (!f.sets.Count())
    return nullptr;
  if (set >= f.sets.Count() || !f.sets[set] || !f.sets[set]->Count())
    set = 0;
  SetTable* sizes = f.sets[set];
  if (!sizes || !sizes->Count())
    return nullptr;
  u32 index = size < 0 ? 0 : std::min(static_cast<u32>(size), sizes->Count() - 1);
  SizeTable* records = (*sizes)[index];
  return records && records->Count() ? records : nullptr;
}

const SizeTable* CurrentTable() {
  return Lookup(IFrame::FrameLanguage(), IFrame::FrameUiSizeSigned());
}

CreatedFont* Created(u32 number) {
  FontState& f = F();
  IFrame::GrowFilled(&f.created, number + 1, CreatedFont{nullptr, 0, 0});
  return &f.created[number];
}

void CreateFromRecord(CreatedFont* entry, const FontRecord& record) {
  FontState& f = F();
  if (record.fileCount) {
    entry->font = GrFontCreate(true, Coord2u{record.cellWidth, record.height});
    const char16_t* name = f.names.Ptr() + record.firstName;
    for (u32 i = 0; i < record.fileCount; ++i) {
      const FrameFontRange& range = f.ranges[record.firstRange + i];
      if (*name && range.first >= 1 && range.last >= range.first)
        GrFontAddRange(entry->font, range.first, range.last + 1, name);
      while (*name)
        ++name;
      ++name;
    }
    Coord2u cell;
    GrFontGetCellSize(&cell, entry->font);
    entry->lineHeight = static_cast<float>(cell.y);
  } else {
    entry->font = GrFontCreateDefault();
    entry->lineHeight = static_cast<float>(record.height);
  }
  entry->fontFlags = record.fontFlags;
}

void Create(u32 number) {
  const SizeTable* table = CurrentTable();
  if (!table) {
    Created(number);  // grown first: the pointers below stay valid
    CreatedFont* zero = Created(0);
    if (!zero->font) {
      zero->font = GrFontCreateDefault();
      zero->lineHeight = DEFAULT_FONT_HEIGHT;
      zero->fontFlags = 0;
    }
    if (number) {
      CreatedFont* entry = Created(number);
      entry->font = HandleDuplicate(zero->font);
      entry->lineHeight = zero->lineHeight;
      entry->fontFlags = 0;
    }
    return;
  }
  u32 index = std::min(number, table->Count() - 1);
  while (index && !(*table)[index].height)
    --index;
  const FontRecord& record = (*table)[index];
  if (!record.height) {
    // Not one usable record: the default font stands in.
    CreatedFont* entry = Created(number);
    entry->font = GrFontCreateDefault();
    entry->lineHeight = DEFAULT_FONT_HEIGHT;
    entry->fontFlags = 0;
    return;
  }
  CreatedFont* source = Created(index);
  if (!source->font)
    CreateFromRecord(source, record);
  if (index != number) {
    CreatedFont* entry = Created(number);
    entry->font = HandleDuplicate(Created(index)->font);
    entry->lineHeight = Created(index)->lineHeight;
    entry->fontFlags = 0;
  }
}

}  // namespace

void FrameRegisterFont(u32 set, u32 size, u32 number, u32 fontFlags, const Coord2u& extents,
                       u32 fileCount, const char16_t* const* filenames,
                       const FrameFontRange* charRanges) {
  ASSERTMSG(extents.y, "extents.y");
  ASSERTMSG(!fileCount || filenames, "!fileCount || filenames");
  ASSERTMSG(!fileCount || charRanges, "!fileCount || charRange");
  if (!extents.y || (fileCount && (!filenames || !charRanges)))
    return;
  FontState& f = F();
  IFrame::GrowFilled(&f.sets, set + 1, static_cast<SetTable*>(nullptr));
  if (!f.sets[set])
    f.sets[set] = new SetTable(16);
  SetTable* sizes = f.sets[set];
  IFrame::GrowFilled(sizes, size + 1, static_cast<SizeTable*>(nullptr));
  if (!(*sizes)[size])
    (*sizes)[size] = new SizeTable(10);
  SizeTable* records = (*sizes)[size];
  IFrame::GrowFilled(records, number + 1, FontRecord{});
  FontRecord& record = (*records)[number];
  ASSERTMSG(record.fileCount == 0 && record.height == 0, "data->fileCount == 0");
  if (record.fileCount || record.height)
    return;
  record.fontFlags = fontFlags;
  record.cellWidth = extents.x;
  record.height = extents.y;
  record.fileCount = fileCount;
  record.firstName = f.names.Count();
  record.firstRange = f.ranges.Count();
  for (u32 i = 0; i < fileCount; ++i) {
    for (const char16_t* c = filenames[i]; c && *c; ++c)
      f.names.Push(*c);
    f.names.Push(0);
    f.ranges.Push(charRanges[i]);
  }
}

void FrameFontGet(u32 number, HGrFont* outFont, float* outLineHeight, u32* outFontFlags) {
  if (!Created(number)->font)
    Create(number);
  const CreatedFont& entry = *Created(number);
  if (outFont)
    *outFont = HandleDuplicate(entry.font);
  if (outLineHeight)
    *outLineHeight = entry.lineHeight * FrameGetUnitScale();
  if (outFontFlags)
    *outFontFlags = entry.fontFlags;
}

void FrameFontFlush() {
  FontState& f = F();
  for (u32 i = 0; i < f.created.Count(); ++i)
    HandleCloseSafe(f.created[i].font);
  f.created.Clear();
}

namespace IFrame {

float FontScaleFromTables() {
  s32 size = FrameUiSizeSigned();
  if (size < 0) {
    ASSERTMSG(size > -10, "s_curScale > -10");
    return 1.0f + 0.1f * static_cast<float>(std::max(size, -9));
  }
  const SizeTable* current = CurrentTable();
  const SizeTable* base = Lookup(0, 0);
  if (!current || !base || current == base)
    return 1.0f;
  u32 baseHeight = (*base)[0].height;
  if (!baseHeight)
    return 1.0f;
  return static_cast<float>((*current)[0].height) / static_cast<float>(baseHeight);
}

void FontReset() {
  FrameFontFlush();
  FontState& f = F();
  for (u32 s = 0; s < f.sets.Count(); ++s) {
    SetTable* sizes = f.sets[s];
    if (!sizes)
      continue;
    for (u32 z = 0; z < sizes->Count(); ++z)
      delete (*sizes)[z];
    delete sizes;
  }
  f.sets.Clear();
  f.names.Clear();
  f.ranges.Clear();
}

}  // namespace IFrame
