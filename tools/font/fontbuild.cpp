#include "tools/font/fontbuild.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/gr/fnt/fntrle.h"

namespace {

// The largest box side and top offset a record can hold.
constexpr u32 MAX_SIDE = 128;

// A glyph rasterized into its box, before encoding.
struct Glyph {
  u32 top = 0;
  u32 width = 1;
  u32 height = 1;
  std::vector<u8> coverage;
};

class CFace {
 public:
  ~CFace() {
    if (m_face) FT_Done_Face(m_face);
    if (m_library) FT_Done_FreeType(m_library);
  }
  bool Open(const std::string& path, std::string* error) {
    if (FT_Init_FreeType(&m_library) != 0) {
      *error = "FreeType could not start";
      return false;
    }
    if (FT_New_Face(m_library, path.c_str(), 0, &m_face) != 0) {
      *error = "cannot open the font '" + path + "'";
      return false;
    }
    return true;
  }
  // The largest pixel size whose ascent and descent fit the cell; its
  // baseline row.
  bool Fit(u32 cellHeight, u32* pixelSize, u32* baseline, std::string* error) {
    for (u32 size = cellHeight; size > 0; --size) {
      if (FT_Set_Pixel_Sizes(m_face, 0, size) != 0) continue;
      const long ascent = (m_face->size->metrics.ascender + 63) >> 6;
      const long descent = (-m_face->size->metrics.descender + 63) >> 6;
      if (ascent + descent <= long(cellHeight)) {
        *pixelSize = size;
        *baseline = u32(ascent);
        return true;
      }
    }
    *error = "no size of the font fits a cell of " + std::to_string(cellHeight) + " rows";
    return false;
  }
  bool Render(u32 ch, u32 cellHeight, u32 baseline, Glyph* glyph, std::string* error) {
    if (FT_Load_Char(m_face, ch, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0) {
      *error = "FreeType cannot render character " + std::to_string(ch);
      return false;
    }
    const FT_GlyphSlot slot = m_face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    const long advance = (slot->advance.x + 32) >> 6;
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && bitmap.rows && bitmap.width) {
      *error = "character " + std::to_string(ch) + " did not render as grey levels";
      return false;
    }
    // The box runs from the pen or the ink, whichever is further left, to
    // the advance or the ink's right edge; rows are the cell's. Coverage is
    // rounded as the record keeps it.
    const long left = std::min(0L, long(slot->bitmap_left));
    const long right = std::max(advance, long(slot->bitmap_left) + long(bitmap.width));
    const u32 width = u32(std::max(1L, right - left));
    std::vector<u8> box(size_t(width) * cellHeight, 0);
    const long inkTop = long(baseline) - slot->bitmap_top;
    for (u32 row = 0; row < bitmap.rows; ++row) {
      const long y = inkTop + long(row);
      if (y < 0 || y >= long(cellHeight)) continue;  // outside the cell
      const u8* src = bitmap.buffer + long(row) * bitmap.pitch;
      u8* dest = box.data() + size_t(y) * width + (slot->bitmap_left - left);
      for (u32 x = 0; x < bitmap.width; ++x) dest[x] = FontRleRound(src[x]);
    }
    // Rows without ink at either end are left out, and so are the columns
    // without ink of letters, which the layout places by their ink.
    const auto rowInked = [&](u32 y) {
      return std::any_of(&box[size_t(y) * width], &box[size_t(y + 1) * width],
                         [](u8 c) { return c != 0; });
    };
    const auto columnInked = [&](u32 x) {
      for (u32 y = 0; y < cellHeight; ++y) {
        if (box[size_t(y) * width + x]) return true;
      }
      return false;
    };
    u32 y0 = 0, y1 = cellHeight, x0 = 0, x1 = width;
    while (y0 < y1 && !rowInked(y0)) ++y0;
    while (y1 > y0 && !rowInked(y1 - 1)) --y1;
    if (y0 == y1) {
      // No ink: an empty box as wide as the advance.
      glyph->top = 0;
      glyph->width = width;
      glyph->height = 1;
      glyph->coverage.assign(width, 0);
      return CheckWidth(ch, width, error);
    }
    if (FontCharHasProfile(ch)) {
      while (!columnInked(x0)) ++x0;
      while (!columnInked(x1 - 1)) --x1;
    }
    glyph->top = y0;
    glyph->width = x1 - x0;
    glyph->height = y1 - y0;
    glyph->coverage.resize(size_t(glyph->width) * glyph->height);
    for (u32 y = y0; y < y1; ++y) {
      std::memcpy(&glyph->coverage[size_t(y - y0) * glyph->width], &box[size_t(y) * width + x0],
                  glyph->width);
    }
    return CheckWidth(ch, glyph->width, error);
  }

 private:
  static bool CheckWidth(u32 ch, u32 width, std::string* error) {
    if (width <= MAX_SIDE) return true;
    *error = "character " + std::to_string(ch) + " is wider than " + std::to_string(MAX_SIDE);
    return false;
  }

  FT_Library m_library = nullptr;
  FT_Face m_face = nullptr;
};

bool Fail(FontBuildResult* result, const std::string& error) {
  result->error = error;
  result->data.clear();
  return false;
}

}  // namespace

std::string FontBuildDefaultFace() {
  const char* path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  return access(path, R_OK) == 0 ? path : std::string();
}

std::string FontBuildHangulFace() {
  const char* path = "/usr/share/fonts/truetype/nanum/NanumGothic.ttf";
  return access(path, R_OK) == 0 ? path : std::string();
}

bool FontBuildRange(const FontBuildOptions& options, FontBuildResult* result) {
  *result = FontBuildResult();
  if (options.cellHeight < 1 || options.cellHeight > MAX_SIDE) {
    return Fail(result, "the cell height must be 1 to " + std::to_string(MAX_SIDE));
  }
  if (options.first < 1 || options.term <= options.first || options.term > 0x10000) {
    return Fail(result, "the range must be 1 <= first < term <= 65536");
  }
  CFace face;
  u32 baseline = 0;
  if (!face.Open(options.fontPath, &result->error) ||
      !face.Fit(options.cellHeight, &result->pixelSize, &baseline, &result->error)) {
    return Fail(result, result->error);
  }
  std::vector<Glyph> glyphs(options.term - options.first);
  for (u32 ch = options.first; ch < options.term; ++ch) {
    Glyph& glyph = glyphs[ch - options.first];
    if (!face.Render(ch, options.cellHeight, baseline, &glyph, &result->error)) {
      return Fail(result, result->error);
    }
    result->cellWidth = std::max(result->cellWidth, glyph.width);
  }
  for (const Glyph& glyph : glyphs) {
    FontRleEncode(glyph.top, glyph.width, glyph.height, glyph.coverage.data(), &result->data);
  }
  if (!options.fitBytes) return true;

  const u32 natural = u32(result->data.size());
  if (natural > options.fitBytes) {
    return Fail(result, "the glyphs take " + std::to_string(natural) + " bytes, more than the " +
                            std::to_string(options.fitBytes) + " asked for");
  }
  u32 pad = options.fitBytes - natural;
  result->data.clear();
  for (const Glyph& glyph : glyphs) {
    FontRleEncode(glyph.top, glyph.width, glyph.height, glyph.coverage.data(), &result->data,
                  &pad);
  }
  if (pad) {
    return Fail(result, "the glyphs cannot be padded from " + std::to_string(natural) +
                            " to " + std::to_string(options.fitBytes) + " bytes");
  }
  return true;
}

namespace {

bool ParseNumber(const char* text, u32 max, u32* value) {
  char* end = nullptr;
  const unsigned long v = std::strtoul(text, &end, 0);
  if (!*text || *end || v > max) return false;
  *value = u32(v);
  return true;
}

// Writes the bytes as a C++ initializer list, 16 a line.
bool WriteInitializer(FILE* file, const std::vector<u8>& data) {
  for (size_t i = 0; i < data.size(); ++i) {
    if (std::fprintf(file, "0x%02X,%s", data[i], i % 16 == 15 ? "\n" : " ") < 0) return false;
  }
  return std::fprintf(file, "\n") >= 0;
}

const char USAGE[] =
    "usage: qvfont --cell-height N --first CH --term CH --out FILE\n"
    "              [--font PATH] [--fit BYTES] [--initializer]\n"
    "  Writes the glyph records of the characters [first, term) of an outline\n"
    "  font (DejaVu Sans by default) for a cell N pixels high. --fit makes the\n"
    "  data exactly BYTES long; --initializer writes it as a C++ initializer\n"
    "  list instead of raw bytes. Numbers may be decimal or 0x hexadecimal.\n";

}  // namespace

int FontBuildMain(int argc, char** argv, FILE* out, FILE* err) {
  FontBuildOptions options;
  options.fontPath = FontBuildDefaultFace();
  std::string outPath;
  bool initializer = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    bool ok = true;
    if (arg == "--initializer") {
      initializer = true;
    } else if (arg == "--font" && hasValue) {
      options.fontPath = argv[++i];
    } else if (arg == "--out" && hasValue) {
      outPath = argv[++i];
    } else if (arg == "--cell-height" && hasValue) {
      ok = ParseNumber(argv[++i], MAX_SIDE, &options.cellHeight);
    } else if (arg == "--first" && hasValue) {
      ok = ParseNumber(argv[++i], 0xFFFF, &options.first);
    } else if (arg == "--term" && hasValue) {
      ok = ParseNumber(argv[++i], 0x10000, &options.term);
    } else if (arg == "--fit" && hasValue) {
      ok = ParseNumber(argv[++i], 0xFFFFFFFF, &options.fitBytes);
    } else {
      std::fprintf(err, "qvfont: unknown argument '%s'\n%s", arg.c_str(), USAGE);
      return 2;
    }
    if (!ok) {
      std::fprintf(err, "qvfont: bad number '%s' for %s\n", argv[i], arg.c_str());
      return 2;
    }
  }
  if (outPath.empty() || !options.cellHeight || !options.first || !options.term) {
    std::fprintf(err, "%s", USAGE);
    return 2;
  }
  if (options.fontPath.empty()) {
    std::fprintf(err, "qvfont: no font given and DejaVu Sans is not installed "
                      "(Debian package fonts-dejavu-core)\n");
    return 1;
  }
  FontBuildResult result;
  if (!FontBuildRange(options, &result)) {
    std::fprintf(err, "qvfont: %s\n", result.error.c_str());
    return 1;
  }
  // Written beside the target and renamed over it, so a failed run never
  // leaves half a file that a build would take as done.
  const std::string temp = outPath + ".tmp";
  FILE* file = std::fopen(temp.c_str(), "wb");
  bool written = file != nullptr;
  if (file) {
    written = initializer ? WriteInitializer(file, result.data)
                          : std::fwrite(result.data.data(), 1, result.data.size(), file) ==
                                result.data.size();
    written &= std::fclose(file) == 0;
  }
  if (!written || std::rename(temp.c_str(), outPath.c_str()) != 0) {
    std::remove(temp.c_str());
    std::fprintf(err, "qvfont: cannot write '%s'\n", outPath.c_str());
    return 1;
  }
  std::fprintf(out, "qvfont: %u characters, %zu bytes, %u px face, cell %u x %u\n",
               options.term - options.first, result.data.size(), result.pixelSize,
               result.cellWidth, options.cellHeight);
  return 0;
}
