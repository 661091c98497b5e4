#include "platform/gpu/gl/gl_context.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/gpu/gl/gl_api.h"

namespace {

std::string Hex(unsigned value) {
  char text[16];
  std::snprintf(text, sizeof(text), "0x%X", value);
  return text;
}

bool Fail(std::string* why, const std::string& text) {
  if (why)
    *why = text;
  return false;
}

std::string GlText(GLenum name) {
  const char* text = reinterpret_cast<const char*>(glGetString(name));
  return text ? text : "";
}

bool HasExtension(const char* name) {
  GLint count = 0;
  glGetIntegerv(GL_NUM_EXTENSIONS, &count);
  for (GLint i = 0; i < count; ++i) {
    const char* e = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, GLuint(i)));
    if (e && std::strcmp(e, name) == 0)
      return true;
  }
  return false;
}

using ResetStatusFn = GLenum (*)();

}  // namespace

std::uint32_t GpuGlVendorId(const std::string& vendor) {
  std::string v;
  for (char c : vendor)
    v += char(std::tolower(static_cast<unsigned char>(c)));
  if (v.find("nvidia") != std::string::npos)
    return 0x10DE;
  if (v.find("intel") != std::string::npos)
    return 0x8086;
  if (v.find("amd") != std::string::npos || v.find("ati ") == 0 ||
      v.find("advanced micro devices") != std::string::npos)
    return 0x1002;
  return 0xFFFF;
}

std::uint64_t GpuGlDriverVersion(const std::string& version) {
  // The driver's numbers follow the GL version and the profile text.
  std::size_t at = version.find(' ');
  if (at == std::string::npos)
    return 0;
  while (at < version.size() && !std::isdigit(static_cast<unsigned char>(version[at])))
    ++at;
  std::uint64_t packed = 0;
  int parts = 0;
  while (parts < 4 && at < version.size() &&
         std::isdigit(static_cast<unsigned char>(version[at]))) {
    std::uint64_t n = 0;
    // Parts too large for 16 bits are kept at the largest value.
    for (; at < version.size() && std::isdigit(static_cast<unsigned char>(version[at])); ++at)
      n = std::min<std::uint64_t>(n * 10 + std::uint64_t(version[at] - '0'), 0x10000);
    packed |= std::min<std::uint64_t>(n, 0xFFFF) << (48 - 16 * parts);
    ++parts;
    if (at < version.size() && version[at] == '.')
      ++at;
    else
      break;
  }
  return packed;
}

std::unique_ptr<CGpuGlContext> CGpuGlContext::OpenHeadless(std::string* why) {
  std::unique_ptr<CGpuGlContext> context(new CGpuGlContext());
  const auto getDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
      eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (!getDisplay)
    return Fail(why, "EGL has no eglGetPlatformDisplayEXT"), nullptr;
  EGLDisplay display = getDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr))
    return Fail(why, "no surfaceless EGL display (EGL error " + Hex(eglGetError()) + ")"), nullptr;
  context->m_display = display;
  const EGLint configAttributes[] = {EGL_SURFACE_TYPE, 0, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                     EGL_NONE};
  EGLConfig config = nullptr;
  EGLint configs = 0;
  if (!eglBindAPI(EGL_OPENGL_API) ||
      !eglChooseConfig(display, configAttributes, &config, 1, &configs) || configs < 1)
    return Fail(why, "no desktop OpenGL configuration (EGL error " + Hex(eglGetError()) + ")"),
           nullptr;
  // A robust context first, so that a driver reset can be told apart.
  const EGLint robustAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3,
                                     EGL_CONTEXT_MINOR_VERSION, 3,
                                     EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                     EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                     EGL_CONTEXT_OPENGL_RESET_NOTIFICATION_STRATEGY,
                                     EGL_LOSE_CONTEXT_ON_RESET,
                                     EGL_NONE};
  const EGLint plainAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3,
                                    EGL_CONTEXT_MINOR_VERSION, 3,
                                    EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                    EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                    EGL_NONE};
  EGLContext egl = eglCreateContext(display, config, EGL_NO_CONTEXT, robustAttributes);
  context->m_robust = egl != EGL_NO_CONTEXT;
  if (egl == EGL_NO_CONTEXT)
    egl = eglCreateContext(display, config, EGL_NO_CONTEXT, plainAttributes);
  if (egl == EGL_NO_CONTEXT)
    return Fail(why, "no OpenGL 3.3 core context (EGL error " + Hex(eglGetError()) + ")"), nullptr;
  context->m_context = egl;
  if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, egl))
    return Fail(why, "no surfaceless context (EGL error " + Hex(eglGetError()) + ")"), nullptr;
  if (!context->Check(why))
    return nullptr;
  return context;
}

std::unique_ptr<CGpuGlContext> CGpuGlContext::Adopt(std::string* why, GpuGlSurface surface) {
  std::unique_ptr<CGpuGlContext> context(new CGpuGlContext());
  context->m_surface = std::move(surface);
  if (!context->MakeCurrent() || !glGetString(GL_VERSION))
    return Fail(why, "no current OpenGL context"), nullptr;
  if (!context->Check(why))
    return nullptr;
  return context;
}

bool CGpuGlContext::Check(std::string* why) {
  m_identity.vendor = GlText(GL_VENDOR);
  m_identity.renderer = GlText(GL_RENDERER);
  m_identity.version = GlText(GL_VERSION);
  GLint major = 0, minor = 0, profile = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  glGetIntegerv(GL_MINOR_VERSION, &minor);
  glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
  if (major * 10 + minor < 33 || !(profile & GL_CONTEXT_CORE_PROFILE_BIT))
    return Fail(why, "the context is OpenGL " + m_identity.version + ", not 3.3 core");
  if (!HasExtension("GL_EXT_texture_compression_s3tc"))
    return Fail(why, m_identity.renderer + " has no S3TC compressed textures");
  m_robust = m_robust && (HasExtension("GL_KHR_robustness") || HasExtension("GL_ARB_robustness"));
  m_identity.vendorId = GpuGlVendorId(m_identity.vendor);
  m_identity.driverVersion = GpuGlDriverVersion(m_identity.version);
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &m_identity.maxTextureSize);
  glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &m_identity.maxTextureUnits);
  if (m_identity.maxTextureUnits < 8)
    return Fail(why, m_identity.renderer + " samples fewer than 8 textures at once");
  return true;
}

void CGpuGlContext::SurfaceSize(std::uint32_t* width, std::uint32_t* height) const {
  *width = *height = 0;
  if (m_surface.size)
    m_surface.size(width, height);
}

bool CGpuGlContext::MakeCurrent() {
  if (!m_display) {
    if (m_surface.makeCurrent && !m_surface.makeCurrent())
      return false;
    return glGetString(GL_VERSION) != nullptr;
  }
  if (eglGetCurrentContext() == m_context)
    return true;
  return eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_context);
}

bool CGpuGlContext::Lost() {
  if (m_simulatedLoss)
    return true;
  if (!m_robust)
    return false;
  static const auto status =
      reinterpret_cast<ResetStatusFn>(eglGetProcAddress("glGetGraphicsResetStatusKHR"));
  return status && status() != GL_NO_ERROR;
}

CGpuGlContext::~CGpuGlContext() {
  if (m_surface.release)
    m_surface.release();
  if (!m_display)
    return;
  if (m_context) {
    eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(m_display, m_context);
  }
  // The display is shared by every context of the process; eglTerminate
  // would take the others' with it.
}

std::uint32_t GpuGlCompileShader(std::uint32_t type, const char* source, std::string* log) {
  const GLuint shader = glCreateShader(type);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok)
    return shader;
  char text[4096] = {};
  glGetShaderInfoLog(shader, sizeof(text), nullptr, text);
  *log += text;
  glDeleteShader(shader);
  return 0;
}

std::uint32_t GpuGlLinkProgram(const char* vertex, const char* fragment, std::string* log,
                               const char* vertexPart) {
  const GLuint v = GpuGlCompileShader(GL_VERTEX_SHADER, vertex, log);
  const GLuint part = v && vertexPart ? GpuGlCompileShader(GL_VERTEX_SHADER, vertexPart, log) : 0;
  const GLuint f =
      v && (part || !vertexPart) ? GpuGlCompileShader(GL_FRAGMENT_SHADER, fragment, log) : 0;
  if (!f) {
    for (GLuint shader : {v, part})
      if (shader)
        glDeleteShader(shader);
    return 0;
  }
  GLuint program = glCreateProgram();
  for (GLuint shader : {v, part, f})
    if (shader)
      glAttachShader(program, shader);
  glLinkProgram(program);
  for (GLuint shader : {v, part, f})
    if (shader)
      glDeleteShader(shader);
  GLint linked = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  if (!linked) {
    char text[4096] = {};
    glGetProgramInfoLog(program, sizeof(text), nullptr, text);
    *log += text[0] ? text : "the shaders do not link";
    glDeleteProgram(program);
    program = 0;
  }
  return program;
}
