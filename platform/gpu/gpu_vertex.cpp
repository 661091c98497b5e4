#include "platform/gpu/gpu_vertex.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

float LoadFloat(const std::uint8_t* p) {
  float v;
  std::memcpy(&v, p, 4);
  return v;
}

std::int16_t LoadS16(const std::uint8_t* p) {
  std::int16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

std::uint16_t LoadU16(const std::uint8_t* p) {
  std::uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

float HalfToFloat(std::uint16_t h) {
  const std::uint32_t sign = std::uint32_t(h & 0x8000) << 16;
  const std::uint32_t exponent = (h >> 10) & 0x1F, mantissa = h & 0x3FF;
  float magnitude;
  if (exponent == 0) {
    magnitude = std::ldexp(float(mantissa), -24);
  } else if (exponent == 31) {
    std::uint32_t bits = 0x7F800000u | mantissa << 13;
    std::memcpy(&magnitude, &bits, 4);
  } else {
    std::uint32_t bits = (exponent + 112) << 23 | mantissa << 13;
    std::memcpy(&magnitude, &bits, 4);
  }
  std::uint32_t bits;
  std::memcpy(&bits, &magnitude, 4);
  bits |= sign;
  std::memcpy(&magnitude, &bits, 4);
  return magnitude;
}

void AddElement(std::vector<GpuVertexElement>* out, std::uint16_t* offset, std::uint8_t type,
                std::uint8_t usage, std::uint8_t index) {
  out->push_back({0, *offset, type, GPU_DECLMETHOD_DEFAULT, usage, index});
  *offset = std::uint16_t(*offset + GpuDeclTypeSize(type));
}

}  // namespace

const GpuVertexElement* GpuDeclFindElement(const std::vector<GpuVertexElement>& elements,
                                           std::uint32_t usage, std::uint32_t index) {
  for (const GpuVertexElement& e : elements) {
    if (e.usage == usage && e.usageIndex == index)
      return &e;
  }
  return nullptr;
}

std::uint32_t GpuDeclTypeSize(std::uint32_t type) {
  switch (type) {
    case GPU_DECLTYPE_FLOAT1:
      return 4;
    case GPU_DECLTYPE_FLOAT2:
      return 8;
    case GPU_DECLTYPE_FLOAT3:
      return 12;
    case GPU_DECLTYPE_FLOAT4:
      return 16;
    case GPU_DECLTYPE_D3DCOLOR:
    case GPU_DECLTYPE_UBYTE4:
    case GPU_DECLTYPE_SHORT2:
    case GPU_DECLTYPE_UBYTE4N:
    case GPU_DECLTYPE_SHORT2N:
    case GPU_DECLTYPE_USHORT2N:
    case GPU_DECLTYPE_FLOAT16_2:
      return 4;
    case GPU_DECLTYPE_SHORT4:
    case GPU_DECLTYPE_SHORT4N:
    case GPU_DECLTYPE_USHORT4N:
    case GPU_DECLTYPE_FLOAT16_4:
      return 8;
    default:
      return 0;
  }
}

bool GpuDeclParse(const GpuVertexElement* elements, std::size_t maxElements,
                  std::vector<GpuVertexElement>* out) {
  out->clear();
  if (!elements)
    return false;
  for (std::size_t i = 0; i < maxElements; ++i) {
    const GpuVertexElement& e = elements[i];
    if (e.stream == 0xFF && e.type == GPU_DECLTYPE_UNUSED)
      return true;
    if (e.stream >= GPU_MAX_STREAMS || !GpuDeclTypeSize(e.type) ||
        e.method != GPU_DECLMETHOD_DEFAULT || e.usage > GPU_DECLUSAGE_SAMPLE ||
        e.usageIndex >= 16 || GpuDeclFindElement(*out, e.usage, e.usageIndex))
      return false;
    out->push_back(e);
  }
  return false;  // no end marker
}

bool GpuDeclFromFvf(std::uint32_t fvf, std::vector<GpuVertexElement>* out) {
  out->clear();
  std::uint16_t offset = 0;
  const std::uint32_t position = fvf & GPU_FVF_POSITION_MASK;
  const std::uint32_t lastBeta = fvf & (GPU_FVF_LASTBETA_UBYTE4 | GPU_FVF_LASTBETA_D3DCOLOR);
  if (lastBeta == (GPU_FVF_LASTBETA_UBYTE4 | GPU_FVF_LASTBETA_D3DCOLOR))
    return false;
  switch (position) {
    case GPU_FVF_XYZ:
      AddElement(out, &offset, GPU_DECLTYPE_FLOAT3, GPU_DECLUSAGE_POSITION, 0);
      break;
    case GPU_FVF_XYZW:
      AddElement(out, &offset, GPU_DECLTYPE_FLOAT4, GPU_DECLUSAGE_POSITION, 0);
      break;
    case GPU_FVF_XYZRHW:
      AddElement(out, &offset, GPU_DECLTYPE_FLOAT4, GPU_DECLUSAGE_POSITIONT, 0);
      break;
    case GPU_FVF_XYZB1:
    case GPU_FVF_XYZB2:
    case GPU_FVF_XYZB3:
    case GPU_FVF_XYZB4:
    case GPU_FVF_XYZB5: {
      AddElement(out, &offset, GPU_DECLTYPE_FLOAT3, GPU_DECLUSAGE_POSITION, 0);
      std::uint32_t betas = (position - GPU_FVF_XYZB1) / 2 + 1;
      std::uint32_t weights = lastBeta ? betas - 1 : betas;
      if (weights > 4)
        return false;
      if (weights)
        AddElement(out, &offset, std::uint8_t(GPU_DECLTYPE_FLOAT1 + weights - 1),
                   GPU_DECLUSAGE_BLENDWEIGHT, 0);
      if (lastBeta)
        AddElement(
            out, &offset,
            lastBeta == GPU_FVF_LASTBETA_UBYTE4 ? GPU_DECLTYPE_UBYTE4 : GPU_DECLTYPE_D3DCOLOR,
            GPU_DECLUSAGE_BLENDINDICES, 0);
      break;
    }
    default:
      return false;
  }
  if (lastBeta && (position < GPU_FVF_XYZB1 || position > GPU_FVF_XYZB5))
    return false;
  if (fvf & GPU_FVF_NORMAL)
    AddElement(out, &offset, GPU_DECLTYPE_FLOAT3, GPU_DECLUSAGE_NORMAL, 0);
  if (fvf & GPU_FVF_PSIZE)
    AddElement(out, &offset, GPU_DECLTYPE_FLOAT1, GPU_DECLUSAGE_PSIZE, 0);
  if (fvf & GPU_FVF_DIFFUSE)
    AddElement(out, &offset, GPU_DECLTYPE_D3DCOLOR, GPU_DECLUSAGE_COLOR, 0);
  if (fvf & GPU_FVF_SPECULAR)
    AddElement(out, &offset, GPU_DECLTYPE_D3DCOLOR, GPU_DECLUSAGE_COLOR, 1);
  const std::uint32_t sets = (fvf & GPU_FVF_TEXCOUNT_MASK) >> GPU_FVF_TEXCOUNT_SHIFT;
  if (sets > GPU_VS_TEXCOORDS)
    return false;
  static const std::uint8_t kSetTypes[4] = {GPU_DECLTYPE_FLOAT2, GPU_DECLTYPE_FLOAT3,
                                            GPU_DECLTYPE_FLOAT4, GPU_DECLTYPE_FLOAT1};
  for (std::uint32_t i = 0; i < sets; ++i) {
    AddElement(out, &offset, kSetTypes[(fvf >> (16 + 2 * i)) & 3], GPU_DECLUSAGE_TEXCOORD,
               std::uint8_t(i));
  }
  // Size bits of sets beyond the count, and the bits in between, are not a format.
  const std::uint32_t known = GPU_FVF_POSITION_MASK | GPU_FVF_NORMAL | GPU_FVF_PSIZE |
                              GPU_FVF_DIFFUSE | GPU_FVF_SPECULAR | GPU_FVF_TEXCOUNT_MASK |
                              GPU_FVF_LASTBETA_UBYTE4 | GPU_FVF_LASTBETA_D3DCOLOR |
                              (sets ? (0xFFFFu >> (16 - 2 * sets)) << 16 : 0);
  return !(fvf & ~known);
}

std::uint32_t GpuDeclStreamSize(const std::vector<GpuVertexElement>& elements,
                                std::uint32_t stream) {
  std::uint32_t size = 0;
  for (const GpuVertexElement& e : elements) {
    if (e.stream == stream && e.offset + GpuDeclTypeSize(e.type) > size)
      size = e.offset + GpuDeclTypeSize(e.type);
  }
  return size;
}

void GpuFetchElement(std::uint32_t type, const std::uint8_t* p, float out[4]) {
  out[0] = out[1] = out[2] = 0.0f;
  out[3] = 1.0f;
  switch (type) {
    case GPU_DECLTYPE_FLOAT4:
      out[3] = LoadFloat(p + 12);
      [[fallthrough]];
    case GPU_DECLTYPE_FLOAT3:
      out[2] = LoadFloat(p + 8);
      [[fallthrough]];
    case GPU_DECLTYPE_FLOAT2:
      out[1] = LoadFloat(p + 4);
      [[fallthrough]];
    case GPU_DECLTYPE_FLOAT1:
      out[0] = LoadFloat(p);
      break;
    case GPU_DECLTYPE_D3DCOLOR:
      out[0] = float(p[2]) / 255.0f;
      out[1] = float(p[1]) / 255.0f;
      out[2] = float(p[0]) / 255.0f;
      out[3] = float(p[3]) / 255.0f;
      break;
    case GPU_DECLTYPE_UBYTE4:
      for (int i = 0; i < 4; ++i)
        out[i] = float(p[i]);
      break;
    case GPU_DECLTYPE_UBYTE4N:
      for (int i = 0; i < 4; ++i)
        out[i] = float(p[i]) / 255.0f;
      break;
    case GPU_DECLTYPE_SHORT4:
      out[2] = float(LoadS16(p + 4)), out[3] = float(LoadS16(p + 6));
      [[fallthrough]];
    case GPU_DECLTYPE_SHORT2:
      out[0] = float(LoadS16(p)), out[1] = float(LoadS16(p + 2));
      break;
    case GPU_DECLTYPE_SHORT4N:
      out[2] = float(LoadS16(p + 4)) / 32767.0f, out[3] = float(LoadS16(p + 6)) / 32767.0f;
      [[fallthrough]];
    case GPU_DECLTYPE_SHORT2N:
      out[0] = float(LoadS16(p)) / 32767.0f, out[1] = float(LoadS16(p + 2)) / 32767.0f;
      // -32768 reads as -1, like -32767.
      for (int i = 0; i < 4; ++i) {
        if (out[i] < -1.0f)
          out[i] = -1.0f;
      }
      break;
    case GPU_DECLTYPE_USHORT4N:
      out[2] = float(LoadU16(p + 4)) / 65535.0f, out[3] = float(LoadU16(p + 6)) / 65535.0f;
      [[fallthrough]];
    case GPU_DECLTYPE_USHORT2N:
      out[0] = float(LoadU16(p)) / 65535.0f, out[1] = float(LoadU16(p + 2)) / 65535.0f;
      break;
    case GPU_DECLTYPE_FLOAT16_4:
      out[2] = HalfToFloat(LoadU16(p + 4)), out[3] = HalfToFloat(LoadU16(p + 6));
      [[fallthrough]];
    case GPU_DECLTYPE_FLOAT16_2:
      out[0] = HalfToFloat(LoadU16(p)), out[1] = HalfToFloat(LoadU16(p + 2));
      break;
    default:
      break;
  }
}

std::uint32_t GpuPrimitiveVertexCount(std::uint32_t type, std::uint32_t n) {
  if (n == 0)
    return 0;
  switch (type) {
    case GPU_PT_POINTLIST:
      return n;
    case GPU_PT_LINELIST:
      return n * 2;
    case GPU_PT_LINESTRIP:
      return n + 1;
    case GPU_PT_TRIANGLELIST:
      return n * 3;
    case GPU_PT_TRIANGLESTRIP:
    case GPU_PT_TRIANGLEFAN:
      return n + 2;
    default:
      return 0;
  }
}

bool GpuVertexInputCheck(const GpuVertexInput& input, std::uint32_t first, std::uint32_t count) {
  if (!input.elements || count == 0)
    return false;
  if (!input.program && !GpuDeclFindElement(*input.elements, GPU_DECLUSAGE_POSITIONT, 0))
    return false;
  const std::uint64_t last = std::uint64_t(first) + count - 1;
  for (const GpuVertexElement& e : *input.elements) {
    const GpuStreamView& s = input.streams[e.stream];
    if (!s.data)
      return false;
    const std::uint64_t end = last * s.stride + e.offset + GpuDeclTypeSize(e.type);
    if (end > s.size)
      return false;
  }
  return true;
}

void GpuVertexProcess(const GpuVertexInput& input, std::uint32_t first, std::uint32_t count,
                      GpuVsContext* context, GpuTransformedVertex* out, GpuPrimitiveBatch* batch) {
  const std::vector<GpuVertexElement>& elements = *input.elements;
  if (input.program) {
    const GpuVsProgram& program = *input.program;
    // Bind each declared input register to its element once per draw.
    struct Binding {
      std::uint32_t reg;
      const GpuVertexElement* element;
    } bindings[GPU_VS_INPUTS];
    std::uint32_t bindingCount = 0;
    // Inputs without an element read (0, 0, 0, 1).
    static const float kMissing[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    for (std::uint32_t r = 0; r < GPU_VS_INPUTS; ++r) {
      for (std::uint32_t l = 0; l < GPU_VS_LANES; ++l)
        context->SetInput(r, l, kMissing);
    }
    for (const GpuVsInputDecl& in : program.inputs) {
      const GpuVertexElement* e = GpuDeclFindElement(elements, in.usage, in.usageIndex);
      if (e)
        bindings[bindingCount++] = {in.reg, e};
    }
    batch->pretransformed = false;
    batch->outputsWritten = program.outputsWritten;
    std::memcpy(batch->outputMask, program.outputMask, sizeof(batch->outputMask));
    for (std::uint32_t base = 0; base < count; base += GPU_VS_LANES) {
      const std::uint32_t lanes = std::min(GPU_VS_LANES, count - base);
      for (std::uint32_t l = 0; l < lanes; ++l) {
        for (std::uint32_t b = 0; b < bindingCount; ++b) {
          const GpuVertexElement& e = *bindings[b].element;
          const GpuStreamView& s = input.streams[e.stream];
          float value[4];
          GpuFetchElement(e.type, s.data + std::size_t(first + base + l) * s.stride + e.offset,
                          value);
          context->SetInput(bindings[b].reg, l, value);
        }
      }
      GpuVsRun(program, context);
      for (std::uint32_t l = 0; l < lanes; ++l) {
        GpuTransformedVertex& v = out[base + l];
        for (std::uint32_t c = 0; c < 4; ++c) {
          v.position[c] = context->Output(GPU_VSOUT_POS, c, l);
          v.diffuse[c] = context->Output(GPU_VSOUT_D0, c, l);
          v.specular[c] = context->Output(GPU_VSOUT_D1, c, l);
          for (std::uint32_t t = 0; t < GPU_VS_TEXCOORDS; ++t)
            v.tex[t][c] = context->Output(GpuVsOutput(GPU_VSOUT_T0 + t), c, l);
        }
        v.fog = context->Output(GPU_VSOUT_FOG, 0, l);
        v.pointSize = context->Output(GPU_VSOUT_PTS, 0, l);
      }
    }
    return;
  }

  // Pre-transformed input passes through: fog comes from the specular alpha.
  const GpuVertexElement* position = GpuDeclFindElement(elements, GPU_DECLUSAGE_POSITIONT, 0);
  const GpuVertexElement* diffuse = GpuDeclFindElement(elements, GPU_DECLUSAGE_COLOR, 0);
  const GpuVertexElement* specular = GpuDeclFindElement(elements, GPU_DECLUSAGE_COLOR, 1);
  const GpuVertexElement* tex[GPU_VS_TEXCOORDS];
  batch->pretransformed = true;
  batch->outputsWritten = 1u << GPU_VSOUT_POS;
  std::memset(batch->outputMask, 0, sizeof(batch->outputMask));
  batch->outputMask[GPU_VSOUT_POS] = 0xF;
  if (diffuse)
    batch->outputsWritten |= 1u << GPU_VSOUT_D0, batch->outputMask[GPU_VSOUT_D0] = 0xF;
  if (specular) {
    batch->outputsWritten |= 1u << GPU_VSOUT_D1 | 1u << GPU_VSOUT_FOG;
    batch->outputMask[GPU_VSOUT_D1] = 0xF;
    batch->outputMask[GPU_VSOUT_FOG] = 0x1;
  }
  for (std::uint32_t t = 0; t < GPU_VS_TEXCOORDS; ++t) {
    tex[t] = GpuDeclFindElement(elements, GPU_DECLUSAGE_TEXCOORD, t);
    if (tex[t]) {
      batch->outputsWritten |= 1u << (GPU_VSOUT_T0 + t);
      batch->outputMask[GPU_VSOUT_T0 + t] = 0xF;
    }
  }
  auto at = [&](const GpuVertexElement* e, std::uint32_t i) {
    const GpuStreamView& s = input.streams[e->stream];
    return s.data + std::size_t(first + i) * s.stride + e->offset;
  };
  for (std::uint32_t i = 0; i < count; ++i) {
    GpuTransformedVertex& v = out[i];
    GpuFetchElement(position->type, at(position, i), v.position);
    if (diffuse) {
      GpuFetchElement(diffuse->type, at(diffuse, i), v.diffuse);
    } else {
      v.diffuse[0] = v.diffuse[1] = v.diffuse[2] = v.diffuse[3] = 1.0f;
    }
    if (specular) {
      GpuFetchElement(specular->type, at(specular, i), v.specular);
      v.fog = v.specular[3];
    } else {
      v.specular[0] = v.specular[1] = v.specular[2] = v.specular[3] = 0.0f;
      v.fog = 1.0f;
    }
    v.pointSize = 1.0f;
    for (std::uint32_t t = 0; t < GPU_VS_TEXCOORDS; ++t) {
      if (tex[t]) {
        GpuFetchElement(tex[t]->type, at(tex[t], i), v.tex[t]);
      } else {
        v.tex[t][0] = v.tex[t][1] = v.tex[t][2] = 0.0f, v.tex[t][3] = 1.0f;
      }
    }
  }
}
