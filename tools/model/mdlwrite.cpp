#include "tools/model/mdlwrite.h"

#include <cmath>
#include <cstring>

void MdlBytes::U16(u32 v) {
  U8(v);
  U8(v >> 8);
}
void MdlBytes::U32(u32 v) {
  for (int i = 0; i < 4; ++i)
    U8(v >> (8 * i));
}
void MdlBytes::F32(float v) {
  u32 bits;
  std::memcpy(&bits, &v, 4);
  U32(bits);
}
void MdlBytes::Bytes(const void* p, size_t n) {
  const u8* b = static_cast<const u8*>(p);
  data.insert(data.end(), b, b + n);
}
void MdlBytes::Str8(const std::string& s) {
  Bytes(s.data(), s.size());
  U8(0);
}
void MdlBytes::Str16(const std::u16string& s) {
  for (char16_t c : s)
    U16(c);
  U16(0);
}
void MdlBytes::Patch32(u32 offset, u32 v) {
  for (int i = 0; i < 4; ++i)
    data[offset + i] = static_cast<u8>(v >> (8 * i));
}

void MdlWriteSignedDeltaVLE(MdlBytes* out, u16 value, u16 previous) {
  u32 up = static_cast<u16>(value - previous);
  u32 down = static_cast<u16>(previous - value);
  bool subtract = down < up;
  u32 m = subtract ? down : up;
  u32 b0 = (m & 0x3F) | (subtract ? 0x40 : 0);
  if (m < 0x40) {
    out->U8(b0);
  } else if (m < 0x2000) {
    out->U8(b0 | 0x80);
    out->U8((m >> 6) & 0x7F);
  } else {
    out->U8(b0 | 0x80);
    out->U8(((m >> 6) & 0x7F) | 0x80);
    out->U8(m >> 13);
  }
}

void MdlWriteDeltaDeltaVLE(MdlBytes* out, const u32* values, u32 count) {
  u32 last1 = 0, last2 = 0;
  for (u32 i = 0; i < count; ++i) {
    u32 predicted = 2 * last1 - last2;
    u32 up = values[i] - predicted;
    u32 down = predicted - values[i];
    bool add = up <= down;
    u32 m = add ? up : down;
    u32 b = (m & 0x3F) | (add ? 0x40 : 0);
    m >>= 6;
    int extra = 0;
    while (m != 0 && extra < 3) {
      out->U8(b | 0x80);
      b = m & 0x7F;
      m >>= 7;
      ++extra;
    }
    if (m != 0) {
      out->U8(b | 0x80);
      b = m;  // bits 27..31
    }
    out->U8(b);
    last2 = last1;
    last1 = values[i];
  }
}

u32 MdlPackNormal(float x, float y, float z) {
  auto clamp = [](double v) { return v < -1 ? -1.0 : v > 1 ? 1.0 : v; };
  u32 q0 = static_cast<u32>(std::lround((clamp(x) + 1) * 65535 / 2));
  u32 q1 = static_cast<u32>(std::lround((clamp(y) + 1) * 32767 / 2));
  if (z < 0)
    q1 |= 0x8000;
  return q0 | (q1 << 16);
}

u16 MdlQuantizeAngle(double angle) {
  const double pi = 3.14159265358979323846;
  long q = std::lround((angle + pi) * 65535 / (2 * pi));
  return static_cast<u16>(q < 0 ? 0 : q > 65535 ? 65535 : q);
}

void MdlWriteRotationKeys(MdlBytes* out, const u32* times, const u16 (*angles)[3], u32 count) {
  MdlWriteDeltaDeltaVLE(out, times, count);
  u16 prev[3] = {0, 0, 0};
  for (u32 k = 0; k < count; ++k)
    for (int c = 0; c < 3; ++c) {
      MdlWriteSignedDeltaVLE(out, angles[k][c], prev[c]);
      prev[c] = angles[k][c];
    }
}

namespace {

// Run-length codes the integer parts of one coordinate.
void MakeRuns(const std::vector<float>& uv, size_t component, std::vector<u16>* lengths,
              std::vector<s16>* ints, std::vector<u16>* fractions) {
  size_t n = uv.size() / 2;
  for (size_t k = 0; k < n; ++k) {
    double v = uv[2 * k + component];
    double whole = std::floor(v);
    long frac = std::lround((v - whole) * 65535);
    if (frac > 65535) {
      frac -= 65535;
      whole += 1;
    }
    (*fractions)[2 * k + component] = static_cast<u16>(frac);
    s16 part = static_cast<s16>(whole);
    if (!ints->empty() && ints->back() == part && lengths->back() < 0xFFFF)
      ++lengths->back();
    else {
      ints->push_back(part);
      lengths->push_back(1);
    }
  }
}

}  // namespace

MdlTexRunsOut MdlMakeTexRuns(const std::vector<float>& uv) {
  MdlTexRunsOut runs;
  runs.fractions.resize(uv.size());
  MakeRuns(uv, 0, &runs.uLengths, &runs.uInts, &runs.fractions);
  MakeRuns(uv, 1, &runs.vLengths, &runs.vInts, &runs.fractions);
  return runs;
}

void MdlWriteTexRuns(MdlBytes* out, const MdlTexRunsOut& runs) {
  out->U16(static_cast<u32>(runs.uLengths.size()));
  out->U16(static_cast<u32>(runs.vLengths.size()));
  for (u16 v : runs.uLengths)
    out->U16(v);
  for (u16 v : runs.vLengths)
    out->U16(v);
  for (s16 v : runs.uInts)
    out->U16(static_cast<u16>(v));
  for (s16 v : runs.vInts)
    out->U16(static_cast<u16>(v));
}

void MdlWriteStringTable(MdlBytes* out, const std::vector<std::u16string>& strings) {
  out->U32(static_cast<u32>(strings.size()));
  for (const std::u16string& s : strings)
    out->Str16(s);
}

std::vector<u8> MdlWriteContainer(u32 type, const std::vector<MdlChunk>& chunks) {
  MdlBytes out;
  out.Bytes("ffvk", 4);
  out.U8(type);
  for (const MdlChunk& chunk : chunks) {
    out.U32(chunk.id);
    out.U32(chunk.bytes.Size());
    out.Bytes(chunk.bytes);
  }
  return out.data;
}

std::vector<u8> MdlWriteAmet(const MdlAmetTable& table) {
  // Layout: header (76 bytes), then the arrays, then the effect records with
  // their layer arrays, then the texture paths. Offsets are self-relative:
  // the value stored at position p is target - p.
  MdlBytes out;
  out.Zeros(76);
  auto rel = [&](u32 at, u32 target) { out.Patch32(at, target - at); };
  u32 n = static_cast<u32>(table.effects.size());
  u32 textureCount =
      static_cast<u32>(table.byId ? table.textureIds.size() : table.texturePaths.size());
  out.Patch32(0, 0x54454D41);
  out.Patch32(4, 1);
  out.Patch32(12, table.byId ? 1 : 0);
  out.Patch32(16, n);
  out.Patch32(32, 0);  // no binary material keys
  out.Patch32(52, textureCount);
  out.Patch32(60, static_cast<u32>(table.colors.size()));

  rel(20, out.Size());
  for (const MdlAmetEffect& e : table.effects)
    out.U32(e.id);
  u32 offsetArray = out.Size();
  rel(28, offsetArray);
  out.Zeros(4ull * n);
  rel(40, out.Size());
  out.Zeros(4ull * n);  // override arrays of no binary material keys
  u32 textureArray = out.Size();
  rel(56, textureArray);
  out.Zeros(4ull * textureCount);
  rel(64, out.Size());
  for (u32 c : table.colors)
    out.U32(c);
  rel(36, out.Size());
  rel(48, out.Size());
  rel(72, out.Size());

  for (u32 k = 0; k < n; ++k) {
    const MdlAmetEffect& e = table.effects[k];
    u32 record = out.Size();
    rel(offsetArray + 4 * k, record);
    u32 layers = static_cast<u32>(e.layers.size());
    out.U32(e.flags);
    out.U32(layers);
    out.Zeros(20);
    for (u32 field = 0; field < 5; ++field) {
      rel(record + 8 + 4 * field, out.Size());
      for (const MdlAmetLayer& l : e.layers) {
        const u32 values[5] = {l.blend, l.texKind, l.texIndex, l.stageFlags,
                               static_cast<u32>(l.texCoordSource)};
        out.U32(values[field]);
      }
    }
  }
  for (u32 t = 0; t < textureCount; ++t) {
    if (table.byId) {
      out.Patch32(textureArray + 4 * t, table.textureIds[t]);
    } else {
      rel(textureArray + 4 * t, out.Size());
      out.Str16(table.texturePaths[t]);
    }
  }
  out.Patch32(8, out.Size() - 1);
  return out.data;
}
