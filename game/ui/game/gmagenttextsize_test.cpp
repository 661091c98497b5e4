// The agent-text models' size query.
#include "game/ui/game/gmagenttextsize.h"

#include <gtest/gtest.h>

#include "tools/testing/qvtest.h"

namespace {

TEST(GmAgentTextSize, TheBaseSizeScaled) {
  struct Case {
    float width, height, scale, outWidth, outHeight;
  };
  const Case cases[] = {{120, 16, 0, 0, 0},  // a scale of 0: nothing
                        {120, 16, 1, 120, 16},  // 1: the base size
                        {120, 16, 0.5f, 60, 8},
                        {3, 5, 2, 6, 10}};
  for (const Case& c : cases) {
    const GmAgentTextModelSize model = {c.width, c.height, c.scale};
    float size[2] = {-1, -1};
    GmAgentTextSizeQuery query = {size};
    EXPECT_FLOAT_EQ(GmAgentTextModelGetSize(&model, &query), c.outHeight) << c.scale;
    EXPECT_FLOAT_EQ(size[0], c.outWidth) << c.scale;
    EXPECT_FLOAT_EQ(size[1], c.outHeight) << c.scale;
  }
  GmAgentTextSizeQuery none = {nullptr};
  const GmAgentTextModelSize model = {1, 1, 1};
  EXPECT_ASSERT(GmAgentTextModelGetSize(&model, &none), "model && out.size");
}

}  // namespace
