// Draw batches through a core device and the software device: batches are
// written as the core's model rendering writes them, with geosets,
// materials and textures of the core, and the pictures are compared with
// golden images in testdata/ (per-channel tolerance 2).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/gr/dx9/dxbuffer.h"
#include "engine/gr/dx9/dxdecl.h"
#include "engine/gr/dx9/dxdraw.h"
#include "engine/gr/dx9/dxmatrix.h"
#include "engine/gr/dx9/dxshader.h"
#include "engine/gr/dx9/dxstate.h"
#include "engine/gr/dx9/dxtest_util.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grgeoset.h"
#include "engine/gr/grid.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grtexture.h"
#include "engine/gr/grtrans.h"
#include "engine/gr/img/imgmem.h"
#include "platform/gpu/gpu_raster.h"
#include "tools/grmat/grmatwrite.h"
#include "tools/testing/qvtest.h"

namespace {

constexpr u32 kSide = 64;
struct Vertex {
  float x, y, z;
  float nx, ny, nz;
  float u, v;
};
constexpr GR_FVF kQuadFvf = GR_FVF_POSITION | GR_FVF_NORMAL | GR_FVF_TEXCOORD0;

struct SkinVertex {
  float x, y, z;
  u32 group;
  u32 color;
};
constexpr GR_FVF kSkinFvf = GR_FVF_POSITION | GR_FVF_GROUP | GR_FVF_DIFFUSE;

// A batch as the core writes it: header, then shader, material and draw
// records in order.
class BatchWriter {
 public:
  explicit BatchWriter(u32 ambient = 0) {
    DdiCmdDrawBatch header = {};
    header.hdr = {sizeof(header), DDI_CMD_DRAW_BATCH};
    header.ambient = ambient;
    Append(header);
  }
  void Shader(u32 shaderId, u32 shaderFlags) {
    DdiCmdDrawShader r = {};
    r.hdr = {sizeof(r), DDI_CMD_DRAW_SHADER};
    r.shaderId = shaderId;
    r.shaderFlags = shaderFlags;
    Append(r);
  }
  void Material(u32 collageId, float depth = 1.0f) {
    DdiCmdDrawMaterial r = {};
    r.hdr = {sizeof(r), DDI_CMD_DRAW_MATERIAL};
    r.collageId = collageId;
    r.nearestDepth = depth;
    Append(r);
  }
  void Draw(u32 geosetId, u32 snapshotId, u32 lights = 0, u32 run = 0, u32 modelId = DDI_INVALID_ID,
            u32 materialFlags = 0, u32 color = 0xFFFFFFFF) {
    DdiCmdDraw r = {};
    r.hdr = {sizeof(r), DDI_CMD_DRAW_BUFFER};
    r.modelId = modelId;
    r.geometryId = geosetId;
    r.snapshotId = snapshotId;
    r.materialFlags = materialFlags;
    r.color = color;
    r.run = run;
    r.lights = lights;
    Append(r);
  }
  const DdiCmdDrawBatch& Batch() {
    auto* header = reinterpret_cast<DdiCmdDrawBatch*>(m_bytes.data());
    header->batchBytes = u32(m_bytes.size());
    return *header;
  }
  u32 Bytes() const { return u32(m_bytes.size()); }

 private:
  template <class T>
  void Append(const T& record) {
    static_assert(sizeof(T) % 8 == 0);
    const size_t at = m_bytes.size();
    m_bytes.resize(at + sizeof(T));
    std::memcpy(m_bytes.data() + at, &record, sizeof(T));
  }
  std::vector<u8> m_bytes;
};

// Model fixtures: the draw records name model 0, which is no graphics model,
// so the model callbacks the back end calls answer from these instead.
std::vector<float> s_bones;  // 16 floats per bone
// Model kRigidModel has a world matrix of its own.
constexpr u32 kRigidModel = 9;
std::vector<float> s_rigidWorld;
void SubmodelMatrices(u32 model, u32, u32* count, const float** matrices) {
  const std::vector<float>& m = model == kRigidModel && !s_rigidWorld.empty() ? s_rigidWorld : s_bones;
  *count = u32(m.size() / 16);
  *matrices = m.data();
}
void SubmodelTransforms(u32, u32, const GrMatrix** transforms) {
  *transforms = nullptr;
}
// Perturbation matrices: each index asked for, and entry i answers
// s_perturb[4 i ..].
std::vector<u32> s_perturbAsked;
std::vector<float> s_perturb;
void TransformsByIndex(u32, u32 count, const u32* indices, const float** matrices) {
  s_perturbAsked.assign(indices, indices + count);
  s_perturb.resize(size_t(count) * 4, -1.0f);
  *matrices = s_perturb.data();
}

class DxDrawTest : public DxCoreTest {
 protected:
  void SetUp() override {
    if (!SetUpDevice(kSide, kSide))
      return;
    DdiCallbacks* callbacks = IDxCallbacksForTest();
    ASSERT_NE(callbacks, nullptr);
    callbacks->modelGetSubmodelMatrices4x4 = SubmodelMatrices;
    callbacks->modelGetSubmodelTransforms = SubmodelTransforms;
    callbacks->modelGetTextureTransformsByIndex = nullptr;
    callbacks->modelGetTransformsByIndex = TransformsByIndex;
    GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
    GrTransformOrtho(GR_TRANSFORM_PROJECTION, {-1, -1, 1, 1}, 10);
  }
  void TearDown() override {
    s_bones.clear();
    s_rigidWorld.clear();
    s_perturbAsked.clear();
    s_perturb.clear();
    DxCoreTest::TearDown();
  }
  u32 Snapshot() { return IGrTransformGetId(IGrTransformGetCurrent()); }

  // A textured quad from (x0, y0) to (x1, y1) at depth z, facing -z.
  u32 Quad(float x0, float y0, float x1, float y1, float z = 1.0f) {
    Vertex v[4] = {{x0, y0, z, 0, 0, -1, 0, 1},
                   {x1, y0, z, 0, 0, -1, 1, 1},
                   {x1, y1, z, 0, 0, -1, 1, 0},
                   {x0, y1, z, 0, 0, -1, 0, 0}};
    u16 indices[6] = {0, 2, 1, 0, 3, 2};  // clockwise on screen: the front
    const HGrGeoset geoset = GrGeosetCreate(4, kQuadFvf, v, 6, indices, 0);
    handles.push_back(geoset);
    return IGrGeosetGetIdentity(IGrGeosetFromHandle(geoset));
  }
  // A strip of two bones: the left half follows bone 0 (in place), the
  // right half bone 1 (moved up and turned a little). The geoset's id.
  u32 SkinnedStrip() {
    SkinVertex v[6] = {{-0.8f, -0.3f, 1, 0, 0xFFFF4040}, {0.0f, -0.3f, 1, 0, 0xFF40FF40},
                       {-0.8f, 0.3f, 1, 0, 0xFF4040FF},  {0.0f, 0.3f, 1, 1, 0xFFFFFF40},
                       {0.8f, -0.3f, 1, 1, 0xFF40FFFF},  {0.8f, 0.3f, 1, 1, 0xFFFF40FF}};
    u16 indices[12] = {0, 3, 1, 0, 2, 3, 1, 5, 4, 1, 3, 5};
    const u32 transformCounts[2] = {1, 1};
    const u32 transforms[2] = {0, 1};
    const HGrGeoset strip =
        GrGeosetCreateGroups(6, kSkinFvf, v, 12, indices, 2, transformCounts, 2, transforms, 0);
    handles.push_back(strip);
    s_bones.assign(32, 0.0f);
    IDxMatrixIdentity4x4(&s_bones[0]);
    IDxMatrixIdentity4x4(&s_bones[16]);
    const float c = std::cos(0.3f), s = std::sin(0.3f);
    s_bones[16] = c;
    s_bones[17] = s;
    s_bones[20] = -s;
    s_bones[21] = c;
    s_bones[29] = 0.4f;  // translation y
    return IGrGeosetGetIdentity(IGrGeosetFromHandle(strip));
  }
  // An 8 x 8 texture: colour quadrants, alpha rising left to right.
  HGrTexture Texture(u32 tint = 0) {
    u8** bits = ImgMemAlloc(GR_FORMAT_ARGB_8888, {8, 8}, 1, nullptr);
    auto* p = reinterpret_cast<u32*>(bits[0]);
    static const u32 kQuadrants[4] = {0xFF2040, 0x40FF20, 0x2040FF, 0xFFFF40};
    for (u32 y = 0; y < 8; ++y)
      for (u32 x = 0; x < 8; ++x)
        p[y * 8 + x] = ((x * 32 + 31) << 24) | (kQuadrants[(y / 4) * 2 + x / 4] ^ tint);
    const HGrTexture texture =
        GrTextureCreate(bits, GR_FORMAT_ARGB_8888, {8, 8}, 1, GR_TEXTURE_TRANSFER_OWNERSHIP);
    handles.push_back(texture);
    return texture;
  }
  GrMaterialRenderInfo Info(HGrMaterial material) {
    handles.push_back(material);
    return IGrMaterialGetRenderInfo(IGrMaterialFromHandle(material));
  }
  // One pass: a texture stage (op on texture and current) and blend mode.
  GrMaterialRenderInfo Passes(const std::vector<u32>& blend, const std::vector<HGrTexture>& tex,
                              u32 argFlags = 0x1 | 0x2, u32 colorOp = 0, u32 alphaOp = 0,
                              u32 texFlags = 0) {
    const u32 n = u32(blend.size());
    std::vector<u32> stages(n, 1), args(n, argFlags), colorOps(n, colorOp), alphaOps(n, alphaOp),
        flags(n, texFlags);
    return Info(GrMaterialCreatePasses(n, blend.data(), stages.data(), n, args.data(), tex.data(),
                                       colorOps.data(), alphaOps.data(), flags.data(), nullptr,
                                       nullptr, 0, 1));
  }
  u32 Run(BatchWriter& batch) {
    return IDxDdiExecute(context->deviceId, batch.Bytes(), &batch.Batch());
  }
  void ClearTo(u32 color) {
    DdiCmdClear cmd = {};
    cmd.hdr = {sizeof(cmd), DDI_CMD_CLEAR};
    cmd.flags = 3;
    cmd.color = color;
    Execute(&cmd, sizeof(cmd), context->deviceId);
  }
  void Viewport(float x0, float y0, float x1, float y1) {
    DdiCmdSetViewport cmd = {};
    cmd.hdr = {sizeof(cmd), DDI_CMD_SET_VIEWPORT};
    cmd.x0 = x0;
    cmd.y0 = y0;
    cmd.x1 = x1;
    cmd.y1 = y1;
    cmd.applyNow = 1;
    Execute(&cmd, sizeof(cmd), context->deviceId);
  }
  void Light(u32 slot, u32 type, const float color[3], const float vector[3]) {
    DdiCmdSetLight cmd = {};
    cmd.hdr = {sizeof(cmd), DDI_CMD_SET_LIGHT};
    cmd.slot = slot;
    cmd.lightType = type;
    for (u32 i = 0; i < 3; ++i) {
      cmd.color[2 - i] = color[i];  // the record carries them reversed
      cmd.vector[i] = vector[i];
    }
    cmd.farDistance = 100;
    Execute(&cmd, sizeof(cmd), context->deviceId);
  }
  void Fog(u32 color, float start, float end) {
    DdiCmdSetFog cmd = {};
    cmd.hdr = {sizeof(cmd), DDI_CMD_SET_FOG};
    cmd.color = color;
    cmd.start = start;
    cmd.end = end;
    Execute(&cmd, sizeof(cmd), context->deviceId);
  }
  std::vector<u32> Picture() {
    std::vector<u32> pixels(kSide * kSide);
    EXPECT_TRUE(GrDeviceReadBackBuffer(device, GR_FORMAT_ARGB_8888, {kSide, kSide}, pixels.data()));
    return pixels;
  }
  u32 Pixel(const std::vector<u32>& pixels, u32 x, u32 y) {
    return pixels[y * kSide + x] & 0xFFFFFF;
  }
};

TEST_F(DxDrawTest, LitTexturedQuad) {
  const HGrTexture texture = Texture();
  // Texture times the lit vertex colour.
  const GrMaterialRenderInfo info = Passes({0}, {texture}, 0x1 | 0x400 | 0x2, 13, 0, 0x20);
  const float white[3] = {1.0f, 0.9f, 0.7f};
  const float dir[3] = {-0.6f, 0.0f, 0.8f};  // the way the light travels: into the screen
  Light(3, 0, white, dir);
  ClearTo(0xFF202020);
  BatchWriter batch;
  batch.Shader(info.shaderId, info.shaderFlags | 0x80000);  // lit by its lights
  batch.Material(info.collageId);
  batch.Draw(Quad(-0.75f, -0.75f, 0.75f, 0.75f), Snapshot(), 1u << 3);
  EXPECT_EQ(Run(batch), DDI_RESULT_OK);
  DxExpectGolden(Picture(), kSide, kSide, "lit_textured_quad");
}

// A brightness-normalised layer (shader flag 0x40000) blends by its alpha
// towards a black texture factor: the factor is 0 for its draw whether the
// draw is the first since the device was made (the device's own factor is
// white) or follows a draw that set the item's colour as the factor.
TEST_F(DxDrawTest, NormalisedLayersBlendTowardsABlackFactor) {
  struct Case {
    const char* name;
    bool coloredDrawFirst;  // a constant-colour draw (white factor) before it
  };
  const Case cases[] = {{"first draw", false}, {"after a coloured draw", true}};
  const HGrTexture texture = Texture();
  // texture x its alpha + factor x (1 - its alpha)
  const GrMaterialRenderInfo normalised = Passes({0}, {texture}, 0x1 | 0x100 | 0x2, 7, 0);
  const GrMaterialRenderInfo coloured = Passes({0}, {texture}, 0x4 | 0x8, 0, 0);
  for (const Case& c : cases) {
    IDxDrawResetState(context);
    ClearTo(0xFF000000);
    BatchWriter batch;
    if (c.coloredDrawFirst) {
      batch.Shader(coloured.shaderId, coloured.shaderFlags | 0x20000);
      batch.Material(coloured.collageId);
      batch.Draw(Quad(-1, -1, 1, 1), Snapshot(), 0, 0, DDI_INVALID_ID, 0, 0xFFFFFFFF);
    }
    batch.Shader(normalised.shaderId, normalised.shaderFlags | 0x40000);
    batch.Material(normalised.collageId);
    batch.Draw(Quad(-1, -1, 1, 1), Snapshot());
    EXPECT_EQ(Run(batch), DDI_RESULT_OK) << c.name;
    const std::vector<u32> pixels = Picture();
    // The leftmost texels are nearly transparent: dark (a white factor
    // would give every channel 0xC0 or more).
    for (u32 y : {4u, kSide - 4}) {
      const u32 p = Pixel(pixels, 1, y);
      for (u32 shift : {0u, 8u, 16u})
        EXPECT_LT((p >> shift) & 0xFF, 0x90u) << c.name << " " << std::hex << p;
    }
  }
}

TEST_F(DxDrawTest, EveryBlendModeOfTheTable) {
  // Modes 17 to 22 share rows with earlier modes; each cell of a 6 x 4 grid
  // draws the textured quad with one mode over a two-colour background.
  const HGrTexture texture = Texture();
  const HGrTexture under = Texture(0xFFFFFF);
  const GrMaterialRenderInfo base = Passes({0}, {under});
  const u32 geoset = Quad(-0.9f, -0.9f, 0.9f, 0.9f);
  const u32 snapshot = Snapshot();
  ClearTo(0xFF000000);
  for (u32 mode = 0; mode < 24; ++mode) {
    SCOPED_TRACE(mode);
    const float x0 = float(mode % 6) / 6, y1 = 1.0f - float(mode / 6) / 4;
    Viewport(x0, y1 - 0.25f, x0 + 1.0f / 6, y1);
    const GrMaterialRenderInfo info = Passes({mode}, {texture});
    BatchWriter batch;
    batch.Shader(base.shaderId, base.shaderFlags);
    batch.Material(base.collageId);
    batch.Draw(geoset, snapshot, 0, 0);
    batch.Shader(info.shaderId, info.shaderFlags);
    batch.Material(info.collageId);
    batch.Draw(geoset, snapshot, 0, 1, DDI_INVALID_ID, 0x40);  // drawn over, same depth
    EXPECT_EQ(Run(batch), DDI_RESULT_OK);
  }
  Viewport(0, 0, 1, 1);
  DxExpectGolden(Picture(), kSide, kSide, "blend_modes");
}

TEST_F(DxDrawTest, FogOnAndOff) {
  // A floor that recedes from z 1 to z 9 under a perspective camera: fog
  // from 2 to 8 turns its far end grey; without fog it keeps its colours.
  GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
  GrTransformPerspectiveAspect(GR_TRANSFORM_PROJECTION, 1.2f, 20, 1.0f, GR_PERSPECTIVE_VERTICAL);
  const HGrTexture texture = Texture();
  const GrMaterialRenderInfo info = Passes({0}, {texture});
  // Rows of vertices every unit of depth, so that vertex fog has steps.
  std::vector<Vertex> v;
  std::vector<u16> indices;
  for (u32 row = 0; row <= 8; ++row) {
    const float z = 1.0f + float(row);
    v.push_back({-2, -1, z, 0, 1, 0, 0, 1.0f - float(row) / 8});
    v.push_back({2, -1, z, 0, 1, 0, 1, 1.0f - float(row) / 8});
    if (row) {
      const u16 a = u16(2 * row - 2), b = u16(a + 1), c = u16(a + 2), d = u16(a + 3);
      for (u16 i : {a, c, b, b, c, d})
        indices.push_back(i);
    }
  }
  const HGrGeoset floor =
      GrGeosetCreate(u32(v.size()), kQuadFvf, v.data(), u32(indices.size()), indices.data(), 0);
  handles.push_back(floor);
  const u32 geoset = IGrGeosetGetIdentity(IGrGeosetFromHandle(floor));
  // How far a pixel is from the fog's grey, channel by channel.
  const auto fromGrey = [](u32 pixel) {
    u32 sum = 0;
    for (u32 shift : {0u, 8u, 16u})
      sum += u32(std::abs(s32(DxChannel(pixel, shift)) - 0x80));
    return sum;
  };
  u32 far[2] = {}, near[2] = {};
  for (bool fog : {true, false}) {
    SCOPED_TRACE(fog);
    Fog(0x808080, fog ? 1.5f : 0.0f, fog ? 5.0f : 0.0f);
    ClearTo(0xFF101040);
    BatchWriter batch;
    batch.Shader(info.shaderId, info.shaderFlags);
    batch.Material(info.collageId);
    batch.Draw(geoset, Snapshot());
    EXPECT_EQ(Run(batch), DDI_RESULT_OK);
    const std::vector<u32> pixels = Picture();
    DxExpectGolden(pixels, kSide, kSide, fog ? "fog_on" : "fog_off");
    far[fog] = fromGrey(Pixel(pixels, 20, 40));
    near[fog] = fromGrey(Pixel(pixels, 20, 63));
  }
  // The far end of the floor turns grey only with fog; the near end stays.
  EXPECT_LT(far[1], 0x18u);
  EXPECT_GT(far[0], 0x80u);
  EXPECT_EQ(near[1], near[0]);
}

TEST_F(DxDrawTest, TwoPassMaterial) {
  // Pass 0 lays the texture down opaque; pass 1 adds a second texture
  // (mode 3, one plus one) over exactly the same pixels.
  const HGrTexture first = Texture();
  const HGrTexture second = Texture(0x808080);
  const GrMaterialRenderInfo info = Passes({0, 3}, {first, second});
  ClearTo(0xFF000020);
  const u32 lower = Quad(-0.8f, -0.8f, 0.2f, 0.2f);
  const u32 upper = Quad(-0.2f, -0.2f, 0.8f, 0.8f, 2.0f);
  BatchWriter batch;
  batch.Shader(info.shaderId, info.shaderFlags);
  batch.Material(info.collageId);
  batch.Draw(lower, Snapshot());
  batch.Draw(upper, Snapshot());
  const u64 drawsBefore = Calls().Count(GPU_CALL_DRAW_INDEXED_PRIMITIVE);
  EXPECT_EQ(Run(batch), DDI_RESULT_OK);
  // Both records with pass 0, then both with pass 1, which compares equal.
  EXPECT_EQ(Calls().Count(GPU_CALL_DRAW_INDEXED_PRIMITIVE) - drawsBefore, 4u);
  u32 state = 0;
  context->device->GetRenderState(GPU_RS_ZFUNC, &state);
  EXPECT_EQ(state, GPU_CMP_EQUAL);
  context->device->GetRenderState(GPU_RS_DEPTHBIAS, &state);
  EXPECT_EQ(state, 0u);
  const std::vector<u32> pixels = Picture();
  // A shader flagged for depth bias moves its later passes towards the eye.
  BatchWriter biased;
  biased.Shader(info.shaderId, info.shaderFlags | 0x40000000);
  biased.Material(info.collageId);
  biased.Draw(lower, Snapshot());
  EXPECT_EQ(Run(biased), DDI_RESULT_OK);
  context->device->GetRenderState(GPU_RS_DEPTHBIAS, &state);
  float bias;
  std::memcpy(&bias, &state, 4);
  EXPECT_FLOAT_EQ(bias, -1.0f / 65535.0f);
  DxExpectGolden(pixels, kSide, kSide, "two_pass_material");
}

TEST_F(DxDrawTest, BumpStagesGetTheModelsPerturbationMatrix) {
  // Stage 0 perturbs by the model's transform 2; stage 1 modulates with a
  // plain texture and asks for none.
  const HGrTexture bumps = Texture(), skin = Texture(0x808080);
  const u32 blend = 0, stageCount = 2;
  const u32 args[] = {0x1 | 0x2, 0x1 | 0x2}, colorOps[] = {23, 3}, alphaOps[] = {0, 0},
            texFlags[] = {GR_TEXFLAG_TRANSFORM, 0};
  const HGrTexture textures[] = {bumps, skin};
  const s32 transforms[] = {2, -1};
  const GrMaterialRenderInfo info =
      Info(GrMaterialCreatePasses(1, &blend, &stageCount, 2, args, textures, colorOps, alphaOps,
                                  texFlags, nullptr, transforms, 0, 1));
  s_perturb = {0.5f, -0.25f, 1.0f, -1.0f, 9, 9, 9, 9};
  s_bones = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};  // the model's world
  BatchWriter batch;
  batch.Shader(info.shaderId, info.shaderFlags);
  batch.Material(info.collageId);
  batch.Draw(Quad(-0.5f, -0.5f, 0.5f, 0.5f), Snapshot(), 0, 0, /*modelId=*/7);
  ASSERT_EQ(Run(batch), DDI_RESULT_OK);
  ASSERT_GE(s_perturbAsked.size(), 2u);
  EXPECT_EQ(s_perturbAsked[0], 0x102u) << "the model's transform 2, marked for bump mapping";
  EXPECT_EQ(s_perturbAsked[1], 0xFFFFFFFFu) << "a stage without bump mapping asks for none";
  const u32 states[] = {GPU_TSS_BUMPENVMAT00, GPU_TSS_BUMPENVMAT01, GPU_TSS_BUMPENVMAT10,
                        GPU_TSS_BUMPENVMAT11};
  for (u32 k = 0; k < 4; ++k) {
    u32 word = 0;
    context->device->GetTextureStageState(0, states[k], &word);
    float value;
    std::memcpy(&value, &word, 4);
    EXPECT_EQ(value, s_perturb[k]) << k;
    context->device->GetTextureStageState(1, states[k], &word);
    EXPECT_EQ(word, 0u) << "stage 1 keeps the default, entry " << k;
  }
  // A perturbation entry beyond 1 is a fault of the program's own data.
  s_perturb[0] = 1.5f;
  EXPECT_ASSERT(Run(batch), "fabs(perturbation entry) <= 1");
}

TEST_F(DxDrawTest, SkinnedMesh) {
  const u32 strip = SkinnedStrip();
  // A material that takes the vertex colour.
  const HGrTexture none = nullptr;
  const GrMaterialRenderInfo info = Passes({0}, {none}, 0x10 | 0x20, 0, 0);
  ClearTo(0xFF000000);
  BatchWriter batch;
  batch.Shader(info.shaderId, info.shaderFlags);
  batch.Material(info.collageId);
  batch.Draw(strip, Snapshot(), 0, 0, 7);
  EXPECT_EQ(Run(batch), DDI_RESULT_OK);
  // Skinned by the vertex shader: the vertices stay in one persistent range.
  ASSERT_NE(context->bufferAllocator, nullptr);
  const std::vector<u32> pixels = Picture();
  DxExpectGolden(pixels, kSide, kSide, "skinned_mesh");
  EXPECT_NE(Pixel(pixels, 56, 12), 0u);  // the right end moved up
  EXPECT_EQ(Pixel(pixels, 56, 36), 0u);
}

TEST_F(DxDrawTest, SkinnedMeshAfterARigidOneInTheSameView) {
  // The rigid quad's shader keeps its world-view-projection in the
  // registers where the skinned one reads the view-projection; the strip
  // must come out as it does alone, whatever was drawn before it.
  const u32 stripId = SkinnedStrip();
  // The rigid quad in the bottom left corner, its world moved right a little.
  s_rigidWorld.assign(16, 0.0f);
  IDxMatrixIdentity4x4(s_rigidWorld.data());
  s_rigidWorld[12] = 0.05f;
  const u32 quad = Quad(-0.95f, -0.95f, -0.75f, -0.75f);
  const GrMaterialRenderInfo lit = Passes({0}, {Texture()});
  const HGrTexture none = nullptr;
  const GrMaterialRenderInfo coloured = Passes({0}, {none}, 0x10 | 0x20, 0, 0);
  const auto draw = [&](bool rigidFirst) {
    ClearTo(0xFF000000);
    BatchWriter batch;
    if (rigidFirst) {
      batch.Shader(lit.shaderId, lit.shaderFlags);
      batch.Material(lit.collageId);
      batch.Draw(quad, Snapshot(), 0, 0, kRigidModel);
    }
    batch.Shader(coloured.shaderId, coloured.shaderFlags);
    batch.Material(coloured.collageId);
    batch.Draw(stripId, Snapshot(), 0, 0, 7);
    EXPECT_EQ(Run(batch), DDI_RESULT_OK);
    return Picture();
  };
  const std::vector<u32> alone = draw(false);
  const std::vector<u32> after = draw(true);
  u32 drawn = 0, differing = 0;
  for (u32 y = 0; y < kSide / 2; ++y)  // the upper half: the strip's, not the quad's
    for (u32 x = 0; x < kSide; ++x) {
      drawn += Pixel(alone, x, y) != 0;
      differing += Pixel(alone, x, y) != Pixel(after, x, y);
    }
  EXPECT_GT(drawn, 100u);
  EXPECT_EQ(differing, 0u);
}

// ---- Batch walking ----------------------------------------------------------

TEST_F(DxDrawTest, RunsAreRegroupedByVertexFormat) {
  // Formats A, B, A, C, D, E in one run: drawn A, A, B, C, then D and E in
  // the fourth group, each group in submission order.
  const GR_FVF formats[6] = {
      GR_FVF_POSITION | GR_FVF_TEXCOORD0,    GR_FVF_POSITION | GR_FVF_NORMAL | GR_FVF_TEXCOORD0,
      GR_FVF_POSITION | GR_FVF_TEXCOORD0,    GR_FVF_POSITION | GR_FVF_DIFFUSE | GR_FVF_TEXCOORD0,
      GR_FVF_POSITION | GR_FVF_TEXCOORDS(2), GR_FVF_POSITION | GR_FVF_NORMAL | GR_FVF_TEXCOORDS(2)};
  const GrMaterialRenderInfo info = Passes({0}, {Texture()});
  BatchWriter batch;
  batch.Shader(info.shaderId, info.shaderFlags);
  batch.Material(info.collageId);
  std::vector<u32> ids;
  for (u32 i = 0; i < 6; ++i) {
    std::vector<u8> vertices(3 * GrFvfGetVertexSize(formats[i]), 0);
    const HGrGeoset geoset = GrGeosetCreate(3, formats[i], vertices.data(), 0, nullptr, 0);
    handles.push_back(geoset);
    ids.push_back(IGrGeosetGetIdentity(IGrGeosetFromHandle(geoset)));
    batch.Draw(ids.back(), Snapshot());
  }
  // Record the order of the vertex formats as the device sees them.
  std::vector<u32> order;
  struct Spy : IGpuRasterizer {
    std::vector<u32>* order;
    DxDeviceContext* context;
    void DrawBatch(CGpuDevice&, const GpuPrimitiveBatch&) override {
      order->push_back(context->stateCache->vertexFormat);
    }
  } spy;
  spy.order = &order;
  spy.context = context;
  context->device->SetRasterizer(&spy);
  EXPECT_EQ(Run(batch), DDI_RESULT_OK);
  context->device->SetRasterizer(context->device->SoftwareRasterizer());
  std::vector<u32> want;
  for (u32 i : {0, 2, 1, 3, 4, 5})
    want.push_back(IDxFvfFromGr(formats[i]));
  ASSERT_EQ(order.size(), 6u);
  EXPECT_EQ(order, want);
}

TEST_F(DxDrawTest, GeosetUploadedOnceAndAgainAfterRelease) {
  const GrMaterialRenderInfo info = Passes({0}, {Texture()});
  const u32 geoset = Quad(-0.5f, -0.5f, 0.5f, 0.5f);
  const auto draw = [&] {
    BatchWriter batch;
    batch.Shader(info.shaderId, info.shaderFlags);
    batch.Material(info.collageId);
    batch.Draw(geoset, Snapshot());
    batch.Draw(geoset, Snapshot());
    EXPECT_EQ(Run(batch), DDI_RESULT_OK);
  };
  const u64 locks = Calls().Count(GPU_CALL_VERTEX_BUFFER_LOCK);
  draw();
  EXPECT_EQ(Calls().Count(GPU_CALL_VERTEX_BUFFER_LOCK) - locks, 1u);
  draw();
  EXPECT_EQ(Calls().Count(GPU_CALL_VERTEX_BUFFER_LOCK) - locks, 1u);
  DdiCmdReleaseId release = {};
  release.hdr = {sizeof(release), DDI_CMD_RELEASE_ID};
  release.idType = DDI_ID_BUFFER;
  release.id = geoset;
  Execute(&release, sizeof(release), context->deviceId);
  draw();
  EXPECT_EQ(Calls().Count(GPU_CALL_VERTEX_BUFFER_LOCK) - locks, 2u);
}

TEST_F(DxDrawTest, RecordWithoutVerticesIsSkippedAndTheRestDrawn) {
  const GrMaterialRenderInfo info = Passes({0}, {Texture()});
  const u32 good = Quad(-0.5f, -0.5f, 0.5f, 0.5f);
  const HGrGeoset empty = GrGeosetCreate(0, kQuadFvf, nullptr, 0, nullptr, 0);
  handles.push_back(empty);
  BatchWriter batch;
  batch.Shader(info.shaderId, info.shaderFlags);
  batch.Material(info.collageId);
  batch.Draw(IGrGeosetGetIdentity(IGrGeosetFromHandle(empty)), Snapshot());
  batch.Draw(good, Snapshot());
  const u64 draws = Calls().Count(GPU_CALL_DRAW_INDEXED_PRIMITIVE);
  EXPECT_EQ(Run(batch), DDI_RESULT_OK);
  EXPECT_EQ(Calls().Count(GPU_CALL_DRAW_INDEXED_PRIMITIVE) - draws, 1u);
}

TEST_F(DxDrawTest, MaterialFileNamingATextureItLacksDrawsWithoutIt) {
  // The layer's texture index comes from the material file; one the
  // collage does not hold leaves the sampler empty instead of stopping.
  for (const u32 index : {1u, 7u, 0x7FFFFFFFu}) {
    SCOPED_TRACE(index);
    GrmatDescription d;
    d.textureCount = 1;
    d.texArrayRange = 1;
    GrmatLayer layer;
    layer.texture = index;
    CGrmatWriter writer;
    writer.AddDescription(d);
    writer.AddLayers({layer});
    const std::vector<u8>& bytes = writer.Bytes();
    const HGrTexture texture = Texture();
    const GrMaterialRenderInfo info =
        Info(GrMaterialCreateFromData(u32(bytes.size()), bytes.data(), 1, &texture, 0, nullptr, 0));
    BatchWriter batch;
    batch.Shader(info.shaderId, info.shaderFlags);
    batch.Material(info.collageId);
    batch.Draw(Quad(-0.5f, -0.5f, 0.5f, 0.5f), Snapshot());
    const u64 draws = Calls().Count(GPU_CALL_DRAW_INDEXED_PRIMITIVE);
    EXPECT_EQ(Run(batch), DDI_RESULT_OK);
    EXPECT_EQ(Calls().Count(GPU_CALL_DRAW_INDEXED_PRIMITIVE) - draws, 1u);
    EXPECT_EQ(context->samplerIds[0], DDI_INVALID_ID);
  }
}

TEST_F(DxDrawTest, RecordWithoutAVertexShaderIsSkippedAndTheBatchGoesOn) {
  // Every generated shader refused (as a material pass may make one the
  // device cannot take, whatever the simplification does).
  const GrMaterialRenderInfo info = Passes({0}, {Texture()});
  const u32 quad = Quad(-0.5f, -0.5f, 0.5f, 0.5f);
  Calls().Script({GPU_CALL_CREATE_VERTEX_SHADER, GPU_ERR_INVALIDCALL, 0});
  BatchWriter batch;
  batch.Shader(info.shaderId, info.shaderFlags);
  batch.Material(info.collageId);
  batch.Draw(quad, Snapshot());
  const u64 draws = Calls().Count(GPU_CALL_DRAW_INDEXED_PRIMITIVE);
  EXPECT_EQ(Run(batch), DDI_RESULT_OK);
  EXPECT_EQ(Calls().Count(GPU_CALL_DRAW_INDEXED_PRIMITIVE), draws);
  Calls().ClearScript();
}

TEST_F(DxDrawTest, EightLightsOfAKindLightAtLeastAsMuchAsSeven) {
  // The draw takes up to eight lights of a kind and the shader key counts
  // up to seven: the eighth must not turn the others off.
  const HGrTexture texture = Texture();
  const GrMaterialRenderInfo info = Passes({0}, {texture}, 0x1 | 0x400 | 0x2, 13, 0, 0x20);
  const float grey[3] = {0.1f, 0.1f, 0.1f};
  const float dir[3] = {0.0f, 0.0f, 1.0f};
  for (u32 slot = 0; slot < 8; ++slot)
    Light(slot, 0, grey, dir);
  const u32 quad = Quad(-0.75f, -0.75f, 0.75f, 0.75f);
  const auto draw = [&](u32 lights) {
    ClearTo(0xFF000000);
    BatchWriter batch;
    batch.Shader(info.shaderId, info.shaderFlags | 0x80000);
    batch.Material(info.collageId);
    batch.Draw(quad, Snapshot(), lights);
    EXPECT_EQ(Run(batch), DDI_RESULT_OK);
    return Pixel(Picture(), kSide / 2 - 8, kSide / 2 - 8) & 0xFF;
  };
  const u32 seven = draw(0x7F);
  EXPECT_GT(seven, 0u);
  EXPECT_GE(draw(0xFF), seven);
}

TEST(DxMatrix, InverseKeepsMirrors) {
  struct Case {
    const char* what;
    float m[16];
    bool invertible;
  };
  const Case cases[] = {
      {"scale and move", {2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 8, 0, 1, 2, 3, 1}, true},
      {"mirror in x", {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, true},
      {"flat", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    float inverse[16], product[16], identity[16];
    IDxMatrixInvert4x4(inverse, c.m);
    IDxMatrixMultiply4x4(product, c.m, inverse);
    IDxMatrixIdentity4x4(identity);
    for (u32 i = 0; i < 16; ++i) {
      if (c.invertible)
        EXPECT_NEAR(product[i], identity[i], 1e-6f) << i;
      else
        EXPECT_EQ(inverse[i], 0.0f) << i;
    }
  }
}

TEST(DxSort, TrianglesByKeyLargestFirst) {
  struct Case {
    const char* what;
    u32 flags;
    std::vector<u16> want;
  };
  // Distances of vertices 0..5.
  const float distances[6] = {1, 5, 3, 0, 4, 2};
  const std::vector<u16> triangles = {0, 1, 2, 3, 4, 5, 0, 3, 5};
  const Case cases[] = {
      {"smallest corner", 0x20000, {0, 1, 2, 0, 3, 5, 3, 4, 5}},  // 1, 0, 0: tie by indices
      {"sum", 0x40000, {0, 1, 2, 3, 4, 5, 0, 3, 5}},              // 9, 6, 3
      {"largest corner", 0x80000, {0, 1, 2, 3, 4, 5, 0, 3, 5}},   // 5, 4, 2
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<u16> indices = triangles;
    IDxBufferSortTriangles(indices.data(), u32(indices.size()), distances, c.flags);
    EXPECT_EQ(indices, c.want);
  }
  std::vector<u16> reversed = {0, 3, 5, 3, 4, 5, 0, 1, 2};
  IDxBufferSortTriangles(reversed.data(), 9, distances, 0x40000);
  EXPECT_EQ(reversed, triangles);
  std::vector<u16> one = {3, 4, 5};  // fewer than two triangles: unchanged
  IDxBufferSortTriangles(one.data(), 3, distances, 0x40000);
  EXPECT_EQ(one, (std::vector<u16>{3, 4, 5}));
}

}  // namespace
