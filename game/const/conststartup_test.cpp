#include "game/const/conststartup.h"

#include <cmath>
#include <vector>

#include "tools/testing/qvtest.h"

namespace {

std::vector<u32> Attributes(u32 profession) {
  u32 count = 0;
  const ConstAttribRow* const* rows = ConstAttribGetForProfession(profession, &count);
  std::vector<u32> ids;
  for (u32 i = 0; i < count; ++i) {
    EXPECT_EQ(rows[i]->profession, profession);
    ids.push_back(rows[i]->attribute);
  }
  return ids;
}

TEST(ConstStartup, AttributesOfAProfessionInTheIndexOrder) {
  EXPECT_EQ(Attributes(5), (std::vector<u32>{0, 3, 1, 2}));
  EXPECT_EQ(Attributes(1), (std::vector<u32>{20, 21, 17, 19, 18}));
  EXPECT_EQ(Attributes(11), (std::vector<u32>{27, 26, 28, 45, 46, 47, 48, 49, 50}));
  EXPECT_TRUE(Attributes(0).empty());
  EXPECT_TRUE(Attributes(12).empty());
  u32 total = 0;
  for (u32 profession = 1; profession <= CONST_PROFESSIONS; ++profession)
    total += u32(Attributes(profession).size());
  EXPECT_EQ(total, CONST_ATTRIBUTES) << "every attribute belongs to one profession";
}

TEST(ConstStartup, ItemColourFieldsScaleTheirSteps) {
  struct Case {
    u32 field;
    float scale;
  } cases[] = {{0, 12.0f}, {1, 4.0f}, {2, 4.9338f}, {3, 14.0018f}, {4, 10.0f}};
  for (const Case& c : cases) {
    const ConstItemColorField* field = ConstItemColorGetField(c.field);
    EXPECT_NEAR(field->scale, c.scale, 1e-3) << c.field;
    EXPECT_FLOAT_EQ(field->scale * field->inverseScale, 1.0f);
  }
  EXPECT_FLOAT_EQ(ConstItemColorFieldValue(2, 0), 0.0f);
  EXPECT_NEAR(ConstItemColorFieldValue(2, 31), 6.2831855f, 1e-5) << "31 steps span 0..2 pi";
  EXPECT_EQ(ConstItemColorFieldStep(2, 3.0f), 15u);
  EXPECT_EQ(ConstItemColorFieldStep(2, 100.0f), 31u);
  EXPECT_EQ(ConstItemColorFieldStep(0, -1.0f), 0u);
}

TEST(ConstStartup, InitialTravelRequestIsNoneOfTheKinds) {
  const ConstTravelRequest& request = ConstGetInitialTravelRequest();
  EXPECT_EQ(request.map, 877u);
  EXPECT_EQ(request.word5, -1);
  EXPECT_EQ(request.word7, -3);
  EXPECT_GT(request.kind, 2u);
  EXPECT_EQ(sizeof(ConstTravelRequest), 9 * 4u);
}

}  // namespace
