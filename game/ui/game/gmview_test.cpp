#include "game/ui/game/gmview.h"

#include <gtest/gtest.h>

TEST(GmViewState, StartsWithoutScreenSize) {
  u32 size[2] = {1, 1};
  GmViewGetScreenSize(size);
  EXPECT_EQ(size[0], 0u);
  EXPECT_EQ(size[1], 0u);
}
