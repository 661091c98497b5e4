#include "platform/gpu/gpu_raster.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <thread>
#include <type_traits>

#include <emmintrin.h>

#include "platform/gpu/gpu_format.h"
#include "platform/gpu/gpu_ps.h"
#include "platform/gpu/gpu_raster_pixel.h"
#include "platform/gpu/gpu_sampler.h"
#include "platform/gpu/gpu_sampler_filter.h"

namespace {

// Sub-pixel precision of vertex positions for coverage.
constexpr int kSubBits = 8;
constexpr float kSubScale = float(1 << kSubBits);
// Positions are kept within this many pixels of the origin so that the
// fixed-point edge functions cannot overflow.
constexpr float kCoordLimit = 16384.0f;
// Large draws are shared among threads by screen tiles of this many rows
// and columns.
constexpr int kBandRows = 16;
constexpr int kTileColumns = 256;
constexpr std::uint32_t kChunkTriangles = 256;
// Draws kept waiting for their pixels at most; the next one draws them.
constexpr std::uint32_t kMaxPendingDraws = 256;

constexpr int kMaxClipVerts = 12;

struct IClipVertex {
  float pos[4];
  float attr[kMaxAttrs];
};

// A triangle after setup: fixed-point edge functions, the pixel rectangle it
// may cover and the planes of its interpolated values.
struct ITriangle {
  std::int64_t ex[3], ey[3];  // edge vectors (dx, dy) in sub-pixels
  std::int64_t vx[3], vy[3];  // start vertex of each edge, sub-pixels
  std::int64_t bias[3];       // 0 for top-left edges, 1 for the others
  std::int32_t minX, minY, maxX, maxY;
  float x0, y0;
  std::uint32_t planeOffset;  // planes of z, oow and the attributes: values, x steps, y steps
};

struct IChunk {
  std::vector<ITriangle> triangles;
  // The first planeCount floats hold the triangles' planes; the vector only
  // grows, so that adding a triangle's planes clears nothing.
  std::vector<float> planes;
  std::size_t planeCount = 0;
  std::vector<std::vector<std::uint32_t>> bins;  // triangles per tile, row by row
  int tilesX = 1;                                 // tiles per row of tiles
  std::uint64_t pixels = 0;
  // The tiles its triangles touch: columns binX0 .. binX1 of rows binY0 ..
  // binY1 (none when binX1 < binX0); every other bin is empty, so that a
  // tile's task reads no bin of a chunk that has nothing there (each one a
  // cache line that another thread wrote).
  int binX0 = 0, binY0 = 0, binX1 = -1, binY1 = -1;

  bool Touches(int band, int column) const {
    return band >= binY0 && band <= binY1 && column >= binX0 && column <= binX1;
  }
};

// One texture operation on one channel. `texAlpha` and `curAlpha` feed the
// blending operations.
inline float ITexOp(std::uint32_t op, float a1, float a2, float a1Alpha, float texAlpha,
                    float curAlpha) {
  switch (op) {
    case GPU_TOP_SELECTARG1:
      return a1;
    case GPU_TOP_SELECTARG2:
      return a2;
    case GPU_TOP_MODULATE:
      return a1 * a2;
    case GPU_TOP_MODULATE2X:
      return IClamp01(2.0f * a1 * a2);
    case GPU_TOP_ADD:
      return IClamp01(a1 + a2);
    case GPU_TOP_ADDSMOOTH:
      return IClamp01(a1 + a2 - a1 * a2);
    case GPU_TOP_BLENDTEXTUREALPHA:
      return a1 * texAlpha + a2 * (1.0f - texAlpha);
    case GPU_TOP_BLENDTEXTUREALPHAPM:
      return IClamp01(a1 + a2 * (1.0f - texAlpha));
    case GPU_TOP_BLENDCURRENTALPHA:
      return a1 * curAlpha + a2 * (1.0f - curAlpha);
    case GPU_TOP_MODULATEALPHA_ADDCOLOR:
      return IClamp01(a1 + a1Alpha * a2);
    default:
      return a1;
  }
}

// A texture operation on red, green and blue, the operation chosen once.
inline void ITexOp3(std::uint32_t op, const float* a1, const float* a2, float texAlpha,
                    float curAlpha, float* out) {
  switch (op) {
    case GPU_TOP_SELECTARG1:
      for (int c = 0; c < 3; ++c)
        out[c] = a1[c];
      return;
    case GPU_TOP_SELECTARG2:
      for (int c = 0; c < 3; ++c)
        out[c] = a2[c];
      return;
    case GPU_TOP_MODULATE:
      for (int c = 0; c < 3; ++c)
        out[c] = a1[c] * a2[c];
      return;
    default:
      for (int c = 0; c < 3; ++c)
        out[c] = ITexOp(op, a1[c], a2[c], a1[3], texAlpha, curAlpha);
      return;
  }
}

// An argument as a register index, with the complement flag kept; unknown
// arguments read the current colour.
std::uint32_t IArgRegister(std::uint32_t arg) {
  const std::uint32_t r = arg & 0xF;
  return (r < IREG_COUNT ? r : std::uint32_t(IREG_CURRENT)) | (arg & GPU_TA_COMPLEMENT);
}

inline const float* IArg(std::uint32_t arg, const float (*reg)[4], float* scratch) {
  const float* v = reg[arg & 0xF];
  if (!(arg & GPU_TA_COMPLEMENT))
    return v;
  for (int c = 0; c < 4; ++c)
    scratch[c] = 1.0f - v[c];
  return scratch;
}

bool IStageUsesTexture(const std::uint32_t* s) {
  auto uses = [](std::uint32_t arg) { return (arg & 0xF) == GPU_TA_TEXTURE; };
  const std::uint32_t op = s[GPU_TSS_COLOROP];
  if (op == GPU_TOP_BUMPENVMAP || op == GPU_TOP_BLENDTEXTUREALPHA ||
      op == GPU_TOP_BLENDTEXTUREALPHAPM || s[GPU_TSS_ALPHAOP] == GPU_TOP_BLENDTEXTUREALPHA ||
      s[GPU_TSS_ALPHAOP] == GPU_TOP_BLENDTEXTUREALPHAPM)
    return true;
  bool used = uses(s[GPU_TSS_COLORARG1]) || uses(s[GPU_TSS_COLORARG2]);
  if (s[GPU_TSS_ALPHAOP] != GPU_TOP_DISABLE)
    used = used || uses(s[GPU_TSS_ALPHAARG1]) || uses(s[GPU_TSS_ALPHAARG2]);
  return used;
}

inline float IFloatBits(std::uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, 4);
  return std::isfinite(f) ? f : 0.0f;
}

// Texture reads of pixel programs: the sampler's view of its texture;
// opaque white without a texture, as the stages read.
void IPsSample(void* user, std::uint32_t sampler, const float coord[4], const float* ddx,
               const float* ddy, float out[4]) {
  const IState& st = *static_cast<const IState*>(user);
  if (!st.psHasTexture[sampler]) {
    out[0] = out[1] = out[2] = out[3] = 1.0f;
    return;
  }
  static const float kNone[4] = {};
  if (!ddx)
    ddx = ddy = kNone;
  const GpuSamplerView& view = st.psViews[sampler];
  if (view.faces == 6)
    GpuSampleCube(view, coord, ddx, ddy, out);
  else
    ISampler::Sample2D(view, coord[0], coord[1], ddx[0], ddx[1], ddy[0], ddy[1], out);
}

// The registers a pixel program names, and the coordinate sets whose
// derivatives its reads need with the draw's samplers (IState::psDerivSets).
void IPixelProgramRegisters(const GpuPsProgram& program, IState* st) {
  const bool v1x = program.version < GPU_PS_VERSION_1_4;
  auto name = [&](const GpuPsOperand& o, std::uint32_t rows) {
    const std::uint32_t bits = ((1u << rows) - 1) << o.index;
    if (o.file == GPU_PSF_TEMP)
      st->psTemps |= bits;
    else if (o.file == GPU_PSF_TEXTURE && v1x)
      st->psTextureRegs |= bits;
  };
  // A read of coordinate set `set` through `sampler`, projected or not.
  auto read = [&](std::uint32_t set, std::uint32_t sampler, bool projected) {
    if (!IPsSamplerUsesDerivatives(*st, sampler))
      return;
    st->psDerivSets |= 1u << set;
    if (projected || st->psViews[sampler].faces == 6)
      st->psDerivSets4 |= 1u << set;
  };
  for (const GpuPsInstruction& ins : program.code) {
    const bool matrix = ins.opcode >= GPU_PSOP_M4X4 && ins.opcode <= GPU_PSOP_M3X2;
    name(ins.dst, 1);
    for (std::uint32_t k = 0; k < 3; ++k)
      name(ins.src[k], matrix && k == 1 ? 4 : 1);
    if (ins.opcode == GPU_PSOP_TEXDEPTH)
      st->psTemps |= 1u << 5;
    if (ins.opcode == GPU_PSOP_TEX || ins.opcode == GPU_PSOP_TEXBEM ||
        ins.opcode == GPU_PSOP_TEXBEML) {
      const GpuPsOperand& src = ins.src[0];
      if (v1x) {
        const std::uint32_t n = ins.dst.index;
        read(n, n, ins.opcode == GPU_PSOP_TEX && ((st->psSampling.projectedMask >> n) & 1));
      } else if (src.file == GPU_PSF_TEXTURE && program.version == GPU_PS_VERSION_1_4) {
        read(src.index, ins.dst.index,
             src.modifier == GPU_PSMOD_DZ || src.modifier == GPU_PSMOD_DW);
      } else if (src.file == GPU_PSF_TEXTURE) {
        read(src.index, ins.src[1].index, ins.variant == 1);
      }
    }
  }
}

// The registers a program may read before it writes them in full, and the
// colours it reads (IPsPlan::zeroTemps, zeroTextures, colors).
void IPsFirstReads(const GpuPsProgram& program, IPsPlan* plan) {
  const bool v1x = program.version < GPU_PS_VERSION_1_4;
  std::uint32_t seen[2] = {}, zero[2] = {}, colors = 0;  // temporaries, texture registers
  auto mention = [&](const GpuPsOperand& o, std::uint32_t rows, bool written) {
    const int file = o.file == GPU_PSF_TEMP ? 0 : (o.file == GPU_PSF_TEXTURE && v1x ? 1 : -1);
    const std::uint32_t bits = ((1u << rows) - 1) << o.index;
    if (o.file == GPU_PSF_COLOR)
      colors |= bits;
    if (file < 0)
      return;
    if (!written)
      zero[file] |= bits & ~seen[file];
    seen[file] |= bits;
  };
  const std::size_t size = program.code.size();
  for (std::size_t i = 0; i < size; ++i) {
    // A co-issued pair reads its sources before either writes.
    const std::size_t last = i + 1 < size && program.code[i + 1].coissue ? i + 1 : i;
    for (std::size_t k = i; k <= last; ++k) {
      const GpuPsInstruction& ins = program.code[k];
      const bool matrix = ins.opcode >= GPU_PSOP_M4X4 && ins.opcode <= GPU_PSOP_M3X2;
      for (std::uint32_t n = 0; n < ins.sourceCount && n < 3; ++n)
        mention(ins.src[n], matrix && n == 1 ? 4 : 1, false);
      if (ins.opcode == GPU_PSOP_TEXDEPTH)
        mention(GpuPsOperand{GPU_PSF_TEMP, 5, 0, 0, 0}, 1, false);
    }
    for (std::size_t k = i; k <= last; ++k) {
      const GpuPsInstruction& ins = program.code[k];
      if (ins.opcode == GPU_PSOP_NOP)
        continue;
      // texkill names a register without writing it; a partial write
      // leaves the rest as it was.
      mention(ins.dst, 1, ins.opcode != GPU_PSOP_TEXKILL && (ins.dst.swizzle & 0xF) == 0xF);
    }
    i = last;
  }
  // The colour output of ps_1_x is r0.
  if (program.IsVersion1())
    zero[0] |= 1u & ~seen[0];
  plan->zeroTemps = zero[0];
  plan->zeroTextures = zero[1];
  plan->colors = colors;
}

// The wide kernels' plan of a pixel program (IState::psPlan), made once its
// samplers are known. Programs longer than a plan holds keep a count of 0.
void IPlanPixelProgram(const GpuPsProgram& program, IState* st) {
  IPsPlan& plan = st->psPlan;
  plan.count = 0;
  plan.constants = 0;
  plan.planeSets = 0;
  plan.zeroTemps = st->psTemps;
  plan.zeroTextures = st->psTextureRegs;
  plan.colors = 3;
  const std::size_t size = program.code.size();
  if (size > std::size_t(kPsPlanSteps))
    return;
  const bool v1x = program.version < GPU_PS_VERSION_1_4;
  IPsFirstReads(program, &plan);
  // The slot of a register the steps read or write; false for the files
  // they leave to the interpreter (coordinates of ps_1_4 and ps_2_0, depth).
  auto slot = [&](const GpuPsOperand& o, std::uint8_t* out) {
    switch (o.file) {
      case GPU_PSF_TEMP:
        *out = std::uint8_t(IPS_SLOT_TEMP + o.index);
        return true;
      case GPU_PSF_TEXTURE:
        *out = std::uint8_t(IPS_SLOT_TEXTURE + o.index);
        return v1x;
      case GPU_PSF_COLOR:
        *out = std::uint8_t(IPS_SLOT_COLOR + o.index);
        return true;
      case GPU_PSF_CONST:
        *out = std::uint8_t(IPS_SLOT_CONST + o.index);
        return true;
      case GPU_PSF_OUTCOLOR:
        *out = IPS_SLOT_OUT;
        return true;
      default:
        return false;
    }
  };
  auto arith = [&](const GpuPsInstruction& ins, IPsStep* step) {
    static const std::uint8_t kSources[] = {
        GPU_PSOP_MOV, 1, GPU_PSOP_ADD, 2, GPU_PSOP_SUB, 2, GPU_PSOP_MUL, 2, GPU_PSOP_MAD, 3,
        GPU_PSOP_LRP, 3, GPU_PSOP_DP3, 2, GPU_PSOP_DP4, 2, GPU_PSOP_CND, 3, GPU_PSOP_CMP, 3,
        GPU_PSOP_MIN, 2, GPU_PSOP_MAX, 2};
    int sources = -1;
    for (std::size_t k = 0; k < std::size(kSources); k += 2) {
      if (ins.opcode == kSources[k])
        sources = kSources[k + 1];
    }
    if (sources < 0 || ins.sourceCount != sources || !slot(ins.dst, &step->dst))
      return false;
    for (int k = 0; k < 3; ++k) {
      std::uint8_t at = IPS_SLOT_ZERO;
      const GpuPsOperand& o = ins.src[k];
      if (k < sources && (o.modifier >= GPU_PSMOD_DZ || !slot(o, &at)))
        return false;
      step->modifier[k] = k < sources ? o.modifier : std::uint8_t(GPU_PSMOD_NONE);
      for (int c = 0; c < 4; ++c)
        step->src[k][c] = std::uint8_t(at * 4 + (k < sources ? (o.swizzle >> (2 * c)) & 3 : 0));
      if (k < sources && o.file == GPU_PSF_CONST)
        plan.constants |= std::uint64_t(1) << o.index;
    }
    step->kind = IPS_STEP_ARITH;
    step->plain = step->modifier[0] == GPU_PSMOD_NONE && step->modifier[1] == GPU_PSMOD_NONE &&
                  step->modifier[2] == GPU_PSMOD_NONE;
    step->opcode = std::uint8_t(ins.opcode);
    step->mask = ins.dst.swizzle & 0xF;
    step->store = (ins.dst.modifier & GPU_PSDST_SATURATE) ? IPS_STORE_SATURATE
                  : program.IsVersion1()                 ? IPS_STORE_CLAMP8
                                                         : IPS_STORE_PLAIN;
    step->scaled = ins.dst.shift != 0;
    step->scale = std::ldexp(1.0f, ins.dst.shift);
    return true;
  };
  // Texture reads kept as read, into a whole register: ps_1_1..1_3 `tex`
  // of coordinates that are not projected, and ps_2_0 `texld` (neither
  // projected nor biased) of a coordinate set into a temporary.
  auto tex = [&](const GpuPsInstruction& ins, IPsStep* step) {
    const GpuPsOperand& d = ins.dst;
    if (ins.opcode != GPU_PSOP_TEX || d.shift || d.modifier || (d.swizzle & 0xF) != 0xF)
      return false;
    std::uint32_t set, sampler;
    if (v1x && d.file == GPU_PSF_TEXTURE && !((st->psSampling.projectedMask >> d.index) & 1)) {
      set = sampler = d.index;
      step->dst = std::uint8_t(IPS_SLOT_TEXTURE + d.index);
    } else if (program.version == GPU_PS_VERSION_2_0 && ins.variant == 0 &&
               d.file == GPU_PSF_TEMP && ins.src[0].file == GPU_PSF_TEXTURE &&
               ins.src[1].index < GPU_PS_SAMPLERS) {
      set = ins.src[0].index;
      sampler = ins.src[1].index;
      step->dst = std::uint8_t(IPS_SLOT_TEMP + d.index);
    } else {
      return false;
    }
    step->kind = IPS_STEP_TEX;
    step->set = std::uint8_t(set);
    step->sampler = std::uint8_t(sampler);
    step->derivatives = IPsSamplerUsesDerivatives(*st, sampler);
    return true;
  };
  int count = 0;
  // Coordinate sets read by tex steps of 2-D textures, and by the rest.
  std::uint32_t texSets = 0, otherSets = 0;
  for (std::size_t i = 0; i < size; ++i) {
    const GpuPsInstruction& ins = program.code[i];
    const bool pair = i + 1 < size && program.code[i + 1].coissue;
    IPsStep& step = plan.steps[count++];
    step = IPsStep{};
    if (pair || !(arith(ins, &step) || tex(ins, &step))) {
      step = IPsStep{};
      step.kind = IPS_STEP_INTERPRET;
      step.first = std::uint16_t(i);
      step.count = pair ? 2 : 1;
    }
    if (step.kind == IPS_STEP_TEX) {
      const bool cube = st->psHasTexture[step.sampler] && st->psViews[step.sampler].faces == 6;
      (cube ? otherSets : texSets) |= 1u << step.set;
    }
    for (std::size_t k = i; k <= i + pair && step.kind != IPS_STEP_TEX; ++k) {
      const GpuPsInstruction& read = program.code[k];
      if (!v1x) {
        // Later versions name the sets they read as sources.
        for (std::uint32_t n = 0; n < read.sourceCount && n < 3; ++n)
          if (read.src[n].file == GPU_PSF_TEXTURE)
            otherSets |= 1u << read.src[n].index;
        continue;
      }
      // ps_1_x texture instructions read the set of their register; the
      // eye vector of texm3x3vspec the q of the two sets before it too.
      if (!GpuPsIsTextureOp(read.opcode))
        continue;
      otherSets |= read.opcode == GPU_PSOP_TEXM3X3VSPEC ? 7u << read.dst.index >> 2
                                                        : 1u << read.dst.index;
    }
    i += pair;
  }
  plan.count = count;
  // A 2-D read of a set that nothing else reads needs only its u and v.
  if (v1x || program.version == GPU_PS_VERSION_2_0)
    plan.planeSets = texSets & ~otherSets & ((1u << GPU_PS_TEXCOORDS) - 1);
}

// The pixel program's share of IPrepare: constants, samplers and the stage
// states it reads. Returns whether the specular colour is read.
bool IPreparePixelProgram(CGpuDevice& device, const GpuPsProgram& program, IState* st) {
  st->ps = &program;
  st->psLate = program.kills || program.writesDepth || st->alphaTest;
  GpuPsPrepareConstants(program, device.PixelShaderConstants(), st->psConst);
  GpuPsSampling& sampling = st->psSampling;
  sampling.user = st;
  sampling.sample = IPsSample;
  for (std::uint32_t s = 0; s < GPU_PS_TEXCOORDS; ++s) {
    for (int i = 0; i < 4; ++i)
      sampling.bump[s][i] = IFloatBits(device.StageState(s, GPU_TSS_BUMPENVMAT00 + i));
    sampling.bump[s][4] = IFloatBits(device.StageState(s, GPU_TSS_BUMPENVLSCALE));
    sampling.bump[s][5] = IFloatBits(device.StageState(s, GPU_TSS_BUMPENVLOFFSET));
    if (device.StageState(s, GPU_TSS_TEXTURETRANSFORMFLAGS) & GPU_TTFF_PROJECTED)
      sampling.projectedMask |= 1u << s;
  }
  for (std::uint32_t s = 0; s < GPU_PS_SAMPLERS; ++s) {
    CGpuBaseTexture* texture = device.Texture(s);
    if (!((program.samplerMask >> s) & 1) || !texture)
      continue;
    std::uint32_t states[GPU_SAMP_COUNT];
    for (std::uint32_t n = 0; n < GPU_SAMP_COUNT; ++n)
      states[n] = device.SamplerState(s, n);
    st->psHasTexture[s] = GpuSamplerSetup(*texture, states, &st->psViews[s]);
  }
  IPixelProgramRegisters(program, st);
  IPlanPixelProgram(program, st);
  return program.readsSpecular;
}

// Whether a sampler's texels can be filtered several lanes at once: 32-bit
// levels whose rows are `width` texels apart, bilinear at every level, and
// no border (whose texels the sampler filters in floats).
bool IWideTexels(const GpuSamplerView& view) {
  bool wide = view.faces == 1 && view.fastArgb && view.addressU != GPU_TADDRESS_BORDER &&
              view.addressV != GPU_TADDRESS_BORDER && view.magFilter >= GPU_TEXF_LINEAR &&
              view.minFilter >= GPU_TEXF_LINEAR;
  for (std::uint32_t l = view.firstLevel; l <= view.lastLevel && wide; ++l) {
    const GpuImage& image = *view.levels[0][l];
    // Texel indices stay within 32-bit integers.
    wide = image.width && image.height && image.pitch == image.width * 4 &&
           std::uint64_t(image.width) * image.height < (1u << 30);
  }
  return wide;
}

// A draw's state is mostly its stages and the views of its pixel
// program's samplers, each larger than the rest together; a draw has few
// stages and reads few samplers. The stages past stageCount and the views
// of samplers without psHasTexture are never read, so they are neither
// cleared nor copied.
static_assert(std::is_standard_layout_v<IState> && std::is_trivially_copyable_v<IState>);
constexpr std::size_t kStateStages = offsetof(IState, stages);
constexpr std::size_t kStateAfterStages = offsetof(IState, stageCount);
constexpr std::size_t kStateViews = offsetof(IState, psViews);
constexpr std::size_t kStateAfterViews = offsetof(IState, psWideTexels);

// Zeroes what IPrepare does not set, but for the stages and the views.
void IClearState(IState* st) {
  auto* bytes = reinterpret_cast<unsigned char*>(st);
  std::memset(bytes, 0, kStateStages);
  std::memset(bytes + kStateAfterStages, 0, kStateViews - kStateAfterStages);
  std::memset(bytes + kStateAfterViews, 0, sizeof(IState) - kStateAfterViews);
}

// Copies a state with its stages and the views of its samplers.
void ICopyState(const IState& from, IState* to) {
  auto* dst = reinterpret_cast<unsigned char*>(to);
  const auto* src = reinterpret_cast<const unsigned char*>(&from);
  std::memcpy(dst, src, kStateStages);
  for (int s = 0; s < from.stageCount; ++s)
    to->stages[s] = from.stages[s];
  std::memcpy(dst + kStateAfterStages, src + kStateAfterStages, kStateViews - kStateAfterStages);
  for (std::uint32_t s = 0; s < GPU_PS_SAMPLERS; ++s) {
    if (from.psHasTexture[s])
      to->psViews[s] = from.psViews[s];
  }
  std::memcpy(dst + kStateAfterViews, src + kStateAfterViews, sizeof(IState) - kStateAfterViews);
}

// Reads every state a draw needs; false when nothing can be drawn.
bool IPrepare(CGpuDevice& device, const GpuPrimitiveBatch& batch, IState* st) {
  CGpuSurface* rt = device.CurrentRenderTarget();
  if (!rt)
    return false;
  IClearState(st);
  st->target = &rt->Image();
  st->targetFormat = st->target->format;
  st->target32 = st->targetFormat == GPU_FMT_A8R8G8B8 || st->targetFormat == GPU_FMT_X8R8G8B8;
  if (!st->target32 && !GpuFormatGetInfo(st->targetFormat))
    return false;
  const GpuViewport& vp = device.Viewport();
  st->vpX = float(vp.x);
  st->vpY = float(vp.y);
  st->vpW = float(vp.width);
  st->vpH = float(vp.height);
  st->minZ = vp.minZ;
  st->maxZ = vp.maxZ;
  st->rectX0 = std::int32_t(std::min(vp.x, st->target->width));
  st->rectY0 = std::int32_t(std::min(vp.y, st->target->height));
  st->rectX1 =
      std::int32_t(std::min<std::uint64_t>(std::uint64_t(vp.x) + vp.width, st->target->width));
  st->rectY1 =
      std::int32_t(std::min<std::uint64_t>(std::uint64_t(vp.y) + vp.height, st->target->height));
  if (st->rectX0 >= st->rectX1 || st->rectY0 >= st->rectY1)
    return false;

  auto rs = [&](std::uint32_t n) { return device.RenderState(n); };
  st->pretransformed = batch.pretransformed;
  st->fillMode = rs(GPU_RS_FILLMODE);
  st->cullMode = rs(GPU_RS_CULLMODE);
  st->flat = rs(GPU_RS_SHADEMODE) == GPU_SHADE_FLAT;

  CGpuSurface* ds = device.CurrentDepthStencil();
  if (ds && (rs(GPU_RS_ZENABLE) || rs(GPU_RS_STENCILENABLE))) {
    st->depth = &ds->Image();
    st->depth24 = st->depth->format == GPU_FMT_D24S8;
    st->depthMax = st->depth24 ? 16777215.0f : 65535.0f;
    st->zEnable = rs(GPU_RS_ZENABLE) != 0;
    st->zWrite = st->zEnable && rs(GPU_RS_ZWRITEENABLE);
    st->zFunc = rs(GPU_RS_ZFUNC);
    st->depthBias = IFloatBits(rs(GPU_RS_DEPTHBIAS));
    st->stencil = st->depth24 && rs(GPU_RS_STENCILENABLE);
    st->stencilFail = rs(GPU_RS_STENCILFAIL);
    st->stencilZFail = rs(GPU_RS_STENCILZFAIL);
    st->stencilPass = rs(GPU_RS_STENCILPASS);
    st->stencilFunc = rs(GPU_RS_STENCILFUNC);
    st->stencilRef = rs(GPU_RS_STENCILREF) & 0xFF;
    st->stencilMask = rs(GPU_RS_STENCILMASK) & 0xFF;
    st->stencilWriteMask = rs(GPU_RS_STENCILWRITEMASK) & 0xFF;
  }
  st->alphaTest = rs(GPU_RS_ALPHATESTENABLE) != 0;
  st->alphaFunc = rs(GPU_RS_ALPHAFUNC);
  st->alphaRef = rs(GPU_RS_ALPHAREF) & 0xFF;
  st->blend = rs(GPU_RS_ALPHABLENDENABLE) != 0;
  st->srcBlend = rs(GPU_RS_SRCBLEND);
  st->destBlend = rs(GPU_RS_DESTBLEND);
  st->writeMask = rs(GPU_RS_COLORWRITEENABLE) & 0xF;
  st->fog = rs(GPU_RS_FOGENABLE) != 0;
  float fogColor[4];
  IArgb(rs(GPU_RS_FOGCOLOR), fogColor);
  std::memcpy(st->fogColor, fogColor, sizeof(st->fogColor));
  IArgb(rs(GPU_RS_TEXTUREFACTOR), st->tfactor);
  st->specularAdd = rs(GPU_RS_SPECULARENABLE) != 0;

  // Stages, until the first disabled colour operation, or the pixel program.
  bool wantSpecular = st->specularAdd;
  bool projectedAny = false;
  int setComponents[GPU_VS_TEXCOORDS] = {};
  CGpuPixelShader* ps = device.PixelShader();
  if (ps) {
    st->specularAdd = false;
    wantSpecular = IPreparePixelProgram(device, ps->Program(), st);
    for (std::uint32_t set = 0; set < GPU_VS_TEXCOORDS; ++set)
      setComponents[set] = (ps->Program().texcoordMask >> set) & 1 ? 4 : 0;
  }
  for (std::uint32_t s = 0; s < GPU_STAGES && !ps; ++s) {
    std::uint32_t states[GPU_TSS_COUNT];
    for (std::uint32_t n = 0; n < GPU_TSS_COUNT; ++n)
      states[n] = device.StageState(s, n);
    if (states[GPU_TSS_COLOROP] == GPU_TOP_DISABLE)
      break;
    IStage& stage = st->stages[st->stageCount++];
    std::memset(&stage, 0, sizeof(stage));
    stage.colorOp = states[GPU_TSS_COLOROP];
    stage.colorArg1 = IArgRegister(states[GPU_TSS_COLORARG1]);
    stage.colorArg2 = IArgRegister(states[GPU_TSS_COLORARG2]);
    stage.alphaOp = states[GPU_TSS_ALPHAOP];
    stage.alphaArg1 = IArgRegister(states[GPU_TSS_ALPHAARG1]);
    stage.alphaArg2 = IArgRegister(states[GPU_TSS_ALPHAARG2]);
    for (int i = 0; i < 4; ++i)
      stage.bump[i] = IFloatBits(states[GPU_TSS_BUMPENVMAT00 + i]);
    for (std::uint32_t arg : {stage.colorArg1, stage.colorArg2, stage.alphaArg1, stage.alphaArg2})
      wantSpecular = wantSpecular || (arg & 0xF) == GPU_TA_SPECULAR;
    stage.sample = IStageUsesTexture(states);
    CGpuBaseTexture* texture = device.Texture(s);
    if (stage.sample && texture) {
      std::uint32_t samplerStates[GPU_SAMP_COUNT];
      for (std::uint32_t n = 0; n < GPU_SAMP_COUNT; ++n)
        samplerStates[n] = device.SamplerState(s, n);
      stage.hasTexture = GpuSamplerSetup(*texture, samplerStates, &stage.view);
    }
    // A stage after a bump-mapping stage needs its coordinates even when
    // its own texture is missing, so coordinates follow `sample`.
    if (stage.sample) {
      const std::uint32_t set = (states[GPU_TSS_TEXCOORDINDEX] & 0xFFFF) % GPU_VS_TEXCOORDS;
      stage.cube = stage.hasTexture && stage.view.faces == 6;
      stage.projected = (states[GPU_TSS_TEXTURETRANSFORMFLAGS] & GPU_TTFF_PROJECTED) != 0;
      projectedAny = projectedAny || stage.projected;
      stage.coordCount = stage.projected ? 4 : (stage.cube ? 3 : 2);
      setComponents[set] = std::max(setComponents[set], stage.coordCount);
      stage.coordOffset = int(set);  // resolved to an offset below
    }
  }
  (void)projectedAny;

  int offset = 4;  // diffuse
  st->specularOffset = -1;
  if (wantSpecular) {
    st->specularOffset = offset;
    offset += 4;
  }
  st->fogOffset = -1;
  if (st->fog) {
    st->fogOffset = offset;
    offset += 1;
  }
  for (std::uint32_t set = 0; set < GPU_VS_TEXCOORDS; ++set) {
    st->setOffset[set] = -1;
    st->setCount[set] = setComponents[set];
    if (setComponents[set]) {
      st->setOffset[set] = offset;
      offset += setComponents[set];
    }
  }
  for (int s = 0; s < st->stageCount; ++s) {
    IStage& stage = st->stages[s];
    if (stage.sample)
      stage.coordOffset = st->setOffset[stage.coordOffset];
  }
  st->attrCount = offset;
  st->texStart = 4 + (st->specularOffset >= 0 ? 4 : 0) + (st->fog ? 1 : 0);
  st->needDerivatives = offset > st->texStart;
  // The common single-stage case: one 2-D texture, plain arguments,
  // operations that only select or multiply, no alpha test.
  const IStage& s0 = st->stages[0];
  auto plainOp = [](std::uint32_t op) {
    return op == GPU_TOP_SELECTARG1 || op == GPU_TOP_SELECTARG2 || op == GPU_TOP_MODULATE;
  };
  auto plainArg = [](std::uint32_t arg) { return !(arg & GPU_TA_COMPLEMENT); };
  st->oneStage = st->stageCount == 1 && s0.sample && s0.hasTexture && !s0.cube && !s0.projected &&
                 plainOp(s0.colorOp) && plainArg(s0.colorArg1) && plainArg(s0.colorArg2) &&
                 (s0.alphaOp == GPU_TOP_DISABLE ||
                  (plainOp(s0.alphaOp) && plainArg(s0.alphaArg1) && plainArg(s0.alphaArg2))) &&
                 !st->alphaTest;
  for (int s = 0; s < st->stageCount; ++s) {
    IStage& stage = st->stages[s];
    stage.wideTexels = stage.sample && stage.hasTexture && IWideTexels(stage.view);
  }
  for (std::uint32_t s = 0; s < GPU_PS_SAMPLERS; ++s)
    st->psWideTexels[s] = st->psHasTexture[s] && IWideTexels(st->psViews[s]);
  return true;
}

// Copies the attributes a draw interpolates out of a transformed vertex.
void IGatherAttrs(const IState& st, const GpuTransformedVertex& v, float* attr) {
  std::memcpy(attr, v.diffuse, sizeof(float) * 4);
  if (st.specularOffset >= 0)
    std::memcpy(attr + st.specularOffset, v.specular, sizeof(float) * 4);
  if (st.fogOffset >= 0)
    attr[st.fogOffset] = v.fog;
  for (std::uint32_t set = 0; set < GPU_VS_TEXCOORDS; ++set) {
    if (st.setOffset[set] >= 0)
      std::memcpy(attr + st.setOffset[set], v.tex[set], sizeof(float) * st.setCount[set]);
  }
}

// ---------------------------------------------------------------- pixels

// The values of one fragment: depth, attributes (divided by 1/w again) and,
// for texture coordinates, their screen-space derivatives.
struct IFragment {
  float z;
  alignas(16) float attr[kPadAttrs];
  float ddx[kMaxAttrs];
  float ddy[kMaxAttrs];
};

// Runs the texture stages, specular, fog and alpha test; false when the
// alpha test rejects the fragment.
bool IShade(const IState& st, const IFragment& f, float out[4]) {
  float reg[IREG_COUNT][4];
  std::memcpy(reg[IREG_DIFFUSE], f.attr, sizeof(reg[0]));
  std::memcpy(reg[IREG_CURRENT], f.attr, sizeof(reg[0]));
  std::memcpy(reg[IREG_TFACTOR], st.tfactor, sizeof(reg[0]));
  if (st.specularOffset >= 0)
    std::memcpy(reg[IREG_SPECULAR], f.attr + st.specularOffset, sizeof(reg[0]));
  else
    std::memset(reg[IREG_SPECULAR], 0, sizeof(reg[0]));
  float* current = reg[IREG_CURRENT];
  float* texel = reg[IREG_TEXTURE];
  float bumpDu = 0.0f, bumpDv = 0.0f;
  bool bumped = false;
  for (int s = 0; s < st.stageCount; ++s) {
    const IStage& stage = st.stages[s];
    texel[0] = texel[1] = texel[2] = texel[3] = 1.0f;
    if (stage.sample && stage.hasTexture) {
      const float* tc = f.attr + stage.coordOffset;
      const float* tdx = f.ddx + stage.coordOffset;
      const float* tdy = f.ddy + stage.coordOffset;
      float c[4] = {tc[0], tc[1], stage.coordCount > 2 ? tc[2] : 0.0f, 0.0f};
      float cdx[3] = {tdx[0], tdx[1], stage.coordCount > 2 ? tdx[2] : 0.0f};
      float cdy[3] = {tdy[0], tdy[1], stage.coordCount > 2 ? tdy[2] : 0.0f};
      if (stage.projected) {
        const float q = tc[3];
        if (q != 0.0f) {
          const float iq = 1.0f / q;
          for (int i = 0; i < 3; ++i) {
            const float p = c[i] * iq;
            cdx[i] = (cdx[i] - p * tdx[3]) * iq;
            cdy[i] = (cdy[i] - p * tdy[3]) * iq;
            c[i] = p;
          }
        }
      }
      if (bumped) {
        c[0] += bumpDu;
        c[1] += bumpDv;
      }
      if (stage.cube)
        GpuSampleCube(stage.view, c, cdx, cdy, texel);
      else
        ISampler::Sample2D(stage.view, c[0], c[1], cdx[0], cdx[1], cdy[0], cdy[1], texel);
    }
    bumped = false;
    float scratch1[4], scratch2[4];
    if (stage.colorOp == GPU_TOP_BUMPENVMAP) {
      // The texel's (du, dv) moves the next stage's coordinates; the colour
      // passes through.
      bumpDu = stage.bump[0] * texel[0] + stage.bump[2] * texel[1];
      bumpDv = stage.bump[1] * texel[0] + stage.bump[3] * texel[1];
      bumped = true;
    } else {
      const float* a1 = IArg(stage.colorArg1, reg, scratch1);
      const float* a2 = IArg(stage.colorArg2, reg, scratch2);
      float rgb[3];
      ITexOp3(stage.colorOp, a1, a2, texel[3], current[3], rgb);
      std::memcpy(current, rgb, sizeof(rgb));
    }
    if (stage.alphaOp != GPU_TOP_DISABLE && stage.alphaOp != GPU_TOP_BUMPENVMAP) {
      const float* a1 = IArg(stage.alphaArg1, reg, scratch1);
      const float* a2 = IArg(stage.alphaArg2, reg, scratch2);
      current[3] = ITexOp(stage.alphaOp, a1[3], a2[3], a1[3], texel[3], current[3]);
    }
  }
  for (int c = 0; c < 4; ++c)
    current[c] = IClamp01(current[c]);
  if (st.specularAdd) {
    for (int c = 0; c < 3; ++c)
      current[c] = IClamp01(current[c] + reg[IREG_SPECULAR][c]);
  }
  if (st.fog) {
    const float k = IClamp01(f.attr[st.fogOffset]);
    for (int c = 0; c < 3; ++c)
      current[c] = st.fogColor[c] + (current[c] - st.fogColor[c]) * k;
  }
  std::memcpy(out, current, sizeof(reg[0]));
  if (st.alphaTest && !ICompare(st.alphaFunc, IToByte(current[3]), st.alphaRef))
    return false;
  return true;
}

// IShade for the states that set `oneStage`, with the same arithmetic but
// without the general stage loop.
inline void IShadeOneStage(const IState& st, const IFragment& f, float out[4]) {
  static const float kZero[4] = {};
  const IStage& stage = st.stages[0];
  const int o = stage.coordOffset;
  float texel[4];
  ISampler::Sample2D(stage.view, f.attr[o], f.attr[o + 1], f.ddx[o], f.ddx[o + 1], f.ddy[o],
                     f.ddy[o + 1], texel);
  const float* specular = st.specularOffset >= 0 ? f.attr + st.specularOffset : kZero;
  // At the first stage the current colour is the diffuse colour.
  const float* reg[IREG_COUNT] = {f.attr, f.attr, texel, st.tfactor, specular};
  const float* a1 = reg[stage.colorArg1];
  const float* a2 = reg[stage.colorArg2];
  float c[4];
  if (stage.colorOp == GPU_TOP_MODULATE) {
    for (int i = 0; i < 3; ++i)
      c[i] = a1[i] * a2[i];
  } else {
    const float* a = stage.colorOp == GPU_TOP_SELECTARG1 ? a1 : a2;
    for (int i = 0; i < 3; ++i)
      c[i] = a[i];
  }
  c[3] = f.attr[3];
  if (stage.alphaOp != GPU_TOP_DISABLE) {
    const float x = reg[stage.alphaArg1][3], y = reg[stage.alphaArg2][3];
    c[3] =
        stage.alphaOp == GPU_TOP_MODULATE ? x * y : (stage.alphaOp == GPU_TOP_SELECTARG1 ? x : y);
  }
  for (int i = 0; i < 4; ++i)
    c[i] = IClamp01(c[i]);
  if (st.specularAdd) {
    for (int i = 0; i < 3; ++i)
      c[i] = IClamp01(c[i] + specular[i]);
  }
  if (st.fog) {
    const float k = IClamp01(f.attr[st.fogOffset]);
    for (int i = 0; i < 3; ++i)
      c[i] = st.fogColor[i] + (c[i] - st.fogColor[i]) * k;
  }
  std::memcpy(out, c, sizeof(c));
}

// Runs the pixel program, then fog and the alpha test; false when the
// program kills the fragment or the alpha test rejects it. `z` is the
// fragment's depth, replaced when the program writes one.
bool IShadeProgram(const IState& st, const IFragment& f, float out[4], float* z) {
  GpuPsFragment pf;
  std::memcpy(pf.color[0], f.attr, sizeof(pf.color[0]));
  if (st.specularOffset >= 0)
    std::memcpy(pf.color[1], f.attr + st.specularOffset, sizeof(pf.color[1]));
  else
    std::memset(pf.color[1], 0, sizeof(pf.color[1]));
  for (std::uint32_t set = 0; set < GPU_VS_TEXCOORDS; ++set) {
    const int o = st.setOffset[set];
    if (o < 0)
      continue;
    std::memcpy(pf.texcoord[set], f.attr + o, sizeof(pf.texcoord[set]));
    std::memcpy(pf.ddx[set], f.ddx + o, sizeof(pf.ddx[set]));
    std::memcpy(pf.ddy[set], f.ddy + o, sizeof(pf.ddy[set]));
  }
  pf.depth = *z;
  if (!GpuPsRun(*st.ps, st.psConst, st.psSampling, &pf, out))
    return false;
  *z = pf.depth;
  for (int c = 0; c < 4; ++c)
    out[c] = IClamp01(out[c]);
  if (st.fog) {
    const float k = IClamp01(f.attr[st.fogOffset]);
    for (int c = 0; c < 3; ++c)
      out[c] = st.fogColor[c] + (out[c] - st.fogColor[c]) * k;
  }
  return !(st.alphaTest && !ICompare(st.alphaFunc, IToByte(out[3]), st.alphaRef));
}

// The pixel pipeline of a fragment drawn through a pixel program.
void IPixelProgram(const IState& st, std::int32_t x, std::int32_t y, const IFragment& f) {
  float colour[4];
  float z = f.z;
  if (!st.psLate) {
    if (st.depth && !IDepthStencil(st, x, y, z))
      return;
    IShadeProgram(st, f, colour, &z);
  } else {
    if (!IShadeProgram(st, f, colour, &z))
      return;
    if (st.depth && !IDepthStencil(st, x, y, z))
      return;
  }
  IWritePixel(st, x, y, colour);
}

// The whole pixel pipeline for one fragment at (x, y).
inline void IPixel(const IState& st, std::int32_t x, std::int32_t y, const IFragment& f) {
  if (st.ps) {
    IPixelProgram(st, x, y, f);
    return;
  }
  float colour[4];
  if (!st.alphaTest) {
    // Depth and stencil do not depend on the colour: test them first.
    if (st.depth && !IDepthStencil(st, x, y, f.z))
      return;
    IShade(st, f, colour);
  } else {
    if (!IShade(st, f, colour))
      return;
    if (st.depth && !IDepthStencil(st, x, y, f.z))
      return;
  }
  IWritePixel(st, x, y, colour);
}

// ---------------------------------------------------------------- triangles

inline std::int64_t IFloorDiv(std::int64_t a, std::int64_t b) {  // b > 0
  std::int64_t q = a / b;
  if ((a % b) != 0 && a < 0)
    --q;
  return q;
}

// The position in sub-pixels, rounded half away from zero (as llround, but
// inline: the product is exact and far inside the integers).
inline std::int64_t ISnap(float v) {
  v = std::min(std::max(v, -kCoordLimit), kCoordLimit);
  const double x = double(v) * kSubScale;
  const std::int64_t i = std::int64_t(x);  // toward zero
  const double f = x - double(i);          // exact
  return f >= 0.5 ? i + 1 : (f <= -0.5 ? i - 1 : i);
}

// Sets up a screen-space triangle; false when it covers no pixel centre
// candidates (empty, degenerate or outside the rectangle).
bool ISetupTriangle(const IState& st, const IScreenVertex* v[3], IChunk* chunk) {
  ITriangle t;
  std::int64_t X[3], Y[3];
  for (int i = 0; i < 3; ++i) {
    if (!std::isfinite(v[i]->x) || !std::isfinite(v[i]->y) || !std::isfinite(v[i]->z) ||
        !std::isfinite(v[i]->oow))
      return false;
  }
  for (int i = 0; i < 3; ++i) {
    X[i] = ISnap(v[i]->x);
    Y[i] = ISnap(v[i]->y);
  }
  std::int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (X[2] - X[0]) * (Y[1] - Y[0]);
  if (area == 0)
    return false;
  int order[3] = {0, 1, 2};
  if (area < 0) {
    std::swap(order[1], order[2]);
    area = -area;
  }
  std::int64_t minX = INT64_MAX, minY = INT64_MAX, maxX = INT64_MIN, maxY = INT64_MIN;
  for (int e = 0; e < 3; ++e) {
    const int a = order[e], b = order[(e + 1) % 3];
    t.vx[e] = X[a];
    t.vy[e] = Y[a];
    t.ex[e] = X[b] - X[a];
    t.ey[e] = Y[b] - Y[a];
    const bool topLeft = t.ey[e] < 0 || (t.ey[e] == 0 && t.ex[e] > 0);
    t.bias[e] = topLeft ? 0 : 1;
    minX = std::min(minX, X[a]);
    maxX = std::max(maxX, X[a]);
    minY = std::min(minY, Y[a]);
    maxY = std::max(maxY, Y[a]);
  }
  const std::int64_t one = 1 << kSubBits;
  t.minX = std::int32_t(std::max<std::int64_t>(IFloorDiv(minX + one - 1, one), st.rectX0));
  t.minY = std::int32_t(std::max<std::int64_t>(IFloorDiv(minY + one - 1, one), st.rectY0));
  t.maxX = std::int32_t(std::min<std::int64_t>(IFloorDiv(maxX, one), st.rectX1 - 1));
  t.maxY = std::int32_t(std::min<std::int64_t>(IFloorDiv(maxY, one), st.rectY1 - 1));
  if (t.minX > t.maxX || t.minY > t.maxY)
    return false;

  // Planes over the snapped positions, so that values agree with coverage.
  const float fx[3] = {float(X[0]) / kSubScale, float(X[1]) / kSubScale, float(X[2]) / kSubScale};
  const float fy[3] = {float(Y[0]) / kSubScale, float(Y[1]) / kSubScale, float(Y[2]) / kSubScale};
  const float dx1 = fx[1] - fx[0], dx2 = fx[2] - fx[0];
  const float dy1 = fy[1] - fy[0], dy2 = fy[2] - fy[0];
  const float farea = dx1 * dy2 - dx2 * dy1;
  if (farea == 0.0f)
    return false;
  const float inv = 1.0f / farea;
  t.x0 = fx[0];
  t.y0 = fy[0];
  t.planeOffset = std::uint32_t(chunk->planeCount);
  const int count = 2 + st.attrCount;
  chunk->planeCount += std::size_t(count) * 3;
  if (chunk->planes.size() < chunk->planeCount)
    chunk->planes.resize(std::max(chunk->planeCount, chunk->planes.size() * 2));
  float* plane = chunk->planes.data() + t.planeOffset;
  // Value k at the first vertex in plane[k], its x step in plane[count + k]
  // and its y step in plane[2 * count + k].
  auto makePlane = [&](float q0, float q1, float q2, int k) {
    const float d1 = q1 - q0, d2 = q2 - q0;
    plane[k] = q0;
    plane[count + k] = (d1 * dy2 - d2 * dy1) * inv;
    plane[2 * count + k] = (d2 * dx1 - d1 * dx2) * inv;
  };
  makePlane(v[0]->z, v[1]->z, v[2]->z, 0);
  makePlane(v[0]->oow, v[1]->oow, v[2]->oow, 1);
  for (int i = 0; i < st.attrCount; ++i)
    makePlane(v[0]->attr[i], v[1]->attr[i], v[2]->attr[i], 2 + i);
  chunk->pixels += std::uint64_t(t.maxX - t.minX + 1) * std::uint64_t(t.maxY - t.minY + 1);
  const std::uint32_t index = std::uint32_t(chunk->triangles.size());
  chunk->triangles.push_back(t);
  const int band0 = t.minY / kBandRows, band1 = t.maxY / kBandRows;
  const int column0 = t.minX / kTileColumns, column1 = t.maxX / kTileColumns;
  for (int band = band0; band <= band1; ++band) {
    for (int column = column0; column <= column1; ++column)
      chunk->bins[std::size_t(band * chunk->tilesX + column)].push_back(index);
  }
  if (chunk->binX1 < chunk->binX0) {
    chunk->binX0 = column0, chunk->binX1 = column1;
    chunk->binY0 = band0, chunk->binY1 = band1;
  } else {
    chunk->binX0 = std::min(chunk->binX0, column0), chunk->binX1 = std::max(chunk->binX1, column1);
    chunk->binY0 = std::min(chunk->binY0, band0), chunk->binY1 = std::max(chunk->binY1, band1);
  }
  return true;
}

// Waits until `done` is set: another thread is finishing what it waits
// for, so it looks a few times, then sleeps until that thread sets it.
inline void IAwait(const std::atomic<std::uint32_t>& done) {
  for (int i = 0; i < 256; ++i) {
    if (done.load(std::memory_order_acquire))
      return;
    _mm_pause();
  }
  while (!done.load(std::memory_order_acquire))
    done.wait(0, std::memory_order_acquire);
}

// ---------------------------------------------------------------- early depth

// Whether a draw may skip triangles hidden in a whole tile: a depth test
// that only lets nearer fragments through, and nothing else that a hidden
// fragment would change (no stencil), with the interpolated depth (no pixel
// program that writes its own).
bool IEarlyDepth(const IState& st) {
  return st.depth && st.zEnable && !st.stencil && !(st.ps && st.ps->writesDepth) &&
         (st.zFunc == GPU_CMP_LESS || st.zFunc == GPU_CMP_LESSEQUAL);
}

// What a tile's task knows of the depths stored in its part of the target
// (columns x0 .. x1 - 1 of rows y0 .. y1 - 1, inside the depth surface):
// once it has read them all, their farthest; until then, a depth it came
// across. Under LESS and LESSEQUAL stored depths only come nearer, so the
// farthest stays an upper bound, and a depth seen once only makes the tile
// look less hidden than it is. Back-to-front drawing stops reading at the
// first depth; front-to-back drawing reads a tile once.
class ITileDepth {
 public:
  ITileDepth(const IState& st, std::int32_t x0, std::int32_t x1, std::int32_t y0, std::int32_t y1)
      : m_st(st), m_x0(x0), m_x1(x1), m_y0(y0), m_y1(y1) {}

  // Whether every stored depth is nearer than `limit`.
  bool AllBelow(std::uint32_t limit) {
    if (m_known)
      return m_farthest < limit;
    if (m_seen >= limit)
      return false;
    const GpuImage& d = *m_st.depth;
    std::uint32_t farthest = 0;
    for (std::int32_t y = m_y0; y < m_y1; ++y) {
      const std::uint8_t* row = d.Row(std::uint32_t(y));
      std::uint32_t rowFarthest = 0;
      if (m_st.depth24) {
        const std::uint32_t* p = reinterpret_cast<const std::uint32_t*>(row) + m_x0;
        for (std::int32_t x = 0; x < m_x1 - m_x0; ++x)
          rowFarthest = std::max(rowFarthest, p[x] >> 8);
      } else {
        const std::uint16_t* p = reinterpret_cast<const std::uint16_t*>(row) + m_x0;
        for (std::int32_t x = 0; x < m_x1 - m_x0; ++x)
          rowFarthest = std::max(rowFarthest, std::uint32_t(p[x]));
      }
      if (rowFarthest >= limit) {
        m_seen = rowFarthest;
        return false;
      }
      farthest = std::max(farthest, rowFarthest);
    }
    m_known = true;
    m_farthest = farthest;
    return true;
  }

 private:
  const IState& m_st;
  std::int32_t m_x0, m_x1, m_y0, m_y1;
  bool m_known = false;
  std::uint32_t m_farthest = 0;
  std::uint32_t m_seen = 0;
};

// Whether every fragment of a triangle in columns x0 .. x1 - 1 of rows
// y0 .. y1 - 1 fails the draw's LESS or LESSEQUAL test against the tile's
// depths. The plane's smallest value over that rectangle is at a corner;
// the pixel loop's float evaluation can fall below the exact value by a
// few rounding steps of its largest term, which the margin covers.
bool ITriangleHidden(const IState& st, const ITriangle& t, const float* plane, std::int32_t x0,
                     std::int32_t x1, std::int32_t y0, std::int32_t y1, ITileDepth* tile) {
  const int count = 2 + st.attrCount;
  const double z0 = plane[0], dx = plane[count], dy = plane[2 * count];
  const double fx0 = double(std::max(x0, t.minX)) - t.x0;
  const double fx1 = double(std::min(x1 - 1, t.maxX)) - t.x0;
  const double fy0 = double(std::max(y0, t.minY)) - t.y0;
  const double fy1 = double(std::min(y1 - 1, t.maxY)) - t.y0;
  if (fx0 > fx1 || fy0 > fy1)
    return true;  // no pixel here
  const double lowest = z0 + std::min(dx * fx0, dx * fx1) + std::min(dy * fy0, dy * fy1);
  const double largest = std::fabs(z0) + std::max(std::fabs(dx * fx0), std::fabs(dx * fx1)) +
                         std::max(std::fabs(dy * fy0), std::fabs(dy * fy1));
  const double low = lowest - largest * 0x1p-18 - 1e-30;
  if (!(low == low) || low < -1.0)
    return false;
  // The fragments' depths quantise as IDepthOnly does, which keeps order:
  // none is below zq. LESSEQUAL fails where stored < zq, LESS where stored <= zq.
  const std::uint32_t zq = IQuantizeDepth(st, IClamp01(float(low) + st.depthBias));
  return tile->AllBelow(st.zFunc == GPU_CMP_LESS ? zq + 1 : zq);
}

// Draws the pixels of a set-up triangle in columns x0 .. x1 - 1 of rows
// y0 .. y1 - 1; `kOneStage` when the draw's states set `oneStage`.
template <bool kOneStage>
void IRasterTriangle(const IState& st, const ITriangle& t, const float* plane, std::int32_t x0,
                     std::int32_t x1, std::int32_t y0, std::int32_t y1, IFragment* f) {
  y0 = std::max(y0, t.minY);
  y1 = std::min(y1, t.maxY + 1);
  const int attrs = st.attrCount;
  const std::int64_t one = 1 << kSubBits;
  const int count = 2 + attrs;
  const float* pc = plane;
  const float* pdx = plane + count;
  const float* pdy = plane + 2 * count;
  // Row start values (two sets, as the span kernel may keep the previous
  // row's until this one's call) and x steps, padded with zeros to groups
  // of four.
  alignas(16) float aRows[2][kPadAttrs], aDx[kPadAttrs];
  for (int i = 0; i < attrs; ++i)
    aDx[i] = pdx[2 + i];
  // Three zeros after the last value cover the padding (stored one by one:
  // a loop of at most three would become calls to memset).
  static_assert(kMaxAttrs + 2 < kPadAttrs, "room for three zeros after the values");
  for (float* pad : {aRows[0] + attrs, aRows[1] + attrs, aDx + attrs})
    pad[0] = pad[1] = pad[2] = 0.0f;
  const bool plainWrite = st.target32 && !st.blend && st.writeMask == 0xF;
  ISpanRow span = {nullptr, 0, t.x0, 0, 0, nullptr, aDx, pdx, pdy, x0, x1};
  int rowSet = 0;
  ISpanCarry carry;
  // Edge e covers x where E(x) = base + step * x >= 0, with
  // E(x) = ex * (py - vy) - ey * (px - vx) - bias, px = x * one, py = y * one:
  // step = -ey * one, and base grows by ex * one a row. A sloped edge bounds
  // the row at floor(base / |step|) (from the left where step > 0:
  // ceil(-base / step) is minus that), carried from row to row as a
  // quotient q and a remainder r in [0, |step|), so that no row divides.
  // A flat edge (step 0) keeps its base in q: the row is empty below 0.
  std::int64_t q[3], r[3], dq[3], dr[3], div[3];
  int side[3];  // 1: bounds from the left, -1: from the right, 0: flat
  for (int e = 0; e < 3; ++e) {
    const std::int64_t base =
        t.ex[e] * (std::int64_t(y0) * one - t.vy[e]) + t.ey[e] * t.vx[e] - t.bias[e];
    const std::int64_t step = -t.ey[e] * one, rowStep = t.ex[e] * one;
    side[e] = step > 0 ? 1 : (step < 0 ? -1 : 0);
    div[e] = step > 0 ? step : -step;
    if (!side[e]) {
      q[e] = base;
      dq[e] = rowStep;
      r[e] = dr[e] = 0;
      continue;
    }
    q[e] = IFloorDiv(base, div[e]);
    r[e] = base - q[e] * div[e];
    dq[e] = IFloorDiv(rowStep, div[e]);
    dr[e] = rowStep - dq[e] * div[e];
  }
  for (std::int32_t y = y0; y < y1; ++y) {
    if (y != y0) {
      for (int e = 0; e < 3; ++e) {
        q[e] += dq[e];
        r[e] += dr[e];
        if (side[e] && r[e] >= div[e]) {
          r[e] -= div[e];
          ++q[e];
        }
      }
    }
    std::int64_t lo = std::max(t.minX, x0), hi = std::min(t.maxX, x1 - 1);
    for (int e = 0; e < 3; ++e) {
      if (side[e] > 0)
        lo = std::max(lo, -q[e]);
      else if (side[e] < 0)
        hi = std::min(hi, q[e]);
      else if (q[e] < 0)
        hi = lo - 1;
    }
    if (lo > hi)
      continue;
    std::uint8_t* row = st.target->Row(std::uint32_t(y));
    const float fy = float(y) - t.y0;
    const float zRow = pc[0] + pdy[0] * fy;
    const float wRow = pc[1] + pdy[1] * fy;
    float* aRow = aRows[rowSet];
    // pc + pdy * fy, four at a time where four values remain: the same
    // operations as one at a time.
    int i = 0;
    const __m128 vfy = _mm_set1_ps(fy);
    for (; i + 4 <= attrs; i += 4)
      _mm_store_ps(aRow + i, _mm_add_ps(_mm_loadu_ps(pc + 2 + i),
                                        _mm_mul_ps(_mm_loadu_ps(pdy + 2 + i), vfy)));
    for (; i < attrs; ++i)
      aRow[i] = pc[2 + i] + pdy[2 + i] * fy;
    if (st.wide.span) {
      span.row = row;
      span.y = y;
      span.zRow = zRow;
      span.wRow = wRow;
      span.aRow = aRow;
      st.wide.span(st, &span, lo, hi, &carry);
      rowSet ^= 1;
      continue;
    }
    for (std::int64_t x = lo; x <= hi; ++x) {
      const float fx = float(x) - t.x0;
      f->z = zRow + pdx[0] * fx;
      // Without alpha test the depth test comes first: a hidden pixel needs
      // none of its other values.
      if (kOneStage && st.depth &&
          !(st.stencil ? IDepthStencil(st, std::int32_t(x), y, f->z)
                       : IDepthOnly(st, std::int32_t(x), y, f->z)))
        continue;
      const float oow = wRow + pdx[1] * fx;
      const float w = 1.0f / oow;
      // (row + dx * fx) * w in each lane: the same operations as one at a time.
      const __m128 vfx = _mm_set1_ps(fx), vw = _mm_set1_ps(w);
      for (int i = 0; i < attrs; i += 4) {
        const __m128 a = _mm_add_ps(_mm_load_ps(aRow + i), _mm_mul_ps(_mm_load_ps(aDx + i), vfx));
        _mm_store_ps(f->attr + i, _mm_mul_ps(a, vw));
      }
      if (kOneStage) {
        // The stage's (u, v) are the only texture coordinates.
        for (int i = st.texStart; i < st.texStart + 2; ++i) {
          f->ddx[i] = (pdx[2 + i] - f->attr[i] * pdx[1]) * w;
          f->ddy[i] = (pdy[2 + i] - f->attr[i] * pdy[1]) * w;
        }
      } else if (st.needDerivatives) {
        // d(a / oow) = (da - a * doow) / oow, per texture-coordinate value.
        for (int i = st.texStart; i < attrs; ++i) {
          f->ddx[i] = (pdx[2 + i] - f->attr[i] * pdx[1]) * w;
          f->ddy[i] = (pdy[2 + i] - f->attr[i] * pdy[1]) * w;
        }
      }
      if (kOneStage) {
        float colour[4];
        IShadeOneStage(st, *f, colour);
        if (plainWrite) {
          const std::uint32_t argb = IToByte(colour[3]) << 24 | IToByte(colour[0]) << 16 |
                                     IToByte(colour[1]) << 8 | IToByte(colour[2]);
          std::memcpy(row + std::size_t(x) * 4, &argb, 4);
        } else {
          IWritePixel(st, std::int32_t(x), y, colour);
        }
      } else {
        IPixel(st, std::int32_t(x), y, *f);
      }
    }
  }
  if (carry.count)
    st.wide.span(st, nullptr, 0, -1, &carry);
}

// ---------------------------------------------------------------- waiting draws

// A filled draw set up and binned into tiles, waiting for its pixels. The
// rasteriser keeps a scene's draws (and, on several threads, its clears)
// until the scene ends or something needs their pixels sooner (a lock, a
// draw of another kind or into another target, ...) and then draws them as
// one job of tiles, each tile running them in order: the threads meet once
// for all of them instead of once a draw.
struct IPendingDraw {
  IState st;
  std::vector<IChunk> chunks;  // the first chunkCount hold the draw
  std::uint32_t chunkCount = 0;
  int tilesX = 0, tilesY = 0;
  bool earlyDepth = false;
  // A draw of lines (and wireframe edges) waits as its lines' ends, in
  // pairs, with the tiles their bounding box touches (columns lineX0 ..
  // lineX1 of rows lineY0 .. lineY1); each tile steps the lines across it.
  std::vector<IScreenVertex> lines;
  int lineX0 = 0, lineY0 = 0, lineX1 = -1, lineY1 = -1;

  void NoLines() {
    lines.clear();
    lineX0 = lineY0 = 0;
    lineX1 = lineY1 = -1;
  }
  // A clear waits among the draws too (chunkCount 0): the target's
  // rectangle `targetRect` to `colour`, the depth surface's `depthRect` as
  // GpuImage::FillDepth says; null images are not cleared.
  bool clear = false;
  GpuImage* clearTarget = nullptr;
  GpuImage* clearDepth = nullptr;
  GpuRect targetRect = {}, depthRect = {};
  std::uint32_t colour = 0, flags = 0, stencil = 0;
  float z = 0;
};

// The part of rectangle r in columns x0 .. x1 - 1 of rows y0 .. y1 - 1.
GpuRect IClip(const GpuRect& r, std::int32_t x0, std::int32_t x1, std::int32_t y0,
              std::int32_t y1) {
  GpuRect c = {std::max(r.left, x0), std::max(r.top, y0), std::min(r.right, x1),
               std::min(r.bottom, y1)};
  if (c.left >= c.right || c.top >= c.bottom)
    c = {0, 0, 0, 0};
  return c;
}

void IRasterLine(const IState& st, const IScreenVertex& a, const IScreenVertex& b, std::int32_t x0,
                 std::int32_t x1, std::int32_t y0, std::int32_t y1);

// Draws the triangles of `d` binned in the tile of row `band` and column
// `column` of the tile grid, or its clear's part of that tile.
void IRasterTile(const IPendingDraw& d, int band, int column, IFragment* f) {
  if (band >= d.tilesY || column >= d.tilesX)
    return;
  const IState& st = d.st;
  const std::size_t tile = std::size_t(band * d.tilesX + column);
  const std::int32_t y0 = band * kBandRows, x0 = column * kTileColumns;
  const std::int32_t y1 = y0 + kBandRows, x1 = x0 + kTileColumns;
  if (d.clear) {
    if (d.clearTarget)
      d.clearTarget->FillColor(IClip(d.targetRect, x0, x1, y0, y1), d.colour);
    if (d.clearDepth)
      d.clearDepth->FillDepth(IClip(d.depthRect, x0, x1, y0, y1), d.flags, d.z, d.stencil);
    return;
  }
  if (!d.lines.empty()) {
    if (band >= d.lineY0 && band <= d.lineY1 && column >= d.lineX0 && column <= d.lineX1) {
      for (std::size_t i = 0; i + 1 < d.lines.size(); i += 2)
        IRasterLine(st, d.lines[i], d.lines[i + 1], x0, x1, y0, y1);
    }
    return;
  }
  // Hidden triangles are skipped where the tile's depths are known: its
  // part of the target lies inside the depth surface.
  const std::int32_t cx0 = std::max(x0, st.rectX0), cx1 = std::min(x1, st.rectX1);
  const std::int32_t cy0 = std::max(y0, st.rectY0), cy1 = std::min(y1, st.rectY1);
  const bool early = d.earlyDepth && cx0 < cx1 && cy0 < cy1 &&
                     std::uint32_t(cx1) <= st.depth->width && std::uint32_t(cy1) <= st.depth->height;
  ITileDepth tileDepth(st, cx0, cx1, cy0, cy1);
  for (std::uint32_t c = 0; c < d.chunkCount; ++c) {
    const IChunk& chunk = d.chunks[c];
    if (!chunk.Touches(band, column))
      continue;
    for (std::uint32_t t : chunk.bins[tile]) {
      const ITriangle& tri = chunk.triangles[t];
      const float* plane = chunk.planes.data() + tri.planeOffset;
      if (early && ITriangleHidden(st, tri, plane, cx0, cx1, cy0, cy1, &tileDepth))
        continue;
      if (st.oneStage)
        IRasterTriangle<true>(st, tri, plane, x0, x1, y0, y1, f);
      else
        IRasterTriangle<false>(st, tri, plane, x0, x1, y0, y1, f);
    }
  }
}

// ---------------------------------------------------------------- lines

// Draws a line between two screen vertices; the last pixel is left out so
// that strips do not draw shared ends twice.
// Draws the line from a to b, leaving out its last pixel; only its pixels in
// columns x0 .. x1 - 1 of rows y0 .. y1 - 1 (and in the draw's rectangle).
void IRasterLine(const IState& st, const IScreenVertex& a, const IScreenVertex& b, std::int32_t x0,
                 std::int32_t x1, std::int32_t y0, std::int32_t y1) {
  const float dx = b.x - a.x, dy = b.y - a.y;
  const bool xMajor = std::fabs(dx) >= std::fabs(dy);
  const float start = xMajor ? a.x : a.y, end = xMajor ? b.x : b.y;
  const float length = end - start;
  if (length == 0.0f || !std::isfinite(length) ||
      !std::isfinite(a.x + a.y + b.x + b.y + a.z + b.z + a.oow + b.oow))
    return;
  // The fragment of the one-pixel path; the line kernel interpolates its own.
  IFragment f;
  if (!st.wide.line) {
    std::memset(f.ddx, 0, sizeof(f.ddx));
    std::memset(f.ddy, 0, sizeof(f.ddy));
  }
  const float lo = std::min(start, end), hi = std::max(start, end);
  const float limit = kCoordLimit;
  std::int32_t m0 = std::int32_t(std::ceil(std::max(lo, -limit)));
  std::int32_t m1 = std::int32_t(std::ceil(std::min(hi, limit))) - 1;
  if (end < start) {  // the end pixel is the one at `lo`; leave it out instead
    m0 = std::int32_t(std::floor(std::max(lo, -limit))) + 1;
    m1 = std::int32_t(std::floor(std::min(hi, limit)));
  }
  x0 = std::max(x0, st.rectX0), x1 = std::min(x1, st.rectX1);
  y0 = std::max(y0, st.rectY0), y1 = std::min(y1, st.rectY1);
  // Steps outside the columns (or rows) along the major axis draw nothing.
  m0 = std::max(m0, xMajor ? x0 : y0);
  m1 = std::min(m1, (xMajor ? x1 : y1) - 1);
  ILineLanes lanes;
  lanes.a = &a;
  lanes.b = &b;
  lanes.n = 0;
  for (std::int32_t m = m0; m <= m1; ++m) {
    const float t = (float(m) - start) / length;
    const float minor = xMajor ? a.y + dy * t : a.x + dx * t;
    const std::int32_t n = std::int32_t(std::floor(minor + 0.5f));
    const std::int32_t x = xMajor ? m : n, y = xMajor ? n : m;
    if (x < x0 || x >= x1 || y < y0 || y >= y1)
      continue;
    if (st.wide.line) {
      lanes.x[lanes.n] = x;
      lanes.y[lanes.n] = y;
      lanes.t[lanes.n] = t;
      if (++lanes.n == kLineLanes) {
        st.wide.line(st, lanes);
        lanes.n = 0;
      }
      continue;
    }
    f.z = a.z + (b.z - a.z) * t;
    const float oow = a.oow + (b.oow - a.oow) * t;
    const float w = 1.0f / oow;
    for (int i = 0; i < st.attrCount; ++i)
      f.attr[i] = (a.attr[i] + (b.attr[i] - a.attr[i]) * t) * w;
    IPixel(st, x, y, f);
  }
  if (lanes.n)
    st.wide.line(st, lanes);
}

// ---------------------------------------------------------------- clipping

inline float IPlaneDistance(const float* p, int plane) {
  switch (plane) {
    case 0:
      return p[3] + p[0];
    case 1:
      return p[3] - p[0];
    case 2:
      return p[3] + p[1];
    case 3:
      return p[3] - p[1];
    case 4:
      return p[2];
    default:
      return p[3] - p[2];
  }
}

inline std::uint32_t IOutcode(const float* p) {
  std::uint32_t code = 0;
  for (int plane = 0; plane < 6; ++plane) {
    if (!(IPlaneDistance(p, plane) >= 0.0f))
      code |= 1u << plane;
  }
  return code;
}

// The point where the edge inside -> outside crosses a plane. Always
// computed from the inside end so that shared edges split identically.
void IIntersect(const IClipVertex& in, const IClipVertex& out, float dIn, float dOut, int attrs,
                IClipVertex* result) {
  const float t = dIn / (dIn - dOut);
  for (int i = 0; i < 4; ++i)
    result->pos[i] = in.pos[i] + (out.pos[i] - in.pos[i]) * t;
  for (int i = 0; i < attrs; ++i)
    result->attr[i] = in.attr[i] + (out.attr[i] - in.attr[i]) * t;
}

// Clips a polygon in place against the planes named in `planes`; returns the
// vertex count left.
int IClipPolygon(IClipVertex* poly, int count, std::uint32_t planes, int attrs,
                 IClipVertex* scratch) {
  for (int plane = 0; plane < 6 && count >= 2; ++plane) {
    if (!(planes & (1u << plane)))
      continue;
    int n = 0;
    for (int i = 0; i < count; ++i) {
      const IClipVertex& a = poly[i];
      const IClipVertex& b = poly[(i + 1) % count];
      const float da = IPlaneDistance(a.pos, plane), db = IPlaneDistance(b.pos, plane);
      const bool ina = da >= 0.0f, inb = db >= 0.0f;
      if (ina)
        scratch[n++] = a;
      if (ina != inb && n < kMaxClipVerts) {
        if (ina)
          IIntersect(a, b, da, db, attrs, &scratch[n++]);
        else
          IIntersect(b, a, db, da, attrs, &scratch[n++]);
      }
    }
    std::memcpy(poly, scratch, sizeof(IClipVertex) * std::size_t(n));
    count = n;
  }
  return count;
}

// Draws waiting for their pixels, drawn together as one job of tiles.
struct IBatch {
  // The waiting draws are the first `pending`; the rest are kept with
  // their memory for the next ones.
  std::vector<std::unique_ptr<IPendingDraw>> draws;
  std::uint32_t pending = 0;
  std::uint64_t pendingPixels = 0;  // their bounding boxes' pixels
  // The target and depth surface they write (null until one does).
  const GpuImage* pendingTarget = nullptr;
  const GpuImage* pendingDepth = nullptr;
  // The tiles with triangles, those with the most first (see Plan).
  std::vector<std::uint32_t> tileOrder;
  std::vector<std::uint64_t> tileCost;
  int tilesX = 0;

  // The record of the next draw to wait.
  IPendingDraw& Next() {
    if (draws.size() <= pending)
      draws.emplace_back(new IPendingDraw());
    return *draws[pending];
  }

  // Whether a draw or clear writing `target` and `depth` (null: not
  // written) may wait with those waiting: they share one target and one
  // depth surface, so that nothing waiting writes what a later draw reads
  // as a texture.
  bool Joins(const GpuImage* target, const GpuImage* depth) const {
    return pending < kMaxPendingDraws && !(target && pendingTarget && target != pendingTarget) &&
           !(depth && pendingDepth && depth != pendingDepth);
  }
  // Counts the record Next() returned as waiting.
  void Wait(const GpuImage* target, const GpuImage* depth, std::uint64_t pixels) {
    ++pending;
    pendingPixels += pixels;
    if (target)
      pendingTarget = target;
    if (depth)
      pendingDepth = depth;
  }
  void Clear() {
    pending = 0;
    pendingPixels = 0;
    pendingTarget = pendingDepth = nullptr;
  }

  // Orders the tiles with triangles, those with the most first, so that
  // the last tasks handed out are short and the threads finish together.
  void Plan() {
    int tilesY = 0;
    tilesX = 0;
    for (std::uint32_t d = 0; d < pending; ++d) {
      tilesX = std::max(tilesX, draws[d]->tilesX);
      tilesY = std::max(tilesY, draws[d]->tilesY);
    }
    const std::uint32_t tiles = std::uint32_t(tilesX * tilesY);
    tileCost.assign(tiles, 0);
    for (std::uint32_t d = 0; d < pending; ++d) {
      const IPendingDraw& draw = *draws[d];
      if (draw.clear) {
        // A clear's tiles count as one triangle each.
        for (int band = 0; band < draw.tilesY; ++band)
          for (int column = 0; column < draw.tilesX; ++column)
            ++tileCost[std::size_t(band * tilesX + column)];
      }
      // And lines as one each.
      for (int band = draw.lineY0; band <= draw.lineY1; ++band)
        for (int column = draw.lineX0; column <= draw.lineX1; ++column)
          tileCost[std::size_t(band * tilesX + column)] += draw.lines.size() / 2;
      for (std::uint32_t c = 0; c < draw.chunkCount; ++c) {
        const IChunk& chunk = draw.chunks[c];
        for (int band = chunk.binY0; band <= chunk.binY1; ++band)
          for (int column = chunk.binX0; column <= chunk.binX1; ++column)
            tileCost[std::size_t(band * tilesX + column)] +=
                chunk.bins[std::size_t(band * draw.tilesX + column)].size();
      }
    }
    tileOrder.clear();
    for (std::uint32_t t = 0; t < tiles; ++t)
      if (tileCost[t])
        tileOrder.push_back(t);
    std::stable_sort(tileOrder.begin(), tileOrder.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return tileCost[a] > tileCost[b]; });
  }

  // Draws every waiting draw in the tile of task `task` of the plan.
  void DrawTile(std::uint32_t task, IFragment* f) const {
    const std::uint32_t tile = tileOrder[task];
    const int band = int(tile / std::uint32_t(tilesX)), column = int(tile % std::uint32_t(tilesX));
    for (std::uint32_t d = 0; d < pending; ++d)
      IRasterTile(*draws[d], band, column, f);
  }
};

}  // namespace

// ---------------------------------------------------------------- the rasteriser

struct CGpuRasterizer::Impl {
  IState st;
  // The draws being recorded, and those the workers are drawing on their
  // own meanwhile (null when they are not): see Hand.
  IBatch batches[2];
  IBatch* waiting = &batches[0];
  IBatch* drawing = nullptr;
  // Whether each vertex task of a draw is done, when the vertices and the
  // set-up run as one job (see DrawBatch). One cache line each, as
  // different threads write them.
  struct alignas(64) IReady {
    std::atomic<std::uint32_t> done{0};
  };
  std::unique_ptr<IReady[]> ready;
  std::uint32_t readyCount = 0;
  std::vector<IScreenVertex> lineVerts;               // pairs
  std::vector<std::unique_ptr<IFragment>> fragments;  // per thread slot

  void Project(const IClipVertex& c, IScreenVertex* s) const {
    const float oow = 1.0f / c.pos[3];
    s->x = st.vpX + (c.pos[0] * oow + 1.0f) * 0.5f * st.vpW;
    s->y = st.vpY + (1.0f - c.pos[1] * oow) * 0.5f * st.vpH;
    s->z = st.minZ + c.pos[2] * oow * (st.maxZ - st.minZ);
    s->oow = oow;
    for (int i = 0; i < st.attrCount; ++i)
      s->attr[i] = c.attr[i] * oow;
  }

  void FromPretransformed(const GpuTransformedVertex& v, IScreenVertex* s) const {
    float rhw = v.position[3];
    if (!(rhw > 0.0f) || !std::isfinite(rhw))
      rhw = 1.0f;
    s->x = v.position[0];
    s->y = v.position[1];
    s->z = v.position[2];
    s->oow = rhw;
    IGatherAttrs(st, v, s->attr);
    for (int i = 0; i < st.attrCount; ++i)
      s->attr[i] *= rhw;
  }

  // Whether a screen polygon survives culling (all its triangles share the winding).
  bool Culled(const IScreenVertex* v, int count) const {
    if (st.cullMode != GPU_CULL_CW && st.cullMode != GPU_CULL_CCW)
      return false;
    double area = 0;
    for (int i = 0; i < count; ++i) {
      const IScreenVertex& a = v[i];
      const IScreenVertex& b = v[(i + 1) % count];
      area += double(a.x) * b.y - double(b.x) * a.y;
    }
    // With y pointing down a positive area runs clockwise on screen.
    if (area == 0)
      return true;
    return st.cullMode == GPU_CULL_CW ? area > 0 : area < 0;
  }

  // Assembles, clips, culls and sets up one triangle into `chunk`, or
  // collects its edges for wireframe.
  void Triangle(const GpuPrimitiveBatch& batch, const std::uint32_t idx[3], IChunk* chunk,
                std::vector<IScreenVertex>* edges) {
    IScreenVertex screen[kMaxClipVerts];
    int count = 3;
    if (batch.pretransformed) {
      for (int i = 0; i < 3; ++i)
        FromPretransformed(batch.vertices[idx[i]], &screen[i]);
      if (st.flat) {
        // Both colours of the first vertex, weighted as each vertex's own.
        float first[kMaxAttrs];
        IGatherAttrs(st, batch.vertices[idx[0]], first);
        for (int i = 1; i < 3; ++i) {
          for (int k = 0; k < 4; ++k) {
            screen[i].attr[k] = first[k] * screen[i].oow;
            if (st.specularOffset >= 0)
              screen[i].attr[st.specularOffset + k] = first[st.specularOffset + k] * screen[i].oow;
          }
        }
      }
    } else {
      IClipVertex poly[kMaxClipVerts], scratch[kMaxClipVerts];
      std::uint32_t any = 0, all = 0x3F;
      for (int i = 0; i < 3; ++i) {
        const GpuTransformedVertex& v = batch.vertices[idx[i]];
        std::memcpy(poly[i].pos, v.position, sizeof(poly[i].pos));
        IGatherAttrs(st, v, poly[i].attr);
        const std::uint32_t code = IOutcode(poly[i].pos);
        any |= code;
        all &= code;
      }
      if (all)
        return;
      if (st.flat) {
        for (int i = 1; i < 3; ++i) {
          std::memcpy(poly[i].attr, poly[0].attr, sizeof(float) * 4);
          if (st.specularOffset >= 0)
            std::memcpy(poly[i].attr + st.specularOffset, poly[0].attr + st.specularOffset,
                        sizeof(float) * 4);
        }
      }
      if (any)
        count = IClipPolygon(poly, 3, any, st.attrCount, scratch);
      if (count < 3)
        return;
      for (int i = 0; i < count; ++i) {
        if (!(poly[i].pos[3] > 0.0f))
          return;
        Project(poly[i], &screen[i]);
      }
    }
    if (Culled(screen, count))
      return;
    if (st.fillMode == GPU_FILL_WIREFRAME || st.fillMode == GPU_FILL_POINT) {
      for (int i = 0; i < count; ++i) {
        edges->push_back(screen[i]);
        edges->push_back(screen[(i + 1) % count]);
      }
      return;
    }
    for (int i = 1; i + 1 < count; ++i) {
      const IScreenVertex* tri[3] = {&screen[0], &screen[i], &screen[i + 1]};
      ISetupTriangle(st, tri, chunk);
    }
  }

  void Line(const GpuPrimitiveBatch& batch, std::uint32_t i0, std::uint32_t i1) {
    IScreenVertex a, b;
    if (batch.pretransformed) {
      FromPretransformed(batch.vertices[i0], &a);
      FromPretransformed(batch.vertices[i1], &b);
    } else {
      IClipVertex poly[kMaxClipVerts], scratch[kMaxClipVerts];
      for (int i = 0; i < 2; ++i) {
        const GpuTransformedVertex& v = batch.vertices[i == 0 ? i0 : i1];
        std::memcpy(poly[i].pos, v.position, sizeof(poly[i].pos));
        IGatherAttrs(st, v, poly[i].attr);
      }
      const std::uint32_t c0 = IOutcode(poly[0].pos), c1 = IOutcode(poly[1].pos);
      if (c0 & c1)
        return;
      // A line is a two-vertex polygon: clipping it keeps the inside part.
      int count = 2;
      if (c0 | c1) {
        for (int plane = 0; plane < 6; ++plane) {
          if (!((c0 | c1) & (1u << plane)))
            continue;
          const float d0 = IPlaneDistance(poly[0].pos, plane);
          const float d1 = IPlaneDistance(poly[1].pos, plane);
          if (d0 < 0 && d1 < 0) {
            count = 0;
            break;
          }
          if (d0 < 0) {
            IIntersect(poly[1], poly[0], d1, d0, st.attrCount, &scratch[0]);
            poly[0] = scratch[0];
          } else if (d1 < 0) {
            IIntersect(poly[0], poly[1], d0, d1, st.attrCount, &scratch[0]);
            poly[1] = scratch[0];
          }
        }
      }
      if (count < 2 || !(poly[0].pos[3] > 0.0f) || !(poly[1].pos[3] > 0.0f))
        return;
      Project(poly[0], &a);
      Project(poly[1], &b);
    }
    lineVerts.push_back(a);
    lineVerts.push_back(b);
  }
};

namespace {

bool IHasAvx2() {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return avx2;
}

// AVX-512 with the byte-and-word and double-and-quad parts the sixteen-lane
// kernels use (the check includes the system's support of the registers).
bool IHasAvx512() {
  static const bool avx512 = __builtin_cpu_supports("avx512f") &&
                             __builtin_cpu_supports("avx512bw") &&
                             __builtin_cpu_supports("avx512dq");
  return avx512;
}

// The wide kernels for a draw's states and a pixel width; null for one
// pixel at a time.
IRaster::IKernels IKernelsFor(const IRaster::IState& st, std::uint32_t width) {
  using namespace IRaster;
  if (width == 16) {
    if (st.ps)
      return KernelsAvx512Program(st);
    return st.oneStage ? KernelsAvx512OneStage(st) : KernelsAvx512Stages(st);
  }
  if (width != 8 && width != 4)
    return {nullptr, nullptr};
  const bool avx2 = width == 8;
  if (st.ps)
    return avx2 ? KernelsAvx2Program(st) : KernelsSse2Program(st);
  if (st.oneStage)
    return avx2 ? KernelsAvx2OneStage(st) : KernelsSse2OneStage(st);
  return avx2 ? KernelsAvx2Stages(st) : KernelsSse2Stages(st);
}

}  // namespace

void CGpuRasterizer::SetPixelWidth(std::uint32_t lanes) {
  if (lanes == 1 || lanes == 4)
    m_pixelWidth = lanes;
  else if (lanes == 8 || !IHasAvx512())
    m_pixelWidth = IHasAvx2() ? 8 : 4;  // SSE2 is part of every x86-64 CPU
  else
    m_pixelWidth = 16;
}

CGpuRasterizer::CGpuRasterizer(std::uint32_t threads) : m_impl(new Impl()) {
  SetPixelWidth(0);
  SetThreads(threads);
  m_threadCount = m_threadCount ? m_threadCount : 1;
}

CGpuRasterizer::~CGpuRasterizer() {
  // The workers must be done with the draws before the draws go.
  FinishDrawing();
}

void CGpuRasterizer::SetThreads(std::uint32_t threads) {
  if (threads == 0)
    threads = std::max(1u, std::thread::hardware_concurrency());
  threads = std::min(threads, 64u);
  if (threads == m_threadCount)
    return;
  Flush();  // on the threads the waiting draws were set up for
  m_threadCount = threads;
  m_workers.reset();  // made again by the first draw large enough to share
  // Each thread's scratch, made while no job runs.
  Impl& im = *m_impl;
  while (im.fragments.size() < m_threadCount)
    im.fragments.emplace_back(new IFragment());
}

CGpuWorkers* CGpuRasterizer::Workers() {
  if (m_threadCount < 2)
    return nullptr;
  if (!m_workers)
    m_workers.reset(new CGpuWorkers(m_threadCount - 1));
  return m_workers.get();
}

void CGpuRasterizer::DrawBatch(CGpuDevice& device, const GpuPrimitiveBatch& batch) {
  DrawBatch(device, batch, nullptr);
  Flush();
}

void CGpuRasterizer::Resolve(CGpuDevice& device, const GpuImage* image) {
  (void)device, (void)image;
  Flush();
}

void CGpuRasterizer::DrawBatch(CGpuDevice& device, const GpuPrimitiveBatch& batch,
                               const GpuVertexStage* vertices) {
  Impl& im = *m_impl;
  if (!IPrepare(device, batch, &im.st))
    return;
  im.st.wide = IKernelsFor(im.st, m_pixelWidth);
  const IState& st = im.st;

  auto index = [&](std::uint32_t i) -> std::uint32_t {
    return batch.indices ? (i < batch.indexCount ? batch.indices[i] : ~0u) : i;
  };
  auto valid = [&](std::uint32_t i) { return i < batch.vertexCount; };

  const bool trianglePrimitives = batch.type == GPU_PT_TRIANGLELIST ||
                                  batch.type == GPU_PT_TRIANGLESTRIP ||
                                  batch.type == GPU_PT_TRIANGLEFAN;
  const bool filled = trianglePrimitives && st.fillMode != GPU_FILL_WIREFRAME &&
                      st.fillMode != GPU_FILL_POINT;
  const bool lines = batch.type == GPU_PT_LINELIST || batch.type == GPU_PT_LINESTRIP;
  if (!trianglePrimitives && !lines)
    return;  // points draw nothing
  // The waiting draws go first where this one cannot join them: they share
  // a target and a depth surface (one drawn into may be read as a texture
  // next). They are drawn meanwhile where this one waits too.
  if (!im.waiting->Joins(st.target, st.depth))
    Hand();

  // A filled draw of several chunks of triangles runs its vertices (when
  // they are still to be processed) and the set-up of each chunk as one
  // job, each chunk waiting only for the vertex tasks it reads.
  const std::uint32_t triangles = batch.primitiveCount;
  const std::uint32_t chunkCount = (triangles + kChunkTriangles - 1) / kChunkTriangles;
  const bool oneJob = m_threadCount > 1 && filled && chunkCount > 1;
  const std::uint32_t vertexTasks = vertices ? vertices->tasks : 0;
  if (vertexTasks && !oneJob) {
    if (CGpuWorkers* workers = Workers())
      workers->Run(vertexTasks, *vertices->job);
    else
      for (std::uint32_t t = 0; t < vertexTasks; ++t)
        (*vertices->job)(t, 0);
  }

  im.lineVerts.clear();
  if (lines) {
    for (std::uint32_t p = 0; p < batch.primitiveCount; ++p) {
      const std::uint32_t first = batch.type == GPU_PT_LINELIST ? p * 2 : p;
      const std::uint32_t i0 = index(first), i1 = index(first + 1);
      if (valid(i0) && valid(i1))
        im.Line(batch, i0, i1);
    }
    DrawLines();
    return;
  }

  // Setup, in chunks of triangles that may run in parallel, into the
  // record of the next waiting draw.
  IBatch& waiting = *im.waiting;
  IPendingDraw& draw = waiting.Next();
  draw.NoLines();
  draw.tilesY = (st.rectY1 + kBandRows - 1) / kBandRows;
  draw.tilesX = (st.rectX1 + kTileColumns - 1) / kTileColumns;
  draw.chunkCount = chunkCount;
  const std::uint32_t tiles = std::uint32_t(draw.tilesX * draw.tilesY);
  if (draw.chunks.size() < chunkCount)
    draw.chunks.resize(chunkCount);
  std::vector<std::vector<IScreenVertex>> edges(filled ? 0 : chunkCount);
  // The vertices of triangle p.
  auto corners = [&](std::uint32_t p, std::uint32_t idx[3]) {
    if (batch.type == GPU_PT_TRIANGLELIST) {
      idx[0] = index(p * 3), idx[1] = index(p * 3 + 1), idx[2] = index(p * 3 + 2);
    } else if (batch.type == GPU_PT_TRIANGLESTRIP) {
      // Odd triangles of a strip swap two vertices to keep the winding.
      idx[0] = index(p);
      idx[1] = index(p + 1 + (p & 1));
      idx[2] = index(p + 2 - (p & 1));
    } else {
      idx[0] = index(0), idx[1] = index(p + 1), idx[2] = index(p + 2);
    }
  };
  auto setup = [&](std::uint32_t c, std::uint32_t) {
    IChunk& chunk = draw.chunks[c];
    chunk.triangles.clear();
    chunk.planeCount = 0;
    chunk.pixels = 0;
    // Only the bins its last use touched hold triangles.
    for (int band = chunk.binY0; band <= chunk.binY1; ++band) {
      for (int column = chunk.binX0; column <= chunk.binX1; ++column)
        chunk.bins[std::size_t(band * chunk.tilesX + column)].clear();
    }
    chunk.binX0 = chunk.binY0 = 0;
    chunk.binX1 = chunk.binY1 = -1;
    chunk.tilesX = draw.tilesX;
    chunk.bins.resize(tiles);
    std::vector<IScreenVertex>* chunkEdges = filled ? nullptr : &edges[c];
    const std::uint32_t end = std::min(triangles, (c + 1) * kChunkTriangles);
    for (std::uint32_t p = c * kChunkTriangles; p < end; ++p) {
      std::uint32_t idx[3];
      corners(p, idx);
      if (valid(idx[0]) && valid(idx[1]) && valid(idx[2]))
        im.Triangle(batch, idx, &chunk, chunkEdges);
    }
  };
  if (oneJob && vertexTasks) {
    // Tasks in the order they are handed out: vertex tasks, then set-up
    // chunks, each waiting only for vertex tasks handed out before it, so
    // the job always finishes.
    if (im.readyCount < vertexTasks) {
      im.ready.reset(new Impl::IReady[vertexTasks]);
      im.readyCount = vertexTasks;
    }
    Impl::IReady* ready = im.ready.get();
    for (std::uint32_t t = 0; t < vertexTasks; ++t)
      ready[t].done.store(0, std::memory_order_relaxed);  // published by Run
    Workers()->Run(vertexTasks + chunkCount, [&](std::uint32_t task, std::uint32_t slot) {
      if (task < vertexTasks) {
        (*vertices->job)(task, slot);
        ready[task].done.store(1, std::memory_order_release);
        ready[task].done.notify_all();
        return;
      }
      const std::uint32_t c = task - vertexTasks;
      // The vertex tasks that wrote the vertices this chunk reads.
      std::uint32_t lo = ~0u, hi = 0;
      const std::uint32_t end = std::min(triangles, (c + 1) * kChunkTriangles);
      for (std::uint32_t p = c * kChunkTriangles; p < end; ++p) {
        std::uint32_t idx[3];
        corners(p, idx);
        for (std::uint32_t i : idx) {
          if (valid(i)) {
            lo = std::min(lo, i);
            hi = std::max(hi, i);
          }
        }
      }
      for (std::uint32_t t = lo / vertices->chunk; lo <= hi && t <= hi / vertices->chunk; ++t)
        IAwait(ready[t].done);
      setup(c, slot);
    });
  } else if (m_threadCount > 1 && chunkCount > 1) {
    Workers()->Run(chunkCount, setup);
  } else {
    for (std::uint32_t c = 0; c < chunkCount; ++c)
      setup(c, 0);
  }

  if (!filled) {
    // Wireframe edges, in primitive order.
    for (const auto& list : edges)
      im.lineVerts.insert(im.lineVerts.end(), list.begin(), list.end());
    DrawLines();
    return;
  }

  std::uint64_t pixels = 0;
  for (std::uint32_t c = 0; c < chunkCount; ++c)
    pixels += draw.chunks[c].pixels;
  if (pixels == 0)
    return;
  ICopyState(st, &draw.st);
  if (draw.st.psSampling.user == &im.st)
    draw.st.psSampling.user = &draw.st;
  draw.earlyDepth = IEarlyDepth(st);
  draw.clear = false;
  waiting.Wait(st.target, st.depth, pixels);
  // One thread has no meeting to save, and its pixels are drawn faster
  // while the set-up it reads is still in its caches.
  if (m_threadCount == 1) {
    Flush();
    return;
  }
  // The waiting draws are handed to the workers as soon as they are free,
  // so that they draw while this thread sets up the next draws.
  if (waiting.pendingPixels >= m_sharePixels && (!im.drawing || m_workers->Done()))
    Hand();
}

void CGpuRasterizer::DrawLines() {
  Impl& im = *m_impl;
  const IState& st = im.st;
  const std::vector<IScreenVertex>& pairs = im.lineVerts;
  constexpr std::int32_t kAll = std::numeric_limits<std::int32_t>::max();
  if (m_threadCount == 1) {
    // One thread draws them at once, as every draw.
    for (std::size_t i = 0; i + 1 < pairs.size(); i += 2)
      IRasterLine(st, pairs[i], pairs[i + 1], -kAll, kAll, -kAll, kAll);
    return;
  }
  // The pixels they may reach: their ends' bounding box, a pixel wider on
  // each side for rounding, within the draw's rectangle. Lines with ends
  // that are not numbers draw nothing.
  float x0 = kCoordLimit, y0 = kCoordLimit, x1 = -kCoordLimit, y1 = -kCoordLimit;
  std::uint64_t pixels = 0;
  for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) {
    const IScreenVertex& a = pairs[i];
    const IScreenVertex& b = pairs[i + 1];
    if (!std::isfinite(a.x + a.y + b.x + b.y))
      continue;
    x0 = std::min({x0, a.x, b.x});
    y0 = std::min({y0, a.y, b.y});
    x1 = std::max({x1, a.x, b.x});
    y1 = std::max({y1, a.y, b.y});
    pixels += std::uint64_t(std::min(kCoordLimit, std::max(std::fabs(b.x - a.x), std::fabs(b.y - a.y)))) + 1;
  }
  const std::int32_t left = std::max(st.rectX0, std::int32_t(std::floor(std::max(x0, -kCoordLimit))) - 1);
  const std::int32_t top = std::max(st.rectY0, std::int32_t(std::floor(std::max(y0, -kCoordLimit))) - 1);
  const std::int32_t right = std::min(st.rectX1, std::int32_t(std::ceil(std::min(x1, kCoordLimit))) + 2);
  const std::int32_t bottom = std::min(st.rectY1, std::int32_t(std::ceil(std::min(y1, kCoordLimit))) + 2);
  if (left >= right || top >= bottom)
    return;
  IBatch& waiting = *im.waiting;
  IPendingDraw& draw = waiting.Next();
  draw.tilesY = (st.rectY1 + kBandRows - 1) / kBandRows;
  draw.tilesX = (st.rectX1 + kTileColumns - 1) / kTileColumns;
  draw.chunkCount = 0;
  draw.clear = false;
  draw.earlyDepth = false;
  draw.lines.assign(pairs.begin(), pairs.end());
  draw.lineX0 = left / kTileColumns;
  draw.lineX1 = (right - 1) / kTileColumns;
  draw.lineY0 = top / kBandRows;
  draw.lineY1 = (bottom - 1) / kBandRows;
  ICopyState(st, &draw.st);
  if (draw.st.psSampling.user == &im.st)
    draw.st.psSampling.user = &draw.st;
  waiting.Wait(st.target, st.depth, pixels);
}

void CGpuRasterizer::Flush() {
  FinishDrawing();
  IBatch& waiting = *m_impl->waiting;
  if (!waiting.pending)
    return;
  waiting.Plan();
  const std::uint32_t tasks = std::uint32_t(waiting.tileOrder.size());
  auto raster = [&](std::uint32_t task, std::uint32_t slot) {
    waiting.DrawTile(task, m_impl->fragments[slot].get());
  };
  if (m_threadCount > 1 && waiting.pendingPixels >= m_sharePixels)
    Workers()->Run(tasks, raster);
  else
    for (std::uint32_t task = 0; task < tasks; ++task)
      raster(task, 0);
  waiting.Clear();
}

void CGpuRasterizer::Hand() {
  Impl& im = *m_impl;
  IBatch& waiting = *im.waiting;
  if (m_threadCount < 2 || waiting.pendingPixels < m_sharePixels) {
    Flush();
    return;
  }
  FinishDrawing();
  waiting.Plan();
  // The workers draw these (the records and their plan stay put: this
  // thread records into the other batch) while this thread goes on.
  im.drawing = &waiting;
  im.waiting = &im.batches[im.drawing == &im.batches[0] ? 1 : 0];
  Workers()->Start(std::uint32_t(waiting.tileOrder.size()),
                   [&im, &waiting](std::uint32_t task, std::uint32_t slot) {
                     waiting.DrawTile(task, im.fragments[slot].get());
                   });
}

void CGpuRasterizer::FinishDrawing() {
  Impl& im = *m_impl;
  if (!im.drawing)
    return;
  m_workers->Finish();
  im.drawing->Clear();
  im.drawing = nullptr;
}

bool CGpuRasterizer::Clear(CGpuDevice& device, const GpuRect& rect, std::uint32_t flags,
                           std::uint32_t color, float z, std::uint32_t stencil) {
  // On one thread the device clears at once.
  if (m_threadCount == 1)
    return false;
  Impl& im = *m_impl;
  GpuImage* target = (flags & GPU_CLEAR_TARGET) ? &device.CurrentRenderTarget()->Image() : nullptr;
  GpuImage* depth = (flags & (GPU_CLEAR_ZBUFFER | GPU_CLEAR_STENCIL))
                        ? &device.CurrentDepthStencil()->Image()
                        : nullptr;
  GpuRect depthRect = {};
  if (depth) {
    depthRect = IClip(rect, 0, std::int32_t(depth->width), 0, std::int32_t(depth->height));
    if (depthRect.right == 0)
      depth = nullptr;
  }
  if (!target && !depth)
    return true;
  if (!im.waiting->Joins(target, depth))
    Hand();
  IBatch& waiting = *im.waiting;
  IPendingDraw& clear = waiting.Next();
  clear.NoLines();
  clear.clear = true;
  clear.chunkCount = 0;
  clear.clearTarget = target;
  clear.clearDepth = depth;
  clear.targetRect = rect;
  clear.depthRect = depthRect;
  clear.colour = color;
  clear.flags = flags;
  clear.z = z;
  clear.stencil = stencil;
  // The tiles it touches.
  const std::int32_t right = std::max(target ? rect.right : 0, depth ? depthRect.right : 0);
  const std::int32_t bottom = std::max(target ? rect.bottom : 0, depth ? depthRect.bottom : 0);
  clear.tilesX = (right + kTileColumns - 1) / kTileColumns;
  clear.tilesY = (bottom + kBandRows - 1) / kBandRows;
  // Touched now: the pixels change before anyone can read them.
  for (GpuImage* image : {target, depth})
    if (image)
      image->Touch();
  waiting.Wait(target, depth,
          std::uint64_t(rect.right - rect.left) * std::uint64_t(rect.bottom - rect.top));
  return true;
}
