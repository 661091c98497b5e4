// The graphics device's OpenGL back end: an IGpuRasterizer that draws the
// device's processed vertices with OpenGL 3.3 core instead of the software
// rasteriser.
//
// Render targets, depth surfaces and textures get OpenGL copies (mirrors)
// made on first use and kept in step through the images' change counters:
// what the device changes in memory is uploaded before the next draw, what
// OpenGL draws stays on the GPU until the device reads those pixels
// (Present, locks, copies), when it is read back. The texture stages, fog,
// alpha test and specular become generated GLSL, compiled once per state
// key; pixel programs and vertex programs are translated to GLSL
// (gl_psprogram.h, gl_vsprogram.h) and linked with it, one program per
// combination. Vertex programs run on the GPU from buffers kept there where
// they translate (gl_vertex.h); otherwise the device's processed vertices
// are uploaded per draw. Draws OpenGL cannot do the same way (16-bit
// targets, pixel programs OpenGL refused, drawing into a texture level
// other than the first) are handed to the device's software rasteriser
// after the images they read and write are read back, so every draw is
// drawn.
//
// A debug mode reads the OpenGL state back after every draw and compares
// it with the cache the back end keeps, so that no state leaks between draws.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/gpu/gl/gl_context.h"
#include "platform/gpu/gpu_device.h"

class CGpuGlRasterizer : public IGpuRasterizer {
 public:
  // Draws through `context`, which must be current on the device's thread.
  explicit CGpuGlRasterizer(std::unique_ptr<CGpuGlContext> context);
  ~CGpuGlRasterizer() override;

  void DrawBatch(CGpuDevice& device, const GpuPrimitiveBatch& batch) override;
  // Draws whose vertex program translates to GLSL and whose vertices
  // OpenGL fetches as the device does run the program on the GPU, from
  // buffers kept there (gl_vertex.h).
  bool DrawVertexProgram(CGpuDevice& device, const GpuDrawCall& call) override;
  void Resolve(CGpuDevice& device, const GpuImage* image) override;
  bool Clear(CGpuDevice& device, const GpuRect& rect, std::uint32_t flags, std::uint32_t color,
             float z, std::uint32_t stencil) override;
  bool Lost() override;
  bool Restore(CGpuDevice& device) override;
  // With a context that shows frames itself (a desktop window's), draws the
  // back buffer from OpenGL into the window, scaled to it and through the
  // gamma ramp, and swaps with the interval; nothing is read back.
  bool Present(CGpuDevice& device, const GpuImage& backBuffer, const GpuGammaRamp* gamma,
               std::uint32_t interval, GpuResult* result) override;
  const char* Name() const override { return "OpenGL"; }

  CGpuGlContext& Context() { return *m_context; }
  // Debug mode: after every draw and clear the OpenGL state is read back and
  // compared with the cache; each difference is logged and counted.
  void SetVerifyState(bool verify) { m_verify = verify; }
  std::uint32_t StateMismatches() const { return m_mismatches; }
  // Draws drawn by OpenGL and handed to the software rasteriser.
  std::uint64_t GlDraws() const { return m_glDraws; }
  std::uint64_t SoftwareDraws() const { return m_softwareDraws; }
  // Programs compiled so far (one per state key, vertex program and pixel
  // program under its samplers).
  std::size_t ProgramCount() const;
  // Draws whose vertex program ran on the GPU.
  std::uint64_t GpuVertexDraws() const { return m_gpuVertexDraws; }
  // Bytes of vertex and index data uploaded for them, and constant blocks.
  std::uint64_t UploadedVertexBytes() const;
  std::uint64_t ConstantUploads() const;
  // Pixels moved between memory and OpenGL since the rasteriser was made:
  // read-backs of what OpenGL drew (each a glReadPixels), and uploads of
  // targets and textures whose memory copy changed.
  struct Traffic {
    std::uint64_t readBacks = 0, readBackBytes = 0;
    std::uint64_t surfaceUploads = 0, surfaceUploadBytes = 0;
    std::uint64_t textureUploads = 0, textureUploadBytes = 0;
  };
  const Traffic& PixelTraffic() const;
  // Whether block-compressed textures go up decoded to 32-bit colour, as
  // the device's sampler decodes them, instead of compressed. On by default
  // over a renderer that draws on the CPU (Mesa's llvmpipe, softpipe), which
  // samples decoded texels several times faster; textures already up are
  // sent again as the setting says at their next draw.
  void SetDecodeCompressed(bool decode);
  bool DecodesCompressed() const;

  struct Impl;

 private:
  // A draw of processed vertices (`batch`) or of a vertex program's call
  // (`call`); false when the call is left to the device's vertex processing.
  bool Draw(CGpuDevice& device, std::uint32_t type, const GpuPrimitiveBatch* batch,
            const GpuDrawCall* call);

  std::unique_ptr<CGpuGlContext> m_context;
  std::unique_ptr<Impl> m_impl;
  bool m_verify = false;
  std::uint32_t m_mismatches = 0;
  std::uint64_t m_glDraws = 0, m_softwareDraws = 0, m_gpuVertexDraws = 0;
};
