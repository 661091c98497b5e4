#include "game/ui/game/gmcharstat.h"

#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
#include "engine/frame/framestate.h"
#include "engine/text/text.h"
#include "game/char/charcli.h"
#include "game/ui/controls/uictlstat.h"
#include "game/ui/uitip.h"
#include "game/uimsg/uimsg.h"

// Named after the file: the library's files compile in batches.
namespace gmcharstat_impl {

constexpr u32 STAT_LEVEL = 9;
constexpr u32 STAT_13 = 13;
constexpr u32 STAT_14 = 14;
constexpr u32 LINE_STYLES = 0x280;

struct CharStat {
  u32 frameId = 0;
  u32 m_charStat = 0;
};

CharStat* Of(const FrameMsgHeader* hdr) {
  return hdr->param ? reinterpret_cast<CharStat*>(*hdr->param) : nullptr;
}

// The label's tooltip: the stat's text, rebuilt when stat 13 or 14 changes.
class CStatTip : public IUiTipSource {
 public:
  explicit CStatTip(u32 stat) : m_stat(stat) {}
  const char16_t* GetText() override {
    m_text = GmCharStatTipText(m_stat);
    return m_text.c_str();
  }
  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void*) override {
    if (hdr->msgId != UI_MSG_CHAR_STAT_CHANGED || !msg || m_stat != STAT_13)
      return 0;
    const u32 changed = *static_cast<const u32*>(msg);
    return changed == STAT_13 || changed == STAT_14;
  }
  void ListMessages(TArray<u32>* ids) override {
    if (m_stat == STAT_13)
      ids->Push(UI_MSG_CHAR_STAT_CHANGED);
  }

 private:
  u32 m_stat;
  std::u16string m_text;
};

IUiTipSource* MakeTip(const UiTipSourceParams* params) {
  return new CStatTip(u32(params->datum));
}

void ShowValue(const CharStat* s) {
  if (const u32 line = FrameGetChild(s->frameId, GM_CHAR_STAT_CHILD_LINE))
    FrameSendMessage(line, UI_STAT_MSG_SET_VALUE, FrameMsgValue(CharCliGetStat(s->m_charStat)),
                     nullptr);
}

}  // namespace gmcharstat_impl

u32 GmCharStatLabelTextId(u32 stat) {
  switch (stat) {
    case gmcharstat_impl::STAT_LEVEL:
      return 768;
    case gmcharstat_impl::STAT_13:
      return 772;
  }
  return 3;
}

std::u16string GmCharStatTipText(u32 stat) {
  using namespace gmcharstat_impl;
  const char16_t* coded = nullptr;
  if (stat == STAT_LEVEL) {
    coded = TextEncode(769);
  } else if (stat == STAT_13) {
    const u32 v13 = CharCliGetStat(STAT_13), v14 = CharCliGetStat(STAT_14);
    coded = TextEncodeParams(773, 1, v14 - v13, 2, v14);
  } else {
    coded = TextEncode(3);
  }
  return coded ? std::u16string(coded) : std::u16string();
}

u32 GmCharStatProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace gmcharstat_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      ASSERTMSG(hdr->param && !*hdr->param, "!obj");
      const auto* stat = FrameCreateParamAs<u32>(msg);
      ASSERTMSG(stat && *stat < CHAR_STATS, "m_charStat < CHAR_STATS");
      if (!hdr->param || *hdr->param || !stat || *stat >= CHAR_STATS)
        return FrameCallBaseProc(hdr, msg, param);
      auto* s = new CharStat{hdr->frameId, *stat};
      *hdr->param = reinterpret_cast<unsigned_ptr>(s);
      const u32 label = GmCharStatLabelTextId(s->m_charStat);
      if (label == 3)
        LogPrintfAnsi(2, "GmCharStat has no name for stat %u.", s->m_charStat);
      if (const u32 line = FrameCreate(s->frameId, LINE_STYLES, GM_CHAR_STAT_CHILD_LINE,
                                       &UiCtlStatProc, nullptr, nullptr)) {
        FrameSendMessage(line, UI_STAT_MSG_SET_NAME, const_cast<char16_t*>(TextEncode(label)),
                         nullptr);
        UiTipSourceParams tip = {&MakeTip, s->m_charStat};
        if (const u32 name = FrameGetChild(line, UI_STAT_CHILD_NAME))
          FrameSetTooltip(name, 0, &UiTipSourceProc, &tip, sizeof tip);
      }
      ShowValue(s);
      FrameRegisterMessage(s->frameId, UI_MSG_CHAR_STAT_CHANGED);
      return FrameCallBaseProc(hdr, msg, param);
    }
    case FRAME_MSG_DESTROY:
      delete Of(hdr);
      if (hdr->param)
        *hdr->param = 0;
      return FrameCallBaseProc(hdr, msg, param);
    case FRAME_MSG_MEASURE: {
      const auto* m = static_cast<const FrameMeasureMsg*>(msg);
      const u32 line = FrameGetChild(hdr->frameId, GM_CHAR_STAT_CHILD_LINE);
      if (m && m->outDims && line) {
        const float avail[2] = {m->availWidth, m->availHeight};
        FrameMeasure(m->outDims, line, avail);
        return 0;
      }
      break;
    }
    case FRAME_MSG_LAYOUT: {
      const auto* m = static_cast<const FrameLayoutMsg*>(msg);
      if (const u32 line = FrameGetChild(hdr->frameId, GM_CHAR_STAT_CHILD_LINE); m && line) {
        const float pos[2] = {0, 0};
        const float size[2] = {m->width, m->height};
        FrameSetRect(line, pos, size);
      }
      break;
    }
    case UI_MSG_CHAR_STAT_CHANGED: {
      const CharStat* s = Of(hdr);
      if (s && msg && *static_cast<const u32*>(msg) == s->m_charStat)
        ShowValue(s);
      return 0;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}
