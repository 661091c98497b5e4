// The vote window.
#include "game/ui/game/gmvote.h"

#include <algorithm>
#include <string>
#include <tuple>

#include "base/os/errdump/ederror.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlinstance.h"
#include "engine/controls/ctltextml.h"
#include "engine/frame/frameimagelist.h"
#include "engine/frame/frametext.h"
#include "engine/text/text.h"
#include "game/char/charcli.h"
#include "game/pref/pref.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/uitip.h"
#include "game/uimsg/uimsg.h"

// Named after the file: the library's files compile in batches.
namespace gmvote_impl {

struct ReasonButton {
  u32 reason;
  u32 label;
  u32 description;
};
// By button (child id).
constexpr ReasonButton BUTTONS[GM_VOTE_REASON_BUTTONS] = {
    {2, 77613, 77614}, {1, 77610, 77611}, {4, 77617, 77618},
    {0, 77608, 77609}, {5, 83740, 83741}, {3, 77615, 77616},
};

constexpr u32 REASON_STYLES = 0x40300;
constexpr u32 CANCEL_STYLES = 0x22300;
constexpr u32 VOTE_STYLES = 0x20300;
constexpr u32 TEXT_STYLES = 0x300;
constexpr u32 TEXT_CANCEL = 24;
constexpr u32 TEXT_VOTE = 77606;
constexpr u32 TEXT_NAME = 77607;
constexpr u32 TEXT_LEECH_REFUSED = 77612;
constexpr u32 ART_IMAGES = 144535;  // 256 x 64, cut into 64 x 64
constexpr u32 IMAGE_VOTE = 1;
constexpr u32 TEX_OP_BLEND = 7;
constexpr float MIN_WIDTH = 450;
constexpr float IMAGE_ROOM = 56;
constexpr float MIN_DESCRIPTION = 80;

HFrameImageList s_images = nullptr;

float Measured(u32 frame, float availW, float availH, u32 axis) {
  if (!frame)
    return 0;
  float out[2] = {0, 0};
  const float avail[2] = {availW, availH};
  FrameMeasure(out, frame, avail);
  return out[axis];
}

class CVote : public CtlInstance {
 public:
  static void BaseInfo(FrameClassInfo*) {}

  void OnCreate(void* param) {
    const auto* report = static_cast<const UiMsgReportPlayer*>(param);
    ASSERTMSG(report && report->name, "createParam");
    if (report && report->name)
      m_name = report->name;
    m_leechAllowed = report && report->value != 0;
    MakeImage();
    const std::u16string name =
        TextEncodeParams(TEXT_NAME, TEXT_PARAM_STR1, m_name.c_str());
    FrameCreate(m_frameId, TEXT_STYLES, GM_VOTE_CHILD_NAME, &CtlTextMlProc,
                const_cast<char16_t*>(name.c_str()), nullptr);
    for (u32 b = 0; b < GM_VOTE_REASON_BUTTONS; ++b) {
      const u32 button = FrameCreate(m_frameId, REASON_STYLES, b, &UiCtlBtnProc,
                                     const_cast<char16_t*>(TextEncode(BUTTONS[b].label)), nullptr);
      if (button && BUTTONS[b].reason == GM_VOTE_REASON_LEECH && !m_leechAllowed) {
        FrameEnable(button, false);
        const std::u16string tip = TextEncode(TEXT_LEECH_REFUSED);
        FrameSetTooltip(button, 0, &UiTipTextProc, const_cast<char16_t*>(tip.c_str()),
                        u32((tip.size() + 1) * sizeof(char16_t)));
        const float offset[2] = {0, 0};
        FrameSetTooltipRect(button, 10, 5, offset);
      }
    }
    FrameCreate(m_frameId, TEXT_STYLES, GM_VOTE_CHILD_DESCRIPTION, &CtlTextMlProc,
                const_cast<char16_t*>(TextEncode(1)), nullptr);
    UpdateReason();
    for (const auto& [id, styles, text] :
         {std::tuple{GM_VOTE_CHILD_CANCEL, CANCEL_STYLES, TEXT_CANCEL},
          std::tuple{GM_VOTE_CHILD_VOTE, VOTE_STYLES, TEXT_VOTE}})
      if (const u32 button = FrameCreate(m_frameId, styles, id, &UiCtlBtnProc,
                                         const_cast<char16_t*>(TextEncode(text)), nullptr))
        FrameAddClass(button, &UiCtlBtnProc, UI_BTN_FLAG_MIN_100);
  }

  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    switch (hdr->msgId) {
      case FRAME_MSG_NOTIFY:
        if (const auto* n = static_cast<const FrameNotifyRecord*>(msg);
            n && n->frameId != m_frameId && n->notifyId == CTLBTN_NOTIFY_CLICK &&
            FrameGetParent(n->frameId) == m_frameId) {
          OnClick(n->childId);
          return 0;
        }
        break;
      case FRAME_MSG_MEASURE:
        return CtlMeasureWith(msg, [&](float w, float h, float* out) { Measure(w, h, out); });
      case FRAME_MSG_LAYOUT:
        return CtlLayoutThen(hdr, msg, param, [&](float w, float h) { Arrange(w, h); });
    }
    return FrameCallBaseProc(hdr, msg, param);
  }

 private:
  u32 Child(u32 id) const { return FrameGetChild(m_frameId, id); }

  // The image list's cell, drawn blended over the dialog.
  void MakeImage() {
    CtlImageListCell cell = {s_images, IMAGE_VOTE};
    FrameCreate(m_frameId, 0, GM_VOTE_CHILD_IMAGE, &CtlImageListProc, s_images ? &cell : nullptr,
                nullptr);
  }

  void OnClick(u32 child) {
    if (child < GM_VOTE_REASON_BUTTONS) {
      PrefSetValue(GM_VOTE_PREF_REASON, BUTTONS[child].reason);
      UpdateReason();
    } else if (child == GM_VOTE_CHILD_VOTE) {
      // The reason sent is the one the window shows: a remembered leech
      // reason the map does not allow shows, and sends, reason 2.
      CharCliVote(m_name.c_str(),
                  GmVoteShownReason(PrefGetValue(GM_VOTE_PREF_REASON), m_leechAllowed));
      FrameDestroy(m_frameId);
    } else if (child == GM_VOTE_CHILD_CANCEL) {
      FrameDestroy(m_frameId);
    }
  }

  void UpdateReason() {
    const u32 remembered = PrefGetValue(GM_VOTE_PREF_REASON);
    if (remembered >= CHAR_VOTE_REASONS)
      LogPrintfAnsi(2, "Vote: the remembered reason %u is none, reason %u shown", remembered,
                    GM_VOTE_REASON_DEFAULT);
    const u32 button = GmVoteReasonButton(GmVoteShownReason(remembered, m_leechAllowed));
    for (u32 b = 0; b < GM_VOTE_REASON_BUTTONS; ++b)
      if (const u32 frame = Child(b))
        FrameSendMessage(frame, CTLBTN_MSG_SET_CHECKED, FrameMsgValue(b == button ? 1 : 0),
                         nullptr);
    if (const u32 text = Child(GM_VOTE_CHILD_DESCRIPTION))
      FrameSendMessage(text, CTL_TEXTML_MSG_SET_CODED_TEXT,
                       const_cast<char16_t*>(TextEncode(BUTTONS[button].description)), nullptr);
  }

  float LineHeight() const { return FrameGetLineHeight(m_frameId); }

  void Measure(float availW, float availH, float out[2]) {
    const float l = LineHeight(), g = l / 2;
    float width = MIN_WIDTH;
    for (u32 b = 0; b < GM_VOTE_REASON_BUTTONS; ++b)
      width = std::max(width, Measured(Child(b), availW, availH, 0) + 2 * l);
    for (u32 id : {GM_VOTE_CHILD_CANCEL, GM_VOTE_CHILD_VOTE})
      width = std::max(width, Measured(Child(id), availW, availH, 0) + g);
    width += g + IMAGE_ROOM;
    float height = Measured(Child(GM_VOTE_CHILD_NAME), width, availH, 1) + g;
    for (u32 b = 0; b < GM_VOTE_REASON_BUTTONS; ++b)
      height += Measured(Child(b), width, availH, 1) + g;
    height += g + std::max(MIN_DESCRIPTION, Measured(Child(GM_VOTE_CHILD_DESCRIPTION), width,
                                                     availH, 1));
    height += 2 * g + Measured(Child(GM_VOTE_CHILD_VOTE), width, availH, 1);
    out[0] = width;
    out[1] = height;
  }

  void Arrange(float width, float height) {
    const float l = LineHeight(), g = l / 2;
    float m[4] = {0, 0, width, height};
    auto place = [&](u32 id, u32 flags) {
      if (const u32 c = Child(id))
        FrameMarginsPlaceChild(c, flags, m, nullptr);
    };
    place(GM_VOTE_CHILD_IMAGE, FRAME_MARGINS_LEFT | FRAME_MARGINS_CENTRE | FRAME_MARGINS_CONSUME_X);
    FrameMarginsApply(l, FRAME_MARGINS_LEFT, m);
    const u32 top = FRAME_MARGINS_TOP | FRAME_MARGINS_FILL_WIDTH | FRAME_MARGINS_CONSUME_Y;
    place(GM_VOTE_CHILD_NAME, top);
    for (u32 b = 0; b < GM_VOTE_REASON_BUTTONS; ++b) {
      FrameMarginsApply(g, FRAME_MARGINS_TOP, m);
      place(b, top);
    }
    FrameMarginsApply(g, FRAME_MARGINS_TOP, m);
    place(GM_VOTE_CHILD_DESCRIPTION, top);
    FrameMarginsApply(g, FRAME_MARGINS_TOP, m);
    const u32 corner = FRAME_MARGINS_RIGHT | FRAME_MARGINS_BOTTOM | FRAME_MARGINS_CONSUME_X;
    place(GM_VOTE_CHILD_CANCEL, corner);
    FrameMarginsApply(g, FRAME_MARGINS_RIGHT, m);
    place(GM_VOTE_CHILD_VOTE, corner);
  }

  std::u16string m_name;
  bool m_leechAllowed = false;
};

}  // namespace gmvote_impl

u32 GmVoteButtonReason(u32 button) {
  namespace v = gmvote_impl;
  return button < GM_VOTE_REASON_BUTTONS ? v::BUTTONS[button].reason : GM_VOTE_REASON_DEFAULT;
}

u32 GmVoteReasonButton(u32 reason) {
  namespace v = gmvote_impl;
  for (u32 b = 0; b < GM_VOTE_REASON_BUTTONS; ++b)
    if (v::BUTTONS[b].reason == reason)
      return b;
  return GmVoteReasonButton(GM_VOTE_REASON_DEFAULT);
}

u32 GmVoteShownReason(u32 remembered, bool leechAllowed) {
  if (remembered >= CHAR_VOTE_REASONS || (remembered == GM_VOTE_REASON_LEECH && !leechAllowed))
    return GM_VOTE_REASON_DEFAULT;
  return remembered;
}

u32 GmVoteProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  namespace v = gmvote_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_CLASS_INIT:
      if (!v::s_images) {
        char16_t art[3];
        FileIdToName(v::ART_IMAGES, art);
        v::s_images = FrameImageListCreate(GR_FORMAT_ARGB_8888, v::TEX_OP_BLEND, 0,
                                           Coord2u{64, 64}, Coord2u{256, 64}, art, 4);
      }
      return 0;
    case FRAME_MSG_CLASS_SHUTDOWN:
      HandleCloseSafe(v::s_images);
      v::s_images = nullptr;
      return 0;
  }
  return CtlInstanceProc<v::CVote>(hdr, msg, param);
}
