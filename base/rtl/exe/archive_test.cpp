#include "base/rtl/exe/archive.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <set>

#include "base/rtl/crc.h"
#include "base/rtl/exe/archive_testutil.h"
#include "base/rtl/exe/archsync.h"
#include "base/rtl/log.h"
#include "tools/testing/qvtest.h"

namespace {

using namespace ArchiveTest;

// An archive on a memory device, opened through the synchronous driver.
struct Fixture {
  explicit Fixture(Bytes image = {}, bool writable = true) : device(std::move(image)) {
    opened = sync.Open(&device, writable, nullptr, &status);
  }
  CArchive* A() { return sync.Archive(); }
  void Write(u32 id, u8 stream, const Bytes& data) {
    u32 unique = 0;
    ArchiveWriteStream(A(), id, stream, &unique, data.data(), static_cast<u32>(data.size()), 0);
    sync.Pump();
  }
  Bytes Read(u32 id, u8 stream = 0) {
    TArray<u8> stored;
    u16 extra = 0;
    bool crcOk = false;
    if (!sync.ReadStored(id, stream, &stored, &extra, &crcOk))
      return {0xDE, 0xAD};
    EXPECT_TRUE(crcOk) << "file " << id << " stream " << int(stream);
    return Bytes(stored.begin(), stored.end());
  }
  bool Has(u32 id, u8 stream = 0) {
    u32 unique;
    return ArchiveFindStream(A(), id, stream, &unique);
  }
  Bytes CloseImage() {
    sync.Close();
    return device.m_image;
  }

  CMemoryDevice device;
  CArchiveSync sync;
  ArchiveOpenStatus status = ARCHIVE_OPEN_LOADED;
  bool opened = false;
};

Bytes NewArchiveImage() {
  Fixture f;
  return f.CloseImage();
}

TEST(Archive, NewContainerLayout) {
  Fixture f;
  ASSERT_TRUE(f.opened);
  EXPECT_EQ(f.status, ARCHIVE_OPEN_CREATED);
  EXPECT_EQ(ArchiveGetGeneration(f.A()), 1u);
  EXPECT_TRUE(ArchiveIsClean(f.A()));
  EXPECT_EQ(f.device.m_image.size(), 896u);
  u64 append = 0;
  f.sync.Pump();
  CArchive* archive = f.A();
  CImage image(&f.device.m_image);
  EXPECT_EQ(image.MftOffset(), 512u);
  EXPECT_EQ(image.MftBytes(), 384u);
  EXPECT_EQ(image.Flags(), 0u) << "no change pending after the first flush";
  EXPECT_EQ(image.Generation(), 1u);
  EXPECT_EQ(image.At(2).size, 0u) << "empty directory";
  EXPECT_EQ(image.At(1).offset, 0u);
  EXPECT_EQ(image.At(1).size, 32u);
  EXPECT_EQ(Get32(f.device.m_image, 0), 0x1A564B33u);
  EXPECT_EQ(Get32(f.device.m_image, 12), Crc32(0, f.device.m_image.data(), 12));
  // Close without the driver's truncation to see the append point.
  f.sync.Close();
  (void)archive;
  (void)append;
}

TEST(Archive, AppendPointOfNewContainer) {
  CMemoryDevice device;
  CArchiveSync sync;
  ASSERT_TRUE(sync.Open(&device, true, nullptr, nullptr));
  sync.Close();
  EXPECT_EQ(device.m_image.size(), 1024u) << "truncated to the append point";
}

TEST(Archive, DamagedHeadersAreRefusedAndLeftAlone) {
  const Bytes good = NewArchiveImage();
  struct Case {
    const char* name;
    std::function<void(Bytes*)> damage;
  };
  auto reseal = [](Bytes* b) { Put32(b, 12, Crc32(0, b->data(), 12)); };
  const Case cases[] = {
      {"shorter than a header", [](Bytes* b) { b->resize(31); }},
      {"wrong signature",
       [&](Bytes* b) {
         Put32(b, 0, 0x1A564B32);
         reseal(b);
       }},
      {"header size 31",
       [&](Bytes* b) {
         Put32(b, 4, 31);
         reseal(b);
       }},
      {"block size 0",
       [&](Bytes* b) {
         Put32(b, 8, 0);
         reseal(b);
       }},
      {"block size 3",
       [&](Bytes* b) {
         Put32(b, 8, 3);
         reseal(b);
       }},
      {"block size 131072",
       [&](Bytes* b) {
         Put32(b, 8, 131072);
         reseal(b);
       }},
      {"wrong header CRC", [](Bytes* b) { (*b)[12] ^= 1; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes image = good;
    c.damage(&image);
    for (const bool writable : {false, true}) {
      Fixture f(image, writable);
      EXPECT_FALSE(f.opened);
      EXPECT_EQ(f.status, ARCHIVE_OPEN_BAD_HEADER);
      EXPECT_TRUE(f.device.m_writes.empty()) << "nothing written over a damaged file";
      EXPECT_EQ(f.device.m_image, image);
    }
  }
  Fixture empty({}, false);
  EXPECT_FALSE(empty.opened) << "an empty file is created only for writing";
}

TEST(Archive, UnfinishedCreationStartsAgain) {
  // A crash after the header of a new container was written, before its
  // first file table: no data can be in the file.
  CMemoryDevice device;
  {
    CArchiveSync sync;
    ASSERT_TRUE(sync.Open(&device, true, nullptr, nullptr));
  }
  const Bytes headerOnly = device.ImageAfter(1);
  ASSERT_EQ(headerOnly.size(), 32u);
  Fixture readOnly(headerOnly, false);
  EXPECT_FALSE(readOnly.opened);
  EXPECT_EQ(readOnly.status, ARCHIVE_OPEN_NO_MFT);
  Fixture f(headerOnly, true);
  ASSERT_TRUE(f.opened);
  EXPECT_EQ(f.status, ARCHIVE_OPEN_CREATED);
  f.Write(3, 0, Bytes(50, 3));
  Fixture g(f.CloseImage(), false);
  EXPECT_EQ(g.Read(3), Bytes(50, 3));
}

TEST(Archive, LargestBlockSizeIsAccepted) {
  // Header, then the MFT at 65536: entries 1 (header) and 3 (the MFT).
  Bytes image(65536 + 384, 0);
  Put32(&image, 0, 0x1A564B33);
  Put32(&image, 4, 32);
  Put32(&image, 8, 65536);
  Put32(&image, 12, Crc32(0, image.data(), 12));
  CImage view(&image);
  view.SetHeaderTail(65536, 384, 0);
  Put32(&image, 65536, 0x1A74664D);
  Put32(&image, 65536 + 4, 7);
  Put32(&image, 65536 + 12, 16);
  view.Set(1, {0, 32, 0, 3, 0, 0, 0});
  view.Set(2, {0, 0, 0, 3, 0, 0, 0});
  view.Set(3, {65536, 384, 0, 3, 0, 0, 0});
  view.ResealMft(65536, Crc32);
  Fixture f(image);
  ASSERT_TRUE(f.opened);
  EXPECT_EQ(f.status, ARCHIVE_OPEN_LOADED);
  f.Write(5, 0, Bytes(10, 1));
  EXPECT_EQ(f.Read(5), Bytes(10, 1));
  CImage after(&f.device.m_image);
  EXPECT_EQ(after.At(16).offset % 65536, 0u);
  EXPECT_EQ(after.Generation(), 8u);
}

TEST(Archive, StreamsLinksAndDeletes) {
  Fixture f;
  const Bytes a = RandomBytes(1000, 1), b = RandomBytes(5, 2), c = RandomBytes(3000, 3);
  f.Write(10, 0, a);
  f.Write(10, 3, b);
  f.Write(11, 0, c);
  EXPECT_EQ(f.Read(10, 0), a);
  EXPECT_EQ(f.Read(10, 3), b);
  EXPECT_FALSE(f.Has(10, 1));
  EXPECT_FALSE(f.Has(12));

  EXPECT_TRUE(ArchiveLink(f.A(), 20, 10));
  EXPECT_TRUE(ArchiveLink(f.A(), 15, 10));
  f.sync.Pump();
  EXPECT_EQ(f.Read(20, 3), b);
  u32 low, high;
  EXPECT_TRUE(ArchiveGetLinkRange(f.A(), 20, &low, &high));
  EXPECT_EQ(low, 10u);
  EXPECT_EQ(high, 20u);
  EXPECT_TRUE(ArchiveLink(f.A(), 11, 11)) << "an id linked to itself";
  EXPECT_FALSE(ArchiveLink(f.A(), 30, 99)) << "link to an absent id";
  EXPECT_FALSE(ArchiveGetLinkRange(f.A(), 99, &low, &high));
  EXPECT_EQ(low, 0u);
  EXPECT_EQ(high, 0u);

  // A write through one id is seen through its links.
  const Bytes d = RandomBytes(77, 4);
  f.Write(15, 0, d);
  EXPECT_EQ(f.Read(10, 0), d);

  TArray<ArchiveFileRecord> records;
  ArchiveListFiles(f.A(), &records);
  std::set<std::tuple<u32, u32, u32>> listed;
  for (const ArchiveFileRecord& r : records)
    listed.insert({r.lowestId, r.highestId, r.stream});
  const std::set<std::tuple<u32, u32, u32>> expected = {{10, 20, 0}, {10, 20, 3}, {11, 11, 0}};
  EXPECT_EQ(listed, expected);

  EXPECT_TRUE(ArchiveDelete(f.A(), 10));
  EXPECT_TRUE(ArchiveDelete(f.A(), 20));
  EXPECT_EQ(f.Read(15, 3), b) << "data stay while one id names them";
  EXPECT_TRUE(ArchiveDelete(f.A(), 15));
  EXPECT_FALSE(ArchiveDelete(f.A(), 15));
  f.sync.Pump();

  // Reopen: the same content, and the deleted group left no entry behind.
  Bytes image = f.CloseImage();
  Fixture g(image);
  ASSERT_TRUE(g.opened);
  EXPECT_EQ(g.status, ARCHIVE_OPEN_LOADED);
  EXPECT_EQ(g.Read(11), c);
  EXPECT_FALSE(g.Has(10));
  EXPECT_FALSE(g.Has(15));
  CImage view(&g.device.m_image);
  u32 used = 0;
  for (u32 i = 16; i < view.Count(); ++i)
    used += view.At(i).flags & 1;
  EXPECT_EQ(used, 1u);
}

TEST(Archive, EmptyStreamHoldsNoSpace) {
  Fixture f;
  const size_t writesBefore = f.device.m_writes.size();
  u32 unique = 0;
  ArchiveWriteStream(f.A(), 9, 0, &unique, nullptr, 0, 0);
  // Only the header tail (change pending) precedes the flush: no data write.
  ASSERT_GT(f.device.m_writes.size(), writesBefore);
  EXPECT_EQ(f.device.m_writes[writesBefore].offset, 16u);
  EXPECT_NE(f.device.m_writes[writesBefore + 1].offset, 0u);
  f.sync.Pump();
  u32 bytes = 1;
  u16 extra = 1;
  EXPECT_TRUE(ArchiveOpenStream(f.A(), 9, 0, &unique, &bytes, &extra));
  EXPECT_EQ(bytes, 0u);
  CImage view(&f.device.m_image);
  const CImage::Entry e = view.At(unique);
  EXPECT_EQ(e.offset, 0u);
  EXPECT_EQ(e.size, 0u);
  EXPECT_EQ(e.crc, 0u);
}

TEST(Archive, DirectorySlotsAreReusedAndShrink) {
  Fixture f;
  for (u32 id = 1; id <= 3; ++id)
    f.Write(id, 0, Bytes(4, static_cast<u8>(id)));
  ASSERT_TRUE(ArchiveDelete(f.A(), 2));
  f.sync.Pump();
  f.Write(7, 0, Bytes(4, 7));
  CImage view(&f.device.m_image);
  std::vector<std::pair<u32, u32>> slots = view.Slots();
  ASSERT_EQ(slots.size(), 3u);
  EXPECT_EQ(slots[1].first, 7u) << "the free slot is taken before the directory grows";
  ASSERT_TRUE(ArchiveDelete(f.A(), 3));
  f.sync.Pump();
  EXPECT_EQ(CImage(&f.device.m_image).Slots().size(), 2u) << "the last slot is dropped";
}

TEST(Archive, FreedSpaceWaitsForTheNextFlush) {
  Fixture f;
  f.Write(1, 0, RandomBytes(2000, 1));
  CImage view(&f.device.m_image);
  const u32 unique = 16;
  const u64 oldOffset = view.At(unique).offset;
  // Rewrite without pumping: the flush is now running, the old extent must
  // not be handed to the next stream.
  u32 id;
  const Bytes again = RandomBytes(2000, 2);
  ArchiveWriteStream(f.A(), 1, 0, &id, again.data(), 2000, 0);
  const Bytes other = RandomBytes(2000, 3);
  ArchiveWriteStream(f.A(), 2, 0, &id, other.data(), 2000, 0);
  ArchiveWriteStream(f.A(), 3, 0, &id, other.data(), 2000, 0);
  for (const CMemoryDevice::Written& w : f.device.m_writes) {
    if (w.data.size() == 2000) {
      EXPECT_TRUE(w.offset + 2000 <= oldOffset || w.offset >= oldOffset + 2048 ||
                  (w.offset == oldOffset && w.data == RandomBytes(2000, 1)));
    }
  }
  f.sync.Pump();
  EXPECT_EQ(f.Read(1), again);
  EXPECT_EQ(f.Read(2), other);
}

TEST(Archive, AutoFlushOffCollectsChanges) {
  Fixture f;
  const u32 before = ArchiveGetGeneration(f.A());
  ArchiveSetAutoFlush(f.A(), false);
  for (u32 id = 1; id <= 50; ++id)
    f.Write(id, 0, RandomBytes(100, id));
  EXPECT_EQ(ArchiveGetGeneration(f.A()), before);
  EXPECT_FALSE(ArchiveIsClean(f.A()));
  ArchiveSetAutoFlush(f.A(), true);
  f.sync.Pump();
  EXPECT_EQ(ArchiveGetGeneration(f.A()), before + 1) << "one flush for all changes";
  EXPECT_TRUE(ArchiveIsClean(f.A()));
  Fixture g(f.CloseImage());
  for (u32 id = 1; id <= 50; ++id)
    EXPECT_EQ(g.Read(id), RandomBytes(100, id));
}

TEST(Archive, MisuseAsserts) {
  Fixture f;
  u32 unique;
  EXPECT_ASSERT(ArchiveFindStream(f.A(), 0, 0, &unique), "fileId");
  EXPECT_ASSERT(ArchiveDelete(f.A(), 0), "fileId");
  Fixture readOnly(f.CloseImage(), false);
  ASSERT_TRUE(readOnly.opened);
  EXPECT_ASSERT(ArchiveDelete(readOnly.A(), 1) || (readOnly.Write(1, 0, {1}), true), "m_writable");
}

TEST(ArchiveRepair, RequestedRepairDropsDamagedStreams) {
  Fixture f;
  f.Write(1, 0, RandomBytes(3000, 1));
  f.Write(2, 0, RandomBytes(3000, 2));
  f.Write(2, 1, RandomBytes(3000, 3));
  ASSERT_TRUE(ArchiveLink(f.A(), 3, 2));
  f.sync.Pump();
  ArchiveMarkCorrupt(f.A());
  Bytes image = f.CloseImage();
  CImage view(&image);
  EXPECT_EQ(view.Flags() & 2, 2u);
  // Damage stream 1 of file 2.
  u32 damaged = 0;
  for (u32 i = 16; i < view.Count(); ++i) {
    if (view.At(i).stream == 1)
      damaged = i;
  }
  ASSERT_NE(damaged, 0u);
  image[view.At(damaged).offset + 10] ^= 0xFF;

  static std::vector<std::pair<u32, u32>> s_progress;
  s_progress.clear();
  CMemoryDevice device(image);
  CArchiveSync sync;
  ArchiveOpenStatus status;
  ASSERT_TRUE(sync.Open(
      &device, true,
      [](u32 n, u32 d) {
        s_progress.push_back({n, d});
      },
      &status));
  EXPECT_EQ(status, ARCHIVE_OPEN_REPAIRED);
  ASSERT_FALSE(s_progress.empty());
  EXPECT_EQ(s_progress.back(), std::make_pair(10u, 10u)) << "CRC phase only: max(chunks, 10)";
  u32 unique;
  EXPECT_TRUE(ArchiveFindStream(sync.Archive(), 1, 0, &unique));
  EXPECT_FALSE(ArchiveFindStream(sync.Archive(), 2, 0, &unique)) << "the whole file goes";
  EXPECT_FALSE(ArchiveFindStream(sync.Archive(), 3, 0, &unique)) << "with its links";
  sync.Close();
  // The repair was written: the next open loads without repairing.
  Fixture g(device.m_image);
  EXPECT_EQ(g.status, ARCHIVE_OPEN_LOADED);
  EXPECT_EQ(g.Read(1), RandomBytes(3000, 1));
}

TEST(ArchiveRepair, ModificationFlagAloneLoadsNormally) {
  Bytes image = NewArchiveImage();
  CImage(&image).SetHeaderTail(512, 384, 1);
  Fixture f(image, false);
  EXPECT_EQ(f.status, ARCHIVE_OPEN_LOADED);
}

TEST(ArchiveRepair, LostMftIsFoundByScanning) {
  // Several generations leave older MFT copies in the file; the newest
  // valid one wins, comparing generations as they wrap.
  Fixture f;
  f.Write(1, 0, RandomBytes(600, 1));
  f.Write(2, 0, RandomBytes(600, 2));
  ArchiveSetAutoFlush(f.A(), false);
  f.Write(1, 0, RandomBytes(600, 3));
  ArchiveSetAutoFlush(f.A(), true);
  f.sync.Pump();
  Bytes image = f.CloseImage();
  std::vector<u64> mfts;
  for (u64 at = 512; at + 24 <= image.size(); at += 512) {
    if (Get32(image, at) == 0x1A74664D)
      mfts.push_back(at);
  }
  ASSERT_GE(mfts.size(), 2u);
  const u64 newest = CImage(&image).MftOffset();
  struct Case {
    const char* name;
    u32 newestGeneration;
    u32 olderGeneration;
    bool newestWins;
  };
  const Case cases[] = {
      {"plain order", 9, 8, true},
      {"1 is newer than 0xFFFFFFFF", 1, 0xFFFFFFFF, true},
      {"0xFFFFFFFF is older than 1", 0xFFFFFFFF, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes damaged = image;
    CImage view(&damaged);
    for (const u64 at : mfts) {
      Put32(&damaged, at + 4, at == newest ? c.newestGeneration : c.olderGeneration);
      view.ResealMft(at, Crc32);
    }
    view.SetHeaderTail(damaged.size() + 512, 384, 0);  // beyond the end: lost
    Fixture g(damaged, false);
    ASSERT_TRUE(g.opened);
    EXPECT_EQ(g.status, ARCHIVE_OPEN_REPAIRED);
    if (c.newestWins) {
      EXPECT_EQ(g.Read(1), RandomBytes(600, 3));
      EXPECT_EQ(g.Read(2), RandomBytes(600, 2));
    } else {
      EXPECT_NE(g.Read(1), RandomBytes(600, 3));
    }
  }
  // No MFT anywhere: refused, and the file stays as it is.
  Bytes none = image;
  for (const u64 at : mfts)
    none[at] ^= 0xFF;
  CImage(&none).SetHeaderTail(none.size() + 512, 384, 0);
  Fixture g(none, true);
  EXPECT_FALSE(g.opened);
  EXPECT_EQ(g.status, ARCHIVE_OPEN_NO_MFT);
  EXPECT_EQ(g.device.m_image, none);
  EXPECT_TRUE(g.device.m_writes.empty());
}

TEST(ArchiveRepair, InconsistentTablesAreMendedOrRejected) {
  Fixture f;
  f.Write(1, 0, RandomBytes(100, 1));
  f.Write(1, 1, RandomBytes(100, 2));
  f.Write(2, 0, RandomBytes(100, 3));
  const Bytes image = f.CloseImage();
  // Entries: 16 = file 1 stream 0, 17 = file 1 stream 1, 18 = file 2.
  struct Case {
    const char* name;
    std::function<void(CImage*)> change;
    ArchiveOpenStatus status;
    bool has1, has2;
    std::u16string message = u"";  // the first message logged, if any
  };
  // Changes one entry of the current MFT.
  auto entry = [](u32 index, std::function<void(CImage::Entry*, CImage*)> change) {
    return [=](CImage* v) {
      CImage::Entry e = v->At(index);
      change(&e, v);
      v->Set(index, e);
    };
  };
  const Case cases[] = {
      {"directory names a missing entry", [](CImage* v) { v->SetSlot(1, 2, 40); },
       ARCHIVE_OPEN_LOADED, true, false, u"Entry 40 exists in directory but not mft"},
      {"MFT file without a directory slot", [](CImage* v) { v->SetSlot(1, 0, 0); },
       ARCHIVE_OPEN_LOADED, true, false, u"Entry 18 exists in mft but not directory"},
      {"chain loops", entry(17, [](CImage::Entry* e, CImage*) { e->next = 16; }),
       ARCHIVE_OPEN_REPAIRED, false, true},
      {"chain leaves the table", entry(17, [](CImage::Entry* e, CImage*) { e->next = 99; }),
       ARCHIVE_OPEN_REPAIRED, false, true},
      {"two chains share an entry", entry(18, [](CImage::Entry* e, CImage*) { e->next = 17; }),
       ARCHIVE_OPEN_REPAIRED, false, true},
      {"overlapping extents",
       entry(18, [](CImage::Entry* e, CImage* v) { e->offset = v->At(16).offset; }),
       ARCHIVE_OPEN_REPAIRED, false, true},
      {"extent beyond the file", entry(18, [](CImage::Entry* e, CImage*) { e->offset = 1 << 30; }),
       ARCHIVE_OPEN_REPAIRED, false, true},
      {"same id twice in the directory", [](CImage* v) { v->SetSlot(1, 1, 18); },
       ARCHIVE_OPEN_REPAIRED, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes damaged = image;
    CImage view(&damaged);
    c.change(&view);
    view.Reseal(Crc32);
    LogQueue* log = LogQueueCreate(0);
    Fixture g(damaged, false);
    u32 severity = 0;
    const char16_t* first = LogQueueGet(log, &severity);
    if (!c.message.empty()) {
      ASSERT_NE(first, nullptr);
      EXPECT_EQ(std::u16string(first), c.message);
      EXPECT_EQ(severity, 2u);
    } else if (c.status == ARCHIVE_OPEN_REPAIRED) {
      ASSERT_NE(first, nullptr);
      EXPECT_EQ(std::u16string(first), u"Repairing corrupt archive");
    }
    LogQueueDestroy(log);
    // An inconsistent current MFT sends the open to an older, intact
    // generation (or mends the directory in place).
    ASSERT_TRUE(g.opened);
    EXPECT_EQ(g.status, c.status);
    if (c.status == ARCHIVE_OPEN_LOADED) {
      EXPECT_EQ(g.Has(1), c.has1);
      EXPECT_EQ(g.Has(2), c.has2);
    }
    TArray<ArchiveFileRecord> records;
    ArchiveListFiles(g.A(), &records);
    for (const ArchiveFileRecord& r : records)
      g.Read(r.highestId, r.stream);
  }
}

// Entries that no file reaches are checked as well: two of them naming each
// other would send the repair's search for their file round for ever. Such
// a table is refused and an older, intact generation takes its place.
TEST(ArchiveRepair, UnreachedEntriesNamingEachOtherAreRefused) {
  Fixture f;
  f.Write(2, 0, RandomBytes(700, 4));
  f.Write(1, 0, RandomBytes(100, 1));
  f.Write(1, 1, RandomBytes(100, 2));
  f.Write(1, 2, RandomBytes(100, 3));
  const Bytes image = f.CloseImage();
  // Entries: 16 = file 2, 17 = file 1 stream 0, its chain 17 -> 19 -> 18.
  struct Case {
    const char* name;
    u32 loopFrom, loopTo;  // entry loopFrom gets next = loopTo
  };
  const Case cases[] = {
      {"two entries name each other", 18, 19},
      {"an entry names itself", 18, 18},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes damaged = image;
    CImage view(&damaged);
    ASSERT_EQ(view.At(17).next, 19u);
    ASSERT_EQ(view.At(19).next, 18u);
    CImage::Entry first = view.At(17);
    first.next = 0;  // file 1 keeps stream 0 only; 18 and 19 are unreached
    view.Set(17, first);
    CImage::Entry from = view.At(c.loopFrom);
    from.next = c.loopTo;
    from.crc ^= 1;  // and damaged, so that the repair looks for its file
    view.Set(c.loopFrom, from);
    view.SetHeaderTail(view.MftOffset(), view.MftBytes(), 2);  // repair requested
    view.Reseal(Crc32);
    Fixture g(damaged, true);
    ASSERT_TRUE(g.opened);
    EXPECT_EQ(g.status, ARCHIVE_OPEN_REPAIRED);
    EXPECT_EQ(g.Read(2), RandomBytes(700, 4));
    g.sync.Close();
    Fixture h(g.device.m_image, false);
    EXPECT_EQ(h.status, ARCHIVE_OPEN_LOADED) << "the repaired table is sound";
  }
}

// Applies a scripted run of changes, then cuts the write log after every
// write in turn: reopening each cut must give the contents of the last
// generation whose header write made it to the file.
TEST(ArchiveCrash, EveryCutFindsTheLastCompletedGeneration) {
  using Files = std::map<u32, std::map<u8, Bytes>>;
  struct Model {
    std::map<u32, u32> groupOf;  // file id -> group
    std::map<u32, std::map<u8, Bytes>> groups;
    // Drops an id; its data go with the last id naming them.
    void Forget(u32 id) {
      auto found = groupOf.find(id);
      if (found == groupOf.end())
        return;
      const u32 group = found->second;
      groupOf.erase(found);
      for (const auto& [other, g] : groupOf) {
        if (g == group)
          return;
      }
      groups.erase(group);
    }
    Files Contents() const {
      Files files;
      for (const auto& [id, group] : groupOf)
        files[id] = groups.at(group);
      return files;
    }
  } model;
  u32 nextGroup = 1;

  CMemoryDevice device;
  CArchiveSync sync;
  std::map<u32, Files> snapshots;  // generation -> contents it holds
  device.m_onSync = [&] {
    if (!sync.Archive())
      return;
    const u32 generation = ArchiveGetGeneration(sync.Archive());
    if (!snapshots.count(generation))
      snapshots[generation] = model.Contents();
  };
  snapshots[1] = {};  // the new container's first flush
  ASSERT_TRUE(sync.Open(&device, true, nullptr, nullptr));

  std::mt19937 rng(2024);
  for (int op = 0; op < 120; ++op) {
    const u32 id = 1 + rng() % 10;
    const u32 kind = rng() % 10;
    CArchive* a = sync.Archive();
    if (kind < 6) {
      const u8 stream = static_cast<u8>(rng() % 3);
      const Bytes data = RandomBytes(rng() % 2500, rng());
      if (!model.groupOf.count(id)) {
        model.groupOf[id] = nextGroup;
        model.groups[nextGroup++] = {};
      }
      model.groups[model.groupOf[id]][stream] = data;
      u32 unique;
      ArchiveWriteStream(a, id, stream, &unique, data.data(), static_cast<u32>(data.size()), 0);
    } else if (kind < 8) {
      model.Forget(id);
      ArchiveDelete(a, id);
    } else if (kind < 9) {
      const u32 existing = 1 + rng() % 10;
      if (model.groupOf.count(existing) && existing != id) {
        model.Forget(id);
        model.groupOf[id] = model.groupOf[existing];
      }
      ArchiveLink(a, id, existing);
    } else {
      ArchiveSetAutoFlush(a, rng() % 2);
    }
    // Deliver notices only now and then, so that changes pile up while a
    // flush is running.
    if (rng() % 3)
      sync.Pump();
  }
  ArchiveSetAutoFlush(sync.Archive(), true);
  sync.Pump();
  ASSERT_TRUE(ArchiveIsClean(sync.Archive()));
  sync.Close();
  ASSERT_GT(snapshots.size(), 20u);

  const size_t total = device.m_writes.size();
  auto check = [&](Bytes image) {
    Fixture g(image, false);
    if (image.size() < 32 || CImage(&image).MftBytes() == 0) {
      // Nothing was completed yet: nothing to find, or the first table.
      if (!g.opened)
        return;
    } else {
      ASSERT_TRUE(g.opened);
      EXPECT_EQ(g.status, ARCHIVE_OPEN_LOADED);
      EXPECT_EQ(ArchiveGetGeneration(g.A()), CImage(&image).Generation());
    }
    const u32 generation = ArchiveGetGeneration(g.A());
    ASSERT_TRUE(snapshots.count(generation));
    const Files& expected = snapshots[generation];
    for (u32 id = 1; id <= 10; ++id) {
      for (u8 stream = 0; stream < 3; ++stream) {
        auto file = expected.find(id);
        const bool present = file != expected.end() && file->second.count(stream);
        ASSERT_EQ(g.Has(id, stream), present) << "file " << id << " stream " << int(stream);
        if (present) {
          ASSERT_EQ(g.Read(id, stream), file->second.at(stream));
        }
      }
    }
  };
  for (size_t cut = 0; cut <= total; ++cut) {
    SCOPED_TRACE("writes kept: " + std::to_string(cut));
    check(device.ImageAfter(cut));
  }
  // Writes that no sync has covered yet may reach the disk in any order.
  for (size_t lone = 1; lone <= total; ++lone) {
    SCOPED_TRACE("lone unsynced write: " + std::to_string(lone));
    check(device.ImageWithLoneWrite(lone));
  }
}

// A device whose n-th write or n-th sync fails; a failed write changes
// nothing.
class CFailingDevice : public CMemoryDevice {
 public:
  CFailingDevice(size_t failWrite, size_t failSync)
      : m_failWrite(failWrite), m_failSync(failSync) {}
  bool Write(u64 offset, const void* data, u32 bytes) override {
    if (++m_writeCount == m_failWrite) {
      m_failedBytes = bytes;
      return false;
    }
    return CMemoryDevice::Write(offset, data, bytes);
  }
  bool Sync() override { return ++m_syncCount != m_failSync && CMemoryDevice::Sync(); }

  size_t m_failWrite, m_failSync;
  size_t m_writeCount = 0, m_syncCount = 0;
  u32 m_failedBytes = 0;  // of the write that failed
};

// Fails each write, and each sync, of a scripted run in turn: the archive
// must never name data that did not reach the file, must never point its
// header at a table whose sync failed, and must carry on once the device
// works again. Files have sizes no table or header write shares, so the
// failed write tells whose data it held.
TEST(ArchiveCrash, FailedWritesAndSyncsAreNeverLinked) {
  auto data = [](u32 id) { return RandomBytes(1000 + 7 * id, id); };
  auto script = [&](CArchiveSync* sync) {
    for (u32 id = 1; id <= 6; ++id) {
      if (id == 3)
        ArchiveSetAutoFlush(sync->Archive(), false);
      if (id == 5)
        ArchiveSetAutoFlush(sync->Archive(), true);
      const Bytes bytes = data(id);
      u32 unique;
      ArchiveWriteStream(sync->Archive(), id, 0, &unique, bytes.data(),
                         static_cast<u32>(bytes.size()), 0);
      if (id % 2)
        sync->Pump();
    }
    sync->Pump();
  };
  CFailingDevice clean(0, 0);
  {
    CArchiveSync sync;
    ASSERT_TRUE(sync.Open(&clean, true, nullptr, nullptr));
    script(&sync);
    sync.Close();
  }
  struct Case {
    size_t failWrite, failSync;
  };
  std::vector<Case> cases;
  // The creation of the container (its first write and sync) is left out:
  // a container that never got its first table is simply started again.
  for (size_t n = 3; n <= clean.m_writeCount; ++n)
    cases.push_back({n, 0});
  for (size_t n = 2; n <= clean.m_syncCount; ++n)
    cases.push_back({0, n});
  for (const Case& c : cases) {
    SCOPED_TRACE("failed write " + std::to_string(c.failWrite) + ", failed sync " +
                 std::to_string(c.failSync));
    CFailingDevice device(c.failWrite, c.failSync);
    CArchiveSync sync;
    ASSERT_TRUE(sync.Open(&device, true, nullptr, nullptr));
    script(&sync);
    ASSERT_TRUE(sync.IoFailed());
    // What the file holds now opens as it is, and every stream it names
    // reads back as written.
    {
      Fixture now(device.m_image, false);
      ASSERT_TRUE(now.opened);
      EXPECT_EQ(now.status, ARCHIVE_OPEN_LOADED);
      for (u32 id = 1; id <= 6; ++id) {
        if (now.Has(id)) {
          EXPECT_EQ(now.Read(id), data(id)) << id;
        }
      }
    }
    // The device works again: the next change writes everything that
    // reached the disk.
    const Bytes last = RandomBytes(333, 7);
    u32 unique;
    ArchiveWriteStream(sync.Archive(), 7, 0, &unique, last.data(), 333, 0);
    sync.Pump();
    EXPECT_TRUE(ArchiveIsClean(sync.Archive()));
    EXPECT_FALSE(ArchiveIsFailing(sync.Archive()));
    sync.Close();
    Fixture after(device.m_image, false);
    ASSERT_TRUE(after.opened);
    EXPECT_EQ(after.status, ARCHIVE_OPEN_LOADED);
    EXPECT_EQ(after.Read(7), last);
    for (u32 id = 1; id <= 6; ++id) {
      const bool lost = device.m_failedBytes == data(id).size();
      ASSERT_EQ(after.Has(id), !lost) << id;
      if (!lost) {
        EXPECT_EQ(after.Read(id), data(id)) << id;
      }
    }
  }
}

TEST(ArchiveCrash, ReopenedForWritingAfterACutCarriesOn) {
  CMemoryDevice device;
  {
    CArchiveSync sync;
    ASSERT_TRUE(sync.Open(&device, true, nullptr, nullptr));
    for (u32 id = 1; id <= 5; ++id) {
      const Bytes data = RandomBytes(700, id);
      u32 unique;
      ArchiveWriteStream(sync.Archive(), id, 0, &unique, data.data(), 700, 0);
      sync.Pump();
    }
    sync.Close();
  }
  for (size_t cut = device.m_writes.size() / 2; cut < device.m_writes.size(); ++cut) {
    SCOPED_TRACE(cut);
    Fixture g(device.ImageAfter(cut), true);
    ASSERT_TRUE(g.opened);
    g.Write(9, 0, RandomBytes(4000, 9));
    Fixture h(g.CloseImage(), false);
    ASSERT_TRUE(h.opened);
    EXPECT_EQ(h.status, ARCHIVE_OPEN_LOADED);
    EXPECT_EQ(h.Read(9), RandomBytes(4000, 9));
    EXPECT_EQ(h.Read(1), RandomBytes(700, 1));
  }
}

TEST(ArchiveRobustness, DamagedImagesNeverCrash) {
  Fixture f;
  for (u32 id = 1; id <= 8; ++id) {
    f.Write(id, 0, RandomBytes(300 * id, id));
    f.Write(id, 2, RandomBytes(50, id + 100));
  }
  ArchiveLink(f.A(), 20, 3);
  f.sync.Pump();
  const Bytes image = f.CloseImage();
  const u64 mft = CImage(const_cast<Bytes*>(&image)).MftOffset();
  std::mt19937 rng(5);
  for (int round = 0; round < 400; ++round) {
    Bytes damaged = image;
    const int flips = 1 + rng() % 4;
    for (int i = 0; i < flips; ++i) {
      // Aim mostly at the header and the MFT, where damage matters most.
      size_t at;
      switch (rng() % 3) {
        case 0:
          at = rng() % 32;
          break;
        case 1:
          at = mft + rng() % 600;
          break;
        default:
          at = rng() % damaged.size();
          break;
      }
      if (at < damaged.size())
        damaged[at] ^= static_cast<u8>(1 << (rng() % 8));
    }
    if (round % 2 && CImage(&damaged).Fits())
      CImage(&damaged).Reseal(Crc32);
    Fixture g(damaged, round % 4 == 0);
    if (!g.opened)
      continue;
    TArray<ArchiveFileRecord> records;
    ArchiveListFiles(g.A(), &records);
    for (const ArchiveFileRecord& r : records) {
      TArray<u8> stored;
      u16 extra;
      bool crcOk;
      g.sync.ReadStored(r.highestId, r.stream, &stored, &extra, &crcOk);
    }
    if (round % 4 == 0)
      g.Write(1, 0, RandomBytes(100, 1));
  }
}

// A device as large as a huge claim: zeros beyond the real image.
class CSparseDevice : public CMemoryDevice {
 public:
  static constexpr u64 SIZE = 1536ull << 20;
  using CMemoryDevice::CMemoryDevice;
  u64 Size() override { return SIZE; }
  bool Read(u64 offset, void* buffer, u32 bytes) override {
    if (offset > SIZE || bytes > SIZE - offset)
      return false;
    std::memset(buffer, 0, bytes);
    if (offset < m_image.size())
      std::memcpy(buffer, m_image.data() + offset, std::min<u64>(bytes, m_image.size() - offset));
    return true;
  }
};

// A file that claims a huge file table (header bytes 16..31 carry no CRC)
// is checked against what the table really holds before anything is
// allocated for it: opening it within an address space far smaller than the
// claim ends cleanly.
TEST(ArchiveRobustnessDeathTest, HugeTableSizesCostNoHugeAllocation) {
  QV_SKIP_UNDER_SANITIZER("the sanitizer cannot map its own memory under the address-space limit");
  Fixture f;
  f.Write(1, 0, RandomBytes(100, 1));
  const Bytes image = f.CloseImage();
  constexpr u32 CLAIMED = 60u << 20;  // entries: 1.4 GiB of table
  struct Case {
    const char* name;
    bool descriptorAgrees;  // the table's own count matches the claim
    int exit;               // 0: the real table is found, 1: an older one
  };
  // A claim that the descriptor refutes leads the repair to the real
  // table; one that it confirms is beyond the limit, and the generation
  // before it is taken.
  const Case cases[] = {{"header alone", false, 0}, {"header and descriptor", true, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes damaged = image;
    CImage view(&damaged);
    const u64 mft = view.MftOffset();
    if (c.descriptorAgrees) {
      Put32(&damaged, mft + 12, CLAIMED);
      CImage::Entry self = view.At(3);
      self.size = CLAIMED * 24;
      view.Set(3, self);
    }
    view.SetHeaderTail(mft, CLAIMED * 24, 0);
    EXPECT_EXIT(
        {
          struct rlimit limit {};
          limit.rlim_cur = limit.rlim_max = 512u << 20;
          setrlimit(RLIMIT_AS, &limit);
          CSparseDevice device(damaged);
          CArchiveSync sync;
          ArchiveOpenStatus status;
          const bool opened = sync.Open(&device, false, nullptr, &status);
          u32 unique = 0;
          if (!opened || status != ARCHIVE_OPEN_REPAIRED)
            _exit(3);
          _exit(ArchiveFindStream(sync.Archive(), 1, 0, &unique) ? 0 : 1);
        },
        ::testing::ExitedWithCode(c.exit), "");
  }
}

}  // namespace
