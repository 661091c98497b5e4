// What the kinds of content share: reading a source as numbered lines of
// words, and errors that name the source and the line. Internal to the
// content builder.
#pragma once

#include <string>
#include <vector>

#include "base/rtl/types.h"

// One line of a source: its number (from 1) and its words; '#' starts a
// comment, blank lines are skipped.
struct ContentLine {
  u32 number = 0;
  std::vector<std::string> words;
};

std::vector<ContentLine> ContentSplitLines(const std::string& text);

// "name:line: what" (without a line number when line is 0).
std::string ContentErrorAt(const std::string& name, u32 line, const std::string& what);

// Number readers: false on anything but the whole word as a number in range.
bool ContentParseU32(const std::string& word, u32 min, u32 max, u32* value);
bool ContentParseFloat(const std::string& word, float* value);
// RRGGBB or AARRGGBB to 0xAARRGGBB (alpha 0xFF when absent).
bool ContentParseColor(const std::string& word, u32* argb);

// A texture recipe to a texture file (DXT1, or DXT5 when some pixel is not
// opaque, with its whole mip chain).
bool ContentBuildTexture(const std::string& text, const std::string& name, std::vector<u8>* out,
                         std::string* error);
// The pixels a recipe paints, ARGB 8888, row by row (for tests and the
// builder).
bool ContentPaintTexture(const std::string& text, const std::string& name, u32* width, u32* height,
                         std::vector<u32>* pixels, std::string* error);

// A model source to a stripped model file; *textures gets the base ids of
// the textures it names, in order.
bool ContentBuildModel(const std::string& text, const std::string& name, std::vector<u8>* out,
                       std::vector<u32>* textures, std::string* error);

// A synthesis description to 16-bit mono samples.
struct ContentWave {
  u32 rate = 22050;
  std::vector<s16> samples;
};
bool ContentSynthesize(const std::string& text, const std::string& name, ContentWave* wave,
                       std::string* error);
// Encodes samples with the MP3 encoder program at `lame`; false with *error
// when it cannot be run or fails.
bool ContentEncodeMp3(const ContentWave& wave, const std::string& lame, u32 kbps,
                      std::vector<u8>* out, std::string* error);
