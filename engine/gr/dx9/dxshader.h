// Material shader objects: one per material-shader id (DDI id type 7) that a
// device context has drawn with or validated, made on first use.
//
// A shader object turns the material's passes into encoded state blocks
// once (dxstate.h) and applies them at every draw (BeginPass); it also says
// what each pass needs of the vertex shader (GetPassInfo). Shaders with
// binary data draw with their own techniques (CDxShaderBinary, when the data
// is usable); every other one is built from the core's stage definitions
// (CDxShaderStage), asking again with fewer stages when the device cannot
// run a pass, so the core spreads its layers over more passes.
#pragma once

#include <vector>

#include "base/rtl/types.h"
#include "engine/gr/dx9/dxcontext.h"

constexpr u32 DX_SHADER_MAX_PASSES = 8;
constexpr u32 DX_SHADER_MAX_STAGE_RECORDS = 7;

// Pass flags a shader reports for a draw.
constexpr u32 DX_PASS_NO_COLOR_WRITES = 0x4;
constexpr u32 DX_PASS_ALPHA_WRITES_ONLY = 0x8;
constexpr u32 DX_PASS_DEPTH_LESSEQUAL = 0x10;
constexpr u32 DX_PASS_NO_DEPTH_TEST = 0x20;
constexpr u32 DX_PASS_NO_DEPTH_WRITES = 0x40;
constexpr u32 DX_PASS_BUMP_MATRIX = 0x400;
constexpr u32 DX_PASS_TEXTURE_TRANSFORMS = 0x800;

// What a pass needs of the draw, valid until the shader's next BeginPass.
struct DxPassSetup {
  u32 extra = 0;  // binary shaders: the pass's key bits
  u32 samplerCount = 0;
  const s32* samplerLayers = nullptr;  // material texture layer per sampler, -1 none
  u32 stageCount = 0;
  const u32* texGen = nullptr;         // per stage
  const s32* texTransforms = nullptr;  // per stage, -1 none
  u32 passFlags = 0;
  const u32* pixelConstants = nullptr;  // (constant id, register) pairs
  u32 pixelConstantCount = 0;
};

class CDxShader {
 public:
  CDxShader(DxDeviceContext* context, u32 shaderId);
  virtual ~CDxShader();
  // Applies the pass's states; false when it cannot be drawn.
  virtual bool BeginPass(u32 pass, DxPassSetup* setup) = 0;
  u32 GetPassCount() const { return m_passCount; }
  // What selects the pass's vertex shader: its own id (or
  // DX_SHADER_ID_NONE: generated), key bits, stages and their texGen.
  virtual void GetPassInfo(u32 pass, u32* vertexShaderId, u32* keyBits, u32* stageCount,
                           const u32** texGen) const = 0;
  bool IsValid() const { return m_passCount != 0; }

 protected:
  DxDeviceContext* m_context;
  u32 m_shaderId;
  u32 m_passCount = 0;
};

CDxShader* IDxShaderStageCreate(DxDeviceContext* context, u32 shaderId);
// Null when the binary data holds no usable technique.
CDxShader* IDxShaderBinaryCreate(DxDeviceContext* context, u32 shaderId);

CDxShader* IDxShaderGet(DxDeviceContext* context, u32 shaderId);
// BeginPass of the shader, false when it has no passes.
bool IDxShaderBeginPass(DxDeviceContext* context, u32 shaderId, u32 pass, DxPassSetup* setup,
                        bool* lastPass);
// Binds the pass's vertex shader and declaration and uploads its named
// constants; `registerMap` (54 entries) gets the built-ins' register words,
// DX_NODEF for those the shader does not use. `overrides` are 20-byte
// entries {u32 id, four floats} sorted by id. False, with nothing bound,
// when no vertex shader could be made for the pass: the draw is skipped.
bool IDxShaderBindVertexShader(DxDeviceContext* context, u32 shaderId, u32 materialFlags, u32 pass,
                               u32 vertexFormat, u32 dirLights, u32 pointLights,
                               const void* overrides, u32 overrideCount, u32* registerMap);
void IDxShaderDestroy(DxDeviceContext* context, u32 shaderId);
// Command 32: 0 when the shader can be drawn, else 7.
u32 IDxShaderValidate(DxDeviceContext* context, u32 shaderId);
void IDxShaderDestroyAll(DxDeviceContext* context);
// Sets one vertex-shader constant register through the context's cache
// (registers above the cache are always uploaded).
void IDxSetVertexConstant(DxDeviceContext* context, u32 reg, const float* value);
// Several registers: `registerWord` is register | count << 16.
void IDxSetVertexConstants(DxDeviceContext* context, u32 registerWord, const float* values);
void IDxSetPixelConstant(DxDeviceContext* context, u32 reg, const float* value);
// Sets the fog colour state for a pass without touching the cache mask.
void IDxShaderSetFogColor(DxDeviceContext* context, u32 color);

// Helpers for building encoded blocks: states collected in any order,
// written out sorted with their masks, dropping default values.
class CDxBlockBuilder {
 public:
  void Set(u32 state, u32 value) { m_states.push_back({state, value}); }
  // Appends the block; `words` masks (2 for render states, 1 otherwise).
  // `defaultOf(state)` gives the state's default (DX_NODEF: keep it).
  template <class DefaultProc>
  void Append(std::vector<u32>* out, u32 words, DefaultProc defaultOf) const;

 private:
  struct Entry {
    u32 state, value;
  };
  std::vector<Entry> m_states;
};

template <class DefaultProc>
void CDxBlockBuilder::Append(std::vector<u32>* out, u32 words, DefaultProc defaultOf) const {
  u32 values[64];
  bool named[64] = {};
  for (const Entry& e : m_states) {
    if (e.state >= words * 32)
      continue;
    if (defaultOf(e.state) == e.value) {
      named[e.state] = false;
      continue;
    }
    named[e.state] = true;
    values[e.state] = e.value;
  }
  const size_t at = out->size();
  out->resize(at + words, 0);
  for (u32 s = 0; s < words * 32; ++s) {
    if (!named[s])
      continue;
    (*out)[at + s / 32] |= 1u << (s % 32);
    out->push_back(values[s]);
  }
}
