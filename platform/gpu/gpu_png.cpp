#include "platform/gpu/gpu_png.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>

namespace {

const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// Decoded images above this many pixels are refused rather than allocated.
constexpr std::uint64_t kMaxPixels = 1ull << 26;

void IPut32(std::vector<std::uint8_t>* out, std::uint32_t v) {
  out->push_back(std::uint8_t(v >> 24));
  out->push_back(std::uint8_t(v >> 16));
  out->push_back(std::uint8_t(v >> 8));
  out->push_back(std::uint8_t(v));
}

std::uint32_t IGet32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

void IChunk(std::vector<std::uint8_t>* out, const char* type, const std::uint8_t* data,
            std::size_t size) {
  IPut32(out, std::uint32_t(size));
  const std::size_t start = out->size();
  out->insert(out->end(), type, type + 4);
  out->insert(out->end(), data, data + size);
  const uLong crc = crc32(0, out->data() + start, uInt(size + 4));
  IPut32(out, std::uint32_t(crc));
}

std::uint8_t IPaeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = p > a ? p - a : a - p;
  const int pb = p > b ? p - b : b - p;
  const int pc = p > c ? p - c : c - p;
  if (pa <= pb && pa <= pc)
    return std::uint8_t(a);
  return std::uint8_t(pb <= pc ? b : c);
}

}  // namespace

std::vector<std::uint8_t> GpuPngEncode(std::uint32_t width, std::uint32_t height,
                                       const std::uint32_t* pixels) {
  std::vector<std::uint8_t> raw;
  raw.reserve((std::size_t(width) * 4 + 1) * height);
  for (std::uint32_t y = 0; y < height; ++y) {
    raw.push_back(0);
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::uint32_t p = pixels[std::size_t(y) * width + x];
      raw.push_back(std::uint8_t(p >> 16));
      raw.push_back(std::uint8_t(p >> 8));
      raw.push_back(std::uint8_t(p));
      raw.push_back(std::uint8_t(p >> 24));
    }
  }
  uLongf packedSize = compressBound(uLong(raw.size()));
  std::vector<std::uint8_t> packed(packedSize);
  compress2(packed.data(), &packedSize, raw.data(), uLong(raw.size()), 9);
  packed.resize(packedSize);

  std::vector<std::uint8_t> out(kSignature, kSignature + 8);
  std::vector<std::uint8_t> header;
  IPut32(&header, width);
  IPut32(&header, height);
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, filters, no interlace
  IChunk(&out, "IHDR", header.data(), header.size());
  IChunk(&out, "IDAT", packed.data(), packed.size());
  IChunk(&out, "IEND", nullptr, 0);
  return out;
}

bool GpuPngDecode(const std::uint8_t* data, std::size_t size, std::uint32_t* width,
                  std::uint32_t* height, std::vector<std::uint32_t>* pixels) {
  if (size < 8 || std::memcmp(data, kSignature, 8) != 0)
    return false;
  std::size_t at = 8;
  std::uint32_t w = 0, h = 0, channels = 0;
  std::vector<std::uint8_t> packed;
  bool ended = false;
  while (!ended) {
    if (size - at < 12)
      return false;
    const std::uint32_t length = IGet32(data + at);
    if (length > size - at - 12)
      return false;
    const std::uint8_t* type = data + at + 4;
    const std::uint8_t* body = data + at + 8;
    if (crc32(0, type, length + 4) != IGet32(body + length))
      return false;
    if (std::memcmp(type, "IHDR", 4) == 0) {
      if (length != 13 || body[8] != 8 || body[10] != 0 || body[11] != 0 || body[12] != 0)
        return false;
      if (body[9] != 2 && body[9] != 6)
        return false;
      w = IGet32(body);
      h = IGet32(body + 4);
      channels = body[9] == 6 ? 4 : 3;
      if (w == 0 || h == 0 || std::uint64_t(w) * h > kMaxPixels)
        return false;
    } else if (std::memcmp(type, "IDAT", 4) == 0) {
      packed.insert(packed.end(), body, body + length);
    } else if (std::memcmp(type, "IEND", 4) == 0) {
      ended = true;
    }
    at += std::size_t(length) + 12;
  }
  if (channels == 0)
    return false;
  const std::size_t stride = std::size_t(w) * channels;
  std::vector<std::uint8_t> raw((stride + 1) * h);
  uLongf rawSize = uLongf(raw.size());
  if (uncompress(raw.data(), &rawSize, packed.data(), uLong(packed.size())) != Z_OK ||
      rawSize != raw.size())
    return false;
  std::vector<std::uint8_t> prev(stride, 0), cur(stride);
  std::vector<std::uint32_t> out(std::size_t(w) * h);
  for (std::uint32_t y = 0; y < h; ++y) {
    const std::uint8_t* line = raw.data() + y * (stride + 1);
    const std::uint8_t filter = line[0];
    for (std::size_t i = 0; i < stride; ++i) {
      const int a = i >= channels ? cur[i - channels] : 0;
      const int b = prev[i];
      const int c = i >= channels ? prev[i - channels] : 0;
      int v = line[1 + i];
      switch (filter) {
        case 0:
          break;
        case 1:
          v += a;
          break;
        case 2:
          v += b;
          break;
        case 3:
          v += (a + b) / 2;
          break;
        case 4:
          v += IPaeth(a, b, c);
          break;
        default:
          return false;
      }
      cur[i] = std::uint8_t(v);
    }
    for (std::uint32_t x = 0; x < w; ++x) {
      const std::uint8_t* p = cur.data() + std::size_t(x) * channels;
      const std::uint32_t alpha = channels == 4 ? p[3] : 0xFF;
      out[std::size_t(y) * w + x] =
          alpha << 24 | std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
    }
    prev.swap(cur);
  }
  *width = w;
  *height = h;
  *pixels = std::move(out);
  return true;
}

bool GpuPngWrite(const std::string& path, std::uint32_t width, std::uint32_t height,
                 const std::uint32_t* pixels) {
  const std::vector<std::uint8_t> png = GpuPngEncode(width, height, pixels);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f)
    return false;
  const bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
  return std::fclose(f) == 0 && ok;
}

bool GpuPngRead(const std::string& path, std::uint32_t* width, std::uint32_t* height,
                std::vector<std::uint32_t>* pixels) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f)
    return false;
  std::vector<std::uint8_t> data;
  std::uint8_t buffer[65536];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0)
    data.insert(data.end(), buffer, buffer + n);
  std::fclose(f);
  return GpuPngDecode(data.data(), data.size(), width, height, pixels);
}
