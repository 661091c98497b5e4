// The markup language.
#include "engine/controls/ctlmarkup.h"

#include <algorithm>
#include <string>

#include "base/rtl/log.h"
#include "engine/frame/frametext.h"

namespace {

constexpr u32 REPORT_CHARS = 1023;
constexpr u32 NAME_CHARS = 79;

char16_t Lower(char16_t c) {
  return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
}

bool IsBlank(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
}

int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9')
    return c - u'0';
  if (c >= u'a' && c <= u'f')
    return c - u'a' + 10;
  if (c >= u'A' && c <= u'F')
    return c - u'A' + 10;
  return -1;
}

// Writes one report: the format's "%s" replaced by the text from `context`
// to the end (and "%u" by the numbers given), cut to the log's length and
// right after the first ">".
void Report(const char16_t* format, const char16_t* context, const char16_t* end,
            u32 first = 0, u32 second = 0, u32 third = 0) {
  std::u16string out;
  const u32 numbers[3] = {first, second, third};
  u32 number = 0;
  for (const char16_t* f = format; *f && out.size() < REPORT_CHARS; ++f) {
    if (f[0] == u'%' && f[1] == u's') {
      for (const char16_t* c = context; c < end && *c && out.size() < REPORT_CHARS; ++c)
        out.push_back(*c);
      ++f;
    } else if (f[0] == u'%' && f[1] == u'u') {
      const std::string digits = std::to_string(numbers[std::min(number++, 2u)]);
      out.append(digits.begin(), digits.end());
      ++f;
    } else {
      out.push_back(*f);
    }
  }
  if (out.size() > REPORT_CHARS)
    out.resize(REPORT_CHARS);
  const size_t close = out.find(u'>');
  if (close != std::u16string::npos)
    out.resize(close + 1);
  LogPrintf(2, u"%s", out.c_str());
}

// The known name at p that is longest; -1 when none.
int MatchName(const char16_t* p, const char16_t* end, const char16_t* const* names, u32 count,
              u32* length) {
  int best = -1;
  u32 bestLength = 0;
  for (u32 i = 0; i < count; ++i) {
    u32 n = 0;
    while (names[i][n] && p + n < end && Lower(p[n]) == Lower(names[i][n]))
      ++n;
    if (!names[i][n] && n > bestLength) {
      best = int(i);
      bestLength = n;
    }
  }
  *length = bestLength;
  return best;
}

const char16_t* const TAG_NAMES[] = {u"br",   u"brx",    u"img", u"p",  u"quote", u"a", u"b",
                                     u"c",    u"font",   u"indent", u"li", u"u",   u"s"};
bool IsStacked(u32 type) {
  return type >= CTL_MARKUP_TAG_ANCHOR && type <= CTL_MARKUP_TAG_S;
}

const char16_t* const PARAM_NAMES[CTL_MARKUP_PARAMS] = {
    u"halign=",     u"artSize=",  u"consumeV=", u"fileId=",   u"color=", u"size=",
    u"hoverColor=", u"textFlow=", u"viewPos=",  u"viewSize=", u"=",      u"text="};

enum class Kind { ALIGN, COORD, NUMBER, COLOR, TEXT };
constexpr Kind PARAM_KINDS[CTL_MARKUP_PARAMS] = {
    Kind::ALIGN, Kind::COORD,  Kind::NUMBER, Kind::NUMBER, Kind::COLOR, Kind::COORD,
    Kind::COLOR, Kind::NUMBER, Kind::COORD,  Kind::COORD,  Kind::NUMBER, Kind::TEXT};

const char16_t* const KIND_ERRORS[] = {
    u"CtlTextMl::ConvertParamSeries() ERROR: Unknown alignment name detected. Context: \"%s\".",
    (u"CtlTextMl::ConvertParamSeries() ERROR: Invalid coordinate format detected. Context: "
     u"\"%s\"."),
    u"CtlTextMl::ConvertParamSeries() ERROR: Invalid unsigned integer detected. Context: \"%s\".",
    u"CtlTextMl::ConvertParamSeries() ERROR: Invalid color detected. Context: \"%s\".",
    u"CtlTextMl::ConvertParamSeries() ERROR: Invalid text param. Context: \"%s\".",
};

struct NamedColor {
  const char16_t* name;
  u32 value;
};
const NamedColor NAMED_COLORS[] = {
    {u"CinName", 0xFFFFD373},      {u"ItemBonus", 0xFFA0F5F8},   {u"ItemCommon", 0xFFFFFFFF},
    {u"ItemAssign", 0xFF6CC16D},   {u"ItemEnhance", 0xFFA0F5F8}, {u"ItemCustom", 0xFFA0A0A0},
    {u"ItemUncommon", 0xFFB38AEC}, {u"ItemRestrict", 0xFFF67D4D}, {u"ItemRare", 0xFFFFD24F},
    {u"ItemSell", 0xFFFFFF00},     {u"ItemUnique", 0xFF00FF00},  {u"Label", 0xFFFFEAB8},
    {u"ItemUniquePvp", 0xFFED1C24}, {u"Quest", 0xFF00FF00},      {u"ItemDull", 0xFFA0A0A0},
    {u"SkillDull", 0xFFA0A0A0},    {u"ItemBasic", 0xFFFFFFFF},   {u"Warning", 0xFFED0002},
};

// The end of a word: the next blank, ">" or the end.
const char16_t* WordEnd(const char16_t* p, const char16_t* end) {
  while (p < end && *p != u'>' && !IsBlank(*p))
    ++p;
  return p;
}

bool ReadAlign(const char16_t** pos, const char16_t* end, u32* out) {
  const char16_t* stop = WordEnd(*pos, end);
  static const char16_t* const names[] = {u"center", u"left", u"right"};
  for (u32 i = 0; i < 3; ++i) {
    u32 n = 0;
    while (names[i][n] && *pos + n < stop && Lower((*pos)[n]) == names[i][n])
      ++n;
    if (!names[i][n] && *pos + n == stop) {
      *out = i + 1;
      *pos = stop;
      return true;
    }
  }
  return false;
}

bool ReadText(const char16_t** pos, const char16_t* end, char16_t* out) {
  const char16_t* p = *pos;
  u32 n = 0;
  while (p < end && *p != u'>') {
    if (n < CTL_MARKUP_TEXT_CHARS - 1)
      out[n++] = *p;
    ++p;
  }
  out[n] = 0;
  *pos = p;
  return true;
}

}  // namespace

void CtlMarkupReport(const char16_t* format, const char16_t* context, const char16_t* end,
                     u32 first, u32 second, u32 third) {
  Report(format, context, end, first, second, third);
}

bool CtlMarkupNamedColor(const char16_t* name, u32 count, u32* out) {
  for (const NamedColor& c : NAMED_COLORS) {
    u32 n = 0;
    while (n < count && c.name[n] && Lower(name[n]) == Lower(c.name[n]))
      ++n;
    if (n == count && !c.name[n]) {
      *out = c.value;
      return true;
    }
  }
  return false;
}

bool CtlMarkupReadUnsigned(const char16_t** pos, const char16_t* end, bool separatorWarning,
                           u32* out) {
  const char16_t* p = *pos;
  *out = u32(-1);
  if (p >= end)
    return false;
  if (*p == u'#') {
    u32 value = 0;
    for (u32 i = 1; i <= 6; ++i) {
      const int digit = p + i < end ? HexDigit(p[i]) : -1;
      if (digit < 0) {
        Report(u"CtlTextMl::ConvertParamUnsigned() ERROR: A non-hex character was found in some "
               u"text that should be a set of six hex digits. Both upper and lower case letters "
               u"are accepted. Example of a correct number: \"#32F00d\". Context: \"%s\".",
               p, end);
        return false;
      }
      value = value * 16 + u32(digit);
    }
    *out = 0xFF000000 | value;
    *pos = p + 7;
    return true;
  }
  if (*p == u'@' || *p == u'$') {
    const char16_t* start = p + 1;
    const char16_t* stop = WordEnd(start, end);
    const u32 count = std::min<u32>(u32(stop - start), NAME_CHARS);
    if (*p == u'@') {
      u32 value;
      if (u32(stop - start) > NAME_CHARS || !CtlMarkupNamedColor(start, count, &value))
        return false;
      *out = value;
    } else {
      const std::u16string tag(start, start + count);
      const u32 style = FrameFindTextStyleByTag(tag.c_str());
      if (style == u32(-1))
        return false;
      *out = style;
    }
    *pos = stop;
    return true;
  }
  if (*p == u'0' && p + 1 < end && p[1] == u'x') {
    p += 2;
    u32 value = 0;
    for (u32 i = 0; i < 8 && p < end && HexDigit(*p) >= 0; ++i, ++p)
      value = value * 16 + u32(HexDigit(*p));
    *out = value;
    *pos = p;
    return true;
  }
  if (*p >= u'0' && *p <= u'9') {
    u32 value = 0;
    while (p < end && *p >= u'0' && *p <= u'9')
      value = value * 10 + u32(*p++ - u'0');
    if (separatorWarning && p < end && (*p == u',' || *p == u'.'))
      Report(u"CtlTextMl::ConvertParamUnsigned() WARNING: An unexpected digit separator was "
             u"found inside of text for an unsigned integer. If this is because of a numerical "
             u"substitution being made during text decoding, please use \"[nosep]\" to remove "
             u"these digit serperators. Context: \"%s\".",
             *pos, end);
    *out = value;
    *pos = p;
    return true;
  }
  return false;
}

bool CtlMarkupReadCoordinate(const char16_t** pos, const char16_t* end, float out[2]) {
  const char16_t* start = *pos;
  const char16_t* p = start;
  if (p >= end || *p != u'(') {
    Report(u"CtlTextMl::ConvertParamCoordinateFloat() ERROR: Coordinates must begin with a left "
           u"parenthesis. Example: \"(200, 100)\" Context: \"%s\".",
           start, end);
    return false;
  }
  ++p;
  for (u32 dim = 0; dim < 2; ++dim) {
    while (p < end && IsBlank(*p))
      ++p;
    if (p >= end || *p == u')' || *p == u'>') {
      Report(u"CtlTextMl::ConvertParamCoordinateFloat() ERROR: %u dimensions were expected, but "
             u"only %u dimension(s) could be parsed out. Context: \"%s\".",
             start, end, 2, dim);
      out[0] = out[1] = 0;
      return false;
    }
    u32 value;
    if (!CtlMarkupReadUnsigned(&p, end, false, &value)) {
      out[0] = out[1] = 0;
      return false;
    }
    out[dim] = float(value);
    while (p < end && IsBlank(*p))
      ++p;
    if (dim == 0) {
      if (p >= end || *p != u',') {
        Report(u"CtlTextMl::ConvertParamCoordinateFloat() ERROR: A dimension delimeter was "
               u"expected, but could not be found. Context: \"%s\".",
               p, end);
        return false;
      }
      ++p;
    }
  }
  if (p < end && *p == u')') {
    *pos = p + 1;
    return true;
  }
  if (p >= end || *p == u'>') {
    *pos = p;
    return true;
  }
  Report(u"CtlTextMl::ConvertParamCoordinateFloat() ERROR: %u dimensions were expected, but the "
         u"coordinate's end was not found after %u dimensions were parsed out. Context: \"%s\".",
         start, end, 2, 2);
  return false;
}

void CtlMarkupReadParams(const char16_t** pos, const char16_t* end, CtlMarkupParams* params) {
  const char16_t* const series = *pos;
  const char16_t* p = series;
  params->mask = 0;
  while (p < end && *p != u'>') {
    while (p < end && IsBlank(*p))
      ++p;
    if (p >= end || *p == u'>')
      break;
    u32 length;
    const int param = MatchName(p, end, PARAM_NAMES, CTL_MARKUP_PARAMS, &length);
    if (param < 0) {
      Report(u"CtlTextMl::ConvertParamSeries() ERROR: Invalid parameter name detected. Context: "
             u"\"%s\".",
             p, end);
      p = WordEnd(p + 1, end);
      continue;
    }
    if (params->Has(u32(param))) {
      Report(u"CtlTextMl::ConvertParamSeries() WARNING: Redundant tag parameter found and "
             u"ignored. Full Context: \"%s\".",
             series, end);
      p += length;
      continue;
    }
    const char16_t* const name = p;
    const char16_t* value = p + length;
    bool ok = false;
    switch (PARAM_KINDS[param]) {
      case Kind::ALIGN: ok = ReadAlign(&value, end, &params->halign); break;
      case Kind::TEXT: ok = ReadText(&value, end, params->text); break;
      case Kind::COORD: {
        float* slot = param == CTL_MARKUP_PARAM_ART_SIZE    ? params->artSize
                      : param == CTL_MARKUP_PARAM_SIZE      ? params->size
                      : param == CTL_MARKUP_PARAM_VIEW_POS  ? params->viewPos
                                                            : params->viewSize;
        ok = CtlMarkupReadCoordinate(&value, end, slot);
        break;
      }
      case Kind::NUMBER:
      case Kind::COLOR: {
        u32* slot = param == CTL_MARKUP_PARAM_CONSUME_V    ? &params->consumeV
                    : param == CTL_MARKUP_PARAM_FILE_ID    ? &params->fileId
                    : param == CTL_MARKUP_PARAM_COLOR      ? &params->color
                    : param == CTL_MARKUP_PARAM_HOVER_COLOR ? &params->hoverColor
                    : param == CTL_MARKUP_PARAM_TEXT_FLOW  ? &params->textFlow
                                                           : &params->value;
        ok = CtlMarkupReadUnsigned(&value, end, true, slot);
        break;
      }
    }
    if (ok) {
      params->mask |= 1u << param;
      p = value;
    } else {
      Report(KIND_ERRORS[int(PARAM_KINDS[param])], name, end);
      // Always forward: past the name at least.
      p = WordEnd(std::max(value, name + length), end);
    }
  }
  *pos = p;
}

CtlMarkupReader::CtlMarkupReader(const char16_t* text, u32 count) : m_pos(text), m_end(text) {
  while (count && text && *m_end) {
    ++m_end;
    --count;
  }
}

void CtlMarkupReader::SkipToTagEnd() {
  while (m_pos < m_end && *m_pos != u'>')
    ++m_pos;
  if (m_pos < m_end)
    ++m_pos;
}

CtlMarkupToken CtlMarkupReader::Next() {
  for (;;) {
    if (m_pos >= m_end)
      return CtlMarkupToken::END;
    if (m_quoteLeft) {
      const u32 n = std::min<u32>(m_quoteLeft, u32(m_end - m_pos));
      m_run = m_pos;
      m_runCount = n;
      m_pos += n;
      m_quoteLeft = 0;
      return CtlMarkupToken::TEXT;
    }
    if (*m_pos != u'<') {
      m_run = m_pos;
      while (m_pos < m_end && *m_pos != u'<')
        ++m_pos;
      m_runCount = u32(m_pos - m_run);
      return CtlMarkupToken::TEXT;
    }
    const char16_t* const tagStart = m_pos;
    m_tagStart = tagStart;
    const char16_t* p = m_pos + 1;
    const bool closing = p < m_end && *p == u'/';
    if (closing)
      ++p;
    u32 length;
    const int type = MatchName(p, m_end, TAG_NAMES, CTL_MARKUP_TAG_UNKNOWN, &length);
    if (type < 0 || (closing && !IsStacked(u32(type)))) {
      Report(u"CtlTextMl::Markup() ERROR: Invalid tag name detected. Context: \"%s\".", tagStart,
             m_end);
      m_pos = p;
      SkipToTagEnd();
      continue;
    }
    m_pos = p + length;
    CtlMarkupReadParams(&m_pos, m_end, &m_params);
    if (m_pos < m_end)
      ++m_pos;  // the ">"
    m_tag = u32(type);
    if (closing) {
      for (size_t i = m_stack.size(); i-- > 0;)
        if (m_stack[i].type == m_tag) {
          m_stack.erase(m_stack.begin() + ptrdiff_t(i));
          break;
        }
      continue;
    }
    switch (m_tag) {
      case CTL_MARKUP_TAG_BR:
      case CTL_MARKUP_TAG_BRX:
      case CTL_MARKUP_TAG_P:
        return CtlMarkupToken::BREAK;
      case CTL_MARKUP_TAG_IMG:
        return CtlMarkupToken::IMAGE;
      case CTL_MARKUP_TAG_QUOTE:
        m_quoteLeft = m_params.Has(CTL_MARKUP_PARAM_VALUE) ? m_params.value : u32(-1);
        continue;
      default:
        m_stack.push_back({m_tag, m_params});
        if (m_tag == CTL_MARKUP_TAG_LIST_ITEM)
          return CtlMarkupToken::LIST_ITEM;
        continue;
    }
  }
}

void CtlMarkupReader::Style(CtlMarkupStyle* out, const CtlMarkupStyle& base) const {
  *out = base;
  for (const Open& open : m_stack) {
    const CtlMarkupParams& p = open.params;
    switch (open.type) {
      case CTL_MARKUP_TAG_ANCHOR:
        out->inAnchor = 1;
        out->anchorId = p.Has(CTL_MARKUP_PARAM_VALUE) ? p.value : u32(-1);
        if (p.Has(CTL_MARKUP_PARAM_COLOR)) {
          out->anchorColor = p.color;
          u32 hover = p.color & 0xFF000000;
          for (u32 shift = 0; shift < 24; shift += 8) {
            const u32 c = (p.color >> shift) & 0xFF;
            hover |= (c > 225 ? 255 : c + 30) << shift;
          }
          out->hoverColor = hover;
        }
        if (p.Has(CTL_MARKUP_PARAM_HOVER_COLOR))
          out->hoverColor = p.hoverColor;
        if (p.Has(CTL_MARKUP_PARAM_TEXT))
          std::copy(p.text, p.text + CTL_MARKUP_TEXT_CHARS, out->anchorText);
        else
          out->anchorText[0] = 0;
        break;
      case CTL_MARKUP_TAG_BOLD: out->textFlags |= CTL_MARKUP_FLAG_BOLD; break;
      case CTL_MARKUP_TAG_UNDERLINE: out->textFlags |= CTL_MARKUP_FLAG_UNDERLINE; break;
      case CTL_MARKUP_TAG_S: out->textFlags |= CTL_MARKUP_FLAG_S; break;
      case CTL_MARKUP_TAG_COLOR:
        out->textColor = p.Has(CTL_MARKUP_PARAM_VALUE) ? p.value : 0xFFFFFFFF;
        break;
      case CTL_MARKUP_TAG_FONT:
        out->textStyle = p.Has(CTL_MARKUP_PARAM_VALUE) ? s32(p.value) : -1;
        break;
      case CTL_MARKUP_TAG_INDENT:
      case CTL_MARKUP_TAG_LIST_ITEM: ++out->indentCount; break;
    }
  }
}
