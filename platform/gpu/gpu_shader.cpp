#include "platform/gpu/gpu_shader.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "platform/gpu/gpu_types.h"

namespace {

struct OpInfo {
  std::uint32_t opcode;
  std::uint8_t sources;
  std::uint8_t slots;
  std::uint16_t allowedMasks;  // bit m set: write mask m is allowed
  std::uint8_t matrixRows;     // rows read from the second source of a matrix op
};

// Write masks as sets of allowed masks: any non-empty one; the components
// a matrix op writes, exactly; frc writes .y or .xy.
constexpr std::uint16_t ANY = 0xFFFE;
constexpr std::uint16_t XY = 1 << 0x3;
constexpr std::uint16_t XYZ = 1 << 0x7;
constexpr std::uint16_t XYZW = 1 << 0xF;
constexpr std::uint16_t FRC = 1 << 0x2 | 1 << 0x3;

const OpInfo kOps[] = {
    {GPU_VSOP_NOP, 0, 1, 0, 0},     {GPU_VSOP_MOV, 1, 1, ANY, 0},   {GPU_VSOP_ADD, 2, 1, ANY, 0},
    {GPU_VSOP_SUB, 2, 1, ANY, 0},   {GPU_VSOP_MAD, 3, 1, ANY, 0},   {GPU_VSOP_MUL, 2, 1, ANY, 0},
    {GPU_VSOP_RCP, 1, 1, ANY, 0},   {GPU_VSOP_RSQ, 1, 1, ANY, 0},   {GPU_VSOP_DP3, 2, 1, ANY, 0},
    {GPU_VSOP_DP4, 2, 1, ANY, 0},   {GPU_VSOP_MIN, 2, 1, ANY, 0},   {GPU_VSOP_MAX, 2, 1, ANY, 0},
    {GPU_VSOP_SLT, 2, 1, ANY, 0},   {GPU_VSOP_SGE, 2, 1, ANY, 0},   {GPU_VSOP_EXP, 1, 10, ANY, 0},
    {GPU_VSOP_LOG, 1, 10, ANY, 0},  {GPU_VSOP_LIT, 1, 3, ANY, 0},   {GPU_VSOP_DST, 2, 1, ANY, 0},
    {GPU_VSOP_FRC, 1, 3, FRC, 0},   {GPU_VSOP_M4X4, 2, 4, XYZW, 4}, {GPU_VSOP_M4X3, 2, 3, XYZ, 3},
    {GPU_VSOP_M3X4, 2, 4, XYZW, 4}, {GPU_VSOP_M3X3, 2, 3, XYZ, 3},  {GPU_VSOP_M3X2, 2, 2, XY, 2},
    {GPU_VSOP_EXPP, 1, 1, ANY, 0},  {GPU_VSOP_LOGP, 1, 1, ANY, 0},
};

const OpInfo* FindOp(std::uint32_t opcode) {
  for (const OpInfo& op : kOps) {
    if (op.opcode == opcode)
      return &op;
  }
  return nullptr;
}

constexpr std::uint32_t kOutputRegs[] = {3, 2, 8};  // RASTOUT, ATTROUT, TEXCRDOUT counts

std::uint32_t RegType(std::uint32_t token) {
  return ((token >> 28) & 7) | ((token >> 8) & 0x18);
}

class CValidator {
 public:
  CValidator(const std::uint32_t* tokens, std::size_t count, std::uint32_t constCount,
             GpuVsProgram* program, std::string* detail)
      : m_tokens(tokens),
        m_count(count),
        m_constCount(constCount),
        m_program(program),
        m_detail(detail) {}

  GpuVsError Run();

 private:
  GpuVsError Fail(GpuVsError error, std::size_t at, const char* what) {
    if (m_detail) {
      char text[160];
      std::snprintf(text, sizeof(text), "token %zu: %s", at, what);
      *m_detail = text;
    }
    return error;
  }
  GpuVsError Destination(std::size_t at, const OpInfo& op, GpuVsOperand* out);
  GpuVsError Source(std::size_t at, GpuVsOperand* out, std::uint32_t matrixRows);
  GpuVsError Declaration(std::size_t at);
  GpuVsError Definition(std::size_t at);

  const std::uint32_t* m_tokens;
  std::size_t m_count;
  std::uint32_t m_constCount;
  GpuVsProgram* m_program;
  std::string* m_detail;
  bool m_addressWritten = false;
  bool m_seenInstruction = false;
  std::uint32_t m_declaredInputs = 0;
};

GpuVsError CValidator::Destination(std::size_t at, const OpInfo& op, GpuVsOperand* out) {
  const std::uint32_t t = m_tokens[at];
  if (!(t & 0x80000000u))
    return Fail(GPU_VS_ERR_PARAMETER, at, "bad destination token");
  if (t & GPU_VSPARAM_RELATIVE)
    return Fail(GPU_VS_ERR_RELATIVE, at, "relative destination");
  if (t & 0x0000C000u)
    return Fail(GPU_VS_ERR_PARAMETER, at, "reserved destination bits");
  if (t & 0x0FF00000u)
    return Fail(GPU_VS_ERR_MODIFIER, at, "result modifier");
  const std::uint32_t type = RegType(t), num = t & 0x7FF, mask = (t >> 16) & 0xF;
  if (!mask)
    return Fail(GPU_VS_ERR_WRITE_MASK, at, "empty write mask");
  if (!(op.allowedMasks & (1u << mask)))
    return Fail(GPU_VS_ERR_WRITE_MASK, at, "write mask not allowed");
  out->file = std::uint8_t(type);
  out->swizzle = std::uint8_t(mask);
  out->negate = out->relative = false;
  switch (type) {
    case GPU_VSREG_TEMP:
      if (num >= GPU_VS_TEMPS)
        return Fail(GPU_VS_ERR_REGISTER_RANGE, at, "temporary");
      out->slot = std::uint16_t(GpuVsContext::TEMP_BASE + num);
      return GPU_VS_OK;
    case GPU_VSREG_ADDR:
      if (num != 0)
        return Fail(GPU_VS_ERR_REGISTER_RANGE, at, "address register");
      if (op.opcode != GPU_VSOP_MOV)
        return Fail(GPU_VS_ERR_REGISTER_TYPE, at, "a0 needs mov");
      if (mask != 0x1)
        return Fail(GPU_VS_ERR_WRITE_MASK, at, "a0 takes .x only");
      out->slot = 0;
      m_addressWritten = true;
      return GPU_VS_OK;
    case GPU_VSREG_RASTOUT:
    case GPU_VSREG_ATTROUT:
    case GPU_VSREG_TEXCRDOUT: {
      if (num >= kOutputRegs[type - GPU_VSREG_RASTOUT])
        return Fail(GPU_VS_ERR_REGISTER_RANGE, at, "output");
      const std::uint32_t o = type == GPU_VSREG_RASTOUT   ? GPU_VSOUT_POS + num
                              : type == GPU_VSREG_ATTROUT ? GPU_VSOUT_D0 + num
                                                          : GPU_VSOUT_T0 + num;
      out->slot = std::uint16_t(GpuVsContext::OUTPUT_BASE + o);
      m_program->outputsWritten |= 1u << o;
      m_program->outputMask[o] |= std::uint8_t(mask);
      return GPU_VS_OK;
    }
    default:
      return Fail(GPU_VS_ERR_REGISTER_TYPE, at, "destination register type");
  }
}

GpuVsError CValidator::Source(std::size_t at, GpuVsOperand* out, std::uint32_t matrixRows) {
  const std::uint32_t t = m_tokens[at];
  if (!(t & 0x80000000u) || (t & 0x0000C000u))
    return Fail(GPU_VS_ERR_PARAMETER, at, "bad source token");
  const std::uint32_t modifier = (t >> 24) & 0xF;
  if (modifier > 1)
    return Fail(GPU_VS_ERR_MODIFIER, at, "source modifier");
  const std::uint32_t type = RegType(t), num = t & 0x7FF;
  const bool relative = t & GPU_VSPARAM_RELATIVE;
  out->file = std::uint8_t(type);
  out->swizzle = std::uint8_t(t >> 16);
  out->negate = modifier == 1;
  out->relative = relative;
  if (matrixRows && (out->swizzle != 0xE4 || out->negate))
    return Fail(GPU_VS_ERR_MODIFIER, at, "swizzle or negation on a matrix");
  if (relative && type != GPU_VSREG_CONST)
    return Fail(GPU_VS_ERR_RELATIVE, at, "relative addressing of a non-constant");
  if (relative && !m_addressWritten)
    return Fail(GPU_VS_ERR_RELATIVE, at, "relative addressing before a0 is written");
  const std::uint32_t rows = matrixRows ? matrixRows : 1;
  switch (type) {
    case GPU_VSREG_TEMP:
      if (num >= GPU_VS_TEMPS)
        return Fail(GPU_VS_ERR_REGISTER_RANGE, at, "temporary");
      if (num + rows > GPU_VS_TEMPS)
        return Fail(GPU_VS_ERR_REGISTER_RANGE, at, "matrix rows");
      out->slot = std::uint16_t(GpuVsContext::TEMP_BASE + num);
      return GPU_VS_OK;
    case GPU_VSREG_INPUT:
      if (num + rows > GPU_VS_INPUTS)
        return Fail(GPU_VS_ERR_REGISTER_RANGE, at, "input");
      for (std::uint32_t r = 0; r < rows; ++r) {
        if (!(m_declaredInputs & (1u << (num + r))))
          return Fail(GPU_VS_ERR_UNDECLARED_INPUT, at, "input read without dcl");
      }
      out->slot = std::uint16_t(GpuVsContext::INPUT_BASE + num);
      return GPU_VS_OK;
    case GPU_VSREG_CONST:
      if (num + rows > m_constCount)
        return Fail(relative ? GPU_VS_ERR_RELATIVE : GPU_VS_ERR_REGISTER_RANGE, at,
                    "constant beyond the constant registers");
      out->slot = std::uint16_t(num);
      return GPU_VS_OK;
    default:
      return Fail(GPU_VS_ERR_REGISTER_TYPE, at, "source register type");
  }
}

GpuVsError CValidator::Declaration(std::size_t at) {
  if (at + 2 >= m_count)
    return Fail(GPU_VS_ERR_TRUNCATED, at, "dcl");
  if (m_seenInstruction)
    return Fail(GPU_VS_ERR_DECLARATION, at, "dcl after an instruction");
  const std::uint32_t u = m_tokens[at + 1], d = m_tokens[at + 2];
  const std::uint32_t usage = u & 0x1F, index = (u >> 16) & 0xF;
  if (!(u & 0x80000000u) || (u & 0x7FF0FFE0u) || usage > 13)
    return Fail(GPU_VS_ERR_DECLARATION, at + 1, "bad usage token");
  if (!(d & 0x80000000u) || (d & 0x0FF0E000u))
    return Fail(GPU_VS_ERR_PARAMETER, at + 2, "bad dcl register token");
  if (RegType(d) != GPU_VSREG_INPUT)
    return Fail(GPU_VS_ERR_DECLARATION, at + 2, "dcl of a non-input");
  const std::uint32_t num = d & 0x7FF;
  if (num >= GPU_VS_INPUTS)
    return Fail(GPU_VS_ERR_REGISTER_RANGE, at + 2, "input");
  if (!((d >> 16) & 0xF))
    return Fail(GPU_VS_ERR_WRITE_MASK, at + 2, "empty dcl mask");
  if (m_declaredInputs & (1u << num))
    return Fail(GPU_VS_ERR_DECLARATION, at + 2, "repeated dcl");
  for (const GpuVsInputDecl& in : m_program->inputs) {
    if (in.usage == usage && in.usageIndex == index)
      return Fail(GPU_VS_ERR_DECLARATION, at + 1, "usage declared twice");
  }
  m_declaredInputs |= 1u << num;
  m_program->inputs.push_back({std::uint8_t(num), std::uint8_t(usage), std::uint8_t(index)});
  return GPU_VS_OK;
}

GpuVsError CValidator::Definition(std::size_t at) {
  if (at + 5 >= m_count)
    return Fail(GPU_VS_ERR_TRUNCATED, at, "def");
  const std::uint32_t d = m_tokens[at + 1];
  if (!(d & 0x80000000u) || (d & 0x0FF0E000u))
    return Fail(GPU_VS_ERR_PARAMETER, at + 1, "bad def register token");
  if (RegType(d) != GPU_VSREG_CONST)
    return Fail(GPU_VS_ERR_REGISTER_TYPE, at + 1, "def of a non-constant");
  if (((d >> 16) & 0xF) != 0xF)
    return Fail(GPU_VS_ERR_WRITE_MASK, at + 1, "def needs all components");
  const std::uint32_t num = d & 0x7FF;
  if (num >= m_constCount)
    return Fail(GPU_VS_ERR_REGISTER_RANGE, at + 1, "constant");
  GpuVsConstDef def;
  def.reg = num;
  std::memcpy(def.value, m_tokens + at + 2, sizeof(def.value));
  m_program->defs.push_back(def);
  return GPU_VS_OK;
}

GpuVsError CValidator::Run() {
  if (!m_tokens || m_count == 0)
    return Fail(GPU_VS_ERR_TOKEN_COUNT, 0, "empty stream");
  if (m_count > GPU_VS_MAX_TOKENS)
    m_count = GPU_VS_MAX_TOKENS;
  const std::uint32_t version = m_tokens[0];
  if (version != GPU_VS_VERSION_1_1 && version != GPU_VS_VERSION_1_0)
    return Fail(GPU_VS_ERR_VERSION, 0, "not a vs_1_x version token");
  m_program->version = version;
  std::size_t at = 1;
  for (;;) {
    if (at >= m_count)
      return Fail(GPU_VS_ERR_TOKEN_COUNT, at, "no end token");
    const std::uint32_t t = m_tokens[at];
    if (t == GPU_VSTOK_END) {
      m_program->tokenCount = std::uint32_t(at + 1);
      break;
    }
    const std::uint32_t opcode = t & 0xFFFF;
    if (opcode == GPU_VSTOK_COMMENT) {
      const std::size_t length = (t >> 16) & 0x7FFF;
      if (t & 0x80000000u)
        return Fail(GPU_VS_ERR_INSTRUCTION, at, "bad comment token");
      if (length >= m_count - at)
        return Fail(GPU_VS_ERR_TRUNCATED, at, "comment");
      at += 1 + length;
      continue;
    }
    if (opcode == GPU_VSOP_DCL || opcode == GPU_VSOP_DEF) {
      if (t & 0xFFFF0000u)
        return Fail(GPU_VS_ERR_INSTRUCTION, at, "reserved bits");
      const GpuVsError e = opcode == GPU_VSOP_DCL ? Declaration(at) : Definition(at);
      if (e != GPU_VS_OK)
        return e;
      at += opcode == GPU_VSOP_DCL ? 3 : 6;
      continue;
    }
    const OpInfo* op = FindOp(opcode);
    if (!op)
      return Fail(GPU_VS_ERR_OPCODE, at, "opcode");
    const std::uint32_t params = op->opcode == GPU_VSOP_NOP ? 0 : 1u + op->sources;
    const std::uint32_t length = (t >> 24) & 0xF;
    if ((t & 0xF0FF0000u) || (length && length != params))
      return Fail(GPU_VS_ERR_INSTRUCTION, at, "reserved bits or wrong length");
    if (params >= m_count - at)
      return Fail(GPU_VS_ERR_TRUNCATED, at, "instruction");
    m_seenInstruction = true;
    GpuVsInstruction in = {};
    in.opcode = std::uint8_t(op->opcode);
    in.sourceCount = op->sources;
    if (params) {
      // Sources are checked before the destination: an instruction that
      // writes a0 cannot itself read relative to it.
      for (std::uint32_t s = 0; s < op->sources; ++s) {
        const GpuVsError e = Source(at + 2 + s, &in.src[s], s == 1 ? op->matrixRows : 0);
        if (e != GPU_VS_OK)
          return e;
        // One constant register per instruction (read any number of times).
        for (std::uint32_t o = 0; o < s; ++o) {
          const GpuVsOperand &a = in.src[o], &b = in.src[s];
          if (a.file == GPU_VSREG_CONST && b.file == GPU_VSREG_CONST &&
              (a.slot != b.slot || a.relative != b.relative))
            return Fail(GPU_VS_ERR_CONSTANT_READS, at + 2 + s, "a second constant register");
        }
      }
      const GpuVsError e = Destination(at + 1, *op, &in.dst);
      if (e != GPU_VS_OK)
        return e;
    }
    m_program->slots += op->slots;
    if (m_program->slots > GPU_VS_MAX_SLOTS)
      return Fail(GPU_VS_ERR_SLOTS, at, "too many instruction slots");
    m_program->code.push_back(in);
    at += 1 + params;
  }
  if (m_program->outputMask[GPU_VSOUT_POS] != 0xF)
    return Fail(GPU_VS_ERR_NO_POSITION, at, "position not written in full");
  return GPU_VS_OK;
}

// ---------------------------------------------------------------- interpreter

constexpr std::uint32_t L = GPU_VS_LANES;
using Lanes = float[4][L];

// Reads a source operand (row `row` of a matrix operand) for every lane.
inline void Fetch(const GpuVsOperand& s, const GpuVsContext& c, std::uint32_t row, Lanes out) {
  const std::uint32_t sw = s.swizzle;
  if (s.file == GPU_VSREG_CONST && !s.relative) {
    const std::uint32_t n = s.slot + row;
    const float* r = c.constant[n < c.constCount ? n : GPU_VS_MAX_CONSTS];
    for (std::uint32_t k = 0; k < 4; ++k) {
      const float v = s.negate ? -r[(sw >> (2 * k)) & 3] : r[(sw >> (2 * k)) & 3];
      for (std::uint32_t l = 0; l < L; ++l)
        out[k][l] = v;
    }
  } else if (s.file == GPU_VSREG_CONST) {
    for (std::uint32_t l = 0; l < L; ++l) {
      const std::int64_t n = std::int64_t(s.slot) + row + c.a0[l];
      const float* r =
          c.constant[(n >= 0 && n < std::int64_t(c.constCount)) ? n : GPU_VS_MAX_CONSTS];
      for (std::uint32_t k = 0; k < 4; ++k) {
        const float v = r[(sw >> (2 * k)) & 3];
        out[k][l] = s.negate ? -v : v;
      }
    }
  } else {
    const auto& r = c.reg[s.slot + row];
    for (std::uint32_t k = 0; k < 4; ++k) {
      const float* in = r[(sw >> (2 * k)) & 3];
      if (s.negate) {
        for (std::uint32_t l = 0; l < L; ++l)
          out[k][l] = -in[l];
      } else {
        for (std::uint32_t l = 0; l < L; ++l)
          out[k][l] = in[l];
      }
    }
  }
}

// The lanes of a source (row `row` of a matrix operand): the register itself
// when it is read as it is (no swizzle, no negation; not a constant, which
// is one value for every lane), else its copy in `scratch`, as Fetch makes it.
inline const float (*Source(const GpuVsOperand& s, const GpuVsContext& c, std::uint32_t row,
                            Lanes scratch))[L] {
  if (s.file != GPU_VSREG_CONST && s.swizzle == 0xE4 && !s.negate)
    return c.reg[s.slot + row];
  Fetch(s, c, row, scratch);
  return scratch;
}

// The dot product of the first `n` components, summed left to right.
inline void Dot(const Lanes a, const Lanes b, std::uint32_t n, float out[L]) {
  for (std::uint32_t l = 0; l < L; ++l)
    out[l] = a[0][l] * b[0][l];
  for (std::uint32_t k = 1; k < n; ++k) {
    for (std::uint32_t l = 0; l < L; ++l) {
      const float p = a[k][l] * b[k][l];
      out[l] = out[l] + p;
    }
  }
}

inline void Splat(Lanes d, const float v[L]) {
  for (std::uint32_t k = 0; k < 4; ++k)
    for (std::uint32_t l = 0; l < L; ++l)
      d[k][l] = v[l];
}

float Reciprocal(float v) {
  if (v == 1.0f)
    return 1.0f;
  if (v == 0.0f)
    return std::numeric_limits<float>::infinity();
  return 1.0f / v;
}

float ReciprocalSqrt(float v) {
  v = std::fabs(v);
  if (v == 1.0f)
    return 1.0f;
  if (v == 0.0f)
    return std::numeric_limits<float>::infinity();
  return 1.0f / std::sqrt(v);
}

float Log2Abs(float v) {
  v = std::fabs(v);
  if (v == 0.0f)
    return -std::numeric_limits<float>::infinity();
  return std::log2(v);
}

std::int32_t FloorToAddress(float v) {
  const float f = std::floor(v);
  // Anything beyond this range addresses no constant; keep it far outside.
  if (!(f >= -65536.0f && f <= 65536.0f))
    return -0x40000000;
  return std::int32_t(f);
}

// Applies a scalar function of the source's w (after swizzle) to every lane.
template <class F>
inline void Scalar(const Lanes a, Lanes d, F f) {
  float v[L];
  for (std::uint32_t l = 0; l < L; ++l)
    v[l] = f(a[3][l]);
  Splat(d, v);
}

// Applies a two-operand function component by component on every lane.
template <class F>
inline void Binary(const GpuVsInstruction& in, const GpuVsContext& c, Lanes d, F f) {
  alignas(32) Lanes sa, sb;
  const float(*a)[L] = Source(in.src[0], c, 0, sa);
  const float(*b)[L] = Source(in.src[1], c, 0, sb);
  for (std::uint32_t k = 0; k < 4; ++k)
    for (std::uint32_t l = 0; l < L; ++l)
      d[k][l] = f(a[k][l], b[k][l]);
}

void Execute(const GpuVsInstruction& in, GpuVsContext* c) {
  // Sources are read through `a`, `b` and `e` (Source), copied into the
  // scratch lanes only where a swizzle or negation changes them.
  alignas(32) Lanes sa, sb, d;
  const float(*a)[L] = nullptr;
  const float(*b)[L] = nullptr;
  switch (in.opcode) {
    case GPU_VSOP_NOP:
      return;
    case GPU_VSOP_MOV:
      Fetch(in.src[0], *c, 0, d);
      if (in.dst.file == GPU_VSREG_ADDR) {
        for (std::uint32_t l = 0; l < L; ++l)
          c->a0[l] = FloorToAddress(d[0][l]);
        return;
      }
      break;
    case GPU_VSOP_ADD:
      Binary(in, *c, d, [](float a, float b) { return a + b; });
      break;
    case GPU_VSOP_SUB:
      Binary(in, *c, d, [](float a, float b) { return a - b; });
      break;
    case GPU_VSOP_MUL:
      Binary(in, *c, d, [](float a, float b) { return a * b; });
      break;
    case GPU_VSOP_MIN:
      Binary(in, *c, d, [](float a, float b) { return a < b ? a : b; });
      break;
    case GPU_VSOP_MAX:
      Binary(in, *c, d, [](float a, float b) { return a >= b ? a : b; });
      break;
    case GPU_VSOP_SLT:
      Binary(in, *c, d, [](float a, float b) { return a < b ? 1.0f : 0.0f; });
      break;
    case GPU_VSOP_SGE:
      Binary(in, *c, d, [](float a, float b) { return a >= b ? 1.0f : 0.0f; });
      break;
    case GPU_VSOP_MAD: {
      alignas(32) Lanes se;
      a = Source(in.src[0], *c, 0, sa);
      b = Source(in.src[1], *c, 0, sb);
      const float(*e)[L] = Source(in.src[2], *c, 0, se);
      for (std::uint32_t k = 0; k < 4; ++k) {
        for (std::uint32_t l = 0; l < L; ++l) {
          const float p = a[k][l] * b[k][l];
          d[k][l] = p + e[k][l];
        }
      }
      break;
    }
    case GPU_VSOP_RCP:
      a = Source(in.src[0], *c, 0, sa);
      Scalar(a, d, Reciprocal);
      break;
    case GPU_VSOP_RSQ:
      a = Source(in.src[0], *c, 0, sa);
      Scalar(a, d, ReciprocalSqrt);
      break;
    case GPU_VSOP_EXP:
      a = Source(in.src[0], *c, 0, sa);
      Scalar(a, d, [](float w) { return std::exp2(w); });
      break;
    case GPU_VSOP_LOG:
      a = Source(in.src[0], *c, 0, sa);
      Scalar(a, d, Log2Abs);
      break;
    case GPU_VSOP_DP3:
    case GPU_VSOP_DP4: {
      float v[L];
      a = Source(in.src[0], *c, 0, sa);
      b = Source(in.src[1], *c, 0, sb);
      Dot(a, b, in.opcode == GPU_VSOP_DP3 ? 3 : 4, v);
      Splat(d, v);
      break;
    }
    case GPU_VSOP_EXPP:
      a = Source(in.src[0], *c, 0, sa);
      for (std::uint32_t l = 0; l < L; ++l) {
        const float w = a[3][l], f = std::floor(w);
        d[0][l] = std::exp2(f);
        d[1][l] = w - f;
        d[2][l] = std::exp2(w);
        d[3][l] = 1.0f;
      }
      break;
    case GPU_VSOP_LOGP:
      a = Source(in.src[0], *c, 0, sa);
      for (std::uint32_t l = 0; l < L; ++l) {
        const float v = std::fabs(a[3][l]);
        if (v == 0.0f) {
          d[0][l] = d[2][l] = -std::numeric_limits<float>::infinity();
          d[1][l] = d[3][l] = 1.0f;
          continue;
        }
        std::uint32_t bits;
        std::memcpy(&bits, &v, 4);
        d[0][l] = float(std::int32_t(bits >> 23) - 127);
        bits = (bits & 0x7FFFFF) | 0x3F800000;
        std::memcpy(&d[1][l], &bits, 4);
        d[2][l] = std::log2(v);
        d[3][l] = 1.0f;
      }
      break;
    case GPU_VSOP_LIT:
      a = Source(in.src[0], *c, 0, sa);
      for (std::uint32_t l = 0; l < L; ++l) {
        constexpr float kMaxPower = 127.9961f;
        float power = a[3][l];
        if (power < -kMaxPower)
          power = -kMaxPower;
        if (power > kMaxPower)
          power = kMaxPower;
        d[0][l] = 1.0f, d[1][l] = 0.0f, d[2][l] = 0.0f, d[3][l] = 1.0f;
        if (a[0][l] > 0.0f) {
          d[1][l] = a[0][l];
          if (a[1][l] > 0.0f)
            d[2][l] = std::pow(a[1][l], power);
        }
      }
      break;
    case GPU_VSOP_DST:
      a = Source(in.src[0], *c, 0, sa);
      b = Source(in.src[1], *c, 0, sb);
      for (std::uint32_t l = 0; l < L; ++l) {
        d[0][l] = 1.0f;
        d[1][l] = a[1][l] * b[1][l];
        d[2][l] = a[2][l];
        d[3][l] = b[3][l];
      }
      break;
    case GPU_VSOP_FRC:
      a = Source(in.src[0], *c, 0, sa);
      for (std::uint32_t k = 0; k < 4; ++k)
        for (std::uint32_t l = 0; l < L; ++l)
          d[k][l] = a[k][l] - std::floor(a[k][l]);
      break;
    case GPU_VSOP_M4X4:
    case GPU_VSOP_M4X3:
    case GPU_VSOP_M3X4:
    case GPU_VSOP_M3X3:
    case GPU_VSOP_M3X2: {
      const std::uint32_t width = in.opcode == GPU_VSOP_M4X4 || in.opcode == GPU_VSOP_M4X3 ? 4 : 3;
      const std::uint32_t rows = in.opcode == GPU_VSOP_M4X4 || in.opcode == GPU_VSOP_M3X4 ? 4
                                 : in.opcode == GPU_VSOP_M3X2                             ? 2
                                                                                          : 3;
      a = Source(in.src[0], *c, 0, sa);
      std::memset(d, 0, sizeof(d));
      for (std::uint32_t r = 0; r < rows; ++r) {
        b = Source(in.src[1], *c, r, sb);
        Dot(a, b, width, d[r]);
      }
      break;
    }
    default:
      return;
  }
  auto& out = c->reg[in.dst.slot];
  const std::uint32_t mask = in.dst.swizzle;
  for (std::uint32_t k = 0; k < 4; ++k) {
    if (mask & (1u << k))
      std::memcpy(out[k], d[k], sizeof(d[k]));
  }
}

}  // namespace

const char* GpuVsErrorName(GpuVsError error) {
  static const char* const kNames[] = {
      "ok",          "token count",    "version",       "opcode",           "instruction",
      "truncated",   "parameter",      "register type", "register range",   "relative address",
      "modifier",    "write mask",     "declaration",   "undeclared input", "instruction slots",
      "no position", "constant reads",
  };
  return error < sizeof(kNames) / sizeof(kNames[0]) ? kNames[error] : "unknown";
}

GpuVsError GpuVsValidate(const std::uint32_t* tokens, std::size_t count, std::uint32_t constCount,
                         GpuVsProgram* program, std::string* detail) {
  *program = GpuVsProgram();
  if (constCount > GPU_VS_MAX_CONSTS)
    constCount = GPU_VS_MAX_CONSTS;
  CValidator validator(tokens, count, constCount, program, detail);
  const GpuVsError error = validator.Run();
  if (error != GPU_VS_OK)
    *program = GpuVsProgram();
  return error;
}

void GpuVsPrepareConstants(const GpuVsProgram& program, const float (*constants)[4],
                           std::uint32_t count, GpuVsContext* context) {
  if (count > GPU_VS_MAX_CONSTS)
    count = GPU_VS_MAX_CONSTS;
  std::memcpy(context->constant, constants, sizeof(float[4]) * count);
  std::memset(context->constant + count, 0, sizeof(float[4]) * (GPU_VS_MAX_CONSTS + 1 - count));
  for (const GpuVsConstDef& def : program.defs) {
    if (def.reg < count)
      std::memcpy(context->constant[def.reg], def.value, sizeof(def.value));
  }
  context->constCount = count;
}

void GpuVsRun(const GpuVsProgram& program, GpuVsContext* c) {
  std::memset(c->reg[GpuVsContext::TEMP_BASE], 0, sizeof(c->reg[0]) * GPU_VS_TEMPS);
  for (std::uint32_t o = 0; o < GPU_VSOUT_COUNT; ++o) {
    auto& r = c->reg[GpuVsContext::OUTPUT_BASE + o];
    // Diffuse white, so that a stage reading the vertex colour sees the
    // texture unchanged; specular black; texture coordinates (0, 0, 0, 1).
    const bool white = o == GPU_VSOUT_D0 || o == GPU_VSOUT_FOG || o == GPU_VSOUT_PTS;
    const float rest = white ? 1.0f : 0.0f;
    const float w = white || o >= GPU_VSOUT_T0 ? 1.0f : 0.0f;
    for (std::uint32_t l = 0; l < L; ++l)
      r[0][l] = r[1][l] = r[2][l] = rest, r[3][l] = w;
  }
  for (std::uint32_t l = 0; l < L; ++l)
    c->a0[l] = 0;
  for (const GpuVsInstruction& in : program.code)
    Execute(in, c);
}
