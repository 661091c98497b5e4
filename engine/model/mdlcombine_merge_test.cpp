#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "base/rtl/bytes.h"
#include "engine/model/mdlanim.h"
#include "engine/model/mdlcloth.h"
#include "engine/model/mdlcombine.h"
#include "engine/model/mdlload.h"
#include "engine/model/mdltest_util.h"
#include "tools/model/mdlwrite.h"
#include "tools/testing/qvtest.h"

namespace {

constexpr u32 kFvf = 0x1 | 0x2 | 0x4 | 0x10;  // position, group, normal, one texture set
constexpr u32 kStride = 36;

struct V {
  float x, y, z;
  u32 group;
  float u, v;
  float nz = -1;
};

// One geoset of a piece.
struct PieceOut {
  u16 material = 0;
  std::vector<V> vertices;
  std::vector<u16> indices;
  std::vector<std::vector<u32>> groups = {{0}};
  std::vector<std::array<u32, 3>> seams;  // vertex, key 0, key 1
};

struct FileOut {
  u32 modelSignature = 1, visSignature = 2, classFlags = 0;
  std::vector<std::vector<MdlStageOut>> materials = {{MdlStageOut{}}};
  std::vector<std::u16string> textures = {u"skin.tex"};
  std::vector<PieceOut> pieces;
  std::vector<std::vector<u32>> visGroups;
  u32 lightCount = 0;
  // Binary materials (numbered after the layered ones), their files and
  // their texture transform references.
  std::vector<MdlBinaryMtlOut> binary;
  std::vector<std::u16string> materialFiles;
  std::vector<u32> refFlags, refHashes;
  // Clouds: the bone (negative: none), material, one emitter per bone
  // given (its offset x = 10 + bone) and a count of obstacles.
  struct Cloud {
    s32 bone;
    u32 material = 0;
    std::vector<u32> emitterBones;
    u32 obstacles = 0;
  };
  std::vector<Cloud> clouds;
  // Cloths (after the one layered material of one stage): a triangle with
  // vertex 0 locked to the group of `groupBones`, one collider on
  // `colliderBone`, in the given visibility group (0 none).
  struct Cloth {
    std::vector<u32> groupBones;
    u32 colliderBone = 0;
  };
  std::vector<Cloth> cloths;
};

// A bloated cloth record of one group, three vertices (one locked), one
// triangle, one collider, no level 1.
std::vector<u8> ClothRecord(const FileOut::Cloth& c) {
  std::vector<u8> r(46, 0);
  BytePut32(r.data(), 1);                          // groups
  BytePut32(r.data() + 4, u32(c.groupBones.size()));  // bones in them
  r[12] = 0x02;                                    // no level 1
  r[17] = 4;                                       // rigidness
  r[19] = 1;                                       // texture sets
  BytePut16(r.data() + 20, 3);                     // vertices
  BytePut32(r.data() + 22, 3);                     // indices
  BytePut32(r.data() + 26, 1);                     // locked
  BytePut32(r.data() + 30, 1);                     // colliders
  MdlBytes b;
  b.U32(u32(c.groupBones.size()));
  for (u32 bone : c.groupBones) b.U32(bone);
  b.U32(0);  // the locked vertex's group
  for (float v : {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f,
                  0.0f, 1.0f})
    b.F32(v);
  for (u16 i : {0, 1, 2}) b.U16(i);
  b.U32(c.colliderBone);
  for (u32 k = 1; k < 9; ++k) b.U32(0);
  r.insert(r.end(), b.data.begin(), b.data.end());
  return r;
}

std::vector<u8> Image(const FileOut& f) {
  MdlGeometryOut g;
  g.modelSignature = f.modelSignature;
  g.visSignature = f.visSignature;
  g.classFlags = f.classFlags;
  g.lightCount = f.lightCount;
  g.visGroups = f.visGroups;
  g.binary = f.binary;
  g.binaryRefFlags = f.refFlags;
  g.binaryRefHashes = f.refHashes;
  for (const auto& stages : f.materials) {
    MdlLayeredMtlOut m;
    m.stages = stages;
    g.texTypes |= std::any_of(stages.begin(), stages.end(), [](const MdlStageOut& s) { return s.texType != 0; });
    g.layered.push_back(m);
  }
  for (const PieceOut& p : f.pieces) {
    MdlGeosetOut s;
    s.material = p.material;
    s.indices[0] = p.indices;
    s.vertexCount = u32(p.vertices.size());
    s.fvf = kFvf;
    MdlBytes v;
    for (const V& x : p.vertices) {
      v.F32(x.x), v.F32(x.y), v.F32(x.z);
      v.U32(x.group);
      v.F32(0), v.F32(0), v.F32(x.nz);
      v.F32(x.u), v.F32(x.v);
    }
    s.vertices = v.data;
    for (const auto& group : p.groups) {
      s.groupMatrixCounts.push_back(u32(group.size()));
      s.matrixIndices.insert(s.matrixIndices.end(), group.begin(), group.end());
    }
    for (const auto& seam : p.seams) s.seams.insert(s.seams.end(), seam.begin(), seam.end());
    g.geosets.push_back(s);
  }
  u32 emitters = 0, obstacles = 0;
  for (const FileOut::Cloud& c : f.clouds) {
    emitters += u32(c.emitterBones.size());
    obstacles += c.obstacles;
  }
  g.cloudCount = u32(f.clouds.size());
  g.cloudEmitterCount = emitters;
  g.cloudObstacleCount = obstacles;
  MdlBytes geometry = MdlWriteGeometry(g);
  // The writer leaves the cloud records zero at the chunk's end: fill them.
  u8* cloud = geometry.data.data() + geometry.data.size() - 88 * f.clouds.size() - 80 * emitters -
              24 * obstacles;
  u8* emitter = cloud + 88 * f.clouds.size();
  for (const FileOut::Cloud& c : f.clouds) {
    BytePut32(cloud + 4, u32(c.bone));
    BytePut32(cloud + 8, c.material);
    BytePut32(cloud + 80, u32(c.emitterBones.size()));
    BytePut32(cloud + 84, c.obstacles);
    cloud += 88;
    for (u32 bone : c.emitterBones) {
      BytePut32(emitter, bone);
      const float x = 10.0f + float(bone);
      std::memcpy(emitter + 4, &x, 4);
      emitter += 80;
    }
  }
  if (!f.cloths.empty()) {
    // The cloth section follows the materials: one layered material of one
    // stage without texture types.
    EXPECT_TRUE(f.materials.size() == 1 && f.materials[0].size() == 1 && f.binary.empty());
    std::vector<u8> records;
    for (const FileOut::Cloth& c : f.cloths) {
      const std::vector<u8> r = ClothRecord(c);
      records.insert(records.end(), r.begin(), r.end());
    }
    std::vector<u8> section(8);
    BytePut32(section.data(), u32(records.size()));
    BytePut32(section.data() + 4, u32(f.cloths.size()));
    section.insert(section.end(), records.begin(), records.end());
    geometry.data.insert(geometry.data.begin() + 84 + 28 * f.lightCount + 8 + 9, section.begin(),
                         section.end());
    geometry.data[8] |= 0x20;
  }
  MdlBytes names;
  MdlWriteStringTable(&names, f.textures);
  return MdlWriteContainer(2, {{MDL_CHUNK_GEOMETRY, geometry},
                               {MDL_CHUNK_TEXTURE_PATHS, names},
                               MdlStringTableChunk(MDL_CHUNK_BINARY_PATHS, f.materialFiles)});
}

// A skeleton of still bones; parents are 1-based, written as pop counts.
struct SkeletonSpec {
  std::vector<u32> parents;
  std::vector<std::pair<u32, u32>> keyPoints;  // bone, visibility track
  u32 visTracks = 0;
  std::vector<u32> texAnimHashes;  // one still texture transform animation each
  float keyX = 0;  // bone i holds still at x = keyX + i
};
std::vector<u8> SkeletonImage(const SkeletonSpec& spec) {
  MdlSkeletonOut s;
  s.modelSignature = 1;
  s.visSignature = 2;
  s.extents = {{0, 36, 72, 0}};
  std::vector<u8> pops(spec.parents.size());
  u32 depth = 0;
  EXPECT_TRUE(MdlCombineBonePopCounts(spec.parents.data(), u32(spec.parents.size()), pops.data(), &depth));
  for (u8 pop : pops) {
    MdlBoneOut b;
    b.flags = pop;
    const float x = spec.keyX + float(s.bones.size());
    b.positions = {{0, {x, 0, 0}}, {100, {x, 0, 0}}};
    s.bones.push_back(b);
  }
  s.stackDepth = depth;
  MdlSequenceOut q;
  q.id = 1;
  q.end = 100;
  s.sequences = {q};
  s.keyPointCount = u32(spec.keyPoints.size());
  for (u32 k = 0; k < spec.keyPoints.size(); ++k) s.keyPointKeys.push_back(0x100 + k);
  s.keyPointBones = spec.keyPoints;
  s.visTracks.assign(spec.visTracks, {0, 100});
  for (u32 hash : spec.texAnimHashes) {
    MdlSkeletonOut::TexAnim a;
    a.hash = hash;
    a.offset[0] = float(s.texAnims.size());  // tells the entries apart
    s.texAnims.push_back(a);
  }
  return MdlWriteContainer(2, {{MDL_CHUNK_SKELETON, MdlWriteSkeleton(s)}});
}

struct Combined {
  std::vector<MdlGeometry> files;
  MdlSkeleton skeleton = MdlSkeleton();
  std::vector<MdlSkeleton> lineage;
  MdlGeometry dest = MdlGeometry();
  std::vector<u32> results;

  Combined(const std::vector<FileOut>& outs, const SkeletonSpec& skeletonSpec,
           std::vector<std::u16string> names = {}, u32 destFlags = 0,
           std::array<bool, 6> blits = {true, true, true, true, true, true},
           const std::vector<SkeletonSpec>& lineageSpecs = {}) {
    files.resize(outs.size());
    std::vector<MdlCombineFile> in;
    for (size_t i = 0; i < outs.size(); ++i) {
      const std::vector<u8> image = Image(outs[i]);
      if (names.size() <= i)
        names.push_back(u"/art/piece" + std::u16string(1, char16_t(u'0' + i)) + u".mdl");
      EXPECT_TRUE(MdlParseFile(names[i].c_str(), image.data(), u32(image.size()), &files[i], nullptr));
    }
    for (size_t i = 0; i < outs.size(); ++i) in.push_back({names[i].c_str(), &files[i]});
    const std::vector<u8> skel = SkeletonImage(skeletonSpec);
    EXPECT_TRUE(MdlParseFile(u"/art/body.mdl", skel.data(), u32(skel.size()), nullptr, &skeleton));
    lineage.resize(lineageSpecs.size());
    std::vector<MdlSkeleton*> lineagePtrs;
    for (size_t i = 0; i < lineageSpecs.size(); ++i) {
      const std::vector<u8> image = SkeletonImage(lineageSpecs[i]);
      EXPECT_TRUE(MdlParseFile(u"/art/walk.mdl", image.data(), u32(image.size()), nullptr, &lineage[i]));
      lineagePtrs.push_back(&lineage[i]);
    }
    dest.geometryFlags = destFlags;
    results.resize(outs.size());
    MdlCombine(&dest, u32(outs.size()), in.data(), u"/art/body.mdl", &skeleton, blits.data(),
               results.data(), u32(lineagePtrs.size()), lineagePtrs.data());
  }
  // The vertices of a combined geoset.
  std::vector<V> Vertices(u32 geoset) const {
    const MdlGeosetHdr& h = dest.geosets[geoset];
    std::vector<V> out;
    for (u32 i = 0; i < h.vertexCount; ++i) {
      const u8* p = h.vertices + h.stride * i;
      V v;
      std::memcpy(&v.x, p, 12);
      v.group = ByteGet32(p + 12);
      std::memcpy(&v.nz, p + 24, 4);
      std::memcpy(&v.u, p + 28, 8);
      out.push_back(v);
    }
    return out;
  }
  std::vector<u16> Indices(u32 geoset, u32 level = 0) const {
    const MdlGeosetHdr& h = dest.geosets[geoset];
    std::vector<u16> out;
    for (u32 i = 0; i < h.indexCount[level]; ++i) out.push_back(ByteGet16(h.indices[level] + 2 * i));
    return out;
  }
  // Per group of a geoset, its skin matrices.
  std::vector<std::vector<u32>> Groups(u32 geoset) const {
    const MdlGeosetHdr& h = dest.geosets[geoset];
    std::vector<std::vector<u32>> out;
    u32 at = 0;
    for (u32 g = 0; g < h.groupCount; ++g) {
      out.emplace_back();
      for (u32 k = 0, n = ByteGet32(h.groupMatrixCounts + 4 * g); k < n; ++k)
        out.back().push_back(ByteGet32(h.matrixIndices + 4 * at++));
    }
    return out;
  }
};

PieceOut Triangle(float x, u32 group = 0, u16 material = 0) {
  PieceOut p;
  p.material = material;
  p.vertices = {{x, 0, 0, group, 0, 0}, {x + 1, 0, 0, group, 1, 0}, {x, 1, 0, group, 0, 1}};
  p.indices = {0, 1, 2};
  return p;
}

FileOut OnePiece(PieceOut piece) {
  FileOut f;
  f.pieces = {piece};
  return f;
}

TEST(MdlCombineMerge, FilesOfAnotherSkeletonAreSkipped) {
  FileOut a = OnePiece(Triangle(0)), b = OnePiece(Triangle(2)), c = OnePiece(Triangle(4));
  a.classFlags = 0x1000;
  b.classFlags = 0x2000;
  b.modelSignature = 9;
  c.classFlags = 0x8000;
  FileOut d = OnePiece(Triangle(6));
  d.visSignature = 9;
  MdlLogCapture log;
  Combined m({a, b, c, d}, {{0}});
  EXPECT_EQ(m.results, (std::vector<u32>{0x1000, 0, 0x8000, 0}));
  EXPECT_EQ(m.dest.classFlags, 0x9000u);
  ASSERT_EQ(m.dest.geosets.Count(), 1u);
  EXPECT_EQ(m.dest.geosets[0].vertexCount, 6u);
  EXPECT_TRUE(m.dest.geometryFlags & 0x10);
}

TEST(MdlCombineMerge, FilesBreakingTheCombineRulesAreSkipped) {
  FileOut lit = OnePiece(Triangle(0));
  lit.lightCount = 1;
  FileOut badBone = OnePiece(Triangle(0));
  badBone.pieces[0].groups = {{7}};
  FileOut badGroup = OnePiece(Triangle(0));
  badGroup.pieces[0].vertices[1].group = 3;
  FileOut badMaterial = OnePiece(Triangle(0, 0, 4));
  FileOut badSeams = OnePiece(Triangle(0));
  badSeams.pieces[0].seams = {{2, 1, 1}, {1, 1, 2}};
  FileOut badCloud = OnePiece(Triangle(0));
  badCloud.clouds = {{7}};
  FileOut badRefs = OnePiece(Triangle(0, 0, 1));  // the binary material
  badRefs.binary.resize(1);
  badRefs.binary[0].texPaths = {0};
  badRefs.materialFiles = {u"glow.amat"};
  badRefs.refFlags = {0, 0};
  badRefs.refHashes = {0, 0};
  struct Case {
    const char* what;
    FileOut file;
    std::string reason;
  };
  const Case cases[] = {
      {"lights", lit, "lights"},
      {"a bone beyond the skeleton", badBone, "bone index"},
      {"a material beyond the file's", badMaterial, "material index"},
      {"seams out of order", badSeams, "seam records"},
      {"two transform references for one binary texture", badRefs, "texture transform references"},
      {"a cloud on a bone beyond the skeleton", badCloud, "bone index"},
  };
  // A vertex of no group never reaches the combiner: reading the file
  // refuses it.
  {
    MdlLogCapture log;
    MdlGeometry g = MdlGeometry();
    const std::vector<u8> image = Image(badGroup);
    EXPECT_FALSE(MdlParseFile(u"/art/piece1.mdl", image.data(), u32(image.size()), &g, nullptr));
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MdlLogCapture log;
    Combined m({OnePiece(Triangle(5)), c.file}, {{0}});
    EXPECT_EQ(m.results[1], 0u);
    ASSERT_EQ(m.dest.geosets.Count(), 1u);
    EXPECT_EQ(m.dest.geosets[0].vertexCount, 3u);
    const auto lines = log.Take();
    EXPECT_TRUE(std::find(lines.begin(), lines.end(),
                          "Model: cannot combine '/art/piece1.mdl' (" + c.reason + ")") != lines.end());
  }
}

TEST(MdlCombineMerge, PiecesOfOneMaterialShareAGeoset) {
  FileOut a = OnePiece(Triangle(0)), b = OnePiece(Triangle(2));
  Combined m({a, b}, {{0}});
  ASSERT_EQ(m.dest.geosets.Count(), 1u);
  ASSERT_EQ(m.dest.layeredMtlCount, 1u);
  EXPECT_EQ(m.Indices(0), (std::vector<u16>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(m.Vertices(0)[3].x, 2.0f);
  EXPECT_EQ(m.Groups(0), (std::vector<std::vector<u32>>{{0}}));
  // Both files name their texture relative to their own folder.
  EXPECT_EQ(m.dest.texturePaths, MdlStringTable{u"/art/skin.tex"});
}

TEST(MdlCombineMerge, MaterialsAndVisibilitySplitPieces) {
  struct Case {
    const char* what;
    FileOut b;
    std::vector<std::u16string> names;
    u32 geosets;
    MdlStringTable textures;
  };
  FileOut otherTexture = OnePiece(Triangle(2));
  otherTexture.textures = {u"cloth.tex"};
  FileOut otherBlend = OnePiece(Triangle(2));
  otherBlend.materials[0][0].blend = 3;
  FileOut hidden = OnePiece(Triangle(2));
  hidden.visGroups = {{0, 0}};
  FileOut sameNameOtherCase = OnePiece(Triangle(2));
  sameNameOtherCase.textures = {u"SKIN.TEX"};
  const Case cases[] = {
      {"another texture", otherTexture, {}, 2, {u"/art/skin.tex", u"/art/cloth.tex"}},
      {"another blend", otherBlend, {}, 2, {u"/art/skin.tex"}},
      {"a visibility track", hidden, {}, 2, {u"/art/skin.tex"}},
      {"names compare without case", sameNameOtherCase, {}, 1, {u"/art/skin.tex"}},
      {"archive names stay as they are", OnePiece(Triangle(2)),
       {u"/art/piece0.mdl", std::u16string{char16_t(0x100), char16_t(0x100)}}, 2,
       {u"/art/skin.tex", u"skin.tex"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Combined m({OnePiece(Triangle(0)), c.b}, {{0}}, c.names);
    EXPECT_EQ(m.dest.geosets.Count(), c.geosets);
    EXPECT_EQ(m.dest.layeredMtlCount, c.geosets);
    EXPECT_EQ(m.dest.texturePaths, c.textures);
  }
}

// One list per visibility track of the skeleton: its key points (type 3)
// and the combined geosets of the pieces on the track (type 0).
TEST(MdlCombineMerge, VisibilityListsAndKeyPointsAreRebuilt) {
  FileOut a = OnePiece(Triangle(0));
  FileOut b = OnePiece(Triangle(2));
  b.visGroups = {{}, {0, 0}};  // b's piece on track 2
  // Key points on bones 2, 0, 2 (tracks 1, 0, 1); bone 1 carries a vertex.
  a.pieces[0].groups = {{1}};
  b.pieces[0].groups = {{1}};
  const SkeletonSpec spec = {{0, 1, 1}, {{2, 1}, {0, 0}, {2, 1}}, 2};
  for (u32 flags : {0u, 0x10u}) {
    SCOPED_TRACE(flags);
    Combined m({a, b}, spec, {}, flags);
    ASSERT_EQ(m.dest.geosets.Count(), 2u);
    ASSERT_EQ(m.dest.visGroupCount, 2u);
    const u8* p = m.dest.visGroups;
    std::vector<std::vector<u32>> lists;
    for (u32 t = 0; t < 2; ++t) {
      const u32 n = ByteGet32(p);
      lists.emplace_back();
      for (u32 k = 0; k < 2 * n; ++k) lists.back().push_back(ByteGet32(p + 4 + 4 * k));
      p += 4 + 8 * n;
    }
    if (flags) {
      EXPECT_EQ(lists, (std::vector<std::vector<u32>>{{}, {0, 1}}));
      EXPECT_EQ(m.skeleton.keyPointCount, 0u);
      EXPECT_EQ(m.skeleton.bones.Count(), 2u);
      continue;
    }
    EXPECT_EQ(lists, (std::vector<std::vector<u32>>{{3, 0, 3, 2}, {0, 1}}));
    // Sorted by bone; bone 2 stays without a skin matrix and carries two.
    ASSERT_EQ(m.skeleton.keyPointCount, 3u);
    EXPECT_EQ(ByteGet32(m.skeleton.keyPoints), 0x101u);
    EXPECT_EQ(ByteGet32(m.skeleton.keyPoints + 24 + 16), 2u);
    EXPECT_EQ(ByteGet32(m.skeleton.keyPoints + 48 + 16), 2u);
    ASSERT_EQ(m.skeleton.bones.Count(), 3u);
    EXPECT_EQ((m.skeleton.bones[0].flags >> 8) & 0x1F, 1u);
    EXPECT_EQ(m.skeleton.bones[2].flags & 0x10000000, 0x10000000u);
    EXPECT_EQ((m.skeleton.bones[2].flags >> 8) & 0x1F, 2u);
  }
}

TEST(MdlCombineMerge, BlitSlotsMustHaveTexturesUnderFlag0x10) {
  MdlStageOut blit3;
  blit3.texType = 4;  // blit slot 3
  MdlStageOut blit2a, blit2b;
  blit2a.texType = blit2b.texType = 3;  // blit slot 2
  FileOut needs3 = OnePiece(Triangle(0));
  needs3.materials = {{blit3}};
  FileOut plain = OnePiece(Triangle(2));
  FileOut slot2a = OnePiece(Triangle(4));
  slot2a.materials = {{blit2a}};
  slot2a.textures = {u"a.tex"};
  FileOut slot2b = OnePiece(Triangle(6));
  slot2b.materials = {{blit2b}};
  slot2b.textures = {u"b.tex"};

  Combined dropped({needs3, plain}, {{0}}, {}, 0x10, {true, true, true, false, true, true});
  ASSERT_EQ(dropped.dest.geosets.Count(), 1u);
  EXPECT_EQ(dropped.Vertices(0)[0].x, 2.0f);
  Combined kept({needs3, plain}, {{0}}, {}, 0, {true, true, true, false, true, true});
  EXPECT_EQ(kept.dest.geosets.Count(), 2u);
  // Every stage of one blit slot takes the name met first.
  Combined shared({slot2a, slot2b}, {{0}});
  EXPECT_EQ(shared.dest.geosets.Count(), 1u);
  EXPECT_EQ(shared.dest.texturePaths, MdlStringTable{u"/art/a.tex"});
}

// Seam vertices with the same keys are one point of the character.
TEST(MdlCombineMerge, SeamsAreWelded) {
  auto seamPiece = [](float x, float u, u16 material, u32 group, float nz) {
    PieceOut p = Triangle(x, 0, material);
    p.vertices[1] = {x + 1, 0, 0, 0, u, 0, nz};
    p.seams = {{1, 42, 43}};
    p.groups = {{group}};
    return p;
  };
  struct Case {
    const char* what;
    float uB;
    u16 materialB;
    u32 geosets, verticesFirst;
  };
  const Case cases[] = {
      {"same texture coordinates: one vertex", 1, 0, 1, 5},
      {"texture coordinates 0.01 apart: two vertices", 1.01f, 0, 1, 6},
      {"different materials: one vertex in each", 1, 1, 2, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FileOut a = OnePiece(seamPiece(0, 1, 0, 0, -1));
    FileOut b = OnePiece(seamPiece(5, c.uB, c.materialB, 0, 1));
    b.materials = {{MdlStageOut{}}, {MdlStageOut{}}};
    b.materials[1][0].blend = 2;
    Combined m({a, b}, {{0}});
    ASSERT_EQ(m.dest.geosets.Count(), c.geosets);
    EXPECT_EQ(m.dest.geosets[0].vertexCount, c.verticesFirst);
    // Every copy of the seam vertex has the first piece's position and normal.
    for (u32 g = 0; g < c.geosets; ++g)
      for (const V& v : m.Vertices(g))
        if (v.y == 0 && (v.x == 1 || v.x == 6)) {
          EXPECT_EQ(v.x, 1.0f);
          EXPECT_EQ(v.nz, -1.0f);
        }
    if (c.verticesFirst == 5) {
      EXPECT_EQ(m.Indices(0), (std::vector<u16>{0, 1, 2, 3, 1, 4}));
    }
  }
}

TEST(MdlCombineMerge, SeamVerticesShareTheBonesOfAllTheirGroups) {
  // Bones 0 (root), 1..5 children of 0. A's seam vertex is on bone 3, B's on
  // bone 5; both bones carry other vertices too.
  auto piece = [](float x, u32 seamBone, u32 otherBone) {
    PieceOut p;
    p.vertices = {{x, 0, 0, 0, 0, 0}, {x + 1, 0, 0, 1, 1, 0}, {x, 1, 0, 0, 0, 1}};
    p.indices = {0, 1, 2};
    p.groups = {{otherBone}, {seamBone}};
    p.seams = {{1, 7, 7}};
    return p;
  };
  FileOut a = OnePiece(piece(0, 3, 3));
  FileOut b = OnePiece(piece(0, 5, 5));
  Combined m({a, b}, {{0, 1, 1, 1, 1, 1}});
  ASSERT_EQ(m.dest.geosets.Count(), 1u);
  // Skin matrices: bones 3 and 5 are the used ones (0 is kept as their
  // ancestor without one): 3 -> 0, 5 -> 1.
  const auto groups = m.Groups(0);
  const std::vector<V> vertices = m.Vertices(0);
  ASSERT_EQ(vertices.size(), 5u);
  u32 seamGroup = 0xFFFF;
  for (const V& v : vertices)
    if (v.x == 1 && v.y == 0) seamGroup = v.group;
  ASSERT_LT(seamGroup, groups.size());
  EXPECT_EQ(groups[seamGroup], (std::vector<u32>{0, 1}));
  // The bones: root kept as an ancestor, 1, 2, 4 dropped.
  ASSERT_EQ(m.skeleton.bones.Count(), 3u);
  EXPECT_EQ(m.skeleton.bones[0].flags & 0x10000000, 0x10000000u);
  EXPECT_EQ(m.skeleton.bones[1].flags & 0xFF, 0u);
  EXPECT_EQ(m.skeleton.bones[2].flags & 0xFF, 1u);
}

TEST(MdlCombineMerge, FiveBonesOnASeamKeepTheFirstFour) {
  std::vector<FileOut> files;
  for (u32 bone = 1; bone <= 5; ++bone) {
    PieceOut p = Triangle(float(bone) * 3);
    p.groups = {{bone}};
    p.vertices[1].x = 100;  // the seam vertex
    p.seams = {{1, 9, 9}};
    files.push_back(OnePiece(p));
  }
  MdlLogCapture log;
  Combined m(files, {{0, 1, 1, 1, 1, 1}});
  const auto lines = log.Take();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "too many seam groups for combine"), 1);
  const auto groups = m.Groups(0);
  bool found = false;
  for (const auto& g : groups) found |= g.size() == 4;
  EXPECT_TRUE(found);
}

TEST(MdlCombineMerge, BonesAreCompacted) {
  struct Case {
    const char* what;
    std::vector<u32> parents;
    std::vector<u32> usedBones;
    std::vector<u32> flags;  // of the kept bones: state bit and pop count
    u32 finalDepth;
  };
  const Case cases[] = {
      {"A, B, C all used", {0, 1, 1}, {0, 1, 2}, {0, 0, 1}, 2},
      {"a parent used only as an ancestor", {0, 1, 2}, {2}, {0x10000000, 0x10000000, 0}, 3},
      {"unused leaves dropped", {0, 1, 1, 3}, {1}, {0x10000000, 0}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<FileOut> files;
    for (u32 bone : c.usedBones) {
      PieceOut p = Triangle(float(bone) * 3);
      p.groups = {{bone}};
      files.push_back(OnePiece(p));
    }
    Combined m(files, {c.parents});
    ASSERT_EQ(m.skeleton.bones.Count(), c.flags.size());
    for (u32 i = 0; i < c.flags.size(); ++i)
      EXPECT_EQ(m.skeleton.bones[i].flags & 0xF00000FF, c.flags[i]) << i;
    EXPECT_EQ(m.skeleton.finalPopCount, c.finalDepth);
  }
}

TEST(MdlCombineMerge, BinaryMaterialsCombineByFileTexturesAndConstants) {
  // One binary material "glow.amat" on the texture, with an animated
  // constant and a texture transform reference; numbered after layered 0.
  auto file = [](float x) {
    FileOut f;
    MdlBinaryMtlOut b;
    b.texPaths = {0};
    b.constants = {{0x3, 0x51, "cGlow"}};
    f.binary = {b};
    f.materialFiles = {u"glow.amat"};
    f.refFlags = {0};
    f.refHashes = {0x77};
    f.pieces = {Triangle(x, 0, 1)};
    return f;
  };
  FileOut a = file(0), b = file(2), c = file(4);
  a.pieces.push_back(Triangle(6, 0, 0));  // the layered material
  MdlLogCapture log;
  // a and b sit in one folder and share their material; c's file is another.
  Combined m({a, b, c}, {{0}, {}, 0, {0x66, 0x77, 0x77}},
             {u"/art/a/piece0.mdl", u"/art/a/piece1.mdl", u"/art/c/piece2.mdl"});
  EXPECT_EQ(m.results, (std::vector<u32>{0, 0, 0}));
  EXPECT_EQ(m.dest.layeredMtlCount, 1u);
  ASSERT_EQ(m.dest.binaryMtlCount, 2u);
  EXPECT_EQ(m.dest.binaryPaths, (MdlStringTable{u"/art/a/glow.amat", u"/art/c/glow.amat"}));
  // Geosets in the order their materials were met: binary, layered, binary.
  ASSERT_EQ(m.dest.geosets.Count(), 3u);
  std::vector<u32> materials;
  for (u32 i = 0; i < 3; ++i) materials.push_back(m.dest.geosets[i].materialIndex);
  EXPECT_EQ(materials, (std::vector<u32>{1, 0, 2}));
  EXPECT_EQ(m.dest.geosets[0].vertexCount, 6u);
  // Each combined binary material keeps its texture, constant and reference.
  EXPECT_EQ(m.dest.binaryTexCount, 2u);
  EXPECT_EQ(m.dest.texturePaths[m.dest.binaryTexPaths[1] & 0x7F], u"/art/c/skin.tex");
  ASSERT_EQ(m.dest.binaryConstCount, 2u);
  EXPECT_EQ(ByteGet32(m.dest.binaryConstHashes + 4), 0x51u);
  EXPECT_STREQ(reinterpret_cast<const char*>(m.dest.binaryConstNames), "cGlow");
  ASSERT_EQ(m.dest.binaryRefCount, 2u);
  EXPECT_EQ(ByteGet32(m.dest.binaryRefHashes + 4), 0x77u);
  // The texture transform animations keep the first one named.
  ASSERT_EQ(m.skeleton.texAnims.Count(), 1u);
  EXPECT_EQ(m.skeleton.texAnims[0].hash, 0x77u);
  EXPECT_EQ(m.skeleton.texAnims[0].offset.x, 1.0f);
}

TEST(MdlCombineMerge, TheLineageIsCompactedWithTheSkeleton) {
  // Bones A, B, C (B and C children of A); the pieces use A and C, so B goes.
  std::vector<FileOut> files;
  for (u32 bone : {0u, 2u}) {
    PieceOut p = Triangle(float(bone) * 3);
    p.groups = {{bone}};
    files.push_back(OnePiece(p));
  }
  SkeletonSpec walk{{0, 1, 1}};
  walk.keyX = 10;
  Combined m(files, {{0, 1, 1}}, {}, 0, {true, true, true, true, true, true}, {walk});
  ASSERT_EQ(m.skeleton.bones.Count(), 2u);
  ASSERT_EQ(m.lineage[0].bones.Count(), 2u);
  for (u32 i = 0; i < 2; ++i)
    EXPECT_EQ(m.lineage[0].bones[i].flags, m.skeleton.bones[i].flags) << i;
  EXPECT_EQ(m.lineage[0].finalPopCount, m.skeleton.finalPopCount);
  // Each keeps its own keys: C was bone 2.
  Coord3f at;
  AnimVectorAt(m.lineage[0].bones[1].keys + 6, ByteGet16(m.lineage[0].bones[1].keys), 50, &at);
  EXPECT_EQ(at.x, 12.0f);
  AnimVectorAt(m.skeleton.bones[1].keys + 6, ByteGet16(m.skeleton.bones[1].keys), 50, &at);
  EXPECT_EQ(at.x, 2.0f);

  // A lineage record of another bone count fails the whole combine.
  MdlLogCapture log;
  Combined bad(files, {{0, 1, 1}}, {}, 0, {true, true, true, true, true, true}, {{{0, 1}}});
  EXPECT_EQ(bad.results, (std::vector<u32>{0, 0}));
  EXPECT_EQ(bad.dest.geosets.Count(), 0u);
  EXPECT_TRUE(MdlHasLine(log.Take(), "lineage record 0 has 2 bones, the skeleton 3"));
}

TEST(MdlCombineMerge, CloudsKeepTheirEmittersObstaclesAndBones) {
  // File 0: a geoset on bone 0 and, in visibility group 0, a cloud on bone 2
  // with an emitter on bone 1 and an obstacle; file 1: a cloud on no bone.
  FileOut a = OnePiece(Triangle(0));
  a.clouds = {{2, 0, {1}, 1}};
  a.visGroups = {{2, 0}};
  FileOut b;
  b.clouds = {{-1, 0, {}, 0}};
  SkeletonSpec body{{0, 1, 1}, {{2, 0}}, 1};
  Combined m({a, b}, body);
  ASSERT_EQ(m.dest.cloudCount, 2u);
  EXPECT_EQ(m.dest.emitterCount, 1u);
  EXPECT_EQ(m.dest.obstacleCount, 1u);
  // Bone 0 (the geoset) and bone 2 (the cloud) get skin matrices 0 and 1;
  // bone 1 carries only the emitter.
  ASSERT_EQ(m.skeleton.bones.Count(), 3u);
  EXPECT_EQ(m.skeleton.bones[1].flags & 0x10000000, 0x10000000u);
  struct Case {
    const char* what;
    u32 cloud, bone, material;
  };
  // The cloud of visibility 1 made its own combo set, met first: material 0.
  const Case cases[] = {{"on bone 2", 0, 1, 0}, {"on no bone", 1, 0xFFFFFFFF, 1}};
  for (const Case& c : cases) {
    const u8* r = m.dest.clouds + 88 * c.cloud;
    EXPECT_EQ(ByteGet32(r + 4), c.bone) << c.what;
    EXPECT_EQ(ByteGet32(r + 8), c.material) << c.what;
  }
  // The emitter became an action point of bone 1, first in bone order; the
  // skeleton's key point on bone 2 follows.
  ASSERT_EQ(m.skeleton.keyPointCount, 2u);
  const u8* emitter = m.dest.clouds + 88 * 2;
  EXPECT_EQ(ByteGet32(emitter + 16), 0u);
  EXPECT_EQ(ByteGetFloat(m.skeleton.keyPoints + 4), 11.0f);
  EXPECT_EQ(ByteGet32(m.skeleton.keyPoints + 24), 0x100u);
  EXPECT_EQ((m.skeleton.bones[1].flags >> 8) & 0x1F, 1u);
  // The visibility list names cloud 0.
  ASSERT_NE(m.dest.visGroups, nullptr);
  EXPECT_EQ(ByteGet32(m.dest.visGroups), 1u);
  EXPECT_EQ(ByteGet32(m.dest.visGroups + 4), 2u);
  EXPECT_EQ(ByteGet32(m.dest.visGroups + 8), 0u);
}

TEST(MdlCombineMerge, ClothsKeepTheirRecordsOnSkinMatrices) {
  // Bones 0..3 (a chain); a geoset on bone 3, a cloth of group {1, 2} with
  // a collider on bone 2, shown by visibility track 1; bone 0 stays only
  // as an ancestor.
  FileOut a = OnePiece(Triangle(0));
  a.pieces[0].groups = {{3}};
  a.cloths = {{{1, 2}, 2}};
  a.visGroups = {{4, 0}};
  Combined m({a}, {{0, 1, 2, 3}, {}, 1});
  ASSERT_EQ(m.results, (std::vector<u32>{0}));
  ASSERT_EQ(m.dest.clothCount, 1u);
  const u8* r = m.dest.cloths;
  MdlClothLayout l;
  ASSERT_TRUE(MdlClothRecordLayout(r, m.dest.clothBytes, &l));
  EXPECT_EQ(l.bytes, m.dest.clothBytes);
  // Skin matrices in bone order: bone 1 is 0, bone 2 is 1, bone 3 is 2.
  EXPECT_EQ(ByteGet32(r + l.transforms), 0u);
  EXPECT_EQ(ByteGet32(r + l.transforms + 4), 1u);
  EXPECT_EQ(ByteGet32(r + l.colliders), 1u);
  // The cloth's visibility made its own material (met first), the geoset's
  // the second.
  EXPECT_EQ(ByteGet32(r + 8), 0u);
  ASSERT_EQ(m.dest.geosets.Count(), 1u);
  EXPECT_EQ(m.dest.geosets[0].materialIndex, 1u);
  ASSERT_EQ(m.skeleton.bones.Count(), 4u);
  EXPECT_EQ(m.skeleton.bones[0].flags & 0x10000000, 0x10000000u);
  EXPECT_EQ(ByteGet32(m.dest.visGroups), 1u);
  EXPECT_EQ(ByteGet32(m.dest.visGroups + 4), 4u);
  EXPECT_EQ(ByteGet32(m.dest.visGroups + 8), 0u);
}

}  // namespace
