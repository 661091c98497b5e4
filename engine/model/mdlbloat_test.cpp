#include "engine/model/mdlbloat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "base/rtl/bytes.h"
#include "base/services/riff.h"
#include "engine/gr/grtest_util.h"
#include "engine/model/mdlcache.h"
#include "engine/model/mdlcloth.h"
#include "engine/model/mdldecomp.h"
#include "engine/model/mdlfvf.h"
#include "engine/model/mdlload.h"
#include "engine/model/mdltest_util.h"
#include "engine/services/meshreduce/meshreduce.h"
#include "tools/model/mdlwrite.h"
#include "tools/testing/qvtest.h"

namespace {

using Bytes = std::vector<u8>;

// An n x n grid of unit squares with bumps, so that edge collapses differ in
// cost, except for a flat flatSide x flatSide corner; one texture set, one
// vertex group on transform 0.
MdlStrippedGeosetOut Grid(u32 n, float bump, u32 flatSide = 0) {
  MdlStrippedGeosetOut g;
  g.texSetCount = 1;
  auto at = [&](u32 x, u32 y) { return u16(y * (n + 1) + x); };
  for (u32 y = 0; y <= n; ++y)
    for (u32 x = 0; x <= n; ++x) {
      const bool flat = x < flatSide && y < flatSide;
      const float z = flat ? 0 : bump * float((x * 7 + y * 13) % 5);
      g.positions.insert(g.positions.end(), {float(x), float(y), z});
      g.normals.insert(g.normals.end(), {0, 0, -1});
      g.uv.insert(g.uv.end(), {float(x) / n, float(y) / n});
    }
  for (u32 y = 0; y < n; ++y)
    for (u32 x = 0; x < n; ++x)
      g.indices.insert(g.indices.end(), {at(x, y), at(x + 1, y), at(x, y + 1), at(x, y + 1),
                                         at(x + 1, y), at(x + 1, y + 1)});
  g.groupVertexCounts = {u16((n + 1) * (n + 1))};
  g.groupTransformCounts = {1};
  g.transformIndices = {0};
  return g;
}

MdlLayeredMtlOut OneStageMaterial() {
  MdlLayeredMtlOut m;
  m.stages.resize(1);
  return m;
}

MdlStrippedSkeletonOut StillSkeleton(std::vector<u32> sequenceIds) {
  MdlStrippedSkeletonOut s;
  s.extents = {{0, 36, 72, 0}};
  s.bones.resize(1);
  for (u32 id : sequenceIds) {
    MdlStrippedSequenceOut q;
    q.id = id;
    q.end = 1000;
    s.sequences.push_back(q);
  }
  return s;
}

MdlChunk Chunk(u32 id, const MdlBytes& bytes) { return {id, bytes}; }
MdlChunk Words(u32 id, std::vector<u32> words) {
  MdlBytes b;
  for (u32 w : words) b.U32(w);
  return {id, b};
}

class MdlBloatTest : public GrArchiveTest {
 protected:
  void TearDown() override {
    ModelFileDestroyIdle();
    GrArchiveTest::TearDown();
  }
  // Bloats a stripped container image as the download layer would.
  bool Bloat(u32 fileId, const Bytes& image, u32* slot = nullptr) {
    bool ok = ModelBloatFile(fileId, u32(image.size()), image.data(), slot);
    io.RunAll();
    return ok;
  }
  void StoreStream(u32 fileId, u8 stream, const Bytes& bytes) {
    char16_t name[FILE_ID_MAX_PATH];
    FileIdStreamToName(fileId, stream, name);
    HFile file = FileOpen(name, FILE_OPEN_WRITE, nullptr);
    ASSERT_NE(file, nullptr);
    FileWrite(file, bytes.data(), u32(bytes.size()));
    HandleClose(file);
    io.RunAll();
  }
  bool Exists(u32 fileId, u8 stream) { return FileIdExists(nullptr, fileId, stream); }
  Bytes Stream(u32 fileId, u8 stream) {
    if (!Exists(fileId, stream))
      return {};
    char16_t name[FILE_ID_MAX_PATH];
    FileIdStreamToName(fileId, stream, name);
    HFile file = FileOpen(name, FILE_OPEN_READ, nullptr);
    u32 bytes = 0;
    const u8* data = static_cast<const u8*>(FileLockData(file, &bytes));
    Bytes out(data, data + bytes);
    FileUnlockData(file, data);
    HandleClose(file);
    return out;
  }
  // A chunk of a stored container; empty when absent.
  Bytes ChunkOf(u32 fileId, u8 stream, u32 id) {
    const Bytes image = Stream(fileId, stream);
    if (image.empty())
      return {};
    HRiff riff = RiffOpen(0, u32(image.size()), image.data());
    u32 bytes = 0;
    const u8* chunk = static_cast<const u8*>(RiffLockChunk(riff, id, &bytes));
    Bytes out;
    if (chunk) {
      out.assign(chunk, chunk + bytes);
      RiffUnlockChunk(riff, id);
    }
    HandleClose(riff);
    return out;
  }
  static Bytes WordBytes(std::vector<u32> words) {
    Bytes b;
    for (u32 w : words)
      for (int i = 0; i < 4; ++i) b.push_back(u8(w >> (8 * i)));
    return b;
  }
  MdlLogCapture log;
};

constexpr u32 kModel = 0x1234;

// ---- The whole step ----------------------------------------------------------------

TEST_F(MdlBloatTest, StrippedModelIsBloatedWhenLoadedAndLoads) {
  MdlStrippedGeometryOut geometry;
  geometry.classFlags = 0x1000;
  geometry.layered = {OneStageMaterial()};
  geometry.geosets = {Grid(3, 0)};
  MdlStrippedSkeletonOut skeleton = StillSkeleton({7, 9});
  skeleton.classFlags = 0x55;
  StoreStream(kModel, 0,
              MdlWriteContainer(2, {Chunk(3000, MdlWriteStrippedGeometry(geometry)),
                                    Chunk(3001, MdlWriteStrippedSkeleton(skeleton)),
                                    Chunk(3003, MdlWriteStrippedStrings({u"skin.tex"}))}));
  EXPECT_FALSE(Exists(kModel, 2));

  char16_t name[3];
  FileIdToName(kModel, name);
  ModelGeometryRecord* geom = nullptr;
  ModelSkeletonRecord* skel = nullptr;
  ModelFileLoad(name, &geom, &skel);
  io.RunAll();
  ASSERT_TRUE(geom && skel);
  EXPECT_TRUE(Exists(kModel, 2));
  EXPECT_TRUE(Exists(kModel, 11));
  ASSERT_EQ(geom->data.geosets.Count(), 1u);
  const MdlGeosetHdr& g = geom->data.geosets[0];
  EXPECT_EQ(g.vertexCount, 16u);
  EXPECT_EQ(g.indexCount[0], 54u);
  EXPECT_EQ(g.modelFvf, MDL_FVF_POSITION | MDL_FVF_NORMAL | MDL_FVF_TEXCOORD0);
  EXPECT_EQ(geom->data.classFlags, 0x1000u);
  EXPECT_EQ(geom->data.texturePaths, MdlStringTable{u"skin.tex"});
  ASSERT_EQ(skel->data.sequences.Count(), 2u);
  EXPECT_EQ(skel->data.sequences[0].id, 7u);
  EXPECT_EQ(skel->data.sequences[1].id, 9u);
  EXPECT_EQ(skel->data.classFlags, 0x55u);
  EXPECT_FALSE(MdlHasLine(log.Take(), "failed"));

  // The collision container is there for the map code.
  u32 error = 0;
  HFile collision = ModelLoadCollision(name, &error);
  ASSERT_NE(collision, nullptr);
  u32 bytes = 0;
  const u8* image = static_cast<const u8*>(FileLockData(collision, &bytes));
  MdlCollisionInfo info;
  EXPECT_TRUE(MdlParseCollisionInfo(name, image, bytes, &info));
  FileUnlockData(collision, image);
  HandleClose(collision);
  EXPECT_EQ(info.geometryClassFlags, 0x1000u);
  EXPECT_EQ(info.skeletonClassFlags, 0x55u);
  EXPECT_EQ(info.cylinders.size(), 1u);
}

TEST_F(MdlBloatTest, CollisionOfAModelWithoutStrippedFileIsReported) {
  char16_t name[3];
  FileIdToName(0x777, name);
  u32 error = 0;
  EXPECT_EQ(ModelLoadCollision(name, &error), nullptr);
  const auto lines = log.Take();
  EXPECT_TRUE(MdlHasLine(lines, "Model: cannot rebloat '0x000777' (no stripped file)"));
  EXPECT_TRUE(MdlHasLine(lines, "Model: collision data for model file '0x000777' could not be opened"));
}

TEST_F(MdlBloatTest, TwoBloatsGiveIdenticalBytes) {
  MdlStrippedGeometryOut geometry;
  geometry.layered = {OneStageMaterial()};
  geometry.geosets = {Grid(8, 0.25f), Grid(4, 0.5f)};
  geometry.geosets[1].locked = {0, 3};
  geometry.lod1Threshold = 0.05f;
  geometry.lod2Threshold = 5.0f;
  MdlStrippedSkeletonOut skeleton = StillSkeleton({3, 5});
  skeleton.events = {{10, 1}, {20, 2}};
  skeleton.sequences[1].firstEvent = 0;
  skeleton.sequences[1].endEvent = 2;
  skeleton.sounds = {{40, 5, 0, 1}, {10, 3, 0, 0}};
  const Bytes image =
      MdlWriteContainer(2, {Chunk(3000, MdlWriteStrippedGeometry(geometry)),
                            Chunk(3001, MdlWriteStrippedSkeleton(skeleton)),
                            Chunk(3002, MdlWriteCollisionRecords({{1, 2, 3, 4}})),
                            Chunk(3004, MdlWriteStrippedStrings({u"a.snd", u"b.snd"}))});
  ASSERT_TRUE(Bloat(kModel, image));
  const Bytes main = Stream(kModel, 2), collision = Stream(kModel, 11);
  ASSERT_FALSE(main.empty());
  ASSERT_FALSE(collision.empty());
  ASSERT_TRUE(Bloat(kModel, image));
  EXPECT_EQ(Stream(kModel, 2), main);
  EXPECT_EQ(Stream(kModel, 11), collision);
}

TEST_F(MdlBloatTest, OnlyModelContainersAreBloated) {
  const Bytes notAModel = MdlWriteContainer(3, {Chunk(3000, MdlWriteStrippedGeometry({Grid(1, 0)}, 0, 0))});
  EXPECT_TRUE(Bloat(kModel, notAModel));
  EXPECT_FALSE(Exists(kModel, 2));
  EXPECT_FALSE(Exists(kModel, 11));
}

TEST_F(MdlBloatTest, ModelWithoutSkeletonStillGetsItsClassFlags) {
  MdlStrippedGeometryOut geometry;
  geometry.classFlags = 0x8000;
  geometry.geosets = {Grid(1, 0)};
  ASSERT_TRUE(Bloat(kModel, MdlWriteContainer(2, {Chunk(3000, MdlWriteStrippedGeometry(geometry))})));
  EXPECT_EQ(ChunkOf(kModel, 11, 4012), WordBytes({1, 0x8000, 0}));
  EXPECT_TRUE(ChunkOf(kModel, 11, 4007).empty());
  EXPECT_TRUE(ChunkOf(kModel, 2, 4008).empty());
  EXPECT_TRUE(ChunkOf(kModel, 2, 4001).empty());
  EXPECT_FALSE(ChunkOf(kModel, 2, 4000).empty());
}

// Chunks other than the geometry and skeleton are checked and copied one by
// one; a bad one is reported and left out while the others are written.
TEST_F(MdlBloatTest, SmallChunksAreCheckedAndCopied) {
  struct Case {
    const char* what;
    MdlChunk source;
    u8 stream;
    u32 outId;
    Bytes expected;  // empty: absent
    bool ok;
  };
  MdlBytes trailing = MdlWriteCollisionRecords({{1, 2, 3, 4}});
  trailing.U32(99);  // bytes after the records are dropped
  MdlBytes shortPlanes = MdlWriteCollisionPlanes({{1, {{0, 0, 1, 5}}}});
  shortPlanes.data.resize(shortPlanes.data.size() - 4);
  const Case cases[] = {
      {"3006 keeps its version word", Words(3006, {1, 7}), 2, 4009, WordBytes({1, 7}), true},
      {"3003 loses it", Words(3003, {1, 7}), 2, 4005, WordBytes({7}), true},
      {"3004", Words(3004, {1, 8}), 2, 4006, WordBytes({8}), true},
      {"3008", Words(3008, {1, 9}), 2, 4013, WordBytes({9}), true},
      {"3009", Words(3009, {1, 10}), 2, 4014, WordBytes({10}), true},
      {"3003 of another version", Words(3003, {2, 7}), 2, 4005, {}, false},
      {"3006 too short", {3006, MdlBytes{{1, 0}}}, 2, 4009, {}, false},
      {"3002 copied", Chunk(3002, MdlWriteCollisionRecords({{1, 2, 3, 4}})), 11, 4004,
       WordBytes({2, 1, 1, 2, 3, 4}), true},
      {"3002 with trailing bytes", Chunk(3002, trailing), 11, 4004, WordBytes({2, 1, 1, 2, 3, 4}),
       true},
      {"3002 of 6 bytes is absent", {3002, MdlBytes{{2, 0, 0, 0, 0, 0}}}, 11, 4004, {}, true},
      {"3002 of another version", Words(3002, {3, 0}), 11, 4004, {}, false},
      {"3002 records that do not fit", Words(3002, {2, 2, 1, 2, 3, 4}), 11, 4004, {}, false},
      {"3002 without records", Words(3002, {2, 0}), 11, 4004, WordBytes({2, 0}), true},
      {"3007 of 4 bytes is absent", Words(3007, {1}), 11, 4011, {}, true},
      {"3007 copied", Chunk(3007, MdlWriteCollisionPlanes({{1, {{0, 0, 1, 5}}}})), 11, 4011,
       Chunk(3007, MdlWriteCollisionPlanes({{1, {{0, 0, 1, 5}}}})).bytes.data, true},
      {"3007 without records", Words(3007, {1, 0}), 11, 4011, {}, false},
      {"3007 of another version", Words(3007, {2, 1, 0, 0}), 11, 4011, {}, false},
      {"3007 records that do not fit", Chunk(3007, shortPlanes), 11, 4011, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    log.Take();
    const Bytes image =
        MdlWriteContainer(2, {Chunk(3000, MdlWriteStrippedGeometry({Grid(1, 0)}, 0, 0)), c.source});
    EXPECT_EQ(Bloat(kModel, image), c.ok);
    EXPECT_EQ(ChunkOf(kModel, c.stream, c.outId), c.expected);
    EXPECT_FALSE(ChunkOf(kModel, 2, 4000).empty());
    EXPECT_FALSE(ChunkOf(kModel, 11, 4012).empty());
    const auto lines = log.Take();
    const std::string report = "Model Decomp failed on '0x001234' chunk " +
                               std::to_string(c.source.id) + " size " +
                               std::to_string(c.source.bytes.Size()) + " flags 0";
    EXPECT_EQ(MdlHasLine(lines, report), !c.ok);
    EXPECT_EQ(MdlHasLine(lines, "checksum "), !c.ok);
  }
}

TEST_F(MdlBloatTest, MalformedGeometryIsReportedWithItsClassFlags) {
  MdlStrippedGeometryOut geometry;
  geometry.classFlags = 0x10000;
  geometry.geosets = {Grid(1, 0)};
  MdlBytes chunk = MdlWriteStrippedGeometry(geometry);
  chunk.U8(0);  // one byte after the last section
  const Bytes image = MdlWriteContainer(2, {Chunk(3000, chunk), Words(3003, {1, 7})});
  EXPECT_FALSE(Bloat(kModel, image));
  const u32 checksum = IMdlDecompChecksum(chunk.data.data(), chunk.Size());
  const auto lines = log.Take();
  EXPECT_TRUE(MdlHasLine(lines, "Model Decomp failed on '0x001234' chunk 3000 size " +
                                 std::to_string(chunk.Size()) + " flags 10000"));
  char hex[16];
  std::snprintf(hex, sizeof hex, "%x", checksum);
  EXPECT_TRUE(MdlHasLine(lines, std::string("checksum ") + hex));
  EXPECT_TRUE(ChunkOf(kModel, 2, 4000).empty());
  EXPECT_EQ(ChunkOf(kModel, 2, 4005), WordBytes({7}));
  EXPECT_EQ(ChunkOf(kModel, 11, 4012), WordBytes({1, 0x10000, 0}));
}

// ---- Geometry --------------------------------------------------------------------

// Parses the bloated geometry of kModel.
struct Parsed {
  MdlGeometry geom = MdlGeometry();
  u32 code = 0;
};
Parsed ParseGeometry(const Bytes& chunk) {
  Parsed p;
  p.code = MdlParseGeometry(chunk.data(), u32(chunk.size()), &p.geom);
  return p;
}

TEST_F(MdlBloatTest, GeosetVerticesAreInterleavedWithTheirGroups) {
  MdlStrippedGeosetOut g;
  g.texSetCount = 1;
  g.positions = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 2};
  g.normals = {0, 0, 1, 1, 0, 0, 0, 0, -1, 0, 1, 0};
  g.uv = {0, 0, 1.5f, 0, 0, -2, 1, 1};
  g.indices = {0, 1, 2, 2, 1, 3};
  g.groupVertexCounts = {3, 1};
  g.groupTransformCounts = {1, 2};
  g.transformIndices = {4, 5, 6};
  g.locked = {3};
  g.flags = 0x20;  // hidden at the least detail level
  g.material = 2;
  struct Case {
    const char* what;
    u32 extraFlags;
    std::vector<u16> groups;
    u32 fvf;
  };
  const Case cases[] = {
      {"two groups", 0, {3, 1}, MDL_FVF_POSITION | MDL_FVF_GROUP | MDL_FVF_NORMAL | MDL_FVF_TEXCOORD0},
      {"one group", 0, {4}, MDL_FVF_POSITION | MDL_FVF_NORMAL | MDL_FVF_TEXCOORD0},
      {"one group, forced", 0x01, {4},
       MDL_FVF_POSITION | MDL_FVF_GROUP | MDL_FVF_NORMAL | MDL_FVF_TEXCOORD0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MdlStrippedGeometryOut geometry;
    geometry.extraFlags = c.extraFlags;
    geometry.geosets = {g};
    geometry.geosets[0].groupVertexCounts = c.groups;
    geometry.geosets[0].groupTransformCounts.resize(c.groups.size());
    ASSERT_TRUE(Bloat(kModel, MdlWriteContainer(2, {Chunk(3000, MdlWriteStrippedGeometry(geometry))})));
    Parsed p = ParseGeometry(ChunkOf(kModel, 2, 4000));
    ASSERT_EQ(p.code, 0u);
    ASSERT_EQ(p.geom.geosets.Count(), 1u);
    const MdlGeosetHdr& h = p.geom.geosets[0];
    EXPECT_EQ(h.materialIndex, 2u);
    EXPECT_EQ(h.flags, 1u);
    EXPECT_EQ(h.modelFvf, c.fvf);
    EXPECT_EQ(h.groupCount, c.groups.size());
    EXPECT_EQ(h.matrixCount, 3u);
    EXPECT_EQ(ByteGet32(h.matrixIndices + 8), 6u);
    ASSERT_EQ(h.seamCount, 1u);
    EXPECT_EQ(ByteGet16(h.seams), 3u);
    const bool grouped = (c.fvf & MDL_FVF_GROUP) != 0;
    for (u32 v = 0; v < 4; ++v) {
      const u8* vertex = h.vertices + h.stride * v;
      float f[3];
      std::memcpy(f, vertex, 12);
      EXPECT_EQ(f[0], g.positions[3 * v]);
      EXPECT_EQ(f[2], g.positions[3 * v + 2]);
      const u32 normalAt = grouped ? 16 : 12;
      if (grouped) {
        u32 group;
        std::memcpy(&group, vertex + 12, 4);
        EXPECT_EQ(group, c.groups.size() == 2 && v == 3 ? 1u : 0u);
      }
      std::memcpy(f, vertex + normalAt, 12);
      EXPECT_NEAR(f[0], g.normals[3 * v], 1e-4);
      EXPECT_NEAR(f[2], g.normals[3 * v + 2], 1e-4);
      std::memcpy(f, vertex + normalAt + 12, 8);
      EXPECT_NEAR(f[0], g.uv[2 * v], 1e-4);
      EXPECT_NEAR(f[1], g.uv[2 * v + 1], 1e-4);
    }
  }
}

TEST_F(MdlBloatTest, GeosetsWithoutLevelsStoreOnlyTheFullList) {
  struct Case {
    const char* what;
    float lod1, lod2;
    u32 flags;
  };
  const Case cases[] = {
      {"both thresholds 0", 0, 0, 0},
      {"both levels switched off", 50, 50, 0x02 | 0x04},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MdlStrippedGeosetOut grid = Grid(6, 0);
    grid.flags = c.flags;
    ASSERT_TRUE(Bloat(kModel, MdlWriteContainer(2, {Chunk(3000, MdlWriteStrippedGeometry({grid}, c.lod1, c.lod2))})));
    const Bytes chunk = ChunkOf(kModel, 2, 4000);
    Parsed p = ParseGeometry(chunk);
    ASSERT_EQ(p.code, 0u);
    const MdlGeosetHdr& h = p.geom.geosets[0];
    EXPECT_EQ(h.indexCount[1], h.indexCount[0]);
    EXPECT_EQ(h.indexCount[2], h.indexCount[0]);
    // Header, geoset head, one list, vertices, one group word, one index word.
    EXPECT_EQ(chunk.size(), 84u + 36 + 2 * h.indexCount[0] + h.stride * h.vertexCount + 8);
  }
}

// A reduced list is kept only when it drops at least a tenth of the indices;
// the second level is reduced from the full list, not from the first.
TEST_F(MdlBloatTest, ReducedListsMustBeWorthKeeping) {
  const MdlStrippedGeosetOut grid = Grid(8, 2.0f, 3);
  ASSERT_TRUE(Bloat(kModel, MdlWriteContainer(2, {Chunk(3000, MdlWriteStrippedGeometry({grid}, 0, 0))})));
  const Bytes plain = ChunkOf(kModel, 2, 4000);
  Parsed p = ParseGeometry(plain);
  ASSERT_EQ(p.code, 0u);
  const MdlGeosetHdr& h = p.geom.geosets[0];
  const u32 full = h.indexCount[0];
  std::vector<u16> indices(full);
  std::memcpy(indices.data(), h.indices[0], 2 * full);
  auto reduce = [&](float threshold) {
    MeshReduceAdjacency adjacency;
    MeshReduceBuildAdjacency(h.stride, h.vertexCount, h.vertices, full, indices.data(), 0.1f,
                             &adjacency);
    std::vector<u16> out;
    MeshReduceModelLod(h.grFvf, h.vertexCount, h.vertices, full, indices.data(), 0, nullptr,
                       adjacency, threshold, 100, 100, &out);
    return out;
  };
  // A threshold that drops a little, and one that drops a lot.
  float small = 0, large = 0;
  std::vector<u16> largeList;
  for (float t = 1e-6f; t < 1e6f && (!small || !large); t *= 1.2f) {
    const std::vector<u16> out = reduce(t);
    if (!small && out.size() < full && out.size() >= 0.9f * full)
      small = t;
    if (!large && out.size() < 0.9f * full) {
      large = t;
      largeList = out;
    }
  }
  ASSERT_NE(small, 0.0f);
  ASSERT_NE(large, 0.0f);

  struct Case {
    const char* what;
    float lod1, lod2;
    u32 count1, count2;
  };
  const u32 reduced = u32(largeList.size());
  const Case cases[] = {
      {"first level not worth it, second kept", small, large, full, reduced},
      {"first level kept, second not worth it", large, small, reduced, reduced},
      {"both kept", large, large, reduced, reduced},
      {"first level only", large, 0, reduced, reduced},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(Bloat(kModel, MdlWriteContainer(2, {Chunk(3000, MdlWriteStrippedGeometry({grid}, c.lod1, c.lod2))})));
    Parsed q = ParseGeometry(ChunkOf(kModel, 2, 4000));
    ASSERT_EQ(q.code, 0u);
    const MdlGeosetHdr& r = q.geom.geosets[0];
    EXPECT_EQ(r.indexCount[0], full);
    EXPECT_EQ(r.indexCount[1], c.count1);
    EXPECT_EQ(r.indexCount[2], c.count2);
    const u32 stored = c.count2 != c.count1 ? 2 : c.count1 != full ? 1 : 0;
    if (stored) {
      std::vector<u16> list(reduced);
      std::memcpy(list.data(), r.indices[stored], 2 * reduced);
      EXPECT_EQ(list, largeList);
    }
    EXPECT_EQ(std::memcmp(r.vertices, h.vertices, h.stride * h.vertexCount), 0);
  }
}

TEST_F(MdlBloatTest, SectionsMoveTheirCountsIntoTheHeader) {
  MdlStrippedGeometryOut geometry;
  geometry.lightCount = 2;
  geometry.layered = {OneStageMaterial(), OneStageMaterial()};
  geometry.geosets = {Grid(1, 0)};
  geometry.collision = {{{0, 1, 2}, {0, 0, 0, 1, 0, 0, 0, 1, 0}}};
  // Layers the loader steps over; the sections after them still parse.
  geometry.leadLayers = {{7, {{0, 1, 2}, {0, 0, 0, 1, 0, 0, 0, 1, 0}}},
                         {9, {{0, 1, 2, 2, 1, 3}, {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0}}}};
  geometry.streakCount = 1;
  geometry.streakEmitterCount = 3;
  geometry.visGroups = {{0, 0}, {0, 0, 2, 0}};
  geometry.cloudCount = 1;
  geometry.cloudEmitterCount = 2;
  geometry.cloudObstacleCount = 1;
  MdlStrippedClothOut cloth;
  cloth.material = 1;
  cloth.flags = 0x02;  // level 0 only
  cloth.lockCount = 2;
  cloth.groupTransformCounts = {1};
  cloth.transformIds = {0};
  cloth.groupWords = {0, 0};
  cloth.vertices = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
  cloth.indices = {0, 1, 2, 2, 1, 3};
  geometry.cloth = MdlWriteStrippedClothSection({cloth});
  ASSERT_TRUE(Bloat(kModel, MdlWriteContainer(2, {Chunk(3000, MdlWriteStrippedGeometry(geometry))})));
  const Bytes chunk = ChunkOf(kModel, 2, 4000);
  Parsed p = ParseGeometry(chunk);
  ASSERT_EQ(p.code, 0u);
  EXPECT_EQ(p.geom.lightCount, 2u);
  EXPECT_EQ(p.geom.layeredMtlCount, 2u);
  EXPECT_EQ(p.geom.clothCount, 1u);
  EXPECT_EQ(p.geom.collisionCount, 1u);
  EXPECT_EQ(ByteGet16(chunk.data() + 78), 2u);
  EXPECT_EQ(p.geom.streakCount, 1u);
  EXPECT_EQ(p.geom.streakEmitterCount, 3u);
  EXPECT_EQ(p.geom.visGroupCount, 2u);
  EXPECT_EQ(p.geom.cloudCount, 1u);
  EXPECT_EQ(p.geom.emitterCount, 2u);
  EXPECT_EQ(p.geom.obstacleCount, 1u);
  EXPECT_EQ(ByteGet32(chunk.data() + 52), 88u + 160 + 24);
  // The cloth head counts the decoded bytes that follow it.
  Bytes decoded;
  const MdlBytes section = MdlWriteStrippedClothSection({cloth});
  ASSERT_TRUE(IMdlDecompCloth(section.data.data(), section.data.data() + section.Size(), &decoded));
  const u32 clothAt = 84 + 2 * 28 + 2 * 8 + 2 * 9;
  EXPECT_EQ(ByteGet32(chunk.data() + clothAt), decoded.size());
  EXPECT_EQ(Bytes(chunk.begin() + clothAt + 8, chunk.begin() + clothAt + 8 + decoded.size()), decoded);
}

// ---- Pictures of type-5 models --------------------------------------------------------

TEST_F(MdlBloatTest, PicturesOfAType5ModelAreWrittenApart) {
  MdlBytes picture, second;
  picture.U32(0xABCDEF01);
  second.U32(0x12345678);
  second.U8(9);
  const Bytes image = MdlWriteContainer(
      5, {Chunk(3000, MdlWriteStrippedGeometry({Grid(1, 0)}, 0, 0)), Chunk(4003, picture), Chunk(4010, second)});

  // Without a slot: everything at once.
  ASSERT_TRUE(Bloat(kModel, image));
  EXPECT_EQ(Stream(kModel, 1), picture.data);
  EXPECT_EQ(Stream(kModel, 12), second.data);
  EXPECT_EQ(RiffGetType(u32(Stream(kModel, 2).size()), Stream(kModel, 2).data()), 5u);

  // With a slot: the pictures come with the second call.
  const u32 other = kModel + 1;
  u32 slot = 0;
  ASSERT_TRUE(Bloat(other, image, &slot));
  EXPECT_NE(slot, 0u);
  EXPECT_TRUE(Exists(other, 2));
  EXPECT_TRUE(Exists(other, 11));
  EXPECT_FALSE(Exists(other, 1));
  EXPECT_FALSE(Exists(other, 12));
  ASSERT_TRUE(Bloat(other, image, &slot));
  EXPECT_EQ(slot, 0u);
  EXPECT_EQ(Stream(other, 1), picture.data);
  EXPECT_EQ(Stream(other, 12), second.data);

  // A type-2 model with a slot finishes in one call.
  const u32 plain = kModel + 2;
  slot = 0;
  ASSERT_TRUE(Bloat(plain, MdlWriteContainer(2, {Chunk(4003, picture)}), &slot));
  EXPECT_EQ(slot, 0u);
  EXPECT_FALSE(Exists(plain, 1));

  // From the stored stripped file.
  const u32 stored = kModel + 3;
  StoreStream(stored, 0, image);
  EXPECT_TRUE(IMdlDecompUnpackUiImpostor(stored));
  io.RunAll();
  EXPECT_EQ(Stream(stored, 1), picture.data);
  StoreStream(stored + 1, 0, MdlWriteContainer(5, {Chunk(4010, second)}));
  EXPECT_FALSE(IMdlDecompUnpackUiImpostor(stored + 1));
  EXPECT_FALSE(IMdlDecompUnpackUiImpostor(stored + 2));
}

// A picture stream the archive refuses (a full or failing disk) is a
// failed bloat, reported to the caller and logged, not a success.
TEST_F(MdlBloatTest, PicturesTheArchiveRefusesFailTheBloat) {
  MdlBytes picture, second;
  picture.U32(0xABCDEF01);
  second.U32(0x12345678);
  const Bytes image = MdlWriteContainer(
      5, {Chunk(3000, MdlWriteStrippedGeometry({Grid(1, 0)}, 0, 0)), Chunk(4003, picture),
          Chunk(4010, second)});
  u32 slot = 0;
  ASSERT_TRUE(Bloat(kModel, image, &slot));
  ASSERT_NE(slot, 0u);
  // A write fails: the archive refuses writes until a flush completes again.
  io.m_fail = [](const ExeIoTest::CTestIo::Task& t) { return t.code == ExeIoTest::CTestIo::WRITE; };
  StoreStream(kModel + 1, 0, WordBytes({1, 2, 3}));
  log.Take();
  EXPECT_FALSE(Bloat(kModel, image, &slot));
  EXPECT_EQ(slot, 0u) << "a failed bloat is finished";
  EXPECT_TRUE(MdlHasLine(log.Take(), "MdlBloat: stream 1 of 0x1234")) << "the refused stream is logged";
  io.m_fail = nullptr;
}

}  // namespace
