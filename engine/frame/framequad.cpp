// Flat quad models of the interface: textured quads, art quads cut from an
// art file, nine-part borders and dashed outlines, and the cache of art
// textures they share.
#include <cmath>
#include <string>
#include <unordered_map>

#include "base/rtl/handle.h"
#include "base/rtl/str.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/framepriv.h"
#include "engine/gr/grgeoset.h"
#include "engine/gr/grimage.h"
#include "engine/gr/grtrans.h"

namespace IFrame {

namespace {

constexpr GR_FVF QUAD_FVF = GR_FVF_POSITION | GR_FVF_TEXCOORDS(1);  // 0x101
constexpr u32 ART_TEXTURE_FLAGS = 48;
constexpr u32 ART_MATERIAL_FLAGS = 992;
constexpr u32 OUTLINE_TEXOP = 7;
constexpr u32 OUTLINE_VALUE = 0x400312;
constexpr u32 OUTLINE_SIDE = 32;

struct QuadVertex {
  float x, y, z, u, v;
};
static_assert(sizeof(QuadVertex) == 20);

// Art textures by file name, letter case ignored.
std::unordered_map<std::u16string, HGrTexture> s_artCache;

std::u16string Folded(const char16_t* name) {
  std::u16string key(name);
  for (char16_t& ch : key)
    ch = StrCharLower(ch);
  return key;
}

}  // namespace

u32 FrameModelTag() {
  return HandleKey("frme");
}

HGrModel MakeFlatModel(const QuadVertex* vertices, u32 vertexCount, const u16* indices,
                       u32 indexCount, HGrMaterial material) {
  HGrGeoset geoset = GrGeosetCreate(vertexCount, QUAD_FVF, const_cast<QuadVertex*>(vertices),
                                    indexCount, const_cast<u16*>(indices), 0);
  if (!geoset)
    return nullptr;
  HGrModel model = GrModelCreate(1, &geoset, &material, nullptr, nullptr);
  HandleClose(geoset);
  if (!model)
    return nullptr;
  GrModelSetTag(model, FrameModelTag());
  GrModelSetLayer(model, 6);
  GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
  GrModelSetWorldTransform(model, 0);
  return model;
}

// The cached texture of an art file (a new reference for the caller).
HGrTexture ArtTexture(const char16_t* name) {
  std::u16string key = Folded(name);
  auto it = s_artCache.find(key);
  if (it == s_artCache.end())
    it = s_artCache.emplace(key, GrTextureCreateFromFile(name, ART_TEXTURE_FLAGS)).first;
  return it->second ? HandleDuplicate(it->second) : nullptr;
}

u32 ArtCacheCount() {
  return u32(s_artCache.size());
}

HGrMaterial ArtMaterial(const char16_t* name, u32 texOp, u32 value) {
  HGrTexture texture = ArtTexture(name);
  if (!texture)
    return nullptr;
  u32 layerValue = (value & 0x100000) ? value : (value | 0x12);
  HGrMaterial material = GrMaterialCreate(1, &texture, &texOp, &layerValue, nullptr, nullptr,
                                          ART_MATERIAL_FLAGS, texOp < 13 ? 0 : 12);
  HandleClose(texture);
  return material;
}

}  // namespace IFrame

using namespace IFrame;

HGrModel FrameQuadCreate(const float rect[4], const float uvPos[2], const float uvEnd[2],
                         HGrMaterial material) {
  const float x0 = rect[0], y0 = rect[1], x1 = rect[2], y1 = rect[3];
  const QuadVertex v[4] = {{x0, y0, 0, uvPos[0], uvEnd[1]},
                           {x0, y1, 0, uvPos[0], uvPos[1]},
                           {x1, y0, 0, uvEnd[0], uvEnd[1]},
                           {x1, y1, 0, uvEnd[0], uvPos[1]}};
  static const u16 indices[6] = {0, 1, 2, 2, 1, 3};
  return MakeFlatModel(v, 4, indices, 6, material);
}

HGrModel FrameQuadCreateCorners(const float rect[4], const float uv[4][2], HGrMaterial material) {
  const float x0 = rect[0], y0 = rect[1], x1 = rect[2], y1 = rect[3];
  const QuadVertex v[4] = {{x0, y0, 0, uv[0][0], uv[0][1]},
                           {x0, y1, 0, uv[1][0], uv[1][1]},
                           {x1, y0, 0, uv[2][0], uv[2][1]},
                           {x1, y1, 0, uv[3][0], uv[3][1]}};
  static const u16 indices[6] = {0, 1, 2, 2, 1, 3};
  return MakeFlatModel(v, 4, indices, 6, material);
}

HGrModel FrameArtQuadCreate(const float rect[4], const char16_t* artFilename,
                            const Coord2u& artDims, const float pixelPos[2],
                            const float pixelSize[2], u32 texOp, u32 value) {
  HGrMaterial material = ArtMaterial(artFilename, texOp, value);
  if (!material)
    return nullptr;
  const float w = float(artDims.x), h = float(artDims.y);
  const float uvPos[2] = {(pixelPos[0] + 0.5f) / w, (pixelPos[1] + 0.5f) / h};
  const float uvEnd[2] = {(pixelPos[0] + pixelSize[0] - 0.5f) / w,
                          (pixelPos[1] + pixelSize[1] - 0.5f) / h};
  HGrModel model = FrameQuadCreate(rect, uvPos, uvEnd, material);
  HandleClose(material);
  return model;
}

namespace IFrame {

// The four grid lines and texture coordinates of one axis of a nine-part
// quad: a..b the rectangle's edges, near/far margins, art side `side`.
void NinePartAxis(float a, float b, float near, float far, float side, float pos[4],
                  float tex[4]) {
  const float c = 0.5f / side;
  float inner0 = b < a ? a - near : a + near;
  float inner1 = b < a ? b + far : b - far;
  bool ordered = b < a ? inner0 >= inner1 : inner0 <= inner1;
  pos[0] = a;
  pos[3] = b;
  tex[0] = c;
  tex[3] = 1 - c;
  if (ordered) {
    pos[1] = inner0;
    pos[2] = inner1;
    tex[1] = c + (1 - 2 * c) * near / side;
    tex[2] = c + (1 - 2 * c) * (1 - far / side);
  } else {
    float total = near + far;
    float split = total > 0 ? a + near / total * (b - a) : (a + b) / 2;
    pos[1] = pos[2] = split;
    tex[1] = std::fabs(split - a) / side;
    tex[2] = 1 - std::fabs(b - split) / side;
  }
}

}  // namespace IFrame

HGrModel FrameArtStretchedCreate(const float rect[4], const float margins[4],
                                 const char16_t* artFilename, const Coord2u& artDims, u32 texOp,
                                 u32 value) {
  HGrMaterial material = ArtMaterial(artFilename, texOp, value);
  if (!material)
    return nullptr;
  float xs[4], us[4], ys[4], vs[4];
  NinePartAxis(rect[0], rect[2], margins[0], margins[2], float(artDims.x), xs, us);
  NinePartAxis(rect[1], rect[3], margins[1], margins[3], float(artDims.y), ys, vs);
  QuadVertex v[16];
  for (u32 row = 0; row < 4; ++row) {
    for (u32 col = 0; col < 4; ++col) {
      // v runs against y: the lowest row shows the largest v.
      v[row * 4 + col] = {xs[col], ys[row], 0, us[col], 1 - vs[row]};
    }
  }
  u16 indices[54];
  u32 n = 0;
  for (u32 row = 0; row < 3; ++row) {
    for (u32 col = 0; col < 3; ++col) {
      u16 a = u16(row * 4 + col), b = u16(a + 4), c = u16(a + 1), d = u16(a + 5);
      for (u16 i : {a, b, c, c, b, d})
        indices[n++] = i;
    }
  }
  HGrModel model = MakeFlatModel(v, 16, indices, 54, material);
  HandleClose(material);
  return model;
}

HGrModel FrameOutlineCreate(const float rect[4], u32 colour, u32 patternMask) {
  u32** palette = nullptr;
  u8** bits = GrImageAlloc(GR_FORMAT_ARGB_8888, Coord2u{OUTLINE_SIDE, OUTLINE_SIDE}, 1, palette);
  if (!bits)
    return nullptr;
  u32 row[OUTLINE_SIDE];
  for (u32 n = 0; n < OUTLINE_SIDE; ++n)
    row[n] = (patternMask >> n) & 1 ? colour : 0;
  for (u32 y = 0; y < OUTLINE_SIDE; ++y)
    std::memcpy(bits[0] + y * sizeof(row), row, sizeof(row));
  HGrTexture texture = GrTextureCreate(bits, GR_FORMAT_ARGB_8888,
                                       Coord2u{OUTLINE_SIDE, OUTLINE_SIDE}, 1, ART_TEXTURE_FLAGS);
  GrImageFree(bits);
  if (!texture)
    return nullptr;
  u32 op = OUTLINE_TEXOP, value = OUTLINE_VALUE;
  HGrMaterial material =
      GrMaterialCreate(1, &texture, &op, &value, nullptr, nullptr, ART_MATERIAL_FLAGS, 0);
  HandleClose(texture);
  if (!material)
    return nullptr;
  const float x0 = rect[0], y0 = rect[1], x1 = rect[2], y1 = rect[3];
  const float w = std::fabs(x1 - x0) / OUTLINE_SIDE, h = std::fabs(y1 - y0) / OUTLINE_SIDE;
  const QuadVertex v[8] = {{x0, y0, 0, 0, 0}, {x1, y0, 0, w, 0}, {x0, y1, 0, 0, 0},
                           {x1, y1, 0, w, 0}, {x0, y0, 0, 0, 0}, {x0, y1, 0, h, 0},
                           {x1, y0, 0, 0, 0}, {x1, y1, 0, h, 0}};
  static const u16 indices[12] = {0, 1, 1, 2, 3, 3, 4, 5, 5, 6, 7, 7};
  HGrModel model = MakeFlatModel(v, 8, indices, 12, material);
  HandleClose(material);
  return model;
}

void FrameFlushModels() {
  for (auto& entry : s_artCache)
    HandleCloseSafe(entry.second);
  s_artCache.clear();
}
