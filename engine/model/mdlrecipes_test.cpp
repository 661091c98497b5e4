// Material recipes on the recording back end: which form a material takes
// for the device's capabilities, the shader quality, the sort and the
// layers, and what its passes and stages hold.
#include "engine/model/mdlrecipes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/gr/grdevice.h"
#include "engine/gr/grsolid.h"
#include "engine/gr/grstage.h"
#include "engine/gr/grtest_util.h"
#include "engine/model/mdlapi.h"
#include "engine/model/mdlmaterials.h"
#include "engine/model/shaders/mdlshaders.h"

namespace mdlrecipes_test {

namespace {

constexpr u32 PS = MDL_CAPS_PIXEL_PROGRAMS;
constexpr u32 PROG = MDL_CAPS_PROGRAM_FORM;

struct Stage {
  u32 state, colorOp, alphaOp;
  bool operator==(const Stage&) const = default;
};
struct Pass {
  u32 blend;
  std::vector<Stage> stages;
  bool operator==(const Pass&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Pass& p) {
  out << "{blend " << p.blend << ":";
  for (const Stage& s : p.stages)
    out << " (0x" << std::hex << s.state << std::dec << ", " << s.colorOp << ", " << s.alphaOp
        << ")";
  return out << "}";
}

// What a material turned into.
struct Drawn {
  std::string kind;  // "fixed", "passes", "program", "data"
  u32 sort = 0;
  u32 flags = 0;
  std::vector<Pass> passes;  // explicit passes only
};

class RecipeTest : public GrDeviceTest {
 protected:
  void SetUp() override {
    GrDeviceTest::SetUp();
    for (u32 i = 0; i < 4; ++i) {
      const u32 colour = 0xFF000000u | (0x40 * (i + 1));
      tex[i] = GrTextureCreateColor(&colour);
    }
  }
  void TearDown() override {
    for (HGrTexture t : tex) HandleClose(t);
    ModelRecipesShutdown();
    ModelSetShaderQuality(1);
    GrDeviceTest::TearDown();
  }
  void SetCaps(u32 caps) {
    GrDeviceSetMode(device, GR_MODE_WINDOWED);
    GrDeviceSetModeMetric(device, GR_MODE_WINDOWED, GR_METRIC_CAPS, caps);
  }
  void DeviceRefuses(bool refuses) {
    recorder.SetResult(DDI_CMD_VALIDATE_SHADER, refuses ? DDI_RESULT_FAILED : 0);
  }
  ModelLayers Layers(std::vector<u32> ops, std::vector<u32> flags = {}) {
    ModelLayers l;
    for (u32 i = 0; i < ops.size(); ++i)
      l.Add(tex[i % 4], ops[i], i < flags.size() ? flags[i] : 0, 0, 0);
    return l;
  }
  u32 Validations() const { return u32(recorder.OfType(DDI_CMD_VALIDATE_SHADER).size()); }

  // Describes the material and closes it.
  Drawn Describe(HGrMaterial m) {
    Drawn d;
    if (!m) {
      d.kind = "none";
      return d;
    }
    const GrMaterialRenderInfo info = IGrMaterialGetRenderInfo(IGrMaterialFromHandle(m));
    d.sort = info.sortOrder;
    d.flags = info.materialFlags;
    if (DdiShaderIsBinary(info.shaderId)) {
      d.kind = "data";
    } else if (info.shaderFlags & GR_SHADER_PROGRAM) {
      d.kind = "program";
    } else {
      d.kind = validatedBefore != Validations() ? "passes" : "fixed";
      for (u32 p = 0; d.kind == "passes"; ++p) {
        u32 capacity[8];
        std::fill(std::begin(capacity), std::end(capacity), GR_STAGES_MAX);
        GrStageDef stages[GR_STAGES_MAX];
        u32 shaderFlags = 0;
        bool last = false;
        if (!DdiShaderGetStage(info.shaderId, p, capacity, stages, &shaderFlags, &last)) break;
        Pass pass{stages[capacity[p] - 1].colorOp, {}};
        for (u32 s = 0; s + 1 < capacity[p]; ++s)
          pass.stages.push_back({stages[s].argFlags, stages[s].colorOp, stages[s].alphaOp});
        d.passes.push_back(pass);
        if (last) break;
      }
    }
    HandleClose(m);
    return d;
  }
  HGrTexture tex[4] = {};
  ModelLayers plainLayers;
  u32 validatedBefore = 0;
  void Mark() { validatedBefore = Validations(); }
};

TEST_F(RecipeTest, ShaderMaterialsFollowCapabilitiesQualitySortAndLayers) {
  struct Case {
    const char* what;
    u32 caps, quality;
    std::vector<u32> ops;
    u32 sort;
    bool extra;
    const char* kind;
  };
  const Case cases[] = {
      {"two layers, opaque sort: the opaque shader material", PS, 0, {0, 14}, 2, false, "data"},
      {"two layers, blended sort: the blended one", PS, 0, {0, 14}, 11, false, "data"},
      {"the extra flag makes an opaque sort blended", PS, 1, {0, 14}, 2, true, "data"},
      {"three layers ending in 14 at quality 1", PS, 1, {0, 14, 14}, 2, false, "data"},
      {"three layers at quality 0: passes", PS, 0, {0, 14, 14}, 2, false, "passes"},
      {"three layers ending in 13: passes", PS, 1, {0, 14, 13}, 2, false, "passes"},
      {"four layers: passes", PS, 1, {0, 14, 14, 14}, 2, false, "passes"},
      {"program form, two layers: the glow program", PS | PROG, 1, {0, 14}, 2, false, "program"},
      {"program form, three layers: passes", PS | PROG, 1, {0, 14, 14}, 2, false, "passes"},
      {"no pixel programs: passes", PROG, 1, {0, 14}, 2, false, "passes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetCaps(c.caps);
    ModelSetShaderQuality(c.quality);
    Mark();
    const Drawn d = Describe(ModelMtlShader(Layers(c.ops), 0, c.sort, nullptr, c.extra));
    EXPECT_EQ(d.kind, c.kind);
  }
}

TEST_F(RecipeTest, MultiPassRecipesHoldTheirPassesAndStages) {
  const ModelEffectRecord withFlag{1};
  struct Case {
    const char* what;
    u32 quality;
    std::vector<u32> ops;
    u32 sort;
    const ModelEffectRecord* record;
    std::vector<Pass> passes;
  };
  const Case cases[] = {
      {"two layers: one pass of the second layer", 1, {0, 14}, 2, nullptr,
       {{0, {{0x603, 14, 14}}}}},
      {"blended sort: the first pass blends (7)", 1, {0, 14}, 11, nullptr,
       {{7, {{0x603, 14, 14}}}}},
      {"three layers, quality 0, third layer blended by 3 (as 4)", 0, {0, 14, 3}, 2, nullptr,
       {{0, {{0xC03, 13, 14}}}, {4, {{3, 0, 16}, {2, 16, 14}}}}},
      {"three layers, record flag 0, operation 7", 1, {0, 14, 7}, 2, &withFlag,
       {{0, {{0xC03, 14, 14}}}, {7, {{0x303, 13, 21}, {2, 16, 14}}}}},
      {"four layers with the record: only the last detail pass takes it", 1, {0, 14, 5, 8}, 2,
       &withFlag,
       {{0, {{0xC03, 14, 14}}},
        {5, {{3, 0, 16}, {2, 16, 14}}},
        {8, {{0x303, 13, 16}, {2, 16, 14}}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ModelSetShaderQuality(c.quality);
    Mark();
    const Drawn d = Describe(ModelMtlPasses(Layers(c.ops), 0, c.sort, c.record, false));
    ASSERT_EQ(d.kind, "passes");
    EXPECT_EQ(d.passes, c.passes);
    EXPECT_EQ(d.sort, c.sort);
  }
  EXPECT_EQ(Describe(ModelMtlPasses(Layers({0}), 0, 2, nullptr, false)).kind, "none")
      << "one layer has no passes";
}

TEST_F(RecipeTest, AMaterialTheDeviceRefusesIsClosedAndTheNextRecipeTried) {
  DeviceRefuses(true);
  EXPECT_EQ(Describe(ModelMtlPasses(Layers({0, 14}), 0, 2, nullptr, false)).kind, "none");
  EXPECT_EQ(Describe(ModelMtlTranslucentStages(Layers({0, 14}), 0, 11)).kind, "none");
  // The translucent chain then falls through to the plain build.
  static bool plainAsked = false;
  plainAsked = false;
  plainLayers = Layers({0, 14});
  const auto plain = [](void* layers) -> HGrMaterial {
    plainAsked = true;
    return ModelMtlFixed(*static_cast<const ModelLayers*>(layers), 0, 0);
  };
  Mark();
  const Drawn d = Describe(ModelMtlTranslucent(Layers({0, 14}), 0, 0, 0, plain, &plainLayers));
  EXPECT_TRUE(plainAsked);
  EXPECT_NE(d.kind, "none");
}

TEST_F(RecipeTest, TranslucentRecipes) {
  struct Case {
    const char* what;
    std::vector<u32> ops, flags;
    u32 sort;
    std::vector<Pass> passes;  // empty: not a stages material
    u32 drawnSort;
  };
  const Case cases[] = {
      {"base 0 with a detail: one blended pass", {0, 14}, {0, 0}, 0,
       {{7, {{0x221, 0, 13}, {1, 14, 16}}}}, 11},
      {"base 7: sort 15 and the 0x02 state", {7, 13}, {0, 0}, 0,
       {{7, {{0x203, 0, 13}, {1, 13, 16}}}}, 15},
      {"a glow layer doubles the base at quality 1", {0, 14}, {0, 0x22}, 11,
       {{7, {{0x621, 14, 13}, {1, 14, 16}}}}, 15},
      {"a layer with all of 0x200022 is left out", {0, 14}, {0, 0x200022}, 0,
       {{7, {{0x621, 14, 13}}}}, 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Mark();
    const Drawn d = Describe(ModelMtlTranslucentStages(Layers(c.ops, c.flags), 0, c.sort));
    ASSERT_EQ(d.kind, "passes");
    EXPECT_EQ(d.passes, c.passes);
    EXPECT_EQ(d.sort, c.drawnSort);
  }
  struct Refused {
    const char* what;
    std::vector<u32> ops;
  };
  for (const Refused& r : {Refused{"five layers", {0, 14, 14, 14, 14}},
                           Refused{"base operation 3", {3, 14}},
                           Refused{"a later operation not 13 or 14", {0, 5}}}) {
    EXPECT_EQ(Describe(ModelMtlTranslucentStages(Layers(r.ops), 0, 0)).kind, "none") << r.what;
  }
  // Simple translucency: every layer of operation 3, no stage bits 0x7.
  Mark();
  const Drawn simple = Describe(ModelMtlTranslucentSimple(Layers({3, 3}), 0, 11));
  EXPECT_EQ(simple.kind, "fixed");
  EXPECT_EQ(simple.sort, 15u);
  EXPECT_EQ(Describe(ModelMtlTranslucentSimple(Layers({3, 3}, {0, 1}), 0, 0)).kind, "none");
  EXPECT_EQ(Describe(ModelMtlTranslucentSimple(Layers({3, 0}), 0, 0)).kind, "none");
}

TEST_F(RecipeTest, TheTranslucentChainTakesTheFirstRecipeThatGivesAMaterial) {
  SetCaps(PS);
  const auto never = [](void*) -> HGrMaterial {
    ADD_FAILURE() << "the plain build is the last resort";
    return nullptr;
  };
  struct Case {
    const char* what;
    u32 pixelShader;
    std::vector<u32> ops, flags;
    const char* kind;
    std::vector<Pass> passes;
    u32 sort;
  };
  const Case cases[] = {
      {"pixel shader 1: the blended shader material", 1, {0, 14}, {0, 0}, "data", {}, 0},
      {"no shader: translucent stages", 0, {0, 14}, {0, 0}, "passes",
       {{7, {{0x221, 0, 13}, {1, 14, 16}}}}, 11},
      {"detail operation 5 with a glow layer: the two-stage pass", 0, {0, 5}, {0, 0x22},
       "passes", {{7, {{0xC03, 14, 0}, {9, 19, 0}}}}, 11},
      {"all operations 3: drawn with 4, blended", 0, {3, 3}, {0, 0}, "fixed", {}, 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Mark();
    const Drawn d =
        Describe(ModelMtlTranslucent(Layers(c.ops, c.flags), c.pixelShader, 0, 0, never, nullptr));
    EXPECT_EQ(d.kind, c.kind);
    if (!c.passes.empty()) { EXPECT_EQ(d.passes, c.passes); }
    // Material data carries its own sort.
    if (d.kind != "data") { EXPECT_EQ(d.sort, c.sort); }
  }
}

TEST_F(RecipeTest, ExtraLayerAndFixedQualityAdjustment) {
  const u32 white = 0xFFFFFFFF, clearColour = 0;
  HGrTexture whiteTex = GrTextureCreateColor(&white);
  HGrTexture clearTex = GrTextureCreateColor(&clearColour);
  // First operation 0 without a shader: one white layer, sort 0.
  Mark();
  Drawn d = Describe(ModelMtlExtraLayer(Layers({0, 14}), 0, 2, 11, whiteTex, clearTex));
  EXPECT_EQ(d.kind, "fixed");
  EXPECT_EQ(d.flags & 0x12, 0x12u) << "set flags with 0x10";
  // With pixel shader 2 on a device with programs, the shader material of
  // the layers and the clear layer (three layers, third operation 1: passes).
  SetCaps(PS);
  Mark();
  d = Describe(ModelMtlExtraLayer(Layers({0, 14}), 2, 0, 2, whiteTex, clearTex));
  EXPECT_EQ(d.kind, "passes");
  EXPECT_EQ(d.passes.size(), 2u);
  // One layer and the clear one: the two-layer shader material, which
  // cannot carry the key's flag 0x10 (material data refuses it).
  d = Describe(ModelMtlExtraLayer(Layers({7}), 1, 2, 2, whiteTex, clearTex));
  EXPECT_EQ(d.kind, "data");
  EXPECT_EQ(d.flags & 0x10, 0u);
  HandleClose(whiteTex);
  HandleClose(clearTex);

  // Quality 1 turns a stage with 0x20 and 0x02 into 0x20 and 0x04 and marks
  // the material; quality 0 leaves both.
  for (u32 quality : {0u, 1u}) {
    ModelSetShaderQuality(quality);
    d = Describe(ModelMtlFixed(Layers({0}, {0x22}), 0, 0));
    EXPECT_EQ((d.flags & 0x2000) != 0, quality == 1) << quality;
  }
}

// A model file's layers that the stage builder could not combine under some
// device's stage budget are refused with a line in the log (the material is
// then drawn white) instead of reaching the builder's assertions.
TEST_F(RecipeTest, FixedLayersTheStageBuilderCannotCombineAreRefused) {
  constexpr u32 MODULATE = GR_TEXFLAG_MODULATE_ARG | GR_TEXFLAG_DIFFUSE_COLOR_ARG;
  constexpr u32 ADD = GR_TEXFLAG_ADD_ARG | GR_TEXFLAG_DIFFUSE_COLOR_ARG;
  const ModelLayers broken = Layers({0, 3, 3, 3}, {0, MODULATE, ADD, 0});
  LogCapture log;
  EXPECT_EQ(Describe(ModelMtlFixed(broken, 0, 0)).kind, "none");
  EXPECT_EQ(Describe(ModelMtlMipView(broken, 0, 0)).kind, "none");
  const std::vector<std::string> lines = log.Lines();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.find("cannot combine") != l.npos; }),
            2);
  Mark();
  EXPECT_EQ(Describe(ModelMtlFixed(Layers({0, 3}), 0, 0)).kind, "fixed");
}

TEST_F(RecipeTest, AnUnknownPixelShaderIdIsLoggedAndDrawnWithout) {
  LogCapture log;
  Mark();
  const Drawn d = Describe(ModelMtlExtraLayer(Layers({7}), 5, 0, 0, tex[0], tex[1]));
  EXPECT_EQ(d.kind, "fixed");
  bool found = false;
  for (const std::string& line : log.Lines())
    found |= line.find("pixel shader id 5") != std::string::npos;
  EXPECT_TRUE(found);
}

}  // namespace

namespace {

// The built-in shader materials are whole material data the graphics core
// reads: each resolves to a valid material taking its layer textures.
TEST_F(RecipeTest, EveryShaderMaterialIsDataTheCoreAccepts) {
  const u32 textures[MDL_SHADER_KINDS] = {2, 2, 2, 2, 3};
  for (u32 k = 0; k < MDL_SHADER_KINDS; ++k) {
    SCOPED_TRACE(k);
    const ModelShaderData data = ModelShaderMaterialData(ModelShaderKind(k));
    HGrMaterial m = GrMaterialCreateFromData(data.size, data.bytes, textures[k], tex, 0, nullptr, 0);
    ASSERT_NE(m, nullptr);
    CGrMaterial* object = IGrMaterialFromHandle(m);
    IGrMaterialResolve(object);
    EXPECT_TRUE(IGrMaterialIsValid(object));
    HandleClose(m);
  }
  const ModelShaderData glow = ModelGlowProgramData();
  EXPECT_EQ(glow.size % 4, 0u);
  EXPECT_NE(ModelGlowProgram(), nullptr);
}

}  // namespace

}  // namespace mdlrecipes_test
