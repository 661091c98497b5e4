// Validation of pixel-program token streams (see gpu_ps.h).
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/gpu/gpu_ps.h"

namespace {

// Versions as bits, so that one table row says where an opcode exists.
constexpr std::uint8_t V11 = 1, V12 = 2, V13 = 4, V14 = 8, V20 = 16;
constexpr std::uint8_t V1X = V11 | V12 | V13;
constexpr std::uint8_t ALL = V1X | V14 | V20;

enum Kind : std::uint8_t { ARITH, TEXTURE, SETUP };

struct OpInfo {
  std::uint16_t opcode;
  std::uint8_t versions;
  Kind kind;
  std::int8_t sources;   // -1: depends on the version (tex, texcoord)
  std::uint8_t slots;    // ps_2_0 instruction slots
  std::uint8_t matrixRows;
};

const OpInfo kOps[] = {
    {GPU_PSOP_NOP, ALL, ARITH, 0, 1, 0},
    {GPU_PSOP_MOV, ALL, ARITH, 1, 1, 0},
    {GPU_PSOP_ADD, ALL, ARITH, 2, 1, 0},
    {GPU_PSOP_SUB, ALL, ARITH, 2, 1, 0},
    {GPU_PSOP_MAD, ALL, ARITH, 3, 1, 0},
    {GPU_PSOP_MUL, ALL, ARITH, 2, 1, 0},
    {GPU_PSOP_RCP, V20, ARITH, 1, 1, 0},
    {GPU_PSOP_RSQ, V20, ARITH, 1, 1, 0},
    {GPU_PSOP_DP3, ALL, ARITH, 2, 1, 0},
    {GPU_PSOP_DP4, V12 | V13 | V14 | V20, ARITH, 2, 1, 0},
    {GPU_PSOP_MIN, V20, ARITH, 2, 1, 0},
    {GPU_PSOP_MAX, V20, ARITH, 2, 1, 0},
    {GPU_PSOP_EXP, V20, ARITH, 1, 1, 0},
    {GPU_PSOP_LOG, V20, ARITH, 1, 1, 0},
    {GPU_PSOP_LRP, ALL, ARITH, 3, 2, 0},
    {GPU_PSOP_FRC, V20, ARITH, 1, 1, 0},
    {GPU_PSOP_M4X4, V20, ARITH, 2, 4, 4},
    {GPU_PSOP_M4X3, V20, ARITH, 2, 3, 3},
    {GPU_PSOP_M3X4, V20, ARITH, 2, 4, 4},
    {GPU_PSOP_M3X3, V20, ARITH, 2, 3, 3},
    {GPU_PSOP_M3X2, V20, ARITH, 2, 2, 2},
    {GPU_PSOP_POW, V20, ARITH, 2, 3, 0},
    {GPU_PSOP_CRS, V20, ARITH, 2, 2, 0},
    {GPU_PSOP_ABS, V20, ARITH, 1, 1, 0},
    {GPU_PSOP_NRM, V20, ARITH, 1, 3, 0},
    {GPU_PSOP_SINCOS, V20, ARITH, 3, 8, 0},
    {GPU_PSOP_CND, V1X | V14, ARITH, 3, 1, 0},
    {GPU_PSOP_CMP, V12 | V13 | V14 | V20, ARITH, 3, 1, 0},
    {GPU_PSOP_BEM, V14, ARITH, 2, 1, 0},
    {GPU_PSOP_DP2ADD, V20, ARITH, 3, 2, 0},
    {GPU_PSOP_TEXCOORD, V1X | V14, TEXTURE, -1, 1, 0},
    {GPU_PSOP_TEXKILL, ALL, TEXTURE, 0, 1, 0},
    {GPU_PSOP_TEX, ALL, TEXTURE, -1, 1, 0},
    {GPU_PSOP_TEXBEM, V1X, TEXTURE, 1, 1, 0},
    {GPU_PSOP_TEXBEML, V1X, TEXTURE, 1, 1, 0},
    {GPU_PSOP_TEXREG2AR, V1X, TEXTURE, 1, 1, 0},
    {GPU_PSOP_TEXREG2GB, V1X, TEXTURE, 1, 1, 0},
    {GPU_PSOP_TEXREG2RGB, V12 | V13, TEXTURE, 1, 1, 0},
    {GPU_PSOP_TEXM3X2PAD, V1X, TEXTURE, 1, 1, 0},
    {GPU_PSOP_TEXM3X2TEX, V1X, TEXTURE, 1, 1, 0},
    {GPU_PSOP_TEXM3X2DEPTH, V13, TEXTURE, 1, 1, 0},
    {GPU_PSOP_TEXM3X3PAD, V1X, TEXTURE, 1, 1, 0},
    {GPU_PSOP_TEXM3X3TEX, V1X, TEXTURE, 1, 1, 0},
    {GPU_PSOP_TEXM3X3, V12 | V13, TEXTURE, 1, 1, 0},
    {GPU_PSOP_TEXM3X3SPEC, V1X, TEXTURE, 2, 1, 0},
    {GPU_PSOP_TEXM3X3VSPEC, V1X, TEXTURE, 1, 1, 0},
    {GPU_PSOP_TEXDP3TEX, V12 | V13, TEXTURE, 1, 1, 0},
    {GPU_PSOP_TEXDP3, V12 | V13, TEXTURE, 1, 1, 0},
    {GPU_PSOP_TEXDEPTH, V14, TEXTURE, 0, 1, 0},
    {GPU_PSOP_DCL, V20, SETUP, 0, 0, 0},
    {GPU_PSOP_DEF, ALL, SETUP, 0, 0, 0},
};

const OpInfo* FindOp(std::uint32_t opcode, std::uint8_t version) {
  for (const OpInfo& op : kOps) {
    if (op.opcode == opcode)
      return (op.versions & version) ? &op : nullptr;
  }
  return nullptr;
}

std::uint32_t RegType(std::uint32_t token) {
  return ((token >> 28) & 7) | ((token >> 8) & 0x18);
}

// The identity swizzle and the four replicate swizzles.
constexpr std::uint8_t kIdentity = 0xE4;
constexpr std::uint8_t kXYZZ = 0xA4;  // .xyz as ps_1_4 coordinate sources spell it
constexpr std::uint8_t kXYWW = 0xF4;  // .xyw
bool IsReplicate(std::uint8_t s) {
  return s == 0x00 || s == 0x55 || s == 0xAA || s == 0xFF;
}

// Register-file sizes per version.
struct Files {
  std::uint32_t temps, textures, consts;
};
Files FilesOf(std::uint8_t v) {
  if (v & V1X)
    return {2, 4, 8};
  if (v & V14)
    return {6, 6, 8};
  return {GPU_PS_TEMPS, GPU_PS_TEXCOORDS, GPU_PS_CONSTS};
}

class CValidator {
 public:
  CValidator(const std::uint32_t* tokens, std::size_t count, GpuPsProgram* program,
             std::string* detail)
      : m_tokens(tokens), m_count(count), m_program(program), m_detail(detail) {}

  GpuPsError Run();

 private:
  GpuPsError Fail(GpuPsError error, std::size_t at, const char* what) {
    if (m_detail) {
      char text[160];
      std::snprintf(text, sizeof(text), "token %zu: %s", at, what);
      *m_detail = text;
    }
    return error;
  }
  GpuPsError Register(std::size_t at, bool dest, GpuPsOperand* out);
  GpuPsError Destination(std::size_t at, const OpInfo& op, GpuPsOperand* out);
  GpuPsError Source(std::size_t at, const OpInfo& op, std::uint32_t n, GpuPsOperand* out);
  GpuPsError Declaration(std::size_t at);
  GpuPsError Definition(std::size_t at);
  GpuPsError Instruction(std::size_t at, std::uint32_t token, const OpInfo& op);
  GpuPsError TextureRules1x(std::size_t at, GpuPsInstruction& ins);
  GpuPsError TextureRules14(std::size_t at, GpuPsInstruction& ins);
  GpuPsError Reads(std::size_t at, const GpuPsInstruction& ins, const OpInfo& op);
  void Writes(const GpuPsInstruction& ins);

  const std::uint32_t* m_tokens;
  std::size_t m_count;
  GpuPsProgram* m_program;
  std::string* m_detail;

  std::uint8_t m_version = 0;
  Files m_files = {};
  std::uint32_t m_tempWritten = 0;
  std::uint32_t m_textureWritten = 0;  // t registers written (1.1-1.3)
  std::uint32_t m_texcoordDeclared = 0, m_colorDeclared = 0, m_samplerDeclared = 0;
  bool m_seenInstruction = false;
  bool m_seenArithmetic = false;  // in the current phase
  int m_phase = 0;                // 1 after the phase marker
  std::size_t m_bemAt = 0;          // where a bem is (ps_1_4), 0 for none
  std::size_t m_colorReadEarly = 0;  // where v0/v1 were read before a phase marker
  bool m_outputWritten = false;
  std::uint32_t m_phaseTex = 0, m_phaseArith = 0;
  int m_lastTexDst = -1;          // 1.1-1.3: texture registers are written in order
  std::uint32_t m_padOp = 0;      // the pad opcode of the matrix rows being read
  int m_padCount = 0;             // pad rows seen of it
  int m_padSource = -1;
};

GpuPsError CValidator::Register(std::size_t at, bool dest, GpuPsOperand* out) {
  const std::uint32_t token = m_tokens[at];
  const std::uint32_t type = RegType(token);
  const std::uint32_t n = token & 0x7FF;
  std::uint32_t limit = 0;
  switch (type) {
    case GPU_PSREG_TEMP:
      out->file = GPU_PSF_TEMP;
      limit = m_files.temps;
      break;
    case GPU_PSREG_TEXTURE:
      out->file = GPU_PSF_TEXTURE;
      limit = m_files.textures;
      break;
    case GPU_PSREG_INPUT:
      out->file = GPU_PSF_COLOR;
      limit = 2;
      break;
    case GPU_PSREG_CONST:
      out->file = GPU_PSF_CONST;
      limit = m_files.consts;
      break;
    case GPU_PSREG_SAMPLER:
      if (m_version != V20)
        return Fail(GPU_PS_ERR_REGISTER_TYPE, at, "sampler register before ps_2_0");
      out->file = GPU_PSF_SAMPLER;
      limit = GPU_PS_SAMPLERS;
      break;
    case GPU_PSREG_COLOROUT:
    case GPU_PSREG_DEPTHOUT:
      if (m_version != V20 || !dest)
        return Fail(GPU_PS_ERR_REGISTER_TYPE, at, "output register here");
      out->file = type == GPU_PSREG_COLOROUT ? GPU_PSF_OUTCOLOR : GPU_PSF_OUTDEPTH;
      limit = 1;
      break;
    default:
      return Fail(GPU_PS_ERR_REGISTER_TYPE, at, "register type");
  }
  if (n >= limit)
    return Fail(GPU_PS_ERR_REGISTER_RANGE, at, "register number");
  out->index = std::uint8_t(n);
  return GPU_PS_OK;
}

GpuPsError CValidator::Destination(std::size_t at, const OpInfo& op, GpuPsOperand* out) {
  const std::uint32_t token = m_tokens[at];
  if (!(token & 0x80000000u))
    return Fail(GPU_PS_ERR_PARAMETER, at, "bad destination token");
  if (token & 0x2000)
    return Fail(GPU_PS_ERR_PARAMETER, at, "relative addressing");
  if (token & 0xC000)
    return Fail(GPU_PS_ERR_PARAMETER, at, "reserved destination bits");
  GpuPsError e = Register(at, true, out);
  if (e != GPU_PS_OK)
    return e;
  out->swizzle = std::uint8_t((token >> 16) & 0xF);
  out->modifier = std::uint8_t((token >> 20) & 0xF);
  const std::int32_t shift = std::int32_t((token >> 24) & 0xF);
  out->shift = std::int8_t(shift >= 8 ? shift - 16 : shift);
  if (out->swizzle == 0)
    return Fail(GPU_PS_ERR_WRITE_MASK, at, "empty write mask");
  if (out->modifier & ~(GPU_PSDST_SATURATE | GPU_PSDST_PARTIAL | GPU_PSDST_CENTROID))
    return Fail(GPU_PS_ERR_MODIFIER, at, "result modifier");
  if (m_version == V20) {
    if (out->shift != 0 || (out->modifier & GPU_PSDST_CENTROID))
      return Fail(GPU_PS_ERR_MODIFIER, at, "shift or centroid on a ps_2_0 result");
  } else {
    if (out->modifier & ~GPU_PSDST_SATURATE)
      return Fail(GPU_PS_ERR_MODIFIER, at, "result modifier");
    const int maxShift = m_version == V14 ? 3 : 2;
    const int minShift = m_version == V14 ? -3 : -1;
    if (out->shift > maxShift || out->shift < minShift)
      return Fail(GPU_PS_ERR_MODIFIER, at, "shift");
    if (op.kind == TEXTURE && (out->shift || out->modifier))
      return Fail(GPU_PS_ERR_MODIFIER, at, "modifier on a texture instruction");
  }
  // Which files an instruction may write.
  const bool texture = out->file == GPU_PSF_TEXTURE;
  if (out->file == GPU_PSF_CONST || out->file == GPU_PSF_COLOR || out->file == GPU_PSF_SAMPLER)
    return Fail(GPU_PS_ERR_REGISTER_TYPE, at, "read-only register written");
  if (texture && !(m_version & V1X) && op.opcode != GPU_PSOP_TEXKILL)
    return Fail(GPU_PS_ERR_REGISTER_TYPE, at, "texture coordinates are read-only");
  if ((m_version & V1X) && op.kind == TEXTURE && !texture)
    return Fail(GPU_PS_ERR_REGISTER_TYPE, at, "texture instruction writes a t register");
  if (m_version != V20 || op.opcode == GPU_PSOP_TEXKILL) {
    // ps_1_x: .rgba, .rgb or .a (ps_1_4: any mask); texture results in full.
    if (op.kind == TEXTURE && op.opcode != GPU_PSOP_TEXCOORD && out->swizzle != 0xF)
      return Fail(GPU_PS_ERR_WRITE_MASK, at, "texture result not written in full");
    if (op.opcode == GPU_PSOP_TEXCOORD && m_version == V14 && out->swizzle != 0x7 &&
        out->swizzle != 0x3 && out->swizzle != 0xF)
      return Fail(GPU_PS_ERR_WRITE_MASK, at, "texcrd mask");
    if ((m_version & V1X) && op.kind == ARITH && out->swizzle != 0xF && out->swizzle != 0x7 &&
        out->swizzle != 0x8)
      return Fail(GPU_PS_ERR_WRITE_MASK, at, "mask other than .rgba, .rgb or .a");
    if (op.opcode == GPU_PSOP_BEM && out->swizzle != 0x3)
      return Fail(GPU_PS_ERR_WRITE_MASK, at, "bem writes .rg");
  } else {
    std::uint8_t need = 0;
    switch (op.opcode) {
      case GPU_PSOP_M3X2:
        need = 0x3;
        break;
      case GPU_PSOP_M3X3:
      case GPU_PSOP_M4X3:
        need = 0x7;
        break;
      case GPU_PSOP_M3X4:
      case GPU_PSOP_M4X4:
      case GPU_PSOP_TEX:
        need = 0xF;
        break;
      default:
        break;
    }
    if (need && out->swizzle != need)
      return Fail(GPU_PS_ERR_WRITE_MASK, at, "mask other than the components computed");
    if (op.opcode == GPU_PSOP_SINCOS && (out->swizzle & ~0x3))
      return Fail(GPU_PS_ERR_WRITE_MASK, at, "sincos writes .x, .y or .xy");
    if (op.opcode == GPU_PSOP_CRS && (out->swizzle & 0x8))
      return Fail(GPU_PS_ERR_WRITE_MASK, at, "crs writes .xyz at most");
    if (out->file == GPU_PSF_OUTCOLOR && out->swizzle != 0xF)
      return Fail(GPU_PS_ERR_WRITE_MASK, at, "colour output not written in full");
    if (op.opcode == GPU_PSOP_TEX && out->file != GPU_PSF_TEMP)
      return Fail(GPU_PS_ERR_REGISTER_TYPE, at, "texld writes a temporary");
  }
  return GPU_PS_OK;
}

GpuPsError CValidator::Source(std::size_t at, const OpInfo& op, std::uint32_t n,
                              GpuPsOperand* out) {
  const std::uint32_t token = m_tokens[at];
  if (!(token & 0x80000000u))
    return Fail(GPU_PS_ERR_PARAMETER, at, "bad source token");
  if (token & 0x2000)
    return Fail(GPU_PS_ERR_PARAMETER, at, "relative addressing");
  if (token & 0xC000)
    return Fail(GPU_PS_ERR_PARAMETER, at, "reserved source bits");
  GpuPsError e = Register(at, false, out);
  if (e != GPU_PS_OK)
    return e;
  out->swizzle = std::uint8_t((token >> 16) & 0xFF);
  out->modifier = std::uint8_t((token >> 24) & 0xF);
  const std::uint8_t s = out->swizzle, m = out->modifier;
  const bool coordSource = (m_version == V14 && (op.opcode == GPU_PSOP_TEX ||
                                                 op.opcode == GPU_PSOP_TEXCOORD));
  if (out->file == GPU_PSF_SAMPLER) {
    if (op.opcode != GPU_PSOP_TEX || n != 1)
      return Fail(GPU_PS_ERR_REGISTER_TYPE, at, "sampler outside texld");
  } else if (m_version == V20 && op.opcode == GPU_PSOP_TEX && n == 1) {
    return Fail(GPU_PS_ERR_REGISTER_TYPE, at, "texld needs a sampler");
  }
  if (m_version == V20) {
    if (m != GPU_PSMOD_NONE && m != GPU_PSMOD_NEG)
      return Fail(GPU_PS_ERR_MODIFIER, at, "source modifier");
    if (op.opcode == GPU_PSOP_TEX && (s != kIdentity || m != GPU_PSMOD_NONE))
      return Fail(GPU_PS_ERR_MODIFIER, at, "texld source with swizzle or modifier");
    if (op.opcode == GPU_PSOP_TEX && n == 0 && out->file != GPU_PSF_TEMP &&
        out->file != GPU_PSF_TEXTURE)
      return Fail(GPU_PS_ERR_REGISTER_TYPE, at, "texld coordinates");
  } else if (coordSource) {
    if (out->file != GPU_PSF_TEXTURE && !(out->file == GPU_PSF_TEMP && op.opcode == GPU_PSOP_TEX))
      return Fail(GPU_PS_ERR_REGISTER_TYPE, at, "coordinates from this register");
    if (out->file == GPU_PSF_TEMP && m_phase == 0)
      return Fail(GPU_PS_ERR_ORDER, at, "dependent read in the first phase");
    if (s != kIdentity && s != kXYZZ && s != kXYWW)
      return Fail(GPU_PS_ERR_MODIFIER, at, "coordinate swizzle");
    if (m != GPU_PSMOD_NONE && m != GPU_PSMOD_DZ && m != GPU_PSMOD_DW)
      return Fail(GPU_PS_ERR_MODIFIER, at, "coordinate modifier");
    if ((m == GPU_PSMOD_DZ && s == kXYWW) || (m == GPU_PSMOD_DW && s == kXYZZ) ||
        (m == GPU_PSMOD_DW && out->file != GPU_PSF_TEXTURE))
      return Fail(GPU_PS_ERR_MODIFIER, at, "projection modifier");
  } else if (op.kind == TEXTURE) {
    // ps_1_1..1_3 texture instructions read texture registers (and
    // texm3x3spec its eye vector from a constant).
    const bool eye = op.opcode == GPU_PSOP_TEXM3X3SPEC && n == 1;
    if (out->file != (eye ? GPU_PSF_CONST : GPU_PSF_TEXTURE))
      return Fail(GPU_PS_ERR_REGISTER_TYPE, at, "texture instruction source");
    if (s != kIdentity || (m != GPU_PSMOD_NONE && m != GPU_PSMOD_BX2))
      return Fail(GPU_PS_ERR_MODIFIER, at, "texture instruction source modifier");
  } else {
    if (m > GPU_PSMOD_X2NEG || ((m == GPU_PSMOD_X2 || m == GPU_PSMOD_X2NEG) && m_version != V14))
      return Fail(GPU_PS_ERR_MODIFIER, at, "source modifier");
    const bool swizzleOk = m_version == V14 ? (s == kIdentity || IsReplicate(s))
                                            : (s == kIdentity || s == 0xFF || s == 0xAA);
    if (!swizzleOk)
      return Fail(GPU_PS_ERR_MODIFIER, at, "swizzle");
    if (m_version == V14 && out->file == GPU_PSF_TEXTURE)
      return Fail(GPU_PS_ERR_REGISTER_TYPE, at, "ps_1_4 reads coordinates only through texld/texcrd");
    if (m_version == V14 && out->file == GPU_PSF_COLOR && m_phase == 0)
      m_colorReadEarly = at;
  }
  return GPU_PS_OK;
}

GpuPsError CValidator::Declaration(std::size_t at) {
  if (m_seenInstruction)
    return Fail(GPU_PS_ERR_DECLARATION, at, "dcl after the first instruction");
  const std::uint32_t usage = m_tokens[at + 1];
  const std::uint32_t reg = m_tokens[at + 2];
  if (!(usage & 0x80000000u) || !(reg & 0x80000000u))
    return Fail(GPU_PS_ERR_PARAMETER, at + 1, "bad declaration token");
  if (reg & 0x0F00E000u)  // shift, relative or reserved bits
    return Fail(GPU_PS_ERR_DECLARATION, at + 2, "modifier on a declared register");
  GpuPsOperand r;
  GpuPsError e = Register(at + 2, false, &r);
  if (e != GPU_PS_OK)
    return e;
  const std::uint32_t mask = (reg >> 16) & 0xF;
  const std::uint32_t bit = 1u << r.index;
  if (mask == 0)
    return Fail(GPU_PS_ERR_WRITE_MASK, at + 2, "empty declaration mask");
  switch (r.file) {
    case GPU_PSF_SAMPLER: {
      const std::uint32_t type = (usage >> 27) & 0xF;
      if (usage & 0x07FFFFFFu)
        return Fail(GPU_PS_ERR_DECLARATION, at + 1, "reserved sampler declaration bits");
      if (type == GPU_PS_SAMPLER_VOLUME)
        return Fail(GPU_PS_ERR_DECLARATION, at + 1, "volume samplers are not supported");
      if (type != GPU_PS_SAMPLER_2D && type != GPU_PS_SAMPLER_CUBE)
        return Fail(GPU_PS_ERR_DECLARATION, at + 1, "sampler type");
      if (m_samplerDeclared & bit)
        return Fail(GPU_PS_ERR_DECLARATION, at, "sampler declared twice");
      m_samplerDeclared |= bit;
      m_program->samplerType[r.index] = std::uint8_t(type);
      return GPU_PS_OK;
    }
    case GPU_PSF_TEXTURE:
    case GPU_PSF_COLOR: {
      if (usage & 0x7FFFFFFFu)
        return Fail(GPU_PS_ERR_DECLARATION, at + 1, "usage on a pixel input");
      std::uint32_t& declared = r.file == GPU_PSF_TEXTURE ? m_texcoordDeclared : m_colorDeclared;
      if (declared & bit)
        return Fail(GPU_PS_ERR_DECLARATION, at, "input declared twice");
      declared |= bit;
      return GPU_PS_OK;
    }
    default:
      return Fail(GPU_PS_ERR_DECLARATION, at + 2, "register that cannot be declared");
  }
}

GpuPsError CValidator::Definition(std::size_t at) {
  const std::uint32_t reg = m_tokens[at + 1];
  if (!(reg & 0x80000000u) || (reg & 0x0FF0E000u) || ((reg >> 16) & 0xF) != 0xF)
    return Fail(GPU_PS_ERR_PARAMETER, at + 1, "bad def register token");
  if (RegType(reg) != GPU_PSREG_CONST)
    return Fail(GPU_PS_ERR_REGISTER_TYPE, at + 1, "def of a non-constant");
  GpuPsConstDef def = {reg & 0x7FF, {}};
  if (def.reg >= m_files.consts)
    return Fail(GPU_PS_ERR_REGISTER_RANGE, at + 1, "def register number");
  std::memcpy(def.value, m_tokens + at + 2, sizeof(def.value));
  for (float v : def.value) {
    if (!std::isfinite(v))
      return Fail(GPU_PS_ERR_PARAMETER, at + 2, "def value not finite");
  }
  m_program->defs.push_back(def);
  return GPU_PS_OK;
}

// The rules of ps_1_1..1_3 texture instructions: each writes the t register
// of its stage, in increasing order; matrix rows follow each other.
GpuPsError CValidator::TextureRules1x(std::size_t at, GpuPsInstruction& ins) {
  const int n = ins.dst.index;
  const std::uint32_t op = ins.opcode;
  if (op == GPU_PSOP_TEXKILL) {
    if (m_padOp)
      return Fail(GPU_PS_ERR_ORDER, at, "matrix rows interrupted");
    m_program->texcoordMask |= 1u << n;
    m_program->kills = true;
    return GPU_PS_OK;
  }
  if (n <= m_lastTexDst)
    return Fail(GPU_PS_ERR_ORDER, at, "texture registers out of order");
  const int source = ins.sourceCount ? ins.src[0].index : -1;
  if (ins.sourceCount && (source >= n || !(m_textureWritten & (1u << source))))
    return Fail(GPU_PS_ERR_UNWRITTEN_READ, at, "texture source not written before");
  const bool rowFollows = m_padOp && n == m_lastTexDst + 1 && source == m_padSource;
  switch (op) {
    case GPU_PSOP_TEXM3X2PAD:
    case GPU_PSOP_TEXM3X3PAD:
      if (m_padOp == 0) {
        m_padOp = op;
        m_padCount = 1;
        m_padSource = source;
      } else if (op == GPU_PSOP_TEXM3X3PAD && m_padOp == op && m_padCount == 1 && rowFollows) {
        m_padCount = 2;
      } else {
        return Fail(GPU_PS_ERR_ORDER, at, "matrix rows out of order");
      }
      break;
    case GPU_PSOP_TEXM3X2TEX:
    case GPU_PSOP_TEXM3X2DEPTH:
      if (m_padOp != GPU_PSOP_TEXM3X2PAD || !rowFollows)
        return Fail(GPU_PS_ERR_ORDER, at, "texm3x2 without its pad row");
      m_padOp = 0;
      break;
    case GPU_PSOP_TEXM3X3TEX:
    case GPU_PSOP_TEXM3X3SPEC:
    case GPU_PSOP_TEXM3X3VSPEC:
    case GPU_PSOP_TEXM3X3:
      if (m_padOp != GPU_PSOP_TEXM3X3PAD || m_padCount != 2 || !rowFollows)
        return Fail(GPU_PS_ERR_ORDER, at, "texm3x3 without its two pad rows");
      m_padOp = 0;
      break;
    default:
      if (m_padOp)
        return Fail(GPU_PS_ERR_ORDER, at, "matrix rows interrupted");
      break;
  }
  m_lastTexDst = n;
  if (op != GPU_PSOP_TEXREG2AR && op != GPU_PSOP_TEXREG2GB && op != GPU_PSOP_TEXREG2RGB)
    m_program->texcoordMask |= 1u << n;
  if (op != GPU_PSOP_TEXCOORD && op != GPU_PSOP_TEXM3X2PAD && op != GPU_PSOP_TEXM3X3PAD &&
      op != GPU_PSOP_TEXM3X3 && op != GPU_PSOP_TEXDP3 && op != GPU_PSOP_TEXM3X2DEPTH)
    m_program->samplerMask |= 1u << n;
  if (op == GPU_PSOP_TEXM3X2DEPTH)
    m_program->writesDepth = true;
  if (op == GPU_PSOP_TEXM3X3VSPEC)
    m_program->texcoordMask |= 7u << (n - 2);
  m_textureWritten |= 1u << n;
  return GPU_PS_OK;
}

// The rules of ps_1_4 texture instructions.
GpuPsError CValidator::TextureRules14(std::size_t at, GpuPsInstruction& ins) {
  switch (ins.opcode) {
    case GPU_PSOP_TEX:
      m_program->samplerMask |= 1u << ins.dst.index;
      break;
    case GPU_PSOP_TEXDEPTH:
      if (ins.dst.index != 5 || m_phase == 0)
        return Fail(GPU_PS_ERR_ORDER, at, "texdepth writes r5 in the second phase");
      m_program->writesDepth = true;
      break;
    case GPU_PSOP_TEXKILL:
      m_program->kills = true;
      if (ins.dst.file == GPU_PSF_TEXTURE)
        m_program->texcoordMask |= 1u << ins.dst.index;
      break;
    default:
      break;
  }
  if (ins.sourceCount && ins.src[0].file == GPU_PSF_TEXTURE)
    m_program->texcoordMask |= 1u << ins.src[0].index;
  return GPU_PS_OK;
}

GpuPsError CValidator::Reads(std::size_t at, const GpuPsInstruction& ins, const OpInfo& op) {
  auto readable = [&](const GpuPsOperand& r, std::uint32_t rows) -> bool {
    for (std::uint32_t k = 0; k < rows; ++k) {
      const std::uint32_t bit = 1u << (r.index + k);
      switch (r.file) {
        case GPU_PSF_TEMP:
          if (!(m_tempWritten & bit))
            return false;
          break;
        case GPU_PSF_TEXTURE:
          if ((m_version & V1X) && op.kind == ARITH && !(m_textureWritten & bit))
            return false;
          if (m_version == V20 && !(m_texcoordDeclared & bit))
            return false;
          break;
        case GPU_PSF_COLOR:
          if (m_version == V20 && !(m_colorDeclared & bit))
            return false;
          break;
        case GPU_PSF_SAMPLER:
          if (!(m_samplerDeclared & bit))
            return false;
          break;
        default:
          break;
      }
    }
    return true;
  };
  if (ins.opcode == GPU_PSOP_TEXKILL && !(m_version & V1X) && !readable(ins.dst, 1))
    return Fail(GPU_PS_ERR_UNWRITTEN_READ, at + 1, "texkill of an unwritten register");
  std::uint32_t constants[3];
  std::uint32_t constantCount = 0;
  for (std::uint32_t i = 0; i < ins.sourceCount; ++i) {
    const GpuPsOperand& s = ins.src[i];
    const std::uint32_t rows = (i == 1 && op.matrixRows) ? op.matrixRows : 1;
    if (rows > 1) {
      const std::uint32_t size = s.file == GPU_PSF_CONST    ? m_files.consts
                                 : s.file == GPU_PSF_TEMP   ? m_files.temps
                                 : s.file == GPU_PSF_TEXTURE ? m_files.textures
                                                            : 2;
      if (s.index + rows > size)
        return Fail(GPU_PS_ERR_REGISTER_RANGE, at + 2 + i, "matrix rows past the register file");
    }
    if (!readable(s, rows))
      return Fail(GPU_PS_ERR_UNWRITTEN_READ, at + 2 + i, "register read before it is written");
    if (s.file == GPU_PSF_COLOR && s.index == 1)
      m_program->readsSpecular = true;
    if (s.file == GPU_PSF_TEXTURE && m_version == V20)
      m_program->texcoordMask |= ((1u << rows) - 1) << s.index;  // every row of a matrix
    if (s.file == GPU_PSF_SAMPLER)
      m_program->samplerMask |= 1u << s.index;
    if (s.file == GPU_PSF_CONST) {
      bool seen = false;
      for (std::uint32_t k = 0; k < constantCount; ++k)
        seen = seen || constants[k] == s.index;
      if (!seen)
        constants[constantCount++] = s.index;
    }
  }
  if (m_version != V20 && constantCount > 2)
    return Fail(GPU_PS_ERR_CONSTANT_READS, at, "more than two constant registers");
  return GPU_PS_OK;
}

void CValidator::Writes(const GpuPsInstruction& ins) {
  if (ins.opcode == GPU_PSOP_NOP || ins.opcode == GPU_PSOP_TEXKILL)
    return;
  const GpuPsOperand& d = ins.dst;
  switch (d.file) {
    case GPU_PSF_TEMP:
      m_tempWritten |= 1u << d.index;
      if (m_version != V20 && d.index == 0)
        m_outputWritten = true;
      break;
    case GPU_PSF_TEXTURE:
      m_textureWritten |= 1u << d.index;
      break;
    case GPU_PSF_OUTCOLOR:
      m_outputWritten = true;
      break;
    case GPU_PSF_OUTDEPTH:
      m_program->writesDepth = true;
      break;
    default:
      break;
  }
}

GpuPsError CValidator::Instruction(std::size_t at, std::uint32_t token, const OpInfo& op) {
  GpuPsInstruction ins = {};
  ins.opcode = std::uint16_t(op.opcode);
  ins.coissue = (token & GPU_PSTOK_COISSUE) != 0;
  const std::uint32_t control = (token >> 16) & 0xFF;
  if (control) {
    if (m_version != V20 || op.opcode != GPU_PSOP_TEX || control > 2)
      return Fail(GPU_PS_ERR_INSTRUCTION, at, "instruction control bits");
    ins.variant = std::uint8_t(control);
  }
  int sources = op.sources;
  if (sources < 0)
    sources = m_version == V20 ? 2 : m_version == V14 ? 1 : 0;
  const bool hasDst = op.opcode != GPU_PSOP_NOP;
  ins.sourceCount = std::uint8_t(sources);
  if (hasDst) {
    GpuPsError e = Destination(at + 1, op, &ins.dst);
    if (e != GPU_PS_OK)
      return e;
  }
  for (int i = 0; i < sources; ++i) {
    GpuPsError e = Source(at + 1 + (hasDst ? 1 : 0) + i, op, std::uint32_t(i), &ins.src[i]);
    if (e != GPU_PS_OK)
      return e;
  }

  // Placement: ps_1_x texture instructions come before the arithmetic of
  // their phase.
  if (m_version != V20) {
    if (op.kind == TEXTURE && m_seenArithmetic)
      return Fail(GPU_PS_ERR_ORDER, at, "texture instruction after arithmetic");
    if (op.kind == ARITH) {
      if (m_padOp)
        return Fail(GPU_PS_ERR_ORDER, at, "matrix rows not finished");
      m_seenArithmetic = true;
    }
  }
  if (ins.coissue) {
    const GpuPsInstruction* prev = m_program->code.empty() ? nullptr : &m_program->code.back();
    const bool ok = m_version != V20 && op.kind == ARITH && prev && !prev->coissue &&
                    prev->opcode != GPU_PSOP_NOP && FindOp(prev->opcode, m_version)->kind == ARITH &&
                    hasDst && !(prev->dst.swizzle & ins.dst.swizzle) &&
                    ((prev->dst.swizzle == 0x8 && !(ins.dst.swizzle & 0x8)) ||
                     (ins.dst.swizzle == 0x8 && !(prev->dst.swizzle & 0x8)));
    if (!ok)
      return Fail(GPU_PS_ERR_COISSUE, at, "co-issue needs a colour and an alpha partner");
  }
  if ((m_version & V1X) && op.opcode == GPU_PSOP_CND &&
      (ins.src[0].file != GPU_PSF_TEMP || ins.src[0].index != 0 || ins.src[0].swizzle != 0xFF))
    return Fail(GPU_PS_ERR_REGISTER_TYPE, at + 2, "cnd decides on r0.a");
  if (op.opcode == GPU_PSOP_SINCOS &&
      (ins.src[1].file != GPU_PSF_CONST || ins.src[2].file != GPU_PSF_CONST))
    return Fail(GPU_PS_ERR_REGISTER_TYPE, at + 3, "sincos takes its constants from c registers");
  if (op.opcode == GPU_PSOP_BEM) {
    if (m_phase || m_bemAt)
      return Fail(GPU_PS_ERR_ORDER, at, "bem once, in the first phase");
    m_bemAt = at;
  }
  if (op.kind == TEXTURE && (m_version & V1X)) {
    GpuPsError e = TextureRules1x(at, ins);
    if (e != GPU_PS_OK)
      return e;
  } else if (op.kind == TEXTURE && m_version == V14) {
    GpuPsError e = TextureRules14(at, ins);
    if (e != GPU_PS_OK)
      return e;
  } else if (op.opcode == GPU_PSOP_TEXKILL) {
    m_program->kills = true;
    // The coordinates it tests must be interpolated like any other read.
    if (ins.dst.file == GPU_PSF_TEXTURE)
      m_program->texcoordMask |= 1u << ins.dst.index;
  }
  GpuPsError e = Reads(at, ins, op);
  if (e != GPU_PS_OK)
    return e;
  Writes(ins);

  // Slots.
  if (op.kind == TEXTURE) {
    ++m_phaseTex;
    ++m_program->textureSlots;
  } else if (!ins.coissue) {
    const std::uint32_t slots = m_version == V20 ? op.slots : 1;
    m_phaseArith += slots;
    m_program->arithmeticSlots += slots;
  }
  const std::uint32_t texLimit = m_version == V20 ? 32 : m_version == V14 ? 6 : 4;
  const std::uint32_t arithLimit = m_version == V20 ? 64 : 8;
  if (m_phaseTex > texLimit || m_phaseArith > arithLimit)
    return Fail(GPU_PS_ERR_SLOTS, at, "too many instructions");
  m_seenInstruction = true;
  m_program->code.push_back(ins);
  return GPU_PS_OK;
}

GpuPsError CValidator::Run() {
  *m_program = GpuPsProgram();
  if (!m_tokens || m_count == 0)
    return Fail(GPU_PS_ERR_TOKEN_COUNT, 0, "empty stream");
  const std::size_t limit = m_count < GPU_PS_MAX_TOKENS ? m_count : GPU_PS_MAX_TOKENS;
  switch (m_tokens[0]) {
    case GPU_PS_VERSION_1_1:
      m_version = V11;
      break;
    case GPU_PS_VERSION_1_2:
      m_version = V12;
      break;
    case GPU_PS_VERSION_1_3:
      m_version = V13;
      break;
    case GPU_PS_VERSION_1_4:
      m_version = V14;
      break;
    case GPU_PS_VERSION_2_0:
      m_version = V20;
      break;
    default:
      return Fail(GPU_PS_ERR_VERSION, 0, "not a ps_1_1..ps_1_4 or ps_2_0 version token");
  }
  m_program->version = m_tokens[0];
  m_files = FilesOf(m_version);
  std::size_t at = 1;
  for (;;) {
    if (at >= limit)
      return Fail(GPU_PS_ERR_TOKEN_COUNT, at, "no end token");
    const std::uint32_t token = m_tokens[at];
    if (token == GPU_PSTOK_END)
      break;
    const std::uint32_t opcode = token & 0xFFFF;
    if (opcode == GPU_PSTOK_COMMENT) {
      const std::size_t length = (token >> 16) & 0x7FFF;
      if (token & 0x80000000u)
        return Fail(GPU_PS_ERR_INSTRUCTION, at, "reserved comment bit");
      if (at + 1 + length > limit)
        return Fail(GPU_PS_ERR_TRUNCATED, at, "comment past the end");
      at += 1 + length;
      continue;
    }
    if (opcode == GPU_PSTOK_PHASE) {
      if (m_version != V14)
        return Fail(GPU_PS_ERR_OPCODE, at, "phase outside ps_1_4");
      if (token != GPU_PSTOK_PHASE)
        return Fail(GPU_PS_ERR_INSTRUCTION, at, "phase bits");
      if (m_phase)
        return Fail(GPU_PS_ERR_ORDER, at, "a second phase");
      if (m_colorReadEarly)
        return Fail(GPU_PS_ERR_ORDER, m_colorReadEarly, "colour inputs read in the first phase");
      m_phase = 1;
      m_phaseTex = m_phaseArith = 0;
      m_seenArithmetic = false;
      ++at;
      continue;
    }
    if (token & 0xB0000000u)
      return Fail(GPU_PS_ERR_INSTRUCTION, at, "reserved instruction bits");
    if ((token & GPU_PSTOK_COISSUE) && m_version == V20)
      return Fail(GPU_PS_ERR_INSTRUCTION, at, "co-issue in ps_2_0");
    const OpInfo* op = FindOp(opcode, m_version);
    if (!op)
      return Fail(GPU_PS_ERR_OPCODE, at, "opcode");
    std::size_t length = 0;
    if (op->opcode == GPU_PSOP_DEF) {
      length = 5;
    } else if (op->opcode == GPU_PSOP_DCL) {
      length = 2;
    } else {
      int sources = op->sources;
      if (sources < 0)
        sources = m_version == V20 ? 2 : m_version == V14 ? 1 : 0;
      length = std::size_t(sources) + (op->opcode == GPU_PSOP_NOP ? 0 : 1);
    }
    const std::uint32_t lengthBits = (token >> 24) & 0xF;
    if (lengthBits != (m_version == V20 ? length : 0))
      return Fail(GPU_PS_ERR_INSTRUCTION, at, "instruction length");
    if (at + 1 + length > limit)
      return Fail(GPU_PS_ERR_TRUNCATED, at, "instruction past the end");
    GpuPsError e = GPU_PS_OK;
    if (op->opcode == GPU_PSOP_DEF) {
      if (token & 0x00FF0000u)
        return Fail(GPU_PS_ERR_INSTRUCTION, at, "instruction control bits");
      e = Definition(at);
    } else if (op->opcode == GPU_PSOP_DCL) {
      if (token & 0x00FF0000u)
        return Fail(GPU_PS_ERR_INSTRUCTION, at, "instruction control bits");
      e = Declaration(at);
    } else {
      e = Instruction(at, token, *op);
    }
    if (e != GPU_PS_OK)
      return e;
    at += 1 + length;
  }
  if (m_padOp)
    return Fail(GPU_PS_ERR_ORDER, at, "matrix rows not finished");
  if (m_bemAt && !m_phase)
    return Fail(GPU_PS_ERR_ORDER, m_bemAt, "bem without a second phase");
  if (!m_outputWritten)
    return Fail(GPU_PS_ERR_NO_OUTPUT, at, "the colour output is never written");
  m_program->tokenCount = std::uint32_t(at + 1);
  return GPU_PS_OK;
}

}  // namespace

const char* GpuPsErrorName(GpuPsError error) {
  static const char* const kNames[] = {
      "ok",           "token count",     "version",         "opcode",        "instruction",
      "truncated",    "parameter",       "register type",   "register range", "modifier",
      "write mask",   "declaration",     "unwritten read",  "order",         "co-issue",
      "slots",        "no output",       "constant reads",
  };
  return error < sizeof(kNames) / sizeof(kNames[0]) ? kNames[error] : "unknown";
}

GpuPsError GpuPsValidate(const std::uint32_t* tokens, std::size_t count, GpuPsProgram* program,
                         std::string* detail) {
  GpuPsProgram scratch;
  CValidator validator(tokens, count, program ? program : &scratch, detail);
  return validator.Run();
}
