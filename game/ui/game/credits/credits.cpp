// The credits window (browsing and roll) and its category blocks.
#include "game/ui/game/credits/credits.h"

#include <algorithm>

#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
#include "base/rtl/time.h"
#include "engine/controls/ctldroplist.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/frametext.h"
#include "engine/text/text.h"
#include "game/const/const.h"
#include "game/ui/controls/uictlinstance.h"
#include "game/ui/controls/uictlskin.h"

namespace credits_impl {

constexpr u32 NO_TEXT = 100298;
constexpr u32 TEXT_STYLES = 0x80000;
constexpr u32 TEXT_FLAGS_MSG = 75;
constexpr u32 TEXT_FLAGS = 64;
constexpr u32 LOAD_CENTRED = 2;
constexpr u32 LOAD_COLUMNS = 0x1000003;

void Place(u32 frame, float x, float y, float w, float h) {
  if (!frame)
    return;
  const float pos[2] = {x, y}, size[2] = {w, h};
  FrameSetRect(frame, pos, size);
}

void Measure(u32 frame, float width, float out[2]) {
  out[0] = out[1] = 0;
  if (!frame)
    return;
  const float avail[2] = {width, 0};
  FrameMeasure(out, frame, avail);
}

// The text classes of a block: a text style and borders each.
struct TextClass {
  u32 style;
  float borders[4];  // left, bottom, right, top
};
const TextClass HEADING = {9, {0, 16, 0, 64}};
const TextClass NAME_LINE = {8, {0, 8, 0, 32}};
const TextClass ENTRY = {0, {4, 4, 4, 4}};

u32 TextClassProc(const TextClass& c, const FrameMsgHeader* hdr, void* msg, void* param) {
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      if (msg)
        *static_cast<FrameClassInfo*>(msg)->baseProc = &CtlTextProc;
      return 0;
    case FRAME_MSG_CREATED: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      FrameSetTextStyle(hdr->frameId, c.style);
      FrameSendMessage(hdr->frameId, TEXT_FLAGS_MSG, FrameMsgValue(TEXT_FLAGS), nullptr);
      return result;
    }
    case FRAME_MSG_GET_BORDERS:
      if (auto* b = static_cast<float*>(param))
        std::copy(c.borders, c.borders + 4, b);
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 HeadingProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return TextClassProc(HEADING, hdr, msg, param);
}
u32 NameLineProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return TextClassProc(NAME_LINE, hdr, msg, param);
}
u32 CreditsNameProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return TextClassProc(ENTRY, hdr, msg, param);
}

// ---- the category block ----

class CCategory : public UiCtlInstance {
 public:
  void OnCreate(void* msg) override {
    const auto* row = msg ? static_cast<const ConstCredit*>(*static_cast<void* const*>(msg)) : nullptr;
    ASSERTMSG(row, "msg.createParam");
    if (!row)
      return;
    m_centred = row->centredList;
    m_columns = row->columnList;
    if (row->heading != NO_TEXT)
      if (const u32 h = FrameCreate(m_frame, TEXT_STYLES, CREDITS_CHILD_HEADING, &HeadingProc,
                                    nullptr, nullptr))
        CtlTextSetCodedText(h, TextEncode(row->heading));
    if (row->name != NO_TEXT)
      if (const u32 n = FrameCreate(m_frame, TEXT_STYLES, CREDITS_CHILD_NAME, &NameLineProc, nullptr,
                                    nullptr))
        CtlTextSetCodedText(n, TextEncode(row->name));
    FrameSetMouseFlags(m_frame, 0, u32(-1));
    Load();
  }

  void Load() {
    if (m_centred != NO_TEXT)
      FrameTextLoad(m_frame, TextEncode(m_centred), LOAD_CENTRED);
    if (m_columns != NO_TEXT)
      FrameTextLoad(m_frame, TextEncode(m_columns), LOAD_COLUMNS);
  }

  void Fill(u32 first, u32 term, const std::vector<std::u16string>& entries) {
    u32 code = first;
    for (const std::u16string& e : entries) {
      if (code >= term) {
        LogPrintfAnsi(2, "Credits: more entries than a block holds, the rest left out");
        break;
      }
      u32 child = FrameGetChild(m_frame, code);
      if (!child)
        child = FrameCreate(m_frame, TEXT_STYLES, code, &CreditsNameProc, nullptr, nullptr);
      if (child)
        CtlTextSetText(child, e.c_str());
      ++code;
    }
    // What an earlier, longer text left goes.
    for (; code < term; ++code) {
      const u32 child = FrameGetChild(m_frame, code);
      if (!child)
        break;
      FrameDestroy(child);
    }
    FrameUpdateLayout(m_frame);
    if (const u32 parent = FrameGetParent(m_frame))
      FrameUpdateLayout(parent);
  }

  void OnTextReady(void* msg) override {
    const auto* r = static_cast<const FrameTextReadyMsg*>(msg);
    if (!r)
      return;
    const std::vector<std::u16string> entries = CreditsSplit(r->text ? r->text : u"");
    if (r->requestId == LOAD_CENTRED) {
      Fill(CREDITS_CENTRED_FIRST, CREDITS_CENTRED_TERM, entries);
    } else if (r->requestId == LOAD_COLUMNS) {
      // A single entry of a block without a centred list is centred.
      if (m_centred == NO_TEXT && entries.size() == 1)
        Fill(CREDITS_CENTRED_FIRST, CREDITS_CENTRED_TERM, entries);
      else
        Fill(CREDITS_COLUMNS_FIRST, CREDITS_COLUMNS_TERM, entries);
    } else {
      LogPrintfAnsi(2, "Credits: a text of request %u, dropped", r->requestId);
    }
  }

  void OnLanguage(void*) override { Load(); }

  // Walks the parts from the top: the centred strips, then the two columns
  // side by side. Places them when `height` is given; answers the size.
  void Parts(float width, float height, bool place, float out[2]) {
    float top = 0, widest = 0;
    auto centred = [&](u32 code) {
      const u32 f = FrameGetChild(m_frame, code);
      if (!f)
        return false;
      float d[2];
      Measure(f, width, d);
      if (place)
        Place(f, (width - d[0]) / 2, height - top - d[1], d[0], d[1]);
      top += d[1];
      widest = std::max(widest, d[0]);
      return true;
    };
    centred(CREDITS_CHILD_HEADING);
    centred(CREDITS_CHILD_NAME);
    for (u32 code = CREDITS_CENTRED_FIRST; code < CREDITS_CENTRED_TERM && centred(code); ++code) {
    }
    float left = 0, right = 0, lw = 0, rw = 0;
    for (u32 code = CREDITS_COLUMNS_FIRST; code < CREDITS_COLUMNS_TERM; ++code) {
      const u32 f = FrameGetChild(m_frame, code);
      if (!f)
        break;
      float d[2];
      Measure(f, width / 2, d);
      const bool isLeft = ((code - CREDITS_COLUMNS_FIRST) & 1) == 0;
      float& y = isLeft ? left : right;
      if (place)
        Place(f, isLeft ? width / 2 - d[0] : width / 2, height - top - y - d[1], d[0], d[1]);
      y += d[1];
      (isLeft ? lw : rw) = std::max(isLeft ? lw : rw, d[0]);
    }
    out[0] = std::max(widest, 2 * std::max(lw, rw));
    out[1] = top + std::max(left, right);
  }

  void OnLayout(void* msg) override {
    if (const auto* l = static_cast<const FrameLayoutMsg*>(msg)) {
      float dims[2];
      Parts(l->width, l->height, true, dims);
    }
  }

  void OnMeasure(void* msg) override {
    if (auto* m = static_cast<FrameMeasureMsg*>(msg); m && m->outDims)
      Parts(m->availWidth, 0, false, m->outDims);
  }

  static bool OnMessage(const FrameMsgHeader*, void*, void*, u32*) { return false; }

  u32 m_centred = NO_TEXT;
  u32 m_columns = NO_TEXT;
};

// ---- the window ----

class CCredits : public UiCtlInstance {
 public:
  void Create(u32 styles) {
    m_browse = (styles & CREDITS_STYLE_BROWSE) != 0;
    if (m_browse) {
      if (const u32 view = FrameCreate(m_frame, 0x20000, CREDITS_CHILD_LIST, &UiCtlViewProc,
                                       nullptr, nullptr))
        CtlViewCreatePage(view, 0, &CtlFrameListProc, nullptr);
      if (const u32 chapters = FrameCreate(m_frame, 256, CREDITS_CHILD_CHAPTERS, &UiCtlDropListProc,
                                           nullptr, nullptr))
        for (u32 c = 1; c <= CREDITS_CHAPTERS; ++c) {
          const std::u16string label = TextEncode(ConstChapterGetValue(c));
          const CtlDropListEntry e = {label.c_str(), c};
          FrameSendMessage(chapters, CTL_DROPLIST_MSG_ADD, const_cast<CtlDropListEntry*>(&e),
                           nullptr);
        }
    } else {
      FrameCreate(m_frame, 256, CREDITS_CHILD_LIST, &CtlFrameListProc, nullptr, nullptr);
      FrameSetMouseFlags(m_frame, 0, u32(-1));
      if (const u32 list = FrameGetChild(m_frame, CREDITS_CHILD_LIST))
        FrameSetMouseFlags(list, 0, u32(-1));
      m_last = TimeGetMs();
      FrameRegisterMessage(m_frame, FRAME_MSG_TICK);
    }
  }

  u32 List() const {
    const u32 child = FrameGetChild(m_frame, CREDITS_CHILD_LIST);
    return m_browse ? CtlViewGetPage(child) : child;
  }

  void Show(u32 chapter) {
    if (const u32 chapters = FrameGetChild(m_frame, CREDITS_CHILD_CHAPTERS))
      if (chapter >= 1 && chapter <= CREDITS_CHAPTERS)
        FrameSendMessage(chapters, CTL_DROPLIST_MSG_SELECT, FrameMsgValue(chapter - 1), nullptr);
    const u32 list = List();
    if (!list)
      return;
    FrameSendMessage(list, CTL_FRAMELIST_MSG_CLEAR, nullptr, nullptr);
    u32 cursor = 0;
    while (const ConstCredit* row = ConstCreditsEnum(chapter, &cursor))
      CtlFrameListAddItem(list, 0, cursor, &CreditsCategoryProc, const_cast<ConstCredit*>(row));
    FrameUpdateLayout(m_frame);
  }

  void Tick() {
    const u32 now = TimeGetMs();
    m_position += float(now - m_last) * CREDITS_ROLL_SPEED / 1000.0f;
    m_last = now;
    if (m_end > 0 && m_position > m_end) {
      FrameDestroy(m_frame);
      return;
    }
    const float offset[2] = {0, m_position};
    FrameSetScrollOffset(m_frame, offset);
  }

  void OnNotify(void* msg) override {
    const auto* n = static_cast<const FrameNotifyRecord*>(msg);
    if (!n || n->childId != CREDITS_CHILD_CHAPTERS || FrameGetParent(n->frameId) != m_frame ||
        n->notifyId != CTL_DROPLIST_NOTIFY_SELECTION)
      return;
    CtlDropListData data{};
    data.index = n->value;
    FrameSendMessage(n->frameId, CTL_DROPLIST_MSG_GET_DATA, &data, nullptr);
    Show(data.data ? data.data : n->value + 1);
  }

  void OnLayout(void* msg) override {
    const auto* l = static_cast<const FrameLayoutMsg*>(msg);
    if (!l)
      return;
    if (m_browse) {
      const u32 chapters = FrameGetChild(m_frame, CREDITS_CHILD_CHAPTERS);
      float d[2];
      Measure(chapters, l->width, d);
      const float h = d[1] > 0 ? d[1] : 24;
      Place(chapters, 0, l->height - h, l->width, h);
      Place(FrameGetChild(m_frame, CREDITS_CHILD_LIST), 0, 0, l->width,
            l->height > h ? l->height - h : 0);
      return;
    }
    const u32 list = List();
    float d[2];
    Measure(list, l->width, d);
    Place(list, 0, -d[1], l->width, d[1]);
    m_end = l->height + d[1];
  }

  static bool OnMessage(const FrameMsgHeader* hdr, void* msg, void*, u32* result) {
    *result = 0;
    CCredits* self = nullptr;
    switch (hdr->msgId) {
      case FRAME_MSG_CREATE:
        s_styles = hdr->styles;
        return false;
      case CREDITS_MSG_CHAPTER:
        if ((self = UiCtlInstanceGetAs<CCredits>(hdr)))
          self->Show(FrameMsgValueOf(msg));
        return true;
      case FRAME_MSG_TICK:
        if ((self = UiCtlInstanceGetAs<CCredits>(hdr)) && !self->m_browse)
          self->Tick();
        return true;
      case 71:  // the roll {position, end} (param float[2]), for the view and tests
        if ((self = UiCtlInstanceGetAs<CCredits>(hdr)) && msg) {
          auto* out = static_cast<float*>(msg);
          out[0] = self->m_position;
          out[1] = self->m_end;
        }
        return true;
    }
    return false;
  }

  void OnCreate(void*) override { Create(s_styles); }

  static inline u32 s_styles = 0;
  bool m_browse = false;
  u32 m_last = 0;
  float m_position = 0;
  float m_end = 0;
};

}  // namespace credits_impl

std::vector<std::u16string> CreditsSplit(const std::u16string& text) {
  std::vector<std::u16string> out;
  if (text.empty())
    return out;
  size_t start = 0;
  for (;;) {
    const size_t semi = text.find(u';', start);
    out.push_back(text.substr(start, semi == std::u16string::npos ? semi : semi - start));
    if (semi == std::u16string::npos)
      break;
    start = semi + 1;
  }
  return out;
}

void CreditsGetRoll(u32 window, float* position, float* end) {
  float roll[2] = {0, 0};
  FrameSendMessage(window, 71, roll, nullptr);
  *position = roll[0];
  *end = roll[1];
}

u32 CreditsProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return UiCtlInstanceProc<credits_impl::CCredits>(hdr, msg, param);
}

u32 CreditsCategoryProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return UiCtlInstanceProc<credits_impl::CCategory>(hdr, msg, param);
}
