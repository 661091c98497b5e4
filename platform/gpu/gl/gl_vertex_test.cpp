// Draws whose vertex program runs on the GPU: the same calls on the
// software device and on the GPU device give the same pictures (within the
// tolerance of gl_test_util.h), and buffers stay on the GPU, uploading
// only what changed.
#include "platform/gpu/gl/gl_vertex.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/gpu/gl/gl_rasterizer.h"
#include "platform/gpu/gl/gl_test_util.h"
#include "platform/gpu/gpu_test_util.h"
#include "tools/testing/qvtest.h"

namespace gl_vertex_test {

using namespace gputest;

namespace {

constexpr std::uint32_t kWidth = 64, kHeight = 48;

// One device: the software one, or the GPU one when `gpu` is set.
struct Side {
  explicit Side(bool gpu) {
    factory = GpuFactoryCreate(gpu ? gltest::GpuDeviceConfig() : nullptr);
    GpuPresentParams p = WindowedParams();
    p.backBufferWidth = kWidth;
    p.backBufferHeight = kHeight;
    p.target = &capture;
    factory->CreateDevice(0, GPU_DEVTYPE_HAL, &capture, GPU_CREATE_HARDWARE_VERTEXPROCESSING, &p,
                          &device);
    gl = dynamic_cast<CGpuGlRasterizer*>(device->Rasterizer());
    if (gl)
      gl->SetVerifyState(true);
  }
  ~Side() {
    if (gl) {
      EXPECT_EQ(gl->StateMismatches(), 0u);
    }
    for (CGpuObject* o : objects)
      o->Release();
    device->Release();
    factory->Release();
  }
  template <class T>
  T* Keep(T* object) {
    objects.push_back(object);
    return object;
  }
  CGpuVertexShader* Shader(const std::vector<std::uint32_t>& tokens) {
    CGpuVertexShader* vs = nullptr;
    EXPECT_EQ(device->CreateVertexShader(tokens.data(), tokens.size(), &vs), GPU_OK);
    return Keep(vs);
  }
  // A buffer filled with `bytes` (left zero when null).
  CGpuVertexBuffer* Vertices(std::size_t size, std::uint32_t usage, std::uint32_t pool,
                             const void* bytes = nullptr) {
    CGpuVertexBuffer* vb = nullptr;
    EXPECT_EQ(device->CreateVertexBuffer(std::uint32_t(size), usage, 0, pool, &vb), GPU_OK);
    if (bytes) {
      void* p = nullptr;
      vb->Lock(0, 0, &p, 0);
      std::memcpy(p, bytes, size);
      vb->Unlock();
    }
    return Keep(vb);
  }
  void Frame(const std::function<void(CGpuDevice*)>& draw) {
    device->Clear(0, nullptr, GPU_CLEAR_TARGET | GPU_CLEAR_ZBUFFER, 0xFF203040u, 1.0f, 0);
    device->BeginScene();
    draw(device);
    device->EndScene();
    EXPECT_EQ(device->Present(), GPU_OK);
  }

  CGpuCaptureTarget capture{kWidth, kHeight};
  CGpuFactory* factory = nullptr;
  CGpuDevice* device = nullptr;
  CGpuGlRasterizer* gl = nullptr;
  std::vector<CGpuObject*> objects;
};

void ExpectSamePicture(const Side& software, const Side& gpu, const std::string& what) {
  const int unmatched = gltest::UnmatchedPixels(software.capture.Pixels().data(),
                                                gpu.capture.Pixels().data(), kWidth, kHeight);
  EXPECT_LE(unmatched, int(0.015 * kWidth * kHeight)) << what;
}

#define REQUIRE_GPU_DEVICE()                                                  \
  do {                                                                        \
    if (!gltest::GpuDeviceConfig())                                           \
      GTEST_SKIP() << "no OpenGL 3.3 core context with S3TC on this machine"; \
  } while (0)

// ---------------------------------------------------------------- a skinned, lit mesh

struct SkinnedVertex {
  float p[3];
  std::uint8_t bone[4];  // read as a colour: .z is bone[0] / 255
  float n[3];
  float t[2];
};
constexpr std::uint32_t kSkinnedFvf =
    GPU_FVF_XYZB1 | GPU_FVF_LASTBETA_D3DCOLOR | GPU_FVF_NORMAL | (1 << 8);
constexpr int kCells = 6;                      // per side of a mesh
constexpr int kMeshVertices = (kCells + 1) * (kCells + 1);
constexpr int kPad = 3;                        // vertices before the second mesh
constexpr std::uint32_t kPadIndices = 6;       // indices before the mesh's
constexpr int kBones = 4;

// Two copies of a rippled square, one bone per column pair; the second
// copy starts kPad vertices after the first.
std::vector<SkinnedVertex> SkinnedVertices() {
  std::vector<SkinnedVertex> v(2 * kMeshVertices + kPad);
  for (int copy = 0; copy < 2; ++copy)
    for (int j = 0; j <= kCells; ++j)
      for (int i = 0; i <= kCells; ++i) {
        const float x = float(i) / kCells * 2 - 1, y = float(j) / kCells * 2 - 1;
        const float n[3] = {0.5f * std::sin(3.0f * x), 0.4f * std::cos(2.0f * y), -1.0f};
        SkinnedVertex& out = v[copy * (kMeshVertices + kPad) + j * (kCells + 1) + i];
        out = {{x, y, 0.2f * x * y},
               {std::uint8_t(i * kBones / (kCells + 1)), 0, 0, 0},
               {n[0], n[1], n[2]},
               {x * 1.5f + float(copy), y * 1.5f}};
      }
  return v;
}

std::vector<std::uint16_t> SkinnedIndices() {
  std::vector<std::uint16_t> indices(kPadIndices, 0);
  for (int j = 0; j < kCells; ++j)
    for (int i = 0; i < kCells; ++i) {
      const std::uint16_t a = std::uint16_t(j * (kCells + 1) + i), b = a + 1,
                          c = std::uint16_t(a + kCells + 1), e = c + 1;
      indices.insert(indices.end(), {a, b, c, b, e, c});
    }
  return indices;
}

// Constants of one placement: a perspective view of the mesh scaled by
// `scale` around (cx, cy), bones bent by `bend`.
std::vector<float> SkinnedConstants(float cx, float cy, float scale, float bend) {
  std::vector<float> c(256 * 4, 0.0f);
  auto row = [&](int r, float x, float y, float z, float w) {
    c[r * 4] = x, c[r * 4 + 1] = y, c[r * 4 + 2] = z, c[r * 4 + 3] = w;
  };
  // Clip position: x, y scaled and moved, w = 1 + 0.4 z, depth 0.5 + 0.2 z.
  row(0, scale, 0, cx * 0.4f, cx);
  row(1, 0, scale, cy * 0.4f, cy);
  row(2, 0, 0, 0.2f + 0.2f, 0.5f);
  row(3, 0, 0, 0.4f, 1);
  row(4, 0.2f, 0.15f, 0.1f, 1);        // ambient
  row(8, 0.3f, -0.4f, 0.85f, 0);       // light direction
  row(9, 0.9f, 0.7f, 0.5f, 1);         // light colour
  row(10, 0, 0, 0.3f, 0.9f);           // fog: 0.9 - 0.3 depth
  row(13, 0, 0, 1, 1);                 // view depth: z + 1
  for (int k = 0; k < kBones; ++k) {
    const float a = bend * float(k - 1), co = std::cos(a), si = std::sin(a);
    row(53 + 3 * k, co, -si, 0, 0.1f * float(k) * bend);
    row(54 + 3 * k, si, co, 0, 0);
    row(55 + 3 * k, 0, 0, 1, 0);
  }
  return c;
}

std::uint32_t CheckerTexel(std::uint32_t x, std::uint32_t y) {
  return ((x ^ y) & 1) ? 0xFFE0C040u : 0xFF4080F0u;
}

struct SkinnedScene {
  explicit SkinnedScene(Side& side) {
    CGpuDevice* d = side.device;
    shader = side.Shader(SkinnedLitShader());
    const std::vector<SkinnedVertex> v = SkinnedVertices();
    vb = side.Vertices(v.size() * sizeof(SkinnedVertex), GPU_USAGE_WRITEONLY, GPU_POOL_MANAGED,
                       v.data());
    const std::vector<std::uint16_t> indices = SkinnedIndices();
    d->CreateIndexBuffer(std::uint32_t(indices.size() * 2), GPU_USAGE_WRITEONLY, GPU_FMT_INDEX16,
                         GPU_POOL_MANAGED, &ib);
    side.Keep(ib);
    void* p = nullptr;
    ib->Lock(0, 0, &p, 0);
    std::memcpy(p, indices.data(), indices.size() * 2);
    ib->Unlock();
    d->CreateTexture(4, 4, 1, 0, GPU_FMT_A8R8G8B8, GPU_POOL_MANAGED, &texture);
    side.Keep(texture);
    GpuImage& image = texture->Level(0, 0);
    for (std::uint32_t y = 0; y < 4; ++y)
      for (std::uint32_t x = 0; x < 4; ++x) {
        const std::uint32_t c = CheckerTexel(x, y);
        std::memcpy(image.Row(y) + x * 4, &c, 4);
      }
    States(d);
  }
  // States, again after a reset.
  void States(CGpuDevice* d) const {
    d->SetRenderState(GPU_RS_CULLMODE, GPU_CULL_NONE);
    d->SetRenderState(GPU_RS_ZENABLE, 1);
    d->SetRenderState(GPU_RS_FOGENABLE, 1);
    d->SetRenderState(GPU_RS_FOGCOLOR, 0xFF806040u);
    d->SetSamplerState(0, GPU_SAMP_MAGFILTER, GPU_TEXF_LINEAR);
    d->SetSamplerState(0, GPU_SAMP_MINFILTER, GPU_TEXF_LINEAR);
    d->SetTextureStageState(0, GPU_TSS_ALPHAOP, GPU_TOP_SELECTARG2);
  }
  // Four draws of the mesh through the program: indexed from the start of
  // the buffer, with a base vertex, from a stream offset, and from the
  // application's memory.
  void Draw(CGpuDevice* d, float bend) const {
    const std::uint32_t stride = sizeof(SkinnedVertex);
    const std::uint32_t triangles = kCells * kCells * 2;
    d->SetFVF(kSkinnedFvf);
    d->SetVertexShader(shader);
    d->SetIndices(ib);
    d->SetTexture(0, texture);
    auto place = [&](float cx, float cy, float scale) {
      const std::vector<float> c = SkinnedConstants(cx, cy, scale, bend);
      d->SetVertexShaderConstantF(0, c.data(), 256);
    };
    place(-0.5f, 0.45f, 0.4f);
    d->SetStreamSource(0, vb, 0, stride);
    EXPECT_EQ(d->DrawIndexedPrimitive(GPU_PT_TRIANGLELIST, 0, 0, kMeshVertices, kPadIndices,
                                      triangles),
              GPU_OK);
    place(0.5f, 0.45f, 0.35f);
    EXPECT_EQ(d->DrawIndexedPrimitive(GPU_PT_TRIANGLELIST, kMeshVertices + kPad, 0, kMeshVertices,
                                      kPadIndices, triangles),
              GPU_OK);
    place(-0.45f, -0.5f, 0.45f);
    d->SetStreamSource(0, vb, (kMeshVertices + kPad) * stride, stride);
    EXPECT_EQ(d->DrawIndexedPrimitive(GPU_PT_TRIANGLELIST, 0, 0, kMeshVertices, kPadIndices,
                                      triangles),
              GPU_OK);
    // The same constants: nothing new to upload.
    const std::vector<SkinnedVertex> v = SkinnedVertices();
    std::vector<SkinnedVertex> strip;
    for (int i = 0; i <= kCells; ++i)
      strip.insert(strip.end(), {v[i], v[(kCells + 1) * 3 + i]});
    for (SkinnedVertex& s : strip)
      s.p[0] += 1.0f;
    EXPECT_EQ(d->DrawPrimitiveUP(GPU_PT_TRIANGLESTRIP, std::uint32_t(strip.size() - 2),
                                 strip.data(), stride),
              GPU_OK);
    d->SetStreamSource(0, nullptr, 0, 0);
    d->SetIndices(nullptr);
    d->SetTexture(0, nullptr);
    d->SetVertexShader(nullptr);
  }
  static constexpr std::uint64_t kUserBytes = (kCells + 1) * 2 * sizeof(SkinnedVertex);

  CGpuVertexShader* shader = nullptr;
  CGpuVertexBuffer* vb = nullptr;
  CGpuIndexBuffer* ib = nullptr;
  CGpuTexture* texture = nullptr;
};

TEST(GpuGlVertexInput, SkinnedLitMeshMatchesTheSoftwareDevice) {
  REQUIRE_GPU_DEVICE();
  Side software(false), gpu(true);
  ASSERT_NE(gpu.gl, nullptr);
  SkinnedScene softwareScene(software), gpuScene(gpu);
  const std::uint64_t bufferBytes = gpuScene.vb->Size() + gpuScene.ib->Size();
  std::uint64_t uploaded = 0;
  for (int frame = 0; frame < 3; ++frame) {
    const std::string what = "frame " + std::to_string(frame);
    if (frame == 2) {
      // A lost context: the reset starts a new one, which has no buffers yet.
      gpu.gl->Context().SimulateLoss();
      EXPECT_EQ(gpu.device->Present(), GPU_ERR_DEVICELOST);
      GpuPresentParams p = WindowedParams();
      p.backBufferWidth = kWidth;
      p.backBufferHeight = kHeight;
      p.target = &gpu.capture;
      ASSERT_EQ(gpu.device->Reset(&p), GPU_OK);
      gpuScene.States(gpu.device);
    }
    const float bend = 0.3f * float(frame);
    const std::uint64_t constantsBefore = gpu.gl->ConstantUploads();
    software.Frame([&](CGpuDevice* d) { softwareScene.Draw(d, bend); });
    gpu.Frame([&](CGpuDevice* d) { gpuScene.Draw(d, bend); });
    ExpectSamePicture(software, gpu, what);
    EXPECT_EQ(gpu.gl->GpuVertexDraws(), 4u * (frame + 1)) << what;
    EXPECT_EQ(gpu.gl->SoftwareDraws(), 0u) << what;
    // Three placements, the fourth draw shares the third's constants.
    EXPECT_EQ(gpu.gl->ConstantUploads() - constantsBefore, 3u) << what;
    // The buffers went up once per context; the user strip every frame.
    const std::uint64_t now = gpu.gl->UploadedVertexBytes();
    EXPECT_EQ(now - uploaded,
              (frame == 1 ? 0 : bufferBytes) + SkinnedScene::kUserBytes)
        << what;
    uploaded = now;
  }
  // Something was drawn at all: the mesh covers the top left.
  EXPECT_NE(gpu.capture.Pixel(16, 12), 0xFF203040u);
}

// ---------------------------------------------------------------- a dynamic buffer

struct ColourVertex {
  float p[3];
  std::uint32_t colour;
};

// Position through the first four constants, colour as given.
std::vector<std::uint32_t> ColourShader() {
  return Join({{0xFFFE0101},
               Dcl(0, 0, 0),
               Dcl(10, 0, 1),
               {0x14, Dst(RASTOUT | 0), Src(INPUT | 0), Src(CONST | 0)},
               {0x01, Dst(ATTROUT | 0), Src(INPUT | 1)},
               {0xFFFF}});
}

// Two triangles over x0..x1, y0..y1 (clip space) in a colour of each corner.
std::vector<ColourVertex> ColourQuad(float x0, float y0, float x1, float y1, std::uint32_t seed) {
  auto colour = [&](std::uint32_t k) { return 0xFF000000u | ((seed * 0x9E3779B9u + k * 0x45D9F3Bu) & 0xFFFFFF); };
  const ColourVertex a = {{x0, y0, 0.5f}, colour(0)}, b = {{x1, y0, 0.5f}, colour(1)},
                     c = {{x0, y1, 0.5f}, colour(2)}, d = {{x1, y1, 0.5f}, colour(3)};
  return {a, b, c, b, d, c};
}

TEST(GpuGlVertexInput, DynamicBufferRefilledEveryFrameUploadsWhatWasLocked) {
  REQUIRE_GPU_DEVICE();
  Side software(false), gpu(true);
  ASSERT_NE(gpu.gl, nullptr);
  constexpr std::uint32_t kBufferBytes = 64 * 1024;
  constexpr std::uint32_t kQuadBytes = 6 * sizeof(ColourVertex);
  struct Setup {
    CGpuVertexShader* shader;
    CGpuVertexBuffer* vb;
  } setups[2];
  Side* sides[2] = {&software, &gpu};
  for (int s = 0; s < 2; ++s) {
    setups[s].shader = sides[s]->Shader(ColourShader());
    setups[s].vb = sides[s]->Vertices(kBufferBytes, GPU_USAGE_DYNAMIC | GPU_USAGE_WRITEONLY,
                                      GPU_POOL_DEFAULT);
  }
  // Each frame writes quads through locks, then draws vertex ranges.
  struct Lock {
    std::uint32_t quad, flags;  // written at quad `quad` of the buffer
  };
  struct Frame {
    std::vector<Lock> locks;
    std::vector<std::uint32_t> drawn;  // quads drawn, in order
    std::uint64_t uploaded;            // bytes the GPU device writes
  };
  const Frame frames[] = {
      // The first draw uploads the whole buffer; the append after it its quad.
      {{{0, GPU_LOCK_DISCARD}}, {0}, kBufferBytes},
      // Refilled: the discard orphans and writes its quad, the append its own.
      {{{0, GPU_LOCK_DISCARD}, {1, GPU_LOCK_NOOVERWRITE}}, {0, 1}, 2 * kQuadBytes},
      {{{0, GPU_LOCK_DISCARD}, {1, GPU_LOCK_NOOVERWRITE}, {2, GPU_LOCK_NOOVERWRITE}},
       {0, 1, 2},
       3 * kQuadBytes},
      // Discarded and refilled in part, then drawn past what was written:
      // the rest comes from memory, as the software device reads it.
      {{{0, GPU_LOCK_DISCARD}}, {0, 1, 2}, 3 * kQuadBytes},
      // A plain lock in the middle of the buffer.
      {{{1, 0}}, {0, 1, 2}, kQuadBytes},
  };
  std::uint32_t seed = 1;
  for (std::size_t f = 0; f < std::size(frames); ++f) {
    const Frame& frame = frames[f];
    const std::uint64_t before = gpu.gl->UploadedVertexBytes();
    for (int s = 0; s < 2; ++s) {
      std::uint32_t frameSeed = seed;
      sides[s]->Frame([&](CGpuDevice* d) {
        const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        d->SetVertexShaderConstantF(0, m, 4);
        d->SetVertexShader(setups[s].shader);
        d->SetFVF(GPU_FVF_XYZ | GPU_FVF_DIFFUSE);
        d->SetRenderState(GPU_RS_CULLMODE, GPU_CULL_NONE);
        d->SetRenderState(GPU_RS_ZENABLE, 0);
        d->SetTextureStageState(0, GPU_TSS_COLOROP, GPU_TOP_SELECTARG2);
        d->SetStreamSource(0, setups[s].vb, 0, sizeof(ColourVertex));
        std::size_t next = 0;
        for (std::uint32_t quad : frame.drawn) {
          // Locks of quads up to this one come first.
          for (; next < frame.locks.size() && frame.locks[next].quad <= quad; ++next) {
            const Lock& l = frame.locks[next];
            const float x = -0.9f + 0.6f * float(l.quad);
            const auto q = ColourQuad(x, -0.8f + 0.1f * float(f), x + 0.55f, 0.8f, frameSeed++);
            void* p = nullptr;
            ASSERT_EQ(setups[s].vb->Lock(l.quad * kQuadBytes, kQuadBytes, &p, l.flags), GPU_OK);
            std::memcpy(p, q.data(), kQuadBytes);
            setups[s].vb->Unlock();
          }
          ASSERT_EQ(d->DrawPrimitive(GPU_PT_TRIANGLELIST, quad * 6, 2), GPU_OK);
        }
        d->SetStreamSource(0, nullptr, 0, 0);
        d->SetVertexShader(nullptr);
      });
      if (s == 1)
        seed = frameSeed;
    }
    const std::string what = "frame " + std::to_string(f);
    ExpectSamePicture(software, gpu, what);
    EXPECT_EQ(gpu.gl->UploadedVertexBytes() - before, frame.uploaded) << what;
  }
  EXPECT_EQ(gpu.gl->SoftwareDraws(), 0u);
  EXPECT_EQ(gpu.gl->GpuVertexDraws(), 12u);
}

TEST(GpuGlVertexInput, ElementsOpenGlReadsOtherwiseAreProcessedByTheDevice) {
  REQUIRE_GPU_DEVICE();
  // Signed normalised shorts convert differently in OpenGL 3.3: such a
  // draw runs its program on the device and still draws on the GPU.
  Side software(false), gpu(true);
  ASSERT_NE(gpu.gl, nullptr);
  struct V {
    float p[3];
    std::int16_t colour[2];
  };
  const V v[3] = {{{-0.9f, -0.9f, 0.5f}, {32767, -32768}},
                  {{0.9f, -0.9f, 0.5f}, {0, 16384}},
                  {{-0.9f, 0.9f, 0.5f}, {-16384, 32767}}};
  const GpuVertexElement elements[] = {
      {0, 0, GPU_DECLTYPE_FLOAT3, 0, GPU_DECLUSAGE_POSITION, 0},
      {0, 12, GPU_DECLTYPE_SHORT2N, 0, GPU_DECLUSAGE_COLOR, 0},
      GPU_DECL_END};
  for (Side* side : {&software, &gpu}) {
    CGpuVertexShader* shader = side->Shader(ColourShader());
    CGpuVertexDeclaration* decl = nullptr;
    ASSERT_EQ(side->device->CreateVertexDeclaration(elements, &decl), GPU_OK);
    side->Keep(decl);
    side->Frame([&](CGpuDevice* d) {
      const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
      d->SetVertexShaderConstantF(0, m, 4);
      d->SetVertexShader(shader);
      d->SetVertexDeclaration(decl);
      d->SetRenderState(GPU_RS_CULLMODE, GPU_CULL_NONE);
      d->SetRenderState(GPU_RS_ZENABLE, 0);
      d->SetTextureStageState(0, GPU_TSS_COLOROP, GPU_TOP_SELECTARG2);
      EXPECT_EQ(d->DrawPrimitiveUP(GPU_PT_TRIANGLELIST, 1, v, sizeof(V)), GPU_OK);
      d->SetVertexDeclaration(nullptr);
      d->SetVertexShader(nullptr);
    });
  }
  ExpectSamePicture(software, gpu, "short2n");
  EXPECT_EQ(gpu.gl->GpuVertexDraws(), 0u);
  EXPECT_EQ(gpu.gl->GlDraws(), 1u);
}

}  // namespace

}  // namespace gl_vertex_test
