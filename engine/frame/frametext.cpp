// Frame text: the style table, line breaking (spaces, wide characters and
// the punctuation that may not begin or end a line) and the placement of
// lines inside a rectangle.
#include <algorithm>
#include <cmath>

#include "engine/frame/frame.h"
#include "engine/frame/framepriv.h"
#include "engine/frame/frametext.h"

namespace {

// Characters that may not begin a line.
constexpr char16_t NO_BEGIN[] = {
    0x0021, 0x0022, 0x0025, 0x0027, 0x0029, 0x002C, 0x002E, 0x003A, 0x003B, 0x003F, 0x005D,
    0x007D, 0x00B0, 0x00B7, 0x2013, 0x2014, 0x2019, 0x201D, 0x2022, 0x2025, 0x2026, 0x2027,
    0x2032, 0x2033, 0x3001, 0x3002, 0x3009, 0x300B, 0x300D, 0x300F, 0x3011, 0x3015, 0x301E,
    0x3041, 0x3043, 0x3045, 0x3047, 0x3049, 0x3063, 0x3083, 0x3085, 0x3087, 0x308E, 0x30A1,
    0x30A3, 0x30A5, 0x30A7, 0x30A9, 0x30C3, 0x30E3, 0x30E5, 0x30E7, 0x30EE, 0x30FB, 0x30FC,
    0xFF01, 0xFF05, 0xFF09, 0xFF0C, 0xFF0E, 0xFF1A, 0xFF1B, 0xFF1F, 0xFF3D, 0xFF5D, 0xFF61,
    0xFF64, 0xFF70, 0xFF9E, 0xFF9F, 0xFFE0};
static_assert(std::size(NO_BEGIN) == 71);

// Characters that may not end a line.
constexpr char16_t NO_END[] = {0x0028, 0x005B, 0x005C, 0x007B, 0x00A5, 0x2018, 0x2019, 0x201C,
                               0x2035, 0x3008, 0x300A, 0x300C, 0x300E, 0x3010, 0x3014, 0x301D,
                               0xFF04, 0xFF08, 0xFF3B, 0xFF5B, 0xFFE1, 0xFFE5, 0xFFE6};
static_assert(std::size(NO_END) == 23);

bool InTable(const char16_t* begin, const char16_t* end, char16_t c) {
  return std::binary_search(begin, end, c);
}

bool IsWide(char16_t c) {
  return (c >= 0x3000 && c <= 0x9FAF) || (c >= 0xAC00 && c <= 0xD7A3) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFDC);
}

// A line may break before text[p].
bool CanBreakBefore(const char16_t* text, u32 p) {
  char16_t c = text[p];
  if (p == 0)
    return c < 33;
  char16_t b = text[p - 1];
  if (b >= 33 && c >= 33 && !IsWide(b) && !IsWide(c))
    return false;
  if (InTable(std::begin(NO_BEGIN), std::end(NO_BEGIN), c))
    return false;
  if (InTable(std::begin(NO_END), std::end(NO_END), b))
    return false;
  return true;
}

constexpr u32 DEFAULT_STYLE_COLOUR = 0xFFFFFFFF;

struct TextState {
  TArray<FrameTextStyle> styles;
  TArray<char16_t*> tags;  // owned copies, one per style row
};

TextState& TextS() {
  static TextState state;
  return state;
}

struct Line {
  u32 start;
  u32 visible;
  u32 consumed;
  float width;
};

struct Fitter {
  HGrFont font;
  const char16_t* text;
  u32 length;
  float height;
  u32 textFlags;
  u32 layoutFlags;

  void Measure(u32 start, u32 count, float width, u32* fit, float* used) const {
    *fit = 0;
    *used = 0;
    if (count)
      GrFontMeasureText(font, text + start, count, std::max(width, 0.0f), height, textFlags, fit,
                        used);
  }

  // Fits one line from `start` into width w with indent i.
  Line Fit(u32 start, float w, float indent) const {
    u32 remaining = length - start;
    u32 fit;
    float used;
    Measure(start, remaining, w - indent, &fit, &used);
    Line line{start, fit, fit, used};
    if (layoutFlags & FRAME_TEXT_SINGLE_LINE)
      return line;
    u32 s = start;
    while (s < start + fit && text[s] != u'\n')
      ++s;
    if (s >= length)
      return line;
    // The nearest break at or before the cut; one at the line's own start
    // only when it skips a space or control character.
    u32 p = s + 1;
    bool found = false;
    while (p > start && !found) {
      --p;
      found = CanBreakBefore(text, p) && (p > start || text[p] < 33);
    }
    if (found) {
      u32 end = p;
      while (end > start && text[end - 1] < 33)
        --end;
      line.visible = end - start;
      line.consumed = p + (text[p] < 33 ? 1 : 0) - start;
    } else if (indent > 0) {
      line.visible = 0;
      line.consumed = 0;
      line.width = 0;
      return line;
    } else {
      line.visible = s - start;
      line.consumed = s - start;
    }
    if (line.visible != fit) {
      u32 ignored;
      Measure(start, line.visible, w, &ignored, &line.width);
    }
    return line;
  }
};

float Snap(float v, float unit) {
  return unit > 0 ? std::round(v / unit) * unit : v;
}

}  // namespace

void FrameRegisterTextStyle(u32 style, u32 font, u32 fontFlags, u32 colour, const char16_t* tag) {
  ASSERTMSG(colour >> 24, "color.a != 0");
  TextState& t = TextS();
  IFrame::GrowFilled(&t.styles, style + 1, FrameTextStyle{0, 0, 0, nullptr});
  IFrame::GrowFilled(&t.tags, style + 1, static_cast<char16_t*>(nullptr));
  delete[] t.tags[style];
  t.tags[style] = nullptr;
  if (tag) {
    size_t n = 0;
    while (tag[n])
      ++n;
    t.tags[style] = new char16_t[n + 1];
    std::copy(tag, tag + n + 1, t.tags[style]);
  }
  t.styles[style] = FrameTextStyle{font, fontFlags, colour, t.tags[style]};
}

FrameTextStyle FrameTextStyleGet(u32 style) {
  TextState& t = TextS();
  if (!t.styles.Count())
    return FrameTextStyle{0, 0, DEFAULT_STYLE_COLOUR, nullptr};
  style = std::min(style, t.styles.Count() - 1);
  while (style && !(t.styles[style].colour >> 24))
    --style;
  const FrameTextStyle& found = t.styles[style];
  if (!(found.colour >> 24))
    return FrameTextStyle{0, 0, DEFAULT_STYLE_COLOUR, nullptr};
  return found;
}

u32 FrameFindTextStyleByTag(const char16_t* tag) {
  ASSERTMSG(tag, "textMlFontTag");
  if (!tag)
    return 0xFFFFFFFF;
  auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
  TextState& t = TextS();
  for (u32 i = 0; i < t.styles.Count(); ++i) {
    const char16_t* a = t.styles[i].tag;
    if (!a)
      continue;
    const char16_t* b = tag;
    while (*a && lower(*a) == lower(*b))
      ++a, ++b;
    if (!*a && !*b)
      return i;
  }
  return 0xFFFFFFFF;
}

u32 FrameGetTextStyle(u32 frameId) {
  IFrame::FrameRecord* frame = IFrame::Checked(frameId);
  return frame ? frame->textStyle : 0;
}

void FrameSetTextStyle(u32 frameId, u32 style) {
  IFrame::FrameRecord* frame = IFrame::Checked(frameId);
  if (!frame)
    return;
  frame->textStyle = style;
  IFrame::Send(frame, FRAME_MSG_TEXT_STYLE, nullptr, nullptr);
}

float FrameGetLineHeight(u32 frameId) {
  return FrameGetStyleLineHeight(FrameGetTextStyle(frameId));
}

void FrameTextLayout(u32 frameId, const char16_t* text, u32 count, const float rect[4],
                     u32 layoutFlags, u32 style, u32 fontFlags, u32 colour,
                     FrameTextParams* params, TArray<HGrModel>* models) {
  ASSERTMSG(text, "text");
  ASSERTMSG(params || models, "params || models");
  if (!text || !rect)
    return;
  if (style == FRAME_TEXT_STYLE_DEFAULT)
    style = FrameGetTextStyle(frameId);
  FrameTextStyle record = FrameTextStyleGet(style);
  HGrFont font = nullptr;
  float h = 0;
  u32 recordFlags = 0;
  FrameFontGet(record.font, &font, &h, &recordFlags);
  ASSERTMSG(h != 0, "fontHeight");
  if (!font || !(h > 0)) {
    HandleCloseSafe(font);
    return;
  }
  u32 flags = fontFlags | record.fontFlags | recordFlags;
  if (!(colour >> 24))
    colour = record.colour;
  ASSERTMSG(colour >> 24, "color.a");
  // One effect at most, by priority.
  for (u32 bit : {GR_TEXT_BOLD, GR_TEXT_OUTLINE, GR_TEXT_GLOW, GR_TEXT_SHADOW}) {
    if (flags & bit) {
      flags &= ~(GR_TEXT_BOLD | GR_TEXT_OUTLINE | GR_TEXT_GLOW | GR_TEXT_SHADOW);
      flags |= bit;
      break;
    }
  }
  const bool flow = params && (params->flags & FRAME_TEXT_PARAM_FLOW);
  float r[4] = {rect[0], rect[1], rect[2], rect[3]};
  if (flow)
    r[3] = std::max(r[1], r[3] + params->flow[1]);
  float width = 0, height = 0;
  if (r[0] <= r[2] && r[1] <= r[3]) {
    width = r[2] - r[0];
    height = r[3] - r[1];
  }
  u32 limit = 1;
  if (!(layoutFlags & FRAME_TEXT_SINGLE_LINE)) {
    limit = height > 4194303.0f ? 1000u
                                : static_cast<u32>(std::max(1.0f, std::round((height + 2) / (h + 2))));
  }
  u32 length = 0;
  while (length < count && text[length])
    ++length;

  Fitter fitter{font, text, length, h, flags, layoutFlags & 0xFF};
  TArray<Line> lines;
  u32 pos = 0;
  while (lines.Count() < limit && pos < length) {
    float indent = lines.Count() == 0 && flow ? params->flow[0] : 0.0f;
    Line line = fitter.Fit(pos, width, indent);
    lines.Push(line);
    pos += line.consumed;
    if (!line.consumed && !indent)
      break;
  }

  if (params && (params->flags & FRAME_TEXT_PARAM_CHARS))
    params->chars = pos;
  float bounds[4] = {r[2], r[3], r[0], r[1]};
  const u32 n = lines.Count();
  const float unit = FrameGetUnitScale();
  float y;
  if (layoutFlags & FRAME_TEXT_Y0)
    y = r[1] + static_cast<float>(n - 1) * (h + 2);
  else if (layoutFlags & FRAME_TEXT_CENTRE_Y)
    y = ((h + 2) * static_cast<float>(n) - 2) / 2 + (r[1] + r[3]) / 2 - h;
  else
    y = r[3] - h;
  y = std::min(y, r[3]);
  for (u32 i = 0; i < n; ++i) {
    const Line& line = lines[i];
    float x;
    if (layoutFlags & FRAME_TEXT_RIGHT)
      x = r[2] - line.width;
    else if (layoutFlags & FRAME_TEXT_CENTRE_X)
      x = (r[0] + r[2]) / 2 - line.width / 2;
    else
      x = r[0];
    if (flow && i == 0) {
      bounds[0] = x;
      x += (layoutFlags & FRAME_TEXT_CENTRE_X) ? params->flow[0] / 2 : params->flow[0];
    }
    if (flow) {
      params->flow[0] = x + line.width - r[0];
      if (i)
        params->flow[1] -= h + 2 * unit;
    }
    float px = Snap(x, unit), py = Snap(y, unit);
    float lineRect[4] = {px, py, px + line.width, py + h};
    bounds[0] = std::min(bounds[0], lineRect[0]);
    bounds[1] = std::min(bounds[1], lineRect[1]);
    bounds[2] = std::max(bounds[2], lineRect[2]);
    bounds[3] = std::max(bounds[3], lineRect[3]);
    if (params && (params->flags & FRAME_TEXT_PARAM_LINES) && params->lineData) {
      params->lineData->Push(FrameTextLine{text + line.start, line.visible, line.consumed,
                                           {lineRect[0], lineRect[1], lineRect[2], lineRect[3]}});
    }
    if (models) {
      float position[3] = {px, py, 0};
      models->Push(
          GrFontBuildModel(font, text + line.start, line.visible, h, position, lineRect, colour, flags));
    }
    y -= h + 2 * unit;
  }
  if (params && (params->flags & FRAME_TEXT_PARAM_BOUNDS))
    std::copy(bounds, bounds + 4, params->bounds);
  HandleClose(font);
}

float* FrameMeasureText(float out[2], u32 frameId, const char16_t* text, u32 count,
                        const float rect[4], u32 layoutFlags, u32 style, u32 fontFlags,
                        FrameTextParams* params) {
  FrameTextParams local;
  if (params)
    local = *params;
  local.flags |= FRAME_TEXT_PARAM_BOUNDS;
  FrameTextLayout(frameId, text, count, rect, layoutFlags, style, fontFlags, 0, &local,
                  nullptr);
  if (params) {
    bool wantBounds = params->flags & FRAME_TEXT_PARAM_BOUNDS;
    u32 keep = params->flags;
    *params = local;
    params->flags = keep;
    if (!wantBounds)
      std::fill(params->bounds, params->bounds + 4, 0.0f);
  }
  const float* b = local.bounds;
  out[0] = b[2] >= b[0] ? b[2] - b[0] : 0.0f;
  out[1] = b[3] >= b[1] ? b[3] - b[1] : 0.0f;
  return out;
}

void FrameBuildText(u32 frameId, const char16_t* text, u32 count, const float rect[4],
                    u32 layoutFlags, u32 style, u32 fontFlags, u32 colour,
                    FrameTextParams* params, TArray<HGrModel>* models) {
  FrameTextLayout(frameId, text, count, rect, layoutFlags, style, fontFlags, colour, params,
                  models);
}

namespace IFrame {

void TextReset() {
  TextState& t = TextS();
  for (u32 i = 0; i < t.tags.Count(); ++i)
    delete[] t.tags[i];
  t.tags.Clear();
  t.styles.Clear();
  FontReset();
}

}  // namespace IFrame
