// Materials with their own programs: the DX9S chunk of a material file,
// read, checked and drawn, and refused (the stage definitions stand in)
// when anything in it is out of place.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/rtl/log.h"
#include "engine/gr/dx9/dxshader.h"
#include "engine/gr/dx9/dxshadercache.h"
#include "engine/gr/dx9/dxstate.h"
#include "engine/gr/dx9/dxtest_util.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grsolid.h"
#include "engine/gr/grtexture.h"
#include "engine/gr/img/imgmem.h"
#include "tools/grmat/grmatshader.h"
#include "tools/grmat/grmatsource.h"
#include "tools/grmat/grmatwrite.h"

namespace {

// ps_1_1: tex t0; mov r0, t0.
const std::vector<u32> kPixelTokens = {0xFFFF0101, 0x42,       0xB00F0000, 0x1,
                                       0x800F0000, 0xB0E40000, 0x0000FFFF};

// A pass of one sampler whose coordinates a generated vertex program makes.
GrmatPass Pass(std::vector<u32> renderBlock, std::vector<u32> samplers) {
  GrmatPass pass;
  pass.renderBlock = std::move(renderBlock);
  pass.samplers = std::move(samplers);
  pass.vertexShader = 1;  // the program count: generated
  pass.texGen = {0};
  pass.transforms = {0xFFFFFFFF};
  return pass;
}

// One technique of one pass with one sampler: a working chunk.
struct Chunk {
  std::vector<GrmatSamplerSet> sets = {{0, {0x60, 2, 2}}};
  std::vector<GrmatShaderProgram> shaders = {{kPixelTokens, {}}};
  std::vector<GrmatTechnique> techs = {{"high", 0x0101, 0x0101, {Pass({0, 0}, {0})}}};
};

std::vector<u8> Write(const Chunk& chunk) {
  return GrmatWriteShaderChunk(chunk.sets, chunk.shaders, chunk.techs);
}

class DxBinaryTest : public DxCoreTest {
 protected:
  void SetUp() override {
    if (SetUpDevice())
      log = LogQueueCreate(0);
  }
  void TearDown() override {
    if (log)
      LogQueueDestroy(log);
    DxCoreTest::TearDown();
  }
  // A material file with the description, one layer and the chunk.
  u32 Material(const std::vector<u8>& chunk) {
    GrmatDescription d;
    d.textureCount = 1;
    d.texArrayRange = 1;
    CGrmatWriter writer;
    writer.AddDescription(d);
    writer.AddLayers({GrmatLayer{}});
    writer.AddShaders(chunk.data() + 8, u32(chunk.size() - 8));
    u8** bits = ImgMemAlloc(GR_FORMAT_ARGB_8888, {8, 8}, 1, nullptr);
    const HGrTexture texture =
        GrTextureCreate(bits, GR_FORMAT_ARGB_8888, {8, 8}, 1, GR_TEXTURE_TRANSFER_OWNERSHIP);
    handles.push_back(texture);
    const std::vector<u8>& bytes = writer.Bytes();
    const HGrMaterial material =
        GrMaterialCreateFromData(u32(bytes.size()), bytes.data(), 1, &texture, 0, nullptr, 0);
    handles.push_back(material);
    return IGrMaterialGetRenderInfo(IGrMaterialFromHandle(material)).shaderId;
  }
  // Begins pass 0 and says whether the material's own program draws it.
  bool DrawsWithItsProgram(u32 shaderId) {
    DxPassSetup setup;
    bool last = false;
    EXPECT_TRUE(IDxShaderBeginPass(context, shaderId, 0, &setup, &last));
    return IDxShaderCache(context).pixelShader != nullptr;
  }
  std::vector<std::string> Lines() {
    std::vector<std::string> lines;
    u32 severity;
    while (const char16_t* text = LogQueueGet(log, &severity)) {
      std::string line;
      for (const char16_t* c = text; *c; ++c)
        line += char(*c);
      lines.push_back(line);
    }
    return lines;
  }
  bool Logged(const std::string& text) {
    for (const std::string& line : Lines())
      if (line.find(text) != std::string::npos)
        return true;
    return false;
  }

  LogQueue* log = nullptr;
};

TEST_F(DxBinaryTest, WorkingChunkDrawsWithItsProgram) {
  const u32 id = Material(Write(Chunk()));
  EXPECT_TRUE(DrawsWithItsProgram(id));
  u32 vertexShaderId = 0, keyBits = 0, stages = 0;
  const u32* texGen = nullptr;
  IDxShaderGet(context, id)->GetPassInfo(0, &vertexShaderId, &keyBits, &stages, &texGen);
  EXPECT_EQ(vertexShaderId, 0xFFFFFFFFu);  // generated from its texGen list
  EXPECT_EQ(stages, 1u);
}

TEST_F(DxBinaryTest, DamagedChunksFallBackToTheStageDefinitions) {
  struct Case {
    const char* what;
    void (*chunk)(Chunk*);            // damage to the description, or null
    void (*bytes)(std::vector<u8>*);  // damage to the written bytes, or null
  };
  const Case cases[] = {
      {"pixel-shader index past the shaders",
       [](Chunk* c) { c->techs[0].passes[0].pixelShader = 3; }, nullptr},
      {"sampler-set index past the sets", [](Chunk* c) { c->techs[0].passes[0].samplers = {1}; },
       nullptr},
      {"eight samplers", [](Chunk* c) { c->techs[0].passes[0].samplers.assign(8, 0); }, nullptr},
      {"render block shorter than its masks",
       [](Chunk* c) {
         c->techs[0].passes[0].renderBlock = {0x3, 0, 1};
       },
       nullptr},
      {"render state without a value to go back to",
       [](Chunk* c) {
         c->techs[0].passes[0].renderBlock = {1u << GPU_RS_ZENABLE, 0, 0};
       },
       nullptr},
      {"sampler block with too many values",
       [](Chunk* c) {
         c->sets[0].block = {0x20, 2, 2};
       },
       nullptr},
      {"program the device refuses", [](Chunk* c) { c->shaders[0].tokens[1] = 0x77; }, nullptr},
      {"vertex program where the pixel one belongs",
       [](Chunk* c) { c->shaders[0].tokens[0] = 0xFFFE0101; }, nullptr},
      {"eight texture coordinates",
       [](Chunk* c) {
         c->techs[0].passes[0].texGen.assign(8, 0);
         c->techs[0].passes[0].transforms.assign(8, 0xFFFFFFFF);
       },
       nullptr},
      {"technique table past the end", nullptr,
       [](std::vector<u8>* bytes) { (*bytes)[28] = 0xF0; }},
      {"shader record longer than the chunk", nullptr,
       [](std::vector<u8>* bytes) {
         u32 table = 0, entry = 0;
         std::memcpy(&table, bytes->data() + 20, 4);
         table += 20;
         std::memcpy(&entry, bytes->data() + table, 4);
         (*bytes)[table + entry + 6] = 0x7F;
       }},
      {"negative offset", nullptr,
       [](std::vector<u8>* bytes) {
         const u32 back = 0xFFFFFF00;
         std::memcpy(bytes->data() + 12, &back, 4);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Chunk chunk;
    if (c.chunk)
      c.chunk(&chunk);
    std::vector<u8> bytes = Write(chunk);
    if (c.bytes)
      c.bytes(&bytes);
    Lines();
    const u32 id = Material(bytes);
    EXPECT_FALSE(DrawsWithItsProgram(id));
    EXPECT_EQ(IDxShaderGet(context, id)->GetPassCount(), 1u);
    EXPECT_TRUE(Logged("Invalid shader data for "));
  }
}

TEST_F(DxBinaryTest, TechniqueByQualityAndVersion) {
  // Three techniques h, m, l; each names its own alpha reference.
  Chunk chunk;
  chunk.techs.clear();
  const char* names[3] = {"high", "medium", "low"};
  for (u32 i = 0; i < 3; ++i) {
    GrmatPass pass = Pass({}, {});
    pass.renderBlock = {1u << GPU_RS_ALPHAREF, 0, 10 * (i + 1)};
    pass.samplers = {0};
    chunk.techs.push_back({names[i], 0x0101, 0x0101, {pass}});
  }
  const std::vector<u8> bytes = Write(chunk);
  struct Case {
    u32 quality;
    u32 alphaRef;  // 0: drawn with the stage definitions
  };
  for (const Case& c : {Case{3, 10}, Case{2, 20}, Case{1, 30}, Case{0, 0}}) {
    SCOPED_TRACE(c.quality);
    context->shaderQuality = c.quality;
    const u32 id = Material(bytes);
    IDxShaderDestroy(context, id);
    EXPECT_EQ(DrawsWithItsProgram(id), c.alphaRef != 0);
    u32 ref = 0;
    context->device->GetRenderState(GPU_RS_ALPHAREF, &ref);
    if (c.alphaRef) {
      EXPECT_EQ(ref, c.alphaRef);
    }
  }
  context->shaderQuality = 3;
  // A technique that needs a newer pixel shader than the device has is
  // passed over; an unknown first letter is taken at once, with a log line.
  chunk.techs[0].minPs = 0x0300;
  chunk.techs[1].name = "xtra";
  Lines();
  const u32 id = Material(Write(chunk));
  EXPECT_TRUE(DrawsWithItsProgram(id));
  u32 ref = 0;
  context->device->GetRenderState(GPU_RS_ALPHAREF, &ref);
  EXPECT_EQ(ref, 20u);
  EXPECT_TRUE(Logged("Invalid shader technique name for "));
}

// A material source of two passes over six textures, the last a cube map:
// the core takes the textures with no complaint about their types, and the
// back end builds both passes, the second with its own vertex program that
// reads the vertex normal and samples textures 4 and 5.
TEST_F(DxBinaryTest, ASourceOfTwoPassesAndSixTexturesDrawsBoth) {
  const auto read = [](const std::string& name, std::string* text) {
    if (name == "base.psh")
      *text = "ps_1_1\ntex t0\ntex t1\nmul r0, t0, t1\n";
    else if (name == "shine.vsh")
      *text = "vs_1_1\ndcl_position v0\ndcl_normal v3\nconst grWorldViewProj c0 4\n"
              "dp4 oPos.x, v0, c0\ndp4 oPos.y, v0, c1\ndp4 oPos.z, v0, c2\n"
              "dp4 oPos.w, v0, c3\nmov oT0.xy, v3\nmov oT1.xyz, v3\nmov oD0, v3\n";
    else
      return false;
    return true;
  };
  GrmatSource source;
  std::string error;
  ASSERT_TRUE(GrmatBuildSource("textures 6\ncube 5\npixel base.psh\n"
                               "sampler 0 texture 0\nsampler 1 texture 3\n"
                               "pass\nflags 0x80\nvertex shine.vsh\npixel base.psh\n"
                               "sampler 0 texture 4\nsampler 1 texture 5\n"
                               "render ALPHABLENDENABLE TRUE SRCBLEND ONE DESTBLEND ONE\n",
                               read, &source, &error))
      << error;
  HGrTexture textures[6];
  for (u32 i = 0; i < 5; ++i) {
    u8** bits = ImgMemAlloc(GR_FORMAT_ARGB_8888, {8, 8}, 1, nullptr);
    textures[i] =
        GrTextureCreate(bits, GR_FORMAT_ARGB_8888, {8, 8}, 1, GR_TEXTURE_TRANSFER_OWNERSHIP);
  }
  const u32 grey = 0xFF808080;
  textures[5] = GrTextureCubeCreateColor(&grey, 0);
  handles.insert(handles.end(), textures, textures + 6);
  Lines();
  const HGrMaterial material = GrMaterialCreateFromData(
      u32(source.bytes.size()), source.bytes.data(), 6, textures, 0, nullptr, 0);
  ASSERT_NE(material, nullptr);
  handles.push_back(material);
  EXPECT_FALSE(Logged("texture types")) << "texture 5 is declared a cube texture";
  const u32 id = IGrMaterialGetRenderInfo(IGrMaterialFromHandle(material)).shaderId;
  CDxShader* shader = IDxShaderGet(context, id);
  ASSERT_EQ(shader->GetPassCount(), 2u);
  u32 vertexShaderId = 0, keyBits = 0, stages = 0;
  const u32* texGen = nullptr;
  shader->GetPassInfo(0, &vertexShaderId, &keyBits, &stages, &texGen);
  EXPECT_EQ(vertexShaderId, DX_SHADER_ID_NONE) << "the first pass's is generated";
  shader->GetPassInfo(1, &vertexShaderId, &keyBits, &stages, &texGen);
  EXPECT_NE(vertexShaderId, DX_SHADER_ID_NONE) << "the added pass runs its own";
  DxPassSetup setup;
  bool last = false;
  ASSERT_TRUE(IDxShaderBeginPass(context, id, 1, &setup, &last));
  EXPECT_TRUE(last);
  ASSERT_EQ(setup.samplerCount, 2u);
  EXPECT_EQ(setup.samplerLayers[0], 4);
  EXPECT_EQ(setup.samplerLayers[1], 5);
  EXPECT_EQ(setup.passFlags, 0x80u);
  u32 blend = 0;
  context->device->GetRenderState(GPU_RS_DESTBLEND, &blend);
  EXPECT_EQ(blend, 2u) << "added";
}

TEST_F(DxBinaryTest, SamplersUpgradedToAnisotropicUntilOneWantsItsOwn) {
  GrDeviceSetModeMetric(device, GR_MODE_WINDOWED, GR_METRIC_TEX_FILTER, 1);
  context->adapter.devCaps |= GR_CAPS_ANISOTROPY_4 | GR_CAPS_ANISOTROPY_8;
  Chunk chunk;
  chunk.sets = {{0, {0x60, 2, 2}}, {0, {0xE0, 2, 2, 1}}};
  chunk.techs[0].passes[0].samplers = {0, 1, 0};
  const u32 id = Material(Write(chunk));
  EXPECT_TRUE(DrawsWithItsProgram(id));
  const auto sampler = [&](u32 s, u32 state) {
    u32 value = 0;
    context->device->GetSamplerState(s, state, &value);
    return value;
  };
  EXPECT_EQ(sampler(0, GPU_SAMP_MINFILTER), GPU_TEXF_ANISOTROPIC);
  EXPECT_EQ(sampler(0, GPU_SAMP_MIPFILTER), GPU_TEXF_LINEAR);
  EXPECT_EQ(sampler(0, GPU_SAMP_MAXANISOTROPY), 8u);
  EXPECT_EQ(sampler(1, GPU_SAMP_MINFILTER), GPU_TEXF_LINEAR);
  EXPECT_EQ(sampler(1, GPU_SAMP_MIPFILTER), GPU_TEXF_POINT);
  EXPECT_EQ(sampler(2, GPU_SAMP_MINFILTER), GPU_TEXF_LINEAR);  // upgrading ended
  EXPECT_EQ(sampler(2, GPU_SAMP_MAXANISOTROPY), 1u);
}

}  // namespace
