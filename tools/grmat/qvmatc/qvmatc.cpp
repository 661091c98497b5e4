// qvmatc --dir <folder> --out <file.inc> <name>...
//
// Builds <folder>/<name>.pmat for every name and writes one array per
// material, `static const u8 kMaterial_<name>[] = {...};`, into the output
// file. A name given as <name>.psh is a bare pixel program (for materials
// made of programs at run time): its token stream is written as
// `static const u8 kProgram_<name>[]`; <name>.vsh a bare vertex program,
// written as `kVertexProgram_<name>`. Every program must pass the graphics device's validator (the device
// checks it again before use); any error stops the build with its file and
// line.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/gpu/gpu_ps.h"
#include "platform/gpu/gpu_shader.h"
#include "tools/grmat/grmatasm.h"
#include "tools/grmat/grmatsource.h"

namespace {

bool ReadFile(const std::string& path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream all;
  all << in.rdbuf();
  *text = all.str();
  return true;
}

bool ValidName(const std::string& name) {
  if (name.empty()) return false;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '_';
    if (!ok) return false;
  }
  return true;
}

// The device validators; the same checks the back end's device runs.
bool CheckPixel(const std::string& name, const GrmatShaderProgram& program) {
  std::string detail;
  GpuPsProgram checked;
  const GpuPsError ps =
      GpuPsValidate(program.tokens.data(), program.tokens.size(), &checked, &detail);
  if (ps != GPU_PS_OK) {
    std::fprintf(stderr, "qvmatc: %s: pixel program refused: %s (%s)\n", name.c_str(),
                 GpuPsErrorName(ps), detail.c_str());
    return false;
  }
  return true;
}

bool CheckVertex(const std::string& name, const GrmatShaderProgram& program) {
  std::string detail;
  GpuVsProgram checked;
  const GpuVsError vs = GpuVsValidate(program.tokens.data(), program.tokens.size(),
                                      GPU_VS_MAX_CONSTS, &checked, &detail);
  if (vs != GPU_VS_OK) {
    std::fprintf(stderr, "qvmatc: %s: vertex program refused: %s (%s)\n", name.c_str(),
                 GpuVsErrorName(vs), detail.c_str());
    return false;
  }
  return true;
}

// Every pass's programs (a vertex program left to the back end is empty).
bool Check(const std::string& name, const GrmatSource& source) {
  for (const GrmatSourcePass& pass : source.passes) {
    if (!CheckPixel(name, pass.pixel)) return false;
    if (!pass.vertex.tokens.empty() && !CheckVertex(name, pass.vertex)) return false;
  }
  return true;
}

// The name of a bare program without its ".psh" (pixel) or ".vsh"
// (vertex), or empty when the argument names a material.
std::string ProgramName(const std::string& arg, bool* vertex) {
  constexpr size_t kSuffix = 4;
  if (arg.size() <= kSuffix) return {};
  const std::string suffix = arg.substr(arg.size() - kSuffix);
  if (suffix != ".psh" && suffix != ".vsh") return {};
  *vertex = suffix == ".vsh";
  return arg.substr(0, arg.size() - kSuffix);
}

void WriteArray(std::ostringstream& out, const std::string& name, const u8* bytes, size_t size) {
  out << "static const u8 " << name << "[] = {";
  for (size_t i = 0; i < size; ++i) out << (i % 16 ? " " : "\n    ") << u32(bytes[i]) << ",";
  out << "\n};\n";
}

// A bare program (for materials made of programs at run time): assembled
// and validated like a material's. Pixel programs are written as
// kProgram_<name>, vertex programs as kVertexProgram_<name>.
bool BuildProgram(const std::string& dir, const std::string& name, bool vertex,
                  std::ostringstream& out) {
  const std::string file = name + (vertex ? ".vsh" : ".psh");
  std::string text, error;
  if (!ReadFile(dir + "/" + file, &text)) {
    std::fprintf(stderr, "qvmatc: cannot read %s/%s\n", dir.c_str(), file.c_str());
    return false;
  }
  GrmatShaderProgram program;
  if (!GrmatAssemble(text, &program, &error)) {
    std::fprintf(stderr, "qvmatc: %s: %s\n", file.c_str(), error.c_str());
    return false;
  }
  if (((program.tokens[0] >> 16) == 0xFFFF) == vertex) {
    std::fprintf(stderr, "qvmatc: %s is not a %s program\n", file.c_str(),
                 vertex ? "vertex" : "pixel");
    return false;
  }
  if (!(vertex ? CheckVertex(name, program) : CheckPixel(name, program))) return false;
  WriteArray(out, (vertex ? "kVertexProgram_" : "kProgram_") + name,
             reinterpret_cast<const u8*>(program.tokens.data()), 4 * program.tokens.size());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir, outPath;
  std::vector<std::string> names;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if ((arg == "--dir" || arg == "--out") && i + 1 < argc) {
      (arg == "--dir" ? dir : outPath) = argv[++i];
    } else if (bool vertex = false; ValidName(arg) || ValidName(ProgramName(arg, &vertex))) {
      names.push_back(arg);
    } else {
      std::fprintf(stderr, "qvmatc: unexpected argument '%s'\n", arg.c_str());
      return 2;
    }
  }
  if (dir.empty() || outPath.empty() || names.empty()) {
    std::fprintf(stderr, "usage: qvmatc --dir <folder> --out <file.inc> <name>...\n");
    return 2;
  }
  std::ostringstream out;
  out << "// Made by qvmatc from the material sources; do not edit.\n";
  for (const std::string& name : names) {
    bool vertex = false;
    if (const std::string program = ProgramName(name, &vertex); !program.empty()) {
      if (!BuildProgram(dir, program, vertex, out)) return 1;
      continue;
    }
    std::string text, error;
    if (!ReadFile(dir + "/" + name + ".pmat", &text)) {
      std::fprintf(stderr, "qvmatc: cannot read %s/%s.pmat\n", dir.c_str(), name.c_str());
      return 1;
    }
    GrmatSource source;
    const auto read = [&](const std::string& file, std::string* program) {
      return ValidName(file.substr(0, file.rfind('.'))) && ReadFile(dir + "/" + file, program);
    };
    if (!GrmatBuildSource(text, read, &source, &error)) {
      std::fprintf(stderr, "qvmatc: %s.pmat: %s\n", name.c_str(), error.c_str());
      return 1;
    }
    if (!Check(name, source)) return 1;
    WriteArray(out, "kMaterial_" + name, source.bytes.data(), source.bytes.size());
  }
  std::ofstream file(outPath, std::ios::binary | std::ios::trunc);
  file << out.str();
  if (!file.flush()) {
    std::fprintf(stderr, "qvmatc: cannot write %s\n", outPath.c_str());
    return 1;
  }
  return 0;
}
