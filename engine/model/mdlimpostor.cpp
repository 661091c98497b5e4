// The impostor manager: sheets, target sets shared through a hash of their
// files, the per-frame decision with its cross-fade, picture rendering into
// sheet rectangles and the periodic pass that hands rectangles to the most
// used views.
#include "engine/model/mdlimpostor.h"

#include <algorithm>
#include <cmath>
#include <list>
#include <unordered_map>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/rtl/crc.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grgeoset.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grrender.h"
#include "engine/gr/grsolid.h"
#include "engine/gr/grtexsheet.h"
#include "engine/gr/grtrans.h"
#include "engine/model/mdlanim.h"
#include "engine/model/mdlapi.h"
#include "engine/model/mdlinst.h"
#include "engine/model/mdlseq.h"
#include "engine/model/shaders/mdlshaders.h"

namespace {

constexpr s32 PASS_INTERVAL = 50000;
constexpr float ELEVATION = 0.9659258f;  // cos 15 degrees
constexpr float EYE_HEIGHT = 76.0f + 129.4f;
constexpr float LOOK_HEIGHT = 76.0f;
constexpr float INSET = 0.006f;
constexpr u32 STATUS_NOT_AVAILABLE = 0;
constexpr u32 STATUS_RENDERED = 1;
constexpr u32 PICTURE_FLAGS = 0x36;       // no fade, full detail, ready
// The picture's material makes its own haze (the back end adds none).
constexpr u32 PICTURE_MATERIAL_FLAGS = 0x40;
constexpr u32 PICTURE_KEY_FLAG = 0x40;
constexpr u32 PICTURE_SEQUENCE = 0x8985FC36;
constexpr u32 EFFECT_PICTURE = 2;

// Horizontal eye offsets of the eight views (times the fade distance).
constexpr float EYE_OFFSETS[MODEL_IMPOSTOR_ANGLES][2] = {
    {0.892399f, -0.369644f}, {0.369644f, -0.892399f}, {-0.369644f, -0.892399f},
    {-0.892399f, -0.369644f}, {-0.892399f, 0.369644f}, {-0.369644f, 0.892399f},
    {0.369644f, 0.892399f},   {0.892399f, 0.369644f}};

struct Target {
  Coord3f eye{};
  s32 useStamp = 0;
  u32 useCount = 0;
  Coord2u size{0, 0};
  HGrMaterial mtl = nullptr;
  HGrTexture renderTarget = nullptr;
  u32 status = STATUS_NOT_AVAILABLE;
  float uv[4] = {};  // uMin, vMin, uMax, vMax
};

struct TargetSet {
  u32 hash = 0;
  ModelGeometryRecord* geom = nullptr;
  ModelSkeletonRecord* skel = nullptr;
  u32 octant = 0;
  u32 key = 0;
  bool noLayered = false;
  u32 count = 0;
  u32 id = 0;
  Coord3f position{};
  Coord3f facing{};
  float bounds[4] = {};  // minX, minY, maxX, maxY
  float depth = 0;
  Target targets[MODEL_IMPOSTOR_ANGLES];
};

struct Impostor {
  HGrModel quad = nullptr;
  HGrMaterial mtl = nullptr;  // borrowed
  u8 alpha = 0;
  u32 targetId = 0;
  Coord3f position{};
  s32 lastTime = -1;
  s32 fade = -1;
  float rollA[4] = {0, 0, 0, 1};
  float rollB[4] = {0, 0, 0, 1};
  u32 index = 0;
};

struct Manager {
  bool created = false;
  bool passNeeded = false;
  std::list<HGrTextureSheet> freeSheets, fullSheets;
  std::vector<Impostor> impostors = std::vector<Impostor>(1);
  std::vector<TargetSet> sets = std::vector<TargetSet>(1);
  std::unordered_multimap<u32, u32> table;  // hash -> target-set id
  std::vector<u32> freeImpostors, freeSets;
  HGrMaterial dummyMtl = nullptr;
  u32 assigned = 0;
  u32 resetCount = 0;
  s32 lastPass = 0;
  ModelRenderList models;  // reused for every picture
  // No destructor work: the graphics handles are closed by
  // ModelImpostorsRelease at UI shutdown, before the device goes.
} s_imp;

Impostor& Imp(u32 id) {
  ASSERT(id && id < s_imp.impostors.size());
  return s_imp.impostors[id];
}
TargetSet& Set(u32 id) {
  ASSERT(id < s_imp.sets.size());
  return s_imp.sets[id];
}

// A released record's id, or a new record at the end.
template <class T>
u32 TakeRecord(std::vector<T>& records, std::vector<u32>& freeIds) {
  if (freeIds.empty()) {
    records.emplace_back();
    return u32(records.size() - 1);
  }
  const u32 id = freeIds.back();
  freeIds.pop_back();
  return id;
}

// The octant of a horizontal unit facing; (0, 1) stands for no facing.
u32 FacingOctant(const Coord3f& f) {
  return (f.x == 0 && f.y == 0) ? ModelImpostorOctant(0, 1) : ModelImpostorOctant(f.x, f.y);
}

u32 Caps() { return GrDeviceExists() ? GrDeviceGetMetric(nullptr, GR_METRIC_CAPS) : 0; }

Coord3f Horizontal(const Coord3f& v) {
  const float len = std::sqrt(v.x * v.x + v.y * v.y);
  if (len == 0)
    return {0, 0, 0};
  return {v.x / len, v.y / len, 0};
}

void Normalise(float q[4]) {
  const float len = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
  if (len > 0)
    for (u32 i = 0; i < 4; ++i) q[i] /= len;
}

// The two roll quaternions from the up vector and the facing.
void SetRoll(Impostor& imp, const Coord3f& a, const Coord3f& f) {
  const float c = a.x * f.y - a.y * f.x, d = a.x * f.x + a.y * f.y;
  const float C = c * std::fabs(c), D = d * std::fabs(d);
  if (a.z > 0) {
    const float ra[4] = {0, -1, 0, C}, rb[4] = {0, -1, 0, D};
    std::copy(ra, ra + 4, imp.rollA);
    std::copy(rb, rb + 4, imp.rollB);
  } else {
    const float ra[4] = {0, C, 0, -1}, rb[4] = {0, D, 0, -1};
    std::copy(ra, ra + 4, imp.rollA);
    std::copy(rb, rb + 4, imp.rollB);
  }
  Normalise(imp.rollA);
  Normalise(imp.rollB);
}

float FadeDistance(const TargetSet& s) { return s.skel->data.fadeDistance; }

// The silhouette of extent 0 seen from view 0's elevation.
void Silhouette(TargetSet& s) {
  const float* e = s.skel->data.extents[0];
  const float R = FadeDistance(s);
  GrTransformPush(GR_TRANSFORM_WORLD);
  GrTransformLookAt(GR_TRANSFORM_WORLD, {R * ELEVATION, 0, -EYE_HEIGHT}, {0, 0, -LOOK_HEIGHT},
                    {0, 0, -1});
  Coord3f corners[8];
  for (u32 i = 0; i < 8; ++i)
    corners[i] = {(i & 1) ? e[0] : -e[0], (i & 2) ? e[0] : -e[0], (i & 4) ? -e[2] : -e[1]};
  GrTransformPoints(GR_TRANSFORM_WORLD, false, 8, corners);
  GrTransformPop(GR_TRANSFORM_WORLD, 1);
  float depth = corners[0].z;
  for (const Coord3f& c : corners) depth = std::max(depth, c.z);
  s.depth = depth;
  s.bounds[0] = s.bounds[1] = 1e30f;
  s.bounds[2] = s.bounds[3] = -1e30f;
  for (const Coord3f& c : corners) {
    const float k = c.z != 0 ? depth / c.z : 1.0f;
    s.bounds[0] = std::min(s.bounds[0], c.x * k);
    s.bounds[1] = std::min(s.bounds[1], c.y * k);
    s.bounds[2] = std::max(s.bounds[2], c.x * k);
    s.bounds[3] = std::max(s.bounds[3], c.y * k);
  }
}

u32 Attach(ModelGeometryRecord* geom, ModelSkeletonRecord* skel, const Coord3f& position,
           const Coord3f& facing, u32 key) {
  const u32 octant = FacingOctant(facing);
  const void* refs[2] = {geom, skel};
  const u32 hash = HashData32(refs, sizeof(refs));
  auto [lo, hi] = s_imp.table.equal_range(hash);
  for (auto it = lo; it != hi; ++it) {
    TargetSet& s = s_imp.sets[it->second];
    if (s.geom == geom && s.skel == skel && s.key == key && s.octant == octant) {
      ++s.count;
      return s.id;
    }
  }
  const u32 id = TakeRecord(s_imp.sets, s_imp.freeSets);
  TargetSet& s = s_imp.sets[id];
  s = TargetSet{};
  s.hash = hash;
  s.geom = geom;
  s.skel = skel;
  s.octant = octant;
  s.key = key;
  s.count = 1;
  s.id = id;
  s.noLayered = geom->data.layeredMtlCount == 0;
  s.position = position;
  s.facing = facing;
  Silhouette(s);
  const Coord2u size = ModelImpostorPictureSize(skel->data.extents[0]);
  const float R = FadeDistance(s);
  for (u32 k = 0; k < MODEL_IMPOSTOR_ANGLES; ++k) {
    s.targets[k].size = size;
    s.targets[k].eye = {position.x + EYE_OFFSETS[k][0] * R, position.y + EYE_OFFSETS[k][1] * R,
                        position.z - EYE_HEIGHT};
  }
  s_imp.table.emplace(hash, id);
  return id;
}

void UpdateSheetLists() {
  for (auto it = s_imp.freeSheets.begin(); it != s_imp.freeSheets.end();) {
    if (GrTextureSheetIsFull(*it)) {
      s_imp.fullSheets.push_back(*it);
      it = s_imp.freeSheets.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = s_imp.fullSheets.begin(); it != s_imp.fullSheets.end();) {
    if (!GrTextureSheetIsFull(*it)) {
      s_imp.freeSheets.push_back(*it);
      it = s_imp.fullSheets.erase(it);
    } else {
      ++it;
    }
  }
}

bool Room(const Coord2u& size) {
  for (HGrTextureSheet sheet : s_imp.freeSheets)
    if (GrTextureSheetCanFit(sheet, size))
      return true;
  return false;
}

void ReleaseTarget(u32 setId, u32 k) {
  Target& t = s_imp.sets[setId].targets[k];
  ASSERT(t.renderTarget);
  for (u32 i = 1; i < s_imp.impostors.size(); ++i) {
    Impostor& imp = s_imp.impostors[i];
    if (imp.targetId == setId && imp.quad && imp.mtl != s_imp.dummyMtl) {
      if (s_imp.dummyMtl)
        GrModelSetMaterial(imp.quad, s_imp.dummyMtl);
      imp.mtl = s_imp.dummyMtl;
    }
  }
  HandleCloseSafe(t.mtl);
  HandleCloseSafe(t.renderTarget);
  t.mtl = nullptr;
  t.renderTarget = nullptr;
  t.status = STATUS_NOT_AVAILABLE;
  t.useCount = 0;
  ASSERT(s_imp.assigned);
  --s_imp.assigned;
}

bool Assign(u32 setId, u32 k) {
  Target& t = s_imp.sets[setId].targets[k];
  ASSERT(t.status == STATUS_NOT_AVAILABLE);
  for (HGrTextureSheet sheet : s_imp.freeSheets) {
    Rect2u rect{};
    HGrTexture tex = GrTextureSheetAlloc(sheet, t.size, &rect);
    if (!tex)
      continue;
    t.renderTarget = tex;
    const float scale = 1.0f / float(IMPOSTOR_SHEET_SIZE);
    t.uv[0] = float(rect.x0) * scale;
    t.uv[1] = float(rect.y0) * scale;
    t.uv[2] = float(rect.x1) * scale;
    t.uv[3] = float(rect.y1) * scale;
    t.status = STATUS_RENDERED;
    ++s_imp.assigned;
    s_imp.passNeeded = true;
    return true;
  }
  return false;
}

// A one-layer material on a solid white texture.
HGrMaterial WhiteMaterial() {
  const u32 white = 0xFFFFFFFF;
  HGrTexture tex = GrTextureCreateColor(&white);
  const u32 op = 0;
  HGrMaterial m = GrMaterialCreate(1, &tex, &op, nullptr, nullptr, nullptr, 0, 0);
  HandleCloseSafe(tex);
  return m;
}

// Renders view k of a target set into its rectangle and makes its material.
void RenderPicture(u32 setId, u32 k) {
  TargetSet& s = s_imp.sets[setId];
  Target& t = s.targets[k];
  ASSERT(t.status != STATUS_NOT_AVAILABLE && !t.mtl);
  const u32 flags = PICTURE_FLAGS | (s.key ? PICTURE_KEY_FLAG : 0);
  HModel model = ModelCreateEx(s.skel->name.c_str(), s.position, flags, nullptr);
  ModelSetPosition(model, s.position, s.facing, {0, 0, -1});
  ModelSeqStartById(ModelFromHandle(model), PICTURE_SEQUENCE, SEQ_PLAY_CUT);

  GrTransformPush(GR_TRANSFORM_PROJECTION);
  GrTransformPush(GR_TRANSFORM_VIEW);
  GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
  GrTransformFrustum(GR_TRANSFORM_PROJECTION, {s.bounds[0], s.bounds[1], s.bounds[2], s.bounds[3]},
                     s.depth);
  GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
  GrTransformLookAt(GR_TRANSFORM_VIEW, t.eye, {s.position.x, s.position.y, s.position.z - LOOK_HEIGHT},
                    {0, 0, -1});
  s_imp.models.clear();
  ModelRender(model, 0, &s_imp.models, 0);
  ASSERT(!s_imp.models.empty());
  GrModelSetTransforms(u32(s_imp.models.size()), s_imp.models.data());

  GrDeviceSetRenderTarget(nullptr, t.renderTarget, true);
  GrDevicePushFog(nullptr);
  GrDeviceSetFog(nullptr, 0, 0, 0);
  GrDeviceSetHaze(nullptr, 0, 0);
  const u32 debug = GrDeviceGetDebugMode(nullptr);
  if (debug != 1)
    GrDeviceSetDebugMode(nullptr, 0);
  GrDeviceSetViewport(nullptr, t.uv[0], t.uv[1], t.uv[2], t.uv[3]);
  GrDeviceClear(nullptr, GR_CLEAR_COLOR | GR_CLEAR_DEPTH, 0);
  auto render = [] {
    GrDeviceRenderModels(nullptr, u32(s_imp.models.size()), s_imp.models.data(), 0);
    GrDeviceFlush(nullptr);
  };
  if (Caps() & GR_CAPS_PIXEL_SHADERS) {
    if (!s.noLayered)
      render();
    ModelAddEffect(model, EFFECT_PICTURE);
    s_imp.models.clear();
    ModelRender(model, 0, &s_imp.models, 0);
    render();
  } else {
    render();
  }
  GrDeviceSetRenderTarget(nullptr, nullptr, true);
  GrDeviceSetViewport(nullptr, 0, 0, 1, 1);
  GrDevicePopFog(nullptr);
  GrDeviceSetDebugMode(nullptr, debug);
  GrTransformPop(GR_TRANSFORM_VIEW, 1);
  GrTransformPop(GR_TRANSFORM_PROJECTION, 1);
  s_imp.models.clear();
  HandleClose(model);

  // The picture's material: hazed, alpha as coverage, texture transform 0
  // placing the rectangle (the quad's own transform 0).
  const ModelShaderData data = ModelImpostorMaterialData();
  const u32 transform = 0;
  t.mtl = GrMaterialCreateFromData(data.size, data.bytes, 1, &t.renderTarget, 1, &transform,
                                   PICTURE_MATERIAL_FLAGS);
}

void MakeQuad(Impostor& imp) {
  const TargetSet& s = s_imp.sets[imp.targetId];
  const float* e = s.skel->data.extents[0];
  const float q = s.depth != 0 ? FadeDistance(s) * ELEVATION / s.depth : 0;
  const float centre = -(e[1] + e[2]) / 2;
  const float half = q * (s.bounds[3] - s.bounds[1]) / 2;
  const float zLow = centre - half, zHigh = centre + half;
  const float x0 = q * s.bounds[0], x1 = q * s.bounds[2];
  float vertices[4][5] = {{x0, 0, zLow, 1, 1}, {x1, 0, zLow, 0, 1}, {x0, 0, zHigh, 1, 0},
                          {x1, 0, zHigh, 0, 0}};
  u16 indices[6] = {0, 2, 1, 1, 2, 3};
  HGrGeoset geoset =
      GrGeosetCreate(4, GR_FVF_POSITION | GR_FVF_TEXCOORDS(1), vertices, 6, indices, 0);
  HGrMaterial temp = s_imp.dummyMtl ? nullptr : WhiteMaterial();
  HGrMaterial mtl = s_imp.dummyMtl ? s_imp.dummyMtl : temp;
  imp.quad = GrModelCreate(1, &geoset, &mtl, nullptr, nullptr);
  imp.mtl = s_imp.dummyMtl;
  HandleCloseSafe(temp);
  HandleCloseSafe(geoset);
  if (!imp.quad)
    return;
  GrModelSetLayer(imp.quad, 3);
  GrModelSetTag(imp.quad, ExtractArchiveFileId(s.skel->name.c_str()) | 0xC0000000u);
}

void ReleaseReference(u32 setId) {
  TargetSet& s = Set(setId);
  ASSERT(s.count);
  if (--s.count)
    return;
  for (u32 k = 0; k < MODEL_IMPOSTOR_ANGLES; ++k)
    if (s.targets[k].renderTarget)
      ReleaseTarget(setId, k);
  UpdateSheetLists();
  auto [lo, hi] = s_imp.table.equal_range(s.hash);
  for (auto it = lo; it != hi; ++it)
    if (it->second == setId) {
      s_imp.table.erase(it);
      break;
    }
  s_imp.freeSets.push_back(setId);
}

// Rectangles for the views used most in the last frame.
void Reassign(s32 time) {
  struct Entry {
    u32 priority, set, k;
  };
  std::vector<Entry> entries;
  for (u32 id = 0; id < s_imp.sets.size(); ++id)
    for (u32 k = 0; k < MODEL_IMPOSTOR_ANGLES; ++k) {
      const TargetSet& s = s_imp.sets[id];
      const Target& t = s.targets[k];
      entries.push_back({t.useStamp == time && s.count ? t.useCount : 0, id, k});
    }
  std::stable_sort(entries.begin(), entries.end(),
                   [](const Entry& a, const Entry& b) { return a.priority > b.priority; });
  const size_t n = s_imp.assigned;
  size_t pos = entries.size();
  while (pos > n && entries[pos - 1].priority == 0) {
    --pos;
    if (s_imp.sets[entries[pos].set].targets[entries[pos].k].renderTarget)
      ReleaseTarget(entries[pos].set, entries[pos].k);
  }
  UpdateSheetLists();
  if (pos <= n || n < 2)
    return;
  size_t victim = pos;
  for (size_t w = 0; w + 1 < n; ++w) {
    const Entry& want = entries[w];
    if (!want.set || s_imp.sets[want.set].targets[want.k].renderTarget)
      continue;
    bool placed = false;
    while (victim > n && !placed) {
      --victim;
      const Entry& v = entries[victim];
      if (!s_imp.sets[v.set].targets[v.k].renderTarget)
        continue;
      ReleaseTarget(v.set, v.k);
      UpdateSheetLists();
      if (Assign(want.set, want.k)) {
        RenderPicture(want.set, want.k);
        UpdateSheetLists();
        placed = true;
      }
    }
    if (!placed)
      return;
  }
}

}  // namespace

u32 ModelImpostorOctant(float x, float y) {
  if (std::fabs(x) <= std::fabs(y)) {
    if (y > 0)
      return x >= 0 ? 2 : 1;
    return x >= 0 ? 5 : 6;
  }
  if (y > 0)
    return x >= 0 ? 3 : 0;
  return x >= 0 ? 4 : 7;
}

Coord2u ModelImpostorPictureSize(const float extent[3]) {
  const float r = extent[0], h = std::fabs(extent[1] - extent[2]);
  if (r <= 45 && h <= 90)
    return {32, 32};
  if (r > 2 * h)
    return {64, 32};
  if (4 * r < h)
    return {32, 64};
  return {64, 64};
}

void ModelImpostorsCreate() {
  ASSERT(s_imp.freeSheets.empty());
  if (!(Caps() & GR_CAPS_RENDER_TARGETS))
    return;
  s_imp.created = true;
  s_imp.passNeeded = true;
  std::vector<HHandle> textures;
  for (u32 i = 0; i < IMPOSTOR_SHEETS; ++i) {
    HGrTextureSheet sheet = GrTextureSheetCreate({IMPOSTOR_SHEET_SIZE, IMPOSTOR_SHEET_SIZE});
    if (!sheet)
      continue;
    s_imp.freeSheets.push_back(sheet);
    textures.push_back(GrTextureSheetGetTexture(sheet));
  }
  GrDevicePreloadTextures(nullptr, u32(textures.size()), textures.data());
  for (HHandle t : textures) HandleCloseSafe(t);
  s_imp.dummyMtl = WhiteMaterial();
  s_imp.resetCount = GrDeviceGetResetCount(nullptr);
}

void ModelImpostorsRelease() {
  for (TargetSet& s : s_imp.sets)
    for (Target& t : s.targets) {
      HandleCloseSafe(t.mtl);
      HandleCloseSafe(t.renderTarget);
      t.mtl = nullptr;
      t.renderTarget = nullptr;
      t.status = STATUS_NOT_AVAILABLE;
    }
  for (Impostor& imp : s_imp.impostors) {
    HandleCloseSafe(imp.quad);
    imp.quad = nullptr;
    imp.mtl = nullptr;
  }
  for (HGrTextureSheet sheet : s_imp.freeSheets) HandleClose(sheet);
  for (HGrTextureSheet sheet : s_imp.fullSheets) HandleClose(sheet);
  s_imp.freeSheets.clear();
  s_imp.fullSheets.clear();
  s_imp.assigned = 0;
  s_imp.created = false;
  HandleCloseSafe(s_imp.dummyMtl);
  s_imp.dummyMtl = nullptr;
}

bool ModelImpostorsAreCreated() { return s_imp.created; }

void ModelImpostorsUpdate(s32 time) {
  if (s_imp.created && GrDeviceExists()) {
    const u32 resets = GrDeviceGetResetCount(nullptr);
    if (resets != s_imp.resetCount) {
      s_imp.resetCount = resets;
      if (Caps() & GR_CAPS_RENDER_TARGETS) {
        for (u32 id = 0; id < s_imp.sets.size(); ++id)
          for (u32 k = 0; k < MODEL_IMPOSTOR_ANGLES; ++k) {
            Target& t = s_imp.sets[id].targets[k];
            if (t.status != STATUS_RENDERED)
              continue;
            HandleCloseSafe(t.mtl);
            t.mtl = nullptr;
            RenderPicture(id, k);
          }
      } else {
        ModelImpostorsRelease();
      }
    }
  }
  if (ModelTimeSince(time, s_imp.lastPass) <= PASS_INTERVAL)
    return;
  s_imp.lastPass = time;
  if (!s_imp.passNeeded)
    return;
  UpdateSheetLists();
  if (!Room({32, 32}))
    Reassign(time);
  s_imp.passNeeded = false;
}

u32 ModelImpostorCreate(ModelGeometryRecord* geom, ModelSkeletonRecord* skel,
                        const Coord3f& position, const Coord3f& facing, const Coord3f& up,
                        u32 numAngles, u32 key) {
  ASSERT(numAngles == MODEL_IMPOSTOR_ANGLES);
  const Coord3f f = Horizontal(facing);
  const u32 id = TakeRecord(s_imp.impostors, s_imp.freeImpostors);
  Impostor& imp = s_imp.impostors[id];
  imp = Impostor{};
  imp.index = id;
  imp.position = position;
  SetRoll(imp, up, f);
  imp.targetId = Attach(geom, skel, position, f, key);
  MakeQuad(imp);
  return id;
}

bool ModelImpostorDestroy(u32 id) {
  if (!id)
    return false;
  Impostor& imp = Imp(id);
  ASSERT(imp.index == id);
  if (imp.targetId)
    ReleaseReference(imp.targetId);
  imp.targetId = 0;
  HandleCloseSafe(imp.quad);
  imp.quad = nullptr;
  s_imp.freeImpostors.push_back(id);
  return true;
}

void ModelImpostorSetPosition(u32 id, const Coord3f& position, const Coord3f& forward,
                              const Coord3f& up) {
  if (!id)
    return;
  Impostor& imp = Imp(id);
  imp.position = position;
  const Coord3f f = Horizontal(forward);
  const u32 octant = FacingOctant(f);
  const TargetSet& old = Set(imp.targetId);
  if (octant == old.octant)
    return;
  ModelGeometryRecord* geom = old.geom;
  ModelSkeletonRecord* skel = old.skel;
  const u32 key = old.key;
  ReleaseReference(imp.targetId);
  imp.targetId = Attach(geom, skel, position, f, key);
  SetRoll(imp, up, f);
}

bool ModelImpostorPrepare(u32 id, const Coord3f& camera, float fadeDistanceSq, s32 time,
                          u32 renderFlags, bool* decided) {
  Impostor& imp = Imp(id);
  const float dx = imp.position.x - camera.x, dy = imp.position.y - camera.y,
              dz = imp.position.z - camera.z;
  const float dist2 = dx * dx + dy * dy + dz * dz;
  const Coord3f dir = Horizontal({dx, dy, 0});
  const u32 k = ModelImpostorOctant(dir.x, dir.y);
  TargetSet& s = Set(imp.targetId);
  Target& t = s.targets[k];
  const bool room = Room(t.size);
  const bool wanted = dist2 >= fadeDistanceSq && (room || t.status == STATUS_RENDERED);
  if (imp.fade < 0) {
    imp.fade = wanted ? IMPOSTOR_FADE_FULL : 0;
    imp.lastTime = time;
  }
  const bool frozen = renderFlags & IMPOSTOR_RENDER_FROZEN;
  if (!frozen) {
    const s64 step = ModelTimeSince(time, imp.lastTime);
    imp.fade = s32(std::clamp<s64>(imp.fade + (wanted ? step : -step), 0, IMPOSTOR_FADE_FULL));
    imp.lastTime = time;
  }
  const bool inside = dist2 < fadeDistanceSq;
  if ((renderFlags & IMPOSTOR_RENDER_NO_CROSSFADE) && inside)
    return false;
  if (!frozen && !(inside && imp.fade == 0)) {
    if (t.useStamp != time) {
      t.useStamp = time;
      t.useCount = 0;
    }
    ++t.useCount;
  }
  *decided = true;
  if (t.status == STATUS_NOT_AVAILABLE && !room)
    return false;
  if (!imp.quad)
    MakeQuad(imp);
  if (!t.renderTarget && Assign(imp.targetId, k))
    RenderPicture(imp.targetId, k);
  if (imp.quad && t.mtl && t.mtl != imp.mtl) {
    GrModelSetSubmodelMaterial(imp.quad, 0, t.mtl);
    imp.mtl = t.mtl;
    GrTransformPush(GR_TRANSFORM_TEXTURE);
    GrTransformLoadIdentity(GR_TRANSFORM_TEXTURE);
    const float u0 = t.uv[0] + INSET, v0 = t.uv[1] + INSET;
    const float u1 = t.uv[2] - INSET, v1 = t.uv[3] - INSET;
    GrTransformTranslate(GR_TRANSFORM_TEXTURE, {u0, 1 - v0, 0});
    GrTransformScale(GR_TRANSFORM_TEXTURE, {u1 - u0, -(v1 - v0), 1});
    GrModelSetTextureTransform(imp.quad, 0);
    GrTransformPop(GR_TRANSFORM_TEXTURE, 1);
  }
  return true;
}

s32 ModelImpostorGetFade(u32 id) { return Imp(id).fade; }

HGrModel ModelImpostorGetModel(u32 id) { return Imp(id).quad; }

void ModelImpostorSetTransform(u32 id, const GrRow axes[3], float dirX, float dirY, float scale) {
  Impostor& imp = Imp(id);
  GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
  const GrRow r0{axes[0].x, axes[0].y, axes[0].z, imp.position.x};
  const GrRow r1{axes[1].x, axes[1].y, axes[1].z, imp.position.y};
  const GrRow r2{axes[2].x, axes[2].y, axes[2].z, imp.position.z};
  GrTransformMultiplyAxes(GR_TRANSFORM_WORLD, r0, r1, r2);
  const float t = dirY * dirY;
  MdlQuat a{imp.rollA[0], imp.rollA[1], imp.rollA[2], imp.rollA[3]};
  if (dirY > 0)
    a.y = -a.y;
  const MdlQuat b{imp.rollB[0], imp.rollB[1], imp.rollB[2], imp.rollB[3]};
  GrRow roll[3];
  QuatBlendToMatrix(b, a, t, roll);
  GrTransformMultiplyAxes(GR_TRANSFORM_WORLD, roll[0], roll[1], roll[2]);
  if (scale != 1.0f)
    GrTransformScaleUniform(GR_TRANSFORM_WORLD, scale);
  (void)dirX;
  if (!imp.quad)
    MakeQuad(imp);
  if (imp.quad)
    GrModelSetWorldTransform(imp.quad, 0);
}

bool ModelImpostorSplitAlpha(u32 id, u8 alpha, u8* modelAlpha) {
  Impostor& imp = Imp(id);
  const s32 fade = std::max(imp.fade, 0);
  const u8 impAlpha = u8(std::lround(double(alpha) * fade / IMPOSTOR_FADE_FULL));
  *modelAlpha = u8(alpha - impAlpha);
  if (impAlpha != imp.alpha) {
    imp.alpha = impAlpha;
    if (imp.quad) {
      const u32 colour = 0x00FFFFFFu | (u32(impAlpha) << 24);
      GrModelSetSubmodelColor(imp.quad, 0, &colour);
    }
  }
  return imp.fade >= IMPOSTOR_FADE_FULL;
}

u32 ModelImpostorGetTargetSet(u32 id) { return Imp(id).targetId; }
u32 ModelImpostorTargetSetUsers(u32 setId) { return Set(setId).count; }
Coord2u ModelImpostorTargetSize(u32 setId, u32 angle) {
  const Target& t = Set(setId).targets[angle];
  return t.renderTarget ? t.size : Coord2u{0, 0};
}
bool ModelImpostorTargetHasPicture(u32 setId, u32 angle) {
  return Set(setId).targets[angle].mtl != nullptr;
}
u32 ModelImpostorAssignedTargets() { return s_imp.assigned; }
