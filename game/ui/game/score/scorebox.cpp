// The score boxes (score.h): up to six boxes, each a title, a value or a
// countdown and an icon, arranged by their container in rows or columns
// by where it sits on the screen.
#include <algorithm>
#include <string>

#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frameimagelist.h"
#include "engine/frame/frametext.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grtexmod.h"
#include "engine/gr/grtexture.h"
#include "engine/text/text.h"
#include "game/const/const.h"
#include "game/mission/missioncli.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/compass/compasstarget.h"
#include "game/ui/game/score/score.h"
#include "game/ui/game/vendor/vendor.h"
#include "game/uimsg/uimsg.h"

// Named after the file: the library's files compile in batches.
namespace scorebox_impl {

constexpr u32 COUNTDOWN_STYLES = 0x80300;
constexpr u32 VALUE_STYLES = 0x20300;
constexpr u32 TITLE_STYLES = 0x4300;
constexpr u32 SMALL_STYLE = 8;
constexpr u32 BIG_STYLE = 10;
constexpr u32 TEXT_FLAGS = 8;
constexpr u32 EFFECT_STYLES = 0x100;
constexpr u32 TIMER = 0;
constexpr float TIMER_SECONDS = 0.5f;
constexpr float GAP = 4;
constexpr u32 ICON_CELLS = 18;
constexpr u32 ICON_FORMAT = 17;
constexpr u32 ICON_TEX_OP = 7;
constexpr u32 ICON_LAYER_FLAGS = 0x12;
constexpr u32 ICON_MATERIAL_FLAGS = 992;
constexpr u32 ICON_STYLES = 0x300;
constexpr float BIG = 100000;
constexpr float ROW_STEP = 150, ROW_CROSS = 100;

HFrameImageList s_iconImageList = nullptr;

struct Box {
  u32 frameId = 0;
  u32 id = 0;
  u32 second = 0xFFFFFFFF;
  u32 words[8] = {};
  bool framed = false;
  u32 tipClass = 0;
};

Box* Of(const FrameMsgHeader* hdr) {
  return hdr->param ? reinterpret_cast<Box*>(*hdr->param) : nullptr;
}

float Measure(u32 frame, float width, float* outWidth = nullptr) {
  if (!frame) {
    if (outWidth)
      *outWidth = 0;
    return 0;
  }
  float size[2] = {0, 0};
  const float avail[2] = {width, BIG};
  FrameMeasure(size, frame, avail);
  if (outWidth)
    *outWidth = size[0];
  return size[1];
}

u32 Text(u32 frame, u32 child, u32 styles, u32 style) {
  u32 text = FrameGetChild(frame, child);
  if (!text) {
    text = FrameCreate(frame, styles, child, &CtlTextProc, nullptr, nullptr);
    if (!text)
      return 0;
    FrameSetMouseFlags(text, 0, u32(-1));
    CtlSendMsg75(text, TEXT_FLAGS);
  }
  FrameSetTextStyle(text, style);
  return text;
}

void Drop(u32 frame, u32 child) {
  if (const u32 old = FrameGetChild(frame, child))
    FrameDestroy(old);
}

std::u16string Coded(u32 textId) {
  return textId ? std::u16string(TextEncode(textId)) : std::u16string();
}

u32 SecondsLeft(const Box* b) {
  return MissionCliGetScoreTimer(b->id) / 1000;
}

void ShowCountdown(Box* b) {
  const u32 text = FrameGetChild(b->frameId, SCORE_BOX_CHILD_COUNTDOWN);
  if (!text)
    return;
  const u32 second = SecondsLeft(b);
  if (second == b->second)
    return;
  b->second = second;
  const char16_t* coded = ConstTimeFormatDuration(second);
  CtlTextSetCodedText(text, coded ? coded : u"");
  FrameInvalidateLayout(b->frameId);
}

// The icon's cell recoloured for the team: a copy of the cell under the
// team colour's adjustment, shown at 52 x 52.
void ShowIcon(u32 frame, u32 kind, u32 team) {
  u32 icon = FrameGetChild(frame, SCORE_BOX_CHILD_ICON);
  if (!icon) {
    icon = FrameCreate(frame, ICON_STYLES, SCORE_BOX_CHILD_ICON, &CtlImgProc, nullptr, nullptr);
    if (!icon)
      return;
    FrameSetMouseFlags(icon, 0, u32(-1));
  }
  float dims[2] = {1, 1}, pos[2] = {0, 0};
  HGrTexture texture = FrameImageListGetImageTexture(s_iconImageList, kind, dims, pos);
  if (!texture)
    return;
  if (const float* adjust = ConstColorGetTeamColorAdjust(team))
    GrTextureAdjustColor(texture, adjust[0], adjust[1], adjust[2], adjust[3], adjust[4]);
  const u32 op = ICON_TEX_OP, layerFlags = ICON_LAYER_FLAGS;
  HGrMaterial material =
      GrMaterialCreate(1, &texture, &op, &layerFlags, nullptr, nullptr, ICON_MATERIAL_FLAGS, 0);
  HandleClose(texture);
  const float natural[2] = {SCORE_BOX_ICON_SIZE, SCORE_BOX_ICON_SIZE};
  CtlImgSetArt(icon, material, natural, dims, pos);
  HandleCloseSafe(material);
}

void Update(Box* b, const UiMsgScoreBox& m, bool effect) {
  const u32 frame = b->frameId;
  const u32 flags = m.words[0];
  // Framed: the game's tip box behind it.
  const bool framed = (flags & SCORE_BOX_FLAG_FRAMED) != 0;
  if (framed && !b->framed) {
    b->tipClass = FrameAddClass(frame, &UiCtlTipProc, 0);
    b->framed = true;
  } else if (!framed && b->framed) {
    FrameRemoveClass(frame, b->tipClass);
    b->framed = false;
  }
  FrameKillTimer(frame, TIMER);
  if (flags & SCORE_BOX_FLAG_COUNTDOWN) {
    Text(frame, SCORE_BOX_CHILD_COUNTDOWN, COUNTDOWN_STYLES, SMALL_STYLE);
    b->second = 0xFFFFFFFF;
    ShowCountdown(b);
    FrameSetTimer(frame, TIMER, TIMER_SECONDS);
  } else {
    Drop(frame, SCORE_BOX_CHILD_COUNTDOWN);
  }
  const std::u16string value = Coded(m.words[4]);
  if (!value.empty()) {
    const u32 had = FrameGetChild(frame, SCORE_BOX_CHILD_VALUE);
    std::u16string before;
    if (had) {
      TArray<char16_t> stored;
      FrameSendMessage(had, CTLTEXT_MSG_GET_TEXT, nullptr, &stored);
      if (stored.Count())
        before = stored.Ptr();
    }
    const u32 text = Text(frame, SCORE_BOX_CHILD_VALUE, VALUE_STYLES,
                          (flags & SCORE_BOX_FLAG_BIG_VALUE) ? BIG_STYLE : 0);
    if (text) {
      u32 color = m.words[5];
      FrameSendMessage(text, CTLTEXT_MSG_SET_COLOR, &color, nullptr);
      CtlTextSetCodedText(text, value.c_str());
    }
    if (effect && had && before != value) {
      Drop(frame, SCORE_BOX_CHILD_EFFECT);
      float param[1] = {2 * FrameGetLineHeight(text)};
      if (const u32 e = FrameCreate(frame, EFFECT_STYLES, SCORE_BOX_CHILD_EFFECT,
                                    &CompassQuestEffectProc, param, nullptr))
        FrameSetLayer(e, 1);
    }
  } else {
    Drop(frame, SCORE_BOX_CHILD_VALUE);
  }
  if (ScoreBoxHasIcon(m.words[6]) && s_iconImageList) {
    ShowIcon(frame, m.words[6], m.words[7]);
  } else {
    Drop(frame, SCORE_BOX_CHILD_ICON);
  }
  const std::u16string title = Coded(m.words[2]);
  if (!title.empty()) {
    if (const u32 text = Text(frame, SCORE_BOX_CHILD_TITLE, TITLE_STYLES, SMALL_STYLE)) {
      u32 color = m.words[3];
      FrameSendMessage(text, CTLTEXT_MSG_SET_COLOR, &color, nullptr);
      CtlTextSetCodedText(text, title.c_str());
    }
  } else {
    Drop(frame, SCORE_BOX_CHILD_TITLE);
  }
  std::copy(m.words, m.words + 8, b->words);
  FrameInvalidateLayout(frame);
}

// The title, a gap, then the value (or the countdown) with the icon on its
// right: unframed, the text is centred in the box and the icon follows it;
// framed, text and icon are centred together.
void LayoutBox(Box* b, float width, float height) {
  const u32 frame = b->frameId;
  float y = height;
  if (const u32 title = FrameGetChild(frame, SCORE_BOX_CHILD_TITLE)) {
    const float h = Measure(title, width);
    y -= h;
    const float pos[2] = {0, y}, size[2] = {width, h};
    FrameSetRect(title, pos, size);
    y -= GAP;
  }
  u32 text = FrameGetChild(frame, SCORE_BOX_CHILD_VALUE);
  if (!text)
    text = FrameGetChild(frame, SCORE_BOX_CHILD_COUNTDOWN);
  const u32 icon = FrameGetChild(frame, SCORE_BOX_CHILD_ICON);
  const float iconW = icon ? SCORE_BOX_ICON_SIZE : 0;
  // A framed box centres text and icon together, as it does a lone icon.
  const float beside = b->framed || !text ? iconW : 0;
  float textW = 0;
  const float textH = text ? Measure(text, std::max(0.0f, width - beside), &textW) : 0;
  const float rowH = std::max(icon ? SCORE_BOX_ICON_SIZE : 0.0f, textH);
  float x = (width - textW - beside) / 2;
  const float rowY = y - rowH;
  if (text) {
    const float pos[2] = {x, rowY + (rowH - textH) / 2}, size[2] = {textW, textH};
    FrameSetRect(text, pos, size);
    if (const u32 effect = FrameGetChild(frame, SCORE_BOX_CHILD_EFFECT)) {
      const float one[2] = {1, 1};
      const float at[2] = {x + textW / 2, rowY + rowH / 2};
      FrameSetRect(effect, at, one);
    }
    x += textW;
  }
  if (icon) {
    const float pos[2] = {x, rowY}, size[2] = {SCORE_BOX_ICON_SIZE, SCORE_BOX_ICON_SIZE};
    FrameSetRect(icon, pos, size);
  }
}

// ---- the container ----

u32 Flags(u32 frame) {
  float r[4] = {0, 0, 0, 0};
  FrameGetRect(r, frame);
  float screen[2] = {1024, 768};
  FrameGetScreenDims(screen);
  const float cx = (r[0] + r[2]) / 2, cy = (r[1] + r[3]) / 2;
  u32 flags = 0;
  if (cx > screen[0] / 2)
    flags |= SCORE_BOXES_RIGHT;
  if (cy > screen[1] / 2)
    flags |= SCORE_BOXES_UPPER;
  if (r[3] - r[1] > r[2] - r[0])
    flags |= SCORE_BOXES_TALL;
  return flags;
}

void LayoutBoxes(u32 frame, u32 flags, float width, float height) {
  const bool rows = width > height;
  const float s = rows ? ROW_STEP : ROW_CROSS;
  const float c = rows ? ROW_CROSS : ROW_STEP;
  const float centre = (rows ? width : height) / 2;
  const bool two = FrameGetChild(frame, 4) || FrameGetChild(frame, 5);
  // Main-axis starts of each box and its line (0 first, 1 second).
  struct Cell {
    u32 box;
    float main;
    u32 line;
  };
  const Cell cells[] = {
      {1, centre - 1.5f * s - 8, 0}, {0, centre - 0.5f * s, 0}, {2, centre + 0.5f * s + 8, 0},
      {4, centre - s - 4, 0},        {5, centre + 4, 0},        {3, centre - 0.5f * s, 1}};
  // The first line at the edge nearest the screen's middle... as the
  // container's half of the screen says.
  const bool firstAtTop = rows ? (flags & SCORE_BOXES_UPPER) != 0 : true;
  const bool firstAtLeft = rows ? true : (flags & SCORE_BOXES_RIGHT) == 0;
  for (const Cell& cell : cells) {
    if (two && cell.box <= 2)
      continue;
    const u32 box = FrameGetChild(frame, cell.box);
    if (!box)
      continue;
    float size[2] = {0, 0};
    const float avail[2] = {rows ? s : c, rows ? c : s};
    FrameMeasure(size, box, avail);
    size[0] = std::min(size[0], avail[0]);
    size[1] = std::min(size[1], avail[1]);
    const float crossOffset = cell.line * (c + 8);
    float pos[2];
    if (rows) {
      pos[0] = cell.main + (s - size[0]) / 2;
      // The cross axis: boxes sit at the far edge of their cell.
      pos[1] = firstAtTop ? height - crossOffset - c : crossOffset;
      if (firstAtTop)
        pos[1] += 0;
      else
        pos[1] += c - size[1];
    } else {
      pos[1] = height - cell.main - s + (s - size[1]) / 2;
      pos[0] = firstAtLeft ? crossOffset : width - crossOffset - size[0];
    }
    FrameSetRect(box, pos, size);
  }
}

}  // namespace scorebox_impl

bool ScoreBoxHasIcon(u32 kind) {
  return kind <= 10 || kind == 14 || kind == 16 || kind == 17;
}

u32 ScoreBoxProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace scorebox_impl;
  const u32 frame = hdr->frameId;
  Box* b = Of(hdr);
  switch (hdr->msgId) {
    case FRAME_MSG_CLASS_INIT:
      if (!s_iconImageList && GrDeviceExists()) {
        char16_t art[FILE_ID_MAX_PATH];
        FileIdToName(SCORE_BOX_ICON_ART, art);
        s_iconImageList = FrameImageListCreate(GrPixelFormat(ICON_FORMAT), ICON_TEX_OP, 0,
                                               Coord2u{52, 52}, Coord2u{512, 128}, art, ICON_CELLS);
      }
      return 0;
    case FRAME_MSG_CLASS_SHUTDOWN:
      HandleCloseSafe(s_iconImageList);
      s_iconImageList = nullptr;
      return 0;
    case FRAME_MSG_CREATE: {
      const auto* create =
          msg ? static_cast<const UiMsgScoreBox*>(*static_cast<void* const*>(msg)) : nullptr;
      if (!hdr->param || b || !create)
        return 0;
      b = new Box;
      b->frameId = frame;
      b->id = create->box;
      *hdr->param = reinterpret_cast<unsigned_ptr>(b);
      FrameSetMouseFlags(frame, 0, u32(-1));
      Update(b, *create, false);
      return 0;
    }
    case FRAME_MSG_DESTROY:
      delete b;
      if (hdr->param)
        *hdr->param = 0;
      return FrameCallBaseProc(hdr, msg, param);
  }
  if (!b)
    return FrameCallBaseProc(hdr, msg, param);
  switch (hdr->msgId) {
    case SCORE_BOX_MSG_SET:
      if (msg)
        Update(b, *static_cast<const UiMsgScoreBox*>(msg), true);
      return 0;
    case FRAME_MSG_TIMER:
      if (const auto* t = static_cast<const FrameTimerMsg*>(msg); t && t->timerId == TIMER) {
        ShowCountdown(b);
        FrameSetTimer(frame, TIMER, TIMER_SECONDS);
      }
      return 0;
    case FRAME_MSG_MEASURE:
      if (auto* m = static_cast<FrameMeasureMsg*>(msg); m && m->outDims) {
        u32 text = FrameGetChild(frame, SCORE_BOX_CHILD_VALUE);
        if (!text)
          text = FrameGetChild(frame, SCORE_BOX_CHILD_COUNTDOWN);
        float textW = 0;
        const float textH = Measure(text, m->availWidth, &textW);
        const float title = Measure(FrameGetChild(frame, SCORE_BOX_CHILD_TITLE), m->availWidth);
        m->outDims[0] = m->availWidth;
        // The row keeps an icon's height with or without one, so that boxes
        // of a line stay level.
        m->outDims[1] = title + GAP + std::max(SCORE_BOX_ICON_SIZE, textH);
      }
      return 0;
    case FRAME_MSG_LAYOUT:
      if (const auto* l = static_cast<const FrameLayoutMsg*>(msg))
        LayoutBox(b, l->width, l->height);
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 ScoreBoxesProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace scorebox_impl;
  const u32 frame = hdr->frameId;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
      FrameSetMouseFlags(frame, 0, u32(-1));
      FrameRegisterMessage(frame, UI_MSG_SCORE_BOX_SET);
      FrameRegisterMessage(frame, UI_MSG_SCORE_BOX_REMOVED);
      FrameSetData(frame, 0);
      return 0;
    case UI_MSG_SCORE_BOX_SET:
      if (const auto* m = static_cast<const UiMsgScoreBox*>(msg)) {
        if (m->box >= SCORE_BOXES) {
          LogPrintfAnsi(2, "Score box %u: only boxes 0..5 are shown, dropped", m->box);
          return 0;
        }
        if (const u32 box = FrameGetChild(frame, m->box))
          FrameSendMessage(box, SCORE_BOX_MSG_SET, const_cast<UiMsgScoreBox*>(m), nullptr);
        else
          FrameCreate(frame, 0x100, m->box, &ScoreBoxProc, const_cast<UiMsgScoreBox*>(m), nullptr);
        FrameInvalidateLayout(frame);
      }
      return 0;
    case UI_MSG_SCORE_BOX_REMOVED:
      if (msg) {
        const u32 id = *static_cast<const u32*>(msg);
        if (id < SCORE_BOXES)
          Drop(frame, id);
        FrameInvalidateLayout(frame);
      }
      return 0;
    case SCORE_BOXES_MSG_FLAGS:
      if (auto* out = static_cast<u32*>(param))
        *out = u32(FrameGetData(frame));
      return 0;
    case FRAME_MSG_PLACED: {
      const u32 flags = Flags(frame);
      if (flags != u32(FrameGetData(frame))) {
        FrameSetData(frame, flags);
        FrameInvalidateLayout(frame);
      }
      return FrameCallBaseProc(hdr, msg, param);
    }
    case FRAME_MSG_MEASURE:
      if (auto* m = static_cast<FrameMeasureMsg*>(msg); m && m->outDims) {
        const bool columns = (u32(FrameGetData(frame)) & SCORE_BOXES_TALL) != 0;
        m->outDims[0] = columns ? 308 : 466;
        m->outDims[1] = columns ? 316 : 208;
      }
      return 0;
    case FRAME_MSG_LAYOUT:
      if (const auto* l = static_cast<const FrameLayoutMsg*>(msg)) {
        const u32 flags = Flags(frame);
        FrameSetData(frame, flags);
        LayoutBoxes(frame, flags, l->width, l->height);
      }
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}
