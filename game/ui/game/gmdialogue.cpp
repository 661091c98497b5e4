// The agent dialogue bubble (gmdialogue.h).
#include "game/ui/game/gmdialogue.h"

#include <algorithm>
#include <string>

#include "base/rtl/array.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/time.h"
#include "engine/controls/ctltextml.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/frametext.h"
#include "game/agentview/avapi.h"
#include "game/char/charcli.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/context/gmapi.h"
#include "game/ui/game/controls/gmdoll.h"
#include "game/ui/uiapi.h"
#include "game/ui/uiframequeue.h"
#include "game/uimsg/uimsg.h"

// Named after the file: the library's files compile in batches.
namespace gmdialogue_impl {

constexpr u32 BUBBLE_TEXT_STYLES = 0x300;
constexpr u32 BUBBLE_SPEAKER_TEXT_STYLE = 8;
constexpr u32 BUBBLE_MESSAGE_TEXT_STYLE = 7;
constexpr u32 BUBBLE_PORTRAIT_STYLES = 0x8000;
constexpr u32 BUBBLE_PORTRAIT_STYLES_LINKED = 0x28000;
constexpr u32 BUBBLE_TIMER_SHOW = 0;
constexpr float BUBBLE_FADE_SECONDS = 1;
constexpr float BUBBLE_GAP = 4;
constexpr u32 BUBBLE_SOUND_SHOW = 175322;
constexpr u32 BUBBLE_CHAT_CHANNEL_DIALOGUE = 11;

struct Dialogue {
  u32 frameId = 0;
  u32 start = 0;
  u32 agent = 0;
  float seconds = 0;
  std::u16string speaker;
  std::u16string message;
};

Dialogue* BubbleOf(const FrameMsgHeader* hdr) {
  return hdr->param ? reinterpret_cast<Dialogue*>(*hdr->param) : nullptr;
}

u32 BubbleAsk(const Dialogue* d, u32 notifyId) {
  u32 answer = 0;
  FrameNotify(d->frameId, notifyId, 0, reinterpret_cast<unsigned_ptr>(&answer));
  return answer;
}

void BubbleFadeOut(const Dialogue* d, bool tellQueue) {
  FrameKillTimer(d->frameId, BUBBLE_TIMER_SHOW);
  FrameFadeOpacity(d->frameId, 1.0f, 0.0f, BUBBLE_FADE_SECONDS, FRAME_FADE_DESTROY);
  if (tellQueue)
    FrameNotify(d->frameId, UI_FRAME_QUEUE_NOTIFY_LEAVE, 0, 0);
}

void BubbleCreatePortrait(Dialogue* d) {
  const u32 frame = d->frameId;
  if (FrameGetChild(frame, GM_DIALOGUE_CHILD_PORTRAIT))
    return;
  HModel model = nullptr;
  HComposite composite = nullptr;
  AvCharGetModels(d->agent, &model, &composite);
  if (model)
    HandleClose(model);
  if (!composite) {
    FrameUnregisterMessage(frame, FRAME_MSG_TICK);
    return;
  }
  const u32 styles = AvCharHasLink(d->agent) ? BUBBLE_PORTRAIT_STYLES_LINKED : BUBBLE_PORTRAIT_STYLES;
  const u32 doll =
      FrameCreate(frame, styles, GM_DIALOGUE_CHILD_PORTRAIT, &GmDollProc, nullptr, nullptr);
  if (!doll) {
    HandleClose(composite);
    return;
  }
  FrameAddClass(doll, &UiCtlPanelProc, 1);
  const GmDollMouse mouse = {0, 0, 14};
  FrameSendMessage(doll, DOLL_MSG_MOUSE, const_cast<GmDollMouse*>(&mouse), nullptr);
  if (const u32 appearance = CharCliAgentGetAppearance(d->agent)) {
    GmDollComposite none = {nullptr};
    FrameSendMessage(doll, DOLL_MSG_COMPOSITE, &none, nullptr);
    FrameSendMessage(doll, DOLL_MSG_APPEARANCE, FrameMsgValue(appearance), nullptr);
    for (u32 slot = 0; slot < CHAR_EQUIP_SLOTS; ++slot) {
      const u32 item = CharCliAgentGetEquipItem(d->agent, slot);
      if (!item)
        continue;
      GmDollItem equip = {item & 0xFFFF, item >> 16, CharCliAgentGetEquipColor(d->agent, slot)};
      FrameSendMessage(doll, DOLL_MSG_ITEM, &equip, nullptr);
    }
  } else {
    GmDollComposite given = {composite};
    FrameSendMessage(doll, DOLL_MSG_COMPOSITE, &given, nullptr);
  }
  HandleClose(composite);
  const GmDollView view = {3, 1};
  FrameSendMessage(doll, DOLL_MSG_VIEW, const_cast<GmDollView*>(&view), nullptr);
  float alpha = FrameGetOpacity(frame);
  FrameSendMessage(doll, DOLL_MSG_LEVEL, &alpha, nullptr);
  FrameRegisterMessage(frame, FRAME_MSG_TICK);
}

void BubbleShow(Dialogue* d) {
  BubbleCreatePortrait(d);
  FrameFadeOpacity(d->frameId, 0.0f, 1.0f, BUBBLE_FADE_SECONDS, 0);
  d->seconds = GmAgentDialogueShowSeconds(d->seconds, BubbleAsk(d, UI_FRAME_QUEUE_NOTIFY_SIBLING_QUEUED) != 0);
  FrameSetTimer(d->frameId, BUBBLE_TIMER_SHOW, d->seconds);
  char16_t sound[FILE_ID_MAX_PATH];
  FileIdToName(BUBBLE_SOUND_SHOW, sound);
  UiPlaySound(sound, false);
  UiMsgChatSpeech line{BUBBLE_CHAT_CHANNEL_DIALOGUE, d->message.c_str(), BUBBLE_CHAT_CHANNEL_DIALOGUE, d->agent, 1,
                       d->speaker.c_str()};
  FrameBroadcastMessage(UI_MSG_CHAT_SPEECH, &line, nullptr);
  d->start = TimeGetMs();
}

float BubbleMeasure(u32 text, float width) {
  if (!text)
    return 0;
  float size[2] = {0, 0};
  const float avail[2] = {width, 100000};
  FrameMeasure(size, text, avail);
  return size[1];
}

float BubbleWidth(u32 text, float width) {
  if (!text)
    return 0;
  float size[2] = {0, 0};
  const float avail[2] = {width, 100000};
  FrameMeasure(size, text, avail);
  return size[0];
}

float BubbleLineHeight(u32 frame) {
  return FrameGetLineHeight(frame);
}

}  // namespace gmdialogue_impl

float GmAgentDialogueShowSeconds(float readingSeconds, bool othersWait) {
  if (othersWait && readingSeconds > GM_DIALOGUE_SHORT_SECONDS)
    return GM_DIALOGUE_SHORT_SECONDS;
  return readingSeconds + 1;
}

float GmAgentDialogueGetSeconds(u32 frame) {
  using namespace gmdialogue_impl;
  if (!frame || !FrameHasClass(frame, &GmAgentDialogueProc))
    return 0;
  float seconds = 0;
  FrameSendMessage(frame, 73, nullptr, &seconds);
  return seconds;
}

u32 GmAgentDialogueProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace gmdialogue_impl;
  const u32 frame = hdr->frameId;
  Dialogue* d = BubbleOf(hdr);
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      if (auto* info = static_cast<FrameClassInfo*>(msg)) {
        if (info->baseProc)
          *info->baseProc = &UiCtlTipProc;
        if (info->baseFlags)
          *info->baseFlags |= UI_TIP_FLAG_CLOSE;
      }
      return 0;
    case FRAME_MSG_CLASS_INIT:
    case FRAME_MSG_CLASS_SHUTDOWN:
      return 0;
    case FRAME_MSG_CREATE: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      const auto* create =
          msg ? *static_cast<const GmAgentDialogueCreate* const*>(msg) : nullptr;
      if (!hdr->param || *hdr->param)
        return result;
      d = new Dialogue;
      d->frameId = frame;
      *hdr->param = reinterpret_cast<unsigned_ptr>(d);
      if (create) {
        d->agent = create->agent;
        d->seconds = float(create->milliseconds) / 1000.0f;
        d->speaker = create->speaker ? create->speaker : u"";
        d->message = create->message ? create->message : u"";
      }
      const std::pair<u32, u32> texts[] = {{GM_DIALOGUE_CHILD_SPEAKER, BUBBLE_SPEAKER_TEXT_STYLE},
                                           {GM_DIALOGUE_CHILD_MESSAGE, BUBBLE_MESSAGE_TEXT_STYLE}};
      for (auto [child, style] : texts)
        if (const u32 text = FrameCreate(frame, BUBBLE_TEXT_STYLES, child, &CtlTextMlProc, nullptr,
                                         nullptr)) {
          FrameSetTextStyle(text, style);
          FrameSetMouseFlags(text, 0, 0xFFFFFFFF);
          const std::u16string& coded =
              child == GM_DIALOGUE_CHILD_SPEAKER ? d->speaker : d->message;
          FrameSendMessage(text, CTL_TEXTML_MSG_SET_CODED_TEXT, const_cast<char16_t*>(coded.c_str()),
                           nullptr);
        }
      FrameSetOpacity(frame, 0.0f);
      BubbleCreatePortrait(d);
      return result;
    }
    case FRAME_MSG_DESTROY:
      delete d;
      if (hdr->param)
        *hdr->param = 0;
      break;
    case 73:  // the display time, for GmAgentDialogueGetSeconds
      if (auto* out = static_cast<float*>(param); out && d)
        *out = d->seconds;
      return 0;
    case UI_FRAME_QUEUE_NOTICE_MSG_SHOWN:
      if (d && d->seconds > 0)
        BubbleShow(d);
      return 0;
    case UI_FRAME_QUEUE_NOTICE_MSG_MAY_HIDE:
      if (d) {
        FrameKillTimer(frame, BUBBLE_TIMER_SHOW);
        FrameFadeOpacity(frame, 1.0f, 0.0f, BUBBLE_FADE_SECONDS, FRAME_FADE_DESTROY);
      }
      return 0;
    case UI_FRAME_QUEUE_NOTICE_MSG_WAITING:
      if (d && BubbleAsk(d, UI_FRAME_QUEUE_NOTIFY_IS_ACTIVE)) {
        const float elapsed = float(TimeGetMs() - d->start) / 1000.0f;
        if (elapsed >= GM_DIALOGUE_SHORT_SECONDS) {
          BubbleFadeOut(d, true);
        } else if (d->seconds > GM_DIALOGUE_SHORT_SECONDS) {
          d->seconds = GM_DIALOGUE_SHORT_SECONDS - elapsed;
          FrameSetTimer(frame, BUBBLE_TIMER_SHOW, d->seconds);
        }
      }
      return 0;
    case FRAME_MSG_TICK:
      if (const u32 doll = FrameGetChild(frame, GM_DIALOGUE_CHILD_PORTRAIT)) {
        float alpha = FrameGetOpacity(frame);
        FrameSendMessage(doll, DOLL_MSG_LEVEL, &alpha, nullptr);
      }
      return 0;
    case FRAME_MSG_MOUSE_DOWN:
      if (const auto* m = static_cast<const FrameMouseMsg*>(msg);
          m && m->button == 0 && m->doubleClick) {
        FrameDestroy(frame);
        return 0;
      }
      break;
    case FRAME_MSG_NOTIFY:
      if (const auto* n = static_cast<const FrameNotifyRecord*>(msg);
          n && d && n->childId == GM_DIALOGUE_CHILD_MESSAGE &&
          n->notifyId == CTL_TEXTML_NOTIFY_DECODED) {
        if (d->seconds == 0) {
          TArray<char16_t> decoded;
          FrameSendMessage(n->frameId, CTL_TEXTML_MSG_GET_DECODED, nullptr, &decoded);
          d->seconds = GmGetTextDisplaySeconds(decoded.Count() ? decoded.Ptr() : u"");
          if (BubbleAsk(d, UI_FRAME_QUEUE_NOTIFY_IS_ACTIVE))
            BubbleShow(d);
        }
        return 0;
      }
      break;
    case FRAME_MSG_TIMER:
      if (const auto* t = static_cast<const FrameTimerMsg*>(msg);
          t && d && t->timerId == BUBBLE_TIMER_SHOW) {
        BubbleFadeOut(d, true);
        return 0;
      }
      break;
    case FRAME_MSG_MEASURE:
      if (auto* m = static_cast<FrameMeasureMsg*>(msg); m && m->outDims) {
        const u32 doll = FrameGetChild(frame, GM_DIALOGUE_CHILD_PORTRAIT);
        const float portrait = doll ? GM_DIALOGUE_PORTRAIT_SIZE + BUBBLE_GAP : 0;
        const float avail = std::max(0.0f, m->availWidth - portrait);
        const u32 speaker = FrameGetChild(frame, GM_DIALOGUE_CHILD_SPEAKER);
        const u32 message = FrameGetChild(frame, GM_DIALOGUE_CHILD_MESSAGE);
        m->outDims[0] = portrait + std::max(BubbleWidth(speaker, avail), BubbleWidth(message, avail));
        const float texts = BubbleMeasure(speaker, avail) + BubbleLineHeight(frame) + BubbleMeasure(message, avail);
        m->outDims[1] = std::max(doll ? GM_DIALOGUE_PORTRAIT_SIZE : 0.0f, texts);
      }
      return 0;
    case FRAME_MSG_LAYOUT:
      if (const auto* l = static_cast<const FrameLayoutMsg*>(msg)) {
        float x0 = 0, x1 = l->width, top = l->height;
        if (const u32 doll = FrameGetChild(frame, GM_DIALOGUE_CHILD_PORTRAIT)) {
          const float s = GM_DIALOGUE_PORTRAIT_SIZE;
          const bool right = (hdr->styles & GM_DIALOGUE_STYLE_PORTRAIT_RIGHT) != 0;
          const float pos[2] = {right ? l->width - s : 0, top - s}, size[2] = {s, s};
          FrameSetRect(doll, pos, size);
          if (right)
            x1 -= s + BUBBLE_GAP;
          else
            x0 += s + BUBBLE_GAP;
        }
        const float w = std::max(0.0f, x1 - x0);
        if (const u32 speaker = FrameGetChild(frame, GM_DIALOGUE_CHILD_SPEAKER)) {
          const float h = BubbleMeasure(speaker, w);
          top -= h;
          const float pos[2] = {x0, top}, size[2] = {w, h};
          FrameSetRect(speaker, pos, size);
          top -= BubbleLineHeight(frame);
        }
        if (const u32 message = FrameGetChild(frame, GM_DIALOGUE_CHILD_MESSAGE)) {
          const float h = BubbleMeasure(message, w);
          const float pos[2] = {x0, top - h}, size[2] = {w, h};
          FrameSetRect(message, pos, size);
        }
      }
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}
