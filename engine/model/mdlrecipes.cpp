#include "engine/model/mdlrecipes.h"

#include <vector>

#include "base/rtl/log.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grstage.h"
#include "engine/model/mdlapi.h"
#include "engine/model/shaders/mdlshaders.h"

namespace {

HGrMaterialProgram s_glow = nullptr;

// The glow program's constants, in register order.
const char* const GLOW_CONSTANTS[] = {
    "grConstColor", "mdlGlowExtrude", "grCamera",      "mdlGlowAnim",
    "mdlGlowColor", "grZhot",         "grViewProjT0",  "grViewProjT1",
    "grViewProjT2", "grViewProjT3",   "grOne",         "grHalf",
};

// q: the colour operation of the doubled base stage.
u32 QualityOp() { return ModelGetShaderQuality() ? 14 : 13; }

// b0: the first pass draws opaque only for an opaque sort without the
// extra flag.
u32 FirstBufferOp(u32 sort, bool extra) { return sort == 2 && !extra ? 0 : 7; }

bool HasAll(u32 value, u32 bits) { return (value & bits) == bits; }

// The material when the device can draw it; otherwise it is closed.
HGrMaterial Validated(HGrMaterial m) {
  if (!m)
    return nullptr;
  if (GrDeviceExists() && GrDeviceValidateMaterial(nullptr, m))
    return m;
  HandleClose(m);
  return nullptr;
}

// Stages of explicit passes, in the order GrMaterialCreatePasses takes them.
struct Stages {
  std::vector<u32> state, colorOp, alphaOp, flags;
  std::vector<HGrTexture> texture;
  std::vector<s32> source, transform;

  void Add(u32 st, HGrTexture t, u32 co, u32 ao, u32 f, s32 s, s32 x) {
    state.push_back(st);
    texture.push_back(t);
    colorOp.push_back(co);
    alphaOp.push_back(ao);
    flags.push_back(f);
    source.push_back(s);
    transform.push_back(x);
  }
  // The layer's own texture, flags, source and transform.
  void AddLayer(const ModelLayers& l, u32 i, u32 st, u32 co, u32 ao, u32 extraFlags) {
    Add(st, l.texture[i], co, ao, l.flags[i] | extraFlags, l.source[i], l.transform[i]);
  }
  HGrMaterial Create(std::vector<u32> bufferOps, std::vector<u32> stageCounts, u32 flags,
                     u32 sort) const {
    return GrMaterialCreatePasses(u32(bufferOps.size()), bufferOps.data(), stageCounts.data(),
                                  u32(state.size()), state.data(), texture.data(), colorOp.data(),
                                  alphaOp.data(), this->flags.data(), source.data(),
                                  transform.data(), flags, sort);
  }
};

// The operation a later pass blends with: 3 becomes 4.
u32 PassBlend(u32 op) { return op == 3 ? 4 : op; }
// The alpha operation of a detail stage.
u32 DetailAlphaOp(u32 op) { return op == 7 ? 21 : 16; }

ModelLayers WithOps(const ModelLayers& l, u32 op) {
  ModelLayers out = l;
  for (u32 i = 0; i < out.count; ++i)
    out.op[i] = op;
  return out;
}

}  // namespace

bool ModelLayers::Add(HGrTexture t, u32 o, u32 f, s32 s, s32 x) {
  if (count >= MDL_MAX_LAYERS)
    return false;
  texture[count] = t;
  op[count] = o;
  flags[count] = f;
  source[count] = s;
  transform[count] = x;
  ++count;
  return true;
}

u32 ModelRecipeCaps() {
  return GrDeviceExists() ? GrDeviceGetMetric(nullptr, GR_METRIC_CAPS) : 0;
}

HGrMaterialProgram ModelGlowProgram() {
  if (!s_glow) {
    const ModelShaderData glow = ModelGlowProgramData();
    s_glow = GrMaterialProgramCreate(GR_PROGRAM_PIXEL, glow.size, glow.bytes,
                                     u32(std::size(GLOW_CONSTANTS)), GLOW_CONSTANTS);
  }
  return s_glow;
}

void ModelRecipesShutdown() {
  HandleCloseSafe(s_glow);
  s_glow = nullptr;
}

HGrMaterial ModelMtlFixed(const ModelLayers& l, u32 flags, u32 sort) {
  ModelLayers adjusted = l;
  if (ModelGetShaderQuality() == 1) {
    for (u32 i = 0; i < adjusted.count; ++i) {
      if (HasAll(adjusted.flags[i], 0x22)) {
        adjusted.flags[i] = (adjusted.flags[i] & ~0x2u) | 0x4;
        flags |= 0x2000;
      }
    }
  }
  // The layers come from the model file: a set the stage builder cannot
  // combine under some budget is refused here, before it reaches it.
  if (!GrStageCheckLayers(adjusted.count, adjusted.op, adjusted.flags)) {
    LogPrintfAnsi(2, "Model: material layers the stage builder cannot combine; refused");
    return nullptr;
  }
  return GrMaterialCreate(adjusted.count, adjusted.texture, adjusted.op, adjusted.flags,
                          adjusted.source, adjusted.transform, flags, sort);
}

HGrMaterial ModelMtlPasses(const ModelLayers& l, u32 flags, u32 sort,
                           const ModelEffectRecord* record, bool extra) {
  if (l.count < 2)
    return nullptr;
  const bool rc = record && (record->flags & 1);
  const u32 b0 = FirstBufferOp(sort, extra);
  const u32 q = QualityOp();
  Stages s;
  if (l.count == 2) {
    s.AddLayer(l, 1, 0x603, 14, 14, 0);
    return Validated(s.Create({b0}, {1}, flags, sort));
  }
  // The base pass, then one pass per detail layer that modulates it by the
  // base again.
  s.AddLayer(l, 1, 0xC03, q, 14, 0);
  const u32 details = l.count == 3 ? 1 : 2;
  std::vector<u32> bufferOps = {b0}, stageCounts = {1};
  for (u32 d = 0; d < details; ++d) {
    const u32 i = 2 + d;
    // Only the last detail pass takes the record's state.
    const bool own = rc && d + 1 == details;
    s.AddLayer(l, i, own ? 0x303 : 3, own ? 13 : 0, DetailAlphaOp(l.op[i]), 0x80000);
    s.AddLayer(l, 1, 2, 16, 14, 0x80000);
    bufferOps.push_back(PassBlend(l.op[i]));
    stageCounts.push_back(2);
  }
  return Validated(s.Create(bufferOps, stageCounts, flags, sort));
}

HGrMaterial ModelMtlShader(const ModelLayers& l, u32 flags, u32 sort,
                           const ModelEffectRecord* record, bool extra) {
  const u32 caps = ModelRecipeCaps();
  if (!(caps & MDL_CAPS_PIXEL_PROGRAMS))
    return ModelMtlPasses(l, flags, sort, record, extra);
  if (caps & MDL_CAPS_PROGRAM_FORM) {
    if (l.count != 2)
      return ModelMtlPasses(l, flags, sort, record, extra);
    const HGrMaterialProgram glow = ModelGlowProgram();
    const u32 textureCount = 2;
    const u32 blend = FirstBufferOp(sort, extra);
    return GrMaterialCreateProgram(1, &glow, nullptr, &textureCount, l.texture, l.flags,
                                   l.source, l.transform, &blend, flags | 0x1800000, sort);
  }
  const bool q1 = ModelGetShaderQuality() == 1;
  ModelShaderKind kind;
  if (l.count == 2 && sort == 2 && !extra)
    kind = q1 ? MDL_SHADER_TWO_OPAQUE_Q1 : MDL_SHADER_TWO_OPAQUE_Q0;
  else if (l.count == 2)
    kind = q1 ? MDL_SHADER_TWO_Q1 : MDL_SHADER_TWO_Q0;
  else if (l.count == 3 && l.op[2] == 14 && q1)
    kind = MDL_SHADER_THREE_Q1;
  else
    return ModelMtlPasses(l, flags, sort, record, extra);
  // Material data cannot carry every flag a layered material may (the extra
  // layer's 0x10 among them); those are left out.
  const ModelShaderData data = ModelShaderMaterialData(kind);
  return GrMaterialCreateFromData(data.size, data.bytes, l.count, l.texture, 0, nullptr,
                                  flags & ~GR_MATERIAL_BINARY_INVALID_FLAGS);
}

HGrMaterial ModelMtlTranslucentSimple(const ModelLayers& l, u32 flags, u32 sort) {
  if (!l.count)
    return nullptr;
  for (u32 i = 0; i < l.count; ++i)
    if (l.op[i] != 3 || (l.flags[i] & 0x7))
      return nullptr;
  ModelLayers out = WithOps(l, 4);
  for (u32 i = 0; i < out.count; ++i)
    out.flags[i] |= 0x12;
  return GrMaterialCreate(out.count, out.texture, out.op, out.flags, out.source, out.transform,
                          flags, sort == 11 ? 15 : 11);
}

HGrMaterial ModelMtlTranslucentStages(const ModelLayers& l, u32 flags, u32 sort) {
  if (!l.count || l.count > 4)
    return nullptr;
  const u32 o0 = l.op[0];
  if (o0 != 0 && o0 != 1 && o0 != 2 && o0 != 7 && o0 != 8)
    return nullptr;
  bool glow = false;
  for (u32 i = 0; i < l.count; ++i) {
    if (i && l.op[i] != 13 && l.op[i] != 14)
      return nullptr;
    glow |= HasAll(l.flags[i], 0x22);
  }
  constexpr u32 DROPPED = 0x4007B;
  Stages s;
  s.Add((glow ? 0x601 : 0x201) + (o0 == 0 ? 0x20 : 0x02), l.texture[0], glow ? QualityOp() : 0,
        13, l.flags[0] & ~DROPPED, l.source[0], l.transform[0]);
  for (u32 i = 1; i < l.count; ++i)
    if (!HasAll(l.flags[i], 0x200022))
      s.Add(1, l.texture[i], l.op[i], 16, l.flags[i] & ~DROPPED, l.source[i], l.transform[i]);
  const u32 stages = u32(s.state.size());
  return Validated(s.Create({7}, {stages}, flags, sort == 11 || o0 != 0 ? 15 : 11));
}

namespace {

// A pixel shader id the recipes know (1 or 2 use the shader material).
bool ShaderId(u32 id) {
  if (id > 2) {
    LogPrintfAnsi(2, "Model: pixel shader id %u is not known; drawn without it", id);
    return false;
  }
  return id != 0;
}

}  // namespace

HGrMaterial ModelMtlTranslucent(const ModelLayers& l, u32 pixelShaderId, u32 flags, u32 sort,
                                ModelPlainBuild plain, void* context) {
  if (ShaderId(pixelShaderId))
    if (HGrMaterial m = ModelMtlShader(l, flags, 15, nullptr, true))
      return m;
  if (HGrMaterial m = ModelMtlTranslucentStages(l, flags, sort))
    return m;
  if (l.count == 2 && l.op[0] == 0 && l.op[1] == 5 && HasAll(l.flags[1], 0x22)) {
    Stages s;
    s.Add(0xC03, l.texture[1], QualityOp(), 0, l.flags[1] & 0xFFFFFF84, l.source[1],
          l.transform[1]);
    s.Add(9, l.texture[0], 19, 0, l.flags[0] & 0xFFFFFF84, l.source[0], l.transform[0]);
    if (HGrMaterial m = Validated(s.Create({7}, {2}, flags, sort == 11 ? 15 : 11)))
      return m;
  }
  if (HGrMaterial m = ModelMtlTranslucentSimple(l, flags, sort))
    return m;
  return plain(context);
}

HGrMaterial ModelMtlExtraLayer(const ModelLayers& l, u32 pixelShaderId, u32 setFlags, u32 sort,
                               HGrTexture white, HGrTexture clear) {
  ModelLayers extended = l;
  extended.Add(clear, 1, 0, -1, 0);
  const u32 flags = setFlags | 0x10;
  if (ShaderId(pixelShaderId))
    if (HGrMaterial m = ModelMtlShader(extended, flags, sort, nullptr, false))
      return m;
  if (l.count && l.op[0] == 0) {
    ModelLayers one;
    one.Add(white, l.op[0], l.flags[0], l.source[0], l.transform[0]);
    return ModelMtlFixed(one, flags, 0);
  }
  return ModelMtlFixed(extended, flags, 0);
}

HGrMaterial ModelMtlMipView(const ModelLayers& l, u32 flags, u32 sort) {
  ModelLayers out = l;
  for (u32 i = 0; i < out.count; ++i)
    out.flags[i] |= 0x10000;
  return ModelMtlFixed(out, flags, sort);
}
