// Composite models: a private copy of a skeleton dressed in geometry files.
#include "engine/model/mdlcomposite.h"

#include <utility>

#include "base/rtl/bytes.h"
#include "engine/gr/grmodel.h"
#include "engine/model/mdlcache.h"
#include "engine/model/mdlevents.h"
#include "engine/model/mdlinst.h"
#include "engine/model/mdltest_fixture.h"

namespace {

constexpr u32 KEY_HAND = 0x1234;
constexpr u32 COMPOSITED = 0x1;  // skeleton header flag

// Two bones: bone 2 hangs under bone 1 and holds the hand key point.
MdlSkeletonOut Body(u32 flags = COMPOSITED) {
  MdlSkeletonOut s = MdlTestSkeleton();
  s.flags = flags;
  s.modelSignature = 1;
  s.visSignature = 2;
  s.bones.resize(2);
  s.bones[1].flags = 0;  // pop count 0: a child of bone 1
  s.stackDepth = 2;
  s.keyPointCount = 1;
  s.keyPointKeys = {KEY_HAND};
  s.keyPointBones = {{1, 0}};
  return s;
}

// A piece: one triangle with normals in bone 1's group, at height z.
MdlGeometryOut Piece(float z, u32 classFlags, u32 signature = 1) {
  MdlGeometryOut g = MdlTestGeometry({MdlTestTriangles({{0, 0, z}, {1, 0, z}, {0, 1, z}}, true)});
  g.modelSignature = signature;
  g.visSignature = 2;
  g.classFlags = classFlags;
  return g;
}

class CompositeTest : public ModelFixture {
 protected:
  void SetUp() override {
    ModelFixture::SetUp();
    Put(u"/m/body.mdl", MdlTestFile(MdlTestGeometry({}), Body()));
    Put(u"/m/arm.mdl", MdlTestFile(Piece(0, 0x100), Body()));
    Put(u"/m/leg.mdl", MdlTestFile(Piece(5, 0x200), Body()));
    Put(u"/m/alien.mdl", MdlTestFile(Piece(5, 0x400, 99), Body()));
  }
  HModel FromSkeleton(const char16_t* name = u"/m/body.mdl") {
    return Keep(ModelCreateFromSkeleton(name, {0, 0, 0}, 0, nullptr));
  }
  // A composite whose skeleton spawns "glow.mdl" at its hand for good.
  HModel Lamp() {
    MdlSkeletonOut glow = Body(0);
    glow.kind = KEY_HAND;
    Put(u"/m/glow.mdl", MdlTestFile(Piece(0, 0), glow));
    MdlSkeletonOut body = Body();
    body.spawns = {{MODEL_SPAWN_AT_BUILD, 0, 0}};
    Put(u"/m/lamp.mdl",
        MdlTestFile(MdlTestGeometry({}), body,
                    {MdlStringTableChunk(MDL_CHUNK_SPAWN_NAMES, {u"glow.mdl"})}));
    return FromSkeleton(u"/m/lamp.mdl");
  }
  static ModelSkeletonRecord* Cached(const char16_t* name) {
    ModelSkeletonRecord* k = nullptr;
    ModelFileLoad(name, nullptr, &k);
    return k;
  }
};

TEST_F(CompositeTest, APrivateSkeletonCopiesTheFileAndGoesWithItsInstance) {
  HModel m = FromSkeleton();
  ModelInstance* inst = ModelFromHandle(m);
  ModelSkeletonRecord* file = Cached(u"/m/body.mdl");
  EXPECT_FALSE(ModelIsReady(m)) << "undressed: the placeholder";
  ASSERT_NE(inst->skel, file);
  EXPECT_TRUE(inst->skel->isPrivate);
  EXPECT_EQ(inst->skel->parent, file);
  EXPECT_EQ(file->instances, 1u) << "the private copy holds the file's record";
  EXPECT_EQ(inst->skel->data.bones.Count(), 2u);
  EXPECT_NE(inst->skel->data.data.Ptr(), file->data.data.Ptr()) << "its own bytes";
  EXPECT_EQ(inst->geom->name, u"");
  EXPECT_EQ(inst->actionPoints.size(), 1u);

  // Dressing rewrites the copy, never the file's record.
  const std::vector<u8> before(file->data.data.Ptr(), file->data.data.Ptr() + file->data.data.Count());
  const char16_t* files[] = {u"/m/arm.mdl", u"/m/leg.mdl"};
  ModelSetGeometry(m, 2, files, nullptr);
  ASSERT_TRUE(ModelIsReady(m));
  EXPECT_EQ(std::vector<u8>(file->data.data.Ptr(), file->data.data.Ptr() + file->data.data.Count()),
            before);

  // Closing frees the copies; the file's record (and the pieces') wait in
  // the unused list.
  ModelKeepUnusedBuilds(true);
  const u32 cached = ModelCachedCount();
  models.clear();
  HandleClose(m);
  EXPECT_EQ(file->instances, 0u);
  EXPECT_EQ(ModelCachedCount(), cached);
  EXPECT_EQ(ModelUnusedCount(), 3u) << "body skeleton, arm and leg geometry";
  EXPECT_EQ(ModelLiveInstances(), 0u);
  ModelKeepUnusedBuilds(false);
}

TEST_F(CompositeTest, GeometryFilesCombineIntoOneModel) {
  struct Case {
    const char* what;
    std::vector<const char16_t*> files;
    std::vector<u32> results;
    bool ready;
    u32 geosets;
  } cases[] = {
      {"two pieces of one material", {u"/m/arm.mdl", u"/m/leg.mdl"}, {0x100, 0x200}, true, 1},
      {"a piece made for another skeleton is left out",
       {u"/m/arm.mdl", u"/m/alien.mdl"}, {0x100, 0}, true, 1},
      {"a missing file stops the combine", {u"/m/arm.mdl", u"/m/none.mdl"}, {0, 0}, false, 0},
  };
  for (const Case& c : cases) {
    HModel m = FromSkeleton();
    std::vector<u32> results(c.files.size(), 7);
    ModelSetGeometry(m, u32(c.files.size()), c.files.data(), results.data());
    EXPECT_EQ(results, c.results) << c.what;
    EXPECT_EQ(ModelIsReady(m), c.ready) << c.what;
    ModelInstance* inst = ModelFromHandle(m);
    EXPECT_EQ(inst->geom->data.geosets.Count(), c.geosets) << c.what;
    CGrModel* gr = IGrModelFromHandle(ModelGetGrModel(m));
    EXPECT_EQ(IGrModelGetLayer(gr), 1u) << c.what;
    if (c.ready) {
      EXPECT_EQ(IGrModelGetTag(gr) & 0xF0000000, 0xE0000000) << c.what;
      ModelRenderList list;
      ModelRender(m, 0.01f, &list, 0);
      EXPECT_FALSE(list.empty()) << c.what;
    }
  }
}

TEST_F(CompositeTest, DressingAgainKeepsLinksAndReplacesTheGeometry) {
  HModel m = FromSkeleton();
  HModel sword = Create(u"/m/arm.mdl");
  ModelLink(m, KEY_HAND, sword, MODEL_LINK_OWN_SEQUENCES);
  ASSERT_EQ(ModelGetLinkedCount(m), 1u);
  const char16_t* arm[] = {u"/m/arm.mdl"};
  const char16_t* both[] = {u"/m/arm.mdl", u"/m/leg.mdl"};
  ModelSetGeometry(m, 1, arm, nullptr);
  ModelGeometryRecord* first = ModelFromHandle(m)->geom;
  ModelSetGeometry(m, 2, both, nullptr);
  ModelInstance* inst = ModelFromHandle(m);
  EXPECT_TRUE(ModelIsReady(m));
  EXPECT_NE(inst->geom, first);
  EXPECT_EQ(ModelGetLinkedCount(m), 1u);
  ASSERT_EQ(inst->actionPoints.size(), 1u);
  ASSERT_EQ(inst->actionPoints[0].children.size(), 1u);
  EXPECT_EQ(inst->actionPoints[0].children[0], ModelFromHandle(sword));
  EXPECT_TRUE(inst->flags & MDLI_DIRTY);
  // The sequence clock points into the rebuilt skeleton.
  ASSERT_EQ(inst->skel->data.sequences.Count(), 1u);
  EXPECT_EQ(inst->current.seq, &inst->skel->data.sequences[0]);
  EXPECT_EQ(inst->blending.seq, nullptr);
}

TEST_F(CompositeTest, APermanentSpawnIsLinkedOnceAcrossDressings) {
  HModel m = Lamp();
  ModelInstance* inst = ModelFromHandle(m);
  const char16_t* arm[] = {u"/m/arm.mdl"};
  ModelInstance* glowing = nullptr;
  for (u32 dressing = 0; dressing < 3; ++dressing) {
    ModelSetGeometry(m, 1, arm, nullptr);
    ASSERT_TRUE(ModelIsReady(m));
    ASSERT_EQ(inst->actionPoints.size(), 1u);
    ASSERT_EQ(inst->actionPoints[0].children.size(), 1u) << "dressing " << dressing;
    EXPECT_EQ(ModelGetLinkedCount(m), 1u) << "dressing " << dressing;
    if (!glowing)
      glowing = inst->actionPoints[0].children[0];
    EXPECT_EQ(inst->actionPoints[0].children[0], glowing) << "the same child is kept";
  }
}

// A permanent spawn that is gone (a dressing whose skeleton lacks its key
// point let it go, or it was unlinked) is spawned again by the next
// dressing that has the key point.
TEST_F(CompositeTest, APermanentSpawnLostBetweenDressingsComesBack) {
  const char16_t* arm[] = {u"/m/arm.mdl"};
  struct Case {
    const char* what;
    void (*lose)(HModel m, ModelSkeletonRecord* file);
  } cases[] = {
      {"unlinked",
       [](HModel m, ModelSkeletonRecord*) {
         ModelInstance* inst = ModelFromHandle(m);
         ModelUnlinkChild(inst, 0, inst->actionPoints[0].children[0]);
       }},
      {"dressed once with a skeleton lacking its key point",
       [](HModel m, ModelSkeletonRecord* file) {
         // The skeleton file's key point names another key for one dressing.
         u8* key = const_cast<u8*>(file->data.keyPoints);
         BytePut32(key, KEY_HAND + 1);
         const char16_t* piece[] = {u"/m/arm.mdl"};
         ModelSetGeometry(m, 1, piece, nullptr);
         BytePut32(key, KEY_HAND);
         EXPECT_EQ(ModelGetLinkedCount(m), 0u) << "no point to hold it";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HModel m = Lamp();
    ModelInstance* inst = ModelFromHandle(m);
    ModelSetGeometry(m, 1, arm, nullptr);
    ASSERT_EQ(ModelGetLinkedCount(m), 1u);
    c.lose(m, Cached(u"/m/lamp.mdl"));
    ASSERT_EQ(inst->actionPoints[0].children.size(), 0u);
    ModelSetGeometry(m, 1, arm, nullptr);
    ASSERT_EQ(inst->actionPoints.size(), 1u);
    ASSERT_EQ(inst->actionPoints[0].children.size(), 1u) << "spawned again";
    EXPECT_EQ(ModelGetLinkedCount(m), 1u);
    ModelSetGeometry(m, 1, arm, nullptr);
    EXPECT_EQ(ModelGetLinkedCount(m), 1u) << "and kept, not spawned twice";
  }
}

// A permanent spawn whose key point the dressing lacks is made once and
// let go; dressings that still lack the point leave it out instead of
// making and freeing the child each time, and one with the point links it.
TEST_F(CompositeTest, APermanentSpawnWithoutItsKeyPointIsNotMadeOnEveryDressing) {
  HModel m = Lamp();
  const char16_t* arm[] = {u"/m/arm.mdl"};
  ModelSetGeometry(m, 1, arm, nullptr);
  ASSERT_EQ(ModelGetLinkedCount(m), 1u);
  u8* key = const_cast<u8*>(Cached(u"/m/lamp.mdl")->data.keyPoints);
  struct Step {
    const char* what;
    u32 key;      // the skeleton file's key point for the dressing
    u32 made;     // instances made by the dressing
    u32 linked;
  } steps[] = {
      {"the point gone: made once, left unlinked", KEY_HAND + 1, 1, 0},
      {"dressed again without it: not made", KEY_HAND + 1, 0, 0},
      {"and again", KEY_HAND + 1, 0, 0},
      {"the point back: made and linked", KEY_HAND, 1, 1},
      {"kept", KEY_HAND, 0, 1},
      {"gone again: made once more", KEY_HAND + 1, 1, 0},
      {"not made", KEY_HAND + 1, 0, 0},
      {"back", KEY_HAND, 1, 1},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    BytePut32(key, step.key);
    const u32 before = ModelCreatedInstances();
    ModelSetGeometry(m, 1, arm, nullptr);
    EXPECT_EQ(ModelCreatedInstances() - before, step.made);
    EXPECT_EQ(ModelGetLinkedCount(m), step.linked);
  }
  BytePut32(key, KEY_HAND);
}

// A permanent spawn whose file did not load is not taken for one without
// a key point: a later dressing, once the file is there, links it.
TEST_F(CompositeTest, APermanentSpawnWhoseFileDidNotLoadIsTriedAgain) {
  HModel m = Lamp();
  Put(u"/m/glow.mdl", {});
  ModelPurgeUnused(true);
  const char16_t* arm[] = {u"/m/arm.mdl"};
  ModelSetGeometry(m, 1, arm, nullptr);
  ASSERT_EQ(ModelGetLinkedCount(m), 0u) << "the spawn's file is empty";
  MdlSkeletonOut glow = Body(0);
  glow.kind = KEY_HAND;
  Put(u"/m/glow.mdl", MdlTestFile(Piece(0, 0), glow));
  ModelPurgeUnused(true);
  ModelSetGeometry(m, 1, arm, nullptr);
  EXPECT_EQ(ModelGetLinkedCount(m), 1u) << "linked once its file loads";
}

TEST_F(CompositeTest, ASkeletonNotMadeForCombiningIsRefused) {
  Put(u"/m/statue.mdl", MdlTestFile(MdlTestGeometry({}), Body(0)));
  HModel m = FromSkeleton(u"/m/statue.mdl");
  const char16_t* arm[] = {u"/m/arm.mdl"};
  log.Take();
  u32 result = 7;
  ModelSetGeometry(m, 1, arm, &result);
  EXPECT_TRUE(MdlHasLine(log.Take(), "is not made for combining"));
  EXPECT_FALSE(ModelIsReady(m));
  EXPECT_EQ(result, 7u) << "nothing was tried";
}

TEST_F(CompositeTest, SequencesOfMergedAnimationFilesPlayOnTheComposite) {
  // The body's sequence 2 comes from its lineage file, where it moves bone
  // 0 ten units along x over a second.
  MdlSkeletonOut body = Body();
  MdlSequenceOut borrowed;
  borrowed.id = 2;
  borrowed.end = 100000;
  borrowed.subSkeleton = 1;
  body.sequences.push_back(borrowed);
  MdlSkeletonOut walk = Body(0);
  borrowed.subSkeleton = 0;
  walk.sequences = {borrowed};
  walk.bones[0].positions = {{0, {0, 0, 0}}, {100000, {10, 0, 0}}};
  Put(u"/m/anim/walk.mdl", MdlTestFile(MdlTestGeometry({}), walk));
  Put(u"/m/hero.mdl", MdlTestFile(MdlTestGeometry({}), body,
                                   {MdlStringTableChunk(MDL_CHUNK_LINEAGE, {u"anim/walk.mdl"})}));
  HModel m = FromSkeleton(u"/m/hero.mdl");
  ModelInstance* inst = ModelFromHandle(m);
  ModelSkeletonRecord* file = Cached(u"/m/anim/walk.mdl");
  ASSERT_EQ(inst->skel->lineage.size(), 1u);
  ModelSkeletonRecord* copy = inst->skel->lineage[0];
  EXPECT_TRUE(copy->isPrivate);
  EXPECT_EQ(copy->parent, file);
  EXPECT_EQ(file->instances, 2u) << "the hero's cached record and the private copy";

  const char16_t* arm[] = {u"/m/arm.mdl"};
  for (u32 dressing = 0; dressing < 2; ++dressing) {
    ModelSetGeometry(m, 1, arm, nullptr);
    ASSERT_TRUE(ModelIsReady(m));
    ASSERT_EQ(inst->skel->lineage.size(), 1u);
    EXPECT_NE(inst->skel->lineage[0], file) << "combining rewrites its own copy";
    for (const auto& [id, x] : {std::pair<u32, float>{2, 5}, {1, 0}}) {
      ModelPlayAnimation(m, id, SEQ_PLAY_CUT);
      ModelRenderList list;
      ModelRender(m, 0.5f, &list, 0);
      const GrMatrix* w = IGrModelGetWorldTransform(IGrModelFromHandle(ModelGetGrModel(m)), 0);
      EXPECT_NEAR(w->m03, x, 1e-5) << "sequence " << id << ", dressing " << dressing;
    }
  }
  EXPECT_EQ(file->instances, 2u) << "a dressing lets the earlier copy go";
}

TEST_F(CompositeTest, DressingShowsEveryVisibilityTrackAgain) {
  HModel m = FromSkeleton();
  ModelInstance* inst = ModelFromHandle(m);
  inst->visibilityMask = 0x5;
  inst->visibilityMaskHigh = {0x0, 0x10};
  const char16_t* arm[] = {u"/m/arm.mdl"};
  ModelSetGeometry(m, 1, arm, nullptr);
  EXPECT_EQ(inst->visibilityMask, 0xFFFFFFFFu);
  for (u32 word : inst->visibilityMaskHigh) EXPECT_EQ(word, 0xFFFFFFFFu);
}

TEST_F(CompositeTest, ArchiveFilesByTheirIds) {
  HModel m = FromSkeleton();
  StoreBloated(0x321, MdlTestFile(Piece(0, 0x100), Body()));
  const u32 ids[] = {0x321};
  u32 results[1] = {};
  ModelSetGeometryById(m, 1, ids, results);
  EXPECT_EQ(results[0], 0x100u);
  EXPECT_TRUE(ModelIsReady(m));
}

}  // namespace
