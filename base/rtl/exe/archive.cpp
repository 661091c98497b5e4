#include "base/rtl/exe/archive.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <unordered_map>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/rtl/bytes.h"
#include "base/rtl/crc.h"
#include "base/rtl/log.h"

namespace IArchive {
namespace {

constexpr u32 PROGRAM_ID = 1;
constexpr u32 HEADER_SIGNATURE = 0x1A564B32 + PROGRAM_ID;  // "3KV\x1A"
constexpr u32 HEADER_BYTES = 32;
constexpr u32 HEADER_TAIL_OFFSET = 16;  // the part rewritten after the header's creation
constexpr u32 HEADER_TAIL_BYTES = 16;
constexpr u32 DEFAULT_BLOCK_SIZE = 512;
constexpr u32 HEADER_FLAG_MODIFYING = 1;
constexpr u32 HEADER_FLAG_REPAIR = 2;

constexpr u32 SIGNATURE = 0x1A74664D;  // "Mft\x1A"
constexpr u32 ENTRY_BYTES = 24;
// Entry 0 is the descriptor; the entries below are found by index.
constexpr u32 INDEX_HEADER = 1;
constexpr u32 INDEX_DIRECTORY = 2;
constexpr u32 INDEX_MFT = 3;
constexpr u32 INDEX_FIRST_FILE = 16;
constexpr u8 FLAG_ENTRY_USED = 1;
constexpr u8 FLAG_FIRST_STREAM = 2;
constexpr u32 SLOT_BYTES = 8;

constexpr u32 REPAIR_CHUNK = 1 << 20;

// Sane limits of the tables, checked before anything is allocated for them:
// the sizes come from the file (the MFT size from header bytes that no CRC
// covers), and a table is read whole into memory.
constexpr u32 MAX_MFT_ENTRIES = 1 << 23;
constexpr u32 MAX_DIRECTORY_SLOTS = 1 << 24;

enum WriteState : u32 { STATE_READY = 0, STATE_FLUSHING_MFT = 1, STATE_FLUSHING_HEADER = 2 };

bool IsPow2(u32 v) {
  return v && !(v & (v - 1));
}

struct MftEntry {
  u64 offset;
  u32 size;
  u16 extra;
  u8 flags;
  u8 stream;
  u32 next;
  u32 crc;
};

MftEntry ParseEntry(const u8* p) {
  return {ByteGet64(p),      ByteGet32(p + 8), static_cast<u16>(p[12] | (p[13] << 8)), p[14], p[15],
          ByteGet32(p + 16), ByteGet32(p + 20)};
}

void StoreEntry(u8* p, const MftEntry& e) {
  BytePut64(p, e.offset);
  BytePut32(p + 8, e.size);
  BytePut16(p + 12, e.extra);
  p[14] = e.flags;
  p[15] = e.stream;
  BytePut32(p + 16, e.next);
  BytePut32(p + 20, e.crc);
}

bool IsValidReserved(const MftEntry& e) {
  return !e.extra && (e.flags & 3) == 3 && !e.stream && !e.next;
}

struct Extent {
  u64 offset;
  u64 size;  // whole blocks
};

struct Slot {
  u32 fileId;
  u32 mftIndex;
};

struct Header {
  u32 signature;
  u32 headerSize;
  u32 blockSize;
  u32 headerCrc;
  u64 mftOffset;
  u32 mftBytes;
  u32 flags;
};

}  // namespace
}  // namespace IArchive

using namespace IArchive;

struct CArchive {
  ArchiveIo m_io;
  bool m_writable;
  u64 m_fileSize;
  ArchiveProgressProc m_progress;

  u32 m_blockSize = DEFAULT_BLOCK_SIZE;
  u64 m_appendPoint = 0;
  std::set<std::pair<u64, u64>> m_freeBySize;  // (size, offset)
  std::map<u64, u64> m_freeByOffset;           // offset -> size
  std::vector<Extent> m_pending;               // freed since the last flush began
  std::vector<Extent> m_flushing;              // freed before the running flush began

  Header m_header = {};
  u32 m_generation = 0;
  std::vector<MftEntry> m_entries;  // entry 0 stands for the descriptor
  std::vector<u32> m_freeIndices;

  std::vector<Slot> m_slots;
  std::vector<u32> m_freeSlots;
  std::unordered_map<u32, u32> m_slotOfFile;            // file id -> slot
  std::unordered_map<u32, std::vector<u32>> m_fileIds;  // first entry -> ids naming it

  bool m_creationUnfinished = false;
  bool m_autoFlush = true;
  bool m_dirty = false;
  u32 m_writeState = STATE_READY;
  bool m_cycleFailed = false;  // a write or flush failed since the running flush began
  bool m_failing = false;      // a write or flush failed since the last completed flush

  // ---- space ---------------------------------------------------------
  u64 Round(u64 bytes) const { return (bytes + m_blockSize - 1) & ~u64{m_blockSize - 1}; }

  void InsertFree(u64 offset, u64 size) {
    m_freeBySize.insert({size, offset});
    m_freeByOffset[offset] = size;
  }
  void EraseFree(u64 offset, u64 size) {
    m_freeBySize.erase({size, offset});
    m_freeByOffset.erase(offset);
  }
  void ClearSpace() {
    m_freeBySize.clear();
    m_freeByOffset.clear();
    m_pending.clear();
    m_flushing.clear();
    m_appendPoint = 0;
  }

  void Release(std::vector<Extent>* extents) {
    for (const Extent& ext : *extents) {
      u64 offset = ext.offset;
      u64 size = ext.size;
      if (offset + size < m_appendPoint) {
        auto after = m_freeByOffset.find(offset + size);
        if (after != m_freeByOffset.end()) {
          size += after->second;
          EraseFree(after->first, after->second);
        }
        auto before = m_freeByOffset.lower_bound(offset);
        if (before != m_freeByOffset.begin()) {
          --before;
          if (before->first + before->second == offset) {
            offset = before->first;
            size += before->second;
            EraseFree(before->first, before->second);
          }
        }
        InsertFree(offset, size);
      } else {
        m_appendPoint = offset;
        if (!m_freeByOffset.empty()) {
          auto last = std::prev(m_freeByOffset.end());
          if (last->first + last->second == m_appendPoint) {
            m_appendPoint = last->first;
            EraseFree(last->first, last->second);
          }
        }
      }
    }
    extents->clear();
  }

  void Allocate(u32 index, u32 size, u16 extra, u32 crc) {
    MftEntry& e = m_entries[index];
    if (e.size)
      m_pending.push_back({e.offset, Round(e.size)});
    u64 offset = 0;
    if (size) {
      const u64 n = Round(size);
      auto fit = m_freeBySize.lower_bound({n, 0});
      if (fit != m_freeBySize.end()) {
        const u64 freeSize = fit->first;
        offset = fit->second;
        EraseFree(offset, freeSize);
        if (freeSize > n)
          InsertFree(offset + n, freeSize - n);
      } else {
        offset = m_appendPoint;
        m_appendPoint += n;
      }
    }
    e.offset = offset;
    e.size = size;
    e.extra = extra;
    e.crc = crc;
    if (index == INDEX_HEADER)
      ASSERT(!e.offset && !e.crc);
  }

  // True when the range lies within the file (without overflowing).
  bool Within(u64 offset, u64 size) const {
    return offset <= m_fileSize && size <= m_fileSize - offset;
  }

  // ---- I/O -------------------------------------------------------------
  bool ReadNow(u64 offset, void* buffer, u32 bytes) {
    return !bytes || m_io.readNow(m_io.user, offset, buffer, bytes);
  }
  void Write(u64 offset, const void* data, u32 bytes) {
    ASSERT(m_io.write);
    m_io.write(m_io.user, offset, data, bytes);
  }
  void WriteHeaderTail() {
    u8 tail[HEADER_TAIL_BYTES];
    BytePut64(tail, m_header.mftOffset);
    BytePut32(tail + 8, m_header.mftBytes);
    BytePut32(tail + 12, m_header.flags);
    Write(HEADER_TAIL_OFFSET, tail, sizeof(tail));
  }
  void Progress(u32 numerator, u32 denominator) {
    if (m_progress)
      m_progress(numerator, denominator);
  }

  // ---- MFT ---------------------------------------------------------------
  u32 Count() const { return static_cast<u32>(m_entries.size()); }

  std::vector<u8> SerializeMft() const {
    std::vector<u8> image(size_t{Count()} * ENTRY_BYTES, 0);
    BytePut32(&image[0], SIGNATURE);
    BytePut32(&image[4], m_generation);
    BytePut32(&image[12], Count());
    for (u32 i = 1; i < Count(); ++i)
      StoreEntry(&image[size_t{i} * ENTRY_BYTES], m_entries[i]);
    return image;
  }

  static u32 MftCrc(const u8* image, size_t bytes) {
    // Entry 3 holds the CRC and is left out.
    const u32 crc = Crc32(0, image, INDEX_MFT * ENTRY_BYTES);
    return Crc32(crc, image + (INDEX_MFT + 1) * ENTRY_BYTES, bytes - (INDEX_MFT + 1) * ENTRY_BYTES);
  }

  u32 NewEntry() {
    if (!m_freeIndices.empty()) {
      const u32 index = m_freeIndices.back();
      m_freeIndices.pop_back();
      ASSERT(index >= INDEX_FIRST_FILE && index < Count());
      return index;
    }
    m_entries.push_back({});
    return Count() - 1;
  }

  void FreeEntry(u32 index) {
    MftEntry& e = m_entries[index];
    if (e.size)
      m_pending.push_back({e.offset, Round(e.size)});
    e = {};
    if (index == Count() - 1)
      m_entries.pop_back();
    else
      m_freeIndices.push_back(index);
  }

  void DeleteChain(u32 first) {
    u32 index = first;
    while (index) {
      ASSERT(index >= INDEX_FIRST_FILE && index < Count());
      const u32 next = m_entries[index].next;
      FreeEntry(index);
      index = next;
    }
  }

  // Loads and checks the MFT at the given place; on failure the tables are
  // left in an undefined state and must be loaded again.
  bool LoadMft(u64 offset, u32 bytes) {
    m_entries.clear();
    m_freeIndices.clear();
    ClearSpace();
    if (bytes % ENTRY_BYTES || bytes / ENTRY_BYTES < INDEX_FIRST_FILE ||
        bytes / ENTRY_BYTES > MAX_MFT_ENTRIES || !Within(offset, bytes))
      return false;
    const u32 count = bytes / ENTRY_BYTES;
    // The descriptor and the reserved entries are checked before the whole
    // table is allocated and read.
    u8 head[INDEX_FIRST_FILE * ENTRY_BYTES];
    if (!ReadNow(offset, head, sizeof(head)))
      return false;
    if (ByteGet32(&head[0]) != SIGNATURE || ByteGet32(&head[8]) || ByteGet32(&head[12]) != count)
      return false;
    m_generation = ByteGet32(&head[4]);
    m_entries.resize(count);
    for (u32 i = 1; i < INDEX_FIRST_FILE; ++i)
      m_entries[i] = ParseEntry(&head[size_t{i} * ENTRY_BYTES]);
    const MftEntry& header = m_entries[INDEX_HEADER];
    const MftEntry& mft = m_entries[INDEX_MFT];
    if (!IsValidReserved(header) || !IsValidReserved(m_entries[INDEX_DIRECTORY]) ||
        !IsValidReserved(mft) || header.offset || header.size != HEADER_BYTES ||
        mft.offset != offset || mft.size != bytes)
      return false;
    std::vector<u8> image(bytes);
    std::memcpy(image.data(), head, sizeof(head));
    if (!ReadNow(offset + INDEX_FIRST_FILE * ENTRY_BYTES, &image[INDEX_FIRST_FILE * ENTRY_BYTES],
                 bytes - INDEX_FIRST_FILE * ENTRY_BYTES))
      return false;
    if (MftCrc(image.data(), bytes) != mft.crc)
      return false;
    for (u32 i = INDEX_FIRST_FILE; i < count; ++i)
      m_entries[i] = ParseEntry(&image[size_t{i} * ENTRY_BYTES]);
    for (u32 i = 1; i < count; ++i) {
      const MftEntry& e = m_entries[i];
      if (e.size && (e.offset % m_blockSize || !Within(e.offset, e.size)))
        return false;
      if (e.extra > e.size)
        return false;
    }
    // Every chain of a file runs through used entries of its own and ends.
    std::vector<u8> owned(count, 0);
    for (u32 i = INDEX_FIRST_FILE; i < count; ++i) {
      const MftEntry& e = m_entries[i];
      if (!(e.flags & FLAG_ENTRY_USED) || !(e.flags & FLAG_FIRST_STREAM))
        continue;
      for (u32 index = e.next; index; index = m_entries[index].next) {
        if (index < INDEX_FIRST_FILE || index >= count || owned[index])
          return false;
        const MftEntry& member = m_entries[index];
        if ((member.flags & (FLAG_ENTRY_USED | FLAG_FIRST_STREAM)) != FLAG_ENTRY_USED)
          return false;
        owned[index] = 1;
      }
    }
    // So does the chain of every other used entry, those no file reaches
    // included: each walk marks what it passes, stops at an entry already
    // known to end, and fails when it meets its own marks again.
    constexpr u8 WALKING = 1, ENDS = 2;
    std::vector<u8> mark(count, 0);
    for (u32 i = INDEX_FIRST_FILE; i < count; ++i) {
      if (!(m_entries[i].flags & FLAG_ENTRY_USED) || mark[i])
        continue;
      u32 index = i;
      for (; index; index = m_entries[index].next) {
        if (index < INDEX_FIRST_FILE || index >= count)
          return false;
        if (mark[index])
          break;
        mark[index] = WALKING;
      }
      if (index && mark[index] == WALKING)
        return false;
      for (index = i; index && mark[index] == WALKING; index = m_entries[index].next)
        mark[index] = ENDS;
    }
    for (u32 i = INDEX_FIRST_FILE; i < count; ++i) {
      if (!(m_entries[i].flags & FLAG_ENTRY_USED))
        m_freeIndices.push_back(i);
    }
    std::reverse(m_freeIndices.begin(), m_freeIndices.end());
    return RebuildFreeSpace();
  }

  bool RebuildFreeSpace() {
    std::vector<u32> order;
    for (u32 i = 1; i < Count(); ++i) {
      if (m_entries[i].size)
        order.push_back(i);
    }
    std::sort(order.begin(), order.end(),
              [this](u32 a, u32 b) { return m_entries[a].offset < m_entries[b].offset; });
    u64 end = 0;
    std::vector<Extent> gaps;
    for (const u32 i : order) {
      const MftEntry& e = m_entries[i];
      if (e.offset < end || !Within(e.offset, e.size))
        return false;
      if (e.offset > end)
        gaps.push_back({end, e.offset - end});
      end = Round(e.offset + e.size);
    }
    m_appendPoint = end;
    Release(&gaps);
    return true;
  }

  // ---- directory -----------------------------------------------------------
  void IndexFileId(u32 fileId, u32 slot, u32 mftIndex) {
    m_slotOfFile[fileId] = slot;
    m_fileIds[mftIndex].push_back(fileId);
  }

  void AddFileId(u32 fileId, u32 mftIndex) {
    u32 slot;
    if (!m_freeSlots.empty()) {
      slot = m_freeSlots.back();
      m_freeSlots.pop_back();
    } else {
      slot = static_cast<u32>(m_slots.size());
      m_slots.push_back({});
    }
    m_slots[slot] = {fileId, mftIndex};
    IndexFileId(fileId, slot, mftIndex);
  }

  void ClearSlot(u32 slot) {
    m_slots[slot] = {};
    if (slot == m_slots.size() - 1)
      m_slots.pop_back();
    else
      m_freeSlots.push_back(slot);
  }

  // Removes a file id; the data go with the last id naming them.
  void RemoveFileId(u32 fileId) {
    auto found = m_slotOfFile.find(fileId);
    ASSERT(found != m_slotOfFile.end());
    const u32 slot = found->second;
    const u32 mftIndex = m_slots[slot].mftIndex;
    m_slotOfFile.erase(found);
    ClearSlot(slot);
    std::vector<u32>& ids = m_fileIds[mftIndex];
    ids.erase(std::find(ids.begin(), ids.end(), fileId));
    if (ids.empty()) {
      m_fileIds.erase(mftIndex);
      DeleteChain(mftIndex);
    }
  }

  // Removes every slot naming an entry that does not exist.
  void DropSlotsOf(u32 mftIndex) {
    auto ids = m_fileIds.find(mftIndex);
    if (ids == m_fileIds.end())
      return;
    for (const u32 fileId : ids->second) {
      ClearSlot(m_slotOfFile[fileId]);
      m_slotOfFile.erase(fileId);
    }
    m_fileIds.erase(ids);
  }

  bool LoadDirectory() {
    m_slots.clear();
    m_freeSlots.clear();
    m_slotOfFile.clear();
    m_fileIds.clear();
    bool anyFile = false;
    for (u32 i = INDEX_FIRST_FILE; i < Count() && !anyFile; ++i)
      anyFile = m_entries[i].flags & FLAG_ENTRY_USED;
    if (!anyFile)
      return true;
    const MftEntry& dir = m_entries[INDEX_DIRECTORY];
    if (!dir.size || dir.extra || dir.size % SLOT_BYTES ||
        dir.size / SLOT_BYTES > MAX_DIRECTORY_SLOTS)
      return false;
    std::vector<u8> image(dir.size);
    if (!ReadNow(dir.offset, image.data(), dir.size) ||
        Crc32(0, image.data(), image.size()) != dir.crc)
      return false;
    const u32 slots = dir.size / SLOT_BYTES;
    m_slots.resize(slots);
    for (u32 s = 0; s < slots; ++s)
      m_slots[s] = {ByteGet32(&image[size_t{s} * SLOT_BYTES]),
                    ByteGet32(&image[size_t{s} * 8 + 4])};
    for (u32 s = slots; s-- > 0;) {
      if (m_slots[s].fileId == FILE_ID_UNUSED)
        m_freeSlots.push_back(s);
    }
    m_slotOfFile.reserve(slots);
    for (u32 s = 0; s < slots; ++s) {
      const Slot& slot = m_slots[s];
      if (slot.fileId == FILE_ID_UNUSED || static_cast<s32>(slot.mftIndex) <= 0)
        continue;
      if (m_slotOfFile.count(slot.fileId))
        return false;
      IndexFileId(slot.fileId, s, slot.mftIndex);
    }
    // Directory and MFT must agree on which entries begin a file.
    std::vector<u32> referenced;
    for (const auto& [index, ids] : m_fileIds)
      referenced.push_back(index);
    std::sort(referenced.begin(), referenced.end());
    for (const u32 index : referenced) {
      if (index < INDEX_FIRST_FILE || index >= Count() || !IsFirst(index)) {
        LogPrintfAnsi(2, "Entry %u exists in directory but not mft", index);
        DropSlotsOf(index);
      }
    }
    for (u32 i = INDEX_FIRST_FILE; i < Count(); ++i) {
      if (IsFirst(i) && !m_fileIds.count(i)) {
        LogPrintfAnsi(2, "Entry %u exists in mft but not directory", i);
        DeleteChain(i);
      }
    }
    return true;
  }

  bool IsFirst(u32 index) const {
    const u8 flags = m_entries[index].flags;
    return (flags & FLAG_ENTRY_USED) && (flags & FLAG_FIRST_STREAM);
  }

  // ---- repair ------------------------------------------------------------
  bool Repair(bool mftLost) {
    LogPrintfAnsi(1, "Repairing corrupt archive");
    std::vector<u8> buffer(REPAIR_CHUNK);
    const u32 chunks = static_cast<u32>((m_fileSize + REPAIR_CHUNK - 1) / REPAIR_CHUNK);
    const u32 steps = std::max(chunks, 10u);
    const u32 denominator = (mftLost ? chunks : 0) + steps;
    u32 done = 0;
    if (mftLost) {
      bool found = false;
      u64 bestOffset = 0;
      u32 bestBytes = 0;
      u32 bestGeneration = 0;
      bool bestIsLoaded = false;
      for (u32 chunk = 0; chunk < chunks; ++chunk) {
        Progress(done++, denominator);
        const u64 base = u64{chunk} * REPAIR_CHUNK;
        const u32 bytes = static_cast<u32>(std::min<u64>(REPAIR_CHUNK, m_fileSize - base));
        if (!ReadNow(base, buffer.data(), bytes))
          continue;
        for (u32 at = 0; at + ENTRY_BYTES <= bytes; at += m_blockSize) {
          const u8* d = &buffer[at];
          if (ByteGet32(d) != SIGNATURE || ByteGet32(d + 8) || ByteGet32(d + 12) < INDEX_FIRST_FILE)
            continue;
          const u64 offset = base + at;
          const u64 mftBytes = u64{ByteGet32(d + 12)} * ENTRY_BYTES;
          if (mftBytes > 0xFFFFFFFF)
            continue;
          bestIsLoaded = false;
          if (!LoadMft(offset, static_cast<u32>(mftBytes)) || !LoadDirectory())
            continue;
          if (!found || static_cast<s32>(m_generation - bestGeneration) >= 1) {
            found = true;
            bestOffset = offset;
            bestBytes = static_cast<u32>(mftBytes);
            bestGeneration = m_generation;
            bestIsLoaded = true;
          }
        }
      }
      if (!found)
        return false;
      if (!bestIsLoaded && (!LoadMft(bestOffset, bestBytes) || !LoadDirectory()))
        return false;
    }
    // Drop every file whose data no longer match their CRC. The chains were
    // checked on load: the file of an entry is the first entry whose chain
    // reaches it.
    const u32 count = Count();
    std::vector<u32> fileOf(count, 0);
    for (u32 i = INDEX_FIRST_FILE; i < count; ++i) {
      if (IsFirst(i)) {
        for (u32 index = i; index; index = m_entries[index].next)
          fileOf[index] = i;
      }
    }
    u32 taken = 0;
    for (u32 j = INDEX_FIRST_FILE; j < Count(); ++j) {
      if (u64{j} * 65536 / count >= u64{taken} * 65536 / steps) {
        Progress(done++, denominator);
        ++taken;
      }
      const MftEntry& e = m_entries[j];
      if (!(e.flags & FLAG_ENTRY_USED) || StreamCrc(e) == e.crc)
        continue;
      const u32 first = fileOf[j];
      if (first && IsFirst(first)) {
        DropSlotsOf(first);
        DeleteChain(first);
      } else {
        // A stream that no file reaches: only its own entry goes.
        FreeEntry(j);
      }
    }
    Progress(denominator, denominator);
    if (m_writable) {
      MarkDirty();
      Flush();
    }
    return true;
  }

  u32 StreamCrc(const MftEntry& e) {
    if (!e.size)
      return 0;
    if (!Within(e.offset, e.size))
      return 0;
    std::vector<u8> piece(std::min(e.size, REPAIR_CHUNK));
    u32 crc = 0;
    for (u32 done = 0; done < e.size;) {
      const u32 bytes = std::min(e.size - done, REPAIR_CHUNK);
      if (!ReadNow(e.offset + done, piece.data(), bytes))
        return ~e.crc;  // unreadable counts as damaged
      crc = Crc32(crc, piece.data(), bytes);
      done += bytes;
    }
    return crc;
  }

  // ---- open and create -----------------------------------------------------
  ArchiveOpenStatus Load() {
    if (m_fileSize < HEADER_BYTES)
      return ARCHIVE_OPEN_BAD_HEADER;
    u8 raw[HEADER_BYTES];
    if (!ReadNow(0, raw, HEADER_BYTES))
      return ARCHIVE_OPEN_READ_FAILED;
    m_header = {ByteGet32(raw),      ByteGet32(raw + 4),  ByteGet32(raw + 8), ByteGet32(raw + 12),
                ByteGet64(raw + 16), ByteGet32(raw + 24), ByteGet32(raw + 28)};
    if (m_header.signature != HEADER_SIGNATURE || m_header.headerSize < HEADER_BYTES ||
        !IsPow2(m_header.blockSize) || m_header.blockSize - 1 > 0xFFFF ||
        Crc32(0, raw, 12) != m_header.headerCrc)
      return ARCHIVE_OPEN_BAD_HEADER;
    m_blockSize = m_header.blockSize;
    // A container whose creation never completed names no file table and
    // holds nothing beyond its header block and a first table.
    m_creationUnfinished = !m_header.mftBytes && m_fileSize <= 2 * DEFAULT_BLOCK_SIZE;
    const bool repair =
        !Within(m_header.mftOffset, m_header.mftBytes) || (m_header.flags & HEADER_FLAG_REPAIR);
    m_header.flags &= ~(HEADER_FLAG_MODIFYING | HEADER_FLAG_REPAIR);
    bool mftLost = !m_header.mftBytes || !LoadMft(m_header.mftOffset, m_header.mftBytes);
    if (!mftLost && !LoadDirectory())
      mftLost = true;
    if (!mftLost && !repair)
      return ARCHIVE_OPEN_LOADED;
    return Repair(mftLost) ? ARCHIVE_OPEN_REPAIRED : ARCHIVE_OPEN_NO_MFT;
  }

  void Create() {
    m_blockSize = DEFAULT_BLOCK_SIZE;
    m_entries.assign(INDEX_FIRST_FILE, MftEntry{});
    m_freeIndices.clear();
    m_generation = 0;
    for (const u32 i : {INDEX_HEADER, INDEX_MFT, INDEX_DIRECTORY})
      m_entries[i].flags = FLAG_ENTRY_USED | FLAG_FIRST_STREAM;
    ClearSpace();
    u8 raw[HEADER_BYTES] = {};
    BytePut32(raw, HEADER_SIGNATURE);
    BytePut32(raw + 4, HEADER_BYTES);
    BytePut32(raw + 8, DEFAULT_BLOCK_SIZE);
    BytePut32(raw + 12, Crc32(0, raw, 12));
    BytePut32(raw + 28, HEADER_FLAG_MODIFYING);
    m_header = {HEADER_SIGNATURE,     HEADER_BYTES, DEFAULT_BLOCK_SIZE, ByteGet32(raw + 12), 0, 0,
                HEADER_FLAG_MODIFYING};
    Allocate(INDEX_HEADER, HEADER_BYTES, 0, 0);
    m_io.writeNow(m_io.user, 0, raw, HEADER_BYTES);
    m_slots.clear();
    m_freeSlots.clear();
    m_slotOfFile.clear();
    m_fileIds.clear();
    m_dirty = true;
    Flush();
  }

  // ---- flush protocol ------------------------------------------------------
  void MarkDirty() {
    ASSERT(m_writable);
    if (m_dirty)
      return;
    m_dirty = true;
    if (m_writeState == STATE_READY) {
      ASSERT(!(m_header.flags & HEADER_FLAG_MODIFYING));
      m_header.flags |= HEADER_FLAG_MODIFYING;
      WriteHeaderTail();
    }
  }

  void Flush() {
    ASSERT(m_dirty && m_writeState == STATE_READY && (m_header.flags & HEADER_FLAG_MODIFYING));
    m_dirty = false;
    m_flushing.insert(m_flushing.end(), m_pending.begin(), m_pending.end());
    m_pending.clear();

    std::vector<u8> dir(m_slots.size() * SLOT_BYTES);
    for (size_t s = 0; s < m_slots.size(); ++s) {
      BytePut32(&dir[s * SLOT_BYTES], m_slots[s].fileId);
      BytePut32(&dir[s * SLOT_BYTES + 4], m_slots[s].mftIndex);
    }
    Allocate(INDEX_DIRECTORY, static_cast<u32>(dir.size()), 0, Crc32(0, dir.data(), dir.size()));
    if (!dir.empty())
      Write(m_entries[INDEX_DIRECTORY].offset, dir.data(), static_cast<u32>(dir.size()));

    m_generation = m_generation == 0xFFFFFFFF ? 1 : m_generation + 1;
    std::vector<u8> mft = SerializeMft();
    const u32 bytes = static_cast<u32>(mft.size());
    Allocate(INDEX_MFT, bytes, 0, MftCrc(mft.data(), bytes));
    StoreEntry(&mft[INDEX_MFT * ENTRY_BYTES], m_entries[INDEX_MFT]);
    Write(m_entries[INDEX_MFT].offset, mft.data(), bytes);
    m_header.mftOffset = m_entries[INDEX_MFT].offset;
    m_header.mftBytes = bytes;
    m_writeState = STATE_FLUSHING_MFT;
    m_io.flush(m_io.user);
  }

  void FlushIfAuto() {
    if (m_autoFlush && m_writeState == STATE_READY)
      Flush();
  }

  // A flush with a failed write or sync is given up before the header
  // names its table (or, when the header write itself failed, its table is
  // kept as well): the space freed before it stays in use until a flush
  // completes, and the changes wait for the next one, which the next
  // change (or ArchiveSetAutoFlush) starts.
  void AbandonFlush() {
    LogPrintfAnsi(2, "Archive flush failed; the file keeps its last complete state");
    m_pending.insert(m_pending.end(), m_flushing.begin(), m_flushing.end());
    m_flushing.clear();
    m_writeState = STATE_READY;
    m_dirty = true;
    m_cycleFailed = false;
  }

  // Drops the file whose stream data were being written at `offset`: the
  // data never reached the disk, so no table may name them.
  void DropFailedWrite(u64 offset, u32 bytes) {
    for (u32 i = INDEX_FIRST_FILE; i < Count(); ++i) {
      const MftEntry& e = m_entries[i];
      if (!(e.flags & FLAG_ENTRY_USED) || !bytes || e.offset != offset || e.size != bytes)
        continue;
      u32 first = IsFirst(i) ? i : 0;
      for (u32 j = INDEX_FIRST_FILE; j < Count() && !first; ++j) {
        if (IsFirst(j)) {
          for (u32 index = m_entries[j].next; index && !first; index = m_entries[index].next)
            first = index == i ? j : 0;
        }
      }
      MarkDirty();
      if (first) {
        const std::vector<u32>& ids = m_fileIds[first];
        LogPrintfAnsi(2, "Archive write failed: file 0x%x stream 0x%x dropped",
                      ids.empty() ? 0 : ids.front(), e.stream);
        DropSlotsOf(first);
        DeleteChain(first);
      } else {
        FreeEntry(i);
      }
      return;
    }
  }

  void NotifyFailed(u32 code, u64 offset, u32 bytes) {
    // A failure during a flush may touch what its table or header names;
    // one between flushes is mended by the drop below before any table is
    // written.
    if (m_writeState != STATE_READY)
      m_cycleFailed = true;
    m_failing = true;
    if (code == ARCHIVE_NOTIFY_WRITE && m_writable)
      DropFailedWrite(offset, bytes);
  }

  void Notify(u32 code) {
    if (m_writeState == STATE_FLUSHING_MFT && code == ARCHIVE_NOTIFY_FLUSH) {
      if (m_cycleFailed) {
        AbandonFlush();
        return;
      }
      // The new MFT is durable: point the header at it.
      WriteHeaderTail();
      m_writeState = STATE_FLUSHING_HEADER;
      m_io.flush(m_io.user);
      m_io.marker(m_io.user);
    } else if (m_writeState == STATE_FLUSHING_HEADER && code == ARCHIVE_NOTIFY_MARKER) {
      if (m_cycleFailed) {
        AbandonFlush();
        return;
      }
      // The header is durable: nothing refers to the space freed before.
      Release(&m_flushing);
      m_writeState = STATE_READY;
      m_failing = false;
      if (!m_dirty) {
        m_header.flags &= ~HEADER_FLAG_MODIFYING;
        WriteHeaderTail();
      } else if (m_autoFlush) {
        Flush();
      }
    }
  }

  // ---- lookups -------------------------------------------------------------
  u32 FirstEntry(u32 fileId) const {
    auto found = m_slotOfFile.find(fileId);
    return found == m_slotOfFile.end() ? 0 : m_slots[found->second].mftIndex;
  }

  u32 FindStream(u32 fileId, u8 stream) const {
    for (u32 index = FirstEntry(fileId); index; index = m_entries[index].next) {
      if (m_entries[index].stream == stream)
        return index;
    }
    return 0;
  }
};

CArchive* ArchiveOpen(u64 fileSize, bool writable, const ArchiveIo& io,
                      ArchiveProgressProc progress, ArchiveOpenStatus* status) {
  ASSERT(io.readActive && io.readNow);
  auto* archive = new CArchive;
  archive->m_io = io;
  // Without write procedures the container is never changed.
  archive->m_writable = io.flush && io.marker && io.write && io.writeNow;
  archive->m_fileSize = fileSize;
  archive->m_progress = progress;
  ArchiveOpenStatus result;
  if (!fileSize && writable && archive->m_writable) {
    archive->Create();
    result = ARCHIVE_OPEN_CREATED;
  } else {
    result = archive->Load();
    if (result == ARCHIVE_OPEN_NO_MFT && archive->m_creationUnfinished && writable &&
        archive->m_writable) {
      // Nothing can be lost: start the container again.
      archive->Create();
      result = ARCHIVE_OPEN_CREATED;
    } else if (result == ARCHIVE_OPEN_BAD_HEADER)
      LogPrintfAnsi(2, "Archive header is damaged or missing; the file is left unchanged");
    else if (result == ARCHIVE_OPEN_NO_MFT)
      LogPrintfAnsi(2, "Archive holds no usable file table; the file is left unchanged");
  }
  if (status)
    *status = result;
  if (result != ARCHIVE_OPEN_LOADED && result != ARCHIVE_OPEN_CREATED &&
      result != ARCHIVE_OPEN_REPAIRED) {
    delete archive;
    return nullptr;
  }
  return archive;
}

void ArchiveClose(CArchive* archive, u64* appendPoint) {
  ASSERT(archive);
  if (appendPoint)
    *appendPoint = archive->m_appendPoint;
  delete archive;
}

bool ArchiveFindStream(CArchive* archive, u32 fileId, u8 stream, u32* uniqueStreamId) {
  ASSERT(archive);
  ASSERT(fileId);
  const u32 index = archive->FindStream(fileId, stream);
  if (uniqueStreamId)
    *uniqueStreamId = index;
  return index != 0;
}

bool ArchiveOpenStream(CArchive* archive, u32 fileId, u8 stream, u32* uniqueStreamId, u32* bytes,
                       u16* extraBytes) {
  ASSERT(archive);
  ASSERT(fileId);
  const u32 index = archive->FindStream(fileId, stream);
  *uniqueStreamId = index;
  *bytes = index ? archive->m_entries[index].size : 0;
  *extraBytes = index ? archive->m_entries[index].extra : 0;
  return index != 0;
}

void ArchiveReadStream(CArchive* archive, u32 uniqueStreamId, void* buffer, u32* crc) {
  ASSERT(archive);
  ASSERT(uniqueStreamId >= INDEX_FIRST_FILE && uniqueStreamId < archive->Count());
  const MftEntry& e = archive->m_entries[uniqueStreamId];
  ASSERT(e.size);
  *crc = e.crc;
  archive->m_io.readActive(archive->m_io.user, e.offset, buffer, e.size);
}

void ArchiveWriteStream(CArchive* archive, u32 fileId, u8 stream, u32* uniqueStreamId,
                        const void* data, u32 bytes, u16 extraBytes) {
  ASSERT(archive);
  ASSERT(fileId);
  ASSERT(extraBytes <= bytes);
  archive->MarkDirty();
  u32 first = archive->FirstEntry(fileId);
  if (!first) {
    first = archive->NewEntry();
    MftEntry& e = archive->m_entries[first];
    e.flags = FLAG_ENTRY_USED | FLAG_FIRST_STREAM;
    e.stream = stream;
    e.next = 0;
    archive->AddFileId(fileId, first);
  }
  u32 index = archive->FindStream(fileId, stream);
  if (!index) {
    index = archive->NewEntry();
    MftEntry& e = archive->m_entries[index];
    e.flags = FLAG_ENTRY_USED;
    e.stream = stream;
    e.next = archive->m_entries[first].next;
    archive->m_entries[first].next = index;
  }
  archive->Allocate(index, bytes, extraBytes, Crc32(0, data, bytes));
  if (bytes)
    archive->Write(archive->m_entries[index].offset, data, bytes);
  archive->FlushIfAuto();
  if (uniqueStreamId)
    *uniqueStreamId = index;
}

bool ArchiveLink(CArchive* archive, u32 linkFileId, u32 existingFileId) {
  ASSERT(archive);
  ASSERT(linkFileId && existingFileId);
  const u32 target = archive->FirstEntry(existingFileId);
  if (!target)
    return false;
  if (linkFileId == existingFileId)
    return true;
  archive->MarkDirty();
  if (archive->FirstEntry(linkFileId))
    archive->RemoveFileId(linkFileId);
  archive->AddFileId(linkFileId, target);
  archive->FlushIfAuto();
  return true;
}

bool ArchiveDelete(CArchive* archive, u32 fileId) {
  ASSERT(archive);
  ASSERT(fileId);
  if (!archive->FirstEntry(fileId))
    return false;
  archive->MarkDirty();
  archive->RemoveFileId(fileId);
  archive->FlushIfAuto();
  return true;
}

bool ArchiveGetLinkRange(CArchive* archive, u32 fileId, u32* lowest, u32* highest) {
  ASSERT(archive);
  ASSERT(fileId);
  *lowest = *highest = 0;
  const u32 first = archive->FirstEntry(fileId);
  if (!first)
    return false;
  const std::vector<u32>& ids = archive->m_fileIds[first];
  *lowest = *std::min_element(ids.begin(), ids.end());
  *highest = *std::max_element(ids.begin(), ids.end());
  return true;
}

void ArchiveSetAutoFlush(CArchive* archive, bool on) {
  ASSERT(archive);
  archive->m_autoFlush = on;
  if (archive->m_dirty && archive->m_writeState == STATE_READY)
    archive->Flush();
}

void ArchiveListFiles(CArchive* archive, TArray<ArchiveFileRecord>* records) {
  ASSERT(archive);
  std::vector<u32> groups;
  groups.reserve(archive->m_fileIds.size());
  for (const auto& [index, ids] : archive->m_fileIds)
    groups.push_back(index);
  std::sort(groups.begin(), groups.end());
  records->ReserveMore(std::max<u32>(65536, static_cast<u32>(groups.size())));
  for (const u32 first : groups) {
    const std::vector<u32>& ids = archive->m_fileIds[first];
    const u32 lowest = *std::min_element(ids.begin(), ids.end());
    const u32 highest = *std::max_element(ids.begin(), ids.end());
    for (u32 index = first; index; index = archive->m_entries[index].next) {
      const MftEntry& e = archive->m_entries[index];
      records->Push({e.offset, e.size + e.extra, e.stream, 0, 0, lowest, highest});
    }
  }
}

void ArchiveMarkCorrupt(CArchive* archive) {
  ASSERT(archive);
  ASSERT(archive->m_writable);
  archive->m_header.flags |= HEADER_FLAG_REPAIR;
  if (archive->m_writeState == STATE_READY)
    archive->WriteHeaderTail();
}

void ArchiveNotify(CArchive* archive, u32 code) {
  ASSERT(archive);
  archive->Notify(code);
}

void ArchiveNotifyFailed(CArchive* archive, u32 code, u64 offset, u32 bytes) {
  ASSERT(archive);
  archive->NotifyFailed(code, offset, bytes);
}

bool ArchiveIsFailing(const CArchive* archive) {
  ASSERT(archive);
  return archive->m_failing;
}

u32 ArchiveGetGeneration(const CArchive* archive) {
  ASSERT(archive);
  return archive->m_generation;
}

bool ArchiveIsClean(const CArchive* archive) {
  ASSERT(archive);
  return !archive->m_dirty && archive->m_writeState == STATE_READY;
}
