#include "engine/gr/grfvf.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <unordered_map>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/rtl/mathutil.h"
#include "engine/gr/grtrace.h"

namespace IGrFvf {

constexpr u8 LOW_SIZES[16] = {0, 12, 4, 16, 12, 24, 16, 28, 4, 16, 8, 20, 16, 28, 20, 32};
constexpr u8 VECTOR_SIZES[8] = {0, 12, 12, 24, 12, 24, 24, 36};
constexpr u8 TEX_SIZES[16] = {0, 8, 8, 16, 8, 16, 16, 24, 8, 16, 16, 24, 16, 24, 24, 32};

constexpr u32 VertexSize(GR_FVF fvf) {
  return LOW_SIZES[fvf & 0xF] + VECTOR_SIZES[(fvf >> 4) & 7] + TEX_SIZES[(fvf >> 8) & 0xF] +
         TEX_SIZES[(fvf >> 12) & 0xF];
}

// Byte offset of a component: the size of every component below it.
constexpr u32 Offset(GR_FVF fvf, GR_FVF bit) {
  return VertexSize(fvf & (bit - 1));
}

inline Coord3f ReadVec(const u8* p) {
  Coord3f v;
  std::memcpy(&v, p, 12);
  return v;
}

inline void WriteVec(u8* p, const Coord3f& v) {
  std::memcpy(p, &v, 12);
}

inline u32 ReadU32(const u8* p) {
  u32 v;
  std::memcpy(&v, p, 4);
  return v;
}

inline void WriteU32(u8* p, u32 v) {
  std::memcpy(p, &v, 4);
}

// One pass over the vertices. The formats come either as compile-time
// constants (a fast path) or as run-time values (the general routine); the
// code and therefore the arithmetic are the same, so both write the same
// bytes.
template <class F>
void ConvertRun(const F& f, u8* dest, const u8* source, u32 count, const GrMatrix* matrices) {
  const GR_FVF d = f.Dest();
  const GR_FVF s = f.Source();
  const bool transform = f.Transform();
  const u32 destSize = VertexSize(d);
  const u32 sourceSize = VertexSize(s);
  constexpr GR_FVF kVectors[3] = {GR_FVF_NORMAL, GR_FVF_TANGENT, GR_FVF_BITANGENT};
  constexpr GR_FVF kNtb = GR_FVF_NORMAL | GR_FVF_TANGENT | GR_FVF_BITANGENT;
  for (u32 i = 0; i < count; ++i, dest += destSize, source += sourceSize) {
    const GrMatrix* m = nullptr;
    if (transform) {
      ASSERTMSG(!(d & GR_FVF_GROUP), "!(destFvf & GR_FVF_GROUP)");
      m = &matrices[(s & GR_FVF_GROUP) ? (source[Offset(s, GR_FVF_GROUP)]) : 0];
    }
    if (d & GR_FVF_POSITION) {
      u8* out = dest + Offset(d, GR_FVF_POSITION);
      if (!(s & GR_FVF_POSITION)) {
        std::memset(out, 0, 12);
      } else if (transform) {
        WriteVec(out, GrMatrixTransformPoint(*m, ReadVec(source + Offset(s, GR_FVF_POSITION))));
      } else {
        std::memcpy(out, source + Offset(s, GR_FVF_POSITION), 12);
      }
    }
    if (d & GR_FVF_GROUP) {
      u8* out = dest + Offset(d, GR_FVF_GROUP);
      if (s & GR_FVF_GROUP) {
        std::memcpy(out, source + Offset(s, GR_FVF_GROUP), 4);
      } else {
        std::memset(out, 0, 4);
      }
    }
    for (GR_FVF bit : kVectors) {
      if (!(d & bit)) continue;
      u8* out = dest + Offset(d, bit);
      if (!(s & bit)) {
        std::memset(out, 0, 12);
      } else if (transform) {
        WriteVec(out, GrMatrixRotateVector(*m, ReadVec(source + Offset(s, bit))));
      } else {
        std::memcpy(out, source + Offset(s, bit), 12);
      }
    }
    if (d & GR_FVF_DIFFUSE) {
      u8* out = dest + Offset(d, GR_FVF_DIFFUSE);
      if (s & GR_FVF_DIFFUSE) {
        std::memcpy(out, source + Offset(s, GR_FVF_DIFFUSE), 4);
      } else {
        std::memset(out, 0, 4);
      }
    }
    if (d & GR_FVF_TANGENT_FRAME) {
      u8* out = dest + Offset(d, GR_FVF_TANGENT_FRAME);
      if (s & GR_FVF_TANGENT_FRAME) {
        std::memcpy(out, source + Offset(s, GR_FVF_TANGENT_FRAME), 12);
      } else if ((s & kNtb) == kNtb) {
        for (int k = 0; k < 3; ++k) {
          Coord3f v = ReadVec(source + Offset(s, kVectors[k]));
          if (transform) v = GrMatrixRotateVector(*m, v);
          WriteU32(out + 4 * k, GrFvfPackVector(v));
        }
      } else {
        std::memset(out, 0, 12);
      }
    }
    for (u32 k = 0; k < 8; ++k) {
      GR_FVF bit = GR_FVF_TEXCOORD0 << k;
      if (!(d & bit)) continue;
      u8* out = dest + Offset(d, bit);
      if (s & bit) {
        std::memcpy(out, source + Offset(s, bit), 8);
      } else {
        std::memset(out, 0, 8);
      }
    }
  }
}

struct RuntimeFormats {
  GR_FVF dest, source;
  bool transform;
  GR_FVF Dest() const { return dest; }
  GR_FVF Source() const { return source; }
  bool Transform() const { return transform; }
};

template <GR_FVF D, GR_FVF S, bool T>
struct StaticFormats {
  static constexpr GR_FVF Dest() { return D; }
  static constexpr GR_FVF Source() { return S; }
  static constexpr bool Transform() { return T; }
};

template <GR_FVF D, GR_FVF S, bool T>
class CFastConverter : public CFvfConverter {
 public:
  CFastConverter() { GrFvfConverterRegister(this, D, S, T); }
  void Convert(void* dest, void* destEnd, const void* source, u32 count,
               const GrMatrix* matrices) const override {
    ConvertRun(StaticFormats<D, S, T>(), static_cast<u8*>(dest), static_cast<const u8*>(source),
               count, matrices);
    u8* destTerm = static_cast<u8*>(dest) + size_t(count) * VertexSize(D);
    ASSERTMSG(destTerm == destEnd, "dest == destTerm");
  }
};

u64 Key(GR_FVF dest, GR_FVF source, u32 transform) {
  return (u64(dest) << 33) | (u64(source) << 1) | (transform & 1);
}

struct Registry {
  std::unordered_map<u64, const CFvfConverter*> byKey;
  std::vector<GrFvfConverterKey> order;
};

Registry& R() {
  static Registry r;
  return r;
}

// The 44 fast paths, in registration order.
struct FastPaths {
  CFastConverter<0x0001, 0x0005, false> c1;
  CFastConverter<0x0005, 0x0001, false> c2;
  CFastConverter<0x0005, 0x0007, true> c3;
  CFastConverter<0x0101, 0x0105, false> c4;
  CFastConverter<0x0105, 0x0101, false> c5;
  CFastConverter<0x0105, 0x0105, true> c6;
  CFastConverter<0x0101, 0x0103, true> c7;
  CFastConverter<0x0105, 0x0107, true> c8;
  CFastConverter<0x0301, 0x0305, false> c9;
  CFastConverter<0x0305, 0x0301, false> c10;
  CFastConverter<0x0305, 0x0305, true> c11;
  CFastConverter<0x0305, 0x0307, true> c12;
  CFastConverter<0x0701, 0x0705, false> c13;
  CFastConverter<0x0705, 0x0701, false> c14;
  CFastConverter<0x0705, 0x0705, true> c15;
  CFastConverter<0x0705, 0x0707, true> c16;
  CFastConverter<0x0F01, 0x0F05, false> c17;
  CFastConverter<0x0F05, 0x0F01, false> c18;
  CFastConverter<0x0F05, 0x0F05, true> c19;
  CFastConverter<0x0F05, 0x0F07, true> c20;
  CFastConverter<0x0005, 0x0105, false> c21;
  CFastConverter<0x0005, 0x0305, false> c22;
  CFastConverter<0x0005, 0x0705, false> c23;
  CFastConverter<0x0005, 0x0F05, false> c24;
  CFastConverter<0x0005, 0x0107, true> c25;
  CFastConverter<0x0005, 0x0307, true> c26;
  CFastConverter<0x0005, 0x0707, true> c27;
  CFastConverter<0x0005, 0x0F07, true> c28;
  CFastConverter<0x0705, 0x0105, false> c29;
  CFastConverter<0x0705, 0x0305, false> c30;
  CFastConverter<0x0105, 0x0305, false> c31;
  CFastConverter<0x0705, 0x0105, true> c32;
  CFastConverter<0x0705, 0x0305, true> c33;
  CFastConverter<0x0105, 0x0305, true> c34;
  CFastConverter<0x0141, 0x0135, false> c35;
  CFastConverter<0x0341, 0x0335, false> c36;
  CFastConverter<0x0341, 0x0337, true> c37;
  CFastConverter<0x0343, 0x0337, false> c38;
  CFastConverter<0x0741, 0x0735, false> c39;
  CFastConverter<0x0741, 0x0737, true> c40;
  CFastConverter<0x0743, 0x0737, false> c41;
  CFastConverter<0x0F41, 0x0F37, true> c42;
  CFastConverter<0x0F43, 0x0F37, false> c43;
  CFastConverter<0x0F41, 0x0F35, false> c44;
};

// Built on first use, which a start-up initialiser makes happen before the
// program's main code; read-only afterwards.
const FastPaths& Paths() {
  static const FastPaths paths;
  return paths;
}
const FastPaths& s_pathsAtStartUp = Paths();

}  // namespace IGrFvf

using namespace IGrFvf;

u32 GR_FVF_TEXCOORD_COUNT(GR_FVF fvf) {
  u32 tex = fvf & 0xFF00;
  return tex ? MathHighBitPos(tex) - 7 : 0;
}

u32 GrFvfGetVertexSize(GR_FVF fvf) {
  return VertexSize(fvf);
}

void GrFvfCompose(bool normal, u32 texSetCount, u32 groupCount, GR_FVF* fvf, u32* vertexSize) {
  GR_FVF result = GR_FVF_POSITION | GR_FVF_TEXCOORDS(texSetCount);
  if (normal) result |= GR_FVF_NORMAL;
  if (groupCount > 1) result |= GR_FVF_GROUP;
  *fvf = result;
  *vertexSize = VertexSize(result);
}

u32 GrFvfPackVector(const Coord3f& v) {
  auto pack = [](float c) -> u32 {
    float f = float(double(c) * 0.4999995231628418 + 1.5);
    u32 bits;
    std::memcpy(&bits, &f, 4);
    return (bits >> 15) & 0xFF;
  };
  return (pack(v.x) << 16) | (pack(v.y) << 8) | pack(v.z);
}

void GrFvfConverterRegister(CFvfConverter* converter, GR_FVF dest, GR_FVF source, u32 transform) {
  ASSERTMSG(transform || (dest & GR_FVF_GROUP) || !(source & GR_FVF_GROUP),
            "transform || (destFvf & GR_FVF_GROUP) || !(sourceFvf & GR_FVF_GROUP)");
  converter->m_destFvf = dest;
  converter->m_sourceFvf = source;
  converter->m_transform = transform;
  Registry& r = R();
  r.byKey[Key(dest, source, transform)] = converter;
  r.order.push_back({dest, source, transform});
}

const CFvfConverter* GrFvfConverterFind(GR_FVF dest, GR_FVF source, u32 transform) {
  Paths();
  const Registry& r = R();
  auto found = r.byKey.find(Key(dest, source, transform));
  return found == r.byKey.end() ? nullptr : found->second;
}

u32 GrFvfConverterList(const GrFvfConverterKey** keys) {
  Paths();
  *keys = R().order.data();
  return u32(R().order.size());
}

void ConvertFvfGeneral(void* dest, GR_FVF destFvf, const void* source, GR_FVF sourceFvf,
                       u32 count, const GrMatrix* matrices, bool transform) {
  ConvertRun(RuntimeFormats{destFvf, sourceFvf, transform}, static_cast<u8*>(dest),
             static_cast<const u8*>(source), count, matrices);
}

void ConvertFvf(void* dest, u32 destIndex, GR_FVF destFvf, const void* source, GR_FVF sourceFvf,
                u32 count, const GrMatrix* matrices, bool forceTransform) {
  u32 size = VertexSize(destFvf);
  u8* out = static_cast<u8*>(dest) + size_t(destIndex) * size;
  if (!forceTransform && destFvf == sourceFvf) {
    std::memcpy(out, source, size_t(count) * size);
    return;
  }
  bool transform =
      forceTransform || ((sourceFvf & GR_FVF_GROUP) && !(destFvf & GR_FVF_GROUP));
  ASSERTMSG(!transform || !(destFvf & GR_FVF_GROUP), "!transform || !(destFvf & GR_FVF_GROUP)");
  if (const CFvfConverter* fast = GrFvfConverterFind(destFvf, sourceFvf, transform)) {
    fast->Convert(out, out + size_t(count) * size, source, count, matrices);
    return;
  }
  IGrTrace("ConvertFvf(): No fast path for conversion from 0x%x to 0x%x transform %s", sourceFvf,
           destFvf, transform ? "true" : "false");
  if (!count) {
    return;
  }
  ConvertFvfGeneral(out, destFvf, source, sourceFvf, count, matrices, transform);
}

void DdiConvertFvf(void* dest, u32 destFvf, const void* source, u32 sourceFvf, u32 count,
                   const GrMatrix* matrices) {
  ConvertFvf(dest, 0, destFvf, source, sourceFvf, count, matrices, false);
}

void GrFvfPlaneDistances(float* distances, const void* vertices, u32 fvf, u32 count,
                         const float (*planes)[4]) {
  const u8* v = static_cast<const u8*>(vertices);
  u32 size = VertexSize(fvf);
  u32 groupOffset = Offset(fvf, GR_FVF_GROUP);
  for (u32 i = 0; i < count; ++i, v += size) {
    const float* plane = planes[(fvf & GR_FVF_GROUP) ? ReadU32(v + groupOffset) : 0];
    Coord3f p = ReadVec(v);
    distances[i] = plane[0] * p.x + plane[1] * p.y + plane[2] * p.z + plane[3];
  }
}

void GrFvfTransformTexCoords(void* vertices, u32 first, GR_FVF fvf, u32 set, u32 count,
                             const GrMatrix& m) {
  ASSERTMSG(set < GR_FVF_TEXCOORD_COUNT(fvf), "texCoord < GR_FVF_TEXCOORD_COUNT(destFvf)");
  u32 size = VertexSize(fvf);
  u8* uv = static_cast<u8*>(vertices) + size_t(first) * size + Offset(fvf, GR_FVF_TEXCOORD0 << set);
  if (m.flags == 0 && m.m03 == 0 && m.m13 == 0) {
    return;
  }
  for (u32 i = 0; i < count; ++i, uv += size) {
    float t[2];
    std::memcpy(t, uv, 8);
    float u = t[0], v = t[1];
    if (m.flags == 0) {
      t[0] = u + m.m03;
      t[1] = v + m.m13;
    } else if (m.flags == GR_MATRIX_SCALE) {
      t[0] = m.m00 * u + m.m03;
      t[1] = m.m11 * v + m.m13;
    } else {
      t[0] = m.m00 * u + m.m01 * v + m.m03;
      t[1] = m.m10 * u + m.m11 * v + m.m13;
    }
    std::memcpy(uv, t, 8);
  }
}
