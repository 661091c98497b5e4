#include "platform/gpu/gl/gl_vertex.h"

#include <algorithm>
#include <cstring>

#include "platform/gpu/gpu_resource.h"

namespace {

// Constant blocks in the ring before its storage is orphaned and reused.
constexpr std::uint32_t kRingBlocks = 64;

// How OpenGL reads a declaration type so that it gives what the device's
// fetch gives; false for types it converts otherwise (signed normalised
// shorts: OpenGL 3.3 maps -32768..32767 onto -1..1 differently).
bool AttribFormat(std::uint32_t type, GLint* size, GLenum* glType, GLboolean* normalized) {
  *normalized = GL_FALSE;
  switch (type) {
    case GPU_DECLTYPE_FLOAT1:
    case GPU_DECLTYPE_FLOAT2:
    case GPU_DECLTYPE_FLOAT3:
    case GPU_DECLTYPE_FLOAT4:
      *size = GLint(type - GPU_DECLTYPE_FLOAT1 + 1), *glType = GL_FLOAT;
      return true;
    case GPU_DECLTYPE_D3DCOLOR:
      // Bytes B, G, R, A in memory read as (R, G, B, A).
      *size = GL_BGRA, *glType = GL_UNSIGNED_BYTE, *normalized = GL_TRUE;
      return true;
    case GPU_DECLTYPE_UBYTE4:
    case GPU_DECLTYPE_UBYTE4N:
      *size = 4, *glType = GL_UNSIGNED_BYTE, *normalized = type == GPU_DECLTYPE_UBYTE4N;
      return true;
    case GPU_DECLTYPE_SHORT2:
    case GPU_DECLTYPE_SHORT4:
      *size = type == GPU_DECLTYPE_SHORT2 ? 2 : 4, *glType = GL_SHORT;
      return true;
    case GPU_DECLTYPE_USHORT2N:
    case GPU_DECLTYPE_USHORT4N:
      *size = type == GPU_DECLTYPE_USHORT2N ? 2 : 4, *glType = GL_UNSIGNED_SHORT;
      *normalized = GL_TRUE;
      return true;
    case GPU_DECLTYPE_FLOAT16_2:
    case GPU_DECLTYPE_FLOAT16_4:
      *size = type == GPU_DECLTYPE_FLOAT16_2 ? 2 : 4, *glType = GL_HALF_FLOAT;
      return true;
    default:
      return false;
  }
}

}  // namespace

// What buffer copies need of their owner after it is gone or its context
// was replaced: a copy made on an old context holds a name that means
// nothing now. Deletions are counted so that the vertex array's cached
// bindings are not trusted once a name may have been given out again.
struct CGpuGlVertexInput::IShared {
  bool alive = true;
  std::uint32_t epoch = 1;
  CGpuGlContext* context = nullptr;
  std::uint64_t deletions = 0;
};

// The OpenGL copy of a device buffer. Bytes validBegin .. validEnd - 1
// hold what memory held when they were last written; the rest is
// undefined since the storage was last orphaned.
struct CGpuGlVertexInput::IBufferMirror : GpuImageMirror {
  std::shared_ptr<IShared> shared;
  std::uint32_t epoch = 0;
  GLuint buffer = 0;
  std::uint32_t validBegin = 0, validEnd = 0;

  ~IBufferMirror() override {
    if (!buffer || !shared->alive || epoch != shared->epoch)
      return;
    shared->context->MakeCurrent();
    glDeleteBuffers(1, &buffer);
    ++shared->deletions;
  }
};

CGpuGlVertexInput::CGpuGlVertexInput(CGpuGlContext* context)
    : m_shared(std::make_shared<IShared>()) {
  m_shared->context = context;
  Create();
}

CGpuGlVertexInput::~CGpuGlVertexInput() {
  Destroy();
  // Copies that outlive this (buffers the caller still holds) leave their
  // names to the context, which goes with the rasteriser.
  m_shared->alive = false;
}

void CGpuGlVertexInput::Restart(CGpuGlContext* context) {
  m_shared->alive = false;
  auto shared = std::make_shared<IShared>();
  shared->context = context;
  shared->epoch = m_shared->epoch + 1;
  m_shared = shared;
  Create();
}

void CGpuGlVertexInput::Create() {
  glGenVertexArrays(1, &m_vertexArray);
  glGenBuffers(1, &m_userBuffer);
  glGenBuffers(1, &m_constants);
  GLint align = 256;
  glGetIntegerv(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT, &align);
  align = std::max(align, 16);
  m_blockStride = std::uint32_t((sizeof(m_block) + std::size_t(align) - 1) / std::size_t(align) *
                                std::size_t(align));
  m_ringNext = kRingBlocks;  // the first block orphans (allocates) the storage
  m_haveBlock = false;
  m_seenDeletions = m_shared->deletions;
  ForgetBindings();
}

void CGpuGlVertexInput::Destroy() {
  glDeleteVertexArrays(1, &m_vertexArray);
  glDeleteBuffers(1, &m_userBuffer);
  glDeleteBuffers(1, &m_constants);
  m_vertexArray = m_userBuffer = m_constants = 0;
}

void CGpuGlVertexInput::ForgetBindings() {
  for (IAttrib& a : m_attribs)
    a = IAttrib();
  m_elementKnown = false;
}

bool CGpuGlVertexInput::CanFetch(const GpuDrawCall& call) {
  const GpuVertexInput& input = *call.input;
  GLint size;
  GLenum type;
  GLboolean normalized;
  for (const GpuVsInputDecl& d : input.program->inputs) {
    const GpuVertexElement* e = GpuDeclFindElement(*input.elements, d.usage, d.usageIndex);
    if (!e)
      continue;
    if (!AttribFormat(e->type, &size, &type, &normalized) || !input.streams[e->stream].stride)
      return false;
    const CGpuVertexBuffer* buffer = call.buffers[e->stream];
    if (buffer && buffer->IsLocked())
      return false;
  }
  return !call.indexBuffer || !call.indexBuffer->IsLocked();
}

void CGpuGlVertexInput::Write(IBufferMirror& m, const CGpuBuffer& buffer, std::uint32_t begin,
                              std::uint32_t end, bool unsynchronized) {
  // The valid bytes stay one run: a gap between them and the new ones is
  // written from memory too (nothing read it since the orphan).
  if (m.validBegin < m.validEnd) {
    if (end < m.validBegin)
      end = m.validBegin;
    if (begin > m.validEnd)
      begin = m.validEnd;
  }
  if (begin >= end)
    return;
  glBindBuffer(GL_COPY_WRITE_BUFFER, m.buffer);
  if (unsynchronized) {
    void* p = glMapBufferRange(GL_COPY_WRITE_BUFFER, GLintptr(begin), GLsizeiptr(end - begin),
                               GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT |
                                   GL_MAP_INVALIDATE_RANGE_BIT);
    if (p) {
      std::memcpy(p, buffer.Data() + begin, end - begin);
      glUnmapBuffer(GL_COPY_WRITE_BUFFER);
    } else {
      unsynchronized = false;
    }
  }
  if (!unsynchronized)
    glBufferSubData(GL_COPY_WRITE_BUFFER, GLintptr(begin), GLsizeiptr(end - begin),
                    buffer.Data() + begin);
  m_uploadedBytes += end - begin;
  if (m.validBegin < m.validEnd) {
    m.validBegin = std::min(m.validBegin, begin);
    m.validEnd = std::max(m.validEnd, end);
  } else {
    m.validBegin = begin, m.validEnd = end;
  }
}

GLuint CGpuGlVertexInput::Sync(CGpuBuffer& buffer, std::uint32_t begin, std::uint32_t end) {
  auto* m = dynamic_cast<IBufferMirror*>(buffer.mirror.get());
  const GLsizeiptr size = GLsizeiptr(buffer.Size());
  if (!m || m->shared != m_shared || m->epoch != m_shared->epoch) {
    // First use on this context: the whole buffer as memory has it.
    auto made = std::make_shared<IBufferMirror>();
    made->shared = m_shared;
    made->epoch = m_shared->epoch;
    glGenBuffers(1, &made->buffer);
    glBindBuffer(GL_COPY_WRITE_BUFFER, made->buffer);
    const bool dynamic = buffer.GetUsage() & GPU_USAGE_DYNAMIC;
    glBufferData(GL_COPY_WRITE_BUFFER, size, buffer.Data(),
                 dynamic ? GL_STREAM_DRAW : GL_STATIC_DRAW);
    made->validBegin = 0;
    made->validEnd = std::uint32_t(size);
    m_uploadedBytes += std::uint64_t(size);
    buffer.TakeChanges();
    buffer.mirror = made;
    return made->buffer;
  }
  const GpuBufferChanges changes = buffer.TakeChanges();
  if (!changes.Empty()) {
    if (changes.discarded) {
      // Fresh storage: draws still reading the old contents keep theirs.
      glBindBuffer(GL_COPY_WRITE_BUFFER, m->buffer);
      glBufferData(GL_COPY_WRITE_BUFFER, size, nullptr, GL_STREAM_DRAW);
      m->validBegin = m->validEnd = 0;
    }
    Write(*m, buffer, changes.begin, changes.end, changes.discarded || changes.noOverwrite);
  }
  if (begin < m->validBegin || end > m->validEnd)
    Write(*m, buffer, begin, end, true);
  return m->buffer;
}

void CGpuGlVertexInput::UploadConstants(const CGpuDevice& device, const GpuVsProgram& program) {
  GpuGlVsFillConstants(program, device.VertexShaderConstants(), device.VertexShaderConstantCount(),
                       m_block);
  if (m_haveBlock && std::memcmp(m_block, m_lastBlock, sizeof(m_block)) == 0)
    return;
  std::memcpy(m_lastBlock, m_block, sizeof(m_block));
  m_haveBlock = true;
  glBindBuffer(GL_COPY_WRITE_BUFFER, m_constants);
  if (m_ringNext == kRingBlocks) {
    glBufferData(GL_COPY_WRITE_BUFFER, GLsizeiptr(m_blockStride) * kRingBlocks, nullptr,
                 GL_STREAM_DRAW);
    m_ringNext = 0;
  }
  const GLintptr offset = GLintptr(m_ringNext) * m_blockStride;
  // Blocks of the ring are written once per storage, so nothing waits.
  void* p = glMapBufferRange(GL_COPY_WRITE_BUFFER, offset, sizeof(m_block),
                             GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT |
                                 GL_MAP_INVALIDATE_RANGE_BIT);
  if (p) {
    std::memcpy(p, m_block, sizeof(m_block));
    glUnmapBuffer(GL_COPY_WRITE_BUFFER);
  } else {
    glBufferSubData(GL_COPY_WRITE_BUFFER, offset, sizeof(m_block), m_block);
  }
  glBindBufferRange(GL_UNIFORM_BUFFER, CONSTANT_BINDING, m_constants, offset, sizeof(m_block));
  ++m_ringNext;
  ++m_constantUploads;
}

void CGpuGlVertexInput::Attribute(GLuint location, GLuint buffer, const GpuVertexElement& element,
                                  GLsizei stride, std::uintptr_t offset) {
  IAttrib w;
  w.known = w.enabled = true;
  w.buffer = buffer, w.stride = stride, w.offset = offset;
  AttribFormat(element.type, &w.size, &w.type, &w.normalized);
  IAttrib& c = m_attribs[location];
  if (!c.known || !c.enabled)
    glEnableVertexAttribArray(location);
  if (!c.known || !c.enabled || c.buffer != w.buffer || c.size != w.size || c.type != w.type ||
      c.normalized != w.normalized || c.stride != w.stride || c.offset != w.offset) {
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glVertexAttribPointer(location, w.size, w.type, w.normalized, stride,
                          reinterpret_cast<const void*>(offset));
  }
  c = w;
}

void CGpuGlVertexInput::Missing(GLuint location) {
  // Inputs without an element read (0, 0, 0, 1).
  IAttrib& c = m_attribs[location];
  if (c.known && !c.enabled)
    return;
  glDisableVertexAttribArray(location);
  glVertexAttrib4f(location, 0.0f, 0.0f, 0.0f, 1.0f);
  c = IAttrib();
  c.known = true;
}

void CGpuGlVertexInput::Draw(const CGpuDevice& device, const GpuDrawCall& call, GLenum mode) {
  const GpuVertexInput& input = *call.input;
  const GpuVsProgram& program = *input.program;
  glBindVertexArray(m_vertexArray);

  // The OpenGL buffer and the offset of the first byte of each stream the program reads.
  GLuint names[GPU_MAX_STREAMS] = {};
  std::uintptr_t bases[GPU_MAX_STREAMS] = {};
  std::uint32_t seen = 0, user = 0;  // streams, one bit each
  std::uint32_t userBytes = 0;
  const std::uint64_t lastVertex = std::uint64_t(call.firstVertex) + call.vertexCount - 1;
  auto streamEnd = [&](std::uint32_t s) {  // the end of the last vertex's bytes in the stream
    return lastVertex * input.streams[s].stride + GpuDeclStreamSize(*input.elements, s);
  };
  for (const GpuVsInputDecl& d : program.inputs) {
    const GpuVertexElement* e = GpuDeclFindElement(*input.elements, d.usage, d.usageIndex);
    if (!e || (seen >> e->stream & 1))
      continue;
    const std::uint32_t s = e->stream;
    seen |= 1u << s;
    if (CGpuVertexBuffer* buffer = call.buffers[s]) {
      const std::uint64_t first =
          call.offsets[s] + std::uint64_t(call.firstVertex) * input.streams[s].stride;
      names[s] = Sync(*buffer, std::uint32_t(first), std::uint32_t(call.offsets[s] + streamEnd(s)));
      bases[s] = call.offsets[s];
    } else {
      // The application's memory: everything up to the last vertex, per draw.
      user |= 1u << s;
      bases[s] = userBytes;
      userBytes += std::uint32_t((streamEnd(s) + 15) / 16 * 16);
    }
  }
  if (user) {
    glBindBuffer(GL_COPY_WRITE_BUFFER, m_userBuffer);
    glBufferData(GL_COPY_WRITE_BUFFER, GLsizeiptr(userBytes), nullptr, GL_STREAM_DRAW);
    for (std::uint32_t s = 0; s < GPU_MAX_STREAMS; ++s) {
      if (!(user >> s & 1))
        continue;
      const std::uint64_t bytes = streamEnd(s);
      glBufferSubData(GL_COPY_WRITE_BUFFER, GLintptr(bases[s]), GLsizeiptr(bytes),
                      input.streams[s].data);
      names[s] = m_userBuffer;
      m_uploadedBytes += bytes;
    }
  }

  if (m_seenDeletions != m_shared->deletions) {
    // A buffer went: its name may be another's now.
    m_seenDeletions = m_shared->deletions;
    ForgetBindings();
  }
  std::uint32_t fed = 0;
  for (const GpuVsInputDecl& d : program.inputs) {
    const GpuVertexElement* e = GpuDeclFindElement(*input.elements, d.usage, d.usageIndex);
    fed |= 1u << d.reg;
    if (e)
      Attribute(d.reg, names[e->stream], *e, GLsizei(input.streams[e->stream].stride),
                bases[e->stream] + e->offset);
    else
      Missing(d.reg);
  }
  for (GLuint r = 0; r < GPU_VS_INPUTS; ++r) {
    if (!(fed >> r & 1) && (!m_attribs[r].known || m_attribs[r].enabled)) {
      glDisableVertexAttribArray(r);
      m_attribs[r] = IAttrib();
      m_attribs[r].known = true;
    }
  }
  UploadConstants(device, program);

  const std::uint32_t count = GpuPrimitiveVertexCount(call.type, call.primitiveCount);
  if (!call.indexBuffer) {
    glDrawArrays(mode, GLint(call.firstVertex), GLsizei(count));
    return;
  }
  CGpuIndexBuffer* indices = call.indexBuffer;
  const std::uint32_t size = indices->IndexSize();
  const GLuint name = Sync(*indices, call.startIndex * size, (call.startIndex + count) * size);
  if (!m_elementKnown || m_elementBuffer != name) {
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, name);
    m_elementBuffer = name;
    m_elementKnown = true;
  }
  glDrawElementsBaseVertex(mode, GLsizei(count), size == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT,
                           reinterpret_cast<const void*>(std::uintptr_t(call.startIndex) * size),
                           GLint(call.baseVertex));
}
