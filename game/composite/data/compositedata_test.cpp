#include "game/composite/data/compositedata.h"

#include <string>
#include <vector>

#include "base/rtl/propctx.h"
#include "engine/gr/grimage.h"
#include "engine/gr/grtest_util.h"
#include "engine/gr/grtexture.h"
#include "tools/compositewrite/compositewrite.h"
#include "tools/testing/qvlog.h"
#include "tools/testing/qvtest.h"

namespace {

// Two races; race 0 has a skeleton (id 1) and a face (id 2) for profession
// 1, race 1 a body part (id 3) for profession 7; then an item (id 4, class
// 20) with every file, a DEV item (id 5) and a record without files (id 6).
CompositeWriteData Sample() {
  CompositeWriteData d;
  d.races = 2;
  d.lists[{0, 1, COMPOSITE_TYPE_SKELETON}] = {1};
  d.lists[{0, 1, COMPOSITE_TYPE_FACE_SEX0}] = {2, 2};
  d.lists[{1, 7, 3}] = {3};
  d.records.resize(7);
  d.records[1].header = CompositeHeader(1, 1);
  d.records[1].file[0] = 100;
  d.records[2].header = CompositeHeader(1, 2);
  d.records[2].file[0] = 200;
  d.records[2].file[1] = 210;
  d.records[3].header = CompositeHeader(7, 3);
  d.records[4].header = CompositeHeader(1, 20, COMPOSITE_HEADER_OVERLAY);
  for (u32 k = 0; k < COMPOSITE_WRITE_FILES; ++k)
    d.records[4].file[k] = 1000 + 10 * k;
  d.records[5].header = CompositeHeader(1, 20, COMPOSITE_HEADER_DEV);
  d.records[5].file[0] = 500;
  d.records[6].header = CompositeHeader(2, 15);
  return d;
}

// The sample followed by a record with two files, so that the file ends in
// a file id.
CompositeWriteData SampleEndingInFiles() {
  CompositeWriteData d = Sample();
  d.records.emplace_back();
  d.records.back().header = CompositeHeader(1, 20);
  d.records.back().file[0] = 900;
  d.records.back().file[1] = 910;
  return d;
}

class CompositeDataTest : public ::testing::Test {
 protected:
  void TearDown() override { CompositeDataClear(); }
};

TEST_F(CompositeDataTest, DamagedFilesAreRefusedWithoutCrash) {
  const std::vector<u8> good = CompositeWriteFile(SampleEndingInFiles());
  const u32 listBytes = 1 + 2 * 2 * 11 * 20 + 2 * 4;  // counts, then 4 ids
  CompositeWriteData many;
  many.races = 1;
  many.lists[{0, 0, 0}] = std::vector<u16>(40000, 1);
  many.lists[{0, 0, 1}] = std::vector<u16>(30000, 1);
  struct Case {
    const char* what;
    std::vector<u8> bytes;
    bool ok;
  };
  const Case cases[] = {
      {"the whole file", good, true},
      {"ends after the last record's last file id", good, true},
      {"three bytes after a record", [&] {
         std::vector<u8> b = good;
         b.insert(b.end(), {1, 2, 3});
         return b;
       }(), true},
      {"ends inside a file id", std::vector<u8>(good.begin(), good.end() - 2), false},
      {"ends before a header's last file", std::vector<u8>(good.begin(), good.end() - 4), false},
      {"ends inside the first file id of a header",
       std::vector<u8>(good.begin(), good.end() - 6), false},
      {"ends inside a count", std::vector<u8>(good.begin(), good.begin() + 2), false},
      {"ends inside a list", std::vector<u8>(good.begin(), good.begin() + listBytes - 3), false},
      {"empty", {}, false},
      {"more than 65535 ids", CompositeWriteFile(many), false},
      {"no races, no records", {0}, true},
  };
  for (const Case& c : cases) {
    QvLogCapture log;
    EXPECT_EQ(CompositeDataParse(c.bytes.data(), u32(c.bytes.size())), c.ok) << c.what;
    EXPECT_EQ(CompositeDataIsLoaded(), c.ok) << c.what;
    const std::vector<std::string> lines = log.Take();
    if (!c.ok) {
      ASSERT_EQ(lines.size(), 1u) << c.what;
      EXPECT_EQ(lines[0].rfind("Failed to parse composite data file (corrupt)", 0), 0u) << c.what;
      EXPECT_EQ(CompositeDataGetRecordCount(), 0u) << "no data after a failure: " << c.what;
    }
  }
}

TEST_F(CompositeDataTest, RecordsAndQueries) {
  const std::vector<u8> bytes = CompositeWriteFile(Sample());
  ASSERT_TRUE(CompositeDataParse(bytes.data(), u32(bytes.size())));
  EXPECT_EQ(CompositeDataGetRecordCount(), 7u);
  const CompositeRecord* item = CompositeDataGetRecord(4);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->file[10], 1100u);
  EXPECT_EQ(item->Profession(), 1u);
  EXPECT_EQ(item->header & COMPOSITE_FLAG_OVERLAY, COMPOSITE_FLAG_OVERLAY);
  const CompositeRecord* bare = CompositeDataGetRecord(6);
  ASSERT_NE(bare, nullptr);
  for (u32 file : bare->file)
    EXPECT_EQ(file, 0u);
  struct Case {
    u32 id;
    u32 itemClass;
    bool wearable;
  };
  const Case cases[] = {{0, 20, false}, {1, 1, false}, {4, 20, true}, {6, 15, true},
                        {7, 20, false}, {60000, 20, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(CompositeDataGetItemClass(c.id), c.itemClass) << c.id;
    EXPECT_EQ(CompositeDataIsWearable(c.id), c.wearable) << c.id;
  }
  EXPECT_TRUE(CompositeDataMatchesClass(4, 1, 20));
  EXPECT_FALSE(CompositeDataMatchesClass(4, 2, 20));
  EXPECT_FALSE(CompositeDataMatchesClass(9, 1, 20));
  QvLogCapture log;
  EXPECT_EQ(CompositeDataGetRecord(0), nullptr);
  EXPECT_EQ(CompositeDataGetRecord(7), nullptr);
  EXPECT_EQ(log.Take().size(), 2u) << "an id from outside is logged, not asserted";
}

TEST_F(CompositeDataTest, IdListsFallBackToTheChaptersRace) {
  const std::vector<u8> bytes = CompositeWriteFile(Sample());
  ASSERT_TRUE(CompositeDataParse(bytes.data(), u32(bytes.size())));
  struct Case {
    u32 type, race, profession;
    std::vector<u16> ids;
  };
  const Case cases[] = {
      {COMPOSITE_TYPE_FACE_SEX0, 0, 1, {2, 2}},
      {COMPOSITE_TYPE_SKELETON, 0, 1, {1}},
      {COMPOSITE_TYPE_SKELETON, 0, 2, {}},
      {3, 0, 7, {3}},  // profession 7 is chapter 2: race 1's list
      {3, 1, 7, {3}},
      {COMPOSITE_TYPE_SKELETON, 2, 1, {}},  // no such race
  };
  for (const Case& c : cases) {
    u32 count = 99;
    const u16* list = CompositeDataGetIdList(c.type, c.race, c.profession, &count);
    ASSERT_EQ(count, c.ids.size()) << c.type << " " << c.race << " " << c.profession;
    EXPECT_EQ(list == nullptr, c.ids.empty());
    for (u32 i = 0; i < count; ++i)
      EXPECT_EQ(list[i], c.ids[i]);
  }
  u32 count = 0;
  EXPECT_ASSERT(CompositeDataGetIdList(COMPOSITE_TYPES, 0, 1, &count), "type < COMPOSITE_TYPES");
}

TEST_F(CompositeDataTest, Manifests) {
  const std::vector<u8> bytes = CompositeWriteFile(Sample());
  ASSERT_TRUE(CompositeDataParse(bytes.data(), u32(bytes.size())));
  QvLogCapture log;
  TArray<u32> files;
  const u32 ids[] = {4, 5, 2};
  CompositeCollectFiles(3, ids, &files);
  std::vector<u32> got(files.begin(), files.end());
  std::vector<u32> expect;
  for (u32 k = 0; k < 11; ++k)
    expect.push_back(1000 + 10 * k);
  expect.push_back(200);
  expect.push_back(210);
  EXPECT_EQ(got, expect) << "the DEV record is skipped, the non-item collected";
  EXPECT_EQ(log.Take(), std::vector<std::string>{"Non-item composite 2 requested for manifest"});

  TArray<u32> all;
  CompositeCollectAllFiles(&all);
  std::vector<u32> gotAll(all.begin(), all.end());
  // Record 1: geometry 100; 2: geometry 200, texture 210 -> 211; 4: geometry
  // files as they are, textures + 1; 5 (DEV) nothing.
  std::vector<u32> expectAll = {100, 200, 211};
  for (u32 k = 0; k < 11; ++k) {
    const bool texture = (k >= 1 && k <= 4) || (k >= 6 && k <= 9);
    expectAll.push_back(1000 + 10 * k + (texture ? 1 : 0));
  }
  EXPECT_EQ(gotAll, expectAll);
  EXPECT_ASSERT(CompositeCollectFiles(1, nullptr, &files), "!idCount || ids");
}

// ---- the archive and the texture caches ----

class CompositeArchiveTest : public GrArchiveTest {
 protected:
  void SetUp() override {
    GrArchiveTest::SetUp();
    context = PropContextCreate(PROP_FLAG_INTERACTIVE);
    PropContextSet(context);
  }
  void TearDown() override {
    CompositeCacheFlush();
    CompositeDataClear();
    PropContextSet(nullptr);
    PropContextDestroy(context);
    GrArchiveTest::TearDown();
  }
  // A small image file of one colour.
  std::vector<u8> Image(u32 size, u32 colour) {
    const Coord2u dims{size, size};
    const u32 levels = GrImageCalcLevelCount(dims);
    u8** bits = GrImageAlloc(GR_FORMAT_ARGB_8888, dims, levels, nullptr);
    for (u32 i = 0; i < size * size; ++i)
      reinterpret_cast<u32*>(bits[0])[i] = colour;
    TArray<u8> data;
    GrImageWrite(data, u"a.dds", bits, nullptr, GR_FORMAT_ARGB_8888, dims, 1);
    GrImageFree(bits);
    return std::vector<u8>(data.begin(), data.end());
  }
  PropContext* context = nullptr;
};

TEST_F(CompositeArchiveTest, LoadsFromTheArchiveAndDeletesADamagedFile) {
  {
    QvLogCapture log;
    EXPECT_FALSE(CompositeDataLoad());
    EXPECT_EQ(log.Take(), std::vector<std::string>{"Failed to open composite data file"});
  }
  const std::vector<u8> good = CompositeWriteFile(SampleEndingInFiles());
  Store(COMPOSITE_DATA_FILE_ID, good);
  EXPECT_TRUE(CompositeDataLoad());
  EXPECT_EQ(CompositeDataGetRecordCount(), 8u);

  Store(COMPOSITE_DATA_FILE_ID, std::vector<u8>(good.begin(), good.end() - 1));
  QvLogCapture log;
  EXPECT_FALSE(CompositeDataLoad());
  io.RunAll();
  EXPECT_FALSE(FileIdExists(nullptr, COMPOSITE_DATA_FILE_ID, 0)) << "deleted, to be fetched again";
  EXPECT_EQ(CompositeDataGetRecordCount(), 0u);
  const std::vector<std::string> lines = log.Take();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0].rfind("Failed to parse composite data file (corrupt)", 0), 0u);
}

TEST_F(CompositeArchiveTest, FullAndHalfSizeAreTwoEntries) {
  Store(300, Image(16, 0xFFFF0000));
  Store(301, Image(8, 0xFF00FF00));
  bool placeholder = true;
  HGrTexture full = CompositeTextureGet(300, COMPOSITE_CACHE_PLACEHOLDER, &placeholder);
  EXPECT_FALSE(placeholder);
  HGrTexture half = CompositeTextureGet(300, COMPOSITE_CACHE_HALF, &placeholder);
  EXPECT_FALSE(placeholder);
  EXPECT_EQ(CompositeTextureCacheCount(), 2u);
  HGrTexture again = CompositeTextureGet(300, COMPOSITE_CACHE_PLACEHOLDER, &placeholder);
  EXPECT_EQ(CompositeTextureCacheCount(), 2u);
  for (HGrTexture t : {full, half, again})
    HandleClose(t);
  CompositeCacheFlush();
  EXPECT_EQ(CompositeTextureCacheCount(), 0u);
}

TEST_F(CompositeArchiveTest, PlaceholderUntilTheFullFileArrives) {
  Store(401, Image(8, 0xFF00FF00));  // only the half-size companion
  bool placeholder = false;
  HGrTexture first = CompositeTextureGet(400, COMPOSITE_CACHE_PLACEHOLDER, &placeholder);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(placeholder);
  HGrTexture same = CompositeTextureGet(400, COMPOSITE_CACHE_PLACEHOLDER, &placeholder);
  EXPECT_TRUE(placeholder);
  EXPECT_EQ(CompositeTextureCacheCount(), 1u);
  Store(400, Image(16, 0xFFFF0000));
  HGrTexture real = CompositeTextureGet(400, COMPOSITE_CACHE_PLACEHOLDER, &placeholder);
  EXPECT_FALSE(placeholder);
  EXPECT_EQ(CompositeTextureCacheCount(), 1u);
  for (HGrTexture t : {first, same, real})
    HandleClose(t);
}

TEST_F(CompositeArchiveTest, MissingTexturesAreLoggedNotFatal) {
  QvLogCapture log;
  bool placeholder = true;
  HGrTexture t = CompositeTextureGet(700, 0, &placeholder);
  EXPECT_FALSE(placeholder);
  EXPECT_EQ(log.Take(), std::vector<std::string>{"Composite texture file 700 missing."});
  if (t)
    HandleClose(t);
}

TEST_F(CompositeArchiveTest, SkinCache) {
  Store(800, Image(8, 0xFF0000FF));
  HGrTexture skin = CompositeTextureGet(800, 0, nullptr);
  EXPECT_EQ(CompositeSkinCacheGet(0x20000001), nullptr);
  CompositeSkinCachePut(0x20000001, skin);
  HGrTexture got = CompositeSkinCacheGet(0x20000001);
  EXPECT_NE(got, nullptr);
  EXPECT_EQ(CompositeSkinCacheCount(), 1u);
  CompositeCacheFlush();
  EXPECT_EQ(CompositeSkinCacheCount(), 0u);
  HandleClose(got);
  HandleClose(skin);
}


// File ids with no room below 2^31 (for a texture, its half-size companion
// at id + 1 needs room too) are left out when the file is read, with one
// log line; the record keeps its other files, and asking for its textures
// at any size asserts nowhere.
TEST_F(CompositeArchiveTest, FileIdsOutOfRangeAreLeftOut) {
  constexpr bool TEXTURE[COMPOSITE_WRITE_FILES] = {false, true, true, true, true, false,
                                                   true,  true, true, true, false};
  struct Case {
    const char* what;
    u32 slot;
    u32 id;
    u32 kept;
  };
  const Case cases[] = {
      {"a texture of the last id below 2^31", 1, 0x7FFFFFFF, 0},
      {"a texture with bit 31 set", 6, 0x80000000, 0},
      {"a texture of the id before the last", 3, 0x7FFFFFFE, 0x7FFFFFFE},
      {"a geometry with bit 31 set", 0, 0xFFFFFFFF, 0},
      {"a geometry of the last id below 2^31", 5, 0x7FFFFFFF, 0x7FFFFFFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CompositeWriteData data = Sample();
    data.records[4].file[c.slot] = c.id;
    const std::vector<u8> bytes = CompositeWriteFile(data);
    QvLogCapture log;
    ASSERT_TRUE(CompositeDataParse(bytes.data(), u32(bytes.size())));
    const std::vector<std::string> lines = log.Take();
    ASSERT_EQ(lines.size(), c.kept ? 0u : 1u);
    if (!c.kept) {
      EXPECT_EQ(lines[0].rfind("Composite data file: 1 file ids out of range", 0), 0u);
    }
    EXPECT_EQ(CompositeDataGetRecordCount(), 7u);
    const CompositeRecord* record = CompositeDataGetRecord(4);
    ASSERT_NE(record, nullptr);
    for (u32 k = 0; k < COMPOSITE_WRITE_FILES; ++k) {
      EXPECT_EQ(record->file[k], k == c.slot ? c.kept : 1000 + 10 * k) << k;
      if (!TEXTURE[k] || !record->file[k])
        continue;
      for (u32 flags : {0u, COMPOSITE_CACHE_HALF, COMPOSITE_CACHE_PLACEHOLDER})
        if (HGrTexture t = CompositeTextureGet(record->file[k], flags, nullptr))
          HandleClose(t);
    }
    CompositeCacheFlush();
  }
}

}  // namespace
