#include "engine/gr/grlight.h"

#include <bit>
#include <vector>

#include "engine/gr/grtest_util.h"
#include "engine/gr/grtrans.h"
#include "tools/testing/qvtest.h"

namespace {

const u8 kWhite[3] = {255, 255, 255};

GrBound BoxBound(float x, float y, float z, float half) {
  GrBound bound;
  GrBoundFromBox(&bound, {x - half, y - half, z - half}, {x + half, y + half, z + half});
  return bound;
}

// A device on the recording back end; every slot free; the handles the test
// makes are closed at the end (the global zone goes with its last light).
class GrLightTest : public GrDeviceTest {
 protected:
  void SetUp() override {
    GrDeviceTest::SetUp();
    GrLightResetSlots();
  }
  void TearDown() override {
    for (HHandle handle : handles)
      HandleClose(handle);
    EXPECT_EQ(IGrLightZoneGetGlobal(), nullptr);
    GrDeviceTest::TearDown();
  }
  HGrLight Light(HGrLightZone zone, u32 type) {
    HGrLight light = zone ? GrLightCreate(zone, type, kWhite, 1) : GrLightCreateGlobal(type, kWhite, 1);
    handles.push_back(light);
    return light;
  }
  HGrLight Omni(HGrLightZone zone, const Coord3f& at, float range) {
    HGrLight light = Light(zone, GR_LIGHT_OMNI);
    GrLightSetPosition(light, at, false);
    if (range != UNATTENUATING_NEAR_DIST)
      GrLightSetRange(light, range / 2, range);
    return light;
  }
  HGrLightZone Zone(u32 flags) {
    HGrLightZone zone = GrLightZoneCreate(flags);
    handles.insert(handles.begin(), zone);  // closed after its lights
    return zone;
  }
  // The slots of the light records the device sent since the last call.
  std::vector<u32> SentSlots() {
    IGrDeviceFlush(deviceId);
    std::vector<u32> slots;
    for (const GrRecordedCommand* cmd : recorder.OfType(DDI_CMD_SET_LIGHT))
      slots.push_back(cmd->As<DdiCmdSetLight>().slot);
    recorder.Clear();
    return slots;
  }
  bool Pick(CGrLightZone* zone, const GrBound& bound, u32* lightMask, u32* batchMask) {
    return GrLightPickForModel(deviceId, zone, nullptr, bound, true, lightMask, batchMask);
  }

  std::vector<HHandle> handles;
};

TEST_F(GrLightTest, ThirtyThirdLightFindsNoSlotInOneBatch) {
  HGrLightZone zone = Zone(0);
  for (int i = 0; i < 33; ++i)
    Light(zone, GR_LIGHT_DIRECTIONAL);
  u32 lightMask = 0;
  u32 batchMask = 0;
  EXPECT_FALSE(Pick(IGrLightZoneFromHandle(zone), BoxBound(0, 0, 0, 1), &lightMask, &batchMask));
  EXPECT_EQ(lightMask, 0xFFFFFFFFu);
  EXPECT_EQ(batchMask, 0xFFFFFFFFu);
  EXPECT_EQ(SentSlots().size(), 32u);

  // A new batch starts empty: the same lights find slots again (the 33rd
  // takes the least recently used one).
  batchMask = 0;
  EXPECT_FALSE(Pick(IGrLightZoneFromHandle(zone), BoxBound(0, 0, 0, 1), &lightMask, &batchMask));
  EXPECT_EQ(std::popcount(lightMask), 32);
}

TEST_F(GrLightTest, LightKeepsItsSlotUntilItChanges) {
  HGrLightZone zone = Zone(0);
  HGrLight light = Light(zone, GR_LIGHT_DIRECTIONAL);
  CGrLightZone* z = IGrLightZoneFromHandle(zone);
  const GrBound bound = BoxBound(0, 0, 0, 1);
  struct Step {
    const char* what;
    void (*change)(HGrLight);
    size_t sent;
  };
  const Step steps[] = {
      {"first selection", nullptr, 1},
      {"second model of the batch", nullptr, 0},
      {"after a colour change", [](HGrLight l) { GrLightSetColor(l, kWhite, 0.5f); }, 1},
      {"after a dual colour change", [](HGrLight l) { GrLightSetDualColor(l, kWhite, 2); }, 1},
      {"after a direction change",
       [](HGrLight l) { GrLightSetDirection(l, {0, 0, -1}, false); }, 1},
      {"unchanged again", nullptr, 0},
      {"after the sub-frame's reset", [](HGrLight) { GrLightResetSlots(); }, 1},
  };
  u32 batchMask = 0;
  for (const Step& step : steps) {
    if (step.change)
      step.change(light);
    u32 lightMask = 0;
    EXPECT_TRUE(Pick(z, bound, &lightMask, &batchMask)) << step.what;
    EXPECT_EQ(lightMask, 1u) << step.what;
    EXPECT_EQ(SentSlots().size(), step.sent) << step.what;
  }
}

TEST_F(GrLightTest, LightRecordCarriesTheLight) {
  HGrLightZone zone = Zone(0);
  HGrLight light = Light(zone, GR_LIGHT_OMNI);
  const u8 colour[3] = {51, 102, 255};
  GrLightSetColor(light, colour, 2);
  GrLightSetDualColor(light, colour, 1);
  GrTransformPush(GR_TRANSFORM_WORLD);
  GrTransformTranslate(GR_TRANSFORM_WORLD, {100, 0, 0});
  GrLightSetPosition(light, {1, 2, 3}, true);
  GrTransformPop(GR_TRANSFORM_WORLD, 1);
  GrLightSetRange(light, 5, 10);
  u32 lightMask = 0;
  u32 batchMask = 0;
  ASSERT_TRUE(Pick(IGrLightZoneFromHandle(zone), BoxBound(101, 2, 3, 1), &lightMask, &batchMask));
  IGrDeviceFlush(deviceId);
  auto records = recorder.OfType(DDI_CMD_SET_LIGHT);
  ASSERT_EQ(records.size(), 1u);
  const DdiCmdSetLight& cmd = records[0]->As<DdiCmdSetLight>();
  EXPECT_EQ(cmd.hdr.size, sizeof(DdiCmdSetLight));
  EXPECT_EQ(cmd.lightType, GR_LIGHT_OMNI);
  EXPECT_EQ(lightMask, 1u << cmd.slot);
  EXPECT_FLOAT_EQ(cmd.color[0], 0.4f);
  EXPECT_FLOAT_EQ(cmd.color[2], 2.0f);
  EXPECT_FLOAT_EQ(cmd.ambient[1], 0.4f);
  EXPECT_EQ((std::vector<float>(cmd.vector, cmd.vector + 3)), (std::vector<float>{101, 2, 3}));
  EXPECT_EQ(cmd.nearDistance, 5);
  EXPECT_EQ(cmd.farDistance, 10);
}

TEST_F(GrLightTest, SlotsGoLeastRecentlyUsedFirstOutsideTheBatch) {
  HGrLightZone zoneA = Zone(GR_LIGHT_ZONE_NO_GLOBAL);
  HGrLightZone zoneB = Zone(GR_LIGHT_ZONE_NO_GLOBAL);
  for (int i = 0; i < 32; ++i)
    Light(zoneA, GR_LIGHT_DIRECTIONAL);
  Light(zoneB, GR_LIGHT_DIRECTIONAL);
  HGrLightZone zoneC = Zone(GR_LIGHT_ZONE_NO_GLOBAL);
  Light(zoneC, GR_LIGHT_DIRECTIONAL);
  const GrBound bound = BoxBound(0, 0, 0, 1);
  u32 lightMask = 0;
  u32 batchMask = 0;
  ASSERT_TRUE(Pick(IGrLightZoneFromHandle(zoneA), bound, &lightMask, &batchMask));
  SentSlots();
  // Outside any batch, the newcomer takes the least recently used slot: the
  // first light's.
  const void* firstHolder = IGrLightSlotHolder(0);
  batchMask = 0;
  ASSERT_TRUE(Pick(IGrLightZoneFromHandle(zoneB), bound, &lightMask, &batchMask));
  EXPECT_EQ(lightMask, 1u);
  EXPECT_EQ(SentSlots(), std::vector<u32>{0});
  EXPECT_NE(IGrLightSlotHolder(0), firstHolder);
  // Slot 1 is now the least recently used; a batch that already uses it
  // sends the next newcomer to slot 2.
  batchMask = 0x2;
  ASSERT_TRUE(Pick(IGrLightZoneFromHandle(zoneC), bound, &lightMask, &batchMask));
  EXPECT_EQ(lightMask, 0x4u);
  EXPECT_EQ(batchMask, 0x6u);
}

TEST_F(GrLightTest, RangedOmniLightsLiveInThePartition) {
  HGrLightZone zone = Zone(GR_LIGHT_ZONE_NO_GLOBAL);
  const float bounds[4] = {0, 0, 7680, 7680};
  GrLightZoneSetPartition(zone, bounds, 8);
  CGrLightZone* z = IGrLightZoneFromHandle(zone);
  HGrLight light = Omni(zone, {1000, 1000, 0}, UNATTENUATING_NEAR_DIST);
  struct Case {
    GrBound bound;
    bool lit;
  };
  // Unranged: in the list, reaches everything in the zone.
  EXPECT_EQ(z->m_lights.Head(), IGrLightFromHandle(light));
  const Case unranged[] = {{BoxBound(1000, 1000, 0, 1), true}, {BoxBound(6000, 6000, 0, 1), true}};
  for (const Case& c : unranged) {
    u32 lightMask = 0;
    u32 batchMask = 0;
    EXPECT_TRUE(Pick(z, c.bound, &lightMask, &batchMask));
    EXPECT_EQ(lightMask != 0, c.lit);
  }
  // Ranged: in the partition, reaches bounds within its 10-unit cube.
  GrLightSetRange(light, 5, 10);
  EXPECT_TRUE(z->m_lights.Empty());
  const Case ranged[] = {
      {BoxBound(1000, 1000, 0, 1), true},
      {BoxBound(1008, 1000, 0, 1), true},
      {BoxBound(1012, 1000, 0, 1), false},
      {BoxBound(1000, 1000, 20, 1), false},
      {BoxBound(6000, 6000, 0, 1), false},
  };
  for (const Case& c : ranged) {
    u32 lightMask = 0;
    u32 batchMask = 0;
    EXPECT_TRUE(Pick(z, c.bound, &lightMask, &batchMask));
    EXPECT_EQ(lightMask != 0, c.lit) << c.bound.centre.x << "," << c.bound.centre.z;
  }
  // Omni lights are not taken when the caller refuses them.
  u32 lightMask = 0;
  u32 batchMask = 0;
  EXPECT_TRUE(GrLightPickForModel(deviceId, z, nullptr, BoxBound(1000, 1000, 0, 1), false,
                                  &lightMask, &batchMask));
  EXPECT_EQ(lightMask, 0u);
  // Moving it moves its tags.
  GrLightSetPosition(light, {6000, 6000, 0}, false);
  EXPECT_TRUE(Pick(z, BoxBound(6000, 6000, 0, 1), &lightMask, &batchMask));
  EXPECT_NE(lightMask, 0u);
  // A new grid keeps the lights the old one held.
  const float smaller[4] = {0, 0, 6144, 6144};
  GrLightZoneSetPartition(zone, smaller, 4);
  EXPECT_TRUE(z->m_lights.Empty());
  batchMask = 0;
  EXPECT_TRUE(Pick(z, BoxBound(6000, 6000, 0, 1), &lightMask, &batchMask));
  EXPECT_NE(lightMask, 0u);
}

TEST_F(GrLightTest, DisabledLightsAreNeverSelected) {
  HGrLightZone zone = Zone(0);
  CGrLightZone* z = IGrLightZoneFromHandle(zone);
  HGrLight directional = Light(zone, GR_LIGHT_DIRECTIONAL);
  HGrLight omni = Light(zone, GR_LIGHT_OMNI);
  HGrLight second = Light(zone, GR_LIGHT_DIRECTIONAL);
  GrLightDisable(omni);
  u32 lightMask = 0;
  u32 batchMask = 0;
  EXPECT_TRUE(Pick(z, BoxBound(0, 0, 0, 1), &lightMask, &batchMask));
  EXPECT_EQ(std::popcount(lightMask), 2);
  // Back in: omni lights at the back, directional ones at the front.
  GrLightEnable(omni);
  std::vector<CGrLight*> order;
  for (CGrLight* l = z->m_lights.Head(); l; l = z->m_lights.Next(l))
    order.push_back(l);
  EXPECT_EQ(order, (std::vector<CGrLight*>{IGrLightFromHandle(second), IGrLightFromHandle(directional),
                                           IGrLightFromHandle(omni)}));
}

TEST_F(GrLightTest, ZonesAddTheGlobalZoneUnlessTheyOptOut) {
  HGrLight global = Light(nullptr, GR_LIGHT_DIRECTIONAL);
  EXPECT_EQ(GrLightZoneGetCurrent(), IGrLightZoneGetGlobal());
  HGrLightZone plain = Zone(0);
  HGrLightZone alone = Zone(GR_LIGHT_ZONE_NO_GLOBAL);
  HGrLightZone second = Zone(GR_LIGHT_ZONE_NO_GLOBAL);
  Light(plain, GR_LIGHT_DIRECTIONAL);
  Light(alone, GR_LIGHT_DIRECTIONAL);
  Light(second, GR_LIGHT_DIRECTIONAL);
  struct Case {
    const char* what;
    HGrLightZone zone;
    HGrLightZone secondZone;
    int lights;
  };
  const Case cases[] = {
      {"plain zone and the global zone", plain, nullptr, 2},
      {"a zone that opts out", alone, nullptr, 1},
      {"opting out, with a second zone", alone, second, 2},
      {"no zone: the current (global) zone", nullptr, nullptr, 1},
      {"the second zone and the current zone", nullptr, second, 2},
  };
  for (const Case& c : cases) {
    u32 lightMask = 0;
    u32 batchMask = 0;
    EXPECT_TRUE(GrLightPickForModel(deviceId, IGrLightZoneFromHandle(c.zone),
                                    IGrLightZoneFromHandle(c.secondZone), BoxBound(0, 0, 0, 1),
                                    true, &lightMask, &batchMask));
    EXPECT_EQ(std::popcount(lightMask), c.lights) << c.what;
  }
  (void)global;
}

TEST_F(GrLightTest, CurrentZoneFollowsSelectionAndDestruction) {
  HGrLight global = GrLightCreateGlobal(GR_LIGHT_DIRECTIONAL, kWhite, 1);
  CGrLightZone* g = IGrLightZoneGetGlobal();
  HGrLightZone zone = GrLightZoneCreate(0);
  EXPECT_EQ(GrLightZoneSelect(zone), IGrLightZoneFromHandle(zone));
  EXPECT_ASSERT(GrLightZoneSelect(nullptr), "ptr");
  EXPECT_EQ(GrLightZoneGetCurrent(), IGrLightZoneFromHandle(zone));
  // The current zone going away makes the global zone current.
  HandleClose(zone);
  EXPECT_EQ(GrLightZoneGetCurrent(), g);
  // The global zone going away leaves no zone.
  HandleClose(global);
  EXPECT_EQ(IGrLightZoneGetGlobal(), nullptr);
  EXPECT_EQ(GrLightZoneGetCurrent(), nullptr);
}

TEST_F(GrLightTest, ZoneCopyHoldsCopiesOfEveryLight) {
  HGrLightZone zone = Zone(GR_LIGHT_ZONE_NO_GLOBAL);
  const float bounds[4] = {0, 0, 7680, 7680};
  GrLightZoneSetPartition(zone, bounds, 8);
  Light(zone, GR_LIGHT_DIRECTIONAL);
  Omni(zone, {1000, 1000, 0}, 10);
  HGrLight off = Light(zone, GR_LIGHT_DIRECTIONAL);
  GrLightDisable(off);
  CGrLightZone* copy = GrLightZoneCopy(IGrLightZoneFromHandle(zone));
  EXPECT_EQ(copy->m_flags, GR_LIGHT_ZONE_NO_GLOBAL);
  ASSERT_NE(copy->m_partition, nullptr);
  u32 lightMask = 0;
  u32 batchMask = 0;
  EXPECT_TRUE(Pick(copy, BoxBound(1000, 1000, 0, 1), &lightMask, &batchMask));
  EXPECT_EQ(std::popcount(lightMask), 2);
  // The copies are their own lights: they take slots of their own.
  EXPECT_EQ(SentSlots().size(), 2u);
  IGrLightZoneRelease(copy);
}

TEST_F(GrLightTest, MisuseAsserts) {
  HGrLightZone zone = Zone(0);
  HGrLight directional = Light(zone, GR_LIGHT_DIRECTIONAL);
  HGrLight omni = Light(zone, GR_LIGHT_OMNI);
  EXPECT_ASSERT(GrLightCreate(zone, GR_LIGHTTYPES, kWhite, 1), "type < GR_LIGHTTYPES");
  EXPECT_ASSERT(GrLightCreate(nullptr, GR_LIGHT_OMNI, kWhite, 1), "zonePtr");
  EXPECT_ASSERT(GrLightSetRange(directional, 1, 2), "m_type != GR_LIGHT_DIRECTIONAL");
  EXPECT_ASSERT(GrLightSetPosition(directional, {1, 2, 3}, false), "m_type != GR_LIGHT_DIRECTIONAL");
  EXPECT_ASSERT(GrLightSetDirection(omni, {1, 0, 0}, false), "m_type == GR_LIGHT_DIRECTIONAL");
}

}  // namespace
