// Cluster model info: which files qualify, the shared textures, the flags,
// and the holes missing and refused files leave.
#include "engine/model/mdlcluster.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "engine/gr/grtest_util.h"
#include "engine/model/mdlcache.h"
#include "engine/model/mdlload.h"
#include "engine/model/mdltest_util.h"
#include "tools/model/mdlwrite.h"

namespace {

// Adds texture coordinate sets (model format bits `sets`, zero
// coordinates) to a geoset of positions only.
void AddTexSets(MdlGeosetOut* s, u32 sets) {
  const u32 count = u32(std::popcount(sets));
  std::vector<u8> vertices;
  for (u32 v = 0; v < s->vertexCount; ++v) {
    vertices.insert(vertices.end(), s->vertices.begin() + 12 * v, s->vertices.begin() + 12 * v + 12);
    vertices.insert(vertices.end(), 8 * count, 0);
  }
  s->vertices = vertices;
  s->fvf |= sets;
}

// One geoset of one triangle with one layered material: a single stage of
// blend 7 (content 4), culling disabled (flags byte 1); `sets` adds texture
// coordinate sets (model format bits).
MdlGeometryOut ClusterGeometry(u32 sets = 0) {
  MdlGeometryOut g;
  g.layered.resize(1);
  g.layered[0].flags = 1;
  g.layered[0].stages.resize(1);
  g.layered[0].stages[0].blend = 4;
  g.geosets.push_back(MdlTestTriangle());
  AddTexSets(&g.geosets[0], sets);
  return g;
}

std::vector<u8> File(const MdlGeometryOut& g, const std::u16string& texture) {
  return MdlWriteContainer(2, {{MDL_CHUNK_GEOMETRY, MdlWriteGeometry(g)},
                               MdlStringTableChunk(MDL_CHUNK_TEXTURE_PATHS, {texture})});
}

class ModelClusterTest : public GrArchiveTest {
 protected:
  void TearDown() override {
    for (HHandle h : handles)
      if (h)
        HandleClose(h);
    ModelDestroyAll();
    GrArchiveTest::TearDown();
  }
  struct Result {
    std::vector<HGrGeoset> geosets;
    u32 textureCount = 0;
    std::vector<u32> indices;
    std::vector<HGrTexture> textures;
    std::vector<u32> flags;
  };
  Result Query(const std::vector<std::u16string>& names) {
    Result r;
    const size_t n = names.size();
    r.geosets.assign(n, nullptr);
    r.indices.assign(n, 99);
    r.textures.assign(n, reinterpret_cast<HGrTexture>(1));
    r.flags.assign(n, 0);
    std::vector<const char16_t*> list;
    for (const std::u16string& name : names)
      list.push_back(name.c_str());
    ModelGetClusterInfo(u32(n), list.data(), r.geosets.data(), &r.textureCount, r.indices.data(),
                        r.textures.data(), r.flags.data());
    handles.insert(handles.end(), r.geosets.begin(), r.geosets.end());
    for (u32 i = 0; i < r.textureCount; ++i)
      handles.push_back(r.textures[i]);
    return r;
  }
  std::vector<HHandle> handles;
  MdlLogCapture log;
};

TEST_F(ModelClusterTest, TexturesAreSharedWithinAFolder) {
  io.m_disk[u"/g/a/grass.mdl"] = File(ClusterGeometry(), u"blade.tex");
  // Five texture sets: set 4 (model format bit 0x100) marks a swaying model.
  io.m_disk[u"/g/a/fern.mdl"] = File(ClusterGeometry(0x1F0), u"BLADE.tex");
  io.m_disk[u"/g/b/reed.mdl"] = File(ClusterGeometry(), u"blade.tex");
  MdlGeometryOut flagged = ClusterGeometry();
  flagged.classFlags = 0x1000;  // read as geometry flag 0x20
  io.m_disk[u"/g/b/moss.mdl"] = File(flagged, u"/g/a/blade.tex");
  log.Take();
  const Result r = Query({u"/g/a/grass.mdl", u"/g/a/fern.mdl", u"/g/b/reed.mdl", u"/g/b/moss.mdl"});
  // Each folder's texture is looked for once, an absolute path as given.
  EXPECT_EQ(log.Take(), (std::vector<std::string>{"Texture '/g/a/blade.tex' file not found",
                                                 "Texture '/g/b/blade.tex' file not found",
                                                 "Texture '/g/a/blade.tex' file not found"}));
  for (HGrGeoset g : r.geosets)
    EXPECT_NE(g, nullptr);
  // Same folder and name: shared; another folder: its own; an absolute
  // path takes its own folder.
  EXPECT_EQ(r.textureCount, 3u);
  EXPECT_EQ(r.indices, (std::vector<u32>{0, 0, 1, 2}));
  EXPECT_EQ(r.textures[3], nullptr);
  EXPECT_EQ(r.flags, (std::vector<u32>{0, MODEL_CLUSTER_FLAG_SWAY, 0,
                                       MODEL_CLUSTER_FLAG_GEOMETRY_20}));
}

TEST_F(ModelClusterTest, MissingAndRefusedFilesLeaveHoles) {
  MdlGeometryOut twoGeosets = ClusterGeometry();
  twoGeosets.geosets.push_back(MdlTestTriangle());
  MdlGeometryOut culled = ClusterGeometry();
  culled.layered[0].flags = 0;
  MdlGeometryOut twoStages = ClusterGeometry();
  twoStages.layered[0].stages[0].flags = 0xFFFF;
  io.m_disk[u"/g/two.mdl"] = File(twoGeosets, u"t.tex");
  io.m_disk[u"/g/culled.mdl"] = File(culled, u"t.tex");
  io.m_disk[u"/g/flags.mdl"] = File(twoStages, u"t.tex");
  // Texture set 4 without sets 0 to 3: the graphics core would size its
  // vertices by five sets where the file holds one.
  io.m_disk[u"/g/sparse.mdl"] = File(ClusterGeometry(0x100), u"t.tex");
  log.Take();
  const Result r = Query({u"/g/two.mdl", u"/g/none.mdl", u"/g/culled.mdl", u"/g/flags.mdl",
                          u"/g/sparse.mdl"});
  const std::vector<std::string> lines = log.Take();
  EXPECT_TRUE(MdlHasLine(lines, "Model: GetClusterInfo failed on '/g/two.mdl' (undefined)"));
  EXPECT_TRUE(MdlHasLine(lines, "Model: GetClusterInfo failed on '/g/flags.mdl' (undefined)"));
  EXPECT_TRUE(MdlHasLine(lines, "Model: load failed on '/g/sparse.mdl' (14)"));
  // Culling left on: warned, accepted.
  EXPECT_TRUE(MdlHasLine(lines, "ClusterModel '/g/culled.mdl' doesn't use GR_MATERIAL_DISABLE_CULLING"));
  EXPECT_EQ(r.geosets[0], nullptr);
  EXPECT_EQ(r.geosets[1], nullptr);
  EXPECT_NE(r.geosets[2], nullptr);
  EXPECT_EQ(r.geosets[3], nullptr);
  EXPECT_EQ(r.geosets[4], nullptr);
  EXPECT_EQ(r.textureCount, 1u);
  EXPECT_EQ(r.indices, (std::vector<u32>{0, 0, 0, 0, 0}));

  const Result none = Query({u"/g/x.mdl", u"/g/y.mdl"});
  EXPECT_EQ(none.textureCount, 0u);
  EXPECT_EQ(none.textures, (std::vector<HGrTexture>{nullptr, nullptr}));
}

}  // namespace
