// The game controls' texture cache: references, use order, trimming, the
// conversion of later loads and the misuse it refuses.
#include "game/ui/game/controls/gmctltexturecache.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "engine/gr/grtest_util.h"
#include "tools/testing/qvtest.h"

namespace {

class GmCtlTextureCacheTest : public GrDeviceTest {
 protected:
  void SetUp() override {
    GrDeviceTest::SetUp();
    cache = GmCtlTextureCacheCreate();
  }
  void TearDown() override {
    GmCtlTextureCacheDestroy(cache);
    GrDeviceTest::TearDown();
  }
  // The texture object a handle names.
  static CIGrTexture* Object(HGrTexture texture) { return IGrTextureFromHandle(texture); }
  CIGrTexture* Acquired(u32 file) {
    HGrTexture texture = nullptr;
    GmCtlTextureCacheAcquire(cache, file, &texture);
    CIGrTexture* object = texture ? Object(texture) : nullptr;
    HandleCloseSafe(texture);
    return object;
  }
  GmCtlTextureCache* cache = nullptr;
};

TEST_F(GmCtlTextureCacheTest, TrimFreesOnlyUnreferencedRecordsOldestFirst) {
  struct Case {
    u32 limit;
    std::vector<u32> kept;  // files with records afterwards
  };
  // Files 1..4 loaded in order; 2 is held.
  const Case cases[] = {{4, {1, 2, 3, 4}},  // at the count: nothing goes
                        {9, {1, 2, 3, 4}},  // above it: nothing goes
                        {3, {2, 3, 4}},     // the oldest unreferenced
                        {2, {2, 4}},        // 2 held, so 3 goes next
                        {0, {2}}};          // a held record outlives any limit
  for (const Case& c : cases) {
    GmCtlTextureCacheDestroy(cache);
    cache = GmCtlTextureCacheCreate();
    for (u32 file : {1u, 2u, 3u, 4u})
      GmCtlTextureCachePreload(cache, file);
    GmCtlTextureCacheAcquire(cache, 2, nullptr);
    GmCtlTextureCacheTrim(cache, c.limit);
    EXPECT_EQ(GmCtlTextureCacheGetCount(cache), u32(c.kept.size())) << c.limit;
    for (u32 file : c.kept)
      EXPECT_GE(GmCtlTextureCacheGetReferences(cache, file), 0) << c.limit << " file " << file;
    GmCtlTextureCacheRelease(cache, 2);
  }
}

TEST_F(GmCtlTextureCacheTest, AcquireWithATextureMakesTheRecordTheMostRecent) {
  for (u32 file : {1u, 2u, 3u})
    GmCtlTextureCachePreload(cache, file);
  Acquired(1);  // now 2, 3, 1
  GmCtlTextureCacheRelease(cache, 1);
  GmCtlTextureCacheAcquire(cache, 2, nullptr);  // no texture: the order stays
  GmCtlTextureCacheRelease(cache, 2);
  GmCtlTextureCacheTrim(cache, 1);
  EXPECT_EQ(GmCtlTextureCacheGetReferences(cache, 1), 0);
  EXPECT_EQ(GmCtlTextureCacheGetReferences(cache, 2), -1);
  EXPECT_EQ(GmCtlTextureCacheGetReferences(cache, 3), -1);
}

TEST_F(GmCtlTextureCacheTest, AReleasedTextureStaysAndIsReusedWithoutLoading) {
  CIGrTexture* first = Acquired(7);
  GmCtlTextureCacheRelease(cache, 7);
  EXPECT_EQ(GmCtlTextureCacheGetReferences(cache, 7), 0);
  EXPECT_EQ(GmCtlTextureCacheGetCount(cache), 1u);
  EXPECT_EQ(Acquired(7), first);
  EXPECT_EQ(GmCtlTextureCacheGetReferences(cache, 7), 1);
  HGrTexture got = GmCtlTextureCacheGet(cache, 7);
  EXPECT_EQ(Object(got), first);
  HandleClose(got);
  GmCtlTextureCacheRelease(cache, 7);
}

TEST_F(GmCtlTextureCacheTest, AConversionAppliesToLaterLoadsOnly) {
  char16_t name[FILE_ID_MAX_PATH];
  FileIdStreamToName(5, 0, name);
  HGrTexture file5 = GrTextureCreateFromFile(name, GM_CTL_TEXTURE_CACHE_FLAGS);
  FileIdStreamToName(6, 0, name);
  HGrTexture file6 = GrTextureCreateFromFile(name, GM_CTL_TEXTURE_CACHE_FLAGS);
  EXPECT_EQ(Acquired(5), Object(file5)) << "unconverted: the file's own texture";
  const GmCtlTextureConversion conversion = {GrPixelFormat(15), 64, 64};
  GmCtlTextureCacheSetConversion(cache, &conversion);
  EXPECT_EQ(Acquired(5), Object(file5)) << "loaded before: kept as it was";
  CIGrTexture* converted = Acquired(6);
  EXPECT_NE(converted, nullptr);
  EXPECT_NE(converted, Object(file6)) << "loaded after: a copy of the conversion's format";
  GmCtlTextureCacheSetConversion(cache, nullptr);
  for (u32 file : {5u, 5u, 6u})
    GmCtlTextureCacheRelease(cache, file);
  HandleClose(file5);
  HandleClose(file6);
}

TEST_F(GmCtlTextureCacheTest, MisuseIsAnAssertion) {
  EXPECT_ASSERT(GmCtlTextureCacheGet(cache, 9), "textureRecord");
  EXPECT_ASSERT(GmCtlTextureCacheRelease(cache, 9), "textureRecord");
  GmCtlTextureCachePreload(cache, 9);
  EXPECT_ASSERT(GmCtlTextureCacheGet(cache, 9), "textureRecord->GetReferenceCount()");
  EXPECT_ASSERT(GmCtlTextureCacheRelease(cache, 9), "m_referenceCount");
  GmCtlTextureCacheAcquire(cache, 9, nullptr);
  GmCtlTextureCache* held = cache;
  cache = GmCtlTextureCacheCreate();
  EXPECT_ASSERT(GmCtlTextureCacheDestroy(held), "!imageRecord->GetReferenceCount()");
  // The refused destruction left the cache whole: released, it goes.
  GmCtlTextureCacheRelease(held, 9);
  GmCtlTextureCacheDestroy(held);
}

}  // namespace
