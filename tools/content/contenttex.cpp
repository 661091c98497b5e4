// Texture recipes: a size, then painting steps in order.
//
//   size <w> <h>                    powers of two, 4..512; the first statement
//   fill <colour>                   every pixel
//   gradient <top> <bottom> [<x> <y> <w> <h>]  a vertical blend, row by row,
//                                   over the picture or a rectangle
//   noise <amount> <seed>           adds the same value in [-amount, amount] to
//                                   red, green and blue of each pixel
//   checker <cell> <colour>         every other cell of a cell x cell grid
//   rect <x> <y> <w> <h> <colour>   a rectangle, cut to the image
//   set <x> <y> <w> <h> <colour>    a rectangle that replaces what is there
//   circle <x> <y> <r> <colour>     a disc
//   bricks <w> <h> <mortar> <colour>  mortar lines of bricks, rows offset by half
//   line <x0> <y0> <x1> <y1> <width> <colour>  a stroke with smoothed edges
//   poly <colour> <x> <y> <x> <y> <x> <y> ...  a filled polygon (3 to 32 corners)
//
// Positions of line and poly are pixel edges (0 0 is the top-left corner of
// the first pixel) and may have decimals.
//
// Colours are RRGGBB or AARRGGBB; a colour with alpha is blended over what
// is there (fill, gradient and set replace).
#include <algorithm>
#include <cmath>

#include "engine/gr/img/imgdxt.h"
#include "engine/gr/img/imgfile.h"
#include "tools/content/contentsrc.h"
#include "tools/mapwrite/tilewrite.h"

namespace {

u32 Blend(u32 dst, u32 src) {
  const u32 a = src >> 24;
  if (a == 255)
    return src;
  u32 out = 0xFF000000u & (std::max(dst >> 24, a) << 24);
  for (u32 shift = 0; shift < 24; shift += 8) {
    const u32 s = (src >> shift) & 255, d = (dst >> shift) & 255;
    out |= ((s * a + d * (255 - a) + 127) / 255) << shift;
  }
  return out;
}

u32 Lerp(u32 a, u32 b, u32 num, u32 den) {
  u32 out = 0;
  for (u32 shift = 0; shift < 32; shift += 8) {
    const u32 x = (a >> shift) & 255, y = (b >> shift) & 255;
    out |= ((x * (den - num) + y * num + den / 2) / den) << shift;
  }
  return out;
}

// A fixed hash of a pixel position and seed.
u32 Hash(u32 x, u32 y, u32 seed) {
  u32 h = x * 0x9E3779B1u ^ (y + 0x7F4A7C15u) * 0x85EBCA77u ^ seed * 0xC2B2AE3Du;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  return h;
}

bool IsPowerOfTwo(u32 v) { return v && !(v & (v - 1)); }

}  // namespace

bool ContentPaintTexture(const std::string& text, const std::string& name, u32* width, u32* height,
                         std::vector<u32>* pixels, std::string* error) {
  u32 w = 0, h = 0;
  std::vector<u32>& px = *pixels;
  px.clear();
  for (const ContentLine& line : ContentSplitLines(text)) {
    const std::string& op = line.words[0];
    const size_t args = line.words.size() - 1;
    auto fail = [&](const std::string& what) {
      *error = ContentErrorAt(name, line.number, what);
      return false;
    };
    auto number = [&](size_t i, u32 max, u32* v) { return ContentParseU32(line.words[i], 0, max, v); };
    auto colour = [&](size_t i, u32* v) { return ContentParseColor(line.words[i], v); };
    if (op == "size") {
      if (w)
        return fail("size given twice");
      if (args != 2 || !number(1, 512, &w) || !number(2, 512, &h) || w < 4 || h < 4 ||
          !IsPowerOfTwo(w) || !IsPowerOfTwo(h))
        return fail("size needs a width and a height, powers of two from 4 to 512");
      px.assign(size_t(w) * h, 0xFF000000u);
      continue;
    }
    if (!w)
      return fail("the recipe must start with size");
    auto at = [&](u32 x, u32 y) -> u32& { return px[size_t(y) * w + x]; };
    if (op == "fill") {
      u32 c;
      if (args != 1 || !colour(1, &c))
        return fail("fill needs one colour (RRGGBB or AARRGGBB)");
      std::fill(px.begin(), px.end(), c);
    } else if (op == "gradient") {
      u32 top, bottom, box[4] = {0, 0, w, h};
      bool ok = (args == 2 || args == 6) && colour(1, &top) && colour(2, &bottom);
      for (u32 i = 0; ok && args == 6 && i < 4; ++i)
        ok = number(3 + i, 4096, &box[i]);
      if (!ok || !box[2] || !box[3])
        return fail("gradient needs a top and a bottom colour, then maybe x, y, width and height");
      for (u32 y = box[1]; y < std::min(h, box[1] + box[3]); ++y)
        for (u32 x = box[0]; x < std::min(w, box[0] + box[2]); ++x)
          at(x, y) = Lerp(top, bottom, y - box[1], std::max(box[3] - 1, 1u));
    } else if (op == "noise") {
      u32 amount, seed;
      if (args != 2 || !number(1, 255, &amount) || !number(2, 0xFFFFFFFF, &seed))
        return fail("noise needs an amount (0..255) and a seed");
      for (u32 y = 0; y < h; ++y)
        for (u32 x = 0; x < w; ++x) {
          const s32 delta = s32(Hash(x, y, seed) % (2 * amount + 1)) - s32(amount);
          u32& p = at(x, y);
          u32 out = p & 0xFF000000u;
          for (u32 shift = 0; shift < 24; shift += 8)
            out |= u32(std::clamp(s32((p >> shift) & 255) + delta, 0, 255)) << shift;
          p = out;
        }
    } else if (op == "checker") {
      u32 cell, c;
      if (args != 2 || !number(1, 512, &cell) || !cell || !colour(2, &c))
        return fail("checker needs a cell size (1..512) and a colour");
      for (u32 y = 0; y < h; ++y)
        for (u32 x = 0; x < w; ++x)
          if ((x / cell + y / cell) & 1)
            at(x, y) = Blend(at(x, y), c);
    } else if (op == "rect" || op == "set") {
      u32 x0, y0, rw, rh, c;
      if (args != 5 || !number(1, 4096, &x0) || !number(2, 4096, &y0) || !number(3, 4096, &rw) ||
          !number(4, 4096, &rh) || !colour(5, &c))
        return fail(op + " needs x, y, width, height and a colour");
      for (u32 y = y0; y < std::min(h, y0 + rh); ++y)
        for (u32 x = x0; x < std::min(w, x0 + rw); ++x)
          at(x, y) = op == "set" ? c : Blend(at(x, y), c);
    } else if (op == "circle") {
      u32 cx, cy, r, c;
      if (args != 4 || !number(1, 4096, &cx) || !number(2, 4096, &cy) || !number(3, 4096, &r) ||
          !colour(4, &c))
        return fail("circle needs x, y, a radius and a colour");
      for (u32 y = 0; y < h; ++y)
        for (u32 x = 0; x < w; ++x) {
          const s64 dx = s64(x) - cx, dy = s64(y) - cy;
          if (dx * dx + dy * dy <= s64(r) * r)
            at(x, y) = Blend(at(x, y), c);
        }
    } else if (op == "bricks") {
      u32 bw, bh, mortar, c;
      if (args != 4 || !number(1, 512, &bw) || !number(2, 512, &bh) || !number(3, 512, &mortar) ||
          !bw || !bh || !colour(4, &c))
        return fail("bricks needs a brick width and height, a mortar width and a colour");
      for (u32 y = 0; y < h; ++y)
        for (u32 x = 0; x < w; ++x) {
          const u32 row = y / bh;
          const u32 shifted = x + (row & 1) * (bw / 2);
          if (y % bh < mortar || shifted % bw < mortar)
            at(x, y) = Blend(at(x, y), c);
        }
    } else if (op == "line") {
      float f[5];
      u32 c;
      bool ok = args == 6 && colour(6, &c);
      for (u32 i = 0; ok && i < 5; ++i)
        ok = ContentParseFloat(line.words[i + 1], &f[i]) && std::fabs(f[i]) <= 4096;
      if (!ok || f[4] <= 0)
        return fail("line needs x0, y0, x1, y1, a width above 0 and a colour");
      const float dx = f[2] - f[0], dy = f[3] - f[1];
      const float length2 = dx * dx + dy * dy;
      for (u32 y = 0; y < h; ++y)
        for (u32 x = 0; x < w; ++x) {
          // Distance of the pixel's centre from the segment; the edge is
          // smoothed over one pixel.
          const float px0 = x + 0.5f - f[0], py0 = y + 0.5f - f[1];
          const float t = length2 > 0 ? std::clamp((px0 * dx + py0 * dy) / length2, 0.0f, 1.0f) : 0;
          const float ex = px0 - t * dx, ey = py0 - t * dy;
          const float cover = std::clamp(f[4] / 2 + 0.5f - std::sqrt(ex * ex + ey * ey), 0.0f, 1.0f);
          if (cover > 0)
            at(x, y) = Blend(at(x, y), (c & 0xFFFFFFu) | u32(std::lround((c >> 24) * cover)) << 24);
        }
    } else if (op == "poly") {
      u32 c;
      const size_t numbers = args > 0 ? args - 1 : 0;
      std::vector<float> v(numbers);
      bool ok = args >= 7 && numbers % 2 == 0 && numbers <= 64 && colour(1, &c);
      for (size_t i = 0; ok && i < numbers; ++i)
        ok = ContentParseFloat(line.words[i + 2], &v[i]) && std::fabs(v[i]) <= 4096;
      if (!ok)
        return fail("poly needs a colour and 3 to 32 corners (x y pairs)");
      const size_t corners = numbers / 2;
      for (u32 y = 0; y < h; ++y)
        for (u32 x = 0; x < w; ++x) {
          // Even-odd rule at the pixel's centre.
          const float cx = x + 0.5f, cy = y + 0.5f;
          bool inside = false;
          for (size_t i = 0, j = corners - 1; i < corners; j = i++) {
            const float xi = v[2 * i], yi = v[2 * i + 1], xj = v[2 * j], yj = v[2 * j + 1];
            if ((yi > cy) != (yj > cy) && cx < (xj - xi) * (cy - yi) / (yj - yi) + xi)
              inside = !inside;
          }
          if (inside)
            at(x, y) = Blend(at(x, y), c);
        }
    } else {
      return fail("unknown statement \"" + op + "\"");
    }
  }
  if (!w) {
    *error = ContentErrorAt(name, 0, "the recipe has no size");
    return false;
  }
  *width = w;
  *height = h;
  return true;
}

namespace {

// Every level of a w x h picture down to 1 x 1, each a box filter of the
// one above, encoded block by block (levels under 4 pixels fill their one
// block by repeating their pixels) and written as a texture file with the
// given signature.
bool EncodeWithMips(std::vector<u32> level, u32 w, u32 h, GrPixelFormat format, u32 signature,
                    const std::string& name, std::vector<u8>* out, std::string* error) {
  const u32 alphaEncoding = format == GR_FORMAT_DXT5   ? IMG_DXT_ALPHA_INTERP
                            : format == GR_FORMAT_DXT3 ? IMG_DXT_ALPHA_EXPLICIT
                                                       : IMG_DXT_ALPHA_NONE;
  std::vector<std::vector<u8>> encoded;
  u32 lw = w, lh = h;
  for (;;) {
    std::vector<u8> blocks;
    for (u32 by = 0; by < std::max(lh, 4u); by += 4)
      for (u32 bx = 0; bx < std::max(lw, 4u); bx += 4) {
        u32 pixels[16];
        for (u32 i = 0; i < 16; ++i)
          pixels[i] = level[size_t((by + i / 4) % lh) * lw + (bx + i % 4) % lw];
        u32 words[4], count = 0;
        ImgDxtEncodeBlock(words, &count, pixels, alphaEncoding, IMG_DXT_COLOR_PLAIN);
        for (u32 k = 0; k < count; ++k)
          for (u32 b = 0; b < 4; ++b) blocks.push_back(u8(words[k] >> (8 * b)));
      }
    encoded.push_back(std::move(blocks));
    if (lw == 1 && lh == 1)
      break;
    const u32 nw = std::max(lw / 2, 1u), nh = std::max(lh / 2, 1u);
    std::vector<u32> next(size_t(nw) * nh);
    for (u32 y = 0; y < nh; ++y)
      for (u32 x = 0; x < nw; ++x) {
        const u32 x0 = std::min(2 * x, lw - 1), x1 = std::min(2 * x + 1, lw - 1);
        const u32 y0 = std::min(2 * y, lh - 1), y1 = std::min(2 * y + 1, lh - 1);
        const u32 q[4] = {level[size_t(y0) * lw + x0], level[size_t(y0) * lw + x1],
                          level[size_t(y1) * lw + x0], level[size_t(y1) * lw + x1]};
        u32 p = 0;
        for (u32 shift = 0; shift < 32; shift += 8) {
          u32 sum = 0;
          for (u32 c : q) sum += (c >> shift) & 255;
          p |= ((sum + 2) / 4) << shift;
        }
        next[size_t(y) * nw + x] = p;
      }
    level = std::move(next);
    lw = nw;
    lh = nh;
  }
  std::vector<const u8*> levels;
  for (const std::vector<u8>& l : encoded) levels.push_back(l.data());
  ImgFileData file;
  if (!ImgAtexWrite(levels.data(), format, {w, h}, u32(levels.size()), signature, file)) {
    *error = ContentErrorAt(name, 0, "the texture writer refused the image");
    return false;
  }
  out->assign(file.Ptr(), file.Ptr() + file.Count());
  return true;
}

}  // namespace

bool ContentBuildTexture(const std::string& text, const std::string& name, std::vector<u8>* out,
                         std::string* error) {
  u32 w = 0, h = 0;
  std::vector<u32> level;
  if (!ContentPaintTexture(text, name, &w, &h, &level, error))
    return false;
  const bool alpha = std::any_of(level.begin(), level.end(), [](u32 p) { return p >> 24 != 255; });
  return EncodeWithMips(std::move(level), w, h, alpha ? GR_FORMAT_DXT5 : GR_FORMAT_DXT1,
                        IMG_ATEX_SIGNATURE, name, out, error);
}

bool ContentBuildArt(const std::string& text, const std::string& name, std::vector<u8>* out,
                     std::string* error) {
  u32 w = 0, h = 0;
  std::vector<u32> level;
  if (!ContentPaintTexture(text, name, &w, &h, &level, error))
    return false;
  // Interface art is drawn pixel for pixel: uncompressed, one level.
  const u8* bits[1] = {reinterpret_cast<const u8*>(level.data())};
  ImgFileData file;
  if (!ImgFileWrite(file, "art.dds", bits, nullptr, GR_FORMAT_ARGB_8888, {w, h}, 1)) {
    *error = ContentErrorAt(name, 0, "the image writer refused the picture");
    return false;
  }
  out->assign(file.Ptr(), file.Ptr() + file.Count());
  return true;
}

bool ContentBuildTile(const std::string& text, const std::string& name, std::vector<u8>* out,
                      std::string* error) {
  u32 w = 0, h = 0;
  std::vector<u32> painted;
  if (!ContentPaintTexture(text, name, &w, &h, &painted, error))
    return false;
  // The painting repeats over the four 128 x 128 quadrants, each opaque
  // inside its transition shape and clear outside it.
  constexpr u32 SIDE = 256, QUADRANT = SIDE / 2;
  std::vector<u32> tile(size_t(SIDE) * SIDE);
  for (u32 y = 0; y < SIDE; ++y)
    for (u32 x = 0; x < SIDE; ++x) {
      const u32 q = (x >= QUADRANT) | (y >= QUADRANT) << 1;
      const bool inside = MapWriteTileShapeHas(q, x % QUADRANT, y % QUADRANT, QUADRANT);
      tile[size_t(y) * SIDE + x] =
          (painted[size_t(y % h) * w + x % w] & 0xFFFFFFu) | (inside ? 0xFF000000u : 0u);
    }
  return EncodeWithMips(std::move(tile), SIDE, SIDE, GR_FORMAT_DXT3, IMG_ATTX_SIGNATURE, name,
                        out, error);
}
