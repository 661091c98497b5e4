// The account stat row and the tournament's default art (see atnmain.h).
#include "game/ui/game/autotourn/atnmain.h"

#include <string>

#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
#include "engine/frame/framestate.h"
#include "engine/text/text.h"
#include "game/char/charcli.h"
#include "game/ui/controls/uictlinstance.h"
#include "game/ui/controls/uictlstat.h"
#include "game/ui/uitip.h"
#include "game/uimsg/uimsg.h"

namespace atnmain_impl {

constexpr u32 STAT_STYLES = 768;
constexpr u32 TIP_STYLES = 4096;
constexpr u32 TEXT_NONE_YET = 63456;
constexpr u32 KIND_NONE_TEXT = 3;

// By kind: label, tooltip and the account record's value (0 the first).
const AtnStatRowKind KINDS[ATN_STAT_ROW_KINDS] = {
    {68595, 68596, 4}, {61663, 63127, 1}, {68598, 68599, 5},
    {59949, 63129, 3}, {59950, 63130, 2}, {61664, 63131, 0},
};

class CAtnStatRow : public UiCtlInstance {
 public:
  void OnCreate(void* msg) override {
    const u32* kind = FrameCreateParamAs<u32>(msg);
    if (!kind || *kind >= ATN_STAT_ROW_KINDS) {
      LogPrintfAnsi(2, "AutoTourn: account stat row of kind %u, none shown", kind ? *kind : 0);
      return;
    }
    m_kind = *kind;
    const u32 stat =
        FrameCreate(m_frame, STAT_STYLES, ATN_STAT_ROW_CHILD_STAT, &UiCtlStatProc, nullptr, nullptr);
    if (!stat)
      return;
    FrameSendMessage(stat, UI_STAT_MSG_SET_NAME, const_cast<char16_t*>(TextEncode(KINDS[m_kind].label)),
                     nullptr);
    const std::u16string tip = TextEncode(KINDS[m_kind].tooltip);
    FrameSetTooltip(stat, TIP_STYLES, &UiTipTextProc, const_cast<char16_t*>(tip.c_str()),
                    u32((tip.size() + 1) * sizeof(char16_t)));
    const float offset[2] = {0, 0};
    FrameSetTooltipRect(stat, 12, 3, offset);
    if (const CharAccountHead* head = CharCliGetContextHead())
      Show(*head);
    FrameRegisterMessage(m_frame, UI_MSG_ACCOUNT_RECORD_SET);
    FrameRegisterMessage(m_frame, UI_MSG_ACCOUNT_RECORD_CHANGED);
  }

  void OnLayout(void* msg) override {
    const auto* l = static_cast<const FrameLayoutMsg*>(msg);
    if (const u32 stat = FrameGetChild(m_frame, ATN_STAT_ROW_CHILD_STAT); l && stat) {
      const float pos[2] = {0, 0}, size[2] = {l->width, l->height};
      FrameSetRect(stat, pos, size);
    }
  }

  void OnMeasure(void* msg) override {
    auto* m = static_cast<FrameMeasureMsg*>(msg);
    if (const u32 stat = FrameGetChild(m_frame, ATN_STAT_ROW_CHILD_STAT); m && m->outDims && stat) {
      const float avail[2] = {m->availWidth, m->availHeight};
      FrameMeasure(m->outDims, stat, avail);
    }
  }

  static bool OnMessage(const FrameMsgHeader* hdr, void* msg, void*, u32* result) {
    *result = 0;
    if (hdr->msgId != UI_MSG_ACCOUNT_RECORD_SET && hdr->msgId != UI_MSG_ACCOUNT_RECORD_CHANGED)
      return false;
    CAtnStatRow* self = UiCtlInstanceGetAs<CAtnStatRow>(hdr);
    if (self && msg)
      self->Show(*static_cast<const CharAccountHead*>(msg));
    return true;
  }

 private:
  void Show(const CharAccountHead& head) {
    const u32 stat = FrameGetChild(m_frame, ATN_STAT_ROW_CHILD_STAT);
    if (!stat || m_kind >= ATN_STAT_ROW_KINDS)
      return;
    const u32 value = head.values[KINDS[m_kind].value];
    if (!value && m_kind == KIND_NONE_TEXT)
      FrameSendMessage(stat, UI_STAT_MSG_SET_TEXT, const_cast<char16_t*>(TextEncode(TEXT_NONE_YET)),
                       nullptr);
    else
      FrameSendMessage(stat, UI_STAT_MSG_SET_VALUE, FrameMsgValue(value), nullptr);
  }

  u32 m_kind = ATN_STAT_ROW_KINDS;
};

}  // namespace atnmain_impl

const AtnStatRowKind& AtnStatRowGetKind(u32 kind) {
  return atnmain_impl::KINDS[kind < ATN_STAT_ROW_KINDS ? kind : 0];
}

u32 AtnStatRowProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return UiCtlInstanceProc<atnmain_impl::CAtnStatRow>(hdr, msg, param);
}

void AtnGetDefaultArt(u32 type, u32 art[4], u32* variant) {
  if (type != 0)
    return;
  art[0] = 1;
  art[1] = 0;
  art[2] = 0;
  art[3] = 1;
  *variant = 2;
}
