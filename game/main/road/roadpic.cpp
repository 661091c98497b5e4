#include "game/main/road/roadpic.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "engine/event/event.h"
#include "engine/event/eventrec.h"

namespace {

u32 Word(const u8* p) {
  u32 v;
  std::memcpy(&v, p, 4);
  return v;
}

}  // namespace

bool RoadPicMarksOf(const std::vector<u8>& file, std::vector<u32>* marks, std::string* error) {
  marks->clear();
  if (file.size() < EVENT_FILE_HEADER_BYTES || Word(file.data()) != EVENT_FILE_MAGIC) {
    *error = "not a recording";
    return false;
  }
  if (Word(file.data() + 4) != EVENT_BUILD_ID) {
    *error = "a recording of build " + std::to_string(Word(file.data() + 4));
    return false;
  }
  u32 renders = 0;
  std::size_t at = EVENT_FILE_HEADER_BYTES;
  while (at < file.size()) {
    const u32 id = file[at] & ~EVENT_HDR_ID_FLAG_SOURCE;
    ++at;
    if (id >= EVENT_IDS) {
      *error = "record " + std::to_string(id) + " at byte " + std::to_string(at - 1);
      return false;
    }
    std::size_t bytes = EventRecordSize(id);
    if (bytes == EVENT_SIZE_VARIABLE) {
      if (file.size() - at < 2) {
        *error = "a record cut short at byte " + std::to_string(at - 1);
        return false;
      }
      bytes = std::size_t(file[at]) | std::size_t(file[at + 1]) << 8;
      at += 2;
    }
    if (file.size() - at < bytes) {
      *error = "a record cut short at byte " + std::to_string(at - 1);
      return false;
    }
    if (id == EVENT_RENDER)
      ++renders;
    if (id == EVENT_KEY_DOWN && Word(&file[at]) == ROAD_PIC_MARK_KEY)
      marks->push_back(renders);
    at += bytes;
  }
  return true;
}

bool RoadPicMarks(const std::string& path, std::vector<u32>* marks, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot read " + path;
    return false;
  }
  const std::vector<u8> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!RoadPicMarksOf(file, marks, error)) {
    *error = path + ": " + *error;
    return false;
  }
  return true;
}

std::string RoadPicFramePath(const std::string& folder, u32 renders) {
  char name[32];
  std::snprintf(name, sizeof(name), "/%08u.bmp", renders);
  return folder + name;
}

bool RoadPicReadBmp(const std::string& path, u32* width, u32* height, std::vector<u32>* pixels) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<u8> f((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (f.size() < 54 || f[0] != 'B' || f[1] != 'M')
    return false;
  const u32 offset = Word(&f[10]);
  const s32 w = s32(Word(&f[18]));
  const s32 h = s32(Word(&f[22]));
  const u32 bits = u32(f[28]) | u32(f[29]) << 8;
  const u32 compression = Word(&f[30]);
  if (w <= 0 || h == 0 || w > 8192 || h > 8192 || h < -8192 || (bits != 24 && bits != 32) ||
      compression != 0)
    return false;
  const u32 rows = u32(h < 0 ? -h : h);
  const std::size_t stride = (std::size_t(w) * (bits / 8) + 3) & ~std::size_t(3);
  if (offset > f.size() || (f.size() - offset) / stride < rows)
    return false;
  pixels->assign(std::size_t(w) * rows, 0);
  for (u32 y = 0; y < rows; ++y) {
    // Rows are stored bottom first unless the height is negative.
    const u8* row = &f[offset + stride * (h < 0 ? y : rows - 1 - y)];
    for (s32 x = 0; x < w; ++x) {
      const u8* p = row + std::size_t(x) * (bits / 8);
      (*pixels)[std::size_t(y) * w + x] = 0xFF000000u | u32(p[2]) << 16 | u32(p[1]) << 8 | p[0];
    }
  }
  *width = u32(w);
  *height = rows;
  return true;
}

void RoadPicHalve(const std::vector<u32>& pixels, u32 width, u32 height, std::vector<u32>* half) {
  const u32 w = width / 2, h = height / 2;
  half->assign(std::size_t(w) * h, 0);
  for (u32 y = 0; y < h; ++y) {
    for (u32 x = 0; x < w; ++x) {
      u32 sum[3] = {0, 0, 0};
      for (u32 dy = 0; dy < 2; ++dy) {
        for (u32 dx = 0; dx < 2; ++dx) {
          const u32 p = pixels[std::size_t(2 * y + dy) * width + 2 * x + dx];
          for (u32 c = 0; c < 3; ++c)
            sum[c] += (p >> (8 * c)) & 0xFF;
        }
      }
      u32 out = 0xFF000000u;
      for (u32 c = 0; c < 3; ++c)
        out |= ((sum[c] + 2) / 4) << (8 * c);
      (*half)[std::size_t(y) * w + x] = out;
    }
  }
}
