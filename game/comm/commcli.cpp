#include "game/comm/commcli.h"
#include "game/comm/commint.h"

#include <array>
#include <cstring>
#include <string>

#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
#include "engine/frame/frame.h"
#include "engine/text/text.h"
#include "engine/text/textliteral.h"
#include "game/char/charcli.h"
#include "game/uimsg/uimsg.h"
#include "net/cli/netcli.h"
#include "net/gamemsg/commmsg.h"
#include "net/msg/msgconn.h"

namespace {

struct Ring {
  std::array<std::u16string, COMM_RING_SLOTS> texts;
  std::array<bool, COMM_RING_SLOTS> used{};
  u32 cursor = 0;
};

CommConnProc s_conn = &NetCliGetGameConn;
CommForwardProc s_forward = &NetCliSendCommMessage;

Ring& TheRing() {
  static Ring s_ring;
  return s_ring;
}

int IDispatch(const void* msg, void*) {
  const auto m = GameMsgCopy<GameMsgWord>(msg);
  Ring& ring = TheRing();
  if (m.value < COMM_RING_SLOTS && ring.used[m.value])
    s_forward(ring.texts[m.value].c_str());
  return 1;
}

MsgDispatchProc IDispatchFor(u32) {
  return &IDispatch;
}

}  // namespace

void ICommSetSendProcs(CommConnProc conn, CommForwardProc forward) {
  s_conn = conn ? conn : &NetCliGetGameConn;
  s_forward = forward ? forward : &NetCliSendCommMessage;
}

void CommCliInitialize() {
  GameMsgRegister(CommMsgRows(), &IDispatchFor);
}

void CommCliPostText(u32 commType, const char16_t* codedText) {
  const bool valid = codedText && TextValidateCoded(codedText);
  ASSERTMSG(valid, "TextValidateCoded(codedText)");
  if (!valid)
    return;
  // Players the line names by id become their names (none while the
  // controlled character is flagged): the chat log decodes it later alone.
  const char16_t* line = TextEncodeLiteral(
      {codedText, TEXT_PARAM_ID1, TEXT_PARAM_LAST, &CharCliControlledIsFlagged, &CharCliPlayerGetName});
  UiMsgChatText msg{commType, line};
  FrameBroadcastMessage(UI_MSG_CHAT_TEXT, &msg, nullptr);
}

void CommCliSendChat(const char16_t* text, u32 targetAgent) {
  Ring& ring = TheRing();
  ring.texts[ring.cursor] = text ? text : u"";
  ring.used[ring.cursor] = true;
  ring.cursor = (ring.cursor + 1) % COMM_RING_SLOTS;
  CommMsgChat msg{};
  msg.id = COMMMSG_SEND_CHAT;
  msg.target = targetAgent;
  for (u32 i = 0; text && text[i] && i < COMM_SEND_CHARS; ++i)
    msg.text[i] = text[i];
  MsgConn* conn = s_conn();
  if (!conn) {
    LogPrintfAnsi(0, "Chat text not sent: no game connection");
    return;
  }
  MsgConnSend(conn, sizeof(msg), &msg);
}

u32 CommCliChannelTextId(u32 code) {
  switch (code) {
    case 2:
    case 118: return 1646;
    case 23: return 501;
    case 28: return 715;
    case 31: return 1275;
    case 36: return 499;
    case 37: return 500;
    case 44: return 1268;
    case 52: return 1922;
    case 53: return 1920;
    case 54: return 1921;
    case 55: return 1918;
    case 65: return 1924;
    case 91: return 502;
    case 117: return 1919;
    case 123: return 1294;
    default: return 0;
  }
}

void CommCliReset() {
  CommCliClear();
  TheRing().cursor = 0;
}

void CommCliClear() {
  Ring& ring = TheRing();
  for (u32 i = 0; i < COMM_RING_SLOTS; ++i) {
    ring.texts[i].clear();
    ring.texts[i].shrink_to_fit();
    ring.used[i] = false;
  }
}

const char16_t* CommCliGetSentText(u32 slot) {
  Ring& ring = TheRing();
  return slot < COMM_RING_SLOTS && ring.used[slot] ? ring.texts[slot].c_str() : nullptr;
}
