// Card meshes: a readable vertex list to the mesh file the card carousel
// reads (kind "mesh").
#include <cmath>
#include <cstring>

#include "base/rtl/bytes.h"
#include "tools/content/contentsrc.h"

bool ContentBuildMesh(const std::string& text, const std::string& name, std::vector<u8>* out,
                      std::string* error) {
  std::vector<std::array<u32, CONTENT_MESH_VERTEX_WORDS>> vertices;
  std::vector<u16> indices;
  u32 groups = 0;
  for (const ContentLine& line : ContentSplitLines(text)) {
    const auto fail = [&](const std::string& what) {
      *error = ContentErrorAt(name, line.number, what);
      return false;
    };
    const std::string& op = line.words[0];
    if (op == "groups") {
      if (line.words.size() != 2 || !ContentParseU32(line.words[1], 1, 255, &groups))
        return fail("groups needs a count of 1 to 255");
    } else if (op == "v") {
      if (!groups)
        return fail("the groups line must come first");
      if (line.words.size() != 10)
        return fail("v needs x y z group nx ny nz u v");
      std::array<u32, CONTENT_MESH_VERTEX_WORDS> words = {};
      for (u32 i = 0; i < 9; ++i) {
        if (i == 3) {
          if (!ContentParseU32(line.words[4], 0, groups - 1, &words[3]))
            return fail("the group must be below the group count");
          continue;
        }
        float f = 0;
        if (!ContentParseFloat(line.words[1 + i], &f) || !std::isfinite(f) || std::fabs(f) > 1)
          return fail("positions, normals and texture coordinates lie within -1..1");
        std::memcpy(&words[i], &f, 4);
      }
      if (vertices.size() >= 0xFFFF)
        return fail("at most 65535 vertices");
      vertices.push_back(words);
    } else if (op == "t") {
      if (line.words.size() != 4)
        return fail("t needs three vertex numbers");
      for (u32 i = 1; i < 4; ++i) {
        u32 index = 0;
        if (vertices.empty() || !ContentParseU32(line.words[i], 0, u32(vertices.size()) - 1, &index))
          return fail("a triangle names vertices given above it");
        indices.push_back(u16(index));
      }
    } else {
      return fail("unknown statement " + op);
    }
  }
  if (vertices.empty() || indices.empty()) {
    *error = ContentErrorAt(name, 0, "a mesh needs vertices and triangles");
    return false;
  }
  out->assign(16, 0);
  std::memcpy(out->data(), CONTENT_MESH_MAGIC, 4);
  BytePut32(out->data() + 4, u32(vertices.size()));
  BytePut32(out->data() + 8, u32(indices.size()));
  BytePut32(out->data() + 12, groups);
  for (const auto& v : vertices)
    for (u32 w : v) {
      u8 b[4];
      BytePut32(b, w);
      out->insert(out->end(), b, b + 4);
    }
  for (u16 i : indices) {
    u8 b[2];
    BytePut16(b, i);
    out->insert(out->end(), b, b + 2);
  }
  return true;
}
