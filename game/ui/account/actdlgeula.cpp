// The user agreement dialog.
#include "game/ui/account/actdlgeula.h"

#include <cstring>
#include <string>

#include "base/os/errdump/ederror.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/frametext.h"
#include "engine/text/text.h"
#include "game/const/const.h"
#include "game/ui/controls/uictlinstance.h"
#include "game/ui/controls/uictlskin.h"

// Named after the file: the library's files compile in batches.
namespace actdlgeula_impl {

constexpr u32 TEXT_TITLE = 82;
constexpr u32 TEXT_ACCEPT = 83;
constexpr u32 TEXT_DECLINE = 84;
constexpr u32 TITLE_TEXT_STYLE = 8;
constexpr u32 BYTE_ORDER_MARK = 0xFEFF;
constexpr float LINE_INSET = 20;
constexpr float LAYOUT_HEIGHT = 100000;
constexpr u32 TEXT_LAYER = 6;

// One laid-out line of the agreement; the text points into the dialog's
// locked text, which outlives every line item (the list is emptied before
// the text is released).
class CEulaLine : public UiCtlInstance {
 public:
  static bool OnMessage(const FrameMsgHeader* hdr, void* msg, void*, u32* result) {
    if (hdr->msgId != ACT_EULA_LINE_MSG_GET_TEXT)
      return false;
    auto* out = static_cast<std::u16string*>(msg);
    const auto* line = hdr->param && *hdr->param ? UiCtlInstanceGetAs<CEulaLine>(hdr) : nullptr;
    if (out && line && line->m_line.start)
      out->assign(line->m_line.start, line->m_line.visible);
    *result = 0;
    return true;
  }

  void OnCreate(void* createParam) override {
    const auto* line = createParam ? *static_cast<const FrameTextLine* const*>(createParam)
                                   : nullptr;
    ASSERTMSG(line, "data.createParam");
    if (line)
      m_line = *line;
    ASSERTMSG(m_line.start, "m_lineData.text");
    FrameRegisterMessage(ThisFrame(), FRAME_MSG_LANGUAGE);
  }
  void OnPaintDone(void* msg) override {
    const auto* paint = static_cast<const FramePaintDoneMsg*>(msg);
    if (!paint || !m_line.start || !m_line.visible)
      return;
    FrameAddTextContent(ThisFrame(), m_line.start, m_line.visible, paint->clientRect,
                        FRAME_TEXT_SINGLE_LINE, FRAME_TEXT_STYLE_DEFAULT, 0, 0, nullptr,
                        nullptr, TEXT_LAYER);
  }
  void OnMeasure(void* msg) override {
    auto* m = static_cast<FrameMeasureMsg*>(msg);
    ASSERTMSG(m_line.rect[2] >= m_line.rect[0] && m_line.rect[3] >= m_line.rect[1],
              "MathRectIsValid(rect)");
    if (m && m->outDims) {
      m->outDims[0] = m_line.rect[2] - m_line.rect[0];
      m->outDims[1] = m_line.rect[3] - m_line.rect[1] + 2;
    }
  }

 private:
  FrameTextLine m_line = {};
};

u32 EulaLineProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return UiCtlInstanceProc<CEulaLine>(hdr, msg, param);
}

class CEula : public UiCtlInstance {
 public:
  static bool OnMessage(const FrameMsgHeader*, void*, void*, u32*) { return false; }

  void OnCreate(void* createParam) override {
    m_territory = s32(createParam ? FrameMsgValueOf(*static_cast<void**>(createParam)) : 0);
    ASSERTMSG(u32(m_territory) < CONST_TERRITORIES, "m_territory < TERRITORIES");
    if (u32(m_territory) >= CONST_TERRITORIES)
      m_territory = 0;
    const u32 frame = ThisFrame();
    const u32 title = FrameCreate(frame, 0, ACT_EULA_CHILD_TITLE, &CtlTextProc,
                                  const_cast<char16_t*>(TextEncode(TEXT_TITLE)), u"TxtTitle");
    FrameSetTextStyle(title, TITLE_TEXT_STYLE);
    CtlViewChild page = {0, &CtlFrameListProc, nullptr};
    FrameCreate(frame, CTL_VIEW_STYLE_SCROLL_ON_RIGHT, ACT_EULA_CHILD_TEXT, &UiCtlViewProc, &page,
                u"TxtEula");
    FrameCreate(frame, UI_BTN_STYLE_SKIN | CTLBTN_STYLE_DEFAULT, ACT_EULA_CHILD_ACCEPT,
                &UiCtlBtnProc, const_cast<char16_t*>(TextEncode(TEXT_ACCEPT)), u"BtnAccept");
    FrameCreate(frame, UI_BTN_STYLE_SKIN | CTLBTN_STYLE_ESCAPE, ACT_EULA_CHILD_DECLINE,
                &UiCtlBtnProc, const_cast<char16_t*>(TextEncode(TEXT_DECLINE)), u"BtnDecline");
    FrameSetForm(frame, u"ActDlgEula");
    FrameRegisterMessage(frame, FRAME_MSG_LANGUAGE);
    Load();
  }
  void OnDestroy() override { Release(); }
  void OnLanguage(void*) override {
    // The lines point into the text: empty the list before it goes.
    if (u32 list = List())
      FrameSendMessage(list, CTL_FRAMELIST_MSG_CLEAR, nullptr, nullptr);
    Release();
    Load();
    FrameInvalidateLayout(ThisFrame());
  }
  void OnNotify(void* msg) override {
    const auto* n = static_cast<const FrameNotifyRecord*>(msg);
    if (!n || n->notifyId != CTLBTN_NOTIFY_CLICK ||
        (n->childId != ACT_EULA_CHILD_ACCEPT && n->childId != ACT_EULA_CHILD_DECLINE))
      return;
    const u32 frame = ThisFrame();
    FrameEnable(FrameGetChild(frame, ACT_EULA_CHILD_ACCEPT), false);
    FrameEnable(FrameGetChild(frame, ACT_EULA_CHILD_DECLINE), false);
    if (n->childId == ACT_EULA_CHILD_ACCEPT)
      FrameNotify(frame, ACT_EULA_NOTIFY_ACCEPTED, m_version, 0);
    else
      FrameNotify(frame, ACT_EULA_NOTIFY_DECLINED, 0, 0);
  }
  void OnLayout(void* msg) override { BuildLines(static_cast<const FrameLayoutMsg*>(msg)); }

 private:
  u32 List() const {
    const u32 view = FrameGetChild(ThisFrame(), ACT_EULA_CHILD_TEXT);
    return view ? CtlViewGetPage(view) : 0;
  }

  void Load() {
    ASSERTMSG(!m_file, "!m_file");
    ASSERTMSG(!m_text, "!m_text");
    const ConstEula* record = ConstEulaGet(u32(m_territory));
    const u32 fileId = ActDlgEulaFileFor(u32(m_territory), TextGetLanguage());
    m_version = record ? record->version : 0;
    if (fileId) {
      char16_t name[FILE_ID_MAX_PATH];
      FileIdToName(fileId, name);
      m_file = FileOpen(name, FILE_OPEN_READ, nullptr);
    }
    if (m_file) {
      u32 bytes = 0;
      m_text = FileLockText(m_file, &bytes);
      m_chars = m_text ? bytes / 2 : 0;
    }
    // Without a text to show, the version is never accepted.
    const bool shown = m_text != nullptr;
    if (!shown)
      LogPrintfAnsi(2, "UI: the user agreement of territory %d could not be opened (file %u)",
                    m_territory, fileId);
    FrameEnable(FrameGetChild(ThisFrame(), ACT_EULA_CHILD_ACCEPT), shown);
  }

  void Release() {
    if (m_file && m_text)
      FileUnlockData(m_file, m_text);
    if (m_file)
      HandleClose(m_file);
    m_file = nullptr;
    m_text = nullptr;
    m_chars = 0;
  }

  void BuildLines(const FrameLayoutMsg* layout) {
    if (!m_text || !layout)
      return;
    const u32 list = List();
    ASSERTMSG(list, "list");
    if (!list)
      return;
    FrameSendMessage(list, CTL_FRAMELIST_MSG_CLEAR, nullptr, nullptr);
    const char16_t* text = m_text;
    u32 count = m_chars;
    if (count && text[0] == BYTE_ORDER_MARK) {
      ++text;
      --count;
    }
    const float width = layout->width - LINE_INSET;
    if (width <= 0 || !count)
      return;
    TArray<FrameTextLine> lines;
    FrameTextParams params;
    params.flags = FRAME_TEXT_PARAM_LINES;
    params.lineData = &lines;
    const float rect[4] = {0, 0, width, LAYOUT_HEIGHT};
    float size[2];
    FrameMeasureText(size, ThisFrame(), text, count, rect,
                     0, FRAME_TEXT_STYLE_DEFAULT, 0, &params);
    for (u32 i = 0; i < lines.Count(); ++i) {
      const FrameTextLine* line = &lines[i];
      CtlFrameListAddItem(list, 0, i, &EulaLineProc, const_cast<FrameTextLine*>(line));
    }
  }

  HFile m_file = nullptr;
  const char16_t* m_text = nullptr;
  u32 m_chars = 0;
  s32 m_territory = -1;
  u32 m_version = 0;
};

}  // namespace actdlgeula_impl

u32 ActDlgEulaFileFor(u32 territory, u32 language) {
  const ConstEula* record = ConstEulaGet(territory);
  if (!record)
    return 0;
  return record->files[language < ACT_EULA_LANGUAGES ? language : 0];
}

u32 ActDlgEulaProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace actdlgeula_impl;
  return UiCtlInstanceProc<CEula>(hdr, msg, param);
}
