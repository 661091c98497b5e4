// The map facade's environment functions: each takes the map in slot 5 and
// forwards to its environment (nothing happens without a map).
#include "base/os/errdump/ederror.h"
#include "engine/map/environment/envapi.h"
#include "engine/map/map.h"
#include "engine/map/mapint.h"

namespace {

MapEnvironment* IEnvironment() {
  MapContext* map = MapGetContext();
  return map ? map->environment : nullptr;
}

}  // namespace

void MapEnvFade(u32 fromTag, u32 toTag, float seconds) {
  if (MapEnvironment* env = IEnvironment())
    EnvFade(env, fromTag, toTag, seconds);
}

void MapFireworksStart(const char16_t* const textures[4], const char16_t* skyTexture,
                       const char16_t* sound, s32 palette) {
  if (MapEnvironment* env = IEnvironment())
    EnvFireworksStart(env, textures, skyTexture, sound, palette);
}

void MapFireworksStop() {
  if (MapEnvironment* env = IEnvironment())
    EnvFireworksStop(env);
}

bool MapGetEnvironmentValues(u32 set, EnvLightValues* out) {
  MapEnvironment* env = IEnvironment();
  if (!env)
    return false;
  switch (set) {
    case MAP_ENV_VALUES_CURRENT:
      EnvGetLightValues(env, out);
      return true;
    case MAP_ENV_VALUES_GLOBAL:
      EnvGetGlobalLightValues(env, out);
      return true;
    default:
      ASSERTMSG(false, "No valid case for switch variable 'type'");
      return false;
  }
}

void MapSelectLightZone(u32 zone) {
  if (MapEnvironment* env = IEnvironment())
    EnvSelectLightZone(env, zone);
}
