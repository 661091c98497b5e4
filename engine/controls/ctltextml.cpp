// The markup text control.
#include "engine/controls/ctltextml.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/rtl/file.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlmodule.h"
#include "engine/controls/ctltextbtn.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/frameiface.h"
#include "engine/frame/frametext.h"
#include "engine/gr/grmaterial.h"

// Named after the file: the library's files compile in batches.
namespace ctltextml_impl {

constexpr u32 LAYER_TEXT_MASK = 1u << FRAME_LAYER_TEXT;
constexpr u32 TEXTURE_FLAGS = 0x30;
constexpr u32 MATERIAL_FLAGS = 0x3E0;
constexpr u32 MATERIAL_OP = 7;
constexpr u32 IMAGE_VALUE = 410;
constexpr u32 BULLET_VALUE = 18;
constexpr u32 LAYOUT_SINGLE_LINE = 16;

u32 Length(const char16_t* text) {
  u32 n = 0;
  while (text[n])
    ++n;
  return n;
}

HGrMaterial MaterialFromFile(const char16_t* name, u32 value) {
  HGrTexture texture = GrTextureCreateFromFile(name, TEXTURE_FLAGS);
  if (!texture)
    return nullptr;
  const u32 op = MATERIAL_OP;
  HGrMaterial material =
      GrMaterialCreate(1, &texture, &op, &value, nullptr, nullptr, MATERIAL_FLAGS, 0);
  HandleClose(texture);
  return material;
}

// The program-wide list bullet art (released by setting no file).
struct CBullet {
  HGrMaterial material = nullptr;
  float artSize[2] = {0, 0};
  float viewPos[2] = {0, 0};
  float viewSize[2] = {0, 0};
  float offset[2] = {0, 0};
};
CBullet s_bullet;

struct CTextMl {
  CTextMl() : text(128), anchors(32), params(64), images(64) {}
  TArray<char16_t> text;
  s32 decodedStart = -1;
  u32 editOption = 0;
  u32 frameId = 0;
  CtlMarkupStyle base = {};
  TArray<CtlTextMlAnchor> anchors;
  TArray<CtlTextMl::AnchorParam*> params;
  TArray<HGrMaterial> images;

  const char16_t* Decoded() const {
    return decodedStart < 0 || !text.Count() ? nullptr : text.Ptr() + decodedStart;
  }
  u32 DecodedLength() const { return Decoded() ? text.Count() - u32(decodedStart) - 1 : 0; }
  void FreeAnchors() {
    for (CtlTextMlAnchor& a : anchors)
      delete[] a.text;
    anchors.SetCount(0);
  }
  void FreeParams() {
    for (CtlTextMl::AnchorParam* p : params)
      BlockPoolFree(ICtl::AnchorParamPool(), p);
    params.SetCount(0);
  }
  void CloseImages() {
    for (HGrMaterial m : images)
      HandleCloseSafe(m);
    images.SetCount(0);
  }
};

CTextMl* Of(const FrameMsgHeader* hdr) {
  return hdr->param ? reinterpret_cast<CTextMl*>(*hdr->param) : nullptr;
}

// ---------------------------------------------------------------------------
// The layout walk

enum class Pass { DRAW, LAYOUT, MEASURE };

struct Rect {
  float x0, y0, x1, y1;
  bool Empty() const { return !(x0 < x1) || !(y0 < y1); }
};

struct Float {
  u32 textFlow;
  Rect bounds;
  u32 side;  // CTL_MARKUP_ALIGN_LEFT or _RIGHT
};

class CWalk {
 public:
  CWalk(Pass pass, u32 frameId, u32 styles, const CTextMl* ctl, const Rect& rect)
      : m_pass(pass), m_frameId(frameId), m_styles(styles), m_ctl(ctl), m_rect(rect) {}

  // Walks the decoded text; false when it stopped before the end.
  void Run(const char16_t* text, u32 count);
  const Rect& Bounds() const { return m_bounds; }
  bool HasBounds() const { return m_hasBounds; }

 private:
  float LineHeight(s32 style) const {
    return style == -1 ? m_baseLineHeight : FrameGetStyleLineHeight(u32(style));
  }
  void Restyle(const CtlMarkupReader& reader, u32 indentLess);
  // Lays one run out from the pen; the count placed.
  u32 PlaceRun(const char16_t* text, u32 count, const Rect& runRect, Rect* item);
  void MakeAnchorButtons(const TArray<FrameTextLine>& lines);
  void EndFloats(float lineHeight);
  void Image(const CtlMarkupReader& reader, Rect* item);
  void ImageChild(HGrMaterial material, const float pos[2], const float size[2],
                  const float artSize[2], const float viewPos[2], const float viewSize[2]);
  void Break(float amount, float advanceAmount, Rect* item) {
    m_flow.y1 += m_pen[1] - amount;
    m_pen[0] = m_pen[1] = 0;
    if (!item->Empty())
      item->y0 -= advanceAmount;
  }
  void AddBounds(const Rect& item) {
    if (item.Empty())
      return;
    if (!m_hasBounds) {
      m_bounds = item;
      m_hasBounds = true;
      return;
    }
    m_bounds.x0 = std::min(m_bounds.x0, item.x0);
    m_bounds.y0 = std::min(m_bounds.y0, item.y0);
    m_bounds.x1 = std::max(m_bounds.x1, item.x1);
    m_bounds.y1 = std::max(m_bounds.y1, item.y1);
  }

  Pass m_pass;
  u32 m_frameId;
  u32 m_styles;
  const CTextMl* m_ctl;
  Rect m_rect;
  Rect m_flow = {};
  Rect m_bounds = {};
  bool m_hasBounds = false;
  float m_pen[2] = {0, 0};
  float m_baseLineHeight = 0;
  float m_lastLineHeight = 0;
  u32 m_lastIndent = 0;
  float m_indentUnit = 0;
  bool m_textPlaced = false;
  CtlMarkupStyle m_state = {};
  std::vector<Float> m_floats;
};

void CWalk::Restyle(const CtlMarkupReader& reader, u32 indentLess) {
  reader.Style(&m_state, m_ctl->base);
  m_state.indentCount -= std::min(indentLess, m_state.indentCount);
  const float lineHeight = LineHeight(m_state.textStyle);
  if (lineHeight != m_lastLineHeight) {
    m_flow.y1 += m_pen[1] - m_lastLineHeight;
    m_pen[0] = m_pen[1] = 0;
    m_lastLineHeight = lineHeight;
  }
  m_flow.x0 += (float(m_state.indentCount) - float(m_lastIndent)) * m_indentUnit;
  m_lastIndent = m_state.indentCount;
}

void CWalk::Run(const char16_t* text, u32 count) {
  m_flow = m_rect;
  m_baseLineHeight = FrameGetLineHeight(m_frameId);
  m_indentUnit = 3 * m_baseLineHeight;
  m_state = m_ctl->base;
  m_lastLineHeight = LineHeight(m_state.textStyle);
  m_lastIndent = m_state.indentCount;
  if (!text)
    return;
  CtlMarkupReader reader(text, count);
  for (;;) {
    const CtlMarkupToken token = reader.Next();
    if (token == CtlMarkupToken::END)
      return;
    // The list item is already open in the reader: its own indent counts
    // only from the next item on.
    Restyle(reader, token == CtlMarkupToken::LIST_ITEM ? 1 : 0);
    const float lineHeight = m_lastLineHeight;
    const float advance = lineHeight + 2;
    Rect item = {0, 0, -1, -1};
    switch (token) {
      case CtlMarkupToken::TEXT: {
        const char16_t* run = reader.Text();
        u32 left = reader.Count();
        while (left) {
          Rect runRect = m_flow;
          const float height = m_flow.y1 - m_flow.y0;
          const float lines = height > 0 ? std::floor(height / advance) + 1 : 1;
          runRect.y0 = m_flow.y1 - lines * advance;
          item = {0, 0, -1, -1};
          const u32 placed = PlaceRun(run, left, runRect, &item);
          ASSERTMSG(placed <= left, "outputSnippetCharCount <= idealSnippetCharCount");
          const u32 n = std::min(placed, left);
          if ((!item.Empty() && item.y0 - lineHeight <= m_flow.y0) || n < left)
            EndFloats(lineHeight);
          if (n) {
            m_textPlaced = true;
            if (run[n - 1] == u'\n') {
              m_pen[0] = 0;
              m_flow.y1 -= advance;
              if (!item.Empty())
                item.y0 -= advance;
            }
          }
          AddBounds(item);
          run += n;
          left -= n;
          if (left && (runRect.y0 <= m_rect.y0 || !n))
            return;  // the rest does not fit
        }
        continue;
      }
      case CtlMarkupToken::LIST_ITEM: {
        Break(lineHeight, advance, &item);
        if (m_pass == Pass::LAYOUT) {
          const CtlMarkupParams& p = reader.Params();
          float size[2] = {s_bullet.viewSize[0], s_bullet.viewSize[1]};
          if (p.Has(CTL_MARKUP_PARAM_SIZE)) {
            size[0] = p.size[0];
            size[1] = p.size[1];
          }
          const float pos[2] = {m_flow.x0 + 2.5f * m_baseLineHeight - size[0] + s_bullet.offset[0],
                                m_flow.y1 - size[1] + s_bullet.offset[1]};
          if (s_bullet.material)
            ImageChild(s_bullet.material, pos, size, s_bullet.artSize, s_bullet.viewPos,
                       s_bullet.viewSize);
        }
        break;
      }
      case CtlMarkupToken::BREAK: {
        const u32 tag = reader.Tag();
        if (tag == CTL_MARKUP_TAG_BR)
          Break(lineHeight, advance, &item);
        else if (tag == CTL_MARKUP_TAG_BRX)
          Break(FrameSnapValue(1.5f * lineHeight), FrameSnapValue(1.5f * advance), &item);
        else
          Break(2 * lineHeight, 2 * advance, &item);
        break;
      }
      case CtlMarkupToken::IMAGE:
        if (m_textPlaced)
          m_flow.y1 += m_pen[1] - lineHeight - 2;
        m_pen[0] = m_pen[1] = 0;
        Image(reader, &item);
        break;
      case CtlMarkupToken::END:
        return;
    }
    AddBounds(item);
  }
}

u32 CWalk::PlaceRun(const char16_t* text, u32 count, const Rect& runRect, Rect* item) {
  if (m_state.inAnchor && (m_styles & CTL_TEXTML_STYLE_LIST_ANCHORS))
    return count;  // neither drawn nor measured
  const float rect[4] = {runRect.x0, runRect.y0, runRect.x1, runRect.y1};
  const u32 layoutFlags = (m_styles & CTL_TEXTML_STYLE_SINGLE_LINE) ? LAYOUT_SINGLE_LINE : 0;
  TArray<FrameTextLine> lines;
  FrameTextParams params;
  params.flags = FRAME_TEXT_PARAM_BOUNDS | FRAME_TEXT_PARAM_CHARS | FRAME_TEXT_PARAM_FLOW;
  params.flow[0] = m_pen[0];
  params.flow[1] = m_pen[1];
  const bool anchor = m_pass == Pass::LAYOUT && m_state.inAnchor;
  if (anchor) {
    params.flags |= FRAME_TEXT_PARAM_LINES;
    params.lineData = &lines;
  }
  const u32 style = u32(m_state.textStyle);
  if (m_pass == Pass::DRAW) {
    FrameAddTextContent(m_frameId, text, count, rect, layoutFlags, style, m_state.textFlags,
                        m_state.textColor, &params, nullptr, FRAME_LAYER_TEXT);
  } else {
    float dims[2];
    FrameMeasureText(dims, m_frameId, text, count, rect, layoutFlags, style, m_state.textFlags,
                     &params);
  }
  m_pen[0] = params.flow[0];
  m_pen[1] = params.flow[1];
  if (params.bounds[0] <= params.bounds[2] && params.bounds[1] <= params.bounds[3])
    *item = {params.bounds[0], params.bounds[1], params.bounds[2], params.bounds[3]};
  if (anchor)
    MakeAnchorButtons(lines);
  return params.chars;
}

void CWalk::MakeAnchorButtons(const TArray<FrameTextLine>& lines) {
  auto* ctl = const_cast<CTextMl*>(m_ctl);
  for (const FrameTextLine& line : lines) {
    if (!line.visible)
      continue;
    const u32 styles = (m_styles & CTL_TEXTML_STYLE_ANCHOR_ON_PRESS) ? 0x2000 : 0;
    const u32 button =
        FrameCreate(m_frameId, styles, CTL_TEXTML_CHILD_ANCHOR, &CtlTextBtnProc, nullptr, nullptr);
    if (!button)
      continue;
    auto* p = static_cast<CtlTextMl::AnchorParam*>(BlockPoolAlloc(
        ICtl::AnchorParamPool(), sizeof(CtlTextMl::AnchorParam), "CtlTextMl::AnchorParam"));
    p->anchorId = m_state.anchorId;
    std::memcpy(p->anchorText, m_state.anchorText, sizeof(p->anchorText));
    ctl->params.Push(p);
    FrameSetData(button, reinterpret_cast<unsigned_ptr>(p));
    CtlTextBtnSetText(button, line.start, line.visible);
    FrameSendMessage(button, CTL_TEXTBTN_MSG_SET_COLOR, &m_state.anchorColor, nullptr);
    FrameSendMessage(button, CTL_TEXTBTN_MSG_SET_HOVER_COLOR, &m_state.hoverColor, nullptr);
    FrameSendMessage(button, CTL_TEXTBTN_MSG_SET_OPTIONS, &m_state.anchorButtonWord, nullptr);
    const float pos[2] = {line.rect[0], line.rect[1]};
    const float size[2] = {line.rect[2] - line.rect[0], line.rect[3] - line.rect[1]};
    FrameSetRect(button, pos, size);
  }
}

void CWalk::EndFloats(float lineHeight) {
  bool removed = false, flowed = false;
  for (size_t i = 0; i < m_floats.size();) {
    const Float& f = m_floats[i];
    if (f.bounds.y0 < m_flow.y0) {
      ++i;
      continue;
    }
    removed = true;
    if (f.textFlow) {
      flowed = true;
      m_pen[0] = 0;
      if (f.side == CTL_MARKUP_ALIGN_LEFT)
        m_flow.x0 = m_rect.x0;
      else
        m_flow.x1 = m_rect.x1;
    }
    m_floats.erase(m_floats.begin() + ptrdiff_t(i));
  }
  if (removed) {
    m_flow.y0 = m_rect.y0;
    if (flowed) {
      m_flow.y1 += m_pen[1] - lineHeight - 2;
      m_pen[1] = 0;
    }
  }
  for (const Float& f : m_floats)
    m_flow.y0 = std::max(m_flow.y0, f.bounds.y0);
}

void CWalk::Image(const CtlMarkupReader& reader, Rect* item) {
  const CtlMarkupParams& p = reader.Params();
  // Every pass places the image; only the layout pass reports and makes it.
  const bool layout = m_pass == Pass::LAYOUT;
  const char16_t* context = layout ? reader.TagStart() : nullptr;
  const char16_t* end = layout ? reader.End() : nullptr;
  auto CtlMarkupReport = [layout](const char16_t* format, const char16_t* c, const char16_t* e,
                                  u32 a = 0, u32 b = 0, u32 d = 0) {
    if (layout)
      ::CtlMarkupReport(format, c, e, a, b, d);
  };
  if (p.Has(CTL_MARKUP_PARAM_VIEW_SIZE) && !p.Has(CTL_MARKUP_PARAM_ART_SIZE))
    CtlMarkupReport(u"CtlTextMl::MarkupTagImage() WARNING: It does not make sense to specify a "
                    u"view size without also specifying the artwork size. Context: \"%s\".",
                    context, end);
  const bool hasIndex = p.Has(CTL_MARKUP_PARAM_VALUE);
  const bool hasFile = p.Has(CTL_MARKUP_PARAM_FILE_ID);
  if (hasIndex && hasFile)
    CtlMarkupReport(u"CtlTextMl::MarkupTagImage() WARNING: It does not make sense to specify both "
                    u"an image index and a file ID. Only one will be used. Context: \"%s\".",
                    context, end);
  HGrMaterial material = nullptr;
  if (hasIndex) {
    const u32 count = m_ctl->images.Count();
    if (p.value >= count) {
      CtlMarkupReport(u"CtlTextMl::MarkupTagImage() ERROR: The image index of an image tag is %u, "
                      u"but only %u image filenames have been specified (max image index = %u). "
                      u"Context: \"%s\".",
                      context, end, p.value, count, count ? count - 1 : 0);
      return;
    }
    if (layout && m_ctl->images[p.value])
      material = HandleDuplicate(m_ctl->images[p.value]);
  } else if (hasFile) {
    // Only an archive file by its id: the name of an id that does not round
    // trip could be read as a path.
    char16_t name[FILE_ID_MAX_PATH] = {};
    bool exists = false;
    if (p.fileId) {
      FileIdToName(p.fileId, name);
      exists = ExtractArchiveFileId(name) == p.fileId && FileIdExists(nullptr, p.fileId, 0);
    }
    if (!exists) {
      CtlMarkupReport(u"CtlTextMl::MarkupTagImage() ERROR: The image file specified using file ID "
                      u"%u does not exist in this client's archive. Context: \"%s\".",
                      context, end, p.fileId);
      return;
    }
    if (layout)
      material = MaterialFromFile(name, IMAGE_VALUE);
  } else {
    CtlMarkupReport(u"CtlTextMl::MarkupTagImage() ERROR: Either the image index or file ID of an "
                    u"image tag must be specified. Examples: \"img=3\" or \"img fileId=1337\". "
                    u"Context: \"%s\".",
                    context, end);
    return;
  }
  if (!p.Has(CTL_MARKUP_PARAM_SIZE)) {
    CtlMarkupReport(u"CtlTextMl::MarkupTagImage() ERROR: The placement size of an image tag must be "
                    u"specified. Example: \"size=(32,32)\" Context: \"%s\".",
                    context, end);
    HandleCloseSafe(material);
    return;
  }
  const float* size = p.size;
  const float* artSize = p.Has(CTL_MARKUP_PARAM_ART_SIZE) ? p.artSize : size;
  const float* viewSize = p.Has(CTL_MARKUP_PARAM_VIEW_SIZE) ? p.viewSize : size;
  const float zero[2] = {0, 0};
  const float* viewPos = p.Has(CTL_MARKUP_PARAM_VIEW_POS) ? p.viewPos : zero;
  const u32 halign = p.Has(CTL_MARKUP_PARAM_HALIGN) ? p.halign : CTL_MARKUP_ALIGN_LEFT;
  const u32 consumeV = p.Has(CTL_MARKUP_PARAM_CONSUME_V) ? p.consumeV : 0;
  const u32 textFlow = p.Has(CTL_MARKUP_PARAM_TEXT_FLOW) ? p.textFlow : 1;
  if (!(size[0] > 0 && size[1] > 0 && artSize[0] > 0 && artSize[1] > 0 && viewSize[0] > 0 &&
        viewSize[1] > 0)) {
    CtlMarkupReport(u"CtlTextMl::MarkupTagImage() ERROR: All size parameters must have dimensions "
                    u"greater than zero. Context: \"%s\".",
                    context, end);
    HandleCloseSafe(material);
    return;
  }
  const float lineHeight = m_lastLineHeight;
  if (m_pen[0] > 0) {
    m_pen[0] = 0;
    m_pen[1] -= lineHeight;
  }
  const float top = m_flow.y1 + m_pen[1];
  float left = m_flow.x0;
  if (halign == CTL_MARKUP_ALIGN_RIGHT)
    left = m_flow.x1 - size[0];
  else if (halign == CTL_MARKUP_ALIGN_CENTER)
    left = (m_flow.x0 + m_flow.x1) / 2 - size[0] / 2;
  const float pos[2] = {left, top - size[1]};
  if (material)
    ImageChild(material, pos, size, artSize, viewPos, viewSize);
  HandleCloseSafe(material);
  const Rect image = {left, top - size[1], left + size[0], top};
  *item = image;
  if (halign == CTL_MARKUP_ALIGN_CENTER) {
    m_flow.y1 = image.y0;
    m_pen[1] = 0;
    return;
  }
  Rect flow = m_flow;
  if (halign == CTL_MARKUP_ALIGN_LEFT)
    flow.x0 += size[0];
  else
    flow.x1 -= size[0];
  flow.y0 = image.y0;
  if (consumeV)
    flow.y1 = image.y0;
  if (flow.x0 < flow.x1 && flow.y0 < flow.y1) {
    flow.y0 = std::max(flow.y0, m_flow.y0);
    m_flow = flow;
    m_floats.push_back({textFlow, image, halign});
  } else {
    m_flow.y1 = flow.y1;
  }
  if (consumeV)
    m_pen[1] = 0;
}

void CWalk::ImageChild(HGrMaterial material, const float pos[2], const float size[2],
                       const float artSize[2], const float viewPos[2], const float viewSize[2]) {
  const bool anchor = m_state.inAnchor != 0;
  const u32 child = FrameCreate(m_frameId, 0,
                                anchor ? CTL_TEXTML_CHILD_ANCHOR_IMAGE : CTL_TEXTML_CHILD_IMAGE,
                                &CtlImgProc, nullptr, nullptr);
  if (!child)
    return;
  if (anchor) {
    FrameSetMouseFlags(child, FRAME_MOUSE_LEFT | FRAME_MOUSE_HOVER, 0);
    FrameSetData(child, m_state.anchorId);
  } else {
    FrameSetMouseFlags(child, 0, 0xFFFFFFFF);
  }
  CtlImgArt art = {material,
                   {viewSize[0] / artSize[0], viewSize[1] / artSize[1]},
                   {viewPos[0] / artSize[0], viewPos[1] / artSize[1]},
                   {size[0], size[1]}};
  FrameSendMessage(child, CTLIMG_MSG_SET_ART, &art, nullptr);
  FrameSetRect(child, pos, size);
}

// ---------------------------------------------------------------------------
// The control

void Relayout(u32 frameId) {
  FrameInvalidateLayout(frameId);
  FrameUpdateLayout(frameId);
  FrameClearContent(frameId);
}

void StoreCoded(CTextMl* ctl, const char16_t* coded) {
  ctl->text.Assign(coded, Length(coded) + 1);
  ctl->decodedStart = -1;
  FrameTextLoad(ctl->frameId, ctl->text.Ptr(), 0);
}

void DropDecoded(CTextMl* ctl, u32 loadKey) {
  ctl->text.SetCount(u32(ctl->decodedStart));
  ctl->decodedStart = -1;
  FrameTextLoad(ctl->frameId, ctl->text.Ptr(), loadKey);
}

void CollectAnchors(CTextMl* ctl) {
  ctl->FreeAnchors();
  CtlMarkupReader reader(ctl->Decoded(), ctl->DecodedLength());
  CtlMarkupStyle state;
  for (CtlMarkupToken token; (token = reader.Next()) != CtlMarkupToken::END;) {
    if (token != CtlMarkupToken::TEXT)
      continue;
    reader.Style(&state, ctl->base);
    if (!state.inAnchor)
      continue;
    char16_t* copy = new char16_t[reader.Count() + 1];
    std::copy(reader.Text(), reader.Text() + reader.Count(), copy);
    copy[reader.Count()] = 0;
    ctl->anchors.Push({state.anchorId, copy});
  }
}

void TextReady(CTextMl* ctl, const FrameTextReadyMsg* ready) {
  const u32 frameId = ctl->frameId;
  const char16_t* decoded = ready->text ? ready->text : u"";
  ctl->decodedStart = s32(ctl->text.Count());
  ctl->text.AppendRun(decoded, Length(decoded) + 1);
  if (ctl->editOption) {
    TArray<char16_t> copy(128);
    copy.Assign(ctl->Decoded(), ctl->DecodedLength() + 1);
    FrameNotify(frameId, CTL_TEXTML_NOTIFY_EDIT, 0, reinterpret_cast<unsigned_ptr>(&copy));
    if (!FrameIsValid(frameId))
      return;
    ctl->text.SetCount(u32(ctl->decodedStart));
    const u32 n = copy.Count() ? Length(copy.Ptr()) : 0;
    ctl->text.AppendRun(copy.Ptr(), n);
    ctl->text.Push(u'\0');
  }
  Relayout(frameId);
  FrameNotify(frameId, CTL_TEXTML_NOTIFY_DECODED, ready->requestId, 0);
  if (!FrameIsValid(frameId) || FrameIsDestroying(frameId) ||
      !FrameTestStyles(frameId, CTL_TEXTML_STYLE_LIST_ANCHORS))
    return;
  CollectAnchors(ctl);
  CtlTextMlAnchorList list = {ctl->anchors.Count() ? ctl->anchors.Ptr() : nullptr,
                              ctl->anchors.Count()};
  FrameNotify(frameId, CTL_TEXTML_NOTIFY_ANCHORS, list.count,
              reinterpret_cast<unsigned_ptr>(&list));
}

// Writes the texts of the anchor's buttons joined (text) or the first one's
// text= (coded).
void AnchorText(u32 frameId, const CtlTextMlAnchorQuery* query, char16_t* buffer, bool coded) {
  ASSERTMSG(query, "msg");
  ASSERTMSG(buffer, "param");
  if (!query || !buffer || !query->maxChars)
    return;
  buffer[0] = 0;
  u32 used = 0;
  for (u32 child = FrameGetRelative(frameId, FRAME_RELATION_FIRST_CHILD, 0); child;
       child = FrameGetRelative(frameId, FRAME_RELATION_NEXT_SIBLING, child)) {
    if (FrameGetChildId(child) != CTL_TEXTML_CHILD_ANCHOR)
      continue;
    const auto* p = reinterpret_cast<const CtlTextMl::AnchorParam*>(FrameGetData(child));
    if (!p || p->anchorId != query->anchorId)
      continue;
    if (coded) {
      u32 n = 0;
      while (p->anchorText[n] && n + 1 < query->maxChars) {
        buffer[n] = p->anchorText[n];
        ++n;
      }
      buffer[n] = 0;
      return;
    }
    if (used + 1 >= query->maxChars)
      return;
    CtlTextBtnGetText(child, buffer + used, query->maxChars - used);
    used += Length(buffer + used);
  }
}

void CopyOut(TArray<char16_t>* out, const char16_t* text, u32 length) {
  out->Assign(text, length);
  out->Push(u'\0');
}

bool SetColour(u32 frameId, u32* slot, const void* msg) {
  const u32* colour = static_cast<const u32*>(msg);
  ASSERTMSG(colour, "color");
  if (!colour || *colour == *slot)
    return false;
  *slot = *colour;
  Relayout(frameId);
  return true;
}

void Layout(const FrameMsgHeader* hdr, CTextMl* ctl, const FrameLayoutMsg* layout) {
  FrameDestroyChildren(hdr->frameId);
  ctl->FreeParams();
  if (!FrameIsValid(hdr->frameId))
    return;
  CWalk walk(Pass::LAYOUT, hdr->frameId, hdr->styles, ctl, {0, 0, layout->width, layout->height});
  walk.Run(ctl->Decoded(), ctl->DecodedLength());
}

void Handle(const FrameMsgHeader* hdr, CTextMl* ctl, void* msg, void* param) {
  const u32 frameId = hdr->frameId;
  switch (hdr->msgId) {
    case FRAME_MSG_PAINT_DONE: {
      const auto* done = static_cast<const FramePaintDoneMsg*>(msg);
      if ((done->invalidLayers & LAYER_TEXT_MASK) && ctl->Decoded()) {
        CWalk walk(Pass::DRAW, frameId, hdr->styles, ctl, {0, 0, done->width, done->height});
        walk.Run(ctl->Decoded(), ctl->DecodedLength());
      }
      break;
    }
    case FRAME_MSG_NOTIFY: {
      const auto* n = static_cast<const FrameNotifyRecord*>(msg);
      const u32 childId = FrameGetChildId(n->frameId);
      if (childId == CTL_TEXTML_CHILD_ANCHOR && n->notifyId == CTL_TEXTBTN_NOTIFY_ACTIVATED) {
        const auto* p = reinterpret_cast<const CtlTextMl::AnchorParam*>(FrameGetData(n->frameId));
        if (p)
          FrameNotify(frameId, CTL_TEXTML_NOTIFY_ANCHOR, p->anchorId, n->param);
      } else if (childId == CTL_TEXTML_CHILD_ANCHOR_IMAGE &&
                 n->notifyId == CTLIMG_NOTIFY_MOUSE_DOWN) {
        FrameNotify(frameId, CTL_TEXTML_NOTIFY_ANCHOR, u32(FrameGetData(n->frameId)), n->param);
      }
      break;
    }
    case FRAME_MSG_LAYOUT:
      Layout(hdr, ctl, static_cast<const FrameLayoutMsg*>(msg));
      break;
    case FRAME_MSG_MEASURE: {
      const auto* m = static_cast<const FrameMeasureMsg*>(msg);
      m->outDims[0] = m->outDims[1] = 0;
      if (!ctl->Decoded())
        break;
      CWalk walk(Pass::MEASURE, frameId, hdr->styles, ctl, {0, 0, m->availWidth, m->availHeight});
      walk.Run(ctl->Decoded(), ctl->DecodedLength());
      if (walk.HasBounds()) {
        m->outDims[0] = walk.Bounds().x1 - walk.Bounds().x0;
        m->outDims[1] = walk.Bounds().y1 - walk.Bounds().y0;
      }
      break;
    }
    case FRAME_MSG_TEXT_STYLE:
      FrameClearContent(frameId);
      FrameUpdateLayout(frameId);
      break;
    case FRAME_MSG_TEXT_READY:
      TextReady(ctl, static_cast<const FrameTextReadyMsg*>(msg));
      break;
    case FRAME_MSG_LANGUAGE:
      if (ctl->text.Count() && ctl->decodedStart >= 0)
        DropDecoded(ctl, static_cast<const FrameLanguageMsg*>(msg)->flag);
      break;
    case CTL_TEXTML_MSG_REDECODE:
      if (ctl->editOption && ctl->text.Count() && ctl->decodedStart >= 0)
        DropDecoded(ctl, 0);
      break;
    case CTL_TEXTML_MSG_GET_ANCHOR_TEXT:
    case CTL_TEXTML_MSG_GET_ANCHOR_CODED:
      AnchorText(frameId, static_cast<const CtlTextMlAnchorQuery*>(msg),
                 static_cast<char16_t*>(param), hdr->msgId == CTL_TEXTML_MSG_GET_ANCHOR_CODED);
      break;
    case CTL_TEXTML_MSG_GET_DECODED: {
      auto* out = static_cast<TArray<char16_t>*>(param);
      ASSERTMSG(out, "decodedText");
      if (out) {
        if (ctl->Decoded())
          CopyOut(out, ctl->Decoded(), ctl->DecodedLength());
        else
          CopyOut(out, u"", 0);
      }
      break;
    }
    case CTL_TEXTML_MSG_GET_CODED: {
      auto* out = static_cast<TArray<char16_t>*>(param);
      ASSERTMSG(out, "codedText");
      if (!out)
        break;
      if (!ctl->text.Count())
        CopyOut(out, u"", 0);
      else if (ctl->decodedStart < 0)
        out->Assign(ctl->text.Ptr(), ctl->text.Count());
      else
        out->Assign(ctl->text.Ptr(), u32(ctl->decodedStart));
      break;
    }
    case CTL_TEXTML_MSG_SET_ANCHOR_COLOR:
      SetColour(frameId, &ctl->base.anchorColor, msg);
      break;
    case CTL_TEXTML_MSG_SET_HOVER_COLOR:
      SetColour(frameId, &ctl->base.hoverColor, msg);
      break;
    case CTL_TEXTML_MSG_SET_TEXT_COLOR:
      SetColour(frameId, &ctl->base.textColor, msg);
      break;
    case CTL_TEXTML_MSG_SET_ANCHOR_WORD:
    case CTL_TEXTML_MSG_SET_TEXT_FLAGS: {
      u32& slot = hdr->msgId == CTL_TEXTML_MSG_SET_ANCHOR_WORD ? ctl->base.anchorButtonWord
                                                               : ctl->base.textFlags;
      const u32 value = FrameMsgValueOf(msg);
      if (value != slot) {
        slot = value;
        Relayout(frameId);
      }
      break;
    }
    case CTL_TEXTML_MSG_SET_EDIT_OPTION:
      ctl->editOption = FrameMsgValueOf(msg);
      break;
    case CTL_TEXTML_MSG_SET_CODED_TEXT: {
      const auto* coded = static_cast<const char16_t*>(msg);
      ASSERTMSG(coded, "codedText");
      if (!coded)
        break;
      ctl->CloseImages();
      StoreCoded(ctl, coded);
      break;
    }
    case CTL_TEXTML_MSG_SET_TEXT_IMAGES: {
      const auto* m = static_cast<const CtlTextMlImages*>(msg);
      ASSERTMSG(m, "msg");
      if (!m)
        break;
      ASSERTMSG(m->codedText, "msg.codedText");
      ASSERTMSG(!(m->imageCount && !m->imageFilenames), "!(msg.imageCount && !msg.imageFilenames)");
      if (!m->codedText || (m->imageCount && !m->imageFilenames))
        break;
      ctl->CloseImages();
      for (u32 i = 0; i < m->imageCount; ++i) {
        ASSERTMSG(m->imageFilenames[i], "filename");
        ctl->images.Push(m->imageFilenames[i] ? MaterialFromFile(m->imageFilenames[i], IMAGE_VALUE)
                                              : nullptr);
      }
      StoreCoded(ctl, m->codedText);
      break;
    }
  }
}

}  // namespace ctltextml_impl

u32 CtlTextMlProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace ctltextml_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      auto* ctl = new CTextMl();
      *hdr->param = reinterpret_cast<unsigned_ptr>(ctl);
      ctl->frameId = hdr->frameId;
      ctl->base.anchorColor = CTL_TEXTML_ANCHOR_COLOR;
      ctl->base.anchorButtonWord = CTL_TEXTML_ANCHOR_WORD;
      ctl->base.hoverColor = CTL_TEXTML_HOVER_COLOR;
      ctl->base.textStyle = -1;
      FrameRegisterMessage(hdr->frameId, FRAME_MSG_LANGUAGE);
      if (const auto* coded = *static_cast<const char16_t* const*>(msg))
        StoreCoded(ctl, coded);
      return 0;
    }
    case FRAME_MSG_DESTROY:
      if (CTextMl* ctl = Of(hdr)) {
        ctl->FreeParams();
        ctl->FreeAnchors();
        ctl->CloseImages();
        delete ctl;
        *hdr->param = 0;
      }
      return 0;
  }
  if (CTextMl* ctl = Of(hdr))
    Handle(hdr, ctl, msg, param);
  return 0;
}

void CtlTextMlSetCodedText(u32 frameId, const char16_t* codedText) {
  ASSERTMSG(codedText, "codedText");
  if (codedText)
    FrameSendMessage(frameId, CTL_TEXTML_MSG_SET_CODED_TEXT, const_cast<char16_t*>(codedText),
                     nullptr);
}

void CtlTextMlGetAnchorText(u32 frameId, u32 anchorId, char16_t* buffer, u32 maxChars) {
  CtlTextMlAnchorQuery query = {anchorId, maxChars};
  FrameSendMessage(frameId, CTL_TEXTML_MSG_GET_ANCHOR_TEXT, &query, buffer);
}

void CtlTextMlGetAnchorCoded(u32 frameId, u32 anchorId, char16_t* buffer, u32 maxChars) {
  CtlTextMlAnchorQuery query = {anchorId, maxChars};
  FrameSendMessage(frameId, CTL_TEXTML_MSG_GET_ANCHOR_CODED, &query, buffer);
}

void CtlTextMlGetDecodedText(u32 frameId, TArray<char16_t>* decodedText) {
  ASSERTMSG(decodedText, "decodedText");
  if (decodedText)
    FrameSendMessage(frameId, CTL_TEXTML_MSG_GET_DECODED, nullptr, decodedText);
}

void CtlTextMlGetCodedText(u32 frameId, TArray<char16_t>* codedText) {
  ASSERTMSG(codedText, "codedText");
  if (codedText)
    FrameSendMessage(frameId, CTL_TEXTML_MSG_GET_CODED, nullptr, codedText);
}

void CtlTextMlSetImageFile(const char16_t* artFilename, const float artSize[2],
                           const float viewPos[2], const float viewSize[2],
                           const float offset[2]) {
  using namespace ctltextml_impl;
  HandleCloseSafe(s_bullet.material);
  s_bullet.material = nullptr;
  if (!artFilename)
    return;
  s_bullet.material = MaterialFromFile(artFilename, BULLET_VALUE);
  ASSERTMSG(s_bullet.material, "material");
  for (u32 i = 0; i < 2; ++i) {
    s_bullet.artSize[i] = artSize ? artSize[i] : 0;
    s_bullet.viewPos[i] = viewPos ? viewPos[i] : 0;
    s_bullet.viewSize[i] = viewSize ? viewSize[i] : 0;
    s_bullet.offset[i] = offset ? offset[i] : 0;
  }
}
