#include "bench/gpu/llvmpipe_scene.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/gpu/reference_scene.h"

namespace {

// Our device's clip space holds depth from 0 to w, OpenGL's from -w to w:
// z is mapped so that both keep the same depth order and the same planes.
const char* const VERTEX_SHADER = R"(#version 300 es
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
layout(location = 2) in vec2 texCoord;
out vec4 diffuse;
out vec2 uv;
out float fog;
void main() {
  float z = 0.5 * position.z - 0.75;
  gl_Position = vec4(2.0 * position.x, 2.0 * position.y, 2.0 * z - position.z, position.z);
  vec3 n = normalize(vec3(normal.y, normal.x, normal.z));
  float light = max(-n.z, 0.0);
  diffuse = vec4(clamp(vec3(0.25, 0.125, 0.0625) + light * vec3(0.5, 0.25, 0.75), 0.0, 1.0), 1.0);
  uv = texCoord;
  fog = 1.0 - (position.z + 1.0) * 0.0625;
}
)";

const char* const FRAGMENT_SHADER = R"(#version 300 es
precision highp float;
in vec4 diffuse;
in vec2 uv;
in float fog;
uniform sampler2D tex;
out vec4 colour;
void main() {
  vec4 c = texture(tex, uv) * diffuse;
  colour = vec4(mix(vec3(64.0, 96.0, 128.0) / 255.0, c.rgb, clamp(fog, 0.0, 1.0)), c.a);
}
)";

bool Fail(std::string* error, const std::string& why) {
  *error = why;
  return false;
}

std::string Hex(unsigned value) {
  char text[16];
  std::snprintf(text, sizeof(text), "0x%X", value);
  return text;
}

GLuint Compile(GLenum type, const char* source, std::string* error) {
  const GLuint shader = glCreateShader(type);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    glGetShaderInfoLog(shader, sizeof(log), nullptr, log);
    *error = std::string("shader: ") + log;
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

}  // namespace

bool CLlvmpipeScene::Build(std::uint32_t threads, bool linearMips, std::string* error) {
  // Mesa reads these when the display is initialised. LP_NUM_THREADS=0 makes
  // llvmpipe rasterise on the calling thread.
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
  setenv("GALLIUM_DRIVER", "llvmpipe", 1);
  setenv("LP_NUM_THREADS", std::to_string(threads > 1 ? threads : 0).c_str(), 1);
  const auto getDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
      eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (!getDisplay)
    return Fail(error, "EGL has no eglGetPlatformDisplayEXT");
  EGLDisplay display = getDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr))
    return Fail(error, "no surfaceless EGL display (EGL error " + Hex(eglGetError()) + ")");
  m_display = display;
  const EGLint configAttributes[] = {EGL_SURFACE_TYPE, 0, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT,
                                     EGL_NONE};
  EGLConfig config = nullptr;
  EGLint configs = 0;
  if (!eglBindAPI(EGL_OPENGL_ES_API) ||
      !eglChooseConfig(display, configAttributes, &config, 1, &configs) || configs < 1)
    return Fail(error, "no OpenGL ES 3 configuration (EGL error " + Hex(eglGetError()) + ")");
  const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_NONE};
  EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
  if (context == EGL_NO_CONTEXT)
    return Fail(error, "no OpenGL ES 3 context (EGL error " + Hex(eglGetError()) + ")");
  m_context = context;
  if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context))
    return Fail(error, "no surfaceless context (EGL error " + Hex(eglGetError()) + ")");
  const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  if (!renderer || !std::strstr(renderer, "llvmpipe"))
    return Fail(error, std::string("the renderer is ") + (renderer ? renderer : "unknown") +
                           ", not llvmpipe");

  glGenRenderbuffers(1, &m_colour);
  glBindRenderbuffer(GL_RENDERBUFFER, m_colour);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kWidth, kHeight);
  glGenRenderbuffers(1, &m_depth);
  glBindRenderbuffer(GL_RENDERBUFFER, m_depth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, kWidth, kHeight);
  glGenFramebuffers(1, &m_framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_colour);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_depth);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    return Fail(error, "incomplete framebuffer");
  glViewport(0, 0, kWidth, kHeight);

  const GLuint vs = Compile(GL_VERTEX_SHADER, VERTEX_SHADER, error);
  const GLuint fs = vs ? Compile(GL_FRAGMENT_SHADER, FRAGMENT_SHADER, error) : 0;
  if (!fs)
    return false;
  m_program = glCreateProgram();
  glAttachShader(m_program, vs);
  glAttachShader(m_program, fs);
  glLinkProgram(m_program);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint linked = 0;
  glGetProgramiv(m_program, GL_LINK_STATUS, &linked);
  if (!linked)
    return Fail(error, "the shaders do not link");
  glUseProgram(m_program);
  glUniform1i(glGetUniformLocation(m_program, "tex"), 0);

  glGenTextures(1, &m_texture);
  glBindTexture(GL_TEXTURE_2D, m_texture);
  std::vector<std::uint8_t> texels;
  for (std::uint32_t level = 0, side = kTextureSide; side; ++level, side /= 2) {
    texels.clear();
    for (std::uint32_t y = 0; y < side; ++y)
      for (std::uint32_t x = 0; x < side; ++x) {
        const std::uint32_t c = SceneTexel(x, y, level);
        texels.insert(texels.end(), {std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c),
                                     std::uint8_t(c >> 24)});
      }
    glTexImage2D(GL_TEXTURE_2D, GLint(level), GL_RGBA8, GLsizei(side), GLsizei(side), 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, texels.data());
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                  linearMips ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);

  const std::vector<std::uint16_t> indices = SceneIndices();
  m_indexCount = std::uint32_t(indices.size());
  glGenBuffers(1, &m_indices);
  glGenBuffers(kLayers, m_vertices);
  glGenVertexArrays(kLayers, m_arrays);
  for (int layer = 0; layer < kLayers; ++layer) {
    const std::vector<MeshVertex> vertices = SceneLayer(layer);
    glBindVertexArray(m_arrays[layer]);
    glBindBuffer(GL_ARRAY_BUFFER, m_vertices[layer]);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(MeshVertex)), vertices.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_indices);
    if (!layer)
      glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * 2), indices.data(),
                   GL_STATIC_DRAW);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<void*>(offsetof(MeshVertex, p)));
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<void*>(offsetof(MeshVertex, n)));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<void*>(offsetof(MeshVertex, t)));
    for (GLuint a = 0; a < 3; ++a)
      glEnableVertexAttribArray(a);
  }
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  m_pixels.resize(std::size_t(kWidth) * kHeight * 4);
  if (glGetError() != GL_NO_ERROR)
    return Fail(error, "OpenGL error while uploading the scene");
  return true;
}

bool CLlvmpipeScene::Frame() {
  glClearColor(0x10 / 255.0f, 0x20 / 255.0f, 0x30 / 255.0f, 1.0f);
  glClearDepthf(1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  for (int layer = 0; layer < kLayers; ++layer) {
    glBindVertexArray(m_arrays[layer]);
    glDrawElements(GL_TRIANGLES, GLsizei(m_indexCount), GL_UNSIGNED_SHORT, nullptr);
  }
  glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, m_pixels.data());
  return glGetError() == GL_NO_ERROR;
}

std::vector<std::uint32_t> CLlvmpipeScene::Picture() const {
  std::vector<std::uint32_t> picture(std::size_t(kWidth) * kHeight);
  for (std::uint32_t y = 0; y < kHeight; ++y)
    for (std::uint32_t x = 0; x < kWidth; ++x) {
      const std::uint8_t* p = &m_pixels[(std::size_t(kHeight - 1 - y) * kWidth + x) * 4];
      picture[std::size_t(y) * kWidth + x] =
          std::uint32_t(p[3]) << 24 | p[0] << 16 | p[1] << 8 | p[2];
    }
  return picture;
}

CLlvmpipeScene::~CLlvmpipeScene() {
  if (!m_display)
    return;
  if (m_context) {
    if (eglGetCurrentContext() == m_context) {
      glDeleteVertexArrays(kLayers, m_arrays);
      glDeleteBuffers(kLayers, m_vertices);
      glDeleteBuffers(1, &m_indices);
      glDeleteTextures(1, &m_texture);
      glDeleteProgram(m_program);
      glDeleteFramebuffers(1, &m_framebuffer);
      glDeleteRenderbuffers(1, &m_colour);
      glDeleteRenderbuffers(1, &m_depth);
    }
    eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(m_display, m_context);
  }
  // Terminating lets the next scene start llvmpipe with its own thread count.
  eglTerminate(m_display);
}
