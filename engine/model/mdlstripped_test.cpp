#include "engine/model/mdlstripped.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "base/rtl/bytes.h"
#include "engine/model/mdldecomp.h"
#include "tools/model/mdlwrite.h"
#include "tools/testing/qvtest.h"

namespace {

MdlStrippedGeosetOut SampleGeoset() {
  MdlStrippedGeosetOut g;
  g.indices = {0, 1, 2, 2, 1, 3};
  g.positions = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
  g.normals = {0, 0, 1, 0, 0, 1, 0, 0, -1, 0.6f, 0, 0.8f};
  g.texSetCount = 1;
  g.uv = {0, 0, 1, 0, 0, 1, 1.5f, 2.25f};
  g.groupVertexCounts = {4};
  g.groupTransformCounts = {1};
  g.transformIndices = {0};
  g.locked = {3};
  return g;
}

TEST(MdlStripped, GeometryWalksAndDecodes) {
  const MdlBytes chunk = MdlWriteStrippedGeometry({SampleGeoset()}, 0.5f, 2.0f);
  MdlStrippedGeometry geometry;
  ASSERT_TRUE(MdlStrippedWalkGeometry(chunk.data.data(), chunk.Size(), &geometry));
  ASSERT_EQ(geometry.geosets.size(), 1u);
  const MdlStrippedGeoset& g = geometry.geosets[0];
  EXPECT_EQ(g.vertexCount, 4u);
  EXPECT_EQ(ByteGet16(g.locked), 3u);

  std::vector<u32> packed(4);
  for (u32 i = 0; i < 4; ++i)
    packed[i] = ByteGet32(g.normals + 4 * i);
  float normals[12];
  IMdlDecompUnpackNormals(4, packed.data(), normals);
  EXPECT_NEAR(normals[8], -1, 1e-3);
  EXPECT_NEAR(normals[9], 0.6f, 1e-3);

  std::vector<u16> lengths(g.uRunCount + g.vRunCount);
  std::vector<s16> ints(g.uRunCount + g.vRunCount);
  for (u32 i = 0; i < lengths.size(); ++i) {
    lengths[i] = ByteGet16(g.runTables + 2 * i);
    ints[i] = s16(ByteGet16(g.runTables + 2 * (lengths.size() + i)));
  }
  std::vector<u16> fractions(8);
  for (u32 i = 0; i < 8; ++i)
    fractions[i] = ByteGet16(g.fractions + 2 * i);
  const MdlTexRuns runs{g.uRunCount, g.vRunCount, lengths.data(), lengths.data() + g.uRunCount,
                        ints.data(), ints.data() + g.uRunCount};
  float uv[8];
  ASSERT_TRUE(IMdlDecompUnpackTexCoords(4, runs, fractions.data(), uv));
  EXPECT_NEAR(uv[6], 1.5f, 1e-4);
  EXPECT_NEAR(uv[7], 2.25f, 1e-4);
}

TEST(MdlStripped, MalformedGeometryChunks) {
  struct Case {
    const char* what;
    std::function<void(MdlBytes*)> damage;
    bool ok;
    bool present;
  };
  const Case cases[] = {
      {"as written", [](MdlBytes*) {}, true, true},
      {"255 layered materials", [](MdlBytes* b) { b->data[24] = 255; }, false, true},
      {"texture type selector 8", [](MdlBytes* b) { BytePut32(&b->data[32], 8); }, false, true},
      {"stage count 128", [](MdlBytes* b) { b->data[28] = 128; }, false, true},
      {"a byte after the last section", [](MdlBytes* b) { b->U8(0); }, false, true},
      {"truncated", [](MdlBytes* b) { b->data.pop_back(); }, false, true},
      {"index count not a multiple of 3", [](MdlBytes* b) { BytePut32(&b->data[52 + 8], 5); },
       false, true},
      {"an index past the vertices", [](MdlBytes* b) { BytePut16(&b->data[84 + 8], 4); }, false,
       true},
      {"four bytes: absent", [](MdlBytes* b) { b->data.resize(4); }, true, false},
  };
  for (const Case& c : cases) {
    MdlBytes chunk = MdlWriteStrippedGeometry({SampleGeoset()}, 0, 0);
    c.damage(&chunk);
    MdlStrippedGeometry geometry;
    EXPECT_EQ(MdlStrippedWalkGeometry(chunk.data.data(), chunk.Size(), &geometry), c.ok) << c.what;
    EXPECT_EQ(geometry.present, c.present) << c.what;
  }
  // Every cut of the chunk is malformed or absent, never read past.
  const MdlBytes chunk = MdlWriteStrippedGeometry({SampleGeoset()}, 0, 0);
  for (u32 cut = 5; cut < chunk.Size(); ++cut) {
    std::vector<u8> copy(chunk.data.begin(), chunk.data.begin() + cut);
    MdlStrippedGeometry geometry;
    EXPECT_FALSE(MdlStrippedWalkGeometry(copy.data(), cut, &geometry)) << cut;
  }
}

TEST(MdlStripped, MalformedSkeletonChunks) {
  MdlStrippedBoneOut bone;
  bone.positionTimes = {0, 100, 250};
  bone.positions = {0, 0, 0, 1, 2, 3, 4, 5, 6};
  bone.rotationTimes = {0, 500};
  bone.rotations = {{32768, 32768, 32768}, {40000, 1000, 65000}};
  struct Case {
    const char* what;
    u32 sequences;
    std::function<void(MdlBytes*)> damage;
    bool ok;
  };
  const Case cases[] = {
      {"as written", 2, [](MdlBytes*) {}, true},
      {"no sequences", 0, [](MdlBytes*) {}, false},
      {"deformers with k = 0",
       2,
       [](MdlBytes* b) {
         BytePut32(&b->data[8], 0x10 | 0x4000);
         b->U32(0);
       },
       false},
      {"a byte after the last section", 2, [](MdlBytes* b) { b->U8(0); }, false},
  };
  for (const Case& c : cases) {
    MdlBytes chunk = MdlWriteStrippedSkeleton(1, {bone}, c.sequences);
    c.damage(&chunk);
    bool present = false;
    EXPECT_EQ(MdlStrippedWalkSkeleton(chunk.data.data(), chunk.Size(), &present), c.ok) << c.what;
    EXPECT_TRUE(present);
  }
  const MdlBytes chunk = MdlWriteStrippedSkeleton(1, {bone}, 2);
  for (u32 cut = 5; cut < chunk.Size(); ++cut) {
    std::vector<u8> copy(chunk.data.begin(), chunk.data.begin() + cut);
    bool present;
    EXPECT_FALSE(MdlStrippedWalkSkeleton(copy.data(), cut, &present)) << cut;
  }
}

}  // namespace
