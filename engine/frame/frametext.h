// Frame fonts and frame text. The interface draws all of its text with a
// small set of numbered fonts; which graphics font stands behind a number
// depends on the language (each script family has its own font set) and the
// UI text size. The game registers its font table and its text styles once
// at start-up; fonts are created from the graphics core's glyph files on
// first use and released when the language or the size changes
// (FrameFontFlush) and at shutdown.
//
// Text layout fits plain text into a rectangle of a frame line by line:
// words break at spaces, wide (CJK) characters break anywhere except where
// the punctuation tables forbid it, a newline always ends a line. The
// layout can fill bounds, a consumed-character count and one record per
// line, and can make one graphics text model per line. Frame coordinates
// have y growing upwards: without alignment flags the first line sits at
// the rectangle's y1 edge. Misuse (no text, a style colour without alpha,
// a font record registered twice) asserts; everything runs on the
// interactive thread.
#pragma once

#include "base/rtl/array.h"
#include "base/rtl/types.h"
#include "engine/gr/grfont.h"

// ---------------------------------------------------------------------------
// Fonts

// One character range of a font file, both ends included.
struct FrameFontRange {
  u32 first;
  u32 last;
};

// Registers font `number` of (set, size): extents {cell width, cell height};
// fileCount file names (coded archive names, empty for a range without
// glyphs), one range each.
void FrameRegisterFont(u32 set, u32 size, u32 number, u32 fontFlags, const Coord2u& extents,
                       u32 fileCount, const char16_t* const* filenames,
                       const FrameFontRange* charRanges);
// The font of `number` for the current language and UI size. Any out may be
// null; outFont receives a new reference the caller closes; the line height
// is in frame units.
void FrameFontGet(u32 number, HGrFont* outFont, float* outLineHeight, u32* outFontFlags);
// Releases every created font (they are made again on next use).
void FrameFontFlush();

// ---------------------------------------------------------------------------
// Text styles

constexpr u32 FRAME_TEXT_STYLE_DEFAULT = 0xFFFFFFFF;  // the frame's own style

struct FrameTextStyle {
  u32 font;
  u32 fontFlags;
  u32 colour;  // ARGB, alpha non-zero
  const char16_t* tag;
};

void FrameRegisterTextStyle(u32 style, u32 font, u32 fontFlags, u32 colour, const char16_t* tag);
// The record of a style: the nearest registered one at or below it (the
// last one for a style beyond the table); a built-in default when none is
// registered.
FrameTextStyle FrameTextStyleGet(u32 style);
// The first style whose tag equals `tag` without case, or -1.
u32 FrameFindTextStyleByTag(const char16_t* tag);
u32 FrameGetTextStyle(u32 frameId);
// Sets the frame's style and sends it FRAME_MSG_TEXT_STYLE.
void FrameSetTextStyle(u32 frameId, u32 style);
float FrameGetLineHeight(u32 frameId);

// ---------------------------------------------------------------------------
// Layout

constexpr u32 FRAME_TEXT_CENTRE_X = 0x1;
constexpr u32 FRAME_TEXT_RIGHT = 0x2;
constexpr u32 FRAME_TEXT_CENTRE_Y = 0x4;
constexpr u32 FRAME_TEXT_Y0 = 0x8;
constexpr u32 FRAME_TEXT_SINGLE_LINE = 0x10;

// What FrameTextParams fills or reads.
constexpr u32 FRAME_TEXT_PARAM_BOUNDS = 0x1;
constexpr u32 FRAME_TEXT_PARAM_CHARS = 0x2;
constexpr u32 FRAME_TEXT_PARAM_LINES = 0x4;
constexpr u32 FRAME_TEXT_PARAM_FLOW = 0x8;

struct FrameTextLine {
  const char16_t* start;
  u32 visible;   // characters drawn
  u32 consumed;  // with the skipped space or newline
  float rect[4];
};

struct FrameTextParams {
  u32 flags = 0;
  float bounds[4] = {};  // x1 < x0 when no line was laid out
  u32 chars = 0;
  TArray<FrameTextLine>* lineData = nullptr;
  float flow[2] = {};  // in/out: where the previous layout ended
};

// Lays out at most `count` characters (a NUL also ends the text) inside
// rect {x0, y0, x1, y1}. style FRAME_TEXT_STYLE_DEFAULT takes the frame's;
// a colour with zero alpha takes the style's. models, when given, receives
// one text model per line (the caller owns them).
void FrameTextLayout(u32 frameId, const char16_t* text, u32 count, const float rect[4],
                     u32 layoutFlags, u32 style, u32 fontFlags, u32 colour,
                     FrameTextParams* params, TArray<HGrModel>* models);
// Width and height of the laid-out text ((0, 0) when nothing fits).
float* FrameMeasureText(float out[2], u32 frameId, const char16_t* text, u32 count,
                        const float rect[4], u32 layoutFlags, u32 style, u32 fontFlags,
                        FrameTextParams* params);
// The text models of a layout, appended to models and not added to a layer.
void FrameBuildText(u32 frameId, const char16_t* text, u32 count, const float rect[4],
                    u32 layoutFlags, u32 style, u32 fontFlags, u32 colour,
                    FrameTextParams* params, TArray<HGrModel>* models);

// ---------------------------------------------------------------------------
// Coded texts

// msg of FRAME_MSG_TEXT_READY: the text lives only during the message.
struct FrameTextReadyMsg {
  u32 requestId;
  const char16_t* text;
};

// Decodes a coded text for the frame; a load of the same (frame, request id)
// still pending is cancelled, so only the last one arrives. A frame's
// pending loads are cancelled when it is destroyed.
void FrameTextLoad(u32 frameId, const char16_t* codedString, u32 requestId);
// The same in the language given; the current language stays.
void FrameTextLoadInLanguage(u32 frameId, const char16_t* codedString, u32 requestId,
                             u32 language);
