// Shadows: blob and projected ground overlays, the texture pool of the
// projected ones and its per-frame assignment with cross-fades.
#include "game/agentview/avshadow.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/rtl/file.h"
#include "engine/gr/grbuild.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grrender.h"
#include "engine/gr/grtexture.h"
#include "engine/gr/grtrans.h"
#include "engine/map/environment/envapi.h"
#include "engine/map/map.h"
#include "engine/map/overlays/mapoverlay.h"
#include "game/agentview/avagent.h"
#include "game/agentview/avmanager.h"
#include "game/pref/pref.h"

namespace {

constexpr u32 SHADOW_HANDLE_KEY = 0;
constexpr u32 BLOB_TEXTURE_FLAGS = 32;
constexpr u32 BLOB_LAYER_FLAGS = 10;
constexpr u32 SCRATCH_SIDE = 256;
constexpr u32 RENDER_FLAGS = 6;
constexpr u32 GROWTH_FRAMES = 500;
constexpr float FADE_NEAR = 1000.0f;

struct Group {
  u32 slots;
  u32 width, height;
};

class CShadow final : public CRefObject {
 public:
  ~CShadow() override;

  HHandle overlay = nullptr;
  bool isStatic = false;
  bool large = false;
  s32 group = -1, slot = -1;
  s32 targetGroup = -1;
  float alpha = 1.0f, rate = 0.0f;
  bool inTransition = false;
  bool reRender = false;
  Coord3f position = {0, 0, 0};
  float distanceKey = 0;
  float size = 0, height = 0, largestSize = 0, largestHeight = 0;
  u32 framesSinceGrowth = 0;
  float blobRadius = 0;
  bool inProximity = false;
  bool inTransitionList = false;
};

struct ShadowState {
  bool started = false;
  u32 preference = 0;
  float sunCos = 0, sunSin = 1, sunCot = 0;
  HHandle blobTexture = nullptr;
  // Render resources (preference 2 and above).
  HHandle scratch = nullptr;
  HHandle scratchMaterial = nullptr;
  HHandle quad = nullptr;
  // The pool.
  std::vector<Group> groups;
  std::vector<u32> firstTexture;  // per group
  std::vector<HHandle> textures;
  std::vector<std::vector<u32>> freeSlots;
  std::vector<u32> pendingArrivals;
  // Lists.
  std::vector<CShadow*> proximity;
  std::vector<CShadow*> transitions;
  std::vector<HGrModel> renderList;
};

ShadowState& Shadows() {
  static ShadowState state;
  return state;
}

CShadow* ShadowOf(HShadow h) {
  return static_cast<CShadow*>(HandleGetObject(h, SHADOW_HANDLE_KEY));
}

void RemoveFrom(std::vector<CShadow*>* list, CShadow* shadow) {
  auto it = std::find(list->begin(), list->end(), shadow);
  if (it == list->end())
    return;
  *it = list->back();  // the last member takes its place
  list->pop_back();
}

bool DeviceRendersToTextures() {
  if (!GrDeviceExists())
    return false;
  return (GrDeviceGetMetric(nullptr, GR_METRIC_CAPS) & AV_SHADOW_CAPS_RENDER_TARGET) != 0;
}

HHandle SlotTexture(s32 group, s32 slot) {
  ShadowState& s = Shadows();
  ASSERTMSG(u32(group) < s.freeSlots.size(), "group < m_freeIndices.Count()");
  const u32 index = s.firstTexture[u32(group)] + u32(slot);
  ASSERTMSG(index < s.textures.size(), "index < m_texture.Count()");
  return s.textures[index];
}

s32 TakeSlot(s32 group) {
  ShadowState& s = Shadows();
  ASSERTMSG(u32(group) < s.freeSlots.size(), "group < m_freeIndices.Count()");
  std::vector<u32>& free = s.freeSlots[u32(group)];
  ASSERTMSG(!free.empty(), "m_freeIndices[group].Count()");
  if (free.empty())
    return -1;
  const u32 slot = free.back();
  free.pop_back();
  return s32(slot);
}

void ReturnSlot(CShadow* sh) {
  if (sh->group >= 0 && sh->slot >= 0 && u32(sh->group) < Shadows().freeSlots.size())
    Shadows().freeSlots[u32(sh->group)].push_back(u32(sh->slot));
  sh->slot = -1;
}

// Points the overlay's layer at the shadow's slot texture or the blob.
void ShowLayer(CShadow* sh) {
  if (!sh->overlay)
    return;
  HHandle texture = sh->group >= 0 && sh->slot >= 0 ? SlotTexture(sh->group, sh->slot)
                                                    : Shadows().blobTexture;
  MapOverlaySetLayerTexture(sh->overlay, 0, texture);
}

void CreateRenderResources() {
  ShadowState& s = Shadows();
  if (s.scratch || !GrDeviceExists())
    return;
  s.scratch = GrTextureCreateRenderTarget({SCRATCH_SIDE, SCRATCH_SIDE}, true);
  if (!s.scratch)
    return;
  const u32 op = GR_TEXOP_LOAD;
  s.scratchMaterial = GrMaterialCreate(1, &s.scratch, &op, nullptr, nullptr, nullptr, 0, 0);
  // The quad covers the target; its half-size carries the half-texel offset.
  const float half = 1.0f / 1024.0f;
  const float rect[4] = {-1.0f - half, -1.0f + half, 1.0f - half, 1.0f + half};
  s.quad = s.scratchMaterial
               ? GrBuildQuadModel(rect, 0.5f, GR_QUAD_LAYOUT_UNIT, s.scratchMaterial)
               : nullptr;
}

void ReleaseRenderResources() {
  ShadowState& s = Shadows();
  for (HHandle* h : {&s.quad, &s.scratchMaterial, &s.scratch}) {
    HandleCloseSafe(*h);
    *h = nullptr;
  }
}

void ReleasePool() {
  ShadowState& s = Shadows();
  for (HHandle t : s.textures)
    HandleCloseSafe(t);
  s.textures.clear();
  s.groups.clear();
  s.firstTexture.clear();
  s.freeSlots.clear();
  s.pendingArrivals.clear();
}

void BuildPool(u32 preference) {
  ShadowState& s = Shadows();
  ReleasePool();
  if (!DeviceRendersToTextures())
    return;
  switch (preference) {
    case 2: s.groups = {{1, 128, 128}}; break;
    case 3: s.groups = {{9, 128, 128}}; break;
    case 4: s.groups = {{32, 256, 256}}; break;
    default: break;
  }
  for (const Group& g : s.groups) {
    s.firstTexture.push_back(u32(s.textures.size()));
    std::vector<u32> free;
    for (u32 i = 0; i < g.slots; ++i) {
      s.textures.push_back(GrTextureCreateRenderTarget({g.width, g.height}, true));
      free.push_back(g.slots - 1 - i);  // slot 0 is taken first
    }
    s.freeSlots.push_back(std::move(free));
    s.pendingArrivals.push_back(g.slots);
  }
}

float ModelExtent(HModel model, u32 index, u32 part) {
  float e[3] = {0, 0, 0};
  if (model)
    ModelGetExtent(model, index, e);
  return e[part] * (model ? ModelGetScale(model) : 1.0f);
}

// A blob's overlay, made or resized.
void RenderBlob(CShadow* sh) {
  const float radius = std::min(0.75f * sh->blobRadius, 150.0f);
  if (!sh->overlay) {
    const u32 flags = BLOB_LAYER_FLAGS;
    sh->overlay = MapOverlayCreateRadius(radius, 1, &Shadows().blobTexture, &flags);
  } else {
    MapOverlaySetRadius(sh->overlay, radius);
  }
  sh->reRender = false;
}

void RenderProjectedOnce(CShadow* sh, HModel model) {
  ShadowState& s = Shadows();
  s.renderList.clear();
  if (model)
    ModelRender(model, 0, &s.renderList, RENDER_FLAGS);
  float radius = 0, zRange[2] = {0, 0};
  const float centre[2] = {sh->position.x, sh->position.y};
  if (!s.renderList.empty()) {
    GrModelSetTransforms(u32(s.renderList.size()), s.renderList.data());
    GrBoundModelsCylinder(u32(s.renderList.size()), s.renderList.data(), centre, &radius, zRange);
  }
  const float height = zRange[0] <= zRange[1] ? zRange[1] - zRange[0] : 0;
  sh->size = std::min(radius, AV_SHADOW_LARGE_RADIUS);
  sh->height = std::min(height, AV_SHADOW_LARGE_HEIGHT);
  sh->largestSize = sh->size;
  sh->largestHeight = sh->height;
  const MapOverlayRect rect{-sh->size, -sh->size, sh->size, sh->size};
  if (!sh->overlay) {
    HHandle texture = SlotTexture(sh->group, sh->slot);
    const u32 flags = BLOB_LAYER_FLAGS;  // one kind of overlay: a later swap keeps it
    sh->overlay = MapOverlayCreate(rect, 1, &texture, &flags);
  } else {
    MapOverlaySetRect(sh->overlay, rect);
  }
  sh->reRender = false;
}

void SortByDistance(const Coord3f& centre) {
  for (CShadow* sh : Shadows().proximity) {
    const float dx = sh->position.x - centre.x, dy = sh->position.y - centre.y,
                dz = sh->position.z - centre.z;
    sh->distanceKey = sh->isStatic ? 0.0f : dx * dx + dy * dy + dz * dz + 0.0001f;
  }
  std::stable_sort(Shadows().proximity.begin(), Shadows().proximity.end(),
                   [](const CShadow* a, const CShadow* b) { return a->distanceKey < b->distanceKey; });
}

void JoinTransition(CShadow* sh, s32 target) {
  sh->targetGroup = target;
  sh->alpha = 1.0f;
  sh->rate = AV_SHADOW_FADE_RATE;
  sh->inTransition = true;
  if (!sh->inTransitionList) {
    sh->inTransitionList = true;
    Shadows().transitions.push_back(sh);
  }
}

void ClearTransitions() {
  for (CShadow* sh : Shadows().transitions) {
    sh->targetGroup = -1;
    sh->alpha = 1.0f;
    sh->rate = 0.0f;
    sh->inTransition = false;
    sh->inTransitionList = false;
  }
  Shadows().transitions.clear();
}

// Hands the slots out at once around a point, without a fade.
void AssignImmediately(const Coord3f& point) {
  ShadowState& s = Shadows();
  ClearTransitions();
  SortByDistance(point);
  std::vector<std::pair<CShadow*, s32>> changed;
  size_t next = 0;
  for (u32 g = 0; g < s.groups.size(); ++g) {
    for (u32 n = 0; n < s.groups[g].slots && next < s.proximity.size(); ++n, ++next) {
      CShadow* sh = s.proximity[next];
      if (sh->group != s32(g))
        changed.push_back({sh, s32(g)});
    }
  }
  for (; next < s.proximity.size(); ++next) {
    CShadow* sh = s.proximity[next];
    if (sh->group >= 0)
      changed.push_back({sh, -1});
  }
  for (auto& [sh, g] : changed) {
    if (sh->group < 0 || g < 0)
      sh->reRender = true;
    ReturnSlot(sh);
    sh->group = g;
  }
  for (auto& [sh, g] : changed) {
    if (g >= 0)
      sh->slot = TakeSlot(g);
    ShowLayer(sh);
  }
}

}  // namespace

CShadow::~CShadow() {
  ReturnSlot(this);
  RemoveFrom(&Shadows().proximity, this);
  if (inTransitionList)
    RemoveFrom(&Shadows().transitions, this);
  HandleCloseSafe(overlay);
}

void AvShadowsInit() {
  ShadowState& s = Shadows();
  EnvLightValues light{};
  float elevation = AV_SHADOW_SUN_MIN;
  if (MapIsCreated() && MapGetEnvironmentValues(MAP_ENV_VALUES_CURRENT, &light))
    elevation = light.elevation;
  if (!(elevation >= AV_SHADOW_SUN_MIN))
    elevation = AV_SHADOW_SUN_MIN;
  if (elevation > AV_SHADOW_SUN_MAX)
    elevation = AV_SHADOW_SUN_MAX;
  s.sunCos = std::cos(elevation);
  s.sunSin = std::sin(elevation);
  s.sunCot = s.sunCos / s.sunSin;
  char16_t name[FILE_ID_MAX_PATH] = {};
  FileIdToName(AV_SHADOW_BLOB_FILE, name);
  s.blobTexture = GrTextureCreateFromFile(name, BLOB_TEXTURE_FLAGS);
  s.started = true;
  if (s.preference >= 2)
    CreateRenderResources();
  BuildPool(s.preference);
}

void AvShadowsShutdown() {
  ShadowState& s = Shadows();
  ClearTransitions();
  for (CShadow* sh : s.proximity)
    sh->inProximity = false;
  s.proximity.clear();
  ReleasePool();
  HandleCloseSafe(s.blobTexture);
  s.blobTexture = nullptr;
  ReleaseRenderResources();
  s.renderList.clear();
  s.started = false;
}

u32 AvShadowsGetPreference() { return Shadows().preference; }

void AvShadowsSetPreference(u32 p) {
  ASSERTMSG(p <= 4, "No valid case for switch variable 'value'");
  if (p > 4)
    return;
  ShadowState& s = Shadows();
  if (p == s.preference)
    return;
  s.preference = p;
  if (p <= 1)
    ReleaseRenderResources();
  else if (s.started)
    CreateRenderResources();
  // Every slot goes back; every shadow becomes a blob.
  for (CShadow* sh : s.proximity) {
    if (sh->group >= 0) {
      ReturnSlot(sh);
      sh->group = -1;
      sh->reRender = true;
      ShowLayer(sh);
    }
  }
  ClearTransitions();
  if (s.started)
    BuildPool(p);
  else
    ReleasePool();
}

u32 AvPrefsGetShadows(u32 slot) {
  ASSERTMSG(slot == 0, "No valid case for switch variable 'pref'");
  return slot == 0 ? AvShadowsGetPreference() : 0;
}

void AvPrefsSetShadows(u32 slot, u32 value) {
  ASSERTMSG(slot == 0, "No valid case for switch variable 'pref'");
  if (slot == 0)
    AvShadowsSetPreference(value);
}

HShadow ShadowCreate(HModel model, const Coord3f& point, bool isStatic) {
  ShadowState& s = Shadows();
  auto* sh = new CShadow;
  sh->isStatic = isStatic;
  sh->position = point;
  sh->large = ModelExtent(model, 0, 0) >= AV_SHADOW_LARGE_RADIUS ||
              ModelExtent(model, 0, 1) >= AV_SHADOW_LARGE_HEIGHT;
  sh->blobRadius = ModelExtent(model, 1, 0);
  if (!sh->large) {
    for (u32 g = 0; g < s.groups.size(); ++g) {
      if (s.freeSlots[g].size() > s.pendingArrivals[g]) {
        sh->group = s32(g);
        sh->slot = TakeSlot(s32(g));
        break;
      }
    }
  }
  if (sh->group < 0)
    RenderBlob(sh);
  else
    RenderProjectedOnce(sh, model);
  if (!sh->large) {
    sh->inProximity = true;
    s.proximity.push_back(sh);
  }
  HShadow handle = HandleCreate(sh, "HShadow", SHADOW_HANDLE_KEY);
  if (isStatic)
    AssignImmediately(point);
  return handle;
}

void ShadowSetFade(HShadow shadow, float seconds) {
  CShadow* sh = ShadowOf(shadow);
  if (!sh)
    return;
  if (!(seconds > 0)) {
    // No fade: a fade under way (a death's) ends and the shadow shows
    // again, unless a hand-over is fading it.
    if (std::fabs(sh->rate) != AV_SHADOW_FADE_RATE) {
      sh->rate = 0;
      sh->alpha = 1.0f;
    }
    return;
  }
  sh->rate = 1.0f / seconds;
}

void AvShadowsSetCentrePoint(const Coord3f& centre) {
  ShadowState& s = Shadows();
  if (s.proximity.empty() || !s.transitions.empty())
    return;
  SortByDistance(centre);
  size_t next = 0;
  for (u32 g = 0; g < s.groups.size(); ++g) {
    s.pendingArrivals[g] = 0;
    for (u32 n = 0; n < s.groups[g].slots && next < s.proximity.size(); ++n, ++next) {
      CShadow* sh = s.proximity[next];
      if (sh->group != s32(g)) {
        JoinTransition(sh, s32(g));
        ++s.pendingArrivals[g];
      }
    }
  }
  for (; next < s.proximity.size(); ++next) {
    CShadow* sh = s.proximity[next];
    if (sh->group >= 0)
      JoinTransition(sh, -1);
  }
}

void AvShadowsSetCentre(u32 agent) {
  Coord3f centre{0, 0, 0};
  if (CAgentData* view = agent ? ManagerFindAgent(agent) : nullptr)
    centre = view->m_position;
  AvShadowsSetCentrePoint(centre);
}

void AvShadowsApply() {
  ShadowState& s = Shadows();
  if (s.transitions.empty() || s.transitions.front()->inTransition)
    return;
  for (CShadow* sh : s.transitions) {
    ReturnSlot(sh);
    sh->reRender = true;
  }
  for (CShadow* sh : s.transitions) {
    sh->group = sh->targetGroup;
    if (sh->group >= 0)
      sh->slot = TakeSlot(sh->group);
    sh->alpha = 0.0f;
    sh->rate = -AV_SHADOW_FADE_RATE;
    sh->inTransition = false;
    sh->inTransitionList = false;
    sh->targetGroup = -1;
    ShowLayer(sh);
  }
  s.transitions.clear();
}

void ShadowUpdate(HShadow shadow, HModel model, const Coord3f& point, u32 plane, float t,
                  float speed, float d, bool* drawn) {
  *drawn = false;
  CShadow* sh = ShadowOf(shadow);
  if (!sh)
    return;
  ShadowState& s = Shadows();
  sh->position = point;
  // Distance fade.
  float f = 1.0f;
  if (d > FADE_NEAR) {
    const float far = PrefGetEnum(AV_SHADOW_PREF_ENUM) == 4 ? 2500.0f : 1500.0f;
    f = (far - d) / (far - FADE_NEAR);
  }
  // A running fade.
  if (sh->rate != 0) {
    sh->alpha = std::clamp(sh->alpha - sh->rate * t, 0.0f, 1.0f);
    if (sh->alpha == 0.0f || sh->alpha == 1.0f)
      sh->rate = 0;
    f = std::min(f, sh->alpha);
    if (sh->alpha == 0.0f)
      sh->inTransition = false;
  }
  f = std::max(f, 0.0f);
  // Darkness from the light.
  EnvLightValues light{};
  float luminance = 255.0f;
  if (MapIsCreated() && MapGetEnvironmentValues(MAP_ENV_VALUES_CURRENT, &light)) {
    // Colours are blue, green, red, alpha.
    luminance = 0.212671f * light.secondaryColor[2] + 0.71516f * light.secondaryColor[1] +
                0.072169f * light.secondaryColor[0];
  }
  const float shadowFactor = 1.0f, shadowOffset = 0.0f, shadowColour = 255.0f;
  const float k = std::min(1.0f - luminance * shadowFactor / 255.0f + shadowOffset, 0.75f);
  const u32 c = u32(std::lround(std::max(0.0f, (255.0f - k * shadowColour) * f)));
  if (sh->overlay)
    MapOverlaySetColor(sh->overlay, 0xFF000000u | c << 16 | c << 8 | c);
  if (f == 0.0f)
    return;
  const float orientation[2] = {1.0f, 0.0f};
  if (sh->group >= 0 && sh->slot >= 0) {
    *drawn = true;
    if (sh->overlay)
      MapOverlaySetPlacement(sh->overlay, {point.x, point.y, plane, 0}, orientation);
    if (!s.scratch || !s.quad || !model)
      return;
    GrDevicePushFog(nullptr);
    GrDeviceSetFog(nullptr, 0xFFFFFFFF, 0.0009765625f, 1.0009765625f);
    s.renderList.clear();
    ModelRender(model, t * speed, &s.renderList, RENDER_FLAGS);
    if (!s.renderList.empty())
      GrModelSetTransforms(u32(s.renderList.size()), s.renderList.data());
    float radius = 0, zRange[2] = {0, 0};
    const float centre[2] = {point.x, point.y};
    if (!s.renderList.empty())
      GrBoundModelsCylinder(u32(s.renderList.size()), s.renderList.data(), centre, &radius,
                            zRange);
    const float size = std::min(radius, AV_SHADOW_LARGE_RADIUS);
    const float height =
        std::min(zRange[0] <= zRange[1] ? zRange[1] - zRange[0] : 0.0f, AV_SHADOW_LARGE_HEIGHT);
    if (size > sh->size || height > sh->height) {
      sh->size = std::max(sh->size, size) + 10.0f;
      sh->height = std::max(sh->height, height) + 10.0f;
      sh->framesSinceGrowth = 0;
      sh->largestSize = size;
      sh->largestHeight = height;
      if (sh->overlay)
        MapOverlaySetRect(sh->overlay, {-sh->size, -sh->size, sh->size, sh->size});
    } else {
      sh->largestSize = std::max(sh->largestSize, size);
      sh->largestHeight = std::max(sh->largestHeight, height);
      if (++sh->framesSinceGrowth >= GROWTH_FRAMES) {
        sh->size = sh->largestSize;
        sh->height = sh->largestHeight;
        sh->framesSinceGrowth = 0;
        sh->largestSize = sh->largestHeight = 0;
        if (sh->overlay)
          MapOverlaySetRect(sh->overlay, {-sh->size, -sh->size, sh->size, sh->size});
      }
    }
    const float half = sh->height * 0.5f;
    const float w = sh->size * s.sunSin + half * s.sunCos;
    const float side = std::max(sh->size, 1.0f);
    GrTransformPush(GR_TRANSFORM_PROJECTION);
    GrTransformPush(GR_TRANSFORM_VIEW);
    GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
    GrTransformOrtho(GR_TRANSFORM_PROJECTION, {-std::max(w, 1.0f), -side, std::max(w, 1.0f), side},
                     25000.0f);
    const Coord3f target{point.x, point.y, point.z - half};
    const Coord3f eye{target.x - s.sunCos * 12500.0f, target.y, target.z - s.sunSin * 12500.0f};
    GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
    GrTransformLookAt(GR_TRANSFORM_VIEW, eye, target, {0, 1, 0});
    if (!s.renderList.empty())
      GrModelSetTransforms(u32(s.renderList.size()), s.renderList.data());
    // The silhouette goes straight into the slot's texture, cleared to
    // transparent: a copy through the scratch target and its quad came out
    // opaque where nothing was drawn, darkening the whole overlay.
    GrDeviceSetRenderTarget(nullptr, SlotTexture(sh->group, sh->slot), false);
    GrDeviceClear(nullptr, GR_CLEAR_COLOR, 0x00000000);
    GrDeviceSetViewport(nullptr, 0.01015625f, 0.01015625f, 0.9898437f, 0.9898437f);
    if (!s.renderList.empty())
      GrDeviceRenderModels(nullptr, u32(s.renderList.size()), s.renderList.data(), 0);
    GrDeviceFlush(nullptr);
    GrDeviceSetViewport(nullptr, 0, 0, 1, 1);
    GrDeviceSetRenderTarget(nullptr, nullptr, true);
    GrTransformPop(GR_TRANSFORM_VIEW, 1);
    GrTransformPop(GR_TRANSFORM_PROJECTION, 1);
    GrDevicePopFog(nullptr);
    return;
  }
  if (sh->reRender || !sh->overlay) {
    sh->blobRadius = model ? ModelExtent(model, 1, 0) : sh->blobRadius;
    RenderBlob(sh);
  }
  if (sh->overlay)
    MapOverlaySetPlacement(sh->overlay, {point.x, point.y, plane, 0}, orientation);
}

bool AvShadowGetInfo(HShadow shadow, AvShadowInfo* out) {
  const CShadow* sh = ShadowOf(shadow);
  if (!sh)
    return false;
  *out = {sh->group,    sh->slot,  sh->targetGroup, sh->alpha,       sh->rate,
          sh->inTransition, sh->isStatic, sh->large, sh->reRender, sh->distanceKey,
          sh->size,     sh->overlay};
  return true;
}

u32 AvShadowsGroupCount() { return u32(Shadows().groups.size()); }
u32 AvShadowsFreeSlots(u32 g) {
  return g < Shadows().freeSlots.size() ? u32(Shadows().freeSlots[g].size()) : 0;
}
u32 AvShadowsPendingArrivals(u32 g) {
  return g < Shadows().pendingArrivals.size() ? Shadows().pendingArrivals[g] : 0;
}
u32 AvShadowsTransitionCount() { return u32(Shadows().transitions.size()); }
u32 AvShadowsProximityCount() { return u32(Shadows().proximity.size()); }
void AvShadowsGetSun(float* cosine, float* sine) {
  *cosine = Shadows().sunCos;
  *sine = Shadows().sunSin;
}
bool AvShadowsHaveRenderResources() { return Shadows().scratch != nullptr; }
