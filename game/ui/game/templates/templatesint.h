// Inside the template windows: the small placement, button and text helpers
// their dialogs share.
#pragma once

#include <algorithm>
#include <initializer_list>
#include <string>

#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctledit.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frame.h"
#include "engine/frame/frametext.h"
#include "base/os/errdump/ederror.h"
#include "engine/text/text.h"
#include "game/char/charcli.h"
#include "game/comm/commcli.h"
#include "game/item/cli/itemcli.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/gmitemhelpers.h"
#include "game/ui/game/templates/templates.h"

namespace ITemplates {

constexpr u32 BUTTON_STYLES = 0x20100;
constexpr float BUTTON_MIN_WIDTH = 100;
constexpr float BUTTON_GAP = 8;
constexpr u32 TEXT_LITERAL = 8;
constexpr u32 TEXT_BACK = 27;
constexpr u32 TEXT_OPEN = 59775;
constexpr u32 NOTICE_STYLES = 0x24080;
constexpr u32 NOTICE_COLOR = 0xFFFC423B;
constexpr u32 NOTICE_MOUSE = 0x11;
constexpr u32 NOTICE_LAYER = 1;

// The record a create message's parameter points to (null without one).
template <class T>
const T* CreateRecord(void* createParam) {
  return createParam ? static_cast<const T*>(*static_cast<void* const*>(createParam)) : nullptr;
}

inline std::u16string Literal(const std::u16string& text) {
  return TextEncodeParams(TEXT_LITERAL, TEXT_PARAM_STR1, text.c_str());
}

inline float Measure(u32 child, float availWidth, float* width) {
  float out[2] = {};
  const float avail[2] = {availWidth, 100000};
  if (child && FrameIsShown(child))
    FrameMeasure(out, child, avail);
  if (width)
    *width = out[0];
  return out[1];
}

// Places a child by its top edge (frame coordinates grow upwards).
inline void Place(u32 child, float x, float top, float width, float height) {
  if (!child)
    return;
  const float pos[2] = {x, top - height};
  const float size[2] = {std::max(0.0f, width), std::max(0.0f, height)};
  FrameSetRect(child, pos, size);
}

inline u32 Button(u32 parent, u32 id, u32 text, const char16_t* name, u32 styles = BUTTON_STYLES) {
  return FrameCreate(parent, styles, id, &UiCtlBtnProc, const_cast<char16_t*>(TextEncode(text)), name);
}

inline void SetLabel(u32 button, u32 text) {
  if (button)
    FrameSendMessage(button, CTLBTN_MSG_SET_CODED_TEXT, const_cast<char16_t*>(TextEncode(text)),
                     nullptr);
}

// A row of shown buttons along the bottom edge, in the given order, each at
// least 100 wide except `ownSize`, which keeps its measured width; the
// row's height.
inline float ButtonRow(u32 parent, std::initializer_list<u32> ids, float width, u32 ownSize = ~0u) {
  float x = 0, height = 0;
  for (u32 id : ids) {
    const u32 b = FrameGetChild(parent, id);
    if (!b || !FrameIsShown(b))
      continue;
    float w = 0;
    const float h = Measure(b, width, &w);
    if (id != ownSize)
      w = std::max(w, BUTTON_MIN_WIDTH);
    Place(b, x, h, w, h);
    x += w + BUTTON_GAP;
    height = std::max(height, h);
  }
  return height;
}

// The selection of a template list: {0, 1} without the list.
inline TemplatesListSelection ListSelection(u32 list) {
  TemplatesListSelection s{0, 1};
  if (list)
    FrameSendMessage(list, TEMPLATES_LIST_MSG_SELECTION, nullptr, &s);
  return s;
}

// Shows a dialog's Open button for the folder selected in its list: Open,
// or Back on ".." (folder 0).
inline void ShowOpen(u32 open, u32 folder) {
  if (!open)
    return;
  FrameShow(open, true);
  SetLabel(open, folder ? TEXT_OPEN : TEXT_BACK);
}

inline std::u16string EditText(u32 edit) {
  char16_t text[ACCOUNT_TEMPLATE_PATH_CHARS + 1] = {};
  if (edit)
    CtlEditGetText(edit, ACCOUNT_TEMPLATE_PATH_CHARS, text);
  return text;
}

inline void PostNotice(const std::u16string& coded) {
  CommCliPostText(COMM_TYPE_NOTICE, coded.c_str());
}

// The red notice that the agent of a dialog went away.
inline void CreateGoneNotice(u32 parent, u32 id, const std::u16string& coded) {
  if (FrameGetChild(parent, id))
    return;
  const u32 text = FrameCreate(parent, NOTICE_STYLES, id, &CtlTextProc,
                               const_cast<char16_t*>(coded.c_str()), u"TxtGone");
  if (!text)
    return;
  u32 colour = NOTICE_COLOR;
  FrameSendMessage(text, CTLTEXT_MSG_SET_COLOR, &colour, nullptr);
  FrameAddClass(text, &UiCtlTipProc, 0);
  FrameSetMouseFlags(text, NOTICE_MOUSE, 0);
  FrameSetLayer(text, NOTICE_LAYER);
}

// The coded name of an agent, "(unnamed)" when it has none.
inline std::u16string AgentName(u32 agent) {
  const char16_t* name = agent ? CharCliAgentGetName(agent) : nullptr;
  return name ? std::u16string(name) : std::u16string(TextEncode(3));
}

// Starts taking the template of a type from an agent: its skills are read
// at once into *skill (true); its equipment comes later as a PvP record,
// which is cleared here so that the next one is fresh (false).
inline bool TakeAgentTemplate(u32 agent, u32 type, AccountTemplateDataSkill* skill) {
  if (type == ACCOUNT_TEMPLATE_TYPE_EQUIP) {
    const u32 inventory = GmItemGetInventoryOfAgent(agent);
    ASSERTMSG(inventory, "inventoryId");
    if (inventory)
      ItemCliClearPvpEquipTemplate(inventory);
    return false;
  }
  TemplatesSkillsFromAgent(agent, skill);
  return true;
}

// The equipment of the PvP record held for an inventory into *equip; false
// when there is none.
inline bool PvpEquipTemplate(u32 inventory, AccountTemplateDataEquip* equip) {
  ItemPvpTemplate record{};
  const bool valid = ItemCliGetPvpEquipTemplate(inventory, &record);
  ASSERTMSG(valid, "equipValid");
  if (valid)
    *equip = TemplatesEquipFromPvp(record.entries, record.count);
  return valid;
}

// Closes a template dialog through the game view (which tells every
// storage menu).
inline void CloseDialog(u32 dialogIndex) {
  FrameBroadcastMessage(UI_MSG_TEMPLATES_DIALOG_CLOSED, FrameMsgValue(dialogIndex), nullptr);
}

}  // namespace ITemplates
