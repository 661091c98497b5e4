// Vertex input of draws whose vertex program runs on the GPU: the device's
// vertex and index buffers kept in OpenGL buffers, the vertex array that
// feeds the translated program's input registers, and the program's
// constant block.
//
// Each device buffer gets one OpenGL buffer, made and filled when a draw
// first reads it. Afterwards only what the buffer's unlocks changed is
// uploaded (CGpuBuffer::TakeChanges), when a draw next reads it: a
// discard orphans the OpenGL storage and writes the locked bytes alone; a
// no-overwrite lock writes its bytes without waiting for earlier draws; a
// plain lock writes its bytes in order with them. Bytes a draw reads that
// the OpenGL copy has not got since an orphan are written from memory then,
// so a draw reads what the device would read. Streams in the application's
// memory (draws from a user pointer) are uploaded per draw.
//
// Constants go to a ring of blocks in one uniform buffer; a draw whose
// block equals the last one uploaded uploads nothing.
//
// Used by the rasteriser on its context's thread, with the context current.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/gpu/gl/gl_api.h"
#include "platform/gpu/gl/gl_context.h"
#include "platform/gpu/gl/gl_vsprogram.h"
#include "platform/gpu/gpu_device.h"

class CGpuGlVertexInput {
 public:
  // Uniform buffer binding of the constant block.
  static constexpr GLuint CONSTANT_BINDING = 0;

  explicit CGpuGlVertexInput(CGpuGlContext* context);
  ~CGpuGlVertexInput();
  CGpuGlVertexInput(const CGpuGlVertexInput&) = delete;
  CGpuGlVertexInput& operator=(const CGpuGlVertexInput&) = delete;

  // Starts again on a new context (current): what the old one held is gone,
  // so every buffer is uploaded again when a draw next reads it.
  void Restart(CGpuGlContext* context);

  // Whether OpenGL fetches the call's vertices as the device's fetch reads
  // them: element types it converts the same way, strides other than 0,
  // no buffer locked.
  static bool CanFetch(const GpuDrawCall& call);

  // Draws the call with `mode` through the program in use (its constant
  // block at CONSTANT_BINDING): buffers brought up to date, the vertex
  // array pointed at them, the constants uploaded when they changed.
  // Leaves its own vertex array bound.
  void Draw(const CGpuDevice& device, const GpuDrawCall& call, GLenum mode);

  // Bytes of vertex and index data written to OpenGL so far.
  std::uint64_t UploadedBytes() const { return m_uploadedBytes; }
  // Constant blocks written to OpenGL so far.
  std::uint64_t ConstantUploads() const { return m_constantUploads; }

  struct IShared;
  struct IBufferMirror;

 private:
  void Create();
  void Destroy();
  // The OpenGL copy of `buffer`, holding at least bytes begin .. end - 1 as memory has them.
  GLuint Sync(CGpuBuffer& buffer, std::uint32_t begin, std::uint32_t end);
  void Write(IBufferMirror& mirror, const CGpuBuffer& buffer, std::uint32_t begin,
             std::uint32_t end, bool unsynchronized);
  void UploadConstants(const CGpuDevice& device, const GpuVsProgram& program);
  void Attribute(GLuint location, GLuint buffer, const GpuVertexElement& element,
                 GLsizei stride, std::uintptr_t offset);
  void Missing(GLuint location);
  void ForgetBindings();

  struct IAttrib {
    bool known = false, enabled = false;
    GLuint buffer = 0;
    GLint size = 0;
    GLenum type = 0;
    GLboolean normalized = GL_FALSE;
    GLsizei stride = 0;
    std::uintptr_t offset = 0;
  };

  std::shared_ptr<IShared> m_shared;
  std::uint64_t m_seenDeletions = 0;
  GLuint m_vertexArray = 0, m_userBuffer = 0, m_constants = 0;
  GLuint m_elementBuffer = 0;
  bool m_elementKnown = false;
  IAttrib m_attribs[GPU_VS_INPUTS];
  std::uint32_t m_blockStride = 0, m_ringNext = 0;
  bool m_haveBlock = false;
  alignas(16) float m_block[GPU_GL_VS_CONST_VEC4S][4] = {};
  alignas(16) float m_lastBlock[GPU_GL_VS_CONST_VEC4S][4] = {};
  std::uint64_t m_uploadedBytes = 0, m_constantUploads = 0;
};
