#include "engine/model/mdlload.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/rtl/bytes.h"
#include "engine/model/mdltest_util.h"
#include "tools/model/mdlwrite.h"
#include "tools/testing/qvtest.h"

namespace {

MdlGeometryOut SampleGeometry() {
  MdlGeometryOut g;
  g.texTypes = true;
  g.lightCount = 1;
  MdlLayeredMtlOut m;
  m.stages.resize(2);
  m.stages[1].texCoordSource = -3;
  g.layered.push_back(m);
  MdlGeosetOut s;
  s.indices[0] = {0, 1, 2, 2, 1, 3};
  s.indices[1] = {0, 1, 2};
  s.vertexCount = 4;
  s.fvf = 0x5;  // position and normal
  s.groupMatrixCounts = {1};
  s.matrixIndices = {0};
  g.geosets.push_back(s);
  g.collision.push_back({{0, 1, 2}, {0, 0, 0, 1, 0, 0, 0, 1, 0}});
  g.streakCount = 1;
  g.streakEmitterCount = 2;
  g.visGroups = {{0, 0, 1, 0}};
  g.cloudCount = 1;
  g.cloudEmitterCount = 1;
  g.cloudObstacleCount = 1;
  return g;
}

MdlSkeletonOut SampleSkeleton() {
  MdlSkeletonOut s;
  s.extents = {{0, 36, 72, 0}, {2, 10, 20, 5}};
  s.keyPointCount = 2;
  s.stackDepth = 2;
  MdlBoneOut a;
  a.positions = {{0, {0, 0, 0}}, {100, {1, 0, 0}}};
  a.rotations = {{0, {0, 0, 0, 1}}, {100, {0, 0, 0, 1}}};
  MdlBoneOut b;
  b.pivot[2] = -10;
  b.scales = {{0, {1, 1, 1}}, {50, {2, 2, 2}}, {100, {1, 1, 1}}};
  s.bones = {a, b};
  s.sequenceEvents = {{10, 1}, {20, 2}};
  s.sequences = {{0, 7, 0, 100, 0, 2, 0, 0}, {0, 9, 100, 300, 2, 2, 0, 0}};
  return s;
}

std::vector<u8> Container(const MdlBytes& geometry, const MdlBytes& skeleton, u32 type = 2) {
  return MdlWriteContainer(type, {{MDL_CHUNK_GEOMETRY, geometry},
                                  {MDL_CHUNK_SKELETON, skeleton},
                                  MdlStringTableChunk(MDL_CHUNK_TEXTURE_PATHS, {u"skin.blp"})});
}

TEST(MdlLoad, SampleFileParses) {
  const MdlBytes geometry = MdlWriteGeometry(SampleGeometry());
  const MdlBytes skeleton = MdlWriteSkeleton(SampleSkeleton());
  MdlGeometry geom = MdlGeometry();
  MdlSkeleton skel = MdlSkeleton();
  ASSERT_EQ(MdlParseGeometry(geometry.data.data(), geometry.Size(), &geom), 0u);
  ASSERT_EQ(MdlParseSkeleton(skeleton.data.data(), skeleton.Size(), &skel), 0u);

  ASSERT_EQ(geom.geosets.Count(), 1u);
  const MdlGeosetHdr& g = geom.geosets[0];
  EXPECT_EQ(g.indexCount[0], 6u);
  EXPECT_EQ(g.indexCount[1], 3u);
  EXPECT_EQ(g.indexCount[2], 3u);
  EXPECT_EQ(g.indices[2], g.indices[1]) << "a level without its own list shares the one before";
  EXPECT_EQ(g.grFvf, GR_FVF_POSITION | GR_FVF_NORMAL);
  EXPECT_EQ(g.stride, 24u);
  EXPECT_EQ(geom.collisionCount, 1u);
  EXPECT_EQ(geom.cloudCount, 1u);

  EXPECT_EQ(skel.bones.Count(), 2u);
  EXPECT_EQ(skel.sequences.Count(), 2u);
  EXPECT_EQ(skel.sequences[1].id, 9u);
  EXPECT_EQ(skel.finalPopCount, 2u);
  // Slots 0 and 2 present: slot 1 takes the first record's values.
  EXPECT_FLOAT_EQ(skel.extents[1][0], 36);
  EXPECT_FLOAT_EQ(skel.extents[2][0], 10);
  // Fade distance 0 with extent (36, 72, 0): about 488.7, raised to 3000.
  EXPECT_FLOAT_EQ(skel.fadeDistance, 3000);
  EXPECT_TRUE(skel.skeletonFlags & MDL_SKELETON_FLAG_ANIMATED);
  // The loaded key blocks drive a pose.
  Coord3f p;
  AnimVectorAt(skel.bones[0].keys + 6, 2, 50, &p);
  EXPECT_FLOAT_EQ(p.x, 0.5f);
}

// Rewrites a u8/u16/u32 field of a chunk at a byte offset.
std::function<void(MdlBytes*)> Patch(u32 offset, u32 value, u32 width) {
  return [=](MdlBytes* b) {
    if (width == 1)
      b->data[offset] = u8(value);
    else if (width == 2)
      BytePut16(&b->data[offset], u16(value));
    else
      BytePut32(&b->data[offset], value);
  };
}

TEST(MdlLoad, DamagedGeometryChunksFailWithTheirCodes) {
  struct Case {
    const char* what;
    std::function<void(MdlGeometryOut*)> edit;
    std::function<void(MdlBytes*)> damage;
    u32 code;
  };
  const auto none = [](MdlGeometryOut*) {};
  const auto asis = [](MdlBytes*) {};
  const auto noSections = [](MdlGeometryOut* g) { *g = MdlGeometryOut(); };
  const Case cases[] = {
      {"version 37", none, Patch(0, 37, 4), MDL_PARSE_VERSION},
      {"three bytes", none, [](MdlBytes* b) { b->data.resize(3); }, MDL_PARSE_VERSION},
      {"short header", none, [](MdlBytes* b) { b->data.resize(60); }, MDL_PARSE_HEADER},
      {"bytes after the last section", none, [](MdlBytes* b) { b->U8(0); }, MDL_PARSE_TRAILING},
      {"truncated in the clouds", none, [](MdlBytes* b) { b->data.pop_back(); }, MDL_PARSE_CLOUDS},
      {"unused layer section past the end", noSections, Patch(78, 1, 2), MDL_PARSE_GEOSETS},
      {"light count past the end", none, Patch(48, 255, 1), MDL_PARSE_LIGHTS},
      {"light animation without data", noSections, Patch(80, 1, 2), MDL_PARSE_LIGHTS},
      {"pixel shader id 8", [](MdlGeometryOut* g) { g->layered[0].pixelShader = 8; }, asis,
       MDL_PARSE_MATERIALS},
      {"texture coordinate source -4",
       [](MdlGeometryOut* g) { g->layered[0].stages[0].texCoordSource = -4; }, asis,
       MDL_PARSE_MATERIALS},
      {"layered material count 255", none, Patch(24, 255, 1), MDL_PARSE_MATERIALS},
      {"stage counts do not add up", none, Patch(28, 3, 1), MDL_PARSE_MATERIALS},
      {"cloth section missing", noSections, Patch(8, 0x20, 4), MDL_PARSE_CLOTH},
      {"lightning without bolts", noSections,
       [](MdlBytes* b) {
         Patch(8, 0x80, 4)(b);
         Patch(82, 1, 2)(b);
         b->Zeros(48);
       },
       MDL_PARSE_LIGHTNING},
      {"geoset vertex count 0", [](MdlGeometryOut* g) { g->geosets[0].vertexCount = 0; }, asis,
       MDL_PARSE_GEOSETS},
      {"geoset index past its vertices",
       [](MdlGeometryOut* g) { g->geosets[0].indices[0][4] = 4; }, asis, MDL_PARSE_GEOSETS},
      {"255 geosets", none, Patch(68, 255, 4), MDL_PARSE_GEOSETS},
      {"geoset without positions", [](MdlGeometryOut* g) { g->geosets[0].fvf = 0x4; }, asis,
       MDL_PARSE_GEOSETS},
      {"two groups without group indices",
       [](MdlGeometryOut* g) {
         g->geosets[0].groupMatrixCounts = {1, 1};
         g->geosets[0].matrixIndices = {0, 1};
       },
       asis, MDL_PARSE_GEOSETS},
      {"vertex in a group the geoset does not have",
       [](MdlGeometryOut* g) {
         MdlGeosetOut& s = g->geosets[0];
         s.fvf = 0x7;  // position, group index, normal: the group at byte 12
         s.vertices.assign(4 * 28, 0);
         s.vertices[3 * 28 + 12] = 1;
       },
       asis, MDL_PARSE_GEOSETS},
      {"group of no matrices", [](MdlGeometryOut* g) { g->geosets[0].groupMatrixCounts = {0}; },
       asis, MDL_PARSE_GEOSETS},
      {"groups naming more matrices than the geoset has",
       [](MdlGeometryOut* g) { g->geosets[0].groupMatrixCounts = {2}; }, asis,
       MDL_PARSE_GEOSETS},
      {"matrix index past the largest",
       [](MdlGeometryOut* g) { g->geosets[0].matrixIndices = {0x10000}; }, asis,
       MDL_PARSE_GEOSETS},
      {"collision layer without vertices",
       [](MdlGeometryOut* g) { g->collision[0].positions.clear(); }, asis, MDL_PARSE_GEOSETS},
      {"streaks without emitters", [](MdlGeometryOut* g) { g->streakEmitterCount = 0; }, asis,
       MDL_PARSE_STREAKS},
      {"visibility group past the end", none,
       [](MdlBytes* b) {
         // The group's entry count sits right before its two entries and the clouds.
         u32 at = b->Size() - (88 + 80 + 24) - 4 * 4 - 4;
         BytePut32(&b->data[at], 0x10000000);
       },
       MDL_PARSE_VIS_GROUPS},
      {"cloud size that does not match its records", none, Patch(52, 88 + 80 + 24 - 1, 4),
       MDL_PARSE_CLOUDS},
  };
  for (const Case& c : cases) {
    MdlGeometryOut g = SampleGeometry();
    c.edit(&g);
    MdlBytes bytes = MdlWriteGeometry(g);
    c.damage(&bytes);
    MdlGeometry geom = MdlGeometry();
    EXPECT_EQ(MdlParseGeometry(bytes.data.data(), bytes.Size(), &geom), c.code) << c.what;
    EXPECT_EQ(geom.geosets.Count(), 0u) << c.what;
    EXPECT_EQ(geom.data.Count(), 0u) << c.what;
    // Every shorter cut of a damaged chunk is refused too, without reading
    // past the cut (the sanitiser builds check the reads).
    for (u32 cut = 0; cut < bytes.Size(); cut += 7) {
      std::vector<u8> copy(bytes.data.begin(), bytes.data.begin() + cut);
      EXPECT_NE(MdlParseGeometry(copy.data(), cut, &geom), 0u) << c.what << " cut " << cut;
    }
  }
}

TEST(MdlLoad, DamagedSkeletonChunksFailWithTheirCodes) {
  struct Case {
    const char* what;
    std::function<void(MdlSkeletonOut*)> edit;
    std::function<void(MdlBytes*)> damage;
    u32 code;
  };
  const auto none = [](MdlSkeletonOut*) {};
  const auto asis = [](MdlBytes*) {};
  const Case cases[] = {
      {"version 37", none, Patch(0, 37, 4), MDL_PARSE_VERSION},
      {"short header", none, [](MdlBytes* b) { b->data.resize(80); }, MDL_PARSE_HEADER},
      {"extents past the end", none, Patch(20, 0x01000000, 4), MDL_PARSE_EXTENTS},
      {"key points past the end", none, Patch(52, 0x01000000, 4), MDL_PARSE_KEY_POINTS},
      {"no bones", [](MdlSkeletonOut* s) { s->bones.clear(); }, asis, MDL_PARSE_BONES},
      {"one-key track", [](MdlSkeletonOut* s) { s->bones[0].positions.resize(1); }, asis,
       MDL_PARSE_BONES},
      {"key times that do not increase",
       [](MdlSkeletonOut* s) { s->bones[1].scales[2].time = 50; }, asis, MDL_PARSE_BONES},
      {"bone climbing a stack level no bone opened",
       [](MdlSkeletonOut* s) { s->bones[0].flags = 2; }, asis, MDL_PARSE_BONES},
      {"thirty stack levels open at once",
       [](MdlSkeletonOut* s) {
         s->bones.resize(30, s->bones[0]);
         s->stackDepth = 30;
       },
       asis, MDL_PARSE_BONES},
      {"stack depth after the last bone beyond the open levels",
       [](MdlSkeletonOut* s) { s->stackDepth = 3; }, asis, MDL_PARSE_BONES},
      {"stack depth after the last bone short of the open levels",
       [](MdlSkeletonOut* s) { s->stackDepth = 1; }, asis, MDL_PARSE_BONES},
      {"visibility tracks past the end", none, Patch(56, 0x01000000, 4), MDL_PARSE_VIS_TRACKS},
      {"visibility track count near the u32 limit", none, Patch(56, 0xFFFFFFF0u, 4),
       MDL_PARSE_VIS_TRACKS},
      {"sequence events past the end", none, Patch(60, 60000, 2), MDL_PARSE_SEQ_EVENTS},
      {"no sequences", [](MdlSkeletonOut* s) { s->sequences.clear(); }, asis,
       MDL_PARSE_SEQUENCES},
      {"truncated sequences", none, [](MdlBytes* b) { b->data.pop_back(); }, MDL_PARSE_SEQUENCES},
      {"sequence events out of range",
       [](MdlSkeletonOut* s) { s->sequences[1].endEvent = 3; }, asis, MDL_PARSE_SEQUENCES},
      {"deformers past the end", none, Patch(82, 60000, 2), MDL_PARSE_DEFORMERS},
      {"sound block past the end", none, Patch(64, 0x01000000, 4), MDL_PARSE_SOUNDS},
      {"texture animations past the end", none, Patch(72, 0x01000000, 4), MDL_PARSE_TEX_ANIMS},
      {"colour tracks past the end", none, Patch(80, 60000, 2), MDL_PARSE_COLOR_TRACKS},
      {"scale tracks past the end", none, Patch(84, 255, 1), MDL_PARSE_SCALE_TRACKS},
      {"scalar tracks past the end", none, Patch(85, 255, 1), MDL_PARSE_SCALAR_TRACKS},
      {"byte tracks past the end", none, Patch(86, 255, 1), MDL_PARSE_BYTE_TRACKS},
      {"vector tracks past the end", none, Patch(87, 255, 1), MDL_PARSE_VECTOR_TRACKS},
      {"spawn events past the end", none, Patch(62, 60000, 2), MDL_PARSE_SPAWNS},
  };
  for (const Case& c : cases) {
    MdlSkeletonOut s = SampleSkeleton();
    c.edit(&s);
    MdlBytes bytes = MdlWriteSkeleton(s);
    c.damage(&bytes);
    MdlSkeleton skel = MdlSkeleton();
    EXPECT_EQ(MdlParseSkeleton(bytes.data.data(), bytes.Size(), &skel), c.code) << c.what;
    EXPECT_EQ(skel.sequences.Count(), 0u) << c.what;
    EXPECT_FLOAT_EQ(skel.extents[0][1], 72) << c.what;
  }
  // As deep as the transform stack goes: twenty-nine levels, all climbed
  // back by the last bone or after it.
  MdlSkeletonOut deep = SampleSkeleton();
  deep.bones.resize(29, deep.bones[0]);
  deep.stackDepth = 29;
  MdlBytes bytes = MdlWriteSkeleton(deep);
  MdlSkeleton skel = MdlSkeleton();
  EXPECT_EQ(MdlParseSkeleton(bytes.data.data(), bytes.Size(), &skel), MDL_PARSE_OK);
  deep.bones[28].flags = 28;
  deep.stackDepth = 1;
  bytes = MdlWriteSkeleton(deep);
  EXPECT_EQ(MdlParseSkeleton(bytes.data.data(), bytes.Size(), &skel), MDL_PARSE_OK);
}

TEST(MdlLoad, FileLoadLogsTheFailedChunk) {
  struct Case {
    const char* what;
    u32 type;
    u32 geometryVersion;
    bool ok;
    std::string line;
  };
  const Case cases[] = {
      {"good", 2, 38, true, ""},
      {"with pictures", 5, 38, true, ""},
      {"geometry version 37", 2, 37, false, "Model: load failed on '/art/m.mdl' (6)"},
      {"not a model container", 3, 38, false, "Model: invalid model file '/art/m.mdl'"},
  };
  for (const Case& c : cases) {
    MdlBytes geometry = MdlWriteGeometry(SampleGeometry());
    BytePut32(&geometry.data[0], c.geometryVersion);
    const std::vector<u8> file = Container(geometry, MdlWriteSkeleton(SampleSkeleton()), c.type);
    MdlLogCapture log;
    MdlGeometry geom = MdlGeometry();
    MdlSkeleton skel = MdlSkeleton();
    EXPECT_EQ(MdlParseFile(u"/art/m.mdl", file.data(), u32(file.size()), &geom, &skel), c.ok)
        << c.what;
    std::vector<std::string> lines = log.Take();
    if (c.line.empty()) {
      EXPECT_TRUE(lines.empty()) << c.what;
    } else {
      ASSERT_EQ(lines.size(), 1u) << c.what;
      EXPECT_EQ(lines[0], c.line);
    }
  }
}

TEST(MdlLoad, SmallOrFlatModelsLoseTheirImpostor) {
  struct Case {
    const char* what;
    u32 leastIndices;
    float heightB, heightC;
    u32 streaks;
    bool impostor;
  };
  const Case cases[] = {
      {"one geoset of 299 least-detail indices", 299, 72, 0, 0, false},
      {"one geoset of 300", 300, 72, 0, 0, true},
      {"299 with a second component", 299, 72, 0, 1, true},
      {"flat", 300, 1, 0, 0, false},
  };
  for (const Case& c : cases) {
    MdlGeometryOut g;
    MdlGeosetOut s;
    s.indices[0].assign(c.leastIndices + 3, 0);
    s.indices[2].assign(c.leastIndices, 0);
    s.vertexCount = 1;
    s.groupMatrixCounts = {1};
    s.matrixIndices = {0};
    g.geosets = {s};
    g.streakCount = c.streaks;
    g.streakEmitterCount = c.streaks;
    MdlSkeletonOut k = SampleSkeleton();
    k.flags = 0x2;  // impostor allowed
    k.extents = {{0, 36, c.heightB, c.heightC}};
    const std::vector<u8> file = Container(MdlWriteGeometry(g), MdlWriteSkeleton(k));
    MdlGeometry geom = MdlGeometry();
    MdlSkeleton skel = MdlSkeleton();
    ASSERT_TRUE(MdlParseFile(u"/art/m.mdl", file.data(), u32(file.size()), &geom, &skel)) << c.what;
    EXPECT_EQ((skel.skeletonFlags & MDL_SKELETON_FLAG_IMPOSTOR) != 0, c.impostor) << c.what;
    EXPECT_TRUE(geom.geometryFlags & MDL_GEOMETRY_FLAG_DISK_PATH) << c.what;
  }
}

// String tables name textures, sounds, merged animation files, binary
// materials and spawned objects; a table whose strings do not fit is absent.
TEST(MdlLoad, StringTablesComeWithTheirRecords) {
  MdlBytes textures, sounds, lineage, binaries, spawns;
  MdlWriteStringTable(&textures, {u"a.tex", u"b.tex"});
  MdlWriteStringTable(&sounds, {u"step.snd"});
  MdlWriteStringTable(&lineage, {u"anim/walk.mdl"});
  MdlWriteStringTable(&binaries, {u"glow.amat"});
  MdlWriteStringTable(&spawns, {});
  const std::vector<u8> file = MdlWriteContainer(
      2, {{MDL_CHUNK_GEOMETRY, MdlWriteGeometry(SampleGeometry())},
          {MDL_CHUNK_SKELETON, MdlWriteSkeleton(SampleSkeleton())},
          {MDL_CHUNK_TEXTURE_PATHS, textures},
          {MDL_CHUNK_SOUND_PATHS, sounds},
          {MDL_CHUNK_LINEAGE, lineage},
          {MDL_CHUNK_BINARY_PATHS, binaries},
          {MDL_CHUNK_SPAWN_NAMES, spawns}});
  MdlGeometry geom = MdlGeometry();
  MdlSkeleton skel = MdlSkeleton();
  ASSERT_TRUE(MdlParseFile(u"/art/m.mdl", file.data(), u32(file.size()), &geom, &skel));
  EXPECT_EQ(geom.texturePaths, (MdlStringTable{u"a.tex", u"b.tex"}));
  EXPECT_EQ(geom.binaryPaths, MdlStringTable{u"glow.amat"});
  EXPECT_EQ(skel.soundPaths, MdlStringTable{u"step.snd"});
  EXPECT_EQ(skel.lineageNames, MdlStringTable{u"anim/walk.mdl"});
  EXPECT_TRUE(skel.spawnNames.empty());

  struct Case {
    const char* what;
    std::vector<u8> bytes;
    bool ok;
    MdlStringTable strings;
  };
  const Case cases[] = {
      {"two strings", {2, 0, 0, 0, 'a', 0, 0, 0, 'b', 0, 'c', 0, 0, 0}, true, {u"a", {u'b', u'c'}}},
      {"empty strings", {2, 0, 0, 0, 0, 0, 0, 0}, true, {u"", u""}},
      {"no terminator", {1, 0, 0, 0, 'a', 0}, false, {}},
      {"fewer strings than counted", {2, 0, 0, 0, 'a', 0, 0, 0}, false, {}},
      {"a huge count", {0xFF, 0xFF, 0xFF, 0xFF, 0, 0}, false, {}},
      {"no count", {1, 0}, false, {}},
  };
  for (const Case& c : cases) {
    MdlStringTable out = {u"old"};
    EXPECT_EQ(MdlParseStringTable(c.bytes.data(), u32(c.bytes.size()), &out), c.ok) << c.what;
    EXPECT_EQ(out, c.strings) << c.what;
  }
}

TEST(MdlLoad, CollisionContainerIsRead) {
  const std::vector<u8> file = MdlWriteContainer(
      2, {{MDL_CHUNK_COLLISION_FLAGS, MdlWriteCollisionFlags(0x1000, 0x22)},
          {MDL_CHUNK_COLLISION_RECORDS, MdlWriteCollisionRecords({{1, 2, 3, 4}, {5, 6, 7, 8}})},
          {MDL_CHUNK_COLLISION_EXTENTS, MdlWriteCollisionCylinders({{0, 36, 72, 0}})},
          {MDL_CHUNK_COLLISION_PLANES,
           MdlWriteCollisionPlanes({{0, {{0, 0, 1, 5}}}, {3, {{1, 0, 0, 1}, {0, 1, 0, 2}}}})}});
  MdlCollisionInfo info;
  ASSERT_TRUE(MdlParseCollisionInfo(u"/art/m.col", file.data(), u32(file.size()), &info));
  EXPECT_EQ(info.geometryClassFlags, 0x1000u);
  EXPECT_EQ(info.skeletonClassFlags, 0x22u);
  ASSERT_EQ(info.records.size(), 2u);
  EXPECT_EQ(ByteGet32(info.records[1].data() + 12), 8u);
  ASSERT_EQ(info.cylinders.size(), 1u);
  MdlCollisionPlanes planes;
  ASSERT_TRUE(MdlParseCollisionPlanes(u"/art/m.col", file.data(), u32(file.size()), &planes));
  EXPECT_EQ(planes.flags, (std::vector<u32>{12, 4}));
  EXPECT_EQ(planes.planeCounts, (std::vector<u32>{1, 2}));
  ASSERT_EQ(planes.planes.size(), 3u);
  EXPECT_EQ(planes.planes[2][3], 2.0f);

  // Every plane kind has its graphics kind; one beyond them fails the load
  // and keeps the sets before it.
  struct Case {
    u32 kind;
    bool ok;
    u32 flags;
  };
  const Case kinds[] = {{0, true, 12}, {1, true, 13}, {2, true, 14}, {3, true, 4}, {4, true, 8},
                        {5, false, 0}, {0xFFFFFFFF, false, 0}};
  for (const Case& c : kinds) {
    MdlLogCapture log;
    const std::vector<u8> one = MdlWriteContainer(
        2, {{MDL_CHUNK_COLLISION_PLANES,
             MdlWriteCollisionPlanes({{1, {{0, 0, 1, 0}}}, {c.kind, {{0, 0, 1, 0}}}})}});
    EXPECT_EQ(MdlParseCollisionPlanes(u"/art/m.col", one.data(), u32(one.size()), &planes), c.ok)
        << c.kind;
    EXPECT_EQ(planes.flags.size(), c.ok ? 2u : 1u) << c.kind;
    if (c.ok) {
      EXPECT_EQ(planes.flags[1], c.flags) << c.kind;
    }
    const auto lines = log.Take();
    EXPECT_EQ(!lines.empty() && lines[0] == "Model: load failed on '/art/m.col' (35)", !c.ok) << c.kind;
  }

  // Records that do not fit end the reading.
  MdlBytes cut = MdlWriteCollisionPlanes({{1, {{0, 0, 1, 0}}}, {2, {{0, 0, 1, 0}, {1, 1, 1, 1}}}});
  cut.data.resize(cut.data.size() - 1);
  MdlBytes records = MdlWriteCollisionRecords({{1, 2, 3, 4}, {5, 6, 7, 8}});
  records.data.resize(records.data.size() - 1);
  const std::vector<u8> damaged = MdlWriteContainer(
      2, {{MDL_CHUNK_COLLISION_PLANES, cut}, {MDL_CHUNK_COLLISION_RECORDS, records}});
  EXPECT_TRUE(MdlParseCollisionPlanes(u"/art/m.col", damaged.data(), u32(damaged.size()), &planes));
  EXPECT_EQ(planes.flags.size(), 1u);
  EXPECT_TRUE(MdlParseCollisionInfo(u"/art/m.col", damaged.data(), u32(damaged.size()), &info));
  EXPECT_EQ(info.records.size(), 1u);
  EXPECT_EQ(info.skeletonClassFlags, 0u);

  // Only a container of type 2 is a collision file.
  MdlLogCapture log;
  const std::vector<u8> main = MdlWriteContainer(5, {});
  EXPECT_FALSE(MdlParseCollisionInfo(u"/art/m.col", main.data(), u32(main.size()), &info));
  EXPECT_FALSE(MdlParseCollisionPlanes(u"/art/m.col", nullptr, 0, &planes));
  const auto lines = log.Take();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "Model: invalid collision file '/art/m.col'");
}

}  // namespace

TEST(MdlLoad, MaterialPathTablesAreCheckedAgainstTheStages) {
  MdlBytes geometry = MdlWriteGeometry(SampleGeometry());  // stages name path 0
  const auto table = [](std::vector<std::u16string> paths) {
    return MdlStringTableChunk(MDL_CHUNK_TEXTURE_PATHS, paths);
  };
  MdlChunk cut = table({u"skin.blp"});
  cut.bytes.data.resize(cut.bytes.Size() - 2);  // no closing NUL
  MdlChunk overCount = table({u"skin.blp"});
  BytePut32(&overCount.bytes.data[0], 0x40000000);
  struct Case {
    const char* what;
    std::vector<MdlChunk> tables;
    bool ok;
  };
  const Case cases[] = {
      {"the path the stages name", {table({u"Skin.BLP"})}, true},
      {"no table: path 0 is not there", {}, false},
      {"an empty table", {table({})}, false},
      {"a string without its end", {cut}, false},
      {"a count beyond the chunk", {overCount}, false},
      {"a binary path table no binary material uses",
       {table({u"a"}), MdlStringTableChunk(MDL_CHUNK_BINARY_PATHS, {})},
       true},
  };
  for (const Case& c : cases) {
    std::vector<MdlChunk> chunks = {{MDL_CHUNK_GEOMETRY, geometry},
                                    {MDL_CHUNK_SKELETON, MdlWriteSkeleton(SampleSkeleton())}};
    chunks.insert(chunks.end(), c.tables.begin(), c.tables.end());
    const std::vector<u8> file = MdlWriteContainer(2, chunks);
    MdlLogCapture log;
    MdlGeometry geom = MdlGeometry();
    EXPECT_EQ(MdlParseFile(u"/art/m.mdl", file.data(), u32(file.size()), &geom, nullptr), c.ok)
        << c.what;
    if (c.ok) {
      EXPECT_EQ(geom.texturePaths.size(), 1u) << c.what;
      EXPECT_NE(geom.stagePaths, nullptr) << c.what;
    } else {
      EXPECT_EQ(log.Take(), std::vector<std::string>{"Model: load failed on '/art/m.mdl' (11)"})
          << c.what;
      EXPECT_EQ(geom.data.Count(), 0u) << c.what;
    }
  }
  // An untextured stage may name a path the table does not hold.
  MdlGeometryOut g = SampleGeometry();
  for (MdlStageOut& s : g.layered[0].stages)
    s.flags = 0x10;
  const std::vector<u8> file =
      MdlWriteContainer(2, {{MDL_CHUNK_GEOMETRY, MdlWriteGeometry(g)},
                            {MDL_CHUNK_SKELETON, MdlWriteSkeleton(SampleSkeleton())}});
  MdlGeometry geom = MdlGeometry();
  EXPECT_TRUE(MdlParseFile(u"/art/m.mdl", file.data(), u32(file.size()), &geom, nullptr));
}
