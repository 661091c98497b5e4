// Rasteriser tests: exact coverage and per-pixel rules on tiny targets, and
// small golden pictures of whole features. Goldens live in testdata/ and are
// compared exactly; a missing golden is written only when
// QV_GPU_WRITE_GOLDEN=1 is set (then check the new picture by eye).
#include "platform/gpu/gpu_raster.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/gpu/gl/gl_rasterizer.h"
#include "platform/gpu/gl/gl_test_util.h"
#include "platform/gpu/gpu_format.h"
#include "platform/gpu/gpu_png.h"
// The wide pixel code, for its sampling: the rest of it goes unused here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#include "platform/gpu/gpu_raster_wide.h"
#pragma GCC diagnostic pop
#include "platform/gpu/gpu_ps_test_util.h"
#include "platform/gpu/gpu_sampler.h"
#include "platform/gpu/gpu_sampler_filter.h"
#include "platform/gpu/gpu_test_util.h"
#include "tools/testing/qvtest.h"

namespace gpu_raster_test {

using namespace gputest;

namespace {

// A pre-transformed vertex with two 2-D coordinate sets.
struct TVertex {
  float x, y, z, rhw;
  std::uint32_t diffuse, specular;
  float u0, v0, u1, v1;
};
constexpr std::uint32_t kTFvf = GPU_FVF_XYZRHW | GPU_FVF_DIFFUSE | GPU_FVF_SPECULAR | (2 << 8);

// A pre-transformed vertex with one four-component set (cube and projected).
struct T4Vertex {
  float x, y, z, rhw;
  std::uint32_t diffuse;
  float t[4];
};
constexpr std::uint32_t kT4Fvf =
    GPU_FVF_XYZRHW | GPU_FVF_DIFFUSE | (1 << 8) | GpuFvfTexCoordSizeBits(0, 2);

std::uint32_t Argb(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  return a << 24 | r << 16 | g << 8 | b;
}

// A device with a `w` x `h` back buffer (X8R8G8B8, D24S8) and the software
// rasteriser on `threads` threads.
// The golden pictures' parameter that draws through the OpenGL device
// instead of the software one with that many threads.
constexpr std::uint32_t kOpenGl = 0;

// Set while a fixture draws through OpenGL: its pictures are compared with
// the software device's within a tolerance.
bool s_drawnByOpenGl = false;

struct RasterFixture {
  RasterFixture(std::uint32_t threads = 1, std::uint32_t w = 32, std::uint32_t h = 32,
                std::uint32_t depth = GPU_FMT_D24S8, std::uint32_t backBuffer = GPU_FMT_UNKNOWN)
      : capture(w, h) {
    s_drawnByOpenGl = threads == kOpenGl && gltest::GpuDeviceConfig();
    factory = GpuFactoryCreate(s_drawnByOpenGl ? gltest::GpuDeviceConfig() : nullptr);
    GpuPresentParams p = WindowedParams(depth);
    if (backBuffer != GPU_FMT_UNKNOWN)
      p.backBufferFormat = backBuffer;
    p.backBufferWidth = w;
    p.backBufferHeight = h;
    p.target = &capture;
    factory->CreateDevice(0, GPU_DEVTYPE_HAL, &capture, GPU_CREATE_HARDWARE_VERTEXPROCESSING, &p,
                          &device);
    device->SetRasterThreads(threads);
    device->SoftwareRasterizer()->SetShareThreshold(0);
    if (s_drawnByOpenGl) {
      gl = dynamic_cast<CGpuGlRasterizer*>(device->Rasterizer());
      if (gl)
        gl->SetVerifyState(true);
    }
    device->SetRenderState(GPU_RS_CULLMODE, GPU_CULL_NONE);
    device->SetRenderState(GPU_RS_ZENABLE, 0);
    // Alpha follows the vertex colour unless a test says otherwise.
    device->SetTextureStageState(0, GPU_TSS_ALPHAOP, GPU_TOP_SELECTARG2);
  }
  ~RasterFixture() {
    // No state leaks between draws: the cache matched OpenGL after each one.
    if (gl) {
      EXPECT_EQ(gl->StateMismatches(), 0u);
    }
    for (CGpuBaseTexture* t : textures)
      t->Release();
    device->Release();
    factory->Release();
  }
  void Begin(std::uint32_t clear = 0xFF000000u) {
    device->Clear(0, nullptr, GPU_CLEAR_TARGET | GPU_CLEAR_ZBUFFER | GPU_CLEAR_STENCIL, clear, 1.0f,
                  0);
    device->BeginScene();
  }
  void End() {
    device->EndScene();
    device->Present();
  }
  void Draw(std::uint32_t type, const std::vector<TVertex>& v) {
    device->SetFVF(kTFvf);
    device->DrawPrimitiveUP(type, PrimCount(type, std::uint32_t(v.size())), v.data(),
                            sizeof(TVertex));
  }
  void Draw4(const std::vector<T4Vertex>& v) {
    device->SetFVF(kT4Fvf);
    device->DrawPrimitiveUP(GPU_PT_TRIANGLELIST, std::uint32_t(v.size() / 3), v.data(),
                            sizeof(T4Vertex));
  }
  static std::uint32_t PrimCount(std::uint32_t type, std::uint32_t n) {
    switch (type) {
      case GPU_PT_LINELIST:
        return n / 2;
      case GPU_PT_LINESTRIP:
        return n - 1;
      case GPU_PT_TRIANGLELIST:
        return n / 3;
      default:
        return n - 2;
    }
  }
  // A 32-bit texture filled by `texel(level, x, y)`.
  template <class F>
  CGpuTexture* Texture(std::uint32_t w, std::uint32_t h, std::uint32_t levels, F texel,
                       std::uint32_t format = GPU_FMT_A8R8G8B8) {
    CGpuTexture* t = nullptr;
    device->CreateTexture(w, h, levels, 0, format, GPU_POOL_MANAGED, &t);
    for (std::uint32_t l = 0; l < t->GetLevelCount(); ++l) {
      GpuImage& image = t->Level(0, l);
      if (GpuFormatIsCompressed(format)) {
        // Blocks of mixed bytes: every texel of a level differs from most others.
        for (std::size_t i = 0; i < image.bits.size(); ++i)
          image.bits[i] = std::uint8_t((std::uint32_t(i) * 2654435761u + l * 40503u) >> 11) ^
                          std::uint8_t(texel(l, std::uint32_t(i), std::uint32_t(i >> 3)));
        continue;
      }
      for (std::uint32_t y = 0; y < image.height; ++y)
        for (std::uint32_t x = 0; x < image.width; ++x)
          GpuFormatWriteArgb(format, texel(l, x, y),
                             image.Row(y) + x * GpuFormatGetInfo(format)->bytesPerPixel);
    }
    textures.push_back(t);
    return t;
  }
  std::uint32_t Pixel(std::uint32_t x, std::uint32_t y) const { return capture.Pixel(x, y); }
  std::uint32_t Stencil(std::uint32_t x, std::uint32_t y) const {
    std::uint32_t v;
    std::memcpy(&v, device->CurrentDepthStencil()->Image().Row(y) + x * 4, 4);
    return v & 0xFF;
  }

  CGpuCaptureTarget capture;
  CGpuFactory* factory = nullptr;
  CGpuDevice* device = nullptr;
  std::vector<CGpuBaseTexture*> textures;
  CGpuGlRasterizer* gl = nullptr;  // when drawing through OpenGL
};

TVertex V(float x, float y, std::uint32_t diffuse = 0xFFFFFFFFu, float u = 0, float v = 0,
          float z = 0.5f) {
  return {x, y, z, 1.0f, diffuse, 0xFF000000u, u, v, u, v};
}

// Two triangles covering x0..x1, y0..y1 with texture coordinates u0..u1, v0..v1.
std::vector<TVertex> Quad(float x0, float y0, float x1, float y1, std::uint32_t c0 = 0xFFFFFFFFu,
                          std::uint32_t c1 = 0xFFFFFFFFu, float u0 = 0, float v0 = 0, float u1 = 1,
                          float v1 = 1, float z = 0.5f) {
  return {V(x0, y0, c0, u0, v0, z), V(x1, y0, c0, u1, v0, z), V(x0, y1, c1, u0, v1, z),
          V(x1, y0, c0, u1, v0, z), V(x1, y1, c1, u1, v1, z), V(x0, y1, c1, u0, v1, z)};
}

// Scenes built to show a rule the GPU applies its own way, and the share of
// their pixels allowed to match nothing nearby.
double GlUnmatchedShare(const std::string& name) {
  static const struct {
    const char* name;
    double share;
  } kLooser[] = {
      // The level of detail comes from differences over 2 x 2 pixels on the
      // GPU and from exact derivatives here; these scenes paint every level
      // in its own colour, so a shifted level boundary shows in full.
      {"filter_mip_point", 0.3},
      {"filter_trilinear", 0.3},
      {"filter_trilinear_bias", 0.3},
      {"filter_maxmiplevel", 0.3},
      // The last row samples exactly on the mirror's turning point.
      {"address_mirror", 0.04},
      // Quads meet exactly on pixel centres; formats of 4 bits per channel
      // turn one step of rounding into 17 steps of 255.
      {"texture_formats", 0.04},
  };
  for (const auto& entry : kLooser) {
    if (name == entry.name)
      return entry.share;
  }
  // gltest::UnmatchedPixels says which rules differ by design; elsewhere
  // only a few pixels may match nothing nearby.
  return gltest::kUnmatchedShare;
}

std::string GoldenPath(const std::string& name) {
  return std::string(QV_TESTDATA_DIR) + "/" + name + ".png";
}

// Compares the last presented frame with its golden picture.
void ExpectGolden(const CGpuCaptureTarget& capture, const std::string& name) {
  ASSERT_GT(capture.FrameCount(), 0u);
  const std::string path = GoldenPath(name);
  std::uint32_t w = 0, h = 0;
  std::vector<std::uint32_t> golden;
  if (!GpuPngRead(path, &w, &h, &golden)) {
    const char* write = std::getenv("QV_GPU_WRITE_GOLDEN");
    if (write && std::string(write) == "1") {
      ASSERT_TRUE(capture.WritePng(path)) << path;
      GTEST_SKIP() << "wrote new golden " << path;
    }
    FAIL() << "missing golden " << path << " (set QV_GPU_WRITE_GOLDEN=1 to create it)";
  }
  ASSERT_EQ(w, capture.Width()) << name;
  ASSERT_EQ(h, capture.Height()) << name;
  if (s_drawnByOpenGl) {
    EXPECT_LE(gltest::UnmatchedPixels(golden.data(), capture.Pixels().data(), w, h),
              int(GlUnmatchedShare(name) * w * h))
        << name << ": pixels of the OpenGL device that match nothing nearby";
    return;
  }
  int differing = 0;
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      const std::uint32_t want = golden[y * w + x], got = capture.Pixel(x, y);
      if (want != got && ++differing <= 5)
        ADD_FAILURE() << name << " pixel (" << x << ", " << y << "): got " << std::hex << got
                      << " want " << want;
    }
  }
  EXPECT_EQ(differing, 0) << name;
}

// A colourful 8 x 8 checker with varying alpha.
std::uint32_t CheckerTexel(std::uint32_t, std::uint32_t x, std::uint32_t y) {
  const bool odd = ((x >> 1) ^ (y >> 1)) & 1;
  return Argb(x * 32 + 16, odd ? 0xF0 : 0x20, y * 30 + 10, odd ? 0x40 : 0xC0);
}

// Mip levels in clearly different colours, for filter and level choice.
std::uint32_t LevelTexel(std::uint32_t level, std::uint32_t x, std::uint32_t y) {
  static const std::uint32_t colours[] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu,
                                          0xFFFFFF00u, 0xFFFF00FFu, 0xFF00FFFFu};
  const std::uint32_t c = colours[level % 6];
  return ((x ^ y) & 1) ? c : (c & 0xFF7F7F7Fu);
}

// ---------------------------------------------------------------- coverage

TEST(GpuRasterCoverage, QuadCoversPixelCentresInsideOnly) {
  // Pixel centres are at integer coordinates: a quad from 2 to 6 covers
  // pixels 2..5; a quad from 2.5 to 6.5 covers pixels 3..6.
  struct Case {
    float x0, x1;
    std::uint32_t first, last;
  } cases[] = {{2, 6, 2, 5}, {2.5f, 6.5f, 3, 6}, {1.9f, 2.1f, 2, 2}, {2.1f, 2.9f, 9, 0}};
  for (const Case& c : cases) {
    RasterFixture f;
    f.Begin();
    f.Draw(GPU_PT_TRIANGLELIST, Quad(c.x0, c.x0, c.x1, c.x1));
    f.End();
    for (std::uint32_t y = 0; y < 10; ++y) {
      for (std::uint32_t x = 0; x < 10; ++x) {
        const bool inside = x >= c.first && x <= c.last && y >= c.first && y <= c.last;
        EXPECT_EQ(f.Pixel(x, y), inside ? 0xFFFFFFFFu : 0xFF000000u)
            << c.x0 << ".." << c.x1 << " at " << x << ", " << y;
      }
    }
  }
}

// Adds 1 to green for every triangle covering a pixel.
std::vector<std::uint32_t> CoverageCounts(const std::vector<TVertex>& v) {
  RasterFixture f;
  f.device->SetRenderState(GPU_RS_ALPHABLENDENABLE, 1);
  f.device->SetRenderState(GPU_RS_SRCBLEND, GPU_BLEND_ONE);
  f.device->SetRenderState(GPU_RS_DESTBLEND, GPU_BLEND_ONE);
  f.Begin(0);
  f.Draw(GPU_PT_TRIANGLELIST, v);
  f.End();
  std::vector<std::uint32_t> counts;
  for (std::uint32_t p : f.capture.Pixels())
    counts.push_back((p >> 8) & 0xFF);
  return counts;
}

TEST(GpuRasterCoverage, SharedEdgesDrawEveryPixelOnce) {
  // A grid of quads and a fan of slanted triangles around an inner point:
  // every pixel centre inside the outline is drawn exactly once, none outside.
  const std::uint32_t one = 0x01010101u;
  for (float offset : {0.0f, 0.5f, 0.25f, 1.0f / 3.0f, 0.75f}) {
    std::vector<TVertex> grid;
    for (int gy = 0; gy < 4; ++gy) {
      for (int gx = 0; gx < 4; ++gx) {
        const float x0 = gx * 7 + offset, y0 = gy * 7 + offset;
        auto q = Quad(x0, y0, x0 + 7, y0 + 7, one, one);
        grid.insert(grid.end(), q.begin(), q.end());
      }
    }
    const auto gridCounts = CoverageCounts(grid);
    for (std::uint32_t y = 0; y < 32; ++y) {
      for (std::uint32_t x = 0; x < 32; ++x) {
        const bool inside = x >= offset && x < 28 + offset && y >= offset && y < 28 + offset;
        EXPECT_EQ(gridCounts[y * 32 + x], inside ? 1u : 0u)
            << "grid offset " << offset << " at " << x << ", " << y;
      }
    }

    const float cx = 13.37f + offset, cy = 11.81f + offset;
    const float ring[][2] = {{3.2f + offset, 2.1f},
                             {24.6f, 4.4f + offset},
                             {26.9f - offset, 20.3f},
                             {9.1f, 25.7f - offset},
                             {2.5f + offset, 14.2f}};
    const int n = 5;
    std::vector<TVertex> fan;
    for (int i = 0; i < n; ++i) {
      fan.push_back(V(cx, cy, one));
      fan.push_back(V(ring[i][0], ring[i][1], one));
      fan.push_back(V(ring[(i + 1) % n][0], ring[(i + 1) % n][1], one));
    }
    const auto fanCounts = CoverageCounts(fan);
    for (std::uint32_t y = 0; y < 32; ++y) {
      for (std::uint32_t x = 0; x < 32; ++x) {
        // Side of each outline edge (clockwise on screen): all positive inside.
        double least = 1e9;
        for (int i = 0; i < n; ++i) {
          const float* a = ring[i];
          const float* b = ring[(i + 1) % n];
          least = std::min(least, double(b[0] - a[0]) * (double(y) - a[1]) -
                                      double(b[1] - a[1]) * (double(x) - a[0]));
        }
        if (std::fabs(least) < 1e-3)
          continue;  // on the outline: decided by the fill rule alone
        EXPECT_EQ(fanCounts[y * 32 + x], least > 0 ? 1u : 0u)
            << "fan offset " << offset << " at " << x << ", " << y;
      }
    }
  }
}

TEST(GpuRasterCoverage, CullingByScreenWinding) {
  // Clockwise on screen (y down): (2,2) (10,2) (2,10).
  const std::vector<TVertex> clockwise = {V(2, 2), V(10, 2), V(2, 10)};
  const std::vector<TVertex> counter = {V(2, 2), V(2, 10), V(10, 2)};
  struct Case {
    std::uint32_t mode;
    bool drawClockwise, drawCounter;
  } cases[] = {
      {GPU_CULL_NONE, true, true}, {GPU_CULL_CW, false, true}, {GPU_CULL_CCW, true, false}};
  for (const Case& c : cases) {
    for (bool cw : {true, false}) {
      RasterFixture f;
      f.device->SetRenderState(GPU_RS_CULLMODE, c.mode);
      f.Begin();
      f.Draw(GPU_PT_TRIANGLELIST, cw ? clockwise : counter);
      f.End();
      const bool drawn = f.Pixel(3, 3) == 0xFFFFFFFFu;
      EXPECT_EQ(drawn, cw ? c.drawClockwise : c.drawCounter) << "mode " << c.mode << " cw " << cw;
    }
  }
}

// A clip-space triangle through a trivial vs_1_1 shader (position and colour).
struct ClipVertex {
  float x, y, z, w;
  std::uint32_t colour;
};

void DrawClipSpace(RasterFixture& f, const std::vector<ClipVertex>& v, std::uint32_t type) {
  const std::vector<std::uint32_t> tokens = Join({
      {0xFFFE0101},
      Dcl(0, 0, 0),
      Dcl(10, 0, 1),
      {0x01, Dst(RASTOUT | 0), Src(INPUT | 0)},
      {0x01, Dst(ATTROUT | 0), Src(INPUT | 1)},
      {0xFFFF},
  });
  CGpuVertexShader* shader = nullptr;
  ASSERT_EQ(f.device->CreateVertexShader(tokens.data(), tokens.size(), &shader), GPU_OK);
  const GpuVertexElement elements[] = {{0, 0, GPU_DECLTYPE_FLOAT4, 0, GPU_DECLUSAGE_POSITION, 0},
                                       {0, 16, GPU_DECLTYPE_D3DCOLOR, 0, GPU_DECLUSAGE_COLOR, 0},
                                       GPU_DECL_END};
  CGpuVertexDeclaration* decl = nullptr;
  ASSERT_EQ(f.device->CreateVertexDeclaration(elements, &decl), GPU_OK);
  f.device->SetVertexDeclaration(decl);
  f.device->SetVertexShader(shader);
  f.device->DrawPrimitiveUP(type, RasterFixture::PrimCount(type, std::uint32_t(v.size())), v.data(),
                            sizeof(ClipVertex));
  f.device->SetVertexShader(nullptr);
  f.device->SetVertexDeclaration(nullptr);
  shader->Release();
  decl->Release();
}

TEST(GpuRasterCoverage, HomogeneousClipping) {
  struct Case {
    const char* name;
    std::vector<ClipVertex> v;
    int covered;  // pixels expected lit, -1: only "some but not all"
  } cases[] = {
      // Far larger than the screen in x and y: clipped to exactly every pixel.
      {"huge", {{-40, -40, 0.5f, 1, ~0u}, {40, -40, 0.5f, 1, ~0u}, {0, 80, 0.5f, 1, ~0u}}, 1024},
      // Entirely behind the eye (w < 0): nothing.
      {"behind", {{0, 0, -0.5f, -1, ~0u}, {1, 0, -0.5f, -1, ~0u}, {0, 1, -0.5f, -1, ~0u}}, 0},
      // Beyond the far plane (z > w): nothing.
      {"far", {{-1, -1, 2, 1, ~0u}, {1, -1, 2, 1, ~0u}, {-1, 1, 2, 1, ~0u}}, 0},
      // Crossing the near plane: only the part with z >= 0 remains.
      {"near", {{-1, -1, -1, 1, ~0u}, {1, -1, -1, 1, ~0u}, {0, 1, 1, 1, ~0u}}, -1},
      // One vertex behind the eye, as a wall running past the camera.
      {"through eye",
       {{-0.5f, -0.5f, 0.5f, 1, ~0u}, {0.5f, -0.5f, 0.5f, 1, ~0u}, {0, 2, -2, -1, ~0u}},
       -1},
      // Depth forced to the far plane (z = w), as a sky is: on the plane is
      // inside, at any distance.
      {"on far plane", {{-40, -40, 1, 1, ~0u}, {40, -40, 1, 1, ~0u}, {0, 80, 1, 1, ~0u}}, 1024},
      {"on far plane, far away",
       {{-1.2e6f, -1.2e6f, 30000, 30000, ~0u},
        {1.2e6f, -1.2e6f, 30000, 30000, ~0u},
        {0, 2.4e6f, 30000, 30000, ~0u}},
       1024},
      // The same forced depth on a triangle reaching round behind the eye:
      // its part in front is drawn.
      {"on far plane through eye",
       {{-0.5f, -0.5f, 1, 1, ~0u}, {0.5f, -0.5f, 1, 1, ~0u}, {0, 2, -1, -1, ~0u}},
       -1},
  };
  for (const Case& c : cases) {
    RasterFixture f;
    f.Begin();
    DrawClipSpace(f, c.v, GPU_PT_TRIANGLELIST);
    f.End();
    int lit = 0;
    for (std::uint32_t p : f.capture.Pixels())
      lit += p == 0xFFFFFFFFu;
    if (c.covered >= 0)
      EXPECT_EQ(lit, c.covered) << c.name;
    else
      EXPECT_TRUE(lit > 0 && lit < 1024) << c.name << " lit " << lit;
  }
  // The near case keeps the part where the interpolated z is >= 0: z runs
  // from -1 at the bottom of the screen (y = -1 in clip space) to 1 at the top.
  RasterFixture f;
  f.Begin();
  DrawClipSpace(f, cases[3].v, GPU_PT_TRIANGLELIST);
  f.End();
  EXPECT_EQ(f.Pixel(16, 4), 0xFFFFFFFFu);
  EXPECT_EQ(f.Pixel(16, 12), 0xFFFFFFFFu);
  EXPECT_EQ(f.Pixel(16, 20), 0xFF000000u);
  EXPECT_EQ(f.Pixel(16, 28), 0xFF000000u);
}

TEST(GpuRasterCoverage, NonFiniteAndFarVerticesAreSafe) {
  const float inf = INFINITY, nan = NAN;
  struct Case {
    const char* name;
    std::vector<TVertex> v;
    bool drawsSomething;
  } cases[] = {
      {"nan", {V(nan, 2), V(10, 2), V(2, 10)}, false},
      {"inf", {V(2, 2), V(inf, 2), V(2, -inf)}, false},
      {"nan depth", {V(2, 2, ~0u, 0, 0, nan), V(10, 2), V(2, 10)}, false},
      {"far but finite", {V(-1e30f, -1e30f), V(1e30f, -1e30f), V(0, 1e30f)}, true},
  };
  for (const Case& c : cases) {
    for (std::uint32_t type : {GPU_PT_TRIANGLELIST, GPU_PT_LINESTRIP}) {
      RasterFixture f;
      f.Begin();
      f.Draw(type, c.v);
      f.End();
      int lit = 0;
      for (std::uint32_t p : f.capture.Pixels())
        lit += p != 0xFF000000u;
      // Strips may hold finite segments between the bad vertices.
      if (!c.drawsSomething && type == GPU_PT_TRIANGLELIST) {
        EXPECT_EQ(lit, 0) << c.name;
      }
    }
  }
  RasterFixture f;
  f.Begin();
  DrawClipSpace(f, {{nan, 0, 0.5f, 1, ~0u}, {1, 0, 0.5f, inf, ~0u}, {0, 1, nan, 1, ~0u}},
                GPU_PT_TRIANGLELIST);
  f.End();
  for (std::uint32_t p : f.capture.Pixels())
    EXPECT_EQ(p, 0xFF000000u);
}

TEST(GpuRasterCoverage, FlatShadingOfPretransformedVerticesTakesTheFirstVertex) {
  struct Case {
    std::uint32_t shadeMode;
    bool uniform;  // every covered pixel has the first vertex's colours
  };
  const Case cases[] = {{GPU_SHADE_FLAT, true}, {GPU_SHADE_GOURAUD, false}};
  for (const Case& c : cases) {
    RasterFixture f;
    f.device->SetRenderState(GPU_RS_SHADEMODE, c.shadeMode);
    f.device->SetRenderState(GPU_RS_SPECULARENABLE, 1);
    std::vector<TVertex> v = {V(0, 0, 0xFF20C040u), V(32, 0, 0xFF0000FFu), V(0, 32, 0xFFFF0000u)};
    // Different depths weigh the vertices differently; the colour stays flat.
    v[1].rhw = 0.25f;
    v[2].rhw = 4.0f;
    v[0].specular = 0xFF010203u;
    v[1].specular = 0xFF404040u;
    f.Begin();
    f.Draw(GPU_PT_TRIANGLELIST, v);
    f.End();
    int lit = 0, other = 0;
    for (std::uint32_t y = 0; y < 32; ++y) {
      for (std::uint32_t x = 0; x + y < 31; ++x) {
        ++lit;
        other += f.Pixel(x, y) != 0xFF21C243u;
      }
    }
    ASSERT_GT(lit, 400);
    if (c.uniform)
      EXPECT_EQ(other, 0) << "shade mode " << c.shadeMode;
    else
      EXPECT_GT(other, lit / 2) << "shade mode " << c.shadeMode;
  }
}

TEST(GpuRasterCoverage, LinesLeaveOutTheirLastPixel) {
  RasterFixture f;
  f.Begin();
  f.Draw(GPU_PT_LINELIST, {V(2, 3), V(10, 3), V(12, 20), V(12, 8)});
  f.Draw(GPU_PT_LINESTRIP, {V(20, 20), V(28, 20), V(28, 28)});
  f.End();
  for (std::uint32_t x = 0; x < 32; ++x)
    EXPECT_EQ(f.Pixel(x, 3) == 0xFFFFFFFFu, x >= 2 && x < 10) << x;
  for (std::uint32_t y = 0; y < 32; ++y)
    EXPECT_EQ(f.Pixel(12, y) == 0xFFFFFFFFu, y > 8 && y <= 20) << y;
  EXPECT_EQ(f.Pixel(27, 20), 0xFFFFFFFFu);
  EXPECT_EQ(f.Pixel(28, 20), 0xFFFFFFFFu);  // the strip's corner, drawn by its second line
  EXPECT_EQ(f.Pixel(28, 27), 0xFFFFFFFFu);
  EXPECT_EQ(f.Pixel(28, 28), 0xFF000000u);
}

TEST(GpuRasterCoverage, WireframeDrawsEdgesOnly) {
  RasterFixture f;
  f.device->SetRenderState(GPU_RS_FILLMODE, GPU_FILL_WIREFRAME);
  f.Begin();
  f.Draw(GPU_PT_TRIANGLELIST, {V(4, 4), V(24, 4), V(4, 24)});
  f.End();
  EXPECT_EQ(f.Pixel(10, 4), 0xFFFFFFFFu);
  EXPECT_EQ(f.Pixel(4, 10), 0xFFFFFFFFu);
  EXPECT_EQ(f.Pixel(14, 14), 0xFFFFFFFFu);  // on the slanted edge
  EXPECT_EQ(f.Pixel(8, 8), 0xFF000000u);    // inside
}

TEST(GpuRasterCoverage, ViewportLimitsDrawing) {
  RasterFixture f;
  const GpuViewport vp = {8, 4, 10, 12, 0, 1};
  f.device->SetViewport(&vp);
  f.Begin();
  f.Draw(GPU_PT_TRIANGLELIST, Quad(-100, -100, 100, 100));
  f.End();
  int lit = 0;
  for (std::uint32_t y = 0; y < 32; ++y)
    for (std::uint32_t x = 0; x < 32; ++x)
      if (f.Pixel(x, y) == 0xFFFFFFFFu) {
        ++lit;
        EXPECT_TRUE(x >= 8 && x < 18 && y >= 4 && y < 16) << x << ", " << y;
      }
  EXPECT_EQ(lit, 120);
}

// ---------------------------------------------------------------- per-pixel rules

TEST(GpuRasterPixel, DepthCompareFunctions) {
  // The buffer holds 0.5; the fragment is nearer, equal or farther.
  struct Case {
    std::uint32_t func;
    bool nearer, equal, farther;
  } cases[] = {
      {GPU_CMP_NEVER, false, false, false},      {GPU_CMP_LESS, true, false, false},
      {GPU_CMP_EQUAL, false, true, false},       {GPU_CMP_LESSEQUAL, true, true, false},
      {GPU_CMP_GREATER, false, false, true},     {GPU_CMP_NOTEQUAL, true, false, true},
      {GPU_CMP_GREATEREQUAL, false, true, true}, {GPU_CMP_ALWAYS, true, true, true},
  };
  for (std::uint32_t depthFormat : {GPU_FMT_D24S8, GPU_FMT_D16}) {
    for (const Case& c : cases) {
      const float zs[] = {0.25f, 0.5f, 0.75f};
      const bool want[] = {c.nearer, c.equal, c.farther};
      for (int i = 0; i < 3; ++i) {
        RasterFixture f(1, 32, 32, depthFormat);
        f.device->SetRenderState(GPU_RS_ZENABLE, 1);
        f.device->Clear(0, nullptr, GPU_CLEAR_TARGET | GPU_CLEAR_ZBUFFER, 0xFF000000u, 0.5f, 0);
        f.device->SetRenderState(GPU_RS_ZFUNC, c.func);
        f.device->BeginScene();
        f.Draw(GPU_PT_TRIANGLELIST, Quad(0, 0, 8, 8, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, 0, 1, 1, zs[i]));
        f.End();
        EXPECT_EQ(f.Pixel(4, 4) == 0xFFFFFFFFu, want[i])
            << "func " << c.func << " z " << zs[i] << " format " << depthFormat;
      }
    }
  }
}

// A depth forced to the far plane (z = w, as a sky is drawn) lands on the
// largest depth of the format: it passes LESSEQUAL against a cleared far
// plane and is stored as that largest depth, so a nearer quad still passes
// over it. Through one pixel at a time, the lanes and the early tile test.
TEST(GpuRasterPixel, FarPlaneDepthIsTheLargestStoredDepth) {
  for (std::uint32_t depthFormat : {GPU_FMT_D24S8, GPU_FMT_D16}) {
    for (std::uint32_t width : {1u, 4u, 8u, 16u}) {
      SCOPED_TRACE(testing::Message() << "format " << depthFormat << " width " << width);
      RasterFixture f(1, 32, 32, depthFormat);
      f.device->SoftwareRasterizer()->SetPixelWidth(width);
      f.device->SetRenderState(GPU_RS_ZENABLE, 1);
      f.device->SetRenderState(GPU_RS_ZFUNC, GPU_CMP_LESSEQUAL);
      const std::uint32_t stencil = depthFormat == GPU_FMT_D24S8 ? GPU_CLEAR_STENCIL : 0;
      f.device->Clear(0, nullptr, GPU_CLEAR_TARGET | GPU_CLEAR_ZBUFFER | stencil, 0xFF000000u, 1.0f,
                      0x5A);
      f.device->BeginScene();
      DrawClipSpace(f,
                    {{-40, -40, 1, 1, 0xFFFFFFFFu},
                     {40, -40, 1, 1, 0xFFFFFFFFu},
                     {0, 80, 1, 1, 0xFFFFFFFFu}},
                    GPU_PT_TRIANGLELIST);
      int lit = 0;
      f.End();
      for (std::uint32_t p : f.capture.Pixels())
        lit += p == 0xFFFFFFFFu;
      EXPECT_EQ(lit, 1024) << "the far plane is drawn";
      f.device->BeginScene();
      f.Draw(GPU_PT_TRIANGLELIST, Quad(0, 0, 16, 16, 0xFF00FF00u, 0xFF00FF00u, 0, 0, 1, 1, 0.5f));
      f.Draw(GPU_PT_TRIANGLELIST, Quad(16, 0, 32, 16, 0xFFFF0000u, 0xFFFF0000u, 0, 0, 1, 1, 1.0f));
      f.End();
      EXPECT_EQ(f.Pixel(8, 8), 0xFF00FF00u) << "nearer than the stored far plane";
      EXPECT_EQ(f.Pixel(24, 8), 0xFFFF0000u) << "on the stored far plane";
      EXPECT_EQ(f.Pixel(8, 24), 0xFFFFFFFFu);
      if (depthFormat == GPU_FMT_D24S8) {
        std::uint32_t stored;
        std::memcpy(&stored, f.device->CurrentDepthStencil()->Image().Row(24) + 24 * 4, 4);
        EXPECT_EQ(stored, 0xFFFFFF5Au) << "the largest depth beside the stencil";
      }
    }
  }
}

TEST(GpuRasterPixel, DepthWriteAndBias) {
  RasterFixture f;
  f.device->SetRenderState(GPU_RS_ZENABLE, 1);
  f.Begin();
  // Near red quad first, then a farther green one: red stays.
  f.Draw(GPU_PT_TRIANGLELIST, Quad(0, 0, 8, 8, 0xFFFF0000u, 0xFFFF0000u, 0, 0, 1, 1, 0.3f));
  f.Draw(GPU_PT_TRIANGLELIST, Quad(0, 0, 8, 8, 0xFF00FF00u, 0xFF00FF00u, 0, 0, 1, 1, 0.4f));
  // With writes off the blue quad passes but leaves the depth alone.
  f.device->SetRenderState(GPU_RS_ZWRITEENABLE, 0);
  f.Draw(GPU_PT_TRIANGLELIST, Quad(8, 0, 16, 8, 0xFF0000FFu, 0xFF0000FFu, 0, 0, 1, 1, 0.2f));
  f.device->SetRenderState(GPU_RS_ZWRITEENABLE, 1);
  f.Draw(GPU_PT_TRIANGLELIST, Quad(8, 0, 16, 8, 0xFFFFFF00u, 0xFFFFFF00u, 0, 0, 1, 1, 0.9f));
  // An equal-depth pass with a negative bias wins over LESS.
  f.device->SetRenderState(GPU_RS_ZFUNC, GPU_CMP_LESS);
  f.Draw(GPU_PT_TRIANGLELIST, Quad(16, 0, 24, 8, 0xFFFF0000u, 0xFFFF0000u, 0, 0, 1, 1, 0.5f));
  f.Draw(GPU_PT_TRIANGLELIST, Quad(16, 0, 24, 8, 0xFF00FF00u, 0xFF00FF00u, 0, 0, 1, 1, 0.5f));
  f.Draw(GPU_PT_TRIANGLELIST, Quad(16, 8, 24, 16, 0xFFFF0000u, 0xFFFF0000u, 0, 0, 1, 1, 0.5f));
  EXPECT_EQ(f.device->SetRenderState(GPU_RS_DEPTHBIAS, Bits(-1.0f / 65535.0f)), GPU_OK);
  f.Draw(GPU_PT_TRIANGLELIST, Quad(16, 8, 24, 16, 0xFF0000FFu, 0xFF0000FFu, 0, 0, 1, 1, 0.5f));
  f.End();
  EXPECT_EQ(f.Pixel(4, 4), 0xFFFF0000u);
  EXPECT_EQ(f.Pixel(12, 4), 0xFFFFFF00u);
  EXPECT_EQ(f.Pixel(20, 4), 0xFFFF0000u);
  EXPECT_EQ(f.Pixel(20, 12), 0xFF0000FFu);
}

TEST(GpuRasterPixel, StencilOperations) {
  struct Case {
    std::uint32_t op;
    std::uint32_t before, after;
  } cases[] = {
      {GPU_STENCILOP_KEEP, 0x80, 0x80},    {GPU_STENCILOP_ZERO, 0x80, 0x00},
      {GPU_STENCILOP_REPLACE, 0x80, 0x42}, {GPU_STENCILOP_INCRSAT, 0xFF, 0xFF},
      {GPU_STENCILOP_INCRSAT, 0x80, 0x81}, {GPU_STENCILOP_DECRSAT, 0x00, 0x00},
      {GPU_STENCILOP_DECRSAT, 0x80, 0x7F}, {GPU_STENCILOP_INVERT, 0x80, 0x7F},
      {GPU_STENCILOP_INCR, 0xFF, 0x00},    {GPU_STENCILOP_DECR, 0x00, 0xFF},
  };
  // Each op is checked on the three outcomes: stencil fail, depth fail, pass.
  for (const Case& c : cases) {
    for (int outcome = 0; outcome < 3; ++outcome) {
      RasterFixture f;
      CGpuDevice* d = f.device;
      d->Clear(0, nullptr, GPU_CLEAR_TARGET | GPU_CLEAR_ZBUFFER | GPU_CLEAR_STENCIL, 0, 0.5f,
               c.before);
      d->SetRenderState(GPU_RS_ZENABLE, 1);
      d->SetRenderState(GPU_RS_STENCILENABLE, 1);
      d->SetRenderState(GPU_RS_STENCILREF, 0x42);
      d->SetRenderState(GPU_RS_STENCILFUNC, outcome == 0 ? GPU_CMP_NEVER : GPU_CMP_ALWAYS);
      d->SetRenderState(outcome == 0   ? GPU_RS_STENCILFAIL
                        : outcome == 1 ? GPU_RS_STENCILZFAIL
                                       : GPU_RS_STENCILPASS,
                        c.op);
      d->BeginScene();
      f.Draw(GPU_PT_TRIANGLELIST,
             Quad(0, 0, 4, 4, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, 0, 1, 1, outcome == 1 ? 0.75f : 0.25f));
      f.End();
      EXPECT_EQ(f.Stencil(1, 1), c.after) << "op " << c.op << " outcome " << outcome;
      EXPECT_EQ(f.Stencil(5, 5), c.before);
      EXPECT_EQ(f.Pixel(1, 1) == 0xFFFFFFFFu, outcome == 2);
    }
  }
}

TEST(GpuRasterPixel, StencilMasksAndCompare) {
  RasterFixture f;
  CGpuDevice* d = f.device;
  d->Clear(0, nullptr, GPU_CLEAR_TARGET | GPU_CLEAR_STENCIL, 0, 1.0f, 0xF3);
  d->SetRenderState(GPU_RS_STENCILENABLE, 1);
  d->SetRenderState(GPU_RS_STENCILFUNC, GPU_CMP_EQUAL);
  d->SetRenderState(GPU_RS_STENCILREF, 0x03);
  d->SetRenderState(GPU_RS_STENCILMASK, 0x0F);  // compares 3 with 0xF3 & 0x0F = 3
  d->SetRenderState(GPU_RS_STENCILPASS, GPU_STENCILOP_ZERO);
  d->SetRenderState(GPU_RS_STENCILWRITEMASK, 0xF0);  // clears only the high nibble
  d->BeginScene();
  f.Draw(GPU_PT_TRIANGLELIST, Quad(0, 0, 4, 4));
  d->SetRenderState(GPU_RS_STENCILFUNC, GPU_CMP_LESS);  // 3 < 3 fails
  f.Draw(GPU_PT_TRIANGLELIST, Quad(8, 0, 12, 4));
  f.End();
  EXPECT_EQ(f.Stencil(1, 1), 0x03u);
  EXPECT_EQ(f.Pixel(1, 1), 0xFFFFFFFFu);
  EXPECT_EQ(f.Stencil(9, 1), 0xF3u);
  EXPECT_EQ(f.Pixel(9, 1), 0xFF000000u);
}

TEST(GpuRasterPixel, AlphaTest) {
  struct Case {
    std::uint32_t func, ref, alpha;
    bool drawn;
  } cases[] = {
      {GPU_CMP_GREATEREQUAL, 128, 128, true}, {GPU_CMP_GREATEREQUAL, 128, 127, false},
      {GPU_CMP_LESSEQUAL, 127, 127, true},    {GPU_CMP_LESSEQUAL, 127, 128, false},
      {GPU_CMP_GREATEREQUAL, 0, 0, true},     {GPU_CMP_GREATEREQUAL, 1, 0, false},
      {GPU_CMP_LESSEQUAL, 254, 255, false},   {GPU_CMP_NOTEQUAL, 192, 192, false},
      {GPU_CMP_NEVER, 0, 255, false},         {GPU_CMP_ALWAYS, 255, 0, true},
  };
  for (const Case& c : cases) {
    RasterFixture f;
    f.device->SetTextureStageState(0, GPU_TSS_ALPHAOP, GPU_TOP_SELECTARG2);
    f.device->SetRenderState(GPU_RS_ALPHATESTENABLE, 1);
    f.device->SetRenderState(GPU_RS_ALPHAFUNC, c.func);
    f.device->SetRenderState(GPU_RS_ALPHAREF, c.ref);
    f.device->SetRenderState(GPU_RS_ZENABLE, 1);
    f.device->SetRenderState(GPU_RS_STENCILENABLE, 1);
    f.device->SetRenderState(GPU_RS_STENCILPASS, GPU_STENCILOP_INCR);
    f.Begin();
    const std::uint32_t colour = c.alpha << 24 | 0xFFFFFF;
    f.Draw(GPU_PT_TRIANGLELIST, Quad(0, 0, 4, 4, colour, colour));
    f.End();
    EXPECT_EQ((f.Pixel(1, 1) & 0xFFFFFF) == 0xFFFFFF, c.drawn)
        << "func " << c.func << " ref " << c.ref << " alpha " << c.alpha;
    // A rejected fragment leaves stencil and depth alone.
    EXPECT_EQ(f.Stencil(1, 1), c.drawn ? 1u : 0u);
  }
}

TEST(GpuRasterPixel, BlendFactors) {
  // Source (r, g, b, a) = (0.8, 0.4, 0.2, 0.6) over destination (0.2, 0.6, 1.0, 0.5)
  // on an A8R8G8B8 render target.
  const float s[4] = {204 / 255.0f, 102 / 255.0f, 51 / 255.0f, 153 / 255.0f};
  const float d[4] = {51 / 255.0f, 153 / 255.0f, 1.0f, 128 / 255.0f};
  auto factor = [&](std::uint32_t f, int c) -> float {
    switch (f) {
      case GPU_BLEND_ZERO:
        return 0;
      case GPU_BLEND_ONE:
        return 1;
      case GPU_BLEND_SRCCOLOR:
        return s[c];
      case GPU_BLEND_INVSRCCOLOR:
        return 1 - s[c];
      case GPU_BLEND_SRCALPHA:
        return s[3];
      case GPU_BLEND_INVSRCALPHA:
        return 1 - s[3];
      case GPU_BLEND_DESTALPHA:
        return d[3];
      case GPU_BLEND_INVDESTALPHA:
        return 1 - d[3];
      case GPU_BLEND_DESTCOLOR:
        return d[c];
      case GPU_BLEND_INVDESTCOLOR:
        return 1 - d[c];
      default:
        return c == 3 ? 1 : std::min(s[3], 1 - d[3]);
    }
  };
  for (std::uint32_t src = GPU_BLEND_ZERO; src <= GPU_BLEND_SRCALPHASAT; ++src) {
    for (std::uint32_t dst = GPU_BLEND_ZERO; dst <= GPU_BLEND_SRCALPHASAT; ++dst) {
      RasterFixture f;
      CGpuSurface* rt = nullptr;
      ASSERT_EQ(f.device->CreateRenderTarget(8, 8, GPU_FMT_A8R8G8B8, 0, 0, 1, &rt), GPU_OK);
      f.device->SetRenderTarget(0, rt);
      f.device->Clear(0, nullptr, GPU_CLEAR_TARGET, 0x803399FFu, 1.0f, 0);
      f.device->SetRenderState(GPU_RS_ALPHABLENDENABLE, 1);
      f.device->SetRenderState(GPU_RS_SRCBLEND, src);
      f.device->SetRenderState(GPU_RS_DESTBLEND, dst);
      f.device->BeginScene();
      f.Draw(GPU_PT_TRIANGLELIST, Quad(0, 0, 4, 4, 0x99CC6633u, 0x99CC6633u));
      f.device->EndScene();
      std::uint32_t got;
      std::memcpy(&got, rt->Image().Row(1) + 4, 4);
      const int shifts[4] = {16, 8, 0, 24};
      for (int c = 0; c < 4; ++c) {
        const float want = std::min(1.0f, s[c] * factor(src, c) + d[c] * factor(dst, c));
        const int w = int(want * 255 + 0.5f), g = int((got >> shifts[c]) & 0xFF);
        EXPECT_NEAR(g, w, 1) << "src " << src << " dst " << dst << " channel " << c;
      }
      std::uint32_t untouched;
      std::memcpy(&untouched, rt->Image().Row(6) + 24, 4);
      EXPECT_EQ(untouched, 0x803399FFu);
      rt->Release();
    }
  }
}

TEST(GpuRasterPixel, ColourWriteMask) {
  const std::uint32_t masks[] = {0xF, 0x8, 0x0, 0x1, 0x6};
  for (std::uint32_t mask : masks) {
    RasterFixture f;
    CGpuSurface* rt = nullptr;
    ASSERT_EQ(f.device->CreateRenderTarget(8, 8, GPU_FMT_A8R8G8B8, 0, 0, 1, &rt), GPU_OK);
    f.device->SetRenderTarget(0, rt);
    f.device->Clear(0, nullptr, GPU_CLEAR_TARGET, 0x11223344u, 1.0f, 0);
    f.device->SetRenderState(GPU_RS_COLORWRITEENABLE, mask);
    f.device->BeginScene();
    f.Draw(GPU_PT_TRIANGLELIST, Quad(0, 0, 4, 4, 0xAABBCCDDu, 0xAABBCCDDu));
    f.device->EndScene();
    std::uint32_t got;
    std::memcpy(&got, rt->Image().Row(1) + 4, 4);
    std::uint32_t want = 0;
    want |= (mask & 8 ? 0xAA000000u : 0x11000000u);
    want |= (mask & 1 ? 0x00BB0000u : 0x00220000u);
    want |= (mask & 2 ? 0x0000CC00u : 0x00003300u);
    want |= (mask & 4 ? 0x000000DDu : 0x00000044u);
    EXPECT_EQ(got, want) << "mask " << mask;
    rt->Release();
  }
}

TEST(GpuRasterPixel, SixteenBitTargets) {
  for (std::uint32_t format : {GPU_FMT_R5G6B5, GPU_FMT_X1R5G5B5, GPU_FMT_A1R5G5B5}) {
    CGpuCaptureTarget capture(8, 8);
    CGpuFactory* factory = GpuFactoryCreate();
    GpuPresentParams p = WindowedParams();
    p.backBufferWidth = p.backBufferHeight = 8;
    p.backBufferFormat = format;
    p.windowed = 0;
    p.target = &capture;
    CGpuDevice* device = nullptr;
    if (factory->CreateDevice(0, GPU_DEVTYPE_HAL, &capture, GPU_CREATE_HARDWARE_VERTEXPROCESSING,
                              &p, &device) != GPU_OK) {
      factory->Release();
      continue;  // not a back-buffer format of this adapter
    }
    device->SetRenderState(GPU_RS_CULLMODE, GPU_CULL_NONE);
    device->Clear(0, nullptr, GPU_CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    device->BeginScene();
    device->SetFVF(kTFvf);
    const auto q = Quad(0, 0, 4, 4, 0xFFFF0000u, 0xFFFF0000u);
    device->DrawPrimitiveUP(GPU_PT_TRIANGLELIST, 2, q.data(), sizeof(TVertex));
    device->EndScene();
    device->Present();
    EXPECT_EQ(capture.Pixel(1, 1), 0xFFFF0000u) << format;
    EXPECT_EQ(capture.Pixel(5, 5), 0xFF000000u) << format;
    device->Release();
    factory->Release();
  }
}

// ---------------------------------------------------------------- sampling

TEST(GpuRasterSampler, AddressModes) {
  // A 4 x 1 texture of distinct grey levels, sampled with point filtering,
  // and bilinearly where coordinates lie beyond the texel addresses' clamp.
  GpuImage image;
  image.Allocate(GPU_FMT_A8R8G8B8, 4, 1);
  const std::uint32_t texels[4] = {0xFF000000u, 0xFF555555u, 0xFFAAAAAAu, 0xFFFFFFFFu};
  std::memcpy(image.bits.data(), texels, 16);
  GpuSamplerView view = {};
  view.faces = 1;
  view.levels[0][0] = &image;
  view.width0 = 4;
  view.height0 = 1;
  view.format = GPU_FMT_A8R8G8B8;
  view.fastArgb = true;
  view.magFilter = view.minFilter = GPU_TEXF_POINT;
  view.border[0] = 0.25f;
  view.border[3] = 1.0f;
  struct Case {
    std::uint32_t mode;
    float u;
    float want;  // red channel
    bool linear = false;
  } cases[] = {
      {GPU_TADDRESS_WRAP, 1.125f, 0},       {GPU_TADDRESS_WRAP, -0.125f, 1},
      {GPU_TADDRESS_MIRROR, 1.125f, 1},     {GPU_TADDRESS_MIRROR, 1.875f, 0},
      {GPU_TADDRESS_MIRROR, -0.125f, 0},    {GPU_TADDRESS_MIRROR, -0.375f, 1 / 3.0f},
      {GPU_TADDRESS_CLAMP, 5.0f, 1},        {GPU_TADDRESS_CLAMP, -3.0f, 0},
      {GPU_TADDRESS_BORDER, 1.125f, 0.25f}, {GPU_TADDRESS_BORDER, 0.625f, 2 / 3.0f},
      {GPU_TADDRESS_WRAP, 1e30f, 0},
      {GPU_TADDRESS_CLAMP, 1e30f, 1, true},  {GPU_TADDRESS_CLAMP, -1e30f, 0, true},
      {GPU_TADDRESS_CLAMP, 3e9f, 1, true},   {GPU_TADDRESS_BORDER, 1e30f, 0.25f, true},
  };
  for (const Case& c : cases) {
    view.addressU = view.addressV = c.mode;
    view.magFilter = view.minFilter = c.linear ? GPU_TEXF_LINEAR : GPU_TEXF_POINT;
    float out[4];
    GpuSample2D(view, c.u, 0.5f, 0, 0, 0, 0, out);
    EXPECT_NEAR(out[0], c.want, 1e-6) << "mode " << c.mode << " u " << c.u << " linear "
                                      << c.linear;
  }
}

TEST(GpuRasterSampler, BlockCompressedTexels) {
  // DXT1 block: c0 = pure red (0xF800) > c1 = pure blue (0x001F), four-colour mode.
  // Row 0 indices 0,1,2,3; other rows index 0.
  GpuImage dxt1;
  dxt1.Allocate(GPU_FMT_DXT1, 4, 4);
  const std::uint8_t b1[8] = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0x00, 0x00, 0x00};
  std::memcpy(dxt1.bits.data(), b1, 8);
  // The same colours with c0 < c1: three colours and transparent black.
  GpuImage dxt1a;
  dxt1a.Allocate(GPU_FMT_DXT1, 4, 4);
  const std::uint8_t b1a[8] = {0x1F, 0x00, 0x00, 0xF8, 0xE4, 0x00, 0x00, 0x00};
  std::memcpy(dxt1a.bits.data(), b1a, 8);
  // DXT3: explicit alpha 0x0..0xF along row 0; colour block of red only.
  GpuImage dxt3;
  dxt3.Allocate(GPU_FMT_DXT3, 4, 4);
  const std::uint8_t b3[16] = {0x50, 0xFA, 0, 0, 0, 0, 0, 0, 0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0};
  std::memcpy(dxt3.bits.data(), b3, 16);
  // DXT5: alpha 200 / 100 in eight-step mode; row 0 codes 0, 1, 2, 7.
  GpuImage dxt5;
  dxt5.Allocate(GPU_FMT_DXT5, 4, 4);
  // Codes for texels 0..3: 0, 1, 2, 7 -> bits 000 001 010 111 = 0b111010001000.
  const std::uint8_t b5[16] = {200,  100,  0x88, 0x0E, 0, 0, 0, 0,
                               0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0};
  std::memcpy(dxt5.bits.data(), b5, 16);
  struct Case {
    const GpuImage* image;
    std::uint32_t x, y;
    std::uint32_t want;
  } cases[] = {
      {&dxt1, 0, 0, 0xFFFF0000u},  {&dxt1, 1, 0, 0xFF0000FFu},
      {&dxt1, 2, 0, 0xFFAA0055u},  {&dxt1, 3, 0, 0xFF5500AAu},
      {&dxt1, 3, 3, 0xFFFF0000u},  {&dxt1a, 2, 0, 0xFF800080u},
      {&dxt1a, 3, 0, 0x00000000u}, {&dxt3, 0, 0, 0x00FF0000u},
      {&dxt3, 1, 0, 0x55FF0000u},  {&dxt3, 2, 0, 0xAAFF0000u},
      {&dxt3, 3, 0, 0xFFFF0000u},  {&dxt3, 3, 1, 0x00FF0000u},
      {&dxt5, 0, 0, 0xC8FF0000u},  {&dxt5, 1, 0, 0x64FF0000u},
      {&dxt5, 2, 0, 0xBAFF0000u},  {&dxt5, 3, 0, 0x64FF0000u + 0x0E000000u},
  };
  for (const Case& c : cases) {
    float out[4];
    GpuTexelFetch(*c.image, c.x, c.y, out);
    const std::uint32_t got =
        std::uint32_t(out[3] * 255 + 0.5f) << 24 | std::uint32_t(out[0] * 255 + 0.5f) << 16 |
        std::uint32_t(out[1] * 255 + 0.5f) << 8 | std::uint32_t(out[2] * 255 + 0.5f);
    EXPECT_EQ(got, c.want) << std::hex << "format " << c.image->format << " at " << c.x << ","
                           << c.y;
  }
}

// A block-compressed texture is sampled from its decoded copy: every texel
// reads as the block's own decode does, the bilinear blend between two is
// that of 32-bit texels (8-bit weights), and a change through a lock is seen
// by the next draw's sampler.
TEST(GpuRasterSampler, BlockCompressedLevelsFollowTheirChanges) {
  RasterFixture f;
  CGpuTexture* texture = nullptr;
  ASSERT_EQ(f.device->CreateTexture(4, 4, 1, 0, GPU_FMT_DXT1, GPU_POOL_MANAGED, &texture), GPU_OK);
  f.textures.push_back(texture);
  auto store = [&](const std::uint8_t (&block)[8]) {
    GpuLockedRect locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), GPU_OK);
    std::memcpy(locked.bits, block, 8);
    ASSERT_EQ(texture->UnlockRect(0), GPU_OK);
  };
  auto argb = [](const float c[4]) {
    return std::uint32_t(c[3] * 255 + 0.5f) << 24 | std::uint32_t(c[0] * 255 + 0.5f) << 16 |
           std::uint32_t(c[1] * 255 + 0.5f) << 8 | std::uint32_t(c[2] * 255 + 0.5f);
  };
  std::uint32_t states[GPU_SAMP_COUNT];
  for (std::uint32_t n = 0; n < GPU_SAMP_COUNT; ++n)
    states[n] = f.device->SamplerState(0, n);
  states[GPU_SAMP_MAGFILTER] = states[GPU_SAMP_MINFILTER] = GPU_TEXF_POINT;
  states[GPU_SAMP_MIPFILTER] = GPU_TEXF_NONE;
  // Red and blue ends in four-colour mode; row 0 indices 0, 1, 2, 3.
  store({0x00, 0xF8, 0x1F, 0x00, 0xE4, 0x00, 0x00, 0x00});
  GpuSamplerView view;
  ASSERT_TRUE(GpuSamplerSetup(*texture, states, &view));
  const GpuImage& level = texture->Level(0, 0);
  for (std::uint32_t y = 0; y < 4; ++y)
    for (std::uint32_t x = 0; x < 4; ++x) {
      float sampled[4], fetched[4];
      GpuSample2D(view, (float(x) + 0.5f) / 4, (float(y) + 0.5f) / 4, 0, 0, 0, 0, sampled);
      GpuTexelFetch(level, x, y, fetched);
      EXPECT_EQ(std::memcmp(sampled, fetched, sizeof(sampled)), 0) << x << "," << y;
    }
  // Halfway between texels (0, 0) and (1, 0), bilinear: the two decodes'
  // bytes blended with weights of 128 / 256 each, as 32-bit texels are.
  states[GPU_SAMP_MAGFILTER] = states[GPU_SAMP_MINFILTER] = GPU_TEXF_LINEAR;
  ASSERT_TRUE(GpuSamplerSetup(*texture, states, &view));
  float left[4], right[4], blended[4];
  GpuTexelFetch(level, 0, 0, left);
  GpuTexelFetch(level, 1, 0, right);
  GpuSample2D(view, 0.25f, 0.125f, 0, 0, 0, 0, blended);
  for (int c = 0; c < 4; ++c) {
    const std::uint32_t a = std::uint32_t(left[c] * 255 + 0.5f);
    const std::uint32_t b = std::uint32_t(right[c] * 255 + 0.5f);
    EXPECT_EQ(blended[c], float((a * 128 + b * 128) >> 8) * (1.0f / 255.0f)) << c;
  }
  // Both ends blue now: the next set-up reads the new block.
  store({0x1F, 0x00, 0x1F, 0x00, 0x00, 0x00, 0x00, 0x00});
  states[GPU_SAMP_MAGFILTER] = states[GPU_SAMP_MINFILTER] = GPU_TEXF_POINT;
  ASSERT_TRUE(GpuSamplerSetup(*texture, states, &view));
  float now[4];
  GpuSample2D(view, 0.125f, 0.125f, 0, 0, 0, 0, now);
  EXPECT_EQ(argb(now), 0xFF0000FFu);
}

// Decoded block-compressed levels are filtered several lanes at once, with
// the scalar sampler's coordinates, addressing, border colour and level
// choice: lane by lane the same bits as GpuSample2D, at random coordinates
// far outside the texture too, at texel and level boundaries, on lanes of
// one level and of several.
// The lanes' bilinear filter against the scalar sampler: decoded copies
// (block-compressed levels and the 8- and 16-bit formats) and 32-bit levels
// addressed any way, every lane at its own level.
TEST(GpuRasterSampler, WideFilterMatchesTheScalarSampler) {
  struct Case {
    const char* name;
    std::uint32_t format, width, height, levels;
    std::uint32_t addressU, addressV, mipFilter;
    std::uint32_t maxMipLevel = 0;
    float lodBias = 0.0f;
  };
  const Case cases[] = {
      {"wrap, powers of two, mip linear", GPU_FMT_DXT1, 64, 32, 0, GPU_TADDRESS_WRAP,
       GPU_TADDRESS_WRAP, GPU_TEXF_LINEAR},
      {"clamp, not powers of two, mip linear", GPU_FMT_DXT5, 20, 12, 0, GPU_TADDRESS_CLAMP,
       GPU_TADDRESS_CLAMP, GPU_TEXF_LINEAR},
      {"border, mip point", GPU_FMT_DXT3, 12, 8, 0, GPU_TADDRESS_BORDER, GPU_TADDRESS_BORDER,
       GPU_TEXF_POINT},
      {"mirror across, wrap down, not powers of two", GPU_FMT_DXT1, 24, 36, 0,
       GPU_TADDRESS_MIRROR, GPU_TADDRESS_WRAP, GPU_TEXF_LINEAR},
      {"wrap across a side of 20, border down, one level", GPU_FMT_DXT5, 20, 16, 1,
       GPU_TADDRESS_WRAP, GPU_TADDRESS_BORDER, GPU_TEXF_NONE},
      {"first level 2, biased", GPU_FMT_DXT1, 32, 32, 0, GPU_TADDRESS_WRAP, GPU_TADDRESS_CLAMP,
       GPU_TEXF_LINEAR, 2, 0.75f},
      {"a 4 x 4 texture down to 1 x 1", GPU_FMT_DXT5, 4, 4, 0, GPU_TADDRESS_CLAMP,
       GPU_TADDRESS_MIRROR, GPU_TEXF_LINEAR},
      {"A8 ramp, clamp, one level", GPU_FMT_A8, 256, 4, 1, GPU_TADDRESS_CLAMP,
       GPU_TADDRESS_CLAMP, GPU_TEXF_NONE},
      {"V8U8, wrap, mip linear", GPU_FMT_V8U8, 16, 16, 0, GPU_TADDRESS_WRAP, GPU_TADDRESS_WRAP,
       GPU_TEXF_LINEAR},
      {"A4R4G4B4, border, mip point", GPU_FMT_A4R4G4B4, 12, 8, 0, GPU_TADDRESS_BORDER,
       GPU_TADDRESS_BORDER, GPU_TEXF_POINT},
      {"L8, mirror, not powers of two", GPU_FMT_L8, 20, 12, 0, GPU_TADDRESS_MIRROR,
       GPU_TADDRESS_MIRROR, GPU_TEXF_LINEAR},
      {"X8R8G8B8, clamp, one level", GPU_FMT_X8R8G8B8, 64, 16, 1, GPU_TADDRESS_CLAMP,
       GPU_TADDRESS_CLAMP, GPU_TEXF_NONE},
      {"A8R8G8B8, clamp, not powers of two", GPU_FMT_A8R8G8B8, 20, 12, 0, GPU_TADDRESS_CLAMP,
       GPU_TADDRESS_CLAMP, GPU_TEXF_LINEAR},
      {"A8R8G8B8, mirror across, wrap down a side of 36", GPU_FMT_A8R8G8B8, 24, 36, 0,
       GPU_TADDRESS_MIRROR, GPU_TADDRESS_WRAP, GPU_TEXF_LINEAR},
      {"A8R8G8B8, wrap, powers of two, biased", GPU_FMT_A8R8G8B8, 32, 32, 0, GPU_TADDRESS_WRAP,
       GPU_TADDRESS_WRAP, GPU_TEXF_LINEAR, 1, 0.75f},
  };
  using W = IWide<IPack4>;
  std::uint32_t seed = 54321;
  auto rnd = [&] {
    seed = seed * 1103515245u + 12345u;
    return float((seed >> 8) & 0xFFFF) / 65535.0f;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RasterFixture f;
    // Every channel of a texel differs from its neighbours'.
    CGpuTexture* texture = f.Texture(
        c.width, c.height, c.levels,
        [](std::uint32_t l, std::uint32_t x, std::uint32_t y) {
          return (x * 13) ^ ((x * 2654435761u + y * 40503u + l * 977u) >> 7);
        },
        c.format);
    if (c.format == GPU_FMT_V8U8) {
      // Signed bytes, -128 among them.
      for (std::uint32_t l = 0; l < texture->GetLevelCount(); ++l) {
        GpuImage& image = texture->Level(0, l);
        for (std::size_t i = 0; i < image.bits.size(); ++i)
          image.bits[i] = std::uint8_t(i % 7 == 3 ? 0x80 : (i * 2654435761u + l) >> 13);
      }
    }
    std::uint32_t states[GPU_SAMP_COUNT];
    for (std::uint32_t n = 0; n < GPU_SAMP_COUNT; ++n)
      states[n] = f.device->SamplerState(0, n);
    states[GPU_SAMP_ADDRESSU] = c.addressU;
    states[GPU_SAMP_ADDRESSV] = c.addressV;
    states[GPU_SAMP_MAGFILTER] = states[GPU_SAMP_MINFILTER] = GPU_TEXF_LINEAR;
    states[GPU_SAMP_MIPFILTER] = c.mipFilter;
    states[GPU_SAMP_MAXMIPLEVEL] = c.maxMipLevel;
    states[GPU_SAMP_BORDERCOLOR] = 0x80C04020u;
    std::memcpy(&states[GPU_SAMP_MIPMAPLODBIAS], &c.lodBias, 4);
    GpuSamplerView view;
    ASSERT_TRUE(GpuSamplerSetup(*texture, states, &view));
    ASSERT_TRUE(view.fastArgb || view.wideDecoded);
    if (view.wideDecoded && !GpuFormatIsCompressed(c.format)) {
      // The copy reads back as the texels it was made from.
      const GpuImage& image = texture->Level(0, 0);
      for (std::uint32_t y = 0; y < image.height; ++y) {
        for (std::uint32_t x = 0; x < image.width; ++x) {
          float want[4], got[4];
          GpuTexelFetch(image, x, y, want);
          ISampler::IDecodedToFloat(view, view.decoded[0][0][y * image.width + x], got);
          ASSERT_EQ(std::memcmp(got, want, sizeof(got)), 0) << "texel " << x << ", " << y;
        }
      }
    }
    const float w = float(c.width), h = float(c.height);
    for (int round = 0; round < 2000; ++round) {
      alignas(16) float u[4], v[4], dudx[4], dvdx[4], dudy[4], dvdy[4];
      for (int k = 0; k < 4; ++k) {
        // Mostly near the texture, some far out; every fifth on a texel
        // centre or edge exactly.
        const float spread = round % 7 == 0 ? 200.0f : 3.0f;
        u[k] = (rnd() - 0.5f) * spread;
        v[k] = (rnd() - 0.5f) * spread;
        if (round % 5 == 1) {
          u[k] = std::floor(u[k] * w * 2) / (w * 2);
          v[k] = std::floor(v[k] * h * 2) / (h * 2);
        }
        // Levels of detail from magnified to past the last level; even
        // rounds on whole levels (powers of two), odd ones anywhere.
        const int lane = round % 3 == 0 ? 0 : k;  // every third: one level in all lanes
        float scale = std::exp2(float((round + lane) % 9) - 2.0f);
        if (round % 2)
          scale *= 0.5f + rnd();
        dudx[k] = scale / w;
        dvdx[k] = round % 4 == 3 ? rnd() * scale / h : 0.0f;
        dudy[k] = 0.0f;
        dvdy[k] = scale / h * (round % 6 == 5 ? 0.3f : 1.0f);
      }
      W::Quad wide;
      W::Sample(view, view.fastArgb, _mm_load_ps(u), _mm_load_ps(v), _mm_load_ps(dudx),
                _mm_load_ps(dvdx), _mm_load_ps(dudy), _mm_load_ps(dvdy), 0xF, &wide);
      alignas(16) float lanes[4][4];
      for (int ch = 0; ch < 4; ++ch)
        _mm_store_ps(lanes[ch], wide.v[ch]);
      for (int k = 0; k < 4; ++k) {
        float want[4];
        GpuSample2D(view, u[k], v[k], dudx[k], dvdx[k], dudy[k], dvdy[k], want);
        const float got[4] = {lanes[0][k], lanes[1][k], lanes[2][k], lanes[3][k]};
        ASSERT_EQ(std::memcmp(got, want, sizeof(got)), 0)
            << "round " << round << " lane " << k << " at " << u[k] << ", " << v[k] << ": "
            << got[0] << " " << got[1] << " " << got[2] << " " << got[3] << " against "
            << want[0] << " " << want[1] << " " << want[2] << " " << want[3];
      }
    }
  }
}

// ---------------------------------------------------------------- png

TEST(GpuPng, RoundTripAndDamage) {
  std::vector<std::uint32_t> pixels(7 * 5);
  for (std::size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = std::uint32_t(i * 0x01030507u) ^ 0x80402010u;
  std::vector<std::uint8_t> png = GpuPngEncode(7, 5, pixels.data());
  std::uint32_t w = 0, h = 0;
  std::vector<std::uint32_t> back;
  ASSERT_TRUE(GpuPngDecode(png.data(), png.size(), &w, &h, &back));
  EXPECT_EQ(w, 7u);
  EXPECT_EQ(h, 5u);
  EXPECT_EQ(back, pixels);
  // Truncated, a flipped byte (CRC), or a wrong signature: refused.
  EXPECT_FALSE(GpuPngDecode(png.data(), png.size() - 5, &w, &h, &back));
  std::vector<std::uint8_t> flipped = png;
  flipped[40] ^= 0x10;
  EXPECT_FALSE(GpuPngDecode(flipped.data(), flipped.size(), &w, &h, &back));
  std::vector<std::uint8_t> wrong = png;
  wrong[1] = 'Q';
  EXPECT_FALSE(GpuPngDecode(wrong.data(), wrong.size(), &w, &h, &back));
  EXPECT_FALSE(GpuPngDecode(png.data(), 4, &w, &h, &back));
}

// ---------------------------------------------------------------- golden pictures

class GpuRasterGolden : public ::testing::TestWithParam<std::uint32_t> {
 protected:
  void SetUp() override {
    if (GetParam() == kOpenGl && !gltest::GpuDeviceConfig())
      GTEST_SKIP() << "no OpenGL 3.3 core context with S3TC on this machine";
  }
  void TearDown() override { s_drawnByOpenGl = false; }
};

// A textured quad with gradient diffuse under one stage setting.
struct StageCase {
  const char* name;
  std::uint32_t colorOp, colorArg1, colorArg2, alphaOp, alphaArg1, alphaArg2;
};

TEST_P(GpuRasterGolden, TextureStageOps) {
  const StageCase cases[] = {
      {"stage_selectarg1", GPU_TOP_SELECTARG1, GPU_TA_TEXTURE, GPU_TA_DIFFUSE, GPU_TOP_SELECTARG1,
       GPU_TA_TEXTURE, GPU_TA_DIFFUSE},
      {"stage_selectarg2", GPU_TOP_SELECTARG2, GPU_TA_TEXTURE, GPU_TA_DIFFUSE, GPU_TOP_SELECTARG2,
       GPU_TA_TEXTURE, GPU_TA_DIFFUSE},
      {"stage_modulate", GPU_TOP_MODULATE, GPU_TA_TEXTURE, GPU_TA_DIFFUSE, GPU_TOP_MODULATE,
       GPU_TA_TEXTURE, GPU_TA_DIFFUSE},
      {"stage_modulate2x", GPU_TOP_MODULATE2X, GPU_TA_TEXTURE, GPU_TA_DIFFUSE, GPU_TOP_MODULATE2X,
       GPU_TA_TEXTURE, GPU_TA_DIFFUSE},
      {"stage_add", GPU_TOP_ADD, GPU_TA_TEXTURE, GPU_TA_DIFFUSE, GPU_TOP_ADD, GPU_TA_TEXTURE,
       GPU_TA_DIFFUSE},
      {"stage_addsmooth", GPU_TOP_ADDSMOOTH, GPU_TA_TEXTURE, GPU_TA_DIFFUSE, GPU_TOP_ADDSMOOTH,
       GPU_TA_TEXTURE, GPU_TA_DIFFUSE},
      {"stage_blendtexturealpha", GPU_TOP_BLENDTEXTUREALPHA, GPU_TA_TEXTURE, GPU_TA_DIFFUSE,
       GPU_TOP_SELECTARG1, GPU_TA_TEXTURE, GPU_TA_DIFFUSE},
      {"stage_blendtexturealphapm", GPU_TOP_BLENDTEXTUREALPHAPM, GPU_TA_TEXTURE, GPU_TA_DIFFUSE,
       GPU_TOP_SELECTARG2, GPU_TA_TEXTURE, GPU_TA_DIFFUSE},
      {"stage_blendcurrentalpha", GPU_TOP_BLENDCURRENTALPHA, GPU_TA_TEXTURE, GPU_TA_TFACTOR,
       GPU_TOP_SELECTARG1, GPU_TA_TEXTURE, GPU_TA_DIFFUSE},
      {"stage_modulatealpha_addcolor", GPU_TOP_MODULATEALPHA_ADDCOLOR, GPU_TA_TEXTURE,
       GPU_TA_DIFFUSE, GPU_TOP_MODULATEALPHA_ADDCOLOR, GPU_TA_TEXTURE, GPU_TA_DIFFUSE},
      {"stage_complement_tfactor", GPU_TOP_MODULATE, GPU_TA_TEXTURE | GPU_TA_COMPLEMENT,
       GPU_TA_TFACTOR, GPU_TOP_SELECTARG2, GPU_TA_TEXTURE, GPU_TA_TFACTOR | GPU_TA_COMPLEMENT},
      {"stage_current_specular", GPU_TOP_ADD, GPU_TA_CURRENT, GPU_TA_SPECULAR, GPU_TOP_SELECTARG1,
       GPU_TA_CURRENT, GPU_TA_DIFFUSE},
  };
  for (const StageCase& c : cases) {
    RasterFixture f(GetParam());
    CGpuTexture* tex = f.Texture(8, 8, 1, CheckerTexel);
    CGpuDevice* d = f.device;
    d->SetTexture(0, tex);
    d->SetTextureStageState(0, GPU_TSS_COLOROP, c.colorOp);
    d->SetTextureStageState(0, GPU_TSS_COLORARG1, c.colorArg1);
    d->SetTextureStageState(0, GPU_TSS_COLORARG2, c.colorArg2);
    d->SetTextureStageState(0, GPU_TSS_ALPHAOP, c.alphaOp);
    d->SetTextureStageState(0, GPU_TSS_ALPHAARG1, c.alphaArg1);
    d->SetTextureStageState(0, GPU_TSS_ALPHAARG2, c.alphaArg2);
    d->SetRenderState(GPU_RS_TEXTUREFACTOR, 0x8040C0FFu);
    // Show alpha too: blend over a grey background with SRCALPHA/INVSRCALPHA
    // in the right half; the left half shows colour alone.
    f.Begin(0xFF808080u);
    std::vector<TVertex> q = Quad(0, 0, 16, 32, 0xFFFF8040u, 0x4020A0E0u);
    for (TVertex& v : q)
      v.specular = 0x00402010u;
    f.Draw(GPU_PT_TRIANGLELIST, q);
    d->SetRenderState(GPU_RS_ALPHABLENDENABLE, 1);
    d->SetRenderState(GPU_RS_SRCBLEND, GPU_BLEND_SRCALPHA);
    d->SetRenderState(GPU_RS_DESTBLEND, GPU_BLEND_INVSRCALPHA);
    q = Quad(16, 0, 32, 32, 0xFFFF8040u, 0x4020A0E0u);
    for (TVertex& v : q)
      v.specular = 0x00402010u;
    f.Draw(GPU_PT_TRIANGLELIST, q);
    f.End();
    ExpectGolden(f.capture, c.name);
  }
}

TEST_P(GpuRasterGolden, BumpEnvironmentMapping) {
  RasterFixture f(GetParam());
  CGpuDevice* d = f.device;
  // Stage 0: V8U8 offsets in a ripple; stage 1: the checker, moved by them.
  CGpuTexture* bump = nullptr;
  d->CreateTexture(8, 8, 1, 0, GPU_FMT_V8U8, GPU_POOL_MANAGED, &bump);
  f.textures.push_back(bump);
  for (std::uint32_t y = 0; y < 8; ++y)
    for (std::uint32_t x = 0; x < 8; ++x) {
      std::uint8_t* p = bump->Level(0, 0).Row(y) + x * 2;
      p[0] = std::uint8_t(std::int8_t(std::lround(std::sin(x * 0.8) * 120)));
      p[1] = std::uint8_t(std::int8_t(std::lround(std::cos(y * 0.8) * 120)));
    }
  d->SetTexture(0, bump);
  d->SetTexture(1, f.Texture(8, 8, 1, CheckerTexel));
  d->SetTextureStageState(0, GPU_TSS_COLOROP, GPU_TOP_BUMPENVMAP);
  d->SetTextureStageState(0, GPU_TSS_BUMPENVMAT00, Bits(0.125f));
  d->SetTextureStageState(0, GPU_TSS_BUMPENVMAT01, Bits(0.0f));
  d->SetTextureStageState(0, GPU_TSS_BUMPENVMAT10, Bits(0.0f));
  d->SetTextureStageState(0, GPU_TSS_BUMPENVMAT11, Bits(0.125f));
  d->SetTextureStageState(1, GPU_TSS_COLOROP, GPU_TOP_MODULATE);
  d->SetTextureStageState(1, GPU_TSS_TEXCOORDINDEX, 1);
  f.Begin();
  f.Draw(GPU_PT_TRIANGLELIST, Quad(0, 0, 32, 32, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, 0, 2, 2));
  f.End();
  ExpectGolden(f.capture, "bump_envmap");
}

TEST_P(GpuRasterGolden, BlendModesOfTheBackEnd) {
  const struct {
    const char* name;
    std::uint32_t src, dst;
  } modes[] = {
      {"blend_one_zero", GPU_BLEND_ONE, GPU_BLEND_ZERO},
      {"blend_one_one", GPU_BLEND_ONE, GPU_BLEND_ONE},
      {"blend_srcalpha_one", GPU_BLEND_SRCALPHA, GPU_BLEND_ONE},
      {"blend_one_srcalpha", GPU_BLEND_ONE, GPU_BLEND_SRCALPHA},
      {"blend_one_invsrccolor", GPU_BLEND_ONE, GPU_BLEND_INVSRCCOLOR},
      {"blend_srcalpha_invsrcalpha", GPU_BLEND_SRCALPHA, GPU_BLEND_INVSRCALPHA},
      {"blend_invsrcalpha_srcalpha", GPU_BLEND_INVSRCALPHA, GPU_BLEND_SRCALPHA},
      {"blend_srccolor_invsrccolor", GPU_BLEND_SRCCOLOR, GPU_BLEND_INVSRCCOLOR},
      {"blend_invsrccolor_srccolor", GPU_BLEND_INVSRCCOLOR, GPU_BLEND_SRCCOLOR},
      {"blend_one_invsrcalpha", GPU_BLEND_ONE, GPU_BLEND_INVSRCALPHA},
      {"blend_invsrcalpha_one", GPU_BLEND_INVSRCALPHA, GPU_BLEND_ONE},
      {"blend_destcolor_zero", GPU_BLEND_DESTCOLOR, GPU_BLEND_ZERO},
      {"blend_destcolor_srccolor", GPU_BLEND_DESTCOLOR, GPU_BLEND_SRCCOLOR},
      {"blend_zero_invsrccolor", GPU_BLEND_ZERO, GPU_BLEND_INVSRCCOLOR},
      {"blend_zero_one", GPU_BLEND_ZERO, GPU_BLEND_ONE},
      {"blend_zero_zero", GPU_BLEND_ZERO, GPU_BLEND_ZERO},
  };
  for (const auto& m : modes) {
    RasterFixture f(GetParam());
    CGpuDevice* d = f.device;
    d->SetTexture(0, f.Texture(8, 8, 1, CheckerTexel));
    f.Begin();
    // Background: horizontal colour ramp.
    d->SetTextureStageState(0, GPU_TSS_COLOROP, GPU_TOP_SELECTARG2);
    d->SetTextureStageState(0, GPU_TSS_ALPHAOP, GPU_TOP_SELECTARG2);
    std::vector<TVertex> bg = {V(0, 0, 0xFF2040C0u),   V(32, 0, 0xFFE0C020u),
                               V(0, 32, 0xFF2040C0u),  V(32, 0, 0xFFE0C020u),
                               V(32, 32, 0xFFE0C020u), V(0, 32, 0xFF2040C0u)};
    f.Draw(GPU_PT_TRIANGLELIST, bg);
    // Foreground: the checker modulated by a vertical ramp with alpha.
    d->SetTextureStageState(0, GPU_TSS_COLOROP, GPU_TOP_MODULATE);
    d->SetTextureStageState(0, GPU_TSS_ALPHAOP, GPU_TOP_MODULATE);
    d->SetTextureStageState(0, GPU_TSS_ALPHAARG2, GPU_TA_DIFFUSE);
    d->SetRenderState(GPU_RS_ALPHABLENDENABLE, 1);
    d->SetRenderState(GPU_RS_SRCBLEND, m.src);
    d->SetRenderState(GPU_RS_DESTBLEND, m.dst);
    f.Draw(GPU_PT_TRIANGLELIST, Quad(4, 4, 28, 28, 0xFFFFFFFFu, 0x10FF8080u));
    f.End();
    ExpectGolden(f.capture, m.name);
  }
}

TEST_P(GpuRasterGolden, FogOnAndOff) {
  for (bool fog : {false, true}) {
    RasterFixture f(GetParam());
    CGpuDevice* d = f.device;
    d->SetTexture(0, f.Texture(8, 8, 1, CheckerTexel));
    d->SetRenderState(GPU_RS_FOGENABLE, fog ? 1 : 0);
    d->SetRenderState(GPU_RS_FOGCOLOR, 0xFF7F7F7Fu);
    f.Begin();
    // Fog factor (specular alpha) from 1 at the left to 0 at the right.
    std::vector<TVertex> q = Quad(0, 0, 32, 32);
    for (TVertex& v : q)
      v.specular = v.x == 0 ? 0xFF000000u : 0x00000000u;
    f.Draw(GPU_PT_TRIANGLELIST, q);
    f.End();
    ExpectGolden(f.capture, fog ? "fog_on" : "fog_off");
  }
}

TEST_P(GpuRasterGolden, AlphaTestAndStencilMask) {
  RasterFixture f(GetParam());
  CGpuDevice* d = f.device;
  d->SetTexture(0, f.Texture(8, 8, 1, CheckerTexel));
  f.Begin();
  // Pass 1: write stencil 1 where the texture's alpha >= 128 (alpha test).
  d->SetTextureStageState(0, GPU_TSS_ALPHAOP, GPU_TOP_SELECTARG1);
  d->SetRenderState(GPU_RS_ALPHATESTENABLE, 1);
  d->SetRenderState(GPU_RS_ALPHAFUNC, GPU_CMP_GREATEREQUAL);
  d->SetRenderState(GPU_RS_ALPHAREF, 128);
  d->SetRenderState(GPU_RS_STENCILENABLE, 1);
  d->SetRenderState(GPU_RS_STENCILPASS, GPU_STENCILOP_REPLACE);
  d->SetRenderState(GPU_RS_STENCILREF, 1);
  d->SetRenderState(GPU_RS_COLORWRITEENABLE, 0);
  f.Draw(GPU_PT_TRIANGLELIST, Quad(0, 0, 32, 32));
  // Pass 2: a colour ramp only where the stencil is 1.
  d->SetRenderState(GPU_RS_ALPHATESTENABLE, 0);
  d->SetRenderState(GPU_RS_COLORWRITEENABLE, 0xF);
  d->SetRenderState(GPU_RS_STENCILPASS, GPU_STENCILOP_KEEP);
  d->SetRenderState(GPU_RS_STENCILFUNC, GPU_CMP_EQUAL);
  d->SetTextureStageState(0, GPU_TSS_COLOROP, GPU_TOP_SELECTARG2);
  f.Draw(GPU_PT_TRIANGLELIST, Quad(0, 0, 32, 32, 0xFFFF0000u, 0xFF0000FFu));
  f.End();
  ExpectGolden(f.capture, "alphatest_stencil");
}

TEST_P(GpuRasterGolden, DepthInterpenetration) {
  RasterFixture f(GetParam());
  CGpuDevice* d = f.device;
  d->SetRenderState(GPU_RS_ZENABLE, 1);
  f.Begin();
  // Two triangles crossing in depth: the visible boundary is their intersection.
  std::vector<TVertex> a = {V(0, 2, 0xFFFF4000u, 0, 0, 0.1f), V(31, 16, 0xFFFF4000u, 0, 0, 0.9f),
                            V(0, 30, 0xFFFF4000u, 0, 0, 0.1f)};
  std::vector<TVertex> b = {V(31, 2, 0xFF0040FFu, 0, 0, 0.1f), V(0, 16, 0xFF0040FFu, 0, 0, 0.9f),
                            V(31, 30, 0xFF0040FFu, 0, 0, 0.1f)};
  d->SetTextureStageState(0, GPU_TSS_COLOROP, GPU_TOP_SELECTARG2);
  f.Draw(GPU_PT_TRIANGLELIST, a);
  f.Draw(GPU_PT_TRIANGLELIST, b);
  f.End();
  ExpectGolden(f.capture, "depth_interpenetration");
}

TEST_P(GpuRasterGolden, FiltersAndMipLevels) {
  const struct {
    const char* name;
    std::uint32_t mag, min, mip;
    float bias;
    std::uint32_t maxMip, lod;
  } cases[] = {
      {"filter_point", GPU_TEXF_POINT, GPU_TEXF_POINT, GPU_TEXF_NONE, 0, 0, 0},
      {"filter_bilinear", GPU_TEXF_LINEAR, GPU_TEXF_LINEAR, GPU_TEXF_NONE, 0, 0, 0},
      {"filter_mip_point", GPU_TEXF_LINEAR, GPU_TEXF_LINEAR, GPU_TEXF_POINT, 0, 0, 0},
      {"filter_trilinear", GPU_TEXF_LINEAR, GPU_TEXF_LINEAR, GPU_TEXF_LINEAR, 0, 0, 0},
      {"filter_trilinear_bias", GPU_TEXF_LINEAR, GPU_TEXF_LINEAR, GPU_TEXF_LINEAR, 0.5f, 0, 0},
      {"filter_maxmiplevel", GPU_TEXF_LINEAR, GPU_TEXF_LINEAR, GPU_TEXF_LINEAR, 0, 2, 0},
      {"filter_setlod", GPU_TEXF_LINEAR, GPU_TEXF_LINEAR, GPU_TEXF_POINT, 0, 0, 3},
  };
  for (const auto& c : cases) {
    RasterFixture f(GetParam());
    CGpuDevice* d = f.device;
    CGpuTexture* tex = f.Texture(32, 32, 0, LevelTexel);
    tex->SetLOD(c.lod);
    d->SetTexture(0, tex);
    d->SetSamplerState(0, GPU_SAMP_MAGFILTER, c.mag);
    d->SetSamplerState(0, GPU_SAMP_MINFILTER, c.min);
    d->SetSamplerState(0, GPU_SAMP_MIPFILTER, c.mip);
    d->SetSamplerState(0, GPU_SAMP_MIPMAPLODBIAS, Bits(c.bias));
    d->SetSamplerState(0, GPU_SAMP_MAXMIPLEVEL, c.maxMip);
    f.Begin();
    // A floor in perspective: magnified at the bottom, minified far up.
    std::vector<TVertex> q = {
        {2, 30, 0.5f, 1.0f, ~0u, 0, 0, 0, 0, 0},      {30, 30, 0.5f, 1.0f, ~0u, 0, 1, 0, 0, 0},
        {13, 2, 0.5f, 1.0f / 16, ~0u, 0, 0, 8, 0, 0}, {30, 30, 0.5f, 1.0f, ~0u, 0, 1, 0, 0, 0},
        {19, 2, 0.5f, 1.0f / 16, ~0u, 0, 1, 8, 0, 0}, {13, 2, 0.5f, 1.0f / 16, ~0u, 0, 0, 8, 0, 0},
    };
    f.Draw(GPU_PT_TRIANGLELIST, q);
    f.End();
    ExpectGolden(f.capture, c.name);
  }
}

TEST_P(GpuRasterGolden, AddressModes) {
  const struct {
    const char* name;
    std::uint32_t mode;
  } cases[] = {{"address_wrap", GPU_TADDRESS_WRAP},
               {"address_mirror", GPU_TADDRESS_MIRROR},
               {"address_clamp", GPU_TADDRESS_CLAMP},
               {"address_border", GPU_TADDRESS_BORDER}};
  for (const auto& c : cases) {
    RasterFixture f(GetParam());
    CGpuDevice* d = f.device;
    d->SetTexture(0, f.Texture(8, 8, 1, CheckerTexel));
    d->SetSamplerState(0, GPU_SAMP_ADDRESSU, c.mode);
    d->SetSamplerState(0, GPU_SAMP_ADDRESSV, c.mode);
    d->SetSamplerState(0, GPU_SAMP_BORDERCOLOR, 0xFF20E040u);
    d->SetTextureStageState(0, GPU_TSS_COLOROP, GPU_TOP_SELECTARG1);
    f.Begin();
    f.Draw(GPU_PT_TRIANGLELIST, Quad(0, 0, 32, 32, ~0u, ~0u, -1.0f, -0.5f, 2.0f, 1.5f));
    f.End();
    ExpectGolden(f.capture, c.name);
  }
}

TEST_P(GpuRasterGolden, TextureFormats) {
  // One texture per stored format, each filled through the format's writer
  // (or raw blocks), drawn as a 16 x 16 cell of a 32 x 32 picture per pair.
  const std::uint32_t formats[] = {
      GPU_FMT_A8R8G8B8, GPU_FMT_X8R8G8B8, GPU_FMT_R5G6B5, GPU_FMT_A1R5G5B5, GPU_FMT_A4R4G4B4,
      GPU_FMT_L8,       GPU_FMT_A8L8,     GPU_FMT_DXT1,   GPU_FMT_DXT3,     GPU_FMT_DXT5};
  RasterFixture f(GetParam(), 64, 48);
  CGpuDevice* d = f.device;
  d->SetTextureStageState(0, GPU_TSS_COLOROP, GPU_TOP_SELECTARG1);
  d->SetTextureStageState(0, GPU_TSS_ALPHAOP, GPU_TOP_SELECTARG1);
  d->SetRenderState(GPU_RS_ALPHABLENDENABLE, 1);
  d->SetRenderState(GPU_RS_SRCBLEND, GPU_BLEND_SRCALPHA);
  d->SetRenderState(GPU_RS_DESTBLEND, GPU_BLEND_INVSRCALPHA);
  f.Begin(0xFF404040u);
  int cell = 0;
  for (std::uint32_t format : formats) {
    CGpuTexture* tex = nullptr;
    ASSERT_EQ(d->CreateTexture(8, 8, 1, 0, format, GPU_POOL_MANAGED, &tex), GPU_OK) << format;
    f.textures.push_back(tex);
    GpuImage& image = tex->Level(0, 0);
    if (GpuFormatIsCompressed(format)) {
      // Two blocks per row, each with its own end colours and alpha.
      for (std::size_t i = 0; i < image.bits.size(); ++i)
        image.bits[i] = std::uint8_t(i * 37 + 11);
    } else {
      for (std::uint32_t y = 0; y < 8; ++y)
        for (std::uint32_t x = 0; x < 8; ++x)
          GpuFormatWriteArgb(format, CheckerTexel(0, x, y),
                             image.Row(y) + x * GpuFormatGetInfo(format)->bytesPerPixel);
    }
    d->SetTexture(0, tex);
    const float x0 = float(cell % 5) * 12 + 2, y0 = float(cell / 5) * 24 + 2;
    f.Draw(GPU_PT_TRIANGLELIST, Quad(x0, y0, x0 + 10, y0 + 20));
    ++cell;
  }
  f.End();
  ExpectGolden(f.capture, "texture_formats");
}

TEST_P(GpuRasterGolden, CubeMapAndProjectedCoordinates) {
  RasterFixture f(GetParam());
  CGpuDevice* d = f.device;
  CGpuCubeTexture* cube = nullptr;
  ASSERT_EQ(d->CreateCubeTexture(4, 1, 0, GPU_FMT_A8R8G8B8, GPU_POOL_MANAGED, &cube), GPU_OK);
  f.textures.push_back(cube);
  const std::uint32_t faceColours[6] = {0xFFFF0000u, 0xFF00FFFFu, 0xFF00FF00u,
                                        0xFFFF00FFu, 0xFF0000FFu, 0xFFFFFF00u};
  for (std::uint32_t face = 0; face < 6; ++face) {
    GpuImage& image = cube->Level(face, 0);
    for (std::uint32_t y = 0; y < 4; ++y)
      for (std::uint32_t x = 0; x < 4; ++x) {
        // Darker towards texel (0, 0) so that orientation shows.
        const std::uint32_t k = 0x40 + (x + y) * 0x20;
        const std::uint32_t c = faceColours[face];
        const std::uint32_t argb = 0xFF000000u | (((c >> 16) & 0xFF) * k / 255) << 16 |
                                   (((c >> 8) & 0xFF) * k / 255) << 8 | ((c & 0xFF) * k / 255);
        std::memcpy(image.Row(y) + x * 4, &argb, 4);
      }
  }
  d->SetTexture(0, cube);
  d->SetSamplerState(0, GPU_SAMP_MAGFILTER, GPU_TEXF_POINT);
  d->SetTextureStageState(0, GPU_TSS_COLOROP, GPU_TOP_SELECTARG1);
  f.Begin();
  // Upper half: directions sweep around the horizon (through +X, +Z, -X)
  // and from up to down.
  auto dir = [](float x, float y, float a, float b) {
    return T4Vertex{x, y, 0.5f, 1, ~0u, {std::cos(a), b, std::sin(a), 1}};
  };
  std::vector<T4Vertex> v = {dir(0, 0, 0, 1.5f),       dir(32, 0, 3.0f, 1.5f),
                             dir(0, 16, 0, -1.5f),     dir(32, 0, 3.0f, 1.5f),
                             dir(32, 16, 3.0f, -1.5f), dir(0, 16, 0, -1.5f)};
  f.Draw4(v);
  // Lower half: a 2-D checker with projected coordinates (q varies).
  d->SetTexture(0, f.Texture(8, 8, 1, CheckerTexel));
  d->SetTextureStageState(0, GPU_TSS_TEXTURETRANSFORMFLAGS, GPU_TTFF_PROJECTED);
  auto proj = [](float x, float y, float u, float vv, float q) {
    return T4Vertex{x, y, 0.5f, 1, ~0u, {u * q, vv * q, 0, q}};
  };
  v = {proj(0, 16, 0, 0, 1),  proj(32, 16, 1, 0, 4), proj(0, 32, 0, 1, 1),
       proj(32, 16, 1, 0, 4), proj(32, 32, 1, 1, 4), proj(0, 32, 0, 1, 1)};
  f.Draw4(v);
  f.End();
  ExpectGolden(f.capture, "cube_projected");
}

// A sphere through the generated lit, textured, fogged vs_1_1 shader; its
// indices drawn as triangles, or as lines with `type` GPU_PT_LINELIST.
void DrawLitSphere(RasterFixture& f, int rings = 10, int segments = 14,
                   std::uint32_t type = GPU_PT_TRIANGLELIST) {
  CGpuDevice* d = f.device;
  const std::vector<std::uint32_t> tokens = GeneratedLitShader();
  CGpuVertexShader* shader = nullptr;
  ASSERT_EQ(d->CreateVertexShader(tokens.data(), tokens.size(), &shader), GPU_OK);
  struct MeshVertex {
    float p[3], n[3], t[2];
  };
  std::vector<MeshVertex> verts;
  std::vector<std::uint16_t> indices;
  for (int r = 0; r <= rings; ++r) {
    for (int s = 0; s <= segments; ++s) {
      const float th = float(M_PI) * r / rings, ph = 2 * float(M_PI) * s / segments;
      const float n[3] = {std::sin(th) * std::cos(ph), std::cos(th), std::sin(th) * std::sin(ph)};
      verts.push_back({{n[0] * 0.8f, n[1] * 0.8f, n[2] * 0.8f + 2.5f},
                       {n[0], n[1], n[2]},
                       {float(s) / segments * 4, float(r) / rings * 2}});
    }
  }
  for (int r = 0; r < rings; ++r)
    for (int s = 0; s < segments; ++s) {
      const std::uint16_t a = std::uint16_t(r * (segments + 1) + s), b = a + 1,
                          c = std::uint16_t(a + segments + 1), e = c + 1;
      indices.insert(indices.end(), {a, b, c, b, e, c});
    }
  CGpuVertexBuffer* vb = nullptr;
  CGpuIndexBuffer* ib = nullptr;
  d->CreateVertexBuffer(std::uint32_t(verts.size() * sizeof(MeshVertex)), GPU_USAGE_WRITEONLY, 0,
                        GPU_POOL_MANAGED, &vb);
  d->CreateIndexBuffer(std::uint32_t(indices.size() * 2), GPU_USAGE_WRITEONLY, GPU_FMT_INDEX16,
                       GPU_POOL_MANAGED, &ib);
  void* p = nullptr;
  vb->Lock(0, 0, &p, 0);
  std::memcpy(p, verts.data(), verts.size() * sizeof(MeshVertex));
  vb->Unlock();
  ib->Lock(0, 0, &p, 0);
  std::memcpy(p, indices.data(), indices.size() * 2);
  ib->Unlock();
  d->SetFVF(GPU_FVF_XYZ | GPU_FVF_NORMAL | (1 << 8));
  d->SetVertexShader(shader);
  // The shader's constants, with a depth row that spreads the sphere's
  // depth over the buffer (z / w = 0.5 - 0.75 / z).
  float constants[14][4];
  std::memcpy(constants, kGeneratedLitConstants, sizeof(constants));
  const float depthRow[4] = {0, 0, 0.5f, -0.75f};
  std::memcpy(constants[2], depthRow, sizeof(depthRow));
  d->SetVertexShaderConstantF(0, &constants[0][0], 14);
  d->SetStreamSource(0, vb, 0, sizeof(MeshVertex));
  d->SetIndices(ib);
  d->SetTexture(0, f.Texture(8, 8, 0, CheckerTexel));
  d->SetSamplerState(0, GPU_SAMP_MAGFILTER, GPU_TEXF_LINEAR);
  d->SetSamplerState(0, GPU_SAMP_MINFILTER, GPU_TEXF_LINEAR);
  d->SetSamplerState(0, GPU_SAMP_MIPFILTER, GPU_TEXF_LINEAR);
  d->SetTextureStageState(0, GPU_TSS_ALPHAOP, GPU_TOP_SELECTARG2);
  d->SetRenderState(GPU_RS_ZENABLE, 1);
  d->SetRenderState(GPU_RS_FOGENABLE, 1);
  d->SetRenderState(GPU_RS_FOGCOLOR, 0xFF406080u);
  d->DrawIndexedPrimitive(type, 0, 0, std::uint32_t(verts.size()), 0,
                          std::uint32_t(indices.size() / (type == GPU_PT_LINELIST ? 2 : 3)));
  d->SetVertexShader(nullptr);
  d->SetStreamSource(0, nullptr, 0, 0);
  d->SetIndices(nullptr);
  shader->Release();
  vb->Release();
  ib->Release();
}

TEST_P(GpuRasterGolden, LitTexturedMeshThroughGeneratedShader) {
  RasterFixture f(GetParam(), 48, 48);
  f.Begin(0xFF102030u);
  DrawLitSphere(f);
  f.End();
  ExpectGolden(f.capture, "lit_mesh");
}

namespace ps = pstest;

// Makes a pixel shader (failing the test when it is refused) and sets it.
CGpuPixelShader* SetPixelProgram(CGpuDevice* d, const std::vector<std::uint32_t>& tokens) {
  CGpuPixelShader* shader = nullptr;
  EXPECT_EQ(d->CreatePixelShader(tokens.data(), tokens.size(), &shader), GPU_OK)
      << d->LastShaderErrorDetail();
  if (shader) {
    d->SetPixelShader(shader);
    shader->Release();  // the binding keeps it
  }
  return shader;
}

// A soft colour ramp used as a light map.
std::uint32_t RampTexel(std::uint32_t, std::uint32_t x, std::uint32_t y) {
  return Argb(255, 60 + 60 * x, 60 + 60 * y, 200);
}

// A material drawn through a ps_1_4 program: base texture times light map
// (doubled), the vertex colour's alpha co-issued, then the vertex colour
// and an ambient term.
TEST_P(GpuRasterGolden, MaterialThroughPs14) {
  RasterFixture f(GetParam());
  CGpuDevice* d = f.device;
  const float ambient[4] = {0.1f, 0.05f, 0, 0};
  const std::uint32_t T0 = ps::TEX, T1 = ps::TEX | 1;
  SetPixelProgram(
      d, Join({{ps::V14}, ps::Def(ps::V14, 0, ambient),
               {GPU_PSOP_TEX, ps::Dst(ps::TEMP), ps::Src(T0), GPU_PSOP_TEX, ps::Dst(ps::TEMP | 1),
                ps::Src(T1), GPU_PSOP_MUL, ps::Dst(ps::TEMP, 0x7, 0, 1), ps::Src(ps::TEMP),
                ps::Src(ps::TEMP | 1), GPU_PSOP_MOV | GPU_PSTOK_COISSUE, ps::Dst(ps::TEMP, 0x8),
                ps::Src(ps::INPUT), GPU_PSOP_MAD, ps::Dst(ps::TEMP, 0x7, GPU_PSDST_SATURATE),
                ps::Src(ps::TEMP), ps::Src(ps::INPUT), ps::Src(ps::CONST), ps::END}}));
  d->SetTexture(0, f.Texture(8, 8, 1, CheckerTexel));
  d->SetTexture(1, f.Texture(4, 4, 1, RampTexel));
  d->SetSamplerState(1, GPU_SAMP_MAGFILTER, GPU_TEXF_LINEAR);
  d->SetSamplerState(1, GPU_SAMP_MINFILTER, GPU_TEXF_LINEAR);
  f.Begin();
  f.Draw(GPU_PT_TRIANGLELIST,
         Quad(2, 2, 30, 30, 0xFFFFFFFFu, 0x80FF8040u, 0, 0, 1.5f, 1.5f));
  f.End();
  ExpectGolden(f.capture, "ps14_material");
  // On the GPU device the program runs on the GPU, not in the interpreter.
  if (f.gl) {
    EXPECT_EQ(f.gl->SoftwareDraws(), 0u);
  }
}

// A material drawn through a ps_2_0 program: base texture blended towards
// its luminance by the vertex colour, times a projected light map, scaled
// and biased.
TEST_P(GpuRasterGolden, MaterialThroughPs20) {
  RasterFixture f(GetParam());
  CGpuDevice* d = f.device;
  const float luminance[4] = {0.3f, 0.59f, 0.11f, 0};
  const float scale[4] = {1.5f, 1.5f, 1.5f, 1};
  const float bias[4] = {0.05f, 0.02f, 0.1f, 0};
  const std::uint32_t V = ps::V20;
  const std::uint32_t texld = ps::Op(V, GPU_PSOP_TEX, 3);
  SetPixelProgram(
      d, Join({{V}, ps::Dcl(ps::TEX, 0x80000000u, 0x3), ps::Dcl(ps::TEX | 1), ps::Dcl(ps::INPUT),
               ps::Dcl2D(0), ps::Dcl2D(1), ps::Def(V, 0, luminance), ps::Def(V, 1, scale),
               ps::Def(V, 2, bias),
               {texld, ps::Dst(ps::TEMP), ps::Src(ps::TEX), ps::Src(ps::SAMPLER),
                texld | GPU_PSTOK_TEXLD_PROJECT, ps::Dst(ps::TEMP | 1), ps::Src(ps::TEX | 1),
                ps::Src(ps::SAMPLER | 1),
                ps::Op(V, GPU_PSOP_DP3, 3), ps::Dst(ps::TEMP | 2), ps::Src(ps::TEMP),
                ps::Src(ps::CONST),
                ps::Op(V, GPU_PSOP_LRP, 4), ps::Dst(ps::TEMP | 3), ps::Src(ps::INPUT),
                ps::Src(ps::TEMP), ps::Src(ps::TEMP | 2),
                ps::Op(V, GPU_PSOP_MUL, 3), ps::Dst(ps::TEMP | 3), ps::Src(ps::TEMP | 3),
                ps::Src(ps::TEMP | 1),
                ps::Op(V, GPU_PSOP_MAD, 4), ps::Dst(ps::TEMP | 3, 0xF, GPU_PSDST_SATURATE),
                ps::Src(ps::TEMP | 3), ps::Src(ps::CONST | 1), ps::Src(ps::CONST | 2),
                ps::Op(V, GPU_PSOP_MOV, 2), ps::Dst(ps::COLOROUT), ps::Src(ps::TEMP | 3),
                ps::END}}));
  d->SetTexture(0, f.Texture(8, 8, 1, CheckerTexel));
  d->SetTexture(1, f.Texture(4, 4, 1, RampTexel));
  d->SetSamplerState(0, GPU_SAMP_MAGFILTER, GPU_TEXF_LINEAR);
  d->SetSamplerState(0, GPU_SAMP_MINFILTER, GPU_TEXF_LINEAR);
  f.Begin();
  f.Draw(GPU_PT_TRIANGLELIST,
         Quad(2, 2, 30, 30, 0xFFFF0000u, 0x2000FF00u, 0, 0, 2, 1));
  f.End();
  ExpectGolden(f.capture, "ps20_material");
  // On the GPU device the program runs on the GPU, not in the interpreter.
  if (f.gl) {
    EXPECT_EQ(f.gl->SoftwareDraws(), 0u);
  }
}

// 1 and 8 threads of the software device, and the OpenGL device.
INSTANTIATE_TEST_SUITE_P(Threads, GpuRasterGolden, ::testing::Values(1u, 8u, kOpenGl));

// ---------------------------------------------------------------- threads

TEST(GpuRasterThreads, LargeDrawsMatchOneThread) {
  // Many overlapping, blended, depth-tested triangles: large enough to be
  // shared among threads, and order-dependent everywhere.
  std::uint64_t hashes[3] = {};
  const std::uint32_t threadCounts[3] = {1, 3, 8};
  for (int i = 0; i < 3; ++i) {
    RasterFixture f(threadCounts[i], 256, 192);
    CGpuDevice* d = f.device;
    d->SetTexture(0, f.Texture(32, 32, 0, CheckerTexel));
    d->SetSamplerState(0, GPU_SAMP_MINFILTER, GPU_TEXF_LINEAR);
    d->SetSamplerState(0, GPU_SAMP_MAGFILTER, GPU_TEXF_LINEAR);
    d->SetSamplerState(0, GPU_SAMP_MIPFILTER, GPU_TEXF_LINEAR);
    d->SetRenderState(GPU_RS_ZENABLE, 1);
    d->SetRenderState(GPU_RS_ZFUNC, GPU_CMP_LESSEQUAL);
    d->SetRenderState(GPU_RS_ALPHABLENDENABLE, 1);
    d->SetRenderState(GPU_RS_SRCBLEND, GPU_BLEND_SRCALPHA);
    d->SetRenderState(GPU_RS_DESTBLEND, GPU_BLEND_INVSRCALPHA);
    f.Begin();
    std::vector<TVertex> v;
    std::uint32_t seed = 12345;
    auto rnd = [&] {
      seed = seed * 1103515245u + 12345u;
      return float((seed >> 8) & 0xFFFF) / 65535.0f;
    };
    for (int t = 0; t < 3000; ++t) {
      const float cx = rnd() * 300 - 20, cy = rnd() * 230 - 20, r = 4 + rnd() * 40;
      for (int k = 0; k < 3; ++k) {
        const float a = rnd() * 6.3f;
        TVertex vert =
            V(cx + r * std::cos(a), cy + r * std::sin(a),
              std::uint32_t(rnd() * 0xFFFFFF) | 0x80000000u, rnd() * 3, rnd() * 3, rnd());
        vert.rhw = 0.25f + rnd();
        v.push_back(vert);
      }
    }
    f.Draw(GPU_PT_TRIANGLELIST, v);
    f.End();
    hashes[i] = f.capture.Hash();
  }
  EXPECT_EQ(hashes[0], hashes[1]);
  EXPECT_EQ(hashes[0], hashes[2]);
}

// On several threads a screenful of waiting pixels, and the draws waiting
// when the target changes, are handed to the workers while the caller
// records the next draws. A scene of many screen-sized, blended, depth-tested
// draws, clears, lines and wireframe among them (lines crossing tiles), and
// a texture drawn into and read back upside down by the next draws, gives
// the one-thread picture bit for bit.
TEST(GpuRasterThreads, HandedDrawsMatchOneThread) {
  constexpr std::uint32_t kW = 300, kH = 48;
  std::uint64_t hashes[3] = {};
  const std::uint32_t threadCounts[3] = {1, 3, 8};
  for (int i = 0; i < 3; ++i) {
    RasterFixture f(threadCounts[i], kW, kH);
    CGpuDevice* d = f.device;
    CGpuTexture* texture = nullptr;
    ASSERT_EQ(d->CreateTexture(kW, kH, 1, GPU_USAGE_RENDERTARGET, GPU_FMT_A8R8G8B8,
                               GPU_POOL_DEFAULT, &texture),
              GPU_OK);
    CGpuSurface* surface = nullptr;
    CGpuSurface* back = nullptr;
    texture->GetSurfaceLevel(0, &surface);
    d->GetBackBuffer(0, 0, 0, &back);
    d->SetRenderState(GPU_RS_ZENABLE, 1);
    d->SetRenderState(GPU_RS_ZFUNC, GPU_CMP_LESSEQUAL);
    d->SetRenderState(GPU_RS_ALPHABLENDENABLE, 1);
    d->SetRenderState(GPU_RS_SRCBLEND, GPU_BLEND_SRCALPHA);
    d->SetRenderState(GPU_RS_DESTBLEND, GPU_BLEND_INVSRCALPHA);
    d->SetTextureStageState(0, GPU_TSS_COLOROP, GPU_TOP_MODULATE);
    f.Begin();
    for (std::uint32_t n = 0; n < 60; ++n) {
      const std::uint32_t colour = 0x60000000u | ((n * 0x3A5F17u) & 0xFFFFFFu);
      const float z = 0.9f - float(n % 13) * 0.05f;
      if (n % 12 == 5) {
        // Into the texture, which the next draws read.
        d->SetTexture(0, nullptr);
        d->SetRenderTarget(0, surface);
        f.Draw(GPU_PT_TRIANGLELIST, Quad(0, 0, kW, kH, colour | 0xFF000000u, ~colour));
        d->SetRenderTarget(0, back);
        d->SetTexture(0, texture);
      } else if (n % 17 == 9) {
        const GpuRect rect = {std::int32_t(n % 40), 8, std::int32_t(n % 40) + 30, 40};
        d->Clear(1, &rect, GPU_CLEAR_TARGET | GPU_CLEAR_ZBUFFER, colour, 1.0f, 0);
      } else if (n % 10 == 3) {
        const float x = float(n * 7 % 200);
        f.Draw(GPU_PT_LINELIST, {V(x, -5, ~colour, 0, 0, 0.1f), V(x + 150, kH + 5, colour, 1, 1, 0.2f),
                                 V(kW + 3, float(n % kH), colour, 0, 1, 0.1f),
                                 V(-3, float(kH - n % kH), ~colour, 1, 0, 0.3f)});
      } else if (n % 10 == 7) {
        d->SetRenderState(GPU_RS_FILLMODE, GPU_FILL_WIREFRAME);
        f.Draw(GPU_PT_TRIANGLELIST, {V(10, 2, colour, 0, 0, 0.2f), V(290, 20, ~colour, 1, 0, 0.2f),
                                     V(40, 46, colour, 0, 1, 0.2f)});
        d->SetRenderState(GPU_RS_FILLMODE, GPU_FILL_SOLID);
      }
      // Slanted, so that every draw's edges cross tiles differently.
      const float shift = float(n % 7) * 3;
      f.Draw(GPU_PT_TRIANGLELIST,
             {V(-shift, 0, colour, 0, 1, z), V(kW + shift, 0, colour, 1, 1, z),
              V(0, kH + shift, ~colour, 0, 0, z), V(kW + shift, 0, colour, 1, 1, z),
              V(kW, kH, ~colour, 1, 0, z), V(0, kH + shift, ~colour, 0, 0, z)});
    }
    d->SetTexture(0, nullptr);
    f.End();
    hashes[i] = f.capture.Hash();
    back->Release();
    surface->Release();
    texture->Release();
  }
  EXPECT_EQ(hashes[0], hashes[1]);
  EXPECT_EQ(hashes[0], hashes[2]);
}

// Filled draws (and, on several threads, clears) wait for their pixels
// until the scene ends; whatever comes between two draws of a scene (a
// lock, another target, a texture rewritten or released, a line, a clear)
// sees the earlier draw done and leaves the later one drawn after it, on
// one thread and on several.
TEST(GpuRasterThreads, WaitingDrawsMeetWhatComesBetween) {
  constexpr std::uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu;
  auto solid = [](std::uint32_t colour) {
    return [colour](std::uint32_t, std::uint32_t, std::uint32_t) { return colour; };
  };
  struct Case {
    const char* what;
    // Draws, with what comes between, inside one scene of `f`.
    std::function<void(RasterFixture& f)> scene;
    struct {
      std::uint32_t x, y, colour;
    } expect[2];
  };
  const Case cases[] = {
      {"a lock of the target reads the draw before it",
       [&](RasterFixture& f) {
         CGpuSurface* rt = nullptr;
         ASSERT_EQ(f.device->CreateRenderTarget(32, 32, GPU_FMT_A8R8G8B8, 0, 0, 1, &rt), GPU_OK);
         CGpuSurface* back = nullptr;
         f.device->GetBackBuffer(0, 0, 0, &back);
         f.device->SetRenderTarget(0, rt);
         f.Draw(GPU_PT_TRIANGLELIST, Quad(0, 0, 32, 32, kRed, kRed));
         GpuLockedRect locked;
         ASSERT_EQ(rt->LockRect(&locked, nullptr, GPU_LOCK_READONLY), GPU_OK);
         std::uint32_t read;
         std::memcpy(&read, static_cast<const std::uint8_t*>(locked.bits) + 4 * locked.pitch + 16, 4);
         rt->UnlockRect();
         EXPECT_EQ(read, kRed);
         f.device->SetRenderTarget(0, back);
         back->Release();
         rt->Release();
         f.Draw(GPU_PT_TRIANGLELIST, Quad(0, 0, 16, 32, read, read));
       },
       {{4, 4, kRed}, {20, 4, 0xFF000000u}}},
      {"a texture drawn into is read by the next target's draw",
       [&](RasterFixture& f) {
         CGpuTexture* texture = nullptr;
         ASSERT_EQ(f.device->CreateTexture(32, 32, 1, GPU_USAGE_RENDERTARGET, GPU_FMT_A8R8G8B8,
                                           GPU_POOL_DEFAULT, &texture),
                   GPU_OK);
         CGpuSurface* surface = nullptr;
         CGpuSurface* back = nullptr;
         texture->GetSurfaceLevel(0, &surface);
         f.device->GetBackBuffer(0, 0, 0, &back);
         f.device->SetRenderTarget(0, surface);
         f.Draw(GPU_PT_TRIANGLELIST, Quad(0, 0, 32, 32, kGreen, kGreen));
         f.device->SetRenderTarget(0, back);
         f.device->SetTexture(0, texture);
         // Upside down: each row reads texels drawn into another band of rows.
         f.Draw(GPU_PT_TRIANGLELIST, Quad(0, 0, 16, 32, ~0u, ~0u, 0, 1, 1, 0));
         f.device->SetTexture(0, nullptr);
         back->Release();
         surface->Release();
         texture->Release();
       },
       {{4, 4, kGreen}, {20, 4, 0xFF000000u}}},
      {"a texture rewritten between two draws",
       [&](RasterFixture& f) {
         CGpuTexture* texture = f.Texture(8, 8, 1, solid(kRed));
         f.device->SetTexture(0, texture);
         f.Draw(GPU_PT_TRIANGLELIST, Quad(0, 0, 16, 32));
         GpuLockedRect locked;
         ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), GPU_OK);
         for (std::uint32_t y = 0; y < 8; ++y)
           for (std::uint32_t x = 0; x < 8; ++x)
             std::memcpy(static_cast<std::uint8_t*>(locked.bits) + y * locked.pitch + x * 4, &kBlue, 4);
         texture->UnlockRect(0);
         f.Draw(GPU_PT_TRIANGLELIST, Quad(16, 0, 32, 32));
       },
       {{4, 4, kRed}, {20, 4, kBlue}}},
      {"a texture released between two draws",
       [&](RasterFixture& f) {
         CGpuTexture* red = nullptr;
         f.device->CreateTexture(64, 64, 1, 0, GPU_FMT_A8R8G8B8, GPU_POOL_MANAGED, &red);
         for (std::uint32_t y = 0; y < 64; ++y)
           for (std::uint32_t x = 0; x < 64; ++x)
             std::memcpy(red->Level(0, 0).Row(y) + x * 4, &kRed, 4);
         f.device->SetTexture(0, red);
         f.Draw(GPU_PT_TRIANGLELIST, Quad(0, 0, 16, 32));
         f.device->SetTexture(0, nullptr);
         red->Release();
         // Likely to take the released texture's memory.
         f.device->SetTexture(0, f.Texture(64, 64, 1, solid(kGreen)));
         f.Draw(GPU_PT_TRIANGLELIST, Quad(16, 0, 32, 32));
       },
       {{4, 4, kRed}, {20, 4, kGreen}}},
      {"a line between two draws",
       [&](RasterFixture& f) {
         f.Draw(GPU_PT_TRIANGLELIST, Quad(0, 0, 32, 32, kRed, kRed));
         f.Draw(GPU_PT_LINELIST, {V(0, 4, kGreen), V(32, 4, kGreen)});
         f.Draw(GPU_PT_TRIANGLELIST, Quad(0, 8, 32, 32, kBlue, kBlue));
       },
       {{4, 4, kGreen}, {4, 20, kBlue}}},
      {"a clear between two draws",
       [&](RasterFixture& f) {
         f.Draw(GPU_PT_TRIANGLELIST, Quad(0, 0, 32, 32, kRed, kRed));
         const GpuRect rect = {0, 0, 8, 8};
         f.device->Clear(1, &rect, GPU_CLEAR_TARGET, kBlue, 1.0f, 0);
         f.Draw(GPU_PT_TRIANGLELIST, Quad(16, 16, 32, 32, kGreen, kGreen));
       },
       {{4, 4, kBlue}, {20, 20, kGreen}}},
      {"a depth clear between two depth-tested draws",
       [&](RasterFixture& f) {
         f.device->SetRenderState(GPU_RS_ZENABLE, 1);
         f.device->SetRenderState(GPU_RS_ZFUNC, GPU_CMP_LESSEQUAL);
         f.Draw(GPU_PT_TRIANGLELIST, Quad(0, 0, 32, 32, kRed, kRed, 0, 0, 1, 1, 0.2f));
         const GpuRect rect = {0, 0, 16, 32};
         f.device->Clear(1, &rect, GPU_CLEAR_ZBUFFER, 0, 1.0f, 0);
         f.Draw(GPU_PT_TRIANGLELIST, Quad(0, 0, 32, 32, kGreen, kGreen, 0, 0, 1, 1, 0.5f));
       },
       {{4, 4, kGreen}, {20, 4, kRed}}},
  };
  for (const Case& c : cases) {
    for (std::uint32_t threads : {1u, 3u}) {
      SCOPED_TRACE(std::string(c.what) + ", threads " + std::to_string(threads));
      RasterFixture f(threads);
      f.device->SetTextureStageState(0, GPU_TSS_ALPHAOP, GPU_TOP_SELECTARG1);
      f.device->SetTextureStageState(0, GPU_TSS_ALPHAARG1, GPU_TA_DIFFUSE);
      f.Begin();
      c.scene(f);
      f.End();
      for (const auto& e : c.expect)
        EXPECT_EQ(f.Pixel(e.x, e.y), e.colour) << e.x << ", " << e.y;
    }
  }
}

// Draws through a vertex program large enough for the parallel vertex
// stage give the same picture whatever the threads: vertices processed in
// the draw's own job with its set-up and tiles (the rasteriser's threads
// doing both), before the draw (lines, wireframe) or by a pool of their own.
// A draw's record is reused by later draws, which clear and copy only the
// stages they have: a one-stage draw after a two-stage one, in the same
// scene and in the next, draws what it draws alone.
TEST(GpuRasterThreads, FewerStagesAfterMoreDrawAsAlone) {
  for (std::uint32_t threads : {1u, 8u}) {
    auto oneStage = [](RasterFixture& f, CGpuTexture* texture) {
      CGpuDevice* d = f.device;
      d->SetTexture(0, texture);
      d->SetTextureStageState(0, GPU_TSS_COLOROP, GPU_TOP_MODULATE);
      d->SetTextureStageState(0, GPU_TSS_COLORARG1, GPU_TA_TEXTURE);
      // The current colour: what any stage run before this one would change.
      d->SetTextureStageState(0, GPU_TSS_COLORARG2, GPU_TA_CURRENT);
      d->SetTextureStageState(1, GPU_TSS_COLOROP, GPU_TOP_DISABLE);
      f.Draw(GPU_PT_TRIANGLELIST, Quad(0, 0, 64, 64, 0xFFC08040u, 0xFF4080C0u, 0, 0, 3, 2));
    };
    auto twoStages = [](RasterFixture& f, CGpuTexture* first, CGpuTexture* second) {
      CGpuDevice* d = f.device;
      d->SetTexture(0, first);
      d->SetTexture(1, second);
      d->SetTextureStageState(0, GPU_TSS_COLOROP, GPU_TOP_MODULATE);
      d->SetTextureStageState(0, GPU_TSS_COLORARG1, GPU_TA_TEXTURE);
      d->SetTextureStageState(0, GPU_TSS_COLORARG2, GPU_TA_DIFFUSE);
      d->SetTextureStageState(1, GPU_TSS_COLOROP, GPU_TOP_ADD);
      d->SetTextureStageState(1, GPU_TSS_COLORARG1, GPU_TA_TEXTURE);
      d->SetTextureStageState(1, GPU_TSS_COLORARG2, GPU_TA_CURRENT);
      d->SetTextureStageState(1, GPU_TSS_TEXCOORDINDEX, 1);
      f.Draw(GPU_PT_TRIANGLELIST, Quad(0, 0, 64, 64, 0xFF808080u, 0xFFFFFFFFu, 0, 0, 1, 1));
    };
    RasterFixture alone(threads, 64, 64);
    alone.Begin();
    oneStage(alone, alone.Texture(16, 16, 1, CheckerTexel));
    alone.End();
    RasterFixture after(threads, 64, 64);
    CGpuTexture* checker = after.Texture(16, 16, 1, CheckerTexel);
    CGpuTexture* levels = after.Texture(16, 16, 0, LevelTexel);
    after.Begin();
    twoStages(after, checker, levels);
    oneStage(after, checker);  // drawn over the whole target, in the same scene
    after.End();
    EXPECT_EQ(after.capture.Hash(), alone.capture.Hash()) << threads << " threads, same scene";
    after.Begin();
    twoStages(after, checker, levels);
    after.End();
    after.Begin();
    oneStage(after, checker);  // the first draw of its scene, in the record of the last
    after.End();
    EXPECT_EQ(after.capture.Hash(), alone.capture.Hash()) << threads << " threads, next scene";
  }
}

TEST(GpuRasterThreads, VertexProgramDrawsMatchOneThread) {
  struct Case {
    const char* what;
    std::uint32_t type, fill;
  } cases[] = {
      {"filled triangles", GPU_PT_TRIANGLELIST, GPU_FILL_SOLID},
      // The same indices read as a strip and as a fan: other vertices per
      // chunk of triangles (a fan's all include the first).
      {"strip", GPU_PT_TRIANGLESTRIP, GPU_FILL_SOLID},
      {"fan", GPU_PT_TRIANGLEFAN, GPU_FILL_SOLID},
      {"wireframe", GPU_PT_TRIANGLELIST, GPU_FILL_WIREFRAME},
      {"lines", GPU_PT_LINELIST, GPU_FILL_SOLID},
  };
  // Raster threads (the caller's included) and vertex workers.
  const std::uint32_t threads[][2] = {{1, 0}, {8, 7}, {3, 2}, {4, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::uint64_t hashes[4] = {};
    for (int i = 0; i < 4; ++i) {
      RasterFixture f(threads[i][0], 160, 120);
      f.device->SetVertexThreads(threads[i][1]);
      f.device->SetRenderState(GPU_RS_FILLMODE, c.fill);
      f.Begin();
      // 2,501 vertices and 4,800 triangles: several vertex tasks and
      // set-up chunks.
      DrawLitSphere(f, 40, 60, c.type);
      f.End();
      hashes[i] = f.capture.Hash();
    }
    for (int i = 1; i < 4; ++i)
      EXPECT_EQ(hashes[i], hashes[0])
          << threads[i][0] << " threads, " << threads[i][1] << " vertex workers";
  }
}

// ---------------------------------------------------------------- wide pixels

// Random triangles with perspective, colours, specular and far-reaching
// texture coordinates, drawn twice (the second pass meets the first's depth).
std::vector<TVertex> RandomTriangles(std::uint32_t seed, int count, float width, float height) {
  auto rnd = [&] {
    seed = seed * 1103515245u + 12345u;
    return float((seed >> 8) & 0xFFFF) / 65535.0f;
  };
  std::vector<TVertex> v;
  for (int t = 0; t < count; ++t) {
    const float cx = rnd() * (width + 20) - 10, cy = rnd() * (height + 20) - 10;
    const float r = 2 + rnd() * (t % 7 == 0 ? 60 : 14);
    // Mostly small repeats; some triangles reach coordinates far outside.
    const float spread = t % 11 == 0 ? 600.0f : 4.0f;
    for (int k = 0; k < 3; ++k) {
      const float a = rnd() * 6.3f;
      TVertex vert = V(cx + r * std::cos(a), cy + r * std::sin(a),
                       std::uint32_t(rnd() * 0xFFFFFF) | std::uint32_t(rnd() * 255) << 24,
                       (rnd() - 0.5f) * spread, (rnd() - 0.5f) * spread, rnd());
      vert.specular = std::uint32_t(rnd() * 0xFFFFFF) | 0xFF000000u;
      vert.rhw = 0.1f + rnd() * 2;
      v.push_back(vert);
    }
  }
  return v;
}

std::uint32_t GradientTexel(std::uint32_t level, std::uint32_t x, std::uint32_t y) {
  return Argb((x * 11 + y * 3) & 0xFF, (x * 7 + level * 40) & 0xFF, (y * 5) & 0xFF,
              ((x ^ y) * 3) & 0xFF);
}

// The pixels shaded several at a time are the same, bit for bit, as the
// pixels shaded one at a time, under every state the wide path takes or
// hands back: of triangles, of lines, and of wireframe edges.
TEST(GpuRasterWide, SameAsOnePixelAtATime) {
  struct Case {
    const char* name;
    std::uint32_t format = GPU_FMT_A8R8G8B8;
    std::uint32_t side = 64, otherSide = 64;
    std::uint32_t depth = GPU_FMT_D24S8;
    std::function<void(CGpuDevice*)> states;
    std::uint32_t target = GPU_FMT_UNKNOWN;  // the back buffer's format: the desktop's
    // Wider than a tile's 256 columns: vectors meet the tiles' edges, and a
    // row's last pixels share a vector with the next row's first only inside
    // one tile.
    std::uint32_t screenWidth = 96;
  };
  auto filters = [](std::uint32_t mag, std::uint32_t min, std::uint32_t mip) {
    return [=](CGpuDevice* d) {
      d->SetSamplerState(0, GPU_SAMP_MAGFILTER, mag);
      d->SetSamplerState(0, GPU_SAMP_MINFILTER, min);
      d->SetSamplerState(0, GPU_SAMP_MIPFILTER, mip);
    };
  };
  auto modulate = [](CGpuDevice* d) {
    d->SetTextureStageState(0, GPU_TSS_COLOROP, GPU_TOP_MODULATE);
    d->SetTextureStageState(0, GPU_TSS_COLORARG1, GPU_TA_TEXTURE);
    d->SetTextureStageState(0, GPU_TSS_COLORARG2, GPU_TA_DIFFUSE);
    d->SetTextureStageState(0, GPU_TSS_ALPHAOP, GPU_TOP_MODULATE);
    d->SetTextureStageState(0, GPU_TSS_ALPHAARG1, GPU_TA_TEXTURE);
    d->SetTextureStageState(0, GPU_TSS_ALPHAARG2, GPU_TA_DIFFUSE);
  };
  auto both = [](auto a, auto b) {
    return [=](CGpuDevice* d) {
      a(d);
      b(d);
    };
  };
  const auto linear = filters(GPU_TEXF_LINEAR, GPU_TEXF_LINEAR, GPU_TEXF_LINEAR);
  // Pixel programs run on the lanes as the interpreter runs them on one
  // fragment: every instruction kind, kills, depth output, projected and
  // biased reads, bump matrices, and samplers with a cube, without a texture
  // or with texels only the scalar sampler reads.
  auto program = [](std::vector<std::uint32_t> tokens) {
    return [tokens](CGpuDevice* d) {
      for (std::uint32_t s = 0; s < 4; ++s) {
        d->SetTextureStageState(s, GPU_TSS_BUMPENVMAT00, ps::Bits(0.5f));
        d->SetTextureStageState(s, GPU_TSS_BUMPENVMAT01, ps::Bits(-0.25f));
        d->SetTextureStageState(s, GPU_TSS_BUMPENVMAT10, ps::Bits(0.125f));
        d->SetTextureStageState(s, GPU_TSS_BUMPENVMAT11, ps::Bits(0.75f));
        d->SetTextureStageState(s, GPU_TSS_BUMPENVLSCALE, ps::Bits(1.5f));
        d->SetTextureStageState(s, GPU_TSS_BUMPENVLOFFSET, ps::Bits(0.125f));
      }
      SetPixelProgram(d, tokens);
    };
  };
  auto cubeOn = [](std::uint32_t sampler) {
    return [=](CGpuDevice* d) {
      CGpuCubeTexture* cube = nullptr;
      ASSERT_EQ(d->CreateCubeTexture(8, 1, 0, GPU_FMT_A8R8G8B8, GPU_POOL_MANAGED, &cube), GPU_OK);
      for (std::uint32_t face = 0; face < 6; ++face)
        for (std::uint32_t y = 0; y < 8; ++y)
          for (std::uint32_t x = 0; x < 8; ++x) {
            const std::uint32_t argb = GradientTexel(face, x * 5, y * 3);
            std::memcpy(cube->Level(face, 0).Row(y) + x * 4, &argb, 4);
          }
      d->SetTexture(sampler, cube);
      d->SetSamplerState(sampler, GPU_SAMP_MAGFILTER, GPU_TEXF_LINEAR);
      cube->Release();  // the binding keeps it
    };
  };
  const std::uint32_t T0 = ps::TEX, T1 = ps::TEX | 1, T2 = ps::TEX | 2, T3 = ps::TEX | 3;
  const std::uint32_t V20 = ps::V20, V14 = ps::V14, V11 = ps::V11;
  const float c0[4] = {0.5f, 0.25f, -0.75f, 0.625f};
  const float c1[4] = {1.5f, -2.0f, 0.3f, 0.59f};
  auto op20 = [](std::uint32_t opcode, std::uint32_t length) {
    return ps::Op(ps::V20, opcode, length);
  };
  // ps_2_0: texld, texldp and texldb, then every arithmetic instruction.
  const std::vector<std::uint32_t> ps20Arithmetic = ps::Join(
      {{V20}, ps::Def(V20, 0, c0), ps::Def(V20, 1, c1), ps::Dcl(T0), ps::Dcl(T1),
       ps::Dcl(ps::INPUT), ps::Dcl(ps::INPUT | 1), ps::Dcl2D(0), ps::Dcl2D(1),
       {op20(GPU_PSOP_TEX, 3), ps::Dst(ps::TEMP), ps::Src(T0), ps::Src(ps::SAMPLER),
        op20(GPU_PSOP_TEX, 3) | GPU_PSTOK_TEXLD_PROJECT, ps::Dst(ps::TEMP | 1), ps::Src(T1),
        ps::Src(ps::SAMPLER | 1),
        op20(GPU_PSOP_TEX, 3) | GPU_PSTOK_TEXLD_BIAS, ps::Dst(ps::TEMP | 2), ps::Src(T0),
        ps::Src(ps::SAMPLER | 1),
        op20(GPU_PSOP_MAD, 4), ps::Dst(ps::TEMP | 3), ps::Src(ps::TEMP), ps::Src(ps::INPUT),
        ps::Src(ps::TEMP | 1, ps::XYZW, GPU_PSMOD_NEG),
        op20(GPU_PSOP_LRP, 4), ps::Dst(ps::TEMP | 4), ps::Src(ps::TEMP | 2, 0xFF),
        ps::Src(ps::TEMP | 3),
        ps::Src(ps::INPUT | 1),
        op20(GPU_PSOP_DP3, 3), ps::Dst(ps::TEMP | 5, 0x1), ps::Src(ps::TEMP | 4),
        ps::Src(ps::CONST | 1),
        op20(GPU_PSOP_DP4, 3), ps::Dst(ps::TEMP | 5, 0x2), ps::Src(ps::TEMP | 4),
        ps::Src(ps::CONST),
        op20(GPU_PSOP_DP2ADD, 4), ps::Dst(ps::TEMP | 5, 0x4), ps::Src(ps::TEMP), ps::Src(T0),
        ps::Src(ps::CONST, 0x00),
        op20(GPU_PSOP_CMP, 4), ps::Dst(ps::TEMP | 5, 0x8), ps::Src(ps::TEMP | 3), ps::Src(ps::TEMP),
        ps::Src(ps::TEMP | 1),
        op20(GPU_PSOP_MIN, 3), ps::Dst(ps::TEMP | 6), ps::Src(ps::TEMP | 5), ps::Src(ps::TEMP | 4),
        op20(GPU_PSOP_MAX, 3), ps::Dst(ps::TEMP | 6, 0x3), ps::Src(ps::TEMP | 6),
        ps::Src(ps::TEMP | 3, 0x1B),
        op20(GPU_PSOP_RCP, 2), ps::Dst(ps::TEMP | 7, 0x1), ps::Src(ps::TEMP | 6, 0x00),
        op20(GPU_PSOP_RSQ, 2), ps::Dst(ps::TEMP | 7, 0x2), ps::Src(ps::TEMP | 6, 0x55),
        op20(GPU_PSOP_EXP, 2), ps::Dst(ps::TEMP | 7, 0x4), ps::Src(ps::TEMP | 5, 0xAA),
        op20(GPU_PSOP_LOG, 2), ps::Dst(ps::TEMP | 7, 0x8), ps::Src(ps::TEMP | 3, 0xFF),
        op20(GPU_PSOP_POW, 3), ps::Dst(ps::TEMP | 8, 0x1), ps::Src(ps::TEMP | 7, 0x00),
        ps::Src(ps::CONST | 1, 0x00),
        op20(GPU_PSOP_FRC, 2), ps::Dst(ps::TEMP | 8, 0x2), ps::Src(T1, 0x55),
        op20(GPU_PSOP_SINCOS, 4), ps::Dst(ps::TEMP | 9, 0x3), ps::Src(T0, 0x00), ps::Src(ps::CONST),
        ps::Src(ps::CONST | 1),
        op20(GPU_PSOP_ABS, 2), ps::Dst(ps::TEMP | 8, 0xC), ps::Src(ps::TEMP | 9, 0x04),
        op20(GPU_PSOP_NRM, 2), ps::Dst(ps::TEMP | 10), ps::Src(ps::TEMP | 8),
        op20(GPU_PSOP_CRS, 3), ps::Dst(ps::TEMP | 11, 0x7), ps::Src(ps::TEMP | 10),
        ps::Src(ps::TEMP | 7),
        op20(GPU_PSOP_M3X3, 3), ps::Dst(ps::TEMP | 9, 0x7), ps::Src(ps::TEMP | 11),
        ps::Src(ps::TEMP | 5),
        op20(GPU_PSOP_ADD, 3), ps::Dst(ps::TEMP | 9, 0x7, GPU_PSDST_SATURATE),
        ps::Src(ps::TEMP | 9),
        ps::Src(ps::TEMP | 4),
        op20(GPU_PSOP_MOV, 2), ps::Dst(ps::TEMP | 9, 0x8), ps::Src(ps::TEMP | 2, 0xFF),
        op20(GPU_PSOP_MOV, 2), ps::Dst(ps::COLOROUT), ps::Src(ps::TEMP | 9), ps::END}});
  // ps_2_0: a read through a cube sampler with computed coordinates,
  // texkill on all four components and the program's own depth.
  const std::vector<std::uint32_t> ps20KillAndDepth = ps::Join(
      {{V20}, ps::Def(V20, 0, c0), ps::Dcl(T0), ps::Dcl(T1), ps::Dcl(ps::INPUT), ps::Dcl2D(0),
       ps::Dcl(ps::SAMPLER | 2, 0x80000000u | GPU_PS_SAMPLER_CUBE << 27),
       {op20(GPU_PSOP_TEX, 3), ps::Dst(ps::TEMP), ps::Src(T0), ps::Src(ps::SAMPLER),
        op20(GPU_PSOP_NRM, 2), ps::Dst(ps::TEMP | 1), ps::Src(T1),
        op20(GPU_PSOP_TEX, 3) | GPU_PSTOK_TEXLD_PROJECT, ps::Dst(ps::TEMP | 2),
        ps::Src(ps::TEMP | 1),
        ps::Src(ps::SAMPLER | 2),
        op20(GPU_PSOP_TEXKILL, 1), ps::Dst(ps::TEMP | 1),
        op20(GPU_PSOP_MOV, 2), ps::Dst(ps::DEPTHOUT, 0x1), ps::Src(ps::TEMP, 0x55),
        op20(GPU_PSOP_LRP, 4), ps::Dst(ps::COLOROUT), ps::Src(ps::INPUT), ps::Src(ps::TEMP),
        ps::Src(ps::TEMP | 2), ps::END}});
  // ps_2_0 as the sky is drawn: each sampler reads the other's coordinate
  // set, which nothing but these reads names.
  const std::vector<std::uint32_t> ps20CrossedReads = ps::Join(
      {{V20}, ps::Def(V20, 0, c0), ps::Dcl(T0), ps::Dcl(T1), ps::Dcl2D(0), ps::Dcl2D(1),
       {op20(GPU_PSOP_TEX, 3), ps::Dst(ps::TEMP), ps::Src(T1), ps::Src(ps::SAMPLER),
        op20(GPU_PSOP_TEX, 3), ps::Dst(ps::TEMP | 1), ps::Src(T0), ps::Src(ps::SAMPLER | 1),
        op20(GPU_PSOP_MUL, 3), ps::Dst(ps::TEMP, 0x7), ps::Src(ps::TEMP), ps::Src(ps::TEMP, 0xFF),
        op20(GPU_PSOP_LRP, 4), ps::Dst(ps::TEMP | 2, 0x7), ps::Src(ps::TEMP | 1, 0xFF),
        ps::Src(ps::TEMP | 1), ps::Src(ps::TEMP),
        op20(GPU_PSOP_MOV, 2), ps::Dst(ps::TEMP | 2, 0x8), ps::Src(ps::CONST, 0x00),
        op20(GPU_PSOP_MOV, 2), ps::Dst(ps::COLOROUT), ps::Src(ps::TEMP | 2), ps::END}});
  // ps_1_4: texcrd, texld with _dz, bem, a second phase with a dependent
  // read, cnd and cmp per component, a shift and saturation.
  const std::vector<std::uint32_t> ps14 = ps::Join(
      {{V14}, ps::Def(V14, 0, c0),
       {GPU_PSOP_TEXCOORD, ps::Dst(ps::TEMP | 1, 0x7), ps::Src(T0, 0xA4), GPU_PSOP_TEX,
        ps::Dst(ps::TEMP | 2), ps::Src(T1, 0xA4, GPU_PSMOD_DZ), GPU_PSOP_BEM,
        ps::Dst(ps::TEMP | 3, 0x3), ps::Src(ps::TEMP | 1), ps::Src(ps::TEMP | 2), GPU_PSTOK_PHASE,
        GPU_PSOP_TEX, ps::Dst(ps::TEMP | 3), ps::Src(ps::TEMP | 3), GPU_PSOP_CND,
        ps::Dst(ps::TEMP | 4),
        ps::Src(ps::TEMP | 3), ps::Src(ps::INPUT), ps::Src(ps::CONST, ps::XYZW, GPU_PSMOD_BX2),
        GPU_PSOP_CMP, ps::Dst(ps::TEMP | 4, 0x7, 0, 1), ps::Src(ps::TEMP | 4, ps::XYZW,
        GPU_PSMOD_BIAS),
        ps::Src(ps::TEMP | 4), ps::Src(ps::TEMP | 2, ps::XYZW, GPU_PSMOD_COMP),
        GPU_PSOP_MAD, ps::Dst(ps::TEMP, 0xF, GPU_PSDST_SATURATE, 1), ps::Src(ps::TEMP | 4),
        ps::Src(ps::INPUT | 1), ps::Src(ps::CONST, ps::XYZW, GPU_PSMOD_X2NEG), ps::END}});
  // ps_1_4: texdepth and texkill of a temporary.
  const std::vector<std::uint32_t> ps14Depth = ps::Join(
      {{V14},
       {GPU_PSOP_TEXCOORD, ps::Dst(ps::TEMP | 5, 0x7), ps::Src(T1, 0xA4), GPU_PSOP_TEXCOORD,
        ps::Dst(ps::TEMP | 1, 0x7), ps::Src(T0, 0xA4), GPU_PSTOK_PHASE, GPU_PSOP_TEXDEPTH,
        ps::Dst(ps::TEMP | 5), GPU_PSOP_TEXKILL, ps::Dst(ps::TEMP | 1), GPU_PSOP_TEX,
        ps::Dst(ps::TEMP | 2), ps::Src(ps::TEMP | 1), GPU_PSOP_MUL, ps::Dst(ps::TEMP),
        ps::Src(ps::TEMP | 2), ps::Src(ps::INPUT), ps::END}});
  // ps_1_1: tex, texbem, texm3x2tex, a co-issued alpha and the ranges of
  // ps_1_x registers.
  const std::vector<std::uint32_t> ps11Bump = ps::Join(
      {{V11}, ps::Def(V11, 0, c0),
       {GPU_PSOP_TEX, ps::Dst(T0), GPU_PSOP_TEXBEML, ps::Dst(T1), ps::Src(T0), GPU_PSOP_TEXM3X2PAD,
        ps::Dst(T2), ps::Src(T1), GPU_PSOP_TEXM3X2TEX, ps::Dst(T3), ps::Src(T1), GPU_PSOP_MUL,
        ps::Dst(ps::TEMP, 0x7, 0, 2), ps::Src(T3), ps::Src(ps::INPUT, ps::XYZW, GPU_PSMOD_BX2),
        GPU_PSOP_MOV | GPU_PSTOK_COISSUE, ps::Dst(ps::TEMP, 0x8), ps::Src(ps::CONST, 0xFF),
        ps::END}});
  // ps_1_1 as the ground and the models are drawn: layers lerped by a
  // replicated alpha, a saturated _bx2, shifts, a negated replicated source,
  // constants held to -1..1, a dot product and an alpha written alone.
  const std::vector<std::uint32_t> ps11Layers = ps::Join(
      {{V11}, ps::Def(V11, 0, c0), ps::Def(V11, 1, c1),
       {GPU_PSOP_TEX, ps::Dst(T0), GPU_PSOP_TEX, ps::Dst(T1), GPU_PSOP_LRP, ps::Dst(ps::TEMP),
        ps::Src(T1, 0xFF), ps::Src(T1), ps::Src(T0), GPU_PSOP_MOV,
        ps::Dst(ps::TEMP | 1, 0x8, GPU_PSDST_SATURATE), ps::Src(T0, ps::XYZW, GPU_PSMOD_BX2),
        GPU_PSOP_MUL, ps::Dst(ps::TEMP, 0x7, 0, 1), ps::Src(ps::TEMP), ps::Src(ps::INPUT),
        GPU_PSOP_MAD, ps::Dst(ps::TEMP, 0x7), ps::Src(T1), ps::Src(ps::TEMP | 1, 0xFF, GPU_PSMOD_NEG),
        ps::Src(ps::TEMP), GPU_PSOP_DP3, ps::Dst(ps::TEMP | 1, 0x7),
        ps::Src(T0, ps::XYZW, GPU_PSMOD_BX2), ps::Src(ps::CONST | 1), GPU_PSOP_MUL,
        ps::Dst(ps::TEMP, 0x8, 0, -1), ps::Src(ps::TEMP | 1), ps::Src(ps::CONST, 0xFF), ps::END}});
  // ps_1_1: texcoord and the texm3x3 reflection of the eye vector in the
  // rows' q.
  const std::vector<std::uint32_t> ps11Reflect = ps::Join(
      {{V11},
       {GPU_PSOP_TEXCOORD, ps::Dst(T0), GPU_PSOP_TEXM3X3PAD,
        ps::Dst(T1), ps::Src(T0), GPU_PSOP_TEXM3X3PAD, ps::Dst(T2), ps::Src(T0),
        GPU_PSOP_TEXM3X3VSPEC, ps::Dst(T3), ps::Src(T0), GPU_PSOP_ADD, ps::Dst(ps::TEMP),
        ps::Src(T3), ps::Src(ps::INPUT | 1, ps::XYZW, GPU_PSMOD_BIASNEG), ps::END}});
  // ps_1_1: texkill and a projected tex.
  const std::vector<std::uint32_t> ps11Kill = ps::Join(
      {{V11},
       {GPU_PSOP_TEXKILL, ps::Dst(T1), GPU_PSOP_TEX, ps::Dst(T0), GPU_PSOP_MUL, ps::Dst(ps::TEMP),
        ps::Src(T0), ps::Src(ps::INPUT), ps::END}});
  auto address = [](std::uint32_t u, std::uint32_t v) {
    return [=](CGpuDevice* d) {
      d->SetSamplerState(0, GPU_SAMP_ADDRESSU, u);
      d->SetSamplerState(0, GPU_SAMP_ADDRESSV, v);
      d->SetSamplerState(0, GPU_SAMP_BORDERCOLOR, 0x80C04020u);
    };
  };
  const Case cases[] = {
      // Decoded block-compressed levels, filtered in the lanes.
      {"DXT1, wrapped, mip linear", GPU_FMT_DXT1, 64, 32, GPU_FMT_D24S8, both(linear, modulate)},
      {"DXT5 20 x 12, clamped, mip point", GPU_FMT_DXT5, 20, 12, GPU_FMT_D24S8,
       both(both(filters(GPU_TEXF_LINEAR, GPU_TEXF_LINEAR, GPU_TEXF_POINT), modulate),
            address(GPU_TADDRESS_CLAMP, GPU_TADDRESS_CLAMP))},
      {"DXT3 24 x 36, border and mirror, ps_2_0", GPU_FMT_DXT3, 24, 36, GPU_FMT_D24S8,
       both(both(linear, program(ps20Arithmetic)),
            address(GPU_TADDRESS_BORDER, GPU_TADDRESS_MIRROR))},
      {"ps_1_1 texkill, projected tex", GPU_FMT_A8R8G8B8, 64, 64, GPU_FMT_D24S8,
       both(program(ps11Kill),
            [](CGpuDevice* d) {
              d->SetTextureStageState(0, GPU_TSS_TEXTURETRANSFORMFLAGS, GPU_TTFF_PROJECTED);
            })},
      {"ps_2_0 arithmetic, fog", GPU_FMT_A8R8G8B8, 64, 64, GPU_FMT_D24S8,
       both(both(linear, program(ps20Arithmetic)),
            [](CGpuDevice* d) {
              d->SetRenderState(GPU_RS_FOGENABLE, 1);
              d->SetRenderState(GPU_RS_FOGCOLOR, 0xFF406080u);
            })},
      {"ps_2_0 crossed reads, DXT5, mip linear", GPU_FMT_DXT5, 64, 32, GPU_FMT_D24S8,
       both(linear, program(ps20CrossedReads))},
      {"ps_2_0 crossed reads, no mips", GPU_FMT_DXT5, 64, 64, GPU_FMT_D24S8,
       both(filters(GPU_TEXF_LINEAR, GPU_TEXF_LINEAR, GPU_TEXF_NONE), program(ps20CrossedReads))},
      {"ps_2_0 over 16-bit texels", GPU_FMT_R5G6B5, 64, 64, GPU_FMT_D24S8,
       both(linear, program(ps20Arithmetic))},
      {"ps_2_0 cube, texkill, depth output", GPU_FMT_A8R8G8B8, 64, 64, GPU_FMT_D24S8,
       both(cubeOn(2), program(ps20KillAndDepth))},
      {"ps_1_4 phases, blend", GPU_FMT_A8R8G8B8, 64, 64, GPU_FMT_D24S8,
       both(both(linear, program(ps14)),
            [](CGpuDevice* d) {
              d->SetRenderState(GPU_RS_ALPHABLENDENABLE, 1);
              d->SetRenderState(GPU_RS_SRCBLEND, GPU_BLEND_SRCALPHA);
              d->SetRenderState(GPU_RS_DESTBLEND, GPU_BLEND_INVSRCALPHA);
            })},
      // Samplers whose level and filter no derivative decides: the lanes
      // leave those derivatives out (projected and biased reads included).
      {"ps_2_0, one filter and no mips on every sampler", GPU_FMT_A8R8G8B8, 64, 64,
       GPU_FMT_D24S8,
       both(filters(GPU_TEXF_LINEAR, GPU_TEXF_LINEAR, GPU_TEXF_NONE), program(ps20Arithmetic))},
      {"ps_1_4 _dz read, point filters, no mips", GPU_FMT_A8R8G8B8, 64, 64, GPU_FMT_D24S8,
       program(ps14)},
      {"ps_1_4 texdepth, texkill, stencil", GPU_FMT_A8R8G8B8, 64, 64, GPU_FMT_D24S8,
       both(program(ps14Depth),
            [](CGpuDevice* d) {
              d->SetRenderState(GPU_RS_STENCILENABLE, 1);
              d->SetRenderState(GPU_RS_STENCILPASS, GPU_STENCILOP_INCR);
            })},
      {"ps_1_1 bump, alpha test", GPU_FMT_A8R8G8B8, 64, 64, GPU_FMT_D24S8,
       both(both(linear, program(ps11Bump)),
            [](CGpuDevice* d) {
              d->SetTexture(2, d->Texture(0));
              d->SetTexture(3, d->Texture(1));
              d->SetRenderState(GPU_RS_ALPHATESTENABLE, 1);
              d->SetRenderState(GPU_RS_ALPHAFUNC, GPU_CMP_GREATER);
              d->SetRenderState(GPU_RS_ALPHAREF, 0x30);
            })},
      {"ps_1_1 layers, linear mips", GPU_FMT_A8R8G8B8, 64, 64, GPU_FMT_D24S8,
       both(linear, program(ps11Layers))},
      {"ps_1_1 reflections, 16-bit depth", GPU_FMT_A8R8G8B8, 64, 64, GPU_FMT_D16,
       both(both(cubeOn(3), program(ps11Reflect)),
            [](CGpuDevice* d) { d->SetRenderState(GPU_RS_ZFUNC, GPU_CMP_GREATEREQUAL); })},
      {"linear mips, fog", GPU_FMT_A8R8G8B8, 64, 64, GPU_FMT_D24S8,
       both(both(linear, modulate),
            [](CGpuDevice* d) {
              d->SetRenderState(GPU_RS_FOGENABLE, 1);
              d->SetRenderState(GPU_RS_FOGCOLOR, 0xFF406080u);
            })},
      {"point mips", GPU_FMT_A8R8G8B8, 64, 64, GPU_FMT_D24S8,
       both(filters(GPU_TEXF_LINEAR, GPU_TEXF_LINEAR, GPU_TEXF_POINT), modulate)},
      {"no mips, one filter", GPU_FMT_A8R8G8B8, 64, 64, GPU_FMT_D24S8,
       filters(GPU_TEXF_LINEAR, GPU_TEXF_LINEAR, GPU_TEXF_NONE)},
      {"no mips, point magnification", GPU_FMT_A8R8G8B8, 64, 64, GPU_FMT_D24S8,
       filters(GPU_TEXF_POINT, GPU_TEXF_LINEAR, GPU_TEXF_NONE)},
      {"point everywhere", GPU_FMT_A8R8G8B8, 64, 64, GPU_FMT_D24S8,
       filters(GPU_TEXF_POINT, GPU_TEXF_POINT, GPU_TEXF_POINT)},
      {"lod bias and first level", GPU_FMT_A8R8G8B8, 64, 64, GPU_FMT_D24S8,
       both(linear,
            [](CGpuDevice* d) {
              const float bias = 0.7f;
              std::uint32_t bits;
              std::memcpy(&bits, &bias, 4);
              d->SetSamplerState(0, GPU_SAMP_MIPMAPLODBIAS, bits);
              d->SetSamplerState(0, GPU_SAMP_MAXMIPLEVEL, 1);
            })},
      {"X8R8G8B8 texels, rectangle", GPU_FMT_X8R8G8B8, 64, 16, GPU_FMT_D24S8, both(linear, modulate)},
      {"side not a power of two", GPU_FMT_A8R8G8B8, 48, 64, GPU_FMT_D24S8, linear},
      {"mirror and clamp", GPU_FMT_A8R8G8B8, 64, 64, GPU_FMT_D24S8,
       both(linear,
            [](CGpuDevice* d) {
              d->SetSamplerState(0, GPU_SAMP_ADDRESSU, GPU_TADDRESS_MIRROR);
              d->SetSamplerState(0, GPU_SAMP_ADDRESSV, GPU_TADDRESS_CLAMP);
            })},
      {"16-bit texels", GPU_FMT_R5G6B5, 64, 64, GPU_FMT_D24S8, both(linear, modulate)},
      {"specular argument and sum, tfactor", GPU_FMT_A8R8G8B8, 64, 64, GPU_FMT_D24S8,
       both(linear,
            [](CGpuDevice* d) {
              d->SetRenderState(GPU_RS_SPECULARENABLE, 1);
              d->SetRenderState(GPU_RS_TEXTUREFACTOR, 0x80C04020u);
              d->SetTextureStageState(0, GPU_TSS_COLOROP, GPU_TOP_MODULATE);
              d->SetTextureStageState(0, GPU_TSS_COLORARG1, GPU_TA_SPECULAR);
              d->SetTextureStageState(0, GPU_TSS_COLORARG2, GPU_TA_TEXTURE);
              d->SetTextureStageState(0, GPU_TSS_ALPHAOP, GPU_TOP_SELECTARG1);
              d->SetTextureStageState(0, GPU_TSS_ALPHAARG1, GPU_TA_TFACTOR);
            })},
      {"blend, write mask, stencil", GPU_FMT_A8R8G8B8, 64, 64, GPU_FMT_D24S8,
       both(both(linear, modulate),
            [](CGpuDevice* d) {
              d->SetRenderState(GPU_RS_ALPHABLENDENABLE, 1);
              d->SetRenderState(GPU_RS_SRCBLEND, GPU_BLEND_SRCALPHA);
              d->SetRenderState(GPU_RS_DESTBLEND, GPU_BLEND_INVSRCALPHA);
              d->SetRenderState(GPU_RS_COLORWRITEENABLE, 0x7);
              d->SetRenderState(GPU_RS_STENCILENABLE, 1);
              d->SetRenderState(GPU_RS_STENCILPASS, GPU_STENCILOP_INCRSAT);
            })},
      {"16-bit depth, greater", GPU_FMT_A8R8G8B8, 64, 64, GPU_FMT_D16,
       both(linear, [](CGpuDevice* d) { d->SetRenderState(GPU_RS_ZFUNC, GPU_CMP_GREATER); })},
      {"two stages: add smooth of complements", GPU_FMT_A8R8G8B8, 64, 64, GPU_FMT_D24S8,
       both(both(linear, modulate),
            [](CGpuDevice* d) {
              d->SetTextureStageState(1, GPU_TSS_COLOROP, GPU_TOP_ADDSMOOTH);
              d->SetTextureStageState(1, GPU_TSS_COLORARG1, GPU_TA_TEXTURE | GPU_TA_COMPLEMENT);
              d->SetTextureStageState(1, GPU_TSS_COLORARG2, GPU_TA_CURRENT);
              d->SetTextureStageState(1, GPU_TSS_ALPHAOP, GPU_TOP_ADD);
              d->SetTextureStageState(1, GPU_TSS_ALPHAARG1, GPU_TA_CURRENT | GPU_TA_COMPLEMENT);
              d->SetTextureStageState(1, GPU_TSS_ALPHAARG2, GPU_TA_DIFFUSE);
            })},
      {"two stages: modulate 2x, blend by texture alpha", GPU_FMT_A8R8G8B8, 64, 64,
       GPU_FMT_D24S8,
       both(linear,
            [](CGpuDevice* d) {
              d->SetTextureStageState(0, GPU_TSS_COLOROP, GPU_TOP_MODULATE2X);
              d->SetTextureStageState(0, GPU_TSS_COLORARG2, GPU_TA_DIFFUSE);
              d->SetTextureStageState(1, GPU_TSS_COLOROP, GPU_TOP_BLENDTEXTUREALPHA);
              d->SetTextureStageState(1, GPU_TSS_COLORARG1, GPU_TA_TEXTURE);
              d->SetTextureStageState(1, GPU_TSS_COLORARG2, GPU_TA_CURRENT);
              d->SetTextureStageState(1, GPU_TSS_ALPHAOP, GPU_TOP_BLENDTEXTUREALPHAPM);
              d->SetTextureStageState(1, GPU_TSS_ALPHAARG1, GPU_TA_TFACTOR);
              d->SetTextureStageState(1, GPU_TSS_ALPHAARG2, GPU_TA_CURRENT);
              d->SetRenderState(GPU_RS_TEXTUREFACTOR, 0x60FFFFFFu);
            })},
      {"three stages: current alpha, modulate alpha add colour", GPU_FMT_A8R8G8B8, 64, 64,
       GPU_FMT_D24S8,
       both(both(linear, modulate),
            [](CGpuDevice* d) {
              d->SetTextureStageState(1, GPU_TSS_COLOROP, GPU_TOP_BLENDCURRENTALPHA);
              d->SetTextureStageState(1, GPU_TSS_COLORARG1, GPU_TA_TEXTURE);
              d->SetTextureStageState(1, GPU_TSS_COLORARG2, GPU_TA_SPECULAR);
              d->SetTextureStageState(2, GPU_TSS_COLOROP, GPU_TOP_MODULATEALPHA_ADDCOLOR);
              d->SetTextureStageState(2, GPU_TSS_COLORARG1, GPU_TA_CURRENT);
              d->SetTextureStageState(2, GPU_TSS_COLORARG2, GPU_TA_DIFFUSE);
              d->SetTextureStageState(2, GPU_TSS_ALPHAOP, GPU_TOP_MODULATE2X);
              d->SetTextureStageState(2, GPU_TSS_ALPHAARG1, GPU_TA_CURRENT);
              d->SetTextureStageState(2, GPU_TSS_ALPHAARG2, GPU_TA_DIFFUSE);
            })},
      {"stage without its texture", GPU_FMT_A8R8G8B8, 64, 64, GPU_FMT_D24S8,
       both(modulate, [](CGpuDevice* d) { d->SetTexture(0, nullptr); })},
      {"alpha test, then depth", GPU_FMT_A8R8G8B8, 64, 64, GPU_FMT_D24S8,
       both(both(linear, modulate),
            [](CGpuDevice* d) {
              d->SetRenderState(GPU_RS_ALPHATESTENABLE, 1);
              d->SetRenderState(GPU_RS_ALPHAFUNC, GPU_CMP_GREATEREQUAL);
              d->SetRenderState(GPU_RS_ALPHAREF, 0x70);
            })},
      {"alpha test with stencil, additive blend", GPU_FMT_A8R8G8B8, 64, 64, GPU_FMT_D24S8,
       both(both(linear, modulate),
            [](CGpuDevice* d) {
              d->SetRenderState(GPU_RS_ALPHATESTENABLE, 1);
              d->SetRenderState(GPU_RS_ALPHAFUNC, GPU_CMP_LESS);
              d->SetRenderState(GPU_RS_ALPHAREF, 0xC0);
              d->SetRenderState(GPU_RS_STENCILENABLE, 1);
              d->SetRenderState(GPU_RS_STENCILPASS, GPU_STENCILOP_INCR);
              d->SetRenderState(GPU_RS_ALPHABLENDENABLE, 1);
              d->SetRenderState(GPU_RS_SRCBLEND, GPU_BLEND_ONE);
              d->SetRenderState(GPU_RS_DESTBLEND, GPU_BLEND_ONE);
            })},
      {"blend by destination colour and saturated alpha", GPU_FMT_A8R8G8B8, 64, 64,
       GPU_FMT_D24S8,
       both(both(linear, modulate),
            [](CGpuDevice* d) {
              d->SetRenderState(GPU_RS_ALPHABLENDENABLE, 1);
              d->SetRenderState(GPU_RS_SRCBLEND, GPU_BLEND_SRCALPHASAT);
              d->SetRenderState(GPU_RS_DESTBLEND, GPU_BLEND_INVDESTCOLOR);
            })},
      {"blend by destination alpha, alpha only", GPU_FMT_A8R8G8B8, 64, 64, GPU_FMT_D24S8,
       both(both(linear, modulate),
            [](CGpuDevice* d) {
              d->SetRenderState(GPU_RS_ALPHABLENDENABLE, 1);
              d->SetRenderState(GPU_RS_SRCBLEND, GPU_BLEND_INVDESTALPHA);
              d->SetRenderState(GPU_RS_DESTBLEND, GPU_BLEND_DESTALPHA);
              d->SetRenderState(GPU_RS_COLORWRITEENABLE, 0x8);
            })},
      {"no colour written", GPU_FMT_A8R8G8B8, 64, 64, GPU_FMT_D24S8,
       [](CGpuDevice* d) { d->SetRenderState(GPU_RS_COLORWRITEENABLE, 0); }},
      // Stencil, 16-bit depth and 16-bit targets in the lanes.
      {"stencil: every outcome, masks", GPU_FMT_A8R8G8B8, 64, 64, GPU_FMT_D24S8,
       both(linear,
            [](CGpuDevice* d) {
              d->SetRenderState(GPU_RS_STENCILENABLE, 1);
              d->SetRenderState(GPU_RS_STENCILFUNC, GPU_CMP_LESSEQUAL);
              d->SetRenderState(GPU_RS_STENCILREF, 0x1);
              d->SetRenderState(GPU_RS_STENCILMASK, 0x7);
              d->SetRenderState(GPU_RS_STENCILWRITEMASK, 0xFD);
              d->SetRenderState(GPU_RS_STENCILPASS, GPU_STENCILOP_INCRSAT);
              d->SetRenderState(GPU_RS_STENCILZFAIL, GPU_STENCILOP_INVERT);
              d->SetRenderState(GPU_RS_STENCILFAIL, GPU_STENCILOP_DECR);
            })},
      {"stencil: replace, decrement, wrap; depth not written", GPU_FMT_A8R8G8B8, 64, 64,
       GPU_FMT_D24S8,
       both(linear,
            [](CGpuDevice* d) {
              d->SetRenderState(GPU_RS_ZWRITEENABLE, 0);
              d->SetRenderState(GPU_RS_STENCILENABLE, 1);
              d->SetRenderState(GPU_RS_STENCILFUNC, GPU_CMP_NOTEQUAL);
              d->SetRenderState(GPU_RS_STENCILREF, 0x3);
              d->SetRenderState(GPU_RS_STENCILPASS, GPU_STENCILOP_DECRSAT);
              d->SetRenderState(GPU_RS_STENCILZFAIL, GPU_STENCILOP_REPLACE);
              d->SetRenderState(GPU_RS_STENCILFAIL, GPU_STENCILOP_INCR);
            })},
      {"stencil without the depth test", GPU_FMT_A8R8G8B8, 64, 64, GPU_FMT_D24S8,
       both(linear,
            [](CGpuDevice* d) {
              d->SetRenderState(GPU_RS_ZENABLE, 0);
              d->SetRenderState(GPU_RS_STENCILENABLE, 1);
              d->SetRenderState(GPU_RS_STENCILFUNC, GPU_CMP_GREATER);
              d->SetRenderState(GPU_RS_STENCILREF, 0x2);
              d->SetRenderState(GPU_RS_STENCILPASS, GPU_STENCILOP_INCR);
              d->SetRenderState(GPU_RS_STENCILFAIL, GPU_STENCILOP_ZERO);
            })},
      {"16-bit depth, less, biased", GPU_FMT_A8R8G8B8, 64, 64, GPU_FMT_D16,
       both(linear,
            [](CGpuDevice* d) {
              const float bias = 0.002f;
              std::uint32_t bits;
              std::memcpy(&bits, &bias, 4);
              d->SetRenderState(GPU_RS_ZFUNC, GPU_CMP_LESS);
              d->SetRenderState(GPU_RS_DEPTHBIAS, bits);
            }),
       GPU_FMT_R5G6B5},
      {"across tiles", GPU_FMT_A8R8G8B8, 64, 64, GPU_FMT_D24S8, both(linear, modulate),
       GPU_FMT_UNKNOWN, 600},
      {"across tiles, alpha test with stencil", GPU_FMT_A8R8G8B8, 64, 64, GPU_FMT_D24S8,
       both(both(linear, modulate),
            [](CGpuDevice* d) {
              d->SetRenderState(GPU_RS_ALPHATESTENABLE, 1);
              d->SetRenderState(GPU_RS_ALPHAFUNC, GPU_CMP_GREATEREQUAL);
              d->SetRenderState(GPU_RS_ALPHAREF, 0x70);
              d->SetRenderState(GPU_RS_STENCILENABLE, 1);
              d->SetRenderState(GPU_RS_STENCILPASS, GPU_STENCILOP_INCR);
            }),
       GPU_FMT_UNKNOWN, 600},
      {"across tiles, 16-bit depth and target, blend", GPU_FMT_A8R8G8B8, 64, 64, GPU_FMT_D16,
       both(both(linear, modulate),
            [](CGpuDevice* d) {
              d->SetRenderState(GPU_RS_ALPHABLENDENABLE, 1);
              d->SetRenderState(GPU_RS_SRCBLEND, GPU_BLEND_SRCALPHA);
              d->SetRenderState(GPU_RS_DESTBLEND, GPU_BLEND_INVSRCALPHA);
            }),
       GPU_FMT_R5G6B5, 600},
      {"R5G6B5 target, blend", GPU_FMT_A8R8G8B8, 64, 64, GPU_FMT_D24S8,
       both(both(linear, modulate),
            [](CGpuDevice* d) {
              d->SetRenderState(GPU_RS_ALPHABLENDENABLE, 1);
              d->SetRenderState(GPU_RS_SRCBLEND, GPU_BLEND_SRCALPHA);
              d->SetRenderState(GPU_RS_DESTBLEND, GPU_BLEND_INVSRCALPHA);
            }),
       GPU_FMT_R5G6B5},
      {"X1R5G5B5 target, write mask", GPU_FMT_A8R8G8B8, 64, 64, GPU_FMT_D24S8,
       both(both(linear, modulate),
            [](CGpuDevice* d) { d->SetRenderState(GPU_RS_COLORWRITEENABLE, 0x5); }),
       GPU_FMT_X1R5G5B5},
      {"A1R5G5B5 target, destination alpha blend", GPU_FMT_A8R8G8B8, 64, 64, GPU_FMT_D24S8,
       both(both(linear, modulate),
            [](CGpuDevice* d) {
              d->SetRenderState(GPU_RS_ALPHABLENDENABLE, 1);
              d->SetRenderState(GPU_RS_SRCBLEND, GPU_BLEND_INVDESTALPHA);
              d->SetRenderState(GPU_RS_DESTBLEND, GPU_BLEND_SRCALPHA);
            }),
       GPU_FMT_A1R5G5B5},
      {"A1R5G5B5 target, plain", GPU_FMT_A8R8G8B8, 64, 64, GPU_FMT_D24S8,
       both(linear, modulate), GPU_FMT_A1R5G5B5},
      // Bump mapping, projected and cube coordinates through the stages.
      {"bump mapping into the next stage", GPU_FMT_A8R8G8B8, 64, 64, GPU_FMT_D24S8,
       both(linear,
            [](CGpuDevice* d) {
              d->SetTextureStageState(0, GPU_TSS_COLOROP, GPU_TOP_BUMPENVMAP);
              d->SetTextureStageState(0, GPU_TSS_BUMPENVMAT00, ps::Bits(0.5f));
              d->SetTextureStageState(0, GPU_TSS_BUMPENVMAT01, ps::Bits(-0.25f));
              d->SetTextureStageState(0, GPU_TSS_BUMPENVMAT10, ps::Bits(0.125f));
              d->SetTextureStageState(0, GPU_TSS_BUMPENVMAT11, ps::Bits(0.75f));
              d->SetTextureStageState(1, GPU_TSS_COLOROP, GPU_TOP_MODULATE);
              d->SetTextureStageState(1, GPU_TSS_COLORARG1, GPU_TA_TEXTURE);
              d->SetTextureStageState(1, GPU_TSS_COLORARG2, GPU_TA_DIFFUSE);
              d->SetTextureStageState(1, GPU_TSS_TEXCOORDINDEX, 1);
            })},
      {"projected coordinates, two stages", GPU_FMT_A8R8G8B8, 64, 64, GPU_FMT_D24S8,
       both(both(linear, modulate),
            [](CGpuDevice* d) {
              d->SetTextureStageState(0, GPU_TSS_TEXTURETRANSFORMFLAGS, GPU_TTFF_PROJECTED);
              d->SetTextureStageState(1, GPU_TSS_COLOROP, GPU_TOP_ADD);
              d->SetTextureStageState(1, GPU_TSS_COLORARG1, GPU_TA_TEXTURE);
              d->SetTextureStageState(1, GPU_TSS_COLORARG2, GPU_TA_CURRENT);
              d->SetTextureStageState(1, GPU_TSS_TEXCOORDINDEX, 1);
              d->SetTextureStageState(1, GPU_TSS_TEXTURETRANSFORMFLAGS, GPU_TTFF_PROJECTED);
            })},
      {"cube texture", GPU_FMT_A8R8G8B8, 64, 64, GPU_FMT_D24S8, both(cubeOn(0), modulate)},
      {"depth equal", GPU_FMT_A8R8G8B8, 64, 64, GPU_FMT_D24S8,
       both(linear, [](CGpuDevice* d) { d->SetRenderState(GPU_RS_ZFUNC, GPU_CMP_EQUAL); })},
      {"depth not equal, not written", GPU_FMT_A8R8G8B8, 64, 64, GPU_FMT_D24S8,
       both(linear,
            [](CGpuDevice* d) {
              d->SetRenderState(GPU_RS_ZFUNC, GPU_CMP_NOTEQUAL);
              d->SetRenderState(GPU_RS_ZWRITEENABLE, 0);
            })},
      {"depth less, biased", GPU_FMT_A8R8G8B8, 64, 64, GPU_FMT_D24S8,
       both(linear,
            [](CGpuDevice* d) {
              const float bias = -0.01f;
              std::uint32_t bits;
              std::memcpy(&bits, &bias, 4);
              d->SetRenderState(GPU_RS_ZFUNC, GPU_CMP_LESS);
              d->SetRenderState(GPU_RS_DEPTHBIAS, bits);
            })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::uint64_t hash[4];
    std::vector<std::uint8_t> depth[4];
    const std::uint32_t widths[4] = {1, 4, 8, 16};
    for (int i = 0; i < 4; ++i) {
      RasterFixture f(1, c.screenWidth, 64, c.depth, c.target);
      ASSERT_TRUE(c.target == GPU_FMT_UNKNOWN ||
                  f.device->CurrentRenderTarget()->Image().format == c.target);
      CGpuRasterizer* raster = f.device->SoftwareRasterizer();
      raster->SetPixelWidth(widths[i]);
      // Sixteen lanes need AVX-512 and eight AVX2; without them the
      // rasteriser keeps the widest the CPU has, four at least.
      EXPECT_TRUE(raster->PixelWidth() == widths[i] ||
                  (widths[i] > 4 && raster->PixelWidth() >= 4 && raster->PixelWidth() < widths[i]));
      CGpuDevice* d = f.device;
      CGpuTexture* texture = f.Texture(c.side, c.otherSide, 0, GradientTexel, c.format);
      d->SetTexture(0, texture);
      d->SetTexture(1, texture);
      d->SetSamplerState(1, GPU_SAMP_MAGFILTER, GPU_TEXF_LINEAR);
      d->SetSamplerState(1, GPU_SAMP_MINFILTER, GPU_TEXF_LINEAR);
      d->SetSamplerState(0, GPU_SAMP_ADDRESSU, GPU_TADDRESS_WRAP);
      d->SetSamplerState(0, GPU_SAMP_ADDRESSV, GPU_TADDRESS_WRAP);
      d->SetTextureStageState(0, GPU_TSS_COLOROP, GPU_TOP_SELECTARG1);
      d->SetTextureStageState(0, GPU_TSS_COLORARG1, GPU_TA_TEXTURE);
      d->SetRenderState(GPU_RS_ZENABLE, 1);
      d->SetRenderState(GPU_RS_ZFUNC, GPU_CMP_LESSEQUAL);
      c.states(d);
      f.Begin(0xFF203040u);
      const std::vector<TVertex> v = RandomTriangles(777, 400, float(c.screenWidth), 64);
      f.Draw(GPU_PT_TRIANGLELIST, v);
      f.Draw(GPU_PT_TRIANGLELIST, v);
      f.Draw(GPU_PT_LINESTRIP, v);
      d->SetRenderState(GPU_RS_FILLMODE, GPU_FILL_WIREFRAME);
      f.Draw(GPU_PT_TRIANGLELIST, std::vector<TVertex>(v.begin(), v.begin() + 60));
      f.End();
      hash[i] = f.capture.Hash();
      depth[i] = d->CurrentDepthStencil()->Image().bits;
    }
    for (int i = 1; i < 4; ++i) {
      SCOPED_TRACE(widths[i]);
      EXPECT_EQ(hash[0], hash[i]);
      EXPECT_TRUE(depth[0] == depth[i]);
    }
  }
}

// ---------------------------------------------------------------- tiles

// Triangles hidden in a whole tile are skipped under LESS and LESSEQUAL
// depth tests. A stencil test that keeps everything turns the skipping off
// without changing a pixel, so the two pictures and depth buffers must agree.
TEST(GpuRasterTiles, SkippingHiddenTrianglesChangesNothing) {
  struct Case {
    const char* name;
    std::uint32_t zFunc;
    float bias;
    bool backToFront;
  };
  const Case cases[] = {
      {"less-equal, front first", GPU_CMP_LESSEQUAL, 0.0f, false},
      {"less, front first", GPU_CMP_LESS, 0.0f, false},
      {"less-equal, back first", GPU_CMP_LESSEQUAL, 0.0f, true},
      {"less, biased towards the viewer", GPU_CMP_LESS, -0.002f, false},
      {"less-equal, biased away", GPU_CMP_LESSEQUAL, 0.003f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::uint64_t hash[2];
    std::vector<std::uint8_t> depth[2];
    for (int stencil = 0; stencil < 2; ++stencil) {
      RasterFixture f(3, 600, 200);
      CGpuDevice* d = f.device;
      d->SetTexture(0, f.Texture(32, 32, 0, GradientTexel));
      d->SetSamplerState(0, GPU_SAMP_MAGFILTER, GPU_TEXF_LINEAR);
      d->SetSamplerState(0, GPU_SAMP_MINFILTER, GPU_TEXF_LINEAR);
      d->SetTextureStageState(0, GPU_TSS_COLOROP, GPU_TOP_MODULATE);
      d->SetTextureStageState(0, GPU_TSS_COLORARG1, GPU_TA_TEXTURE);
      d->SetTextureStageState(0, GPU_TSS_COLORARG2, GPU_TA_DIFFUSE);
      d->SetRenderState(GPU_RS_ZENABLE, 1);
      d->SetRenderState(GPU_RS_ZFUNC, c.zFunc);
      std::uint32_t bits;
      std::memcpy(&bits, &c.bias, 4);
      d->SetRenderState(GPU_RS_DEPTHBIAS, bits);
      d->SetRenderState(GPU_RS_STENCILENABLE, std::uint32_t(stencil));
      f.Begin();
      // Sloped quads, the nearer ones smaller so that tiles are partly
      // covered, then random triangles among them.
      std::vector<std::vector<TVertex>> layers;
      for (int layer = 0; layer < 6; ++layer) {
        const float z = 0.2f + 0.1f * float(layer);
        const float inset = float(5 - layer);
        const float x0 = -5.0f + inset * 10, y0 = -3.0f + inset * 13;
        const float x1 = 605.0f - inset * 8, y1 = 203.0f - inset * 11;
        // A grid of cells, so that some triangles lie wholly in a tile's
        // lower rows.
        std::vector<TVertex> q;
        for (int j = 0; j < 9; ++j)
          for (int i = 0; i < 7; ++i) {
            const float cx0 = x0 + (x1 - x0) * float(i) / 7, cx1 = x0 + (x1 - x0) * float(i + 1) / 7;
            const float cy0 = y0 + (y1 - y0) * float(j) / 9, cy1 = y0 + (y1 - y0) * float(j + 1) / 9;
            const std::vector<TVertex> cell =
                Quad(cx0, cy0, cx1, cy1, 0xFF80FF40u + std::uint32_t(layer) * 0x101010u,
                     0xFF4080FFu, float(i) / 2, float(j) / 3, float(i + 1) / 2, float(j + 1) / 3, z);
            q.insert(q.end(), cell.begin(), cell.end());
          }
        for (std::size_t i = 0; i < q.size(); ++i)
          q[i].z += (q[i].x + q[i].y) * 1e-5f;
        layers.push_back(q);
      }
      if (c.backToFront)
        std::reverse(layers.begin(), layers.end());
      for (const auto& q : layers)
        f.Draw(GPU_PT_TRIANGLELIST, q);
      f.Draw(GPU_PT_TRIANGLELIST, RandomTriangles(99, 1200, 600, 200));
      f.Draw(GPU_PT_TRIANGLELIST, layers[0]);
      f.End();
      hash[stencil] = f.capture.Hash();
      depth[stencil] = d->CurrentDepthStencil()->Image().bits;
    }
    EXPECT_EQ(hash[0], hash[1]);
    EXPECT_TRUE(depth[0] == depth[1]);
  }
}

}  // namespace

// ---------------------------------------------------------------- pixel programs

// What the pipeline does around a pixel program: its constants (device
// registers under its own def values), texkill, a depth it writes, no
// specular sum, fog after it.
TEST(GpuRasterPixelProgram, PipelineAroundTheProgram) {
  const std::uint32_t V = ps::V20;
  const auto movOut = [&](std::uint32_t src) {
    return std::vector<std::uint32_t>{ps::Op(V, GPU_PSOP_MOV, 2), ps::Dst(ps::COLOROUT), src};
  };
  const float red[4] = {1, 0, 0, 1};
  const float half[4] = {0.5f, 0, 0, 0};
  const float white[4] = {1, 1, 1, 1};
  const float device[4] = {0.2f, 0.4f, 0.6f, 1};
  {
    RasterFixture f;
    CGpuDevice* d = f.device;
    d->SetPixelShaderConstantF(3, device, 1);
    SetPixelProgram(d, Join({{V}, movOut(ps::Src(ps::CONST | 3)), {ps::END}}));
    f.Begin();
    f.Draw(GPU_PT_TRIANGLELIST, Quad(0, 0, 16, 32));
    SetPixelProgram(d, Join({{V}, ps::Def(V, 3, red), movOut(ps::Src(ps::CONST | 3)), {ps::END}}));
    f.Draw(GPU_PT_TRIANGLELIST, Quad(16, 0, 32, 32));
    f.End();
    EXPECT_EQ(f.Pixel(4, 4), 0xFF336699u) << "device constant";
    EXPECT_EQ(f.Pixel(20, 4), 0xFFFF0000u) << "def wins over the device constant";
  }
  {
    RasterFixture f;
    SetPixelProgram(f.device,
                    Join({{V}, ps::Dcl(ps::TEX), ps::Def(V, 0, half), ps::Def(V, 1, white),
                          {ps::Op(V, GPU_PSOP_SUB, 3), ps::Dst(ps::TEMP), ps::Src(ps::TEX),
                           ps::Src(ps::CONST), ps::Op(V, GPU_PSOP_TEXKILL, 1), ps::Dst(ps::TEMP)},
                          movOut(ps::Src(ps::CONST | 1)), {ps::END}}));
    f.Begin(0xFF000000u);
    f.Draw(GPU_PT_TRIANGLELIST, Quad(0, 0, 32, 32));
    f.End();
    EXPECT_EQ(f.Pixel(4, 10), 0xFF000000u) << "killed where u < 0.5";
    EXPECT_EQ(f.Pixel(28, 10), 0xFFFFFFFFu);
  }
  for (const float depth : {0.25f, 0.75f}) {
    RasterFixture f;
    CGpuDevice* d = f.device;
    d->SetRenderState(GPU_RS_ZENABLE, 1);
    d->SetTextureStageState(0, GPU_TSS_COLOROP, GPU_TOP_SELECTARG2);
    f.Begin();
    f.Draw(GPU_PT_TRIANGLELIST, Quad(0, 0, 32, 32, 0xFFFF0000u, 0xFFFF0000u, 0, 0, 1, 1, 0.5f));
    const float z[4] = {depth, 0, 0, 0};
    const float blue[4] = {0, 0, 1, 1};
    SetPixelProgram(d, Join({{V}, ps::Def(V, 0, z), ps::Def(V, 1, blue),
                             {ps::Op(V, GPU_PSOP_MOV, 2), ps::Dst(ps::DEPTHOUT, 0x1),
                              ps::Src(ps::CONST, 0x00)},
                             movOut(ps::Src(ps::CONST | 1)), {ps::END}}));
    // Interpolated at 0.9 the quad would lose; the program's depth decides.
    f.Draw(GPU_PT_TRIANGLELIST, Quad(0, 0, 32, 32, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, 0, 1, 1, 0.9f));
    f.End();
    EXPECT_EQ(f.Pixel(10, 10), depth < 0.5f ? 0xFF0000FFu : 0xFFFF0000u) << depth;
  }
  {
    RasterFixture f;
    CGpuDevice* d = f.device;
    const float blue[4] = {0, 0, 1, 1};
    SetPixelProgram(d, Join({{V}, ps::Def(V, 0, blue), movOut(ps::Src(ps::CONST)), {ps::END}}));
    d->SetRenderState(GPU_RS_SPECULARENABLE, 1);
    d->SetRenderState(GPU_RS_FOGCOLOR, 0xFF00FF00u);
    auto quad = Quad(0, 0, 16, 32);
    for (TVertex& v : quad)
      v.specular = 0xFFFFFFFFu;  // white specular, fog 1
    auto fogged = Quad(16, 0, 32, 32);
    for (TVertex& v : fogged)
      v.specular = 0x00FFFFFFu;  // fog 0
    f.Begin();
    f.Draw(GPU_PT_TRIANGLELIST, quad);
    d->SetRenderState(GPU_RS_FOGENABLE, 1);
    f.Draw(GPU_PT_TRIANGLELIST, fogged);
    f.End();
    EXPECT_EQ(f.Pixel(4, 4), 0xFF0000FFu) << "no specular sum after a program";
    EXPECT_EQ(f.Pixel(20, 4), 0xFF00FF00u) << "fog after the program";
  }
}

}  // namespace gpu_raster_test
