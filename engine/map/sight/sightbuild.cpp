// The sight solids build: when a map is bloated, every placed model with
// sight solids in its model file becomes a placement, sorted into a 2-D k-d
// tree over the map rectangle, and the node, placement and model blobs of
// the Sight chunk are written. Placements come from the props built earlier
// in the same conversion; ground cover joins when its zones are built.
#include <cmath>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "base/os/errdump/ederror.h"
#include "base/rtl/bytes.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/mathutil.h"
#include "engine/map/props/props.h"
#include "engine/map/services/mschunk.h"
#include "engine/map/sight/sightbuild.h"
#include "engine/model/mdlcache.h"
#include "engine/model/mdlload.h"
#include "engine/model/mdlpass.h"

namespace {

constexpr u32 LEAF_PLACEMENTS = 5;
constexpr float SMALL_AREA = 0.25f;
constexpr float PLANE_EPSILON = 0.01f;
constexpr float INVERT_MIN_DET = 1e-8f;
constexpr u32 UNSET = 0xFFFFFFFF;
// Nodes this deep keep what reaches them: many placements on one spot would
// otherwise split the tree without end. The loader refuses deeper trees.
constexpr u32 MAX_SPLIT_DEPTH = 60;

struct Plane {
  float n[3];
  float d;
};

struct Solid {
  u32 flags;
  std::vector<Plane> planes;
};

struct SolidModel {
  std::vector<Solid> solids;
  std::vector<Coord3f> vertices;  // of every solid; empty when one has none
  u32 offset = UNSET;
};

struct Placement {
  SolidModel* model;
  float bounds[4];
  GrRow rows[3];  // model to world
  u32 id;
  u32 index = UNSET;
};

struct Node {
  std::unique_ptr<Node> children[2];
  u32 offset = UNSET;
  float split;
  float rect[4];
  std::vector<Placement*> placements;
};

// The sight solids of a model file; none when its collision data do not
// load or hold no planes.
void ILoadSolids(const char16_t* name, SolidModel* model) {
  HFile file = ModelLoadCollision(name, nullptr);
  if (!file)
    return;
  u32 bytes = 0;
  const void* image = FileLockData(file, &bytes);
  MdlCollisionPlanes planes;
  if (image && MdlParseCollisionPlanes(name, static_cast<const u8*>(image), bytes, &planes) &&
      planes.flags.size() == planes.planeCounts.size()) {
    size_t next = 0;
    for (size_t s = 0; s < planes.flags.size(); ++s) {
      Solid solid{planes.flags[s] & 0xF, {}};
      for (u32 k = 0; k < planes.planeCounts[s] && next < planes.planes.size(); ++k, ++next) {
        const auto& p = planes.planes[next];
        solid.planes.push_back({{p[0], p[1], p[2]}, p[3]});
      }
      if (!solid.planes.empty())
        model->solids.push_back(std::move(solid));
    }
  }
  if (image)
    FileUnlockData(file, image);
  HandleClose(file);
}

float IDet(const float a[3], const float b[3], const float c[3]) {
  return a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
         a[2] * (b[0] * c[1] - b[1] * c[0]);
}

// The point on three planes; false when they do not meet in one point.
bool IPlaneIntersect3(const Plane& p, const Plane& q, const Plane& r, Coord3f* out) {
  const float det = IDet(p.n, q.n, r.n);
  if (std::fabs(det) <= PLANE_EPSILON)
    return false;
  const float rhs[3] = {-p.d, -q.d, -r.d};
  const float cx[3] = {rhs[0], p.n[1], p.n[2]}, cy[3] = {p.n[0], rhs[0], p.n[2]},
              cz[3] = {p.n[0], p.n[1], rhs[0]};
  const float qx[3] = {rhs[1], q.n[1], q.n[2]}, qy[3] = {q.n[0], rhs[1], q.n[2]},
              qz[3] = {q.n[0], q.n[1], rhs[1]};
  const float rx[3] = {rhs[2], r.n[1], r.n[2]}, ry[3] = {r.n[0], rhs[2], r.n[2]},
              rz[3] = {r.n[0], r.n[1], rhs[2]};
  *out = {IDet(cx, qx, rx) / det, IDet(cy, qy, ry) / det, IDet(cz, qz, rz) / det};
  return true;
}

// The corners of every solid, once per model.
void IModelVertices(SolidModel* model) {
  for (const Solid& solid : model->solids) {
    const size_t before = model->vertices.size();
    const std::vector<Plane>& planes = solid.planes;
    for (size_t i = 0; i < planes.size(); ++i) {
      for (size_t j = i + 1; j < planes.size(); ++j) {
        for (size_t k = j + 1; k < planes.size(); ++k) {
          Coord3f v;
          if (!IPlaneIntersect3(planes[i], planes[j], planes[k], &v))
            continue;
          bool inside = true;
          for (const Plane& p : planes)
            inside = inside && p.n[0] * v.x + p.n[1] * v.y + p.n[2] * v.z + p.d <= PLANE_EPSILON;
          if (inside)
            model->vertices.push_back(v);
        }
      }
    }
    if (model->vertices.size() == before) {
      model->vertices.clear();
      return;
    }
  }
}

bool IBounds(Placement* placement) {
  const std::vector<Coord3f>& vertices = placement->model->vertices;
  if (vertices.empty())
    return false;
  const GrRow& r0 = placement->rows[0];
  const GrRow& r1 = placement->rows[1];
  float* b = placement->bounds;
  b[0] = b[1] = INFINITY;
  b[2] = b[3] = -INFINITY;
  for (const Coord3f& v : vertices) {
    const float x = r0.x * v.x + r0.y * v.y + r0.z * v.z + r0.w;
    const float y = r1.x * v.x + r1.y * v.y + r1.z * v.z + r1.w;
    b[0] = std::fmin(b[0], x);
    b[1] = std::fmin(b[1], y);
    b[2] = std::fmax(b[2], x);
    b[3] = std::fmax(b[3], y);
  }
  return std::isfinite(b[0]) && std::isfinite(b[1]) && std::isfinite(b[2]) &&
         std::isfinite(b[3]);
}

float IArea(const float rect[4]) {
  ASSERTMSG(MathRectIsValid(rect), "MathRectIsValid(rect)");
  return (rect[2] - rect[0]) * (rect[3] - rect[1]);
}

void IInsert(Node* node, Placement* placement, u32 axis, u32 depth);

void IDistribute(Placement* placement, Node* node, u32 axis, u32 depth) {
  ASSERTMSG(node->children[0] && node->children[1], "node->children[0] && node->children[1]");
  const float lo = placement->bounds[axis], hi = placement->bounds[axis + 2];
  if (node->split <= lo) {
    IInsert(node->children[1].get(), placement, axis ^ 1, depth + 1);
  } else if (node->split >= hi) {
    IInsert(node->children[0].get(), placement, axis ^ 1, depth + 1);
  } else {
    IInsert(node->children[0].get(), placement, axis ^ 1, depth + 1);
    IInsert(node->children[1].get(), placement, axis ^ 1, depth + 1);
  }
}

void ISplit(Node* node, u32 axis, u32 depth) {
  const float* r = node->rect;
  for (u32 side = 0; side < 2; ++side) {
    auto child = std::make_unique<Node>();
    std::memcpy(child->rect, r, sizeof(child->rect));
    if (axis == 0)
      child->rect[side ? 0 : 2] = node->split;
    else
      child->rect[side ? 1 : 3] = node->split;
    const float* c = child->rect;
    child->split = axis == 0 ? (c[1] + c[3]) * 0.5f : (c[0] + c[2]) * 0.5f;
    node->children[side] = std::move(child);
  }
  std::vector<Placement*> placements;
  placements.swap(node->placements);
  for (Placement* placement : placements)
    IDistribute(placement, node, axis, depth);
}

void IInsert(Node* node, Placement* placement, u32 axis, u32 depth) {
  const bool split = node->children[0] ||
                     (node->placements.size() >= LEAF_PLACEMENTS && depth < MAX_SPLIT_DEPTH);
  if (split && IArea(placement->bounds) <= SMALL_AREA * IArea(node->rect)) {
    if (!node->children[0])
      ISplit(node, axis, depth);
    IDistribute(placement, node, axis, depth);
  } else {
    node->placements.push_back(placement);
  }
}

// Depth first, a node before its children, child 1's subtree first.
template <typename F>
void IVisit(Node* node, const F& f) {
  f(node);
  for (s32 side = 1; side >= 0; --side)
    if (node->children[side])
      IVisit(node->children[side].get(), f);
}

// The world-to-model rows: the exact inverse of the affine transform, or
// the transform itself when it cannot be inverted.
void IInvert(const GrRow in[3], float out[3][4]) {
  const float a[3][3] = {{in[0].x, in[0].y, in[0].z},
                         {in[1].x, in[1].y, in[1].z},
                         {in[2].x, in[2].y, in[2].z}};
  const float det = IDet(a[0], a[1], a[2]);
  if (!(det > INVERT_MIN_DET)) {
    for (u32 r = 0; r < 3; ++r) {
      out[r][0] = in[r].x;
      out[r][1] = in[r].y;
      out[r][2] = in[r].z;
      out[r][3] = in[r].w;
    }
    return;
  }
  float inv[3][3];
  for (u32 r = 0; r < 3; ++r) {
    for (u32 c = 0; c < 3; ++c) {
      const u32 r1 = (c + 1) % 3, r2 = (c + 2) % 3, c1 = (r + 1) % 3, c2 = (r + 2) % 3;
      inv[r][c] = (a[r1][c1] * a[r2][c2] - a[r1][c2] * a[r2][c1]) / det;
    }
  }
  const float t[3] = {in[0].w, in[1].w, in[2].w};
  for (u32 r = 0; r < 3; ++r) {
    out[r][0] = inv[r][0];
    out[r][1] = inv[r][1];
    out[r][2] = inv[r][2];
    out[r][3] = -(inv[r][0] * t[0] + inv[r][1] * t[1] + inv[r][2] * t[2]);
  }
}

}  // namespace

void StBuild(const float mapRect[4], const Props* props, MapZones* zones, TArray<u8>* nodes,
             TArray<u8>* placementsOut, TArray<u8>* models) {
  Node root;
  std::memcpy(root.rect, mapRect, sizeof(root.rect));
  root.split = (mapRect[0] + mapRect[2]) * 0.5f;
  // The rectangle is file data: one that is not finite or inside out
  // gives a root of no area, which keeps every placement.
  bool finite = true;
  for (float v : root.rect)
    finite = finite && std::isfinite(v);
  if (!finite || !MathRectIsValid(root.rect)) {
    std::memset(root.rect, 0, sizeof(root.rect));
    root.split = 0.0f;
  }

  std::unordered_map<std::u16string, std::unique_ptr<SolidModel>> solidModels;
  std::vector<std::unique_ptr<Placement>> placements;
  // Every placed model with sight solids joins the tree.
  auto add = [&](const char16_t* modelName, const Coord3f& position, const Coord3f& forward,
                 const Coord3f& up, float scale, u32 id) {
    std::unique_ptr<SolidModel>& model = solidModels[PropNameKey(modelName)];
    if (!model) {
      model = std::make_unique<SolidModel>();
      ILoadSolids(modelName, model.get());
      IModelVertices(model.get());
    }
    if (model->solids.empty())
      return;
    auto placement = std::make_unique<Placement>();
    placement->model = model.get();
    placement->id = id;
    ModelBuildOrientation(position, forward, up, scale, placement->rows);
    if (!IBounds(placement.get()))
      return;
    IInsert(&root, placement.get(), 0, 0);
    placements.push_back(std::move(placement));
  };
  std::vector<PropPlacement> propPlacements;
  if (props)
    PropGetPlacements(props, &propPlacements);
  for (const PropPlacement& p : propPlacements) {
    if (!(p.flags & PROP_FLAG_SEE_THROUGH))
      add(p.modelName, {p.position.x, p.position.y, p.position.z},
          {p.forward.x, p.forward.y, p.forward.z}, {p.up.x, p.up.y, p.up.z}, p.scale, p.id);
  }
  // Ground cover from level 1 up, each facing north.
  std::vector<ZnPlacement> zonePlacements;
  if (zones)
    ZnGetPlacements(zones, 1, false, &zonePlacements);
  for (const ZnPlacement& z : zonePlacements)
    add(z.modelName, {z.position[0], z.position[1], z.position[2]}, {0.0f, 1.0f, 0.0f},
        {z.up[0], z.up[1], z.up[2]}, z.scale, SIGHT_ZONE_PLACEMENT_ID);

  IVisit(&root, [&](Node* node) {
    for (Placement* placement : node->placements) {
      SolidModel* model = placement->model;
      if (model->offset != UNSET)
        continue;
      model->offset = u32(models->Count());
      ASSERTMSG(!model->solids.empty(), "model.solids.Count()");
      MsPut32(models, u32(model->solids.size()));
      const size_t table = models->Count();
      models->SetCount(models->Count() + u32(4 * model->solids.size()));
      for (size_t s = 0; s < model->solids.size(); ++s) {
        const Solid& solid = model->solids[s];
        BytePut32(models->Ptr() + table + 4 * s, models->Count());
        ASSERTMSG(!solid.planes.empty(), "solid.planes.Count()");
        MsPut32(models, solid.flags);
        MsPut32(models, u32(solid.planes.size()));
        for (const Plane& plane : solid.planes) {
          MsPutFloat(models, plane.n[0]);
          MsPutFloat(models, plane.n[1]);
          MsPutFloat(models, plane.n[2]);
          MsPutFloat(models, plane.d);
        }
      }
    }
  });
  IVisit(&root, [&](Node* node) {
    for (Placement* placement : node->placements) {
      if (placement->index != UNSET)
        continue;
      ASSERTMSG(placementsOut->Count() % SIGHT_PLACEMENT_BYTES == 0,
                "buffer->Count() % sizeof(StPlacement) == 0");
      placement->index = u32(placementsOut->Count() / SIGHT_PLACEMENT_BYTES);
      MsPut32(placementsOut, placement->model->offset);
      float rows[3][4];
      IInvert(placement->rows, rows);
      for (const auto& row : rows)
        for (float v : row)
          MsPutFloat(placementsOut, v);
      MsPut32(placementsOut, placement->id);
    }
  });
  IVisit(&root, [&](Node* node) {
    ASSERTMSG(node->offset == UNSET, "node->byteOffset == (unsigned)-1");
    node->offset = u32(nodes->Count());
    MsPut32(nodes, 0);
    MsPut32(nodes, 0);
    MsPutFloat(nodes, node->split);
    MsPut32(nodes, u32(node->placements.size()));
    for (Placement* placement : node->placements) {
      ASSERTMSG(placement->index != UNSET, "node.models[i]->index != (unsigned)-1");
      MsPut32(nodes, placement->index);
    }
  });
  IVisit(&root, [&](Node* node) {
    for (u32 side = 0; side < 2; ++side)
      if (node->children[side])
        BytePut32(nodes->Ptr() + node->offset + 4 * side, node->children[side]->offset);
  });
}

bool StBloat(const float mapRect[4], u32 bytes, const u8* data, const Props* props,
             MapZones* zones, TArray<u8>* out) {
  ASSERTMSG(data || !bytes, "stripData || !stripDataLength");
  ASSERTMSG(out, "buffer");
  const u8* cursor = data;
  const u8* end = data + bytes;
  const u8* header = data ? MsCursorTake(&cursor, end, 8) : nullptr;
  if (!header || ByteGet32(header) != SIGHT_CHUNK_MAGIC || ByteGet32(header + 4) != SIGHT_VERSION)
    return false;
  TArray<u8> blobs[3];
  StBuild(mapRect, props, zones, &blobs[0], &blobs[1], &blobs[2]);
  if (!MsChunkRead(MAP_STAGE_STRIP, &cursor, end, MS_CHUNK_END))
    return false;
  MsPut32(out, SIGHT_CHUNK_MAGIC);
  MsPut32(out, SIGHT_VERSION);
  for (u32 tag = 0; tag < 3; ++tag) {
    MsChunkWrite(MAP_STAGE_BLOAT, tag, blobs[tag].Count(), nullptr, out);
    MsPutBytes(out, blobs[tag].Ptr(), blobs[tag].Count());
  }
  MsChunkWrite(MAP_STAGE_BLOAT, MS_CHUNK_END, 0, nullptr, out);
  return true;
}
