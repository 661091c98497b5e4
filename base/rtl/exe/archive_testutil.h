// Test support for the archive container: an in-memory device that keeps
// a log of every write, and a reader of the on-disk structures.
#pragma once

#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "base/rtl/bytes.h"
#include "base/rtl/exe/archsync.h"
#include "base/rtl/types.h"

namespace ArchiveTest {

using Bytes = std::vector<u8>;

inline u32 Get32(const Bytes& b, size_t at) {
  return ByteGet32(b.data() + at);
}
inline u64 Get64(const Bytes& b, size_t at) {
  return ByteGet64(b.data() + at);
}
inline void Put32(Bytes* b, size_t at, u32 v) {
  BytePut32(b->data() + at, v);
}
inline void Put64(Bytes* b, size_t at, u64 v) {
  BytePut64(b->data() + at, v);
}

// Data that do not compress.
inline Bytes RandomBytes(u32 bytes, u32 seed) {
  std::mt19937 rng(seed);
  Bytes out(bytes);
  for (u8& byte : out)
    byte = static_cast<u8>(rng());
  return out;
}

class CMemoryDevice : public CArchiveDevice {
 public:
  struct Written {
    u64 offset;
    Bytes data;
  };

  explicit CMemoryDevice(Bytes initial = {}) : m_image(std::move(initial)) {}

  u64 Size() override { return m_image.size(); }
  bool Read(u64 offset, void* buffer, u32 bytes) override {
    ++m_reads;
    if (offset > m_image.size() || bytes > m_image.size() - offset)
      return false;
    std::memcpy(buffer, m_image.data() + offset, bytes);
    return true;
  }
  bool Write(u64 offset, const void* data, u32 bytes) override {
    const u8* p = static_cast<const u8*>(data);
    m_writes.push_back({offset, Bytes(p, p + bytes)});
    Apply(&m_image, m_writes.back());
    return true;
  }
  bool Sync() override {
    ++m_syncs;
    m_syncedWrites.push_back(m_writes.size());
    if (m_onSync)
      m_onSync();
    return true;
  }
  bool Truncate(u64 size) override {
    m_image.resize(size);
    return true;
  }

  // The file as it would be had the writes after the first `count` been lost.
  Bytes ImageAfter(size_t count, const Bytes& initial = {}) const {
    Bytes image = initial;
    for (size_t i = 0; i < count && i < m_writes.size(); ++i)
      Apply(&image, m_writes[i]);
    return image;
  }

  // The file had the disk kept only the `count`-th write of those issued
  // since the last sync before it: writes that no sync covers may land in
  // any order.
  Bytes ImageWithLoneWrite(size_t count, const Bytes& initial = {}) const {
    size_t synced = 0;
    for (const size_t mark : m_syncedWrites) {
      if (mark < count)
        synced = mark;
    }
    Bytes image = ImageAfter(synced, initial);
    if (count > synced)
      Apply(&image, m_writes[count - 1]);
    return image;
  }

  static void Apply(Bytes* image, const Written& w) {
    if (image->size() < w.offset + w.data.size())
      image->resize(w.offset + w.data.size(), 0);
    std::copy(w.data.begin(), w.data.end(), image->begin() + w.offset);
  }

  Bytes m_image;
  std::vector<Written> m_writes;
  u32 m_syncs = 0;
  std::vector<size_t> m_syncedWrites;  // writes issued before each sync
  u32 m_reads = 0;
  std::function<void()> m_onSync;
};

// Reads the on-disk structures directly, and rewrites the MFT with fresh
// CRCs after a test changed it.
struct CImage {
  struct Entry {
    u64 offset;
    u32 size;
    u16 extra;
    u8 flags;
    u8 stream;
    u32 next;
    u32 crc;
  };

  explicit CImage(Bytes* image) : m_image(image) {}

  u32 BlockSize() const { return Get32(*m_image, 8); }
  u64 MftOffset() const { return Get64(*m_image, 16); }
  u32 MftBytes() const { return Get32(*m_image, 24); }
  u32 Flags() const { return Get32(*m_image, 28); }
  u32 Generation() const { return Get32(*m_image, MftOffset() + 4); }
  u32 Count() const { return MftBytes() / 24; }

  Entry At(u32 index) const {
    const size_t p = MftOffset() + size_t{index} * 24;
    const Bytes& b = *m_image;
    return {Get64(b, p),     Get32(b, p + 8), static_cast<u16>(b[p + 12] | (b[p + 13] << 8)),
            b[p + 14],       b[p + 15],       Get32(b, p + 16),
            Get32(b, p + 20)};
  }
  void Set(u32 index, const Entry& e) {
    const size_t p = MftOffset() + size_t{index} * 24;
    Put64(m_image, p, e.offset);
    Put32(m_image, p + 8, e.size);
    (*m_image)[p + 12] = static_cast<u8>(e.extra);
    (*m_image)[p + 13] = static_cast<u8>(e.extra >> 8);
    (*m_image)[p + 14] = e.flags;
    (*m_image)[p + 15] = e.stream;
    Put32(m_image, p + 16, e.next);
    Put32(m_image, p + 20, e.crc);
  }
  // Directory slots {fileId, mftIndex}.
  std::vector<std::pair<u32, u32>> Slots() const {
    const Entry dir = At(2);
    std::vector<std::pair<u32, u32>> slots;
    for (u32 s = 0; s < dir.size / 8; ++s)
      slots.push_back(
          {Get32(*m_image, dir.offset + 8 * s), Get32(*m_image, dir.offset + 8 * s + 4)});
    return slots;
  }
  void SetSlot(u32 slot, u32 fileId, u32 mftIndex) {
    const Entry dir = At(2);
    Put32(m_image, dir.offset + 8 * slot, fileId);
    Put32(m_image, dir.offset + 8 * slot + 4, mftIndex);
  }
  void SetHeaderTail(u64 mftOffset, u32 mftBytes, u32 flags) {
    Put64(m_image, 16, mftOffset);
    Put32(m_image, 24, mftBytes);
    Put32(m_image, 28, flags);
  }

  // True when the header's MFT and the directory lie within the file, so
  // that they can be resealed.
  bool Fits() const {
    const u64 size = m_image->size();
    if (size < 32 || MftOffset() > size || MftBytes() > size - MftOffset() || MftBytes() < 96 ||
        Get32(*m_image, MftOffset() + 12) * u64{24} != MftBytes())
      return false;
    const Entry dir = At(2);
    return dir.offset <= size && dir.size <= size - dir.offset;
  }

  // Recomputes the directory's CRC (in entry 2) and the MFT's CRC (in
  // entry 3) after the test changed them.
  void Reseal(u32 (*crc32)(u32, const void*, size_t)) {
    Entry dir = At(2);
    dir.crc = crc32(0, m_image->data() + dir.offset, dir.size);
    Set(2, dir);
    ResealMft(MftOffset(), crc32);
  }
  void ResealMft(u64 offset, u32 (*crc32)(u32, const void*, size_t)) {
    const u32 bytes = Get32(*m_image, offset + 12) * 24;
    const u8* p = m_image->data() + offset;
    const u32 crc = crc32(crc32(0, p, 72), p + 96, bytes - 96);
    Put32(m_image, offset + 3 * 24 + 20, crc);
  }

  Bytes* m_image;
};

}  // namespace ArchiveTest
