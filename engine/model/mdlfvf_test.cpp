#include "engine/model/mdlfvf.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tools/testing/qvtest.h"

namespace {

TEST(MdlFvf, ModelBitsMapOntoGraphicsBits) {
  struct Case {
    u32 model;
    GR_FVF gr;
  };
  const Case cases[] = {
      {0x3017, 0x137},     // position, group, normal, set 0, tangent, bitangent
      {0x0001, 0x0001},    // position only
      {0x0008, 0x0008},    // diffuse passes through
      {0x0FF0, 0xFF00},    // all eight texture sets
      {0x4000, 0x0000},    // unknown bits are dropped
      {0x1000, 0x0010},    // tangent
      {0x2000, 0x0020},    // bitangent
  };
  for (const Case& c : cases)
    EXPECT_EQ(MdlFvfToGrFvf(c.model), c.gr) << std::hex << c.model;
}

TEST(MdlFvf, FormatFromPartsAddsTheGroupOnlyWhenNeeded) {
  struct Case {
    bool normals, tangents, bitangents, force;
    u32 sets, groups, bits, stride;
  };
  const Case cases[] = {
      {true, false, false, false, 1, 1, 0x15, 32},
      {true, false, false, false, 1, 2, 0x17, 36},
      {true, false, false, true, 1, 1, 0x17, 36},
      {false, false, false, false, 0, 0, 0x01, 12},
      {true, true, true, false, 2, 1, 0x3035, 64},
  };
  for (const Case& c : cases) {
    u32 bits = 0, stride = 0;
    MdlFvfFromParts(c.normals, c.tangents, c.bitangents, c.force, c.sets, c.groups, &bits,
                    &stride);
    EXPECT_EQ(bits, c.bits);
    EXPECT_EQ(stride, c.stride);
  }
}

TEST(MdlFvf, InterleavePlacesEveryComponentAndGroupRuns) {
  // Position, group, normal, set 0: 12 + 4 + 12 + 8 = 36 bytes.
  const GR_FVF fvf = MdlFvfToGrFvf(0x17);
  const u32 stride = 36, count = 5;
  std::vector<float> pos(15), nrm(15), uv(10);
  for (u32 i = 0; i < 15; ++i) {
    pos[i] = float(i);
    nrm[i] = 100.0f + i;
  }
  for (u32 i = 0; i < 10; ++i)
    uv[i] = 200.0f + i;
  const float* sets[] = {uv.data()};
  const u32 groups[] = {3, 10};
  std::vector<u8> out(stride * count, 0xEE);
  MdlFvfInterleave(out.data(), fvf, stride, count, pos.data(), nrm.data(), nullptr, nullptr, sets,
                   2, groups);
  for (u32 v = 0; v < count; ++v) {
    float f;
    u32 group;
    std::memcpy(&f, &out[v * stride + 4], 4);
    EXPECT_EQ(f, float(3 * v + 1));
    std::memcpy(&group, &out[v * stride + 12], 4);
    EXPECT_EQ(group, v < 3 ? 0u : 1u);
    std::memcpy(&f, &out[v * stride + 16], 4);
    EXPECT_EQ(f, 100.0f + 3 * v);
    std::memcpy(&f, &out[v * stride + 32], 4);
    EXPECT_EQ(f, 200.0f + 2 * v + 1);
  }
}

TEST(MdlFvf, InterleaveWithoutSetZeroWritesNoTexCoords) {
  const GR_FVF fvf = GR_FVF_POSITION | (GR_FVF_TEXCOORD0 << 1);
  const float pos[3] = {1, 2, 3}, uv[2] = {7, 8};
  const float* sets[] = {uv, uv};
  std::vector<u8> out(20, 0xEE);
  MdlFvfInterleave(out.data(), fvf, 20, 1, pos, nullptr, nullptr, nullptr, sets, 0, nullptr);
  for (u32 i = 12; i < 20; ++i)
    EXPECT_EQ(out[i], 0xEE);
}

TEST(MdlFvf, InterleaveRefusesAStrideTooSmall) {
  const float pos[3] = {1, 2, 3}, nrm[3] = {0, 0, 1};
  std::vector<u8> out(24);
  EXPECT_ASSERT(MdlFvfInterleave(out.data(), GR_FVF_POSITION | GR_FVF_NORMAL, 20, 1, pos, nrm,
                                 nullptr, nullptr, nullptr, 0, nullptr),
                "destOffset + sourceSize <= destStride");
}

TEST(MdlFvf, TexCoordsCompareWithinOne256th) {
  const GR_FVF fvf = GR_FVF_POSITION | GR_FVF_TEXCOORDS(2);
  struct Case {
    float du, dv;
    bool equal;
  };
  const Case cases[] = {{0, 0, true},
                        {0.00390625f, 0, true},
                        {0.0040f, 0, false},
                        {0, -0.00390625f, true},
                        {0, 0.0040f, false}};
  for (const Case& c : cases) {
    float a[7] = {0, 0, 0, 0.5f, 0.25f, 0.125f, 0.75f};
    float b[7] = {0, 0, 0, 0.5f, 0.25f, 0.125f + c.du, 0.75f + c.dv};
    EXPECT_EQ(MdlFvfTexCoordsEqual(fvf, 28, a, b), c.equal) << c.du << " " << c.dv;
  }
  float p[3] = {};
  EXPECT_ASSERT(MdlFvfTexCoordsEqual(GR_FVF_POSITION, 12, p, p), "GR_FVF_TEXCOORDS(8) & grFvf");
}

}  // namespace
