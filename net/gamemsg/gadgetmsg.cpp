#include "net/gamemsg/gadgetmsg.h"

#include "net/gamemsg/gamemsgdesc.h"

// Named after the file: a unity batch holds the other message tables too.
namespace gadgetmsg_rows {

using namespace GameMsgField;

constexpr u32 kRecv262[] = {GADGETMSG_DEF, U32, U32, U32, U8, C(GADGETMSG_NAME_CHARS)};
constexpr u32 kRecv263[] = {GADGETMSG_STATE, U32, U32};
constexpr u32 kRecv264[] = {GADGETMSG_ANIM, U32, U32};
constexpr u32 kRecv265[] = {GADGETMSG_DIALOG, U8, U32, U32, U32, U32, C(GADGETMSG_DIALOG_CHARS)};
constexpr u32 kRecv266[] = {GADGETMSG_PROP_PATHING, U32, U32, U8};
constexpr u32 kRecv267[] = {GADGETMSG_PROP_ANIM, U32, U32};

const GameMsgDesc* kSend = nullptr;
const GameMsgDesc kRecv[] = {
    GAMEMSG_ROW(kRecv262, GadgetMsgDef),         GAMEMSG_ROW(kRecv263, GadgetMsgState),
    GAMEMSG_ROW(kRecv264, GadgetMsgState),       GAMEMSG_ROW(kRecv265, GadgetMsgDialog),
    GAMEMSG_ROW(kRecv266, GadgetMsgPropPathing), GAMEMSG_ROW(kRecv267, GadgetMsgPropAnim),
};

}  // namespace gadgetmsg_rows

GameMsgRows GadgetMsgRows() {
  using namespace gadgetmsg_rows;
  return GameMsgRows{kSend, 0, kRecv, static_cast<u32>(ArrSize(kRecv))};
}
