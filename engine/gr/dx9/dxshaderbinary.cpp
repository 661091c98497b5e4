// Shader objects of materials with their own programs: the DX9S chunk of a
// material file holds sampler sets, SHAD program records and techniques of
// passes. The chunk comes from a downloaded file, so every offset, count,
// name and block is checked against the chunk before anything is used; a
// chunk that fails is refused as a whole and the material draws with its
// stage definitions instead.
#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/rtl/bytes.h"
#include "base/rtl/log.h"
#include "engine/gr/dx9/dxexec.h"
#include "engine/gr/dx9/dxshader.h"
#include "engine/gr/dx9/dxshadercache.h"
#include "engine/gr/dx9/dxstate.h"
#include "engine/gr/dx9/dxvsgen.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grid.h"
#include "engine/gr/grmatfile.h"
#include "platform/gpu/gpu_device.h"

namespace {

constexpr u32 kMaxCoords = 7;

constexpr u32 Tag(const char (&s)[5]) {
  return u32(u8(s[0])) | u32(u8(s[1])) << 8 | u32(u8(s[2])) << 16 | u32(u8(s[3])) << 24;
}

// A bounds-checked view of the chunk.
class ChunkView {
 public:
  ChunkView(const u8* base, u32 size) : m_base(base), m_size(size) {}
  bool U32(u32 at, u32* value) const {
    if (at > m_size || m_size - at < 4)
      return false;
    std::memcpy(value, m_base + at, 4);
    return true;
  }
  // The target of the rel offset at `field`, with `need` bytes after it.
  bool Rel(u32 field, u32 need, u32* target) const {
    return ByteRelTarget(m_base, m_size, field, need, target);
  }
  // The target of entry i of the offset table at `table`.
  bool Entry(u32 table, u32 i, u32 need, u32* target) const {
    return Rel(table + 4 * i, need, target);
  }
  bool Terminated(u32 at) const { return at < m_size && std::memchr(m_base + at, 0, m_size - at); }
  // A state block of `words` words at `at`: masks, then one value per bit.
  bool Block(u32 at, u32 words, u32 maskWords, bool (*allowed)(u32)) const {
    if (words < maskWords)
      return false;
    u32 bits = 0;
    for (u32 w = 0; w < maskWords; ++w) {
      u32 mask = 0;
      if (!U32(at + 4 * w, &mask))
        return false;
      bits += u32(std::popcount(mask));
      for (u32 b = 0; b < 32; ++b)
        if ((mask & (1u << b)) && !allowed(32 * w + b))
          return false;
    }
    return words == maskWords + bits;
  }
  const u8* At(u32 offset) const { return m_base + offset; }
  u32 Size() const { return m_size; }

 private:
  const u8* m_base;
  u32 m_size;
};

struct ChunkLayout {
  u32 setCount = 0, setTable = 0;
  u32 shaderCount = 0, shaderTable = 0;
  u32 techCount = 0, techTable = 0;
};

bool CountOk(const ChunkView& v, u32 count) {
  return count <= v.Size() / 4;
}

// Checks the whole chunk; every later read stays inside what this checked.
bool Validate(const ChunkView& v, ChunkLayout* layout) {
  ChunkLayout& l = *layout;
  if (!v.U32(8, &l.setCount) || !v.U32(16, &l.shaderCount) || !v.U32(24, &l.techCount))
    return false;
  if (!CountOk(v, l.setCount) || !CountOk(v, l.shaderCount) || !CountOk(v, l.techCount))
    return false;
  if (!v.Rel(12, 4 * l.setCount, &l.setTable) || !v.Rel(20, 4 * l.shaderCount, &l.shaderTable) ||
      !v.Rel(28, 4 * l.techCount, &l.techTable))
    return false;
  for (u32 i = 0; i < l.setCount; ++i) {
    u32 set = 0, words = 0, block = 0;
    if (!v.Entry(l.setTable, i, 12, &set) || !v.U32(set + 4, &words) || !CountOk(v, words))
      return false;
    if (words && (!v.Rel(set + 8, 4 * words, &block) ||
                  !v.Block(block, words, 1, IDxShaderSamplerStateResettable)))
      return false;
  }
  for (u32 i = 0; i < l.shaderCount; ++i) {
    u32 shad = 0, size = 0;
    if (!v.Entry(l.shaderTable, i, 8, &shad) || !v.U32(shad + 4, &size) ||
        size > v.Size() - shad - 8)
      return false;
  }
  for (u32 t = 0; t < l.techCount; ++t) {
    u32 tech = 0, tag = 0, name = 0, passCount = 0, passTable = 0;
    if (!v.Entry(l.techTable, t, 28, &tech) || !v.U32(tech, &tag) || tag != Tag("TECH") ||
        !v.Rel(tech + 8, 1, &name) || !v.Terminated(name) || !v.U32(tech + 16, &passCount) ||
        !CountOk(v, passCount) || !v.Rel(tech + 20, 4 * passCount, &passTable))
      return false;
    for (u32 p = 0; p < passCount; ++p) {
      u32 pass = 0, words = 0, block = 0, samplers = 0, list = 0, ps = 0, coords = 0, at = 0;
      if (!v.Entry(passTable, p, 52, &pass) || !v.U32(pass, &tag) || tag != Tag("PASS") ||
          !v.U32(pass + 8, &words) || !CountOk(v, words) || !v.U32(pass + 16, &samplers) ||
          !v.U32(pass + 24, &ps) || !v.U32(pass + 32, &coords))
        return false;
      if (words && (!v.Rel(pass + 12, 4 * words, &block) ||
                    !v.Block(block, words, 2, IDxShaderRenderStateResettable)))
        return false;
      if (samplers > DX_MAX_SAMPLERS || coords > kMaxCoords || ps >= l.shaderCount)
        return false;
      if (samplers && !v.Rel(pass + 20, 4 * samplers, &list))
        return false;
      for (u32 s = 0; s < samplers; ++s) {
        u32 index = 0;
        if (!v.U32(list + 4 * s, &index) || index >= l.setCount)
          return false;
      }
      if (coords && (!v.Rel(pass + 36, 4 * coords, &at) || !v.Rel(pass + 40, 4 * coords, &at)))
        return false;
    }
  }
  return true;
}

struct BinaryPass {
  u32 flags = 0;
  u32 cull = GPU_CULL_NONE;
  u32 pixelShader = DX_SHADER_ID_NONE;
  u32 vertexShader = DX_SHADER_ID_NONE;
  u32 keyBits = 0;
  std::vector<u32> renderBlock;  // masks, then values; empty: no states of its own
  std::vector<s32> samplerLayers;
  std::vector<u32> texGen;
  std::vector<s32> transforms;
  std::vector<std::vector<u32>> samplerBlocks;
  std::vector<u32> pixelConstants;  // (constant id, register) pairs
};

class CDxShaderBinary final : public CDxShader {
 public:
  CDxShaderBinary(DxDeviceContext* context, u32 shaderId);
  ~CDxShaderBinary() override;
  bool BeginPass(u32 pass, DxPassSetup* setup) override;
  void GetPassInfo(u32 pass, u32* vertexShaderId, u32* keyBits, u32* stageCount,
                   const u32** texGen) const override;

 private:
  bool ChooseTechnique(const ChunkView& v, const ChunkLayout& l, u32* tech);
  bool BuildPass(const ChunkView& v, const ChunkLayout& l, u32 at, u32 shaderFlags,
                 u32 transformCount, const u32* transformList);
  u32 AddShader(const ChunkView& v, const ChunkLayout& l, u32 index);
  void Forget();

  std::vector<BinaryPass> m_passes;
};

CDxShaderBinary::CDxShaderBinary(DxDeviceContext* context, u32 shaderId)
    : CDxShader(context, shaderId) {
  u32 shaderFlags = 0, transformCount = 0;
  const u32* transformList = nullptr;
  const auto* chunk = static_cast<const u8*>(IDxCallbacksChecked().shaderGetBinary(
      shaderId, GRMAT_TAG_DX9S, &shaderFlags, &transformCount, &transformList));
  if (!chunk)
    return;
  u32 size = 0;
  std::memcpy(&size, chunk + 4, 4);
  const ChunkView v(chunk, size + 8);
  ChunkLayout l;
  if (size + 8 < 32 || !Validate(v, &l)) {
    LogPrintfAnsi(2, "Invalid shader data for %u.", shaderId);
    return;
  }
  u32 tech = 0;
  if (!ChooseTechnique(v, l, &tech))
    return;
  u32 passCount = 0, passTable = 0;
  v.U32(tech + 16, &passCount);
  v.Rel(tech + 20, 4 * passCount, &passTable);
  for (u32 p = 0; p < passCount; ++p) {
    u32 pass = 0;
    v.Entry(passTable, p, 52, &pass);
    if (!BuildPass(v, l, pass, shaderFlags, transformCount, transformList)) {
      LogPrintfAnsi(2, "Invalid shader data for %u.", shaderId);
      Forget();
      return;
    }
  }
  m_passCount = u32(m_passes.size());
  if (m_passCount && IDxCallbacksChecked().idMarkCreated)
    IDxCallbacksChecked().idMarkCreated(context->deviceId, DDI_ID_SHADER, shaderId);
}

CDxShaderBinary::~CDxShaderBinary() {
  Forget();
}

void CDxShaderBinary::Forget() {
  CDxShaderCache* cache = m_context->shaderCache;
  for (const BinaryPass& pass : m_passes) {
    if (cache && pass.pixelShader != DX_SHADER_ID_NONE)
      IDxShaderCacheRelease(cache, pass.pixelShader);
    if (cache && pass.vertexShader != DX_SHADER_ID_NONE)
      IDxShaderCacheRelease(cache, pass.vertexShader);
  }
  m_passes.clear();
  m_passCount = 0;
}

bool CDxShaderBinary::ChooseTechnique(const ChunkView& v, const ChunkLayout& l, u32* chosen) {
  const u32 quality = m_context->shaderQuality;
  if (!quality)
    return false;
  const u32 ps = m_context->adapter.pixelShaderVersion & 0xFFFF;
  const u32 vs = m_context->adapter.vertexShaderVersion & 0xFFFF;
  bool found = false;
  for (u32 t = 0; t < l.techCount; ++t) {
    u32 tech = 0, versions = 0, name = 0;
    v.Entry(l.techTable, t, 28, &tech);
    v.U32(tech + 24, &versions);
    if ((versions & 0xFFFF) > ps || (versions >> 16) > vs)
      continue;
    *chosen = tech;
    found = true;
    v.Rel(tech + 8, 1, &name);
    const char first = char(*v.At(name));
    if ((first == 'h' && quality > 2) || (first == 'm' && quality > 1) ||
        (first == 'l' && quality > 0))
      return true;
    if (first != 'h' && first != 'm' && first != 'l') {
      LogPrintfAnsi(2, "Invalid shader technique name for %u.", m_shaderId);
      return true;
    }
  }
  return found;
}

u32 CDxShaderBinary::AddShader(const ChunkView& v, const ChunkLayout& l, u32 index) {
  u32 shad = 0;
  v.Entry(l.shaderTable, index, 8, &shad);
  return IDxShaderCacheAdd(m_context->shaderCache, v.At(shad), v.Size() - shad);
}

bool CDxShaderBinary::BuildPass(const ChunkView& v, const ChunkLayout& l, u32 at, u32 shaderFlags,
                                u32 transformCount, const u32* transformList) {
  BinaryPass pass;
  u32 samplers = 0, ps = 0, vs = 0, coords = 0, list = 0;
  // Copied once here: the pass keeps no pointer into the chunk, whose bytes
  // belong to the material file.
  u32 renderWords = 0;
  v.U32(at + 8, &renderWords);
  if (renderWords) {
    u32 block = 0;
    v.Rel(at + 12, 4 * renderWords, &block);
    pass.renderBlock.resize(renderWords);
    std::memcpy(pass.renderBlock.data(), v.At(block), 4 * renderWords);
  }
  v.U32(at + 16, &samplers);
  v.U32(at + 24, &ps);
  v.U32(at + 28, &vs);
  v.U32(at + 32, &coords);
  v.U32(at + 44, &pass.keyBits);
  v.U32(at + 48, &pass.flags);
  pass.cull = (shaderFlags & 0x4)    ? GPU_CULL_CCW
              : (shaderFlags & 0x8)  ? GPU_CULL_CW
              : (shaderFlags & 0x10) ? GPU_CULL_NONE
              : (pass.flags & 0x1)   ? GPU_CULL_CCW
              : (pass.flags & 0x2)   ? GPU_CULL_CW
                                     : GPU_CULL_NONE;
  if (samplers)
    v.Rel(at + 20, 4 * samplers, &list);
  std::vector<u32> sets(samplers);
  for (u32 s = 0; s < samplers; ++s) {
    v.U32(list + 4 * s, &sets[s]);
    u32 set = 0, layer = 0;
    v.Entry(l.setTable, sets[s], 12, &set);
    v.U32(set, &layer);
    pass.samplerLayers.push_back(s32(layer));
  }
  if (coords) {
    u32 gen = 0, sel = 0;
    v.Rel(at + 36, 4 * coords, &gen);
    v.Rel(at + 40, 4 * coords, &sel);
    for (u32 i = 0; i < coords; ++i) {
      u32 code = 0, selector = 0;
      v.U32(gen + 4 * i, &code);
      v.U32(sel + 4 * i, &selector);
      pass.texGen.push_back(code);
      const u32 index = selector & ~0x100u;
      if (selector == DX_NODEF || index >= transformCount || !transformList)
        pass.transforms.push_back(-1);
      else
        pass.transforms.push_back(s32(transformList[index] | (selector & 0x100)));
    }
  }
  if (shaderFlags & 0x1000)
    pass.keyBits |= 0x10;
  pass.pixelShader = AddShader(v, l, ps);
  if (pass.pixelShader == DX_SHADER_ID_NONE)
    return false;
  // Programs the device refuses (it checks every token) fail the pass.
  CDxShaderCache* cache = m_context->shaderCache;
  const std::vector<u32>* map = nullptr;
  bool usable = IDxShaderCacheIsPixelShader(cache, pass.pixelShader) &&
                IDxShaderCacheGetPixelShader(cache, &map, pass.pixelShader);
  if (usable && vs < l.shaderCount) {
    pass.vertexShader = AddShader(v, l, vs);
    usable = pass.vertexShader != DX_SHADER_ID_NONE &&
             !IDxShaderCacheIsPixelShader(cache, pass.vertexShader) &&
             IDxShaderCacheGetVertexShader(cache, &map, pass.vertexShader, 0, 0, 0, nullptr, 0);
  }
  if (!usable) {
    IDxShaderCacheRelease(cache, pass.pixelShader);
    if (pass.vertexShader != DX_SHADER_ID_NONE)
      IDxShaderCacheRelease(cache, pass.vertexShader);
    return false;
  }
  // Sampler blocks, upgraded to anisotropic filtering when the settings ask
  // for it, until the first block that wants its own filtering.
  u32 filter = 0;
  IDxCallbacksChecked().deviceGetMetric(m_context->deviceId, GR_METRIC_TEX_FILTER, &filter);
  const u32 caps = m_context->adapter.devCaps;
  u32 maxAniso = 0;
  if (filter == 1)
    maxAniso = (caps & GR_CAPS_ANISOTROPY_16)  ? 16
               : (caps & GR_CAPS_ANISOTROPY_8) ? 8
               : (caps & GR_CAPS_ANISOTROPY_4) ? 4
                                               : 0;
  bool upgrade = maxAniso != 0;
  for (u32 s = 0; s < samplers; ++s) {
    u32 set = 0, words = 0, blockAt = 0;
    v.Entry(l.setTable, sets[s], 12, &set);
    v.U32(set + 4, &words);
    std::vector<u32> block(1, 0);
    if (words) {
      v.Rel(set + 8, 4 * words, &blockAt);
      block.resize(words);
      std::memcpy(block.data(), v.At(blockAt), 4 * words);
    }
    if (upgrade) {
      u32 values[32] = {};
      const u32 mask = block[0];
      for (u32 b = 0, i = 1; b < 32; ++b)
        if (mask & (1u << b))
          values[b] = block[i++];
      const bool pointMin = (mask & (1u << GPU_SAMP_MINFILTER)) && values[GPU_SAMP_MINFILTER] == 1;
      const bool simpleMip = (mask & (1u << GPU_SAMP_MIPFILTER)) && values[GPU_SAMP_MIPFILTER] <= 1;
      const bool ownAniso =
          (mask & (1u << GPU_SAMP_MAXANISOTROPY)) && values[GPU_SAMP_MAXANISOTROPY] > maxAniso;
      if (pointMin || simpleMip || ownAniso) {
        upgrade = false;
      } else {
        values[GPU_SAMP_MINFILTER] = GPU_TEXF_ANISOTROPIC;
        values[GPU_SAMP_MIPFILTER] = GPU_TEXF_LINEAR;
        values[GPU_SAMP_MAXANISOTROPY] = maxAniso;
        const u32 upgraded = mask | 0x4C0;
        block.assign(1, upgraded);
        for (u32 b = 0; b < 32; ++b)
          if (upgraded & (1u << b))
            block.push_back(values[b]);
      }
    }
    pass.samplerBlocks.push_back(std::move(block));
  }
  m_passes.push_back(std::move(pass));
  return true;
}

bool CDxShaderBinary::BeginPass(u32 index, DxPassSetup* setup) {
  if (index >= m_passes.size())
    return false;
  const BinaryPass& pass = m_passes[index];
  *setup = {};
  setup->samplerCount = u32(pass.samplerLayers.size());
  setup->samplerLayers = pass.samplerLayers.data();
  setup->stageCount = u32(pass.texGen.size());
  setup->texGen = pass.texGen.data();
  setup->texTransforms = pass.transforms.data();
  setup->passFlags = pass.flags;
  if (!pass.renderBlock.empty()) {
    IDxShaderApplyRenderStates(m_context, u32(pass.renderBlock.size()), pass.renderBlock.data());
  } else {
    static const u32 kEmpty[2] = {0, 0};
    IDxShaderApplyRenderStates(m_context, 2, kEmpty);
  }
  IDxShaderSetRenderState(m_context, GPU_RS_CULLMODE, pass.cull);
  static const u32 kProjected[2] = {1u << GPU_TSS_TEXTURETRANSFORMFLAGS, GPU_TTFF_PROJECTED};
  static const u32 kEmptyStage[1] = {0};
  for (u32 s = 0; s < setup->samplerCount; ++s) {
    const bool projected =
        s < setup->stageCount && pass.texGen[s] != DX_NODEF && (pass.texGen[s] & 0x100);
    if (projected)
      IDxShaderApplyStageStates(m_context, s, 2, kProjected);
    else
      IDxShaderApplyStageStates(m_context, s, 1, kEmptyStage);
  }
  for (u32 s = 0; s < setup->samplerCount; ++s)
    IDxShaderApplySamplerStates(m_context, s, u32(pass.samplerBlocks[s].size()),
                                pass.samplerBlocks[s].data());
  const std::vector<u32>* map = nullptr;
  CGpuPixelShader* shader =
      IDxShaderCacheGetPixelShader(m_context->shaderCache, &map, pass.pixelShader);
  DxStateCache& cache = IDxShaderCache(m_context);
  if (shader != cache.pixelShader) {
    m_context->device->SetPixelShader(shader);
    cache.pixelShader = shader;
  }
  if (map) {
    setup->pixelConstants = map->data();
    setup->pixelConstantCount = u32(map->size() / 2);
  }
  if (m_context->fogEnabled) {
    const u32 fog = (pass.flags & 0x80)    ? 0
                    : (pass.flags & 0x100) ? 0xFF7F7F7F
                    : (pass.flags & 0x200) ? 0xFFFFFFFF
                                           : m_context->fogColorWord;
    IDxShaderSetFogColor(m_context, fog);
  }
  return true;
}

void CDxShaderBinary::GetPassInfo(u32 index, u32* vertexShaderId, u32* keyBits, u32* stageCount,
                                  const u32** texGen) const {
  ASSERT(index < m_passes.size());
  const BinaryPass& pass = m_passes[index];
  *vertexShaderId = pass.vertexShader;
  *keyBits = pass.keyBits;
  *stageCount = u32(pass.texGen.size());
  *texGen = pass.texGen.data();
}

}  // namespace

CDxShader* IDxShaderBinaryCreate(DxDeviceContext* context, u32 shaderId) {
  if (!context->shaderCache)
    return nullptr;
  return new CDxShaderBinary(context, shaderId);
}
