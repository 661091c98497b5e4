// A test fixture for model instances: the graphics core over the recording
// back end with an in-memory archive and disk, a simulated clock, the model
// view at (0, -100, 0), and small files written by the model writers.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/rtl/propctx.h"
#include "base/rtl/time.h"
#include "engine/gr/grtest_util.h"
#include "engine/gr/grtrans.h"
#include "engine/model/mdlapi.h"
#include "engine/model/mdlcache.h"
#include "engine/model/mdlseq.h"
#include "engine/model/mdltest_util.h"
#include "engine/model/mdlview.h"
#include "tools/model/mdlwrite.h"

// A geoset of triangles given as corner positions (three per triangle), all
// in vertex group 0 placed by world transform 0. With normals each vertex
// carries (0, 0, -1).
inline MdlGeosetOut MdlTestTriangles(const std::vector<Coord3f>& corners, bool normals = false,
                                     u16 material = 0) {
  MdlGeosetOut s;
  s.fvf = normals ? 0x7 : 0x3;  // position, group index (and normal)
  s.material = material;
  MdlBytes v;
  for (const Coord3f& c : corners) {
    v.F32(c.x), v.F32(c.y), v.F32(c.z);
    v.U32(0);
    if (normals)
      v.F32(0), v.F32(0), v.F32(-1);
    s.indices[0].push_back(u16(s.vertexCount++));
  }
  s.vertices = v.data;
  s.groupMatrixCounts.push_back(1);
  s.matrixIndices.push_back(0);
  return s;
}

// One layered material of one stage on texture "skin.blp".
inline MdlGeometryOut MdlTestGeometry(std::vector<MdlGeosetOut> geosets) {
  MdlGeometryOut g;
  g.layered.resize(1);
  g.layered[0].stages.resize(1);
  g.geosets = std::move(geosets);
  return g;
}

// One still bone and one sequence (id 1, one second).
inline MdlSkeletonOut MdlTestSkeleton() {
  MdlSkeletonOut s;
  s.extents = {{0, 36, 72, 0}};
  s.bones.resize(1);
  s.stackDepth = 1;
  MdlSequenceOut q;
  q.id = 1;
  q.end = 100000;
  s.sequences.push_back(q);
  return s;
}

// The model file, its one texture `texture`; `more` chunks follow the three
// it always has.
inline std::vector<u8> MdlTestFile(const MdlGeometryOut& g, const MdlSkeletonOut& s,
                                   const std::vector<MdlChunk>& more = {},
                                   const char16_t* texture = u"skin.blp") {
  std::vector<MdlChunk> chunks = {{MDL_CHUNK_GEOMETRY, MdlWriteGeometry(g)},
                                  {MDL_CHUNK_SKELETON, MdlWriteSkeleton(s)},
                                  MdlStringTableChunk(MDL_CHUNK_TEXTURE_PATHS, {texture})};
  chunks.insert(chunks.end(), more.begin(), more.end());
  return MdlWriteContainer(2, chunks);
}

class ModelFixture : public GrArchiveTest {
 protected:
  void SetUp() override {
    GrArchiveTest::SetUp();
    context = PropContextCreate(PROP_FLAG_INTERACTIVE);
    PropContextSet(context);
    const u64 fileTime = TimeGetFileTime();
    const u32 ms = TimeGetMs();
    TimeUseSimulated();
    TimeSetSimulated(fileTime, ms);
    for (u32 slot = 0; slot < GR_TRANSFORMS; ++slot) GrTransformLoadIdentity(slot);
    ModelSetView(0, -100, 0, 0, 1, 0);
  }
  void TearDown() override {
    for (auto it = models.rbegin(); it != models.rend(); ++it) HandleClose(*it);
    ModelDestroyAll();
    EXPECT_EQ(ModelCachedCount(), 0u);
    EXPECT_EQ(ModelLiveInstances(), 0u);
    TimeUseReal();
    PropContextSet(nullptr);
    PropContextDestroy(context);
    GrArchiveTest::TearDown();
  }
  std::u16string Put(const std::u16string& path, const std::vector<u8>& bytes) {
    io.m_disk[path] = bytes;
    return path;
  }
  // A model file's bloated stream in the archive; answers the file-id name.
  std::u16string StoreBloated(u32 fileId, const std::vector<u8>& bytes) {
    char16_t name[FILE_ID_MAX_PATH];
    FileIdStreamToName(fileId, 2, name);
    HFile file = FileOpen(name, FILE_OPEN_WRITE, nullptr);
    EXPECT_NE(file, nullptr);
    FileWrite(file, bytes.data(), u32(bytes.size()));
    HandleClose(file);
    io.RunAll();
    FileIdToName(fileId, name);
    return name;
  }
  HModel Keep(HModel m) {
    EXPECT_NE(m, nullptr);
    models.push_back(m);
    return m;
  }
  HModel Create(const std::u16string& name, u32 flags = 0) {
    return Keep(ModelCreateEx(name.c_str(), {0, 0, 0}, flags, nullptr));
  }
  std::vector<HModel> models;
  MdlLogCapture log;
  PropContext* context = nullptr;
};
