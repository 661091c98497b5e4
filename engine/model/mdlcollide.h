// Collision queries of a model instance. They work on the collision layers
// of the instance's geometry (1-based for callers), placed by the
// instance's world transform, which each query builds in the world slot
// first. Altitude and collision-geoset queries cast straight down from a
// point raised by MODEL_COLLISION_RAISE units (the world's up is -z), so
// "under the point" means anywhere below that height. A layer outside the
// geometry's (0 or beyond the count) is no layer: the query answers false
// and leaves its outputs alone. Frame thread only.
#pragma once

#include <vector>

#include "engine/gr/grgeoset.h"
#include "engine/model/mdlapi.h"

constexpr float MODEL_COLLISION_RAISE = 12000.0f;

u32 ModelGetCollisionLayerCount(HModel model);
// The layers of a geometry as position-only geosets (borrowed; made at the
// first call and kept with the record).
struct ModelGeometryRecord;
const std::vector<HGrGeoset>& ModelCollisionLayers(ModelGeometryRecord* geom);
// True, with the height of the first surface of the layer under the point
// (the ray widened to a cylinder of the radius).
bool ModelQueryAltitude(HModel model, const Coord3f& position, u32 layer, float radius,
                        float* height);
// Tries the layers in order from the origin along the direction (a cone of
// the given spread), each within *dist (in units of the direction's
// length): true with the nearest depth of the first layer hit in *dist and
// that layer in *layer; false with *layer 0.
bool ModelIntersectSegment(HModel model, const Coord3f& origin, const Coord3f& direction,
                           float radius, float* dist, u32* layer);
// The corners of the layer's triangles under the point (swept by the
// radius) as one position-only geoset in world space. *checksum tells the
// set of corners apart; when it is unchanged the call answers false and
// keeps *geoset. Otherwise the old *geoset is closed, a new one (null when
// nothing is under the point) and its checksum are stored, and the call
// answers true. *changed gets the answer.
bool ModelGetCollisionGeoset(HModel model, const Coord3f& position, u32 layer, float radius,
                             HGrGeoset* geoset, u32* checksum, bool* changed);
