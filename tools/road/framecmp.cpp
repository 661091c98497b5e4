// qvframecmp: compares two folders of captured frames (the frame system's
// numbered Capture pictures) drawn from the same replay by two graphics
// devices.
//
//   qvframecmp WANT_DIR GOT_DIR
//
// Both folders must hold the same frames (NNNNNNNN.bmp, at least one), of
// the same sizes. A frame of GOT_DIR matches its frame of WANT_DIR when no
// more of its pixels than the share the OpenGL device may stray from the
// software device's pictures match nothing nearby (gl_test_util.h). Prints
// one line per frame that does not match and a summary; ends with status 0
// when every frame matches, 1 otherwise, 2 on a usage error.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "base/os/exe/memory.h"
#include "engine/gr/grimage.h"
#include "engine/gr/img/imgfile.h"
#include "platform/gpu/gl/gl_test_util.h"

namespace {

// The frame names of a capture folder (NNNNNNNN.bmp), in order.
std::set<std::string> FrameNames(const std::string& folder) {
  std::set<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    if (name.size() == 12 && name.substr(8) == ".bmp" &&
        std::all_of(name.begin(), name.begin() + 8, [](char c) { return c >= '0' && c <= '9'; }))
      names.insert(name);
  }
  return names;
}

// A picture file as 0xAARRGGBB pixels, top row first.
bool ReadPicture(const std::string& path, u32* width, u32* height, std::vector<u32>* pixels) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<u8> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof())
    return false;
  u8** bits = nullptr;
  GrPixelFormat format;
  Coord2u dims;
  u32 levels = 0;
  if (data.empty() ||
      !ImgFileRead(data.data(), u32(data.size()), &bits, nullptr, &format, &dims, &levels))
    return false;
  u8** argb = GrImageAlloc(GR_FORMAT_ARGB_8888, dims, 1, nullptr);
  GrImageConvert(argb, nullptr, GR_FORMAT_ARGB_8888, bits, nullptr, format, dims, 1, 0);
  *width = dims.x;
  *height = dims.y;
  const u32* first = reinterpret_cast<const u32*>(argb[0]);
  pixels->assign(first, first + std::size_t(dims.x) * dims.y);
  GrImageFree(argb);
  MemFree(bits);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s WANT_DIR GOT_DIR\n", argv[0]);
    return 2;
  }
  const std::string wantDir = argv[1], gotDir = argv[2];
  const std::set<std::string> want = FrameNames(wantDir), got = FrameNames(gotDir);
  if (want.empty()) {
    std::printf("qvframecmp: no frames in %s\n", wantDir.c_str());
    return 1;
  }
  if (want != got) {
    std::printf("qvframecmp: %s holds %zu frames, %s %zu: the replays differ\n", wantDir.c_str(),
                want.size(), gotDir.c_str(), got.size());
    return 1;
  }
  int failed = 0;
  for (const std::string& name : want) {
    u32 ww = 0, wh = 0, gw = 0, gh = 0;
    std::vector<u32> wantPixels, gotPixels;
    if (!ReadPicture(wantDir + "/" + name, &ww, &wh, &wantPixels) ||
        !ReadPicture(gotDir + "/" + name, &gw, &gh, &gotPixels)) {
      std::printf("qvframecmp: %s: unreadable\n", name.c_str());
      ++failed;
      continue;
    }
    if (ww != gw || wh != gh) {
      std::printf("qvframecmp: %s: %u x %u, want %u x %u\n", name.c_str(), gw, gh, ww, wh);
      ++failed;
      continue;
    }
    const int unmatched = gltest::UnmatchedPixels(wantPixels.data(), gotPixels.data(), ww, wh);
    const int allowed = int(gltest::kUnmatchedShare * ww * wh);
    if (unmatched > allowed) {
      std::printf("qvframecmp: %s: %d pixels match nothing nearby (at most %d)\n", name.c_str(),
                  unmatched, allowed);
      ++failed;
    }
  }
  std::printf("qvframecmp: %zu frames, %d differ\n", want.size(), failed);
  return failed ? 1 : 0;
}
