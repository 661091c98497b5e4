#include "engine/map/terrain/trnlightmap.h"

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "engine/map/terrain/trntest_util.h"
#include "engine/map/terrain/trntexture.h"
#include "engine/map/terrain/trnupdate.h"
#include "tools/testing/qvlog.h"
#include "tools/testing/qvtest.h"

namespace ITerrain {
namespace {

using ShadowMap = std::vector<u8>;

ShadowMap EmptyShadow() {
  return ShadowMap(SHADOW_MAP_BYTES, 0);
}

// Sets shadow bit (c, r) of cell (cx, cy); c and r may reach the border.
void SetBit(ShadowMap* map, u32 cx, u32 cy, s32 c, s32 r) {
  const u32 col = cx * 8 + 8 + c, row = cy * 8 + 8 + r;
  (*map)[row * SHADOW_PITCH + col / 8] |= static_cast<u8>(0x80 >> (col % 8));
}

std::vector<u8> Cell(u32 level, std::array<u8, 4> corners, const ShadowMap& shadow,
                     bool masked = false) {
  const u32 n = 8u >> level;
  std::vector<u8> out(n * n, 0xEE);
  TrnLightCell(level, corners.data(), shadow.data(), 3, 4, masked, out.data(), n);
  return out;
}

TEST(TrnLightMap, CellTexelsInterpolateAcrossTheDiagonal) {
  const ShadowMap none = EmptyShadow();
  EXPECT_EQ(Cell(2, {10, 20, 30, 40}, none), (std::vector<u8>{10, 15, 20, 25}));
  EXPECT_EQ(Cell(3, {10, 20, 30, 40}, none), (std::vector<u8>{10}));
  EXPECT_EQ(Cell(1, {100, 100, 100, 100}, none), std::vector<u8>(16, 100));
  // Level 0: the upper-left triangle from I00, I10, I01, the rest from I11.
  const std::vector<u8> fine = Cell(0, {0, 80, 160, 240}, none);
  EXPECT_EQ(fine[0], 0);
  EXPECT_EQ(fine[7], 70);      // i = 7: (7 * 80 + 4) / 8
  EXPECT_EQ(fine[7 * 8], 140);
  EXPECT_EQ(fine[63], 210);    // (6 * 240 + 80 + 160 + 4) / 8
  EXPECT_EQ(Cell(0, {200, 200, 200, 200}, none, true), std::vector<u8>(64, 0));
  EXPECT_EQ(Cell(3, {200, 200, 200, 200}, none, true), std::vector<u8>(1, 0));
}

// One set shadow bit at cell bit (2, 2), seen through each level's filter.
TEST(TrnLightMap, ShadowBitsAttenuateByEachLevelsFilter) {
  ShadowMap shadow = EmptyShadow();
  SetBit(&shadow, 3, 4, 2, 2);
  const struct {
    u32 level, texel;
    u8 light;
  } cases[] = {
      {0, 2 * 8 + 2, 96},   // weight 4 of 16
      {0, 2 * 8 + 3, 112},  // weight 2
      {0, 3 * 8 + 3, 120},  // weight 1
      {0, 4 * 8 + 4, 128},  // out of reach
      {1, 1 * 4 + 1, 120},  // group (1, 1) counts 1 with weight 4 of 64
      {1, 0 * 4 + 0, 126},  // weight 1
      {2, 0, 120},          // one bit of the 16 in the quadrant
      {2, 3, 128},
      {3, 0, 126},          // one bit of 64
  };
  for (const auto& c : cases)
    EXPECT_EQ(Cell(c.level, {128, 128, 128, 128}, shadow)[c.texel], c.light)
        << "level " << c.level << " texel " << c.texel;
  // A bit of the neighbouring cell reaches over the border at level 0.
  ShadowMap border = EmptyShadow();
  SetBit(&border, 3, 4, -1, 0);
  EXPECT_EQ(Cell(0, {160, 160, 160, 160}, border)[0], 140);  // weight 2
}

TEST(TrnLightMap, LightBlocksEncodeShadowAsAlpha) {
  u8 out[16];
  u8 flat[16];
  std::memset(flat, 77, 16);
  TrnLightEncodeBlock(flat, 0x2800, out);
  EXPECT_EQ(out[0], 255 - 77);
  EXPECT_EQ(out[1], 255 - 77);
  for (u32 i = 2; i < 8; ++i)
    EXPECT_EQ(out[i], 0) << i;
  EXPECT_EQ(u16(out[8] | out[9] << 8), 0x2800);
  EXPECT_EQ(u16(out[10] | out[11] << 8), 0x2800);
  // A ramp from 0 to 105: indices step through the eight alpha levels.
  u8 ramp[16];
  for (u32 t = 0; t < 16; ++t)
    ramp[t] = static_cast<u8>(t * 7);
  TrnLightEncodeBlock(ramp, 0, out);
  EXPECT_EQ(out[0], 255);
  EXPECT_EQ(out[1], 255 - 105);
  u64 bits = 0;
  for (u32 i = 0; i < 6; ++i)
    bits |= u64(out[2 + i]) << (8 * i);
  static const u32 INDEX[8] = {0, 2, 3, 4, 5, 6, 7, 1};
  const u32 r = 0x70000 / 105;
  for (u32 t = 0; t < 16; ++t)
    EXPECT_EQ((bits >> (3 * t)) & 7, INDEX[(r * (t * 7) + 32768) >> 16]) << t;
}

// The texture task's shadow and light phases over one chunk.
class TrnLightTask : public ::testing::Test {
 protected:
  void SetUp() override {
    m_terrain = TrnTestHillyTerrain(64, 64);
    m_chunk = m_terrain->chunks.GetOrCreateChunk({1, 0});
  }
  void TearDown() override { TrnDestroy(m_terrain); }
  // Runs phases 1 and 2; the light image stays in the texture manager.
  void Light(s32 level, s64 budgetPerCall = 1000000) {
    m_chunk->builtTexLevel = level;
    TrnTask task{0, {1, 0}, 1, 0};
    s64 budget = budgetPerCall;
    ASSERT_TRUE(TrnTexShadowPhase(m_terrain, &task, &budget));
    while (task.phase == 2) {
      budget = budgetPerCall;
      ASSERT_TRUE(TrnTexLightPhase(m_terrain, &task, &budget));
    }
    m_steps = task.phase;
  }
  CTerrain* m_terrain = nullptr;
  CChunk* m_chunk = nullptr;
  u32 m_steps = 0;
};

TEST_F(TrnLightTask, LightTextureHoldsTheIntensitiesAtEachLevel) {
  for (s32 level = 0; level < 4; ++level) {
    Light(level);
    EXPECT_EQ(m_steps, 3u) << "a low-resolution chunk blends next";
    CTexWork& w = *m_terrain->tex.work;
    ASSERT_NE(w.lightMap, nullptr);
    // Block 0's alpha range is 255 minus the light range of its texels,
    // the least light of which is at most cell (32, 0)'s corner intensity.
    const u8 i00 = m_terrain->mapMgr.intensity.At(32, 0);
    const u8* block = w.lightMap[0];
    EXPECT_GE(block[0], 255 - i00) << level;
    EXPECT_EQ(u16(block[8] | block[9] << 8), m_terrain->tex.shadowColor);
    TrnTexFreeBuffers(m_terrain);
    EXPECT_EQ(w.lightMap, nullptr);
  }
}

TEST_F(TrnLightTask, StepsWaitForTheirBudget) {
  m_chunk->builtTexLevel = 0;
  TrnTask task{0, {1, 0}, 1, 0};
  s64 budget = 299;
  EXPECT_FALSE(TrnTexShadowPhase(m_terrain, &task, &budget));
  budget = 300;
  EXPECT_TRUE(TrnTexShadowPhase(m_terrain, &task, &budget));
  EXPECT_EQ(budget, 0);
  // Level 0: two row steps of 1000 (capped from 1500), then the texture.
  for (u32 step = 0; step < 2; ++step) {
    budget = 999;
    EXPECT_FALSE(TrnTexLightPhase(m_terrain, &task, &budget));
    budget = 1000;
    EXPECT_TRUE(TrnTexLightPhase(m_terrain, &task, &budget));
  }
  EXPECT_EQ(task.step, 0x10000u);
  budget = 1000;
  EXPECT_TRUE(TrnTexLightPhase(m_terrain, &task, &budget));
  EXPECT_EQ(task.phase, 3u);
  TrnTexFreeBuffers(m_terrain);
}

TEST_F(TrnLightTask, DamagedShadowDataLightTheChunkFully) {
  // A record whose runs end early.
  std::vector<u8> table;
  const u32 chunks = 4;
  for (u32 c = 0; c < chunks; ++c) {
    const u8 data[3] = {255, 18, 255};
    table.insert(table.end(), {3, 0, 0, 0});
    table.insert(table.end(), data, data + 3);
    table.insert(table.end(), SHADOW_MASK_BYTES, 0);
  }
  ASSERT_TRUE(m_terrain->mapMgr.shadows.Read(table.data(), table.data() + table.size()));
  std::memset(m_terrain->tex.work->shadowBits, 0xFF, SHADOW_MAP_BYTES);
  QvLogCapture log;
  TrnTask task{0, {1, 0}, 1, 0};
  s64 budget = 1000;
  EXPECT_TRUE(TrnTexShadowPhase(m_terrain, &task, &budget));
  const std::vector<std::string> lines = log.Take();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Shadow decompression failure"), 1);
  const u8* bits = m_terrain->tex.work->shadowBits;
  EXPECT_TRUE(std::all_of(bits, bits + SHADOW_MAP_BYTES, [](u8 b) { return b == 0; }));
}

}  // namespace
}  // namespace ITerrain
