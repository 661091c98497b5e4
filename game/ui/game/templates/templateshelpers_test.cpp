// The template rules over the real character, item and mission clients and
// a scripted game server: the checks and their reasons, the refusal texts,
// what applying sends, the captured build and the skill counterparts.
#include <gtest/gtest.h>

#include "game/ui/game/templates/templatestest_util.h"
#include "net/gamemsg/itemmsg.h"

namespace templateshelpers_test {

using namespace templatestest;

constexpr u32 OBSERVER = 1u << 4;

AccountTemplateDataEquip Equip(std::vector<AccountTemplateEquipItem> items) {
  AccountTemplateDataEquip e{};
  e.itemCount = u32(items.size());
  for (size_t i = 0; i < items.size(); ++i)
    e.items[i] = items[i];
  return e;
}

class TemplatesHelpersTest : public TemplatesTest {};

TEST_F(TemplatesHelpersTest, SkillChecksAndTheirReasons) {
  const struct Case {
    const char* what;
    u32 mapKind, observer, primary, secondary;
    std::vector<u32> skills;
    bool ok;
    u32 reasons;
  } cases[] = {
      {"matching build in an outpost", MISSION_MAP_OUTPOST, 0, 1, 0, {}, true, 0},
      {"an observer first", MISSION_MAP_GAME, 1, 3, 0, {}, false, 0x01},
      {"other primary in an explorable area", MISSION_MAP_GAME, 0, 3, 0, {}, false, 0x11},
      {"unused secondary not refused", MISSION_MAP_OUTPOST, 0, 1, 5, {411}, true, 0},
      {"used secondary available", MISSION_MAP_OUTPOST, 0, 1, 2, {502}, true, 0},
      {"used secondary not available", MISSION_MAP_OUTPOST, 0, 1, 5, {503}, false, 0x02},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    IMissionGetState()->mapKind = c.mapKind;
    IMissionGetState()->playerFlags = c.observer ? OBSERVER : 0;
    AccountTemplateDataSkill s = Skill(c.primary, c.secondary);
    for (size_t i = 0; i < c.skills.size(); ++i)
      s.skill[i] = c.skills[i];
    u32 reasons = 0xFF;
    EXPECT_EQ(TemplatesSkillsCanApply(PLAYER, s, &reasons), c.ok);
    EXPECT_EQ(reasons, c.reasons);
  }
}

TEST_F(TemplatesHelpersTest, RefusalTexts) {
  IMissionGetState()->mapKind = MISSION_MAP_GAME;
  const AccountTemplateDataSkill s = Skill(3);
  u32 reasons = 0;
  ASSERT_FALSE(TemplatesSkillsCanApply(PLAYER, s, &reasons));
  const std::u16string text = TemplatesGetCanApplyError(PLAYER, reasons, 3, 0);
  const std::u16string mismatch = TextEncode(47356);
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.substr(0, mismatch.size() - 1), mismatch.substr(0, mismatch.size() - 1))
      << "the profession mismatch wins over 0x01";
  EXPECT_TRUE(TemplatesGetCanApplyError(PLAYER, 0x01, 1, 0).empty()) << "0x01 alone: no text";
  const std::u16string second = TemplatesGetCanApplyError(PLAYER, 0x02, 1, 5);
  const std::u16string missing = TextEncode(47352);
  EXPECT_EQ(second.substr(0, missing.size() - 1), missing.substr(0, missing.size() - 1));
  EXPECT_EQ(TemplatesGetTypeText(0, 0), std::u16string(TextEncode(54246)));
  EXPECT_EQ(TemplatesGetTypeText(0, 1), std::u16string(TextEncode(54245)));
}

TEST_F(TemplatesHelpersTest, ApplyingSendsSecondaryOnlyWhenUsed) {
  AccountTemplateDataSkill s = Skill(1, 5);  // 5 used by nothing
  s.attribCount = 1;
  s.attrib[0] = AttribOf(1);
  s.attribValue[0] = 12;
  s.skill[0] = 411;
  TemplatesSkillsApply(PLAYER, s);
  EXPECT_EQ(SentIdsOnly(), (std::vector<u32>{CHARMSG_SEND_ATTRIB_SET_ALL, CHARMSG_SEND_SKILLBAR_LOAD}));
  s.skill[1] = 502;
  s.profSecondary = 2;
  TemplatesSkillsApply(PLAYER, s);
  EXPECT_EQ(SentIdsOnly(), (std::vector<u32>{CHARMSG_SEND_SECONDARY_PROF, CHARMSG_SEND_ATTRIB_SET_ALL,
                                             CHARMSG_SEND_SKILLBAR_LOAD}));
}

TEST_F(TemplatesHelpersTest, EquipmentChecks) {
  const AccountTemplateEquipItem armour5{2, 5, 0, {}, 0}, armour6{3, 6, 0, {}, 0},
      neutral{4, 7, 0, {}, 0}, weapon6{0, 6, 0, {}, 0}, upgrades{5, 0, 2, {8, 7, 0}, 0};
  u32 reasons = 0xFF, profession = 0xFF;
  // The own character not PvP-only: false, no reason, profession untouched.
  EXPECT_FALSE(TemplatesEquipmentCanApply(PLAYER, Equip({armour5}), &reasons, &profession));
  EXPECT_EQ(reasons, 0u);
  EXPECT_EQ(profession, 0xFFu);
  EXPECT_TRUE(TemplatesGetCanApplyError(PLAYER, reasons, 1, 0).empty());
  PvpCharacter();
  const struct Case {
    const char* what;
    std::vector<AccountTemplateEquipItem> items;
    bool ok;
    u32 reasons, profession;
  } cases[] = {
      {"armour of the own profession", {armour5}, true, 0, 1},
      {"armour of another", {armour5, armour6}, false, 0x10, 2},
      {"weapons only", {weapon6}, true, 0, 11},
      {"a neutral item sets nothing", {neutral}, true, 0, 11},
      {"upgrades last to first", {upgrades}, false, 0x10, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reasons = profession = 0xFF;
    EXPECT_EQ(TemplatesEquipmentCanApply(PLAYER, Equip(c.items), &reasons, &profession), c.ok);
    EXPECT_EQ(reasons, c.reasons);
    EXPECT_EQ(profession, c.profession);
  }
  IMissionGetState()->playerFlags = OBSERVER;
  EXPECT_FALSE(TemplatesEquipmentCanApply(PLAYER, Equip({armour5}), &reasons, nullptr));
  EXPECT_EQ(reasons, 0x01u);
}

TEST_F(TemplatesHelpersTest, EquipmentApplyLeavesOrdinaryItemsAlone) {
  PvpCharacter();
  Item(60, 1, EQUIPMENT, 2);                                           // ordinary, slot 2
  Item(61, 1, EQUIPMENT, 3, PLAYER, ITEM_TYPE_PLAIN, 0x10000000);      // PvP, slot 3
  Sent();
  const AccountTemplateDataEquip e =
      Equip({{2, 5, 0, {}, 0}, {3, 5, 1, {8, 0, 0}, 4}, {4, 0, 1, {8, 0, 0}, 0}});
  TemplatesEquipmentApply(PLAYER, e);
  const auto sent = SentWords();
  ASSERT_EQ(sent.size(), 1u) << "slot 2 holds an ordinary item, slot 4 has no item to upgrade";
  ItemMsgSendCreatePvpItem m{};
  std::memcpy(&m, sent[0].data(), std::min(sizeof(m), sent[0].size() * 4));
  EXPECT_EQ(m.id, u32(ITEMMSG_SEND_CREATE_PVP_ITEM));
  EXPECT_EQ(m.equipSlot, 3u);
  EXPECT_EQ(m.upgradeCount, 1u);
  EXPECT_EQ(m.color, 4u);
}

TEST_F(TemplatesHelpersTest, CapturedBuildStoresCounterparts) {
  const u32 a = AttribOf(1), b = AttribOf(1, 1), c = AttribOf(1, 2);
  Attributes(PLAYER, {{a, 12}, {b, 0}, {c, 4}});
  SkillBar(PLAYER, {3068, 500, 411, 0, 0, 0, 0, 0});
  AccountTemplateDataSkill s{};
  TemplatesSkillsFromAgent(PLAYER, &s);
  EXPECT_EQ(s.profPrimary, 1u);
  EXPECT_EQ(s.profSecondary, 0u) << "no skill or attribute of profession 2";
  ASSERT_EQ(s.attribCount, 2u) << "attributes at 0 are left out";
  EXPECT_EQ(s.attrib[0], a);
  EXPECT_EQ(s.attribValue[1], 4u);
  EXPECT_EQ(s.skill[0], 411u);
  EXPECT_EQ(s.skill[1], 501u);
  EXPECT_EQ(s.skill[2], 411u);
}

TEST_F(TemplatesHelpersTest, SkillsShownMapBackOnlyOnPvpMaps) {
  EXPECT_EQ(TemplatesSkillToShown(501), 501u) << "an outpost shows what is stored";
  InMap(4, MISSION_MAP_OUTPOST);
  EXPECT_EQ(TemplatesSkillToShown(501), 500u) << "type 4: the counterpart";
  EXPECT_EQ(TemplatesSkillToShown(411), 411u) << "not a sealed-deck mission";
  EXPECT_EQ(TemplatesSkillToShown(0), 0u);
  EXPECT_EQ(TemplatesSkillToStored(3068), 411u);
  EXPECT_EQ(TemplatesSkillToStored(5000), 5000u) << "past the table: as it is";
}

TEST(TemplatesEquipFromPvp, SlotsSevenAndEightLeftOut) {
  const u32 entries[7][7] = {{7, 1, 0, 0, 0, 0, 0}, {2, 5, 1, 7, 0, 0, 3}, {8, 1, 0, 0, 0, 0, 0}};
  const AccountTemplateDataEquip e = TemplatesEquipFromPvp(entries, 3);
  ASSERT_EQ(e.itemCount, 1u);
  EXPECT_EQ(e.items[0].equipSlot, 2u);
  EXPECT_EQ(e.items[0].unlockId[0], 7u);
  EXPECT_EQ(e.items[0].colour, 3u);
  EXPECT_EQ(TemplatesEquipFromPvp(entries, 99).itemCount, 5u) << "a count past seven reads seven";
}

}  // namespace templateshelpers_test
