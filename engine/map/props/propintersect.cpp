// Run-time intersection queries against the props: a ray or segment against
// a prop's bounding cylinder and against the graphics models it drew this
// frame (picking), a segment against the collision layers of the props in
// the main list, and the altitude of a prop's walkable layer.
#include <algorithm>
#include <cmath>

#include "base/os/errdump/ederror.h"
#include "base/rtl/mathutil.h"
#include "engine/gr/grmodel.h"
#include "engine/map/props/props.h"
#include "engine/model/mdlcollide.h"

namespace {

constexpr float PROP_BOUNDS_MIN_DISTANCE = 0.1f;

}  // namespace

bool PropIntersectBounds(const Props* props, u32 index, const Coord3f& start,
                         const Coord3f& direction, float* distance) {
  ASSERTMSG(props, "props");
  ASSERTMSG(distance, "distance");
  ASSERTMSG(index < props->propArray.Count(), "propIndex < props->propArray.Count()");
  if (*distance < PROP_BOUNDS_MIN_DISTANCE)
    return false;
  const IProps::Prop* prop = props->propArray[index];
  const PropModelData* data = prop->modelData;
  const float radius = prop->scale * data->radius;
  const float topZ = prop->position.z - prop->scale * data->topHeight;
  const float bottomZ = prop->position.z - prop->scale * data->bottomHeight;
  const Coord3f d{direction.x * *distance, direction.y * *distance, direction.z * *distance};
  const float origin[2] = {start.x, start.y};
  const float dir[2] = {d.x, d.y};
  const float centre[2] = {prop->position.x, prop->position.y};
  float t1 = 0.0f;
  float t2 = 0.0f;
  if (!MathIntersectLineCircle(origin, dir, centre, radius, &t1, &t2) || t2 < 0.0f || t1 > 1.0f)
    return false;
  // Only the part of the segment inside the circle counts: a start inside
  // the cylinder enters it at the start, an end inside leaves it at the end.
  t1 = std::max(t1, 0.0f);
  t2 = std::min(t2, 1.0f);
  const float z1 = start.z + d.z * t1;
  const float z2 = start.z + d.z * t2;
  if ((z1 <= topZ && z2 <= topZ) || (z1 >= bottomZ && z2 >= bottomZ))
    return false;
  *distance = t1 * std::sqrt(d.x * d.x + d.y * d.y);
  return true;
}

bool PropIntersectModel(const Props* props, u32 index, const Coord3f& start,
                        const Coord3f& direction, float* distance) {
  ASSERTMSG(props, "props");
  ASSERTMSG(distance, "distance");
  ASSERTMSG(index < props->propArray.Count(), "propIndex < props->propArray.Count()");
  const IProps::Prop* prop = props->propArray[index];
  if (!prop->model || prop->renderStamp != props->frameCounter || prop->grCount == 0)
    return false;
  ASSERTMSG(prop->grIndex + prop->grCount <= props->grModels.size(),
            "prop->grIndex + prop->grCount <= props->grModels.Count()");
  bool hit = false;
  for (u32 i = 0; i < prop->grCount; ++i)
    hit |= GrModelIntersectRay(props->grModels[prop->grIndex + i], start, direction, 0.0f,
                               distance, 0);
  return hit;
}

bool PropIntersectSegment(const Props* props, const Coord3f& start, const Coord3f& direction,
                          float* distance, u32* propIndex, u32* layer) {
  ASSERTMSG(props, "props");
  ASSERTMSG(propIndex, "propIndex");
  ASSERTMSG(layer, "propLayer");
  *propIndex = 0;
  *layer = 0;
  bool hit = false;
  for (const IProps::Prop* prop : props->mainList) {
    if (!prop->model)
      continue;
    u32 hitLayer = 0;
    if (ModelIntersectSegment(prop->model, start, direction, 0.0f, distance, &hitLayer)) {
      *propIndex = prop->index;
      *layer = hitLayer;
      hit = true;
    }
  }
  return hit;
}

bool PropQueryAltitude(const Props* props, u32 index, u32 layer, const Coord3f& point,
                       float limit, float* altitude) {
  ASSERTMSG(props, "props");
  ASSERTMSG(altitude, "altitude");
  *altitude = 0.0f;
  // The index comes from the path map, which is file data: a prop that is
  // not there has no altitude.
  if (index >= props->propArray.Count())
    return false;
  const IProps::Prop* prop = props->propArray[index];
  if (!prop->model)
    return false;
  return ModelQueryAltitude(prop->model, point, layer + 1, limit, altitude);
}
