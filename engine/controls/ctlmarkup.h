// The markup language of formatted texts: runs of text and tags in "<" and
// ">" (breaks, images, quoted runs, list items and stacked tags for anchors,
// bold, colour, font, indent, underline and "<s"), with tag parameters of
// five value kinds. The chat window writes its links in it, so the grammar
// and the report texts are a shared format and stay exactly as they are.
//
// CtlMarkupReader walks one decoded text, which may come from players: it
// never reads past the count it is given, every step moves forward, and a
// mistake in the markup is written to the log (severity 2, cut to 1023
// characters and right after its first ">") and skipped, never asserted.
// The reader holds the open tags; the style of a run is worked out from a
// base style by applying them oldest first. Runs on the interactive thread.
#pragma once

#include <vector>

#include "base/rtl/types.h"

// Tag types (low 30 bits of a tag value) and the opening and closing marks
// of stacked tags.
constexpr u32 CTL_MARKUP_TAG_BR = 0;
constexpr u32 CTL_MARKUP_TAG_BRX = 1;
constexpr u32 CTL_MARKUP_TAG_IMG = 2;
constexpr u32 CTL_MARKUP_TAG_P = 3;
constexpr u32 CTL_MARKUP_TAG_QUOTE = 4;
constexpr u32 CTL_MARKUP_TAG_ANCHOR = 5;
constexpr u32 CTL_MARKUP_TAG_BOLD = 6;
constexpr u32 CTL_MARKUP_TAG_COLOR = 7;
constexpr u32 CTL_MARKUP_TAG_FONT = 8;
constexpr u32 CTL_MARKUP_TAG_INDENT = 9;
constexpr u32 CTL_MARKUP_TAG_LIST_ITEM = 10;
constexpr u32 CTL_MARKUP_TAG_UNDERLINE = 11;
constexpr u32 CTL_MARKUP_TAG_S = 12;
constexpr u32 CTL_MARKUP_TAG_UNKNOWN = 13;
constexpr u32 CTL_MARKUP_TAG_TYPE_MASK = 0x3FFFFFFF;
constexpr u32 CTL_MARKUP_TAG_OPEN = 0x40000000;
constexpr u32 CTL_MARKUP_TAG_CLOSE = 0xC0000000;

// Parameter bits of CtlMarkupParams::mask.
constexpr u32 CTL_MARKUP_PARAM_HALIGN = 0;
constexpr u32 CTL_MARKUP_PARAM_ART_SIZE = 1;
constexpr u32 CTL_MARKUP_PARAM_CONSUME_V = 2;
constexpr u32 CTL_MARKUP_PARAM_FILE_ID = 3;
constexpr u32 CTL_MARKUP_PARAM_COLOR = 4;
constexpr u32 CTL_MARKUP_PARAM_SIZE = 5;
constexpr u32 CTL_MARKUP_PARAM_HOVER_COLOR = 6;
constexpr u32 CTL_MARKUP_PARAM_TEXT_FLOW = 7;
constexpr u32 CTL_MARKUP_PARAM_VIEW_POS = 8;
constexpr u32 CTL_MARKUP_PARAM_VIEW_SIZE = 9;
constexpr u32 CTL_MARKUP_PARAM_VALUE = 10;  // "=" right after the tag name
constexpr u32 CTL_MARKUP_PARAM_TEXT = 11;
constexpr u32 CTL_MARKUP_PARAMS = 12;

// Alignment names.
constexpr u32 CTL_MARKUP_ALIGN_CENTER = 1;
constexpr u32 CTL_MARKUP_ALIGN_LEFT = 2;
constexpr u32 CTL_MARKUP_ALIGN_RIGHT = 3;

// Text flags of runs.
constexpr u32 CTL_MARKUP_FLAG_BOLD = 0x1;
constexpr u32 CTL_MARKUP_FLAG_S = 0x80;
constexpr u32 CTL_MARKUP_FLAG_UNDERLINE = 0x100;

constexpr u32 CTL_MARKUP_TEXT_CHARS = 128;  // anchor texts, terminator included

// The parameters of one tag. A slot whose bit is clear may hold an earlier
// tag's value and is never read as given.
struct CtlMarkupParams {
  u32 mask;
  u32 halign;
  float artSize[2];
  u32 consumeV;
  u32 fileId;
  u32 color;
  float size[2];
  u32 hoverColor;
  u32 textFlow;
  float viewPos[2];
  float viewSize[2];
  u32 value;
  char16_t text[CTL_MARKUP_TEXT_CHARS];

  bool Has(u32 bit) const { return (mask >> bit) & 1; }
};

// The style of a run.
struct CtlMarkupStyle {
  u32 anchorId;
  u32 anchorColor;
  u32 anchorButtonWord;
  u32 hoverColor;
  u32 textColor;
  u32 textFlags;
  s32 textStyle;
  u32 indentCount;
  u32 inAnchor;
  char16_t anchorText[CTL_MARKUP_TEXT_CHARS];
};

// What the reader met.
enum class CtlMarkupToken : u32 {
  END,
  TEXT,       // text/count: a run in the current style
  BREAK,      // tag: CTL_MARKUP_TAG_BR, _BRX or _P
  IMAGE,      // params: the image tag's
  LIST_ITEM,  // params: the list item's ("<li" is open from here on)
};

class CtlMarkupReader {
 public:
  // text holds count characters (a NUL before them also ends the text).
  CtlMarkupReader(const char16_t* text, u32 count);

  // Reads up to the next run or placing tag; END at the end of the text.
  CtlMarkupToken Next();
  const char16_t* Text() const { return m_run; }
  u32 Count() const { return m_runCount; }
  u32 Tag() const { return m_tag; }
  const CtlMarkupParams& Params() const { return m_params; }
  // Where the last tag read began (its "<"), and the end of the text.
  const char16_t* TagStart() const { return m_tagStart; }
  const char16_t* End() const { return m_end; }

  // The style of the current run: the base with the open tags applied.
  void Style(CtlMarkupStyle* out, const CtlMarkupStyle& base) const;
  u32 OpenTags() const { return u32(m_stack.size()); }

 private:
  struct Open {
    u32 type;
    CtlMarkupParams params;
  };
  bool AtEnd(const char16_t* p) const { return p >= m_end; }
  void ReadTag();
  void SkipToTagEnd();

  const char16_t* m_pos;
  const char16_t* m_end;
  const char16_t* m_run = nullptr;
  u32 m_runCount = 0;
  u32 m_tag = 0;
  const char16_t* m_tagStart = nullptr;
  u32 m_quoteLeft = 0;  // characters of a quoted run still to come
  CtlMarkupParams m_params = {};
  std::vector<Open> m_stack;
};

// Reading single values, for the markup text control and the tests: each
// starts at *pos, stops at end, moves *pos past what it read and reports
// its own errors. False on failure.
bool CtlMarkupReadUnsigned(const char16_t** pos, const char16_t* end, bool separatorWarning,
                           u32* out);
bool CtlMarkupReadCoordinate(const char16_t** pos, const char16_t* end, float out[2]);
// Reads a parameter series up to ">" (not consumed) or the end.
void CtlMarkupReadParams(const char16_t** pos, const char16_t* end, CtlMarkupParams* params);
// Writes a report as the reader does: "%s" is the text from context to end,
// each "%u" the next number; cut to the log's length and after the first ">".
void CtlMarkupReport(const char16_t* format, const char16_t* context, const char16_t* end,
                     u32 first = 0, u32 second = 0, u32 third = 0);
// The value of a named colour ("Quest"), or false.
bool CtlMarkupNamedColor(const char16_t* name, u32 count, u32* out);
