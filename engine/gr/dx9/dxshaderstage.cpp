// Shader objects built from the core's stage definitions: texture stages
// and a closing record per pass, encoded once into state blocks.
#include <algorithm>
#include <bit>
#include <cstring>

#include "base/os/errdump/ederror.h"
#include "engine/gr/dx9/dxexec.h"
#include "engine/gr/dx9/dxshader.h"
#include "engine/gr/dx9/dxshadercache.h"
#include "engine/gr/dx9/dxstate.h"
#include "engine/gr/dx9/dxvsgen.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grid.h"
#include "engine/gr/grstage.h"
#include "platform/gpu/gpu_device.h"

namespace {

struct StageOp {
  u8 op;  // device texture op; GPU_TOP_DISABLE: this back end cannot do it
  u8 swap;
  u8 complement;
};

constexpr StageOp kStageOps[24] = {
    {GPU_TOP_SELECTARG1, 0, 0},        {GPU_TOP_DISABLE, 0, 0},
    {GPU_TOP_DISABLE, 0, 0},           {GPU_TOP_ADD, 0, 0},
    {GPU_TOP_DISABLE, 0, 0},           {GPU_TOP_MODULATEALPHA_ADDCOLOR, 0, 0},
    {GPU_TOP_ADDSMOOTH, 0, 0},         {GPU_TOP_BLENDTEXTUREALPHA, 0, 0},
    {GPU_TOP_DISABLE, 0, 0},           {GPU_TOP_DISABLE, 0, 0},
    {GPU_TOP_DISABLE, 0, 0},           {GPU_TOP_BLENDTEXTUREALPHAPM, 0, 0},
    {GPU_TOP_DISABLE, 0, 0},           {GPU_TOP_MODULATE, 0, 0},
    {GPU_TOP_MODULATE2X, 0, 0},        {GPU_TOP_MODULATE, 0, 1},
    {GPU_TOP_SELECTARG2, 0, 0},        {GPU_TOP_DISABLE, 0, 0},
    {GPU_TOP_DISABLE, 0, 0},           {GPU_TOP_MODULATEALPHA_ADDCOLOR, 1, 0},
    {GPU_TOP_DISABLE, 0, 0},           {GPU_TOP_BLENDCURRENTALPHA, 0, 0},
    {GPU_TOP_BLENDCURRENTALPHA, 1, 0}, {GPU_TOP_BUMPENVMAP, 0, 0},
};

constexpr u32 kOpKeepAlpha = 16;
constexpr u32 kOpBump = 23;
constexpr u32 kSceneFog = 1;  // marker: the device's own fog colour

struct BlendMode {
  u8 src, dest;
  bool test;
  u32 fog;
};

constexpr u32 ZERO = GPU_BLEND_ZERO, ONE = GPU_BLEND_ONE, SC = GPU_BLEND_SRCCOLOR,
              ISC = GPU_BLEND_INVSRCCOLOR, SA = GPU_BLEND_SRCALPHA, ISA = GPU_BLEND_INVSRCALPHA,
              DC = GPU_BLEND_DESTCOLOR;

constexpr BlendMode kBlendModes[24] = {
    {ONE, ZERO, false, kSceneFog},
    {ONE, ZERO, true, kSceneFog},
    {ONE, ZERO, true, kSceneFog},
    {ONE, ONE, false, 0},
    {SA, ONE, true, 0},
    {ONE, SA, true, 0},
    {ONE, ISC, false, 0},
    {SA, ISA, true, kSceneFog},
    {ISA, SA, true, kSceneFog},
    {SC, ISC, false, 0},
    {ISC, SC, false, 0xFFFFFFFF},
    {ONE, ISA, false, 0},
    {ISA, ONE, true, 0},
    {DC, ZERO, false, 0xFFFFFFFF},
    {DC, SC, false, 0xFF7F7F7F},
    {ZERO, ISC, false, 0},
    {ZERO, ONE, false, kSceneFog},
    {ONE, ZERO, true, kSceneFog},
    {ONE, ZERO, true, kSceneFog},
    {SA, ONE, true, 0},
    {ONE, SA, true, 0},
    {SA, ISA, true, kSceneFog},
    {ISA, SA, true, kSceneFog},
    {ZERO, ZERO, false, kSceneFog},
};

// Texture flag bits of a stage record.
constexpr u32 TF_DIFFUSE_COLOR = 0x20, TF_DIFFUSE_ALPHA = 0x40, TF_CLAMP_U = 0x80,
              TF_CLAMP_V = 0x100, TF_PROCEDURAL = 0x1000, TF_ANISOTROPIC = 0x2000,
              TF_BIAS_UP = 0x4000, TF_BIAS_DOWN = 0x8000, TF_MIP_POINT = 0x10000,
              TF_MIP_LINEAR = 0x20000, TF_HIGH_ALPHA_REF = 0x40000, TF_KEEP_DEPTH_EQUAL = 0x80000,
              TF_WIREFRAME = 0x400000, TF_TRANSFORM_3D = 0x800000, TF_3D = 0x1000000;

u32 FloatBits(float value) {
  return std::bit_cast<u32>(value);
}

// Encoded pass layout (u32 words from the pass's offset):
//   blend mode, pass flags, vertex-colour word, texGen[b], layers[b],
//   transforms[b], then per record a stage block and a sampler block, then
//   the render-state block.
class CDxShaderStage final : public CDxShader {
 public:
  CDxShaderStage(DxDeviceContext* context, u32 shaderId);
  bool BeginPass(u32 pass, DxPassSetup* setup) override;
  void GetPassInfo(u32 pass, u32* vertexShaderId, u32* keyBits, u32* stageCount,
                   const u32** texGen) const override;

 private:
  bool BuildPass(u32 pass, const GrStageDef* records, u32 count, u32 shaderFlags);
  bool BuildStage(u32 stage, const GrStageDef& record, bool* highRef);
  void BuildBlend(u32 mode, const GrStageDef& closing, u32 shaderFlags, bool highRef);
  const u32* Pass(u32 pass) const { return m_states.data() + m_stateOffset[pass]; }

  u32 m_stageCount[DX_SHADER_MAX_PASSES] = {};
  u32 m_stateOffset[DX_SHADER_MAX_PASSES] = {};
  std::vector<u32> m_states;
};

CDxShaderStage::CDxShaderStage(DxDeviceContext* context, u32 shaderId)
    : CDxShader(context, shaderId) {
  const DdiCallbacks& callbacks = IDxCallbacksChecked();
  const u32 budget = std::min(context->adapter.stageLimit + 1, DX_SHADER_MAX_STAGE_RECORDS);
  for (u32 pass = 0; pass < DX_SHADER_MAX_PASSES; ++pass) {
    m_stageCount[pass] = budget;
    m_stateOffset[pass] = u32(m_states.size());
    bool last = false;
    bool built = false;
    while (m_stageCount[pass] >= 2) {
      GrStageDef records[GR_STAGES_MAX + 1] = {};
      u32 shaderFlags = 0;
      if (!callbacks.shaderGetStage(shaderId, pass, m_stageCount, records, &shaderFlags, &last))
        break;
      const u32 count = m_stageCount[pass];
      if (count >= 2 && count <= DX_SHADER_MAX_STAGE_RECORDS && count - 1 <= budget - 1 &&
          BuildPass(pass, records, count, shaderFlags)) {
        built = true;
        break;
      }
      m_states.resize(m_stateOffset[pass]);
      m_stageCount[pass] = std::min(count, m_stageCount[pass]) - 1;
    }
    if (!built)
      break;
    if (last) {
      m_passCount = pass + 1;
      m_states.shrink_to_fit();
      break;
    }
  }
  if (callbacks.idMarkCreated)
    callbacks.idMarkCreated(context->deviceId, DDI_ID_SHADER, shaderId);
}

bool CDxShaderStage::BuildPass(u32 pass, const GrStageDef* records, u32 count, u32 shaderFlags) {
  const GrStageDef& closing = records[count - 1];
  if (closing.pixelProgram != -1 || closing.vertexProgram != -1)
    return false;
  u32 passFlags = 0;
  if (shaderFlags & (0x20 | 0x800000 | 0x1000000))
    passFlags |= DX_PASS_NO_COLOR_WRITES;
  else if (shaderFlags & 0x40)
    passFlags |= DX_PASS_ALPHA_WRITES_ONLY;
  if (pass > 0 && (shaderFlags & (0x4000000 | 0x40000000)))
    passFlags |= DX_PASS_DEPTH_LESSEQUAL;
  bool vertexColor = false;
  for (u32 i = 0; i < count; ++i) {
    const GrStageDef& r = records[i];
    if ((r.texFlags & (TF_DIFFUSE_COLOR | TF_DIFFUSE_ALPHA)) || (r.argFlags & (0x10 | 0x20)))
      vertexColor = true;
    if (r.texLayer != -1 && (r.texFlags & TF_KEEP_DEPTH_EQUAL))
      passFlags &= ~DX_PASS_DEPTH_LESSEQUAL;
    if (r.texTransform != -1) {
      passFlags |= DX_PASS_TEXTURE_TRANSFORMS;
      if (r.texFlags & TF_TRANSFORM_3D)
        passFlags |= DX_PASS_BUMP_MATRIX;
    }
  }
  m_states.push_back(closing.colorOp);
  m_states.push_back(passFlags);
  m_states.push_back(vertexColor ? 1 : 0);
  for (u32 i = 0; i < count; ++i) {
    const GrStageDef& r = records[i];
    if (r.texLayer == -1) {
      m_states.push_back(DX_TEXGEN_NONE);
      continue;
    }
    u32 code;
    switch (r.texArray) {
      case -1:
        code = 0x2c;
        break;
      case -2:
        code = 0x2b;
        break;
      case -3:
        code = 0x2028;
        break;
      default:
        if (r.texArray < 0) {
          ASSERTMSG(false, "No valid case for switch variable 'texArray'");
          return false;
        }
        code = u32(r.texArray);
    }
    if ((r.texFlags & TF_PROCEDURAL) && (r.texFlags & TF_3D) && r.texArray < 0)
      code |= 0x100;
    if (r.texTransform != -1)
      code |= (r.texFlags & TF_3D) ? 0x10000 : 0x8000;
    else if (r.texArray < 0)
      code |= 0x200;
    m_states.push_back(code);
  }
  for (u32 i = 0; i < count; ++i)
    m_states.push_back(u32(records[i].texLayer));
  for (u32 i = 0; i < count; ++i) {
    const s32 t = records[i].texTransform;
    m_states.push_back(t != -1 && (records[i].texFlags & TF_TRANSFORM_3D) ? u32(t) | 0x100
                                                                          : u32(t));
  }
  ASSERTMSG(count > 1, "stage");
  bool highRef = false;
  for (u32 s = 0; s + 1 < count; ++s)
    if (!BuildStage(s, records[s], &highRef))
      return false;
  BuildBlend(closing.colorOp, closing, shaderFlags, highRef);
  return true;
}

bool CDxShaderStage::BuildStage(u32 stage, const GrStageDef& r, bool* highRef) {
  const u32 compat = m_context->adapter.compatFlags;
  if ((r.colorOp == kOpBump || r.alphaOp == kOpBump) && (compat & COMPAT_NO_BUMP_LUMINANCE))
    return false;
  if (r.colorOp >= 24 || kStageOps[r.colorOp].op == GPU_TOP_DISABLE)
    return false;
  CDxBlockBuilder stageBlock, samplerBlock;
  const auto argument = [](u32 flags, u32 texture, u32 diffuse, u32 factor) {
    return (flags & texture)   ? GPU_TA_TEXTURE
           : (flags & diffuse) ? GPU_TA_DIFFUSE
           : (flags & factor)  ? GPU_TA_TFACTOR
                               : GPU_TA_CURRENT;
  };
  const StageOp& color = kStageOps[r.colorOp];
  u32 a = argument(r.argFlags, 0x1, 0x10, 0x4);
  if (bool(r.argFlags & 0x40) != bool(color.complement))
    a |= GPU_TA_COMPLEMENT;
  u32 b = argument(r.argFlags, 0, 0x400, 0x100) | ((r.argFlags & 0x1000) ? GPU_TA_COMPLEMENT : 0);
  stageBlock.Set(GPU_TSS_COLOROP, color.op);
  stageBlock.Set(GPU_TSS_COLORARG1, color.swap ? b : a);
  stageBlock.Set(GPU_TSS_COLORARG2, color.swap ? a : b);
  if (r.alphaOp == kOpKeepAlpha) {
    stageBlock.Set(GPU_TSS_ALPHAOP, GPU_TOP_SELECTARG2);
  } else {
    if (r.alphaOp >= 24 || kStageOps[r.alphaOp].op == GPU_TOP_DISABLE)
      return false;
    const StageOp& alpha = kStageOps[r.alphaOp];
    a = argument(r.argFlags, 0x2, 0x20, 0x8);
    if (bool(r.argFlags & 0x80) != bool(alpha.complement))
      a |= GPU_TA_COMPLEMENT;
    b = argument(r.argFlags, 0, 0x800, 0x200) | ((r.argFlags & 0x2000) ? GPU_TA_COMPLEMENT : 0);
    stageBlock.Set(GPU_TSS_ALPHAOP, alpha.op);
    stageBlock.Set(GPU_TSS_ALPHAARG1, alpha.swap ? b : a);
    stageBlock.Set(GPU_TSS_ALPHAARG2, alpha.swap ? a : b);
    *highRef = r.texFlags & TF_HIGH_ALPHA_REF;
  }
  u32 filter = 0;
  IDxCallbacksChecked().deviceGetMetric(m_context->deviceId, GR_METRIC_TEX_FILTER, &filter);
  const u32 caps = m_context->adapter.devCaps;
  samplerBlock.Set(GPU_SAMP_MAGFILTER, GPU_TEXF_LINEAR);
  if (((r.texFlags & TF_ANISOTROPIC) || filter == 1) && (caps & GR_CAPS_ANISOTROPY_4) &&
      r.colorOp != kOpBump && r.alphaOp != kOpBump) {
    samplerBlock.Set(GPU_SAMP_MINFILTER, GPU_TEXF_ANISOTROPIC);
    samplerBlock.Set(GPU_SAMP_MAXANISOTROPY, (caps & GR_CAPS_ANISOTROPY_16)  ? 16
                                             : (caps & GR_CAPS_ANISOTROPY_8) ? 8
                                                                             : 4);
  } else {
    samplerBlock.Set(GPU_SAMP_MINFILTER, GPU_TEXF_LINEAR);
  }
  const bool linearMip = (m_context->trilinear || (r.texFlags & TF_MIP_LINEAR) || filter == 1) &&
                         !(r.texFlags & TF_MIP_POINT);
  samplerBlock.Set(GPU_SAMP_MIPFILTER, linearMip ? GPU_TEXF_LINEAR : GPU_TEXF_POINT);
  if (r.texFlags & TF_BIAS_DOWN)
    samplerBlock.Set(GPU_SAMP_MIPMAPLODBIAS, FloatBits(-0.5f));
  else if (r.texFlags & TF_BIAS_UP)
    samplerBlock.Set(GPU_SAMP_MIPMAPLODBIAS, FloatBits(0.5f));
  if (r.texLayer != -1) {
    if ((r.texFlags & TF_PROCEDURAL) && (r.texFlags & TF_3D) && r.texArray < 0)
      stageBlock.Set(GPU_TSS_TEXTURETRANSFORMFLAGS, GPU_TTFF_PROJECTED);
    if (r.texFlags & TF_CLAMP_U)
      samplerBlock.Set(GPU_SAMP_ADDRESSU, GPU_TADDRESS_CLAMP);
    if (r.texFlags & TF_CLAMP_V)
      samplerBlock.Set(GPU_SAMP_ADDRESSV, GPU_TADDRESS_CLAMP);
  }
  stageBlock.Append(&m_states, 1, [&](u32 s) { return IDxShaderDefaultStageState(stage, s); });
  samplerBlock.Append(&m_states, 1, IDxShaderDefaultSamplerState);
  return true;
}

void CDxShaderStage::BuildBlend(u32 mode, const GrStageDef& closing, u32 f, bool highRef) {
  CDxBlockBuilder block;
  if (mode >= 24)
    mode = 0;
  if (mode) {
    const BlendMode& blend = kBlendModes[mode];
    block.Set(GPU_RS_ALPHABLENDENABLE, 1);
    block.Set(GPU_RS_SRCBLEND, blend.src);
    block.Set(GPU_RS_DESTBLEND, blend.dest);
    if (blend.test) {
      block.Set(GPU_RS_ALPHATESTENABLE, 1);
      if (mode == 5) {
        block.Set(GPU_RS_ALPHAFUNC, GPU_CMP_GREATEREQUAL);
        block.Set(GPU_RS_ALPHAREF, 0);
      } else {
        const u32 v = highRef ? 192 : (mode == 1 || mode == 2) ? 128 : 1;
        const bool lessEqual = mode == 2 || mode == 8;
        block.Set(GPU_RS_ALPHAFUNC, lessEqual ? GPU_CMP_LESSEQUAL : GPU_CMP_GREATEREQUAL);
        block.Set(GPU_RS_ALPHAREF, lessEqual ? 255 - v : v);
      }
    }
  }
  block.Set(GPU_RS_CULLMODE, (f & 0x4) ? GPU_CULL_CCW : (f & 0x8) ? GPU_CULL_CW : GPU_CULL_NONE);
  if (closing.texFlags & TF_WIREFRAME)
    block.Set(GPU_RS_FILLMODE, GPU_FILL_WIREFRAME);
  if (f & 0x800000)
    block.Set(GPU_RS_STENCILPASS, GPU_STENCILOP_INCRSAT);
  else if (f & 0x1000000)
    block.Set(GPU_RS_STENCILPASS, GPU_STENCILOP_DECRSAT);
  else if (f & 0x2000000)
    block.Set(GPU_RS_STENCILFUNC, GPU_CMP_LESS);
  else
    block.Set(GPU_RS_STENCILPASS, GPU_STENCILOP_REPLACE);
  m_states.push_back(0);
  m_states.push_back(0);
  block.Append(&m_states, 2, [](u32 s) {
    // Only states with a default are ever dropped.
    switch (s) {
      case GPU_RS_FILLMODE:
      case GPU_RS_ALPHATESTENABLE:
      case GPU_RS_SRCBLEND:
      case GPU_RS_DESTBLEND:
      case GPU_RS_CULLMODE:
      case GPU_RS_ALPHAREF:
      case GPU_RS_ALPHAFUNC:
      case GPU_RS_ALPHABLENDENABLE:
      case GPU_RS_FOGCOLOR:
      case GPU_RS_STENCILPASS:
      case GPU_RS_STENCILFUNC:
        return IDxShaderDefaultRenderState(s);
      default:
        return DX_NODEF;
    }
  });
}

bool CDxShaderStage::BeginPass(u32 pass, DxPassSetup* setup) {
  ASSERT(pass < m_passCount);
  const u32* at = Pass(pass);
  const u32 b = m_stageCount[pass];
  const u32 mode = at[0];
  *setup = {};
  setup->passFlags = at[1];
  setup->texGen = at + 3;
  setup->samplerLayers = reinterpret_cast<const s32*>(at + 3 + b);
  setup->texTransforms = reinterpret_cast<const s32*>(at + 3 + 2 * b);
  setup->samplerCount = setup->stageCount = b - 1;
  u32 fog = m_context->fogColorWord;
  if (m_context->fogEnabled && kBlendModes[mode < 24 ? mode : 0].fog != kSceneFog)
    fog = kBlendModes[mode < 24 ? mode : 0].fog;
  IDxShaderSetFogColor(m_context, fog);
  const u32* block = at + 3 + 3 * b;
  for (u32 s = 0; s < b; ++s) {
    const u32 stageWords = 1 + u32(std::popcount(block[0]));
    IDxShaderApplyStageStates(m_context, s, stageWords, block);
    block += stageWords;
    const u32 samplerWords = 1 + u32(std::popcount(block[0]));
    IDxShaderApplySamplerStates(m_context, s, samplerWords, block);
    block += samplerWords;
  }
  const u32 renderWords = 2 + u32(std::popcount(block[0]) + std::popcount(block[1]));
  IDxShaderApplyRenderStates(m_context, renderWords, block);
  DxStateCache& cache = IDxShaderCache(m_context);
  if (cache.pixelShader) {
    m_context->device->SetPixelShader(nullptr);
    cache.pixelShader = nullptr;
  }
  return true;
}

void CDxShaderStage::GetPassInfo(u32 pass, u32* vertexShaderId, u32* keyBits, u32* stageCount,
                                 const u32** texGen) const {
  ASSERT(pass < m_passCount);
  const u32* at = Pass(pass);
  *vertexShaderId = DX_SHADER_ID_NONE;
  *keyBits = at[2];
  *stageCount = m_stageCount[pass] - 1;
  *texGen = at + 3;
}

}  // namespace

CDxShader* IDxShaderStageCreate(DxDeviceContext* context, u32 shaderId) {
  return new CDxShaderStage(context, shaderId);
}
