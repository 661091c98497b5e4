// The root frame.
#include "game/ui/uiroot.h"

#include <cmath>
#include <cstring>
#include <string>

#include "base/os/errdump/ederror.h"
#include "base/os/win32/osdialog.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "base/services/url.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlbtn.h"
#include "engine/dialog/dlgmsg.h"
#include "engine/event/event.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/frameimagelist.h"
#include "engine/gr/grdevice.h"
#include "engine/text/text.h"
#include "game/download/download.h"
#include "game/pref/pref.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/uiapi.h"
#include "game/ui/uigame.h"

namespace {

u32 s_count = 0;
UiRootPrefAccess s_prefs = {nullptr, nullptr};
HFrameImageList s_captionList = nullptr;

constexpr u32 ART_DIALOG_ICONS = 144535;
constexpr u32 ART_CAPTION = 143762;
constexpr u32 TEXT_QUIT = 87737;
constexpr u32 TEXT_URL = 68604;
constexpr u32 TEXT_URL_WIKI = 69099;
constexpr u32 TEXT_URL_CHECK = 68605;
constexpr u32 TEXT_OK = 23;
constexpr u32 TEXT_CANCEL = 24;
constexpr u32 STYLE_RESTORE = 0x1000000;
constexpr u32 STYLE_MINIMIZE = 0x800000;
constexpr u32 KEY_ACTION_SCREENSHOT = 174;
constexpr u32 KEY_ACTION_LANGUAGE_PREVIEW = 187;
constexpr u32 KEY_H = 72;
constexpr u32 KEY_F10 = 41;
constexpr u32 NOTIFY_BEING_DESTROYED = 3;
constexpr u32 NOTIFY_CLICK = 6;

u32 GetFlag(u32 flag) {
  return s_prefs.getFlag ? s_prefs.getFlag(flag) : PrefGetFlag(flag);
}

void SetFlag(u32 flag, u32 value) {
  if (s_prefs.setFlag)
    s_prefs.setFlag(flag, value);
  else
    PrefSetFlag(flag, value);
}

std::u16string Coded(u32 id) {
  return TextEncode(id);
}

void SetDialogText(u32 dialog, u32 msgId, const std::u16string& coded) {
  FrameSendMessage(dialog, msgId, const_cast<char16_t*>(coded.c_str()), nullptr);
}

u32 CreateDialog(u32 root, u32 childId, u32 styles, const std::u16string& text) {
  if (u32 old = FrameGetChild(root, childId))
    FrameDestroy(old);
  u32 dialog = FrameCreate(root, styles, childId, &UiCtlDlgMsgProc,
                           const_cast<char16_t*>(text.c_str()), nullptr);
  if (dialog)
    FrameAddClass(dialog, &UiCtlDlgProc, 0);
  return dialog;
}

void Broadcast(u32 msgId, const char* url) {
  FrameBroadcastMessage(msgId, const_cast<char*>(url), nullptr);
}

void OnLaunchUrl(u32 root, const char* url) {
  if (!url || !url[0]) {
    LogPrintfAnsi(2, "UI: refused to open an empty web address");
    return;
  }
  const bool wiki = UiUrlIsWiki(url);
  if (!GetFlag(wiki ? UI_PREF_FLAG_WARN_URL_WIKI : UI_PREF_FLAG_WARN_URL_GENERIC)) {
    UiRootLaunchUrlNow(url);
    return;
  }
  std::u16string text = Coded(TEXT_URL);
  if (wiki) {
    const std::u16string seven = Coded(7);
    const std::u16string wikiText = Coded(TEXT_URL_WIKI);
    text = TextAppendCoded(text.c_str(), seven.c_str());
    text = TextAppendCoded(text.c_str(), wikiText.c_str());
  }
  u32 dialog = CreateDialog(root, UI_ROOT_CHILD_URL, 0x2B000, text);
  if (!dialog)
    return;
  size_t bytes = std::strlen(url) + 1;
  char* copy = new char[bytes];
  std::memcpy(copy, url, bytes);
  FrameSetData(dialog, reinterpret_cast<unsigned_ptr>(copy));
  FrameSendMessage(dialog, DLG_MSG_MSG_SET_CHECKED, FrameMsgValue(0), nullptr);
  SetDialogText(dialog, DLG_MSG_MSG_SET_CHECK, Coded(TEXT_URL_CHECK));
  SetDialogText(dialog, DLG_MSG_MSG_SET_BTN_5, Coded(TEXT_OK));
  SetDialogText(dialog, DLG_MSG_MSG_SET_BTN_2, Coded(TEXT_CANCEL));
}

void OnConfirmQuit(u32 root, u32 ask) {
  if (!ask)
    return;
  u32 dialog = CreateDialog(root, UI_ROOT_CHILD_QUIT, 0x89000, Coded(TEXT_QUIT));
  if (!dialog)
    return;
  SetDialogText(dialog, DLG_MSG_MSG_SET_BTN_5, Coded(TEXT_OK));
  SetDialogText(dialog, DLG_MSG_MSG_SET_BTN_2, Coded(TEXT_CANCEL));
}

void OnNotify(const FrameNotifyRecord* n) {
  switch (n->childId) {
    case UI_ROOT_CHILD_EXIT:
      if (n->notifyId == NOTIFY_CLICK)
        EventPumpStop();
      break;
    case UI_ROOT_CHILD_RESTORE:
      if (n->notifyId == NOTIFY_CLICK && GrDeviceExists()) {
        if (GrDeviceGetMode(nullptr) == 2)
          GrDeviceSetModeMetric(nullptr, 2, 16, 0);
        else
          GrDeviceSetMode(nullptr, 2);
      }
      break;
    case UI_ROOT_CHILD_MINIMIZE:
      if (n->notifyId == NOTIFY_CLICK)
        OsWindowMinimize(OsWindowGetCurrent());
      break;
    case UI_ROOT_CHILD_URL: {
      char* url = reinterpret_cast<char*>(FrameGetData(n->frameId));
      if (n->notifyId == NOTIFY_BEING_DESTROYED) {
        FrameSetData(n->frameId, 0);
        delete[] url;
      } else if (url && n->notifyId == DLG_MSG_NOTIFY_BTN_2) {
        Broadcast(UI_MSG_URL_LAUNCH_DECLINED, url);
      } else if (url && n->notifyId == DLG_MSG_NOTIFY_BTN_5) {
        u32 checked = 0;
        FrameSendMessage(n->frameId, DLG_MSG_MSG_GET_CHECKED, nullptr, &checked);
        if (checked)
          SetFlag(UiUrlIsWiki(url) ? UI_PREF_FLAG_WARN_URL_WIKI : UI_PREF_FLAG_WARN_URL_GENERIC, 0);
        UiRootLaunchUrlNow(url);
      }
      break;
    }
    case UI_ROOT_CHILD_QUIT:
      if (n->notifyId == DLG_MSG_NOTIFY_BTN_5) {
        const u32 leave[2] = {1, 1};
        FrameBroadcastMessage(UI_MSG_LEAVE_GAME, const_cast<u32*>(leave), nullptr);
      }
      break;
  }
}

// The per-frame duties while no game view runs them.
void OnUpdate(const FrameUpdateMsg* update) {
  DownloadUpdate();
  TextUpdate(update ? u32(std::lround(update->smoothed * 1000)) : 0);
  TextFreeScratchBuffers();
}

void RegisterUpdateDuties(u32 root) {
  FrameRegisterMessage(root, FRAME_MSG_UPDATE);
  FrameRegisterMessage(root, 0x10000013);
  FrameRegisterMessage(root, 0x1000006F);
}

void OnCreate(u32 root) {
  ASSERT(!s_count++);
  char16_t art[3];
  FileIdToName(ART_DIALOG_ICONS, art);
  if (HFrameImageList icons = FrameImageListCreate(GR_FORMAT_ARGB_8888, 7, 0, Coord2u{64, 64},
                                                   Coord2u{256, 64}, art, 3)) {
    DlgMsgSetImageList(icons);
    HandleClose(icons);
  }
  struct Cursor {
    u32 file;
    u32 hot[2];
  };
  static const Cursor CURSORS[] = {{8957, {0, 0}},      {134682, {8, 0}},   {134688, {16, 16}},
                                   {134690, {16, 16}},  {134692, {16, 16}}, {134694, {16, 16}}};
  for (u32 i = 0; i < 6; ++i) {
    FileIdToName(CURSORS[i].file, art);
    FrameLoadCursor(i, art, CURSORS[i].hot);
  }
  FrameAddKeyBinding(root, KEY_ACTION_SCREENSHOT, 5);
  FrameAddKeyBinding(root, KEY_ACTION_LANGUAGE_PREVIEW, 5);
  FrameAddKeyBinding(root, KEY_H, 41);
  FrameAddKeyBinding(root, KEY_F10, 33);
  for (u32 id : {0x10000013u, 0x1000006Fu, UI_MSG_PLAY_SESSION, UI_MSG_LEAVE_GAME,
                 UI_MSG_RATING_NOTICE_START, UI_MSG_RATING_NOTICE_STOP, UI_MSG_CONFIRM_QUIT,
                 FRAME_MSG_UPDATE})
    FrameRegisterMessage(root, id);
  FrameCreate(root, 0x20000, UI_ROOT_CHILD_EXIT, &UiWindowButtonProc, nullptr, u"BtnExit");
  FrameCreate(root, 0x1020000, UI_ROOT_CHILD_RESTORE, &UiWindowButtonProc, nullptr, u"BtnRestore");
  FrameCreate(root, 0x820000, UI_ROOT_CHILD_MINIMIZE, &UiWindowButtonProc, nullptr, u"BtnMin");
  if (u32 game = FrameCreate(root, 0, UI_ROOT_CHILD_GAME, &UiStateFrameProc, nullptr, u"Game"))
    FrameSetLayer(game, -1);
  FrameSetForm(root, u"UiRoot");
  FrameRegisterMessage(root, UI_MSG_LAUNCH_URL);
  FrameRegisterMessage(root, FRAME_MSG_SCREEN_SIZE);
}

}  // namespace

void UiRootSetPrefAccess(const UiRootPrefAccess& access) {
  s_prefs = access;
}

u32 UiCreateRootFrame() {
  u32 root = FrameCreate(0, 0, 0, &UiRootFrameProc, nullptr, u"Root");
  FrameSetForm(0, u"SCREEN");
  return root;
}

void UiRootLaunchUrlNow(const char* url) {
  ASSERT(url);
  if (!url || !url[0])
    return;
  if (!UiUrlIsWebAddress(url)) {
    LogPrintfAnsi(2, "UI: refused to hand a non-web address to the system shell");
    Broadcast(UI_MSG_URL_LAUNCH_DECLINED, url);
    return;
  }
  if (GrDeviceExists() && GrDeviceGetMode(nullptr) == 0)
    OsWindowMinimize(OsWindowGetCurrent());
  UrlLaunchStringAnsi(url);
  Broadcast(UI_MSG_URL_LAUNCHED, url);
}

u32 UiRootFrameProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  const u32 root = hdr->frameId;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
      OnCreate(root);
      break;
    case FRAME_MSG_DESTROY:
      ASSERT(!--s_count);
      break;
    case FRAME_MSG_NOTIFY:
      if (msg)
        OnNotify(static_cast<const FrameNotifyRecord*>(msg));
      return 0;
    case FRAME_MSG_UPDATE:
      OnUpdate(static_cast<const FrameUpdateMsg*>(msg));
      return 0;
    case 0x10000013:
    case 0x1000006F:
      // The game view takes the per-frame duties over.
      FrameUnregisterMessage(root, FRAME_MSG_UPDATE);
      FrameUnregisterMessage(root, 0x10000013);
      FrameUnregisterMessage(root, 0x1000006F);
      return 0;
    case UI_MSG_LEAVE_GAME:
      RegisterUpdateDuties(root);
      return 0;
    case UI_MSG_CONFIRM_QUIT:
      OnConfirmQuit(root, msg ? *static_cast<const u32*>(msg) : 0);
      return 0;
    case UI_MSG_LAUNCH_URL:
      OnLaunchUrl(root, static_cast<const char*>(msg));
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 UiWindowButtonProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      *static_cast<FrameClassInfo*>(msg)->baseProc = &CtlBtnProc;
      return 0;
    case FRAME_MSG_CLASS_INIT:
      if (!s_captionList) {
        char16_t art[3];
        FileIdToName(ART_CAPTION, art);
        s_captionList = FrameImageListCreate(GR_FORMAT_ARGB_8888, 0, 0, Coord2u{21, 21},
                                             Coord2u{128, 32}, art, 6);
      }
      return 0;
    case FRAME_MSG_CLASS_SHUTDOWN:
      HandleCloseSafe(s_captionList);
      s_captionList = nullptr;
      return 0;
    case FRAME_MSG_PAINT: {
      const auto* paint = static_cast<const FramePaintRecord*>(msg);
      if (!paint || paint->word1 != 0)
        break;
      u32 cell = (hdr->styles & STYLE_RESTORE) ? 3 : (hdr->styles & STYLE_MINIMIZE) ? 5 : 1;
      if (!CtlGetMsg73(hdr->frameId))
        cell -= 1;
      if (s_captionList)
        FrameAddImageListContent(hdr->frameId, paint->rect, s_captionList, cell, paint->layer,
                                 nullptr);
      return 0;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}
