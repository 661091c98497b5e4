#include "tools/sndasm/sndasm.h"

#include <cstdlib>
#include <map>
#include <sstream>

#include "base/rtl/array.h"
#include "base/services/riff.h"
#include "engine/sound/sndscript.h"

namespace {

const char* const MNEMONICS[SND_SCRIPT_OPCODES] = {
    "pushr",   "setr",       "push",     "drop",       "add",             "sub",
    "lt",      "jz",         "jnz",      "jmp",        "end",             "wait",
    "rand",    "play",       "pan",      "volume",     "freq",            "mode3d",
    "ignore",  "duration",   "volkey",   "pankey",     "freqkey",         "voloffset",
    "category", "mood",      "music",    "waitend",    "eq",              "environment",
    "musicalive", "musicstopqueued", "setmood", "priority", "musicvalue", "musicbit",
    "filter",  "hook",       "musicstopall", "randnot", "ne",             "typescale",
    "occlusion", "distance", "setlocal", "getlocal",   "setvalue",        "getvalue"};

bool ParseNumber(const std::string& text, s64* value) {
  if (text.empty())
    return false;
  char* end = nullptr;
  *value = std::strtoll(text.c_str(), &end, 0);
  return end && !*end;
}

struct Line {
  int number;
  u8 op;
  std::string operand;
  u32 offset;
};

}  // namespace

const char* SndAsmMnemonic(u8 opcode) {
  return opcode < SND_SCRIPT_OPCODES ? MNEMONICS[opcode] : nullptr;
}

bool SndAsmAssemble(const std::string& text, std::vector<u8>* code, std::string* error) {
  std::map<std::string, u8> ops;
  for (u8 i = 0; i < SND_SCRIPT_OPCODES; ++i)
    ops[MNEMONICS[i]] = i;
  std::map<std::string, u32> labels;
  std::vector<Line> lines;
  std::istringstream in(text);
  std::string raw;
  int number = 0;
  u32 offset = 0;
  auto fail = [&](const std::string& why) {
    *error = "line " + std::to_string(number) + ": " + why;
    return false;
  };
  while (std::getline(in, raw)) {
    ++number;
    const size_t comment = raw.find(';');
    if (comment != std::string::npos)
      raw.resize(comment);
    std::istringstream words(raw);
    std::string word;
    if (!(words >> word))
      continue;
    if (word.back() == ':') {
      word.pop_back();
      if (word.empty() || labels.count(word))
        return fail("bad or repeated label '" + word + "'");
      labels[word] = offset;
      if (!(words >> word))
        continue;
    }
    auto it = ops.find(word);
    if (it == ops.end())
      return fail("unknown instruction '" + word + "'");
    Line line{number, it->second, "", offset};
    const u8 size = SND_SCRIPT_OP_SIZE[line.op];
    if (size > 1 && !(words >> line.operand))
      return fail("'" + word + "' needs an operand");
    std::string extra;
    if (words >> extra)
      return fail("unexpected '" + extra + "'");
    lines.push_back(line);
    offset += size;
  }
  code->clear();
  for (const Line& line : lines) {
    number = line.number;
    code->push_back(line.op);
    const u8 size = SND_SCRIPT_OP_SIZE[line.op];
    if (size == 1)
      continue;
    s64 value = 0;
    if (size == 3) {
      auto label = labels.find(line.operand);
      if (label != labels.end())
        value = label->second;
      else if (!ParseNumber(line.operand, &value))
        return fail("unknown label '" + line.operand + "'");
      if (value < 0 || value > 0xFFFF)
        return fail("jump target out of range");
    } else if (!ParseNumber(line.operand, &value)) {
      return fail("bad number '" + line.operand + "'");
    }
    if (size == 2 && (value < 0 || value > 255))
      return fail("register out of range");
    if (size == 5 && (value < INT32_MIN || value > UINT32_MAX))
      return fail("number out of range");
    for (u8 i = 0; i + 1 < size; ++i)
      code->push_back(static_cast<u8>(static_cast<u64>(value) >> (8 * i)));
  }
  return true;
}

std::vector<u8> SndAsmBuildFile(const std::vector<std::u16string>& names,
                                const std::vector<u8>& code) {
  HRiff riff = RiffCreate(8);
  TArray<u8>* chunk = RiffLockChunkWrite(riff, SND_SCRIPT_CHUNK_NAMES);
  for (const std::u16string& name : names) {
    for (char16_t ch : name) {
      chunk->Push(static_cast<u8>(ch));
      chunk->Push(static_cast<u8>(ch >> 8));
    }
    chunk->Push(0);
    chunk->Push(0);
  }
  RiffUnlockChunkWrite(riff, SND_SCRIPT_CHUNK_NAMES);
  chunk = RiffLockChunkWrite(riff, SND_SCRIPT_CHUNK_CODE);
  for (u8 b : code)
    chunk->Push(b);
  RiffUnlockChunkWrite(riff, SND_SCRIPT_CHUNK_CODE);
  TArray<u8> out;
  RiffWrite(riff, &out);
  HandleClose(riff);
  return std::vector<u8>(out.Ptr(), out.Ptr() + out.Count());
}
