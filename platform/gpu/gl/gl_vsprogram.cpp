#include "platform/gpu/gl/gl_vsprogram.h"

#include <cstdio>
#include <cstring>

namespace {

// Helpers the translated code calls, each matching the interpreter's
// handling of the edge values (1 stays exact, 0 gives infinity, logs of
// the magnitude, address registers floored and kept far out of range
// when the value is).
const char kPrologue[] = R"(#version 330 core
layout(std140) uniform GpuVsConstants {
  vec4 c[257];
  ivec4 count;
};
float vsRcp(float v) { return v == 1.0 ? 1.0 : (v == 0.0 ? uintBitsToFloat(0x7F800000u) : 1.0 / v); }
float vsRsq(float v) {
  v = abs(v);
  return v == 1.0 ? 1.0 : (v == 0.0 ? uintBitsToFloat(0x7F800000u) : 1.0 / sqrt(v));
}
float vsLog(float v) { v = abs(v); return v == 0.0 ? uintBitsToFloat(0xFF800000u) : log2(v); }
int vsAddress(float v) {
  float f = floor(v);
  return (f >= -65536.0 && f <= 65536.0) ? int(f) : -0x40000000;
}
vec4 vsConst(int n) { return c[(n >= 0 && n < count.x) ? n : 256]; }
vec4 vsLogp(float w) {
  float v = abs(w);
  if (v == 0.0)
    return vec4(uintBitsToFloat(0xFF800000u), 1.0, uintBitsToFloat(0xFF800000u), 1.0);
  uint bits = floatBitsToUint(v);
  return vec4(float(int(bits >> 23) - 127), uintBitsToFloat((bits & 0x7FFFFFu) | 0x3F800000u),
              log2(v), 1.0);
}
vec4 vsLit(vec4 a) {
  float power = clamp(a.w, -127.9961, 127.9961);
  vec4 d = vec4(1.0, 0.0, 0.0, 1.0);
  if (a.x > 0.0) {
    d.y = a.x;
    if (a.y > 0.0)
      d.z = pow(a.y, power);
  }
  return d;
}
void GpuVsEmit(vec4 position, vec4 diffuse, vec4 specular, float fog, vec4 tex[8]);
)";

const char* const kOutputNames[GPU_VSOUT_COUNT] = {
    "vsPos", "vsFog", "vsPts", "vsD0", "vsD1", "vsT0", "vsT1",
    "vsT2",  "vsT3",  "vsT4",  "vsT5", "vsT6", "vsT7",
};

// The GLSL expression of register slot `slot` (temporaries, inputs, outputs).
std::string Register(std::uint32_t slot) {
  char text[16];
  if (slot < GpuVsContext::INPUT_BASE)
    std::snprintf(text, sizeof(text), "r%u", slot - GpuVsContext::TEMP_BASE);
  else if (slot < GpuVsContext::OUTPUT_BASE)
    std::snprintf(text, sizeof(text), "v%u", slot - GpuVsContext::INPUT_BASE);
  else
    std::snprintf(text, sizeof(text), "o%u", slot - GpuVsContext::OUTPUT_BASE);
  return text;
}

// A source operand (row `row` of a matrix operand) as a swizzled vec4.
std::string Source(const GpuVsOperand& s, std::uint32_t row) {
  std::string base;
  if (s.file == GPU_VSREG_CONST) {
    const std::string index = std::to_string(s.slot + row);
    // A fixed register is read straight from the block (the check against
    // the count picks between two fixed places); only relative reads index
    // it at run time.
    base = s.relative ? "vsConst(" + index + " + a0)"
                      : "(" + index + " < count.x ? c[" + index + "] : c[256])";
  } else {
    base = Register(s.slot + row);
  }
  std::string out = (s.negate ? "(-" : "(") + base + ".";
  for (std::uint32_t k = 0; k < 4; ++k)
    out += "xyzw"[(s.swizzle >> (2 * k)) & 3];
  return out + ")";
}

// The vec4 an instruction computes (before its write mask), or empty for
// instructions that write nothing here.
std::string Value(const GpuVsInstruction& in) {
  auto src = [&](int i, std::uint32_t row = 0) { return Source(in.src[i], row); };
  auto splat = [](const std::string& scalar) { return "vec4(" + scalar + ")"; };
  switch (in.opcode) {
    case GPU_VSOP_MOV:
      return src(0);
    case GPU_VSOP_ADD:
      return src(0) + " + " + src(1);
    case GPU_VSOP_SUB:
      return src(0) + " - " + src(1);
    case GPU_VSOP_MUL:
      return src(0) + " * " + src(1);
    case GPU_VSOP_MAD:
      return src(0) + " * " + src(1) + " + " + src(2);
    // Written as selects so NaN and equal values pick the same side as the interpreter.
    case GPU_VSOP_MIN:
      return "mix(" + src(1) + ", " + src(0) + ", lessThan(" + src(0) + ", " + src(1) + "))";
    case GPU_VSOP_MAX:
      return "mix(" + src(1) + ", " + src(0) + ", greaterThanEqual(" + src(0) + ", " + src(1) +
             "))";
    case GPU_VSOP_SLT:
      return "vec4(lessThan(" + src(0) + ", " + src(1) + "))";
    case GPU_VSOP_SGE:
      return "vec4(greaterThanEqual(" + src(0) + ", " + src(1) + "))";
    case GPU_VSOP_RCP:
      return splat("vsRcp(" + src(0) + ".w)");
    case GPU_VSOP_RSQ:
      return splat("vsRsq(" + src(0) + ".w)");
    case GPU_VSOP_EXP:
      return splat("exp2(" + src(0) + ".w)");
    case GPU_VSOP_LOG:
      return splat("vsLog(" + src(0) + ".w)");
    case GPU_VSOP_DP3:
      return splat("dot(" + src(0) + ".xyz, " + src(1) + ".xyz)");
    case GPU_VSOP_DP4:
      return splat("dot(" + src(0) + ", " + src(1) + ")");
    case GPU_VSOP_EXPP: {
      const std::string w = src(0) + ".w";
      return "vec4(exp2(floor(" + w + ")), " + w + " - floor(" + w + "), exp2(" + w + "), 1.0)";
    }
    case GPU_VSOP_LOGP:
      return "vsLogp(" + src(0) + ".w)";
    case GPU_VSOP_LIT:
      return "vsLit(" + src(0) + ")";
    case GPU_VSOP_DST:
      return "vec4(1.0, " + src(0) + ".y * " + src(1) + ".y, " + src(0) + ".z, " + src(1) + ".w)";
    case GPU_VSOP_FRC:
      return src(0) + " - floor(" + src(0) + ")";
    case GPU_VSOP_M4X4:
    case GPU_VSOP_M4X3:
    case GPU_VSOP_M3X4:
    case GPU_VSOP_M3X3:
    case GPU_VSOP_M3X2: {
      const bool wide = in.opcode == GPU_VSOP_M4X4 || in.opcode == GPU_VSOP_M4X3;
      const std::uint32_t rows = in.opcode == GPU_VSOP_M4X4 || in.opcode == GPU_VSOP_M3X4 ? 4
                                 : in.opcode == GPU_VSOP_M3X2                             ? 2
                                                                                          : 3;
      std::string out = "vec4(";
      for (std::uint32_t r = 0; r < 4; ++r) {
        if (r)
          out += ", ";
        if (r >= rows)
          out += "0.0";
        else if (wide)
          out += "dot(" + src(0) + ", " + src(1, r) + ")";
        else
          out += "dot(" + src(0) + ".xyz, " + src(1, r) + ".xyz)";
      }
      return out + ")";
    }
    default:
      return {};
  }
}

}  // namespace

const char* const GPU_GL_VS_EMIT_PLAIN = "#version 330 core\n"
                                         "void GpuVsEmit(vec4 position, vec4 diffuse, vec4 specular, float fog, vec4 tex[8]) {\n"
                                         "  gl_Position = position;\n}\n";

const char* GpuGlVsOutputName(GpuVsOutput output) {
  return output < GPU_VSOUT_COUNT ? kOutputNames[output] : "";
}

std::string GpuGlVsProgramSource(const GpuVsProgram& program) {
  std::string s = kPrologue;
  for (const GpuVsInputDecl& d : program.inputs)
    s += "layout(location = " + std::to_string(d.reg) + ") in vec4 v" + std::to_string(d.reg) +
         ";\n";
  for (std::uint32_t o = 0; o < GPU_VSOUT_COUNT; ++o)
    s += std::string("out vec4 ") + kOutputNames[o] + ";\n";
  s += "void main() {\n  int a0 = 0;\n";
  for (std::uint32_t t = 0; t < GPU_VS_TEMPS; ++t)
    s += "  vec4 r" + std::to_string(t) + " = vec4(0.0);\n";
  // The interpreter's output defaults: diffuse, fog and point size white,
  // specular black, texture coordinates (0, 0, 0, 1).
  for (std::uint32_t o = 0; o < GPU_VSOUT_COUNT; ++o) {
    const bool white = o == GPU_VSOUT_D0 || o == GPU_VSOUT_FOG || o == GPU_VSOUT_PTS;
    s += "  vec4 o" + std::to_string(o) +
         (white                 ? " = vec4(1.0);\n"
          : o >= GPU_VSOUT_T0 ? " = vec4(0.0, 0.0, 0.0, 1.0);\n"
                                : " = vec4(0.0);\n");
  }
  for (const GpuVsInstruction& in : program.code) {
    const std::string value = Value(in);
    if (value.empty())
      continue;
    if (in.dst.file == GPU_VSREG_ADDR) {
      s += "  a0 = vsAddress((" + value + ").x);\n";
      continue;
    }
    std::string mask;
    for (std::uint32_t k = 0; k < 4; ++k) {
      if (in.dst.swizzle & (1u << k))
        mask += "xyzw"[k];
    }
    s += "  " + Register(in.dst.slot) + "." + mask + " = (" + value + ")." + mask + ";\n";
  }
  for (std::uint32_t o = 0; o < GPU_VSOUT_COUNT; ++o)
    s += std::string("  ") + kOutputNames[o] + " = o" + std::to_string(o) + ";\n";
  static_assert(GPU_VSOUT_POS == 0 && GPU_VSOUT_FOG == 1 && GPU_VSOUT_D0 == 3 &&
                GPU_VSOUT_D1 == 4 && GPU_VSOUT_T0 == 5 && GPU_VS_TEXCOORDS == 8);
  s += "  GpuVsEmit(o0, o3, o4, o1.x, vec4[8](o5, o6, o7, o8, o9, o10, o11, o12));\n}\n";
  return s;
}

void GpuGlVsFillConstants(const GpuVsProgram& program, const float (*constants)[4],
                          std::uint32_t count, float block[GPU_GL_VS_CONST_VEC4S][4]) {
  if (count > GPU_VS_MAX_CONSTS)
    count = GPU_VS_MAX_CONSTS;
  std::memcpy(block, constants, sizeof(float[4]) * count);
  std::memset(block + count, 0, sizeof(float[4]) * (GPU_GL_VS_CONST_VEC4S - count));
  for (const GpuVsConstDef& def : program.defs) {
    if (def.reg < count)
      std::memcpy(block[def.reg], def.value, sizeof(def.value));
  }
  const std::int32_t counted = std::int32_t(count);
  std::memcpy(block[GPU_VS_MAX_CONSTS + 1], &counted, sizeof(counted));
}

std::string GpuGlVsEmitSource(const GpuGlProgramKey& key) {
  const std::string flat = key.flat ? "flat " : "";
  std::string s = "#version 330 core\n";
  s += "uniform vec4 uViewport;  // x, y, width, height in pixels\n";
  s += flat + "out vec4 vDiffuse;\n" + flat + "out vec4 vSpecular;\nout float vFog;\n";
  const std::uint32_t sets = GpuGlKeyCoordSets(key);
  for (std::uint32_t set = 0; set < GPU_VS_TEXCOORDS; ++set) {
    if (sets >> set & 1)
      s += "out vec4 vTex" + std::to_string(set) + ";\n";
  }
  s += "void GpuVsEmit(vec4 position, vec4 diffuse, vec4 specular, float fog, vec4 tex[8]) {\n";
  // Clip depth 0..w becomes OpenGL's -w..w; pixel centres move from whole
  // to half coordinates and the rows are flipped into place.
  s += "  vec4 p = vec4(position.xy, 2.0 * position.z - position.w, position.w);\n";
  s += "  p.x += p.w / uViewport.z;\n";
  s += "  p.y = -p.y + p.w / uViewport.w;\n";
  s += "  gl_Position = p;\n";
  s += "  vDiffuse = diffuse;\n  vSpecular = specular;\n  vFog = fog;\n";
  for (std::uint32_t set = 0; set < GPU_VS_TEXCOORDS; ++set) {
    if (sets >> set & 1)
      s += "  vTex" + std::to_string(set) + " = tex[" + std::to_string(set) + "];\n";
  }
  return s + "}\n";
}
