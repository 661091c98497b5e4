#include "game/composite/composite.h"

#include <algorithm>

#include "engine/model/mdlcomposite.h"
#include "engine/model/mdlinst.h"
#include "game/char/charint.h"
#include "game/composite/compositetest_util.h"
#include "game/item/cli/itemcli.h"
#include "game/item/cli/itemint.h"
#include "game/mission/missionint.h"
#include "net/gamemsg/charmsg.h"
#include "tools/testing/qvtest.h"

using namespace CompositeTestData;

namespace {

TEST_F(CompositeTest, PlayerScaleSpansTheProfessionsRange) {
  struct Case {
    u32 profession, sex;
    s32 height;
    float scale;
  };
  const Case cases[] = {
      {1, 0, -8, 1.05f - 0.08f}, {1, 0, 7, 1.05f + 0.08f}, {1, 1, -8, 1.05f - 0.14f},
      {1, 1, 7, 1.05f + 0.02f},  {2, 0, 0, 0.92f + 8 * 0.16f / 15},
  };
  for (const Case& c : cases) {
    float scale = 0;
    Player(Look(c.profession, c.sex, c.height), &scale);
    EXPECT_NEAR(scale, c.scale, 1e-5f) << c.profession << " " << c.sex << " " << c.height;
  }
}

TEST_F(CompositeTest, BuildMergesTheBaseComponents) {
  HComposite c = Player(Look(1, 0));
  CICompositePlayer* p = Object(c);
  EXPECT_EQ(CompositeGetPendingCount(), 1u);
  EXPECT_EQ(p->m_componentBase[0].m_id, FACE);
  EXPECT_EQ(p->m_componentBase[2].m_id, HAIR);
  EXPECT_EQ(p->m_componentBase[3].m_id, BODY);
  EXPECT_EQ(p->m_componentBase[6].m_id, BODY + 3);
  CompositeUpdatePending();
  EXPECT_EQ(CompositeGetPendingCount(), 0u);
  EXPECT_EQ(p->m_geometryDirty, 0);
  EXPECT_EQ(p->m_textureDirty, 0);
  CompositeUpdatePending();  // an empty list does nothing
  EXPECT_EQ(CompositeGetPendingCount(), 0u);
}

TEST_F(CompositeTest, SameItemAndColourScheduleNothing) {
  HComposite c = Player(Look(1, 0));
  AddItem(100, ARMOUR, 4, ITEM_FLAG_COMPOSITE);
  CompositeSetSlotItem(c, 3, 100, 0);
  CompositeUpdatePending();
  ASSERT_EQ(Object(c)->m_componentItem[4].m_id, ARMOUR);
  CompositeSetSlotItem(c, 3, 100, 0);
  EXPECT_EQ(CompositeGetPendingCount(), 0u) << "nothing changed";
  CompositeSetSlotItem(c, 3, 100, 0x1234);
  EXPECT_EQ(CompositeGetPendingCount(), 1u) << "another colour refreshes";
  EXPECT_EQ(Object(c)->m_componentItem[4].m_id, ARMOUR) << "without removing the item";
  EXPECT_EQ(Object(c)->m_slotItemData[3].flags & ITEM_FLAG_CUSTOM_COLOR, ITEM_FLAG_CUSTOM_COLOR);
  EXPECT_EQ(CompositeGetSlotItemId(c, 3), 100u);
}

TEST_F(CompositeTest, TypeThirtyTwoMakesTwoLinkedModels) {
  HComposite c = Player(Look(1, 0));
  AddItem(200, LINKED_MODEL, 32, 0);
  CompositeSetSlotItem(c, 0, 200, 0);
  CompositeUpdatePending();
  CCompositeBase* b = ICompositeFromHandle(c);
  EXPECT_NE(b->m_linkModels[0], nullptr);
  EXPECT_NE(b->m_linkModels[1], nullptr);
  EXPECT_NE(b->m_linkModels[0], b->m_linkModels[1]);
  HModel linked = CompositeGetLinkedModel(c, 0);
  EXPECT_NE(linked, nullptr);
  if (linked)
    HandleClose(linked);
  CompositeSetSlotItem(c, 0, 0, 0);
  CompositeUpdatePending();
  EXPECT_EQ(b->m_linkModels[0], nullptr);
  EXPECT_EQ(b->m_linkModels[1], nullptr);
  EXPECT_EQ(CompositeGetLinkedModel(c, 0), nullptr);
}

TEST_F(CompositeTest, CostumeBodyHidesFaceAndHair) {
  HComposite c = Player(Look(1, 0));
  CICompositePlayer* p = Object(c);
  AddItem(300, COSTUME, 4, ITEM_FLAG_COMPOSITE);
  CompositeSetSlotItem(c, 7, 300, 0);
  EXPECT_EQ(p->m_baseVisible & 0x7, 0);
  EXPECT_EQ(p->m_itemVisible & 0x7, 0);
  CompositeSetSlotItem(c, 7, 0, 0);
  EXPECT_EQ(p->m_baseVisible & 0x7, 0x7);
  EXPECT_EQ(p->m_itemVisible & 0x7, 0x7);
}

// A costume's change refreshes the head slot too, unless the server's
// configuration turns that off.
TEST_F(CompositeTest, CostumeRefreshesTheHeadAsTheServerConfigures) {
  struct Case {
    const char* what;
    bool configured;
    u32 value;
    bool headRefreshed;
  };
  const Case cases[] = {
      {"no value from the server", false, 0, true},
      {"the server's 1", true, 1, true},
      {"the server's 0", true, 0, false},
  };
  for (const Case& c : cases) {
    IMissionGetState()->config.clear();
    if (c.configured)
      IMissionGetState()->config.emplace_back(u"CostumeRefreshFix", c.value);
    HComposite h = Player(Look(1, 0));
    AddItem(400, HAT, 4, ITEM_FLAG_COMPOSITE);
    AddItem(300, COSTUME, 4, ITEM_FLAG_COMPOSITE);
    CompositeSetSlotItem(h, 4, 400, 0x1234);
    ASSERT_EQ(Object(h)->m_slotItemData[4].flags & ITEM_FLAG_CUSTOM_COLOR,
              ITEM_FLAG_CUSTOM_COLOR);
    CompositeSetSlotItem(h, 7, 300, 0);
    // The refresh puts the hat on again without its own colour.
    EXPECT_EQ((Object(h)->m_slotItemData[4].flags & ITEM_FLAG_CUSTOM_COLOR) == 0,
              c.headRefreshed)
        << c.what;
  }
  IMissionGetState()->config.clear();
}

TEST_F(CompositeTest, NoOverridesWithoutAProfession) {
  HComposite monster = Keep(CompositeCreateMonster(SKELETON, 0, {0, 0, 0}, nullptr, nullptr));
  AddItem(300, COSTUME, 4, ITEM_FLAG_COMPOSITE);
  CompositeSetSlotItem(monster, 7, 300, 0);
  for (u32 override : ICompositeFromHandle(monster)->m_slotOverride)
    EXPECT_EQ(override, 0u);
}

TEST_F(CompositeTest, AppearanceChanges) {
  HComposite c = Player(Look(1, 0));
  CompositeUpdatePending();
  float scale = 0;
  EXPECT_EQ(CompositeApplyAppearance(c, Look(1, 1), &scale), 0u) << "another sex";
  EXPECT_EQ(CompositeApplyAppearance(c, Look(2, 0), &scale), 0u) << "another profession";
  EXPECT_EQ(CompositeGetPendingCount(), 0u);
  EXPECT_EQ(CompositeApplyAppearance(c, Look(1, 0), &scale), 1u) << "nothing changed";
  EXPECT_EQ(CompositeApplyAppearance(c, Look(1, 0, 7), &scale), 1u);
  EXPECT_NEAR(scale, 1.13f, 1e-5f);
  EXPECT_EQ(CompositeApplyAppearance(c, Look(1, 0, 7, 0, 0, 1), &scale), 1u) << "skin";
  EXPECT_EQ(Object(c)->m_geometryDirty, 0) << "repainted, not re-merged";
  EXPECT_NE(Object(c)->m_textureDirty & 0x79, 0);
  EXPECT_EQ(CompositeGetPendingCount(), 1u);
}

TEST_F(CompositeTest, RemovingHeadgearClearsTheOtherHeadPiece) {
  HComposite c = Player(Look(1, 0));
  CICompositePlayer* p = Object(c);
  AddItem(400, HAT, 4, ITEM_FLAG_COMPOSITE);
  AddItem(401, COIF, 4, ITEM_FLAG_COMPOSITE);
  CompositeSetSlotItem(c, 4, 400, 0);
  CompositeSetSlotItem(c, 1, 401, 0);
  EXPECT_EQ(p->m_componentItem[2].m_id, HAT);
  EXPECT_EQ(p->m_componentItem[1].m_id, COIF);
  CompositeSetSlotItem(c, 4, 0, 0);
  EXPECT_EQ(p->m_componentItem[2].m_id, 0u);
  EXPECT_EQ(p->m_componentItem[1].m_id, 0u) << "component 2's removal clears component 1";
}

TEST_F(CompositeTest, ItemsThatDoNotFitAreRefused) {
  HComposite c = Player(Look(1, 0));
  AddItem(500, OTHER_PROFESSION_ITEM, 4, ITEM_FLAG_COMPOSITE);
  CompositeSetSlotItem(c, 3, 500, 0);
  EXPECT_EQ(Object(c)->m_componentItem[4].m_id, 0u);
  EXPECT_EQ(CompositeGetSlotItemId(c, 3), 500u) << "the slot still records it";
  bool logged = false;
  for (const std::string& line : log.Take())
    logged |= line == "Composite item 13 is not compatible with character profession 1";
  EXPECT_TRUE(logged);
}

// An item the item data do not describe (or with no source of item data
// at all, as before the agent view starts) is not put on: the slot stays
// empty, logged, and nothing is worn.
TEST_F(CompositeTest, AnItemWithoutDataIsWornAsNothing) {
  HComposite c = Player(Look(1, 0));
  for (bool source : {true, false}) {
    SCOPED_TRACE(source ? "an unknown item" : "no source of item data");
    if (!source)
      CompositeSetItemDataSource(nullptr);
    for (u32 slot : {0u, 2u, 3u}) {
      CompositeSetSlotItem(c, slot, 999, 0);
      EXPECT_EQ(CompositeGetSlotItemId(c, slot), 0u);
      bool logged = false;
      for (const std::string& line : log.Take())
        logged |= line == "Composite: item 999 for slot " + std::to_string(slot) + " has no file.";
      EXPECT_TRUE(logged) << slot;
      CompositeSetSlotItem(c, slot, 999, 7);  // a colour of its own: still nothing
      EXPECT_EQ(CompositeGetSlotItemId(c, slot), 0u);
      log.Take();
    }
    u32 summary[COMPOSITE_SUMMARY_WORDS];
    ASSERT_EQ(CompositeGetSummary(c, summary), 1u);
    EXPECT_EQ(summary[1], 0u) << "nothing worn";
  }
}

// An item the item client has no file for yet (its row has not come) is
// not put on: the slot stays empty, and the same item goes on once known.
TEST_F(CompositeTest, AnItemWithoutAFileLeavesTheSlotEmptyUntilKnown) {
  HComposite c = Player(Look(1, 0));
  CompositeSetSlotItem(c, 3, 800, 0);
  EXPECT_EQ(Object(c)->m_componentItem[4].m_id, 0u);
  EXPECT_EQ(CompositeGetSlotItemId(c, 3), 0u);
  bool logged = false;
  for (const std::string& line : log.Take())
    logged |= line == "Composite: item 800 for slot 3 has no file.";
  EXPECT_TRUE(logged);
  AddItem(800, ARMOUR, 4, ITEM_FLAG_COMPOSITE);
  CompositeSetSlotItem(c, 3, 800, 0);
  CompositeUpdatePending();
  EXPECT_EQ(Object(c)->m_componentItem[4].m_id, ARMOUR);
  EXPECT_EQ(CompositeGetSlotItemId(c, 3), 800u);
}

// With no source installed the item client's rows are read: the pre-game
// figures and the creation preview are dressed before any map has started
// the agent view.
TEST_F(CompositeTest, WithoutASourceTheItemClientsRowsAreWorn) {
  HComposite c = Player(Look(1, 0));
  CompositeSetItemDataSource(nullptr);
  bool existed = false;
  IItemApplyGeneral(0, 800, ARMOUR, 4, 0, 0x55, 0, 0, ITEM_FLAG_COMPOSITE, 0, &existed);
  CompositeSetSlotItem(c, 3, 800, 0);
  CompositeUpdatePending();
  EXPECT_EQ(Object(c)->m_componentItem[4].m_id, ARMOUR);
  EXPECT_EQ(CompositeGetSlotItemId(c, 3), 800u);
  ItemCliReset();
}

TEST_F(CompositeTest, SummaryListsSlotFourFirst) {
  HComposite c = Player(Look(1, 0));
  AddItem(600, ARMOUR, 4, ITEM_FLAG_COMPOSITE | ITEM_FLAG_CUSTOM_COLOR, 0x55, 0);
  AddItem(601, HAT, 4, ITEM_FLAG_COMPOSITE, 0x66, 3);
  CompositeSetSlotItem(c, 2, 600, 0);
  CompositeSetSlotItem(c, 4, 601, 0);
  u32 summary[COMPOSITE_SUMMARY_WORDS];
  ASSERT_EQ(CompositeGetSummary(c, summary), 1u);
  EXPECT_EQ(summary[0], Look(1, 0));
  EXPECT_EQ(summary[1], 2u);
  EXPECT_EQ(summary[2], HAT);
  EXPECT_EQ(summary[3], ARMOUR);
  EXPECT_EQ(summary[7], 0x66u);
  EXPECT_EQ(summary[8], 0x55u);
  EXPECT_EQ(summary[12], 0u) << "no custom colour";
  EXPECT_EQ(summary[13], 43u) << "custom colour with variant 0";
  CompositeSetControlled(nullptr);
  EXPECT_EQ(CompositeGetSummary(nullptr, summary), 0u);
  EXPECT_EQ(summary[0], 0u);
}

TEST_F(CompositeTest, ChangedItemDataReachesEveryWearer) {
  HComposite a = Player(Look(1, 0));
  HComposite b = Player(Look(1, 1));
  AddItem(700, ARMOUR, 4, ITEM_FLAG_COMPOSITE, 0x10);
  CompositeSetSlotItem(a, 3, 700, 0);
  CompositeSetSlotItem(b, 3, 700, 0);
  CompositeUpdatePending();
  AddItem(700, ARMOUR, 4, ITEM_FLAG_COMPOSITE, 0x20);
  CompositeOnItemChanged(700);
  EXPECT_EQ(Object(a)->m_slotItemData[3].color, 0x20u);
  EXPECT_EQ(Object(b)->m_slotItemData[3].color, 0x20u);
  EXPECT_EQ(CompositeGetPendingCount(), 2u);
  EXPECT_ASSERT(CompositeOnItemChanged(0), "itemId");
}

TEST_F(CompositeTest, ResolutionOneHalvesEverything) {
  HComposite c = Player(Look(1, 0), nullptr, 1);
  CompositeUpdatePending();
  HModel model = CompositeGetModel(c);
  HGrTexture skin = nullptr, mask = nullptr;
  ModelGetTexture(model, MODEL_TEX_BLITID_SKIN, &skin, &mask);
  ASSERT_NE(skin, nullptr);
  Coord2u dims{};
  u32 levels = 0, flags = 0;
  DdiTextureGetLevelInfo(IGrTextureGetId(IGrTextureFromHandle(skin)), &dims, &levels, &flags);
  EXPECT_EQ(dims.x, 256u);
  EXPECT_EQ(dims.y, 256u);
  HandleClose(skin);
  if (mask)
    HandleClose(mask);
  HandleClose(model);
  EXPECT_EQ(ICompositeScaleDivisor(1), 2u);
  EXPECT_EQ(ICompositeScaleDivisor(0), 1u);
}

TEST(CompositeWorkTexture, PowerOfTwoBoxes) {
  struct Case {
    u32 w, h, ew, eh;
  };
  const Case cases[] = {{60, 20, 64, 32}, {20, 60, 64, 64}, {64, 64, 64, 64}, {1, 1, 1, 1}};
  for (const Case& c : cases) {
    const Coord2u d = ICompositeWorkSize(c.w, c.h);
    EXPECT_EQ(d.x, c.ew) << c.w << "x" << c.h;
    EXPECT_EQ(d.y, c.eh) << c.w << "x" << c.h;
  }
}

TEST(CompositeMonster, MaskBytes) {
  struct Case {
    u8 b[4];
    bool shift;
    float hue;
    bool setScale;
    float scale;
  };
  const Case cases[] = {
      {{0, 0, 0, 100}, false, 0.0f, false, 1.0f},
      {{50, 0, 0, 120}, true, 3.14f, true, 1.2f},
      {{0, 0xF6, 0, 100}, true, 0.0f, false, 1.0f},  // saturation -10
      {{0, 0, 0, 0}, false, 0.0f, false, 1.0f},     // no scale from outside: 1
  };
  for (const Case& c : cases) {
    const u32 mask = c.b[0] | c.b[1] << 8 | c.b[2] << 16 | u32(c.b[3]) << 24;
    const CompositeMonsterShift s = ICompositeMonsterShift(mask);
    EXPECT_EQ(s.shift, c.shift);
    EXPECT_NEAR(s.hue, c.hue, 1e-5f);
    EXPECT_EQ(s.setScale, c.setScale);
    EXPECT_NEAR(s.scale, c.scale, 1e-6f);
  }
  EXPECT_NEAR(ICompositeMonsterShift(0xF600u << 0).saturation, 0.9f, 1e-6f);
}

TEST_F(CompositeTest, LastCompositeEmptiesBothCaches) {
  HComposite c = Player(Look(1, 0));
  EXPECT_GT(CompositeTextureCacheCount(), 0u);
  HGrTexture skin = CompositeTextureGet(TEXTURE + 10 * FACE, 0, nullptr);
  CompositeSkinCachePut(0x20000001, skin);
  HandleClose(skin);
  m_handles.erase(std::find(m_handles.begin(), m_handles.end(), c));
  HandleClose(c);
  EXPECT_EQ(CompositeGetCount(), 0u);
  EXPECT_EQ(CompositeTextureCacheCount(), 0u);
  EXPECT_EQ(CompositeSkinCacheCount(), 0u);
}

TEST_F(CompositeTest, ControlledReferenceKeepsTheCompositeAlive) {
  HComposite c = Player(Look(1, 0));
  CompositeSetControlled(c);
  m_handles.erase(std::find(m_handles.begin(), m_handles.end(), c));
  HandleClose(c);
  EXPECT_EQ(CompositeGetCount(), 1u);
  EXPECT_NE(ICompositeControlled(), nullptr);
  CompositeShutdown();
  EXPECT_EQ(CompositeGetCount(), 0u);
  EXPECT_EQ(ICompositeControlled(), nullptr);
}

TEST_F(CompositeTest, MissingAssetsSubstituteOrStayEmpty) {
  // Race 1 has no lists of its own: race 2 has none either, so race 0 is
  // taken, with both messages.
  float scale = 0;
  HComposite c = Player(Look(1, 0, 0, 0, 0, 0, 0, 1), &scale);
  EXPECT_EQ(Object(c)->m_race, 0u);
  const std::vector<std::string> lines = log.Take();
  bool missing = false, substituted = false;
  for (const std::string& l : lines) {
    missing |= l == "Composite: Missing skeleton [race 1, sex 0, profession 1]";
    substituted |= l == "Composite: Substituting [race 0, sex 0, profession 1]";
  }
  EXPECT_TRUE(missing);
  EXPECT_TRUE(substituted);
  CompositeDataClear();
  HComposite empty = Player(Look(1, 0), &scale);
  EXPECT_EQ(Object(empty)->m_model, nullptr) << "no data: the composite stays empty";
}

}  // namespace

namespace {

TEST_F(CompositeTest, MonsterOfAnUnknownClassIsEmpty) {
  HModel model = nullptr;
  float scale = 0;
  HComposite c = Keep(CompositeCreateMonsterForAgent(5, 0x20000001, {0, 0, 0}, &model, &scale));
  EXPECT_NE(ICompositeFromHandle(c), nullptr);
  EXPECT_EQ(scale, 1.0f);
  bool logged = false;
  for (const std::string& line : log.Take())
    logged |= line == "Monster class 536870913 has no model file";
  EXPECT_TRUE(logged);
  if (model)
    HandleClose(model);
  EXPECT_EQ(CompositeGetPendingCount(), 0u) << "monsters are complete when made";
}

TEST_F(CompositeTest, MonsterFromAModelFile) {
  HModel model = nullptr;
  float scale = 0;
  HComposite c = Keep(CompositeCreateMonster(LINKED_MODEL, 0, {0, 0, 0}, &model, &scale));
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(scale, 1.0f);
  EXPECT_EQ(CompositeGetPendingCount(), 0u);
  AddItem(900, LINKED_MODEL, 12, 0);  // a link-0 item: a linked model on a monster
  CompositeSetSlotItem(c, 0, 900, 0);
  EXPECT_EQ(CompositeGetPendingCount(), 1u);
  HandleClose(model);
}

}  // namespace

namespace {

// A monster class made of geometry pieces: the server's class row and the
// character row of agent 5 with `count` composite ids, through the
// character client's own receive path.
void DefineMonster(u32 classFlags, u32 count, u32 firstPiece, u32 mask = 0x64000000) {
  CharMsgClassDef def{};
  def.id = CHARMSG_CLASS_DEF;
  def.classId = CHAR_CLASS_MONSTER + 1;
  def.modelFile = CompositeTestData::SKELETON;
  def.flags = classFlags;
  ICharMsgDispatch(&def, nullptr);
  CharMsgCharAgent agent{};
  agent.id = CHARMSG_CHAR_AGENT;
  agent.agent = 5;
  agent.classId = CHAR_CLASS_MONSTER + 1;
  agent.compositeMask = mask;
  agent.compositeCount = count;
  for (u32 i = 0; i < count; ++i)
    agent.composites[i] = firstPiece + i;
  ICharMsgDispatch(&agent, nullptr);
}

// The triangles of a model's merged geometry.
u32 Triangles(HModel model) {
  u32 corners = 0;
  for (const MdlGeosetHdr& g : ModelFromHandle(model)->geom->data.geosets)
    corners += g.indexCount[0];
  return corners / 3;
}

TEST_F(CompositeTest, MonsterGeometryTakesAtMostSevenPieces) {
  using namespace CompositeTestData;
  // Eight pieces of their own, a triangle each.
  constexpr u32 PIECES = 5200;
  for (u32 i = 0; i < 8; ++i)
    StoreBloated(PIECES + i, MdlTestFile(Piece(float(i), 0), Skeleton()));
  const std::string warning =
      "CharCliCharacterEnumCompositeData() returned more than 7 composite ids and the model "
      "geometry was truncated.";
  struct Case {
    u32 count;
    u32 triangles;
    bool warned;
  };
  for (const Case& t : {Case{7, 7, false}, Case{8, 7, true}, Case{1, 1, false}}) {
    SCOPED_TRACE(t.count);
    DefineMonster(4, t.count, PIECES);
    HModel model = nullptr;
    float scale = 0;
    HComposite c = Keep(CompositeCreateMonsterForAgent(5, CHAR_CLASS_MONSTER + 1, {0, 0, 0},
                                                       &model, &scale));
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(Triangles(model), t.triangles);
    std::vector<std::string> lines = log.Take();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), warning), t.warned ? 1 : 0);
    // Updating the geometry reads the ids the same way.
    CompositeUpdateMonsterGeometry(c, 5);
    EXPECT_EQ(Triangles(model), t.triangles);
    lines = log.Take();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), warning), t.warned ? 1 : 0);
    HandleClose(model);
  }
  // Without the class's geometry flag the ids are not read at all.
  DefineMonster(0, 8, PIECES);
  HModel model = nullptr;
  Keep(CompositeCreateMonsterForAgent(5, CHAR_CLASS_MONSTER + 1, {0, 0, 0}, &model, nullptr));
  ASSERT_NE(model, nullptr);
  const std::vector<std::string> lines = log.Take();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), warning), 0);
  HandleClose(model);
}

}  // namespace
