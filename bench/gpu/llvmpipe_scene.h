// The reference scene (reference_scene.h) drawn through Mesa's llvmpipe, the
// peer our software device is measured against: OpenGL ES 3 in a surfaceless
// EGL context, drawing into a 1024 x 768 RGBA8 framebuffer with a 24-bit
// depth buffer. A shader does what our device does for the scene: the same
// vertex program (transform, one directional light over an ambient term,
// fog by depth), the texture modulated by the diffuse colour, bilinear
// filtering with point or linear mip filtering, vertex fog blended towards
// the fog colour, depth test less-or-equal, no culling, no blending. Each
// frame is read back, as ours is presented into a capture target.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CLlvmpipeScene {
 public:
  CLlvmpipeScene() = default;
  CLlvmpipeScene(const CLlvmpipeScene&) = delete;
  CLlvmpipeScene& operator=(const CLlvmpipeScene&) = delete;
  ~CLlvmpipeScene();

  // Creates the context with `threads` rasteriser threads (1: everything on
  // the calling thread) and uploads the scene. False, with the reason in
  // *error, when there is no llvmpipe context to be had.
  bool Build(std::uint32_t threads, bool linearMips, std::string* error);
  // Draws one frame and reads it back; false on an OpenGL error.
  bool Frame();
  // The last frame as 0xAARRGGBB, top row first.
  std::vector<std::uint32_t> Picture() const;

 private:
  void* m_display = nullptr;  // EGLDisplay
  void* m_context = nullptr;  // EGLContext
  std::uint32_t m_framebuffer = 0, m_colour = 0, m_depth = 0, m_program = 0, m_texture = 0,
                m_indices = 0;
  std::uint32_t m_vertices[5] = {}, m_arrays[5] = {};
  std::uint32_t m_indexCount = 0;
  std::vector<std::uint8_t> m_pixels;  // RGBA, bottom row first
};
