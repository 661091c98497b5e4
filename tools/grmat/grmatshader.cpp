#include "tools/grmat/grmatshader.h"

#include <cstring>

#include "engine/gr/grmatfile.h"

namespace {

constexpr u32 Tag(const char (&s)[5]) {
  return u32(u8(s[0])) | u32(u8(s[1])) << 8 | u32(u8(s[2])) << 16 | u32(u8(s[3])) << 24;
}

// Appends words; offsets are filled in as their targets are placed.
class Layout {
 public:
  u32 Here() const { return u32(m_bytes.size()); }
  u32 Put(u32 value) {
    const u32 at = Here();
    m_bytes.resize(at + 4);
    std::memcpy(&m_bytes[at], &value, 4);
    return at;
  }
  void PutAll(const std::vector<u32>& words) {
    for (u32 w : words) Put(w);
  }
  u32 Reserve(u32 words) {
    const u32 at = Here();
    m_bytes.resize(at + 4 * words, 0);
    return at;
  }
  // A zero-terminated name padded to a word.
  void PutName(const std::string& name) {
    const u32 padded = (u32(name.size()) / 4 + 1) * 4;
    const u32 at = Here();
    m_bytes.resize(at + padded, 0);
    std::memcpy(&m_bytes[at], name.data(), name.size());
  }
  void Patch(u32 at, u32 value) { std::memcpy(&m_bytes[at], &value, 4); }
  void PointHere(u32 field) { Patch(field, Here() - field); }
  // Patches the size word of a record that started at `start`.
  void EndRecord(u32 start) { Patch(start + 4, Here() - start - 8); }
  std::vector<u8> Take() { return std::move(m_bytes); }

 private:
  std::vector<u8> m_bytes;
};

void WriteProgram(Layout& out, const GrmatShaderProgram& program) {
  const u32 start = out.Put(Tag("SHAD"));
  out.Put(0);
  out.Put(u32(program.tokens.size()));
  const u32 tokens = out.Put(0);
  out.Put(u32(program.constants.size()));
  const u32 regs = out.Put(0);
  const u32 names = out.Put(0);
  out.PointHere(tokens);
  out.PutAll(program.tokens);
  out.PointHere(regs);
  for (const GrmatShaderConstant& c : program.constants) out.Put(c.count << 16 | c.reg);
  out.PointHere(names);
  const u32 nameTable = out.Reserve(u32(program.constants.size()));
  for (u32 i = 0; i < program.constants.size(); ++i) {
    out.PointHere(nameTable + 4 * i);
    out.PutName(program.constants[i].name);
  }
  out.EndRecord(start);
}

void WritePass(Layout& out, const GrmatPass& d) {
  const u32 start = out.Put(Tag("PASS"));
  out.Put(0);
  out.Put(u32(d.renderBlock.size()));
  const u32 render = out.Put(0);
  out.Put(u32(d.samplers.size()));
  const u32 samplers = out.Put(0);
  out.Put(d.pixelShader);
  out.Put(d.vertexShader);
  out.Put(u32(d.texGen.size()));
  const u32 texGen = out.Put(0);
  const u32 transforms = out.Put(0);
  out.Put(d.keyBits);
  out.Put(d.flags);
  out.PointHere(render);
  out.PutAll(d.renderBlock);
  out.PointHere(samplers);
  out.PutAll(d.samplers);
  out.PointHere(texGen);
  out.PutAll(d.texGen);
  out.PointHere(transforms);
  out.PutAll(d.transforms);
  out.EndRecord(start);
}

}  // namespace

std::vector<u8> GrmatWriteShaderChunk(const std::vector<GrmatSamplerSet>& sets,
                                      const std::vector<GrmatShaderProgram>& programs,
                                      const std::vector<GrmatTechnique>& techniques) {
  Layout out;
  out.Put(GRMAT_TAG_DX9S);
  out.Put(0);
  out.Put(u32(sets.size()));
  const u32 setTable = out.Put(0);
  out.Put(u32(programs.size()));
  const u32 programTable = out.Put(0);
  out.Put(u32(techniques.size()));
  const u32 techTable = out.Put(0);
  out.PointHere(setTable);
  const u32 setEntries = out.Reserve(u32(sets.size()));
  out.PointHere(programTable);
  const u32 programEntries = out.Reserve(u32(programs.size()));
  out.PointHere(techTable);
  const u32 techEntries = out.Reserve(u32(techniques.size()));
  for (u32 i = 0; i < sets.size(); ++i) {
    out.PointHere(setEntries + 4 * i);
    out.Put(sets[i].layer);
    out.Put(u32(sets[i].block.size()));
    const u32 block = out.Put(0);
    out.PointHere(block);
    out.PutAll(sets[i].block);
  }
  for (u32 i = 0; i < programs.size(); ++i) {
    out.PointHere(programEntries + 4 * i);
    WriteProgram(out, programs[i]);
  }
  for (u32 t = 0; t < techniques.size(); ++t) {
    const GrmatTechnique& tech = techniques[t];
    out.PointHere(techEntries + 4 * t);
    const u32 start = out.Put(Tag("TECH"));
    out.Put(0);
    const u32 name = out.Put(0);
    out.Put(0);
    out.Put(u32(tech.passes.size()));
    const u32 passTable = out.Put(0);
    out.Put(u32(tech.minPs) | u32(tech.minVs) << 16);
    out.PointHere(name);
    out.PutName(tech.name);
    out.EndRecord(start);
    out.PointHere(passTable);
    const u32 passEntries = out.Reserve(u32(tech.passes.size()));
    for (u32 p = 0; p < tech.passes.size(); ++p) {
      out.PointHere(passEntries + 4 * p);
      WritePass(out, tech.passes[p]);
    }
  }
  out.EndRecord(0);
  return out.Take();
}
