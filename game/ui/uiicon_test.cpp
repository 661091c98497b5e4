// Icon caches: least-recently-used eviction, reloading, keys of PvP
// variants; the highlight art by state.
#include "game/ui/uiicon.h"

#include "game/ui/game/controls/gmctlskimage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/controls/ctlbtn.h"
#include "game/const/const.h"
#include "game/const/consttest_util.h"
#include "game/const/schema/consttables.h"
#include "engine/controls/ctltest_util.h"
#include "tools/testing/qvlog.h"
#include "tools/testing/qvtest.h"

namespace {

std::vector<u32>& Loads() {
  static std::vector<u32> s_loads;
  return s_loads;
}

HGrTexture CountingLoader(u32 key) {
  Loads().push_back(key);
  return nullptr;
}

TEST(UiIconCache, TheFiftyFifthItemEvictsTheLeastRecentlyUsed) {
  Loads().clear();
  UiIconCache items(&CountingLoader, UI_ICON_ITEM_MAX);
  for (u32 id = 1; id <= 54; ++id)
    items.Get(id);
  EXPECT_EQ(items.Count(), 54u);
  items.Get(1);  // used again: now the most recent
  items.Get(55);
  EXPECT_EQ(items.Count(), 54u);
  EXPECT_TRUE(items.Contains(1));
  EXPECT_FALSE(items.Contains(2));  // the least recently used went
  EXPECT_EQ(Loads().size(), 55u);
  items.Get(2);  // loaded anew
  EXPECT_EQ(Loads().size(), 56u);
  EXPECT_EQ(Loads().back(), 2u);
  EXPECT_FALSE(items.Contains(3));
}

TEST(UiIconCache, AFrequentIconSurvivesAStreamOfOthers) {
  Loads().clear();
  UiIconCache items(&CountingLoader, 4);
  for (u32 id = 100; id < 120; ++id) {
    items.Get(7);
    items.Get(id);
  }
  EXPECT_TRUE(items.Contains(7));
  EXPECT_EQ(std::count(Loads().begin(), Loads().end(), 7u), 1);
}

TEST(UiIconCache, PvpVariantsAreTwoEntriesAndDropForgetsOne) {
  Loads().clear();
  UiIconCache pvp(&CountingLoader, UI_ICON_ITEM_MAX);
  const u32 index = 12;
  pvp.Get(index * UI_ICON_PVP_VARIANTS + 0);
  pvp.Get(index * UI_ICON_PVP_VARIANTS + 1);
  pvp.Get(index * UI_ICON_PVP_VARIANTS + 0);
  EXPECT_EQ(pvp.Count(), 2u);
  EXPECT_EQ(Loads().size(), 2u);
  EXPECT_TRUE(pvp.Drop(index * UI_ICON_PVP_VARIANTS + 1));
  EXPECT_FALSE(pvp.Drop(index * UI_ICON_PVP_VARIANTS + 1));
  EXPECT_EQ(pvp.Count(), 1u);
  EXPECT_ASSERT(pvp.Get(0), "id");
}

// The getters' own caches: a PvP item's variants are entries of their own
// and keys that could name another item's variant are refused.
TEST(UiIconGetters, PvpVariantsAndUnlocksKeepTheirOwnEntries) {
  UiIconShutdown();
  auto take = [](HGrTexture texture) {
    if (texture)
      HandleClose(texture);
  };
  take(UiIconGetPvpItemImage(12, 0));
  take(UiIconGetPvpItemImage(12, 1));
  take(UiIconGetPvpItemImage(12, 0));
  take(UiIconGetPvpItemImage(13, 0));
  EXPECT_EQ(UiIconCountPvpItems(), 3u);
  {
    QvLogCapture log;
    // Variant 340 of item 12 would be variant 0 of item 13.
    EXPECT_EQ(UiIconGetPvpItemImage(12, UI_ICON_PVP_VARIANTS), nullptr);
    EXPECT_EQ(UiIconGetPvpItemImage(ITEM_PVP_ITEM_COUNT, 0), nullptr);
    EXPECT_EQ(log.Take().size(), 2u);
  }
  EXPECT_EQ(UiIconCountPvpItems(), 3u);
  EXPECT_ASSERT(UiIconGetPvpItemImage(0, 1), "pvpIndex");
  take(UiIconGetUnlockImage(5));
  take(UiIconGetUnlockImage(5));
  EXPECT_EQ(UiIconCountUnlocks(), 1u);
  EXPECT_ASSERT(UiIconGetUnlockImage(0), "unlockIndex");
  // The unlock and PvP caches are apart from the item cache.
  EXPECT_EQ(UiIconCountItems(), 0u);
  UiIconShutdown();
  EXPECT_EQ(UiIconCountPvpItems(), 0u);
  EXPECT_EQ(UiIconCountUnlocks(), 0u);
}

// Trimming keeps the most recently used entries, whatever order they were
// loaded in.
TEST(UiIconCache, TrimKeepsTheMostRecentlyUsed) {
  Loads().clear();
  UiIconCache icons(&CountingLoader, 8);
  for (u32 key : {1u, 2u, 3u, 4u, 1u})
    icons.Get(key);
  icons.Trim(2);
  EXPECT_EQ(icons.Count(), 2u);
  EXPECT_TRUE(icons.Contains(1));
  EXPECT_TRUE(icons.Contains(4));
  EXPECT_FALSE(icons.Contains(2));
  icons.Trim(5);  // fewer than kept: nothing goes
  EXPECT_EQ(icons.Count(), 2u);
}

// A skill's icon comes from the skill image's shared icon cache while it
// exists: two skills with one icon file share one record, and the icon is
// loaded for its caller alone without the cache.
class UiIconSkillTest : public ctltest::CtlTextFixture {
 protected:
  void TearDown() override {
    UiIconShutdown();
    ConstTablesReset();
    ctltest::CtlTextFixture::TearDown();
  }
};

TEST_F(UiIconSkillTest, SkillsShowTheIconsOfTheSharedCache) {
  ConstTestLoad("skill", "row\tid\ticon\n1\t1\t700\n2\t2\t700\n3\t3\t701\n");
  auto take = [](HGrTexture texture) {
    if (texture)
      HandleClose(texture);
  };
  take(UiIconGetSkillImage(1));
  EXPECT_EQ(UiIconCountSkills(), 0u) << "no cache: loaded for the caller alone";
  SkillImageIconCacheAddRef();
  const u32 icons[3] = {700, 0, 700};
  SkillImagePreloadIcons(3, icons);
  EXPECT_EQ(UiIconCountSkills(), 1u) << "a zero id skipped, a repeated one loaded once";
  take(UiIconGetSkillImage(1));
  take(UiIconGetSkillImage(2));
  EXPECT_EQ(UiIconCountSkills(), 1u) << "both skills show the icon loaded before";
  take(UiIconGetSkillImage(3));
  EXPECT_EQ(UiIconCountSkills(), 2u);
  EXPECT_EQ(GmCtlTextureCacheGetReferences(SkillImageIconCacheGet(), 700), 0)
      << "the icon getter holds no reference of its own";
  SkillImageIconCacheRelease();
}

// The small button: 32 x 16 whatever its label, no borders, and its cell
// by state.
class UiArtSmallButtonTest : public ctltest::CtlTextFixture {};

TEST_F(UiArtSmallButtonTest, MeasuresThirtyTwoBySixteenWithoutBorders) {
  const std::u16string label = TextEncode(1);
  const u32 button =
      FrameCreate(parent, 0, 1, &CtlBtnProc, const_cast<char16_t*>(label.c_str()), nullptr);
  FrameAddClass(button, &UiArtSmallButtonProc, 0);
  Finish();
  float avail[2] = {400, 300}, dims[2];
  FrameMeasure(dims, button, avail);
  EXPECT_EQ(dims[0], 32.0f);
  EXPECT_EQ(dims[1], 16.0f);
  Place(button, 0, 0, 32, 16);
  FrameLayoutPass();
  float client[4], outer[4];
  FrameGetClientRect(client, button);
  FrameGetRect(outer, button);
  EXPECT_EQ(client[2] - client[0], outer[2] - outer[0]);
  EXPECT_EQ(client[3] - client[1], outer[3] - outer[1]);
}

TEST(UiArtHighlight, ArtByState) {
  EXPECT_EQ(UiArtHighlightArt(false, false), 0u);
  EXPECT_EQ(UiArtHighlightArt(false, true), 122679u);
  EXPECT_EQ(UiArtHighlightArt(true, false), 122681u);
  EXPECT_EQ(UiArtHighlightArt(true, true), 122683u);
  const float rect[4] = {0, 0, 10, 10};
  EXPECT_EQ(UiArtAddHighlight(1, rect, 4, false, false, nullptr), 0u);
}

}  // namespace
