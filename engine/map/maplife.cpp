// The map object's lifecycle and its frame: create, load with one re-bloat,
// the default map, destroy, suspend and resume, update and the two passes.
// Stages whose sub-objects are not part of this build are named functions
// that do nothing yet, so the fixed order stays visible in one place.
#include <algorithm>
#include <cmath>

#include "base/os/errdump/ederror.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "base/rtl/mathutil.h"
#include "base/rtl/path.h"
#include "base/rtl/propctx.h"
#include "base/rtl/str.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtrans.h"
#include "engine/map/environment/envapi.h"
#include "engine/map/environment/envlight.h"
#include "engine/map/map.h"
#include "engine/map/mapint.h"
#include "engine/map/path/path.h"
#include "engine/map/terrain/trntexstate.h"
#include "engine/map/terrain/trnupdate.h"
#include "engine/map/sound/mapsound.h"
#include "engine/map/props/props.h"
#include "engine/map/visibility/mapvis.h"
#include "engine/map/visibility/mapvisdebug.h"
#include "engine/map/occluders/mapoccluders.h"
#include "engine/map/overlays/mapoverlay.h"
#include "engine/map/shore/mapshore.h"
#include "engine/map/water/mapwater.h"
#include "engine/map/zones/zones.h"
#include "engine/model/mdlapi.h"
#include "engine/model/mdlview.h"
#include "engine/sound/mapseam.h"
#include "engine/sound/sndmain.h"

namespace {

constexpr float LISTENER_BEHIND_TARGET = 360.0f;

bool IEqual(const Coord3f& a, const Coord3f& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z;
}

// Frame stages of the sub-objects to come (ambient sound, environment and
// water, shorelines, visibility, light hand-off, terrain, props, ground
// cover, overlays, occluders, sky). Each keeps its place in the order.
// Ambient sound is heard from the look-at target.
void IMapSoundUpdate(MapContext* map, const Coord3f& target) {
  if (!map->sound)
    return;
  const float listener[3] = {target.x, target.y, target.z};
  MapSoundUpdate(map->sound, listener);
}
void IMapEnvUpdate(MapContext* map, float seconds, const Coord3f& target, const Coord3f& dir) {
  if (!map->environment)
    return;
  const float focus[3] = {target.x, target.y, target.z};
  const float view[3] = {dir.x, dir.y, dir.z};
  EnvUpdate(map->environment, seconds, focus, view);
  if (!map->water)
    return;
  // The water takes its look from the blended environment each frame.
  const EnvValues& v = EnvGetCurrentValues(map->environment);
  const EnvWaterGroup& w = v.water;
  if (w.patternFile != map->water->lastPattern) {
    map->water->lastPattern = w.patternFile;
    MapWaterSetPatternFile(map->water, w.patternFile);
  }
  if (w.perturbationFile != map->water->lastPerturbation) {
    map->water->lastPerturbation = w.perturbationFile;
    MapWaterSetPerturbationFile(map->water, w.perturbationFile);
  }
  // Scrolling follows the horizontal wind direction.
  float wind[3];
  EnvGetWindVector(map->environment, wind);
  const float windLength = std::sqrt(wind[0] * wind[0] + wind[1] * wind[1]);
  const float dirX = windLength > 0.0f ? wind[0] / windLength : 0.0f;
  const float dirY = windLength > 0.0f ? wind[1] / windLength : 0.0f;
  MapWaterParams params{w.height,       MAP_WATER_SIZE, w.waveAmplitude, w.noiseScale,
                        w.perturbScale, w.perturbSpeed, w.patternScale,  w.patternSpeed,
                        w.fresnel,      w.specular,     w.specularSize,  dirX,
                        dirY,           {},             {}};
  std::copy(w.absorptionColor, w.absorptionColor + 4, params.absorption);
  std::copy(w.patternColor, w.patternColor + 4, params.pattern);
  // The sun: down at the global light elevation, its colour the main light
  // times its intensity. The highlight reads both.
  float lightDir[3];
  EnvLightDirection(v.lightElevation, lightDir);
  u8 sun[3];
  for (u32 i = 0; i < 3; ++i)
    sun[i] = u8(std::clamp(v.light.mainColor[i] * v.light.mainIntensity, 0.0f, 255.0f));
  EnvSetWaterReflect(map->environment,
                     MapWaterUpdate(map->water, seconds, focus, lightDir, sun, params));
}
// The surf follows the camera and the water level, lit by the environment.
void IMapShoreUpdate(MapContext* map, float seconds, const Coord3f& eye) {
  if (!map->shore)
    return;
  if (map->environment) {
    EnvLightValues light;
    EnvGetLightValues(map->environment, &light);
    float dir[3];
    EnvLightDirection(light.elevation, dir);
    MapShoreSetLight(map->shore, dir, light.mainColor, light.mainIntensity, light.secondaryColor,
                     light.secondaryIntensity);
  }
  const float at[3] = {eye.x, eye.y, eye.z};
  MapShoreUpdate(map->shore, seconds, MapWaterGetLevel(map->water), at);
}
// Whether the water reflection can be seen from the eye. The water line is
// the negated water height of the blended environment.
bool IMapVisUpdate(MapContext* map, const Coord3f& eye) {
  const float reflectZ = map->environment ? -EnvGetWaterLevel(map->environment) : 0.0f;
  const MapVisSource source{map->params.rect, map->terrain, map->visData};
  bool changed = false, reflectionVisible = false;
  MapVisUpdate(source, eye.x, eye.y, eye.z, reflectZ, &changed, &reflectionVisible);
  return reflectionVisible;
}
void IMapVisSetAllVisible(MapContext*) {
  MapVisSetAllVisible();
}
// One device reset after a map is created.
void IMapDeviceReset(MapContext*) {
  if (GrDeviceExists())
    GrDeviceReset(nullptr);
}
// The environment's blended light for the terrain's shader constants, in
// the sun's direction for its elevation.
void IMapLightUpdate(MapContext* map) {
  if (!map->terrain || !map->environment)
    return;
  EnvLightValues light;
  EnvGetLightValues(map->environment, &light);
  float direction[3];
  EnvLightDirection(light.elevation, direction);
  ITerrain::TrnSetLightConstants(map->terrain, light.mainColor, light.mainIntensity,
                                 light.secondaryColor, light.secondaryIntensity, direction);
}
void IMapTerrainUpdate(MapContext* map, const Coord3f& eye, const Coord3f& target, bool force) {
  if (!map->terrain)
    return;
  const float eyeV[3] = {eye.x, eye.y, eye.z};
  const float targetV[3] = {target.x, target.y, target.z};
  ITerrain::TrnUpdate(map->terrain, eyeV, targetV, force ? 1 : 0);
}
// The props around the camera, out to the environment's view distance.
void IMapPropsUpdate(MapContext* map, const Coord3f& eye, const Coord3f& target) {
  if (!map->props)
    return;
  const float distance =
      map->environment ? EnvGetPropViewDistance(map->environment) : PROP_VIS_DISTANCE_MAX;
  PropUpdate(map->props, {eye.x, eye.y, eye.z}, {target.x, target.y, target.z}, distance);
}
// Ground cover around the camera, with the target as the focus of the
// see-through fade.
void IMapZonesUpdate(MapContext* map, const Coord3f& eye, const Coord3f& target) {
  if (!map->zones)
    return;
  const float camera[3] = {eye.x, eye.y, eye.z};
  const float focus[3] = {target.x, target.y, target.z};
  ZnUpdate(map->zones, camera, focus);
}
void IMapOverlaysInvalidate(MapContext* map) {
  MapOverlayInvalidateAll(map->overlays);
}
bool IMapVisDebugOn() {
  return MapGetPref(MAP_PREF_VIS_DEBUG) == 1;
}
void IMapVisDebugRender(MapContext* map) {
  MapVisDebugRender(map->terrain);
}
// The props' models; the map's frame counter is the render tick both
// passes of a frame share.
void IMapPropsRender(MapContext* map, bool reflection, float seconds, TArray<HHandle>* models,
                     TArray<HHandle>* extra) {
  if (map->props)
    PropRender(map->props, reflection, seconds, map->frameCounter, models, extra);
}
void IMapZonesRender(MapContext* map, bool reflection, float seconds, TArray<HHandle>* models) {
  if (!map->zones)
    return;
  const float wind = map->environment ? EnvGetWindStrength(map->environment) : 0.0f;
  ZnRender(map->zones, reflection ? 1 : 0, seconds, wind, map->frameCounter, models);
}
void IMapOverlaysRender(MapContext* map, float seconds, TArray<HHandle>* models) {
  MapOverlayRenderAll(map->overlays, map, seconds, models);
}
// The terrain draws the chunks that level 4 of the pass's visibility family
// sees, around the terrain's own camera chunk.
void IMapTerrainRender(MapContext* map, bool reflection, TArray<HHandle>* models) {
  if (!map->terrain)
    return;
  static_assert(VIS_CHUNK_ROWS == ITerrain::TRN_VIS_ROWS);
  const s32* chunk = map->terrain->update->cameraChunk;
  u32 rows[VIS_CHUNK_ROWS];
  MapVisGetChunkRows(reflection ? VIS_TYPE_REFLECT : VIS_TYPE_VIEW, chunk[0], chunk[1], rows);
  ITerrain::TrnRender(map->terrain, rows, models);
}
void IMapShoreRender(MapContext* map, TArray<HHandle>* models) {
  MapShoreCollectModels(map->shore, models);
}
void IMapDebugRender(MapContext* map, TArray<HHandle>* models) {
  if (IMapVisDebugOn())
    MapVisDebugCollectLineModel(models);
  if (map->path)
    PathCollectDebugModel(map->path, models);
  if (map->occluders)
    MapOccludersCollectModels(map->occluders, models);
}
// The sky and water pass: the environment's models (and the water's, when
// the reflection can be seen) seen from above the map's origin at the eye's
// height, so the sky always surrounds the viewer and the water disc lies
// under it; lit by the world light zone. Without a graphics device there is
// no view to place them in.
void IMapSkyRender(MapContext* map, bool water, TArray<HHandle>* models) {
  if (!GrDeviceExists())
    return;
  const Coord3f& eye = map->view[0];
  const Coord3f& target = map->view[1];
  GrTransformPush(GR_TRANSFORM_VIEW);
  GrTransformLookAt(GR_TRANSFORM_VIEW, {0.0f, 0.0f, eye.z},
                    {target.x - eye.x, target.y - eye.y, target.z}, map->view[2]);
  const u32 first = models->Count();
  const float camera[3] = {eye.x, eye.y, eye.z};
  if (map->environment)
    EnvRender(map->environment, camera, models);
  if (water)
    MapWaterCollectModels(map->water, models);
  const u32 added = models->Count() - first;
  if (added) {
    const HHandle* sky = models->Ptr() + first;
    GrModelSetTransforms(added, sky);
    if (map->environment) {
      EnvSelectLightZone(map->environment, ENV_LIGHT_ZONE_WORLD);
      GrModelSetDefaultLightZone(added, sky);
      EnvSelectLightZone(map->environment, ENV_LIGHT_ZONE_GLOBAL);
    }
  }
  GrTransformPop(GR_TRANSFORM_VIEW, 1);
}
// The frame clears to the fog colour while the water can be seen.
void IMapWaterClear(MapContext* map, bool* clearOut, u32* clearColorOut) {
  if (!clearOut)
    return;
  *clearOut = true;
  u8 fog[3] = {0, 0, 0};
  if (map->environment)
    EnvGetClearColor(map->environment, fog);
  *clearColorOut = 0xFF000000u | u32(fog[2]) << 16 | u32(fog[1]) << 8 | fog[0];
}
// The reflection pass's view: the cached eye and target mirrored in the
// water plane z = L, upright (up (0, 0, -1)); the models' view follows the
// screen centre of that view.
void IMapMirrorView(MapContext* map, float level) {
  const Coord3f& eye = map->view[0];
  const Coord3f& target = map->view[1];
  const Coord3f mirroredEye{eye.x, eye.y, 2.0f * level - eye.z};
  const Coord3f mirroredTarget{target.x, target.y, 2.0f * level - target.z};
  GrTransformLookAt(GR_TRANSFORM_VIEW, mirroredEye, mirroredTarget, {0.0f, 0.0f, -1.0f});
  Coord3f d{mirroredTarget.x - mirroredEye.x, mirroredTarget.y - mirroredEye.y,
            mirroredTarget.z - mirroredEye.z};
  const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  if (length > 0.0f)
    d = {d.x / length, d.y / length, d.z / length};
  ModelSetView(mirroredEye.x, mirroredEye.y, mirroredEye.z, d.x, d.y, d.z);
}
// The mirrored sky of the reflection: seen from above the origin at the
// mirrored eye's height.
void IMapReflectionSkyRender(MapContext* map, float level, TArray<HHandle>* models) {
  if (!map->environment)
    return;
  const Coord3f& eye = map->view[0];
  const Coord3f& target = map->view[1];
  GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
  GrTransformLookAt(GR_TRANSFORM_VIEW, {0.0f, 0.0f, 2.0f * level - eye.z},
                    {target.x - eye.x, target.y - eye.y, 2.0f * level - target.z},
                    {0.0f, 0.0f, -1.0f});
  const u32 first = models->Count();
  const float camera[3] = {eye.x, eye.y, eye.z};
  EnvRender(map->environment, camera, models);
  if (const u32 added = models->Count() - first)
    GrModelSetTransforms(added, models->Ptr() + first);
}

// Hands the occluders near the last eye to the graphics core's culling.
void IMapOccludersRender(MapContext* map) {
  if (!map->occluders || !GrDeviceExists())
    return;
  TArray<Coord3f> points(64);
  const u32 count = MapOccludersCollect(map->occluders, map->view[0], &points);
  GrTransformSetCurrentParam(count, points.Ptr());
}

void ILogFailure(const char16_t* format, const char16_t* fileName, u32 severity) {
  if (!MapLogAllowed())
    return;
  CFileRefName ref;
  FileRefName(&ref, fileName);
  LogPrintf(severity, format, ref.Get());
}

// Loads the whole data of a file; false when it does not open or is empty.
MapContext* ILoadFrom(HFile file, const char16_t* fileName, u32 type, unsigned_ptr loadParam,
                      MsProgress* progress) {
  if (!file)
    return nullptr;
  MapContext* map = nullptr;
  u32 bytes = 0;
  const void* data = FileLockData(file, &bytes);
  if (data && bytes)
    map = MapDataLoad(type, fileName, loadParam, bytes, data, progress);
  if (data)
    FileUnlockData(file, data);
  HandleClose(file);
  return map;
}

}  // namespace

MapContext* MapGetContext() {
  return static_cast<MapContext*>(PropGetSlot(PROP_SLOT_MAP));
}

MapContext* MapContextInit() {
  MapContext* map = new MapContext;
  map->overlays = MapOverlayManagerCreate();
  return map;
}

void MapContextFree(MapContext* map) {
  if (!map)
    return;
  MapOverlayManagerDestroy(map->overlays);
  delete map;
}

MapContext* MapLoadFile(const char16_t* fileName, u32 type, unsigned_ptr loadParam,
                        MsProgress* progress) {
  if (StrCmp(fileName, u"(null)") == 0) {
    MapContext* map = MapDataCreate(type, MAP_DEFAULT_SIZE, MAP_DEFAULT_SIZE, progress);
    ASSERTMSG(map, "map");
    return map;
  }
  const u32 fileId = ExtractArchiveFileId(fileName);
  for (u32 attempt = 1;; ++attempt) {
    HFile file = fileId ? FileOpenArchiveId(nullptr, fileId, 1, FILE_OPEN_READ, nullptr)
                        : FileOpen(fileName, FILE_OPEN_READ, nullptr);
    if (MapContext* map = ILoadFrom(file, fileName, type, loadParam, progress))
      return map;
    if (attempt == 2 || !fileId)
      break;
    ILogFailure(u"Map file '%s' failed to load.  Attempting to re-bloat.", fileName, 1);
    HFile stripped = FileOpenArchiveId(nullptr, fileId, 0, FILE_OPEN_READ, nullptr);
    if (!stripped)
      break;
    bool rebloated = false;
    u32 bytes = 0;
    const void* data = FileLockData(stripped, &bytes);
    if (data && bytes) {
      TArray<u8> out(256);
      MsProgress quiet;
      rebloated = MapReBloat(fileId, type, bytes, data, &out, &quiet);
    }
    if (data)
      FileUnlockData(stripped, data);
    HandleClose(stripped);
    if (!rebloated)
      break;
    progress->Restart();
  }
  ILogFailure(u"Map '%s' failed to load", fileName, 2);
  return nullptr;
}

bool MapCreate(const char16_t* fileName, unsigned_ptr loadParam, MsProgressProc callback,
               unsigned_ptr user) {
  ASSERTMSG(fileName, "filename");
  if (!fileName)
    return false;
  MsProgress progress(callback, user);
  // Visibility starts afresh; the map's visibility heights set their bias.
  MapVisReset();
  MapContext* map = MapLoadFile(fileName, MAP_TYPE_CLIENT, loadParam, &progress);
  if (!map) {
    if (MapLogAllowed())
      LogPrintf(2, u"Creating default map");
    progress.Restart();
    progress.SetFraction(0.0f);
    map = MapDataCreate(MAP_TYPE_CLIENT, MAP_DEFAULT_SIZE, MAP_DEFAULT_SIZE, &progress);
    ASSERTMSG(map, "map");
    if (!map)
      return false;
  }
  if (MapContext* old = MapGetContext())
    MapDataDestroy(old);
  PropContextSetSlot(PROP_SLOT_MAP, map);
  // The sound system asks the map through these (it does not link the map).
  SndSetMapQueries(&MapIsCreated, &MapIsLineOfSight);
  return true;
}

void MapDestroy() {
  MapVisDebugRelease();
  SndFadeOutAll(500);
  if (MapContext* map = MapGetContext())
    MapDataDestroy(map);
  PropContextSetSlot(PROP_SLOT_MAP, nullptr);
}

bool MapIsCreated() {
  return MapGetContext() != nullptr;
}

void MapSuspendUpdates() {
  MapContext* map = MapGetContext();
  if (!map)
    return;
  map->updatesSuspended = true;
  if (map->terrain)
    ITerrain::TrnSetWorkLevel(map->terrain, 1);
  // The zone sound fades out; the ambience keeps playing.
  if (map->sound)
    MapSoundSetEnabled(map->sound, false, true);
  if (map->props)
    PropSetUpdatesEnabled(map->props, false);
  if (map->zones)
    ZnEnableUpdates(map->zones, false);
}

void MapResumeUpdates() {
  MapContext* map = MapGetContext();
  if (!map)
    return;
  map->updatesSuspended = false;
  if (map->terrain) {
    ITerrain::TrnSetWorkLevel(map->terrain, 0);
    ITerrain::TrnSetVisible(map->terrain, 1);
  }
  if (map->sound)
    MapSoundSetEnabled(map->sound, true, true);
  if (map->props)
    PropSetUpdatesEnabled(map->props, true);
  if (map->zones)
    ZnEnableUpdates(map->zones, true);
}

bool MapBloat(u32 fileId, u32 bytes, const void* data, TArray<u8>* out, MsProgressProc callback,
              unsigned_ptr user) {
  // A downloaded file may be empty: refuse it like any image that is not a
  // map, before the conversion's own checks.
  if (!bytes || !data) {
    char16_t name[3];
    FileIdToName(fileId, name);
    ILogFailure(u"Map '%s' is not a valid riff type", name, 2);
    return false;
  }
  MsProgress progress(callback, user);
  TArray<u8> local(256);
  return MapReBloat(fileId, MAP_TYPE_CLIENT, bytes, data, out ? out : &local, &progress);
}

void MapUpdate(float seconds, const Coord3f& eye, const Coord3f& target, const Coord3f& up,
               Coord3f* dirOut) {
  MapContext* map = MapGetContext();
  ASSERTMSG(map, "map");
  if (!map)
    return;
  ++map->frameCounter;
  IMapSoundUpdate(map, target);

  // The view direction. An eye on the target has none: the last direction
  // (or straight ahead north for a new map) stands in, so no NaN reaches the
  // environment, the light or the sound listener.
  const Coord3f d{target.x - eye.x, target.y - eye.y, target.z - eye.z};
  const float distSq = d.x * d.x + d.y * d.y + d.z * d.z;
  float dist = distSq;
  MathFastSqrt(&dist);
  Coord3f dir;
  if (distSq > 0.0f) {
    dir = {d.x / dist, d.y / dist, d.z / dist};
  } else {
    const Coord3f& lastEye = map->view[0];
    const Coord3f& lastTarget = map->view[1];
    Coord3f last{lastTarget.x - lastEye.x, lastTarget.y - lastEye.y, lastTarget.z - lastEye.z};
    const float lastSq = last.x * last.x + last.y * last.y + last.z * last.z;
    float lastDist = lastSq;
    MathFastSqrt(&lastDist);
    dir = lastSq > 0.0f ? Coord3f{last.x / lastDist, last.y / lastDist, last.z / lastDist}
                          : Coord3f{0.0f, 1.0f, 0.0f};
  }
  *dirOut = dir;

  IMapEnvUpdate(map, seconds, target, dir);
  IMapShoreUpdate(map, seconds, eye);
  if (IMapVisUpdate(map, eye))
    map->renderFlags |= MAP_RENDER_REFLECTION;
  else
    map->renderFlags &= ~MAP_RENDER_REFLECTION;
  const bool changed = !(IEqual(eye, map->view[0]) && IEqual(target, map->view[1]) &&
                         IEqual(up, map->view[2]));
  if (!(map->updateFlags & MAP_UPDATE_VIEW_CACHED))
    IMapVisSetAllVisible(map);
  if (!(map->updateFlags & MAP_UPDATE_DEVICE_RESET)) {
    IMapDeviceReset(map);
    map->updateFlags |= MAP_UPDATE_DEVICE_RESET;
  }
  IMapLightUpdate(map);
  IMapTerrainUpdate(map, eye, target,
                    !((map->updateFlags & MAP_UPDATE_VIEW_CACHED) && changed));
  IMapPropsUpdate(map, eye, target);
  IMapZonesUpdate(map, eye, target);

  // Ambient sound is heard from the look-at target; the listener stands
  // 360 units in front of it when the camera is farther away.
  Coord3f listener = eye;
  if (!map->updatesSuspended && distSq > 0.0f && dist > LISTENER_BEHIND_TARGET) {
    listener = {target.x - dir.x * LISTENER_BEHIND_TARGET, target.y - dir.y * LISTENER_BEHIND_TARGET,
                target.z - dir.z * LISTENER_BEHIND_TARGET};
  }
  SndSetListener(SndVec3{listener.x, listener.y, listener.z}, SndVec3{dir.x, dir.y, dir.z});
  SndFrameUpdate();

  if (changed) {
    IMapOverlaysInvalidate(map);
    map->view[0] = eye;
    map->view[1] = target;
    map->view[2] = up;
  }
  map->updateFlags |= MAP_UPDATE_VIEW_CACHED;
  if (IMapVisDebugOn())
    IMapVisDebugRender(map);
}

void MapRenderReflection(float seconds, u32 extraCount, const HHandle* extraModels) {
  MapContext* map = MapGetContext();
  ASSERTMSG(map, "map");
  if (!map || !(map->renderFlags & MAP_RENDER_REFLECTION))
    return;
  // Only a water whose look reflects asks for the pass.
  if (!map->water || !map->environment || !EnvGetWaterReflect(map->environment))
    return;
  ASSERTMSG(!map->renderModels.Count(), "!map->renderModels.Count()");
  const bool device = GrDeviceExists();
  const float level = MapWaterGetLevel(map->water);
  if (device) {
    GrTransformPush(GR_TRANSFORM_VIEW);
    IMapMirrorView(map, level);
  }
  const u32 pref = MapGetPref(MAP_PREF_REFLECTIONS);
  const u32 flags = map->environment ? EnvGetWaterFlags(map->environment) : 0;
  if (pref >= 2) {
    if (extraModels && ((flags & 1) || pref == 3))
      map->renderModels.AppendRun(extraModels, extraCount);
    if ((flags & 2) || pref == 3) {
      IMapPropsRender(map, true, seconds, &map->renderModels, nullptr);
      IMapZonesRender(map, true, seconds, &map->renderModels);
    }
  }
  if ((pref >= 1 && (flags & 4)) || pref == 3)
    IMapTerrainRender(map, true, &map->renderModels);
  if (device) {
    IMapOccludersRender(map);
    if (map->renderModels.Count())
      GrModelSetTransforms(map->renderModels.Count(), map->renderModels.Ptr());
    IMapReflectionSkyRender(map, level, &map->renderModels);
    MapWaterRenderReflection(map->water, map->renderModels.Count(), map->renderModels.Ptr());
    GrTransformPop(GR_TRANSFORM_VIEW, 1);
  }
  map->renderModels.SetCount(0);
}

bool MapRender(float seconds, TArray<HHandle>* models, TArray<HHandle>* extra, bool* clearOut,
               u32* clearColorOut) {
  ASSERTMSG(models, "models");
  ASSERTMSG(!clearOut || clearColorOut, "!clear || clearColor");
  MapContext* map = MapGetContext();
  ASSERTMSG(map, "map");
  if (!map || !models)
    return false;
  IMapOccludersRender(map);
  IMapPropsRender(map, false, seconds, models, extra);
  IMapZonesRender(map, false, seconds, models);
  if (map->renderFlags & MAP_RENDER_OVERLAYS)
    IMapOverlaysRender(map, seconds, models);
  IMapTerrainRender(map, false, models);
  const bool reflection = (map->renderFlags & MAP_RENDER_REFLECTION) != 0;
  if (reflection)
    IMapShoreRender(map, models);
  IMapDebugRender(map, models);
  // Every model collected so far takes the caller's view.
  if (GrDeviceExists()) {
    for (TArray<HHandle>* list : {models, extra})
      if (list && list->Count())
        GrModelSetTransforms(list->Count(), list->Ptr());
  }
  IMapSkyRender(map, reflection, models);
  if (IMapVisDebugOn())
    MapVisDebugCollectModels(models);
  if (reflection)
    IMapWaterClear(map, clearOut, clearColorOut);
  else if (clearOut)
    *clearOut = false;
  return reflection;
}

void MapRenderPreview(const Coord3f& eye, const Coord3f& target, const Coord3f& up,
                      HHandle renderTarget) {
  MapContext* map = MapGetContext();
  ASSERTMSG(map, "map");
  if (!map)
    return;
  const Coord3f saved[3] = {map->view[0], map->view[1], map->view[2]};
  map->updateFlags &= ~MAP_UPDATE_VIEW_CACHED;
  ASSERTMSG(!map->renderModels.Count(), "!map->renderModels.Count()");
  Coord3f dir;
  MapUpdate(0.0f, eye, target, up, &dir);
  ModelSetAlwaysAnimate(true);
  MapRenderReflection(0.0f, 0, nullptr);
  const u32 renderFlags = map->renderFlags;
  map->renderFlags &= ~MAP_RENDER_OVERLAYS;
  bool clear = false;
  u32 clearColor = 0;
  MapRender(0.0f, &map->renderModels, nullptr, &clear, &clearColor);
  map->renderFlags = renderFlags;
  ModelSetAlwaysAnimate(false);
  // Drawing the collected models into the target (or the scene) joins with
  // the graphics core's pass when the map's models exist.
  (void)renderTarget;
  map->updateFlags &= ~MAP_UPDATE_VIEW_CACHED;
  map->renderModels.SetCount(0);
  MapUpdate(0.0f, saved[0], saved[1], saved[2], &dir);
}
