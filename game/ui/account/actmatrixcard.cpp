// The matrix-card dialog, its grid, cells and keypad.
#include "game/ui/account/actmatrixcard.h"

#include <algorithm>
#include <cstring>

#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "base/rtl/time.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctledit.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctlinstance.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/frametext.h"
#include "engine/text/text.h"
#include "game/ui/controls/uictlskin.h"

namespace {

constexpr u32 TEXT_EXPLANATION = 58760;
constexpr u32 TEXT_INSTRUCTION = 58761;
constexpr u32 TEXT_CANCEL = 24;
constexpr u32 TEXT_SUBMIT = 31;
constexpr u32 TEXT_CLEAR = 61655;
constexpr u32 TEXT_LITERAL = 8;
constexpr u32 EXPLANATION_TEXT_STYLE = 7;
constexpr u32 ART_CELL_BORDER = 282827;
constexpr float KEY_SIZE = 32;
constexpr float BUTTON_WIDTH = 120;
constexpr float GRID_SIZE = 256;
constexpr u32 REFUSAL_TIMER = 0;

const char16_t* Literal(char16_t c) {
  const char16_t text[2] = {c, 0};
  return TextEncodeParams(TEXT_LITERAL, TEXT_PARAM_STR1, TextLiteral(text).c_str());
}

// ---- cells ----------------------------------------------------------------

class CCell : public CtlInstance {
 public:
  static void BaseInfo(FrameClassInfo*) {}

  void OnCreate(void*) {
    FrameCreate(m_frameId, 0x24080, 0, &CtlTextProc, nullptr, nullptr);
  }

  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    switch (hdr->msgId) {
      case ACT_MATRIX_CELL_MSG_HEADER:
      case ACT_MATRIX_CELL_MSG_CHALLENGED:
        m_type = hdr->msgId == ACT_MATRIX_CELL_MSG_HEADER ? ACT_MATRIX_CELL_HEADER
                                                          : ACT_MATRIX_CELL_CHALLENGED;
        CtlTextSetCodedText(FrameGetChild(m_frameId, 0), Literal(char16_t(FrameMsgValueOf(msg))));
        FrameClearContent(m_frameId);
        return 0;
      case ACT_MATRIX_CELL_MSG_GET_TYPE:
        if (param)
          *static_cast<u32*>(param) = m_type;
        return 0;
      case FRAME_MSG_PAINT_DONE:
        Paint(static_cast<const FramePaintDoneMsg*>(msg));
        break;
    }
    return FrameCallBaseProc(hdr, msg, param);
  }

 private:
  void Paint(const FramePaintDoneMsg* paint) {
    if (!paint)
      return;
    ASSERTMSG(m_type <= ACT_MATRIX_CELL_CHALLENGED, "m_type < TYPES");
    if (m_type == ACT_MATRIX_CELL_HEADER || m_type == ACT_MATRIX_CELL_CHALLENGED)
      CtlAddFlatQuad(m_frameId, paint->clientRect,
                     m_type == ACT_MATRIX_CELL_HEADER ? ACT_MATRIX_CELL_COLOR_HEADER
                                                      : ACT_MATRIX_CELL_COLOR_CHALLENGED,
                     0, nullptr);
    char16_t art[FILE_ID_MAX_PATH];
    FileIdToName(ART_CELL_BORDER, art);
    FrameAddArtBorder(m_frameId, paint->clientRect, art, Coord2u{16, 16}, 7, 0, 1, nullptr);
  }

  u32 m_type = ACT_MATRIX_CELL_PLAIN;
};

u32 CellProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return CtlInstanceProc<CCell>(hdr, msg, param);
}

// ---- grid -------------------------------------------------------------------

// Ten cells a row from the top left, y growing upward.
void ArrangeGrid(const TArray<u32>& items, const FrameLayoutMsg* layout) {
  const float w = layout->width / MATRIX_COLUMN_COUNT;
  const float h = layout->height / MATRIX_ROW_COUNT;
  float x = 0, y = layout->height - h;
  u32 column = 0;
  for (u32 i = 0; i < items.Count(); ++i) {
    const float pos[2] = {x, y};
    const float size[2] = {w, h};
    FrameSetRect(items[i], pos, size);
    if (++column == MATRIX_COLUMN_COUNT) {
      column = 0;
      x = 0;
      y -= h;
    } else {
      x += w;
    }
  }
}

class CGrid : public CtlInstance {
 public:
  static void BaseInfo(FrameClassInfo*) {}

  void OnCreate(void* createParam) {
    const auto* cells = static_cast<const u32*>(createParam);
    const u32 list = FrameCreate(m_frameId, FRAME_STYLE_FILL_PARENT, 0, &CtlFrameListProc,
                                 nullptr, nullptr);
    FrameSendMessage(list, CTL_FRAMELIST_MSG_SET_LAYOUT,
                     reinterpret_cast<void*>(&ArrangeGrid), nullptr);
    for (u32 code = 0; code < MATRIX_ROW_COUNT * MATRIX_COLUMN_COUNT; ++code)
      CtlFrameListAddItem(list, 0x100, code, &CellProc, nullptr);
    for (u32 row = 1; row < MATRIX_ROW_COUNT; ++row)
      FrameSendMessage(CtlFrameListGetItemFrameId(list, row * MATRIX_COLUMN_COUNT),
                       ACT_MATRIX_CELL_MSG_HEADER, FrameMsgValue(u'1' + row - 1), nullptr);
    for (u32 column = 1; column < MATRIX_COLUMN_COUNT; ++column)
      FrameSendMessage(CtlFrameListGetItemFrameId(list, column), ACT_MATRIX_CELL_MSG_HEADER,
                       FrameMsgValue(u'A' + column - 1), nullptr);
    for (u32 k = 0; cells && k < ACT_MATRIX_CHALLENGE_CELLS; ++k) {
      u32 item = 0;
      if (!ActMatrixCardItemOf(cells[k], &item)) {
        // From the server: refused, never written outside the grid.
        LogPrintfAnsi(2, "UI: matrix card challenge %u names cell %u, past the %u cells of the card",
                      k + 1, cells[k], ACT_MATRIX_CARD_CELLS);
        continue;
      }
      FrameSendMessage(CtlFrameListGetItemFrameId(list, item), ACT_MATRIX_CELL_MSG_CHALLENGED,
                       FrameMsgValue(u'1' + k), nullptr);
    }
  }

  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    return FrameCallBaseProc(hdr, msg, param);
  }
};

// ---- keypad -----------------------------------------------------------------

class CKeypad : public CtlInstance {
 public:
  static void BaseInfo(FrameClassInfo*) {}

  void OnCreate(void*) {
    for (u32 digit = 0; digit < 10; ++digit)
      FrameCreate(m_frameId, UI_BTN_STYLE_SKIN, digit, &UiCtlBtnProc,
                  const_cast<char16_t*>(Literal(char16_t(u'0' + digit))), nullptr);
    FrameCreate(m_frameId, UI_BTN_STYLE_SKIN, ACT_MATRIX_KEY_CLEAR, &UiCtlBtnProc,
                const_cast<char16_t*>(TextEncode(TEXT_CLEAR)), nullptr);
  }

  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    switch (hdr->msgId) {
      case FRAME_MSG_LAYOUT:
        Arrange(static_cast<const FrameLayoutMsg*>(msg));
        return 0;
      case FRAME_MSG_MEASURE: {
        auto* m = static_cast<FrameMeasureMsg*>(msg);
        const float h = FrameGetLineHeight(m_frameId) / 2;
        if (m && m->outDims) {
          m->outDims[0] = 2 * h + 3 * KEY_SIZE;
          m->outDims[1] = 3 * h + 4 * KEY_SIZE;
        }
        return 0;
      }
      case FRAME_MSG_NOTIFY: {
        const auto* n = static_cast<const FrameNotifyRecord*>(msg);
        if (n && n->notifyId == CTLBTN_NOTIFY_CLICK && n->childId <= ACT_MATRIX_KEY_CLEAR) {
          if (n->childId == ACT_MATRIX_KEY_CLEAR)
            FrameNotify(m_frameId, ACT_MATRIX_KEYPAD_NOTIFY_CLEAR, ACT_MATRIX_KEY_CLEAR, 0);
          else
            FrameNotify(m_frameId, ACT_MATRIX_KEYPAD_NOTIFY_DIGIT, n->childId, 0);
          return 0;
        }
        break;
      }
    }
    return FrameCallBaseProc(hdr, msg, param);
  }

 private:
  // A new order of the digit keys at every layout, so the places of the
  // clicks tell nothing; the clear key keeps the two right places of the
  // fourth row.
  void Arrange(const FrameLayoutMsg* layout) {
    if (!layout)
      return;
    const float h = FrameGetLineHeight(m_frameId) / 2;
    const float d = h + KEY_SIZE;
    const float top = layout->height;
    u32 order[10];
    for (u32 i = 0; i < 10; ++i)
      order[i] = i;
    for (u32 i = 0; i < 10; ++i)
      std::swap(order[i], order[RandomRange(0, 9)]);
    for (u32 digit = 0; digit < 10; ++digit) {
      const u32 e = order[digit];
      const float pos[2] = {d * float(e % 3), top - d * float(e / 3 + 1)};
      const float size[2] = {KEY_SIZE, KEY_SIZE};
      FrameSetRect(FrameGetChild(m_frameId, digit), pos, size);
    }
    const float pos[2] = {d, top - 4 * d};
    const float size[2] = {KEY_SIZE + d, KEY_SIZE};
    FrameSetRect(FrameGetChild(m_frameId, ACT_MATRIX_KEY_CLEAR), pos, size);
  }
};

// ---- dialog -----------------------------------------------------------------

class CMatrixCard : public CtlInstance {
 public:
  static void BaseInfo(FrameClassInfo* info) { *info->baseProc = &CtlDefDlgProc; }

  void OnCreate(void* createParam) {
    const auto* cells = static_cast<const u32*>(createParam);
    m_valid = cells && ActMatrixCardChallengeIsValid(cells);
    const u32 frame = m_frameId;
    const u32 explanation =
        FrameCreate(frame, 0x100, ACT_MATRIX_CHILD_EXPLANATION, &CtlTextProc,
                    const_cast<char16_t*>(TextEncode(TEXT_EXPLANATION)), nullptr);
    FrameSetTextStyle(explanation, EXPLANATION_TEXT_STYLE);
    FrameCreate(frame, 0x20100, ACT_MATRIX_CHILD_CANCEL, &UiCtlBtnProc,
                const_cast<char16_t*>(TextEncode(TEXT_CANCEL)), nullptr);
    const u32 submit = FrameCreate(frame, 0x20100, ACT_MATRIX_CHILD_SUBMIT, &UiCtlBtnProc,
                                   const_cast<char16_t*>(TextEncode(TEXT_SUBMIT)), nullptr);
    FrameEnable(submit, false);
    const u32 edit = FrameCreate(frame, 0x1000100, ACT_MATRIX_CHILD_EDIT, &UiCtlEditProc,
                                 nullptr, nullptr);
    FrameSendMessage(edit, CTL_EDIT_MSG_SET_MAX, FrameMsgValue(ACT_MATRIX_ANSWER_CHARS + 1),
                     nullptr);
    FrameCreate(frame, 0x100, ACT_MATRIX_CHILD_INSTRUCTION, &CtlTextProc,
                const_cast<char16_t*>(TextEncode(TEXT_INSTRUCTION)), nullptr);
    FrameCreate(frame, 0x300, ACT_MATRIX_CHILD_GRID, &ActMatrixGridProc, createParam, nullptr);
    const u32 keypad =
        FrameCreate(frame, 0x300, ACT_MATRIX_CHILD_KEYPAD, &ActMatrixKeypadProc, nullptr, nullptr);
    if (!m_valid) {
      // Nothing can be answered; the parent hears of it once this call is
      // over.
      FrameEnable(edit, false);
      FrameEnable(keypad, false);
      FrameSetTimer(frame, REFUSAL_TIMER, 0);
    }
  }

  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    switch (hdr->msgId) {
      case FRAME_MSG_NOTIFY:
        if (OnNotify(static_cast<const FrameNotifyRecord*>(msg)))
          return 0;
        break;
      case FRAME_MSG_TIMER: {
        const auto* timer = static_cast<const FrameTimerMsg*>(msg);
        if (timer && timer->timerId == REFUSAL_TIMER) {
          FrameKillTimer(m_frameId, REFUSAL_TIMER);
          FrameNotify(m_frameId, ACT_MATRIX_NOTIFY_REFUSED, 0, 0);
          return 0;
        }
        break;
      }
      case FRAME_MSG_LAYOUT: {
        const u32 result = FrameCallBaseProc(hdr, msg, param);
        if (const auto* layout = static_cast<const FrameLayoutMsg*>(msg))
          Arrange(layout->width, layout->height);
        return result;
      }
      case FRAME_MSG_MEASURE: {
        auto* m = static_cast<FrameMeasureMsg*>(msg);
        if (m && m->outDims)
          Measure(m);
        return 0;
      }
    }
    return FrameCallBaseProc(hdr, msg, param);
  }

 private:
  u32 Child(u32 id) const { return FrameGetChild(m_frameId, id); }

  void UpdateSubmit() {
    const u32 edit = Child(ACT_MATRIX_CHILD_EDIT);
    FrameEnable(Child(ACT_MATRIX_CHILD_SUBMIT), m_valid && edit && CtlEditGetLength(edit) > 0);
  }

  bool OnNotify(const FrameNotifyRecord* n) {
    if (!n)
      return false;
    const u32 edit = Child(ACT_MATRIX_CHILD_EDIT);
    switch (n->childId) {
      case ACT_MATRIX_CHILD_CANCEL:
        if (n->notifyId != CTLBTN_NOTIFY_CLICK)
          return false;
        FrameNotify(m_frameId, ACT_MATRIX_NOTIFY_CANCEL, 0, 0);
        return true;
      case ACT_MATRIX_CHILD_SUBMIT: {
        if (n->notifyId != CTLBTN_NOTIFY_CLICK || !m_valid || !edit)
          return false;
        char16_t answer[ACT_MATRIX_ANSWER_CHARS + 1] = {};
        CtlEditGetText(edit, ACT_MATRIX_ANSWER_CHARS + 1, answer);
        if (!answer[0])
          return true;
        const u32 frame = m_frameId;
        FrameNotify(frame, ACT_MATRIX_NOTIFY_SUBMIT, 0, reinterpret_cast<unsigned_ptr>(answer));
        volatile char16_t* wipe = answer;
        for (u32 i = 0; i <= ACT_MATRIX_ANSWER_CHARS; ++i)
          wipe[i] = 0;
        if (FrameIsValid(frame) && FrameIsValid(edit)) {
          CtlEditSetText(edit, u"");
          UpdateSubmit();
        }
        return true;
      }
      case ACT_MATRIX_CHILD_EDIT:
        if (n->notifyId != CTL_EDIT_NOTIFY_CHANGED)
          return false;
        UpdateSubmit();
        return true;
      case ACT_MATRIX_CHILD_KEYPAD:
        if (!edit || !m_valid)
          return true;
        if (n->notifyId == ACT_MATRIX_KEYPAD_NOTIFY_DIGIT && n->value < 10) {
          char16_t answer[ACT_MATRIX_ANSWER_CHARS + 1] = {};
          CtlEditGetText(edit, ACT_MATRIX_ANSWER_CHARS + 1, answer);
          u32 length = 0;
          while (length < ACT_MATRIX_ANSWER_CHARS && answer[length])
            ++length;
          if (length < ACT_MATRIX_ANSWER_CHARS) {
            answer[length] = char16_t(u'0' + n->value);
            answer[length + 1] = 0;
            CtlEditSetText(edit, answer);
          }
          UpdateSubmit();
        } else if (n->notifyId == ACT_MATRIX_KEYPAD_NOTIFY_CLEAR) {
          CtlEditSetText(edit, u"");
          UpdateSubmit();
        }
        return true;
    }
    return false;
  }

  void Arrange(float width, float height) {
    const float m = FrameGetLineHeight(m_frameId) / 2;
    float margins[4] = {0, 0, width, height};
    FrameMarginsApply(m, FRAME_MARGINS_LEFT | FRAME_MARGINS_BOTTOM | FRAME_MARGINS_RIGHT |
                             FRAME_MARGINS_TOP, margins);
    FrameMarginsPlaceChild(Child(ACT_MATRIX_CHILD_EXPLANATION), 276, margins, nullptr);
    FrameMarginsApply(m, FRAME_MARGINS_TOP, margins);
    FrameMarginsParams grid = {FrameMarginsParams::INPUT_WIDTH | FrameMarginsParams::INPUT_HEIGHT,
                               GRID_SIZE, GRID_SIZE};
    FrameMarginsPlaceChild(Child(ACT_MATRIX_CHILD_GRID), 148, margins, &grid);
    FrameMarginsApply(m, FRAME_MARGINS_LEFT, margins);
    FrameMarginsParams button = {FrameMarginsParams::INPUT_WIDTH, BUTTON_WIDTH};
    FrameMarginsPlaceChild(Child(ACT_MATRIX_CHILD_CANCEL), 261, margins, &button);
    FrameMarginsPlaceChild(Child(ACT_MATRIX_CHILD_SUBMIT), 261, margins, &button);
    FrameMarginsApply(m, FRAME_MARGINS_BOTTOM, margins);
    FrameMarginsPlaceChild(Child(ACT_MATRIX_CHILD_KEYPAD), 259, margins, nullptr);
    FrameMarginsPlaceChild(Child(ACT_MATRIX_CHILD_EDIT), 261, margins, &button);
    FrameMarginsPlaceChild(Child(ACT_MATRIX_CHILD_INSTRUCTION), 261, margins, nullptr);
  }

  void Measure(FrameMeasureMsg* msg) {
    const float m = FrameGetLineHeight(m_frameId) / 2;
    const float avail = msg->availWidth > 0 ? msg->availWidth : 100000;
    float margins[4] = {0, 0, avail, 100000};
    float occupied[2] = {0, 0};
    FrameMarginsMeasureInset(m, FRAME_MARGINS_LEFT | FRAME_MARGINS_BOTTOM |
                                    FRAME_MARGINS_RIGHT | FRAME_MARGINS_TOP,
                             margins, occupied);
    FrameMarginsMeasureChild(Child(ACT_MATRIX_CHILD_EXPLANATION), 276, margins, occupied,
                             nullptr);
    FrameMarginsMeasureInset(m, FRAME_MARGINS_TOP, margins, occupied);
    FrameMarginsParams grid = {FrameMarginsParams::INPUT_WIDTH | FrameMarginsParams::INPUT_HEIGHT,
                               GRID_SIZE, GRID_SIZE};
    FrameMarginsMeasureChild(Child(ACT_MATRIX_CHILD_GRID), 148, margins, occupied, &grid);
    msg->outDims[0] = occupied[0] + m + BUTTON_WIDTH;
    msg->outDims[1] = occupied[1] + 4 * m;
  }

  bool m_valid = false;
};

}  // namespace

bool ActMatrixCardItemOf(u32 cell, u32* item) {
  if (cell >= ACT_MATRIX_CARD_CELLS)
    return false;
  if (item)
    *item = (cell / 9) * MATRIX_COLUMN_COUNT + cell % 9 + MATRIX_COLUMN_COUNT + 1;
  return true;
}

bool ActMatrixCardChallengeIsValid(const u32 cells[ACT_MATRIX_CHALLENGE_CELLS]) {
  if (!cells)
    return false;
  for (u32 k = 0; k < ACT_MATRIX_CHALLENGE_CELLS; ++k)
    if (cells[k] >= ACT_MATRIX_CARD_CELLS)
      return false;
  return true;
}

u32 ActMatrixCardProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return CtlInstanceProc<CMatrixCard>(hdr, msg, param);
}

u32 ActMatrixGridProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return CtlInstanceProc<CGrid>(hdr, msg, param);
}

u32 ActMatrixKeypadProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return CtlInstanceProc<CKeypad>(hdr, msg, param);
}
