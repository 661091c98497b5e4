#include "tools/grmat/grmatsource.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <map>
#include <sstream>

#include "tools/grmat/grmatasm.h"
#include "tools/grmat/grmatwrite.h"

namespace {

struct Name {
  const char* name;
  u32 value;
};

// Only states the back end can reset after the pass (those with a default):
// it refuses a material whose pass names any other. Depth writes are the
// material's flags, given where it is created.
constexpr Name RENDER_STATES[] = {
    {"ALPHATESTENABLE", 15}, {"SRCBLEND", 19}, {"DESTBLEND", 20},
    {"CULLMODE", 22},        {"ALPHAREF", 24}, {"ALPHAFUNC", 25},
    {"ALPHABLENDENABLE", 27},
};
constexpr Name RENDER_VALUES[] = {
    {"FALSE", 0},    {"TRUE", 1},        {"ZERO", 1},      {"ONE", 2},
    {"SRCCOLOR", 3}, {"SRCALPHA", 5},    {"INVSRCALPHA", 6}, {"DESTCOLOR", 9},
};
constexpr Name SAMPLER_STATES[] = {
    {"ADDRESSU", 1}, {"ADDRESSV", 2}, {"MAGFILTER", 5}, {"MINFILTER", 6}, {"MIPFILTER", 7},
};
constexpr Name SAMPLER_VALUES[] = {
    {"WRAP", 1}, {"CLAMP", 3}, {"NONE", 0}, {"POINT", 1}, {"LINEAR", 2},
};
constexpr u32 MAX_TEXTURES = 8;  // over all passes; one pass samples at most MAX_SAMPLERS
constexpr u32 PASS_TEXTURE_TRANSFORMS = 0x800;  // pass flag: upload the texture transforms
constexpr u32 MAX_SAMPLERS = 7;

template <size_t N>
bool Lookup(const Name (&names)[N], const std::string& word, u32* value) {
  for (const Name& n : names) {
    if (word == n.name) {
      *value = n.value;
      return true;
    }
  }
  if (word.empty() || word.find_first_not_of("0123456789") != std::string::npos ||
      word.size() > 9)
    return false;
  *value = u32(std::strtoul(word.c_str(), nullptr, 10));
  return true;
}

// A state block: `maskWords` masks, then the values in state order.
template <size_t S, size_t V>
bool Block(const std::vector<std::string>& words, size_t first, u32 maskWords,
           const Name (&states)[S], const Name (&values)[V], std::vector<u32>* block,
           std::string* error) {
  if ((words.size() - first) % 2) {
    *error = "states come in pairs of a state and a value";
    return false;
  }
  std::map<u32, u32> set;
  for (size_t i = first; i < words.size(); i += 2) {
    u32 state = 0, value = 0;
    if (!Lookup(states, words[i], &state) || state >= 32 * maskWords) {
      *error = "unknown state " + words[i];
      return false;
    }
    if (!Lookup(values, words[i + 1], &value)) {
      *error = "unknown value " + words[i + 1];
      return false;
    }
    if (!set.emplace(state, value).second) {
      *error = "state " + words[i] + " named twice";
      return false;
    }
  }
  block->assign(maskWords, 0);
  for (const auto& [state, value] : set) {
    (*block)[state / 32] |= 1u << (state % 32);
    block->push_back(value);
  }
  return true;
}

bool Number(const std::string& word, u32 limit, u32* value) {
  if (word.empty() || word.size() > 2 || word.find_first_not_of("0123456789") != std::string::npos)
    return false;
  *value = u32(std::strtoul(word.c_str(), nullptr, 10));
  return *value < limit;
}

// A texture-coordinate code: decimal or 0x hexadecimal, below 2^24.
bool Code(const std::string& word, u32* value) {
  const bool hex = word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X');
  const std::string digits = hex ? word.substr(2) : word;
  if (digits.empty() || digits.size() > 8 ||
      digits.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789") != std::string::npos)
    return false;
  *value = u32(std::strtoul(digits.c_str(), nullptr, hex ? 16 : 10));
  return *value < (1u << 24);
}

struct Coord {
  bool given = false;
  u32 code = 0;
  u32 transform = 0xFFFFFFFF;
};

// What one pass of a source names: its programs, samplers, render states and
// coordinates.
struct PassSource {
  u32 firstLine = 0;
  std::vector<GrmatSamplerSet> samplers;
  std::vector<u32> render;
  Coord coords[MAX_SAMPLERS];
  bool anyCoord = false;
  // Texture transforms the pass's own vertex program reads: entry T of the
  // material's list as grTexTrans<S>, in the 2-D form.
  u32 ownTransforms[MAX_SAMPLERS];
  u32 ownTransformCount = 0;
  u32 flags = 0;
  bool havePixel = false, haveVertex = false;
  GrmatShaderProgram pixel, vertex;

  PassSource() { std::fill(std::begin(ownTransforms), std::end(ownTransforms), 0xFFFFFFFF); }
};

// The checks that need the whole pass; "what" without a line number.
bool CheckPass(const PassSource& p, u32 textures, std::string* what) {
  if (!p.havePixel || p.samplers.empty()) {
    *what = "a pass needs a pixel program and a sampler";
    return false;
  }
  if (p.anyCoord && p.haveVertex) {
    *what = "coordinates belong to the generated vertex program";
    return false;
  }
  if (p.ownTransformCount && !p.haveVertex) {
    *what = "transform lines belong to a material's own vertex program";
    return false;
  }
  for (u32 i = u32(p.samplers.size()); i < MAX_SAMPLERS; ++i) {
    if (p.coords[i].given) {
      *what = "coord " + std::to_string(i) + " without its sampler";
      return false;
    }
  }
  for (const GrmatSamplerSet& set : p.samplers) {
    if (set.layer >= textures) {
      *what = "a sampler reads texture " + std::to_string(set.layer) + " of " +
              std::to_string(textures);
      return false;
    }
  }
  return true;
}

// The pass record of a checked pass whose programs sit at `pixelIndex` (and
// the one after it for its own vertex program), with its samplers from
// sampler set `firstSet` on; `generated` is the program index that asks the
// back end to generate the vertex program.
GrmatPass MakePass(const PassSource& p, u32 firstSet, u32 pixelIndex, u32 generated) {
  GrmatPass pass;
  pass.renderBlock = p.render;
  pass.flags = p.flags;
  for (u32 i = 0; i < p.samplers.size(); ++i) pass.samplers.push_back(firstSet + i);
  pass.pixelShader = pixelIndex;
  if (p.haveVertex) {
    pass.vertexShader = pixelIndex + 1;
    // Entries the program reads as grTexTrans<S>: no coordinate code (the
    // program makes its own coordinates), the transform in the 2-D form
    // (translation in the third row), which (u, v, 1) multiplies.
    for (u32 i = 0; i < p.ownTransformCount; ++i) {
      pass.texGen.push_back(0);
      pass.transforms.push_back(p.ownTransforms[i]);
      if (p.ownTransforms[i] != 0xFFFFFFFF) pass.flags |= PASS_TEXTURE_TRANSFORMS;
    }
  } else {
    // An index past the programs: the back end generates the vertex
    // program, one texture-coordinate output per sampler, from set 0 unless
    // a coord line says otherwise.
    pass.vertexShader = generated;
    for (u32 i = 0; i < p.samplers.size(); ++i) {
      pass.texGen.push_back(p.coords[i].code);
      // Entries apply as full 3-D transforms (selector bit 0x100).
      pass.transforms.push_back(p.coords[i].transform == 0xFFFFFFFF
                                    ? p.coords[i].transform
                                    : p.coords[i].transform | 0x100);
      // The pass reads the model's texture transforms.
      if (p.coords[i].transform != 0xFFFFFFFF) pass.flags |= PASS_TEXTURE_TRANSFORMS;
    }
  }
  return pass;
}

}  // namespace

bool GrmatBuildSource(const std::string& text, const GrmatReadProc& read, GrmatSource* out,
                      std::string* error) {
  u32 textures = 0, sortCode = 1, cubes = 0;
  bool lit = false;
  std::vector<PassSource> passes(1);
  std::string techniqueName = "high";
  std::vector<GrmatLayer> fallback;  // as the source lists them; none: the default
  std::istringstream in(text);
  std::string line;
  u32 lineNumber = 0;
  const auto fail = [&](const std::string& what) {
    *error = "line " + std::to_string(lineNumber) + ": " + what;
    return false;
  };
  while (std::getline(in, line)) {
    ++lineNumber;
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    if (w.empty()) continue;
    PassSource& p = passes.back();
    std::string what;
    if (w[0] == "textures") {
      if (w.size() != 2 || !Number(w[1], MAX_TEXTURES + 1, &textures) || !textures)
        return fail("textures <1.." + std::to_string(MAX_TEXTURES) + ">");
    } else if (w[0] == "cube") {
      u32 texture = 0;
      if (w.size() != 2 || !Number(w[1], MAX_TEXTURES, &texture)) return fail("cube <T>");
      cubes |= 1u << texture;
    } else if (w[0] == "pass") {
      if (w.size() != 1) return fail("pass takes nothing");
      passes.emplace_back().firstLine = lineNumber;
    } else if (w[0] == "flags") {
      if (w.size() != 2 || !Code(w[1], &p.flags)) return fail("flags <code>");
    } else if (w[0] == "lit") {
      if (w.size() != 1) return fail("lit takes nothing");
      lit = true;
    } else if (w[0] == "sort") {
      if (w.size() != 2 || !Number(w[1], 12, &sortCode)) return fail("sort <0..11>");
    } else if (w[0] == "vertex" || w[0] == "pixel") {
      const bool pixel = w[0] == "pixel";
      if (w.size() != 2) return fail(w[0] + " <file>");
      if (pixel ? p.havePixel : p.haveVertex) return fail("a second " + w[0] + " program");
      std::string program;
      if (!read(w[1], &program)) return fail("cannot read " + w[1]);
      GrmatShaderProgram& assembled = pixel ? p.pixel : p.vertex;
      if (!GrmatAssemble(program, &assembled, &what)) return fail(w[1] + ", " + what);
      const u32 version = assembled.tokens[0];
      if (((version >> 16) == 0xFFFF) != pixel)
        return fail(w[1] + " is not a " + w[0] + " program");
      (pixel ? p.havePixel : p.haveVertex) = true;
    } else if (w[0] == "sampler") {
      u32 index = 0, texture = 0;
      if (w.size() < 4 || w[2] != "texture" || !Number(w[1], MAX_SAMPLERS, &index) ||
          !Number(w[3], MAX_TEXTURES, &texture))
        return fail("sampler <S> texture <T> [<STATE> <VALUE>]...");
      if (index != p.samplers.size()) return fail("samplers are numbered from 0 in order");
      GrmatSamplerSet set;
      set.layer = texture;
      if (!Block(w, 4, 1, SAMPLER_STATES, SAMPLER_VALUES, &set.block, &what)) return fail(what);
      p.samplers.push_back(set);
    } else if (w[0] == "coord") {
      u32 index = 0;
      Coord c;
      c.given = true;
      const bool shape = (w.size() == 3 || (w.size() == 5 && w[3] == "transform"));
      if (!shape || !Number(w[1], MAX_SAMPLERS, &index) || !Code(w[2], &c.code) ||
          (w.size() == 5 && !Number(w[4], MAX_SAMPLERS, &c.transform)))
        return fail("coord <S> <code> [transform <T>]");
      if (p.coords[index].given) return fail("coord " + w[1] + " named twice");
      p.coords[index] = c;
      p.anyCoord = true;
    } else if (w[0] == "transform") {
      u32 index = 0, entry = 0;
      if (w.size() != 3 || !Number(w[1], MAX_SAMPLERS, &index) ||
          !Number(w[2], MAX_SAMPLERS, &entry))
        return fail("transform <S> <T>");
      if (p.ownTransforms[index] != 0xFFFFFFFF) return fail("transform " + w[1] + " named twice");
      p.ownTransforms[index] = entry;
      p.ownTransformCount = std::max(p.ownTransformCount, index + 1);
    } else if (w[0] == "fallback") {
      // fallback <T> [op <code>] [set <N>]: one fallback layer of texture T.
      GrmatLayer layer;
      u32 set = 0;
      bool ok = w.size() >= 2 && w.size() % 2 == 0 && Number(w[1], MAX_TEXTURES, &layer.texture);
      for (size_t i = 2; ok && i + 1 < w.size(); i += 2) {
        if (w[i] == "op")
          ok = Number(w[i + 1], 16, &layer.op);
        else if (w[i] == "set")
          ok = Number(w[i + 1], 8, &set);
        else
          ok = false;
      }
      if (!ok) return fail("fallback <T> [op <0..15>] [set <0..7>]");
      layer.texArray = s32(set);
      fallback.push_back(layer);
    } else if (w[0] == "technique") {
      if (w.size() != 2 || (w[1] != "high" && w[1] != "medium" && w[1] != "low"))
        return fail("technique <high|medium|low>");
      techniqueName = w[1];
    } else if (w[0] == "render") {
      if (!p.render.empty()) return fail("a second render line");
      if (!Block(w, 1, 2, RENDER_STATES, RENDER_VALUES, &p.render, &what)) return fail(what);
    } else {
      return fail("unknown statement " + w[0]);
    }
  }
  if (!textures) {
    *error = "a material needs textures";
    return false;
  }
  for (const PassSource& p : passes) {
    std::string what;
    if (!CheckPass(p, textures, &what)) {
      *error = p.firstLine ? "the pass of line " + std::to_string(p.firstLine) + ": " + what
                           : what;
      return false;
    }
  }
  if (cubes >> textures) {
    *error = "a cube line names a texture past the material's " + std::to_string(textures);
    return false;
  }
  GrmatDescription description;
  description.textureCount = u8(textures);
  description.sortCode = u8(sortCode);
  description.textureTypes = u16(cubes);
  if (lit) description.flags |= GRMAT_FLAG_LIT;
  CGrmatWriter writer;
  writer.AddDescription(description);
  // The fallback layers, drawn when a device refuses the programs: every
  // texture but cube textures and those only later passes read, in order.
  std::vector<bool> firstPassReads(textures, passes.size() == 1);
  for (const GrmatSamplerSet& set : passes[0].samplers) firstPassReads[set.layer] = true;
  std::vector<GrmatLayer> layers;
  for (const GrmatLayer& layer : fallback) {
    if (layer.texture >= textures || (cubes & (1u << layer.texture))) {
      *error = "a fallback layer names texture " + std::to_string(layer.texture) +
               ", which is past the material's textures or a cube texture";
      return false;
    }
  }
  if (!fallback.empty()) layers = fallback;
  for (u32 i = 0; fallback.empty() && i < textures; ++i) {
    if (firstPassReads[i] && !(cubes & (1u << i))) {
      GrmatLayer layer;
      layer.texture = i;
      layers.push_back(layer);
    }
  }
  // The back end refuses an empty layer set, so such a material would not
  // draw at all on a device without programs.
  if (layers.empty()) {
    *error = "the fallback layers need a texture the first pass reads that is not a cube texture";
    return false;
  }
  writer.AddLayers(layers);
  // Programs in pass order (pixel, then the pass's own vertex program); an
  // index past them all asks for a generated vertex program.
  std::vector<GrmatShaderProgram> programs;
  std::vector<GrmatSamplerSet> sets;
  std::vector<std::pair<u32, u32>> placed;  // first sampler set, pixel program index
  GrmatTechnique technique;
  technique.name = techniqueName;
  technique.minPs = 0;
  technique.minVs = 0;
  for (const PassSource& p : passes) {
    placed.emplace_back(u32(sets.size()), u32(programs.size()));
    sets.insert(sets.end(), p.samplers.begin(), p.samplers.end());
    programs.push_back(p.pixel);
    technique.minPs = std::max(technique.minPs, u16(p.pixel.tokens[0] & 0xFFFF));
    if (p.haveVertex) {
      programs.push_back(p.vertex);
      technique.minVs = std::max(technique.minVs, u16(0x0101));
    }
  }
  out->passes.clear();
  for (u32 i = 0; i < passes.size(); ++i) {
    technique.passes.push_back(
        MakePass(passes[i], placed[i].first, placed[i].second, u32(programs.size())));
    out->passes.push_back({passes[i].pixel, passes[i].vertex});
  }
  const std::vector<u8> chunk = GrmatWriteShaderChunk(sets, programs, {technique});
  writer.AddShaders(chunk.data() + 8, u32(chunk.size() - 8));
  out->bytes = writer.Bytes();
  return true;
}
