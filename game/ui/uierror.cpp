// Error texts and message dialogs.
#include "game/ui/uierror.h"

#include <cstdio>

#include "base/os/errdump/ederror.h"
#include "base/os/net/addr.h"
#include "base/rtl/log.h"
#include "base/services/url.h"
#include "engine/dialog/dlgmsg.h"
#include "engine/text/text.h"
#include "game/ui/account/actedit.h"
#include "game/ui/controls/uictlskin.h"
#include "game/mission/missioncli.h"
#include "game/ui/uiapi.h"

// Named after the file: the library's files compile in batches.
namespace uierror_impl {

constexpr u32 TEXT_UNKNOWN_CODE = 1272;
constexpr u32 TEXT_WITH_CODE = 1240;
constexpr u32 TEXT_WITH_ADDRESS = 1241;
constexpr u32 TEXT_WITH_TWO_ADDRESSES = 38864;
constexpr u32 TEXT_LITERAL = 8;
constexpr u32 TEXT_OK = 23;
constexpr u32 TEXT_CANCEL = 24;
constexpr u32 CODE_CHOICE = 104;
constexpr u32 CODE_REAUTHENTICATE = 14;
constexpr u32 CODE_SUSPENDED = 45;
constexpr u32 CODE_RECONNECT_ADDRESS = 7;
constexpr u32 ADDRESS_CHARS = 32;
constexpr u32 STYLE_PLAIN = 0x1000;
constexpr u32 STYLE_MODAL = 0x2000;

struct CodeText {
  u32 code;
  u32 text;
};

const CodeText CODE_TEXTS[] = {
    {3, 1262},    {4, 1262},    {10, 1262},   {13, 1262},   {15, 1262},   {16, 1262},
    {19, 1262},   {20, 1262},   {24, 1262},   {40, 1262},   {42, 1262},   {46, 1262},
    {48, 1262},   {50, 1262},   {56, 1262},   {57, 1262},   {72, 1262},   {109, 1262},
    {127, 1262},  {241, 1262},  {5, 1258},    {6, 1255},    {7, 1257},    {9, 1283},
    {11, 1265},   {12, 1256},   {17, 1279},   {26, 1264},   {34, 1302},   {35, 1282},
    {41, 1266},   {43, 1267},   {44, 1268},   {45, 1271},   {47, 1281},   {49, 1263},
    {58, 1253},   {93, 1284},   {94, 1299},   {95, 1300},   {102, 1244},  {103, 1243},
    {104, 1246},  {105, 1247},  {107, 1254},  {116, 1288},  {119, 1250},  {120, 1248},
    {121, 1249},  {122, 1251},  {125, 1297},  {126, 1298},  {133, 1245},  {140, 1306},
    {141, 1305},  {164, 1259},  {165, 1260},  {180, 61773}, {181, 41983}, {186, 47358},
    {207, 59815}, {223, 81475}, {247, 99707},
};

std::u16string Coded(u32 id) {
  return TextEncode(id);
}

// Text `id` with coded parameter 10 = text `inner`.
std::u16string WithCoded(u32 id, u32 inner) {
  const std::u16string nested = Coded(inner);
  return TextEncodeParams(id, TEXT_PARAM_CODED1, nested.c_str());
}

// Names and addresses come from the server.
std::u16string WithName(u32 id, const std::u16string& name) {
  return TextEncodeParams(id, TEXT_PARAM_STR1, TextLiteral(name.c_str(), name.size()).c_str());
}

std::u16string Literal(const std::u16string& text) {
  return TextEncodeParams(TEXT_LITERAL, TEXT_PARAM_STR1,
                          TextLiteral(text.c_str(), text.size()).c_str());
}

std::u16string TerritoryText(s32 territory, const std::u16string& address) {
  const std::u16string territoryName = Coded(UiGetTerritoryTextId(territory));
  const std::u16string text17 = Coded(17);
  if (!address.empty()) {
    const std::u16string coded = Literal(address);
    return TextEncodeParams(1296, TEXT_PARAM_CODED1, territoryName.c_str(), TEXT_PARAM_CODED1 + 1,
                            coded.c_str(), TEXT_PARAM_CODED1 + 2, text17.c_str());
  }
  return TextEncodeParams(1295, TEXT_PARAM_CODED1, territoryName.c_str(), TEXT_PARAM_CODED1 + 1,
                          text17.c_str());
}

std::u16string WithAddress(const std::u16string& text, const std::u16string& address) {
  if (address.empty())
    return text;
  const std::u16string coded = Literal(address);
  return TextEncodeParams(TEXT_WITH_ADDRESS, TEXT_PARAM_CODED1, text.c_str(),
                          TEXT_PARAM_CODED1 + 1, coded.c_str());
}

// Code 7 also names the game server the player would reconnect to: second
// when it differs from the request's, alone when the request had none.
std::u16string WithAddresses(const std::u16string& text, const std::u16string& first, u32 code) {
  std::u16string second;
  SockAddr recorded{};
  if (code == CODE_RECONNECT_ADDRESS && MissionCliGetReconnectAddress(&recorded)) {
    char16_t chars[ADDRESS_CHARS + 1] = {};
    AddrToString(&recorded, chars, ADDRESS_CHARS, 0);
    second = chars;
  }
  if (first.empty() || second == first || second.empty())
    return WithAddress(text, first.empty() ? second : first);
  const std::u16string a = Literal(first), b = Literal(second);
  return TextEncodeParams(TEXT_WITH_TWO_ADDRESSES, TEXT_PARAM_CODED1, text.c_str(),
                          TEXT_PARAM_CODED1 + 1, a.c_str(), TEXT_PARAM_CODED1 + 2, b.c_str());
}

// Link numbers of a message text and the pages they open.
const u32 LINK_URLS[] = {0, 17, 8, 37, 13, 14, 16, 18, 11, 12};

}  // namespace uierror_impl

std::u16string UiErrorTextForCode(u32 code) {
  using namespace uierror_impl;
  if (code == 128)
    return WithCoded(81872, 81862);
  if (code == 167)
    return WithCoded(31413, 31412);
  for (const CodeText& row : CODE_TEXTS) {
    if (row.code == code)
      return Coded(row.text);
  }
  return Coded(TEXT_UNKNOWN_CODE);
}

std::u16string UiErrorSuspensionText(u32 minutes, u32 type) {
  using namespace uierror_impl;
  if (minutes == 0)
    return Coded(1271);
  u32 hours = u32((u64(minutes) + 59) / 60);
  if (hours < 1)
    hours = 1;
  if (hours >= 8760) {
    switch (type) {
      case 4: return Coded(1315);
      case 5: return Coded(1309);
      case 6: return Coded(1308);
      case 7: return Coded(1307);
      case 16: return Coded(1311);
      case 17: return Coded(1312);
      case 18: return Coded(1313);
      case 19: return Coded(1314);
      case 20: return Coded(81870);
      case 26: return Coded(81875);
      case 27: return Coded(81874);
      case 29:
      case 30: return Coded(88053);
      default: return Coded(1310);
    }
  }
  if (type == 29 || type == 30)
    return Coded(88053);
  if (type == 25) {
    const std::u16string inner = Coded(81877);
    return TextEncodeParams(79423, TEXT_PARAM_NUM1, hours, TEXT_PARAM_CODED1, inner.c_str());
  }
  static const CodeText BY_TYPE[] = {
      {1, 1319},  {2, 1321},  {4, 1322},  {5, 1318},  {6, 1317},  {7, 1316},  {10, 1320},
      {12, 1324}, {13, 1325}, {14, 1326}, {15, 1327}, {16, 1328}, {17, 1329}, {18, 1330},
      {19, 1331}, {21, 1333}, {22, 1334}, {28, 85985},
  };
  u32 text = 1323;
  for (const CodeText& row : BY_TYPE) {
    if (row.code == type)
      text = row.text;
  }
  return TextEncodeParams(text, TEXT_PARAM_NUM1, hours);
}

std::u16string UiErrorTextForReply(u32 kind, const UiErrorReply& reply) {
  using namespace uierror_impl;
  const u32 code = reply.code;
  std::u16string text;
  std::u16string address = reply.address;
  bool addressInText = false;
  switch (kind) {
    case 13:
      text = code == 22 ? WithName(1270, reply.requestName) : UiErrorTextForCode(code);
      break;
    case 14:
      switch (code) {
        case 8:
          text = TerritoryText(reply.territory, address);
          addressInText = !address.empty();
          break;
        case 18: text = Coded(1280); break;
        case 21: text = WithName(1277, reply.name); break;
        case 32: text = Coded(1261); break;
        case CODE_SUSPENDED:
          text = UiErrorSuspensionText(reply.suspendMinutes, reply.suspendType);
          break;
        case 128: text = WithCoded(81872, 81862); break;
        case 224: text = Coded(81871); break;
        case 225: text = WithCoded(81873, 81864); break;
        case 226: text = Coded(82873); break;
        case 227: text = Coded(89055); break;
        case 244: text = WithName(99708, reply.name); break;
        case 249: text = Coded(1272); break;
        default: text = UiErrorTextForCode(code); break;
      }
      if (reply.diagnostics[0]) {
        char line[64];
        std::snprintf(line, sizeof(line), "\n\n[%d:%u:%u:%d]", reply.diagnostics[0],
                      u32(reply.diagnostics[1]), u32(reply.diagnostics[2]), reply.diagnostics[3]);
        const std::u16string wide(line, line + std::char_traits<char>::length(line));
        const std::u16string coded = Literal(wide);
        text = TextAppendCoded(text.c_str(), coded.c_str());
      }
      break;
    case 16:
      if (code == 22)
        text = WithName(1270, reply.requestName);
      else
        text = code == 70 ? Coded(1252) : UiErrorTextForCode(code);
      address.clear();
      break;
    case 18:
      if (code == 21)
        text = WithName(1277, reply.name);
      else if (code == 67)
        text = WithName(1278, reply.name);
      else
        text = code == 68 ? Coded(1269) : UiErrorTextForCode(code);
      address.clear();
      break;
    case 22:
      text = UiErrorTextForCode(code);
      address = reply.name;
      break;
    case 29:
      if (code == 19)
        text = Coded(reply.flag == 0 ? 1289 : 1290);
      else
        text = code == 33 ? Coded(1291) : UiErrorTextForCode(code);
      break;
    case 30:
      text = UiErrorTextForCode(code);
      break;
    case 35:
      // The caller gives the account's home territory.
      if (code == 8) {
        text = TerritoryText(reply.territory, address);
        addressInText = !address.empty();
      } else {
        text = UiErrorTextForCode(code);
      }
      break;
    case 37:
    case 203:
      if (code == 25 || code == 29 || code == 31)
        text = WithName(code == 25 ? 1273 : code == 29 ? 1274 : 1275, reply.name);
      else if (kind == 203 && code == 232)
        text = Coded(88054);
      else if (kind == 203 && code == 235)
        text = WithName(87738, reply.name);
      else
        text = UiErrorTextForCode(code);
      address.clear();
      break;
    default:
      text = UiErrorTextForCode(code);
      address.clear();
      break;
  }
  if (addressInText)
    return text;
  return WithAddresses(text, address, code);
}

std::u16string UiErrorDialogText(const std::u16string& text, u32 code) {
  using namespace uierror_impl;
  if (code == CODE_CHOICE)
    return text;
  char digits[16];
  std::snprintf(digits, sizeof(digits), "%03u", code);
  const std::u16string number(digits, digits + std::char_traits<char>::length(digits));
  return TextEncodeParams(TEXT_WITH_CODE, TEXT_PARAM_CODED1, text.c_str(), TEXT_PARAM_STR1 + 1,
                          number.c_str());
}

u32 UiMessageDialogCreate(u32 parent, u32 childId, const char16_t* codedText, bool plain,
                          bool modal) {
  using namespace uierror_impl;
  u32 styles = plain ? 4256 : 160;
  if (modal)
    styles |= STYLE_MODAL;
  return FrameCreate(parent, styles, childId, &UiMessageDialogProc, const_cast<char16_t*>(codedText),
                     nullptr);
}

u32 UiErrorDialogOpen(u32 parent, u32 childId, const std::u16string& text, u32 code) {
  using namespace uierror_impl;
  if (code == CODE_REAUTHENTICATE)
    return UiErrorAuthDialogCreate(parent, childId);
  if (code == CODE_CHOICE)
    return FrameCreate(parent, 160, childId, &UiErrorChoiceProc, const_cast<char16_t*>(text.c_str()),
                       nullptr);
  const std::u16string shown = UiErrorDialogText(text, code);
  return FrameCreate(parent, code == 227 ? 8352 : 160, childId, &UiMessageDialogProc,
                     const_cast<char16_t*>(shown.c_str()), nullptr);
}

u32 UiErrorAuthDialogCreate(u32 parent, u32 childId) {
  return FrameCreate(parent, 128, childId, &UiErrorAuthProc, nullptr, nullptr);
}

u32 UiErrorAuthProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      const u32 frame = hdr->frameId;
      const u32 dialog = FrameCreate(frame, 48, 0, &ActDlgAuthProc, nullptr, u"ActDlgAuth");
      if (dialog)
        FrameAddClass(dialog, &UiCtlDlgProc, 0);
      return result;
    }
    case FRAME_MSG_NOTIFY: {
      const auto* n = static_cast<const FrameNotifyRecord*>(msg);
      if (!n || n->childId != 0 || (n->notifyId != 6 && n->notifyId != 7))
        break;
      // Taken (6) is the first way on for the dialog, the second for the
      // request that asked for it.
      const u32 frame = hdr->frameId;
      FrameNotify(frame, n->notifyId == 6 ? 7 : 6, 0, 0);
      if (FrameIsValid(frame))
        FrameDestroy(frame);
      return 0;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 UiErrorDialogCreateForReply(u32 parent, u32 childId, u32 kind, const UiErrorReply& reply) {
  return UiErrorDialogOpen(parent, childId, UiErrorTextForReply(kind, reply), reply.code);
}

u32 UiErrorDialogCreateForCode(u32 parent, u32 childId, u32 code) {
  return UiErrorDialogOpen(parent, childId, UiErrorTextForCode(code), code);
}

u32 UiErrorDialogCreateForType(u32 parent, u32 childId, u32 code, const char16_t* name) {
  using namespace uierror_impl;
  std::u16string text;
  if ((code == 25 || code == 29 || code == 31) && name)
    text = WithName(code == 25 ? 1273 : code == 29 ? 1274 : 1275, name);
  else
    text = UiErrorTextForCode(code);
  const std::u16string shown = UiErrorDialogText(text, code);
  FrameProc proc = code == CODE_CHOICE ? &UiErrorChoiceProc : &UiMessageDialogProc;
  return FrameCreate(parent, 128, childId, proc, const_cast<char16_t*>(shown.c_str()), nullptr);
}

u32 UiMessageDialogProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace uierror_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      u32 result = FrameCallBaseProc(hdr, msg, param);
      const char16_t* text = *static_cast<const char16_t* const*>(msg);
      u32 styles = (hdr->styles & STYLE_PLAIN) ? 0x108000 : 0x188000;
      if (hdr->styles & STYLE_MODAL)
        styles |= 0x400000;
      u32 dialog = FrameCreate(hdr->frameId, styles, 0, &UiCtlDlgMsgProc,
                               const_cast<char16_t*>(text ? text : u""), nullptr);
      FrameAddClass(hdr->frameId, &UiCtlDlgProc, 0);
      if (dialog)
        UiCtlDlgMsgSetLabel(dialog, DLG_MSG_MSG_SET_BTN_5, TEXT_OK);
      return result;
    }
    case FRAME_MSG_ACTIVATE:
      // Only an activation is handed on: the deactivation that activating
      // the child sends back must not start another round.
      if (FrameMsgValueOf(msg)) {
        if (u32 dialog = FrameGetChild(hdr->frameId, 0))
          FrameActivate(dialog);
      }
      break;
    case FRAME_MSG_NOTIFY: {
      const auto* n = static_cast<const FrameNotifyRecord*>(msg);
      if (!n || n->childId != 0)
        break;
      if (n->notifyId == DLG_MSG_NOTIFY_BTN_5) {
        u32 frame = hdr->frameId;
        FrameNotify(frame, 6, 0, 0);
        if (FrameIsValid(frame))
          FrameDestroy(frame);
        return 0;
      }
      if (n->notifyId == DLG_MSG_NOTIFY_TEXT) {
        // The link number comes from the text, which may come from a server.
        if (n->value >= 1 && n->value < sizeof(LINK_URLS) / sizeof(LINK_URLS[0]))
          UiLaunchUrlId(LINK_URLS[n->value]);
        else
          LogPrintfAnsi(2, "UI: a message text named link %u, which opens no page", n->value);
        return 0;
      }
      break;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 UiErrorChoiceProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace uierror_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      u32 result = FrameCallBaseProc(hdr, msg, param);
      const char16_t* text = *static_cast<const char16_t* const*>(msg);
      u32 dialog = FrameCreate(hdr->frameId, 0x49000, 0, &UiCtlDlgMsgProc,
                               const_cast<char16_t*>(text ? text : u""), nullptr);
      FrameAddClass(hdr->frameId, &UiCtlDlgProc, 0);
      if (dialog) {
        UiCtlDlgMsgSetLabel(dialog, DLG_MSG_MSG_SET_BTN_5, TEXT_OK);
        UiCtlDlgMsgSetLabel(dialog, DLG_MSG_MSG_SET_BTN_2, TEXT_CANCEL);
      }
      return result;
    }
    case FRAME_MSG_NOTIFY: {
      const auto* n = static_cast<const FrameNotifyRecord*>(msg);
      if (!n || n->childId != 0)
        break;
      if (n->notifyId == DLG_MSG_NOTIFY_BTN_5 || n->notifyId == DLG_MSG_NOTIFY_BTN_2) {
        u32 frame = hdr->frameId;
        FrameNotify(frame, n->notifyId == DLG_MSG_NOTIFY_BTN_5 ? 7 : 6, 0, 0);
        if (FrameIsValid(frame))
          FrameDestroy(frame);
        return 0;
      }
      break;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}
