#include "game/agentview/avcharequip.h"

#include <string>
#include <vector>

#include "engine/model/mdltest_fixture.h"
#include "game/agentview/av.h"
#include "game/agentview/avtrigger.h"
#include "game/composite/composite.h"
#include "game/item/cli/itemcli.h"
#include "game/item/cli/itemint.h"
#include "net/gamemsg/itemmsg.h"
#include "tools/testing/qvtest.h"

using namespace IAgentView;

namespace {

TEST(CharEquipTables, WeaponKindsOfTheHands) {
  struct Case {
    u32 mainType, offType, code, damageSound;
    u32 weaponKind, soundKind;
  };
  const Case cases[] = {
      {5, 24, 0, 0, 1, 1},                   // a shield turns an axe into kind 1, sound stays
      {5, ITEM_TYPE_NONE, 0, 0, 4, 1},
      {22, 24, 0, 9, 7, 9},                  // bows keep their kind; their sound by damage
      {36, 24, 0, 0, 11, 6},
      {26, ITEM_TYPE_NONE, 0, 3, 8, 3},
      {6, ITEM_TYPE_NONE, 7, 0, 3, 0},       // a staff with a code word
      {6, ITEM_TYPE_NONE, 0, 0, 6, 0},
      {2, 0, 0, 0, 2, 2},   {15, 0, 0, 0, 3, 3},  {27, 0, 0, 0, 2, 7}, {28, 0, 0, 0, 5, 0},
      {42, 0, 0, 0, 5, 0},  {32, 0, 0, 0, 9, 4},  {35, 0, 0, 0, 10, 5},
      {ITEM_TYPE_NONE, ITEM_TYPE_NONE, 0, 0, 0, 0},
      {99, 24, 0, 0, 1, 0},  // an unknown type is unarmed, but a shield still counts
  };
  for (const Case& c : cases) {
    const WeaponKinds k = CharWeaponKinds(c.mainType, c.offType, c.code, c.damageSound);
    EXPECT_EQ(k.weaponKind, c.weaponKind) << c.mainType << "/" << c.offType;
    EXPECT_EQ(k.soundKind, c.soundKind) << c.mainType << "/" << c.offType;
  }
}

TEST(CharEquipTables, WeaponForms) {
  struct Case {
    const char* what;
    u32 status, mainType;
    bool shown;
    u32 mainModel, off0, kind0, off1, kind1;
    s32 weaponKind;
  };
  const Case cases[] = {
      {"form 1", 0x10000, 5, true, 369360, 0, 0, 0, 0, 11},
      {"form 2", 0x20000, 5, true, 369359, 369356, 10, 0, 0, 1},
      {"form 3 needs a sword", 0x30000, 5, false, 0, 0, 0, 0, 0, -1},
      {"form 3 with a sword", 0x30000, 2, true, 14392, 0, 0, 0, 0, 1},
      {"form 3 with type 27", 0x30000, 27, true, 14392, 0, 0, 0, 0, 1},
      {"form 4", 0x40000, 5, true, 14392, 158394, 8, 0, 0, 9},
      {"form 5", 0x50000, ITEM_TYPE_NONE, true, 14392, 0, 0, 0, 0, 2},
      {"another form", 0x90000, 5, true, 0, 0, 0, 0, 0, -1},
      {"variant 1", 0x1000000, 5, true, 0, 0, 0, 175885, 8, -1},
      {"variant 2 with a sword", 0x2000000, 2, true, 0, 0, 0, 230701, 8, 9},
      {"variant 2 otherwise", 0x2000000, 5, true, 0, 0, 0, 0, 0, -1},
  };
  for (const Case& c : cases) {
    const WeaponFormPlan p = CharWeaponForm(c.status, c.mainType);
    EXPECT_EQ(p.shown, c.shown) << c.what;
    EXPECT_EQ(p.mainModel, c.mainModel) << c.what;
    EXPECT_EQ(p.offModels[0], c.off0) << c.what;
    EXPECT_EQ(p.offKinds[0], c.kind0) << c.what;
    EXPECT_EQ(p.offModels[1], c.off1) << c.what;
    EXPECT_EQ(p.offKinds[1], c.kind1) << c.what;
    EXPECT_EQ(p.weaponKind, c.weaponKind) << c.what;
  }
}

TEST(CharEquipTables, HandModelsPointsMaterialsAndMarkers) {
  EXPECT_EQ(CharHandModel(32).file, 164529u);
  EXPECT_EQ(CharHandModel(32).kind, 7u);
  EXPECT_EQ(CharHandModel(5).kind, 8u);
  EXPECT_EQ(CharHandModel(3).file, 0u) << "no hand model for type 3";
  EXPECT_EQ(CharHandModel(ITEM_TYPE_STAFF).file, 0u);

  struct Point {
    u32 kind, index, fileKind, point;
  };
  const Point points[] = {
      {0, 0, 0, 0x5F19EA9B}, {1, 0, 0, 0x8EBF},       {1, 0, 0x1234, 0x1234}, {2, 0, 0, 0x9A20},
      {3, 0, 7, 0x8EBF},     {5, 0, 0, 0x0932B878},   {5, 1, 0, 0x5F19EA9B},  {6, 0, 9, 9},
      {7, 1, 0, 0x5F19EA9B}, {8, 0, 0, 0x0932B878},   {9, 0, 0, 0x5F19EA9B},  {10, 0, 0, 0x2AE38F},
  };
  for (const Point& p : points)
    EXPECT_EQ(CharLinkPoint(p.kind, p.index, p.fileKind), p.point) << p.kind << " " << p.index;
  EXPECT_EQ(CharLinkModelCount(4), 2u);
  EXPECT_EQ(CharLinkModelCount(7), 2u);
  EXPECT_EQ(CharLinkModelCount(9), 1u);

  EXPECT_EQ(CharMaterialFlags(0), 0x8u) << "no mapped bit";
  EXPECT_EQ(CharMaterialFlags(0x2), 0x8u);
  EXPECT_EQ(CharMaterialFlags(0x1 | 0x8 | 0x4000), 0x1u | 0x40u | 0x200u);
  EXPECT_EQ(CharMaterialFlags(0x10 | 0x80 | 0x400 | 0x800 | 0x100 | 0x2000),
            0x20u | 0x80u | 0x4u | 0x2u | 0x100u | 0x10u);

  const u32 files[4] = {11, 22, 33, 44};
  EXPECT_EQ(CharOverheadMarkerFile(files, 0), 11u);
  EXPECT_EQ(CharOverheadMarkerFile(files, 0x40), 33u);
  EXPECT_EQ(CharOverheadMarkerFile(files, 0x80), 44u);
  EXPECT_EQ(CharOverheadMarkerFile(files, 0xC0), 33u);
  EXPECT_EQ(CharOverheadMarkerFile(nullptr, 0), 0u);
}

// A body made from a model file with the hands' key points, its monster
// composite, the item client holding the tests' items, and small model
// files under every number the hands link.
class CharEquipTest : public ModelFixture {
 protected:
  static constexpr u32 BODY = 7300, AURA = 7301, FADING_AURA = 7302;

  void SetUp() override {
    ModelFixture::SetUp();
    MdlSkeletonOut s = MdlTestSkeleton();
    s.keyPointCount = 3;
    s.keyPointKeys = {0x0932B878, 0x5F19EA9B, LINK_KEY_DEFAULT};
    StoreFile(BODY, MdlTestFile(MdlTestGeometry({MdlTestTriangle()}), s));
    for (u32 file : {153621u, 153624u, 14392u, 369359u, 369356u, 175885u, 158394u, u32(AURA)})
      StoreFile(file, MdlTestFile(MdlTestGeometry({MdlTestTriangle()}), MdlTestSkeleton()));
    MdlGeometryOut fading = MdlTestGeometry({MdlTestTriangle()});
    MdlGeometryOut::Lightning l;
    l.lifetime[0] = l.lifetime[1] = 0.5f;
    l.bolts.resize(1);
    l.simpleBolts.resize(1);
    fading.lightnings = {l};
    StoreFile(FADING_AURA, MdlTestFile(fading, MdlTestSkeleton()));
    CompositeSetItemDataSource(&ItemData);
    HModel model = nullptr;
    m_composite = CompositeCreateMonster(BODY, 0, {0, 0, 0}, &model, nullptr);
    ASSERT_NE(model, nullptr);
    HandleClose(model);
    m_body.agent = 5;
    m_body.composite = m_composite;
    m_body.model = CompositeGetModel(m_composite);
  }
  void TearDown() override {
    m_links.RemoveAll(m_body, true, LINK_KINDS);
    if (m_body.model)
      HandleClose(m_body.model);
    if (m_composite)
      HandleClose(m_composite);
    CompositeUpdatePending();
    IAvTriggerShutdown();
    IAvLinkPoolShutdown();
    CompositeSetItemDataSource(nullptr);
    ModelFixture::TearDown();
  }
  // Composites read worn items from the item client, as in the program.
  static bool ItemData(u32 item, CompositeItemData* out) {
    if (!ItemCliValidate(item))
      return false;
    const ItemCliData& d = *ItemCliGetData(item);
    *out = {d.fileId, d.type, d.colorVariant, d.color, d.value, d.flags};
    return true;
  }
  void StoreFile(u32 id, const std::vector<u8>& bytes) {
    StoreBloated(id, bytes);
    Store(id, {1});
  }
  // An item of the item client, through its receive path.
  static void Item(u32 item, u32 type) {
    const ItemMsgGeneral m{ITEMMSG_GENERAL_NEW, item, 9000 + item, type, 0, 0, 0, 0, 0, 0};
    IItemMsgDispatch(&m, nullptr);
    ASSERT_TRUE(ItemCliValidate(item));
    // With its details (no code words), as the items of a character are.
    ItemMsgDetails d{};
    d.id = ITEMMSG_DETAILS;
    d.item = item;
    d.quantity = 1;
    IItemMsgDispatch(&d, nullptr);
  }
  u32 Slot(u32 slot) { return CompositeGetSlotItemId(m_composite, slot); }

  HComposite m_composite = nullptr;
  CharBody m_body;
  CLinkObjects m_links;
  CCharEquip m_equip;
};

TEST_F(CharEquipTest, HandItemsGiveTheWeaponKind) {
  Item(1, 5);
  Item(2, 24);
  bool changed = false;
  EXPECT_TRUE(m_equip.EquipItem(m_body, m_links, 0, 1, &changed));
  EXPECT_TRUE(changed);
  EXPECT_EQ(m_equip.m_weaponKind, 4u);
  EXPECT_TRUE(m_equip.EquipItem(m_body, m_links, 1, 2, &changed));
  EXPECT_EQ(m_equip.m_weaponKind, 1u);
  EXPECT_EQ(m_equip.m_soundKind, 1u);
  EXPECT_EQ(m_equip.m_offType, 24u);
  EXPECT_EQ(Slot(0), 1u);
  EXPECT_EQ(Slot(1), 2u);
  // Taking the shield off gives the axe its kind back; the slot empties.
  EXPECT_TRUE(m_equip.Unequip(m_body, m_links, 1));
  EXPECT_EQ(m_equip.m_weaponKind, 4u);
  EXPECT_EQ(m_equip.m_offType, ITEM_TYPE_NONE);
  EXPECT_EQ(Slot(1), 0u);
  EXPECT_FALSE(m_equip.Unequip(m_body, m_links, 1)) << "an empty hand stays empty";
}

TEST_F(CharEquipTest, AnUnreportedItemIsLoggedAndChangesNothing) {
  Item(1, 5);
  m_equip.EquipItem(m_body, m_links, 0, 1, nullptr);
  log.Take();
  EXPECT_FALSE(m_equip.EquipItem(m_body, m_links, 0, 77, nullptr));
  bool logged = false;
  for (const std::string& line : log.Take())
    logged |= line.find("(AgentId=5) equipped unreported item #77") != std::string::npos;
  EXPECT_TRUE(logged);
  EXPECT_EQ(m_equip.m_mainItem, 1u);
  EXPECT_EQ(Slot(0), 1u);
}

TEST_F(CharEquipTest, FormThreeOnAnAxeRemovesOnlyTheFormAndHandModels) {
  Item(1, 5);
  Item(2, 24);
  m_equip.EquipItem(m_body, m_links, 0, 1, nullptr);
  m_equip.EquipItem(m_body, m_links, 1, 2, nullptr);
  // The hand model of an axe (kind 8) replaces slot 0.
  m_body.status = CHAR_STATUS_HAND_MODEL;
  m_equip.ShowHandModel(m_body, m_links);
  EXPECT_EQ(m_links.Count(8, 0), 1u);
  EXPECT_EQ(Slot(0), 0u);
  m_links.Add(m_body, 1, 3, AURA, 1.0f, LINK_UNLOADED);  // an aura stays
  m_body.status = 0x30000;
  EXPECT_FALSE(m_equip.ShowWeaponForm(m_body, m_links));
  EXPECT_EQ(m_links.Count(8, 0), 0u);
  EXPECT_EQ(m_links.Count(1, 3), 1u);
  EXPECT_EQ(m_links.Count(), 1u);
  EXPECT_EQ(Slot(0), 0u) << "slots as they were";
  EXPECT_EQ(Slot(1), 2u);
  EXPECT_EQ(m_equip.m_weaponKind, 1u);
}

TEST_F(CharEquipTest, FormsReplaceTheHandsAndLeaveThemAgain) {
  Item(1, 2);  // a sword
  Item(2, 24);
  m_equip.EquipItem(m_body, m_links, 0, 1, nullptr);
  m_equip.EquipItem(m_body, m_links, 1, 2, nullptr);
  m_body.status = 0x40000;  // form 4: both hands
  EXPECT_TRUE(m_equip.ShowWeaponForm(m_body, m_links));
  EXPECT_EQ(m_equip.m_weaponKind, 9u);
  EXPECT_EQ(m_links.Count(9, 0), 1u);
  EXPECT_EQ(m_links.Count(8, 0), 1u);
  EXPECT_EQ(Slot(0), 0u);
  EXPECT_EQ(Slot(1), 0u);
  EXPECT_EQ(ModelGetLinkedCount(m_body.model), 2u);
  // Equipping during the form keeps the form's models.
  Item(3, 2);
  m_equip.EquipItem(m_body, m_links, 0, 3, nullptr);
  EXPECT_EQ(m_links.Count(9, 0), 1u);
  EXPECT_EQ(Slot(0), 0u);
  // The form ends: the hands show the items again, kind from the items.
  m_body.status = 0;
  EXPECT_TRUE(m_equip.ShowWeaponForm(m_body, m_links));
  EXPECT_EQ(m_links.Count(), 0u);
  EXPECT_EQ(ModelGetLinkedCount(m_body.model), 0u);
  EXPECT_EQ(Slot(0), 3u);
  EXPECT_EQ(Slot(1), 2u);
  EXPECT_EQ(m_equip.m_weaponKind, 1u);
}

TEST_F(CharEquipTest, HandModelsByMainHandType) {
  struct Case {
    u32 type;
    u32 linkedKind;  // 0: none, slot 0 keeps the item
  };
  for (const Case& c : {Case{2, 9}, Case{3, 0}, Case{ITEM_TYPE_STAFF, 0}}) {
    SCOPED_TRACE(c.type);
    Item(10 + c.type, c.type);
    m_body.status = 0;
    m_equip.EquipItem(m_body, m_links, 0, 10 + c.type, nullptr);
    m_body.status = CHAR_STATUS_HAND_MODEL;
    m_equip.ShowHandModel(m_body, m_links);
    EXPECT_EQ(m_links.Count(), c.linkedKind ? 1u : 0u);
    if (c.linkedKind) {
      EXPECT_EQ(m_links.Count(c.linkedKind, 0), 1u);
    }
    EXPECT_EQ(Slot(0), c.linkedKind ? 0u : 10 + c.type);
    m_links.RemoveAll(m_body, true, LINK_KINDS);
  }
  // A form's bits hold the hand model back.
  m_body.status = CHAR_STATUS_HAND_MODEL | 0x10000;
  m_equip.ShowHandModel(m_body, m_links);
  EXPECT_EQ(m_links.Count(), 0u);
}

TEST_F(CharEquipTest, LinkedObjectsFadeOutAndRespectTheirFlags) {
  // A dead character links nothing; "once" refuses a second one.
  m_body.dead = true;
  EXPECT_FALSE(m_links.Add(m_body, 1, 4, AURA, 1.0f, LINK_UNLOADED));
  m_body.dead = false;
  EXPECT_TRUE(m_links.Add(m_body, 1, 4, AURA, 1.0f, LINK_UNLOADED | LINK_ONCE));
  EXPECT_FALSE(m_links.Add(m_body, 1, 4, AURA, 1.0f, LINK_UNLOADED | LINK_ONCE));
  EXPECT_TRUE(m_links.Add(m_body, 1, 4, AURA, 1.0f, LINK_UNLOADED)) << "without once";
  EXPECT_EQ(m_links.Count(1, 4), 2u);
  // Models without a fade-out time go at once.
  m_links.Remove(m_body, 1, 4);
  EXPECT_EQ(m_links.Count(), 0u);
  EXPECT_EQ(ModelGetLinkedCount(m_body.model), 0u);

  // An aura that fades for 0.5 s stays linked until its trigger.
  EXPECT_TRUE(m_links.Add(m_body, 1, 7, FADING_AURA, 1.0f, LINK_UNLOADED));
  TList<CTrigger> triggers(static_cast<s32>(offsetof(CTrigger, m_ownerLink)));
  m_links.Remove(m_body, 1, 7, &triggers);
  EXPECT_EQ(m_links.Count(1, 7), 0u) << "fading";
  EXPECT_EQ(m_links.Count(), 1u);
  EXPECT_EQ(ModelGetLinkedCount(m_body.model), 1u);
  CTrigger* t = triggers.Head();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->GetType(), TRIGGER_TYPE_LINK_FADE_END);
  EXPECT_EQ(t->ParamA(), 1u);
  EXPECT_EQ(t->ParamB(), 7u);
  EXPECT_EQ(t->Agent(), 5u);
  EXPECT_NEAR(t->FireTime() - AvGetClock(), 0.5, 1e-5) << "due after the fade-out time";
  // Added again during the fade: a second object.
  EXPECT_TRUE(m_links.Add(m_body, 1, 7, FADING_AURA, 1.0f, LINK_UNLOADED | LINK_ONCE));
  EXPECT_EQ(m_links.Count(), 2u);
  m_links.FadeEnd(m_body, 1, 7);
  EXPECT_EQ(m_links.Count(), 1u) << "only the faded one goes";
  EXPECT_EQ(m_links.Count(1, 7), 1u);
  // Removing all but auras keeps it; removing all at once takes it.
  m_links.Add(m_body, 3, 1, AURA, 1.0f, LINK_UNLOADED);
  m_links.RemoveAll(m_body, false, 1);
  EXPECT_EQ(m_links.Count(3, 1), 0u);
  EXPECT_EQ(m_links.Count(1, 7), 1u);
  m_links.RemoveAll(m_body, true, LINK_KINDS);
  EXPECT_EQ(m_links.Count(), 0u);
  EXPECT_EQ(ModelGetLinkedCount(m_body.model), 0u);
  triggers.UnlinkAll();

  // Overhead markers: every other key of the kind goes, then all.
  for (u32 key : {1u, 2u, 300u})
    m_links.Add(m_body, 3, key, AURA, 1.0f, LINK_UNLOADED);
  m_links.Add(m_body, 1, 2, AURA, 1.0f, LINK_UNLOADED);
  m_links.RemoveKind(m_body, 3, true, 2);
  EXPECT_EQ(m_links.Count(3, 2), 1u);
  EXPECT_EQ(m_links.Count(3, 1) + m_links.Count(3, 300), 0u);
  m_links.RemoveKind(m_body, 3, false, 0);
  EXPECT_EQ(m_links.Count(3, 2), 0u);
  EXPECT_EQ(m_links.Count(1, 2), 1u) << "other kinds stay";
}

}  // namespace
