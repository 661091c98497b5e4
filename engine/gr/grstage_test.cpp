#include "engine/gr/grstage.h"

#include <vector>

#include "tools/testing/qvtest.h"

namespace {

// The fields the combiner decides: colour op, alpha op, texture layer and
// the carried flags.
struct Rec {
  u32 colorOp;
  u32 alphaOp;
  s32 texLayer;
  u32 carried;
  bool operator==(const Rec&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Rec& r) {
  return out << "{" << r.colorOp << "," << r.alphaOp << "," << r.texLayer << ",0x" << std::hex
             << r.carried << std::dec << "}";
}

struct Pass {
  std::vector<Rec> records;
  bool last;
};

std::vector<Pass> BuildAll(const std::vector<u32>& ops, const std::vector<u32>& flags,
                           u32 budget) {
  std::vector<Pass> passes;
  u32 counts[16] = {};
  for (u32 p = 0; p < 16; ++p) {
    counts[p] = budget;
    GrStageDef records[GR_STAGES_MAX] = {};
    bool last = false;
    GrStageBuildPass(u32(ops.size()), ops.data(), flags.data(), p, counts, records, &last);
    Pass pass{{}, last};
    for (u32 i = 0; i < counts[p]; ++i) {
      const GrStageDef& r = records[i];
      EXPECT_EQ(r.pixelProgram, -1);
      pass.records.push_back(
          {r.colorOp, r.alphaOp, r.texLayer, r.texFlags & (GR_TEXFLAG_CARRY | GR_TEXFLAG_PASS_BREAK)});
    }
    passes.push_back(pass);
    if (last) break;
  }
  return passes;
}

TEST(GrStage, LayersAreSpreadOverPassesUnderTheStageBudget) {
  constexpr u32 K = GR_TEXOP_KEEP_ALPHA;
  constexpr u32 C = GR_TEXOPS;  // alpha op of a closing record
  struct Case {
    const char* name;
    std::vector<u32> ops;
    std::vector<u32> flags;
    u32 budget;
    std::vector<Pass> expected;
  };
  const Case cases[] = {
      {"one load layer", {0}, {0}, 7, {{{{0, K, 0, 0}, {0, C, -1, 0}}, true}}},
      {"load then modulate in one pass",
       {0, 13},
       {0, 0},
       7,
       {{{{0, K, 0, 0}, {13, K, 1, 0}, {0, C, -1, 0}}, true}}},
      {"load then modulate over two passes",
       {0, 13},
       {0, 0},
       2,
       {{{{0, K, 0, 0}, {0, C, -1, 0}}, false}, {{{0, K, 1, 0}, {13, C, -1, 0}}, true}}},
      {"a pass break closes the pass before it and its own right after",
       {0, 13},
       {0, GR_TEXFLAG_PASS_BREAK},
       7,
       {{{{0, K, 0, 0}, {0, C, -1, 0}}, false},
        {{{0, K, 1, GR_TEXFLAG_PASS_BREAK}, {13, C, -1, GR_TEXFLAG_PASS_BREAK}}, true}}},
      {"the carry bit reaches every later record",
       {0, 13},
       {GR_TEXFLAG_CARRY, 0},
       2,
       {{{{0, K, 0, GR_TEXFLAG_CARRY}, {0, C, -1, GR_TEXFLAG_CARRY}}, false},
        {{{0, K, 1, GR_TEXFLAG_CARRY}, {13, C, -1, GR_TEXFLAG_CARRY}}, true}}},
      {"an additive base blends into the frame buffer",
       {3, 3},
       {0, 0},
       7,
       {{{{0, K, 0, 0}, {3, K, 1, 0}, {3, C, -1, 0}}, true}}},
      {"an argument layer gets a first stage of its own",
       {0},
       {GR_TEXFLAG_MODULATE_ARG | GR_TEXFLAG_DIFFUSE_COLOR_ARG},
       7,
       {{{{13, K, 0, 0}, {0, C, -1, 0}}, true}}},
      {"after a textured argument layer, the load base follows in its reversed op",
       {0, 13},
       {0, GR_TEXFLAG_MODULATE_ARG | GR_TEXFLAG_DIFFUSE_COLOR_ARG},
       7,
       {{{{13, K, 1, 0}, {13, K, 0, 0}, {0, C, -1, 0}}, true}}},
      {"an untextured layer naming no argument, as a damaged file may, is drawn textured",
       {0, 13},
       {0, GR_TEXFLAG_TEXTURE_IDENTITY},
       7,
       {{{{0, K, 0, 0}, {13, K, 1, 0}, {0, C, -1, 0}}, true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Pass> passes = BuildAll(c.ops, c.flags, c.budget);
    ASSERT_EQ(passes.size(), c.expected.size());
    for (size_t p = 0; p < passes.size(); ++p) {
      EXPECT_EQ(passes[p].records, c.expected[p].records) << "pass " << p;
      EXPECT_EQ(passes[p].last, c.expected[p].last) << "pass " << p;
    }
  }
}

// Layers from outside data are checked before they reach the builder:
// under some stage budget these would meet a condition it asserts on.
TEST(GrStage, LayersTheBuilderCannotCombineAreFound) {
  constexpr u32 MODULATE = GR_TEXFLAG_MODULATE_ARG | GR_TEXFLAG_DIFFUSE_COLOR_ARG;
  constexpr u32 ADD = GR_TEXFLAG_ADD_ARG | GR_TEXFLAG_DIFFUSE_COLOR_ARG;
  struct Case {
    const char* name;
    std::vector<u32> ops;
    std::vector<u32> flags;
    bool usable;
  };
  const Case cases[] = {
      {"one load layer", {0}, {0}, true},
      {"load, then modulated by the diffuse colour", {0, 13}, {0, MODULATE}, true},
      {"load, then additive", {0, 3}, {0, 0}, true},
      {"a run split over passes whose second pass reverses onto an additive layer",
       {0, 3, 3, 3},
       {0, MODULATE, ADD, 0},
       false},
      {"an op past the known ones", {0, GR_TEXOPS}, {0, 0}, false},
      {"no layers", {}, {}, false},
      {"more layers than a material holds", std::vector<u32>(33, 0), std::vector<u32>(33, 0),
       false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GrStageCheckLayers(u32(c.ops.size()), c.ops.data(), c.flags.data()), c.usable)
        << c.name;
  }
  // What the check refuses is what the builder asserts on.
  EXPECT_ASSERT(BuildAll({0, 3, 3, 3}, {0, MODULATE, ADD, 0}, 3),
                "CheckLoadOp(colorOp) || state->currentStage != 1 || "
                "state->loadReversedOp == GR_TEXOP_LOAD");
}

TEST(GrStage, OperationProperties) {
  struct Case {
    u32 op;
    bool load;
    bool alpha;
  };
  const Case cases[] = {{0, true, false},  {1, true, true},   {2, true, true},  {3, false, false},
                        {4, false, true},  {6, false, false}, {11, false, true}, {13, false, false},
                        {15, false, true}, {16, false, true}, {23, false, true}};
  for (const Case& c : cases) {
    EXPECT_EQ(CheckLoadOp(c.op), c.load) << c.op;
    EXPECT_EQ(CheckAlphaOp(c.op), c.alpha) << c.op;
  }
  EXPECT_EQ(GrStageArgumentOp(GR_TEXFLAG_ADD_ARG | GR_TEXFLAG_MODULATE_ARG), 3u);
  EXPECT_EQ(GrStageArgumentOp(GR_TEXFLAG_DXTL | GR_TEXFLAG_MODULATE_ARG), 7u);
  EXPECT_EQ(GrStageArgumentOp(GR_TEXFLAG_MODULATE_2X_ARG), 14u);
  EXPECT_EQ(GrStageArgumentOp(0x8), GR_TEXOPS);
}

}  // namespace
