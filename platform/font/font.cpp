#include "platform/font/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <unistd.h>

#include <algorithm>
#include <mutex>

struct FontFace {
  FT_Face face;
  std::uint32_t pixelHeight;
};

namespace {

std::mutex s_libraryLock;
FT_Library s_library;

// One UTF-8 character at `text`; a malformed byte reads as U+FFFD.
char32_t NextChar(const char* text, std::size_t bytes, std::size_t* at) {
  const std::uint8_t lead = std::uint8_t(text[*at]);
  std::size_t extra = lead < 0x80             ? 0
                      : (lead & 0xE0) == 0xC0 ? 1
                      : (lead & 0xF0) == 0xE0 ? 2
                      : (lead & 0xF8) == 0xF0 ? 3
                                              : 4;
  if (extra == 4 || *at + extra >= bytes + (extra ? 0 : 1)) {
    ++*at;
    return 0xFFFD;
  }
  char32_t c = extra ? lead & (0x3F >> extra) : lead;
  for (std::size_t k = 1; k <= extra; ++k) {
    const std::uint8_t next = std::uint8_t(text[*at + k]);
    if ((next & 0xC0) != 0x80) {
      ++*at;
      return 0xFFFD;
    }
    c = (c << 6) | (next & 0x3F);
  }
  *at += extra + 1;
  return c;
}

std::int32_t Advance(FontFace* face, char32_t c) {
  if (FT_Load_Char(face->face, c, FT_LOAD_DEFAULT) != 0)
    return 0;
  return std::int32_t((face->face->glyph->advance.x + 32) >> 6);
}

}  // namespace

std::string FontFindDialogFile(bool bold) {
  const char* path = bold ? "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
                          : "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  return access(path, R_OK) == 0 ? path : std::string();
}

FontFace* FontOpen(const std::string& path, std::uint32_t pixelHeight) {
  if (!pixelHeight)
    return nullptr;
  std::lock_guard<std::mutex> guard(s_libraryLock);
  if (!s_library && FT_Init_FreeType(&s_library) != 0)
    return nullptr;
  FT_Face face = nullptr;
  if (FT_New_Face(s_library, path.c_str(), 0, &face) != 0)
    return nullptr;
  if (FT_Set_Pixel_Sizes(face, 0, pixelHeight) != 0) {
    FT_Done_Face(face);
    return nullptr;
  }
  return new FontFace{face, pixelHeight};
}

void FontClose(FontFace* face) {
  if (!face)
    return;
  std::lock_guard<std::mutex> guard(s_libraryLock);
  FT_Done_Face(face->face);
  delete face;
}

FontMetrics FontGetMetrics(FontFace* face) {
  const FT_Size_Metrics& metrics = face->face->size->metrics;
  const std::int32_t ascent = std::int32_t((metrics.ascender + 63) >> 6);
  const std::int32_t descent = std::int32_t((-metrics.descender + 63) >> 6);
  return FontMetrics{ascent, ascent + descent};
}

std::uint32_t FontMeasure(FontFace* face, const char* text, std::size_t bytes) {
  std::int32_t width = 0;
  for (std::size_t at = 0; at < bytes;)
    width += Advance(face, NextChar(text, bytes, &at));
  return std::uint32_t(std::max(width, 0));
}

std::size_t FontFit(FontFace* face, const char* text, std::size_t bytes, std::uint32_t width) {
  std::int64_t used = 0;
  std::size_t at = 0;
  while (at < bytes) {
    std::size_t next = at;
    used += Advance(face, NextChar(text, bytes, &next));
    if (used > std::int64_t(width))
      break;
    at = next;
  }
  return at;
}

void FontDraw(FontFace* face, const FontCanvas& canvas, const FontClip& clipIn, std::int32_t x,
              std::int32_t top, std::uint32_t bgr, bool underline, const char* text,
              std::size_t bytes) {
  const FontClip clip{std::max(clipIn.left, 0), std::max(clipIn.top, 0),
                      std::min(clipIn.right, canvas.width), std::min(clipIn.bottom, canvas.height)};
  if (clip.left >= clip.right || clip.top >= clip.bottom)
    return;
  const std::uint8_t colour[3] = {std::uint8_t(bgr), std::uint8_t(bgr >> 8),
                                  std::uint8_t(bgr >> 16)};
  auto blend = [&](std::int32_t px, std::int32_t py, std::uint32_t coverage) {
    if (px < clip.left || px >= clip.right || py < clip.top || py >= clip.bottom || !coverage)
      return;
    std::uint8_t* pixel = canvas.pixels + std::ptrdiff_t(py) * canvas.stride + px * 3;
    for (int c = 0; c < 3; ++c)
      pixel[c] = std::uint8_t((colour[c] * coverage + pixel[c] * (255 - coverage) + 127) / 255);
  };
  const FontMetrics metrics = FontGetMetrics(face);
  const std::int32_t baseline = top + metrics.ascent;
  const std::int32_t startX = x;
  for (std::size_t at = 0; at < bytes;) {
    const char32_t c = NextChar(text, bytes, &at);
    if (FT_Load_Char(face->face, c, FT_LOAD_RENDER) != 0)
      continue;
    const FT_GlyphSlot glyph = face->face->glyph;
    const FT_Bitmap& bitmap = glyph->bitmap;
    const std::int32_t left = x + glyph->bitmap_left;
    const std::int32_t glyphTop = baseline - glyph->bitmap_top;
    for (unsigned row = 0; row < bitmap.rows; ++row) {
      const unsigned char* source = bitmap.buffer + std::ptrdiff_t(row) * bitmap.pitch;
      for (unsigned column = 0; column < bitmap.width; ++column) {
        std::uint32_t coverage;
        if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO)
          coverage = (source[column >> 3] & (0x80 >> (column & 7))) ? 255 : 0;
        else
          coverage = source[column];
        blend(left + std::int32_t(column), glyphTop + std::int32_t(row), coverage);
      }
    }
    x += std::int32_t((glyph->advance.x + 32) >> 6);
  }
  if (underline) {
    const std::int32_t thickness = std::max<std::int32_t>(1, std::int32_t(face->pixelHeight / 14));
    for (std::int32_t row = 0; row < thickness; ++row)
      for (std::int32_t px = startX; px < x; ++px)
        blend(px, baseline + 1 + row, 255);
  }
}
