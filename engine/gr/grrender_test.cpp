#include "engine/gr/grrender.h"

#include <bit>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/gr/grgeom.h"
#include "engine/gr/grlight.h"
#include "engine/gr/grmodeldata.h"
#include "engine/gr/grperf.h"
#include "engine/gr/grtest_util.h"
#include "engine/gr/grtrans.h"
#include "tools/testing/qvtest.h"

namespace {

constexpr u32 LIT = GR_SHADER_FLAG_LIT;

// A draw item as the model module bins it, without a model behind it.
GrSubmodel Item(u32 group, u32 shader, u32 collage, float depth, u32 snapshot = 1) {
  GrSubmodel item = {};
  item.modelId = 100 + shader;
  item.geometryId = DDI_INVALID_ID;
  item.geosetId = 7;
  item.sortOrder = group;
  item.depth = depth;
  item.shaderId = shader;
  item.collageId = collage;
  item.snapshotId = snapshot;
  item.color = 0xFFFFFFFF;
  GrBoundFromBox(&item.bound, {-1, -1, -1}, {1, 1, 1});
  return item;
}

// What a batch sent: one line per record, for readable comparisons.
std::string Describe(const GrRecordedCommand& cmd) {
  switch (cmd.type) {
    case DDI_CMD_DRAW_BATCH:
      return "batch " + std::to_string(cmd.As<DdiCmdDrawBatch>().batchBytes);
    case DDI_CMD_DRAW_SHADER:
      return "shader " + std::to_string(cmd.As<DdiCmdDrawShader>().shaderId);
    case DDI_CMD_DRAW_MATERIAL: {
      const auto& m = cmd.As<DdiCmdDrawMaterial>();
      return "collage " + std::to_string(m.collageId) + " at " +
             (std::isinf(m.nearestDepth) ? "inf" : std::to_string(int(m.nearestDepth)));
    }
    case DDI_CMD_DRAW_GEOMETRY:
    case DDI_CMD_DRAW_BUFFER: {
      const auto& d = cmd.As<DdiCmdDraw>();
      return std::string(cmd.type == DDI_CMD_DRAW_BUFFER ? "buffer" : "geometry") + " model " +
             std::to_string(d.modelId) + " run " + std::to_string(d.run);
    }
    case DDI_CMD_SET_LIGHT:
      return "light";
    default:
      return "command " + std::to_string(cmd.type);
  }
}

class GrRenderTest : public GrDeviceTest {
 protected:
  void SetUp() override {
    GrDeviceTest::SetUp();
    GrLightResetSlots();
    IGrDeviceOpenSubFrame(device);
    IGrDeviceFlush(deviceId);
    recorder.Clear();
  }
  void TearDown() override {
    for (HHandle handle : handles)
      HandleClose(handle);
    GrDeviceTest::TearDown();
  }
  // Bins the items, runs the renderer and answers what reached the back
  // end, light records folded into a count before each batch.
  std::vector<std::string> Render(std::vector<GrSubmodel>& items, u32 flags = 0,
                                  bool debugObject = false) {
    std::vector<GrSubmodel*>* groups = IGrRenderBeginGroups();
    for (GrSubmodel& item : items)
      groups[item.sortOrder].push_back(&item);
    IGrRenderGroups(deviceId, flags, debugObject);
    IGrDeviceFlush(deviceId);
    sent = recorder.commands;
    std::vector<std::string> lines;
    u32 lights = 0;
    for (const GrRecordedCommand& cmd : sent) {
      if (cmd.type == DDI_CMD_SET_LIGHT) {
        ++lights;
        continue;
      }
      if (lights)
        lines.push_back(std::to_string(lights) + " lights");
      lights = 0;
      lines.push_back(Describe(cmd));
    }
    if (lights)
      lines.push_back(std::to_string(lights) + " lights");
    recorder.Clear();
    return lines;
  }
  // The draw records of the last Render.
  std::vector<const DdiCmdDraw*> Draws() {
    std::vector<const DdiCmdDraw*> draws;
    for (const GrRecordedCommand& cmd : sent) {
      if (cmd.type == DDI_CMD_DRAW_BUFFER || cmd.type == DDI_CMD_DRAW_GEOMETRY)
        draws.push_back(&cmd.As<DdiCmdDraw>());
    }
    return draws;
  }
  HGrLightZone ZoneWithLights(u32 count) {
    HGrLightZone zone = GrLightZoneCreate(GR_LIGHT_ZONE_NO_GLOBAL);
    handles.insert(handles.begin(), zone);
    const u8 white[3] = {255, 255, 255};
    for (u32 i = 0; i < count; ++i)
      handles.push_back(GrLightCreate(zone, GR_LIGHT_DIRECTIONAL, white, 1));
    return zone;
  }

  std::vector<HHandle> handles;
  std::vector<GrRecordedCommand> sent;
};

using Lines = std::vector<std::string>;

TEST_F(GrRenderTest, BatchesFollowTheSortGroups) {
  // 16 bytes of batch header, 16 per shader or collage record, 56 per draw.
  struct Case {
    const char* what;
    std::vector<GrSubmodel> items;
    Lines expected;
  };
  std::vector<Case> cases = {
      {"one shader and collage in group 2: one run",
       {Item(2, 3, 4, 10), Item(2, 3, 4, 20)},
       {"batch 160", "shader 3", "collage 4 at 10", "buffer model 103 run 1",
        "buffer model 103 run 1"}},
      {"the same in group 5: a run per item",
       {Item(5, 3, 4, 10), Item(5, 3, 4, 20)},
       {"batch 160", "shader 3", "collage 4 at 10", "buffer model 103 run 1",
        "buffer model 103 run 2"}},
      {"group 12 draws far to near",
       {Item(12, 3, 4, 10), Item(12, 5, 4, 50)},
       {"batch 176", "shader 5", "collage 4 at 10", "buffer model 105 run 1", "shader 3",
        "buffer model 103 run 1"}},
      {"group 1 keeps the nearest shader's run first",
       {Item(1, 8, 4, 20), Item(1, 6, 4, 40), Item(1, 6, 4, 5)},
       {"batch 232", "shader 6", "collage 4 at 5", "buffer model 106 run 1",
        "buffer model 106 run 1", "shader 8", "buffer model 108 run 1"}},
      {"group 1 orders one shader's collages by their nearest depth",
       {Item(1, 6, 9, 3), Item(1, 6, 4, 7), Item(1, 6, 9, 30)},
       {"batch 232", "shader 6", "collage 9 at 3", "buffer model 106 run 1",
        "buffer model 106 run 1", "collage 4 at 7", "buffer model 106 run 1"}},
      {"group 4 orders by shader, collage and snapshot",
       {Item(4, 6, 2, 1, 9), Item(4, 5, 3, 1, 1), Item(4, 5, 2, 1, 4), Item(4, 5, 2, 1, 2)},
       {"batch 320", "shader 5", "collage 2 at 1", "buffer model 105 run 1",
        "buffer model 105 run 2", "collage 3 at 1", "buffer model 105 run 3", "shader 6",
        "collage 2 at 1", "buffer model 106 run 4"}},
      {"groups in ascending order, a new run per group",
       {Item(14, 3, 4, 10), Item(2, 3, 4, 10), Item(3, 3, 4, 10)},
       {"batch 216", "shader 3", "collage 4 at 10", "buffer model 103 run 1",
        "buffer model 103 run 2", "buffer model 103 run 3"}},
      {"nothing binned: nothing sent", {}, {}},
  };
  for (Case& c : cases)
    EXPECT_EQ(Render(c.items), c.expected) << c.what;
}

TEST_F(GrRenderTest, DrawRecordsCarryTheItem) {
  std::vector<GrSubmodel> items = {Item(2, 3, 4, 10), Item(2, 3, 4, 10)};
  items[0].color = 0xFF8040C2;
  items[0].materialFlags = GR_MATERIAL_HALF_COLOR | 0x20000;
  items[0].index = 6;
  items[0].snapshotId = 11;
  GrModelConstant constants[2] = {{1, {1, 2, 3, 4}}, {5, {0, 0, 0, 0}}};
  items[0].constants = constants;
  items[0].constantCount = 2;
  items[1].geometryId = 42;
  items[1].snapshotId = 12;  // after the first in state order
  items[1].color = 0x80FF0102;
  Render(items);
  auto draws = Draws();
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0]->hdr.type, DDI_CMD_DRAW_BUFFER);
  EXPECT_EQ(draws[0]->hdr.size, sizeof(DdiCmdDraw));
  EXPECT_EQ(draws[0]->geometryId, 7u);
  EXPECT_EQ(draws[0]->submodel, 6u);
  EXPECT_EQ(draws[0]->snapshotId, 11u);
  EXPECT_EQ(draws[0]->materialFlags, GR_MATERIAL_HALF_COLOR | 0x20000);
  EXPECT_EQ(draws[0]->color, 0x7F402061u);
  EXPECT_EQ(draws[0]->constants, constants);
  EXPECT_EQ(draws[0]->constantCount, 2u);
  EXPECT_EQ(draws[0]->lights, 0u);
  // A geometry object (no light pass reads it: the shader is unlit).
  EXPECT_EQ(draws[1]->hdr.type, DDI_CMD_DRAW_GEOMETRY);
  EXPECT_EQ(draws[1]->geometryId, 42u);
  EXPECT_EQ(draws[1]->color, 0x80FF0102u);
}

TEST_F(GrRenderTest, NearestDepthsComeFromThisCallOrTheLast) {
  // The tables live as long as the process: collage 12 makes them cover
  // collage 9, which this first call does not draw; `fresh` is an id no call
  // has used yet.
  static u32 fresh = 5000;
  ++fresh;
  std::vector<GrSubmodel> first = {Item(4, 3, 4, 10), Item(4, 3, 4, 30), Item(4, 3, 6, 2),
                                   Item(4, 3, 12, 8)};
  Render(first);
  EXPECT_EQ(IGrRenderNearestShaderDepth(3), 2);
  EXPECT_EQ(IGrRenderNearestCollageDepth(4), 10);
  EXPECT_EQ(IGrRenderNearestCollageDepth(6), 2);

  // Kept: collage 4 still reports 10 and collage 9, which the last call did
  // not draw, +infinity; an id new to the tables starts at 0.
  std::vector<GrSubmodel> second = {Item(4, 3, 4, 50), Item(4, 3, 9, 60), Item(4, 3, fresh, 70)};
  const std::string freshLine = "collage " + std::to_string(fresh) + " at ";
  EXPECT_EQ(Render(second, GR_RENDER_KEEP_NEAREST_DEPTHS),
            (Lines{"batch 248", "shader 3", "collage 4 at 10", "buffer model 103 run 1",
                   "collage 9 at inf", "buffer model 103 run 2", freshLine + "0",
                   "buffer model 103 run 3"}));
  // Recomputed: this call's depths; a collage no item had is +infinity.
  EXPECT_EQ(Render(second),
            (Lines{"batch 248", "shader 3", "collage 4 at 50", "buffer model 103 run 1",
                   "collage 9 at 60", "buffer model 103 run 2", freshLine + "70",
                   "buffer model 103 run 3"}));
  EXPECT_EQ(IGrRenderNearestCollageDepth(6), std::numeric_limits<float>::infinity());
}

TEST_F(GrRenderTest, DefaultGroupMustStayEmpty) {
  std::vector<GrSubmodel> items = {Item(0, 3, 4, 10)};
  EXPECT_ASSERT(Render(items), "!array[GR_SORT_DEFAULT].Count()");
}

TEST_F(GrRenderTest, LoneItemWithThirtyThreeLightsGetsThirtyTwoSlots) {
  CGrLightZone* zone = IGrLightZoneFromHandle(ZoneWithLights(33));
  std::vector<GrSubmodel> items = {Item(2, 3, 4, 10)};
  items[0].shaderFlags = LIT;
  items[0].lightZone = zone;
  EXPECT_EQ(Render(items), (Lines{"32 lights", "batch 104", "shader 3", "collage 4 at 10",
                                  "buffer model 103 run 1"}));
  EXPECT_EQ(items[0].lightMask, 0xFFFFFFFFu);
}

TEST_F(GrRenderTest, FailedSelectionCutsTheBatchBeforeALaterItem) {
  CGrLightZone* first = IGrLightZoneFromHandle(ZoneWithLights(20));
  CGrLightZone* second = IGrLightZoneFromHandle(ZoneWithLights(20));
  std::vector<GrSubmodel> items = {Item(2, 3, 4, 10), Item(2, 3, 4, 10), Item(2, 3, 4, 10)};
  for (GrSubmodel& item : items)
    item.shaderFlags = LIT;
  items[0].lightZone = first;
  items[1].lightZone = second;
  items[2].lightZone = first;
  // The second item finds 12 free slots, then none: the batch ends before
  // it. The next batch starts empty: the second item keeps its 12 slots and
  // takes the 8 least recently used. The third item's lights, tried in list
  // order, take the least recently used slots outside the batch, which are
  // its own older ones: 12 are sent again before none is left, so it starts
  // a third batch, where its last 8 lights are sent again.
  EXPECT_EQ(Render(items),
            (Lines{"32 lights", "batch 104", "shader 3", "collage 4 at 10", "buffer model 103 run 1",
                   "20 lights", "batch 104", "shader 3", "collage 4 at 10", "buffer model 103 run 1",
                   "8 lights", "batch 104", "shader 3", "collage 4 at 10",
                   "buffer model 103 run 1"}));
  for (const GrSubmodel& item : items)
    EXPECT_EQ(std::popcount(item.lightMask), 20);
}

TEST_F(GrRenderTest, OnlyLitItemsWithNormalsAskForLights) {
  CGrLightZone* zone = IGrLightZoneFromHandle(ZoneWithLights(1));
  HGrDynaset flat = GrDynasetCreate(GR_FVF_POSITION, 0);
  HGrDynaset shaded = GrDynasetCreate(GR_FVF_POSITION | GR_FVF_NORMAL, 0);
  handles.push_back(flat);
  handles.push_back(shaded);
  struct Case {
    const char* what;
    u32 shaderFlags;
    HGrDynaset geometry;  // null: a geoset, which counts as having normals
    bool debugObject;
    u32 lightMask;
  };
  const Case cases[] = {
      {"lit shader on a geoset", LIT, nullptr, false, 1},
      {"unlit shader", 0, nullptr, false, 0},
      {"unlit shader with a debug object", 0, nullptr, true, 1},
      {"lit shader, geometry with normals", LIT, shaded, false, 1},
      {"lit shader, geometry without normals", LIT, flat, false, 0},
      {"debug object, geometry without normals", 0, flat, true, 0},
  };
  for (const Case& c : cases) {
    std::vector<GrSubmodel> items = {Item(2, 3, 4, 10)};
    items[0].shaderFlags = c.shaderFlags;
    items[0].lightZone = zone;
    items[0].lightMask = 0xDEAD;
    if (c.geometry)
      items[0].geometryId = IGrDynasetGetGeometry(c.geometry)->m_id;
    Render(items, 0, c.debugObject);
    EXPECT_EQ(items[0].lightMask, c.lightMask) << c.what;
  }
}

// Through the models: culling, binning and the counters.
class GrRenderModelTest : public GrRenderTest {
 protected:
  void SetUp() override {
    GrRenderTest::SetUp();
    for (u32 slot = 0; slot < GR_TRANSFORMS; ++slot)
      GrTransformLoadIdentity(slot);
    GrTransformFrustum(GR_TRANSFORM_PROJECTION, {-50, -50, 50, 50}, 100);
  }
  void TearDown() override {
    IGrModelReleaseQueue(deviceId);
    GrRenderTest::TearDown();
  }
  HHandle Keep(HHandle handle) {
    EXPECT_NE(handle, nullptr);
    handles.push_back(handle);
    return handle;
  }
  // Texture op 7 makes the material translucent (groups past 14 need it).
  HGrModel Model(float x, float depth, u32 sortOrder, u32 op = GR_TEXOP_LOAD) {
    HGrTexture texture = Keep(GrTextureCreateBlank(GR_FORMAT_DXT1, {4, 4}, 0, 0));
    HGrMaterial material =
        Keep(GrMaterialCreate(1, &texture, &op, nullptr, nullptr, nullptr, 0, sortOrder));
    float v[] = {x + 1, -1, depth, x - 1, -1, depth, x, 1, depth};
    u16 i[] = {0, 1, 2};
    HGrGeoset geoset = Keep(GrGeosetCreate(3, GR_FVF_POSITION, v, 3, i, 0));
    HGrModel model = GrModelCreate(1, &geoset, &material, nullptr, nullptr);
    handles.insert(handles.begin(), model);
    GrModelSetTransform(model);
    return model;
  }
  std::vector<u32> DrawnModels(const std::vector<HGrModel>& models, u32 flags) {
    GrDeviceRenderModels(device, u32(models.size()), models.data(), flags);
    IGrDeviceFlush(deviceId);
    sent = recorder.commands;
    std::vector<u32> ids;
    for (const DdiCmdDraw* draw : Draws())
      ids.push_back(draw->modelId);
    recorder.Clear();
    IGrModelReleaseQueue(deviceId);
    return ids;
  }
  static u32 Id(HGrModel model) { return IGrModelFromHandle(model)->m_id; }
};

TEST_F(GrRenderModelTest, VisibleSubmodelsAreDrawnInGroupOrder) {
  HGrModel near = Model(0, 10, 12);
  HGrModel far = Model(0, 50, 12);
  HGrModel behind = Model(0, -20, 12);
  HGrModel last = Model(0, 20, 16, 7);
  const std::vector<HGrModel> all = {near, far, behind, last};
  u32 calls = GrPerfGetCounter(GR_COUNTER_RENDER_CALLS, GR_PERIOD_CURRENT_FRAME);
  u32 models = GrPerfGetCounter(GR_COUNTER_RENDER_MODELS, GR_PERIOD_CURRENT_FRAME);
  EXPECT_EQ(DrawnModels(all, 0), (std::vector<u32>{Id(far), Id(near)}));
  EXPECT_EQ(GrPerfGetCounter(GR_COUNTER_RENDER_CALLS, GR_PERIOD_CURRENT_FRAME), calls + 1);
  EXPECT_EQ(GrPerfGetCounter(GR_COUNTER_RENDER_MODELS, GR_PERIOD_CURRENT_FRAME), models + 4);
  EXPECT_EQ(DrawnModels(all, GR_RENDER_LAST_GROUP), (std::vector<u32>{Id(last)}));
  EXPECT_EQ(DrawnModels({behind}, 0), std::vector<u32>{});
}

}  // namespace
