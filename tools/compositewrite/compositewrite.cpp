#include "tools/compositewrite/compositewrite.h"

namespace {

void Put16(std::vector<u8>* out, u32 v) {
  out->push_back(static_cast<u8>(v));
  out->push_back(static_cast<u8>(v >> 8));
}

void Put32(std::vector<u8>* out, u32 v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

}  // namespace

std::vector<u8> CompositeWriteFile(const CompositeWriteData& data) {
  std::vector<u8> out;
  out.push_back(static_cast<u8>(data.races));
  for (u32 race = 0; race < data.races; ++race) {
    for (u32 p = 0; p < COMPOSITE_WRITE_PROFESSIONS; ++p) {
      for (u32 type = 0; type < COMPOSITE_WRITE_TYPES; ++type) {
        auto it = data.lists.find({race, p, type});
        const u32 count = it == data.lists.end() ? 0 : static_cast<u32>(it->second.size());
        Put16(&out, count);
        for (u32 i = 0; i < count; ++i)
          Put16(&out, it->second[i]);
      }
    }
  }
  for (const CompositeWriteRecord& r : data.records) {
    u32 header = r.header & ~0x7FFu;
    for (u32 k = 0; k < COMPOSITE_WRITE_FILES; ++k) {
      if (r.file[k])
        header |= 1u << k;
    }
    Put32(&out, header);
    for (u32 k = 0; k < COMPOSITE_WRITE_FILES; ++k) {
      if (r.file[k])
        Put32(&out, r.file[k]);
    }
  }
  return out;
}
