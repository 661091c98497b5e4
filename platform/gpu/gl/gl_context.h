// An OpenGL 3.3 core context for the graphics device's GPU back end.
//
// Headless programs and tests get a surfaceless EGL context (Mesa's llvmpipe
// provides one on any machine); a desktop program hands over a context it
// made itself (SDL2's) with CGpuGlContext::Adopt. Open checks what the back
// end needs (3.3 core, S3TC compressed textures) and says why when something
// is missing. The context is current on the thread that made it; the device
// that draws through it is used from that thread only.
//
// Context loss is read through the robustness extension where the driver
// has it (a reset reported by glGetGraphicsResetStatus), and can be
// simulated by tests; the device maps it to a lost device.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// What shows an adopted context's default framebuffer (a desktop window):
// every part is optional.
struct GpuGlSurface {
  std::function<bool()> makeCurrent;  // makes the context current on this thread
  std::function<void(std::uint32_t* width, std::uint32_t* height)> size;  // in pixels
  // Shows the default framebuffer, paced by a GPU_PRESENT_INTERVAL_* value.
  std::function<bool(std::uint32_t interval)> swap;
  std::function<void()> release;  // the owner's context goes (when this object does)
};

struct GpuGlIdentity {
  std::string vendor;    // GL_VENDOR
  std::string renderer;  // GL_RENDERER
  std::string version;   // GL_VERSION
  std::uint32_t vendorId = 0xFFFF;  // PCI vendor id, 0xFFFF when the vendor is not known
  std::uint32_t deviceId = 0xFFFF;
  std::uint64_t driverVersion = 0;  // four 16-bit parts of the driver's version
  std::int32_t maxTextureSize = 0;
  std::int32_t maxTextureUnits = 0;
};

class CGpuGlContext {
 public:
  ~CGpuGlContext();
  CGpuGlContext(const CGpuGlContext&) = delete;
  CGpuGlContext& operator=(const CGpuGlContext&) = delete;

  // A surfaceless EGL context; null, with the reason in *why, when none
  // with what the device needs can be made.
  static std::unique_ptr<CGpuGlContext> OpenHeadless(std::string* why);
  // A context the caller made and made current (a desktop window's); it is
  // checked the same way and left to its owner (`surface.release`) when
  // this object goes. Null, with the reason, when it lacks what the device
  // needs (the surface is released then too).
  static std::unique_ptr<CGpuGlContext> Adopt(std::string* why, GpuGlSurface surface = {});

  const GpuGlIdentity& Identity() const { return m_identity; }
  // Whether the context shows frames itself (an adopted window's), its
  // drawable size and the swap.
  bool HasSurface() const { return bool(m_surface.swap); }
  void SurfaceSize(std::uint32_t* width, std::uint32_t* height) const;
  bool Swap(std::uint32_t interval) { return m_surface.swap && m_surface.swap(interval); }
  bool MakeCurrent();
  // Whether the context was lost (a driver reset or a simulated loss).
  bool Lost();
  // Test access: the next Lost() reports a loss until Restore().
  void SimulateLoss() { m_simulatedLoss = true; }
  void Restore() { m_simulatedLoss = false; }

 private:
  CGpuGlContext() = default;
  // Reads the identity and checks version and extensions.
  bool Check(std::string* why);

  void* m_display = nullptr;  // EGLDisplay; null for an adopted context
  void* m_context = nullptr;  // EGLContext
  bool m_robust = false;
  bool m_simulatedLoss = false;
  GpuGlIdentity m_identity;
  GpuGlSurface m_surface;
};

// The PCI vendor id of a GL_VENDOR text (0xFFFF when not known) and the
// driver version packed from the numbers after the profile in GL_VERSION
// ("4.5 (Core Profile) Mesa 22.3.6" gives 22.3.6.0).
std::uint32_t GpuGlVendorId(const std::string& vendor);
std::uint64_t GpuGlDriverVersion(const std::string& version);

// Compiles one shader of the current context: its name, or 0 after adding
// the compiler's message to `log` (the shader is deleted then).
std::uint32_t GpuGlCompileShader(std::uint32_t type, const char* source, std::string* log);
// Compiles and links a program of a vertex and a fragment shader in the
// current context: its name, or 0 after adding why to `log`. `vertexPart`,
// when given, is a second vertex shader linked beside the first (one that
// defines functions the first calls).
std::uint32_t GpuGlLinkProgram(const char* vertex, const char* fragment, std::string* log,
                               const char* vertexPart = nullptr);
