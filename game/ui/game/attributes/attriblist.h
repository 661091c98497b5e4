// The attribute list (AttribListProc): one item per attribute of an agent
// with its lower and raise buttons and its level display. It reads the
// character client and asks it for changes; the server's answers arrive as
// the client's UI messages. The character sheet and the deck builder both
// show it. Event-pump thread only.
#pragma once

#include "base/rtl/types.h"
#include "engine/frame/frame.h"

// Create record of a list item, a button and a level display.
struct AttribItemCreate {
  u32 agent;
  u32 attribute;
};

// Control message 70 {agent}: show another agent's attributes (0 none).
constexpr u32 ATTRIB_LIST_MSG_SET_AGENT = 70;
constexpr u32 ATTRIB_LIST_STYLE_NO_PANEL = 0x1000;
constexpr u32 ATTRIB_LIST_CHILD_VIEW = 0;
// Children of an item (form "Attributes-ListItem").
constexpr u32 ATTRIB_ITEM_CHILD_DEC = 0;
constexpr u32 ATTRIB_ITEM_CHILD_INC = 1;
constexpr u32 ATTRIB_ITEM_CHILD_LEVEL = 2;
constexpr u32 ATTRIB_ITEM_CHILD_NAME = 3;
// A button's engine button and a level display's text.
constexpr u32 ATTRIB_BTN_CHILD_BUTTON = 0;
constexpr u32 ATTRIB_LEVEL_CHILD_TEXT = 0;
// The buttons' art: 128 x 64, 32 x 32 cells, row 0 lower, row 1 raise, four
// states a row (normal, hover, pushed, disabled).
constexpr u32 ATTRIB_BTN_ART = 109042;
constexpr u32 ATTRIB_BTN_ROW_DEC = 0;
constexpr u32 ATTRIB_BTN_ROW_INC = 1;
// Level colours: below, above and equal to the base level.
constexpr u32 ATTRIB_LEVEL_COLOR_BELOW = 0xFFE65046;
constexpr u32 ATTRIB_LEVEL_COLOR_ABOVE = 0xFF4BB3F6;
constexpr u32 ATTRIB_LEVEL_COLOR_EQUAL = 0xFFF0F0F0;
// A map with this flag lets no attribute be raised outside outposts.
constexpr u32 ATTRIB_MAP_FLAG_NO_RAISE = 0x40000;

u32 AttribListProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 AttribListItemProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 AttribBtnDecProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 AttribBtnIncProc(const FrameMsgHeader* hdr, void* msg, void* param);
// The class on a button's engine button that draws its art and label.
u32 AttribBtnArtProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 AttribLevelProc(const FrameMsgHeader* hdr, void* msg, void* param);
// The art cell of a button state: row x 4 + state (3 disabled, 2 pushed,
// 1 hover or focus, 0 otherwise).
u32 AttribBtnCell(u32 row, bool enabled, bool pushed, bool hover);
