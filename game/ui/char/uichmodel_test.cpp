// Character previews of the demo characters from the built content archive
// (build/content/Qv.dat): loading and loading again in place, the active
// preview, fades, random phases, links, framing heights, references; and a
// golden picture of the demo character's preview, dressed and lit by the
// preview lights, drawn by the back end on the headless software device
// (testdata/, QV_GPU_WRITE_GOLDEN=1 rewrites it).
#include "game/ui/char/uichmodel.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "base/rtl/exe/exeio_testutil.h"
#include "base/rtl/file.h"
#include "base/rtl/propctx.h"
#include "base/rtl/time.h"
#include "engine/gr/dx9/dxtest_util.h"
#include "engine/gr/grrender.h"
#include "engine/gr/grtrans.h"
#include "engine/model/mdlapi.h"
#include "engine/model/mdlimpostor.h"
#include "engine/model/mdlview.h"
#include "game/char/charcli.h"
#include "game/composite/compositeint.h"
#include "game/composite/data/compositedata.h"
#include "game/const/consttest_util.h"
#include "game/item/cli/itemint.h"
#include "game/const/constqct.h"
#include "game/const/schema/consttables.h"
#include "tools/content/contenttest_util.h"
#include "tools/testing/qvtest.h"

namespace {

constexpr u32 kSide = 64;
constexpr u32 kBackground = 0xFF203040;
// The demo's chest armour of profession 1 (composite id 9), dyed.
constexpr u32 kArmour = 9;
constexpr u32 kDye = 0x2345;

u32 Look(u32 profession, u32 sex, s32 height = 0, u32 face = 0) {
  return CharCliAppearancePack(CHAR_LOOK_PROFESSION, s32(profession)) |
         CharCliAppearancePack(CHAR_LOOK_SEX, s32(sex)) |
         CharCliAppearancePack(CHAR_LOOK_HEIGHT, height) |
         CharCliAppearancePack(CHAR_LOOK_FACE, s32(face));
}

class UiChModelTest : public DxCoreTest {
 protected:
  void SetUp() override {
    if (!SetUpDevice(kSide, kSide))
      return;
    context_ = PropContextCreate(PROP_FLAG_INTERACTIVE);
    PropContextSet(context_);
    TimeUseSimulated();
    TimeSetSimulated(0x01D0000000000000ull, 1000);
    RandomSeed(11, 29);
    for (u32 slot = 0; slot < GR_TRANSFORMS; ++slot)
      GrTransformLoadIdentity(slot);
    archive_ = FileOpenArchive(u"/game/Gr.dat", FILE_OPEN_READ | FILE_OPEN_WRITE, nullptr, nullptr);
    ASSERT_NE(archive_, nullptr);
    FileSetDefaultArchive(archive_);
    ContentLoadBuilt(
        [&](const ContentListedFile& f, std::vector<u8> data) { ContentStoreByName(f, data, io); });
    ASSERT_TRUE(CompositeDataLoad());
    started_ = true;
  }
  void TearDown() override {
    if (context_) {
      for (UiChModel* p : previews_)
        UiChModelRelease(p);
      CompositeShutdown();
      CompositeUpdatePending();
      CompositeSetItemDataSource(nullptr);
      CompositeDataClear();
      ConstTablesReset();
      ModelImpostorsRelease();
      ModelDestroyAll();
      TimeUseReal();
      PropContextSet(nullptr);
      PropContextDestroy(context_);
    }
    DxCoreTest::TearDown();
    io.RunAll();
    if (archive_)
      HandleClose(archive_);
    io.RunAll();
  }
  // A preview held by the test (one reference).
  UiChModel* Preview(u32 appearance) {
    UiChModel* p = UiChModelCreate();
    UiChModelAddRef(p);
    previews_.push_back(p);
    UiChModelLoad(p, appearance);
    return p;
  }
  // Frames until the composites are built and their textures loaded.
  void Settle() {
    for (u32 i = 0; i < 2 * GR_TEXTURE_RETRY_FRAMES; ++i) {
      io.RunAll();
      CompositeUpdatePending();
      GrDeviceEndFrame(device);
    }
  }

  ExeIoTest::CTestIo io;
  PropContext* context_ = nullptr;
  HArchive archive_ = nullptr;
  bool started_ = false;
  std::vector<UiChModel*> previews_;
};

TEST_F(UiChModelTest, LoadingAgainKeepsTheModelWhenTheCompositeTakesTheLook) {
  if (!started_)
    return;
  UiChModel* p = Preview(Look(1, 0));
  ASSERT_NE(p->m_composite, nullptr);
  ASSERT_NE(p->m_model, nullptr);
  const HComposite composite = p->m_composite;
  const HModel model = p->m_model;
  // Another face and height: the same composite takes them in place.
  UiChModelLoad(p, Look(1, 0, 5, 1));
  EXPECT_EQ(p->m_composite, composite);
  EXPECT_EQ(p->m_model, model);
  EXPECT_EQ(p->appearance, Look(1, 0, 5, 1));
  // Another profession needs a new composite and model.
  UiChModelSelect(p);
  UiChModelLoad(p, Look(2, 1));
  EXPECT_NE(p->m_model, nullptr);
  EXPECT_EQ(ICompositeControlled(), ICompositeFromHandle(p->m_composite))
      << "the active preview's new composite is the controlled one";
}

TEST_F(UiChModelTest, TheActivePreviewEndsWithItsLastReference) {
  if (!started_)
    return;
  UiChModel* p = UiChModelCreate();
  UiChModelAddRef(p);
  UiChModelLoad(p, Look(1, 0));
  UiChModelSelect(p);
  EXPECT_EQ(UiChModelGetActive(), p);
  EXPECT_EQ(ICompositeControlled(), ICompositeFromHandle(p->m_composite));
  UiChModelAddRef(p);
  UiChModelRelease(p);
  EXPECT_EQ(UiChModelGetActive(), p) << "a reference is left";
  UiChModelRelease(p);
  EXPECT_EQ(UiChModelGetActive(), nullptr);
  EXPECT_EQ(ICompositeControlled(), nullptr);
}

TEST_F(UiChModelTest, AFadedOutPreviewDrawsNothingButKeepsItsTime) {
  if (!started_)
    return;
  UiChModel* p = Preview(Look(1, 0));
  Settle();
  std::vector<HGrModel> drawn;
  UiChModelUpdate(p, 0.05f, &drawn);
  EXPECT_FALSE(drawn.empty());
  p->targetOpacity = 0;
  struct Step {
    float dt, opacity, time;
    bool drawn;
  };
  // 4 per second toward the target, never past it.
  const Step STEPS[] = {{0.1f, 0.6f, 0.15f, true}, {0.1f, 0.2f, 0.25f, true},
                        {0.1f, 0.0f, 0.35f, false}, {0.5f, 0.0f, 0.85f, false}};
  for (const Step& s : STEPS) {
    drawn.clear();
    UiChModelUpdate(p, s.dt, &drawn);
    EXPECT_NEAR(p->opacity, s.opacity, 1e-5f);
    EXPECT_NEAR(p->time, s.time, 1e-5f);
    EXPECT_EQ(!drawn.empty(), s.drawn) << s.time;
  }
  std::vector<HGrModel> got;
  UiChModelGetModels(p, &got);
  EXPECT_TRUE(got.empty());
  EXPECT_ASSERT(UiChModelGetModels(p, nullptr), "models");
}

TEST_F(UiChModelTest, PreviewsMadeTogetherStartAtDifferentPhases) {
  if (!started_)
    return;
  UiChModel* a = Preview(Look(1, 0));
  UiChModel* b = Preview(Look(1, 1));
  Settle();
  for (UiChModel* p : {a, b}) {
    UiChModelPlaySequence(p, UI_CH_MODEL_SEQUENCE_IDLE, 0);
    EXPECT_GT(p->phaseScale, 0.0f);
    UiChModelRandomizeStart(p);
    UiChModelUpdate(p, 0.0f);
    EXPECT_EQ(p->flags & UI_CH_MODEL_FLAG_RANDOMIZE, 0u);
    EXPECT_LT(p->time, p->phaseScale * 0.5f);
  }
  EXPECT_NE(a->time, b->time);
}

TEST_F(UiChModelTest, SequencesLinksAndAsserts) {
  if (!started_)
    return;
  UiChModel* p = Preview(Look(1, 0));
  Settle();
  // A slot without ids plays the idle slot's animation.
  UiChModelSetSequence(p, 3, 0, nullptr);
  p->time = 5;
  UiChModelPlaySequence(p, 3, 0);
  EXPECT_EQ(p->time, 0.0f);
  EXPECT_EQ(p->sequenceIndex, 0u);
  EXPECT_ASSERT(UiChModelSetSequence(p, UI_CH_MODEL_SEQUENCES, 0, nullptr),
                "sequence < arrsize(m_sequence)");
  // A file not in the archive links nothing and may be tried again.
  UiChModelLink(p, 777777);
  EXPECT_EQ(p->m_linked, nullptr);
  UiChModelLink(p, 777777);
  EXPECT_EQ(p->m_linked, nullptr);
  UiChModel* bare = UiChModelCreate();
  UiChModelAddRef(bare);
  previews_.push_back(bare);
  EXPECT_ASSERT(UiChModelPlaySequence(bare, 1, 0), "m_model");
  EXPECT_ASSERT(UiChModelSetItem(bare, kArmour, kDye, 0), "m_composite");
  EXPECT_ASSERT(UiChModelClearItems(bare), "m_composite");
  EXPECT_EQ(UiChModelGetScale(bare), 1.0f);
}

TEST_F(UiChModelTest, FramingHeightsSpanTheBodyHeights) {
  if (!started_)
    return;
  UiChModel* p = Preview(Look(1, 0));
  float heights[2] = {1, 1}, current = 1;
  UiChModelQueryBounds(p, heights, &current);
  EXPECT_EQ(heights[0], 0.0f) << "nothing drawn yet";
  EXPECT_EQ(current, 0.0f);
  Settle();
  UiChModelUpdate(p, 0.05f);
  UiChModelQueryBounds(p, heights, &current);
  EXPECT_GT(current, 0.0f);
  EXPECT_GT(heights[0], 0.0f);
  EXPECT_LT(heights[0], heights[1]);
  // The real appearance is back on the composite.
  float scale = 0;
  EXPECT_EQ(CompositeApplyAppearance(p->m_composite, p->appearance, &scale), 1u);
  EXPECT_FLOAT_EQ(scale, UiChModelGetScale(p));
}

TEST_F(UiChModelTest, StarterEquipmentPartsAndHighlight) {
  if (!started_)
    return;
  UiChModel* p = Preview(Look(1, 0));
  Settle();
  auto* player = static_cast<CICompositePlayer*>(ICompositeFromHandle(p->m_composite));
  // Starter items of chapter 0, profession 1: chest armour (type 0) and
  // nothing else; the legs put on before are taken off. No dye choices.
  ConstTestLoad("starter", "row\titem\tflags\n6\t9\t1\n");
  UiChModelSetItem(p, 11, kDye, 1);
  Settle();
  auto wornIds = [&] {
    u32 sum = 0;
    for (const CompositeComponent& c : player->m_componentItem)
      sum += c.m_id;
    return sum;
  };
  EXPECT_EQ(wornIds(), 11u);
  UiChModelSetStarterItems(p, 0, kDye);
  Settle();
  EXPECT_EQ(wornIds(), 9u);
  // With dye choices, an offered dye and one that is not both dress it.
  ConstTestLoad("itemcolor", "row\tname\tdye0\tdyeUsed\n0\t3880\t0x2345\t1\n1\t3881\t0x1111\t1\n");
  for (u32 dye : {0x2345u, 0x7777u}) {
    UiChModelSetStarterItems(p, 0, dye);
    Settle();
    EXPECT_EQ(wornIds(), 9u) << dye;
  }

  // Parts go through the slot rule: known items only.
  // The composite reads items through the item client, as in the game.
  CompositeSetItemDataSource([](u32 itemId, CompositeItemData* out) {
    if (!ItemCliValidate(itemId))
      return false;
    const ItemCliData* d = ItemCliGetData(itemId);
    *out = {d->fileId, d->type, d->colorVariant, d->color, d->value, d->flags};
    return true;
  });
  bool existed = false;
  IItemApplyGeneral(0, 5, kArmour, 4, 0, 0, 0, 0, ITEM_FLAG_COMPOSITE, 0, &existed);
  UiChModelSetPart(p, 5, 3);
  EXPECT_EQ(p->partItems[3], 5u);
  EXPECT_EQ(CompositeGetSlotItemId(p->m_composite, 3), 5u);
  UiChModelSetPart(p, 999, 4);
  EXPECT_EQ(p->partItems[4], 999u);
  EXPECT_EQ(CompositeGetSlotItemId(p->m_composite, 4), 0u);

  p->highlight = 1;
  UiChModelUpdateEffect(p);
  EXPECT_NE(ModelGetEffectKey(p->m_model), 0u);
  p->highlight = 0;
  UiChModelUpdateEffect(p);
  EXPECT_EQ(ModelGetEffectKey(p->m_model), 0u);
}

TEST_F(UiChModelTest, TheDemoCharacterPreview) {
  if (!started_)
    return;
  UiChModel* p = Preview(Look(1, 0));
  UiChModelSetPlacement(p, {0, 0, 0}, {0, -1, 0});
  UiChModelSetItem(p, kArmour, kDye, 1);
  Settle();
  UiCharModelAddRefLights();
  std::vector<HGrModel> drawn;
  UiChModelUpdate(p, 0.25f, &drawn);
  ASSERT_FALSE(drawn.empty());
  float heights[2] = {}, h = 0;
  UiChModelQueryBounds(p, heights, &h);
  ASSERT_GT(h, 0.0f);
  // Seen from the front, a little above, framed on the body (up is -z).
  const Coord3f target = {0, 0, -0.42f * h};
  const Coord3f eye = {0.2f * h, -1.6f * h, target.z - 0.25f * h};
  ModelSetView(eye.x, eye.y, eye.z, target.x - eye.x, target.y - eye.y, target.z - eye.z);
  drawn.clear();
  UiChModelUpdate(p, 0.0f, &drawn);
  UiCharModelSetLights(u32(drawn.size()), drawn.data());
  GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
  GrTransformPerspective(GR_TRANSFORM_PROJECTION, 0.6f, 100 * h, GR_PERSPECTIVE_VERTICAL);
  GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
  GrTransformLookAt(GR_TRANSFORM_VIEW, eye, target, {0, 0, -1});
  GrModelSetTransforms(u32(drawn.size()), drawn.data());
  std::vector<u32> pixels(kSide * kSide);
  GrDeviceClear(device, GR_CLEAR_COLOR | GR_CLEAR_DEPTH, kBackground);
  GrDeviceRenderModels(device, u32(drawn.size()), drawn.data(), 0);
  ASSERT_TRUE(GrDeviceReadBackBuffer(device, GR_FORMAT_ARGB_8888, {kSide, kSide}, pixels.data()));
  GrDeviceEndFrame(device);
  UiCharModelReleaseLights();
  u32 covered = 0;
  for (u32 px : pixels)
    covered += (px & 0xFFFFFF) != (kBackground & 0xFFFFFF);
  EXPECT_GT(covered, kSide * kSide / 20) << "the character fills part of the picture";
  DxExpectGolden(pixels, kSide, kSide, "uichmodel_demo");
}

}  // namespace
