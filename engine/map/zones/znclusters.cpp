// Level-0 ground cover as clusters: every 4 x 4 block of level-0 chunks is
// one graphics model built from its placements' cluster geosets, each
// instance with its own world rows and texture rows into one shared atlas.
// The cluster resources (entries and atlas) are built once per map; the
// material of a cluster blends in the terrain chunk's light texture and
// sways in the wind where the device allows it.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grgeoset.h"
#include "engine/gr/grimage.h"
#include "engine/gr/grmatconst.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtexmod.h"
#include "engine/gr/grtrans.h"
#include "engine/map/terrain/trnlightmap.h"
#include "engine/map/zones/shaders/znshaders.h"
#include "engine/map/zones/znint.h"
#include "engine/model/mdlcluster.h"

namespace IZones {

namespace {

constexpr u32 CLUSTER_SORT = 10;
constexpr u32 CLUSTER_LAYER = 8;
// Texture coordinate modes of a swaying cluster: set 1 (the sway weight)
// zeros where a geoset lacks it, set 2 (the sway phase input) the
// instance's world x, y.
constexpr u32 CLUSTER_WIND_TEXCOORD_MODES = 0x120;
constexpr u32 CLUSTER_MATERIAL_FLAGS = GR_MATERIAL_DISABLE_CULLING;
// The program material: translucent over the frame, reads the constant
// colour, no culling.
constexpr u32 CLUSTER_PROGRAM_FLAGS = 0x810080;
constexpr u32 CLUSTER_PROGRAM_BLEND = 7;
// The light texture (stage 0) comes from the camera-space position through
// the model's texture transform 0; the atlas from coordinate set 0.
constexpr u32 CLUSTER_PROGRAM_TEX_FLAGS[2] = {0x980, 0};
constexpr s32 CLUSTER_PROGRAM_TEX_ARRAYS[2] = {-1, 0};
constexpr s32 CLUSTER_PROGRAM_TEX_TRANSFORMS[2] = {0, 0};
// The fixed-function material: the atlas blended by its alpha, modulated
// by the submodel colour's alpha (the cluster's fade).
constexpr u32 CLUSTER_FIXED_OP = 7;
constexpr u32 CLUSTER_FIXED_VALUE = 18;
constexpr u32 CLUSTER_FIXED_FLAGS = 0x10080;
// The constants of the program pair; the k-th binds register k.
const char* const CLUSTER_PROGRAM_CONSTANTS[17] = {
    "grConstColor",  "lightAmbient",  "lightDiffusePlusAmbient", "znAfs",
    "znConst3",      "znConst1",      "znConst2",                "grZhot",
    "grViewProjT0",  "grViewProjT1",  "grViewProjT2",            "grViewProjT3",
    "grWorldViewT0", "grWorldViewT1", "grWorldViewT2",           "grTexTrans0T0",
    "grTexTrans0T1"};
constexpr float WIND_AMPLITUDE = 16.0f;
constexpr float WIND_RATE = 0.2f;
constexpr double WIND_PERIOD = 6.2831854820251465;
constexpr u32 CLUSTER_MAX_VERTICES = 0x10000;

void SetConstant(u32 id, float x, float y, float z, float w) {
  const float f[4] = {x, y, z, w};
  GrDeviceSetShaderConstantFloats(id, f);
}

u32 DeviceCaps() {
  return GrDeviceExists() ? GrDeviceGetMetric(nullptr, GR_METRIC_CAPS) : 0;
}

// A white 32 x 32 upright card for a model without a cluster geoset.
HHandle PlaceholderGeoset() {
  struct Vertex {
    float position[3], normal[3], uv[2];
  };
  Vertex vertices[4] = {{{-16, 0, 0}, {0, 0, -1}, {0, 1}},
                        {{-16, 0, -32}, {0, 0, -1}, {0, 0}},
                        {{16, 0, 0}, {0, 0, -1}, {1, 1}},
                        {{16, 0, -32}, {0, 0, -1}, {1, 0}}};
  u16 indices[6] = {0, 1, 2, 2, 1, 3};
  return GrGeosetCreate(4, GR_FVF_POSITION | GR_FVF_NORMAL | GR_FVF_TEXCOORD0, vertices, 6,
                        indices, 0);
}

// An opaque white DXT3 texture of one level.
HHandle PlaceholderTexture(const u32 size[2]) {
  const Coord2u dims{size[0], size[1]};
  u8** bits = GrImageAlloc(GR_FORMAT_DXT3, dims, 1, nullptr);
  if (!bits)
    return nullptr;
  const u32 blocks = ((size[0] + 3) / 4) * ((size[1] + 3) / 4);
  static constexpr u8 WHITE_BLOCK[16] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                         0xFF, 0xFF, 0x00, 0x00, 0, 0, 0, 0};
  for (u32 b = 0; b < blocks; ++b)
    std::memcpy(bits[0] + 16 * size_t(b), WHITE_BLOCK, 16);
  return GrTextureCreate(bits, GR_FORMAT_DXT3, dims, 1,
                         GR_TEXTURE_TRANSFER_OWNERSHIP | GR_TEXTURE_BLIT_SOURCE);
}

}  // namespace

void CPlacementMap::BuildClusterResources() {
  if (m_clusterResources)
    return;
  m_clusterResources = true;
  const std::vector<std::u16string> names = m_zones->defs.CollectClusterModels(true);
  const u32 count = u32(names.size());
  if (!count)
    return;
  // Sizes as the chunk lists them; a name it lacks reads 0 x 0, which
  // takes an 8 x 8 block.
  std::vector<u32> sizes(2 * count, 0);
  auto* sizePairs = reinterpret_cast<u32(*)[2]>(sizes.data());
  m_zones->models.GetTextureSizes(count, names.data(), sizePairs);
  std::vector<const char16_t*> fileNames(count);
  for (u32 i = 0; i < count; ++i)
    fileNames[i] = names[i].c_str();
  std::vector<HHandle> geosets(count, nullptr), textures(count, nullptr);
  std::vector<u32> texIndex(count, 0), wind(count, 0);
  u32 texCount = 0;
  ModelClusterCreate(count, fileNames.data(), geosets.data(), &texCount, texIndex.data(),
                     textures.data(), wind.data());
  ASSERTMSG(texCount <= count, "texCount <= count");
  std::vector<u32> blocks(2 * count, 8);
  for (u32 i = 0; i < count; ++i)
    ZoneTextureBlockSize(sizePairs[i], &blocks[2 * i]);
  for (u32 i = 0; i < count; ++i) {
    if (geosets[i])
      continue;
    geosets[i] = PlaceholderGeoset();
    texIndex[i] = texCount;
    if (texCount == textures.size())
      textures.push_back(nullptr);
    textures[texCount++] = PlaceholderTexture(&blocks[2 * i]);
    wind[i] = 0;
  }
  // Each texture is packed at the largest size its models list; a model
  // listing a smaller one reads the corner of that block.
  std::vector<u32> texSizes(2 * texCount, 8), offsets(2 * texCount, 0);
  ZoneSharedTextureBlocks(count, reinterpret_cast<const u32(*)[2]>(blocks.data()), texIndex.data(),
                          texCount, reinterpret_cast<u32(*)[2]>(texSizes.data()));
  u32 atlas[2];
  ZonePackTextures(texCount, reinterpret_cast<const u32(*)[2]>(texSizes.data()), atlas,
                   reinterpret_cast<u32(*)[2]>(offsets.data()));
  m_atlas = GrTextureCreateBlank(GR_FORMAT_DXT3, {atlas[0], atlas[1]}, 0,
                                 GR_TEXTURE_ENABLE_MODIFICATION);
  // Each copy keeps to its block: a texture larger than its block (or one
  // counted as 8 x 8) is cut at the block's edge.
  for (u32 t = 0; t < texCount; ++t) {
    if (m_atlas && textures[t])
      GrTextureBlt(m_atlas, {offsets[2 * t], offsets[2 * t + 1]}, textures[t],
                   {0, 0, texSizes[2 * t], texSizes[2 * t + 1]}, 0, 0);
    HandleCloseSafe(textures[t]);
  }
  m_entries.assign(m_zones->models.ClusterModelCount() + 1, ClusterEntry{});
  const float W = float(atlas[0]), H = float(atlas[1]);
  for (u32 i = 0; i < count; ++i) {
    const ClusterModel* model = m_zones->models.FindClusterModel(names[i]);
    if (!model || model->number >= m_entries.size() || m_entries[model->number].geoset) {
      HandleClose(geosets[i]);
      continue;
    }
    const u32* block = &blocks[2 * i];
    const u32* offset = &offsets[2 * texIndex[i]];
    ClusterEntry& e = m_entries[model->number];
    e.geoset = geosets[i];
    e.rowX[0] = float(block[0]) / W;
    e.rowX[2] = float(offset[0]) / W;
    e.rowY[1] = float(block[1]) / H;
    e.rowY[2] = float(offset[1]) / H;
    e.flags = wind[i] ? CLUSTER_ENTRY_WIND : 0;
  }
}

void CPlacementMap::ReleaseClusterResources() {
  for (Cluster& cluster : m_clusters)
    ReleaseCluster(&cluster);
  for (ClusterEntry& e : m_entries)
    HandleCloseSafe(e.geoset);
  m_entries.clear();
  HandleCloseSafe(m_atlas);
  m_atlas = nullptr;
  m_clusterGeosets = {};
  for (auto& rows : m_clusterRows)
    rows = {};
  for (auto& rows : m_clusterTexRows)
    rows = {};
  m_propsInvalid = true;
}

void CPlacementMap::ReleaseCluster(Cluster* cluster) {
  if (cluster->model)
    HandleClose(cluster->model);
  *cluster = Cluster{};
}

void CPlacementMap::BuildCluster(s32 x0, s32 y0, Cluster* cluster) {
  // A cell rebuilt (its record reused) drops the model it held.
  ReleaseCluster(cluster);
  float sum = 0;
  m_clusterGeosets.clear();
  for (auto& rows : m_clusterRows)
    rows.clear();
  for (auto& rows : m_clusterTexRows)
    rows.clear();
  bool wind = false;
  u32 vertices = 0;
  for (s32 y = y0; y < y0 + 4; ++y) {
    for (s32 x = x0; x < x0 + 4; ++x) {
      const Placement* first;
      u32 filled;
      const u32 count = GetChunk(0, x, y, &first, &filled);
      for (u32 i = 0; i < count; ++i) {
        const Placement& p = first[i];
        if (!p.cluster || p.cluster >= m_entries.size() || !m_entries[p.cluster].geoset)
          continue;
        const ClusterEntry& e = m_entries[p.cluster];
        // One model indexes its vertices with 16 bits: placements that
        // would pass that (large cluster models) stay out of the cell.
        const u32 added = IGrGeosetGetVertexCount(IGrGeosetFromHandle(e.geoset));
        if (vertices + added > CLUSTER_MAX_VERTICES)
          continue;
        vertices += added;
        sum += p.position[2];
        const float* f = p.forward;
        const float* u = p.up;
        const float s[3] = {f[1] * u[2] - f[2] * u[1], f[2] * u[0] - f[0] * u[2],
                            f[0] * u[1] - f[1] * u[0]};
        m_clusterGeosets.push_back(e.geoset);
        m_clusterRows[0].push_back({-s[0], s[1], -s[2], p.position[0]});
        m_clusterRows[1].push_back({-f[0], f[1], -f[2], p.position[1]});
        m_clusterRows[2].push_back({-u[0], u[1], -u[2], p.position[2]});
        m_clusterTexRows[0].push_back({e.rowX[0], e.rowX[1], e.rowX[2]});
        m_clusterTexRows[1].push_back({e.rowY[0], e.rowY[1], e.rowY[2]});
        wind = wind || (e.flags & CLUSTER_ENTRY_WIND);
      }
    }
  }
  const u32 listed = u32(m_clusterGeosets.size());
  if (!listed)
    return;
  const ChunkRect& map = m_levels[0].mapRect;
  cluster->centre[0] = 96.0f * float(x0) + 192.0f;
  cluster->centre[1] = 96.0f * float(y0) + 192.0f;
  // The mean height of the placements drawn.
  cluster->height = sum / float(listed);
  // The cell's upper-left corner kept inside the map: a cell over a map
  // edge that is not a multiple of four chunks starts outside it.
  const s32 left = std::max(x0, map.x0), top = std::min(y0 + 4, map.y1);
  // The lower-left corner, in level-0 chunks, of the terrain chunk (32 x 32
  // chunks) holding the cluster.
  const s32 bx = map.x0 + ((left - map.x0) & ~31);
  const s32 by = map.y1 - ((map.y1 - top) & ~31) - 32;
  cluster->texOffset[0] = -96.0f * float(bx);
  cluster->texOffset[1] = -96.0f * float(by);
  // The light texture of the terrain chunk holding cell (left - X0,
  // Y1 - top), counted from the map's west and north edges.
  HHandle light = nullptr;
  const s64 cellX = s64(left) - map.x0, cellY = s64(map.y1) - top;
  if (m_terrain && m_terrain->type == ITerrain::TERRAIN_TYPE_CLIENT && cellX >= 0 &&
      cellY >= 0 && cellX < m_terrain->dims.x && cellY < m_terrain->dims.y)
    light = ITerrain::TrnGetLightTexture(m_terrain, {u32(cellX), u32(cellY)}, nullptr);
  HHandle material = CreateClusterMaterial(light, cluster, wind);
  HandleCloseSafe(light);
  cluster->opacity = 255;
  cluster->model = GrModelCreateEx(
      listed, m_clusterGeosets.data(), material,
      reinterpret_cast<const float(*)[4]>(m_clusterRows[0].data()),
      reinterpret_cast<const float(*)[4]>(m_clusterRows[1].data()),
      reinterpret_cast<const float(*)[4]>(m_clusterRows[2].data()),
      reinterpret_cast<const float(*)[3]>(m_clusterTexRows[0].data()),
      reinterpret_cast<const float(*)[3]>(m_clusterTexRows[1].data()),
      (cluster->flags & CLUSTER_FLAG_WIND) ? CLUSTER_WIND_TEXCOORD_MODES : 0);
  HandleCloseSafe(material);
  if (!cluster->model) {
    *cluster = Cluster{};
    return;
  }
  const u32 white = 0xFFFFFFFF;
  GrModelSetSubmodelColor(cluster->model, 0, &white);
  GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
  GrModelSetWorldTransform(cluster->model, 0);
  GrModelSetLayer(cluster->model, CLUSTER_LAYER);
}

HHandle CPlacementMap::CreateClusterMaterial(HHandle lightTexture, Cluster* cluster, bool wind) {
  const u32 caps = DeviceCaps();
  const bool shaders = (caps & ZONE_CAPS_SHADERS) == ZONE_CAPS_SHADERS;
  HHandle textures[2] = {lightTexture, m_atlas};
  if (!(caps & ZONE_CAPS_PROGRAM_MATERIALS) && shaders && lightTexture) {
    cluster->flags |= CLUSTER_FLAG_MULTITEXTURED | (wind ? CLUSTER_FLAG_WIND : 0);
    const ZnShaderData data = ZnShaderClusterMaterial(wind, (m_mapFlags & 0x20) != 0);
    const u32 transforms[1] = {0};
    return GrMaterialCreateFromData(data.size, data.bytes, 2, textures, 1, transforms,
                                    CLUSTER_MATERIAL_FLAGS);
  }
  if (m_shaderState && lightTexture && shaders) {
    const ZnShaderData pixelData = ZnShaderClusterPixelProgram();
    HHandle pixel = GrMaterialProgramCreate(GR_PROGRAM_PIXEL, pixelData.size, pixelData.bytes,
                                            17, CLUSTER_PROGRAM_CONSTANTS);
    HHandle vertex = nullptr;
    if (wind && (caps & ZONE_CAPS_VERTEX_PROGRAMS)) {
      const ZnShaderData vertexData = ZnShaderClusterWindVertexProgram();
      vertex = GrMaterialProgramCreate(GR_PROGRAM_VERTEX, vertexData.size, vertexData.bytes, 17,
                                       CLUSTER_PROGRAM_CONSTANTS);
    }
    const u32 textureCount = 2;
    HHandle material =
        pixel ? GrMaterialCreateProgram(1, &pixel, vertex ? &vertex : nullptr, &textureCount,
                                        textures, CLUSTER_PROGRAM_TEX_FLAGS,
                                        CLUSTER_PROGRAM_TEX_ARRAYS, CLUSTER_PROGRAM_TEX_TRANSFORMS,
                                        &CLUSTER_PROGRAM_BLEND, CLUSTER_PROGRAM_FLAGS, CLUSTER_SORT)
              : nullptr;
    const u8 programFlags = CLUSTER_FLAG_MULTITEXTURED | (vertex ? CLUSTER_FLAG_WIND : 0);
    HandleCloseSafe(pixel);
    HandleCloseSafe(vertex);
    if (material && !(m_shaderState & ZONE_SHADER_TRY)) {
      cluster->flags |= programFlags;
      return material;
    }
    // The first program material of the map decides for all later ones.
    m_shaderState &= ~ZONE_SHADER_TRY;
    if (material && GrDeviceExists() && GrDeviceValidateMaterial(nullptr, material)) {
      m_shaderState |= ZONE_SHADER_VALID;
      cluster->flags |= programFlags;
      SetConstant(GrMaterialConstRegister1("znConst1"), 6.2831855f, -3.1415927f, 1.0f, -0.5f);
      SetConstant(GrMaterialConstRegister1("znConst2"), -2.5239851e-7f, 2.4760900e-5f,
                  -1.3888397e-3f, 4.1666642e-2f);
      SetConstant(GrMaterialConstRegister1("znConst3"), 0.15915494f, 0.25f, 0.001f, 0.0f);
      SetConstant(GrMaterialConstRegister1("znAfs"), 0.0f, 0.0f, 0.0f, 0.0f);
      return material;
    }
    HandleCloseSafe(material);
    m_shaderState &= ~ZONE_SHADER_VALID;
  }
  cluster->flags &= ~CLUSTER_FLAG_MULTITEXTURED;
  const u32 op = CLUSTER_FIXED_OP, value = CLUSTER_FIXED_VALUE;
  return GrMaterialCreate(1, &m_atlas, &op, &value, nullptr, nullptr, CLUSTER_FIXED_FLAGS,
                          CLUSTER_SORT);
}

void CPlacementMap::SetClusterTextureTransform(const Cluster* cluster) const {
  ASSERTMSG(cluster->flags & CLUSTER_FLAG_MULTITEXTURED,
            "cluster->flags & CLUSTER_FLAG_MULTITEXTURED");
  // World x, y over the terrain chunk to (u, v) = (x / 3072, 1 - y / 3072)
  // from its south-west corner, so that v counts rows from the north edge
  // as the light texture does.
  constexpr float k = 1.0f / ZONE_TERRAIN_CHUNK_SIDE;
  GrTransformLoadIdentity(GR_TRANSFORM_TEXTURE);
  GrTransformTranslate(GR_TRANSFORM_TEXTURE, {0.0f, 1.0f, 0.0f});
  GrTransformScale(GR_TRANSFORM_TEXTURE, {k, -k, 1.0f});
  GrTransformTranslate(GR_TRANSFORM_TEXTURE, {cluster->texOffset[0], cluster->texOffset[1], 0.0f});
  GrTransformMultiplyViewInverse(GR_TRANSFORM_TEXTURE);
  GrModelSetTextureTransform(cluster->model, 0);
}

void CPlacementMap::UpdateWind(float dt, float wind) {
  m_windPhase = float(std::fmod(double(dt) * wind + m_windPhase, WIND_PERIOD));
  if (!m_windConstant)
    m_windConstant = GrMaterialConstRegister1("znAfs");
  SetConstant(m_windConstant, WIND_AMPLITUDE, WIND_RATE, 0.0f, m_windPhase);
}

}  // namespace IZones
