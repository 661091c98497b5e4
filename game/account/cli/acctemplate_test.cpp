// Template codes both ways: the codes the rules give for small records,
// refusals of the wrong type, of cut and of invalid codes, trailing text,
// and the secondary profession's normalisation.
#include "game/account/cli/acctemplate.h"

#include <cstring>

#include "tools/testing/qvtest.h"

namespace {

TEST(TemplateCode, SkillRecordBothWays) {
  AccountTemplateDataSkill skill{};
  skill.profPrimary = 1;
  std::u16string code;
  AccountTemplateEncodeSkillCode(skill, &code);
  EXPECT_EQ(code, u"OQAAAAAAAAAAAAAA");
  AccountTemplateDataSkill back{};
  u32 error = 9;
  ASSERT_TRUE(AccountTemplateDecodeSkillCode(code.c_str(), &back, &error));
  EXPECT_EQ(error, ACCOUNT_TEMPLATE_OK);
  EXPECT_EQ(std::memcmp(&back, &skill, sizeof(skill)), 0);
  EXPECT_EQ(AccountTemplateGetCodeType(code.c_str()), ACCOUNT_TEMPLATE_SKILL);
  // Trailing text ends the code; a non-ASCII character does too.
  EXPECT_TRUE(AccountTemplateDecodeSkillCode(u"OQAAAAAAAAAAAAAA] rest", &back, nullptr));
  EXPECT_TRUE(AccountTemplateDecodeSkillCode(u"OQAAAAAAAAAAAAAA\u00C0AA", &back, nullptr));
}

TEST(TemplateCode, EquipRecordsBothWays) {
  AccountTemplateDataEquip equip{};
  std::u16string code;
  AccountTemplateEncodeEquipCode(equip, &code);
  EXPECT_EQ(code, u"PkJA");
  equip.itemCount = 1;
  equip.items[0] = {0, 5, 1, {7, 0, 0}, 2};
  AccountTemplateEncodeEquipCode(equip, &code);
  EXPECT_EQ(code, u"PkZQBSOA");
  AccountTemplateDataEquip back{};
  ASSERT_TRUE(AccountTemplateDecodeEquipCode(code.c_str(), &back, nullptr));
  EXPECT_EQ(std::memcmp(&back, &equip, sizeof(equip)), 0);
  EXPECT_EQ(AccountTemplateGetCodeType(u"PkJA"), ACCOUNT_TEMPLATE_EQUIP);
  // Colour 1 is invalid.
  equip.items[0].colour = 1;
  AccountTemplateEncodeEquipCode(equip, &code);
  u32 error = 9;
  EXPECT_FALSE(AccountTemplateDecodeEquipCode(code.c_str(), &back, &error));
  EXPECT_EQ(error, ACCOUNT_TEMPLATE_INVALID);
}

TEST(TemplateCode, RefusedCodes) {
  AccountTemplateDataSkill skill{};
  AccountTemplateDataEquip equip{};
  u32 error = 9;
  struct Case {
    const char16_t* code;
  } skills[] = {{u"PkJA"}, {u""}, {u"OQAA"}, {u" OQAAAAAAAAAAAAAA"}};
  for (const Case& c : skills) {
    error = 9;
    EXPECT_FALSE(AccountTemplateDecodeSkillCode(c.code, &skill, &error));
    EXPECT_EQ(error, ACCOUNT_TEMPLATE_INVALID);
    EXPECT_EQ(skill.profPrimary, 0u);
  }
  EXPECT_FALSE(AccountTemplateDecodeEquipCode(u"OQAAAAAAAAAAAAAA", &equip, &error));
  EXPECT_FALSE(AccountTemplateDecodeEquipCode(u"Pk", &equip, &error));
  EXPECT_EQ(AccountTemplateGetCodeType(u"!!"), ACCOUNT_TEMPLATE_NONE);
}

TEST(TemplateCode, CodesAPlayerWroteAreFoundByType) {
  struct Case {
    const char16_t* code;
    u32 type;
  };
  const Case cases[] = {
      {u"OQAAAAAAAAAAAAAA", ACCOUNT_TEMPLATE_SKILL},
      {u"PkJA", ACCOUNT_TEMPLATE_EQUIP},
      {u"!!", ACCOUNT_TEMPLATE_NONE},
      {u"", ACCOUNT_TEMPLATE_NONE},
      {nullptr, ACCOUNT_TEMPLATE_NONE},
  };
  for (const Case& c : cases)
    EXPECT_EQ(AccountCliTemplateFindByCode(c.code), c.type) << (c.code ? "code" : "null");
}

TEST(TemplateCode, UnusedSecondaryIsNormalisedAway) {
  AccountTemplateDataSkill skill{};
  skill.profPrimary = 1;
  skill.profSecondary = 2;
  std::u16string code;
  AccountTemplateEncodeSkillCode(skill, &code);
  AccountTemplateDataSkill back{};
  ASSERT_TRUE(AccountTemplateDecodeSkillCode(code.c_str(), &back, nullptr));
  EXPECT_FALSE(AccountCliTemplateUsesSecondary(back));
  AccountCliTemplateNormalizeSkill(&back);
  EXPECT_EQ(back.profSecondary, 0u);
}

}  // namespace
