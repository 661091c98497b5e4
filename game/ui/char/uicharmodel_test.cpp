// What previews share: the counted light set, the composite slot rule (the
// weapon slots, the hiding flags, unknown items) and the stance choice.
#include "game/ui/char/uicharmodel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gr/grlight.h"
#include "engine/model/mdlinst.h"
#include "game/composite/compositetest_util.h"
#include "game/item/cli/itemint.h"
#include "tools/testing/qvtest.h"

namespace {

using namespace CompositeTestData;

class UiCharModelLights : public ModelFixture {
 protected:
  void TearDown() override {
    while (IUiCharModelLightRefCount())
      UiCharModelReleaseLights();
    ModelSetShaderQuality(0);
    ModelFixture::TearDown();
  }
};

TEST_F(UiCharModelLights, TheSetLivesFromTheFirstReferenceToTheLast) {
  EXPECT_EQ(IUiCharModelLightZone(), nullptr);
  UiCharModelAddRefLights();
  const HGrLightZone zone = IUiCharModelLightZone();
  const HGrLight first = IUiCharModelLight(0), second = IUiCharModelLight(1);
  ASSERT_NE(zone, nullptr);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  UiCharModelAddRefLights();
  EXPECT_EQ(IUiCharModelLightZone(), zone) << "the second reference creates nothing";
  EXPECT_EQ(IUiCharModelLight(0), first);
  UiCharModelReleaseLights();
  EXPECT_EQ(IUiCharModelLightZone(), zone) << "the matching release closes nothing";
  EXPECT_NE(IGrLightFromHandle(first), nullptr);
  UiCharModelReleaseLights();
  EXPECT_EQ(IUiCharModelLightZone(), nullptr);
  EXPECT_EQ(IUiCharModelLight(0), nullptr);
  EXPECT_EQ(IUiCharModelLightRefCount(), 0u);
  EXPECT_ASSERT(UiCharModelReleaseLights(), "s_charLightRefCount");
  HGrModel none = nullptr;
  EXPECT_ASSERT(UiCharModelSetLights(1, &none), "s_charLightRefCount");
  UiCharModelAddRefLights();
  EXPECT_ASSERT(UiCharModelSetLights(0, &none), "count && models");
}

TEST_F(UiCharModelLights, HighShaderQualityHalvesTheLights) {
  float colour[2][2][3] = {};  // quality, light, channel
  for (u32 quality : {0u, 1u}) {
    ModelSetShaderQuality(quality);
    UiCharModelAddRefLights();
    for (u32 l = 0; l < 2; ++l) {
      const CGrLight* light = IGrLightFromHandle(IUiCharModelLight(l));
      ASSERT_NE(light, nullptr);
      for (u32 c = 0; c < 3; ++c)
        colour[quality][l][c] = light->m_color[c];
    }
    EXPECT_EQ(IGrLightFromHandle(IUiCharModelLight(0))->m_type, GR_LIGHT_DIRECTIONAL);
    UiCharModelReleaseLights();
  }
  // Light 0: (134, 164, 209) x 0.347; light 1: (255, 205, 125) x 0.323232.
  EXPECT_NEAR(colour[0][0][2], 209 / 255.0f * 0.347f, 1e-4f);
  EXPECT_NEAR(colour[0][1][0], 0.323232f, 1e-4f);
  for (u32 l = 0; l < 2; ++l)
    for (u32 c = 0; c < 3; ++c)
      EXPECT_NEAR(colour[1][l][c], colour[0][l][c] * 0.5f, 1e-5f) << l << " " << c;
}

// The composite world of the composite tests, with the items known to the
// item client, which the composite reads through its data source.
class UiCharModelSlots : public CompositeTest {
 protected:
  void SetUp() override {
    CompositeTest::SetUp();
    CompositeSetItemDataSource([](u32 itemId, CompositeItemData* out) {
      if (!ItemCliValidate(itemId))
        return false;
      const ItemCliData* d = ItemCliGetData(itemId);
      *out = {d->fileId, d->type, d->colorVariant, d->color, d->value, d->flags};
      return true;
    });
  }
  static void Item(u32 item, u32 fileId, u32 type, u32 flags) {
    bool existed = false;
    IItemApplyGeneral(0, item, fileId, type, 0, 0, 0, 0, flags, 0, &existed);
  }
};

TEST_F(UiCharModelSlots, WeaponSlotsHidingFlagsAndUnknownItems) {
  Item(1, LINKED_MODEL, 2, 0);                          // one-handed
  Item(2, LINKED_MODEL, 2, ITEM_FLAG_TWO_HANDED);       // two-handed
  Item(3, LINKED_MODEL, 5, 0);                          // an off-hand item
  Item(4, ARMOUR, 4, ITEM_FLAG_COMPOSITE);
  struct Case {
    const char* name;
    u32 items[UI_CHAR_MODEL_SLOTS];
    u32 slot, flags;
    u32 want[UI_CHAR_MODEL_SLOTS];
  };
  const Case CASES[] = {
      {"one-handed and off hand", {1, 3}, 1, 0, {1, 3}},
      {"a two-handed item empties the off hand", {2, 3}, 0, 0, {2, 0}},
      {"also when the off hand is the slot set", {2, 3}, 1, 0, {2, 0}},
      {"an unknown weapon is no weapon", {999, 3}, 0, 0, {0, 3}},
      {"an armour slot", {0, 0, 0, 4}, 3, 0, {0, 0, 0, 4}},
      {"an unknown armour piece empties the slot", {0, 0, 0, 998}, 3, 0, {}},
      {"flag 0x01 empties slot 4", {0, 0, 0, 0, 4}, 4, 0x01, {}},
      {"flag 0x04 does not touch slot 4", {0, 0, 0, 0, 4}, 4, 0x04, {0, 0, 0, 0, 4}},
      {"flag 0x04 empties slot 7", {0, 0, 0, 0, 0, 0, 0, 4}, 7, 0x04, {}},
      {"flag 0x08 empties slot 8", {0, 0, 0, 0, 0, 0, 0, 0, 4}, 8, 0x08, {}},
  };
  for (const Case& c : CASES) {
    SCOPED_TRACE(c.name);
    HModel model = nullptr;
    float scale = 0;
    HComposite composite =
        Keep(CompositeCreatePlayer(0, 0, Look(1, 0), {0, 0, 0}, &model, &scale));
    ASSERT_NE(model, nullptr);
    // Whatever the slot held before is replaced (or emptied).
    for (u32 s = 0; s < UI_CHAR_MODEL_SLOTS; ++s)
      CompositeSetSlotItem(composite, s, s < 2 ? 1 : 4, 0);
    if (c.slot < 2)
      CompositeSetSlotItem(composite, 1 - c.slot, 0, 0);
    UiCharModelSetComposite(composite, model, c.items, nullptr, c.slot, c.flags);
    for (u32 s = 0; s < UI_CHAR_MODEL_SLOTS; ++s)
      if ((s < 2 && c.slot < 2) || s == c.slot) {
        EXPECT_EQ(CompositeGetSlotItemId(composite, s), c.want[s]) << "slot " << s;
      }
    HandleClose(model);
  }
}

// A model whose skeleton has the given sequence ids (ascending).
class UiCharModelStance : public ModelFixture {};

TEST_F(UiCharModelStance, TheFirstPreferredStanceTheModelHas) {
  bool existed = false;
  IItemApplyGeneral(0, 1, 7001, 2, 0, 0, 0, 0, 0, 0, &existed);  // type 2: "wstuhcr"
  IItemApplyGeneral(0, 2, 7001, 5, 0, 0, 0, 0, 0, 0, &existed);  // type 5: "bswuhcr"
  constexpr u32 S = 0x8985FC36, U = 0x8985FC38, W = 0x8985FC39, OTHER = 0x33E46F23;
  struct Case {
    const char* name;
    std::vector<u32> sequences;
    u32 item, flag;
    u32 wantId;
    u32 wantFlags;
  };
  const Case CASES[] = {
      {"type 2 holds its w", {1, S, U, W}, 1, 0, W, 16},
      {"type 5 lacks its b and takes s", {1, S, U, W}, 2, 1, S, 18},
      {"no item: u", {1, S, U, W}, 0, 0, U, 16},
      {"an unknown item is none", {1, S, U, W}, 77, 0, U, 16},
      {"no letter: the generic idle", {1, OTHER}, 1, 0, OTHER, 16},
      {"nothing known: the first sequence", {1, 5}, 1, 0, 1, 16},
  };
  u32 file = 8100;
  for (const Case& c : CASES) {
    SCOPED_TRACE(c.name);
    MdlSkeletonOut skeleton = MdlTestSkeleton();
    skeleton.sequences.clear();
    for (u32 id : c.sequences) {
      MdlSequenceOut q;
      q.id = id;
      q.end = 100000;
      skeleton.sequences.push_back(q);
    }
    const std::u16string name = StoreBloated(
        ++file, MdlTestFile(MdlTestGeometry({MdlTestTriangles({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}})}),
                            skeleton));
    HModel model = Create(name);
    io.RunAll();
    ASSERT_TRUE(ModelIsReady(model));
    UiCharModelPlayStance(model, c.item, c.flag);
    const ModelInstance* inst = ModelFromHandle(model);
    ASSERT_NE(inst->current.seq, nullptr);
    EXPECT_EQ(inst->current.seq->id, c.wantId);
    EXPECT_EQ(inst->current.flags, c.wantFlags);
  }
  EXPECT_ASSERT(UiCharModelPlayStance(nullptr, 0, 0), "model");
}

}  // namespace
