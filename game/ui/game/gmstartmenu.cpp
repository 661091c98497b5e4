// The start menu (gmstartmenu.h).
#include "game/ui/game/gmstartmenu.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/os/errdump/ederror.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlinstance.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/frameimagelist.h"
#include "engine/frame/framestate.h"
#include "engine/text/text.h"
#include "game/char/charcli.h"
#include "game/const/const.h"
#include "game/mission/missioncli.h"
#include "game/party/cli/partycli.h"
#include "game/pref/pref.h"
#include "game/ui/controls/uictldivider.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/controls/gmctlskcard.h"
#include "game/ui/uitip.h"

// Named after the file: the library's files compile in batches.
namespace gmstartmenu_impl {

constexpr u32 NONE = START_MENU_ITEMS;
constexpr u32 NO_KEY = 117;
constexpr u32 MAP_OUTPOST = 0;
constexpr u32 MAP_GAME = 1;
constexpr u32 MAP_TYPE_NO_MAP_WINDOW = 4;
constexpr u32 MAP_FLAG_SCORES = 0x40000;
constexpr u32 MAP_FLAG_NO_PARTY_SEARCH = 0x80000;
constexpr u32 ITEM_DECK_BUILDER = 2;
constexpr u32 ITEM_PARTY_SEARCH = 14;
constexpr u32 TEXT_DECK_BUILDER_CHAPTER5 = 78943;
constexpr u32 TEXT_BUTTON = 842;

constexpr u32 SHOWN_FLAGS = GM_START_FLAG_PLAYER_FLAG2 | GM_START_FLAG_FLAG2_OR_GM |
                            GM_START_FLAG_GAME_MAP | GM_START_FLAG_OUTPOST |
                            GM_START_FLAG_OBSERVER_ONLY | GM_START_FLAG_PLAYER_ONLY;

const GmStartMenuItemRow s_items[START_MENU_ITEMS] = {
    {184, 843, 0x48, 2, 35},     {138, 844, 0x48, 0, 36},   {143, 35893, 0x40, 3, 37},
    {135, 846, 0, 9, 38},        {185, 847, 0, 8, 39},      {186, 848, 0, 7, 40},
    {228, 69098, 0, 17, 41},     {139, 849, 0x48, 1, 42},   {140, 850, 0, 6, 43},
    {182, 851, 0x4, 12, 44},     {194, 852, 0x480, 14, 45}, {194, 853, 0x100, 15, 45},
    {141, 854, 0, 11, 46},       {191, 855, 0x10, 13, 47},  {191, 47732, 0x1200, 13, 47},
    {142, 856, 0x40, 5, 49},     {189, 1151, 0x2000, 10, 50},
};

const u32 s_order[GM_START_MENU_ORDER_ROWS] = {
    3, 12, 6, NONE, 16, 13, 14, 5, 4, NONE, 10, 11, 9, 8, NONE, 15, 2, 0, 7, 1,
};

// Art: the start button's four faces, the icons' cells, the menu border.
constexpr u32 ART_BUTTON = 143780;
constexpr u32 ART_ICONS = 143781;
constexpr u32 ART_MENU_BORDER = 143778;
constexpr u32 ICON_CELLS = 72;
constexpr u32 ICON_CURSOR = 134684;

// Class flags and styles.
constexpr u32 BUTTON_CLASS_FLAGS = 0x38000;
constexpr u32 ICON_CLASS_FLAGS = 0x20000;
constexpr u32 MENU_STYLES = 768;
constexpr u32 MENU_CLASS_FLAGS = 0x28;
constexpr u32 ROW_STYLES = 768;
constexpr u32 ICON_STYLES_IN_ROW = 0x1800300;
constexpr u32 ICON_STYLE_NO_TIP = 0x800000;
constexpr u32 ICON_STYLE_CURSOR = 0x1000000;
constexpr u32 SELECTION_STYLES = 128;
constexpr u32 LABEL_STYLES = 0x22300;
constexpr u32 KEY_STYLES = 0x24300;
constexpr u32 TEXT_FLAGS = 16;
constexpr u32 COLOUR_USABLE = 0xFFFFEAB8;
constexpr u32 COLOUR_GREY = 0xFFA0A0A0;

// Row children.
constexpr u32 ROW_CHILD_ICON = 0;
constexpr u32 ROW_CHILD_SELECTION = 1;
constexpr u32 ROW_CHILD_LABEL = 2;
constexpr u32 ROW_CHILD_KEY = 3;
constexpr u32 ROW_MSG_HIGHLIGHT = 70;

// Sizes.
constexpr float BUTTON_WIDTH = 84;
constexpr float BUTTON_HEIGHT = 21;
constexpr float MENU_OVERLAP = 15;
constexpr float MENU_MIN_WIDTH = 180;
constexpr float ROW_HEIGHT = 24;
constexpr float ICON_SIZE = 24;
constexpr float ICON_IN_ROW = 21;
constexpr float LABEL_X = 28;
constexpr float KEY_SMALL = 26;
constexpr float DRAG_ROW_SQUARED = 16;
constexpr float DRAG_ICON_SQUARED = 64;
constexpr float DROP_OFFSET = 12;

// The shared image lists.
HFrameImageList s_buttonArt = nullptr;
HFrameImageList s_iconArt = nullptr;
u32 s_iconRefs = 0;

struct Button {
  u32 frameId = 0;
  float pressX = 0, pressY = 0;
  bool sliding = false;
  bool leftHalf = true;
};

struct Menu {
  u32 frameId = 0;
  u32 highlighted = NONE;
  u32 separators = 0;
};

struct Row {
  float pressX = 0, pressY = 0;
  bool pressed = false;
  bool dragging = false;
  u32 frameId = 0;
  u32 item = NONE;
};

struct Icon {
  float pressX = 0, pressY = 0;
  bool pressed = false;
  bool dragging = false;
  u32 frameId = 0;
  bool hover = false;
  u32 cellBase = 0;
  u32 item = NONE;
};

template <typename T>
T* Of(const FrameMsgHeader* hdr) {
  return hdr->param ? reinterpret_cast<T*>(*hdr->param) : nullptr;
}

// FRAME_MSG_GET_CLASS_INFO of a class built on the button, with `flags`.
void BtnClassInfo(void* msg, u32 flags) {
  if (auto* info = static_cast<FrameClassInfo*>(msg)) {
    if (info->baseProc)
      *info->baseProc = &UiCtlBtnProc;
    if (info->baseFlags)
      *info->baseFlags |= flags;
  }
}

HFrameImageList IconArtAddRef() {
  if (!s_iconRefs++) {
    char16_t art[FILE_ID_MAX_PATH];
    FileIdToName(ART_ICONS, art);
    s_iconArt = FrameImageListCreate(GR_FORMAT_ARGB_8888, 0, 0, Coord2u{24, 24},
                                     Coord2u{256, 256}, art, ICON_CELLS);
  }
  return s_iconArt;
}

void IconArtRelease() {
  ASSERTMSG(s_iconRefs, "s_iconRefs");
  if (!s_iconRefs || --s_iconRefs)
    return;
  HandleCloseSafe(s_iconArt);
  s_iconArt = nullptr;
}

bool InScoreMap() {
  return MissionCliGetMap() == MAP_GAME && (MissionCliGetMapFlags() & MAP_FLAG_SCORES);
}

bool ShownFlagsPass(u32 flags) {
  const bool flag2 = MissionCliIsPlayerFlag2();
  const bool observer = MissionCliIsObserver();
  const u32 map = MissionCliGetMap();
  if ((flags & GM_START_FLAG_PLAYER_FLAG2) && !flag2)
    return false;
  if ((flags & GM_START_FLAG_FLAG2_OR_GM) && !flag2 && !MissionCliIsGameMaster())
    return false;
  if ((flags & GM_START_FLAG_GAME_MAP) && map != MAP_GAME)
    return false;
  if ((flags & GM_START_FLAG_OUTPOST) && map != MAP_OUTPOST)
    return false;
  if ((flags & GM_START_FLAG_OBSERVER_ONLY) && !observer)
    return false;
  if ((flags & GM_START_FLAG_PLAYER_ONLY) && observer)
    return false;
  return true;
}

bool UsableFlagsPass(u32 flags) {
  const u32 map = MissionCliGetMap();
  const u32 mapFlags = MissionCliGetMapFlags();
  if ((flags & GM_START_FLAG_MAP_FLAG_40000) && !InScoreMap())
    return false;
  if ((flags & GM_START_FLAG_OUTPOST_ONLY) && map != MAP_OUTPOST)
    return false;
  if ((flags & GM_START_FLAG_NOT_OBSERVING) && MissionCliIsObserver())
    return false;
  if ((flags & GM_START_FLAG_UNUSABLE_MAP_TYPE4) &&
      MissionCliGetMapType() == MAP_TYPE_NO_MAP_WINDOW)
    return false;
  if ((flags & GM_START_FLAG_NOT_MAP_FLAG_80000) && (mapFlags & MAP_FLAG_NO_PARTY_SEARCH))
    return false;
  if ((flags & GM_START_FLAG_SCORES) && !InScoreMap()) {
    CharScoreSlice slice{};
    if (!CharCliScoreGetTimeSlice(&slice))
      return false;
  }
  if ((flags & GM_START_FLAG_NOT_CHAPTER5) && map == MAP_GAME && MissionCliIsMapChapter5())
    return false;
  return true;
}

void Point(float out[2], u32 from, const float point[2], u32 to) {
  FrameConvertPoint(out, from, point, to);
}

void CloseMenu(u32 button) {
  if (const u32 menu = FrameGetChild(button, GM_START_MENU_CHILD_MENU))
    FrameDestroy(menu);
}

void ToggleMenu(Button* b) {
  if (const u32 menu = FrameGetChild(b->frameId, GM_START_MENU_CHILD_MENU)) {
    FrameDestroy(menu);
    return;
  }
  FrameCreate(b->frameId, MENU_STYLES, GM_START_MENU_CHILD_MENU, &GmStartMenuProc, nullptr,
              nullptr);
  FrameInvalidateLayout(b->frameId);
}

// The shown row under a point of `from` (NONE for none or a separator).
u32 RowAt(u32 menu, u32 from, const float point[2]) {
  for (u32 item = 0; item < START_MENU_ITEMS; ++item) {
    const u32 row = FrameGetChild(menu, item);
    if (!row)
      continue;
    float local[2] = {0, 0};
    Point(local, from, point, row);
    float rect[4];
    FrameGetRect(rect, row);
    if (local[0] >= 0 && local[0] < rect[2] - rect[0] && local[1] >= 0 &&
        local[1] < rect[3] - rect[1])
      return item;
  }
  return NONE;
}

void RowColours(const Row* r) {
  const u32 colour = GmStartMenuIsItemUsable(r->item) ? COLOUR_USABLE : COLOUR_GREY;
  for (u32 child : {ROW_CHILD_LABEL, ROW_CHILD_KEY})
    if (const u32 text = FrameGetChild(r->frameId, child)) {
      u32 c = colour;
      FrameSendMessage(text, CTLTEXT_MSG_SET_COLOR, &c, nullptr);
    }
}

void RowHighlight(const Row* r, bool on) {
  if (const u32 sel = FrameGetChild(r->frameId, ROW_CHILD_SELECTION))
    FrameSendMessage(sel, GM_CTL_SELECTION_MSG_HOVER, FrameMsgValue(on ? 1 : 0), nullptr);
  if (const u32 icon = FrameGetChild(r->frameId, ROW_CHILD_ICON))
    FrameSendMessage(icon, GM_START_ICON_MSG_SET_HOVER, FrameMsgValue(on ? 1 : 0), nullptr);
}

float TextWidth(u32 text) {
  if (!text)
    return 0;
  float size[2] = {0, 0};
  FrameMeasureDefault(size, text);
  return size[0];
}

void CreateRow(Row* r) {
  const u32 frame = r->frameId;
  unsigned_ptr item = r->item;
  if (const u32 icon = FrameCreate(frame, ICON_STYLES_IN_ROW, ROW_CHILD_ICON, &GmStartMenuIconProc,
                                   &item, nullptr))
    FrameSetMouseFlags(icon, FRAME_MOUSE_HOVER, FRAME_MOUSE_LEFT);
  if (const u32 sel = FrameCreate(frame, SELECTION_STYLES, ROW_CHILD_SELECTION,
                                  &GmCtlSelectionProc, nullptr, nullptr)) {
    FrameSetLayer(sel, -1);
    FrameSetMouseFlags(sel, 0, 0xFFFFFFFF);
  }
  if (const u32 label =
          FrameCreate(frame, LABEL_STYLES, ROW_CHILD_LABEL, &CtlTextProc, nullptr, nullptr)) {
    FrameSendMessage(label, CTLTEXT_MSG_SET_TEXT_FLAGS, FrameMsgValue(TEXT_FLAGS), nullptr);
    FrameSetMouseFlags(label, 0, 0xFFFFFFFF);
    CtlTextSetCodedText(label, GmStartMenuGetItemText(r->item));
  }
  u32 action = 0, osKey = NO_KEY;
  GmStartMenuGetItemKey(r->item, &action, &osKey);
  const char16_t* keyText = osKey != NO_KEY ? ConstKeyGetText(osKey) : nullptr;
  if (keyText && *keyText)
    if (const u32 key = FrameCreate(frame, KEY_STYLES, ROW_CHILD_KEY, &CtlTextProc, nullptr,
                                    nullptr)) {
      FrameSendMessage(key, CTLTEXT_MSG_SET_TEXT_FLAGS, FrameMsgValue(TEXT_FLAGS), nullptr);
      FrameSetMouseFlags(key, 0, 0xFFFFFFFF);
      CtlTextSetCodedText(key, keyText);
    }
  RowColours(r);
}

void LayoutRow(const Row* r, float width, float height) {
  const u32 frame = r->frameId;
  if (const u32 icon = FrameGetChild(frame, ROW_CHILD_ICON)) {
    const float pos[2] = {0, (height - ICON_IN_ROW) / 2}, size[2] = {ICON_IN_ROW, ICON_IN_ROW};
    FrameSetRect(icon, pos, size);
  }
  if (const u32 sel = FrameGetChild(frame, ROW_CHILD_SELECTION)) {
    const float pos[2] = {0, 0}, size[2] = {width, height};
    FrameSetRect(sel, pos, size);
  }
  if (const u32 label = FrameGetChild(frame, ROW_CHILD_LABEL)) {
    const float pos[2] = {LABEL_X, (height - ROW_HEIGHT) / 2};
    const float size[2] = {std::max(0.0f, width - LABEL_X), ROW_HEIGHT};
    FrameSetRect(label, pos, size);
  }
  if (const u32 key = FrameGetChild(frame, ROW_CHILD_KEY)) {
    const float w = TextWidth(key);
    const float x = w <= KEY_SMALL ? width - 13 - w / 2 : width - 4 - w;
    const float pos[2] = {x, (height - ROW_HEIGHT) / 2}, size[2] = {w, ROW_HEIGHT};
    FrameSetRect(key, pos, size);
  }
}

float RowWidth(const Row* r) {
  const float label = TextWidth(FrameGetChild(r->frameId, ROW_CHILD_LABEL));
  const u32 key = FrameGetChild(r->frameId, ROW_CHILD_KEY);
  const float keyWidth = key ? TextWidth(key) : 0;
  return 24 + label + 4 + (keyWidth <= KEY_SMALL ? 30 : keyWidth + 8);
}

// The drag model of an icon: its cell at 0.875 of the size.
void BeginIconDrag(u32 source, u32 item, u32 kind) {
  const float size[2] = {ICON_SIZE, ICON_SIZE};
  const float hotspot[2] = {DROP_OFFSET, DROP_OFFSET};
  unsigned_ptr param = item;
  if (const u32 model = FrameCreateDragFrame(ICON_STYLE_NO_TIP, &GmStartMenuIconProc, &param, size,
                                             hotspot))
    FrameSendMessage(model, GM_START_MENU_MSG_TOGGLE, nullptr, nullptr);
  FrameDragBegin(source, 0, 0, kind, &item, sizeof item);
}

void IconRedraw(u32 frame) {
  FrameClearContent(frame);
}

bool IconLit(const Icon* i) {
  return i->hover || FrameIsMouseOver(i->frameId) || FrameHasFocus(i->frameId);
}

}  // namespace gmstartmenu_impl

const GmStartMenuItemRow* GmStartMenuItemTable() {
  return gmstartmenu_impl::s_items;
}

const u32* GmStartMenuOrder() {
  return gmstartmenu_impl::s_order;
}

bool GmStartMenuIsItemShown(u32 item) {
  using namespace gmstartmenu_impl;
  if (item >= START_MENU_ITEMS)
    return false;
  return ShownFlagsPass(s_items[item].flags & SHOWN_FLAGS);
}

bool GmStartMenuIsItemUsable(u32 item) {
  using namespace gmstartmenu_impl;
  if (item >= START_MENU_ITEMS)
    return false;
  return UsableFlagsPass(s_items[item].flags & ~SHOWN_FLAGS);
}

bool GmStartMenuIsItemAvailable(u32 item) {
  using namespace gmstartmenu_impl;
  if (!GmStartMenuIsItemShown(item) || !GmStartMenuIsItemUsable(item))
    return false;
  return item != ITEM_PARTY_SEARCH || PartyCliGetOwnPartyId() != 0;
}

const char16_t* GmStartMenuGetItemText(u32 item) {
  using namespace gmstartmenu_impl;
  if (item >= START_MENU_ITEMS)
    return TextEncode(1);
  if (item == ITEM_DECK_BUILDER && MissionCliIsMapChapter5())
    return TextEncode(TEXT_DECK_BUILDER_CHAPTER5);
  return TextEncode(s_items[item].label);
}

void GmStartMenuGetItemKey(u32 item, u32* keyAction, u32* osKey) {
  using namespace gmstartmenu_impl;
  const u32 action = item < START_MENU_ITEMS ? s_items[item].keyAction : 0;
  if (keyAction)
    *keyAction = action;
  if (!osKey)
    return;
  u32 index = 0, key = NO_KEY;
  *osKey = item < START_MENU_ITEMS && FrameFindKeyRemap(action, &index, &key) ? key : NO_KEY;
}

u32 GmStartMenuFindItemByKey(u32 keyAction, u32* matchIndex) {
  using namespace gmstartmenu_impl;
  ASSERTMSG(matchIndex, "matchIndex");
  if (!matchIndex)
    return NONE;
  u32 seen = 0;
  for (u32 item = 0; item < START_MENU_ITEMS; ++item) {
    if (s_items[item].keyAction != keyAction)
      continue;
    if (seen++ == *matchIndex) {
      ++*matchIndex;
      return item;
    }
  }
  return NONE;
}

bool GmStartMenuIsItemWindowShown(u32 item) {
  using namespace gmstartmenu_impl;
  if (item >= START_MENU_ITEMS)
    return false;
  PrefWindow record = {};
  PrefGetWindow(s_items[item].windowPref, &record);
  return !(record.flags & PREF_WINDOW_FLAG_PLACEMENT);
}

u32 GmStartMenuCreateItem(u32 item, u32 parent, u32 childId) {
  using namespace gmstartmenu_impl;
  if (item >= START_MENU_ITEMS || !parent)
    return 0;
  if (const u32 old = FrameGetChild(parent, childId))
    FrameDestroy(old);
  unsigned_ptr param = item;
  const u32 icon = FrameCreate(parent, 0, childId, &GmStartMenuIconProc, &param, nullptr);
  if (!icon)
    return 0;
  PrefWindow record = {};
  PrefGetWindow(s_items[item].windowPref, &record);
  FramePlacement placement;
  PrefWindowToFrame(record, &placement);
  FrameSetPlacement(icon, &placement);
  const float size[2] = {ICON_SIZE, ICON_SIZE};
  FrameSetSize(icon, size);
  return icon;
}

u32 GmStartMenuChooseAnchors(const float position[2], const float dims[2]) {
  u32 anchors = 0;
  const u32 nearBits[2] = {FRAME_PLACE_LEFT, FRAME_PLACE_BOTTOM};
  const u32 farBits[2] = {FRAME_PLACE_RIGHT, FRAME_PLACE_TOP};
  for (u32 axis = 0; axis < 2; ++axis) {
    const float lo = position[axis];
    const float hi = position[axis] + gmstartmenu_impl::ICON_SIZE;
    const float nearDist = std::fabs(lo);
    const float farDist = std::fabs(dims[axis] - hi);
    const float centreDist = std::fabs((lo + hi) / 2 - dims[axis] / 2);
    if (nearDist <= farDist && nearDist <= centreDist)
      anchors |= nearBits[axis];
    else if (farDist <= centreDist)
      anchors |= farBits[axis];
  }
  return anchors;
}

u32 GmStartMenuCreateItemButton(u32 item, u32 parent, u32 childId, const float position[2]) {
  using namespace gmstartmenu_impl;
  if (item >= START_MENU_ITEMS || !parent || !position)
    return 0;
  if (const u32 old = FrameGetChild(parent, childId))
    FrameDestroy(old);
  unsigned_ptr param = item;
  const u32 icon = FrameCreate(parent, 0, childId, &GmStartMenuIconProc, &param, nullptr);
  if (!icon)
    return 0;
  float dims[2] = {0, 0};
  float client[4] = {0, 0, 0, 0};
  FrameGetClientRect(client, parent);
  dims[0] = client[2] - client[0];
  dims[1] = client[3] - client[1];
  const float size[2] = {ICON_SIZE, ICON_SIZE};
  FrameSetAnchoredRect(icon, position, size, GmStartMenuChooseAnchors(position, dims));
  FramePlacement placement;
  FrameGetPosition(icon, &placement);
  PrefWindow record = {};
  PrefWindowFromFrame(s_items[item].windowPref, placement, &record);
  record.flags |= PREF_WINDOW_FLAG_VISIBLE;
  PrefSetWindow(s_items[item].windowPref, record);
  return icon;
}

void GmStartMenuRemoveIcon(u32 item, u32 parent, u32 childId) {
  using namespace gmstartmenu_impl;
  if (item >= START_MENU_ITEMS)
    return;
  if (const u32 icon = parent ? FrameGetChild(parent, childId) : 0)
    FrameDestroy(icon);
  const PrefWindow removed = {PREF_WINDOW_FLAG_VISIBLE | PREF_WINDOW_FLAG_PLACEMENT, 0, 0, 0, 0};
  PrefSetWindow(s_items[item].windowPref, removed);
}

void GmStartMenuToggle(u32 startButton) {
  if (startButton)
    FrameSendMessage(startButton, GM_START_MENU_MSG_TOGGLE, nullptr, nullptr);
}

// ---- the start button ------------------------------------------------------------

u32 GmStartMenuButtonProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace gmstartmenu_impl;
  const u32 frame = hdr->frameId;
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      BtnClassInfo(msg, BUTTON_CLASS_FLAGS);
      return 0;
    case FRAME_MSG_CLASS_INIT:
      if (!s_buttonArt) {
        char16_t art[FILE_ID_MAX_PATH];
        FileIdToName(ART_BUTTON, art);
        s_buttonArt = FrameImageListCreate(GR_FORMAT_ARGB_8888, 0, 0, Coord2u{128, 27},
                                           Coord2u{128, 128}, art, 4);
      }
      return 0;
    case FRAME_MSG_CLASS_SHUTDOWN:
      HandleCloseSafe(s_buttonArt);
      s_buttonArt = nullptr;
      return 0;
    case FRAME_MSG_CREATE: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      if (!hdr->param || *hdr->param)
        return result;
      auto* b = new Button;
      b->frameId = frame;
      *hdr->param = reinterpret_cast<unsigned_ptr>(b);
      CtlBtnSetCodedText(frame, TextEncode(TEXT_BUTTON));
      FrameSetMouseFlags(frame, FRAME_MOUSE_DROP, 0);
      return result;
    }
    case FRAME_MSG_DESTROY:
      delete Of<Button>(hdr);
      if (hdr->param)
        *hdr->param = 0;
      break;
    case FRAME_MSG_MEASURE:
      return CtlMeasureFixed(msg, BUTTON_WIDTH, BUTTON_HEIGHT);
    case FRAME_MSG_PLACED:
      if (Button* b = Of<Button>(hdr)) {
        CtlScreenHalves(frame, nullptr, &b->leftHalf);
        FrameClearContent(frame);
      }
      break;
    case FRAME_MSG_PAINT:
      if (const auto* paint = static_cast<const FramePaintRecord*>(msg); paint && paint->word1 == 0) {
        const Button* b = Of<Button>(hdr);
        if (!s_buttonArt || !b)
          return 0;
        const bool lit = FrameIsMouseOver(frame) || FrameHasFocus(frame);
        const bool pushed = CtlGetMsg73(frame) != 0;
        const u32 cell = (pushed ? 2 : 0) + (lit ? 1 : 0);
        const float h = paint->rect[3] - paint->rect[1];
        const float scale = h / BUTTON_HEIGHT;
        const float w = 128 * scale;
        float rect[4] = {paint->rect[0], paint->rect[1] - 3 * scale, paint->rect[0] + w,
                         paint->rect[3] + 3 * scale};
        if (!b->leftHalf) {
          rect[2] = paint->rect[2];
          rect[0] = rect[2] - w;
        }
        FrameAddImageListContent(frame, rect, s_buttonArt, cell, paint->layer, nullptr);
        return 0;
      }
      break;
    case FRAME_MSG_MOUSE_DOWN: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      const auto* m = static_cast<const FrameMouseMsg*>(msg);
      Button* b = Of<Button>(hdr);
      if (!b || !m || m->button != 0)
        return result;
      ToggleMenu(b);
      b->pressX = m->x;
      b->pressY = m->y;
      b->sliding = false;
      return result;
    }
    case GM_START_MENU_MSG_TOGGLE:
      if (Button* b = Of<Button>(hdr))
        ToggleMenu(b);
      return 0;
    case FRAME_MSG_MOUSE_MOVE: {
      const auto* m = static_cast<const FrameMouseMsg*>(msg);
      Button* b = Of<Button>(hdr);
      const u32 menu = FrameGetChild(frame, GM_START_MENU_CHILD_MENU);
      if (!b || !m || !menu || !(m->buttonState & FRAME_MOUSE_LEFT))
        break;
      const float dx = m->x - b->pressX, dy = m->y - b->pressY;
      if (!b->sliding && dx * dx + dy * dy < DRAG_ROW_SQUARED)
        break;
      float point[2] = {m->x, m->y};
      float local[2];
      Point(local, frame, point, menu);
      FrameSendMessage(menu, GM_START_MENU_MSG_HIGHLIGHT_AT, local, nullptr);
      b->sliding = true;
      break;
    }
    case FRAME_MSG_CLICK: {
      const auto* m = static_cast<const FrameMouseMsg*>(msg);
      Button* b = Of<Button>(hdr);
      const u32 menu = FrameGetChild(frame, GM_START_MENU_CHILD_MENU);
      if (b && m && m->button == 0 && b->sliding && menu) {
        b->sliding = false;
        float point[2] = {m->x, m->y};
        float local[2];
        Point(local, frame, point, menu);
        FrameSendMessage(menu, GM_START_MENU_MSG_CHOOSE_AT, local, nullptr);
        return 0;
      }
      break;
    }
    case FRAME_MSG_NOTIFY: {
      const auto* n = static_cast<const FrameNotifyRecord*>(msg);
      if (!n || n->childId != GM_START_MENU_CHILD_MENU)
        break;
      switch (n->notifyId) {
        case 6:
          if (const auto* drop = reinterpret_cast<const GmStartMenuDrop*>(n->param)) {
            GmStartMenuDrop out = *drop;
            FrameNotify(frame, GM_START_MENU_NOTIFY_DROPPED, out.item,
                        reinterpret_cast<unsigned_ptr>(&out));
          }
          CloseMenu(frame);
          return 0;
        case 7:
          if (GmStartMenuIsItemUsable(n->value)) {
            FrameNotify(frame, GM_START_MENU_NOTIFY_CHOSEN, n->value, 0);
            CloseMenu(frame);
          }
          return 0;
        case 8:
          CloseMenu(frame);
          return 0;
        case FRAME_NOTIFY_DESTROYING:
          if (Button* b = Of<Button>(hdr))
            b->sliding = false;
          FrameClearContent(frame);
          return 0;
      }
      break;
    }
    case FRAME_MSG_LAYOUT:
      if (const auto* l = static_cast<const FrameLayoutMsg*>(msg))
        if (const u32 menu = FrameGetChild(frame, GM_START_MENU_CHILD_MENU)) {
          float size[2] = {0, 0};
          FrameMeasureDefault(size, menu);
          bool lower = true, left = true;
          CtlScreenHalves(frame, &lower, &left);
          const float x = left ? 0 : l->width - size[0];
          float y = lower ? l->height - MENU_OVERLAP : MENU_OVERLAP - size[1];
          // A menu taller than the room beside the button is kept on the
          // screen, so every row stays in reach.
          float at[4] = {0, 0, 0, 0}, screen[2] = {0, 0};
          FrameGetRect(at, frame);
          FrameGetScreenDims(screen);
          if (screen[1] > 0) {
            y = std::min(y, screen[1] - at[1] - size[1]);
            y = std::max(y, -at[1]);
          }
          const float pos[2] = {x, y};
          FrameSetRect(menu, pos, size);
        }
      break;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

// ---- the menu ------------------------------------------------------------------------

u32 GmStartMenuProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace gmstartmenu_impl;
  const u32 frame = hdr->frameId;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      if (!hdr->param || *hdr->param)
        return 0;
      auto* m = new Menu;
      m->frameId = frame;
      *hdr->param = reinterpret_cast<unsigned_ptr>(m);
      FrameSetMouseFlags(frame, 0, FRAME_MOUSE_LEFT);
      for (u32 entry : s_order) {
        if (entry == GM_START_MENU_SEPARATOR) {
          const u32 id = GM_START_MENU_CHILD_SEPARATOR + m->separators++;
          if (const u32 line = FrameCreate(frame, MENU_STYLES, id, &UiCtlDividerProc, nullptr,
                                           nullptr))
            FrameSetMouseFlags(line, 0, 0xFFFFFFFF);
        } else if (GmStartMenuIsItemShown(entry)) {
          unsigned_ptr item = entry;
          FrameCreate(frame, gmstartmenu_impl::ROW_STYLES, entry, &GmStartMenuRowProc, &item, nullptr);
        }
      }
      return 0;
    }
    case FRAME_MSG_DESTROY:
      delete Of<Menu>(hdr);
      if (hdr->param)
        *hdr->param = 0;
      return 0;
    case FRAME_MSG_GET_BORDERS:
      if (auto* b = static_cast<float*>(param)) {
        // The menu lies in the button's halves of the screen.
        bool lower = true, left = true;
        CtlScreenHalves(FrameGetParent(frame), &lower, &left);
        float l = 4, r = 10, top = 24, bottom = 10;
        if (!left)
          std::swap(l, r);
        if (lower)
          std::swap(top, bottom);
        b[0] = l;
        b[1] = bottom;
        b[2] = r;
        b[3] = top;
      }
      return 0;
    case FRAME_MSG_PAINT_DONE:
      if (const auto* done = static_cast<const FramePaintDoneMsg*>(msg); done && (done->invalidLayers & 1)) {
        char16_t art[FILE_ID_MAX_PATH];
        FileIdToName(ART_MENU_BORDER, art);
        FrameAddArtBorder(frame, done->frameRect, art, Coord2u{128, 128}, 7, 0, 0, nullptr);
      }
      return 0;
    case FRAME_MSG_MEASURE:
      if (auto* m = static_cast<FrameMeasureMsg*>(msg); m && m->outDims) {
        float width = MENU_MIN_WIDTH, height = 0;
        for (u32 entry : s_order) {
          if (entry == GM_START_MENU_SEPARATOR)
            continue;
          const u32 row = FrameGetChild(frame, entry);
          if (!row)
            continue;
          float size[2] = {0, 0};
          FrameMeasureDefault(size, row);
          width = std::max(width, size[0]);
          height += size[1];
        }
        for (u32 s = 0; s < 3; ++s)
          if (const u32 line = FrameGetChild(frame, GM_START_MENU_CHILD_SEPARATOR + s)) {
            float size[2] = {0, 0};
            FrameMeasureDefault(size, line);
            height += size[1];
          }
        m->outDims[0] = width;
        m->outDims[1] = height;
      }
      return 0;
    case FRAME_MSG_LAYOUT:
      if (const auto* l = static_cast<const FrameLayoutMsg*>(msg)) {
        // Creation order from the top: the first row highest (y grows upward).
        float y = l->height;
        u32 separator = 0;
        for (u32 entry : s_order) {
          const u32 child = entry == GM_START_MENU_SEPARATOR
                                ? FrameGetChild(frame, GM_START_MENU_CHILD_SEPARATOR + separator++)
                                : FrameGetChild(frame, entry);
          if (!child)
            continue;
          float size[2] = {0, 0};
          FrameMeasureDefault(size, child);
          y -= size[1];
          const float pos[2] = {0, y}, dims[2] = {l->width, size[1]};
          FrameSetRect(child, pos, dims);
        }
      }
      return 0;
    case GM_START_MENU_MSG_CHOOSE_AT:
      if (const auto* point = static_cast<const float*>(msg)) {
        const u32 item = RowAt(frame, frame, point);
        if (item < START_MENU_ITEMS)
          FrameNotify(frame, 7, item, 0);
      }
      return 0;
    case GM_START_MENU_MSG_HIGHLIGHT_AT:
      if (const auto* point = static_cast<const float*>(msg))
        if (Menu* m = Of<Menu>(hdr)) {
          const u32 item = RowAt(frame, frame, point);
          if (item == m->highlighted)
            return 0;
          if (const u32 old = m->highlighted < START_MENU_ITEMS ? FrameGetChild(frame, m->highlighted) : 0)
            FrameSendMessage(old, ROW_MSG_HIGHLIGHT, FrameMsgValue(0), nullptr);
          if (const u32 row = item < START_MENU_ITEMS ? FrameGetChild(frame, item) : 0)
            FrameSendMessage(row, ROW_MSG_HIGHLIGHT, FrameMsgValue(1), nullptr);
          m->highlighted = item;
        }
      return 0;
    case FRAME_MSG_NOTIFY: {
      const auto* n = static_cast<const FrameNotifyRecord*>(msg);
      if (!n || n->childId >= START_MENU_ITEMS)
        break;
      switch (n->notifyId) {
        case 6:
          if (const auto* drop = reinterpret_cast<const GmStartMenuDrop*>(n->param)) {
            // From the menu's coordinates to the start button's parent's.
            GmStartMenuDrop out = {n->childId, {0, 0}};
            const u32 button = FrameGetParent(frame);
            Point(out.point, frame, drop->point, button ? FrameGetParent(button) : 0);
            FrameNotify(frame, 6, n->childId, reinterpret_cast<unsigned_ptr>(&out));
          }
          return 0;
        case 7:
          FrameNotify(frame, 7, n->childId, 0);
          return 0;
        case 8:
          FrameNotify(frame, 8, 0, 0);
          return 0;
      }
      break;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}

// ---- a menu row ----------------------------------------------------------------------

u32 GmStartMenuRowProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace gmstartmenu_impl;
  const u32 frame = hdr->frameId;
  Row* r = Of<Row>(hdr);
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      const auto* item = FrameCreateParamAs<unsigned_ptr>(msg);
      ASSERTMSG(item && *item < START_MENU_ITEMS, "item < START_MENU_ITEMS");
      if (!hdr->param || *hdr->param || !item || *item >= START_MENU_ITEMS)
        return 0;
      r = new Row;
      r->frameId = frame;
      r->item = u32(*item);
      *hdr->param = reinterpret_cast<unsigned_ptr>(r);
      CreateRow(r);
      return 0;
    }
    case FRAME_MSG_DESTROY:
      delete r;
      if (hdr->param)
        *hdr->param = 0;
      return 0;
    case FRAME_MSG_MEASURE:
      if (auto* m = static_cast<FrameMeasureMsg*>(msg); m && m->outDims && r) {
        m->outDims[0] = RowWidth(r);
        m->outDims[1] = ROW_HEIGHT;
      }
      return 0;
    case FRAME_MSG_LAYOUT:
      if (const auto* l = static_cast<const FrameLayoutMsg*>(msg); l && r)
        LayoutRow(r, l->width, l->height);
      return 0;
    case FRAME_MSG_MOUSE_OVER:
    case ROW_MSG_HIGHLIGHT:
      if (r)
        RowHighlight(r, FrameMsgValueOf(msg) != 0);
      return 0;
    case FRAME_MSG_MOUSE_DOWN:
      if (const auto* m = static_cast<const FrameMouseMsg*>(msg); m && r && m->button == 0) {
        r->pressX = m->x;
        r->pressY = m->y;
        r->pressed = true;
        r->dragging = false;
      }
      return 0;
    case FRAME_MSG_MOUSE_MOVE:
      if (const auto* m = static_cast<const FrameMouseMsg*>(msg);
          m && r && r->pressed && !r->dragging && (m->buttonState & FRAME_MOUSE_LEFT)) {
        const float dx = m->x - r->pressX, dy = m->y - r->pressY;
        if (dx * dx + dy * dy >= DRAG_ROW_SQUARED) {
          r->dragging = true;
          BeginIconDrag(frame, r->item, GM_START_MENU_DRAG_ROW);
        }
      }
      return 0;
    case FRAME_MSG_CLICK:
      if (const auto* m = static_cast<const FrameMouseMsg*>(msg); m && r && m->button == 0) {
        const bool dragged = r->dragging;
        r->pressed = false;
        if (!dragged)
          FrameNotify(frame, 7, r->item, 0);
      }
      return 0;
    case FRAME_MSG_DRAG_SOURCE_MOVE:
      return 0;
    case FRAME_MSG_DRAG_SOURCE:
      if (const auto* d = static_cast<const FrameDragMsg*>(msg);
          d && r && d->kind == GM_START_MENU_DRAG_ROW) {
        r->pressed = false;
        r->dragging = false;
        const float local[2] = {d->x - DROP_OFFSET, d->y - DROP_OFFSET};
        GmStartMenuDrop drop = {r->item, {0, 0}};
        Point(drop.point, frame, local, FrameGetParent(frame));
        FrameNotify(frame, 6, r->item, reinterpret_cast<unsigned_ptr>(&drop));
      }
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

// ---- a shortcut icon -------------------------------------------------------------------

u32 GmStartMenuIconProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace gmstartmenu_impl;
  const u32 frame = hdr->frameId;
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      BtnClassInfo(msg, ICON_CLASS_FLAGS);
      return 0;
    case FRAME_MSG_CLASS_INIT:
    case FRAME_MSG_CLASS_SHUTDOWN:
      return 0;
    case FRAME_MSG_CREATE: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      const auto* item = FrameCreateParamAs<unsigned_ptr>(msg);
      if (!hdr->param || *hdr->param || !item || *item >= START_MENU_ITEMS)
        return result;
      auto* i = new Icon;
      i->frameId = frame;
      i->item = u32(*item);
      i->cellBase = s_items[i->item].icon * 4;
      *hdr->param = reinterpret_cast<unsigned_ptr>(i);
      IconArtAddRef();
      FrameSetMouseFlags(frame, FRAME_MOUSE_DROP, 0);
      if (!(hdr->styles & ICON_STYLE_NO_TIP)) {
        const std::u16string tip = GmStartMenuGetItemText(i->item);
        FrameSetTooltip(frame, 0, &UiTipTextProc, const_cast<char16_t*>(tip.c_str()),
                        u32((tip.size() + 1) * sizeof(char16_t)));
      }
      return result;
    }
    case FRAME_MSG_DESTROY:
      if (Icon* i = Of<Icon>(hdr)) {
        delete i;
        *hdr->param = 0;
        IconArtRelease();
      }
      break;
    case FRAME_MSG_MEASURE:
      return CtlMeasureFixed(msg, ICON_SIZE, ICON_SIZE);
    case FRAME_MSG_GET_BORDERS:
      return 0;
    case FRAME_MSG_PAINT:
      if (const auto* paint = static_cast<const FramePaintRecord*>(msg); paint && paint->word1 == 0) {
        const Icon* i = Of<Icon>(hdr);
        if (!i || !s_iconArt)
          return 0;
        const bool pushed = CtlGetMsg73(frame) != 0;
        const u32 cell = i->cellBase + (pushed ? 2 : 0) + (IconLit(i) ? 1 : 0);
        const float w = paint->rect[2] - paint->rect[0];
        const float side = w * ICON_SIZE / ICON_IN_ROW;
        const float rect[4] = {paint->rect[0] - 3 * side / ICON_SIZE,
                               paint->rect[1] - 3 * side / ICON_SIZE,
                               paint->rect[0] - 3 * side / ICON_SIZE + side,
                               paint->rect[1] - 3 * side / ICON_SIZE + side};
        FrameAddImageListContent(frame, rect, s_iconArt, cell, 5, nullptr);
        return 0;
      }
      break;
    case FRAME_MSG_MOUSE_OVER:
      if (Icon* i = Of<Icon>(hdr)) {
        const bool over = FrameMsgValueOf(msg) != 0;
        if (hdr->styles & ICON_STYLE_CURSOR) {
          char16_t name[FILE_ID_MAX_PATH];
          FileIdToName(ICON_CURSOR, name);
          const u32 hotspot[2] = {7, 14};
          if (over)
            FrameSetCursorFileEx(frame, name, hotspot);
        }
        FrameNotify(frame, GM_START_ICON_NOTIFY_HOVER, over ? 1 : 0, 0);
        IconRedraw(i->frameId);
      }
      break;
    case GM_START_ICON_MSG_SET_HOVER:
      if (Icon* i = Of<Icon>(hdr)) {
        i->hover = FrameMsgValueOf(msg) != 0;
        IconRedraw(frame);
      }
      return 0;
    case GM_START_MENU_MSG_TOGGLE:
      // The drag model: nothing beyond the cell it draws.
      FrameSetMouseFlags(frame, 0, 0xFFFFFFFF);
      return 0;
    case FRAME_MSG_MOUSE_DOWN:
      if (const auto* m = static_cast<const FrameMouseMsg*>(msg))
        if (Icon* i = Of<Icon>(hdr); i && m->button == 0) {
          i->pressX = m->x;
          i->pressY = m->y;
          i->pressed = true;
          i->dragging = false;
        }
      break;
    case FRAME_MSG_MOUSE_MOVE:
      if (const auto* m = static_cast<const FrameMouseMsg*>(msg))
        if (Icon* i = Of<Icon>(hdr);
            i && i->pressed && !i->dragging && (m->buttonState & FRAME_MOUSE_LEFT)) {
          const float dx = m->x - i->pressX, dy = m->y - i->pressY;
          if (dx * dx + dy * dy >= DRAG_ICON_SQUARED) {
            i->dragging = true;
            BeginIconDrag(frame, i->item, GM_START_MENU_DRAG_ICON);
          }
        }
      break;
    case FRAME_MSG_CLICK:
      if (Icon* i = Of<Icon>(hdr)) {
        i->pressed = false;
        if (i->dragging)
          return 0;
      }
      break;
    case FRAME_MSG_DRAG_SOURCE_MOVE:
      return 0;
    case FRAME_MSG_DRAG_SOURCE:
      if (const auto* d = static_cast<const FrameDragMsg*>(msg))
        if (Icon* i = Of<Icon>(hdr)) {
          i->pressed = false;
          i->dragging = false;
          if (d->kind == GM_START_MENU_DRAG_ICON) {
            const float local[2] = {d->x - DROP_OFFSET, d->y - DROP_OFFSET};
            GmStartMenuDrop drop = {i->item, {0, 0}};
            Point(drop.point, frame, local, FrameGetParent(frame));
            FrameNotify(frame, GM_START_ICON_NOTIFY_MOVED, i->item,
                        reinterpret_cast<unsigned_ptr>(&drop));
          } else if (d->kind == GM_START_MENU_DRAG_ROW) {
            FrameNotify(frame, GM_START_ICON_NOTIFY_DRAG_ENDED, i->item, 0);
          }
        }
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}
