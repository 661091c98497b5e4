// Writer of the composite data file (archive file 13290): per race,
// profession and type the lists of composite ids a character may choose
// from, then the composite records (a header and one file id per header
// bit 0..10). Little-endian, no header word. The inverse of the reader in
// game/composite/data; used by qvcontent and by the tests.
#pragma once

#include <map>
#include <tuple>
#include <vector>

#include "base/rtl/types.h"

constexpr u32 COMPOSITE_WRITE_PROFESSIONS = 11;
constexpr u32 COMPOSITE_WRITE_TYPES = 20;
constexpr u32 COMPOSITE_WRITE_FILES = 11;

// Header bits of a record above the file bits.
constexpr u32 COMPOSITE_HEADER_DYE_MASK = 0x800;
constexpr u32 COMPOSITE_HEADER_OVERLAY = 0x4000;
constexpr u32 COMPOSITE_HEADER_DEV = 0x20000;

// The header's profession (bits 18..21) and class (bits 22..31) fields and
// flags; the file bits come from the record's non-zero files.
constexpr u32 CompositeHeader(u32 profession, u32 itemClass, u32 flags = 0) {
  return (profession & 0xF) << 18 | (itemClass & 0x3FF) << 22 | flags;
}

struct CompositeWriteRecord {
  u32 header = 0;                         // without the file bits
  u32 file[COMPOSITE_WRITE_FILES] = {};  // 0: absent
};

struct CompositeWriteData {
  u32 races = 1;
  // (race, profession, type) -> ids.
  std::map<std::tuple<u32, u32, u32>, std::vector<u16>> lists;
  // Index = composite id; record 0 is the dummy the reader never looks up.
  std::vector<CompositeWriteRecord> records = std::vector<CompositeWriteRecord>(1);
};

std::vector<u8> CompositeWriteFile(const CompositeWriteData& data);
