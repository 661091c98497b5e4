// Text for the program's own windows: a font file of the machine drawn with
// FreeType into 24-bit pixel buffers.
//
// Contract: a FontFace is one font file at one pixel height (the height of
// the em square). Texts are UTF-8; a character the font lacks draws as the
// font's missing-glyph box. Drawing blends the glyph coverage over the
// buffer's pixels in the given colour (a transparent background) and never
// writes outside the clip rectangle or the buffer. A face is used by one
// thread at a time.
#pragma once

#include <cstdint>
#include <string>

struct FontFace;

// The dialog font of the build machine (DejaVu Sans, the Debian package
// fonts-dejavu-core): its path, or empty when it is not installed.
std::string FontFindDialogFile(bool bold);

// Null when the file cannot be read as a font or the height is 0.
FontFace* FontOpen(const std::string& path, std::uint32_t pixelHeight);
void FontClose(FontFace* face);

struct FontMetrics {
  std::int32_t ascent;      // pixels above the baseline
  std::int32_t lineHeight;  // ascent and descent
};
FontMetrics FontGetMetrics(FontFace* face);

// The advance width of a text in pixels.
std::uint32_t FontMeasure(FontFace* face, const char* text, std::size_t bytes);
// The bytes of the leading characters of `text` whose advance fits in
// `width`; stops at whole characters.
std::size_t FontFit(FontFace* face, const char* text, std::size_t bytes, std::uint32_t width);

// A 24-bit buffer: three bytes a pixel, blue, green, red; `stride` bytes a
// row; rows top to bottom.
struct FontCanvas {
  std::uint8_t* pixels;
  std::int32_t width, height, stride;
};
struct FontClip {
  std::int32_t left, top, right, bottom;  // right and bottom exclusive
};
// Draws a line of text with its top-left at (x, top). `bgr` is 0x00RRGGBB
// read as blue in the low byte: blue = bgr & 0xFF, green, red above it.
void FontDraw(FontFace* face, const FontCanvas& canvas, const FontClip& clip, std::int32_t x,
              std::int32_t top, std::uint32_t bgr, bool underline, const char* text,
              std::size_t bytes);
