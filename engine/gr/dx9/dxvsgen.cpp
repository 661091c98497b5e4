#include "engine/gr/dx9/dxvsgen.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
#include "engine/gr/dx9/dxdecl.h"

namespace {

// ---- Built-in constant names ----------------------------------------------

std::array<std::string, DX_CONST_BUILTINS> MakeNames() {
  std::array<std::string, DX_CONST_BUILTINS> names;
  const char* fixed[7] = {"grProjection", "grView",          "grViewProj",    "grWorld",
                          "grWorldView",  "grWorldViewProj", "grLightAmbient"};
  for (u32 i = 0; i < 7; ++i)
    names[i] = fixed[i];
  for (u32 i = 0; i < 8; ++i) {
    names[DX_CONST_LIGHT_DIR_DIFFUSE0 + i] = "grLightDirDiffuse" + std::to_string(i);
    names[DX_CONST_LIGHT_DIR_DIR0 + i] = "grLightDirDir" + std::to_string(i);
    names[DX_CONST_LIGHT_PT_DIFFUSE0 + i] = "grLightPtDiffuse" + std::to_string(i);
    names[DX_CONST_LIGHT_PT_POS0 + i] = "grLightPtPos" + std::to_string(i);
    names[DX_CONST_TEX_TRANS0 + i] = "grTexTrans" + std::to_string(i);
  }
  const char* tail[7] = {"grCameraPosition", "grModelColor", "grTime", "grHazeColor",
                         "grHazeHeight",     "grHazeParams", "grBones"};
  for (u32 i = 0; i < 7; ++i)
    names[DX_CONST_CAMERA_POSITION + i] = tail[i];
  return names;
}

const std::array<std::string, DX_CONST_BUILTINS>& Names() {
  static const auto names = MakeNames();
  return names;
}

// Ids in byte-wise name order, for the binary search.
const std::array<u32, DX_CONST_BUILTINS>& SortedIds() {
  static const auto sorted = [] {
    std::array<u32, DX_CONST_BUILTINS> ids;
    for (u32 i = 0; i < DX_CONST_BUILTINS; ++i)
      ids[i] = i;
    std::sort(ids.begin(), ids.end(),
              [](u32 a, u32 b) { return std::strcmp(Names()[a].c_str(), Names()[b].c_str()) < 0; });
    return ids;
  }();
  return sorted;
}

// ---- Token encoding -------------------------------------------------------

constexpr u32 kNone = 0xFFFFFFFF;
constexpr u32 kTemp = 0x00000000;
constexpr u32 kInput = 0x10000000;
constexpr u32 kConst = 0x20000000;
constexpr u32 kRastOut = 0x40000000;
constexpr u32 kAttrOut = 0x50000000;
constexpr u32 kTexCrdOut = 0x60000000;
constexpr u32 kRelative = 0x2000;
constexpr u32 kParam = 0x80000000;
constexpr u32 kNegate = 0x01000000;
constexpr u32 kOPos = kRastOut | 0;
constexpr u32 kOFog = kRastOut | 1;
constexpr u32 kA0xDest = 0xB0010000;
constexpr u32 kLiteralBase = 512;

constexpr u32 XYZW = 0xE4, X = 0x00, Y = 0x55, Z = 0xAA, W = 0xFF, WYZX = 0x27;
constexpr u32 MX = 0x1, MY = 0x2, MZ = 0x4, MW = 0x8, MXY = 0x3, MXYZ = 0x7, MZW = 0xC, MALL = 0xF;

enum Op : u32 {
  OP_MOV = 1,
  OP_ADD = 2,
  OP_MAD = 4,
  OP_MUL = 5,
  OP_RCP = 6,
  OP_RSQ = 7,
  OP_DP3 = 8,
  OP_DP4 = 9,
  OP_MIN = 10,
  OP_MAX = 11,
  OP_SLT = 12,
  OP_M4X4 = 20,
  OP_M4X3 = 21,
  OP_M3X3 = 23,
};

// A source operand: a register value with its swizzle and negation.
struct Src {
  u32 reg;
  u32 swizzle = XYZW;
  bool negate = false;
};
Src Neg(Src s) {
  s.negate = !s.negate;
  return s;
}
Src Sw(u32 reg, u32 swizzle) {
  return {reg, swizzle, false};
}

struct Dst {
  u32 reg;
  u32 mask = MALL;
};

constexpr u32 kDeclUsagePosition = 0, kDeclUsageBlendIndices = 2, kDeclUsageNormal = 3,
              kDeclUsageTexcoord = 5, kDeclUsageTangent = 6, kDeclUsageBinormal = 7,
              kDeclUsageColor = 10;

class CShaderGen {
 public:
  CShaderGen(std::vector<u32>* tokens, std::vector<u32>* map, u32 keyFlags, u32 format,
             u32 boneCapacity)
      : m_tokens(*tokens),
        m_map(*map),
        m_keyFlags(keyFlags),
        m_format(format),
        m_boneCapacity(boneCapacity) {
    m_tokens.clear();
    m_tokens.reserve(m_tokens.size() + 512);
    m_map.clear();
    m_builtin.fill(kNone);
    m_skinned = (format & DX_FVF_POSITION_MASK) == DX_FVF_XYZB1;
  }

  void Generate(u32 texGenCount, const u32* texGen);
  // The key asked for more constant registers than a shader has.
  bool OutOfConstants() const { return m_outOfConstants; }

 private:
  // Registers and constants.
  u32 GetConst(u32 id, u32 count);
  u32 GetLiteral(float value);
  u32 AllocTemp();
  void FreeTemp(u32 reg);

  void Emit(u32 op, Dst d, std::initializer_list<Src> sources);
  void Normalise(u32 x);
  u32 BonePalette() {
    GetConst(DX_CONST_BONES, m_boneCapacity * 3);
    return kConst | DX_SHADER_MAX_VS_CONST | kRelative;
  }
  // Object to world: the world matrix, or the bone palette when skinned.
  u32 ObjectMatrix() { return m_skinned ? BonePalette() : GetConst(DX_CONST_WORLD, 3); }
  void ToObject(Src v, u32 d);

  // Steps.
  void EmitDeclarations();
  void EmitPosition(u32 texGenCount, const u32* texGen);
  void EmitLighting();
  void EmitDirectionalLights(u32 count);
  void EmitPointLights(u32 count);
  void EmitLightOutput();
  void EmitDualLightOutput(u32 totalLights);
  void EmitTexCoords(u32 texGenCount, const u32* texGen);
  void EmitReflect(u32 d, Src v, u32 n);
  void EmitFog();
  void EmitLiterals();

  // Cached vectors.
  u32 GetPositionWorld();
  u32 GetPositionView();
  u32 GetViewDepth(bool* cached);
  u32 GetNormalTangent();
  u32 GetNormalWorld();
  u32 GetNormalView();
  u32 GetEyeDirWorld();
  u32 GetEyeDirView();
  u32 GetEyeDirTangent();
  u32 GetHalfAngleWorld();
  u32 GetHalfAngleTangent();
  u32 GetHalfAngleView();
  u32 GetLightDirObject();
  u32 GetLightDirTangent();
  u32 GetLightDirWorld();
  u32 NormalOfSpace(u32 space);

  std::vector<u32>& m_tokens;
  std::vector<u32>& m_map;
  u32 m_keyFlags;
  u32 m_format;
  u32 m_boneCapacity;
  bool m_skinned;
  std::array<u32, DX_CONST_BUILTINS> m_builtin;
  u32 m_constRegIndex = 0;
  bool m_outOfConstants = false;
  std::vector<float> m_literals;
  u32 m_tempRegisters = 0;
  struct {
    u32 tangentSrc = kNone, binormalSrc = kNone, normalSrc = kNone, normalEye = kNone;
    u32 eyeDirTangent = kNone, eyeDirView = kNone, eyeDirWorld = kNone;
    u32 halfAngleTangent = kNone, halfAngleView = kNone, halfAngleWorld = kNone;
    u32 lightAccum = kNone, lightAccumDual = kNone;
    u32 lightDirObject = kNone, lightDirTangent = kNone, lightDirWorld = kNone;
    u32 normalTangent = kNone, normalView = kNone, normalWorld = kNone;
    u32 oPos = kNone, positionView = kNone, positionWorld = kNone;
  } m_temp;
};

u32 CShaderGen::GetConst(u32 id, u32 count) {
  if (m_builtin[id] != kNone)
    return kConst | m_builtin[id];
  u32 reg;
  if (id == DX_CONST_BONES) {
    reg = DX_SHADER_MAX_VS_CONST;
  } else {
    ASSERTMSG(m_constRegIndex <= kLiteralBase, "m_constRegIndex <= CONST_FLOAT_OFFSET");
    reg = m_constRegIndex;
    if (reg + count > DX_SHADER_MAX_VS_CONST) {
      // Many lights with transformed coordinates: the shader is refused
      // (no tokens) and its maker tries again with fewer lights.
      m_outOfConstants = true;
      reg = 0;
    } else {
      m_constRegIndex += count;
    }
  }
  m_builtin[id] = reg;
  m_map.push_back(id);
  m_map.push_back(reg | count << 16);
  return kConst | reg;
}

u32 CShaderGen::GetLiteral(float value) {
  for (u32 i = 0; i < m_literals.size(); ++i)
    if (m_literals[i] == value)
      return kConst | (kLiteralBase + i);
  m_literals.push_back(value);
  return kConst | (kLiteralBase + u32(m_literals.size()) - 1);
}

u32 CShaderGen::AllocTemp() {
  ASSERTMSG(m_tempRegisters != ~0u, "m_tempRegisters != (unsigned)-1");
  u32 n = 0;
  while (m_tempRegisters & (1u << n))
    ++n;
  m_tempRegisters |= 1u << n;
  return kTemp | n;
}

void CShaderGen::FreeTemp(u32 reg) {
  const u32 bit = 1u << (reg & 0x7FF);
  ASSERTMSG(bit & m_tempRegisters, "bit & m_tempRegisters");
  m_tempRegisters &= ~bit;
}

void CShaderGen::Emit(u32 op, Dst d, std::initializer_list<Src> sources) {
  m_tokens.push_back(op);
  m_tokens.push_back(d.reg == kA0xDest ? kA0xDest : kParam | d.reg | d.mask << 16);
  for (const Src& s : sources)
    m_tokens.push_back(kParam | s.reg | s.swizzle << 16 | (s.negate ? kNegate : 0));
}

void CShaderGen::Normalise(u32 x) {
  Emit(OP_DP3, {x, MW}, {{x}, {x}});
  Emit(OP_RSQ, {x, MW}, {Sw(x, W)});
  Emit(OP_MUL, {x, MXYZ}, {{x}, Sw(x, W)});
}

void CShaderGen::ToObject(Src v, u32 d) {
  const u32 m = ObjectMatrix();
  Emit(OP_MUL, {d}, {{v.reg, X, v.negate}, {m}});
  Emit(OP_MAD, {d}, {{v.reg, Y, v.negate}, {m + 1}, {d}});
  Emit(OP_MAD, {d}, {{v.reg, Z, v.negate}, {m + 2}, {d}});
}

void CShaderGen::EmitDeclarations() {
  auto dcl = [&](u32 usage, u32 index, u32 reg) {
    m_tokens.push_back(0x0000001F);
    m_tokens.push_back(0x80000000 | usage | index << 16);
    m_tokens.push_back(0x900F0000 | reg);
  };
  dcl(kDeclUsagePosition, 0, 0);
  if (m_skinned)
    dcl(kDeclUsageBlendIndices, 0, 1);
  if (m_format & (DX_FVF_NORMAL | DX_FVF_TANGENT_FRAME))
    dcl(kDeclUsageNormal, 0, 2);
  if (m_format & (DX_FVF_TANGENT | DX_FVF_TANGENT_FRAME))
    dcl(kDeclUsageTangent, 0, 3);
  if (m_format & (DX_FVF_BITANGENT | DX_FVF_TANGENT_FRAME))
    dcl(kDeclUsageBinormal, 0, 4);
  if (m_format & DX_FVF_DIFFUSE)
    dcl(kDeclUsageColor, 0, 5);
  const u32 sets = (m_format & DX_FVF_TEXCOUNT_MASK) >> DX_FVF_TEXCOUNT_SHIFT;
  for (u32 n = 0; n < sets; ++n)
    dcl(kDeclUsageTexcoord, n, 7 + n);
}

void CShaderGen::EmitPosition(u32 texGenCount, const u32* texGen) {
  bool needCopy = false;
  // Found by its index, as the texture coordinates find it.
  for (u32 i = 0; i < texGenCount; ++i)
    needCopy |= texGen[i] != DX_TEXGEN_NONE &&
                (texGen[i] & DX_TEXGEN_INDEX_MASK) == DX_TEXGEN_PROJECTED_DEPTH;
  const u32 target = needCopy ? AllocTemp() : kOPos;
  if (!m_skinned) {
    Emit(OP_M4X4, {target}, {{kInput | 0}, {GetConst(DX_CONST_WORLD_VIEW_PROJ, 4)}});
  } else {
    const u32 world = GetPositionWorld();
    Emit(OP_M4X4, {target}, {{world}, {GetConst(DX_CONST_VIEW_PROJ, 4)}});
  }
  if (needCopy) {
    Emit(OP_MOV, {kOPos}, {{target}});
    m_temp.oPos = target;
  }
}

// ---- Cached vectors -------------------------------------------------------

u32 CShaderGen::GetPositionWorld() {
  if (m_temp.positionWorld != kNone)
    return m_temp.positionWorld;
  const u32 one = GetLiteral(1.0f);
  const u32 x = AllocTemp();
  Emit(OP_M4X3, {x, MXYZ}, {{kInput | 0}, {ObjectMatrix()}});
  Emit(OP_MOV, {x, MW}, {{one}});
  return m_temp.positionWorld = x;
}

u32 CShaderGen::GetPositionView() {
  if (m_temp.positionView != kNone)
    return m_temp.positionView;
  const u32 x = AllocTemp();
  const u32 one = GetLiteral(1.0f);
  if (!m_skinned) {
    Emit(OP_M4X3, {x, MXYZ}, {{kInput | 0}, {GetConst(DX_CONST_WORLD_VIEW, 3)}});
  } else {
    const u32 world = GetPositionWorld();
    Emit(OP_M4X3, {x, MXYZ}, {{world}, {GetConst(DX_CONST_VIEW, 3)}});
  }
  Emit(OP_MOV, {x, MW}, {{one}});
  return m_temp.positionView = x;
}

u32 CShaderGen::GetViewDepth(bool* cached) {
  *cached = m_temp.positionView != kNone;
  if (*cached)
    return m_temp.positionView;
  const u32 t = AllocTemp();
  if (m_temp.positionWorld == kNone) {
    Emit(OP_DP4, {t, MZ}, {{kInput | 0}, {GetConst(DX_CONST_WORLD_VIEW, 3) + 2}});
  } else {
    Emit(OP_DP4, {t, MZ}, {{m_temp.positionWorld}, {GetConst(DX_CONST_VIEW, 3) + 2}});
  }
  return t;
}

u32 CShaderGen::GetNormalTangent() {
  if (m_temp.normalTangent != kNone)
    return m_temp.normalTangent;
  const u32 zero = GetLiteral(0.0f);
  const u32 one = GetLiteral(1.0f);
  const u32 x = AllocTemp();
  Emit(OP_MOV, {x, MXY}, {{zero}});
  Emit(OP_MOV, {x, MZW}, {{one}});
  return m_temp.normalTangent = x;
}

u32 CShaderGen::GetNormalWorld() {
  if (m_temp.normalWorld != kNone)
    return m_temp.normalWorld;
  const u32 x = AllocTemp();
  Emit(OP_M3X3, {x, MXYZ}, {{m_temp.normalSrc}, {ObjectMatrix()}});
  Normalise(x);
  return m_temp.normalWorld = x;
}

u32 CShaderGen::GetNormalView() {
  if (m_temp.normalView != kNone)
    return m_temp.normalView;
  const u32 x = AllocTemp();
  if (!m_skinned) {
    Emit(OP_M3X3, {x, MXYZ}, {{m_temp.normalSrc}, {GetConst(DX_CONST_WORLD_VIEW, 3)}});
  } else {
    const u32 world = GetNormalWorld();
    Emit(OP_M3X3, {x, MXYZ}, {{world}, {GetConst(DX_CONST_VIEW, 3)}});
  }
  Normalise(x);
  return m_temp.normalView = x;
}

u32 CShaderGen::GetEyeDirWorld() {
  if (m_temp.eyeDirWorld != kNone)
    return m_temp.eyeDirWorld;
  const u32 world = GetPositionWorld();
  const u32 x = AllocTemp();
  Emit(OP_ADD, {x, MXYZ}, {{GetConst(DX_CONST_CAMERA_POSITION, 1)}, Neg({world})});
  Normalise(x);
  return m_temp.eyeDirWorld = x;
}

u32 CShaderGen::GetEyeDirView() {
  if (m_temp.eyeDirView != kNone)
    return m_temp.eyeDirView;
  const u32 view = GetPositionView();
  const u32 x = AllocTemp();
  Emit(OP_DP3, {x, MW}, {{view}, {view}});
  Emit(OP_RSQ, {x, MW}, {Sw(x, W)});
  Emit(OP_MUL, {x, MXYZ}, {Neg({view}), Sw(x, W)});
  return m_temp.eyeDirView = x;
}

u32 CShaderGen::GetEyeDirTangent() {
  if (m_temp.eyeDirTangent != kNone)
    return m_temp.eyeDirTangent;
  const u32 eye = GetEyeDirWorld();
  const u32 t = AllocTemp();
  ToObject({eye}, t);
  const u32 x = AllocTemp();
  Emit(OP_DP3, {x, MX}, {{m_temp.tangentSrc}, Neg({t})});
  Emit(OP_DP3, {x, MY}, {{m_temp.binormalSrc}, Neg({t})});
  Emit(OP_DP3, {x, MZ}, {{m_temp.normalSrc}, Neg({t})});
  FreeTemp(t);
  Normalise(x);
  return m_temp.eyeDirTangent = x;
}

u32 CShaderGen::GetHalfAngleWorld() {
  if (m_temp.halfAngleWorld != kNone)
    return m_temp.halfAngleWorld;
  const u32 eye = GetEyeDirWorld();
  const u32 dir = GetConst(DX_CONST_LIGHT_DIR_DIR0, 1);
  const u32 x = AllocTemp();
  Emit(OP_ADD, {x, MXYZ}, {{eye}, Neg({dir})});
  Normalise(x);
  return m_temp.halfAngleWorld = x;
}

u32 CShaderGen::GetHalfAngleTangent() {
  if (m_temp.halfAngleTangent != kNone)
    return m_temp.halfAngleTangent;
  const u32 half = GetHalfAngleWorld();
  const u32 t = AllocTemp();
  ToObject({half}, t);
  const u32 x = AllocTemp();
  Emit(OP_DP3, {x, MX}, {{m_temp.tangentSrc}, {t}});
  Emit(OP_DP3, {x, MY}, {{m_temp.binormalSrc}, {t}});
  Emit(OP_DP3, {x, MZ}, {{m_temp.normalSrc}, {t}});
  FreeTemp(t);
  Normalise(x);
  return m_temp.halfAngleTangent = x;
}

u32 CShaderGen::GetHalfAngleView() {
  if (m_temp.halfAngleView != kNone)
    return m_temp.halfAngleView;
  const u32 half = GetHalfAngleWorld();
  const u32 view = GetConst(DX_CONST_VIEW, 3);
  const u32 x = AllocTemp();
  Emit(OP_DP3, {x, MX}, {{half}, {view}});
  Emit(OP_DP3, {x, MY}, {{half}, {view + 1}});
  Emit(OP_DP3, {x, MZ}, {{half}, {view + 2}});
  return m_temp.halfAngleView = x;
}

u32 CShaderGen::GetLightDirObject() {
  if (m_temp.lightDirObject != kNone)
    return m_temp.lightDirObject;
  const u32 c = GetConst(DX_CONST_LIGHT_DIR_DIR0, 1);
  const u32 x = AllocTemp();
  const u32 u = AllocTemp();
  Emit(OP_MOV, {u}, {{c}});
  ToObject(Neg({u}), x);
  FreeTemp(u);
  return m_temp.lightDirObject = x;
}

u32 CShaderGen::GetLightDirTangent() {
  if (m_temp.lightDirTangent != kNone)
    return m_temp.lightDirTangent;
  const u32 c = GetConst(DX_CONST_LIGHT_DIR_DIR0, 1);
  const u32 x = AllocTemp();
  Emit(OP_MOV, {x}, {{c}});
  const u32 t = AllocTemp();
  ToObject(Neg({x}), t);
  Emit(OP_DP3, {x, MX}, {{m_temp.tangentSrc}, {t}});
  Emit(OP_DP3, {x, MY}, {{m_temp.binormalSrc}, {t}});
  Emit(OP_DP3, {x, MZ}, {{m_temp.normalSrc}, {t}});
  FreeTemp(t);
  Normalise(x);
  return m_temp.lightDirTangent = x;
}

u32 CShaderGen::GetLightDirWorld() {
  if (m_temp.lightDirWorld != kNone)
    return m_temp.lightDirWorld;
  const u32 c = GetConst(DX_CONST_LIGHT_DIR_DIR0, 1);
  const u32 x = AllocTemp();
  Emit(OP_MOV, {x}, {{c}});
  Emit(OP_MOV, {x}, {Neg({x})});
  return m_temp.lightDirWorld = x;
}

u32 CShaderGen::NormalOfSpace(u32 space) {
  switch (space) {
    case 0:
      return m_temp.normalSrc;
    case 1:
      return GetNormalTangent();
    case 2:
      return GetNormalView();
    case 3:
      return GetNormalWorld();
    default:
      LogPrintfAnsi(2, "Unhandled normal space %u.", space);
      return m_temp.normalSrc;
  }
}

// ---- Lighting and fog -----------------------------------------------------

void CShaderGen::EmitLighting() {
  const bool diffuse = m_keyFlags & DX_VSKEY_DIFFUSE;
  const bool dual = m_keyFlags & DX_VSKEY_DUAL;
  if (!diffuse && !dual)
    return;
  if ((m_keyFlags & DX_VSKEY_EYE_SCALE) && m_temp.normalEye == kNone) {
    const u32 normal = GetNormalWorld();
    const u32 eye = GetEyeDirWorld();
    const u32 e = AllocTemp();
    Emit(OP_DP3, {e, MX}, {{eye}, {normal}});
    m_temp.normalEye = e;
  }
  if (m_format & DX_FVF_DIFFUSE) {
    if (diffuse)
      Emit(OP_MOV, {kAttrOut | 0}, {{kInput | 5}});
    if (dual)
      Emit(OP_MOV, {kAttrOut | 1}, {{kInput | 5}});
    return;
  }
  if (!(m_format & (DX_FVF_NORMAL | DX_FVF_TANGENT_FRAME))) {
    const u32 one = GetLiteral(1.0f);
    if (diffuse)
      Emit(OP_MOV, {kAttrOut | 0}, {{one}});
    if (dual)
      Emit(OP_MOV, {kAttrOut | 1}, {{one}});
    return;
  }
  const u32 ambient = GetConst(DX_CONST_LIGHT_AMBIENT, 1);
  const u32 zero = GetLiteral(0.0f);
  if (diffuse)
    m_temp.lightAccum = AllocTemp();
  if (dual) {
    m_temp.lightAccumDual = AllocTemp();
    if (diffuse)
      Emit(OP_MOV, {m_temp.lightAccum}, {{zero}});
    Emit(OP_MOV, {m_temp.lightAccumDual}, {{ambient}});
  } else {
    Emit(OP_MOV, {m_temp.lightAccum}, {{ambient}});
  }
  const u32 directional = m_keyFlags & DX_VSKEY_DIR_LIGHTS;
  const u32 point = (m_keyFlags >> DX_VSKEY_POINT_LIGHTS_SHIFT) & 7;
  if (directional)
    EmitDirectionalLights(directional);
  if (point)
    EmitPointLights(point);
  if (!dual) {
    EmitLightOutput();
  } else {
    EmitDualLightOutput(directional + point);
  }
  if (m_temp.lightAccum != kNone)
    FreeTemp(m_temp.lightAccum);
  if (m_temp.lightAccumDual != kNone)
    FreeTemp(m_temp.lightAccumDual);
  m_temp.lightAccum = m_temp.lightAccumDual = kNone;
}

void CShaderGen::EmitDirectionalLights(u32 count) {
  const bool diffuse = m_keyFlags & DX_VSKEY_DIFFUSE;
  const bool dual = m_keyFlags & DX_VSKEY_DUAL;
  const u32 normal = GetNormalWorld();
  const u32 t = AllocTemp();
  const u32 zero = GetLiteral(0.0f);
  for (u32 i = diffuse ? 0 : 1; i < count; ++i) {
    const u32 dir = GetConst(DX_CONST_LIGHT_DIR_DIR0 + i, 1);
    const u32 colour = GetConst(DX_CONST_LIGHT_DIR_DIFFUSE0 + i, 1);
    Emit(OP_DP3, {t, MX}, {{normal}, Neg({dir})});
    if (m_keyFlags & DX_VSKEY_WRAP) {
      const u32 half = GetLiteral(0.5f);
      Emit(OP_MAD, {t, MX}, {Sw(t, X), {half}, {half}});
      Emit(OP_MUL, {t, MX}, {Sw(t, X), Sw(t, X)});
    }
    if (m_temp.normalEye != kNone) {
      Emit(OP_MUL, {t, MX}, {Sw(t, X), Sw(m_temp.normalEye, X)});
    } else {
      Emit(OP_MAX, {t, MX}, {Sw(t, X), {zero}});
    }
    const u32 acc = dual && i > 0 ? m_temp.lightAccumDual : m_temp.lightAccum;
    Emit(OP_MAD, {acc}, {Sw(t, X), {colour}, {acc}});
  }
  FreeTemp(t);
}

void CShaderGen::EmitPointLights(u32 count) {
  const u32 world = GetPositionWorld();
  const u32 normal = GetNormalWorld();
  const u32 s = AllocTemp();
  const u32 w = AllocTemp();
  const u32 v = AllocTemp();
  const u32 zero = GetLiteral(0.0f);
  const u32 acc = (m_keyFlags & DX_VSKEY_DUAL) ? m_temp.lightAccumDual : m_temp.lightAccum;
  ASSERTMSG(acc != kNone, "outReg != (unsigned)-1");
  for (u32 j = 0; j < count; ++j) {
    const u32 pos = GetConst(DX_CONST_LIGHT_PT_POS0 + j, 1);
    const u32 colour = GetConst(DX_CONST_LIGHT_PT_DIFFUSE0 + j, 1);
    Emit(OP_ADD, {v}, {{pos}, Neg({world})});
    Emit(OP_DP3, {v, MW}, {{v}, {v}});
    Emit(OP_RSQ, {v, MW}, {Sw(v, W)});
    Emit(OP_MUL, {v, MXYZ}, {{v}, Sw(v, W)});
    Emit(OP_DP3, {w}, {{normal}, {v}});
    if (m_temp.normalEye != kNone) {
      Emit(OP_MUL, {w}, {{w}, Sw(m_temp.normalEye, X)});
    } else {
      Emit(OP_MAX, {w}, {{w}, {zero}});
    }
    Emit(OP_MUL, {w}, {{w}, Sw(v, W)});
    Emit(OP_RCP, {v, MW}, {Sw(v, W)});
    Emit(OP_MUL, {w}, {{w}, Sw(pos, W)});
    Emit(OP_SLT, {s, MX}, {Sw(v, W), Sw(colour, W)});
    Emit(OP_MUL, {w}, {{w}, Sw(s, X)});
    Emit(OP_MAD, {acc}, {{w}, {colour}, {acc}});
  }
  FreeTemp(s);
  FreeTemp(w);
  FreeTemp(v);
}

void CShaderGen::EmitLightOutput() {
  const u32 one = GetLiteral(1.0f);
  if (m_keyFlags & DX_VSKEY_HALVE) {
    Emit(OP_MUL, {kAttrOut | 0, MXYZ}, {{m_temp.lightAccum}, {GetLiteral(0.5f)}});
  } else {
    Emit(OP_MOV, {kAttrOut | 0, MXYZ}, {{m_temp.lightAccum}});
  }
  Emit(OP_MOV, {kAttrOut | 0, MW}, {{one}});
}

void CShaderGen::EmitDualLightOutput(u32 totalLights) {
  const bool halve = m_keyFlags & DX_VSKEY_HALVE;
  const u32 half = halve ? GetLiteral(0.5f) : kNone;
  if (m_keyFlags & DX_VSKEY_DIFFUSE) {
    if (totalLights == 1) {
      if (halve) {
        Emit(OP_MUL, {kAttrOut | 0}, {{m_temp.lightAccum}, {half}});
      } else {
        Emit(OP_MOV, {kAttrOut | 0}, {{m_temp.lightAccum}});
      }
    } else {
      const u32 t = AllocTemp();
      const u32 zero = GetLiteral(0.0f);
      Emit(OP_MIN, {t}, {{m_temp.lightAccumDual}, {zero}});
      if (halve) {
        Emit(OP_ADD, {t}, {{m_temp.lightAccum}, {t}});
        Emit(OP_MUL, {kAttrOut | 0}, {{t}, {half}});
      } else {
        Emit(OP_ADD, {kAttrOut | 0}, {{m_temp.lightAccum}, {t}});
      }
      FreeTemp(t);
    }
  }
  if (halve) {
    Emit(OP_MUL, {kAttrOut | 1, MXYZ}, {{m_temp.lightAccumDual}, {half}});
  } else {
    Emit(OP_MOV, {kAttrOut | 1, MXYZ}, {{m_temp.lightAccumDual}});
  }
  Emit(OP_MOV, {kAttrOut | 1, MW}, {{GetLiteral(1.0f)}});
}

void CShaderGen::EmitFog() {
  const u32 hazeMode = (m_keyFlags >> DX_VSKEY_HAZE_SHIFT) & 3;
  switch (hazeMode) {
    case 0: {
      const u32 fog = GetConst(DX_CONST_HAZE_PARAMS, 1);
      bool cached = false;
      const u32 z = GetViewDepth(&cached);
      Emit(OP_MAD, {kOFog}, {{z, Z, true}, Sw(fog, Z), Sw(fog, W)});
      if (!cached)
        FreeTemp(z);
      break;
    }
    case 1: {
      const u32 world = GetPositionWorld();
      const u32 fog = GetConst(DX_CONST_HAZE_PARAMS, 1);
      const u32 haze = GetConst(DX_CONST_HAZE_HEIGHT, 1);
      const u32 one = GetLiteral(1.0f);
      const u32 t = AllocTemp();
      bool cached = false;
      const u32 z = GetViewDepth(&cached);
      Emit(OP_MAD, {t, MX}, {{z, Z, true}, Sw(fog, Z), Sw(fog, W)});
      Emit(OP_MAD, {t, MY}, {{world, Z, true}, Sw(haze, Z), Sw(haze, W)});
      Emit(OP_MOV, {t, MW}, {{one}});
      Emit(OP_MAD, {t, MZ}, {{z, Z, true}, Sw(haze, Y), Sw(t, W)});
      Emit(OP_MIN, {t, MX}, {Sw(t, X), Sw(t, Y)});
      Emit(OP_MAX, {kOFog}, {Sw(t, X), Sw(t, Z)});
      FreeTemp(t);
      if (!cached)
        FreeTemp(z);
      break;
    }
    case 2:
      break;
    default:
      ASSERTMSG(false, "No valid case for switch variable 'hazeMode'");
      break;
  }
}

// ---- Texture coordinates --------------------------------------------------

void CShaderGen::EmitReflect(u32 d, Src v, u32 n) {
  Emit(OP_DP3, {d}, {v, {n}});
  Emit(OP_ADD, {d}, {{d}, {d}});
  Emit(OP_MAD, {d, MXYZ}, {Neg({d}), {n}, v});
}

void CShaderGen::EmitTexCoords(u32 texGenCount, const u32* texGen) {
  const u32 sets = (m_format & DX_FVF_TEXCOUNT_MASK) >> DX_FVF_TEXCOUNT_SHIFT;
  u32 o = 0, k = 0;
  for (u32 i = 0; i < texGenCount; ++i) {
    const u32 entry = texGen[i];
    if (entry == DX_TEXGEN_NONE) {
      Emit(OP_MOV, {kTexCrdOut | i, MXY}, {{GetLiteral(0.0f)}});
      ++o;
      continue;
    }
    const u32 index = entry & DX_TEXGEN_INDEX_MASK;
    const u32 space = (entry >> DX_TEXGEN_SPACE_SHIFT) & 0xF;
    u32 vector = kNone;
    u32 chain = kNone;
    bool three = false;
    if (index < 8) {
      if (index >= sets) {
        if (entry & DX_TEXGEN_TO_COLOR) {
          Emit(OP_MOV, {kAttrOut | k}, {{GetLiteral(0.0f)}});
          ++k;
        } else {
          Emit(OP_MOV, {kTexCrdOut | o, MXY}, {{GetLiteral(0.0f)}});
          ++o;
        }
        continue;
      }
      vector = kInput | (7 + index);
    } else if (index == DX_TEXGEN_PROJECTED_DEPTH) {
      ASSERTMSG(m_temp.oPos != kNone, "m_temp.oPos != (unsigned)-1");
      const u32 t = AllocTemp();
      Emit(OP_RCP, {t, MY}, {Sw(m_temp.oPos, W)});
      Emit(OP_MUL, {t, MX}, {Sw(m_temp.oPos, Z), Sw(t, Y)});
      vector = chain = t;
    } else if (index <= 12) {
      switch (index * 16 + std::min(space, 4u)) {
        case 8 * 16 + 1:
          vector = GetEyeDirTangent();
          three = true;
          break;
        case 8 * 16 + 2:
          vector = GetEyeDirView();
          break;
        case 8 * 16 + 3:
          vector = GetEyeDirWorld();
          break;
        case 9 * 16 + 1:
          vector = GetHalfAngleTangent();
          three = true;
          break;
        case 9 * 16 + 2:
          vector = GetHalfAngleView();
          three = true;
          break;
        case 9 * 16 + 3:
          vector = GetHalfAngleWorld();
          three = true;
          break;
        case 10 * 16 + 0:
          vector = GetLightDirObject();
          three = true;
          break;
        case 10 * 16 + 1:
          vector = GetLightDirTangent();
          three = true;
          break;
        case 10 * 16 + 3:
          vector = GetLightDirWorld();
          three = true;
          break;
        case 11 * 16 + 0:
          vector = m_temp.normalSrc;
          break;
        case 11 * 16 + 1:
          vector = GetNormalTangent();
          break;
        case 11 * 16 + 2:
          vector = GetNormalView();
          break;
        case 11 * 16 + 3:
          vector = GetNormalWorld();
          break;
        case 12 * 16 + 0:
        case 12 * 16 + 1:
          vector = kInput | 0;
          break;
        case 12 * 16 + 2:
          vector = GetPositionView();
          break;
        case 12 * 16 + 3:
          vector = GetPositionWorld();
          break;
        default:
          LogPrintfAnsi(2, "Unhandled vector / space combination %u, %u.", index, space);
          vector = GetLiteral(0.0f);
          break;
      }
    } else {
      // Codes of a material's own passes come from its file.
      LogPrintfAnsi(2, "Unhandled texture coordinate index %u.", index);
      vector = GetLiteral(0.0f);
    }
    three = three || (entry & DX_TEXGEN_OUT3);
    if (entry & DX_TEXGEN_REFLECT) {
      const u32 r = AllocTemp();
      const u32 n = NormalOfSpace(space);
      EmitReflect(r, Neg({vector}), n);
      if (chain != kNone)
        FreeTemp(chain);
      vector = chain = r;
    }
    if (entry & DX_TEXGEN_SPHERE) {
      const u32 s = AllocTemp();
      const u32 half = GetLiteral(0.5f);
      Emit(OP_MAD, {s, MX}, {Sw(vector, X), {half}, {half}});
      Emit(OP_MAD, {s, MY}, {{vector, Y, true}, {half}, {half}});
      if (chain != kNone)
        FreeTemp(chain);
      vector = chain = s;
      three = false;
    }
    if (entry & (DX_TEXGEN_TRANSFORM2 | DX_TEXGEN_TRANSFORM3)) {
      const u32 m = GetConst(DX_CONST_TEX_TRANS0 + i, 3);
      const u32 one = GetLiteral(1.0f);
      const u32 h = AllocTemp();
      const u32 u = AllocTemp();
      if (entry & DX_TEXGEN_TRANSFORM2) {
        Emit(OP_MOV, {h, MXY}, {{vector}});
        Emit(OP_MOV, {h, MZW}, {{one}});
        three = false;
      } else {
        Emit(OP_MOV, {h, MXYZ}, {{vector}});
        Emit(OP_MOV, {h, MW}, {{one}});
      }
      Emit(OP_DP4, {u, MX}, {{h}, {m}});
      Emit(OP_DP4, {u, MY}, {{h}, {m + 1}});
      if ((entry & DX_TEXGEN_OUT4) || ((entry & DX_TEXGEN_TRANSFORM3) && three))
        Emit(OP_DP4, {u, MZW}, {{h}, {m + 2}});
      if (chain != kNone)
        FreeTemp(chain);
      FreeTemp(h);
      vector = chain = u;
    }
    if (entry & DX_TEXGEN_TO_COLOR) {
      const u32 half = GetLiteral(0.5f);
      const u32 swizzle = (entry & DX_TEXGEN_SWIZZLE_WYZX) ? WYZX : XYZW;
      Emit(OP_MAD, {kAttrOut | k}, {Sw(vector, swizzle), {half}, {half}});
      ++k;
    } else {
      const u32 mask = (entry & DX_TEXGEN_OUT4) ? MALL : three ? MXYZ : MXY;
      Emit(OP_MOV, {kTexCrdOut | o, mask}, {{vector}});
      ++o;
    }
    if (chain != kNone)
      FreeTemp(chain);
  }
}

// ---- Literals and the whole shader ----------------------------------------

void CShaderGen::EmitLiterals() {
  while (m_literals.size() % 4)
    m_literals.push_back(0.0f);
  const u32 base = m_constRegIndex;
  m_constRegIndex += u32(m_literals.size()) / 4;
  ASSERTMSG(m_constRegIndex <= kLiteralBase, "m_constRegIndex <= CONST_FLOAT_OFFSET");
  static constexpr u32 kReplicate[4] = {0x000000, 0x550000, 0xAA0000, 0xFF0000};
  for (u32& token : m_tokens) {
    const u32 type = ((token >> 28) & 7) | ((token >> 8) & 0x18);
    const u32 number = token & 0x7FF;
    if ((token & kParam) && type == 2 && number >= kLiteralBase) {
      const u32 k = number - kLiteralBase;
      token = 0xA0000000 | (base + k / 4) | kReplicate[k % 4];
    }
  }
  std::vector<u32> defs;
  for (u32 r = 0; r < m_literals.size() / 4; ++r) {
    defs.push_back(0x00000051);
    defs.push_back(0xA00F0000 | (base + r));
    for (u32 c = 0; c < 4; ++c) {
      u32 bits;
      std::memcpy(&bits, &m_literals[r * 4 + c], 4);
      defs.push_back(bits);
    }
  }
  m_tokens.insert(m_tokens.begin() + 1, defs.begin(), defs.end());
}

void CShaderGen::Generate(u32 texGenCount, const u32* texGen) {
  m_tokens.push_back(0xFFFE0101);
  EmitDeclarations();
  if (m_skinned) {
    const u32 t = AllocTemp();
    Emit(OP_MUL, {t, MX}, {Sw(kInput | 1, Z), {GetLiteral(768.0f)}});
    Emit(OP_MOV, {kA0xDest}, {Sw(t, X)});
    FreeTemp(t);
  }
  if (!(m_format & DX_FVF_TANGENT_FRAME)) {
    m_temp.tangentSrc = kInput | 3;
    m_temp.binormalSrc = kInput | 4;
    m_temp.normalSrc = kInput | 2;
  } else {
    const u32 two = GetLiteral(2.0f);
    const u32 minusOne = GetLiteral(-1.0f);
    m_temp.tangentSrc = AllocTemp();
    m_temp.binormalSrc = AllocTemp();
    m_temp.normalSrc = AllocTemp();
    Emit(OP_MAD, {m_temp.tangentSrc, MXYZ}, {{kInput | 3}, {two}, {minusOne}});
    Emit(OP_MAD, {m_temp.binormalSrc, MXYZ}, {{kInput | 4}, {two}, {minusOne}});
    Emit(OP_MAD, {m_temp.normalSrc, MXYZ}, {{kInput | 2}, {two}, {minusOne}});
  }
  EmitPosition(texGenCount, texGen);
  EmitLighting();
  if (texGenCount)
    EmitTexCoords(texGenCount, texGen);
  EmitFog();
  m_tokens.push_back(0x0000FFFF);
  EmitLiterals();
}

}  // namespace

u32 IDxShaderFindBuiltinConst(const char* name) {
  if (!name || name[0] != 'g' || name[1] != 'r')
    return DX_CONST_BUILTINS;
  const auto& ids = SortedIds();
  const auto found = std::lower_bound(ids.begin(), ids.end(), name, [](u32 id, const char* n) {
    return std::strcmp(Names()[id].c_str(), n) < 0;
  });
  if (found != ids.end() && Names()[*found] == name)
    return *found;
  return DX_CONST_BUILTINS;
}

const char* IDxShaderBuiltinConstName(u32 id) {
  return id < DX_CONST_BUILTINS ? Names()[id].c_str() : nullptr;
}

void IDxShaderGenerate(std::vector<u32>* tokens, std::vector<u32>* constantMap, u32 keyFlags,
                       u32 vertexFormat, u32 texGenCount, const u32* texGen, u32 boneCapacity) {
  CShaderGen gen(tokens, constantMap, keyFlags, vertexFormat, boneCapacity);
  gen.Generate(texGenCount, texGen);
  if (gen.OutOfConstants()) {
    tokens->clear();
    constantMap->clear();
  }
}
