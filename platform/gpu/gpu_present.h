// Where presented frames go. A window back end implements IGpuPresentTarget;
// CGpuCaptureTarget keeps the last frame for tests and headless runs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gpu/gpu_types.h"

// One presented frame: 0xAARRGGBB pixels, rows top to bottom, `width` pixels
// per row. Formats without alpha present alpha 0xFF. `presentInterval` is
// the device's presentation interval (GPU_PRESENT_INTERVAL_*): how a target
// that shows frames on a display paces them. When `store` is given it holds
// the pixels, and a target that keeps frames may swap it with a buffer of
// its own instead of copying them (the sender overwrites what it gets back).
struct GpuFrame {
  std::uint32_t width;
  std::uint32_t height;
  const std::uint32_t* pixels;
  std::uint32_t presentInterval;
  std::vector<std::uint32_t>* store = nullptr;
};

class IGpuPresentTarget {
 public:
  virtual ~IGpuPresentTarget() = default;
  // The size of the drawable area; used when presentation parameters leave
  // the back-buffer size at 0.
  virtual void GetClientSize(std::uint32_t* width, std::uint32_t* height) = 0;
  // Shows a frame. A failure is passed back to the caller of Present.
  virtual GpuResult PresentFrame(const GpuFrame& frame) = 0;
};

class CGpuCaptureTarget : public IGpuPresentTarget {
 public:
  CGpuCaptureTarget(std::uint32_t clientWidth = 640, std::uint32_t clientHeight = 480)
      : m_clientWidth(clientWidth), m_clientHeight(clientHeight) {}

  void GetClientSize(std::uint32_t* width, std::uint32_t* height) override;
  GpuResult PresentFrame(const GpuFrame& frame) override;

  std::uint32_t FrameCount() const { return m_frames; }
  std::uint32_t Width() const { return m_width; }
  std::uint32_t Height() const { return m_height; }
  // The presentation interval the last frame came with.
  std::uint32_t PresentInterval() const { return m_interval; }
  const std::vector<std::uint32_t>& Pixels() const { return m_pixels; }
  std::uint32_t Pixel(std::uint32_t x, std::uint32_t y) const { return m_pixels[y * m_width + x]; }
  // FNV-1a over width, height and the pixels of the last frame.
  std::uint64_t Hash() const;
  // Writes the last frame as a binary PPM (alpha dropped); false on failure.
  bool WritePpm(const std::string& path) const;
  // Writes the last frame as an RGBA PNG; false on failure or without a frame.
  bool WritePng(const std::string& path) const;

 private:
  std::uint32_t m_clientWidth, m_clientHeight;
  std::uint32_t m_frames = 0;
  std::uint32_t m_width = 0, m_height = 0;
  std::uint32_t m_interval = 0;
  std::vector<std::uint32_t> m_pixels;
};
