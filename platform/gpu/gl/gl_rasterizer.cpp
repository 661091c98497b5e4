#include "platform/gpu/gl/gl_rasterizer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/gpu/gl/gl_api.h"
#include "platform/gpu/gl/gl_context.h"
#include "platform/gpu/gl/gl_program.h"
#include "platform/gpu/gl/gl_psprogram.h"
#include "platform/gpu/gl/gl_vertex.h"
#include "platform/gpu/gl/gl_vsprogram.h"
#include "platform/gpu/gpu_format.h"
#include "platform/gpu/gpu_log.h"
#include "platform/gpu/gpu_raster.h"
#include "platform/gpu/gpu_resource.h"
#include "platform/gpu/gpu_sampler.h"

namespace {

// What mirrors need of their back end after it is gone or its context was
// replaced: a mirror of an old context holds names that mean nothing now.
struct IShared {
  bool alive = true;
  std::uint32_t epoch = 1;
  CGpuGlContext* context = nullptr;
  // Drops a texture name about to be deleted from the back end's caches of
  // bindings and attachments: OpenGL unbinds it, and may hand the name out
  // again for a new texture.
  std::function<void(GLuint)> forget;
};

// The OpenGL copy of a surface (a render target or depth surface of its
// own) or of a whole texture (every face and level; kept on the image of
// its first face's first level).
struct IMirror : GpuImageMirror {
  std::shared_ptr<IShared> shared;
  std::uint32_t epoch = 0;
  GLuint texture = 0;
  GLenum target = GL_TEXTURE_2D;
  GpuImage* image = nullptr;       // the image read back into (the first level)
  std::uint32_t generation = ~0u;  // of the memory copy when the two were last the same
  bool glNewer = false;            // OpenGL drew what memory has not got
  bool decoded = false;            // compressed levels went up decoded
  std::uint32_t width = 0, height = 0, format = 0, levels = 0;
  GLint baseLevel = 0;

  ~IMirror() override {
    if (!texture || !shared->alive || epoch != shared->epoch)
      return;
    shared->context->MakeCurrent();
    if (shared->forget)
      shared->forget(texture);
    glDeleteTextures(1, &texture);
  }
};

// The fixed-function state of OpenGL as the back end last set it.
struct IGlState {
  bool depthTest = false, depthMask = true, stencilTest = false, blend = false, cull = false,
       depthClamp = false;
  GLenum depthFunc = GL_LESS;
  GLenum stencilFunc = GL_ALWAYS;
  GLint stencilRef = 0;
  GLuint stencilMask = 0xFFFFFFFFu, stencilWriteMask = 0xFFFFFFFFu;
  GLenum stencilFail = GL_KEEP, stencilZFail = GL_KEEP, stencilPass = GL_KEEP;
  GLenum srcBlend = GL_ONE, dstBlend = GL_ZERO;
  GLboolean colorMask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
  GLenum cullFace = GL_BACK;
  GLenum polygonMode = GL_FILL;
  float depthNear = 0.0f, depthFar = 1.0f;
  GLint viewport[4] = {0, 0, 0, 0};
  bool scissor = false;
  GLint scissorBox[4] = {0, 0, 0, 0};
};

struct ISamplerState {
  GLint minFilter = -1, magFilter = -1, wrapS = -1, wrapT = -1;
  float lodBias = 0.0f, minLod = -1000.0f;
  float border[4] = {0, 0, 0, 0};
};

struct IProgram {
  GLuint program = 0;
  GLint viewport = -1, tfactor = -1, fogColor = -1, alphaRef = -1, depthBias = -1;
  GLint bump[GPU_STAGES] = {};
  GLint psConst = -1, psBump = -1, psLum = -1;  // pixel programs' uniforms
};

GLenum GlCompare(std::uint32_t func) {
  static const GLenum kFuncs[] = {GL_NEVER,   GL_LESS,     GL_EQUAL,  GL_LEQUAL,
                                  GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
  return func >= GPU_CMP_NEVER && func <= GPU_CMP_ALWAYS ? kFuncs[func - 1] : GL_ALWAYS;
}

GLenum GlStencilOp(std::uint32_t op) {
  static const GLenum kOps[] = {GL_KEEP,   GL_ZERO,   GL_REPLACE,   GL_INCR,
                                GL_DECR,   GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
  return op >= GPU_STENCILOP_KEEP && op <= GPU_STENCILOP_DECR ? kOps[op - 1] : GL_KEEP;
}

// A blend factor; targets without alpha read their alpha as 1.
GLenum GlBlend(std::uint32_t factor, bool targetAlpha) {
  switch (factor) {
    case GPU_BLEND_ZERO:
      return GL_ZERO;
    case GPU_BLEND_ONE:
      return GL_ONE;
    case GPU_BLEND_SRCCOLOR:
      return GL_SRC_COLOR;
    case GPU_BLEND_INVSRCCOLOR:
      return GL_ONE_MINUS_SRC_COLOR;
    case GPU_BLEND_SRCALPHA:
      return GL_SRC_ALPHA;
    case GPU_BLEND_INVSRCALPHA:
      return GL_ONE_MINUS_SRC_ALPHA;
    case GPU_BLEND_DESTALPHA:
      return targetAlpha ? GL_DST_ALPHA : GL_ONE;
    case GPU_BLEND_INVDESTALPHA:
      return targetAlpha ? GL_ONE_MINUS_DST_ALPHA : GL_ZERO;
    case GPU_BLEND_DESTCOLOR:
      return GL_DST_COLOR;
    case GPU_BLEND_INVDESTCOLOR:
      return GL_ONE_MINUS_DST_COLOR;
    case GPU_BLEND_SRCALPHASAT:
      return GL_SRC_ALPHA_SATURATE;
    default:  // as the software blend: colour 0, alpha 1 has no match; ZERO is nearest
      return GL_ZERO;
  }
}

GLint GlWrap(std::uint32_t address) {
  switch (address) {
    case GPU_TADDRESS_MIRROR:
      return GL_MIRRORED_REPEAT;
    case GPU_TADDRESS_CLAMP:
      return GL_CLAMP_TO_EDGE;
    case GPU_TADDRESS_BORDER:
      return GL_CLAMP_TO_BORDER;
    default:
      return GL_REPEAT;
  }
}

bool IsColor32(std::uint32_t format) {
  return format == GPU_FMT_A8R8G8B8 || format == GPU_FMT_X8R8G8B8;
}

bool IsDepthFormat(std::uint32_t format) {
  return format == GPU_FMT_D24S8 || format == GPU_FMT_D16;
}

// Texture formats the back end samples the way the software device does:
// 32-bit colour as stored, block-compressed natively, V8U8 as signed
// normalised pairs (a byte c reads max(c / 127, -1), as the sampler reads
// it) and R32F as floats, the rest converted to 32-bit colour at upload.
bool TextureFormatSupported(std::uint32_t format) {
  if (format == GPU_FMT_V8U8 || format == GPU_FMT_R32F || GpuFormatIsCompressed(format))
    return true;
  std::uint32_t argb;
  const std::uint8_t probe[8] = {};
  return GpuFormatGetInfo(format) && !GpuFormatGetInfo(format)->isDepth &&
         GpuFormatReadArgb(format, probe, &argb);
}

GLenum CompressedFormat(std::uint32_t format) {
  switch (format) {
    case GPU_FMT_DXT1:
      return GL_COMPRESSED_RGBA_S3TC_DXT1_EXT;
    case GPU_FMT_DXT2:
    case GPU_FMT_DXT3:
      return GL_COMPRESSED_RGBA_S3TC_DXT3_EXT;
    default:
      return GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
  }
}

float FloatBits(std::uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, 4);
  return std::isfinite(f) ? f : 0.0f;
}

void Argb(std::uint32_t argb, float out[4]) {
  out[0] = float((argb >> 16) & 0xFF) / 255.0f;
  out[1] = float((argb >> 8) & 0xFF) / 255.0f;
  out[2] = float(argb & 0xFF) / 255.0f;
  out[3] = float(argb >> 24) / 255.0f;
}

// Mirrors the stage loop reads: a stage samples its texture when an
// argument or operation names the texture.
bool StageUsesTexture(CGpuDevice& device, std::uint32_t s) {
  auto state = [&](std::uint32_t n) { return device.StageState(s, n); };
  auto uses = [](std::uint32_t arg) { return (arg & 0xF) == GPU_TA_TEXTURE; };
  const std::uint32_t op = state(GPU_TSS_COLOROP), aop = state(GPU_TSS_ALPHAOP);
  if (op == GPU_TOP_BUMPENVMAP || op == GPU_TOP_BLENDTEXTUREALPHA ||
      op == GPU_TOP_BLENDTEXTUREALPHAPM || aop == GPU_TOP_BLENDTEXTUREALPHA ||
      aop == GPU_TOP_BLENDTEXTUREALPHAPM)
    return true;
  bool used = uses(state(GPU_TSS_COLORARG1)) || uses(state(GPU_TSS_COLORARG2));
  if (aop != GPU_TOP_DISABLE)
    used = used || uses(state(GPU_TSS_ALPHAARG1)) || uses(state(GPU_TSS_ALPHAARG2));
  return used;
}

// Arguments as the stage loop reads them: unknown registers read the current colour.
std::uint8_t ArgOf(std::uint32_t arg) {
  const std::uint32_t r = arg & 0xF;
  return std::uint8_t((r <= GPU_TA_SPECULAR ? r : GPU_TA_CURRENT) | (arg & GPU_TA_COMPLEMENT));
}

// Why a draw through a pixel program cannot be drawn by OpenGL, or null
// when it can, after filling the translation's key and the textures its
// samplers read. The software rasteriser draws it instead when the
// translator refuses the program (samplers past the texture units), when a
// sampler reads a format OpenGL does not sample as the device does (signed
// and float formats) or when it reads the texture being drawn into.
const char* PixelProgramRefusal(CGpuDevice& device, const GpuPsProgram& program,
                                const GpuImage& target, GpuGlPsKey* key,
                                CGpuBaseTexture* textures[GPU_STAGES]) {
  std::memset(key, 0, sizeof(*key));
  if (const char* refusal = GpuGlPsRefusal(program))
    return refusal;
  for (std::uint32_t s = 0; s < GPU_GL_PS_SAMPLERS; ++s) {
    if (program.version < GPU_PS_VERSION_1_4 &&
        (device.StageState(s, GPU_TSS_TEXTURETRANSFORMFLAGS) & GPU_TTFF_PROJECTED))
      key->projectedMask |= std::uint8_t(1u << s);
    CGpuBaseTexture* texture = device.Texture(s);
    if (!((program.samplerMask >> s) & 1) || !texture || !texture->GetLevelCount())
      continue;
    if (!TextureFormatSupported(texture->Format()))
      return "a sampler reads a format OpenGL samples differently";
    if (&texture->Level(0, 0) == &target)
      return "a sampler reads the texture being drawn into";
    textures[s] = texture;
    key->samplerKind[s] = texture->GetFaceCount() == 6 ? GPU_GL_TEX_CUBE : GPU_GL_TEX_2D;
  }
  return nullptr;
}

// A pixel program's uniforms: its constants as the interpreter reads them
// and every stage's bump matrix and luminance.
void SetPixelProgramUniforms(CGpuDevice& device, const GpuPsProgram& program, const IProgram& p) {
  float constants[GPU_PS_CONSTS][4];
  GpuPsPrepareConstants(program, device.PixelShaderConstants(), constants);
  glUniform4fv(p.psConst, GLsizei(GPU_PS_CONSTS), &constants[0][0]);
  float bump[GPU_PS_TEXCOORDS][4], lum[GPU_PS_TEXCOORDS][2];
  for (std::uint32_t s = 0; s < GPU_PS_TEXCOORDS; ++s) {
    for (std::uint32_t i = 0; i < 4; ++i)
      bump[s][i] = FloatBits(device.StageState(s, GPU_TSS_BUMPENVMAT00 + i));
    lum[s][0] = FloatBits(device.StageState(s, GPU_TSS_BUMPENVLSCALE));
    lum[s][1] = FloatBits(device.StageState(s, GPU_TSS_BUMPENVLOFFSET));
  }
  glUniform4fv(p.psBump, GLsizei(GPU_PS_TEXCOORDS), &bump[0][0]);
  glUniform2fv(p.psLum, GLsizei(GPU_PS_TEXCOORDS), &lum[0][0]);
}

}  // namespace

// Draws a frame into the default framebuffer: a triangle over the whole
// window sampling the back buffer (its rows top first, so the picture is
// flipped into OpenGL's), each channel then looked up in the gamma ramp
// when one is set.
const char kPresentVertex[] = R"(#version 330 core
out vec2 vUv;
void main() {
  vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
  vUv = vec2(p.x * 0.5 + 0.5, 0.5 - p.y * 0.5);
  gl_Position = vec4(p, 0.0, 1.0);
}
)";
const char kPresentFragment[] = R"(#version 330 core
in vec2 vUv;
uniform sampler2D uFrame;
uniform sampler2D uRamp;  // 256 x 1: red, green, blue of the ramp
uniform bool uGamma;
out vec4 oColor;
void main() {
  vec3 c = texture(uFrame, vUv).rgb;
  if (uGamma) {
    ivec3 i = ivec3(c * 255.0 + 0.5);
    c = vec3(texelFetch(uRamp, ivec2(i.r, 0), 0).r, texelFetch(uRamp, ivec2(i.g, 0), 0).g,
             texelFetch(uRamp, ivec2(i.b, 0), 0).b);
  }
  oColor = vec4(c, 1.0);
}
)";

struct CGpuGlRasterizer::Impl {
  std::shared_ptr<IShared> shared = std::make_shared<IShared>();
  std::unordered_map<std::string, IProgram> programs;
  std::vector<std::weak_ptr<IMirror>> pending;  // mirrors OpenGL drew into
  std::size_t pendingLimit = 32;                // when pending is next swept
  GLuint framebuffer = 0, readFramebuffer = 0, vertexArray = 0, vertexBuffer = 0,
         indexBuffer = 0;
  GLuint samplers[GPU_STAGES] = {};
  ISamplerState samplerStates[GPU_STAGES];
  GLuint boundTextures[GPU_STAGES] = {};
  GLenum boundTargets[GPU_STAGES] = {};
  GLuint program = 0;
  GLuint attachedColor = 0, attachedDepth = 0;
  GLenum attachedDepthPoint = 0;
  IGlState state;
  std::vector<std::uint8_t> convert;      // texels converted at upload
  std::vector<std::uint32_t> assembled;   // indices of primitives kept
  std::uint32_t uploadedVertexBytes = 0;
  CGpuGlRasterizer::Traffic traffic;
  bool decodeCompressed = false;  // block-compressed textures go up decoded
  std::unique_ptr<CGpuGlVertexInput> vertexInput;  // draws through vertex programs
  // Presenting into a window: made on the first frame.
  GLuint presentProgram = 0, presentArray = 0, presentSampler = 0, rampTexture = 0;
  GLint presentGamma = -1;

  // ----------------------------------------------------------- objects
  void Forget(GLuint texture) {
    for (GLuint& bound : boundTextures)
      if (bound == texture)
        bound = 0;
    if (attachedColor == texture)
      attachedColor = 0;
    if (attachedDepth == texture)
      attachedDepth = 0;
  }

  void Create() {
    shared->forget = [this](GLuint texture) { Forget(texture); };
    glGenFramebuffers(1, &framebuffer);
    glGenFramebuffers(1, &readFramebuffer);
    glGenVertexArrays(1, &vertexArray);
    glGenBuffers(1, &vertexBuffer);
    glGenBuffers(1, &indexBuffer);
    glGenSamplers(GPU_STAGES, samplers);
    for (std::uint32_t i = 0; i < GPU_STAGES; ++i)
      glBindSampler(i, samplers[i]);
    glBindVertexArray(vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    const GLsizei stride = sizeof(GpuTransformedVertex);
    auto attribute = [&](GLuint location, GLint size, std::size_t offset) {
      glVertexAttribPointer(location, size, GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<const void*>(offset));
      glEnableVertexAttribArray(location);
    };
    attribute(GPU_GL_ATTR_POSITION, 4, offsetof(GpuTransformedVertex, position));
    attribute(GPU_GL_ATTR_DIFFUSE, 4, offsetof(GpuTransformedVertex, diffuse));
    attribute(GPU_GL_ATTR_SPECULAR, 4, offsetof(GpuTransformedVertex, specular));
    attribute(GPU_GL_ATTR_FOG, 1, offsetof(GpuTransformedVertex, fog));
    for (GLuint set = 0; set < GPU_VS_TEXCOORDS; ++set)
      attribute(GPU_GL_ATTR_TEX0 + set, 4,
                offsetof(GpuTransformedVertex, tex) + set * sizeof(float) * 4);
    // Flat shading takes the first vertex's colours.
    glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    state = IGlState();
    glGetIntegerv(GL_VIEWPORT, state.viewport);
    for (ISamplerState& s : samplerStates)
      s = ISamplerState();
    std::memset(boundTextures, 0, sizeof(boundTextures));
    program = 0;
    attachedColor = attachedDepth = 0;
    attachedDepthPoint = 0;
    uploadedVertexBytes = 0;
  }

  void Destroy() {
    if (presentProgram) {
      glDeleteProgram(presentProgram);
      glDeleteVertexArrays(1, &presentArray);
      glDeleteSamplers(1, &presentSampler);
      glDeleteTextures(1, &rampTexture);
      presentProgram = 0;
    }
    for (auto& entry : programs)
      glDeleteProgram(entry.second.program);
    programs.clear();
    glDeleteSamplers(GPU_STAGES, samplers);
    glDeleteBuffers(1, &vertexBuffer);
    glDeleteBuffers(1, &indexBuffer);
    glDeleteVertexArrays(1, &vertexArray);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteFramebuffers(1, &readFramebuffer);
  }

  // ----------------------------------------------------------- mirrors
  IMirror* MirrorOf(GpuImage& image) {
    auto* m = dynamic_cast<IMirror*>(image.mirror.get());
    if (m && m->shared == shared && m->epoch == shared->epoch)
      return m;
    auto made = std::make_shared<IMirror>();
    made->shared = shared;
    made->epoch = shared->epoch;
    made->image = &image;
    image.mirror = made;
    return made.get();
  }

  void MarkDrawn(GpuImage& image) {
    IMirror* m = MirrorOf(image);
    if (!m->glNewer) {
      m->glNewer = true;
      // Mirrors uploaded again from memory or gone since they were drawn
      // into leave entries behind; with frames that are never read back
      // nothing else removes them.
      if (pending.size() >= pendingLimit) {
        std::erase_if(pending, [](const std::weak_ptr<IMirror>& p) {
          const std::shared_ptr<IMirror> live = p.lock();
          return !live || !live->glNewer;
        });
        pendingLimit = std::max<std::size_t>(32, pending.size() * 2);
      }
      pending.push_back(std::static_pointer_cast<IMirror>(image.mirror));
    }
  }

  // A render target or depth surface of its own: one level.
  IMirror* SurfaceMirror(GpuImage& image) {
    IMirror* m = MirrorOf(image);
    const bool depth = IsDepthFormat(image.format);
    if (!m->texture || m->width != image.width || m->height != image.height ||
        m->format != image.format) {
      if (!m->texture)
        glGenTextures(1, &m->texture);
      glBindTexture(GL_TEXTURE_2D, m->texture);
      if (image.format == GPU_FMT_D24S8)
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH24_STENCIL8, GLsizei(image.width),
                     GLsizei(image.height), 0, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, nullptr);
      else if (image.format == GPU_FMT_D16)
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, GLsizei(image.width),
                     GLsizei(image.height), 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, nullptr);
      else
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(image.width), GLsizei(image.height), 0,
                     GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
      m->width = image.width, m->height = image.height, m->format = image.format;
      m->levels = 1;
      m->generation = ~0u;
      m->glNewer = false;
      RebindUnit0();
    }
    if (m->generation != image.generation) {
      // Memory changed since: it is the newer copy.
      glBindTexture(GL_TEXTURE_2D, m->texture);
      glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(image.pitch / (image.format == GPU_FMT_D16 ? 2 : 4)));
      if (image.format == GPU_FMT_D24S8)
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, GLsizei(image.width), GLsizei(image.height),
                        GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, image.bits.data());
      else if (image.format == GPU_FMT_D16)
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, GLsizei(image.width), GLsizei(image.height),
                        GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, image.bits.data());
      else
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, GLsizei(image.width), GLsizei(image.height),
                        GL_BGRA, GL_UNSIGNED_BYTE, image.bits.data());
      glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
      ++traffic.surfaceUploads;
      traffic.surfaceUploadBytes += std::uint64_t(image.pitch) * image.height;
      m->generation = image.generation;
      m->glNewer = false;
      RebindUnit0();
    }
    (void)depth;
    return m;
  }

  static std::uint32_t TextureGeneration(const CGpuBaseTexture& texture) {
    std::uint32_t sum = 0;
    for (std::uint32_t f = 0; f < texture.GetFaceCount(); ++f)
      for (std::uint32_t l = 0; l < texture.GetLevelCount(); ++l)
        sum += texture.Level(f, l).generation;
    return sum;
  }

  void UploadLevel(GLenum target, GLint level, const GpuImage& image, std::uint32_t format) {
    if (GpuFormatIsCompressed(format) && decodeCompressed) {
      // Decoded as the device's sampler decodes the blocks.
      convert.resize(std::size_t(image.width) * image.height * 4);
      std::uint8_t* out = convert.data();
      for (std::uint32_t y = 0; y < image.height; ++y) {
        for (std::uint32_t x = 0; x < image.width; ++x, out += 4) {
          float texel[4];
          GpuTexelFetch(image, x, y, texel);
          out[0] = std::uint8_t(texel[2] * 255.0f + 0.5f);
          out[1] = std::uint8_t(texel[1] * 255.0f + 0.5f);
          out[2] = std::uint8_t(texel[0] * 255.0f + 0.5f);
          out[3] = std::uint8_t(texel[3] * 255.0f + 0.5f);
        }
      }
      glTexImage2D(target, level, GL_RGBA8, GLsizei(image.width), GLsizei(image.height), 0,
                   GL_BGRA, GL_UNSIGNED_BYTE, convert.data());
      return;
    }
    if (GpuFormatIsCompressed(format)) {
      glCompressedTexImage2D(target, level, CompressedFormat(format), GLsizei(image.width),
                             GLsizei(image.height), 0, GLsizei(image.bits.size()),
                             image.bits.data());
      return;
    }
    if (IsColor32(format)) {
      glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(image.pitch / 4));
      glTexImage2D(target, level, GL_RGBA8, GLsizei(image.width), GLsizei(image.height), 0,
                   GL_BGRA, GL_UNSIGNED_BYTE, image.bits.data());
      glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
      return;
    }
    if (format == GPU_FMT_V8U8 || format == GPU_FMT_R32F) {
      const bool pairs = format == GPU_FMT_V8U8;
      glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(image.pitch / (pairs ? 2 : 4)));
      glTexImage2D(target, level, pairs ? GL_RG8_SNORM : GL_R32F, GLsizei(image.width),
                   GLsizei(image.height), 0, pairs ? GL_RG : GL_RED, pairs ? GL_BYTE : GL_FLOAT,
                   image.bits.data());
      glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
      return;
    }
    const std::uint32_t bpp = GpuFormatGetInfo(format)->bytesPerPixel;
    convert.resize(std::size_t(image.width) * image.height * 4);
    for (std::uint32_t y = 0; y < image.height; ++y) {
      const std::uint8_t* row = image.Row(y);
      for (std::uint32_t x = 0; x < image.width; ++x) {
        std::uint32_t argb = 0;
        GpuFormatReadArgb(format, row + std::size_t(x) * bpp, &argb);
        std::memcpy(&convert[(std::size_t(y) * image.width + x) * 4], &argb, 4);
      }
    }
    glTexImage2D(target, level, GL_RGBA8, GLsizei(image.width), GLsizei(image.height), 0, GL_BGRA,
                 GL_UNSIGNED_BYTE, convert.data());
  }

  // A texture with every face and level, kept on its first image.
  IMirror* TextureMirror(CGpuBaseTexture& texture) {
    GpuImage& first = texture.Level(0, 0);
    IMirror* m = MirrorOf(first);
    const bool cube = texture.GetFaceCount() == 6;
    const std::uint32_t generation = TextureGeneration(texture);
    const bool decode = decodeCompressed && GpuFormatIsCompressed(texture.Format());
    if (m->texture && m->generation == generation && m->levels == texture.GetLevelCount() &&
        m->decoded == decode)
      return m;
    if (!m->texture)
      glGenTextures(1, &m->texture);
    m->target = cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
    glBindTexture(m->target, m->texture);
    for (std::uint32_t f = 0; f < texture.GetFaceCount(); ++f) {
      const GLenum target = cube ? GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f) : GL_TEXTURE_2D;
      for (std::uint32_t l = 0; l < texture.GetLevelCount(); ++l) {
        UploadLevel(target, GLint(l), texture.Level(f, l), texture.Format());
        traffic.textureUploadBytes += texture.Level(f, l).bits.size();
      }
    }
    ++traffic.textureUploads;
    glTexParameteri(m->target, GL_TEXTURE_MAX_LEVEL, GLint(texture.GetLevelCount() - 1));
    glTexParameteri(m->target, GL_TEXTURE_BASE_LEVEL, 0);
    // Formats without alpha read opaque; V8U8 reads (u, v, 1, 1) and R32F
    // (r, 1, 1, 1), as the sampler reads them.
    const GpuFormatInfo* info = GpuFormatGetInfo(texture.Format());
    const bool alpha = info ? info->hasAlpha : true;
    GLint swizzle[4] = {GL_RED, GL_GREEN, GL_BLUE, alpha ? GL_ALPHA : GL_ONE};
    if (texture.Format() == GPU_FMT_V8U8)
      swizzle[2] = swizzle[3] = GL_ONE;
    if (texture.Format() == GPU_FMT_R32F)
      swizzle[1] = swizzle[2] = swizzle[3] = GL_ONE;
    glTexParameteriv(m->target, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
    m->baseLevel = 0;
    m->levels = texture.GetLevelCount();
    m->width = first.width, m->height = first.height, m->format = first.format;
    m->generation = generation;
    m->glNewer = false;
    m->decoded = decode;
    RebindUnit0();
    return m;
  }

  // Unit 0 is used for uploads; forget what the draws bound there.
  void RebindUnit0() {
    boundTextures[0] = 0;
  }

  // Writes back what OpenGL drew into `mirror`'s image.
  void ReadBack(IMirror& m) {
    GpuImage& image = *m.image;
    if (image.width != m.width || image.height != m.height || image.format != m.format) {
      // The image was made again (a reset resizes the swap chain in place):
      // what was drawn into the old one is gone, as a reset loses it.
      m.glNewer = false;
      return;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer);
    const bool depth = IsDepthFormat(m.format);
    if (depth) {
      glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
      glFramebufferTexture2D(GL_READ_FRAMEBUFFER,
                             m.format == GPU_FMT_D24S8 ? GL_DEPTH_STENCIL_ATTACHMENT
                                                       : GL_DEPTH_ATTACHMENT,
                             GL_TEXTURE_2D, m.texture, 0);
    } else {
      glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
      glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m.texture,
                             0);
    }
    if (m.format == GPU_FMT_D24S8) {
      glPixelStorei(GL_PACK_ROW_LENGTH, GLint(image.pitch / 4));
      glReadPixels(0, 0, GLsizei(m.width), GLsizei(m.height), GL_DEPTH_STENCIL,
                   GL_UNSIGNED_INT_24_8, image.bits.data());
    } else if (m.format == GPU_FMT_D16) {
      glPixelStorei(GL_PACK_ROW_LENGTH, GLint(image.pitch / 2));
      glReadPixels(0, 0, GLsizei(m.width), GLsizei(m.height), GL_DEPTH_COMPONENT,
                   GL_UNSIGNED_SHORT, image.bits.data());
    } else {
      glPixelStorei(GL_PACK_ROW_LENGTH, GLint(image.pitch / 4));
      glReadPixels(0, 0, GLsizei(m.width), GLsizei(m.height), GL_BGRA, GL_UNSIGNED_BYTE,
                   image.bits.data());
    }
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    ++traffic.readBacks;
    traffic.readBackBytes += std::uint64_t(image.pitch) * m.height;
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    // Memory and OpenGL agree again; a texture's mirror counts all its levels.
    m.glNewer = false;
  }

  void Resolve(const GpuImage* image) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < pending.size(); ++i) {
      std::shared_ptr<IMirror> m = pending[i].lock();
      if (!m || !m->glNewer || m->epoch != shared->epoch)
        continue;
      if (image && m->image != image) {
        pending[kept++] = pending[i];
        continue;
      }
      ReadBack(*m);
    }
    pending.resize(kept);
  }

  // ----------------------------------------------------------- state cache
  template <class T>
  static bool Changed(T& cached, const T& wanted) {
    if (cached == wanted)
      return false;
    cached = wanted;
    return true;
  }

  void Enable(GLenum cap, bool& cached, bool wanted) {
    if (Changed(cached, wanted))
      wanted ? glEnable(cap) : glDisable(cap);
  }

  void Apply(const IGlState& w) {
    IGlState& c = state;
    Enable(GL_DEPTH_TEST, c.depthTest, w.depthTest);
    Enable(GL_STENCIL_TEST, c.stencilTest, w.stencilTest);
    Enable(GL_BLEND, c.blend, w.blend);
    Enable(GL_CULL_FACE, c.cull, w.cull);
    Enable(GL_DEPTH_CLAMP, c.depthClamp, w.depthClamp);
    Enable(GL_SCISSOR_TEST, c.scissor, w.scissor);
    if (Changed(c.depthMask, w.depthMask))
      glDepthMask(w.depthMask ? GL_TRUE : GL_FALSE);
    if (Changed(c.depthFunc, w.depthFunc))
      glDepthFunc(w.depthFunc);
    if (c.stencilFunc != w.stencilFunc || c.stencilRef != w.stencilRef ||
        c.stencilMask != w.stencilMask) {
      c.stencilFunc = w.stencilFunc, c.stencilRef = w.stencilRef, c.stencilMask = w.stencilMask;
      glStencilFunc(w.stencilFunc, w.stencilRef, w.stencilMask);
    }
    if (c.stencilFail != w.stencilFail || c.stencilZFail != w.stencilZFail ||
        c.stencilPass != w.stencilPass) {
      c.stencilFail = w.stencilFail, c.stencilZFail = w.stencilZFail, c.stencilPass = w.stencilPass;
      glStencilOp(w.stencilFail, w.stencilZFail, w.stencilPass);
    }
    if (Changed(c.stencilWriteMask, w.stencilWriteMask))
      glStencilMask(w.stencilWriteMask);
    if (c.srcBlend != w.srcBlend || c.dstBlend != w.dstBlend) {
      c.srcBlend = w.srcBlend, c.dstBlend = w.dstBlend;
      glBlendFunc(w.srcBlend, w.dstBlend);
    }
    if (std::memcmp(c.colorMask, w.colorMask, sizeof(c.colorMask)) != 0) {
      std::memcpy(c.colorMask, w.colorMask, sizeof(c.colorMask));
      glColorMask(w.colorMask[0], w.colorMask[1], w.colorMask[2], w.colorMask[3]);
    }
    if (Changed(c.cullFace, w.cullFace))
      glCullFace(w.cullFace);
    if (Changed(c.polygonMode, w.polygonMode))
      glPolygonMode(GL_FRONT_AND_BACK, w.polygonMode);
    if (c.depthNear != w.depthNear || c.depthFar != w.depthFar) {
      c.depthNear = w.depthNear, c.depthFar = w.depthFar;
      glDepthRange(w.depthNear, w.depthFar);
    }
    if (std::memcmp(c.viewport, w.viewport, sizeof(c.viewport)) != 0) {
      std::memcpy(c.viewport, w.viewport, sizeof(c.viewport));
      glViewport(w.viewport[0], w.viewport[1], w.viewport[2], w.viewport[3]);
    }
    if (std::memcmp(c.scissorBox, w.scissorBox, sizeof(c.scissorBox)) != 0) {
      std::memcpy(c.scissorBox, w.scissorBox, sizeof(c.scissorBox));
      glScissor(w.scissorBox[0], w.scissorBox[1], w.scissorBox[2], w.scissorBox[3]);
    }
  }

  // Compares the cache with what OpenGL reports; returns the differences.
  std::uint32_t Verify() {
    std::uint32_t bad = 0;
    auto check = [&](const char* what, bool same) {
      if (!same) {
        ++bad;
        GpuLog("OpenGL state differs from the cache: %s", what);
      }
    };
    auto flag = [](GLenum cap) { return glIsEnabled(cap) == GL_TRUE; };
    auto integer = [](GLenum name) {
      GLint v = 0;
      glGetIntegerv(name, &v);
      return v;
    };
    const IGlState& c = state;
    check("depth test", flag(GL_DEPTH_TEST) == c.depthTest);
    check("stencil test", flag(GL_STENCIL_TEST) == c.stencilTest);
    check("blending", flag(GL_BLEND) == c.blend);
    check("culling", flag(GL_CULL_FACE) == c.cull);
    check("depth clamp", flag(GL_DEPTH_CLAMP) == c.depthClamp);
    check("scissor test", flag(GL_SCISSOR_TEST) == c.scissor);
    GLboolean mask = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    check("depth write", (mask == GL_TRUE) == c.depthMask);
    check("depth function", GLenum(integer(GL_DEPTH_FUNC)) == c.depthFunc);
    check("stencil function", GLenum(integer(GL_STENCIL_FUNC)) == c.stencilFunc);
    check("stencil reference", integer(GL_STENCIL_REF) == c.stencilRef);
    // Stencil masks are compared over the stencil buffer's 8 bits, which is
    // how far drivers report them.
    check("stencil mask", (GLuint(integer(GL_STENCIL_VALUE_MASK)) & 0xFF) == (c.stencilMask & 0xFF));
    check("stencil write mask",
          (GLuint(integer(GL_STENCIL_WRITEMASK)) & 0xFF) == (c.stencilWriteMask & 0xFF));
    check("stencil fail", GLenum(integer(GL_STENCIL_FAIL)) == c.stencilFail);
    check("stencil depth fail", GLenum(integer(GL_STENCIL_PASS_DEPTH_FAIL)) == c.stencilZFail);
    check("stencil pass", GLenum(integer(GL_STENCIL_PASS_DEPTH_PASS)) == c.stencilPass);
    check("source blend", GLenum(integer(GL_BLEND_SRC_RGB)) == c.srcBlend);
    check("destination blend", GLenum(integer(GL_BLEND_DST_RGB)) == c.dstBlend);
    GLboolean colorMask[4];
    glGetBooleanv(GL_COLOR_WRITEMASK, colorMask);
    check("colour mask", std::memcmp(colorMask, c.colorMask, sizeof(colorMask)) == 0);
    check("cull face", GLenum(integer(GL_CULL_FACE_MODE)) == c.cullFace);
    GLint polygon[2] = {};
    glGetIntegerv(GL_POLYGON_MODE, polygon);
    check("polygon mode", GLenum(polygon[0]) == c.polygonMode);
    float range[2] = {};
    glGetFloatv(GL_DEPTH_RANGE, range);
    check("depth range", range[0] == c.depthNear && range[1] == c.depthFar);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    check("viewport", std::memcmp(viewport, c.viewport, sizeof(viewport)) == 0);
    check("program", GLuint(integer(GL_CURRENT_PROGRAM)) == program);
    check("framebuffer", GLuint(integer(GL_DRAW_FRAMEBUFFER_BINDING)) == framebuffer);
    for (std::uint32_t unit = 0; unit < GPU_STAGES; ++unit) {
      if (!boundTextures[unit])
        continue;
      glActiveTexture(GL_TEXTURE0 + unit);
      const GLenum binding = boundTargets[unit] == GL_TEXTURE_CUBE_MAP
                                 ? GL_TEXTURE_BINDING_CUBE_MAP
                                 : GL_TEXTURE_BINDING_2D;
      check("texture binding", GLuint(integer(binding)) == boundTextures[unit]);
      GLint minFilter = 0;
      glGetSamplerParameteriv(samplers[unit], GL_TEXTURE_MIN_FILTER, &minFilter);
      check("sampler filter", minFilter == samplerStates[unit].minFilter);
    }
    glActiveTexture(GL_TEXTURE0);
    return bad;
  }

  // ----------------------------------------------------------- programs
  // The program that draws under a state key, with the vertex program
  // `vs` translated (null: the device's processed vertices) and the pixel
  // program `ps` under its key (null: the key's texture stages). Cached by
  // everything that selects it: the key, then each program's tokens (which
  // stay the same for as long as the shader object lives), the pixel
  // program's with its sampler kinds and projected stages. One that OpenGL
  // refused stays refused.
  IProgram* ProgramFor(const GpuGlProgramKey& key, const CGpuVertexShader* vs,
                       const CGpuPixelShader* ps, const GpuGlPsKey* psKey) {
    std::string bytes(reinterpret_cast<const char*>(&key), sizeof(key));
    auto append = [&](const void* data, std::size_t size) {
      bytes.append(static_cast<const char*>(data), size);
    };
    // Each program's token count comes first, so that no two selections
    // read as the same bytes.
    const std::uint32_t vsTokens = vs ? std::uint32_t(vs->Function().size()) : 0;
    append(&vsTokens, sizeof(vsTokens));
    if (vs)
      append(vs->Function().data(), vsTokens * sizeof(std::uint32_t));
    const std::uint32_t psTokens = ps ? std::uint32_t(ps->Function().size()) : 0;
    append(&psTokens, sizeof(psTokens));
    if (ps) {
      append(psKey, sizeof(*psKey));
      append(ps->Function().data(), psTokens * sizeof(std::uint32_t));
    }
    auto found = programs.find(bytes);
    if (found != programs.end())
      return found->second.program ? &found->second : nullptr;
    IProgram& p = programs[bytes];
    // A translated vertex program hands its outputs to an emit function
    // linked beside it, which writes every coordinate set the fragment
    // shader reads.
    const std::string vertex = vs ? GpuGlVsProgramSource(vs->Program()) : GpuGlVertexSource(key);
    const std::string emit = vs ? GpuGlVsEmitSource(key) : std::string();
    const std::string fragment =
        ps ? GpuGlPsFragmentSource(ps->Program(), *psKey, key) : GpuGlFragmentSource(key);
    std::string log;
    p.program = GpuGlLinkProgram(vertex.c_str(), fragment.c_str(), &log,
                                 vs ? emit.c_str() : nullptr);
    if (!p.program) {
      GpuLog("OpenGL refused a generated program: %s", log.c_str());
      return nullptr;
    }
    glUseProgram(p.program);
    program = p.program;
    const GLuint block = glGetUniformBlockIndex(p.program, "GpuVsConstants");
    if (block != GL_INVALID_INDEX)
      glUniformBlockBinding(p.program, block, CGpuGlVertexInput::CONSTANT_BINDING);
    p.viewport = glGetUniformLocation(p.program, "uViewport");
    p.tfactor = glGetUniformLocation(p.program, "uTFactor");
    p.fogColor = glGetUniformLocation(p.program, "uFogColor");
    p.alphaRef = glGetUniformLocation(p.program, "uAlphaRef");
    p.depthBias = glGetUniformLocation(p.program, "uDepthBias");
    p.psConst = glGetUniformLocation(p.program, "uPsConst");
    p.psBump = glGetUniformLocation(p.program, "uPsBump");
    p.psLum = glGetUniformLocation(p.program, "uPsLum");
    for (std::uint32_t s = 0; s < GPU_STAGES; ++s) {
      const std::string unit = "uTex" + std::to_string(s);
      const GLint location = glGetUniformLocation(p.program, unit.c_str());
      if (location >= 0)
        glUniform1i(location, GLint(s));
      p.bump[s] = glGetUniformLocation(p.program, ("uBump" + std::to_string(s)).c_str());
    }
    return &p;
  }

  // ----------------------------------------------------------- processed vertices
  // Draws the device's processed vertices, uploaded for this draw.
  void DrawProcessed(const GpuPrimitiveBatch& batch, GLenum mode) {
    // Vertices and indices. Primitives naming vertices that were not
    // processed are dropped, as the software rasteriser drops them.
    const std::uint32_t used = GpuPrimitiveVertexCount(batch.type, batch.primitiveCount);
    const GLsizeiptr vertexBytes = GLsizeiptr(batch.vertexCount * sizeof(GpuTransformedVertex));
    // Vertex programs run on the GPU bind arrays of their own.
    glBindVertexArray(vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, vertexBytes, batch.vertices, GL_STREAM_DRAW);
    const std::uint32_t* indices = batch.indices;
    std::uint32_t count = used;
    if (indices) {
      count = std::min(used, batch.indexCount);
      bool outside = false;
      for (std::uint32_t i = 0; i < count && !outside; ++i)
        outside = indices[i] >= batch.vertexCount;
      if (outside) {
        // Rebuilt as a list of the primitives whose vertices all exist.
        std::vector<std::uint32_t>& list = assembled;
        list.clear();
        const bool lines = batch.type == GPU_PT_LINELIST || batch.type == GPU_PT_LINESTRIP;
        const std::uint32_t per = lines ? 2 : 3;
        for (std::uint32_t p = 0; p < batch.primitiveCount; ++p) {
          std::uint32_t v[3];
          switch (batch.type) {
            case GPU_PT_LINESTRIP:
              v[0] = indices[p], v[1] = indices[p + 1];
              break;
            case GPU_PT_TRIANGLESTRIP:
              v[0] = indices[p], v[1] = indices[p + 1 + (p & 1)], v[2] = indices[p + 2 - (p & 1)];
              break;
            case GPU_PT_TRIANGLEFAN:
              v[0] = indices[p + 1], v[1] = indices[p + 2], v[2] = indices[0];
              break;
            default:
              for (std::uint32_t k = 0; k < per; ++k)
                v[k] = indices[p * per + k];
              break;
          }
          bool ok = true;
          for (std::uint32_t k = 0; k < per; ++k)
            ok = ok && v[k] < batch.vertexCount;
          if (ok)
            list.insert(list.end(), v, v + per);
        }
        indices = list.data();
        count = std::uint32_t(list.size());
        mode = lines ? GL_LINES : GL_TRIANGLES;
      }
      if (count) {
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(count * 4), indices, GL_STREAM_DRAW);
        glDrawElements(mode, GLsizei(count), GL_UNSIGNED_INT, nullptr);
      }
    } else {
      glDrawArrays(mode, 0, GLsizei(std::min(count, batch.vertexCount)));
    }
  }

  // ----------------------------------------------------------- samplers
  void SetSampler(std::uint32_t unit, CGpuDevice& device, const CGpuBaseTexture& texture,
                  IMirror& m) {
    auto ss = [&](std::uint32_t n) { return device.SamplerState(unit, n); };
    const bool cube = texture.GetFaceCount() == 6;
    const std::uint32_t last = texture.GetLevelCount() - 1;
    const std::uint32_t first = std::min(std::max(texture.GetLOD(), ss(GPU_SAMP_MAXMIPLEVEL)), last);
    const bool minLinear = ss(GPU_SAMP_MINFILTER) >= GPU_TEXF_LINEAR;
    const bool magLinear = ss(GPU_SAMP_MAGFILTER) >= GPU_TEXF_LINEAR;
    const std::uint32_t mip = ss(GPU_SAMP_MIPFILTER);
    ISamplerState w;
    GLint base = 0;
    if (mip == GPU_TEXF_NONE) {
      // Without mip filtering the first level allowed is read.
      w.minFilter = minLinear ? GL_LINEAR : GL_NEAREST;
      base = GLint(first);
      w.minLod = -1000.0f;
    } else if (mip == GPU_TEXF_POINT) {
      w.minFilter = minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
      w.minLod = float(first);
    } else {
      w.minFilter = minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
      w.minLod = float(first);
    }
    w.magFilter = magLinear ? GL_LINEAR : GL_NEAREST;
    w.wrapS = cube ? GL_CLAMP_TO_EDGE : GlWrap(ss(GPU_SAMP_ADDRESSU));
    w.wrapT = cube ? GL_CLAMP_TO_EDGE : GlWrap(ss(GPU_SAMP_ADDRESSV));
    w.lodBias = FloatBits(ss(GPU_SAMP_MIPMAPLODBIAS));
    Argb(ss(GPU_SAMP_BORDERCOLOR), w.border);
    ISamplerState& c = samplerStates[unit];
    const GLuint s = samplers[unit];
    if (Changed(c.minFilter, w.minFilter))
      glSamplerParameteri(s, GL_TEXTURE_MIN_FILTER, w.minFilter);
    if (Changed(c.magFilter, w.magFilter))
      glSamplerParameteri(s, GL_TEXTURE_MAG_FILTER, w.magFilter);
    if (Changed(c.wrapS, w.wrapS))
      glSamplerParameteri(s, GL_TEXTURE_WRAP_S, w.wrapS);
    if (Changed(c.wrapT, w.wrapT)) {
      glSamplerParameteri(s, GL_TEXTURE_WRAP_T, w.wrapT);
      glSamplerParameteri(s, GL_TEXTURE_WRAP_R, w.wrapT);
    }
    if (Changed(c.lodBias, w.lodBias))
      glSamplerParameterf(s, GL_TEXTURE_LOD_BIAS, w.lodBias);
    if (Changed(c.minLod, w.minLod))
      glSamplerParameterf(s, GL_TEXTURE_MIN_LOD, w.minLod);
    if (std::memcmp(c.border, w.border, sizeof(w.border)) != 0) {
      std::memcpy(c.border, w.border, sizeof(w.border));
      glSamplerParameterfv(s, GL_TEXTURE_BORDER_COLOR, w.border);
    }
    glActiveTexture(GL_TEXTURE0 + unit);
    if (boundTextures[unit] != m.texture || boundTargets[unit] != m.target) {
      if (boundTextures[unit] && boundTargets[unit] != m.target)
        glBindTexture(boundTargets[unit], 0);
      glBindTexture(m.target, m.texture);
      boundTextures[unit] = m.texture;
      boundTargets[unit] = m.target;
    }
    if (m.baseLevel != base) {
      glTexParameteri(m.target, GL_TEXTURE_BASE_LEVEL, base);
      m.baseLevel = base;
    }
    glActiveTexture(GL_TEXTURE0);
  }

  // The present program and its objects; false when OpenGL refused them.
  bool MakePresent() {
    if (presentProgram)
      return true;
    std::string log;
    presentProgram = GpuGlLinkProgram(kPresentVertex, kPresentFragment, &log);
    if (!presentProgram) {
      GpuLog("OpenGL refused the present program: %s", log.c_str());
      return false;
    }
    glUseProgram(presentProgram);
    program = presentProgram;
    glUniform1i(glGetUniformLocation(presentProgram, "uFrame"), 0);
    glUniform1i(glGetUniformLocation(presentProgram, "uRamp"), 1);
    presentGamma = glGetUniformLocation(presentProgram, "uGamma");
    glGenVertexArrays(1, &presentArray);
    glGenSamplers(1, &presentSampler);
    glSamplerParameteri(presentSampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glSamplerParameteri(presentSampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glSamplerParameteri(presentSampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(presentSampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenTextures(1, &rampTexture);
    glBindTexture(GL_TEXTURE_2D, rampTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16, 256, 1, 0, GL_RGBA, GL_UNSIGNED_SHORT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    RebindUnit0();
    return true;
  }

  // Draws `frame` over the default framebuffer of `width` x `height`.
  void DrawFrame(IMirror& frame, const GpuGammaRamp* gamma, std::uint32_t width,
                 std::uint32_t height) {
    if (gamma) {
      std::uint16_t ramp[256][4];
      for (int i = 0; i < 256; ++i) {
        ramp[i][0] = gamma->red[i], ramp[i][1] = gamma->green[i], ramp[i][2] = gamma->blue[i];
        ramp[i][3] = 0xFFFF;
      }
      glActiveTexture(GL_TEXTURE1);
      glBindTexture(GL_TEXTURE_2D, rampTexture);
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 256, 1, GL_RGBA, GL_UNSIGNED_SHORT, ramp);
    }
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, frame.texture);
    glBindSampler(0, presentSampler);
    // The draws' bindings of units 0 and 1 are gone: the next draw binds again.
    boundTextures[0] = boundTextures[1] = 0;
    // Nothing but the picture: no tests, blending or masks on the way.
    IGlState w = state;
    w.depthTest = w.stencilTest = w.blend = w.cull = w.scissor = false;
    for (GLboolean& m : w.colorMask)
      m = GL_TRUE;
    w.polygonMode = GL_FILL;
    w.viewport[0] = w.viewport[1] = 0;
    w.viewport[2] = GLint(width), w.viewport[3] = GLint(height);
    Apply(w);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glUseProgram(presentProgram);
    program = presentProgram;
    glUniform1i(presentGamma, gamma ? 1 : 0);
    glBindVertexArray(presentArray);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(vertexArray);
    glBindSampler(0, samplers[0]);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  }

  void AttachTargets(IMirror* color, IMirror* depth) {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    if (attachedColor != color->texture) {
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color->texture,
                             0);
      attachedColor = color->texture;
    }
    const GLuint depthTexture = depth ? depth->texture : 0;
    const GLenum point = depth && depth->format == GPU_FMT_D16 ? GL_DEPTH_ATTACHMENT
                                                               : GL_DEPTH_STENCIL_ATTACHMENT;
    if (attachedDepth != depthTexture || (depthTexture && attachedDepthPoint != point)) {
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
      if (depthTexture)
        glFramebufferTexture2D(GL_FRAMEBUFFER, point, GL_TEXTURE_2D, depthTexture, 0);
      attachedDepth = depthTexture;
      attachedDepthPoint = point;
    }
  }
};

// ================================================================ rasteriser

CGpuGlRasterizer::CGpuGlRasterizer(std::unique_ptr<CGpuGlContext> context)
    : m_context(std::move(context)), m_impl(new Impl()) {
  m_impl->shared->context = m_context.get();
  // Mesa's CPU renderers sample decoded texels far faster than they decode
  // blocks while drawing; a GPU keeps them compressed.
  const std::string& renderer = m_context->Identity().renderer;
  m_impl->decodeCompressed = renderer.find("llvmpipe") != std::string::npos ||
                             renderer.find("softpipe") != std::string::npos;
  m_context->MakeCurrent();
  m_impl->Create();
  m_impl->vertexInput = std::make_unique<CGpuGlVertexInput>(m_context.get());
}

CGpuGlRasterizer::~CGpuGlRasterizer() {
  m_context->MakeCurrent();
  m_impl->vertexInput.reset();
  m_impl->Destroy();
  // Mirrors that outlive the back end (textures the caller still holds)
  // leave their names to the context, which goes now.
  m_impl->shared->alive = false;
}

std::size_t CGpuGlRasterizer::ProgramCount() const {
  return m_impl->programs.size();
}

std::uint64_t CGpuGlRasterizer::UploadedVertexBytes() const {
  return m_impl->vertexInput->UploadedBytes();
}

void CGpuGlRasterizer::SetDecodeCompressed(bool decode) {
  m_impl->decodeCompressed = decode;
}

bool CGpuGlRasterizer::DecodesCompressed() const {
  return m_impl->decodeCompressed;
}

const CGpuGlRasterizer::Traffic& CGpuGlRasterizer::PixelTraffic() const {
  return m_impl->traffic;
}

std::uint64_t CGpuGlRasterizer::ConstantUploads() const {
  return m_impl->vertexInput->ConstantUploads();
}

void CGpuGlRasterizer::Resolve(CGpuDevice& device, const GpuImage* image) {
  (void)device;
  // Without the context (a window's, once the window is gone) what OpenGL
  // drew is out of reach: memory keeps what it has.
  if (m_impl->pending.empty() || !m_context->MakeCurrent())
    return;
  m_impl->Resolve(image);
}

bool CGpuGlRasterizer::Lost() {
  return m_context->Lost();
}

bool CGpuGlRasterizer::Restore(CGpuDevice& device) {
  (void)device;
  if (!m_context->Lost())
    return true;
  // A window's context is its owner's and reports no resets (only a
  // simulated loss): it is kept.
  if (m_context->HasSurface()) {
    m_context->Restore();
    return !m_context->Lost();
  }
  // What OpenGL held is gone with the context: start again on a new one.
  // Memory keeps every managed resource; default-pool contents are lost,
  // as a lost device loses them.
  std::string why;
  std::unique_ptr<CGpuGlContext> fresh = CGpuGlContext::OpenHeadless(&why);
  if (!fresh) {
    // A simulated loss keeps the old context usable.
    m_context->Restore();
    if (m_context->Lost())
      return false;
  } else {
    m_impl->shared->alive = false;
    m_context = std::move(fresh);
    auto shared = std::make_shared<IShared>();
    shared->context = m_context.get();
    shared->epoch = m_impl->shared->epoch + 1;
    m_impl->shared = shared;
    m_impl->programs.clear();
    m_impl->pending.clear();
    m_context->MakeCurrent();
    m_impl->Create();
    m_impl->vertexInput->Restart(m_context.get());
  }
  return true;
}

bool CGpuGlRasterizer::Present(CGpuDevice& device, const GpuImage& backBuffer,
                               const GpuGammaRamp* gamma, std::uint32_t interval,
                               GpuResult* result) {
  (void)device;
  if (!m_context->HasSurface() || !IsColor32(backBuffer.format))
    return false;
  // A window that is gone takes its context with it: the frame has nowhere
  // to go, as for a present target whose window is gone.
  if (!m_context->MakeCurrent()) {
    *result = GPU_ERR_INVALIDCALL;
    return true;
  }
  Impl& d = *m_impl;
  if (!d.MakePresent())
    return false;
  std::uint32_t width = 0, height = 0;
  m_context->SurfaceSize(&width, &height);
  if (width && height) {
    // What memory holds newer than OpenGL (software draws, locks) goes up first.
    IMirror* frame = d.SurfaceMirror(const_cast<GpuImage&>(backBuffer));
    d.DrawFrame(*frame, gamma, width, height);
  }
  // A swap fails only when the window is gone, as a present target then fails.
  *result = m_context->Swap(interval) ? GPU_OK : GPU_ERR_INVALIDCALL;
  if (m_verify)
    m_mismatches += d.Verify();
  return true;
}

bool CGpuGlRasterizer::Clear(CGpuDevice& device, const GpuRect& rect, std::uint32_t flags,
                             std::uint32_t color, float z, std::uint32_t stencil) {
  CGpuSurface* rt = device.CurrentRenderTarget();
  CGpuSurface* ds = device.CurrentDepthStencil();
  if (!rt || !IsColor32(rt->Image().format))
    return false;
  // Into a texture: the first level of a 2-D texture, as draws go there.
  CGpuBaseTexture* owner = rt->GetContainer();
  if (owner && (owner->GetFaceCount() != 1 || &owner->Level(0, 0) != &rt->Image()))
    return false;
  const bool depthFlags = flags & (GPU_CLEAR_ZBUFFER | GPU_CLEAR_STENCIL);
  if (depthFlags && (!ds || !IsDepthFormat(ds->Image().format) ||
                     ds->Image().width < rt->Image().width ||
                     ds->Image().height < rt->Image().height))
    return false;
  // Without the context the device clears in memory.
  if (!m_context->MakeCurrent())
    return false;
  Impl& d = *m_impl;
  IMirror* color32 = owner ? d.TextureMirror(*owner)
                          : d.SurfaceMirror(rt->Image());
  IMirror* depth = ds && IsDepthFormat(ds->Image().format) &&
                           ds->Image().width >= rt->Image().width &&
                           ds->Image().height >= rt->Image().height
                       ? d.SurfaceMirror(ds->Image())
                       : nullptr;
  d.AttachTargets(color32, depth);
  // Rows are stored top row first in OpenGL too, so the rectangle is used as it is.
  IGlState w = d.state;
  w.scissor = true;
  w.scissorBox[0] = rect.left, w.scissorBox[1] = rect.top;
  w.scissorBox[2] = rect.right - rect.left, w.scissorBox[3] = rect.bottom - rect.top;
  GLbitfield bits = 0;
  if (flags & GPU_CLEAR_TARGET) {
    float c[4];
    Argb(color, c);
    glClearColor(c[0], c[1], c[2], c[3]);
    for (GLboolean& m : w.colorMask)
      m = GL_TRUE;
    bits |= GL_COLOR_BUFFER_BIT;
  }
  if ((flags & GPU_CLEAR_ZBUFFER) && depth) {
    glClearDepth(std::min(1.0f, std::max(0.0f, z)));
    w.depthMask = true;
    bits |= GL_DEPTH_BUFFER_BIT;
  }
  if ((flags & GPU_CLEAR_STENCIL) && depth && depth->format == GPU_FMT_D24S8) {
    glClearStencil(GLint(stencil & 0xFF));
    w.stencilWriteMask = 0xFF;
    bits |= GL_STENCIL_BUFFER_BIT;
  }
  d.Apply(w);
  glClear(bits);
  w.scissor = false;
  d.Apply(w);
  if (bits & GL_COLOR_BUFFER_BIT)
    d.MarkDrawn(rt->Image());
  if (bits & (GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT))
    d.MarkDrawn(ds->Image());
  if (m_verify)
    m_mismatches += d.Verify();
  return true;
}

void CGpuGlRasterizer::DrawBatch(CGpuDevice& device, const GpuPrimitiveBatch& batch) {
  Draw(device, batch.type, &batch, nullptr);
}

bool CGpuGlRasterizer::DrawVertexProgram(CGpuDevice& device, const GpuDrawCall& call) {
  if (!call.shader || !CGpuGlVertexInput::CanFetch(call))
    return false;
  return Draw(device, call.type, nullptr, &call);
}

bool CGpuGlRasterizer::Draw(CGpuDevice& device, std::uint32_t type,
                            const GpuPrimitiveBatch* batch, const GpuDrawCall* call) {
  CGpuSurface* rt = device.CurrentRenderTarget();
  if (!rt)
    return true;
  Impl& d = *m_impl;
  auto rs = [&](std::uint32_t n) { return device.RenderState(n); };
  GpuImage& target = rt->Image();
  CGpuSurface* ds = device.CurrentDepthStencil();
  const bool useDepth = ds && (rs(GPU_RS_ZENABLE) || rs(GPU_RS_STENCILENABLE));

  // Is this a draw OpenGL does as the software rasteriser would?
  CGpuPixelShader* ps = device.PixelShader();
  GpuGlPsKey psKey;
  CGpuBaseTexture* textures[GPU_STAGES] = {};
  bool gl = IsColor32(target.format) &&
            (!ps || !PixelProgramRefusal(device, ps->Program(), target, &psKey, textures));
  if (rt->GetContainer()) {
    // Drawing into a texture: its first level of a 2-D texture only.
    const CGpuBaseTexture* owner = rt->GetContainer();
    gl = gl && owner->GetFaceCount() == 1 && &owner->Level(0, 0) == &target;
  }
  if (useDepth) {
    const GpuImage& depth = ds->Image();
    gl = gl && IsDepthFormat(depth.format) && depth.width >= target.width &&
         depth.height >= target.height;
  }
  GpuGlProgramKey key;
  std::memset(&key, 0, sizeof(key));
  for (std::uint32_t s = 0; s < GPU_STAGES && gl && !ps; ++s) {
    const std::uint32_t colorOp = device.StageState(s, GPU_TSS_COLOROP);
    if (colorOp == GPU_TOP_DISABLE)
      break;
    GpuGlStageKey& st = key.stages[key.stageCount++];
    st.colorOp = std::uint8_t(colorOp);
    st.colorArg1 = ArgOf(device.StageState(s, GPU_TSS_COLORARG1));
    st.colorArg2 = ArgOf(device.StageState(s, GPU_TSS_COLORARG2));
    st.alphaOp = std::uint8_t(device.StageState(s, GPU_TSS_ALPHAOP));
    st.alphaArg1 = ArgOf(device.StageState(s, GPU_TSS_ALPHAARG1));
    st.alphaArg2 = ArgOf(device.StageState(s, GPU_TSS_ALPHAARG2));
    st.sample = StageUsesTexture(device, s);
    CGpuBaseTexture* texture = device.Texture(s);
    if (st.sample && texture && texture->GetLevelCount()) {
      if (!TextureFormatSupported(texture->Format()) || &texture->Level(0, 0) == &target) {
        gl = false;
        break;
      }
      textures[s] = texture;
      st.texture = texture->GetFaceCount() == 6 ? GPU_GL_TEX_CUBE : GPU_GL_TEX_2D;
      st.projected =
          (device.StageState(s, GPU_TSS_TEXTURETRANSFORMFLAGS) & GPU_TTFF_PROJECTED) != 0;
      st.set = std::uint8_t((device.StageState(s, GPU_TSS_TEXCOORDINDEX) & 0xFFFF) %
                            GPU_VS_TEXCOORDS);
    }
  }
  // Drawn in memory: what OpenGL drew into the images this draw reads or
  // writes (its target, depth surface and textures) is read back first,
  // and what it changes is uploaded again before OpenGL draws there.
  auto drawInSoftware = [&] {
    ++m_softwareDraws;
    if (m_context->MakeCurrent()) {
      d.Resolve(&target);
      if (ds)
        d.Resolve(&ds->Image());
      for (std::uint32_t s = 0; s < GPU_SAMPLERS; ++s) {
        const CGpuBaseTexture* texture = device.Texture(s);
        if (texture && texture->GetLevelCount())
          d.Resolve(&texture->Level(0, 0));
      }
    }
    device.SoftwareRasterizer()->DrawBatch(device, *batch);
    target.Touch();
    if (ds)
      ds->Image().Touch();
  };
  // Without the context (a window's, once the window is gone) OpenGL
  // draws nothing and compiles nothing: the device draws in memory.
  if (gl && !m_context->MakeCurrent())
    gl = false;
  if (!gl) {
    // A vertex program's draw goes back to the device, which processes the
    // vertices and hands the batch back.
    if (call)
      return false;
    drawInSoftware();
    return true;
  }
  const GpuViewport& vp = device.Viewport();
  const std::int64_t x1 = std::min<std::int64_t>(std::int64_t(vp.x) + vp.width, target.width);
  const std::int64_t y1 = std::min<std::int64_t>(std::int64_t(vp.y) + vp.height, target.height);
  if (vp.x >= target.width || vp.y >= target.height || x1 <= vp.x || y1 <= vp.y)
    return true;
  if (type == GPU_PT_POINTLIST)
    return true;  // points are not drawn

  key.pretransformed = batch && batch->pretransformed;
  key.flat = rs(GPU_RS_SHADEMODE) == GPU_SHADE_FLAT;
  // A pixel program replaces the stages and the specular sum.
  key.specularAdd = !ps && rs(GPU_RS_SPECULARENABLE) != 0;
  key.programSets = ps ? std::uint8_t(ps->Program().texcoordMask) : 0;
  key.fog = rs(GPU_RS_FOGENABLE) != 0;
  key.alphaTest = rs(GPU_RS_ALPHATESTENABLE) != 0;
  key.alphaFunc = key.alphaTest ? std::uint8_t(rs(GPU_RS_ALPHAFUNC)) : 0;
  const float depthBias = useDepth ? FloatBits(rs(GPU_RS_DEPTHBIAS)) : 0.0f;
  key.depthBias = depthBias != 0.0f;
  IProgram* program =
      d.ProgramFor(key, call ? call->shader : nullptr, ps, ps ? &psKey : nullptr);
  if (!program) {
    // A vertex program OpenGL refused runs on the device, which hands the
    // batch back; a pixel program whose translation OpenGL refused (logged
    // once) is still drawn, by the interpreter.
    if (call)
      return false;
    if (ps)
      drawInSoftware();
    return true;
  }
  ++m_glDraws;

  // Targets and textures in step with memory.
  // A texture's first level is drawn into the texture's own mirror, so
  // that sampling it afterwards reads what was drawn.
  IMirror* color = rt->GetContainer() ? d.TextureMirror(*rt->GetContainer())
                                      : d.SurfaceMirror(target);
  IMirror* depth = useDepth ? d.SurfaceMirror(ds->Image()) : nullptr;
  d.AttachTargets(color, depth);
  // Every texture is brought up to date before any is bound: uploads go
  // through unit 0 and would replace what an earlier stage bound there.
  IMirror* mirrors[GPU_STAGES] = {};
  for (std::uint32_t s = 0; s < GPU_STAGES; ++s) {
    if (textures[s])
      mirrors[s] = d.TextureMirror(*textures[s]);
  }
  for (std::uint32_t s = 0; s < GPU_STAGES; ++s) {
    if (textures[s])
      d.SetSampler(s, device, *textures[s], *mirrors[s]);
  }
  if (d.program != program->program) {
    glUseProgram(program->program);
    d.program = program->program;
  }

  IGlState w = d.state;
  w.scissor = false;
  w.viewport[0] = GLint(vp.x), w.viewport[1] = GLint(vp.y);
  w.viewport[2] = GLint(vp.width), w.viewport[3] = GLint(vp.height);
  w.depthClamp = key.pretransformed;
  w.depthNear = key.pretransformed ? 0.0f : vp.minZ;
  w.depthFar = key.pretransformed ? 1.0f : vp.maxZ;
  const bool zEnable = depth && rs(GPU_RS_ZENABLE);
  const bool stencil = depth && depth->format == GPU_FMT_D24S8 && rs(GPU_RS_STENCILENABLE);
  // Depth without a test still runs the stencil: the test is on and always passes.
  w.depthTest = depth != nullptr;
  w.depthFunc = zEnable ? GlCompare(rs(GPU_RS_ZFUNC)) : GL_ALWAYS;
  w.depthMask = zEnable && rs(GPU_RS_ZWRITEENABLE);
  w.stencilTest = stencil;
  if (stencil) {
    w.stencilFunc = GlCompare(rs(GPU_RS_STENCILFUNC));
    w.stencilRef = GLint(rs(GPU_RS_STENCILREF) & 0xFF);
    w.stencilMask = rs(GPU_RS_STENCILMASK) & 0xFF;
    w.stencilWriteMask = rs(GPU_RS_STENCILWRITEMASK) & 0xFF;
    w.stencilFail = GlStencilOp(rs(GPU_RS_STENCILFAIL));
    w.stencilZFail = GlStencilOp(rs(GPU_RS_STENCILZFAIL));
    w.stencilPass = GlStencilOp(rs(GPU_RS_STENCILPASS));
  }
  w.blend = rs(GPU_RS_ALPHABLENDENABLE) != 0;
  const bool targetAlpha = target.format == GPU_FMT_A8R8G8B8;
  w.srcBlend = GlBlend(rs(GPU_RS_SRCBLEND), targetAlpha);
  w.dstBlend = GlBlend(rs(GPU_RS_DESTBLEND), targetAlpha);
  const std::uint32_t mask = rs(GPU_RS_COLORWRITEENABLE);
  for (int c = 0; c < 4; ++c)
    w.colorMask[c] = (mask >> c & 1) ? GL_TRUE : GL_FALSE;
  // The picture is flipped into OpenGL's rows, which turns the winding over:
  // a triangle clockwise on the screen is counter-clockwise to OpenGL.
  const bool triangles = type >= GPU_PT_TRIANGLELIST;
  const std::uint32_t cull = rs(GPU_RS_CULLMODE);
  w.cull = triangles && (cull == GPU_CULL_CW || cull == GPU_CULL_CCW);
  w.cullFace = cull == GPU_CULL_CW ? GL_FRONT : GL_BACK;
  w.polygonMode = rs(GPU_RS_FILLMODE) == GPU_FILL_SOLID ? GL_FILL : GL_LINE;
  d.Apply(w);

  glUniform4f(program->viewport, float(vp.x), float(vp.y), float(vp.width), float(vp.height));
  float tfactor[4], fog[4];
  Argb(rs(GPU_RS_TEXTUREFACTOR), tfactor);
  Argb(rs(GPU_RS_FOGCOLOR), fog);
  glUniform4fv(program->tfactor, 1, tfactor);
  glUniform3fv(program->fogColor, 1, fog);
  glUniform1ui(program->alphaRef, rs(GPU_RS_ALPHAREF) & 0xFF);
  glUniform1f(program->depthBias, depthBias);
  for (std::uint32_t s = 0; s < key.stageCount; ++s) {
    if (program->bump[s] >= 0)
      glUniform4f(program->bump[s], FloatBits(device.StageState(s, GPU_TSS_BUMPENVMAT00)),
                  FloatBits(device.StageState(s, GPU_TSS_BUMPENVMAT01)),
                  FloatBits(device.StageState(s, GPU_TSS_BUMPENVMAT10)),
                  FloatBits(device.StageState(s, GPU_TSS_BUMPENVMAT11)));
  }
  if (ps)
    SetPixelProgramUniforms(device, ps->Program(), *program);

  static const GLenum kModes[] = {GL_POINTS,    GL_LINES,          GL_LINE_STRIP,
                                  GL_TRIANGLES, GL_TRIANGLE_STRIP, GL_TRIANGLE_FAN};
  const GLenum mode = kModes[(type - 1) % 6];
  if (call) {
    ++m_gpuVertexDraws;
    d.vertexInput->Draw(device, *call, mode);
  } else {
    d.DrawProcessed(*batch, mode);
  }
  d.MarkDrawn(target);
  if (depth && (w.depthMask || stencil))
    d.MarkDrawn(ds->Image());
  if (m_verify)
    m_mismatches += d.Verify();
  return true;
}
