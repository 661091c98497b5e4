// Frontier lines of a contested world: every location a side holds is a
// control point whose influence falls off with distance; the frontier of a
// side is where its saturated influence equals that of the other sides.
// The field is sampled on a raster, its sign changes are chained into
// polylines (closed ones for enclaves) and drawn as a textured strip 32 map
// units wide whose opacity follows the opposing side's influence, so a line
// fades out where nobody contests the ground.
//
// The map view owns one frontier set per shown world and asks it for one
// model per side; models are cached per side and rebuilt only after a
// change. Everything runs on the event-pump thread. Positions are map units
// with y up (the map view's space).
#pragma once

#include <map>
#include <unordered_map>
#include <vector>

#include "base/rtl/types.h"
#include "engine/gr/grgeoset.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grmodel.h"

constexpr float GMMAP_FRONTIER_WIDTH = 32.0f;  // map units across the strip
// More strip vertices than 16-bit indices reach go to another submodel.
constexpr u32 GMMAP_FRONTIER_MAX_VERTICES = 65535;

// The field at a point for one side.
struct GmMapFrontierSample {
  float value;        // own saturated influence minus the others', minus the bias
  float gx, gy;       // its gradient
  float opposing;     // the other sides' summed influence
};

// One traced line: its points in order; closed when the last joins the
// first.
struct GmMapFrontierChain {
  struct Point {
    float x, y, gx, gy, opposing;
  };
  std::vector<Point> points;
  bool closed = false;
};

// A strip vertex: position, colour (alpha in the top byte), texture
// coordinates.
struct GmMapFrontierVertex {
  float x, y, z;
  u32 colour;
  float u, v;
};
struct GmMapFrontierMesh {
  std::vector<GmMapFrontierVertex> vertices;
  std::vector<u16> indices;
};

class CGmMapFrontier {
 public:
  CGmMapFrontier();
  ~CGmMapFrontier();
  CGmMapFrontier(const CGmMapFrontier&) = delete;
  CGmMapFrontier& operator=(const CGmMapFrontier&) = delete;

  // A point left alone when it keeps its side and moves 0.001 or less;
  // otherwise every side is marked for rebuilding.
  void SetControlPoint(u32 mission, u32 side, float x, float y);
  void RemoveControlPoint(u32 mission);
  bool HasControlPoint(u32 mission) const { return m_points.count(mission) != 0; }
  // start must be below end. Nothing changes when the values are the same
  // within 0.01 (bias 0.0001).
  void SetFalloff(float scale, float start, float end, float bias);
  void SetCellSize(float size);
  void SetAlphaBand(float low, float high);
  // The side's material (the record keeps a reference) and its texture
  // scale along the line.
  void SetSideMaterial(u32 side, HGrMaterial material, float textureScale);
  bool IsDirty(u32 side) const;

  GmMapFrontierSample Evaluate(u32 side, float x, float y) const;
  // The raster the field is sampled on: the control points' rectangle grown
  // by the falloff's end distance. False without control points.
  bool RasterBounds(float* left, float* bottom, u32* columns, u32* rows) const;
  std::vector<GmMapFrontierChain> TraceChains(u32 side) const;
  // The strips of the chains, one mesh per GMMAP_FRONTIER_MAX_VERTICES.
  std::vector<GmMapFrontierMesh> BuildMeshes(const std::vector<GmMapFrontierChain>& chains,
                                             float textureScale) const;
  // A second handle to the side's model (rebuilt when dirty), or null when
  // the side draws nothing.
  HGrModel BuildModel(u32 side);

 private:
  struct ControlPoint {
    u32 side;
    float x, y;
  };
  struct Side {
    HGrMaterial material = nullptr;
    float textureScale = 1.0f;
    HGrModel model = nullptr;
    bool dirty = true;
  };
  GmMapFrontierSample EvaluateOver(const std::vector<ControlPoint>& points, u32 side, float x,
                                   float y) const;
  void MarkDirty();
  Side& SideRecord(u32 side);
  float Alpha(float opposing) const;

  std::unordered_map<u32, ControlPoint> m_points;
  std::map<u32, Side> m_sides;
  float m_k = 1, m_start = 0, m_end = 1000, m_bias = 0;
  float m_end2 = 1e6f, m_near = 1, m_slope = 0, m_intercept = 0;
  float m_cell = 100;
  float m_alphaLow = 0, m_alphaHigh = 0;
};

// The set the map view owns: a world and its frontier.
struct GmMapFrontiers {
  u32 world = 0;
  CGmMapFrontier frontier;
};

GmMapFrontiers* GmMapFrontiersCreate(u32 world);
// Appends the models of side 0 and side 1 (each only when it has one) to the
// empty array; nothing for a world without frontiers. The caller closes
// them.
void GmMapFrontiersGetModels(GmMapFrontiers* set, std::vector<HGrModel>* models);
// Reads the control points again from the world's locations.
void GmMapFrontiersRefresh(GmMapFrontiers* set);
void GmMapFrontiersDestroy(GmMapFrontiers* set);
