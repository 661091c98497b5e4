#include "tools/grmat/grmatasm.h"

#include <cstring>
#include <sstream>
#include <vector>

namespace {

constexpr u32 PS_1_1 = 0xFFFF0101;
constexpr u32 PS_2_0 = 0xFFFF0200;
constexpr u32 VS_1_1 = 0xFFFE0101;
constexpr u32 PARAM = 0x80000000;
constexpr u32 OP_DCL = 31;
constexpr u32 OP_DEF = 81;
constexpr u32 END = 0x0000FFFF;
constexpr u32 SAMPLER_2D = 2;
constexpr u32 SWIZZLE_IDENTITY = 0xE4;

struct OpInfo {
  const char* name;
  u32 opcode;
  u32 sources;
  bool pixelOnly;
};
constexpr OpInfo OPS[] = {
    {"mov", 1, 1, false},  {"add", 2, 2, false},   {"sub", 3, 2, false}, {"mad", 4, 3, false},
    {"mul", 5, 2, false},  {"rcp", 6, 1, false},   {"rsq", 7, 1, false}, {"dp3", 8, 2, false},
    {"dp4", 9, 2, false},  {"min", 10, 2, false},  {"max", 11, 2, false}, {"slt", 12, 2, false},
    {"sge", 13, 2, false}, {"frc", 19, 1, false},  {"lrp", 18, 3, true}, {"abs", 35, 1, true},
    {"cmp", 88, 3, true},  {"texld", 66, 2, true}, {"tex", 66, 0, true},
    // ps_1_1 texture addressing: the rows of a 3 x 3 matrix (texture
    // coordinates times the source) and the reflection of the eye vector
    // (the rows' fourth components) about the normal they make.
    {"texm3x3pad", 73, 1, true}, {"texm3x3vspec", 77, 1, true},
};

// Result shifts of ps_1_x instructions, written as suffixes (mul_x2).
struct ShiftName {
  const char* suffix;
  u32 shift;  // four-bit two's complement
};
constexpr ShiftName SHIFTS[] = {{"_x2", 1}, {"_x4", 2}, {"_d2", 15}};

struct RegName {
  const char* prefix;
  u32 type;
  s32 number;  // fixed number, or -1: the digits that follow
};
constexpr RegName PIXEL_REGS[] = {
    {"oC", 8, -1}, {"oDepth", 9, 0}, {"r", 0, -1}, {"v", 1, -1},
    {"c", 2, -1},  {"t", 3, -1},     {"s", 10, -1},
};
constexpr RegName VERTEX_REGS[] = {
    {"oPos", 4, 0}, {"oFog", 4, 1}, {"oPts", 4, 2}, {"oD", 5, -1}, {"oT", 6, -1},
    {"r", 0, -1},   {"v", 1, -1},   {"c", 2, -1},   {"a", 3, -1},
};

u32 RegToken(u32 type, u32 number) {
  return PARAM | (type & 7) << 28 | ((type >> 3) & 3) << 11 | number;
}

class CAssembler {
 public:
  CAssembler(GrmatShaderProgram* program, std::string* error)
      : m_program(program), m_error(error) {}
  bool Run(const std::string& text);

 private:
  bool Line(std::string line);
  bool Fail(const std::string& what) {
    *m_error = "line " + std::to_string(m_line) + ": " + what;
    return false;
  }
  bool Register(const std::string& text, u32* type, u32* number);
  bool Destination(std::string text, u32 modifiers, u32* token);
  bool Source(std::string text, u32* token);
  bool Component(char c, u32* index);
  bool Pixel() const { return m_version == PS_1_1 || m_version == PS_2_0; }
  // ps_2_0 instruction tokens carry their length; vs_1_1 ones do not.
  u32 InstructionToken(u32 opcode, u32 length) const {
    return m_version == PS_2_0 ? opcode | length << 24 : opcode;
  }
  void Emit(const std::vector<u32>& tokens) {
    m_program->tokens.insert(m_program->tokens.end(), tokens.begin(), tokens.end());
  }

  GrmatShaderProgram* m_program;
  std::string* m_error;
  u32 m_line = 0;
  u32 m_version = 0;
};

std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  for (char c : text) {
    if (c == ',' || c == ' ' || c == '\t') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

bool CAssembler::Run(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    ++m_line;
    if (!Line(line)) return false;
  }
  if (!m_version) return Fail("no version line (ps_1_1, ps_2_0 or vs_1_1)");
  m_program->tokens.push_back(END);
  return true;
}

bool CAssembler::Component(char c, u32* index) {
  const char* names = "xyzw";
  const char* colours = "rgba";
  for (u32 i = 0; i < 4; ++i) {
    if (c == names[i] || c == colours[i]) {
      *index = i;
      return true;
    }
  }
  return false;
}

bool CAssembler::Register(const std::string& text, u32* type, u32* number) {
  const bool pixel = Pixel();
  const RegName* names = pixel ? PIXEL_REGS : VERTEX_REGS;
  const size_t count = pixel ? std::size(PIXEL_REGS) : std::size(VERTEX_REGS);
  for (size_t i = 0; i < count; ++i) {
    const size_t length = std::strlen(names[i].prefix);
    if (text.compare(0, length, names[i].prefix) != 0) continue;
    const std::string rest = text.substr(length);
    if (names[i].number >= 0) {
      if (!rest.empty()) continue;
      *number = u32(names[i].number);
    } else {
      if (rest.empty() || rest.find_first_not_of("0123456789") != std::string::npos) continue;
      // Bounded before the conversion, which throws or wraps on a long number.
      if (rest.size() > 9 || (*number = u32(std::stoul(rest))) > 0x7FF)
        return Fail("register number too large: " + text);
    }
    *type = names[i].type;
    return true;
  }
  return Fail("unknown register: " + text);
}

bool CAssembler::Destination(std::string text, u32 modifiers, u32* token) {
  u32 mask = 0xF;
  const size_t dot = text.find('.');
  if (dot != std::string::npos) {
    mask = 0;
    s32 last = -1;
    for (char c : text.substr(dot + 1)) {
      u32 index = 0;
      if (!Component(c, &index) || s32(index) <= last) return Fail("bad write mask: " + text);
      mask |= 1u << index;
      last = s32(index);
    }
    if (!mask) return Fail("empty write mask: " + text);
    text.resize(dot);
  }
  u32 type = 0, number = 0;
  if (!Register(text, &type, &number)) return false;
  *token = RegToken(type, number) | mask << 16 | modifiers << 20;
  return true;
}

bool CAssembler::Source(std::string text, u32* token) {
  u32 modifier = 0;
  if (!text.empty() && text[0] == '-') {
    modifier = 1;
    text.erase(0, 1);
  }
  u32 swizzle = SWIZZLE_IDENTITY;
  const size_t dot = text.find('.');
  // ps_1_x's signed scale (2 (x - 0.5)), written after the register: t0_bx2.
  const size_t bx2 = text.find("_bx2");
  if (bx2 != std::string::npos) {
    if (m_version != PS_1_1 || bx2 + 4 != std::min(dot, text.size()))
      return Fail("_bx2 needs a ps_1_1 register: " + text);
    modifier = modifier ? 5 : 4;
    text.erase(bx2, 4);
  }
  const size_t swizzleAt = text.find('.');
  if (swizzleAt != std::string::npos) {
    const std::string s = text.substr(swizzleAt + 1);
    if (s.empty() || s.size() > 4) return Fail("bad swizzle: " + text);
    swizzle = 0;
    u32 index = 0;
    for (u32 i = 0; i < 4; ++i) {
      // Fewer than four components repeat the last one.
      if (i < s.size() && !Component(s[i], &index)) return Fail("bad swizzle: " + text);
      swizzle |= index << (2 * i);
    }
    text.resize(swizzleAt);
  }
  u32 type = 0, number = 0;
  if (!Register(text, &type, &number)) return false;
  *token = RegToken(type, number) | swizzle << 16 | modifier << 24;
  return true;
}

bool CAssembler::Line(std::string line) {
  for (const char* start : {";", "#", "//"}) {
    const size_t at = line.find(start);
    if (at != std::string::npos) line.resize(at);
  }
  std::vector<std::string> words = Split(line);
  if (words.empty()) return true;
  std::string word = words[0];
  if (word == "ps_1_1" || word == "ps_2_0" || word == "vs_1_1") {
    if (m_version) return Fail("a second version line");
    if (words.size() != 1) return Fail("text after the version");
    m_version = word == "ps_1_1" ? PS_1_1 : word == "ps_2_0" ? PS_2_0 : VS_1_1;
    m_program->tokens.push_back(m_version);
    return true;
  }
  if (!m_version) return Fail("the version line must come first");
  const bool pixel = Pixel();
  if (word == "const") {
    if (words.size() < 3 || words.size() > 4) return Fail("const <Name> c<N> [count]");
    u32 type = 0, number = 0;
    if (!Register(words[2], &type, &number)) return false;
    if (type != 2) return Fail("const names a constant register: " + words[2]);
    u32 count = 1;
    if (words.size() == 4) {
      if (words[3].find_first_not_of("0123456789") != std::string::npos || words[3].size() > 3)
        return Fail("bad register count: " + words[3]);
      count = u32(std::stoul(words[3]));
      if (!count) return Fail("a constant of no registers");
    }
    m_program->constants.push_back({words[1], number, count});
    return true;
  }
  if (word == "def") {
    if (words.size() != 6) return Fail("def c<N>, x, y, z, w");
    u32 dst = 0;
    if (!Destination(words[1], 0, &dst)) return false;
    std::vector<u32> tokens = {InstructionToken(OP_DEF, 5), dst};
    for (u32 i = 2; i < 6; ++i) {
      char* end = nullptr;
      const float value = std::strtof(words[i].c_str(), &end);
      if (end == words[i].c_str() || *end) return Fail("bad number: " + words[i]);
      u32 bits = 0;
      std::memcpy(&bits, &value, 4);
      tokens.push_back(bits);
    }
    Emit(tokens);
    return true;
  }
  // Vertex inputs by usage: position 0, normal 3, texture coordinates 5,
  // tangent 6, binormal 7, colour 10 (usage index 0; dcl_texcoord1 to
  // dcl_texcoord7 name the other sets).
  u32 usageIndex = 0;
  if (word.size() == 13 && word.compare(0, 12, "dcl_texcoord") == 0 && word[12] >= '1' &&
      word[12] <= '7') {
    usageIndex = u32(word[12] - '0');
    word.resize(12);
  }
  const bool vertexUsage =
      word == "dcl_position" || word == "dcl_normal" || word == "dcl_texcoord" ||
      word == "dcl_color" || word == "dcl_tangent" || word == "dcl_binormal";
  if (word == "dcl" || word == "dcl_2d" || vertexUsage) {
    if (words.size() != 2) return Fail(word + " takes one register");
    u32 dst = 0;
    if (!Destination(words[1], 0, &dst)) return false;
    u32 usage = PARAM;
    if (word == "dcl_2d") {
      if (!pixel) return Fail("dcl_2d in a vertex program");
      usage |= SAMPLER_2D << 27;
    } else if (vertexUsage == pixel) {
      return Fail(word + (pixel ? " in a pixel program" : " needs a usage in a vertex program"));
    } else if (word == "dcl_texcoord") {
      usage |= 5 | usageIndex << 16;
    } else if (word == "dcl_color") {
      usage |= 10;
    } else if (word == "dcl_normal") {
      usage |= 3;
    } else if (word == "dcl_tangent") {
      usage |= 6;
    } else if (word == "dcl_binormal") {
      usage |= 7;
    }
    Emit({InstructionToken(OP_DCL, 2), usage, dst});
    return true;
  }
  std::string name = word;
  u32 modifiers = 0;
  if (name.size() > 4 && name.compare(name.size() - 4, 4, "_sat") == 0) {
    if (!pixel) return Fail("_sat in a vertex program");
    modifiers = 1;
    name.resize(name.size() - 4);
  }
  for (const ShiftName& shift : SHIFTS) {
    const size_t length = std::strlen(shift.suffix);
    if (name.size() > length && name.compare(name.size() - length, length, shift.suffix) == 0) {
      if (m_version != PS_1_1) return Fail(std::string(shift.suffix) + " needs ps_1_1");
      modifiers |= shift.shift << 4;
      name.resize(name.size() - length);
      break;
    }
  }
  for (const OpInfo& op : OPS) {
    if (name != op.name) continue;
    if (op.pixelOnly && !pixel) return Fail(name + " in a vertex program");
    const bool ps11Only = name == "tex" || name.compare(0, 6, "texm3x") == 0;
    if (ps11Only != (m_version == PS_1_1) && (ps11Only || name == "texld"))
      return Fail(name + (ps11Only ? " needs ps_1_1" : " needs ps_2_0"));
    if (words.size() != 2 + op.sources)
      return Fail(name + " takes " + std::to_string(op.sources + 1) + " operands");
    std::vector<u32> tokens = {InstructionToken(op.opcode, 1 + op.sources), 0};
    if (!Destination(words[1], modifiers, &tokens[1])) return false;
    for (u32 i = 0; i < op.sources; ++i) {
      u32 token = 0;
      if (!Source(words[2 + i], &token)) return false;
      tokens.push_back(token);
    }
    Emit(tokens);
    return true;
  }
  return Fail("unknown instruction: " + word);
}

}  // namespace

bool GrmatAssemble(const std::string& text, GrmatShaderProgram* program, std::string* error) {
  *program = {};
  return CAssembler(program, error).Run(text);
}
