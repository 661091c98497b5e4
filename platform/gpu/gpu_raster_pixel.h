// Pieces of the rasteriser's pixel pipeline shared by its translation units
// (the wide pixel code is compiled once per instruction set): the draw's
// resolved states and the per-pixel depth, stencil and colour write.
// Everything here has internal linkage, so that each translation unit keeps
// its own copy compiled for its own instruction set.
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/gpu/gpu_format.h"
#include "platform/gpu/gpu_ps.h"
#include "platform/gpu/gpu_resource.h"
#include "platform/gpu/gpu_sampler.h"

// The types are shared by name; the functions below are not.
namespace IRaster {

// Interpolated values per vertex: diffuse (4), specular (4), fog (1) and up
// to four components of each of eight texture-coordinate sets.
constexpr int kMaxAttrs = 4 + 4 + 1 + 4 * GPU_VS_TEXCOORDS;
// The same rounded up to whole groups of four, for the pixel loop's SSE.
constexpr int kPadAttrs = (kMaxAttrs + 3) & ~3;

// The values of a row that the pixels of a span start from.
struct ISpanRow {
  std::uint8_t* row;
  std::int32_t y;
  float x0;           // the triangle's first vertex; fx = x - x0
  float zRow, wRow;   // depth and 1/w at fx = 0
  const float* aRow;  // attributes / w at fx = 0
  const float* aDx;   // and their x steps
  const float* pdx;   // the triangle's x and y steps of z, 1/w and attributes
  const float* pdy;
  // Columns from ownedBegin to before ownedEnd are the task's own (its
  // tile's): whole vectors may be read and written back there, never
  // outside them.
  std::int64_t ownedBegin, ownedEnd;
};

// A row's last, part-filled vector of pixels, kept by a span kernel for the
// head of the triangle's next row: `count` pixels from column x of `row`
// (whose arrays stay valid until the next row's call returns).
struct ISpanCarry {
  ISpanRow row;
  std::int64_t x;
  int count = 0;
};

// A vertex after projection: screen x, y, depth, 1/w and attributes
// multiplied by 1/w (the values that are linear in screen space).
struct IScreenVertex {
  float x, y, z, oow;
  float attr[kMaxAttrs];
};

// Pixels of one line, shaded several at a time: lane k is pixel
// (x[k], y[k]), t[k] of the way from a to b. A line never covers a pixel
// twice, so its pixels' order does not matter.
constexpr int kLineLanes = 8;
struct ILineLanes {
  const IScreenVertex* a;
  const IScreenVertex* b;
  int n;  // lanes in use, 1 .. kLineLanes
  std::int32_t x[kLineLanes], y[kLineLanes];
  float t[kLineLanes];
};

struct IState;
// Draws pixels lo .. hi of row r, or with r null the pixels `carry` keeps.
using ISpanKernel = void (*)(const IState& st, const ISpanRow* r, std::int64_t lo,
                             std::int64_t hi, ISpanCarry* carry);
using ILineKernel = void (*)(const IState& st, const ILineLanes& lanes);

// The kernels of a draw's states; null: one pixel at a time.
struct IKernels {
  ISpanKernel span;
  ILineKernel line;
};

struct IStage {
  std::uint32_t colorOp, colorArg1, colorArg2;
  std::uint32_t alphaOp, alphaArg1, alphaArg2;
  bool sample;      // reads its texture
  bool hasTexture;  // a texture is bound and can be sampled
  bool cube;
  bool projected;
  int coordOffset;  // first attribute of its coordinate set
  int coordCount;
  float bump[4];  // 00, 01, 10, 11
  GpuSamplerView view;
  bool wideTexels;  // its texels can be filtered several lanes at once
};

// A pixel program's instructions as the wide kernels run them, decided
// once per draw: the common arithmetic of ps_1_x and ps_2_0 on registers
// named by slot, and ps_1_x `tex` reads of plain 2-D coordinates, run with
// nothing left to look up; every other instruction (and co-issued pair)
// goes through the interpreter of gpu_raster_program.h. The register slots:
enum : std::uint8_t {
  IPS_SLOT_TEMP = 0,                                      // r0..r11
  IPS_SLOT_TEXTURE = IPS_SLOT_TEMP + GPU_PS_TEMPS,        // t0..t7 of ps_1_1..1_3
  IPS_SLOT_COLOR = IPS_SLOT_TEXTURE + GPU_PS_TEXCOORDS,   // v0, v1
  IPS_SLOT_OUT = IPS_SLOT_COLOR + 2,                      // oC0
  IPS_SLOT_CONST = IPS_SLOT_OUT + 1,                      // c0..c31
  IPS_SLOT_ZERO = IPS_SLOT_CONST + GPU_PS_CONSTS,         // (0, 0, 0, 0): a source not read
  IPS_SLOTS = IPS_SLOT_ZERO + 1,
};
static_assert(IPS_SLOTS * 4 <= 256, "a step names a register's component in a byte");

enum IPsStepKind : std::uint8_t {
  IPS_STEP_INTERPRET,  // `count` instructions from `first`, as the interpreter runs them
  IPS_STEP_ARITH,      // `opcode` on the sources into the components of `mask` of `dst`
  IPS_STEP_TEX,        // slot `dst` = the texel of `sampler` at coordinate set `set`
};

// How an arithmetic result is kept: scaled by the shift when `scaled`, then
// saturated, or held within -8..8 (ps_1_x), or as it is.
enum IPsStore : std::uint8_t { IPS_STORE_PLAIN, IPS_STORE_SATURATE, IPS_STORE_CLAMP8 };

struct IPsStep {
  IPsStepKind kind;
  std::uint8_t opcode;  // GPU_PSOP_* (below 256 for every planned one)
  std::uint8_t dst;     // slot
  std::uint8_t mask;    // components written
  IPsStore store;
  bool scaled;
  std::uint8_t set;     // IPS_STEP_TEX: coordinate set
  std::uint8_t sampler;  // IPS_STEP_TEX
  bool derivatives;     // IPS_STEP_TEX: the read needs the coordinates' derivatives
  std::uint16_t first;  // IPS_STEP_INTERPRET
  std::uint8_t count;   // IPS_STEP_INTERPRET: 1, or 2 for a co-issued pair
  std::uint8_t modifier[3];  // GpuPsSrcMod of each source
  bool plain;                // no source has a modifier
  // What each source's component c reads, after its swizzle: slot * 4 + component.
  std::uint8_t src[3][4];
  float scale;
};

// Steps of the longest program that is planned; longer ones are interpreted.
constexpr int kPsPlanSteps = 32;

struct IPsPlan {
  int count;  // 0: no plan, the interpreter runs the program
  std::uint64_t constants;  // constant slots the steps read, bit per constant
  // Coordinate sets whose only reads are tex steps of 2-D textures: their
  // third and fourth components are never read.
  std::uint32_t planeSets;
  // The temporaries and texture registers the program may read before it
  // writes them in full, which start at zero, and the colours (v0, v1) it
  // reads; with or without steps.
  std::uint32_t zeroTemps, zeroTextures, colors;
  IPsStep steps[kPsPlanSteps];
};

struct IState {
  // Attribute layout.
  int attrCount;
  int specularOffset;  // -1 when not interpolated
  int fogOffset;
  int setOffset[GPU_VS_TEXCOORDS];
  int setCount[GPU_VS_TEXCOORDS];
  int texStart;  // texture coordinates follow the colours and fog

  // Target.
  GpuImage* target;
  std::uint32_t targetFormat;
  bool target32;
  GpuImage* depth;
  bool depth24;
  std::int32_t rectX0, rectY0, rectX1, rectY1;  // inclusive-exclusive pixel rectangle
  float vpX, vpY, vpW, vpH, minZ, maxZ;

  // Raster.
  std::uint32_t fillMode, cullMode;
  bool flat;
  bool pretransformed;

  // Pixel.
  IStage stages[GPU_STAGES];
  int stageCount;
  float tfactor[4];
  bool specularAdd;
  bool fog;
  float fogColor[3];
  bool alphaTest;
  std::uint32_t alphaFunc, alphaRef;
  bool zEnable, zWrite;
  std::uint32_t zFunc;
  float depthBias;
  float depthMax;  // 65535 or 16777215
  bool stencil;
  std::uint32_t stencilFail, stencilZFail, stencilPass, stencilFunc;
  std::uint32_t stencilRef, stencilMask, stencilWriteMask;
  bool blend;
  std::uint32_t srcBlend, destBlend;
  std::uint32_t writeMask;
  bool needDerivatives;
  bool oneStage;     // the pixels can take IShadeOneStage
  IKernels wide;     // pixels several at a time

  // Pixel program (instead of the stages) when one is bound.
  const GpuPsProgram* ps;
  bool psLate;  // the program decides the depth test's input or outcome: shade first
  float psConst[GPU_PS_CONSTS][4];
  GpuPsSampling psSampling;
  bool psHasTexture[GPU_PS_SAMPLERS];
  GpuSamplerView psViews[GPU_PS_SAMPLERS];
  bool psWideTexels[GPU_PS_SAMPLERS];  // as IStage::wideTexels
  // Coordinate sets whose screen derivatives some read of the program
  // needs: of u and v, and (psDerivSets4) of all four components, for
  // projected and cube reads. Other derivatives change no texel.
  std::uint32_t psDerivSets, psDerivSets4;
  // The temporaries and (ps_1_1..1_3) texture registers the program names:
  // the only ones it can read.
  std::uint32_t psTemps, psTextureRegs;
  IPsPlan psPlan;
};

// The wide kernels for a draw's states, by kind of draw: with a pixel
// program, with one plain stage, or with the stages. Those with a program
// and the others of each instruction set are instantiated in files of their
// own (gpu_raster_sse2_*.cpp, gpu_raster_avx2_*.cpp, gpu_raster_avx512_*.cpp),
// so that they compile side by side. The AVX2 and AVX-512 ones are called
// only when the CPU has those.
IKernels KernelsSse2Program(const IState& st);
IKernels KernelsSse2OneStage(const IState& st);
IKernels KernelsSse2Stages(const IState& st);
IKernels KernelsAvx2Program(const IState& st);
IKernels KernelsAvx2OneStage(const IState& st);
IKernels KernelsAvx2Stages(const IState& st);
IKernels KernelsAvx512Program(const IState& st);
IKernels KernelsAvx512OneStage(const IState& st);
IKernels KernelsAvx512Stages(const IState& st);

}  // namespace IRaster

namespace {

using namespace IRaster;

// Whether reads through pixel-program sampler s depend on their
// coordinates' screen derivatives: a cube, or a 2-D texture whose level of
// detail picks a level or a filter (the sampler's own test).
inline bool IPsSamplerUsesDerivatives(const IState& st, std::uint32_t s) {
  if (!st.psHasTexture[s])
    return false;
  const GpuSamplerView& v = st.psViews[s];
  return v.faces == 6 || !(v.mipFilter == GPU_TEXF_NONE && v.magFilter == v.minFilter);
}

// Clamps to 0..1; NaN gives 0.
inline float IClamp01(float v) {
  // Written as a max then a min so that it compiles to maxss and minss.
  const float m = v > 0.0f ? v : 0.0f;
  return m < 1.0f ? m : 1.0f;
}

inline void IArgb(std::uint32_t argb, float out[4]) {
  out[0] = float((argb >> 16) & 0xFF) / 255.0f;
  out[1] = float((argb >> 8) & 0xFF) / 255.0f;
  out[2] = float(argb & 0xFF) / 255.0f;
  out[3] = float(argb >> 24) / 255.0f;
}

inline std::uint32_t IToByte(float v) {
  return std::uint32_t(IClamp01(v) * 255.0f + 0.5f);
}

inline bool ICompare(std::uint32_t func, std::uint32_t a, std::uint32_t b) {
  switch (func) {
    case GPU_CMP_NEVER:
      return false;
    case GPU_CMP_LESS:
      return a < b;
    case GPU_CMP_EQUAL:
      return a == b;
    case GPU_CMP_LESSEQUAL:
      return a <= b;
    case GPU_CMP_GREATER:
      return a > b;
    case GPU_CMP_NOTEQUAL:
      return a != b;
    case GPU_CMP_GREATEREQUAL:
      return a >= b;
    default:
      return true;
  }
}

inline std::uint32_t IStencilOp(std::uint32_t op, std::uint32_t value, std::uint32_t ref) {
  switch (op) {
    case GPU_STENCILOP_ZERO:
      return 0;
    case GPU_STENCILOP_REPLACE:
      return ref & 0xFF;
    case GPU_STENCILOP_INCRSAT:
      return value < 0xFF ? value + 1 : 0xFF;
    case GPU_STENCILOP_DECRSAT:
      return value > 0 ? value - 1 : 0;
    case GPU_STENCILOP_INVERT:
      return ~value & 0xFF;
    case GPU_STENCILOP_INCR:
      return (value + 1) & 0xFF;
    case GPU_STENCILOP_DECR:
      return (value - 1) & 0xFF;
    default:
      return value;
  }
}

// One blend factor for one channel: `c` is the channel (0..3) being blended.
inline float IBlendFactor(std::uint32_t factor, const float src[4], const float dst[4], int c) {
  switch (factor) {
    case GPU_BLEND_ZERO:
      return 0.0f;
    case GPU_BLEND_ONE:
      return 1.0f;
    case GPU_BLEND_SRCCOLOR:
      return src[c];
    case GPU_BLEND_INVSRCCOLOR:
      return 1.0f - src[c];
    case GPU_BLEND_SRCALPHA:
      return src[3];
    case GPU_BLEND_INVSRCALPHA:
      return 1.0f - src[3];
    case GPU_BLEND_DESTALPHA:
      return dst[3];
    case GPU_BLEND_INVDESTALPHA:
      return 1.0f - dst[3];
    case GPU_BLEND_DESTCOLOR:
      return dst[c];
    case GPU_BLEND_INVDESTCOLOR:
      return 1.0f - dst[c];
    case GPU_BLEND_SRCALPHASAT:
      if (c == 3)
        return 1.0f;
      // min(src alpha, 1 - dst alpha), written out as std::min compares.
      return 1.0f - dst[3] < src[3] ? 1.0f - dst[3] : src[3];
    default:
      return c == 3 ? 1.0f : 0.0f;
  }
}

// Argument registers of the stages, in the order of the argument numbers.
enum IRegister {
  IREG_DIFFUSE,
  IREG_CURRENT,
  IREG_TEXTURE,
  IREG_TFACTOR,
  IREG_SPECULAR,
  IREG_COUNT
};


// The stored depth of a biased depth z in 0 .. 1: the format's nearest
// step. The sum is rounded in float, where z = 1 of a D24 surface
// (16777215.5) rounds to 2^24, one past the largest depth (which a write
// would wrap to 0 and a LESSEQUAL test against the cleared far plane
// refuses): it is held at the largest depth, so the far plane is drawn.
inline std::uint32_t IQuantizeDepth(const IState& st, float z) {
  return std::uint32_t(std::min(z * st.depthMax + 0.5f, st.depthMax));
}

// Depth and stencil for one pixel; false when the fragment is rejected.
// Updates the stored depth and stencil as the outcome says.
bool IDepthStencil(const IState& st, std::int32_t x, std::int32_t y, float z) {
  GpuImage& d = *st.depth;
  if (std::uint32_t(x) >= d.width || std::uint32_t(y) >= d.height)
    return true;
  const std::uint32_t zq = IQuantizeDepth(st, IClamp01(z + st.depthBias));
  std::uint8_t* p = d.Row(std::uint32_t(y)) + std::size_t(x) * (st.depth24 ? 4 : 2);
  std::uint32_t stored = 0;
  std::uint32_t depthStored, stencil = 0;
  if (st.depth24) {
    std::memcpy(&stored, p, 4);
    depthStored = stored >> 8;
    stencil = stored & 0xFF;
  } else {
    std::uint16_t v;
    std::memcpy(&v, p, 2);
    depthStored = v;
  }
  bool pass = true;
  std::uint32_t op = GPU_STENCILOP_KEEP;
  if (st.stencil &&
      !ICompare(st.stencilFunc, st.stencilRef & st.stencilMask, stencil & st.stencilMask)) {
    pass = false;
    op = st.stencilFail;
  } else if (st.zEnable && !ICompare(st.zFunc, zq, depthStored)) {
    pass = false;
    op = st.stencilZFail;
  } else {
    op = st.stencilPass;
  }
  std::uint32_t newDepth = depthStored;
  if (pass && st.zWrite)
    newDepth = zq;
  std::uint32_t newStencil = stencil;
  if (st.stencil) {
    const std::uint32_t v = IStencilOp(op, stencil, st.stencilRef);
    newStencil = (stencil & ~st.stencilWriteMask) | (v & st.stencilWriteMask);
  }
  if (st.depth24) {
    const std::uint32_t v = newDepth << 8 | newStencil;
    if (v != stored)
      std::memcpy(p, &v, 4);
  } else if (newDepth != depthStored) {
    const std::uint16_t v = std::uint16_t(newDepth);
    std::memcpy(p, &v, 2);
  }
  return pass;
}

// IDepthStencil without stencil, for the pixel loop.
inline bool IDepthOnly(const IState& st, std::int32_t x, std::int32_t y, float z) {
  GpuImage& d = *st.depth;
  if (std::uint32_t(x) >= d.width || std::uint32_t(y) >= d.height)
    return true;
  const std::uint32_t zq = IQuantizeDepth(st, IClamp01(z + st.depthBias));
  if (st.depth24) {
    std::uint8_t* p = d.Row(std::uint32_t(y)) + std::size_t(x) * 4;
    std::uint32_t stored;
    std::memcpy(&stored, p, 4);
    if (st.zEnable && !ICompare(st.zFunc, zq, stored >> 8))
      return false;
    if (st.zWrite && zq != stored >> 8) {
      const std::uint32_t v = zq << 8 | (stored & 0xFF);
      std::memcpy(p, &v, 4);
    }
  } else {
    std::uint8_t* p = d.Row(std::uint32_t(y)) + std::size_t(x) * 2;
    std::uint16_t stored;
    std::memcpy(&stored, p, 2);
    if (st.zEnable && !ICompare(st.zFunc, zq, stored))
      return false;
    if (st.zWrite && zq != stored) {
      const std::uint16_t v = std::uint16_t(zq);
      std::memcpy(p, &v, 2);
    }
  }
  return true;
}

void IWritePixel(const IState& st, std::int32_t x, std::int32_t y, const float src[4]) {
  if (!st.writeMask)
    return;
  GpuImage& t = *st.target;
  if (st.target32 && !st.blend && st.writeMask == 0xF) {
    const std::uint32_t argb =
        IToByte(src[3]) << 24 | IToByte(src[0]) << 16 | IToByte(src[1]) << 8 | IToByte(src[2]);
    std::memcpy(t.Row(std::uint32_t(y)) + std::size_t(x) * 4, &argb, 4);
    return;
  }
  const std::uint32_t bpp = st.target32 ? 4 : GpuFormatGetInfo(st.targetFormat)->bytesPerPixel;
  std::uint8_t* p = t.Row(std::uint32_t(y)) + std::size_t(x) * bpp;
  std::uint32_t old = 0;
  const bool needOld = st.blend || st.writeMask != 0xF;
  if (needOld) {
    if (st.target32) {
      std::memcpy(&old, p, 4);
      if (st.targetFormat == GPU_FMT_X8R8G8B8)
        old |= 0xFF000000u;
    } else {
      GpuFormatReadArgb(st.targetFormat, p, &old);
    }
  }
  float result[4];
  if (st.blend) {
    float dst[4];
    IArgb(old, dst);
    for (int c = 0; c < 4; ++c) {
      result[c] = IClamp01(src[c] * IBlendFactor(st.srcBlend, src, dst, c) +
                           dst[c] * IBlendFactor(st.destBlend, src, dst, c));
    }
  } else {
    std::memcpy(result, src, sizeof(result));
  }
  std::uint32_t argb = IToByte(result[3]) << 24 | IToByte(result[0]) << 16 |
                       IToByte(result[1]) << 8 | IToByte(result[2]);
  if (st.writeMask != 0xF) {
    const std::uint32_t keep =
        (st.writeMask & 1 ? 0 : 0x00FF0000u) | (st.writeMask & 2 ? 0 : 0x0000FF00u) |
        (st.writeMask & 4 ? 0 : 0x000000FFu) | (st.writeMask & 8 ? 0 : 0xFF000000u);
    argb = (argb & ~keep) | (old & keep);
  }
  if (st.target32)
    std::memcpy(p, &argb, 4);
  else
    GpuFormatWriteArgb(st.targetFormat, argb, p);
}

}  // namespace
