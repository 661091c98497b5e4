#include "engine/gr/grsolid.h"

#include <cstring>
#include <vector>

#include "engine/gr/grmatdata.h"
#include "engine/gr/grtest_util.h"
#include "engine/gr/grtexcube.h"
#include "engine/gr/grtexdata.h"
#include "engine/gr/grvwriter.h"
#include "engine/gr/img/imgdxt.h"
#include "tools/testing/qvtest.h"

namespace {

using GrSolidTest = GrDeviceTest;

// The pixels of level `level`, decoded through the back end's blit callback.
std::vector<u32> Pixels(HGrTexture texture, u32 level) {
  const u32 id = IGrTextureFromHandle(texture)->m_data->m_id;
  const u32 side = 4 >> level;
  std::vector<u32> pixels(side * side);
  DdiTextureBlt(id, pixels.data(), GR_FORMAT_ARGB_8888, side * 4, level);
  return pixels;
}

TEST_F(GrSolidTest, ColourTexturesPickTheirBlockByAlpha) {
  struct Case {
    u32 colour;
    GrPixelFormat format;
    u32 pixel;  // what every texel of every level decodes to, under the mask
    u32 mask;
  };
  const Case cases[] = {
      {0x00FF0000, GR_FORMAT_DXT1, 0, 0xFF000000},  // transparent whatever the colour
      {0x0012FF34, GR_FORMAT_DXT1, 0, 0xFF000000},
      {0xFF0000FF, GR_FORMAT_DXT1, 0xFF0000FF, 0xFFFFFFFF},
      {0xFFFFFFFF, GR_FORMAT_DXT1, 0xFFFFFFFF, 0xFFFFFFFF},
      {0x80FF0000, GR_FORMAT_DXT5, 0x80FF0000, 0xFFFFFFFF},
  };
  for (const Case& c : cases) {
    HGrTexture texture = GrTextureCreateColor(&c.colour);
    Coord2u dims;
    u32 levels, flags;
    const u32 id = IGrTextureFromHandle(texture)->m_data->m_id;
    DdiTextureGetLevelInfo(id, &dims, &levels, &flags);
    EXPECT_EQ(dims.x, 4u);
    EXPECT_EQ(levels, 3u);
    EXPECT_EQ(IGrTextureFromHandle(texture)->m_data->m_format, c.format) << std::hex << c.colour;
    for (u32 level = 0; level < 3; ++level) {
      for (u32 pixel : Pixels(texture, level)) {
        EXPECT_EQ(pixel & c.mask, c.pixel) << std::hex << c.colour << " level " << level;
      }
    }
    HandleClose(texture);
  }
  // The colour is read from its bytes: blue, green, red, alpha.
  const u8 bytes[4] = {0x00, 0x00, 0xFF, 0xFF};
  u32 colour;
  std::memcpy(&colour, bytes, 4);
  HGrTexture red = GrTextureCreateColorEx(&colour, GR_TEXTURE_BLIT_SOURCE);
  EXPECT_EQ(Pixels(red, 0)[0], 0xFFFF0000u);
  EXPECT_TRUE(IGrTextureFromHandle(red)->m_data->m_flags & GR_TEXTURE_BLIT_SOURCE);
  HandleClose(red);

  HGrTexture cube = GrTextureCubeCreateColor(&colour, 0);
  const u32 cubeId = IGrTextureFromHandle(cube)->m_data->m_id;
  EXPECT_EQ(DdiTextureGetType(cubeId), DDI_TEXTURE_CUBE);
  for (u32 face = 0; face < 6; ++face) {
    u32 pixels[16];
    DdiTextureCubeBlt(cubeId, face, pixels, GR_FORMAT_ARGB_8888, 16, 0);
    EXPECT_EQ(pixels[15], 0xFFFF0000u) << "face " << face;
  }
  HandleClose(cube);
}

TEST_F(GrSolidTest, ColourMaterialsLoadOpaqueAndBlendTranslucentColours) {
  struct Case {
    u32 colour;
    u32 op;
  };
  const Case cases[] = {{0xFF336699, GR_TEXOP_LOAD}, {0x80336699, 7}, {0x00336699, 7}};
  for (const Case& c : cases) {
    HGrMaterial material = GrMaterialCreateColor(&c.colour);
    ASSERT_NE(material, nullptr);
    CGrMaterial* m = IGrMaterialFromHandle(material);
    EXPECT_EQ(m->m_shader->m_ops, std::vector<u32>{c.op}) << std::hex << c.colour;
    ASSERT_EQ(m->m_collage->m_texture.size(), 1u);
    CIGrTexture* texture = m->m_collage->m_texture[0];
    EXPECT_EQ(texture->m_refCount.load(), 1) << "the material holds the only reference";
    HandleClose(material);
  }
  const u32 opaque = 0xFF000000;
  HGrMaterial flagged = GrMaterialCreateColorEx(&opaque, 0x4, GR_TEXTURE_BLIT_SOURCE);
  CGrMaterial* m = IGrMaterialFromHandle(flagged);
  EXPECT_EQ(m->m_flags, 0x4u);
  EXPECT_TRUE(m->m_collage->m_texture[0]->m_data->m_flags & GR_TEXTURE_BLIT_SOURCE);
  HandleClose(flagged);
}

TEST(GrVertexWriter, EightWritersLayOutPositionNormalAndSets) {
  for (u32 sets = 1; sets <= 4; ++sets) {
    for (u32 flip = 0; flip <= 1; ++flip) {
      const GrVertexWriter* writer = GrVertexWriterFind(sets, flip);
      ASSERT_NE(writer, nullptr) << sets << " " << flip;
      EXPECT_EQ(writer->m_texSetCount, sets);
      EXPECT_EQ(writer->m_flip, flip);
    }
  }
  EXPECT_EQ(GrVertexWriterFind(5, 0), nullptr);
  GrVertexWriterRegister(2, 1);  // already there: nothing added
  EXPECT_EQ(GrVertexWriterFind(2, 1)->m_texSetCount, 2u);

  const Coord3f positions[2] = {{1, 2, 3}, {4, 5, 6}};
  const Coord3f normals[2] = {{0, 1, 0}, {1, 0, 0}};
  const float uv[12] = {10, 11, 12, 13, 14, 15, 20, 21, 22, 23, 24, 25};
  float out[2 * 12];
  GrVertexWriterFind(3, 1)->Write(out, positions, normals, uv, 2);
  EXPECT_EQ(std::vector<float>(out, out + 12),
            (std::vector<float>{1, 2, 3, -0.0f, -1, -0.0f, 10, 11, 12, 13, 14, 15}));
  EXPECT_EQ(std::vector<float>(out + 12, out + 24),
            (std::vector<float>{4, 5, 6, -1, -0.0f, -0.0f, 20, 21, 22, 23, 24, 25}));
  float front[8];
  GrVertexWriterFind(1, 0)->Write(front, positions, normals, uv, 1);
  EXPECT_EQ(std::vector<float>(front, front + 8), (std::vector<float>{1, 2, 3, 0, 1, 0, 10, 11}));
}

}  // namespace
