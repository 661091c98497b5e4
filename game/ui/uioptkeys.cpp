// The options and log-out keys.
#include "game/ui/uioptkeys.h"

#include "engine/dialog/dlgmsg.h"
#include "engine/text/text.h"
#include "game/mission/missioncli.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/dialog/dlgoptions.h"
#include "game/ui/uiapi.h"
#include "game/ui/uiroot.h"
#include "game/uimsg/uimsg.h"

// Named after the file: the library's files compile in batches.
namespace uioptkeys_impl {

constexpr u32 KEY_BINDING_FLAGS = FRAME_KEY_IGNORE_MODIFIERS;
constexpr u32 KEY_ACTIONS[] = {UI_KEY_ACTION_CUSTOMIZE, UI_KEY_ACTION_OPTIONS, UI_KEY_ACTION_LOGOUT};
constexpr u32 MESSAGES[] = {UI_MSG_LOADING_START, UI_MSG_REQUEST_LOGOUT, UI_MSG_REQUEST_OPTIONS};

void DestroyChild(u32 root, u32 childId) {
  if (u32 child = FrameGetChild(root, childId))
    FrameDestroy(child);
}

// The options window: the root's child of the options id and class. Its id
// is 0, which every frame made on the root without an id of its own shares,
// so the id alone may name another frame.
u32 OptionsWindow(u32 root) {
  for (u32 child = FrameGetRelative(root, FRAME_RELATION_FIRST_CHILD, 0); child;
       child = FrameGetRelative(root, FRAME_RELATION_NEXT_SIBLING, child))
    if (FrameGetChildId(child) == UI_ROOT_CHILD_OPTIONS && FrameHasClass(child, &UiOptionsProc))
      return child;
  return 0;
}

void DestroyOptionsWindow(u32 root) {
  if (const u32 window = OptionsWindow(root))
    FrameDestroy(window);
}

void OnOptionsKey(u32 root, u32 keyAction) {
  const u32 styles = UiOptionsKeysWindowStyles(keyAction, UiGetState());
  if (!styles)
    return;
  // The key closes an open window.
  if (u32 window = OptionsWindow(root)) {
    FrameDestroy(window);
    return;
  }
  UiOptionsCreate(root, UI_ROOT_CHILD_OPTIONS, styles);
}

void OnLogoutKey(u32 root) {
  const u32 state = UiGetState();
  const u32 styles = UiOptionsKeysLogoutStyles(state);
  // One question at a time: a second press while it is open keeps it.
  if (!styles || FrameGetChild(root, UI_ROOT_CHILD_LOGOUT))
    return;
  const u32 dialog =
      UiCtlDlgMsgCreate(root, styles, UI_ROOT_CHILD_LOGOUT, TextEncode(UI_LOGOUT_TEXT_QUESTION));
  if (!dialog)
    return;
  UiCtlDlgMsgSetLabel(dialog, DLG_MSG_MSG_SET_BTN_6, UI_LOGOUT_TEXT_LOG_OUT);
  if (state == UI_STATE_GAME) {
    UiCtlDlgMsgSetLabel(dialog, DLG_MSG_MSG_SET_BTN_4, UI_LOGOUT_TEXT_CHARACTERS);
    UiCtlDlgMsgSetLabel(dialog, DLG_MSG_MSG_SET_BTN_2, UI_LOGOUT_TEXT_CANCEL);
  } else {
    UiCtlDlgMsgSetLabel(dialog, DLG_MSG_MSG_SET_BTN_4, UI_LOGOUT_TEXT_CANCEL);
  }
}

void Leave(u32 root, u32 variant) {
  DestroyChild(root, UI_ROOT_CHILD_LOGOUT);
  const u32 leave[2] = {1, variant};
  FrameBroadcastMessage(UI_MSG_LEAVE_GAME, const_cast<u32*>(leave), nullptr);
  DestroyOptionsWindow(root);
}

void OnLogoutNotify(u32 root, u32 notifyId) {
  const u32 state = UiGetState();
  if (state == 1 || state == UI_STATE_LOADING || state == 9)
    return;
  switch (notifyId) {
    case DLG_MSG_NOTIFY_BTN_2:
      DestroyChild(root, UI_ROOT_CHILD_LOGOUT);
      break;
    case DLG_MSG_NOTIFY_BTN_4:
      if (state != UI_STATE_GAME) {
        DestroyChild(root, UI_ROOT_CHILD_LOGOUT);
        break;
      }
      // Back to the character selection.
      DestroyChild(root, UI_ROOT_CHILD_LOGOUT);
      MissionCliResetChapterMasks();
      Leave(root, 1);
      break;
    case DLG_MSG_NOTIFY_BTN_6:
      Leave(root, 0);
      break;
  }
}

void OnKey(u32 root, const FrameKeyMsg* key) {
  switch (key->key) {
    case UI_KEY_ACTION_OPTIONS:
    case UI_KEY_ACTION_CUSTOMIZE:
      OnOptionsKey(root, key->key);
      break;
    case UI_KEY_ACTION_LOGOUT:
      OnLogoutKey(root);
      break;
  }
}

}  // namespace uioptkeys_impl

u32 UiOptionsKeysWindowStyles(u32 keyAction, u32 uiState) {
  if (uiState == UI_STATE_LOADING || uiState == UI_STATE_NONE)
    return 0;
  if (keyAction == UI_KEY_ACTION_OPTIONS)
    return uiState == UI_STATE_GAME ? 0x20 : 0x1020;
  if (keyAction == UI_KEY_ACTION_CUSTOMIZE)
    return uiState == UI_STATE_GAME ? 0x2020 : 0;
  return 0;
}

u32 UiOptionsKeysLogoutStyles(u32 uiState) {
  switch (uiState) {
    case UI_STATE_GAME:
      return UI_LOGOUT_STYLES_IN_GAME;
    case 2:
    case 3:
    case 4:
    case 5:
    case UI_STATE_NONE:
      return UI_LOGOUT_STYLES;
  }
  return 0;
}

u32 UiOptionsKeysProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace uioptkeys_impl;
  const u32 root = hdr->frameId;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
      for (u32 action : KEY_ACTIONS)
        FrameAddKeyBinding(root, action, KEY_BINDING_FLAGS);
      for (u32 id : MESSAGES)
        FrameRegisterMessage(root, id);
      break;
    case FRAME_MSG_DESTROY:
      for (u32 action : KEY_ACTIONS)
        FrameRemoveKeyBinding(root, action, KEY_BINDING_FLAGS);
      for (u32 id : MESSAGES)
        FrameUnregisterMessage(root, id);
      break;
    case FRAME_MSG_KEY_DOWN:
      if (msg)
        OnKey(root, static_cast<const FrameKeyMsg*>(msg));
      break;
    case UI_MSG_LOADING_START:
      DestroyChild(root, UI_ROOT_CHILD_LOGOUT);
      DestroyOptionsWindow(root);
      break;
    case UI_MSG_REQUEST_LOGOUT:
      OnLogoutKey(root);
      break;
    case UI_MSG_REQUEST_OPTIONS:
      OnOptionsKey(root, UI_KEY_ACTION_OPTIONS);
      break;
    case FRAME_MSG_NOTIFY: {
      const auto* notify = static_cast<const FrameNotifyRecord*>(msg);
      if (notify && notify->childId == UI_ROOT_CHILD_LOGOUT)
        OnLogoutNotify(root, notify->notifyId);
      break;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}
