#include "platform/gpu/gpu_sampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/gpu/gpu_format.h"
#include "platform/gpu/gpu_sampler_filter.h"

namespace {

using namespace ISampler;

inline std::uint32_t IExpand565(std::uint32_t c) {
  const std::uint32_t r = (c >> 11) & 0x1F, g = (c >> 5) & 0x3F, b = c & 0x1F;
  return (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
}

// Mixes two 0x00RRGGBB colours channel by channel: (wa * a + wb * b) / (wa + wb), rounded.
inline std::uint32_t IMix(std::uint32_t a, std::uint32_t b, std::uint32_t wa, std::uint32_t wb) {
  std::uint32_t out = 0;
  const std::uint32_t sum = wa + wb;
  for (int shift = 0; shift <= 16; shift += 8) {
    const std::uint32_t ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
    out |= ((ca * wa + cb * wb + sum / 2) / sum) << shift;
  }
  return out;
}

// The colour of texel `index` (0..15) of a colour block; `fourColours`
// forces the four-colour mode of the alpha-carrying formats.
std::uint32_t IBlockColour(const std::uint8_t* block, std::uint32_t index, bool fourColours) {
  const std::uint32_t c0 = block[0] | block[1] << 8;
  const std::uint32_t c1 = block[2] | block[3] << 8;
  const std::uint32_t bits =
      block[4] | block[5] << 8 | block[6] << 16 | std::uint32_t(block[7]) << 24;
  const std::uint32_t code = (bits >> (index * 2)) & 3;
  const std::uint32_t e0 = IExpand565(c0), e1 = IExpand565(c1);
  if (code < 2)
    return 0xFF000000u | (code == 0 ? e0 : e1);
  if (fourColours || c0 > c1)
    return 0xFF000000u | (code == 2 ? IMix(e0, e1, 2, 1) : IMix(e0, e1, 1, 2));
  return code == 2 ? 0xFF000000u | IMix(e0, e1, 1, 1) : 0;  // 3: transparent black
}

std::uint32_t IDxtTexel(const GpuImage& image, std::uint32_t x, std::uint32_t y) {
  const std::uint32_t format = image.format;
  const std::uint32_t blockBytes = format == GPU_FMT_DXT1 ? 8 : 16;
  const std::uint8_t* block = image.Row(y >> 2) + std::size_t(x >> 2) * blockBytes;
  const std::uint32_t index = (y & 3) * 4 + (x & 3);
  if (format == GPU_FMT_DXT1)
    return IBlockColour(block, index, false);
  const std::uint32_t rgb = IBlockColour(block + 8, index, true) & 0xFFFFFF;
  std::uint32_t alpha;
  if (format == GPU_FMT_DXT2 || format == GPU_FMT_DXT3) {
    alpha = ((block[index >> 1] >> ((index & 1) * 4)) & 0xF) * 17;
  } else {
    const std::uint32_t a0 = block[0], a1 = block[1];
    std::uint64_t bits = 0;
    for (int i = 0; i < 6; ++i)
      bits |= std::uint64_t(block[2 + i]) << (8 * i);
    const std::uint32_t code = std::uint32_t(bits >> (index * 3)) & 7;
    if (code == 0)
      alpha = a0;
    else if (code == 1)
      alpha = a1;
    else if (a0 > a1)
      alpha = ((8 - code) * a0 + (code - 1) * a1 + 3) / 7;
    else if (code == 6)
      alpha = 0;
    else if (code == 7)
      alpha = 255;
    else
      alpha = ((6 - code) * a0 + (code - 1) * a1 + 2) / 5;
  }
  return alpha << 24 | rgb;
}

// Texel (x, y) of an image that is neither block-compressed nor V8U8 nor
// R32F, as 0xAARRGGBB (opaque where the format has no alpha).
inline std::uint32_t IFormatTexel(const GpuImage& image, const GpuFormatInfo& info,
                                  std::uint32_t x, std::uint32_t y) {
  std::uint32_t argb = 0xFF000000u;
  GpuFormatReadArgb(image.format, image.Row(y) + std::size_t(x) * info.bytesPerPixel, &argb);
  return argb;
}

// Texel (x, y) as a decoded copy holds it (GpuSamplerView::decoded).
std::uint32_t IDecodedTexel(const GpuImage& image, const GpuFormatInfo* info, std::uint32_t x,
                            std::uint32_t y) {
  if (GpuFormatIsCompressed(image.format))
    return IDxtTexel(image, x, y);
  if (image.format == GPU_FMT_V8U8) {
    const std::uint8_t* p = image.Row(y) + std::size_t(x) * 2;
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8;
  }
  return IFormatTexel(image, *info, x, y);
}

// The decoded copy of an image. It lives in the image's mirror slot while
// no other mirror (the OpenGL device's) holds it; that device draws in
// software only through a draw that ends at once, so no waiting draw reads
// a copy it replaced.
struct IDecodedCopy : GpuImageMirror {
  bool made = false;
  std::uint32_t generation = 0;
  std::vector<std::uint32_t> texels;
};

// The texels of the image's copy, made again when the image changed since
// (its generation); null when another mirror holds the slot.
const std::uint32_t* IDecodeForSampling(const GpuImage& image) {
  std::shared_ptr<GpuImageMirror>& slot = const_cast<GpuImage&>(image).mirror;
  auto* copy = dynamic_cast<IDecodedCopy*>(slot.get());
  if (!copy) {
    if (slot)
      return nullptr;
    auto made = std::make_shared<IDecodedCopy>();
    copy = made.get();
    slot = std::move(made);
  }
  if (!copy->made || copy->generation != image.generation) {
    copy->texels.resize(std::size_t(image.width) * image.height);
    std::uint32_t* out = copy->texels.data();
    const GpuFormatInfo* info = GpuFormatGetInfo(image.format);
    for (std::uint32_t y = 0; y < image.height; ++y)
      for (std::uint32_t x = 0; x < image.width; ++x)
        *out++ = IDecodedTexel(image, info, x, y);
    copy->generation = image.generation;
    copy->made = true;
  }
  return copy->texels.data();
}

}  // namespace

void GpuTexelFetch(const GpuImage& image, std::uint32_t x, std::uint32_t y, float out[4]) {
  const std::uint32_t format = image.format;
  if (GpuFormatIsCompressed(format)) {
    IArgbToFloat(IDxtTexel(image, x, y), out);
    return;
  }
  const GpuFormatInfo* info = GpuFormatGetInfo(format);
  const std::uint8_t* p = image.Row(y) + std::size_t(x) * info->bytesPerPixel;
  if (format == GPU_FMT_V8U8) {
    out[0] = ISigned8(p[0]);
    out[1] = ISigned8(p[1]);
    out[2] = out[3] = 1.0f;
    return;
  }
  if (format == GPU_FMT_R32F) {
    std::memcpy(&out[0], p, 4);
    out[1] = out[2] = out[3] = 1.0f;
    return;
  }
  IArgbToFloat(IFormatTexel(image, *info, x, y), out);
}

bool GpuSamplerSetup(const CGpuBaseTexture& texture, const std::uint32_t* states,
                     GpuSamplerView* view) {
  const std::uint32_t levels = std::min(texture.GetLevelCount(), GPU_MAX_LEVELS);
  if (levels == 0)
    return false;
  std::memset(view, 0, sizeof(*view));
  view->faces = texture.GetFaceCount();
  for (std::uint32_t f = 0; f < view->faces; ++f) {
    for (std::uint32_t l = 0; l < levels; ++l)
      view->levels[f][l] = &texture.Level(f, l);
  }
  view->lastLevel = levels - 1;
  view->firstLevel =
      std::min(std::max(texture.GetLOD(), states[GPU_SAMP_MAXMIPLEVEL]), view->lastLevel);
  view->width0 = float(texture.Level(0, 0).width);
  view->height0 = float(texture.Level(0, 0).height);
  view->format = texture.Format();
  view->fastArgb = view->format == GPU_FMT_A8R8G8B8 || view->format == GPU_FMT_X8R8G8B8;
  view->signedUv = view->format == GPU_FMT_V8U8;
  const bool bilinear = states[GPU_SAMP_MAGFILTER] >= GPU_TEXF_LINEAR &&
                        states[GPU_SAMP_MINFILTER] >= GPU_TEXF_LINEAR;
  // Other formats than 32-bit ones are copied where the copy is filtered
  // many lanes at once and only locks, copies and clears change the
  // texture (a render target changes under draws).
  const bool copied = GpuFormatIsCompressed(view->format) ||
                      (bilinear && view->faces == 1 && !view->fastArgb &&
                       view->format != GPU_FMT_R32F && GpuFormatGetInfo(view->format) &&
                       !(texture.GetUsage() & (GPU_USAGE_RENDERTARGET | GPU_USAGE_DEPTHSTENCIL)));
  if (copied) {
    for (std::uint32_t f = 0; f < view->faces; ++f)
      for (std::uint32_t l = view->firstLevel; l < levels; ++l)
        view->decoded[f][l] = IDecodeForSampling(*view->levels[f][l]);
  }
  view->addressU = states[GPU_SAMP_ADDRESSU];
  view->addressV = states[GPU_SAMP_ADDRESSV];
  if (view->faces == 6)  // cube faces are read clamped to their edges
    view->addressU = view->addressV = GPU_TADDRESS_CLAMP;
  view->magFilter = states[GPU_SAMP_MAGFILTER];
  view->minFilter = states[GPU_SAMP_MINFILTER];
  view->mipFilter = states[GPU_SAMP_MIPFILTER];
  std::memcpy(&view->lodBias, &states[GPU_SAMP_MIPMAPLODBIAS], 4);
  if (!std::isfinite(view->lodBias))
    view->lodBias = 0.0f;
  IArgbToFloat(states[GPU_SAMP_BORDERCOLOR], view->border);
  view->wideDecoded = view->faces == 1 && view->magFilter >= GPU_TEXF_LINEAR &&
                      view->minFilter >= GPU_TEXF_LINEAR;
  for (std::uint32_t l = view->firstLevel; l < levels && view->wideDecoded; ++l) {
    const GpuImage& image = *view->levels[0][l];
    // Texel indices stay within 32-bit integers.
    view->wideDecoded = view->decoded[0][l] && image.width && image.height &&
                        std::uint64_t(image.width) * image.height < (1u << 30);
  }
  return true;
}

void GpuSample2D(const GpuSamplerView& view, float u, float v, float dudx, float dvdx, float dudy,
                 float dvdy, float out[4]) {
  ISampler::Sample2D(view, u, v, dudx, dvdx, dudy, dvdy, out);
}

void GpuSampleFace(const GpuSamplerView& view, std::uint32_t face, float u, float v, float lambda,
                   float out[4]) {
  ISampleFace(view, face, u, v, lambda, out);
}

void GpuSampleCube(const GpuSamplerView& view, const float dir[3], const float ddx[3],
                   const float ddy[3], float out[4]) {
  const float ax = std::fabs(dir[0]), ay = std::fabs(dir[1]), az = std::fabs(dir[2]);
  // Face, then which direction components give s, t and the major axis, with signs.
  std::uint32_t face;
  int is, it, im;
  float ss, ts;
  if (ax >= ay && ax >= az) {
    face = dir[0] >= 0 ? GPU_CUBE_POSITIVE_X : GPU_CUBE_NEGATIVE_X;
    is = 2, it = 1, im = 0;
    ss = dir[0] >= 0 ? -1.0f : 1.0f;
    ts = -1.0f;
  } else if (ay >= az) {
    face = dir[1] >= 0 ? GPU_CUBE_POSITIVE_Y : GPU_CUBE_NEGATIVE_Y;
    is = 0, it = 2, im = 1;
    ss = 1.0f;
    ts = dir[1] >= 0 ? 1.0f : -1.0f;
  } else {
    face = dir[2] >= 0 ? GPU_CUBE_POSITIVE_Z : GPU_CUBE_NEGATIVE_Z;
    is = 0, it = 1, im = 2;
    ss = dir[2] >= 0 ? 1.0f : -1.0f;
    ts = -1.0f;
  }
  const float ma = std::fabs(dir[im]);
  if (!(ma > 0.0f)) {
    ISampleFace(view, face, 0.5f, 0.5f, 0.0f, out);
    return;
  }
  const float sc = ss * dir[is], tc = ts * dir[it];
  const float u = 0.5f * (sc / ma + 1.0f), v = 0.5f * (tc / ma + 1.0f);
  // d(sc / ma) = (dsc * ma - sc * dma) / ma^2, halved for the 0..1 range.
  const float sign = dir[im] >= 0 ? 1.0f : -1.0f;
  const float k = 0.5f / (ma * ma);
  const float dudx = k * (ss * ddx[is] * ma - sc * sign * ddx[im]);
  const float dvdx = k * (ts * ddx[it] * ma - tc * sign * ddx[im]);
  const float dudy = k * (ss * ddy[is] * ma - sc * sign * ddy[im]);
  const float dvdy = k * (ts * ddy[it] * ma - tc * sign * ddy[im]);
  const float lambda =
      ILambda(dudx * view.width0, dvdx * view.height0, dudy * view.width0, dvdy * view.height0);
  ISampleFace(view, face, u, v, lambda, out);
}
