// Name plates, speech bubbles and party labels: the three avoid texts.
#include <algorithm>
#include <cmath>
#include <string>

#include "base/os/errdump/ederror.h"
#include "base/rtl/handle.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctltextml.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/frameimagelist.h"
#include "engine/frame/frametext.h"
#include "engine/gr/grgeoset.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtrans.h"
#include "engine/text/text.h"
#include "game/agentview/av.h"
#include "game/agentview/avapi.h"
#include "game/char/charcli.h"
#include "game/chat/chatfilter.h"
#include "game/pref/pref.h"
#include "game/ui/game/agenttext/atart.h"
#include "game/ui/game/agenttext/atint.h"
#include "game/ui/game/agenttext/atname.h"
#include "game/ui/game/context/gmapi.h"
#include "game/ui/game/gmagentname.h"
#include "game/uimsg/uimsg.h"

namespace IAt {

namespace atname_impl {

constexpr u32 NAME_CHILD = 0;
constexpr u32 DESCRIPTION_CHILD = 1;
constexpr u32 NAME_STYLES = 0x300;
constexpr float NAME_MAX_WIDTH = 400;
constexpr u32 NAME_OPTION_FLAGS = 0x10;
constexpr u32 STATUS_LAYER = 5;
constexpr float FADE_NEAR = 1000000;
constexpr float FADE_SPAN = 8000000;

constexpr u32 BUBBLE_TEXT_CHILD = 3;
constexpr u32 BUBBLE_TEXT_STYLES = 0x100001;
constexpr float BUBBLE_MAX_WIDTH = 256;
constexpr u32 BUBBLE_TIMER = 0;
constexpr float BUBBLE_BORDERS[4] = {4, 10, 4, 4};  // left, lower, right, upper
constexpr u32 BUBBLE_TEXT_COLOUR = 0xFF202020;

constexpr u32 PARTY_LABEL_CHILD = 4;
constexpr u32 PARTY_NAME_CHILD = 5;
constexpr u32 PARTY_ICON_CHILD = 6;
constexpr u32 PARTY_NAME_STYLES = 0xA300;
constexpr u32 PARTY_LABEL_STYLES = 0xA4000;
constexpr u32 PARTY_ICON_STYLES = 0x300;
constexpr u32 PARTY_SIZE_TEXT = 4;
constexpr u32 PARTY_TEXT_FLAGS = 16;

HFrameImageList s_iconList = nullptr;

bool HasText(const char16_t* coded) {
  return coded && *coded;
}

// ---- name plates ----

class CAtName : public CAtAvoid {
 public:
  using CAtAvoid::CAtAvoid;
  // The common placement, measuring each child once: the box round the
  // name, the whole plate by its own measure's sum, hanging below.
  void Place() override {
    if (!Project())
      return;
    const float none[2] = {0, 0};
    float name[2] = {0, 0}, description[2] = {0, 0};
    if (const u32 child = FrameGetChild(m_frame, NAME_CHILD))
      FrameMeasure(name, child, none);
    const u32 d = FrameGetChild(m_frame, DESCRIPTION_CHILD);
    const bool shown = d && FrameIsShown(d);
    if (shown)
      FrameMeasure(description, d, none);
    const float box[2] = {name[0] + 3, name[1] + 3};
    PlaceBox(box);
    m_size[0] = std::max(name[0], description[0]) + 2;
    m_size[1] = description[1] + name[1] + (shown ? 5.0f : 0.0f) + 1;
    m_pos[1] -= (m_size[1] + 3) - (name[1] + 3);
    m_sizeKnown = true;
    m_node.rect = m_rect;
    m_node.pos[0] = m_pos[0];
    m_node.pos[1] = m_pos[1];
  }
  bool m_fading = false;
};

void SetNameTexts(u32 frame, const UiMsgAgentNameplate& r) {
  const u32 name = FrameGetChild(frame, NAME_CHILD);
  const u32 description = FrameGetChild(frame, DESCRIPTION_CHILD);
  if (name) {
    CtlTextMlSetCodedText(name, r.name ? r.name : u"");
    if (r.colour >> 24) {
      u32 colour = r.colour;
      FrameSendMessage(name, CTL_TEXTML_MSG_SET_TEXT_COLOR, &colour, nullptr);
    }
    FrameSendMessage(name, CTL_TEXTML_MSG_SET_TEXT_FLAGS, FrameMsgValue(r.hovered | NAME_OPTION_FLAGS),
                     nullptr);
    FrameSetTextStyle(name, r.extra);
  }
  if (description) {
    const bool shown = HasText(r.hoverName);
    if (shown) {
      CtlTextMlSetCodedText(description, r.hoverName);
      if (r.hoverColour >> 24) {
        u32 colour = r.hoverColour;
        FrameSendMessage(description, CTL_TEXTML_MSG_SET_TEXT_COLOR, &colour, nullptr);
      }
      FrameSetTextStyle(description, r.hoverExtra);
    }
    FrameShow(description, shown);
  }
}

void SetNameFlags(CAtName* plate, const UiMsgAgentNameplate& r) {
  FrameSetLayer(plate->m_frame, r.style);
  plate->m_flags &= ~(AT_FLAG_DARK | AT_FLAG_BACKGROUND | AT_FLAG_CLICKABLE);
  if (r.style >= -2)
    plate->m_flags |= AT_FLAG_DARK;
  if (r.opaque)
    plate->m_flags |= AT_FLAG_BACKGROUND;
  if (r.opaque2)
    plate->m_flags |= AT_FLAG_CLICKABLE;
}

void DistanceFade(CAtName* plate) {
  if (!AvValidate(plate->m_agent))
    return;
  FrameSetOpacity(plate->m_frame, AtNameFadeOpacity(CameraDistanceSquared(plate->m_agent)));
}

void SetFading(CAtName* plate, bool fading) {
  plate->m_fading = fading;
  if (fading) {
    FrameRegisterMessage(plate->m_frame, FRAME_MSG_TICK);
    DistanceFade(plate);
  } else {
    FrameUnregisterMessage(plate->m_frame, FRAME_MSG_TICK);
    FrameSetOpacity(plate->m_frame, 1);
  }
}

void CreateName(const FrameMsgHeader* hdr, const UiMsgAgentNameplate& r) {
  auto* plate = new CAtName(hdr->frameId);
  SetObject(hdr, plate);
  plate->m_agent = r.agent;
  for (u32 id : {NAME_CHILD, DESCRIPTION_CHILD}) {
    if (const u32 child = FrameCreate(hdr->frameId, NAME_STYLES, id, &CtlTextMlProc,
                                      const_cast<char16_t*>(u""), nullptr))
      FrameSetMouseFlags(child, 0, 0xFFFFFFFF);
  }
  SetNameTexts(hdr->frameId, r);
  SetNameFlags(plate, r);
  if (AvCharGetStatusFlags(r.agent) & 0x80000000u)
    plate->m_flags |= AT_FLAG_STATUS;
  plate->m_flags |= AT_FLAG_HIDDEN;
  FrameShow(hdr->frameId, false);
  SetFading(plate, !PrefGetFlag(AT_PREF_PLATES_OPAQUE));
  FrameRegisterMessage(hdr->frameId, UI_MSG_AGENT_NAME_UPDATE);
  FrameRegisterMessage(hdr->frameId, UI_MSG_PREF_FLAG_CHANGED);
  FrameRegisterMessage(hdr->frameId, UI_MSG_AGENT_STATUS_CHANGED);
}

void PaintName(u32 frame, CAtName* plate, const FramePaintDoneMsg* done) {
  const float* r = done->frameRect;
  const float left = r[0], lower = r[1], right = r[2], upper = r[3];
  if ((plate->m_flags & AT_FLAG_STATUS) && (done->invalidLayers & (1u << STATUS_LAYER))) {
    char16_t art[3];
    ArtName(AT_ART_STATUS, art);
    const float square[4] = {right - 2, lower - 3, right - 2 + (upper - lower) + 10, upper + 7};
    const float pos[2] = {0, 0}, size[2] = {32, 32};
    FrameAddArtContent(frame, square, art, Coord2u{32, 32}, pos, size, 7, 0, STATUS_LAYER, nullptr);
  }
  if (!(plate->m_flags & AT_FLAG_BACKGROUND))
    return;
  const u32 description = FrameGetChild(frame, DESCRIPTION_CHILD);
  if (!description || !FrameIsShown(description))
    return;  // the plain quad of AtBaseProc
  if (!(done->invalidLayers & 1))
    return;
  char16_t art[3];
  ArtName(AT_ART_PLATE, art);
  const float grown[4] = {left - 7, lower - 9, right + 7, upper + 9};
  FrameAddArtBorder(frame, grown, art, Coord2u{32, 32}, 7, 0, 0, nullptr);
}

void LayoutName(u32 frame, const FrameLayoutMsg* l) {
  const u32 name = FrameGetChild(frame, NAME_CHILD);
  if (!name)
    return;
  const float avail[2] = {std::min(l->width - 2, NAME_MAX_WIDTH), l->height - 1};
  float size[2];
  FrameMeasure(size, name, avail);
  const float namePos[2] = {1, l->height - size[1] - 1};
  FrameSetRect(name, namePos, avail);
  const u32 description = FrameGetChild(frame, DESCRIPTION_CHILD);
  if (description && FrameIsShown(description)) {
    const float dPos[2] = {1, 1};
    const float dSize[2] = {l->width - 2, l->height - size[1] - 6};
    FrameSetRect(description, dPos, dSize);
  }
}

void MeasureName(u32 frame, const FrameMeasureMsg* m) {
  const float avail[2] = {std::min(m->availWidth, NAME_MAX_WIDTH), m->availHeight};
  float name[2] = {0, 0}, description[2] = {0, 0};
  if (const u32 child = FrameGetChild(frame, NAME_CHILD))
    FrameMeasure(name, child, avail);
  const u32 d = FrameGetChild(frame, DESCRIPTION_CHILD);
  const bool shown = d && FrameIsShown(d);
  if (shown)
    FrameMeasure(description, d, avail);
  m->outDims[0] = std::max(name[0], description[0]) + 2;
  m->outDims[1] = description[1] + name[1] + (shown ? 5.0f : 0.0f) + 1;
}

// ---- speech bubbles ----

class CAtMonolog : public CAtAvoid {
 public:
  using CAtAvoid::CAtAvoid;
  // Hidden until the text is decoded; the tail follows the anchor.
  void Place() override {
    if (!m_decoded) {
      Hide();
      m_node.rect = m_rect;
      return;
    }
    CAtAvoid::Place();
    const float tail = m_anchor[0] - m_pos[0];
    if (!Hidden() && std::fabs(tail - m_tail) >= 1) {
      m_tail = tail;
      FrameClearContentLayers(m_frame, 1);
    }
  }
  bool m_decoded = false;
  float m_tail = 0;
  std::u16string m_text;
  std::u16string m_kept;
};

void CreateMonolog(const FrameMsgHeader* hdr, const AtMonologRecord& r) {
  auto* bubble = new CAtMonolog(hdr->frameId);
  SetObject(hdr, bubble);
  bubble->m_agent = r.agent;
  if (r.shortText)
    bubble->m_flags |= AT_FLAG_SHORT;
  if (r.milliseconds) {
    FrameSetTimer(hdr->frameId, BUBBLE_TIMER, float(r.milliseconds) / 1000.0f);
    bubble->m_flags |= AT_FLAG_STATUS;
  }
  if (const u32 text = FrameCreate(hdr->frameId, BUBBLE_TEXT_STYLES, BUBBLE_TEXT_CHILD,
                                   &CtlTextProc,
                                   HasText(r.text) ? const_cast<char16_t*>(r.text) : nullptr,
                                   nullptr)) {
    u32 white = 0xFFFFFFFF;
    FrameSendMessage(text, CTLTEXT_MSG_SET_MODEL_COLOR, &white, nullptr);
    // The control draws nothing itself: the bubble shows the filtered text.
    FrameShow(text, false);
  }
  bubble->m_flags |= AT_FLAG_HIDDEN | AT_FLAG_ABOVE_HEAD;
  FrameShow(hdr->frameId, false);
  FrameRegisterMessage(hdr->frameId, FRAME_MSG_UPDATE);
  FrameRegisterMessage(hdr->frameId, UI_MSG_CHAT_LOG_REFRESH);
  FrameEnable(hdr->frameId, false);
}

void Refilter(CAtMonolog* bubble, u32 level) {
  bubble->m_text = bubble->m_kept;
  AtMonologFilter(&bubble->m_text, level, (bubble->m_flags & AT_FLAG_SHORT) != 0);
  FrameClearContent(bubble->m_frame);
  FrameInvalidateLayout(bubble->m_frame);
}

void OnBubbleDecoded(CAtMonolog* bubble) {
  const u32 child = FrameGetChild(bubble->m_frame, BUBBLE_TEXT_CHILD);
  if (!child)
    return;
  TArray<char16_t> decoded;
  CtlTextGetDecodedText(child, &decoded);
  bubble->m_kept.assign(decoded.Count() ? decoded.Ptr() : u"");
  bubble->m_decoded = true;
  Refilter(bubble, PrefGetChatFilter());
  if (!(bubble->m_flags & AT_FLAG_STATUS))
    FrameSetTimer(bubble->m_frame, BUBBLE_TIMER, GmGetTextDisplaySeconds(bubble->m_kept.c_str()));
  bubble->Show();
}

void MeasureBubble(u32 frame, CAtMonolog* bubble, const FrameMeasureMsg* m) {
  float size[2] = {0, 0};
  if (!bubble->m_text.empty()) {
    const float rect[4] = {0, 0, std::min(m->availWidth > 0 ? m->availWidth : BUBBLE_MAX_WIDTH,
                                          BUBBLE_MAX_WIDTH),
                           1e6f};
    FrameMeasureText(size, frame, bubble->m_text.c_str(), u32(bubble->m_text.size()), rect, 0,
                     FRAME_TEXT_STYLE_DEFAULT, 0, nullptr);
  }
  // The frame's measure adds the borders (the tail below), so the avoidance
  // places the whole bubble.
  m->outDims[0] = size[0] + 2;
  m->outDims[1] = size[1] + 2;
}

HGrModel BubbleModel(const float rect[4], float anchorX, float frameWidth, HGrMaterial material,
                     u32 colour) {
  struct Vertex {
    float x, y, z, u, v;
  };
  const float x0 = rect[0], y0 = rect[1], x1 = rect[2], y1 = rect[3];
  const float c = std::clamp(anchorX, 0.0f, frameWidth);
  const float e = std::max(4.0f, std::min(c - 4, (x1 - x0) - 12));
  const float xs[6] = {x0, x0 + 4, x0 + e, x0 + e + 8, x1 - 4, x1};
  const float us[6] = {0, 1.0f / 16, 7.0f / 16, 9.0f / 16, 15.0f / 16, 1};
  const float ys[4] = {y1, y1 - 4, y0 + 10, y0};
  const float vs[4] = {0, 1.0f / 16, 27.0f / 32, 1};
  Vertex v[24];
  for (u32 row = 0; row < 4; ++row)
    for (u32 col = 0; col < 6; ++col)
      v[row * 6 + col] = {xs[col], ys[row], 0, us[col], vs[row]};
  u16 indices[90];
  u32 n = 0;
  for (u32 row = 0; row < 3; ++row)
    for (u32 col = 0; col < 5; ++col) {
      const u16 a = u16(row * 6 + col), b = u16(a + 1), d = u16(a + 6), e2 = u16(a + 7);
      for (u16 i : {a, d, b, b, d, e2})
        indices[n++] = i;
    }
  const GR_FVF fvf = GR_FVF_POSITION | GR_FVF_TEXCOORDS(1);
  HGrGeoset geoset = GrGeosetCreate(24, fvf, v, 90, indices, 0);
  if (!geoset)
    return nullptr;
  HGrModel model = GrModelCreate(1, &geoset, &material, nullptr, nullptr);
  HandleClose(geoset);
  if (!model)
    return nullptr;
  GrModelSetTag(model, HandleKey("frme"));
  GrModelSetLayer(model, 6);
  GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
  GrModelSetWorldTransform(model, 0);
  GrModelSetColor(model, &colour);
  return model;
}

HGrMaterial s_bubbleMaterial = nullptr;

HGrMaterial BubbleMaterial() {
  if (!s_bubbleMaterial) {
    char16_t art[3];
    ArtName(AT_ART_BUBBLE, art);
    HGrTexture texture = GrTextureCreateFromFile(art, 48);
    if (!texture)
      return nullptr;
    const u32 texOp = 7, value = 0x12;
    s_bubbleMaterial =
        GrMaterialCreate(1, &texture, &texOp, &value, nullptr, nullptr, 0x3E0, 0);
    HandleClose(texture);
  }
  return s_bubbleMaterial;
}

void PaintBubble(u32 frame, CAtMonolog* bubble, const FramePaintDoneMsg* done) {
  if (done->invalidLayers & 1) {
    // The anchor within the frame, from its left edge.
    const float anchorX = bubble->m_tail;
    const u32 alpha = u32(std::floor(255 * FrameGetOpacity(frame)));
    if (HGrMaterial material = BubbleMaterial())
      if (HGrModel model = BubbleModel(done->frameRect, anchorX, done->frameRect[2] - done->frameRect[0], material,
                                       (alpha << 24) | 0xFFFFFF)) {
        FrameAddModels(frame, 1, &model, 0);
        HandleClose(model);
      }
  }
  if ((done->invalidLayers & (1u << FRAME_LAYER_TEXT)) && !bubble->m_text.empty())
    FrameAddTextContent(frame, bubble->m_text.c_str(), u32(bubble->m_text.size()),
                        done->clientRect, 0, FRAME_TEXT_STYLE_DEFAULT, 0, BUBBLE_TEXT_COLOUR,
                        nullptr, nullptr,
                        FRAME_LAYER_TEXT);
}

// ---- party labels ----

class CAtParty : public CAtAvoid {
 public:
  using CAtAvoid::CAtAvoid;
  u32 m_colour = 0xFFFFFFFF;
};

void CreateParty(const FrameMsgHeader* hdr, const AtPartyRecord& r) {
  auto* label = new CAtParty(hdr->frameId);
  SetObject(hdr, label);
  label->m_agent = CharCliPlayerGetAgent(r.player);
  label->m_colour = r.colour;
  if (r.partySize <= 1) {
    if (const u32 name = FrameCreate(hdr->frameId, PARTY_NAME_STYLES, PARTY_NAME_CHILD,
                                     &GmAgentNameProc, nullptr, nullptr)) {
      FrameSendMessage(name, AGENT_NAME_MSG_SET_PLAYER, FrameMsgValue(r.player), nullptr);
      FrameSendMessage(name, AGENT_NAME_MSG_SET_COLOR, &label->m_colour, nullptr);
      FrameSendMessage(name, AGENT_NAME_MSG_SET_FLAGS, FrameMsgValue(PARTY_TEXT_FLAGS), nullptr);
    }
  } else {
    if (const u32 icon = FrameCreate(hdr->frameId, PARTY_ICON_STYLES, PARTY_ICON_CHILD,
                                     &CtlImageListProc, nullptr, nullptr))
      if (s_iconList)
        CtlImageListSetList(icon, s_iconList, 0);
    const std::u16string text =
        TextEncodeParams(PARTY_SIZE_TEXT, 1u, r.partySize);
    if (const u32 count = FrameCreate(hdr->frameId, PARTY_LABEL_STYLES, PARTY_LABEL_CHILD,
                                      &CtlTextProc, const_cast<char16_t*>(text.c_str()), nullptr)) {
      CtlSendMsg74(count, CtlPtrValue(&label->m_colour));
      FrameSendMessage(count, CTLTEXT_MSG_SET_TEXT_FLAGS, FrameMsgValue(PARTY_TEXT_FLAGS), nullptr);
    }
  }
  FrameSetTextStyle(hdr->frameId, 0);
  label->m_flags |= AT_FLAG_HIDDEN | AT_FLAG_BACKGROUND | AT_FLAG_CLICKABLE | AT_FLAG_ABOVE_HEAD;
  FrameShow(hdr->frameId, false);
}

u32 PartyLabel(u32 frame) {
  if (const u32 label = FrameGetChild(frame, PARTY_LABEL_CHILD))
    return label;
  return FrameGetChild(frame, PARTY_NAME_CHILD);
}

void LayoutParty(u32 frame, const FrameLayoutMsg* l) {
  const float none[2] = {0, 0};
  float size[2] = {0, 0};
  if (const u32 label = PartyLabel(frame)) {
    FrameMeasure(size, label, none);
    const float pos[2] = {2, (l->height - size[1]) / 2};
    FrameSetRect(label, pos, size);
  }
  if (const u32 icon = FrameGetChild(frame, PARTY_ICON_CHILD)) {
    const float pos[2] = {size[0] > 0 ? size[0] + 3 : 3.0f, (l->height - 16) / 2};
    const float iconSize[2] = {16, 16};
    FrameSetRect(icon, pos, iconSize);
  }
}

void MeasureParty(u32 frame, const FrameMeasureMsg* m) {
  const float none[2] = {0, 0};
  float size[2] = {0, 0};
  if (const u32 label = PartyLabel(frame))
    FrameMeasure(size, label, none);
  if (FrameGetChild(frame, PARTY_ICON_CHILD)) {
    size[0] += 17;
    size[1] = std::max(size[1], 16.0f);
  }
  m->outDims[0] = size[0] + 4;
  m->outDims[1] = size[1] + 4;
}

}  // namespace atname_impl
using namespace atname_impl;

void NameInitialize() {
  if (s_iconList)
    return;
  char16_t art[3];
  ArtName(AT_ART_PARTY_ICONS, art);
  s_iconList = FrameImageListCreate(GR_FORMAT_ARGB_8888, 17, 7, Coord2u{16, 16}, Coord2u{64, 16},
                                    art, 4);
}

void NameShutdown() {
  if (s_iconList) {
    HandleClose(s_iconList);
    s_iconList = nullptr;
  }
  if (s_bubbleMaterial) {
    HandleClose(s_bubbleMaterial);
    s_bubbleMaterial = nullptr;
  }
}

}  // namespace IAt

using namespace IAt;

float AtNameFadeOpacity(float distanceSquared) {
  const float t = std::clamp((distanceSquared - FADE_NEAR) / FADE_SPAN, 0.0f, 1.0f);
  return 0.55f + 0.45f * (1 - t);
}

void AtMonologFilter(std::u16string* text, u32 filterLevel, bool shortText) {
  std::u16string& s = *text;
  // Links [name;data] show as [name]; the first incomplete link ends this.
  for (size_t from = 0;;) {
    const size_t open = s.find(u'[', from);
    if (open == std::u16string::npos)
      break;
    const size_t semi = s.find(u';', open + 1);
    if (semi == std::u16string::npos)
      break;
    const size_t close = s.find(u']', semi + 1);
    if (close == std::u16string::npos)
      break;
    if (semi == open + 1 || close == semi + 1) {
      from = close + 1;
      continue;
    }
    s.erase(semi, close - semi);
    from = semi + 1;
  }
  for (size_t at; (at = s.find(u"<p>")) != std::u16string::npos;)
    s.erase(at, 3);
  if (!s.empty()) {
    std::u16string buffer = s;
    buffer.push_back(u'\0');
    ChatFilterText(buffer.data(), filterLevel);
    s.assign(buffer.c_str());
  }
  if (shortText && s.size() > AT_SHORT_TEXT_CHARS)
    s = s.substr(0, AT_SHORT_TEXT_KEEP) + u"...";
}

u32 AtNameProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  auto* plate = static_cast<CAtName*>(Object(hdr));
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      const auto* r = msg ? *static_cast<const UiMsgAgentNameplate* const*>(msg) : nullptr;
      ASSERTMSG(r, "createParam");
      if (r)
        CreateName(hdr, *r);
      return FrameCallBaseProc(hdr, msg, param);
    }
    case FRAME_MSG_DESTROY:
      DeleteObject(hdr);
      return FrameCallBaseProc(hdr, msg, param);
    case FRAME_MSG_PAINT_DONE:
      if (plate && msg)
        PaintName(hdr->frameId, plate, static_cast<const FramePaintDoneMsg*>(msg));
      break;  // the plain background of AtBaseProc
    case FRAME_MSG_LAYOUT:
      if (msg)
        LayoutName(hdr->frameId, static_cast<const FrameLayoutMsg*>(msg));
      return 0;
    case FRAME_MSG_MEASURE:
      if (msg)
        MeasureName(hdr->frameId, static_cast<const FrameMeasureMsg*>(msg));
      return 0;
    case FRAME_MSG_TICK:
      if (plate && plate->m_fading)
        DistanceFade(plate);
      return 0;
    case UI_MSG_AGENT_STATUS_CHANGED: {
      // {agent, status flags, changed mask}: bit 31 of the flags marks the plate.
      const u32* w = static_cast<const u32*>(msg);
      if (!plate || !w || w[0] != plate->m_agent)
        return 0;
      plate->m_flags = (s32(w[1]) < 0) ? (plate->m_flags | AT_FLAG_STATUS)
                                       : (plate->m_flags & ~AT_FLAG_STATUS);
      FrameClearContentLayers(hdr->frameId, 1u << STATUS_LAYER);
      return 0;
    }
    case UI_MSG_AGENT_NAME_UPDATE: {
      const auto* r = static_cast<const UiMsgAgentNameplate*>(msg);
      if (!plate || !r)
        return 0;
      SetNameTexts(hdr->frameId, *r);
      SetNameFlags(plate, *r);
      FrameClearContentLayers(hdr->frameId,
                              1u | ((plate->m_flags & AT_FLAG_STATUS) ? 1u << STATUS_LAYER : 0u));
      FrameInvalidateLayout(hdr->frameId);
      return 0;
    }
    case UI_MSG_PREF_FLAG_CHANGED: {
      const u32* w = static_cast<const u32*>(msg);
      if (plate && w && w[0] == AT_PREF_PLATES_OPAQUE)
        SetFading(plate, w[1] == 0);
      return 0;
    }
  }
  return AtBaseProc(hdr, msg, param);
}

u32 AtMonologProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  auto* bubble = static_cast<CAtMonolog*>(Object(hdr));
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      const auto* r = msg ? *static_cast<const AtMonologRecord* const*>(msg) : nullptr;
      ASSERTMSG(r, "createParam");
      if (r)
        CreateMonolog(hdr, *r);
      return FrameCallBaseProc(hdr, msg, param);
    }
    case FRAME_MSG_DESTROY:
      DeleteObject(hdr);
      return FrameCallBaseProc(hdr, msg, param);
    case FRAME_MSG_GET_BORDERS:
      if (float* b = static_cast<float*>(param))
        std::copy(BUBBLE_BORDERS, BUBBLE_BORDERS + 4, b);
      return 0;
    case FRAME_MSG_NOTIFY: {
      const auto* n = static_cast<const FrameNotifyRecord*>(msg);
      if (bubble && n && n->childId == BUBBLE_TEXT_CHILD && n->notifyId == CTLTEXT_NOTIFY_DECODED)
        OnBubbleDecoded(bubble);
      return 0;
    }
    case FRAME_MSG_MEASURE:
      if (bubble && msg)
        MeasureBubble(hdr->frameId, bubble, static_cast<FrameMeasureMsg*>(msg));
      return 0;
    case FRAME_MSG_TIMER: {
      const auto* t = static_cast<const FrameTimerMsg*>(msg);
      if (t && t->timerId == BUBBLE_TIMER)
        FrameFadeOpacity(hdr->frameId, 1, 0, 1, FRAME_FADE_DESTROY);
      return 0;
    }
    case FRAME_MSG_PAINT_DONE:
      if (bubble && msg)
        PaintBubble(hdr->frameId, bubble, static_cast<const FramePaintDoneMsg*>(msg));
      return FrameCallBaseProc(hdr, msg, param);
    case FRAME_MSG_UPDATE:
      return 0;
    case UI_MSG_CHAT_LOG_REFRESH:
      if (bubble && !bubble->m_text.empty())
        Refilter(bubble, msg ? *static_cast<const u32*>(msg) : PrefGetChatFilter());
      return 0;
  }
  return AtBaseProc(hdr, msg, param);
}

u32 AtPartyProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      const auto* r = msg ? *static_cast<const AtPartyRecord* const*>(msg) : nullptr;
      ASSERTMSG(r, "createParam");
      if (r)
        CreateParty(hdr, *r);
      return FrameCallBaseProc(hdr, msg, param);
    }
    case FRAME_MSG_DESTROY:
      DeleteObject(hdr);
      return FrameCallBaseProc(hdr, msg, param);
    case FRAME_MSG_LAYOUT:
      if (msg)
        LayoutParty(hdr->frameId, static_cast<const FrameLayoutMsg*>(msg));
      return 0;
    case FRAME_MSG_MEASURE:
      if (msg)
        MeasureParty(hdr->frameId, static_cast<const FrameMeasureMsg*>(msg));
      return 0;
  }
  return AtBaseProc(hdr, msg, param);
}
