// The rename dialogs: the forced one (the login server refused the name) and
// the voluntary one behind the Rename button.
#include <algorithm>
#include <cstring>
#include <string>

#include "base/os/errdump/ederror.h"
#include "base/rtl/bytes.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctledit.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctltextml.h"
#include "engine/dialog/dlgmsg.h"
#include "engine/frame/frameimagelist.h"
#include "engine/frame/frametext.h"
#include "engine/text/text.h"
#include "game/ui/char/uichselect.h"
#include "game/ui/controls/uictlinstance.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/dialog/dlgnetcancel.h"
#include "game/ui/uierror.h"
#include "game/ui/uinamecreator.h"
#include "net/cli/netcli.h"
#include "net/gamelib/gmname.h"

// Named after the file: the library's files compile in batches.
namespace uichrename_impl {

constexpr u32 CHILD_CANCEL = 0, CHILD_RENAME = 1, CHILD_WAIT = 2, CHILD_ERROR = 3,
              CHILD_CREATOR_FORCED = 4, CHILD_TEXT_FORCED = 5;
constexpr u32 CHILD_EDIT = 4, CHILD_CREATOR = 5, CHILD_INTRO = 6, CHILD_CURRENT_LABEL = 7,
              CHILD_NEW_LABEL = 8, CHILD_IMAGE_FIXED = 9, CHILD_TEXT_FIXED = 10,
              CHILD_IMAGE_MATCH = 11, CHILD_TEXT_MATCH = 12, CHILD_CONFIRM = 13;
constexpr u32 TEXT_CANCEL = 444, TEXT_RENAME = 445, TEXT_FORCED = 446;
constexpr u32 ART_MARKS = 157942, MARK_PASSED = 1, MARK_FAILED = 3;
// The marks blend over the dialog's background.
constexpr u32 MARKS_TEX_OP = 7, MARKS_TEX_VALUE = 26;
constexpr u32 EDIT_CHARS = 64;
constexpr float BUTTON_MIN = 100, EDIT_MIN = 250, MAX_WIDTH = 450;

HFrameImageList s_imageList = nullptr;

void CopyName(char16_t* dst, const char16_t* src) {
  std::memset(dst, 0, (UI_CHAR_NAME_CHARS + 1) * sizeof(char16_t));
  for (u32 i = 0; src && i < UI_CHAR_NAME_CHARS && src[i]; ++i)
    dst[i] = src[i];
}

std::u16string Coded(u32 id) { return TextEncode(id); }

class CRenameBase : public UiCtlInstance {
 public:
  u32 Child(u32 id) const { return FrameGetChild(m_frame, id); }
  u32 CreatorId() const { return m_forced ? CHILD_CREATOR_FORCED : CHILD_CREATOR; }

  bool NewName(char16_t out[UI_CHAR_NAME_CHARS + 1]) const {
    std::memset(out, 0, (UI_CHAR_NAME_CHARS + 1) * sizeof(char16_t));
    FrameSendMessage(Child(CreatorId()), NAME_CREATOR_MSG_GET_NAME,
                     FrameMsgValue(UI_CHAR_NAME_CHARS), out);
    u32 valid = 0;
    FrameSendMessage(Child(CreatorId()), NAME_CREATOR_MSG_IS_VALID, nullptr, &valid);
    return valid != 0;
  }

  bool TypedMatches() const {
    if (m_forced)
      return true;
    char16_t typed[EDIT_CHARS + 1] = {};
    CtlEditGetText(Child(CHILD_EDIT), EDIT_CHARS, typed);
    GmNameNormalize(typed);
    return std::u16string_view(typed) == m_oldCharacterName;
  }

  void UpdateButtons() {
    const bool enabled = FrameIsEnabled(m_frame);
    FrameEnable(Child(CHILD_CANCEL), enabled);
    const bool matches = TypedMatches();
    if (!m_forced) {
      CtlImageListSetList(Child(CHILD_IMAGE_MATCH), s_imageList,
                          matches ? MARK_PASSED : MARK_FAILED);
      CtlTextSetCodedText(Child(CHILD_TEXT_MATCH), Coded(matches ? 87736 : 87735).c_str());
    }
    char16_t newName[UI_CHAR_NAME_CHARS + 1];
    const bool usable = NewName(newName);
    FrameEnable(Child(CHILD_RENAME), enabled && matches && usable &&
                                         std::u16string_view(newName) != m_oldCharacterName);
  }

  void SendRename() {
    char16_t newName[UI_CHAR_NAME_CHARS + 1];
    NewName(newName);
    FrameEnable(m_frame, false);
    FrameCreate(m_frame, 0, CHILD_WAIT, &DlgNetCancelProc, nullptr, nullptr);
    if (m_forced)
      NetCliRenameCharacter(m_oldCharacterName, newName);
    else
      NetCliRenameCharacterPaid(m_oldCharacterName, newName);
  }

  void OnSystemEvent(void* msg) override {
    const auto* event = static_cast<const FrameSystemEventMsg*>(msg);
    const u32 expected = m_forced ? NET_EVENT_RENAME_CHARACTER : NET_EVENT_RENAME_CHARACTER_2;
    if (!event || event->type != expected || !event->data || event->bytes < 4)
      return;
    // Only an answer while this dialog's request runs is ours.
    if (!Child(CHILD_WAIT))
      return;
    const u8* data = static_cast<const u8*>(event->data);
    const u32 result = ByteGet32(data);
    UiCharRenamePair pair = {};
    const u32 units = (event->bytes - 4) / 2;
    for (u32 i = 0; i < UI_CHAR_NAME_CHARS && i < units; ++i)
      pair.newName[i] = char16_t(ByteGet16(data + 4 + 2 * i));
    for (u32 i = 0; i < UI_CHAR_NAME_CHARS && UI_CHAR_NAME_CHARS + i < units; ++i)
      pair.oldName[i] = char16_t(ByteGet16(data + 4 + 2 * (UI_CHAR_NAME_CHARS + i)));
    char16_t newName[UI_CHAR_NAME_CHARS + 1];
    NewName(newName);
    char16_t answeredOld[UI_CHAR_NAME_CHARS + 1], answeredNew[UI_CHAR_NAME_CHARS + 1];
    CopyName(answeredOld, pair.oldName);
    CopyName(answeredNew, pair.newName);
    // One rename runs at a time, so the answer is this dialog's; names that
    // differ from the request come from the server and are only logged.
    if (std::u16string_view(answeredOld) != m_oldCharacterName ||
        std::u16string_view(answeredNew) != newName)
      LogPrintf(2, u"Rename answer for '%s' -> '%s' differs from the request", answeredOld,
                answeredNew);
    CopyName(answeredOld, m_oldCharacterName);
    std::memcpy(pair.oldName, answeredOld, sizeof(pair.oldName));
    if (const u32 wait = Child(CHILD_WAIT))
      FrameDestroy(wait);
    FrameEnable(m_frame, true);
    if (result == 0) {
      const u32 frame = m_frame;
      FrameNotify(frame, 6, 0, unsigned_ptr(&pair));
      if (FrameIsValid(frame))
        FrameDestroy(frame);
    } else if (result != 1) {
      UiErrorReply reply;
      reply.code = result;
      reply.name = answeredNew;
      UiErrorDialogCreateForReply(m_frame, CHILD_ERROR, expected, reply);
    }
  }

  void OnEnable(void*) override { UpdateButtons(); }

  void OnNotify(void* msg) override {
    const auto* n = static_cast<const FrameNotifyRecord*>(msg);
    if (!n)
      return;
    if (n->childId == CHILD_CANCEL && n->notifyId == CTLBTN_NOTIFY_CLICK) {
      const u32 frame = m_frame;
      FrameNotify(frame, 7, 0, 0);
      if (FrameIsValid(frame))
        FrameDestroy(frame);
    } else if (n->childId == CHILD_RENAME && n->notifyId == CTLBTN_NOTIFY_CLICK) {
      if (m_forced) {
        SendRename();
      } else {
        const std::u16string text = Coded(87755);
        UiCtlDlgAskYesNo(m_frame, 0x254000, CHILD_CONFIRM, text.c_str());
      }
    } else if (n->childId == CHILD_CONFIRM && n->notifyId == DLG_MSG_NOTIFY_BTN_6) {
      SendRename();
    } else if ((n->childId == CreatorId() && n->notifyId == NAME_CREATOR_NOTIFY_CHANGED) ||
               (!m_forced && n->childId == CHILD_EDIT && n->notifyId == CTL_EDIT_NOTIFY_CHANGED)) {
      UpdateButtons();
    }
    // The wait dialog's Cancel is not acted on: the request runs on and its
    // answer is handled when it comes.
  }

  // What both dialogs make first: the old name, from the create message,
  // and the Cancel and Rename buttons.
  void CreateNameAndButtons(void* createParam) {
    createParam = createParam ? *static_cast<void**>(createParam) : nullptr;
    ASSERTMSG(createParam, "msg.createParam");
    CopyName(m_oldCharacterName, static_cast<const char16_t*>(createParam));
    const std::u16string cancel = Coded(TEXT_CANCEL), rename = Coded(TEXT_RENAME);
    FrameCreate(m_frame, 0x222300, CHILD_CANCEL, &UiCtlBtnProc,
                const_cast<char16_t*>(cancel.c_str()), nullptr);
    FrameCreate(m_frame, 0x224300, CHILD_RENAME, &UiCtlBtnProc,
                const_cast<char16_t*>(rename.c_str()), nullptr);
  }

  // Places the dialog's children in w by h (apply), or only measures them,
  // writing the size they take to out when it is given.
  virtual void Arrange(float w, float h, bool apply, float out[2]) = 0;

  void OnLayout(void* msg) override {
    const auto* l = static_cast<const FrameLayoutMsg*>(msg);
    if (l && l->width > 0 && l->height > 0)
      Arrange(l->width, l->height, true, nullptr);
  }
  void OnMeasure(void* msg) override {
    if (auto* m = static_cast<FrameMeasureMsg*>(msg)) {
      float size[2];
      Arrange(m->availWidth, m->availHeight, false, size);
      m->outDims[0] = size[0];
      m->outDims[1] = size[1];
    }
  }

  template <class Step>
  void Column(float w, float h, bool apply, float out[2], Step steps) {
    const float line = FrameGetLineHeight(m_frame);
    float margins[4] = {0, 0, std::min(w, MAX_WIDTH), h}, occupied[2] = {0, 0};
    float row[4] = {margins[0], margins[1], margins[2], margins[3]};
    float rowHeight = 0, rowWidth = 0;
    for (u32 child : {CHILD_CANCEL, CHILD_RENAME}) {
      FrameMarginsParams p = {FrameMarginsParams::INPUT_WIDTH_MIN, BUTTON_MIN, 0, 0, 0, 0, 0};
      if (apply)
        FrameMarginsPlaceChild(Child(child), 137, row, &p);
      else
        FrameMarginsMeasureChild(Child(child), 137, row, occupied, &p);
      rowHeight = std::max(rowHeight, p.outHeight);
      rowWidth += p.outWidth;
    }
    FrameMarginsApply(rowHeight, 1, margins);
    float width = rowWidth, height = rowHeight;
    const auto Place = [&](u32 child, u32 flags, float minWidth) {
      FrameMarginsParams p = {};
      if (minWidth > 0) {
        p.inputMask = FrameMarginsParams::INPUT_WIDTH_MIN;
        p.width = minWidth;
      }
      float used[2] = {0, 0};
      if (apply)
        FrameMarginsPlaceChild(Child(child), flags, margins, &p);
      else
        FrameMarginsMeasureChild(Child(child), flags, margins, used, &p);
      if (!apply)
        FrameMarginsApply(p.outHeight, 16, margins);
      width = std::max(width, p.outWidth);
      height += p.outHeight;
      return p;
    };
    const auto Gap = [&]() {
      FrameMarginsApply(line, 16, margins);
      height += line;
    };
    steps(Place, Gap, margins);
    if (out) {
      out[0] = width;
      out[1] = height;
    }
  }

  char16_t m_oldCharacterName[UI_CHAR_NAME_CHARS + 1] = {};
  bool m_forced = false;
};

class CRenameForced : public CRenameBase {
 public:
  static bool OnMessage(const FrameMsgHeader*, void*, void*, u32*) { return false; }
  void OnCreate(void* createParam) override {
    m_forced = true;
    CreateNameAndButtons(createParam);
    const u32 creator = FrameCreate(m_frame, 0x300, CHILD_CREATOR_FORCED, &UiNameCreatorProc,
                                    FrameMsgValue(NAME_CREATOR_CHARACTER), nullptr);
    const std::u16string text =
        TextEncodeParams(TEXT_FORCED, TEXT_PARAM_STR1, TextLiteral(m_oldCharacterName).c_str());
    FrameCreate(m_frame, 0x300, CHILD_TEXT_FORCED, &CtlTextProc,
                const_cast<char16_t*>(text.c_str()), nullptr);
    FrameSetFocus(creator);
    FrameRegisterMessage(m_frame, FRAME_MSG_SYSTEM_EVENT);
    UpdateButtons();
  }
  void Arrange(float w, float h, bool apply, float out[2]) override {
    Column(w, h, apply, out, [&](auto Place, auto Gap, float*) {
      Place(CHILD_TEXT_FORCED, 276, 0);
      Gap();
      Place(CHILD_CREATOR_FORCED, 276, 0);
    });
  }
};

class CRename : public CRenameBase {
 public:
  static bool OnMessage(const FrameMsgHeader* hdr, void*, void*, u32* result) {
    if (hdr->msgId == FRAME_MSG_CLASS_INIT) {
      ASSERTMSG(!s_imageList, "!sm_imageList");
      if (!s_imageList) {
        char16_t art[3];
        FileIdToName(ART_MARKS, art);
        s_imageList = FrameImageListCreate(GR_FORMAT_ARGB_8888, MARKS_TEX_OP, MARKS_TEX_VALUE,
                                           Coord2u{32, 32}, Coord2u{64, 64}, art, 4);
      }
      *result = 0;
      return true;
    }
    if (hdr->msgId == FRAME_MSG_CLASS_SHUTDOWN) {
      ASSERTMSG(s_imageList, "sm_imageList");
      HandleCloseSafe(s_imageList);
      s_imageList = nullptr;
      *result = 0;
      return true;
    }
    return false;
  }
  void OnCreate(void* createParam) override {
    CreateNameAndButtons(createParam);
    const std::u16string current = Coded(87531), fresh = Coded(87532);
    FrameCreate(m_frame, 0x300, CHILD_CURRENT_LABEL, &CtlTextProc,
                const_cast<char16_t*>(current.c_str()), nullptr);
    const u32 edit = FrameCreate(m_frame, 0x2C300, CHILD_EDIT, &UiCtlEditProc, nullptr, nullptr);
    FrameCreate(m_frame, 0x300, CHILD_NEW_LABEL, &CtlTextProc,
                const_cast<char16_t*>(fresh.c_str()), nullptr);
    FrameCreate(m_frame, 0x300, CHILD_CREATOR, &UiNameCreatorProc,
                FrameMsgValue(NAME_CREATOR_CHARACTER), nullptr);
    const std::u16string intro =
        TextEncodeParams(87530, TEXT_PARAM_STR1, TextLiteral(m_oldCharacterName).c_str());
    FrameCreate(m_frame, 0x300, CHILD_INTRO, &CtlTextMlProc, const_cast<char16_t*>(intro.c_str()),
                nullptr);
    CtlImageListCell passed = {s_imageList, MARK_PASSED};
    FrameCreate(m_frame, 0x300, CHILD_IMAGE_FIXED, &CtlImageListProc,
                s_imageList ? &passed : nullptr, nullptr);
    const std::u16string fixed = Coded(87734);
    FrameCreate(m_frame, 0x20300, CHILD_TEXT_FIXED, &CtlTextProc,
                const_cast<char16_t*>(fixed.c_str()), nullptr);
    CtlImageListCell failed = {s_imageList, MARK_FAILED};
    FrameCreate(m_frame, 0x300, CHILD_IMAGE_MATCH, &CtlImageListProc,
                s_imageList ? &failed : nullptr, nullptr);
    FrameCreate(m_frame, 0x20300, CHILD_TEXT_MATCH, &CtlTextProc, nullptr, nullptr);
    FrameSetFocus(edit);
    FrameRegisterMessage(m_frame, FRAME_MSG_SYSTEM_EVENT);
    UpdateButtons();
  }
  void Arrange(float w, float h, bool apply, float out[2]) override {
    Column(w, h, apply, out, [&](auto Place, auto Gap, float* margins) {
      Place(CHILD_INTRO, 276, 0);
      Gap();
      for (const u32 pair : {0u, 1u}) {
        const u32 image = pair ? CHILD_IMAGE_MATCH : CHILD_IMAGE_FIXED;
        const u32 text = pair ? CHILD_TEXT_MATCH : CHILD_TEXT_FIXED;
        if (pair) {
          Place(CHILD_CURRENT_LABEL, 276, 0);
          Gap();
          Place(CHILD_EDIT, 276, EDIT_MIN);
          Gap();
        }
        const float top = margins[3];
        float beside[4] = {margins[0] + 32, margins[1], margins[2], top - 8};
        FrameMarginsParams p = {};
        if (apply)
          FrameMarginsPlaceChild(Child(text), 20, beside, &p);
        Place(image, 276, 0);
        Gap();
      }
      Place(CHILD_NEW_LABEL, 276, 0);
      Gap();
      Place(CHILD_CREATOR, 276, 0);
    });
  }
};

}  // namespace uichrename_impl

u32 UiChRenameForcedProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace uichrename_impl;
  return UiCtlInstanceProc<CRenameForced>(hdr, msg, param);
}

u32 UiChRenameProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace uichrename_impl;
  return UiCtlInstanceProc<CRename>(hdr, msg, param);
}
