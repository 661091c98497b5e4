// Model sources: materials, solids on bones, and the sequences and keys that
// move the bones. Written as a stripped model file (geometry 3000, skeleton
// 3001, texture paths 3003), which the game's bloat step expands; a model
// shown in the interface (an item's) carries its picture too.
//
//   material <texture base id>            a one-stage lit material; solids after it use it
//   bones <n>                             1..64 bones (1 when absent): bone 0 is the
//                                         root, every other bone hangs from it
//   pivot <bone> <x> <y> <z>              the point a bone turns about (the origin
//                                         when absent)
//   box <bone> <x0> <y0> <z0> <x1> <y1> <z1>
//   cylinder <bone> <x> <y> <z0> <z1> <radius> <sides 3..32>
//   sequence <id> <start ms> <end ms>     sequences in increasing time
//   event <code 0..255> <ms>              an event of the last sequence, that long after
//                                         its start (the time the sequence's users
//                                         read); a sequence's events in time order
//   position <bone> <ms> <x> <y> <z>      a key of the bone's offset
//   rotation <bone> <ms> <x> <y> <z>      a key of its Euler angles, degrees
//   combine <signature>                   a composite piece: the skeleton is made for
//                                         combining and skeleton and geometry carry
//                                         the signature (1..0x7FFFFFFF) pieces share
//   keypoint <key> [<x> <y> <z>]          a key point (an action point other models
//                                         hang on), at the root or that far from it
//   extent <slot 0..2> <a> <b> <c>        a size slot of the skeleton, as the solids
//                                         cannot tell it (a composite skeleton's
//                                         stub): slot 0 is the radius and height the
//                                         solids give unless stated, slot 2's a the
//                                         radius of the bounding sphere about key
//                                         point 0x64B0B3FA
//   walk <x0> <y0> <x1> <y1> <height>     a walkable layer: a rectangle at the height
//                                         whose two ends (at y0 and y1) join the
//                                         ground, the collision outline (chunk 3002)
//                                         the map's path build makes a plane of; the
//                                         layers are numbered 0.. in their order
//
//   picture <texture recipe>              the model's picture in the interface (an
//                                         item's icon): a 64 x 64 texture recipe, its
//                                         path from the model source's folder; the
//                                         file becomes a model with pictures
//                                         (container type 5, chunk 4003)
//   mask <texture recipe>                 the picture's dye mask (chunk 4010): where
//                                         its alpha is opaque an item's dye colours
//                                         the picture; needs a picture
//
// Times are milliseconds here; the model file counts in its own units
// (MODEL_UNITS_PER_SECOND), so they are written 100 times larger.
// A bone's keys of one kind are sorted by time; a track needs two keys at
// different times or none. Each solid is one geoset of one vertex group on
// its bone, with flat normals and texture coordinates across each face.
//
// Sources give height as +z; the world's up is -z, so the model is written
// mirrored in z (see ToWorldAxes).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <string>

#include "base/rtl/file.h"
#include "tools/content/contentsrc.h"
#include "tools/model/mdlwrite.h"

namespace {

constexpr u32 MAX_BONES = 64;
// Container types: a model, and a model with interface pictures.
constexpr u8 MODEL_CONTAINER = 2, MODEL_CONTAINER_PICTURES = 5;
constexpr u32 MODEL_PICTURE_CHUNK = 4003, MODEL_MASK_CHUNK = 4010;
constexpr u32 MODEL_PICTURE_SIZE = 64;
// Stage flags of the model file: modulate by an argument, which is the
// diffuse (lit) colour.
constexpr u16 STAGE_MODULATE = 0x2;
constexpr u16 STAGE_DIFFUSE_COLOR = 0x8;
constexpr u32 MAX_GEOSET_VERTICES = 65535;
constexpr double PI = 3.14159265358979323846;
// Model time units in a millisecond, and the longest time a source may give.
constexpr u32 UNITS_PER_MS = 100;
constexpr u32 MAX_MS = 0x7FFFFFFF / UNITS_PER_MS;
constexpr u32 MAX_EVENTS = 255;  // event indices are bytes

struct Key {
  u32 time;
  float v[3];
  u32 line;
};

struct Face {
  float corners[4][3];  // counter-clockwise seen from outside
};

// Adds a face with its flat normal; a triangle uses the first three corners.
void AddQuad(MdlStrippedGeosetOut* g, const Face& f, bool triangle = false) {
  const float* a = f.corners[0];
  const float* b = f.corners[1];
  const float* c = f.corners[2];
  const float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  const float v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
  float n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
  const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  for (float& x : n) x = len > 0 ? x / len : 0;
  if (len == 0)
    n[2] = 1;
  const u16 base = u16(g->positions.size() / 3);
  static const float UV[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
  const u32 corners = triangle ? 3 : 4;
  for (u32 i = 0; i < corners; ++i) {
    g->positions.insert(g->positions.end(), f.corners[i], f.corners[i] + 3);
    g->normals.insert(g->normals.end(), n, n + 3);
    g->uv.insert(g->uv.end(), UV[i], UV[i] + 2);
  }
  g->indices.insert(g->indices.end(), {base, u16(base + 1), u16(base + 2)});
  if (!triangle)
    g->indices.insert(g->indices.end(), {base, u16(base + 2), u16(base + 3)});
}

MdlStrippedGeosetOut Box(u16 material, u32 bone, const float lo[3], const float hi[3]) {
  MdlStrippedGeosetOut g;
  g.material = material;
  const float x0 = lo[0], y0 = lo[1], z0 = lo[2], x1 = hi[0], y1 = hi[1], z1 = hi[2];
  const Face faces[6] = {
      {{{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}}},  // -y
      {{{x1, y1, z0}, {x0, y1, z0}, {x0, y1, z1}, {x1, y1, z1}}},  // +y
      {{{x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}}},  // +x
      {{{x0, y1, z0}, {x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}}},  // -x
      {{{x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}}},  // +z
      {{{x0, y1, z0}, {x1, y1, z0}, {x1, y0, z0}, {x0, y0, z0}}},  // -z
  };
  for (const Face& f : faces) AddQuad(&g, f);
  g.texSetCount = 1;
  g.groupVertexCounts = {u16(g.positions.size() / 3)};
  g.groupTransformCounts = {1};
  g.transformIndices = {u8(bone)};
  return g;
}

MdlStrippedGeosetOut Cylinder(u16 material, u32 bone, float cx, float cy, float z0, float z1,
                              float r, u32 sides) {
  MdlStrippedGeosetOut g;
  g.material = material;
  for (u32 i = 0; i < sides; ++i) {
    const double a0 = 2 * PI * i / sides, a1 = 2 * PI * (i + 1) / sides;
    const float xa = cx + r * float(std::cos(a0)), ya = cy + r * float(std::sin(a0));
    const float xb = cx + r * float(std::cos(a1)), yb = cy + r * float(std::sin(a1));
    AddQuad(&g, {{{xa, ya, z0}, {xb, yb, z0}, {xb, yb, z1}, {xa, ya, z1}}});
    // The caps: one triangle from the centre per side.
    AddQuad(&g, {{{cx, cy, z1}, {xa, ya, z1}, {xb, yb, z1}, {cx, cy, z1}}}, true);
    AddQuad(&g, {{{cx, cy, z0}, {xb, yb, z0}, {xa, ya, z0}, {cx, cy, z0}}}, true);
  }
  g.texSetCount = 1;
  g.groupVertexCounts = {u16(g.positions.size() / 3)};
  g.groupTransformCounts = {1};
  g.transformIndices = {u8(bone)};
  return g;
}

// Mirrors a geoset from the source's axes (up is +z) into the world's (up
// is -z): z changes sign in positions and normals, and each triangle
// reverses its winding so that its front still faces outwards.
void ToWorldAxes(MdlStrippedGeosetOut* g) {
  for (size_t i = 2; i < g->positions.size(); i += 3) g->positions[i] = -g->positions[i];
  for (size_t i = 2; i < g->normals.size(); i += 3) g->normals[i] = -g->normals[i];
  for (size_t i = 0; i + 2 < g->indices.size(); i += 3)
    std::swap(g->indices[i + 1], g->indices[i + 2]);
}

}  // namespace

bool ContentBuildModel(const std::string& text, const std::string& name, std::vector<u8>* out,
                       std::vector<u32>* textures, std::string* error,
                       const ContentReadFn& read) {
  textures->clear();
  // The interface pictures: chunk 4003 the picture, 4010 its mask.
  std::map<u32, std::vector<u8>> pictures;
  const std::string folder =
      name.rfind('/') == std::string::npos ? std::string() : name.substr(0, name.rfind('/') + 1);
  MdlStrippedGeometryOut geometry;
  MdlStrippedSkeletonOut skeleton;
  std::vector<std::u16string> paths;
  std::vector<std::array<u32, 4>> outline;  // walkable layers' collision records
  u32 boneCount = 0;
  std::map<u32, std::vector<Key>> positions, rotations;
  std::map<u32, std::array<float, 3>> pivots;
  float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
  std::map<u32, std::array<float, 4>> stated;  // extent slots the source states
  bool any = false;
  for (const ContentLine& line : ContentSplitLines(text)) {
    const std::string& op = line.words[0];
    const size_t args = line.words.size() - 1;
    auto fail = [&](const std::string& what) {
      *error = ContentErrorAt(name, line.number, what);
      return false;
    };
    auto floats = [&](size_t first, size_t count, float* v) {
      for (size_t i = 0; i < count; ++i)
        if (!ContentParseFloat(line.words[first + i], &v[i]))
          return false;
      return true;
    };
    auto bone = [&](u32* b) {
      return ContentParseU32(line.words[1], 0, std::max(boneCount, 1u) - 1, b);
    };
    auto grow = [&](const MdlStrippedGeosetOut& g) {
      for (size_t i = 0; i < g.positions.size(); ++i) {
        const float p = g.positions[i];
        if (!any || p < lo[i % 3])
          lo[i % 3] = p;
        if (!any || p > hi[i % 3])
          hi[i % 3] = p;
        if (i % 3 == 2)
          any = true;
      }
    };
    if (op == "material") {
      u32 id;
      if (args != 1 || !ContentParseU32(line.words[1], 1, 0x3FFFFFFF, &id))
        return fail("material needs the base id of its texture");
      if (geometry.layered.size() >= 255)
        return fail("too many materials (at most 255)");
      char16_t path[3];
      FileIdToName(id, path);
      paths.emplace_back(path);
      textures->push_back(id);
      MdlLayeredMtlOut m;
      m.stages.resize(1);
      m.stages[0].pathIndex = u8(paths.size() - 1);
      // The texture modulated by the diffuse colour, so the scene's lights
      // shade the faces.
      m.stages[0].flags = STAGE_MODULATE | STAGE_DIFFUSE_COLOR;
      geometry.layered.push_back(m);
    } else if (op == "combine") {
      u32 signature;
      if (args != 1 || !ContentParseU32(line.words[1], 1, 0x7FFFFFFF, &signature))
        return fail("combine needs a signature from 1 to 2147483647");
      skeleton.headerFlags |= 0x1;
      skeleton.modelSignature = skeleton.visSignature = signature;
      geometry.modelSignature = geometry.visSignature = signature;
      geometry.extraFlags |= 0x01;  // a group index in every vertex, as combining needs
    } else if (op == "keypoint") {
      u32 key;
      float v[3] = {0, 0, 0};
      if ((args != 1 && args != 4) || !ContentParseU32(line.words[1], 1, 0xFFFFFFFF, &key) ||
          (args == 4 && !floats(2, 3, v)))
        return fail("keypoint needs a key and may have an offset (x y z)");
      skeleton.keyPointKeys.push_back(key);
      // Height is +z in sources, -z in the world.
      skeleton.keyPointOffsets.push_back({v[0], v[1], -v[2]});
    } else if (op == "extent") {
      u32 slot;
      float v[3];
      if (args != 4 || !ContentParseU32(line.words[1], 0, 2, &slot) || !floats(2, 3, v))
        return fail("extent needs a slot from 0 to 2 and three values");
      if (stated.count(slot))
        return fail("extent slot " + std::to_string(slot) + " stated twice");
      stated[slot] = {float(slot), v[0], v[1], v[2]};
    } else if (op == "bones") {
      if (boneCount || !geometry.geosets.empty() || !positions.empty() || !rotations.empty())
        return fail("bones must come once, before the solids and keys");
      if (args != 1 || !ContentParseU32(line.words[1], 1, MAX_BONES, &boneCount))
        return fail("bones needs a count from 1 to 64");
    } else if (op == "pivot") {
      u32 b = 0;
      float v[3];
      if (args != 4 || !bone(&b) || !floats(2, 3, v))
        return fail("pivot needs a bone and a point (x y z)");
      pivots[b] = {v[0], v[1], v[2]};
    } else if (op == "box" || op == "cylinder") {
      if (geometry.layered.empty())
        return fail("a solid needs a material before it");
      const u16 material = u16(geometry.layered.size() - 1);
      u32 b = 0;
      MdlStrippedGeosetOut g;
      if (op == "box") {
        float v[6];
        if (args != 7 || !bone(&b) || !floats(2, 6, v))
          return fail("box needs a bone and two corners (x y z x y z)");
        if (!(v[0] < v[3] && v[1] < v[4] && v[2] < v[5]))
          return fail("box corners must be the lower and the upper one");
        g = Box(material, b, v, v + 3);
      } else {
        float v[5];
        u32 sides = 0;
        if (args != 7 || !bone(&b) || !floats(2, 5, v) ||
            !ContentParseU32(line.words[7], 3, 32, &sides))
          return fail("cylinder needs a bone, x, y, bottom, top, radius and 3..32 sides");
        if (!(v[2] < v[3]) || !(v[4] > 0))
          return fail("cylinder needs its bottom below its top and a radius above 0");
        g = Cylinder(material, b, v[0], v[1], v[2], v[3], v[4], sides);
      }
      if (geometry.geosets.size() >= 255)
        return fail("too many solids (at most 255)");
      grow(g);
      ToWorldAxes(&g);
      geometry.geosets.push_back(std::move(g));
    } else if (op == "sequence") {
      MdlStrippedSequenceOut q;
      u32 start, end;
      if (args != 3 || !ContentParseU32(line.words[1], 1, 0xFFFFFFFF, &q.id) ||
          !ContentParseU32(line.words[2], 0, MAX_MS, &start) ||
          !ContentParseU32(line.words[3], 0, MAX_MS, &end))
        return fail("sequence needs an id, a start and an end in milliseconds");
      if (end <= start)
        return fail("a sequence must end after it starts");
      if (!skeleton.sequences.empty() &&
          s32(start * UNITS_PER_MS) < skeleton.sequences.back().end)
        return fail("sequences must follow each other in time");
      q.start = s32(start * UNITS_PER_MS);
      q.end = s32(end * UNITS_PER_MS);
      q.firstEvent = q.endEvent = u8(skeleton.events.size());
      skeleton.sequences.push_back(q);
    } else if (op == "event") {
      u32 code, ms;
      if (args != 2 || !ContentParseU32(line.words[1], 0, 255, &code) ||
          !ContentParseU32(line.words[2], 0, MAX_MS, &ms))
        return fail("event needs a code 0..255 and a time in milliseconds");
      if (skeleton.sequences.empty())
        return fail("an event belongs to the sequence before it");
      MdlStrippedSequenceOut& q = skeleton.sequences.back();
      const s32 time = s32(ms * UNITS_PER_MS);
      if (time > q.end - q.start)
        return fail("an event after its sequence's end");
      if (q.endEvent > q.firstEvent && time < skeleton.events.back().first)
        return fail("a sequence's events must follow each other in time");
      if (skeleton.events.size() >= MAX_EVENTS)
        return fail("too many events (at most 255)");
      skeleton.events.push_back({time, u8(code)});
      q.endEvent = u8(skeleton.events.size());
    } else if (op == "position" || op == "rotation") {
      Key k;
      u32 b = 0;
      if (args != 5 || !bone(&b) || !ContentParseU32(line.words[2], 0, MAX_MS, &k.time) ||
          !floats(3, 3, k.v))
        return fail(op + " needs a bone, a time in milliseconds and three values");
      k.time *= UNITS_PER_MS;
      k.line = line.number;
      (op == "position" ? positions : rotations)[b].push_back(k);
    } else if (op == "picture" || op == "mask") {
      const u32 chunk = op == "picture" ? MODEL_PICTURE_CHUNK : MODEL_MASK_CHUNK;
      if (args != 1)
        return fail(op + " needs the path of a texture recipe");
      if (pictures.count(chunk))
        return fail(op + " given twice");
      if (chunk == MODEL_MASK_CHUNK && !pictures.count(MODEL_PICTURE_CHUNK))
        return fail("a mask needs the picture before it");
      const std::string& path = line.words[1];
      std::string recipe;
      if (path.find("..") != std::string::npos || path[0] == '/' || !read ||
          !read(path, &recipe))
        return fail("cannot read the recipe " + path);
      const std::string recipeName = folder + path;
      u32 w = 0, h = 0;
      std::vector<u32> pixels;
      if (!ContentPaintTexture(recipe, recipeName, &w, &h, &pixels, error))
        return false;
      if (w != MODEL_PICTURE_SIZE || h != MODEL_PICTURE_SIZE)
        return fail(op + " " + path + " is not 64 x 64");
      // Block-compressed with its mip chain, as the item's dye is blended
      // into it through the mask.
      if (!ContentBuildTexture(recipe, recipeName, &pictures[chunk], error))
        return false;
    } else if (op == "walk") {
      float v[5];
      if (args != 5 || !floats(1, 5, v) || !(v[0] < v[2]) || !(v[1] < v[3]) || v[4] < 0)
        return fail("walk needs a rectangle x0 y0 x1 y1 (lower corner first) and a height");
      if (outline.size() >= 4 * 16)
        return fail("too many walkable layers (at most 16)");
      // The deck's outline in the world's axes (z changes sign): its first
      // and third edges (the ends at y0 and y1) are the portals to the
      // ground; the last point closes the loop.
      const u8 group = u8(outline.size() / 4 + 1);
      auto record = [&](u8 flags, u8 portal, float x, float y) {
        std::array<u32, 4> r{};
        r[0] = u32(group) | u32(flags) << 8 | u32(portal) << 16;
        const float z = -v[4];
        std::memcpy(&r[1], &x, 4);
        std::memcpy(&r[2], &y, 4);
        std::memcpy(&r[3], &z, 4);
        return r;
      };
      outline.push_back(record(0, 1, v[0], v[1]));
      outline.push_back(record(0, 0, v[2], v[1]));
      outline.push_back(record(0, 2, v[2], v[3]));
      outline.push_back(record(2, 0, v[0], v[3]));
    } else {
      return fail("unknown statement \"" + op + "\"");
    }
  }
  auto fail = [&](u32 line, const std::string& what) {
    *error = ContentErrorAt(name, line, what);
    return false;
  };
  if (geometry.geosets.empty())
    return fail(0, "the model has no solids");
  if (skeleton.sequences.empty())
    return fail(0, "the model has no sequence");
  for (const MdlStrippedGeosetOut& g : geometry.geosets)
    if (g.positions.size() / 3 > MAX_GEOSET_VERTICES)
      return fail(0, "a solid has too many vertices");
  boneCount = std::max(boneCount, 1u);
  skeleton.bones.resize(boneCount);
  // The root stays open on the transform stack; each child closes its own
  // level, so children move with the root and never with each other.
  for (u32 b = 1; b < boneCount; ++b) skeleton.bones[b].flags = 1;
  skeleton.stackDepth = 1;
  // Pivots and keys go into the world's axes as the solids do: z changes
  // sign, and so do the turns about x and y (a mirror in z keeps turns about
  // z and reverses the others).
  for (const auto& [b, p] : pivots)
    for (u32 i = 0; i < 3; ++i) skeleton.bones[b].pivot[i] = i == 2 ? -p[i] : p[i];
  for (auto* tracks : {&positions, &rotations})
    for (auto& [b, keys] : *tracks) {
      std::stable_sort(keys.begin(), keys.end(),
                       [](const Key& x, const Key& y) { return x.time < y.time; });
      if (keys.size() < 2)
        return fail(keys[0].line, "a bone's track needs at least two keys");
      for (size_t i = 1; i < keys.size(); ++i)
        if (keys[i].time == keys[i - 1].time)
          return fail(keys[i].line, "two keys of one track at the same time");
      MdlStrippedBoneOut& out = skeleton.bones[b];
      for (const Key& k : keys) {
        if (tracks == &positions) {
          out.positionTimes.push_back(k.time);
          out.positions.insert(out.positions.end(), {k.v[0], k.v[1], -k.v[2]});
        } else {
          std::array<u16, 3> q;
          for (u32 i = 0; i < 3; ++i) {
            const double degrees = i == 2 ? k.v[i] : -k.v[i];
            double a = std::remainder(degrees * PI / 180, 2 * PI);
            q[i] = MdlQuantizeAngle(a);
          }
          out.rotationTimes.push_back(k.time);
          out.rotations.push_back(q);
        }
      }
    }
  const float radius = std::max({std::fabs(lo[0]), std::fabs(hi[0]), std::fabs(lo[1]),
                                 std::fabs(hi[1])});
  if (!stated.count(0))
    stated[0] = {0, radius, hi[2], 0};
  skeleton.extents.clear();
  for (const auto& [slot, extent] : stated)
    skeleton.extents.push_back(extent);
  out->clear();
  std::vector<MdlChunk> chunks = {{3000, MdlWriteStrippedGeometry(geometry)},
                                                  {3001, MdlWriteStrippedSkeleton(skeleton)}};
  if (!outline.empty())
    chunks.push_back({3002, MdlWriteCollisionRecords(outline)});
  chunks.push_back({3003, MdlWriteStrippedStrings(paths)});
  for (auto& [id, bytes] : pictures)
    chunks.push_back({id, std::move(bytes)});
  *out = MdlWriteContainer(pictures.empty() ? MODEL_CONTAINER : MODEL_CONTAINER_PICTURES, chunks);
  return true;
}
