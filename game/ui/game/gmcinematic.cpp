// The cut-scene overlay.
#include "game/ui/game/gmcinematic.h"

#include <algorithm>
#include <string>

#include "base/os/errdump/ederror.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlinstance.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctltextml.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/frametext.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grsolid.h"
#include "engine/text/text.h"
#include "game/cinematic/cinecli.h"
#include "game/const/const.h"
#include "game/mission/missioncli.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/gmnotify.h"
#include "game/uimsg/uimsg.h"

// Named after the file: the library's files compile in batches.
namespace gmcinematic_impl {

constexpr u32 SKIP_STYLES = 0x222100;
constexpr u32 BAR_STYLES = 0x100;
constexpr u32 COLOUR_STYLES = 0x80;
constexpr u32 COUNT_STYLES = 0x101;
constexpr u32 SUBTITLE_STYLES = 0x100;
constexpr u32 SUBTITLE_STYLE = 11;
constexpr u32 SUBTITLE_FLAGS = 16;
constexpr u32 STYLE_START_BLACK = 0x1000;
constexpr u32 BLACK = 0xFF000000;
constexpr u32 OP_COLOUR = 7;
constexpr u32 LAYER_VALUE = 18;
constexpr u32 TEXT_TITLE = 47340;
constexpr u32 TEXT_TITLE_SUB = 47341;
constexpr float TITLE_SECONDS = 5;
constexpr float END_FADE = 0.5f;
constexpr u32 TIMER_SUBTITLE = 0;
constexpr u32 KEY_FLAGS = 41;
constexpr u32 MSG_GET_STARTED = 90;

void NoMouse(u32 frame) {
  FrameSetMouseFlags(frame, 0, 0xFFFFFFFF);
}

// A material of one colour: a 4 x 4 texture with the operation.
HGrMaterial ColourMaterial(u32 colour, u32 op) {
  if (!GrDeviceExists())
    return nullptr;
  HGrTexture texture = GrTextureCreateColor(&colour);
  if (!texture)
    return nullptr;
  const u32 value = LAYER_VALUE;
  HGrMaterial material = GrMaterialCreate(1, &texture, &op, &value, nullptr, nullptr, 0, 0);
  HandleClose(texture);
  return material;
}

void SetColour(u32 image, u32 colour, u32 op) {
  if (HGrMaterial material = ColourMaterial(colour, op)) {
    CtlImgArt art = {material, {1, 1}, {0, 0}, {4, 4}};
    FrameSendMessage(image, CTLIMG_MSG_SET_ART, &art, nullptr);
    HandleClose(material);
  }
}

class CCinematicEffects : public CtlInstance {
 public:
  static void BaseInfo(FrameClassInfo*) {}

  void OnCreate(void*) {
    NoMouse(m_frameId);
    for (u32 id : {UI_MSG_CINE_SKIP_COUNT, UI_MSG_CINE_STARTED, UI_MSG_CINE_SUBTITLE,
                   UI_MSG_CINE_TITLE, UI_MSG_CINE_BARS, UI_MSG_CINE_ENDED,
                   UI_MSG_CINE_SKIP_DISABLED, UI_MSG_CINE_FADE_IN, UI_MSG_CINE_FADE_OUT,
                   UI_MSG_PLAYER_FLAGS_CHANGED})
      FrameRegisterMessage(m_frameId, id);
    if (FrameTestStyles(m_frameId, STYLE_START_BLACK))
      FadeToColor(BLACK, OP_COLOUR, 0);
    BindKeys();
  }

  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    switch (hdr->msgId) {
      case UI_MSG_CINE_SKIP_COUNT:
        if (const auto* m = static_cast<const UiMsgAgentWord*>(msg))
          if (const u32 count = Child(CINE_CHILD_SKIP_COUNT)) {
            CtlTextSetCodedText(count, TextEncodeParams(CINE_TEXT_SKIP_COUNT, TEXT_PARAM_NUM1,
                                                        m->agent, TEXT_PARAM_NUM1 + 1, m->value));
            FrameShow(count, m->agent != 0);
            FrameInvalidateLayout(m_frameId);
          }
        return 0;
      case UI_MSG_CINE_STARTED:
        Started(msg ? static_cast<const UiMsgValue*>(msg)->value : 0);
        return 0;
      case UI_MSG_CINE_SUBTITLE:
        if (const auto* m = static_cast<const UiMsgCineSubtitle*>(msg))
          Subtitle(*m);
        return 0;
      case UI_MSG_CINE_TITLE:
        if (const auto* m = static_cast<const UiMsgCineTitle*>(msg))
          Title(m->text, m->subtitle, float(m->ms) / 1000.0f);
        return 0;
      case UI_MSG_CINE_BARS:
        SetBars(msg && static_cast<const UiMsgValue*>(msg)->value != 0);
        return 0;
      case UI_MSG_CINE_ENDED:
        Ended();
        return 0;
      case UI_MSG_CINE_SKIP_DISABLED:
        if (const u32 skip = Child(CINE_CHILD_SKIP))
          FrameEnable(skip, false);
        return 0;
      case UI_MSG_CINE_FADE_IN:
        if (const auto* m = static_cast<const UiMsgCineFadeIn*>(msg))
          if (const u32 layer = Child(CINE_CHILD_COLOUR))
            FrameFadeOpacity(layer, 1, 0, std::max(m->seconds, 0.0f), FRAME_FADE_DESTROY);
        return 0;
      case UI_MSG_CINE_FADE_OUT:
        if (const auto* m = static_cast<const UiMsgCineFadeOut*>(msg))
          FadeToColor(m->colour, m->op, m->seconds);
        return 0;
      case UI_MSG_PLAYER_FLAGS_CHANGED:
        FrameClearKeyState(m_frameId);
        BindKeys();
        return 0;
      case MSG_GET_STARTED:
        if (param)
          *static_cast<u32*>(param) = m_started;
        return 0;
      case FRAME_MSG_KEY_DOWN: {
        const auto* k = static_cast<const FrameKeyMsg*>(msg);
        if (k && k->key == CINE_KEY_BARS) {
          SetBars(!Child(CINE_CHILD_BAR_BOTTOM));
          return 0;
        }
        break;
      }
      case FRAME_MSG_NOTIFY: {
        const auto* n = static_cast<const FrameNotifyRecord*>(msg);
        if (n && n->childId == CINE_CHILD_SKIP && n->notifyId == CTLBTN_NOTIFY_CLICK) {
          FrameEnable(n->frameId, false);
          CinematicCliRequestSkip();
          return 0;
        }
        break;
      }
      case FRAME_MSG_TIMER:
        if (const auto* t = static_cast<const FrameTimerMsg*>(msg); t && t->timerId == TIMER_SUBTITLE)
          RemoveSubtitle();
        return 0;
      case FRAME_MSG_MEASURE: {
        auto* m = static_cast<FrameMeasureMsg*>(msg);
        if (m && m->outDims) {
          m->outDims[0] = m->availWidth;
          m->outDims[1] = m->availHeight;
        }
        return 0;
      }
      case FRAME_MSG_LAYOUT: {
        const u32 result = FrameCallBaseProc(hdr, msg, param);
        if (const auto* l = static_cast<const FrameLayoutMsg*>(msg))
          OnLayout(l->width, l->height);
        return result;
      }
    }
    return FrameCallBaseProc(hdr, msg, param);
  }

 private:
  u32 Child(u32 id) const { return FrameGetChild(m_frameId, id); }

  void BindKeys() {
    if (MissionCliIsPlayerFlag2())
      FrameAddKeyBinding(m_frameId, CINE_KEY_BARS, KEY_FLAGS);
  }

  void Started(u32 flag) {
    if (Child(CINE_CHILD_SKIP) || Child(CINE_CHILD_SKIP_COUNT)) {
      LogPrintfAnsi(2, "Cut-scene overlay: a scene started while one runs");
    } else {
      const std::u16string label = TextEncode(CINE_TEXT_SKIP);
      if (const u32 skip = FrameCreate(m_frameId, SKIP_STYLES, CINE_CHILD_SKIP, &UiCtlBtnProc,
                                       const_cast<char16_t*>(label.c_str()), nullptr))
        FrameSetLayer(skip, 2);
      if (const u32 count = FrameCreate(m_frameId, COUNT_STYLES, CINE_CHILD_SKIP_COUNT,
                                        &CtlTextProc, nullptr, nullptr)) {
        FrameSetLayer(count, 2);
        FrameShow(count, false);
      }
    }
    SetBars(true);
    if (!flag) {
      FadeToColor(BLACK, OP_COLOUR, 0);
      Title(TEXT_TITLE, TEXT_TITLE_SUB, TITLE_SECONDS);
    }
    m_started = flag;
    FrameInvalidateLayout(m_frameId);
  }

  void Ended() {
    for (u32 id : {CINE_CHILD_SKIP, CINE_CHILD_SKIP_COUNT})
      if (const u32 child = Child(id))
        FrameDestroy(child);
    SetBars(false);
    RemoveSubtitle();
    if (const u32 layer = Child(CINE_CHILD_COLOUR))
      FrameFadeOpacity(layer, 1, 0, END_FADE, FRAME_FADE_DESTROY);
    if (!m_started)
      if (const u32 title = Child(CINE_CHILD_TITLE))
        FrameDestroy(title);
  }

  void Subtitle(const UiMsgCineSubtitle& m) {
    RemoveSubtitle();
    if (m.text >= TEXTSTRS) {
      LogPrintfAnsi(2, "Cut-scene overlay: subtitle text %u out of range", m.text);
      return;
    }
    u32 subtitle = Child(CINE_CHILD_SUBTITLE);
    if (!subtitle &&
        (subtitle = FrameCreate(m_frameId, SUBTITLE_STYLES, CINE_CHILD_SUBTITLE, &CtlTextMlProc,
                                nullptr, nullptr))) {
      FrameSetLayer(subtitle, 2);
      FrameSetTextStyle(subtitle, SUBTITLE_STYLE);
      FrameSendMessage(subtitle, CTL_TEXTML_MSG_SET_TEXT_FLAGS, FrameMsgValue(SUBTITLE_FLAGS),
                       nullptr);
      NoMouse(subtitle);
    }
    if (!subtitle)
      return;
    CtlTextMlSetCodedText(subtitle, TextEncode(m.text));
    FrameSetTimer(m_frameId, TIMER_SUBTITLE, float(m.ms) / 1000.0f);
    FrameInvalidateLayout(m_frameId);
  }

  void RemoveSubtitle() {
    FrameKillTimer(m_frameId, TIMER_SUBTITLE);
    if (const u32 subtitle = Child(CINE_CHILD_SUBTITLE))
      FrameDestroy(subtitle);
  }

  void Title(u32 main, u32 sub, float seconds) {
    if (main >= TEXTSTRS || sub >= TEXTSTRS) {
      LogPrintfAnsi(2, "Cut-scene overlay: title texts %u, %u out of range", main, sub);
      return;
    }
    const std::u16string a = TextEncode(main), b = TextEncode(sub);
    const GmGuildNameLabel label = {a.c_str(), b.c_str(), 1, seconds, 0};
    if (const u32 title = GmLabelCreateGuildName(m_frameId, CINE_CHILD_TITLE, &label))
      FrameSetLayer(title, 0);
    FrameInvalidateLayout(m_frameId);
  }

  void SetBars(bool on) {
    const u32 bottom = Child(CINE_CHILD_BAR_BOTTOM);
    if (on) {
      if (bottom)
        return;
      for (u32 id : {CINE_CHILD_BAR_BOTTOM, CINE_CHILD_BAR_TOP})
        if (const u32 bar = FrameCreate(m_frameId, BAR_STYLES, id, &CtlImgProc, nullptr, nullptr)) {
          FrameSetLayer(bar, 1);
          SetColour(bar, BLACK, OP_COLOUR);
        }
    } else {
      if (bottom)
        FrameDestroy(bottom);
      if (const u32 top = Child(CINE_CHILD_BAR_TOP))
        FrameDestroy(top);
    }
    FrameInvalidateLayout(m_frameId);
  }

  void FadeToColor(u32 colour, u32 op, float seconds) {
    u32 layer = Child(CINE_CHILD_COLOUR);
    if (!layer && (layer = FrameCreate(m_frameId, COLOUR_STYLES, CINE_CHILD_COLOUR, &CtlImgProc,
                                       nullptr, nullptr))) {
      FrameSetOpacity(layer, 0);
      FrameSetLayer(layer, -1);
      NoMouse(layer);
    }
    if (!layer)
      return;
    SetColour(layer, colour, op);
    if (seconds > 0)
      FrameFadeOpacity(layer, 0, 1, seconds, 0);
    else
      FrameFadeOpacity(layer, 1, 1, 0, 4);
  }

  void OnLayout(float w, float h) {
    float insets[4];
    GmCinematicGetBarInsets(insets);
    const float bar = insets[1];
    auto place = [](u32 child, float x, float y, float cw, float ch) {
      const float pos[2] = {x, y}, size[2] = {cw, ch};
      FrameSetRect(child, pos, size);
    };
    if (const u32 bottom = Child(CINE_CHILD_BAR_BOTTOM))
      place(bottom, 0, 0, w, bar);
    if (const u32 top = Child(CINE_CHILD_BAR_TOP))
      place(top, 0, h - bar, w, bar);
    if (const u32 layer = Child(CINE_CHILD_COLOUR))
      place(layer, 0, 0, w, h);
    if (const u32 title = Child(CINE_CHILD_TITLE))
      place(title, 0, 0, w, h);
    float size[2];
    if (const u32 skip = Child(CINE_CHILD_SKIP)) {
      const float avail[2] = {w, bar};
      FrameMeasure(size, skip, avail);
      place(skip, w - size[0], 0, size[0], size[1]);
    }
    if (const u32 count = Child(CINE_CHILD_SKIP_COUNT)) {
      const float avail[2] = {w, bar};
      FrameMeasure(size, count, avail);
      place(count, w / 2 - size[0] / 2, h - bar / 2 - size[1] / 2, size[0], size[1]);
    }
    if (const u32 subtitle = Child(CINE_CHILD_SUBTITLE)) {
      const float avail[2] = {0.8f * w, bar};
      FrameMeasure(size, subtitle, avail);
      place(subtitle, w / 2 - size[0] / 2, bar / 2 - size[1] / 2, size[0], size[1]);
    }
  }

  u32 m_started = 0;
};

}  // namespace gmcinematic_impl

using namespace gmcinematic_impl;

float GmCinematicBarHeight(float w, float h) {
  return 0.5f * std::max(h * 0.125f, std::min(h - w / 1.85f, h * 0.5f));
}

void GmCinematicGetBarInsets(float out[4]) {
  float screen[2];
  FrameGetScreenDims(screen);
  const float bar = GmCinematicBarHeight(screen[0], screen[1]);
  out[0] = 0;
  out[1] = bar;
  out[2] = 0;
  out[3] = bar;
}

u32 GmCinematicEffectsProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return CtlInstanceProc<CCinematicEffects>(hdr, msg, param);
}
