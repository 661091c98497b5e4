// qvmatc --dir <folder> --out <file.inc> <name>...
//
// Builds <folder>/<name>.pmat for every name and writes one array per
// material, `static const u8 kMaterial_<name>[] = {...};`, into the output
// file. Every program must pass the graphics device's validator (the device
// checks it again before use); any error stops the build with its file and
// line.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/gpu/gpu_ps.h"
#include "platform/gpu/gpu_shader.h"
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
bool Check(const std::string& name, const GrmatSource& source) {
  std::string detail;
  GpuPsProgram pixel;
  const GpuPsError ps =
      GpuPsValidate(source.pixel.tokens.data(), source.pixel.tokens.size(), &pixel, &detail);
  if (ps != GPU_PS_OK) {
    std::fprintf(stderr, "qvmatc: %s: pixel program refused: %s (%s)\n", name.c_str(),
                 GpuPsErrorName(ps), detail.c_str());
    return false;
  }
  GpuVsProgram vertex;
  const GpuVsError vs = GpuVsValidate(source.vertex.tokens.data(), source.vertex.tokens.size(),
                                      GPU_VS_MAX_CONSTS, &vertex, &detail);
  if (vs != GPU_VS_OK) {
    std::fprintf(stderr, "qvmatc: %s: vertex program refused: %s (%s)\n", name.c_str(),
                 GpuVsErrorName(vs), detail.c_str());
    return false;
  }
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
    } else if (ValidName(arg)) {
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
    out << "static const u8 kMaterial_" << name << "[] = {";
    for (size_t i = 0; i < source.bytes.size(); ++i) {
      out << (i % 16 ? " " : "\n    ") << u32(source.bytes[i]) << ",";
    }
    out << "\n};\n";
  }
  std::ofstream file(outPath, std::ios::binary | std::ios::trunc);
  file << out.str();
  if (!file.flush()) {
    std::fprintf(stderr, "qvmatc: cannot write %s\n", outPath.c_str());
    return 1;
  }
  return 0;
}
