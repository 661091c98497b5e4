#include "platform/gpu/gl/gl_psprogram.h"

#include <cstdio>

namespace {

// Helpers the translated code calls, each handling the edge values as the
// interpreter does (NaN saturates to 0, 1 stays exact under rcp and rsq,
// zero gives infinities, logs and powers of the magnitude).
const char kHelpers[] = R"(float psInf() { return uintBitsToFloat(0x7F800000u); }
vec4 psSat(vec4 v) {
  vec4 m = mix(vec4(0.0), v, greaterThan(v, vec4(0.0)));
  return mix(vec4(1.0), m, lessThan(m, vec4(1.0)));
}
float psSat1(float v) { return psSat(vec4(v)).x; }
vec4 psRange(vec4 v) {
  return mix(mix(v, vec4(-8.0), lessThan(v, vec4(-8.0))), vec4(8.0), greaterThan(v, vec4(8.0)));
}
float psRcp(float v) { return v == 0.0 ? psInf() : (v == 1.0 ? 1.0 : 1.0 / v); }
float psRsq(float v) {
  v = abs(v);
  return v == 0.0 ? psInf() : (v == 1.0 ? 1.0 : 1.0 / sqrt(v));
}
float psLog(float v) { v = abs(v); return v == 0.0 ? -psInf() : log2(v); }
float psPow(float x, float y) {
  x = abs(x);
  if (y == 0.0) return 1.0;
  if (x == 0.0) return y > 0.0 ? 0.0 : psInf();
  return exp2(y * log2(x));
}
vec4 psProjectW(vec4 c) { return c.w == 0.0 ? c : vec4(c.xyz / c.w, 1.0); }
vec4 psProjectZ(vec4 c) { return c.z == 0.0 ? c : vec4(c.xy / c.z, 1.0, c.w); }
bool psAnyNegative3(vec4 v) { return v.x < 0.0 || v.y < 0.0 || v.z < 0.0; }
)";

std::string Num(std::uint32_t n) {
  return std::to_string(n);
}

class CTranslator {
 public:
  CTranslator(const GpuPsProgram& program, const GpuGlPsKey& ps, const GpuGlProgramKey& key)
      : m_p(program), m_ps(ps), m_key(key), m_v1(program.IsVersion1()) {}

  std::string Source();

 private:
  bool TextureOp(std::uint32_t op) const {
    return op >= GPU_PSOP_TEXCOORD && op <= GPU_PSOP_TEXDEPTH && op != GPU_PSOP_CND &&
           op != GPU_PSOP_DEF;
  }
  // The register an operand names (row `row` of a matrix operand).
  std::string Register(const GpuPsOperand& o, std::uint32_t row = 0) const {
    const std::string n = Num(o.index + row);
    switch (o.file) {
      case GPU_PSF_TEMP:
        return "r" + n;
      case GPU_PSF_TEXTURE:
        // ps_1_1..1_3 read their t registers; later versions the coordinates.
        return (m_p.version < GPU_PS_VERSION_1_4 ? "t" : "tc") + n;
      case GPU_PSF_COLOR:
        return "v" + n;
      case GPU_PSF_CONST:
        return "uPsConst[" + n + "]";
      default:
        return "vec4(0.0)";
    }
  }
  // A source after its swizzle and modifier.
  std::string Fetch(const GpuPsOperand& o, std::uint32_t row = 0) const {
    std::string x = "(" + Register(o, row) + ").";
    for (int c = 0; c < 4; ++c)
      x += "xyzw"[(o.swizzle >> (2 * c)) & 3];
    switch (o.modifier) {
      case GPU_PSMOD_NEG:
        return "(-" + x + ")";
      case GPU_PSMOD_BIAS:
        return "(" + x + " - 0.5)";
      case GPU_PSMOD_BIASNEG:
        return "(-(" + x + " - 0.5))";
      case GPU_PSMOD_BX2:
        return "(2.0 * (" + x + " - 0.5))";
      case GPU_PSMOD_BX2NEG:
        return "(-(2.0 * (" + x + " - 0.5)))";
      case GPU_PSMOD_COMP:
        return "(1.0 - " + x + ")";
      case GPU_PSMOD_X2:
        return "(2.0 * " + x + ")";
      case GPU_PSMOD_X2NEG:
        return "(-(2.0 * " + x + "))";
      default:  // none, and the projections texld applies itself
        return x;
    }
  }
  // A texture read of sampler `s` at `coord` (a vec4): with the level from
  // the differences of `coord` over neighbouring pixels (`derivatives`),
  // plus `bias` levels when given, or at the most detailed level.
  std::string Sample(std::uint32_t s, const std::string& coord, bool derivatives,
                     const std::string& bias = "") const {
    const std::uint8_t kind =
        s < GPU_PS_SAMPLERS ? m_ps.samplerKind[s] : std::uint8_t(GPU_GL_TEX_NONE);
    if (kind == GPU_GL_TEX_NONE)
      return "vec4(1.0)";
    const std::string c = "(" + coord + ")" + (kind == GPU_GL_TEX_CUBE ? ".xyz" : ".xy");
    const std::string unit = "uTex" + Num(s);
    if (!derivatives)
      return "textureLod(" + unit + ", " + c + ", 0.0)";
    if (!bias.empty())
      return "texture(" + unit + ", " + c + ", " + bias + ")";
    return "texture(" + unit + ", " + c + ")";
  }
  // Coordinates of texld / texcrd of ps_1_4 and ps_2_0: a coordinate set
  // (with derivatives) or a temporary, divided by component `by` (2: z,
  // 3: w) when that is not negative.
  std::string Coordinates(const GpuPsOperand& src, int by, bool* derivatives) const {
    *derivatives = src.file == GPU_PSF_TEXTURE;
    const std::string reg = *derivatives ? "tc" + Num(src.index) : "r" + Num(src.index);
    if (by == 3)
      return "psProjectW(" + reg + ")";
    if (by == 2)
      return "psProjectZ(" + reg + ")";
    return reg;
  }

  // Emits the statements of an instruction's result into `x` (a vec4
  // declared before). Side effects the interpreter has while computing
  // (the matrix rows kept, depth, kill) happen here in program order.
  void Texture1x(const GpuPsInstruction& ins, const std::string& x);
  void Texture14(const GpuPsInstruction& ins, const std::string& x);
  void Texture20(const GpuPsInstruction& ins, const std::string& x);
  void Compute(const GpuPsInstruction& ins, const std::string& x);
  void Store(const GpuPsInstruction& ins, const std::string& x);

  void Line(const std::string& text) { m_s += "  " + text + "\n"; }

  const GpuPsProgram& m_p;
  const GpuGlPsKey& m_ps;
  const GpuGlProgramKey& m_key;
  const bool m_v1;
  int m_padRows = 0;  // texm3x3pad rows seen of the matrix being read
  std::string m_s;
};

void CTranslator::Texture1x(const GpuPsInstruction& ins, const std::string& x) {
  const std::uint32_t n = ins.dst.index;
  const std::string tc = "tc" + Num(n);
  const std::string s = ins.sourceCount ? Fetch(ins.src[0]) : "vec4(0.0)";
  const std::string dot = "dot(" + tc + ".xyz, " + s + ".xyz)";
  std::string coord;  // coordinates the program computed, read without derivatives
  switch (ins.opcode) {
    case GPU_PSOP_TEXKILL:
      Line("if (psAnyNegative3(" + tc + ")) killed = true;");
      return;
    case GPU_PSOP_TEXCOORD:
      Line(x + " = vec4(psSat(" + tc + ").xyz, 1.0);");
      return;
    case GPU_PSOP_TEX:
      Line(x + " = " +
           Sample(n, (m_ps.projectedMask >> n) & 1 ? "psProjectW(" + tc + ")" : tc, true) + ";");
      return;
    case GPU_PSOP_TEXBEM:
    case GPU_PSOP_TEXBEML: {
      // The bumped coordinates read with the footprint of the set's own.
      const std::string m = "uPsBump[" + Num(n) + "]";
      Line("{");
      Line("  vec4 s = " + s + ";");
      Line("  vec2 c = " + tc + ".xy + vec2(" + m + ".x * s.x + " + m + ".z * s.y, " + m +
           ".y * s.x + " + m + ".w * s.y);");
      const std::uint8_t kind = m_ps.samplerKind[n];
      if (kind == GPU_GL_TEX_NONE)
        Line("  " + x + " = vec4(1.0);");
      else if (kind == GPU_GL_TEX_CUBE)
        Line("  " + x + " = textureGrad(uTex" + Num(n) + ", vec3(c, 0.0), dFdx(" + tc +
             ".xyz), dFdy(" + tc + ".xyz));");
      else
        Line("  " + x + " = textureGrad(uTex" + Num(n) + ", c, dFdx(" + tc + ".xy), dFdy(" + tc +
             ".xy));");
      if (ins.opcode == GPU_PSOP_TEXBEML)
        Line("  " + x + " = psSat(" + x + " * (s.z * uPsLum[" + Num(n) + "].x + uPsLum[" + Num(n) +
             "].y));");
      Line("}");
      return;
    }
    case GPU_PSOP_TEXREG2AR:
      coord = "vec4(" + s + ".w, " + s + ".x, 0.0, 1.0)";
      break;
    case GPU_PSOP_TEXREG2GB:
      coord = "vec4(" + s + ".y, " + s + ".z, 0.0, 1.0)";
      break;
    case GPU_PSOP_TEXREG2RGB:
      coord = "vec4(" + s + ".xyz, 1.0)";
      break;
    case GPU_PSOP_TEXM3X2PAD:
    case GPU_PSOP_TEXM3X3PAD: {
      // The first rows are kept for the instruction that ends the matrix.
      const bool second = ins.opcode == GPU_PSOP_TEXM3X3PAD && m_padRows == 1;
      Line(std::string(second ? "pad1" : "pad0") + " = " + dot + ";");
      m_padRows = ins.opcode == GPU_PSOP_TEXM3X3PAD && m_padRows == 0 ? 1 : 0;
      Line(x + " = vec4(0.0);");
      return;
    }
    case GPU_PSOP_TEXM3X2TEX:
      coord = "vec4(pad0, " + dot + ", 0.0, 1.0)";
      break;
    case GPU_PSOP_TEXM3X2DEPTH:
      Line("{");
      Line("  float w = " + dot + ";");
      Line("  depth = w == 0.0 ? 1.0 : pad0 / w;");
      Line("}");
      Line(x + " = vec4(0.0);");
      return;
    case GPU_PSOP_TEXM3X3:
      Line(x + " = vec4(pad0, pad1, " + dot + ", 1.0);");
      return;
    case GPU_PSOP_TEXM3X3TEX:
      coord = "vec4(pad0, pad1, " + dot + ", 1.0)";
      break;
    case GPU_PSOP_TEXM3X3SPEC:
    case GPU_PSOP_TEXM3X3VSPEC: {
      // Reflection of the eye vector about the normal: 2 N (N.E) / (N.N) - E.
      const std::string eye =
          ins.opcode == GPU_PSOP_TEXM3X3SPEC
              ? "uPsConst[" + Num(ins.src[1].index) + "].xyz"
              : "vec3(tc" + Num(n - 2) + ".w, tc" + Num(n - 1) + ".w, " + tc + ".w)";
      Line("{");
      Line("  vec3 nrm = vec3(pad0, pad1, " + dot + ");");
      Line("  vec3 eye = " + eye + ";");
      Line("  float nn = dot(nrm, nrm);");
      Line("  float k = nn == 0.0 ? 0.0 : 2.0 * dot(nrm, eye) / nn;");
      Line("  " + x + " = " + Sample(n, "vec4(k * nrm - eye, 1.0)", false) + ";");
      Line("}");
      return;
    }
    case GPU_PSOP_TEXDP3TEX:
      coord = "vec4(" + dot + ", 0.0, 0.0, 1.0)";
      break;
    case GPU_PSOP_TEXDP3:
      Line(x + " = vec4(" + dot + ");");
      return;
    default:
      Line(x + " = vec4(0.0);");
      return;
  }
  Line(x + " = " + Sample(n, coord, false) + ";");
}

void CTranslator::Texture14(const GpuPsInstruction& ins, const std::string& x) {
  if (ins.opcode == GPU_PSOP_TEXKILL) {
    Line("if (psAnyNegative3(" + Register(ins.dst) + ")) killed = true;");
    return;
  }
  if (ins.opcode == GPU_PSOP_TEXDEPTH) {
    Line("depth = r5.y == 0.0 ? 1.0 : r5.x / r5.y;");
    Line(x + " = r5;");
    return;
  }
  const GpuPsOperand& src = ins.src[0];
  const int by = src.modifier == GPU_PSMOD_DZ ? 2 : (src.modifier == GPU_PSMOD_DW ? 3 : -1);
  bool derivatives = false;
  Line(x + " = " + Coordinates(src, by, &derivatives) + ";");
  if (src.swizzle == 0xA4)  // .xyz: the fourth component reads as 1
    Line(x + ".w = 1.0;");
  else if (src.swizzle == 0xF4)  // .xyw
    Line(x + ".z = " + x + ".w;");
  if (ins.opcode == GPU_PSOP_TEX)
    Line(x + " = " + Sample(ins.dst.index, x, derivatives) + ";");
}

void CTranslator::Texture20(const GpuPsInstruction& ins, const std::string& x) {
  if (ins.opcode == GPU_PSOP_TEXKILL) {
    const std::string v = Register(ins.dst);
    Line("if (psAnyNegative3(" + v + ") || " + v + ".w < 0.0) killed = true;");
    return;
  }
  bool derivatives = false;
  const std::string c = Coordinates(ins.src[0], ins.variant == 1 ? 3 : -1, &derivatives);
  Line(x + " = " + c + ";");
  // A bias of b levels (the coordinates' w) scales the footprint by 2^b.
  Line(x + " = " + Sample(ins.src[1].index, x, derivatives, ins.variant == 2 ? x + ".w" : "") +
       ";");
}

void CTranslator::Compute(const GpuPsInstruction& ins, const std::string& x) {
  if (TextureOp(ins.opcode)) {
    if (m_p.version < GPU_PS_VERSION_1_4)
      Texture1x(ins, x);
    else if (m_p.version == GPU_PS_VERSION_1_4)
      Texture14(ins, x);
    else
      Texture20(ins, x);
    return;
  }
  const bool matrix = ins.opcode >= GPU_PSOP_M4X4 && ins.opcode <= GPU_PSOP_M3X2;
  const std::string a = ins.sourceCount > 0 ? Fetch(ins.src[0]) : "vec4(0.0)";
  const std::string b = ins.sourceCount > 1 && !matrix ? Fetch(ins.src[1]) : "vec4(0.0)";
  const std::string c = ins.sourceCount > 2 ? Fetch(ins.src[2]) : "vec4(0.0)";
  std::string v;
  switch (ins.opcode) {
    case GPU_PSOP_MOV:
      v = a;
      break;
    case GPU_PSOP_ADD:
      v = a + " + " + b;
      break;
    case GPU_PSOP_SUB:
      v = a + " - " + b;
      break;
    case GPU_PSOP_MUL:
      v = a + " * " + b;
      break;
    case GPU_PSOP_MAD:
      v = a + " * " + b + " + " + c;
      break;
    case GPU_PSOP_LRP:
      v = c + " + " + a + " * (" + b + " - " + c + ")";
      break;
    case GPU_PSOP_DP3:
      v = "vec4(dot(" + a + ".xyz, " + b + ".xyz))";
      break;
    case GPU_PSOP_DP4:
      v = "vec4(dot(" + a + ", " + b + "))";
      break;
    case GPU_PSOP_DP2ADD:
      v = "vec4(" + a + ".x * " + b + ".x + " + a + ".y * " + b + ".y + " + c + ".x)";
      break;
    // Comparisons written as selects so NaN picks the side the interpreter picks.
    case GPU_PSOP_CND:
      v = "mix(" + c + ", " + b + ", greaterThan(" + a + ", vec4(0.5)))";
      break;
    case GPU_PSOP_CMP:
      v = "mix(" + c + ", " + b + ", greaterThanEqual(" + a + ", vec4(0.0)))";
      break;
    case GPU_PSOP_MIN:
      v = "mix(" + b + ", " + a + ", lessThan(" + a + ", " + b + "))";
      break;
    case GPU_PSOP_MAX:
      v = "mix(" + b + ", " + a + ", greaterThanEqual(" + a + ", " + b + "))";
      break;
    case GPU_PSOP_RCP:
      v = "vec4(psRcp(" + a + ".x))";
      break;
    case GPU_PSOP_RSQ:
      v = "vec4(psRsq(" + a + ".x))";
      break;
    case GPU_PSOP_EXP:
      v = "vec4(exp2(" + a + ".x))";
      break;
    case GPU_PSOP_LOG:
      v = "vec4(psLog(" + a + ".x))";
      break;
    case GPU_PSOP_POW:
      v = "vec4(psPow(" + a + ".x, " + b + ".x))";
      break;
    case GPU_PSOP_FRC:
      v = a + " - floor(" + a + ")";
      break;
    case GPU_PSOP_ABS:
      v = "abs(" + a + ")";
      break;
    case GPU_PSOP_NRM:
      v = a + " * psRsq(dot(" + a + ".xyz, " + a + ".xyz))";
      break;
    case GPU_PSOP_CRS:
      v = "vec4(cross(" + a + ".xyz, " + b + ".xyz), 0.0)";
      break;
    case GPU_PSOP_SINCOS:
      v = "vec4(cos(" + a + ".x), sin(" + a + ".x), 0.0, 0.0)";
      break;
    case GPU_PSOP_BEM: {
      const std::string m = "uPsBump[" + Num(ins.dst.index) + "]";
      v = "vec4(" + a + ".x + (" + m + ".x * " + b + ".x + " + m + ".z * " + b + ".y), " + a +
          ".y + (" + m + ".y * " + b + ".x + " + m + ".w * " + b + ".y), 0.0, 0.0)";
      break;
    }
    case GPU_PSOP_M4X4:
    case GPU_PSOP_M4X3:
    case GPU_PSOP_M3X4:
    case GPU_PSOP_M3X3:
    case GPU_PSOP_M3X2: {
      const bool four = ins.opcode == GPU_PSOP_M4X4 || ins.opcode == GPU_PSOP_M4X3;
      const std::uint32_t rows = ins.opcode == GPU_PSOP_M4X4 || ins.opcode == GPU_PSOP_M3X4 ? 4
                                 : ins.opcode == GPU_PSOP_M3X2                              ? 2
                                                                                            : 3;
      v = "vec4(";
      for (std::uint32_t r = 0; r < 4; ++r) {
        if (r)
          v += ", ";
        if (r >= rows)
          v += "0.0";
        else if (four)
          v += "dot(" + a + ", " + Fetch(ins.src[1], r) + ")";
        else
          v += "dot(" + a + ".xyz, " + Fetch(ins.src[1], r) + ".xyz)";
      }
      v += ")";
      break;
    }
    default:  // nop
      v = "vec4(0.0)";
      break;
  }
  Line(x + " = " + v + ";");
}

void CTranslator::Store(const GpuPsInstruction& ins, const std::string& x) {
  const GpuPsOperand& d = ins.dst;
  // Texture results of ps_1_x keep their range (texcrd coordinates go well
  // past the arithmetic range).
  const bool clamp = m_v1 && !TextureOp(ins.opcode);
  static const char* const kScale[7] = {"0.125", "0.25", "0.5", "", "2.0", "4.0", "8.0"};
  const int shift = d.shift < -3 ? -3 : (d.shift > 3 ? 3 : d.shift);
  std::string value = x;
  if (shift)
    value = "(" + x + " * " + kScale[shift + 3] + ")";
  const bool saturate = (d.modifier & GPU_PSDST_SATURATE) != 0;
  if (d.file == GPU_PSF_OUTDEPTH) {
    Line("depth = " + (saturate ? "psSat1(" + value + ".x)" : value + ".x") + ";");
    return;
  }
  std::string target;
  switch (d.file) {
    case GPU_PSF_TEMP:
      target = "r" + Num(d.index);
      break;
    case GPU_PSF_TEXTURE:
      target = "t" + Num(d.index);
      break;
    case GPU_PSF_OUTCOLOR:
      target = "oC";
      break;
    default:
      return;
  }
  std::string mask;
  for (int c = 0; c < 4; ++c) {
    if (d.swizzle & (1 << c))
      mask += "xyzw"[c];
  }
  if (mask.empty())
    return;
  if (saturate)
    value = "psSat(" + value + ")";
  else if (clamp)
    value = "psRange(" + value + ")";
  Line(target + "." + mask + " = (" + value + ")." + mask + ";");
}

std::string CTranslator::Source() {
  const char* flat = m_key.flat ? "flat " : "";
  m_s = "#version 330 core\n";
  m_s += std::string(flat) + "in vec4 vDiffuse;\n";
  m_s += std::string(flat) + "in vec4 vSpecular;\n";
  m_s += "in float vFog;\n";
  for (std::uint32_t set = 0; set < GPU_PS_TEXCOORDS; ++set) {
    if ((m_p.texcoordMask >> set) & 1)
      m_s += "in vec4 vTex" + Num(set) + ";\n";
  }
  for (std::uint32_t s = 0; s < GPU_GL_PS_SAMPLERS; ++s) {
    if (m_ps.samplerKind[s] == GPU_GL_TEX_2D)
      m_s += "uniform sampler2D uTex" + Num(s) + ";\n";
    else if (m_ps.samplerKind[s] == GPU_GL_TEX_CUBE)
      m_s += "uniform samplerCube uTex" + Num(s) + ";\n";
  }
  m_s += "uniform vec4 uPsConst[" + Num(GPU_PS_CONSTS) + "];\n";
  m_s += "uniform vec4 uPsBump[" + Num(GPU_PS_TEXCOORDS) + "];  // 00, 01, 10, 11\n";
  m_s += "uniform vec2 uPsLum[" + Num(GPU_PS_TEXCOORDS) + "];  // scale, offset\n";
  m_s += "uniform vec3 uFogColor;\nuniform uint uAlphaRef;\nuniform float uDepthBias;\n";
  m_s += "out vec4 oColor;\n";
  m_s += kHelpers;
  m_s += "void main() {\n";
  for (std::uint32_t r = 0; r < GPU_PS_TEMPS; ++r)
    Line("vec4 r" + Num(r) + " = vec4(0.0);");
  for (std::uint32_t t = 0; t < GPU_PS_TEXCOORDS; ++t) {
    Line("vec4 t" + Num(t) + " = vec4(0.0);");
    Line("vec4 tc" + Num(t) + " = " +
         ((m_p.texcoordMask >> t) & 1 ? "vTex" + Num(t) : std::string("vec4(0.0)")) + ";");
  }
  Line("vec4 v0 = psSat(vDiffuse);");
  Line(std::string("vec4 v1 = ") + (m_p.readsSpecular ? "psSat(vSpecular);" : "vec4(0.0);"));
  Line("vec4 oC = vec4(0.0);");
  Line("float depth = gl_FragCoord.z;");
  Line("float pad0 = 0.0, pad1 = 0.0;");
  Line("bool killed = false;");
  Line("vec4 x0, x1;");
  m_padRows = 0;
  const std::size_t count = m_p.code.size();
  for (std::size_t i = 0; i < count; ++i) {
    const GpuPsInstruction& ins = m_p.code[i];
    m_s += "  // instruction " + Num(std::uint32_t(i)) + "\n";
    Compute(ins, "x0");
    if (i + 1 < count && m_p.code[i + 1].coissue) {
      // A co-issued pair reads its sources before either writes.
      Compute(m_p.code[i + 1], "x1");
      Store(ins, "x0");
      Store(m_p.code[i + 1], "x1");
      ++i;
      continue;
    }
    if (ins.opcode != GPU_PSOP_NOP && ins.opcode != GPU_PSOP_TEXKILL)
      Store(ins, "x0");
  }
  Line("if (killed) discard;");
  // What the rasteriser does with the program's colour: clamped, fogged,
  // alpha-tested as the 8-bit value the target would store.
  Line(std::string("vec4 colour = psSat(") + (m_v1 ? "r0" : "oC") + ");");
  if (m_key.fog)
    Line("colour.rgb = uFogColor + (colour.rgb - uFogColor) * psSat1(vFog);");
  if (m_key.alphaTest) {
    Line("uint a = uint(colour.a * 255.0 + 0.5);");
    Line(std::string("if (!(") + GpuGlAlphaCompareText(m_key.alphaFunc) + ")) discard;");
  }
  Line("oColor = colour;");
  if (m_p.writesDepth || m_key.depthBias)
    Line("gl_FragDepth = psSat1(depth + uDepthBias);");
  m_s += "}\n";
  return m_s;
}

}  // namespace

const char* GpuGlPsRefusal(const GpuPsProgram& program) {
  if (program.samplerMask >> GPU_GL_PS_SAMPLERS)
    return "it reads a sampler past the GPU device's texture units";
  return nullptr;
}

std::string GpuGlPsFragmentSource(const GpuPsProgram& program, const GpuGlPsKey& ps,
                                  const GpuGlProgramKey& key) {
  return CTranslator(program, ps, key).Source();
}
