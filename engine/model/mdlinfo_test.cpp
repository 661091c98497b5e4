// What an instance tells about its file and key points.
#include "engine/model/mdlinfo.h"

#include "engine/gr/grmodel.h"
#include "engine/gr/grsolid.h"
#include "engine/model/mdleffectmodel.h"
#include "engine/model/mdlinst.h"
#include "engine/model/mdltest_fixture.h"

namespace {

constexpr u32 KEY_A = 0x1111, KEY_B = 0x2222;

class InfoTest : public ModelFixture {
 protected:
  // A valid model whose key points carry the keys, with extent 2 of radius
  // 50 and dependency records {path, 0, key}.
  HModel Make(const std::vector<u32>& keys,
              const std::vector<std::array<u32, 3>>& dependencies = {}) {
    MdlGeometryOut g = MdlTestGeometry({MdlTestTriangles({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}})});
    MdlSkeletonOut s = MdlTestSkeleton();
    s.extents = {{0, 36, 72, 0}, {2, 50, 0, 0}};
    s.keyPointCount = u32(keys.size());
    s.keyPointKeys = keys;
    s.dependencies = dependencies;
    const std::u16string name = u"/m/info" + std::u16string(1, char16_t(u'a' + n++)) + u".mdl";
    return Create(Put(name, MdlTestFile(g, s, {MdlStringTableChunk(MDL_CHUNK_SOUND_PATHS,
                                                                   {u"a.wav", u"b.wav"})})));
  }
  u32 n = 0;
};

TEST_F(InfoTest, KeyPointsByKeyBeforeThePose) {
  HModel m = Make({KEY_A, KEY_B, KEY_A});
  ModelSetPosition(m, {5, 6, 7}, {1, 0, 0}, {0, 0, -1});
  std::vector<u32> keys;
  ModelEnumKeyNames(m, &keys);
  EXPECT_EQ(keys, (std::vector<u32>{KEY_A, KEY_B, KEY_A}));
  std::vector<Coord3f> at, dirs;
  ModelGetKeyPoints(m, KEY_A, &at, &dirs);
  ASSERT_EQ(at.size(), 2u);
  EXPECT_EQ(at[1].x, 5);
  EXPECT_EQ(dirs[0].x, 1);
  ModelGetKeyPoints(m, 0x9999, &at, nullptr);
  EXPECT_EQ(at.size(), 2u) << "no key point with the key: nothing added";
}

TEST_F(InfoTest, BoundingSphereNeedsIndexTwoAndOneCentre) {
  struct Case {
    const char* what;
    std::vector<u32> keys;
    u32 index;
    bool found;
  } cases[] = {
      {"one centre", {KEY_A, MODEL_KEY_BOUNDING_CENTRE}, 2, true},
      {"index 0", {MODEL_KEY_BOUNDING_CENTRE}, 0, false},
      {"index 1", {MODEL_KEY_BOUNDING_CENTRE}, 1, false},
      {"no centre", {KEY_A}, 2, false},
      {"two centres", {MODEL_KEY_BOUNDING_CENTRE, MODEL_KEY_BOUNDING_CENTRE}, 2, false},
  };
  for (const Case& c : cases) {
    HModel m = Make(c.keys);
    Coord3f centre{-1, -1, -1};
    float radius = -1;
    EXPECT_EQ(ModelGetBoundingSphere(m, c.index, &centre, &radius), c.found) << c.what;
    EXPECT_EQ(radius, c.found ? 50.0f : -1.0f) << c.what;
  }
}

TEST_F(InfoTest, FileNameDependentFilesAndClassFlags) {
  HModel m = Make({}, {{0, 0, KEY_A}, {1, 0, KEY_B}, {7, 0, KEY_B}});
  char16_t name[8];
  ModelGetFileName(m, name, 8);
  EXPECT_EQ(std::u16string(name), u"/m/info") << "cut to fit with its terminator";
  struct Case {
    u32 key;
    std::vector<std::u16string> files;
  } cases[] = {{KEY_A, {u"a.wav"}}, {KEY_B, {u"b.wav"}}, {0x9999, {}}};
  for (const Case& c : cases) {
    std::vector<std::u16string> files;
    ModelGetDependentFiles(m, c.key, &files);
    EXPECT_EQ(files, c.files) << c.key << ": a path the table lacks is skipped";
  }
  EXPECT_EQ(ModelGetGeometryClassFlags(m), 0u);
}

TEST_F(InfoTest, TexturesRenderGroupAndDebugSwitch) {
  const u32 red = 0xFFFF0000;
  HGrTexture own = GrTextureCreateColor(&red);
  HGrTexture blits[MODEL_NUM_TEX_BLITIDS] = {nullptr, own};
  MdlGeometryOut g = MdlTestGeometry({MdlTestTriangles({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}})});
  HModel m = Keep(ModelCreateEx(Put(u"/m/tex.mdl", MdlTestFile(g, MdlTestSkeleton())).c_str(),
                                {0, 0, 0}, 0, blits));
  HandleClose(own);
  HGrTexture inst = nullptr, file = nullptr;
  ModelGetTexture(m, 1, &inst, &file);
  EXPECT_NE(inst, nullptr);
  EXPECT_EQ(file, nullptr);
  HandleCloseSafe(inst);
  ModelGetTexture(m, 0, &inst, nullptr);
  EXPECT_EQ(inst, nullptr);

  ModelSetEffectModel(m, MODEL_EFFECT_MODEL_EXTENT0);
  ModelSetRenderGroup(m, 5);
  EXPECT_EQ(IGrModelGetLayer(IGrModelFromHandle(ModelGetGrModel(m))), 5u);
  EXPECT_EQ(IGrModelGetLayer(IGrModelFromHandle(ModelFromHandle(m)->effectModel)), 5u);

  const bool before = ModelGetDebug();
  ModelToggleDebug();
  EXPECT_NE(ModelGetDebug(), before);
  ModelToggleDebug();
  EXPECT_EQ(ModelGetDebug(), before);
}

}  // namespace
