// Refused requests and messages explained to the player: server error codes
// turned into coded texts (decorated with the code and the server address)
// and the dialogs that show them. A dialog is a child of the calling window
// with the id the caller picks; when the player closes it, it notifies its
// parent (6) and destroys itself.
#pragma once

#include <string>

#include "base/rtl/types.h"
#include "engine/frame/frame.h"

// What a failed request reports, as the caller collects it from the reply
// and from the request it had sent.
struct UiErrorReply {
  u32 code = 0;
  std::u16string name;         // the reply's name (text parameter of several codes)
  u32 flag = 0;                // kind 29
  std::u16string requestName;  // the request's own name (code 22 of kinds 13 and 16)
  std::u16string address;      // the server address the request used; empty: none
  s32 territory = 0;           // code 8: kind 14's, or kind 35's home territory
  s32 diagnostics[4] = {0, 0, 0, 0};  // kind 14
  u32 suspendMinutes = 0;      // kind 14, code 45
  u32 suspendType = 0;
};

// The coded text for a code (1272 for a code without an entry).
std::u16string UiErrorTextForCode(u32 code);
// The text for a reply to a request of the given kind, with the address.
std::u16string UiErrorTextForReply(u32 kind, const UiErrorReply& reply);
// The suspension text of code 45.
std::u16string UiErrorSuspensionText(u32 minutes, u32 type);
// The text a dialog for the code shows: code 104 unchanged, any other code
// as text 1240 with the text and the code in three digits.
std::u16string UiErrorDialogText(const std::u16string& text, u32 code);

u32 UiMessageDialogCreate(u32 parent, u32 childId, const char16_t* codedText, bool plain,
                          bool modal);
u32 UiErrorDialogCreateForReply(u32 parent, u32 childId, u32 kind, const UiErrorReply& reply);
u32 UiErrorDialogCreateForCode(u32 parent, u32 childId, u32 code);
u32 UiErrorDialogCreateForType(u32 parent, u32 childId, u32 code, const char16_t* name);
u32 UiErrorDialogOpen(u32 parent, u32 childId, const std::u16string& text, u32 code);

// The re-authentication dialog in a game dialog: it tells its parent 7 when
// the password was taken and 6 when the player cancelled, then goes.
u32 UiErrorAuthDialogCreate(u32 parent, u32 childId);

u32 UiMessageDialogProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 UiErrorAuthProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 UiErrorChoiceProc(const FrameMsgHeader* hdr, void* msg, void* param);
