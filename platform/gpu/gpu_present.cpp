#include "platform/gpu/gpu_present.h"

#include "platform/gpu/gpu_png.h"

#include <cstdio>

void CGpuCaptureTarget::GetClientSize(std::uint32_t* width, std::uint32_t* height) {
  *width = m_clientWidth;
  *height = m_clientHeight;
}

GpuResult CGpuCaptureTarget::PresentFrame(const GpuFrame& frame) {
  m_width = frame.width;
  m_height = frame.height;
  m_interval = frame.presentInterval;
  const std::size_t count = std::size_t(frame.width) * frame.height;
  if (frame.store && frame.store->size() == count && frame.store->data() == frame.pixels)
    m_pixels.swap(*frame.store);
  else
    m_pixels.assign(frame.pixels, frame.pixels + count);
  ++m_frames;
  return GPU_OK;
}

std::uint64_t CGpuCaptureTarget::Hash() const {
  std::uint64_t h = 0xCBF29CE484222325ull;
  auto mix = [&h](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
      h ^= (v >> (8 * i)) & 0xFF;
      h *= 0x100000001B3ull;
    }
  };
  mix(m_width);
  mix(m_height);
  for (std::uint32_t p : m_pixels)
    mix(p);
  return h;
}

bool CGpuCaptureTarget::WritePpm(const std::string& path) const {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f)
    return false;
  std::fprintf(f, "P6\n%u %u\n255\n", m_width, m_height);
  std::vector<unsigned char> row(std::size_t(m_width) * 3);
  bool ok = true;
  for (std::uint32_t y = 0; y < m_height && ok; ++y) {
    for (std::uint32_t x = 0; x < m_width; ++x) {
      const std::uint32_t p = m_pixels[std::size_t(y) * m_width + x];
      row[x * 3] = (p >> 16) & 0xFF;
      row[x * 3 + 1] = (p >> 8) & 0xFF;
      row[x * 3 + 2] = p & 0xFF;
    }
    ok = std::fwrite(row.data(), 1, row.size(), f) == row.size();
  }
  return std::fclose(f) == 0 && ok;
}

bool CGpuCaptureTarget::WritePng(const std::string& path) const {
  if (m_pixels.empty())
    return false;
  return GpuPngWrite(path, m_width, m_height, m_pixels.data());
}
