// The pixel-program interpreter (see gpu_ps.h).
//
// Arithmetic is IEEE single precision with one rounding per operation in a
// fixed order (dot products sum left to right, mad multiplies then adds),
// as in the vertex interpreter, so pictures do not depend on the compiler.
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/gpu/gpu_ps.h"

namespace {

struct IRegisters {
  float r[GPU_PS_TEMPS][4];
  float t[GPU_PS_TEXCOORDS][4];  // t registers of ps_1_1..1_3
  float v[2][4];
  float oC[4];
  float depth;
  // The first row of a texm3x2 / the first two of a texm3x3.
  float pad[2];
};

inline float ISat(float v) {
  const float m = v > 0.0f ? v : 0.0f;
  return m < 1.0f ? m : 1.0f;
}

inline float IDot3(const float* a, const float* b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

inline float IDot4(const float* a, const float* b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
}

inline float IRcp(float x) {
  if (x == 0.0f)
    return std::numeric_limits<float>::infinity();
  return x == 1.0f ? 1.0f : 1.0f / x;
}

inline float IRsq(float x) {
  x = std::fabs(x);
  if (x == 0.0f)
    return std::numeric_limits<float>::infinity();
  return x == 1.0f ? 1.0f : 1.0f / std::sqrt(x);
}

class CRun {
 public:
  CRun(const GpuPsProgram& program, const float (*constants)[4], const GpuPsSampling& sampling,
       GpuPsFragment* fragment)
      : m_p(program), m_c(constants), m_s(sampling), m_f(*fragment) {
    std::memset(&m_reg, 0, sizeof(m_reg));
    for (int i = 0; i < 2; ++i) {
      for (int c = 0; c < 4; ++c)
        m_reg.v[i][c] = ISat(m_f.color[i][c]);
    }
    m_reg.depth = m_f.depth;
    m_v1 = program.IsVersion1();
  }

  bool Execute(float colour[4]);

 private:
  const float* Register(const GpuPsOperand& o, std::uint32_t row = 0) const {
    switch (o.file) {
      case GPU_PSF_TEMP:
        return m_reg.r[o.index + row];
      case GPU_PSF_TEXTURE:
        // ps_1_1..1_3 read their t registers; later versions the coordinates.
        return m_p.version < GPU_PS_VERSION_1_4 ? m_reg.t[o.index + row]
                                                : m_f.texcoord[o.index + row];
      case GPU_PSF_COLOR:
        return m_reg.v[o.index + row];
      case GPU_PSF_CONST:
        return m_c[o.index + row];
      default:
        return kZero;
    }
  }
  // A source after its swizzle and modifier.
  void Fetch(const GpuPsOperand& o, float out[4], std::uint32_t row = 0) const {
    const float* r = Register(o, row);
    for (int c = 0; c < 4; ++c) {
      const float x = r[(o.swizzle >> (2 * c)) & 3];
      switch (o.modifier) {
        case GPU_PSMOD_NEG:
          out[c] = -x;
          break;
        case GPU_PSMOD_BIAS:
          out[c] = x - 0.5f;
          break;
        case GPU_PSMOD_BIASNEG:
          out[c] = -(x - 0.5f);
          break;
        case GPU_PSMOD_BX2:
          out[c] = 2.0f * (x - 0.5f);
          break;
        case GPU_PSMOD_BX2NEG:
          out[c] = -(2.0f * (x - 0.5f));
          break;
        case GPU_PSMOD_COMP:
          out[c] = 1.0f - x;
          break;
        case GPU_PSMOD_X2:
          out[c] = 2.0f * x;
          break;
        case GPU_PSMOD_X2NEG:
          out[c] = -(2.0f * x);
          break;
        default:  // none, and the projection modifiers texld handles itself
          out[c] = x;
          break;
      }
    }
  }
  float* Target(const GpuPsOperand& d) {
    switch (d.file) {
      case GPU_PSF_TEMP:
        return m_reg.r[d.index];
      case GPU_PSF_TEXTURE:
        return m_reg.t[d.index];
      case GPU_PSF_OUTCOLOR:
        return m_reg.oC;
      default:
        return nullptr;
    }
  }
  // Writes a result through the destination's shift, saturation, range
  // and write mask. Texture results of ps_1_x keep their range (texcrd
  // coordinates go well past the arithmetic range).
  void Store(const GpuPsInstruction& ins, const float value[4]) {
    const bool clamp = m_v1 && !GpuPsIsTextureOp(ins.opcode);
    const GpuPsOperand& d = ins.dst;
    static const float kShift[7] = {0.125f, 0.25f, 0.5f, 1.0f, 2.0f, 4.0f, 8.0f};
    const float scale = kShift[d.shift + 3];
    if (d.file == GPU_PSF_OUTDEPTH) {
      float x = value[0] * scale;
      m_reg.depth = (d.modifier & GPU_PSDST_SATURATE) ? ISat(x) : x;
      return;
    }
    float* t = Target(d);
    for (int c = 0; c < 4; ++c) {
      if (!(d.swizzle & (1 << c)))
        continue;
      float x = value[c] * scale;
      if (d.modifier & GPU_PSDST_SATURATE)
        x = ISat(x);
      else if (clamp)
        x = x > GPU_PS1_MAX_VALUE ? GPU_PS1_MAX_VALUE : (x < -GPU_PS1_MAX_VALUE ? -GPU_PS1_MAX_VALUE : x);
      t[c] = x;
    }
  }
  void Sample(std::uint32_t sampler, const float coord[4], const float* ddx, const float* ddy,
              float out[4]) const {
    m_s.sample(m_s.user, sampler, coord, ddx, ddy, out);
  }
  // Coordinate set n divided by component `by` (q or z; none when
  // negative) with the derivatives to match.
  void Project(std::uint32_t n, int by, float c[4], float dx[4], float dy[4]) const {
    const float* tc = m_f.texcoord[n];
    const float* tdx = m_f.ddx[n];
    const float* tdy = m_f.ddy[n];
    std::memcpy(c, tc, sizeof(float) * 4);
    std::memcpy(dx, tdx, sizeof(float) * 4);
    std::memcpy(dy, tdy, sizeof(float) * 4);
    if (by < 0 || tc[by] == 0.0f)  // nothing sensible to divide by: read them as they are
      return;
    const float iq = 1.0f / tc[by];
    for (int i = 0; i < 3; ++i) {
      if (i == by)
        continue;
      const float p = tc[i] * iq;
      dx[i] = (tdx[i] - p * tdx[by]) * iq;
      dy[i] = (tdy[i] - p * tdy[by]) * iq;
      c[i] = p;
    }
    c[by] = 1.0f;
  }
  // The coordinates of texld / texcrd: a coordinate set (with its
  // derivatives, returned in `dx` and `dy`) or a temporary (none: returns
  // false), divided by component `by` when that is not negative.
  bool Coordinates(const GpuPsOperand& src, int by, float c[4], float dx[4], float dy[4]) const {
    if (src.file == GPU_PSF_TEXTURE) {
      Project(src.index, by, c, dx, dy);
      return true;
    }
    std::memcpy(c, m_reg.r[src.index], sizeof(float) * 4);
    if (by >= 0 && c[by] != 0.0f) {
      const float iq = 1.0f / c[by];
      for (int i = 0; i < 3; ++i) {
        if (i != by)
          c[i] *= iq;
      }
      c[by] = 1.0f;
    }
    return false;
  }
  bool Texture1x(const GpuPsInstruction& ins, float out[4]);
  bool Texture14(const GpuPsInstruction& ins, float out[4]);
  bool Texture20(const GpuPsInstruction& ins, float out[4]);
  bool Compute(const GpuPsInstruction& ins, float out[4]);

  static constexpr float kZero[4] = {0.0f, 0.0f, 0.0f, 0.0f};

  const GpuPsProgram& m_p;
  const float (*m_c)[4];
  const GpuPsSampling& m_s;
  GpuPsFragment& m_f;
  IRegisters m_reg;
  bool m_v1;
  int m_padRows = 0;  // texm3x3pad rows seen of the matrix being read
};

// ps_1_1..1_3 texture instructions: each works on the stage of its
// destination register `n` with coordinate set n. Returns false to kill.
bool CRun::Texture1x(const GpuPsInstruction& ins, float out[4]) {
  const std::uint32_t n = ins.dst.index;
  const float* tc = m_f.texcoord[n];
  float s[4] = {};
  if (ins.sourceCount)
    Fetch(ins.src[0], s);
  float coord[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  switch (ins.opcode) {
    case GPU_PSOP_TEXKILL:
      return !(tc[0] < 0.0f || tc[1] < 0.0f || tc[2] < 0.0f);
    case GPU_PSOP_TEXCOORD:
      for (int c = 0; c < 3; ++c)
        out[c] = ISat(tc[c]);
      out[3] = 1.0f;
      return true;
    case GPU_PSOP_TEX: {
      float dx[4], dy[4];
      Project(n, (m_s.projectedMask >> n) & 1 ? 3 : -1, coord, dx, dy);
      Sample(n, coord, dx, dy, out);
      return true;
    }
    case GPU_PSOP_TEXBEM:
    case GPU_PSOP_TEXBEML: {
      const float* m = m_s.bump[n];
      coord[0] = tc[0] + (m[0] * s[0] + m[2] * s[1]);
      coord[1] = tc[1] + (m[1] * s[0] + m[3] * s[1]);
      Sample(n, coord, m_f.ddx[n], m_f.ddy[n], out);
      if (ins.opcode == GPU_PSOP_TEXBEML) {
        const float l = s[2] * m[4] + m[5];
        for (int c = 0; c < 4; ++c)
          out[c] = ISat(out[c] * l);
      }
      return true;
    }
    case GPU_PSOP_TEXREG2AR:
      coord[0] = s[3];
      coord[1] = s[0];
      break;
    case GPU_PSOP_TEXREG2GB:
      coord[0] = s[1];
      coord[1] = s[2];
      break;
    case GPU_PSOP_TEXREG2RGB:
      coord[0] = s[0];
      coord[1] = s[1];
      coord[2] = s[2];
      break;
    case GPU_PSOP_TEXM3X2PAD:
    case GPU_PSOP_TEXM3X3PAD:
      // The first rows are kept for the instruction that ends the matrix.
      m_reg.pad[ins.opcode == GPU_PSOP_TEXM3X3PAD && m_padRows == 1 ? 1 : 0] = IDot3(tc, s);
      m_padRows = ins.opcode == GPU_PSOP_TEXM3X3PAD && m_padRows == 0 ? 1 : 0;
      for (int c = 0; c < 4; ++c)
        out[c] = 0.0f;
      return true;
    case GPU_PSOP_TEXM3X2TEX:
      coord[0] = m_reg.pad[0];
      coord[1] = IDot3(tc, s);
      break;
    case GPU_PSOP_TEXM3X2DEPTH: {
      const float z = m_reg.pad[0], w = IDot3(tc, s);
      m_reg.depth = w == 0.0f ? 1.0f : z / w;
      for (int c = 0; c < 4; ++c)
        out[c] = 0.0f;
      return true;
    }
    case GPU_PSOP_TEXM3X3:
    case GPU_PSOP_TEXM3X3TEX:
    case GPU_PSOP_TEXM3X3SPEC:
    case GPU_PSOP_TEXM3X3VSPEC: {
      const float nrm[3] = {m_reg.pad[0], m_reg.pad[1], IDot3(tc, s)};
      if (ins.opcode == GPU_PSOP_TEXM3X3) {
        out[0] = nrm[0];
        out[1] = nrm[1];
        out[2] = nrm[2];
        out[3] = 1.0f;
        return true;
      }
      if (ins.opcode == GPU_PSOP_TEXM3X3TEX) {
        coord[0] = nrm[0];
        coord[1] = nrm[1];
        coord[2] = nrm[2];
        break;
      }
      // Reflection of the eye vector about the normal: 2 N (N.E) / (N.N) - E.
      float eye[3];
      if (ins.opcode == GPU_PSOP_TEXM3X3SPEC) {
        const float* e = m_c[ins.src[1].index];
        eye[0] = e[0];
        eye[1] = e[1];
        eye[2] = e[2];
      } else {
        eye[0] = m_f.texcoord[n - 2][3];
        eye[1] = m_f.texcoord[n - 1][3];
        eye[2] = tc[3];
      }
      const float nn = IDot3(nrm, nrm);
      const float k = nn == 0.0f ? 0.0f : 2.0f * IDot3(nrm, eye) / nn;
      for (int c = 0; c < 3; ++c)
        coord[c] = k * nrm[c] - eye[c];
      break;
    }
    case GPU_PSOP_TEXDP3TEX:
      coord[0] = IDot3(tc, s);
      break;
    case GPU_PSOP_TEXDP3:
      out[0] = out[1] = out[2] = out[3] = IDot3(tc, s);
      return true;
    default:
      return true;
  }
  // Coordinates computed by the program: no derivatives.
  Sample(n, coord, nullptr, nullptr, out);
  return true;
}

// ps_1_4 texture instructions: texld and texcrd read a coordinate set or
// (texld in the second phase) a temporary, with _dz / _dw projection.
bool CRun::Texture14(const GpuPsInstruction& ins, float out[4]) {
  if (ins.opcode == GPU_PSOP_TEXKILL) {
    const float* v = Register(ins.dst);
    return !(v[0] < 0.0f || v[1] < 0.0f || v[2] < 0.0f);
  }
  if (ins.opcode == GPU_PSOP_TEXDEPTH) {
    const float* r5 = m_reg.r[5];
    m_reg.depth = r5[1] == 0.0f ? 1.0f : r5[0] / r5[1];
    std::memcpy(out, r5, sizeof(float) * 4);
    return true;
  }
  const GpuPsOperand& src = ins.src[0];
  const int by = src.modifier == GPU_PSMOD_DZ ? 2 : (src.modifier == GPU_PSMOD_DW ? 3 : -1);
  float c[4], dx[4], dy[4];
  const bool derivatives = Coordinates(src, by, c, dx, dy);
  if (src.swizzle == 0xA4)  // .xyz: the fourth component reads as 1
    c[3] = 1.0f;
  else if (src.swizzle == 0xF4)  // .xyw
    c[2] = c[3];
  if (ins.opcode == GPU_PSOP_TEXCOORD) {
    std::memcpy(out, c, sizeof(c));
    return true;
  }
  Sample(ins.dst.index, c, derivatives ? dx : nullptr, derivatives ? dy : nullptr, out);
  return true;
}

// ps_2_0 texld, texldp and texldb, and texkill.
bool CRun::Texture20(const GpuPsInstruction& ins, float out[4]) {
  if (ins.opcode == GPU_PSOP_TEXKILL) {
    const float* v = Register(ins.dst);
    return !(v[0] < 0.0f || v[1] < 0.0f || v[2] < 0.0f || v[3] < 0.0f);
  }
  const GpuPsOperand& src = ins.src[0];
  const std::uint32_t sampler = ins.src[1].index;
  float c[4], dx[4], dy[4];
  const bool derivatives = Coordinates(src, ins.variant == 1 ? 3 : -1, c, dx, dy);
  if (ins.variant == 2 && derivatives) {
    // A bias of b levels scales the footprint by 2^b.
    const float k = std::exp2(c[3]);
    for (int i = 0; i < 4; ++i) {
      dx[i] *= k;
      dy[i] *= k;
    }
  }
  Sample(sampler, c, derivatives ? dx : nullptr, derivatives ? dy : nullptr, out);
  return true;
}

// One instruction's result (before its destination modifiers). Returns
// false when the fragment is killed.
bool CRun::Compute(const GpuPsInstruction& ins, float out[4]) {
  if (GpuPsIsTextureOp(ins.opcode)) {
    if (m_p.version < GPU_PS_VERSION_1_4)
      return Texture1x(ins, out);
    if (m_p.version == GPU_PS_VERSION_1_4)
      return Texture14(ins, out);
    return Texture20(ins, out);
  }
  float a[4] = {}, b[4] = {}, c[4] = {};
  if (ins.sourceCount > 0)
    Fetch(ins.src[0], a);
  if (ins.sourceCount > 1 && !(ins.opcode >= GPU_PSOP_M4X4 && ins.opcode <= GPU_PSOP_M3X2))
    Fetch(ins.src[1], b);
  if (ins.sourceCount > 2)
    Fetch(ins.src[2], c);
  switch (ins.opcode) {
    case GPU_PSOP_MOV:
      std::memcpy(out, a, sizeof(a));
      break;
    case GPU_PSOP_ADD:
      for (int i = 0; i < 4; ++i)
        out[i] = a[i] + b[i];
      break;
    case GPU_PSOP_SUB:
      for (int i = 0; i < 4; ++i)
        out[i] = a[i] - b[i];
      break;
    case GPU_PSOP_MUL:
      for (int i = 0; i < 4; ++i)
        out[i] = a[i] * b[i];
      break;
    case GPU_PSOP_MAD:
      for (int i = 0; i < 4; ++i)
        out[i] = a[i] * b[i] + c[i];
      break;
    case GPU_PSOP_LRP:
      for (int i = 0; i < 4; ++i)
        out[i] = c[i] + a[i] * (b[i] - c[i]);
      break;
    case GPU_PSOP_DP3:
      out[0] = out[1] = out[2] = out[3] = IDot3(a, b);
      break;
    case GPU_PSOP_DP4:
      out[0] = out[1] = out[2] = out[3] = IDot4(a, b);
      break;
    case GPU_PSOP_DP2ADD:
      out[0] = out[1] = out[2] = out[3] = a[0] * b[0] + a[1] * b[1] + c[0];
      break;
    case GPU_PSOP_CND:
      for (int i = 0; i < 4; ++i)
        out[i] = a[i] > 0.5f ? b[i] : c[i];
      break;
    case GPU_PSOP_CMP:
      for (int i = 0; i < 4; ++i)
        out[i] = a[i] >= 0.0f ? b[i] : c[i];
      break;
    case GPU_PSOP_MIN:
      for (int i = 0; i < 4; ++i)
        out[i] = a[i] < b[i] ? a[i] : b[i];
      break;
    case GPU_PSOP_MAX:
      for (int i = 0; i < 4; ++i)
        out[i] = a[i] >= b[i] ? a[i] : b[i];
      break;
    case GPU_PSOP_RCP:
      out[0] = out[1] = out[2] = out[3] = IRcp(a[0]);
      break;
    case GPU_PSOP_RSQ:
      out[0] = out[1] = out[2] = out[3] = IRsq(a[0]);
      break;
    case GPU_PSOP_EXP:
      out[0] = out[1] = out[2] = out[3] = std::exp2(a[0]);
      break;
    case GPU_PSOP_LOG: {
      const float x = std::fabs(a[0]);
      out[0] = out[1] = out[2] = out[3] =
          x == 0.0f ? -std::numeric_limits<float>::infinity() : std::log2(x);
      break;
    }
    case GPU_PSOP_POW:
      out[0] = out[1] = out[2] = out[3] = std::pow(std::fabs(a[0]), b[0]);
      break;
    case GPU_PSOP_FRC:
      for (int i = 0; i < 4; ++i)
        out[i] = a[i] - std::floor(a[i]);
      break;
    case GPU_PSOP_ABS:
      for (int i = 0; i < 4; ++i)
        out[i] = std::fabs(a[i]);
      break;
    case GPU_PSOP_NRM: {
      const float k = IRsq(IDot3(a, a));
      for (int i = 0; i < 4; ++i)
        out[i] = a[i] * k;
      break;
    }
    case GPU_PSOP_CRS:
      out[0] = a[1] * b[2] - a[2] * b[1];
      out[1] = a[2] * b[0] - a[0] * b[2];
      out[2] = a[0] * b[1] - a[1] * b[0];
      out[3] = 0.0f;
      break;
    case GPU_PSOP_SINCOS:
      out[0] = std::cos(a[0]);
      out[1] = std::sin(a[0]);
      out[2] = out[3] = 0.0f;
      break;
    case GPU_PSOP_BEM: {
      const float* m = m_s.bump[ins.dst.index];
      out[0] = a[0] + (m[0] * b[0] + m[2] * b[1]);
      out[1] = a[1] + (m[1] * b[0] + m[3] * b[1]);
      out[2] = out[3] = 0.0f;
      break;
    }
    case GPU_PSOP_M4X4:
    case GPU_PSOP_M4X3:
    case GPU_PSOP_M3X4:
    case GPU_PSOP_M3X3:
    case GPU_PSOP_M3X2: {
      const bool four = ins.opcode == GPU_PSOP_M4X4 || ins.opcode == GPU_PSOP_M4X3;
      const std::uint32_t rows = ins.opcode == GPU_PSOP_M4X4 || ins.opcode == GPU_PSOP_M3X4 ? 4
                                 : ins.opcode == GPU_PSOP_M3X2                             ? 2
                                                                                           : 3;
      out[0] = out[1] = out[2] = out[3] = 0.0f;
      for (std::uint32_t r = 0; r < rows; ++r) {
        float row[4];
        Fetch(ins.src[1], row, r);
        out[r] = four ? IDot4(a, row) : IDot3(a, row);
      }
      break;
    }
    default:  // nop
      break;
  }
  return true;
}

bool CRun::Execute(float colour[4]) {
  const std::size_t count = m_p.code.size();
  for (std::size_t i = 0; i < count; ++i) {
    const GpuPsInstruction& ins = m_p.code[i];
    float result[4];
    if (!Compute(ins, result))
      return false;
    if (i + 1 < count && m_p.code[i + 1].coissue) {
      // A co-issued pair reads its sources before either writes.
      const GpuPsInstruction& next = m_p.code[i + 1];
      float second[4];
      Compute(next, second);
      Store(ins, result);
      Store(next, second);
      ++i;
      continue;
    }
    if (ins.opcode != GPU_PSOP_NOP && ins.opcode != GPU_PSOP_TEXKILL)
      Store(ins, result);
  }
  std::memcpy(colour, m_p.IsVersion1() ? m_reg.r[0] : m_reg.oC, sizeof(float) * 4);
  m_f.depth = m_reg.depth;
  return true;
}

}  // namespace

void GpuPsPrepareConstants(const GpuPsProgram& program, const float (*device)[4],
                           float (*out)[4]) {
  std::memcpy(out, device, sizeof(float) * 4 * GPU_PS_CONSTS);
  for (const GpuPsConstDef& def : program.defs)
    std::memcpy(out[def.reg], def.value, sizeof(def.value));
  if (program.IsVersion1()) {
    for (std::uint32_t r = 0; r < GPU_PS_CONSTS; ++r) {
      for (int c = 0; c < 4; ++c) {
        const float x = out[r][c];
        out[r][c] = x > 1.0f ? 1.0f : (x < -1.0f ? -1.0f : x);
      }
    }
  }
}

bool GpuPsRun(const GpuPsProgram& program, const float (*constants)[4],
              const GpuPsSampling& sampling, GpuPsFragment* fragment, float colour[4]) {
  CRun run(program, constants, sampling, fragment);
  return run.Execute(colour);
}
