#include "platform/gpu/gpu_vertex.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/gpu/gpu_test_util.h"

namespace gpu_vertex_test {

using namespace gputest;

TEST(GpuVertexFormat, CodesExpandToElements) {
  struct Element {
    std::uint16_t offset;
    std::uint8_t type, usage, index;
  };
  struct Case {
    const char* name;
    std::uint32_t fvf;
    std::vector<Element> elements;
    std::uint32_t stride;
  } const cases[] = {
      {"position, normal, two sets",
       0x212,
       {{0, GPU_DECLTYPE_FLOAT3, GPU_DECLUSAGE_POSITION, 0},
        {12, GPU_DECLTYPE_FLOAT3, GPU_DECLUSAGE_NORMAL, 0},
        {24, GPU_DECLTYPE_FLOAT2, GPU_DECLUSAGE_TEXCOORD, 0},
        {32, GPU_DECLTYPE_FLOAT2, GPU_DECLUSAGE_TEXCOORD, 1}},
       40},
      {"skinned, colour indices",
       0x8006,
       {{0, GPU_DECLTYPE_FLOAT3, GPU_DECLUSAGE_POSITION, 0},
        {12, GPU_DECLTYPE_D3DCOLOR, GPU_DECLUSAGE_BLENDINDICES, 0}},
       16},
      {"skinned, byte indices",
       0x1006,
       {{0, GPU_DECLTYPE_FLOAT3, GPU_DECLUSAGE_POSITION, 0},
        {12, GPU_DECLTYPE_UBYTE4, GPU_DECLUSAGE_BLENDINDICES, 0}},
       16},
      {"two weights",
       0x8,
       {{0, GPU_DECLTYPE_FLOAT3, GPU_DECLUSAGE_POSITION, 0},
        {12, GPU_DECLTYPE_FLOAT2, GPU_DECLUSAGE_BLENDWEIGHT, 0}},
       20},
      {"overlay",
       GPU_FVF_XYZRHW | GPU_FVF_DIFFUSE | 0x100,
       {{0, GPU_DECLTYPE_FLOAT4, GPU_DECLUSAGE_POSITIONT, 0},
        {16, GPU_DECLTYPE_D3DCOLOR, GPU_DECLUSAGE_COLOR, 0},
        {20, GPU_DECLTYPE_FLOAT2, GPU_DECLUSAGE_TEXCOORD, 0}},
       28},
      {"specular and sized sets",
       0x2C2 | GpuFvfTexCoordSizeBits(0, 3) | GpuFvfTexCoordSizeBits(1, 2),
       {{0, GPU_DECLTYPE_FLOAT3, GPU_DECLUSAGE_POSITION, 0},
        {12, GPU_DECLTYPE_D3DCOLOR, GPU_DECLUSAGE_COLOR, 0},
        {16, GPU_DECLTYPE_D3DCOLOR, GPU_DECLUSAGE_COLOR, 1},
        {20, GPU_DECLTYPE_FLOAT1, GPU_DECLUSAGE_TEXCOORD, 0},
        {24, GPU_DECLTYPE_FLOAT4, GPU_DECLUSAGE_TEXCOORD, 1}},
       40},
  };
  for (const Case& c : cases) {
    std::vector<GpuVertexElement> elements;
    ASSERT_TRUE(GpuDeclFromFvf(c.fvf, &elements)) << c.name;
    ASSERT_EQ(elements.size(), c.elements.size()) << c.name;
    for (std::size_t i = 0; i < elements.size(); ++i) {
      EXPECT_EQ(elements[i].offset, c.elements[i].offset) << c.name << " " << i;
      EXPECT_EQ(elements[i].type, c.elements[i].type) << c.name << " " << i;
      EXPECT_EQ(elements[i].usage, c.elements[i].usage) << c.name << " " << i;
      EXPECT_EQ(elements[i].usageIndex, c.elements[i].index) << c.name << " " << i;
    }
    EXPECT_EQ(GpuDeclStreamSize(elements, 0), c.stride) << c.name;
  }
  const std::uint32_t rejected[] = {
      0,                                     // no position
      0x8002,                                // index byte without blend values
      0x9006,                                // both index kinds
      0xE,                                   // five weights
      0x902,                                 // nine texture sets
      0x102 | GpuFvfTexCoordSizeBits(1, 1),  // a size for a set that is not there
      0x10012,                               // an extension bit is not a format
  };
  for (std::uint32_t fvf : rejected) {
    std::vector<GpuVertexElement> elements;
    EXPECT_FALSE(GpuDeclFromFvf(fvf, &elements)) << std::hex << fvf;
  }
}

TEST(GpuVertexFormat, DeclarationsAreCheckedAndKept) {
  DeviceFixture f;
  // Position, blend indices and the packed tangent frame, then two sets.
  const GpuVertexElement frame[] = {
      {0, 0, GPU_DECLTYPE_FLOAT3, 0, GPU_DECLUSAGE_POSITION, 0},
      {0, 12, GPU_DECLTYPE_D3DCOLOR, 0, GPU_DECLUSAGE_NORMAL, 0},
      {0, 16, GPU_DECLTYPE_D3DCOLOR, 0, GPU_DECLUSAGE_TANGENT, 0},
      {0, 20, GPU_DECLTYPE_D3DCOLOR, 0, GPU_DECLUSAGE_BINORMAL, 0},
      {0, 24, GPU_DECLTYPE_FLOAT2, 0, GPU_DECLUSAGE_TEXCOORD, 0},
      {0, 32, GPU_DECLTYPE_FLOAT2, 0, GPU_DECLUSAGE_TEXCOORD, 1},
      GPU_DECL_END,
  };
  CGpuVertexDeclaration* decl = nullptr;
  ASSERT_EQ(f.device->CreateVertexDeclaration(frame, &decl), GPU_OK);
  std::uint32_t count = 0;
  decl->GetDeclaration(nullptr, &count);
  EXPECT_EQ(count, 7u);
  EXPECT_EQ(GpuDeclStreamSize(decl->Elements(), 0), 40u);
  ASSERT_EQ(f.device->SetVertexDeclaration(decl), GPU_OK);
  std::uint32_t fvf = 1;
  f.device->GetFVF(&fvf);
  EXPECT_EQ(fvf, 0u);
  decl->Release();

  const GpuVertexElement repeated[] = {
      {0, 0, GPU_DECLTYPE_FLOAT3, 0, GPU_DECLUSAGE_POSITION, 0},
      {0, 12, GPU_DECLTYPE_FLOAT3, 0, GPU_DECLUSAGE_POSITION, 0},
      GPU_DECL_END,
  };
  const GpuVertexElement badType[] = {{0, 0, 13, 0, GPU_DECLUSAGE_POSITION, 0}, GPU_DECL_END};
  const GpuVertexElement badStream[] = {{16, 0, GPU_DECLTYPE_FLOAT3, 0, GPU_DECLUSAGE_POSITION, 0},
                                        GPU_DECL_END};
  for (const GpuVertexElement* bad : {repeated, badType, badStream}) {
    EXPECT_EQ(f.device->CreateVertexDeclaration(bad, &decl), GPU_ERR_INVALIDCALL);
    EXPECT_EQ(decl, nullptr);
  }
  EXPECT_EQ(f.device->SetFVF(0x10012), GPU_ERR_INVALIDCALL);
}

TEST(GpuVertexFormat, ElementsFetchExactly) {
  struct Case {
    std::uint32_t type;
    std::uint8_t bytes[16];
    float expected[4];
  } const cases[] = {
      // Colours: (R, G, B, A) = (byte 2, byte 1, byte 0, byte 3) / 255.
      {GPU_DECLTYPE_D3DCOLOR, {0, 51, 255, 102}, {1, 0.2f, 0, 0.4f}},
      {GPU_DECLTYPE_UBYTE4, {1, 2, 3, 255}, {1, 2, 3, 255}},
      {GPU_DECLTYPE_UBYTE4N, {0, 51, 255, 102}, {0, 0.2f, 1, 0.4f}},
      {GPU_DECLTYPE_SHORT2, {0xFF, 0xFF, 2, 0}, {-1, 2, 0, 1}},
      {GPU_DECLTYPE_SHORT2N, {0x00, 0x80, 0xFF, 0x7F}, {-1, 1, 0, 1}},
      {GPU_DECLTYPE_USHORT2N, {0xFF, 0xFF, 0, 0}, {1, 0, 0, 1}},
      {GPU_DECLTYPE_FLOAT16_2, {0x00, 0x3C, 0x00, 0xC0}, {1, -2, 0, 1}},
  };
  for (const Case& c : cases) {
    float out[4];
    GpuFetchElement(c.type, c.bytes, out);
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(out[i], c.expected[i]) << int(c.type) << " " << i;
  }
  const float xy[2] = {0.5f, -3};
  float out[4];
  GpuFetchElement(GPU_DECLTYPE_FLOAT2, reinterpret_cast<const std::uint8_t*>(xy), out);
  EXPECT_EQ(out[0], 0.5f);
  EXPECT_EQ(out[1], -3.0f);
  EXPECT_EQ(out[2], 0.0f);
  EXPECT_EQ(out[3], 1.0f);
}

// ---------------------------------------------------------------- draws

TEST(GpuDraw, PretransformedVerticesPassThrough) {
  DeviceFixture f;
  struct Vertex {
    float x, y, z, rhw;
    std::uint8_t bgra[4];
    float u, v;
  } const vertices[] = {
      {10, 20, 0.5f, 2, {0, 51, 255, 102}, 0.25f, 0.75f},
      {30, 5, 0, 1, {255, 255, 255, 255}, 1, 0},
  };
  static_assert(sizeof(Vertex) == 28);
  ASSERT_EQ(f.device->SetFVF(GPU_FVF_XYZRHW | GPU_FVF_DIFFUSE | 0x100), GPU_OK);
  f.device->BeginScene();
  ASSERT_EQ(f.device->DrawPrimitiveUP(GPU_PT_LINELIST, 1, vertices, sizeof(Vertex)), GPU_OK);
  f.device->EndScene();
  ASSERT_EQ(f.raster.draws, 1);
  const GpuPrimitiveBatch& b = f.raster.last;
  EXPECT_TRUE(b.pretransformed);
  EXPECT_EQ(b.type, GPU_PT_LINELIST);
  EXPECT_EQ(b.vertexCount, 2u);
  EXPECT_EQ(b.outputsWritten, 1u << GPU_VSOUT_POS | 1u << GPU_VSOUT_D0 | 1u << GPU_VSOUT_T0);
  const GpuTransformedVertex& v = f.raster.vertices[0];
  EXPECT_EQ(v.position[0], 10.0f);
  EXPECT_EQ(v.position[3], 2.0f);
  EXPECT_EQ(v.diffuse[0], 1.0f);
  EXPECT_EQ(v.diffuse[1], 0.2f);
  EXPECT_EQ(v.diffuse[2], 0.0f);
  EXPECT_EQ(v.diffuse[3], 0.4f);
  EXPECT_EQ(v.tex[0][1], 0.75f);
  EXPECT_EQ(v.fog, 1.0f);
}

TEST(GpuDraw, DrawsCheckTheirInput) {
  DeviceFixture f;
  CGpuVertexBuffer* vb = nullptr;
  CGpuIndexBuffer* ib = nullptr;
  ASSERT_EQ(f.device->CreateVertexBuffer(12 * 4, 0, 0, GPU_POOL_MANAGED, &vb), GPU_OK);
  ASSERT_EQ(f.device->CreateIndexBuffer(6 * 2, 0, GPU_FMT_INDEX16, GPU_POOL_MANAGED, &ib), GPU_OK);
  const auto tokens =
      Join({{0xFFFE0101}, Dcl(0, 0, 0), {0x01, Dst(RASTOUT | 0), Src(INPUT | 0)}, {0xFFFF}});
  CGpuVertexShader* vs = nullptr;
  ASSERT_EQ(f.device->CreateVertexShader(tokens.data(), tokens.size(), &vs), GPU_OK);
  void* data;
  vb->Lock(0, 0, &data, 0);
  for (int i = 0; i < 12; ++i)
    static_cast<float*>(data)[i] = float(i);
  vb->Unlock();
  std::uint16_t indices[6] = {3, 2, 1, 3, 1, 9};
  ib->Lock(0, 0, &data, 0);
  std::memcpy(data, indices, sizeof(indices));
  ib->Unlock();

  f.device->BeginScene();
  // Without a shader, untransformed positions cannot be drawn.
  f.device->SetFVF(GPU_FVF_XYZ);
  f.device->SetStreamSource(0, vb, 0, 12);
  EXPECT_EQ(f.device->DrawPrimitive(GPU_PT_TRIANGLELIST, 0, 1), GPU_ERR_INVALIDCALL);
  f.device->SetVertexShader(vs);
  EXPECT_EQ(f.device->DrawPrimitive(GPU_PT_TRIANGLELIST, 1, 1), GPU_OK);
  EXPECT_EQ(f.raster.vertices[0].position[0], 3.0f);
  EXPECT_EQ(f.raster.vertices[0].position[3], 1.0f);  // FLOAT3 fills w with 1
  EXPECT_EQ(f.device->DrawPrimitive(GPU_PT_TRIANGLELIST, 2, 1), GPU_ERR_INVALIDCALL);
  EXPECT_EQ(f.device->DrawPrimitive(GPU_PT_TRIANGLELIST, 0, 0), GPU_ERR_INVALIDCALL);
  EXPECT_EQ(f.device->DrawPrimitive(9, 0, 1), GPU_ERR_INVALIDCALL);
  // A stream offset moves every vertex.
  f.device->SetStreamSource(0, vb, 12, 12);
  EXPECT_EQ(f.device->DrawPrimitive(GPU_PT_POINTLIST, 0, 1), GPU_OK);
  EXPECT_EQ(f.raster.vertices[0].position[0], 3.0f);
  f.device->SetStreamSource(0, vb, 0, 12);

  // Indexed: the referenced vertices are processed once, indices rebased.
  EXPECT_EQ(f.device->DrawIndexedPrimitive(GPU_PT_TRIANGLELIST, 0, 0, 4, 0, 1),
            GPU_ERR_INVALIDCALL);  // no index buffer yet
  f.device->SetIndices(ib);
  ASSERT_EQ(f.device->DrawIndexedPrimitive(GPU_PT_TRIANGLELIST, 0, 0, 4, 0, 1), GPU_OK);
  EXPECT_EQ(f.raster.last.vertexCount, 3u);
  EXPECT_EQ(f.raster.indices, (std::vector<std::uint32_t>{2, 1, 0}));
  EXPECT_EQ(f.raster.vertices[0].position[0], 3.0f);  // vertex 1
  // Base vertex -1 shifts every index down by one.
  ASSERT_EQ(f.device->DrawIndexedPrimitive(GPU_PT_TRIANGLELIST, -1, 0, 4, 0, 1), GPU_OK);
  EXPECT_EQ(f.raster.vertices[0].position[0], 0.0f);
  // Index 9 lies beyond the buffer; indices beyond the index buffer too.
  EXPECT_EQ(f.device->DrawIndexedPrimitive(GPU_PT_TRIANGLELIST, 0, 0, 4, 3, 1),
            GPU_ERR_INVALIDCALL);
  EXPECT_EQ(f.device->DrawIndexedPrimitive(GPU_PT_TRIANGLELIST, 0, 0, 4, 4, 1),
            GPU_ERR_INVALIDCALL);
  EXPECT_EQ(f.device->DrawIndexedPrimitive(GPU_PT_TRIANGLELIST, -2, 0, 4, 0, 1),
            GPU_ERR_INVALIDCALL);
  // Drawing from user memory leaves stream 0 unset.
  const float user[9] = {};
  EXPECT_EQ(f.device->DrawPrimitiveUP(GPU_PT_TRIANGLELIST, 1, user, 12), GPU_OK);
  EXPECT_EQ(f.device->DrawPrimitive(GPU_PT_TRIANGLELIST, 0, 1), GPU_ERR_INVALIDCALL);
  f.device->EndScene();
  vs->Release();
  vb->Release();
  ib->Release();
}

// The skinned path: a one-byte bone index in a colour element, scaled by
// 768 and floored into a0, picks three palette rows per bone from c53.
TEST(GpuDraw, SkinnedVerticesFindTheirBone) {
  DeviceFixture f;
  const auto tokens = Join({
      {0xFFFE0101},
      Def(50, 768.0f, 1.0f, 0.0f, 0.0f),
      Dcl(0, 0, 0),
      Dcl(2, 0, 1),
      {0x05, Dst(TEMP | 0, 0x1), Src(INPUT | 1, Z), Src(CONST | 50, X)},
      {0x01, 0xB0010000, Src(TEMP | 0, X)},
      {0x15, Dst(TEMP | 1, 0x7), Src(INPUT | 0), Src(CONST | 53) | GPU_VSPARAM_RELATIVE},
      {0x01, Dst(TEMP | 1, 0x8), Src(CONST | 50, Y)},
      {0x01, Dst(RASTOUT | 0), Src(TEMP | 1)},
      {0xFFFF},
  });
  CGpuVertexShader* vs = nullptr;
  ASSERT_EQ(f.device->CreateVertexShader(tokens.data(), tokens.size(), &vs), GPU_OK);
  // Bone k translates x by k.
  const std::uint32_t bones = (256 - 53) / 3;
  ASSERT_EQ(bones, 67u);
  std::vector<float> palette(bones * 12, 0.0f);
  for (std::uint32_t k = 0; k < bones; ++k) {
    float* rows = &palette[k * 12];
    rows[0] = 1, rows[3] = float(k), rows[5] = 1, rows[10] = 1;
  }
  ASSERT_EQ(f.device->SetVertexShaderConstantF(53, palette.data(), bones * 3), GPU_OK);
  struct Vertex {
    float position[3];
    std::uint8_t index[4];
  };
  std::vector<Vertex> vertices;
  for (std::uint32_t k = 0; k < bones; ++k)
    vertices.push_back({{0.5f, 2, 3}, {std::uint8_t(k), 0, 0, 0}});
  vertices.push_back({{0.5f, 2, 3}, {255, 0, 0, 0}});  // beyond the palette
  ASSERT_EQ(f.device->SetFVF(GPU_FVF_XYZB1 | GPU_FVF_LASTBETA_D3DCOLOR), GPU_OK);
  f.device->SetVertexShader(vs);
  f.device->BeginScene();
  ASSERT_EQ(f.device->DrawPrimitiveUP(GPU_PT_POINTLIST, std::uint32_t(vertices.size()),
                                      vertices.data(), sizeof(Vertex)),
            GPU_OK);
  f.device->EndScene();
  ASSERT_EQ(f.raster.vertices.size(), vertices.size());
  for (std::uint32_t k = 0; k < bones; ++k) {
    EXPECT_EQ(f.raster.vertices[k].position[0], 0.5f + float(k)) << k;
    EXPECT_EQ(f.raster.vertices[k].position[1], 2.0f) << k;
  }
  // Bone 255 addresses c818: nothing there, the rows read as zero.
  const GpuTransformedVertex& out = f.raster.vertices[bones];
  EXPECT_EQ(out.position[0], 0.0f);
  EXPECT_EQ(out.position[1], 0.0f);
  EXPECT_EQ(out.position[3], 1.0f);
  vs->Release();
}

// Large draws are shared among worker threads; the result must not depend on it.
TEST(GpuDraw, ThreadedVertexProcessingMatchesOneThread) {
  const auto tokens = Join({
      {0xFFFE0101},
      Dcl(0, 0, 0),
      Dcl(3, 0, 1),
      {0x14, Dst(RASTOUT | 0), Src(INPUT | 0), Src(CONST | 0)},
      {0x08, Dst(TEMP | 0, 0x8), Src(INPUT | 1), Src(INPUT | 1)},
      {0x07, Dst(TEMP | 0, 0x1), Src(TEMP | 0, W)},
      {0x05, Dst(ATTROUT | 0), Src(INPUT | 1), Src(TEMP | 0, X)},
      {0xFFFF},
  });
  constexpr std::uint32_t kCount = 10000;
  std::vector<float> vertices(kCount * 6);
  for (std::uint32_t i = 0; i < vertices.size(); ++i)
    vertices[i] = float(i % 97) * 0.37f - 11.0f;
  const float matrix[16] = {0.5f, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15.5f};
  const std::uint32_t threadCounts[] = {0, 3, 7};
  std::vector<GpuTransformedVertex> results[3];
  for (int t = 0; t < 3; ++t) {
    const std::uint32_t threads = threadCounts[t];
    DeviceFixture f;
    f.device->SetVertexThreads(threads);
    CGpuVertexShader* vs = nullptr;
    ASSERT_EQ(f.device->CreateVertexShader(tokens.data(), tokens.size(), &vs), GPU_OK);
    f.device->SetVertexShader(vs);
    f.device->SetVertexShaderConstantF(0, matrix, 4);
    f.device->SetFVF(GPU_FVF_XYZ | GPU_FVF_NORMAL);
    f.device->BeginScene();
    for (int repeat = 0; repeat < 3; ++repeat) {
      ASSERT_EQ(f.device->DrawPrimitiveUP(GPU_PT_POINTLIST, kCount, vertices.data(), 24), GPU_OK);
    }
    f.device->EndScene();
    ASSERT_EQ(f.raster.vertices.size(), kCount);
    EXPECT_EQ(f.raster.last.outputsWritten, 1u << GPU_VSOUT_POS | 1u << GPU_VSOUT_D0);
    results[t] = f.raster.vertices;
    vs->Release();
  }
  for (int t = 1; t < 3; ++t) {
    EXPECT_EQ(
        std::memcmp(results[0].data(), results[t].data(), kCount * sizeof(GpuTransformedVertex)), 0)
        << threadCounts[t] << " threads";
  }
}

// The generated lit shader through the whole device: vertices fetched by the
// format code 0x112 (position, normal, one set), constants set on the device.
TEST(GpuDraw, GeneratedShaderThroughTheDeviceGivesExactResults) {
  DeviceFixture f;
  const auto tokens = GeneratedLitShader();
  CGpuVertexShader* vs = nullptr;
  ASSERT_EQ(f.device->CreateVertexShader(tokens.data(), tokens.size(), &vs), GPU_OK);
  ASSERT_EQ(f.device->SetVertexShaderConstantF(0, &kGeneratedLitConstants[0][0], 15), GPU_OK);
  ASSERT_EQ(f.device->SetFVF(0x112), GPU_OK);
  f.device->SetVertexShader(vs);
  const float vertices[2][8] = {
      {1, 2, 3, 0, 0, -4, 0.25f, 0.75f},
      {0, 0, 7, 0, 0, 3, 1, 0},
  };
  f.device->BeginScene();
  ASSERT_EQ(f.device->DrawPrimitiveUP(GPU_PT_LINELIST, 1, vertices, 32), GPU_OK);
  f.device->EndScene();
  ASSERT_EQ(f.raster.vertices.size(), 2u);
  const struct {
    float position[4], diffuse[4], tex[4], fog;
  } expected[] = {
      {{3, 4, 1.5f, 3}, {0.75f, 0.375f, 0.8125f, 1}, {0.25f, 0.75f, 0, 1}, 0.75f},
      {{1, 0, 3.5f, 7}, {0.25f, 0.125f, 0.0625f, 1}, {1, 0, 0, 1}, 0.5f},
  };
  for (int v = 0; v < 2; ++v) {
    const GpuTransformedVertex& out = f.raster.vertices[v];
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(out.position[i], expected[v].position[i]) << v << " " << i;
      EXPECT_EQ(out.diffuse[i], expected[v].diffuse[i]) << v << " " << i;
      EXPECT_EQ(out.tex[0][i], expected[v].tex[i]) << v << " " << i;
    }
    EXPECT_EQ(out.fog, expected[v].fog) << v;
  }
  EXPECT_FALSE(f.raster.last.pretransformed);
  EXPECT_EQ(f.raster.last.outputMask[GPU_VSOUT_T0], 0x3);
  // Outputs the shader leaves alone keep their defaults.
  const GpuTransformedVertex& out = f.raster.vertices[1];
  const float black[4] = {0, 0, 0, 0}, texDefault[4] = {0, 0, 0, 1};
  EXPECT_EQ(std::memcmp(out.specular, black, sizeof(black)), 0);
  EXPECT_EQ(std::memcmp(out.tex[1], texDefault, sizeof(texDefault)), 0);
  EXPECT_EQ(out.pointSize, 1.0f);
  vs->Release();
}

}  // namespace gpu_vertex_test
