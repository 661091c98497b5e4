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

void MdlWriteRotationKeys(MdlBytes* out, const u32* times, const u16* angles, u32 count) {
  MdlWriteDeltaDeltaVLE(out, times, count);
  u16 prev[3] = {0, 0, 0};
  for (u32 k = 0; k < count; ++k)
    for (int c = 0; c < 3; ++c) {
      MdlWriteSignedDeltaVLE(out, angles[3 * k + c], prev[c]);
      prev[c] = angles[3 * k + c];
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

MdlChunk MdlStringTableChunk(u32 id, const std::vector<std::u16string>& strings) {
  MdlChunk chunk{id, {}};
  MdlWriteStringTable(&chunk.bytes, strings);
  return chunk;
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
  // their layer arrays and override entries, then the strings. Offsets are
  // self-relative: the value stored at position p is target - p.
  MdlBytes out;
  out.Zeros(76);
  auto rel = [&](u32 at, u32 target) { out.Patch32(at, target - at); };
  u32 n = static_cast<u32>(table.effects.size());
  u32 textureCount =
      static_cast<u32>(table.byId ? table.textureIds.size() : table.texturePaths.size());
  u32 keyCount = static_cast<u32>(table.byId ? table.binaryIds.size() : table.binaryPaths.size());
  out.Patch32(0, 0x54454D41);
  out.Patch32(4, 1);
  out.Patch32(12, table.byId ? 1 : 0);
  out.Patch32(16, n);
  out.Patch32(32, keyCount);
  out.Patch32(52, textureCount);
  out.Patch32(60, static_cast<u32>(table.colors.size()));

  rel(20, out.Size());
  for (const MdlAmetEffect& e : table.effects)
    out.U32(e.id);
  u32 offsetArray = out.Size();
  rel(28, offsetArray);
  out.Zeros(4ull * n);
  u32 overrideArray = out.Size();
  rel(40, overrideArray);
  out.Zeros(4ull * n);
  u32 keyArray = out.Size();
  rel(36, keyArray);
  out.Zeros(4ull * keyCount);
  u32 textureArray = out.Size();
  rel(56, textureArray);
  out.Zeros(4ull * textureCount);
  rel(64, out.Size());
  for (u32 c : table.colors)
    out.U32(c);
  u32 nameArray = out.Size();
  rel(48, nameArray);
  out.Zeros(4 * table.constantNames.size());
  rel(72, out.Size());
  for (const std::array<u32, 4>& v : table.constantValues)
    for (u32 w : v)
      out.U32(w);

  // Strings written at the end: {field to point at it, UTF-16 text}.
  std::vector<std::pair<u32, std::u16string>> strings;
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
    // M entries of 32 bytes, then their arrays.
    u32 entries = out.Size();
    rel(overrideArray + 4 * k, entries);
    out.Zeros(32ull * keyCount);
    for (u32 j = 0; j < keyCount && j < e.overrides.size(); ++j) {
      const MdlAmetOverride& o = e.overrides[j];
      u32 entry = entries + 32 * j;
      if (table.byId)
        out.Patch32(entry, o.fileId);
      else
        strings.push_back({entry, o.path});
      out.Patch32(entry + 4, static_cast<u32>(o.texKinds.size()));
      out.Patch32(entry + 16, static_cast<u32>(o.paramKinds.size()));
      const std::vector<u32>* arrays[5] = {&o.texKinds, &o.texIndices, &o.paramNames,
                                           &o.paramKinds, &o.paramIndices};
      const u32 fields[5] = {8, 12, 20, 24, 28};
      for (u32 a = 0; a < 5; ++a) {
        rel(entry + fields[a], out.Size());
        for (u32 w : *arrays[a])
          out.U32(w);
      }
    }
  }
  for (u32 t = 0; t < textureCount; ++t) {
    if (table.byId)
      out.Patch32(textureArray + 4 * t, table.textureIds[t]);
    else
      strings.push_back({textureArray + 4 * t, table.texturePaths[t]});
  }
  for (u32 j = 0; j < keyCount; ++j) {
    if (table.byId)
      out.Patch32(keyArray + 4 * j, table.binaryIds[j]);
    else
      strings.push_back({keyArray + 4 * j, table.binaryPaths[j]});
  }
  for (const auto& [field, text] : strings) {
    rel(field, out.Size());
    out.Str16(text);
  }
  for (u32 i = 0; i < table.constantNames.size(); ++i) {
    rel(nameArray + 4 * i, out.Size());
    out.Str8(table.constantNames[i]);
  }
  out.Patch32(8, out.Size() - 1);
  return out.data;
}

namespace {

// The first 48 bytes of a geometry header (stripped and bloated alike):
// version 38, section flags, signatures, the layered material counts (no
// binary materials), the texture type switch, class flags, LOD thresholds.
void WriteGeometryHead(MdlBytes* out, u32 flags, u32 modelSignature, u32 visSignature,
                       const std::vector<MdlLayeredMtlOut>& layered, bool texTypes,
                       u32 classFlags, float lod1, float lod2) {
  u32 stageCount = 0;
  for (const MdlLayeredMtlOut& m : layered)
    stageCount += u32(m.stages.size());
  out->U32(38);
  out->U32(0);
  out->U32(flags);
  out->U32(modelSignature);
  out->U32(visSignature);
  out->U32(0);
  out->U8(u32(layered.size()));
  out->U8(0);   // binary materials
  out->U16(0);  // binary constants
  out->U8(stageCount);
  out->U8(0);
  out->U16(0);
  out->U32(texTypes ? 1 : 0);
  out->U32(classFlags);
  out->F32(lod1);
  out->F32(lod2);
}

// Layered materials: the 8-byte records, then the parallel stage arrays.
void WriteLayered(MdlBytes* out, const std::vector<MdlLayeredMtlOut>& layered, bool texTypes) {
  for (const MdlLayeredMtlOut& m : layered) {
    out->U8(m.flags);
    out->U8(m.sort);
    out->U32(m.colorHash);
    out->U8(m.pixelShader);
    out->U8(u32(m.stages.size()));
  }
  for (const auto& m : layered)
    for (const MdlStageOut& s : m.stages) out->U16(s.flags);
  for (const auto& m : layered)
    for (const MdlStageOut& s : m.stages) out->U8(u8(s.texCoordSource));
  for (const auto& m : layered)
    for (const MdlStageOut& s : m.stages) out->U32(s.texTransformHash);
  for (const auto& m : layered)
    for (const MdlStageOut& s : m.stages) out->U8(s.blend);
  for (const auto& m : layered)
    for (const MdlStageOut& s : m.stages) out->U8(s.pathIndex);
  if (texTypes)
    for (const auto& m : layered)
      for (const MdlStageOut& s : m.stages) out->U8(s.texType);
}

// Binary materials: the counts into the header, then the 9-byte records,
// the texture references, the animated constants (flags, hashes, names) and
// the texture transform references (flags, hashes).
void WriteBinary(MdlBytes* out, const MdlGeometryOut& g) {
  u32 textures = 0, constants = 0;
  for (const MdlBinaryMtlOut& m : g.binary) {
    textures += u32(m.texPaths.size());
    constants += u32(m.constants.size());
  }
  const u32 refs = u32(g.binaryRefFlags.size());
  out->data[25] = u8(g.binary.size());
  out->data[26] = u8(constants);
  out->data[27] = u8(constants >> 8);
  out->data[29] = u8(textures);
  out->data[30] = u8(refs);
  out->data[31] = u8(refs >> 8);
  for (const MdlBinaryMtlOut& m : g.binary) {
    out->U8(m.flags);
    out->U8(m.pathIndex);
    out->U32(m.colorHash);
    out->U8(m.value);
    out->U8(u32(m.texPaths.size()));
    out->U8(u32(m.constants.size()));
  }
  for (const MdlBinaryMtlOut& m : g.binary)
    for (size_t t = 0; t < m.texPaths.size(); ++t) out->U16(t < m.texFlags.size() ? m.texFlags[t] : 0);
  for (const MdlBinaryMtlOut& m : g.binary)
    for (u8 p : m.texPaths) out->U8(p);
  if (g.texTypes)
    for (const MdlBinaryMtlOut& m : g.binary)
      for (size_t t = 0; t < m.texPaths.size(); ++t) out->U8(t < m.texTypes.size() ? m.texTypes[t] : 0);
  for (const MdlBinaryMtlOut& m : g.binary)
    for (const MdlBinaryMtlOut::Constant& c : m.constants) out->U32(c.flags);
  for (const MdlBinaryMtlOut& m : g.binary)
    for (const MdlBinaryMtlOut::Constant& c : m.constants) out->U32(c.hash);
  for (const MdlBinaryMtlOut& m : g.binary)
    for (const MdlBinaryMtlOut::Constant& c : m.constants) out->Str8(c.name);
  for (u32 f : g.binaryRefFlags) out->U32(f);
  for (size_t r = 0; r < refs; ++r) out->U32(r < g.binaryRefHashes.size() ? g.binaryRefHashes[r] : 0);
}

u32 StrideOf(u32 modelFvf) {
  u32 size = 0;
  if (modelFvf & 0x1) size += 12;
  if (modelFvf & 0x2) size += 4;
  if (modelFvf & 0x4) size += 12;
  if (modelFvf & 0x8) size += 4;
  for (u32 k = 0; k < 8; ++k)
    if (modelFvf & (0x10u << k)) size += 8;
  if (modelFvf & 0x1000) size += 12;
  if (modelFvf & 0x2000) size += 12;
  return size;
}

}  // namespace

MdlBytes MdlWriteGeometry(const MdlGeometryOut& g) {
  MdlBytes out;
  WriteGeometryHead(&out, g.flags | (g.lightnings.empty() ? 0 : 0x80), g.modelSignature,
                    g.visSignature, g.layered, g.texTypes, g.classFlags, 0, 0);
  out.U8(g.lightCount);
  out.U8(g.streakCount);
  out.U8(g.streakEmitterCount);
  out.U8(0);
  u32 cloudBytes = g.cloudCount * 88 + g.cloudEmitterCount * 80 + g.cloudObstacleCount * 24;
  out.U32(cloudBytes);
  out.U32(g.cloudCount);
  out.U32(g.cloudEmitterCount);
  out.U32(g.cloudObstacleCount);
  out.U32(u32(g.geosets.size()));
  out.U32(u32(g.visGroups.size()));
  out.U16(u32(g.collision.size()));
  out.U16(0);
  out.U16(u32(g.lightAnims.size()));
  out.U16(u32(g.lightnings.size()));

  out.Zeros(28ull * g.lightCount);
  for (const MdlGeometryOut::LightAnim& a : g.lightAnims) {
    out.U32(a.lightId);
    out.U32(0);
    out.U32(u32(a.colors.size()));
    out.U32(u32(a.intensity.size()));
    out.U32(u32(a.nearKeys.size()));
    out.U32(u32(a.farKeys.size()));
    for (const auto& k : a.colors) out.F32(k.first);
    for (const auto& k : a.colors) out.Bytes(k.second.data(), 3);
    for (const auto* track : {&a.intensity, &a.nearKeys, &a.farKeys}) {
      for (const auto& k : *track) out.F32(k.first);
      for (const auto& k : *track) out.F32(k.second);
    }
  }
  WriteLayered(&out, g.layered, g.texTypes);
  WriteBinary(&out, g);
  for (const auto& l : g.lightnings) {
    out.U32(l.flags);
    out.U32(l.material);
    out.F32(l.lifetime[0]), out.F32(l.lifetime[1]);
    out.F32(0);  // flicker rate
    out.U32(l.segments);
    out.F32(0), out.F32(1);  // scroll speed, texture length
    out.F32(l.halfWidth);
    out.F32(0);  // jitter
    out.U32(u32(l.bolts.size()));
    out.U32(u32(l.simpleBolts.size()));
  }
  for (const auto& l : g.lightnings) {
    for (const auto& b : l.bolts) {
      out.U32(b.point), out.U32(b.kind);
      out.F32(b.period), out.F32(b.spread[0]), out.F32(b.spread[1]);
      out.U32(b.targetMask);
    }
  }
  for (const auto& l : g.lightnings) {
    for (const auto& b : l.simpleBolts) {
      out.U32(b.point), out.U32(b.kind);
      out.F32(b.value);
      out.U32(b.last);
    }
  }
  for (const MdlGeosetOut& s : g.geosets) {
    const std::vector<u16>& l1 = s.indices[0];
    const std::vector<u16>& l2 = s.indices[1].empty() ? l1 : s.indices[1];
    const std::vector<u16>& l3 = s.indices[2].empty() ? l2 : s.indices[2];
    out.U16(s.material);
    out.U16(s.flags);
    out.U32(u32(l1.size()));
    out.U32(u32(l2.size()));
    out.U32(u32(l3.size()));
    out.U32(s.vertexCount);
    out.U32(s.fvf);
    out.U32(u32(s.groupMatrixCounts.size()));
    out.U32(u32(s.matrixIndices.size()));
    out.U32(u32(s.seams.size() / 3));
    for (u16 i : l1) out.U16(i);
    if (l2.size() != l1.size())
      for (u16 i : l2) out.U16(i);
    if (l3.size() != l2.size())
      for (u16 i : l3) out.U16(i);
    std::vector<u8> vertices = s.vertices;
    vertices.resize(size_t(s.vertexCount) * StrideOf(s.fvf));
    out.Bytes(vertices.data(), vertices.size());
    for (u32 v : s.groupMatrixCounts) out.U32(v);
    for (u32 v : s.matrixIndices) out.U32(v);
    for (u32 v : s.seams) out.U32(v);
  }
  for (const MdlCollisionLayerOut& c : g.collision) {
    out.U32(u32(c.indices.size()));
    out.U32(u32(c.positions.size() / 3));
    for (u16 i : c.indices) out.U16(i);
    for (float f : c.positions) out.F32(f);
  }
  out.Zeros(16ull * g.streakCount + 84ull * g.streakEmitterCount);
  for (const std::vector<u32>& group : g.visGroups) {
    out.U32(u32(group.size() / 2));
    for (u32 v : group) out.U32(v);
  }
  out.Zeros(cloudBytes);
  return out;
}

MdlBytes MdlWriteSkeleton(const MdlSkeletonOut& s) {
  MdlBytes out;
  out.U32(38);
  out.U32(0);
  out.U32(s.flags);
  out.U32(s.modelSignature);
  out.U32(s.visSignature);
  out.U32(u32(s.extents.size()));
  out.U32(u32(s.sequences.size()));
  out.U32(s.classFlags);
  out.F32(s.fadeDistance);
  out.U32(s.kind);
  out.F32(s.scale);
  out.U32(u32(s.bones.size()));
  out.U32(s.stackDepth);
  out.U32(s.keyPointCount);
  out.U32(u32(s.visTracks.size()));
  out.U16(u32(s.sequenceEvents.size()));
  out.U16(u32(s.spawns.size()));
  out.U32(u32(s.soundEvents.size()));
  out.U32(u32(s.dependencies.size()));
  out.U32(u32(s.texAnims.size()));
  out.U32(0);
  out.U16(u32(s.colorTracks.size()));
  out.U16(u32(s.deformers.size()));
  out.U8(u32(s.scaleTracks.size())), out.U8(u32(s.scalarTracks.size()));
  out.U8(u32(s.byteTracks.size())), out.U8(u32(s.vectorTracks.size()));

  for (const auto& e : s.extents) {
    out.U32(u32(e[0]));
    out.F32(e[1]);
    out.F32(e[2]);
    out.F32(e[3]);
  }
  for (u32 i = 0; i < s.keyPointCount; ++i) {
    out.U32(i < s.keyPointKeys.size() ? s.keyPointKeys[i] : 0);
    out.Zeros(12);
    out.U32(i < s.keyPointBones.size() ? s.keyPointBones[i].first : 0);
    out.U32(i < s.keyPointBones.size() ? s.keyPointBones[i].second : 0);
  }
  for (const MdlBoneOut& b : s.bones) {
    out.F32(b.pivot[0]), out.F32(b.pivot[1]), out.F32(b.pivot[2]);
    out.U32(b.flags);
  }
  for (const MdlBoneOut& b : s.bones) {
    out.U16(u32(b.positions.size()));
    out.U16(u32(b.rotations.size()));
    out.U16(u32(b.scales.size()));
    for (const auto& k : b.positions) out.U32(u32(k.time));
    for (const auto& k : b.positions)
      for (float f : k.v) out.F32(f);
    for (const auto& k : b.rotations) out.U32(u32(k.time));
    for (const auto& k : b.rotations)
      for (float f : k.v) out.F32(f);
    for (const auto& k : b.scales) out.U32(u32(k.time));
    for (const auto& k : b.scales)
      for (float f : k.v) out.F32(f);
  }
  for (u32 i = 0; i < s.visTracks.size(); ++i) {
    const bool given = i < s.visTrackBits.size();
    out.U32(given ? s.visTrackBits[i].first : i);
    out.U32(u32(s.visTracks[i].size()));
    out.U32(given ? s.visTrackBits[i].second : 0);
    for (s32 t : s.visTracks[i]) out.U32(u32(t));
  }
  for (const auto& e : s.sequenceEvents) out.U32(u32(e.first));
  for (const auto& e : s.sequenceEvents) out.U8(e.second);
  for (const MdlSequenceOut& q : s.sequences) {
    out.U8(q.subSkeleton);
    out.U32(q.id);
    out.U32(u32(q.start));
    out.U32(u32(q.end));
    out.U8(q.firstEvent);
    out.U8(q.endEvent);
    out.U32(u32(q.loopOffset));
    out.F32(q.value);
  }
  for (const auto& d : s.deformers) {
    out.U32(0);
    out.U32(d.sequenceId);
    out.U32(d.variant);
    out.U32(u32(d.bones.size()));
    for (u32 b : d.bones) out.U32(b);
  }
  for (const auto& e : s.soundEvents) out.U32(e.sequence);
  for (const auto& e : s.soundEvents) {
    out.U32(u32(e.time));
    out.U32(e.path);
    out.F32(e.distanceScale);
    for (s16 v : e.offset) out.U16(u16(v));
  }
  for (const auto& d : s.dependencies)
    for (u32 w : d) out.U32(w);
  for (const auto& a : s.texAnims) {
    for (float f : a.offset) out.F32(f);
    out.U32(a.flags);
    out.U32(a.hash);
  }
  for (const auto& a : s.texAnims) {
    out.U16(u32(a.translations.size()));
    out.U16(u32(a.scales.size()));
    for (const auto* track : {&a.translations, &a.scales}) {
      for (const auto& k : *track) out.U32(u32(k.time));
      for (const auto& k : *track)
        for (float f : k.v) out.F32(f);
    }
  }
  for (const auto* table :
       {&s.colorTracks, &s.scaleTracks, &s.scalarTracks, &s.byteTracks, &s.vectorTracks}) {
    for (const auto& t : *table) {
      out.U32(t.hash);
      out.U32(u32(t.times.size()));
      for (s32 time : t.times) out.U32(u32(time));
      out.Bytes(t.values.data(), t.values.size());
    }
  }
  for (const auto& e : s.spawns) out.U32(u32(e.time));
  for (const auto& e : s.spawns) {
    out.U32(e.kind);
    out.U32(e.name);
  }
  return out;
}

namespace {

void WriteStrippedGeoset(MdlBytes* out, const MdlStrippedGeosetOut& g) {
  const u32 v = u32(g.positions.size() / 3);
  out->U32(g.flags);
  out->U16(g.material);
  out->U16(0);
  out->U32(u32(g.indices.size()));
  out->U32(v);
  out->U32(g.texSetCount);
  out->U32(u32(g.groupVertexCounts.size()));
  out->U32(u32(g.transformIndices.size()));
  out->U32(u32(g.locked.size()));
  for (u16 i : g.indices) out->U16(i);
  for (float f : g.positions) out->F32(f);
  for (u32 k = 0; k < v; ++k)
    out->U32(MdlPackNormal(g.normals[3 * k], g.normals[3 * k + 1], g.normals[3 * k + 2]));
  const MdlTexRunsOut runs = MdlMakeTexRuns(g.uv);
  MdlWriteTexRuns(out, runs);
  for (u16 f : runs.fractions) out->U16(f);
  for (u16 c : g.groupVertexCounts) out->U16(c);
  for (u8 c : g.groupTransformCounts) out->U8(c);
  for (u8 c : g.transformIndices) out->U8(c);
  for (u16 l : g.locked) {
    out->U16(l);
    out->Zeros(10);
  }
}

}  // namespace

MdlBytes MdlWriteStrippedGeometry(const std::vector<MdlStrippedGeosetOut>& geosets,
                                  float lod2Threshold, float lod3Threshold) {
  MdlStrippedGeometryOut g;
  g.geosets = geosets;
  g.lod1Threshold = lod2Threshold;
  g.lod2Threshold = lod3Threshold;
  return MdlWriteStrippedGeometry(g);
}

MdlBytes MdlWriteStrippedGeometry(const MdlStrippedGeometryOut& g) {
  u32 flags = g.extraFlags;
  if (g.lightCount) flags |= 0x02;
  if (g.cloth.Size()) flags |= 0x20;
  if (!g.geosets.empty()) flags |= 0x08;
  if (!g.collision.empty()) flags |= 0x10;
  if (!g.leadLayers.empty()) flags |= 0x400;
  if (g.streakCount) flags |= 0x200;
  if (!g.visGroups.empty()) flags |= 0x100;
  if (g.cloudCount) flags |= 0x04;
  MdlBytes out;
  WriteGeometryHead(&out, flags, g.modelSignature, g.visSignature, g.layered, false,
                    g.classFlags, g.lod1Threshold, g.lod2Threshold);
  if (g.lightCount) {
    out.U32(g.lightCount);
    out.Zeros(28ull * g.lightCount);
  }
  WriteLayered(&out, g.layered, false);
  out.Bytes(g.cloth);
  if (!g.geosets.empty()) {
    out.U32(u32(g.geosets.size()));
    for (const MdlStrippedGeosetOut& s : g.geosets)
      WriteStrippedGeoset(&out, s);
  }
  const auto layer = [&out](const MdlCollisionLayerOut& c) {
    out.U32(u32(c.indices.size()));
    out.U32(u32(c.positions.size() / 3));
    for (u16 i : c.indices) out.U16(i);
    for (float f : c.positions) out.F32(f);
  };
  if (!g.collision.empty()) {
    out.U32(u32(g.collision.size()));
    for (const MdlCollisionLayerOut& c : g.collision)
      layer(c);
  }
  if (!g.leadLayers.empty()) {
    out.U32(u32(g.leadLayers.size()));
    for (const MdlStrippedGeometryOut::LeadLayer& l : g.leadLayers) {
      out.U32(l.lead);
      layer(l.layer);
    }
  }
  if (g.streakCount) {
    out.U32(g.streakCount);
    out.U32(g.streakEmitterCount);
    out.Zeros(16ull * g.streakCount + 84ull * g.streakEmitterCount);
  }
  if (!g.visGroups.empty()) {
    out.U32(u32(g.visGroups.size()));
    for (const std::vector<u32>& group : g.visGroups) {
      out.U32(u32(group.size() / 2));
      for (u32 v : group) out.U32(v);
    }
  }
  if (g.cloudCount) {
    u32 bytes = g.cloudCount * 88 + g.cloudEmitterCount * 80 + g.cloudObstacleCount * 24;
    out.U32(bytes);
    out.U32(g.cloudCount);
    out.U32(g.cloudEmitterCount);
    out.U32(g.cloudObstacleCount);
    out.Zeros(bytes);
  }
  return out;
}

MdlBytes MdlWriteStrippedSkeleton(u32 extentCount, const std::vector<MdlStrippedBoneOut>& bones,
                                  u32 sequenceCount) {
  MdlStrippedSkeletonOut s;
  s.extents.assign(extentCount, {0, 0, 0, 0});
  s.bones = bones;
  for (u32 i = 0; i < sequenceCount; ++i) {
    MdlStrippedSequenceOut q;
    q.id = i + 1;
    s.sequences.push_back(q);
  }
  return MdlWriteStrippedSkeleton(s);
}

MdlBytes MdlWriteStrippedSkeleton(const MdlStrippedSkeletonOut& s) {
  u32 flags = 0x10 | s.headerFlags;
  if (!s.keyPointKeys.empty()) flags |= 0x08;
  if (!s.events.empty()) flags |= 0x100;
  if (!s.deformers.empty()) flags |= 0x4000;
  if (!s.sounds.empty() || s.dependencyCount) flags |= 0x200;
  if (s.colorTrackCount) flags |= 0x40;
  if (!s.spawns.empty()) flags |= 0x8000;
  if (!s.visTracks.empty()) flags |= 0x80;
  MdlBytes out;
  out.U32(38);
  out.U32(0);
  out.U32(flags);
  out.U32(s.modelSignature);
  out.U32(s.visSignature);
  out.U32(u32(s.extents.size()));
  out.U32(u32(s.sequences.size()));
  out.U32(s.classFlags);
  out.F32(0);  // fade distance: the default
  out.U32(0);  // kind
  out.F32(1);  // scale
  for (const auto& e : s.extents) {
    out.U32(u32(e[0]));
    out.F32(e[1]);
    out.F32(e[2]);
    out.F32(e[3]);
  }
  if (!s.keyPointKeys.empty()) {
    out.U32(u32(s.keyPointKeys.size()));
    for (size_t i = 0; i < s.keyPointKeys.size(); ++i) {
      out.U32(s.keyPointKeys[i]);
      const std::array<float, 3> offset =
          i < s.keyPointOffsets.size() ? s.keyPointOffsets[i] : std::array<float, 3>{};
      out.F32(offset[0]);
      out.F32(offset[1]);
      out.F32(offset[2]);
      out.Zeros(8);
    }
  }
  out.U32(u32(s.bones.size()));
  out.U32(s.stackDepth);
  for (const MdlStrippedBoneOut& b : s.bones) {
    out.F32(b.pivot[0]);
    out.F32(b.pivot[1]);
    out.F32(b.pivot[2]);
    out.U32(b.flags);
    out.U16(u32(b.positionTimes.size()));
    out.U16(u32(b.rotationTimes.size()));
    out.U16(u32(b.scaleTimes.size()));
    MdlWriteDeltaDeltaVLE(&out, b.positionTimes.data(), u32(b.positionTimes.size()));
    for (float f : b.positions) out.F32(f);
    std::vector<u16> angles;
    for (const auto& r : b.rotations)
      angles.insert(angles.end(), r.begin(), r.end());
    MdlWriteRotationKeys(&out, b.rotationTimes.data(), angles.data(),
                         u32(b.rotationTimes.size()));
    MdlWriteDeltaDeltaVLE(&out, b.scaleTimes.data(), u32(b.scaleTimes.size()));
    for (float f : b.scales) out.F32(f);
  }
  if (!s.events.empty()) {
    out.U32(u32(s.events.size()));
    for (const auto& e : s.events) out.U32(u32(e.first));
    for (const auto& e : s.events) out.U8(e.second);
  }
  for (const MdlStrippedSequenceOut& q : s.sequences) {
    out.U32(q.id);
    out.U32(u32(q.start));
    out.U32(u32(q.end));
    out.U8(q.firstEvent);
    out.U8(q.endEvent);
    out.F32(q.value);
    out.U32(u32(q.loopOffset));
  }
  if (!s.deformers.empty()) {
    out.U32(u32(s.deformers.size()));
    for (const std::vector<u32>& d : s.deformers) {
      out.Zeros(12);
      out.U32(u32(d.size()));
      for (u32 bone : d) out.U32(bone);
    }
  }
  if (flags & 0x200) {
    out.U32(u32(s.sounds.size()) | (s.soundsWide ? 0x10000 : 0));
    out.U32(s.dependencyCount);
    for (const MdlStrippedSoundOut& e : s.sounds) {
      out.U32(u32(e.time));
      out.U32(e.sequence);
      if (s.soundsWide)
        out.U16(e.variant);
      else
        out.U8(e.variant);
      out.U8(e.name);
      out.F32(e.distanceScale);
      for (s16 p : e.position) out.U16(u16(p));
    }
    out.Zeros(12ull * s.dependencyCount);
  }
  if (s.colorTrackCount) {
    out.U32(s.colorTrackCount);
    for (u32 i = 0; i < s.colorTrackCount; ++i) {
      out.U32(i + 1);
      out.U32(2);
      out.U32(0);  // key times, then the colours
      out.U32(100);
      out.U32(0xFF000000u | i);
      out.U32(0xFFFFFFFFu);
    }
  }
  if (!s.spawns.empty()) {
    out.U32(u32(s.spawns.size()));
    for (const auto& e : s.spawns) out.U32(u32(e.first));
    for (const auto& e : s.spawns) out.U8(e.second.first);
    for (const auto& e : s.spawns) out.U8(e.second.second);
  }
  if (!s.visTracks.empty()) {
    out.U32(u32(s.visTracks.size()));
    for (u32 i = 0; i < s.visTracks.size(); ++i) {
      out.U32(i);
      out.U32(u32(s.visTracks[i].size()));
      out.U32(0);
      for (s32 t : s.visTracks[i]) out.U32(u32(t));
    }
  }
  return out;
}

MdlBytes MdlWriteAnimFileList(const std::vector<std::u16string>& names) {
  MdlBytes out;
  out.U32(1);
  out.U32(u32(names.size()));
  for (const std::u16string& n : names) out.Str16(n);
  return out;
}

MdlBytes MdlWriteStrippedStrings(const std::vector<std::u16string>& strings) {
  MdlBytes out;
  out.U32(1);
  MdlWriteStringTable(&out, strings);
  return out;
}

MdlBytes MdlWriteCollisionFlags(u32 geometryClassFlags, u32 skeletonClassFlags) {
  MdlBytes out;
  out.U32(1);
  out.U32(geometryClassFlags);
  out.U32(skeletonClassFlags);
  return out;
}

MdlBytes MdlWriteCollisionRecords(const std::vector<std::array<u32, 4>>& records) {
  MdlBytes out;
  out.U32(2);
  out.U32(u32(records.size()));
  for (const auto& r : records)
    for (u32 v : r) out.U32(v);
  return out;
}

MdlBytes MdlWriteCollisionCylinders(const std::vector<std::array<float, 4>>& cylinders) {
  MdlBytes out;
  out.U32(1);
  out.U32(u32(cylinders.size()));
  for (const auto& c : cylinders) {
    out.U32(u32(c[0]));
    out.F32(c[1]);
    out.F32(c[2]);
    out.F32(c[3]);
  }
  return out;
}

MdlBytes MdlWriteCollisionPlanes(const std::vector<MdlPlaneRecordOut>& records) {
  MdlBytes out;
  out.U32(1);
  out.U32(u32(records.size()));
  for (const MdlPlaneRecordOut& r : records) {
    out.U32(r.kind);
    out.U32(u32(r.planes.size()));
    for (const auto& p : r.planes)
      for (float f : p) out.F32(f);
  }
  return out;
}

MdlBytes MdlWriteStrippedClothSection(const std::vector<MdlStrippedClothOut>& cloths) {
  MdlBytes records;
  for (const MdlStrippedClothOut& c : cloths) {
    const u32 vertexCount = u32(c.vertices.size() / (3 + 2 * c.texSets));
    records.U32(u32(c.groupTransformCounts.size()));
    records.U32(u32(c.transformIds.size()));
    records.U32(c.material);
    records.U8(c.flags);
    records.U32(c.carried32);
    records.U8(c.carried8);
    records.U8(c.bend);
    records.U8(c.texSets);
    records.U16(vertexCount);
    records.U32(u32(c.indices.size()));
    records.U16(c.lockCount);
    records.U8(u32(c.colliders.size()));
    records.U16(u32(c.softLocks.size()));
    for (u32 v : c.groupTransformCounts) records.U32(v);
    for (u32 v : c.transformIds) records.U32(v);
    for (u32 v : c.groupWords) records.U32(v);
    for (float f : c.vertices) records.F32(f);
    for (u16 i : c.indices) records.U16(i);
    for (const auto& collider : c.colliders)
      for (u32 v : collider) records.U32(v);
    for (const auto& [vertex, weight] : c.softLocks) {
      records.U16(vertex);
      records.U8(weight);
    }
  }
  MdlBytes out;
  out.U32(records.Size());
  out.U32(u32(cloths.size()));
  out.Bytes(records);
  return out;
}
