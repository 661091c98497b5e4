#include "engine/map/visibility/mapvisdebug.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>

#include "base/os/errdump/ederror.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grgeom.h"
#include "engine/gr/grgeoset.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grsolid.h"
#include "engine/gr/grtexsheet.h"
#include "engine/gr/grtrans.h"
#include "engine/map/terrain/terrain.h"
#include "engine/map/terrain/trntexture.h"
#include "engine/map/visibility/mapvis.h"

namespace {

// The picture's sheet holds two pictures side by side: a new one goes into
// the free half while the device may still hold the previous one.
constexpr Coord2u SHEET_DIMS{2 * DEBUG_CX, DEBUG_CY};
constexpr u32 OVERLAY_SORT = 15;  // drawn after the scene
constexpr u32 LINE_SETS = 2;      // the seen boxes (and the camera's), the hidden ones
constexpr u32 BOX_CORNERS = 8;
constexpr u32 BOX_INDICES = 36;  // two triangles a face
constexpr float BOUND = 90000.0f;

struct LineVertex {
  float x, y, z;
  u32 colour;
};
constexpr GR_FVF LINE_FVF = GR_FVF_POSITION | GR_FVF_DIFFUSE;
static_assert(sizeof(LineVertex) == 16);

struct QuadVertex {
  float x, y, z;
  float u, v;
};
constexpr GR_FVF QUAD_FVF = GR_FVF_POSITION | GR_FVF_TEXCOORD0;
static_assert(sizeof(QuadVertex) == 20);

struct DebugState {
  std::vector<u16> image;
  std::vector<MapVisDebugBox> boxes;
  CIGrRectangleSheet* sheet = nullptr;
  HGrModel overlay = nullptr;
  HGrModel lines = nullptr;
  HGrDynaset sets[LINE_SETS] = {};
};

DebugState& D() {
  static DebugState s_debug;
  return s_debug;
}

const std::array<u16, 65536>& ShadeTable() {
  static const std::array<u16, 65536> s_table = [] {
    std::array<u16, 65536> table{};
    for (u32 v = 0; v < 65536; ++v) {
      const u32 r = v >> 11, g = (v >> 5) & 63, b = v & 31;
      const u32 red = (g + 4 * r + 2 * b) >> 4;
      const u32 green = (2 * (g + r + b)) >> 3;
      const u32 blue = (g + 2 * r + 4 * b) >> 4;
      table[v] = u16(red << 11 | green << 5 | blue);
    }
    return table;
  }();
  return s_table;
}

// The terrain's colour of tile id `id`; white (the solid tile a terrain
// without tile textures draws) past its colour list.
struct TileColours {
  const u16* colours = nullptr;
  u32 count = 0;
  u16 Of(u32 id) const { return id < count ? colours[id] : u16(0xFFFF); }
};

void IPaintGround(const ITerrain::CTerrain* terrain, const MapVisWindowState& w,
                  std::vector<u16>* image) {
  TileColours tiles;
  if (terrain && terrain->type == ITerrain::TERRAIN_TYPE_CLIENT && terrain->tex.work)
    tiles.colours = ITerrain::TrnGetTileColors(terrain, &tiles.count);
  const s32 x0 = std::max(w.intersection[0], w.originX);
  const s32 y0 = std::max(w.intersection[1], w.originY);
  const s32 x1 = std::min(w.intersection[2], w.originX + s32(2 * DEBUG_CX));
  const s32 y1 = std::min(w.intersection[3], w.originY + s32(2 * DEBUG_CY));
  for (s32 y = y0; y < y1; ++y) {
    const u32 yImage = u32(y - w.originY) / 2;
    ASSERTMSG(yImage < DEBUG_CY, "yImage < DEBUG_CY");
    u16* row = image->data() + size_t(yImage) * DEBUG_CX;
    for (s32 x = x0; x < x1; ++x) {
      const u32 xImage = u32(x - w.originX) / 2;
      ASSERTMSG(xImage < DEBUG_CX, "xImage < DEBUG_CX");
      const float height = terrain ? terrain->Height(u32(x), u32(y)) : 0.0f;
      const u32 tile = terrain ? terrain->mapMgr.tileIds.At(u32(x), u32(y)) : 0;
      row[xImage] = w.reflectZ > height ? tiles.Of(tile) : VIS_DEBUG_WATER;
    }
  }
}

// Darkens every pixel of a cell that level `level` of the view family hides.
void IShadeHidden(u32 level, std::vector<u16>* image) {
  const u32 side = 1u << level;
  ASSERTMSG(!(DEBUG_CY & (side - 1)), "!(DEBUG_CY & levelMask)");
  const std::array<u16, 65536>& shade = ShadeTable();
  for (u32 r = 0; r < DEBUG_CY / side; ++r) {
    for (u32 c = 0; c < DEBUG_CX / side; ++c) {
      if (MapVisGetLevelBit(VIS_TYPE_VIEW, level, c, r))
        continue;
      for (u32 y = r * side; y < (r + 1) * side; ++y) {
        u16* pixel = image->data() + size_t(y) * DEBUG_CX + c * side;
        for (u32 k = 0; k < side; ++k)
          pixel[k] = shade[pixel[k]];
      }
    }
  }
}

// Cells off the map (the most negative float) and the wall round the window
// have no ground to box.
bool IHasGround(float top, float bottom) {
  return std::isfinite(top) && std::isfinite(bottom) && top > -FLT_MAX && bottom > -FLT_MAX;
}

void IBuildBoxes(const MapVisWindowState& w, std::vector<MapVisDebugBox>* boxes) {
  boxes->clear();
  const u32 cx = w.cameraCellX, cy = w.cameraCellY;
  if (cx >= MAP_CX || cy >= MAP_CY)
    return;  // no update yet
  const u32 i0 = cx > VIS_DEBUG_BOX_REACH ? cx - VIS_DEBUG_BOX_REACH : 0;
  const u32 j0 = cy > VIS_DEBUG_BOX_REACH ? cy - VIS_DEBUG_BOX_REACH : 0;
  const u32 i1 = std::min(cx + VIS_DEBUG_BOX_REACH, MAP_CX);
  const u32 j1 = std::min(cy + VIS_DEBUG_BOX_REACH, MAP_CY);
  for (u32 j = j0; j < j1; ++j) {
    for (u32 i = i0; i < i1; ++i) {
      float top, bottom;
      MapVisGetCellHeights(i, j, &top, &bottom);
      if (!IHasGround(top, bottom))
        continue;
      const float x = w.originWorldX + VIS_CELL_SIZE * float(i);
      const float y = w.originWorldY - VIS_CELL_SIZE * float(j);
      u32 colour = MapVisGetRayBit(VIS_TYPE_VIEW, i, j) ? VIS_DEBUG_SEEN : VIS_DEBUG_HIDDEN;
      if (i == cx && j == cy)
        colour = VIS_DEBUG_CAMERA;
      boxes->push_back({{x, y - VIS_CELL_SIZE, top}, {x + VIS_CELL_SIZE, y, bottom}, colour});
    }
  }
}

void ICloseHandle(HHandle* handle) {
  if (*handle)
    HandleClose(*handle);
  *handle = nullptr;
}

// The model of the boxes: two dynamic vertex sets of coloured triangles,
// drawn as lines, placed in world units.
HGrModel ICreateLineModel(HGrDynaset sets[LINE_SETS]) {
  for (u32 k = 0; k < LINE_SETS; ++k)
    sets[k] = GrDynasetCreate(LINE_FVF, 0);
  const u32 white = 0xFFFFFFFF;
  HGrTexture texture = GrTextureCreateColor(&white);
  const u32 op = GR_TEXOP_LOAD;
  // The vertex colour over white, each triangle's edges only, over
  // whatever the scene drew there (no depth test: the boxes' bottoms lie on
  // the ground).
  const u32 layerFlags = GR_TEXFLAG_MODULATE_ARG | GR_TEXFLAG_DIFFUSE_COLOR_ARG |
                         GR_TEXFLAG_DIFFUSE_ALPHA_ARG | GR_TEXFLAG_PASS_BREAK;
  HGrMaterial material = GrMaterialCreate(1, &texture, &op, &layerFlags, nullptr, nullptr,
                                          GR_MATERIAL_DISABLE_CULLING, GR_SORT_DEFAULT);
  const HGrMaterial materials[LINE_SETS] = {material, material};
  HGrModel model = GrModelCreate(LINE_SETS, sets, materials, nullptr, nullptr);
  ICloseHandle(&material);
  ICloseHandle(&texture);
  if (!model) {
    for (u32 k = 0; k < LINE_SETS; ++k)
      ICloseHandle(&sets[k]);
    return nullptr;
  }
  GrTransformPush(GR_TRANSFORM_WORLD);
  GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
  GrModelSetWorldTransform(model, 0);
  GrTransformPop(GR_TRANSFORM_WORLD, 1);
  return model;
}

void IFillSet(HGrDynaset set, const std::vector<const MapVisDebugBox*>& boxes) {
  static constexpr u16 FACES[BOX_INDICES] = {0, 1, 3, 0, 3, 2, 4, 5, 7, 4, 7, 6,
                                             0, 2, 6, 0, 6, 4, 1, 3, 7, 1, 7, 5,
                                             0, 1, 5, 0, 5, 4, 2, 3, 7, 2, 7, 6};
  const u32 count = u32(boxes.size());
  auto* vertex = static_cast<LineVertex*>(GrDynasetLockVertices(set, count * BOX_CORNERS));
  for (const MapVisDebugBox* box : boxes) {
    // Corner k: bit 0 picks x, bit 1 y, bit 2 z.
    for (u32 k = 0; k < BOX_CORNERS; ++k) {
      *vertex++ = {(k & 1) ? box->max.x : box->min.x, (k & 2) ? box->max.y : box->min.y,
                   (k & 4) ? box->max.z : box->min.z, box->colour};
    }
  }
  GrDynasetUnlockVertices(set, {-BOUND, -BOUND, -BOUND}, {BOUND, BOUND, BOUND});
  u16* index = GrDynasetLockIndices(set, count * BOX_INDICES);
  for (u32 b = 0; b < count; ++b)
    for (u16 f : FACES)
      *index++ = u16(b * BOX_CORNERS + f);
  GrDynasetUnlockIndices(set);
}

void IUploadBoxes(DebugState& d) {
  if (!d.lines)
    d.lines = ICreateLineModel(d.sets);
  if (!d.lines)
    return;
  std::vector<const MapVisDebugBox*> split[LINE_SETS];
  for (const MapVisDebugBox& box : d.boxes)
    split[box.colour == VIS_DEBUG_HIDDEN ? 1 : 0].push_back(&box);
  for (u32 k = 0; k < LINE_SETS; ++k)
    IFillSet(d.sets[k], split[k]);
}

// The picture as a new rectangle of the sheet, shown by a new quad model
// whose texture coordinates pick that rectangle; the previous model goes.
void IUploadImage(DebugState& d) {
  if (!d.sheet)
    d.sheet = IGrTextureSheetCreate(SHEET_DIMS, GR_FORMAT_RGB_565, GR_TEXTURE_SINGLE_LEVEL);
  Rect2u rect{};
  const u8* bits = reinterpret_cast<const u8*>(d.image.data());
  CIGrTexture* texture = IGrTextureSheetAllocData(d.sheet, {DEBUG_CX, DEBUG_CY}, &bits,
                                                  GR_FORMAT_RGB_565, {DEBUG_CX, DEBUG_CY}, 1, &rect);
  if (!texture)
    return;  // both halves still drawn: the previous picture stays
  const u32 op = GR_TEXOP_LOAD, layerFlags = 0;
  CGrMaterial* material = IGrMaterialCreate(1, &texture, &op, &layerFlags, nullptr, nullptr,
                                            GR_MATERIAL_DISABLE_CULLING, OVERLAY_SORT);
  IGrTextureRelease(texture);
  // Pixel units from the screen's top-left corner, y up (the top edge is
  // y 0), shifted half a pixel so each texel meets a pixel; the corners in
  // the order of the shape builders' quads, so it faces the viewer.
  const float u0 = float(rect.x0) / float(SHEET_DIMS.x), u1 = float(rect.x1) / float(SHEET_DIMS.x);
  const float v0 = float(rect.y0) / float(SHEET_DIMS.y), v1 = float(rect.y1) / float(SHEET_DIMS.y);
  const float left = -0.5f, right = float(DEBUG_CX) - 0.5f;
  const float top = 0.5f, bottom = 0.5f - float(DEBUG_CY);
  QuadVertex vertices[4] = {{left, bottom, 0, u0, v1},
                            {left, top, 0, u0, v0},
                            {right, bottom, 0, u1, v1},
                            {right, top, 0, u1, v0}};
  u16 indices[6] = {0, 1, 2, 2, 1, 3};
  CGrGeoset* geoset =
      IGrGeosetCreate(4, QUAD_FVF, vertices, 6, indices, 0, nullptr, 0, nullptr, 0);
  CDdiIdObject* geometry = IGrGeosetGetObject(geoset);
  CGrModel* model = IGrModelCreate(1, &geometry, &material, nullptr, nullptr);
  IGrMaterialRelease(material);
  IGrGeosetRelease(geoset);
  ICloseHandle(&d.overlay);
  if (model)
    d.overlay = IGrModelCreateHandle(model);
}

}  // namespace

u16 MapVisDebugShade(u16 rgb565) {
  return ShadeTable()[rgb565];
}

void MapVisDebugRender(const ITerrain::CTerrain* terrain) {
  DebugState& d = D();
  MapVisWindowState w;
  MapVisGetWindowState(&w);
  d.image.assign(size_t(DEBUG_CX) * DEBUG_CY, VIS_DEBUG_FILL);
  IPaintGround(terrain, w, &d.image);
  IShadeHidden(0, &d.image);
  IShadeHidden(VIS_LEVELS - 1, &d.image);
  IBuildBoxes(w, &d.boxes);
  if (!GrDeviceExists())
    return;
  IUploadImage(d);
  IUploadBoxes(d);
}

const std::vector<u16>& MapVisDebugGetImage() {
  return D().image;
}

const std::vector<MapVisDebugBox>& MapVisDebugGetBoxes() {
  return D().boxes;
}

void MapVisDebugCollectLineModel(TArray<HHandle>* models) {
  DebugState& d = D();
  if (d.lines)
    models->Push(d.lines);
}

// The quad in the screen's top-left corner, one pixel per cell.
void MapVisDebugCollectModels(TArray<HHandle>* models) {
  DebugState& d = D();
  if (!d.overlay)
    return;
  const float width = float(GrDeviceGetMetric(nullptr, GR_METRIC_WIDTH));
  const float height = float(GrDeviceGetMetric(nullptr, GR_METRIC_HEIGHT));
  if (!(width > 0.0f && height > 0.0f))
    return;
  for (u32 slot : {GR_TRANSFORM_WORLD, GR_TRANSFORM_VIEW, GR_TRANSFORM_PROJECTION}) {
    GrTransformPush(slot);
    GrTransformLoadIdentity(slot);
  }
  GrTransformOrtho(GR_TRANSFORM_PROJECTION, {0.0f, -height, width, 0.0f}, 1.0f);
  GrModelSetTransform(d.overlay);
  GrModelSetWorldTransform(d.overlay, 0);
  for (u32 slot : {GR_TRANSFORM_PROJECTION, GR_TRANSFORM_VIEW, GR_TRANSFORM_WORLD})
    GrTransformPop(slot, 1);
  models->Push(d.overlay);
}

void MapVisDebugRelease() {
  DebugState& d = D();
  ICloseHandle(&d.overlay);
  ICloseHandle(&d.lines);
  for (HGrDynaset& set : d.sets)
    ICloseHandle(&set);
  IGrTextureSheetDestroy(d.sheet);
  d.sheet = nullptr;
  d.image = {};
  d.boxes = {};
}
