// The shader cache on a real software device.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/gr/dx9/dxdecl.h"
#include "engine/gr/dx9/dxshadercache.h"
#include "engine/gr/dx9/dxtest_util.h"
#include "engine/gr/dx9/dxvsgen.h"
#include "platform/gpu/gpu_device.h"

namespace {

class DxShaderCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(gpu.device, nullptr);
    cache = IDxShaderCacheCreate(gpu.device, [](const char*, u32) -> u32 { return 7; });
  }
  void TearDown() override { IDxShaderCacheDestroy(cache); }
  CGpuCallLog& Calls() { return gpu.Calls(); }

  DxTestDevice gpu{GPU_CREATE_HARDWARE_VERTEXPROCESSING};
  CDxShaderCache* cache = nullptr;
};

// A SHAD record: the tokens, then the register words, then the name offsets
// and the names. Offsets are relative to the field that holds them.
std::vector<u8> Shad(const std::vector<u32>& tokens,
                     const std::vector<std::pair<u32, std::string>>& constants) {
  std::vector<u8> out(28, 0);
  auto put = [&](size_t at, u32 v) { std::memcpy(out.data() + at, &v, 4); };
  std::memcpy(out.data(), "SHAD", 4);
  put(8, u32(tokens.size()));
  put(12, u32(out.size() - 12));
  for (u32 t : tokens)
    out.insert(out.end(), reinterpret_cast<u8*>(&t), reinterpret_cast<u8*>(&t) + 4);
  put(16, u32(constants.size()));
  put(20, u32(out.size() - 20));
  for (const auto& c : constants) {
    const u32 r = c.first;
    out.insert(out.end(), reinterpret_cast<const u8*>(&r), reinterpret_cast<const u8*>(&r) + 4);
  }
  const size_t table = out.size();
  put(24, u32(table - 24));
  out.resize(table + 4 * constants.size());
  for (size_t i = 0; i < constants.size(); ++i) {
    put(table + 4 * i, u32(out.size() - (table + 4 * i)));
    out.insert(out.end(), constants[i].second.begin(), constants[i].second.end());
    out.push_back(0);
  }
  put(4, u32(out.size() - 8));
  return out;
}

const std::vector<u32> kVsTokens = {0xFFFE0101, 0x1F,       0x80000000, 0x900F0000, 0x14,
                                    0xC00F0000, 0x90E40000, 0xA0E40000, 0xFFFF};

TEST_F(DxShaderCacheTest, SharedRecordsAndReusedIds) {
  const auto a = Shad(kVsTokens, {{0 | 4 << 16, "grWorldViewProj"}});
  const auto b = a;  // byte-identical
  const u32 idA = IDxShaderCacheAdd(cache, a.data(), u32(a.size()));
  const u32 idB = IDxShaderCacheAdd(cache, b.data(), u32(b.size()));
  EXPECT_EQ(idA, idB);
  EXPECT_EQ(IDxShaderCacheRecordCount(cache), 1u);
  const auto other = Shad(kVsTokens, {{4 | 4 << 16, "grWorldViewProj"}});
  const u32 idOther = IDxShaderCacheAdd(cache, other.data(), u32(other.size()));
  EXPECT_NE(idOther, idA);
  IDxShaderCacheRelease(cache, idA);
  EXPECT_EQ(IDxShaderCacheRecordCount(cache), 2u);
  IDxShaderCacheRelease(cache, idB);
  EXPECT_EQ(IDxShaderCacheRecordCount(cache), 1u);
  const auto third = Shad(kVsTokens, {{8 | 4 << 16, "grWorldViewProj"}});
  EXPECT_EQ(IDxShaderCacheAdd(cache, third.data(), u32(third.size())), idA);  // reused
}

TEST_F(DxShaderCacheTest, MaterialVertexShaderAndItsMap) {
  const auto rec = Shad(kVsTokens, {{4 | 1 << 16, "mySpecial"}, {0 | 4 << 16, "grWorldViewProj"}});
  const u32 id = IDxShaderCacheAdd(cache, rec.data(), u32(rec.size()));
  const std::vector<u32>* map = nullptr;
  CGpuVertexShader* shader =
      IDxShaderCacheGetVertexShader(cache, &map, id, 0x123, 0x112, 0, nullptr, 67);
  EXPECT_NE(shader, nullptr);
  // Sorted by map id: the built-in (5) before the named constant (54 + 7).
  EXPECT_EQ(*map, (std::vector<u32>{5, 0 | 4 << 16, 61, 4 | 1 << 16}));
  // Only the id matters for a material's own shader.
  EXPECT_EQ(IDxShaderCacheGetVertexShader(cache, &map, id, 0, 0x2, 0, nullptr, 67), shader);
  EXPECT_EQ(Calls().Count(GPU_CALL_CREATE_VERTEX_SHADER), 1u);
}

TEST_F(DxShaderCacheTest, MalformedRecordsAreRefused) {
  auto good = Shad(kVsTokens, {{0 | 4 << 16, "grWorldViewProj"}});
  struct Case {
    const char* what;
    size_t at;
    u32 value;
    size_t bytes;
  };
  const Case cases[] = {
      {"size past the data", 4, 0x10000, 0},
      {"token count past the record", 8, 0x4000, 0},
      {"tokens before the record", 12, u32(-100), 0},
      {"names past the end", 24, 0x1000, 0},
      {"zero register count", 28 + 36, 4, 0},
      {"truncated", 0, 0, 20},
      {"no tokens", 8, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto bad = good;
    if (!c.bytes)
      std::memcpy(bad.data() + c.at, &c.value, 4);
    const u32 bytes = c.bytes ? u32(c.bytes) : u32(bad.size());
    EXPECT_EQ(IDxShaderCacheAdd(cache, bad.data(), bytes), DX_SHADER_ID_NONE);
  }
  EXPECT_EQ(IDxShaderCacheRecordCount(cache), 0u);
}

// Which light constants a generated shader's map holds.
bool Has(const std::vector<u32>& map, u32 id) {
  for (size_t i = 0; i < map.size(); i += 2)
    if (map[i] == id)
      return true;
  return false;
}

TEST_F(DxShaderCacheTest, RejectedShadersAreSimplified) {
  const u32 texGen[1] = {0};
  const u32 key = 0x100 | (2 << 3) | 3;  // diffuse, 2 point, 3 directional, distance fog
  // Rejected six times: (2,3) (1,3) (0,3) (0,2) (0,1) (0,0); accepted with no fog.
  Calls().Script({GPU_CALL_CREATE_VERTEX_SHADER, GPU_ERR_INVALIDCALL, 6});
  const std::vector<u32>* map = nullptr;
  CGpuVertexShader* shader =
      IDxShaderCacheGetVertexShader(cache, &map, DX_SHADER_ID_NONE, key, 0x112, 1, texGen, 67);
  ASSERT_NE(shader, nullptr);
  EXPECT_EQ(Calls().Count(GPU_CALL_CREATE_VERTEX_SHADER), 7u);
  EXPECT_FALSE(Has(*map, DX_CONST_LIGHT_DIR_DIR0));
  EXPECT_FALSE(Has(*map, DX_CONST_LIGHT_PT_POS0));
  EXPECT_FALSE(Has(*map, DX_CONST_HAZE_PARAMS));
  EXPECT_TRUE(Has(*map, DX_CONST_LIGHT_AMBIENT));
  // The requested key keeps the accepted shader.
  EXPECT_EQ(
      IDxShaderCacheGetVertexShader(cache, &map, DX_SHADER_ID_NONE, key, 0x112, 1, texGen, 67),
      shader);
  EXPECT_EQ(Calls().Count(GPU_CALL_CREATE_VERTEX_SHADER), 7u);

  // Rejected twice: accepted with (0, 3).
  const u32 other[1] = {DX_TEXGEN_NONE};  // another key by its texGen entry
  Calls().Script({GPU_CALL_CREATE_VERTEX_SHADER, GPU_ERR_INVALIDCALL, 2});
  shader = IDxShaderCacheGetVertexShader(cache, &map, DX_SHADER_ID_NONE, key, 0x112, 1, other, 67);
  ASSERT_NE(shader, nullptr);
  EXPECT_TRUE(Has(*map, DX_CONST_LIGHT_DIR_DIR0 + 2));
  EXPECT_FALSE(Has(*map, DX_CONST_LIGHT_PT_POS0));
  EXPECT_TRUE(Has(*map, DX_CONST_HAZE_PARAMS));

  // Rejected every time: given up after the fogless key, and never tried again.
  const u32 third[1] = {0x2B};
  Calls().ResetCounts();
  Calls().Script({GPU_CALL_CREATE_VERTEX_SHADER, GPU_ERR_INVALIDCALL, 0});
  EXPECT_EQ(IDxShaderCacheGetVertexShader(cache, &map, DX_SHADER_ID_NONE, key, 0x112, 1, third, 67),
            nullptr);
  EXPECT_EQ(Calls().Count(GPU_CALL_CREATE_VERTEX_SHADER), 7u);
  EXPECT_EQ(IDxShaderCacheGetVertexShader(cache, &map, DX_SHADER_ID_NONE, key, 0x112, 1, third, 67),
            nullptr);
  EXPECT_EQ(Calls().Count(GPU_CALL_CREATE_VERTEX_SHADER), 7u);
}

TEST_F(DxShaderCacheTest, ShadersNeedingMoreConstantsThanThereAreLoseLights) {
  // Seven lights of each kind and four transformed coordinates need more
  // constant registers than a shader has: point lights go until it fits.
  const u32 coord = DX_TEXGEN_TRANSFORM3 | DX_TEXGEN_OUT4 | 0x2B;  // view normal, transformed
  const u32 texGen[4] = {coord, coord, coord, coord};
  const u32 key = DX_VSKEY_DIFFUSE | (7 << DX_VSKEY_POINT_LIGHTS_SHIFT) | 7;
  std::vector<u32> tokens, constants;
  IDxShaderGenerate(&tokens, &constants, key, 0x40212, 4, texGen, 67);
  EXPECT_TRUE(tokens.empty());
  EXPECT_TRUE(constants.empty());
  const std::vector<u32>* map = nullptr;
  CGpuVertexShader* shader =
      IDxShaderCacheGetVertexShader(cache, &map, DX_SHADER_ID_NONE, key, 0x40212, 4, texGen, 67);
  ASSERT_NE(shader, nullptr);
  EXPECT_GT(Calls().Count(GPU_CALL_CREATE_VERTEX_SHADER), 1u);
  EXPECT_TRUE(Has(*map, DX_CONST_TEX_TRANS0 + 3));
  EXPECT_TRUE(Has(*map, DX_CONST_LIGHT_DIR_DIR0 + 6));
  EXPECT_FALSE(Has(*map, DX_CONST_LIGHT_PT_POS0 + 6));
}

}  // namespace
