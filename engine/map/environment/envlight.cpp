#include "engine/map/environment/envlight.h"

#include <cmath>
#include <cstring>

#include "base/os/errdump/ederror.h"
#include "base/rtl/mathutil.h"
#include "engine/gr/grlight.h"
#include "engine/map/environment/envapi.h"
#include "engine/map/environment/envgr.h"
#include "base/rtl/mathrotate.h"

namespace {

const u8 WHITE[3] = {255, 255, 255};

Coord3f ICoord(const float v[3]) {
  return {v[0], v[1], v[2]};
}

void ISetMainColor(const EnvLight& light, const EnvLightValues& v) {
  GrLightSetColor(light.mainLight, v.mainColor, v.mainIntensity);
  GrLightSetColor(light.worldLight, v.mainColor, v.mainIntensity);
  GrLightSetColor(light.cameraLight, WHITE, v.mainIntensity * ENV_CAMERA_LIGHT_SCALE);
}

void ISetDualColor(const EnvLight& light, const EnvLightValues& v) {
  GrLightSetDualColor(light.mainLight, v.secondaryColor, v.secondaryIntensity);
  GrLightSetDualColor(light.worldLight, v.secondaryColor, v.secondaryIntensity);
}

void ISetDirection(const EnvLight& light) {
  GrLightSetDirection(light.mainLight, ICoord(light.direction), false);
  GrLightSetDirection(light.worldLight, ICoord(light.direction), false);
}

}  // namespace

void EnvLightDirection(float elevation, float out[3]) {
  out[0] = std::cos(elevation);
  out[1] = 0.0f;
  out[2] = std::sin(elevation);
}

void EnvLightSetup(EnvLight* light, const float mapRect[4], const EnvLightValues& v) {
  EnvLightDirection(v.elevation, light->direction);
  light->mainLight = GrLightCreateGlobal(GR_LIGHT_DIRECTIONAL, v.mainColor, v.mainIntensity);
  light->cameraZone = GrLightZoneCreate(0);
  light->cameraLight = GrLightCreate(light->cameraZone, GR_LIGHT_DIRECTIONAL, WHITE,
                                     v.mainIntensity * ENV_CAMERA_LIGHT_SCALE);
  light->worldZone = GrLightZoneCreate(1);
  light->worldLight =
      GrLightCreate(light->worldZone, GR_LIGHT_DIRECTIONAL, v.mainColor, v.mainIntensity);
  ISetDirection(*light);
  ISetDualColor(*light, v);
  if (mapRect)
    GrLightZoneSetPartition(nullptr, mapRect, ENV_LIGHT_ZONE_PARTITION_TILES);
}

void EnvLightUpdate(EnvLight* light, const float viewDir[3], const EnvLightValues& was,
                    const EnvLightValues& now) {
  EnvLightDirection(now.elevation, light->direction);
  if (std::memcmp(now.mainColor, was.mainColor, 3) != 0 || now.mainIntensity != was.mainIntensity)
    ISetMainColor(*light, now);
  if (std::memcmp(now.secondaryColor, was.secondaryColor, 3) != 0 ||
      now.secondaryIntensity != was.secondaryIntensity)
    ISetDualColor(*light, now);
  if (now.elevation != was.elevation)
    ISetDirection(*light);

  // The camera light comes from behind and above the view: -D turned by
  // pi / 3 about the horizontal axis D x (0, 0, 1). A view straight up or
  // down has no such axis; the camera light then keeps its direction.
  float axisLen = viewDir[1] * viewDir[1] + viewDir[0] * viewDir[0];
  if (!(axisLen > 0.0f))
    return;
  MathFastRsqrt(&axisLen);
  const float axis[3] = {viewDir[1] * axisLen, -viewDir[0] * axisLen, 0.0f};
  const float back[3] = {-viewDir[0], -viewDir[1], -viewDir[2]};
  float dir[3];
  MathVec3RotateAboutAxis(dir, back, axis, ENV_CAMERA_LIGHT_TURN);
  GrLightSetDirection(light->cameraLight, ICoord(dir), false);
}

void EnvLightSelectZone(const EnvLight& light, u32 zone) {
  switch (zone) {
    case ENV_LIGHT_ZONE_GLOBAL:
      GrLightZoneSelectGlobal();
      break;
    case ENV_LIGHT_ZONE_CAMERA:
      GrLightZoneSelect(light.cameraZone);
      break;
    case ENV_LIGHT_ZONE_WORLD:
      GrLightZoneSelect(light.worldZone);
      break;
    default:
      ASSERTMSG(false, "No valid case for switch variable 'zone'");
  }
}

void EnvLightDestroy(EnvLight* light) {
  EnvCloseHandle(&light->cameraLight);
  EnvCloseHandle(&light->worldLight);
  EnvCloseHandle(&light->mainLight);
  EnvCloseHandle(&light->cameraZone);
  EnvCloseHandle(&light->worldZone);
}
