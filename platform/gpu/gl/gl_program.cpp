#include "platform/gpu/gl/gl_program.h"

#include <cstdio>

namespace {

std::string Str(const char* format, int a, int b = 0) {
  char text[256];
  std::snprintf(text, sizeof(text), format, a, b);
  return text;
}

// A stage argument as a vec4 expression; unknown registers read the current colour.
std::string Arg(std::uint32_t arg) {
  const char* reg;
  switch (arg & 0xF) {
    case GPU_TA_DIFFUSE:
      reg = "diffuse";
      break;
    case GPU_TA_TEXTURE:
      reg = "texel";
      break;
    case GPU_TA_TFACTOR:
      reg = "uTFactor";
      break;
    case GPU_TA_SPECULAR:
      reg = "specular";
      break;
    default:
      reg = "current";
      break;
  }
  if (arg & GPU_TA_COMPLEMENT)
    return std::string("(vec4(1.0) - ") + reg + ")";
  return reg;
}

// One texture operation on `a1` and `a2` (both of the swizzle `sw`); `a1a`
// is the first argument's alpha. The stage's texel alpha and the current
// alpha feed the blending operations.
std::string Op(std::uint32_t op, const std::string& a1, const std::string& a2,
               const std::string& a1a) {
  switch (op) {
    case GPU_TOP_SELECTARG2:
      return a2;
    case GPU_TOP_MODULATE:
      return a1 + " * " + a2;
    case GPU_TOP_MODULATE2X:
      return "clamp(2.0 * " + a1 + " * " + a2 + ", 0.0, 1.0)";
    case GPU_TOP_ADD:
      return "clamp(" + a1 + " + " + a2 + ", 0.0, 1.0)";
    case GPU_TOP_ADDSMOOTH:
      return "clamp(" + a1 + " + " + a2 + " - " + a1 + " * " + a2 + ", 0.0, 1.0)";
    case GPU_TOP_BLENDTEXTUREALPHA:
      return a1 + " * texel.a + " + a2 + " * (1.0 - texel.a)";
    case GPU_TOP_BLENDTEXTUREALPHAPM:
      return "clamp(" + a1 + " + " + a2 + " * (1.0 - texel.a), 0.0, 1.0)";
    case GPU_TOP_BLENDCURRENTALPHA:
      return a1 + " * ca + " + a2 + " * (1.0 - ca)";
    case GPU_TOP_MODULATEALPHA_ADDCOLOR:
      return "clamp(" + a1 + " + " + a1a + " * " + a2 + ", 0.0, 1.0)";
    default:  // SELECTARG1 and anything the device refused earlier
      return a1;
  }
}

}  // namespace

const char* GpuGlAlphaCompareText(std::uint32_t func) {
  switch (func) {
    case GPU_CMP_NEVER:
      return "false";
    case GPU_CMP_LESS:
      return "a < uAlphaRef";
    case GPU_CMP_EQUAL:
      return "a == uAlphaRef";
    case GPU_CMP_LESSEQUAL:
      return "a <= uAlphaRef";
    case GPU_CMP_GREATER:
      return "a > uAlphaRef";
    case GPU_CMP_NOTEQUAL:
      return "a != uAlphaRef";
    case GPU_CMP_GREATEREQUAL:
      return "a >= uAlphaRef";
    default:
      return "true";
  }
}

bool GpuGlKeyUsesSpecular(const GpuGlProgramKey& key) {
  bool used = key.specularAdd != 0;
  for (int s = 0; s < key.stageCount; ++s) {
    const GpuGlStageKey& st = key.stages[s];
    for (std::uint32_t arg : {st.colorArg1, st.colorArg2, st.alphaArg1, st.alphaArg2})
      used = used || (arg & 0xF) == GPU_TA_SPECULAR;
  }
  return used;
}

std::uint32_t GpuGlKeyCoordSets(const GpuGlProgramKey& key) {
  std::uint32_t sets = key.programSets;
  for (int s = 0; s < key.stageCount; ++s) {
    if (key.stages[s].sample && key.stages[s].texture != GPU_GL_TEX_NONE)
      sets |= 1u << key.stages[s].set;
  }
  return sets;
}

std::string GpuGlVertexSource(const GpuGlProgramKey& key) {
  const char* flat = key.flat ? "flat " : "";
  std::string s = "#version 330 core\n";
  s += "layout(location = 0) in vec4 aPosition;\n";
  s += "layout(location = 1) in vec4 aDiffuse;\n";
  s += "layout(location = 2) in vec4 aSpecular;\n";
  s += "layout(location = 3) in float aFog;\n";
  s += "uniform vec4 uViewport;  // x, y, width, height in pixels\n";
  s += std::string(flat) + "out vec4 vDiffuse;\n";
  s += std::string(flat) + "out vec4 vSpecular;\n";
  s += "out float vFog;\n";
  const std::uint32_t sets = GpuGlKeyCoordSets(key);
  for (int set = 0; set < int(GPU_VS_TEXCOORDS); ++set) {
    if (sets >> set & 1) {
      s += Str("layout(location = %d) in vec4 aTex%d;\n", GPU_GL_ATTR_TEX0 + set, set);
      s += Str("out vec4 vTex%d;\n", set);
    }
  }
  s += "void main() {\n";
  if (key.pretransformed) {
    // Screen position as given; a non-positive or non-finite 1/w counts as 1.
    s += "  float rhw = aPosition.w;\n";
    s += "  if (!(rhw > 0.0) || isinf(rhw)) rhw = 1.0;\n";
    s += "  float w = 1.0 / rhw;\n";
    s += "  vec2 ndc = vec2((aPosition.x - uViewport.x) / uViewport.z * 2.0 - 1.0,\n";
    s += "                  1.0 - (aPosition.y - uViewport.y) / uViewport.w * 2.0);\n";
    s += "  vec4 p = vec4(ndc * w, (2.0 * aPosition.z - 1.0) * w, w);\n";
  } else {
    // Clip-space depth runs from 0 to w here and from -w to w in OpenGL.
    s += "  vec4 p = vec4(aPosition.xy, 2.0 * aPosition.z - aPosition.w, aPosition.w);\n";
  }
  // Pixel centres lie on whole coordinates here and on halves in OpenGL,
  // whose rows also count upwards: rows are stored top row first, as in
  // memory, so the picture is flipped into place.
  s += "  p.x += p.w / uViewport.z;\n";
  s += "  p.y = -p.y + p.w / uViewport.w;\n";
  s += "  gl_Position = p;\n";
  s += "  vDiffuse = aDiffuse;\n  vSpecular = aSpecular;\n  vFog = aFog;\n";
  for (int set = 0; set < int(GPU_VS_TEXCOORDS); ++set) {
    if (sets >> set & 1)
      s += Str("  vTex%d = aTex%d;\n", set, set);
  }
  s += "}\n";
  return s;
}

std::string GpuGlFragmentSource(const GpuGlProgramKey& key) {
  const char* flat = key.flat ? "flat " : "";
  std::string s = "#version 330 core\n";
  s += std::string(flat) + "in vec4 vDiffuse;\n";
  s += std::string(flat) + "in vec4 vSpecular;\n";
  s += "in float vFog;\n";
  const std::uint32_t sets = GpuGlKeyCoordSets(key);
  for (int set = 0; set < int(GPU_VS_TEXCOORDS); ++set) {
    if (sets >> set & 1)
      s += Str("in vec4 vTex%d;\n", set);
  }
  for (int i = 0; i < key.stageCount; ++i) {
    const GpuGlStageKey& st = key.stages[i];
    if (st.sample && st.texture == GPU_GL_TEX_2D)
      s += Str("uniform sampler2D uTex%d;\n", i);
    else if (st.sample && st.texture == GPU_GL_TEX_CUBE)
      s += Str("uniform samplerCube uTex%d;\n", i);
    if (st.colorOp == GPU_TOP_BUMPENVMAP)
      s += Str("uniform vec4 uBump%d;  // 00, 01, 10, 11\n", i);
  }
  s += "uniform vec4 uTFactor;\nuniform vec3 uFogColor;\nuniform uint uAlphaRef;\n";
  s += "uniform float uDepthBias;\n";
  s += "out vec4 oColor;\n";
  s += "void main() {\n";
  s += "  vec4 diffuse = vDiffuse;\n  vec4 current = diffuse;\n  vec4 texel = vec4(1.0);\n";
  s += GpuGlKeyUsesSpecular(key) ? "  vec4 specular = vSpecular;\n"
                                 : "  vec4 specular = vec4(0.0);\n";
  s += "  vec2 bump = vec2(0.0);\n  float ca;\n";
  bool bumped = false;
  for (int i = 0; i < key.stageCount; ++i) {
    const GpuGlStageKey& st = key.stages[i];
    s += Str("  // stage %d\n", i);
    s += "  texel = vec4(1.0);\n";
    if (st.sample && st.texture != GPU_GL_TEX_NONE) {
      s += Str("  {\n    vec4 c = vTex%d;\n", st.set);
      if (st.projected)
        s += "    if (c.w != 0.0) c.xyz /= c.w;\n";
      if (bumped)
        s += "    c.xy += bump;\n";
      if (st.texture == GPU_GL_TEX_CUBE)
        s += Str("    texel = texture(uTex%d, c.xyz);\n  }\n", i);
      else
        s += Str("    texel = texture(uTex%d, c.xy);\n  }\n", i);
    }
    bumped = false;
    s += "  ca = current.a;\n";
    if (st.colorOp == GPU_TOP_BUMPENVMAP) {
      // The texel's (du, dv) moves the next stage's coordinates; the colour passes through.
      s += Str("  bump = vec2(uBump%d.x * texel.r + uBump%d.z * texel.g,\n", i, i);
      s += Str("              uBump%d.y * texel.r + uBump%d.w * texel.g);\n", i, i);
      bumped = true;
    } else {
      const std::string a1 = Arg(st.colorArg1), a2 = Arg(st.colorArg2);
      s += "  current.rgb = " + Op(st.colorOp, a1 + ".rgb", a2 + ".rgb", a1 + ".a") + ";\n";
    }
    if (st.alphaOp != GPU_TOP_DISABLE && st.alphaOp != GPU_TOP_BUMPENVMAP) {
      const std::string a1 = Arg(st.alphaArg1), a2 = Arg(st.alphaArg2);
      s += "  current.a = " + Op(st.alphaOp, a1 + ".a", a2 + ".a", a1 + ".a") + ";\n";
    }
  }
  s += "  current = clamp(current, 0.0, 1.0);\n";
  if (key.specularAdd)
    s += "  current.rgb = clamp(current.rgb + specular.rgb, 0.0, 1.0);\n";
  if (key.fog)
    s += "  current.rgb = uFogColor + (current.rgb - uFogColor) * clamp(vFog, 0.0, 1.0);\n";
  if (key.alphaTest) {
    // Compared as the 8-bit value the target would store.
    s += "  uint a = uint(current.a * 255.0 + 0.5);\n";
    s += std::string("  if (!(") + GpuGlAlphaCompareText(key.alphaFunc) + ")) discard;\n";
  }
  s += "  oColor = current;\n";
  if (key.depthBias)
    s += "  gl_FragDepth = clamp(gl_FragCoord.z + uDepthBias, 0.0, 1.0);\n";
  s += "}\n";
  return s;
}
