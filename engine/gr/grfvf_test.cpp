#include "engine/gr/grfvf.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/gr/grtrace.h"
#include "tools/testing/qvtest.h"

namespace {

TEST(GrFvf, VertexSizesFollowTheComponents) {
  struct Case {
    GR_FVF fvf;
    u32 size;
  };
  const Case cases[] = {{0, 0},         {0x0001, 12}, {0x0005, 24}, {0x0007, 28},
                        {0x0105, 32},   {0x0141, 32}, {0x0135, 56}, {0x0337, 68},
                        {0x0F05, 56},   {0xFFFF, 132}, {0x0080, 0}, {0x10000, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(GrFvfGetVertexSize(c.fvf), c.size) << std::hex << c.fvf;
  }
  EXPECT_EQ(GR_FVF_TEXCOORD_COUNT(0x0F05), 4u);
  EXPECT_EQ(GR_FVF_TEXCOORD_COUNT(0x0005), 0u);
  EXPECT_EQ(GR_FVF_TEXCOORDS(8), 0xFF00u);
}

TEST(GrFvf, ComposeAndPack) {
  GR_FVF fvf;
  u32 size;
  GrFvfCompose(true, 2, 1, &fvf, &size);
  EXPECT_EQ(fvf, 0x0305u);
  EXPECT_EQ(size, 40u);
  GrFvfCompose(false, 1, 3, &fvf, &size);
  EXPECT_EQ(fvf, 0x0103u);
  EXPECT_EQ(size, 24u);
  struct Case {
    Coord3f v;
    u32 packed;
  };
  const Case cases[] = {{{1, 0, -1}, 0x00FF8000},  {{0, 0, 1}, 0x008080FF},
                        {{1, 1, 1}, 0x00FFFFFF},   {{-1, -1, -1}, 0},
                        {{0.5f, -0.5f, 0}, 0x00BF4080}};
  for (const Case& c : cases) {
    EXPECT_EQ(GrFvfPackVector(c.v), c.packed) << c.v.x << " " << c.v.y << " " << c.v.z;
  }
}

// Vertices with every float distinct, group words cycling below 3.
std::vector<u8> MakeVertices(GR_FVF fvf, u32 count) {
  u32 size = GrFvfGetVertexSize(fvf);
  std::vector<u8> bytes(size_t(size) * count);
  u32 groupOffset = (fvf & GR_FVF_POSITION) ? 12 : 0;
  for (u32 i = 0; i < count; ++i) {
    u8* v = bytes.data() + size_t(i) * size;
    for (u32 w = 0; w < size / 4; ++w) {
      float f = 0.25f + 0.37f * float(i) - 0.11f * float(w);
      std::memcpy(v + 4 * w, &f, 4);
    }
    if (fvf & GR_FVF_GROUP) {
      u32 group = i % 3;
      std::memcpy(v + groupOffset, &group, 4);
    }
    if (fvf & GR_FVF_TANGENT_FRAME) {
      u32 offset = GrFvfGetVertexSize(fvf & (GR_FVF_TANGENT_FRAME - 1));
      u32 words[3] = {0x00112233u + i, 0x00445566u, 0x00778899u};
      std::memcpy(v + offset, words, 12);
    }
  }
  return bytes;
}

const GrMatrix kMatrices[3] = {
    {0.8f, -0.6f, 0, 1.5f, 0.6f, 0.8f, 0, -2, 0, 0, 1, 0.25f, GR_MATRIX_ROTATE},
    {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 3, GR_MATRIX_SCALE},
    {0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, -1, GR_MATRIX_ROTATE},
};

TEST(GrFvf, EveryFastPathWritesTheGeneralRoutinesBytes) {
  const GrFvfConverterKey* keys;
  u32 count = GrFvfConverterList(&keys);
  ASSERT_EQ(count, 44u);
  for (u32 i = 0; i < count; ++i) {
    const GrFvfConverterKey& k = keys[i];
    SCOPED_TRACE(testing::Message() << "fast path " << i + 1 << std::hex << ": 0x" << k.source
                                    << " to 0x" << k.dest << " transform " << k.transform);
    const u32 vertices = 7;
    std::vector<u8> source = MakeVertices(k.source, vertices);
    u32 destSize = GrFvfGetVertexSize(k.dest);
    std::vector<u8> fast(size_t(destSize) * vertices, 0xCD);
    std::vector<u8> general(fast.size(), 0xCD);
    const CFvfConverter* converter = GrFvfConverterFind(k.dest, k.source, k.transform);
    ASSERT_NE(converter, nullptr);
    converter->Convert(fast.data(), fast.data() + fast.size(), source.data(), vertices, kMatrices);
    ConvertFvfGeneral(general.data(), k.dest, source.data(), k.source, vertices, kMatrices,
                      k.transform != 0);
    EXPECT_EQ(fast, general);
  }
}

std::string s_trace;
void KeepTrace(const char* text) {
  s_trace = text;
}

TEST(GrFvf, ConvertPicksCopyFastPathOrGeneralRoutine) {
  GrTraceHook previous = GrTraceSetHook(KeepTrace);
  struct Case {
    GR_FVF dest, source;
    bool force;
    bool general;  // no fast path: the trace names the pair
  };
  const Case cases[] = {
      {0x0007, 0x0007, false, false},  // equal formats: a byte copy, groups kept
      {0x0005, 0x0007, false, false},  // transform turns on by itself: fast path 3
      {0x0105, 0x0105, true, false},   // forced: fast path 6
      {0x0141, 0x0101, false, true},   // no vectors: zero frame words
      {0x0009, 0x0001, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.source << " to " << c.dest);
    s_trace.clear();
    std::vector<u8> source = MakeVertices(c.source, 4);
    std::vector<u8> dest(GrFvfGetVertexSize(c.dest) * 5, 0xEE);
    ConvertFvf(dest.data(), 1, c.dest, source.data(), c.source, 4, kMatrices, c.force);
    EXPECT_EQ(!s_trace.empty(), c.general) << s_trace;
    EXPECT_EQ(dest[0], 0xEE) << "vertex 0 is before destIndex";
    std::vector<u8> expected(GrFvfGetVertexSize(c.dest) * 4);
    bool transform = c.force || ((c.source & GR_FVF_GROUP) && !(c.dest & GR_FVF_GROUP));
    if (c.dest == c.source && !c.force) {
      expected = source;
    } else {
      ConvertFvfGeneral(expected.data(), c.dest, source.data(), c.source, 4, kMatrices, transform);
    }
    EXPECT_EQ(0, std::memcmp(dest.data() + GrFvfGetVertexSize(c.dest), expected.data(),
                             expected.size()));
  }
  // The frame of a source without vectors is three zero words.
  std::vector<u8> source = MakeVertices(0x0101, 1);
  std::vector<u8> dest(32, 0xEE);
  ConvertFvf(dest.data(), 0, 0x0141, source.data(), 0x0101, 1, nullptr, false);
  for (int i = 12; i < 24; ++i) EXPECT_EQ(dest[i], 0) << i;
  // Nothing is written for zero vertices.
  dest.assign(32, 0xEE);
  ConvertFvf(dest.data(), 0, 0x0141, source.data(), 0x0101, 0, nullptr, false);
  EXPECT_EQ(dest, std::vector<u8>(32, 0xEE));
  GrTraceSetHook(previous);
}

TEST(GrFvf, TransformPlacesPositionsRotatesVectorsAndKeepsFrames) {
  // One vertex of group 2 with position, normal and a packed frame.
  struct Vertex {
    float pos[3];
    u32 group;
    float normal[3];
    u32 frame[3];
  } in = {{1, 2, 3}, 2, {1, 0, 0}, {7, 8, 9}};
  float out[9];
  ConvertFvf(out, 0, 0x0045, &in, 0x0047, 1, kMatrices, false);
  EXPECT_EQ(out[0], 3.0f);   // m2: x' = z
  EXPECT_EQ(out[1], 1.0f);   // y' = x
  EXPECT_EQ(out[2], 1.0f);   // z' = y - 1
  EXPECT_EQ(out[3], 0.0f);
  EXPECT_EQ(out[4], 1.0f);
  u32 frame[3];
  std::memcpy(frame, out + 6, 12);
  EXPECT_EQ(frame[0], 7u);
  EXPECT_EQ(frame[2], 9u);
  EXPECT_ASSERT(ConvertFvf(out, 0, 0x0007, &in, 0x0007, 1, kMatrices, true),
                "!transform || !(destFvf & GR_FVF_GROUP)");
}

TEST(GrFvf, PlaneDistancesPickThePlaneByGroup) {
  struct Vertex {
    float pos[3];
    u32 group;
  } v[2] = {{{1, 2, 3}, 1}, {{1, 2, 3}, 0}};
  const float planes[2][4] = {{1, 0, 0, 0}, {0, 0, 1, -1}};
  float d[2];
  GrFvfPlaneDistances(d, v, 0x0003, 2, planes);
  EXPECT_EQ(d[0], 2.0f);
  EXPECT_EQ(d[1], 1.0f);
}

TEST(GrFvf, TexCoordTransformsByTheFlagsWord) {
  struct Case {
    GrMatrix m;
    float u, v;
  };
  const Case cases[] = {
      {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0}, 0.5f, 0.25f},
      {{1, 0, 0, 2, 0, 1, 0, 3, 0, 0, 1, 0, 0}, 2.5f, 3.25f},
      {{2, 9, 0, 1, 9, 4, 0, 0, 0, 0, 1, 0, GR_MATRIX_SCALE}, 2.0f, 1.0f},
      {{0, 1, 0, 0, -1, 0, 0, 1, 0, 0, 1, 0, GR_MATRIX_ROTATE}, 0.25f, 0.5f},
  };
  for (const Case& c : cases) {
    float vertex[5] = {9, 9, 9, 0.5f, 0.25f};
    GrFvfTransformTexCoords(vertex, 0, 0x0101, 0, 1, c.m);
    EXPECT_EQ(vertex[3], c.u);
    EXPECT_EQ(vertex[4], c.v);
    EXPECT_EQ(vertex[0], 9.0f);
  }
  float vertex[5] = {};
  EXPECT_ASSERT(GrFvfTransformTexCoords(vertex, 0, 0x0101, 1, 1, cases[0].m),
                "texCoord < GR_FVF_TEXCOORD_COUNT(destFvf)");
}

}  // namespace
