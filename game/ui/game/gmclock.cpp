#include "game/ui/game/gmclock.h"

#include <cmath>

#include "base/os/errdump/ederror.h"
#include "base/rtl/handle.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grsolid.h"
#include "engine/gr/grtrans.h"

// Named after the file: the library's files compile in batches.
namespace gmclock_impl {

constexpr float PI = 3.14159265358979f;
constexpr u32 TEX_OP_BLEND = 7;
// The layer flags of the interface's art: blended by the texture's alpha.
constexpr u32 TEX_LAYER_ALPHA_BLEND = 0x12;

struct Boundary {
  float angle;  // clockwise from twelve o'clock
  float ratio;
  u32 side;
};
// The corners the sweep passes, then twelve o'clock again.
const Boundary BOUNDARIES[5] = {{PI / 4, 1, 3},
                                {3 * PI / 4, -1, 2},
                                {5 * PI / 4, 1, 1},
                                {7 * PI / 4, -1, 0},
                                {2 * PI, 0, 3}};

struct Vertex {
  float x, y, z;
  u32 colour;
  float u, v;
};
static_assert(sizeof(Vertex) == 24);

u32 s_count = 0;
HGrMaterial s_material = nullptr;

void Rebuild(GmClock* clock) {
  if (!clock->geometry || !(clock->total > 0))
    return;
  const float a = clock->elapsed / clock->total * (2 * PI);
  u32 first = 0;
  while (first < 5 && !(BOUNDARIES[first].angle > a))
    ++first;
  if (first == 5)
    return;  // a full turn: the geometry stays as it was
  const u32 count = 3 * (5 - first);
  auto* v = static_cast<Vertex*>(GrDynasetLockVertices(clock->geometry, count));
  if (!v)
    return;
  const float* r = clock->rect;
  const float cx = (r[0] + r[2]) / 2, cy = (r[1] + r[3]) / 2;
  float previous[2];
  GmClockEdgePoint(r, BOUNDARIES[first].side, std::sin(a) / std::cos(a), previous);
  u32 n = 0;
  for (u32 i = first; i < 5; ++i) {
    float next[2];
    GmClockEdgePoint(r, BOUNDARIES[i].side, BOUNDARIES[i].ratio, next);
    const float points[3][2] = {{cx, cy}, {previous[0], previous[1]}, {next[0], next[1]}};
    for (const auto& p : points)
      v[n++] = {p[0], p[1], 0, 0xFFFFFFFF, 0.5f, 0.5f};
    previous[0] = next[0];
    previous[1] = next[1];
  }
  GrDynasetUnlockVertices(clock->geometry, Coord3f{r[0], r[1], 0}, Coord3f{r[2], r[3], 0});
  clock->vertexCount = count;
}

}  // namespace gmclock_impl

void GmClockEdgePoint(const float rect[4], u32 side, float r, float out[2]) {
  ASSERTMSG(rect[2] >= rect[0] && rect[3] >= rect[1], "MathRectIsValid(rect)");
  const float cx = (rect[0] + rect[2]) / 2, cy = (rect[1] + rect[3]) / 2;
  const float hw = (rect[2] - rect[0]) / 2, hh = (rect[3] - rect[1]) / 2;
  switch (side) {
    case 0:
      out[0] = rect[0];
      out[1] = cy - hw / r;
      return;
    case 1:
      out[0] = cx - hh * r;
      out[1] = rect[1];
      return;
    case 2:
      out[0] = rect[2];
      out[1] = cy + hw / r;
      return;
    case 3:
      out[0] = cx + hh * r;
      out[1] = rect[3];
      return;
  }
  ASSERTMSG(false, "No valid case for switch variable 'side'");
  out[0] = cx;
  out[1] = cy;
}

void GmClockConstruct(GmClock* clock, float total) {
  using namespace gmclock_impl;
  *clock = GmClock();
  clock->total = total;
  clock->geometry = GrDynasetCreate(GM_CLOCK_FVF, 0);
  if (!s_count++) {
    const u32 colour = GM_CLOCK_COLOUR;
    HGrTexture texture = GrTextureCreateColor(&colour);
    const u32 texOp = TEX_OP_BLEND;
    const u32 layerFlags = TEX_LAYER_ALPHA_BLEND;
    s_material = texture ? GrMaterialCreate(1, &texture, &texOp, &layerFlags, nullptr, nullptr,
                                            GM_CLOCK_MATERIAL_FLAGS, 0)
                         : nullptr;
    HandleCloseSafe(texture);
  }
}

void GmClockDestroy(GmClock* clock) {
  using namespace gmclock_impl;
  HandleCloseSafe(clock->geometry);
  clock->geometry = nullptr;
  ASSERTMSG(s_count, "s_count");
  if (s_count && !--s_count) {
    HandleCloseSafe(s_material);
    s_material = nullptr;
  }
}

void GmClockSet(GmClock* clock, float elapsed, float total) {
  ASSERTMSG(elapsed <= total, "elapsedSeconds <= seconds");
  clock->elapsed = elapsed <= total ? elapsed : total;
  clock->total = total;
  gmclock_impl::Rebuild(clock);
}

bool GmClockAdvance(GmClock* clock, float seconds) {
  clock->elapsed = std::fmin(clock->total, clock->elapsed + seconds);
  gmclock_impl::Rebuild(clock);
  return clock->total > clock->elapsed;
}

HGrModel GmClockCreateModel(GmClock* clock, const float rect[4]) {
  using namespace gmclock_impl;
  for (u32 i = 0; i < 4; ++i)
    clock->rect[i] = rect[i];
  Rebuild(clock);
  if (!clock->geometry || !s_material)
    return nullptr;
  HHandle geometry = clock->geometry;
  HGrModel model = GrModelCreate(1, &geometry, &s_material, nullptr, nullptr);
  if (!model)
    return nullptr;
  GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
  GrModelSetWorldTransform(model, 0);
  GrModelSetLayer(model, 6);
  return model;
}

u32 GmClockGetCount() {
  return gmclock_impl::s_count;
}
