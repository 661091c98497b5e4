#include "game/ui/game/compass/compassint.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "base/rtl/file.h"
#include "base/rtl/mathutil.h"
#include "engine/gr/grgeom.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grstage.h"
#include "engine/gr/grtexture.h"
#include "engine/gr/grtrans.h"
#include "engine/gr/grmodel.h"
#include "game/agentview/av.h"
#include "game/agentview/avapi.h"
#include "game/char/charcli.h"
#include "game/mission/missioncli.h"
#include "game/party/cli/partycli.h"
#include "game/pref/pref.h"
#include "game/ui/game/camera/gmcamera.h"

namespace {

constexpr float INT_WORLD_PER_DISC = COMPASS_WORLD_RADIUS / COMPASS_RADIUS;  // 11076.923
constexpr u32 INT_HERO_FLAGS = COMPASS_FLAGS - 1;

const CharActiveHero* ActiveHero(u32 k) {
  u32 it = 0;
  for (u32 i = 1; i <= INT_HERO_FLAGS; ++i) {
    const CharActiveHero* hero = CharCliHeroEnumActive(&it);
    if (!hero)
      return nullptr;
    if (i == k)
      return hero;
  }
  return nullptr;
}

u32 ActiveHeroCount() {
  u32 it = 0, n = 0;
  while (n < INT_HERO_FLAGS && CharCliHeroEnumActive(&it))
    ++n;
  return n;
}

}  // namespace

CompassGeometry CompassComputeGeometry(float width, float height) {
  CompassGeometry g;
  g.width = width;
  g.height = height;
  g.side = std::fmin(height / COMPASS_HEIGHT_RATIO, width);
  const float right = width * COMPASS_HEIGHT_RATIO == height ? width : height / COMPASS_HEIGHT_RATIO;
  g.rect[0] = 0;
  g.rect[1] = height - g.side;
  g.rect[2] = right;
  g.rect[3] = height;
  return g;
}

void CompassMeasure(float width, float height, float out[2]) {
  if (height < width * COMPASS_HEIGHT_RATIO) {
    out[0] = height / COMPASS_HEIGHT_RATIO;
    out[1] = height;
  } else if (width < height / COMPASS_HEIGHT_RATIO) {
    out[0] = width;
    out[1] = width * COMPASS_HEIGHT_RATIO;
  } else {
    out[0] = width;
    out[1] = height;
  }
}

CompassPoint CompassProject(float px, float py, const float centre[2], const float rotation[2],
                            float k, const float rect[4]) {
  CompassPoint p;
  p.e = (px - centre[0]) * COMPASS_RADIUS / COMPASS_WORLD_RADIUS;
  p.f = (py - centre[1]) * COMPASS_RADIUS / COMPASS_WORLD_RADIUS;
  const float u = p.e * rotation[1] - p.f * rotation[0];
  const float v = p.e * rotation[0] + p.f * rotation[1];
  p.x = (u + 0.5f) * (rect[2] - rect[0]);
  p.y = (v + 0.5f) * (rect[3] - rect[1]);
  p.inside = k * k >= p.e * p.e + p.f * p.f;
  return p;
}

CompassPoint CompassProjectClamped(float px, float py, const float centre[2],
                                   const float rotation[2], float k, const float rect[4]) {
  CompassPoint p = CompassProject(px, py, centre, rotation, k, rect);
  if (p.inside)
    return p;
  const float scale = k / std::sqrt(p.e * p.e + p.f * p.f);
  const float e = p.e * scale, f = p.f * scale;
  const float u = e * rotation[1] - f * rotation[0];
  const float v = e * rotation[0] + f * rotation[1];
  p.x = (u + 0.5f) * (rect[2] - rect[0]);
  p.y = (v + 0.5f) * (rect[3] - rect[1]);
  return p;
}

void CompassPointToWorld(const float point[2], const float rect[4], const float centre[2],
                         const float rotation[2], float out[2]) {
  const float c = rotation[0], d = rotation[1];
  const float w = rect[2] - rect[0], h = rect[3] - rect[1];
  const float e = w > 0 ? point[0] / w - 0.5f : 0;
  const float f = h > 0 ? (point[1] - rect[1]) / h - 0.5f : 0;
  out[0] = (d * e + c * f) * INT_WORLD_PER_DISC + centre[0];
  out[1] = (f * d - c * e) * INT_WORLD_PER_DISC + centre[1];
}

bool CompassIsNorthUp() {
  return PrefGetFlag(COMPASS_PREF_LOCK) != 0;
}

void CompassGetView(float centre[2], float rotation[2]) {
  const u32 agent = AvGetControlledAgent();
  if (!agent || !AvValidate(agent)) {
    centre[0] = centre[1] = 0;
    rotation[0] = 1;
    rotation[1] = 0;
    return;
  }
  Coord3f p;
  AvGetPosition(&p, agent);
  centre[0] = p.x;
  centre[1] = p.y;
  if (CompassIsNorthUp()) {
    rotation[0] = 0;
    rotation[1] = 1;
    return;
  }
  float view[3] = {0, 1, 0};
  GmCamGetViewDirection(view, false);
  const float length = view[0] * view[0] + view[1] * view[1];
  if (!(length > 0.001f)) {
    rotation[0] = 0;
    rotation[1] = 1;
    return;
  }
  MathNormalize2Fast(rotation, view);
}

void CompassCanvasToWorld(const float point[2], const float rect[4], float out[2]) {
  float centre[2], rotation[2];
  CompassGetView(centre, rotation);
  CompassPointToWorld(point, rect, centre, rotation, out);
}

bool CompassIsFlagAvailable(u32 flag) {
  if (flag >= COMPASS_FLAGS || MissionCliGetMap() == MISSION_MAP_OUTPOST)
    return false;
  const u32 heroes = ActiveHeroCount();
  if (flag >= 1)
    return heroes >= flag;
  if (heroes >= 1)
    return true;
  if (!PartyCliIsLeader())
    return false;
  const u32 party = PartyCliGetOwnPartyId();
  return PartyCliGetHenchmanCount(party) != 0 || PartyCliGetHeroCount(party) != 0;
}

bool CompassIsFlagPlaced(u32 flag) {
  if (flag >= COMPASS_FLAGS)
    return false;
  float x, y;
  if (flag == 0) {
    u32 party[4];
    CharCliGetPartyFlag(party);
    std::memcpy(&x, &party[0], 4);
    std::memcpy(&y, &party[1], 4);
  } else {
    const CharActiveHero* hero = ActiveHero(flag);
    if (!hero)
      return false;
    x = hero->flagX;
    y = hero->flagY;
  }
  constexpr float none = std::numeric_limits<float>::infinity();
  return x != none || y != none;
}

u32 CompassGetFlagAgent(u32 flag) {
  const CharActiveHero* hero = flag >= 1 ? ActiveHero(flag) : nullptr;
  return hero ? hero->agent : 0;
}

void CompassSendFlag(u32 flag, const AgentPoint& point) {
  if (flag == 0) {
    CharCliPartyFlagPosition(point);
  } else if (flag < COMPASS_FLAGS) {
    if (const u32 agent = CompassGetFlagAgent(flag))
      CharCliHeroFlagPosition(agent, point);
  }
}

void CompassClearFlags(u32 flag) {
  constexpr float none = std::numeric_limits<float>::infinity();
  const AgentPoint removed{none, none, 0, 0};
  for (u32 f = 0; f < COMPASS_FLAGS; ++f)
    if ((flag == COMPASS_FLAG_NONE || f == flag) && CompassIsFlagPlaced(f))
      CompassSendFlag(f, removed);
}

u32 CompassCommandFlagToAvFlag(u32 flag) {
  static const u32 s_table[COMPASS_FLAGS] = {0, 1, 2, 3, 4, 5, 6, 7};
  return flag < COMPASS_FLAGS ? s_table[flag] : COMPASS_FLAG_NONE;
}

u32 CompassAvFlagToCommandFlag(u32 flag) {
  static const u32 s_table[COMPASS_FLAGS] = {0, 1, 2, 3, 4, 5, 6, 7};
  return flag < COMPASS_FLAGS ? s_table[flag] : COMPASS_FLAG_NONE;
}

HGrMaterialHandle CompassArtMaterial(u32 file, u32 materialFlags) {
  char16_t name[3];
  FileIdToName(file, name);
  HGrTexture texture = GrTextureCreateFromFile(name, 32);
  if (!texture)
    return nullptr;
  const u32 op = 7;
  HGrMaterial material =
      GrMaterialCreate(1, &texture, &op, nullptr, nullptr, nullptr, materialFlags, 0);
  HandleClose(texture);
  return material;
}

void CompassClose(HHandle* handle) {
  if (*handle)
    HandleClose(*handle);
  *handle = nullptr;
}

void CompassDynasetFill(HHandle dynaset, const void* vertices, u32 count, u32 vertexSize,
                        const u16* indices, u32 indexCount, const Coord3f& lo, const Coord3f& hi) {
  if (!dynaset)
    return;
  void* v = GrDynasetLockVertices(dynaset, count);
  if (v && count)
    std::memcpy(v, vertices, size_t(count) * vertexSize);
  GrDynasetUnlockVertices(dynaset, lo, hi);
  u16* i = GrDynasetLockIndices(dynaset, indexCount);
  if (i && indexCount)
    std::memcpy(i, indices, size_t(indexCount) * sizeof(u16));
  GrDynasetUnlockIndices(dynaset);
}

void CompassIdentityTransform(HHandle model) {
  if (!model)
    return;
  GrTransformPush(GR_TRANSFORM_WORLD);
  GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
  GrModelSetWorldTransform(model, 0);
  GrTransformPop(GR_TRANSFORM_WORLD, 1);
}
