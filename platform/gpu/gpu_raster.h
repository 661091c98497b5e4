// The device's rasteriser: primitive assembly, homogeneous clipping, culling,
// triangle and line rasterisation, texture stages, fog, alpha test,
// depth/stencil, blending and the colour write mask.
//
// Conventions: pixel centres lie at integer coordinates; triangles own the
// pixels on their top and left edges; texture coordinates, colours and fog
// are interpolated perspective-correct and depth linearly in screen space.
//
// Large draws are shared among worker threads by screen tiles; every pixel
// is computed the same way whatever the number of threads, so the pictures
// are identical bit for bit.
//
// Filled triangles drawn through the device are set up at once but their
// pixels wait: a scene's draws are drawn together, tile by tile, when the
// scene ends or something needs their pixels sooner. The device asks for
// them (`Resolve`, `Flush`) at EndScene, before it or a caller reads or
// writes an image in memory (clear, lock, copies), before any object goes
// away and before a reset; a draw of lines or wireframe, or into another
// target or depth surface, draws the waiting ones first.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/gpu/gpu_device.h"
#include "platform/gpu/gpu_workers.h"

// The vertex processing of a draw handed to the rasteriser to run: task t
// (of `tasks`, run as job(t, slot) with the slots of CGpuRasterizer::Workers)
// writes the batch's vertices [t * chunk, (t + 1) * chunk).
struct GpuVertexStage {
  std::uint32_t tasks;
  std::uint32_t chunk;
  const std::function<void(std::uint32_t, std::uint32_t)>* job;
};

class CGpuRasterizer : public IGpuRasterizer {
 public:
  // `threads` counts the calling thread; 0 picks the machine's cores.
  explicit CGpuRasterizer(std::uint32_t threads = 0);
  ~CGpuRasterizer() override;

  void SetThreads(std::uint32_t threads);
  std::uint32_t Threads() const { return m_threadCount; }
  // Draws of one chunk of triangles (256 at most) whose bounding boxes add
  // up to fewer pixels stay on the calling thread; larger filled draws are
  // always shared (tests set 0 to share every draw).
  void SetShareThreshold(std::uint64_t pixels) { m_sharePixels = pixels; }

  // How many neighbouring pixels are shaded at once where the states allow:
  // 1 (one at a time), 4 (SSE2), 8 (AVX2) or 16 (AVX-512 F, BW and DQ), a
  // width the CPU has not got giving the widest it has; any other value,
  // and the default, picks the widest the CPU has. The pictures are the
  // same whatever the width.
  void SetPixelWidth(std::uint32_t lanes);
  std::uint32_t PixelWidth() const { return m_pixelWidth; }

  // Draws the batch and every draw still waiting: the pixels are in memory
  // when it returns.
  void DrawBatch(CGpuDevice& device, const GpuPrimitiveBatch& batch) override;
  // The device's draw: a batch whose vertices may still be processed. The
  // draw runs `vertices` on its threads first (or, for a filled draw of
  // several chunks, in the same job as its set-up, each chunk of triangles
  // set up as soon as the vertices it reads are there); filled triangles
  // then wait for their pixels until Resolve.
  void DrawBatch(CGpuDevice& device, const GpuPrimitiveBatch& batch,
                 const GpuVertexStage* vertices);
  // Draws every waiting draw (whatever the image).
  void Resolve(CGpuDevice& device, const GpuImage* image) override;
  // On several threads a clear waits with the draws, each tile cleared by
  // the task that draws it; on one the device clears at once.
  bool Clear(CGpuDevice& device, const GpuRect& rect, std::uint32_t flags, std::uint32_t color,
             float z, std::uint32_t stencil) override;
  // The same without a device.
  void Flush();

  // The pool of Threads() - 1 workers the draws share (made on first use);
  // null on one thread. The device runs its vertex stage and presents on it
  // too, so that one set of threads stays awake through a frame.
  CGpuWorkers* Workers();

  struct Impl;

 private:
  // Starts the waiting draws on the workers, which draw them while this
  // thread records the next ones (on one thread, or when they are few,
  // draws them at once as Flush does). Draws handed earlier are finished
  // first, so every tile still draws in the order of the calls.
  void Hand();
  // Waits until the draws handed to the workers are drawn, helping them.
  void FinishDrawing();
  // Draws the lines whose ends the draw collected (pairs): at once on one
  // thread, else waiting with the draws like a filled draw.
  void DrawLines();

  std::uint32_t m_threadCount = 0;
  std::uint64_t m_sharePixels = 16384;
  std::uint32_t m_pixelWidth = 1;
  std::unique_ptr<CGpuWorkers> m_workers;
  std::unique_ptr<Impl> m_impl;
};
