// Icon caches: least-recently-used eviction, reloading, keys of PvP
// variants; the highlight art by state.
#include "game/ui/uiicon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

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

TEST(UiArtHighlight, ArtByState) {
  EXPECT_EQ(UiArtHighlightArt(false, false), 0u);
  EXPECT_EQ(UiArtHighlightArt(false, true), 122679u);
  EXPECT_EQ(UiArtHighlightArt(true, false), 122681u);
  EXPECT_EQ(UiArtHighlightArt(true, true), 122683u);
  const float rect[4] = {0, 0, 10, 10};
  EXPECT_EQ(UiArtAddHighlight(1, rect, 4, false, false, nullptr), 0u);
}

}  // namespace
