// Map overlays: the handle object, its layers and parameters, the material
// over the layer textures, the ground geometry from the terrain and the
// per-frame animation of colour and texture transforms.
#include "engine/map/overlays/mapoverlay.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/rtl/mathutil.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtrans.h"
#include "engine/map/mapint.h"
#include "engine/map/environment/envgr.h"
#include "engine/map/terrain/trnquery.h"

namespace {

constexpr u32 LAYER_OP = 7;                // blend by the texture's alpha
// Through texture transform i, clamped (0x980; 0x99A also modulated by the
// constant colour), read in 3-D: the camera-space position has three
// coordinates.
constexpr u32 TRANSFORM_3D = 0x800000;
constexpr u32 LAYER_FLAGS = 0x980 | TRANSFORM_3D;
constexpr u32 LAYER_FLAGS_ALT = 0x99A | TRANSFORM_3D;
constexpr s32 CAMERA_SPACE = -1;           // texture array: the camera-space position
constexpr u32 MATERIAL_FLAGS = 0x40;
constexpr u32 MATERIAL_SORT = 4;
constexpr float LIFT = -0.5f;  // half a unit above the ground (z grows downwards)

constexpr float DEFAULT_PARAMS[MAP_OVERLAY_PARAMS] = {0.5f, 0.0f, 0.5f, 0.1f,
                                                      0.0f, 2.0f, 0.7853981852531433f};

struct Layer {
  HHandle texture = nullptr;
  u32 flags = 0;
  float params[MAP_OVERLAY_PARAMS] = {};
};

class CMapOverlay final : public CRefObject {
 public:
  ~CMapOverlay() override;
  void Release();  // closes the device objects and the textures

  u32 key = 0;
  u32 colour = 0xFFFFFFFF;
  float orientation[2] = {};
  u32 flags = 0;
  HHandle geoset = nullptr;
  std::vector<Layer> layers;
  HHandle material = nullptr;
  HHandle model = nullptr;
  MapPathPoint placement{};
  float radius = 0.0f;
  MapOverlayRect rect{};
  float textureScale[2] = {};
  float scaleFactor = 1.0f;
  MapOverlayManager* manager = nullptr;  // null once off the map
};


CMapOverlay* IGet(HMapOverlay handle) {
  return HandleGet<CMapOverlay>(handle, MAP_OVERLAY_ACCESS_KEY);
}

}  // namespace

struct MapOverlayManager {
  double clock = 0.0;
  std::vector<CMapOverlay*> list;
  bool rebuildAll = false;
};

namespace {

void CMapOverlay::Release() {
  EnvCloseHandle(&model);
  EnvCloseHandle(&geoset);
  EnvCloseHandle(&material);
  for (Layer& layer : layers)
    EnvCloseHandle(&layer.texture);
  key = 0;
}

CMapOverlay::~CMapOverlay() {
  Release();
  if (manager) {
    auto& list = manager->list;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
}

// Every layer pulsing its alpha shares one pulse; depths lie in (0, 1] and
// frequencies are not negative.
bool IValid(const CMapOverlay& o) {
  const float* shared = nullptr;
  for (const Layer& layer : o.layers) {
    const float* p = layer.params;
    if (layer.flags & MAP_OVERLAY_LAYER_PULSE_ALPHA) {
      if (!(p[0] > 0.0f && p[0] <= 1.0f) || !(p[2] >= 0.0f))
        return false;
      if (shared && (shared[0] != p[0] || shared[1] != p[1] || shared[2] != p[2]))
        return false;
      shared = p;
    }
    if ((layer.flags & MAP_OVERLAY_LAYER_PULSE_SCALE) &&
        (!(p[3] > 0.0f && p[3] <= 1.0f) || !(p[5] >= 0.0f)))
      return false;
  }
  return true;
}

void IBuildMaterial(CMapOverlay* o) {
  EnvCloseHandle(&o->material);
  const u32 n = u32(o->layers.size());
  if (!n)
    return;
  std::vector<HHandle> textures(n);
  std::vector<u32> ops(n), flags(n);
  std::vector<s32> arrays(n, CAMERA_SPACE), transforms(n);
  for (u32 i = 0; i < n; ++i) {
    const Layer& layer = o->layers[i];
    textures[i] = layer.texture;
    ops[i] = (layer.flags & MAP_OVERLAY_LAYER_MATERIAL_8) | LAYER_OP;
    flags[i] = (layer.flags & MAP_OVERLAY_LAYER_ALT_OP) ? LAYER_FLAGS_ALT : LAYER_FLAGS;
    transforms[i] = s32(i);
  }
  o->material = GrMaterialCreate(n, textures.data(), ops.data(), flags.data(), arrays.data(),
                                 transforms.data(), MATERIAL_FLAGS, MATERIAL_SORT);
}

void ISetLayers(CMapOverlay* o, u32 count, const HHandle* textures, const u32* flags) {
  o->scaleFactor = 1.0f;
  o->colour = 0xFFFFFFFF;
  for (Layer& layer : o->layers)
    EnvCloseHandle(&layer.texture);
  o->layers.assign(count, Layer{});
  for (u32 i = 0; i < count; ++i) {
    Layer& layer = o->layers[i];
    layer.texture = textures && textures[i] ? HandleDuplicate(textures[i]) : nullptr;
    layer.flags = flags ? flags[i] : 0;
    std::copy(DEFAULT_PARAMS, DEFAULT_PARAMS + MAP_OVERLAY_PARAMS, layer.params);
  }
  IBuildMaterial(o);
}

void ISetRectShape(CMapOverlay* o, const MapOverlayRect& rect) {
  o->rect = rect;
  const float w = rect.x1 - rect.x0, h = rect.y1 - rect.y0;
  o->radius = 0.5f * std::sqrt(w * w + h * h);
  o->textureScale[0] = 1.0f / w;
  o->textureScale[1] = -1.0f / h;
}

void ISetRoundShape(CMapOverlay* o, float radius) {
  o->radius = radius;
  o->rect = {-radius, -radius, radius, radius};
  o->textureScale[0] = o->textureScale[1] = 0.5f / radius;
}

HMapOverlay IAdd(CMapOverlay* o) {
  MapContext* map = MapGetContext();
  ASSERTMSG(map && map->overlays, "map");
  if (!map || !map->overlays) {
    delete o;
    return nullptr;
  }
  o->manager = map->overlays;
  map->overlays->list.push_back(o);
  return HandleCreate(o, "HMapOverlay", MAP_OVERLAY_ACCESS_KEY);
}

// The ground under the overlay; false when no new geometry was asked for.
bool IQueryGround(CMapOverlay* o, MapContext* map, u32* changed) {
  const MapPathPoint& at = o->placement;
  if (at.plane != 0) {
    // A prop layer: the props of this build carry no drawable models to
    // take collision geometry from, so the overlay gets no new geometry.
    return false;
  }
  if (!map->terrain)
    return false;
  if (o->flags & MAP_OVERLAY_ROUND) {
    ITerrain::TrnQueryOverlayCircle(map->terrain, {at.x, at.y, o->radius}, &o->geoset, &o->key,
                                    changed);
    return true;
  }
  // Corners (x0, y0), (x0, y1), (x1, y1), (x1, y0), turned by the
  // orientation and placed.
  const float ox = o->orientation[0], oy = o->orientation[1];
  const float corners[4][2] = {{o->rect.x0, o->rect.y0},
                               {o->rect.x0, o->rect.y1},
                               {o->rect.x1, o->rect.y1},
                               {o->rect.x1, o->rect.y0}};
  float quad[4][2];
  for (u32 i = 0; i < 4; ++i) {
    const float X = corners[i][0], Y = corners[i][1];
    quad[i][0] = at.x + (oy * X - ox * Y);
    quad[i][1] = at.y + (ox * X + oy * Y);
  }
  ITerrain::TrnQueryOverlayQuad(map->terrain, quad, &o->geoset, &o->key, changed);
  return true;
}

void IBuildGeometry(CMapOverlay* o, MapContext* map) {
  u32 changed = 0;
  if (!IQueryGround(o, map, &changed) || !changed)
    return;
  EnvCloseHandle(&o->model);
  if (!o->geoset || !o->material)
    return;
  o->model = GrModelCreate(1, &o->geoset, &o->material, nullptr, &o->colour);
  if (!o->model)
    return;
  GrTransformPush(GR_TRANSFORM_WORLD);
  GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
  GrTransformTranslate(GR_TRANSFORM_WORLD, {0.0f, 0.0f, LIFT});
  GrModelSetWorldTransform(o->model, 0);
  GrTransformPop(GR_TRANSFORM_WORLD, 1);
}

void IAnimate(CMapOverlay* o, double t) {
  const float time = float(t);
  const float cx = o->placement.x + 0.5f * (o->rect.x0 + o->rect.x1);
  const float cy = o->placement.y + 0.5f * (o->rect.y0 + o->rect.y1);
  GrTransformPush(GR_TRANSFORM_TEXTURE);
  for (u32 i = 0; i < o->layers.size(); ++i) {
    const Layer& layer = o->layers[i];
    const float* p = layer.params;
    if (layer.flags & MAP_OVERLAY_LAYER_PULSE_ALPHA) {
      const float a = 1.0f - (std::cos((time + p[1]) * p[2] * MATH_TWO_PI) + 1.0f) * p[0] * 0.5f;
      const u32 alpha = u32(std::lround(float(o->colour >> 24) * a));
      const u32 colour = (o->colour & 0x00FFFFFF) | std::min(alpha, 255u) << 24;
      GrModelSetSubmodelColor(o->model, 0, &colour);
    }
    float c = o->orientation[0], s = o->orientation[1];
    if (layer.flags & MAP_OVERLAY_LAYER_ROTATE) {
      c = std::cos(time * p[6]);
      s = std::sin(time * p[6]);
    }
    float sx = o->scaleFactor * o->textureScale[0], sy = o->scaleFactor * o->textureScale[1];
    if (layer.flags & MAP_OVERLAY_LAYER_PULSE_SCALE) {
      const float k = 2.0f / (2.0f - (std::cos((p[4] + time) * p[5] * MATH_TWO_PI) + 1.0f) * p[3]);
      sx *= k;
      sy *= k;
    }
    GrTransformLoadIdentity(GR_TRANSFORM_TEXTURE);
    GrTransformScaleTranslate(GR_TRANSFORM_TEXTURE, {sx, sy, 1.0f}, {0.5f, 0.5f, 0.0f});
    GrTransformMultiplyAxes(GR_TRANSFORM_TEXTURE, {s, -c, 0.0f, 0.0f}, {c, s, 0.0f, 0.0f},
                            {0.0f, 0.0f, 1.0f, 0.0f});
    GrTransformTranslate(GR_TRANSFORM_TEXTURE, {-cx, -cy, 0.0f});
    GrTransformMultiplyViewInverse(GR_TRANSFORM_TEXTURE);
    GrModelSetTextureTransform(o->model, i);
  }
  GrTransformPop(GR_TRANSFORM_TEXTURE, 1);
  // Stages read in 3-D take the perturbation transform of their index as
  // their bump matrix: identity for every layer.
  GrTransformPush(GR_TRANSFORM_PERTURB);
  GrTransformLoadIdentity(GR_TRANSFORM_PERTURB);
  for (u32 i = 0; i < o->layers.size(); ++i)
    GrModelSetPerturbTransform(o->model, i);
  GrTransformPop(GR_TRANSFORM_PERTURB, 1);
}

}  // namespace

HMapOverlay MapOverlayCreate(const MapOverlayRect& rect, u32 layerCount, const HHandle* textures,
                             const u32* layerFlags) {
  ASSERTMSG(rect.x1 > rect.x0 && rect.y1 > rect.y0, "!MathRectIsEmpty(rect)");
  auto* o = new CMapOverlay;
  MapOverlayRect r = rect;
  if (!(r.x0 + 1.0f < r.x1))
    r.x1 = r.x0 + 1.0f;
  if (!(r.y0 + 1.0f < r.y1))
    r.y1 = r.y0 + 1.0f;
  ISetRectShape(o, r);
  ISetLayers(o, layerCount, textures, layerFlags);
  return IAdd(o);
}

HMapOverlay MapOverlayCreateRadius(float radius, u32 layerCount, const HHandle* textures,
                                   const u32* layerFlags) {
  auto* o = new CMapOverlay;
  o->flags = MAP_OVERLAY_ROUND;
  ISetRoundShape(o, std::max(radius, 1.0f));
  ISetLayers(o, layerCount, textures, layerFlags);
  return IAdd(o);
}

void MapOverlayDestroy(HMapOverlay overlay) {
  if (CMapOverlay* o = IGet(overlay))
    o->flags |= MAP_OVERLAY_HIDDEN;
}

void MapOverlayUndestroy(HMapOverlay overlay) {
  if (CMapOverlay* o = IGet(overlay))
    o->flags &= ~MAP_OVERLAY_HIDDEN;
}

void MapOverlaySetColor(HMapOverlay overlay, u32 colour) {
  CMapOverlay* o = IGet(overlay);
  if (!o || o->colour == colour)
    return;
  o->colour = colour;
  if (o->model)
    GrModelSetSubmodelColor(o->model, 0, &o->colour);
}

void MapOverlaySetAlpha(HMapOverlay overlay, u8 alpha) {
  if (CMapOverlay* o = IGet(overlay))
    MapOverlaySetColor(overlay, (o->colour & 0x00FFFFFF) | u32(alpha) << 24);
}

void MapOverlaySetParam(HMapOverlay overlay, u32 count, const MapOverlayParamRecord* records) {
  CMapOverlay* o = IGet(overlay);
  if (!o)
    return;
  for (u32 i = 0; i < count; ++i) {
    const MapOverlayParamRecord& r = records[i];
    ASSERTMSG(r.layerIndex < o->layers.size(), "ptr->layerIndex < m_layerArray.Count()");
    ASSERTMSG(r.param < MAP_OVERLAY_PARAMS, "ptr->param < MAP_OVERLAY_PARAMS");
    if (r.layerIndex < o->layers.size() && r.param < MAP_OVERLAY_PARAMS)
      o->layers[r.layerIndex].params[r.param] = r.value;
  }
  ASSERTMSG(IValid(*o), "validated");
}

void MapOverlaySetPlacement(HMapOverlay overlay, const MapPathPoint& point,
                            const float orientation[2]) {
  CMapOverlay* o = IGet(overlay);
  if (!o)
    return;
  if (point.x == o->placement.x && point.y == o->placement.y &&
      point.plane == o->placement.plane && orientation[0] == o->orientation[0] &&
      orientation[1] == o->orientation[1])
    return;
  o->placement = point;
  o->orientation[0] = orientation[0];
  o->orientation[1] = orientation[1];
  o->flags |= MAP_OVERLAY_DIRTY;
}

void MapOverlaySetScale(HMapOverlay overlay, float scale) {
  CMapOverlay* o = IGet(overlay);
  ASSERTMSG(scale <= 1.0f, "scale <= 1.0f");
  if (!o || !(scale > 0.0f && scale <= 1.0f))
    return;
  o->flags |= MAP_OVERLAY_DIRTY;
  o->scaleFactor = 1.0f / scale;
}

void MapOverlaySetRect(HMapOverlay overlay, const MapOverlayRect& rect) {
  CMapOverlay* o = IGet(overlay);
  if (!o)
    return;
  ISetRectShape(o, rect);
  o->flags = (o->flags & ~MAP_OVERLAY_ROUND) | MAP_OVERLAY_DIRTY;
}

void MapOverlaySetRadius(HMapOverlay overlay, float radius) {
  CMapOverlay* o = IGet(overlay);
  if (!o)
    return;
  ISetRoundShape(o, radius);
  o->flags |= MAP_OVERLAY_ROUND | MAP_OVERLAY_DIRTY;
}

void MapOverlaySetLayerTexture(HMapOverlay overlay, u32 layerIndex, HHandle texture) {
  CMapOverlay* o = IGet(overlay);
  if (!o)
    return;
  ASSERTMSG(layerIndex < o->layers.size(), "layerIndex < m_layerArray.Count()");
  if (layerIndex >= o->layers.size())
    return;
  EnvCloseHandle(&o->layers[layerIndex].texture);
  o->layers[layerIndex].texture = texture ? HandleDuplicate(texture) : nullptr;
  IBuildMaterial(o);
  if (o->model && o->material)
    GrModelSetMaterial(o->model, o->material);
  o->flags |= MAP_OVERLAY_DIRTY;
}

HHandle MapOverlayGetLayerTexture(HMapOverlay overlay, u32 layerIndex) {
  CMapOverlay* o = IGet(overlay);
  if (!o)
    return nullptr;
  ASSERTMSG(layerIndex < o->layers.size(), "index < m_count");
  if (layerIndex >= o->layers.size() || !o->layers[layerIndex].texture)
    return nullptr;
  return HandleDuplicate(o->layers[layerIndex].texture);
}

bool MapOverlayGetState(HMapOverlay overlay, MapOverlayState* out) {
  const CMapOverlay* o = IGet(overlay);
  if (!o)
    return false;
  *out = {o->flags,
          o->colour,
          {o->rect.x0, o->rect.y0, o->rect.x1, o->rect.y1},
          o->radius,
          {o->textureScale[0], o->textureScale[1]},
          o->scaleFactor,
          u32(o->layers.size()),
          o->model};
  return true;
}

MapOverlayManager* MapOverlayManagerCreate() {
  return new MapOverlayManager;
}

void MapOverlayManagerDestroy(MapOverlayManager* manager) {
  if (!manager)
    return;
  // Holders may still have handles: the overlays leave the map and live
  // until their last handle is closed.
  for (CMapOverlay* o : manager->list) {
    o->Release();
    o->manager = nullptr;
  }
  delete manager;
}

void MapOverlayInvalidateAll(MapOverlayManager* manager) {
  if (manager)
    manager->rebuildAll = true;
}

void MapOverlayRenderAll(MapOverlayManager* manager, MapContext* map, float dt,
                         TArray<HHandle>* models) {
  if (!manager)
    return;
  manager->clock = manager->list.empty() ? 0.0 : manager->clock + dt;
  for (CMapOverlay* o : manager->list) {
    if ((o->flags & MAP_OVERLAY_HIDDEN) || !(o->colour >> 24))
      continue;
    if ((o->flags & MAP_OVERLAY_DIRTY) || manager->rebuildAll) {
      o->flags &= ~MAP_OVERLAY_DIRTY;
      IBuildGeometry(o, map);
    }
    if (o->model) {
      IAnimate(o, manager->clock);
      models->Push(o->model);
    }
  }
  manager->rebuildAll = false;
}

double MapOverlayGetClock(const MapOverlayManager* manager) {
  return manager ? manager->clock : 0.0;
}
