// The stylist: the dialog, its preview, its icon pickers and their icons.
#include "game/ui/game/gmstylist.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>

#include "base/os/errdump/ederror.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "base/rtl/time.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctlslider.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/framestate.h"
#include "engine/text/text.h"
#include "game/char/charcli.h"
#include "game/const/const.h"
#include "game/item/cli/itemcli.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/controls/gmdoll.h"
#include "game/ui/uiapi.h"
#include "game/uimsg/uimsg.h"

// Named after the file: the library's files compile in batches.
namespace gmstylist_impl {

constexpr u32 BUTTON_STYLES = 0x20000;
constexpr u32 CHECK_STYLES = 0x8100;
constexpr u32 DOLL_STYLES = 0x1040;
constexpr u32 CONFIRM_STYLES = 0x254000;
constexpr u32 TEXT_APPLY = 87740, TEXT_CANCEL = 24, TEXT_RANDOM = 34;
constexpr u32 TEXT_GENDER = 84439, TEXT_HELM = 84440;
constexpr u32 TEXT_CONFIRM = 87543, TEXT_CONFIRM_SEX = 87544;
constexpr u32 NO_INDEX = 0xFFFFFFFF;
constexpr float ICON_SIZE = 84, ICON_GAP = 4;
constexpr u32 ICON_COLOUR = 0xFF100060, ICON_SELECTED_COLOUR = 0xFFF0D050;
constexpr u32 ITEM_TYPE_HEADGEAR_A = 45, ITEM_TYPE_HEADGEAR_B = 16;
// Preview control messages.
constexpr u32 PREVIEW_FACE = 85, PREVIEW_SEX = 86, PREVIEW_HAIR_COLOR = 87, PREVIEW_STYLE = 88,
              PREVIEW_SIZE = 89, PREVIEW_SKIN = 90, PREVIEW_HELM = 91;
constexpr u32 ICON_MSG_SELECTED = 84;
// A picker's icons lie in a frame list, the page of a view that scrolls it
// sideways with its bar along the bottom.
constexpr u32 PICKER_CHILD_ICONS = 0;
constexpr u32 ICONS_VIEW_STYLES = CTL_VIEW_STYLE_ALIGN_BOTTOM | CTL_VIEW_STYLE_SCROLL_ON_BOTTOM;
constexpr u32 ICON_MARGINS = FRAME_MARGINS_LEFT | FRAME_MARGINS_TOP | FRAME_MARGINS_CONSUME_X;
// The icon's frame: the chosen one's gold border round it, grown by 4 on
// every side; the others' plain one on their rectangle (both art 32 x 32).
constexpr u32 ICON_ART_SELECTED = 257163, ICON_ART = 144524;
constexpr float ICON_SELECTED_GROW = 4;
constexpr u32 TEX_OP_BLEND = 7;  // the art's alpha over what lies below

struct Label {
  const char16_t* name;
  u32 text;
};
constexpr Label LABELS[] = {{u"FaceLabel", 84436},      {u"StyleLabel", 84434},
                            {u"ColorLabel", 84435},     {u"ScaleLabel", 84438},
                            {u"SkinColorLabel", 84437}};
constexpr u32 LABEL_FIRST = 5;  // children 5 to 9

// The hair-colour icons' styles: {profession, sex, style, shown style}.
struct IconStyle {
  u32 profession, sex, style, shown;
};
constexpr IconStyle ICON_STYLES[] = {
    {4, 0, 19, 15}, {3, 0, 0, 3},  {3, 0, 4, 3},  {3, 0, 5, 3},  {3, 0, 6, 3},  {3, 0, 7, 3},
    {3, 0, 8, 3},   {3, 0, 17, 3}, {3, 0, 18, 3}, {3, 0, 19, 3}, {3, 1, 4, 3},  {1, 0, 0, 3},
    {1, 0, 1, 3},   {1, 0, 21, 3}, {1, 1, 20, 10}, {2, 0, 17, 4}, {2, 0, 20, 4}, {2, 1, 22, 2},
    {10, 0, 1, 0},  {10, 1, 6, 3}, {8, 0, 2, 3},  {9, 0, 3, 2},
};

u32 Field(u32 field, u32 word) {
  return u32(CharCliAppearanceUnpack(field, word));
}
u32 Replace(u32 word, u32 field, u32 value) {
  return (word & ~CharCliAppearancePack(field, -1)) | CharCliAppearancePack(field, s32(value));
}

// A doll is handed only a word of a profession: without one there is no
// model to build.
void ToDollWord(u32 doll, u32 word) {
  const u32 profession = Field(CHAR_LOOK_PROFESSION, word);
  if (profession > 0 && profession < CHAR_PROFESSIONS)
    FrameSendMessage(doll, DOLL_MSG_APPEARANCE, FrameMsgValue(word), nullptr);
}

u32 OwnWord() {
  const u32 agent = CharCliAgentGetControlled();
  return agent ? CharCliAgentGetAppearance(agent) : 0;
}

u32 ChapterSum(u32 field, u32 profession, u32 sex) {
  u32 n = 0;
  for (u32 chapter = 0; chapter < 3; ++chapter)
    n += ConstCharGetAppearanceRange(field, chapter, profession, sex);
  return n;
}

void PlaySound() {
  char16_t name[8];
  FileIdToName(GM_STYLIST_SOUND, name);
  UiPlaySound(name, false);
}

// Every equipment slot of the inventory's agent to a doll; the headgear
// slots empty while it is not shown.
void DressSlots(u32 doll, bool showHelm) {
  const u32 visibility = CharCliGetVisibilityFlags();
  const u32 agent = ItemCliHasInventory() ? ItemCliGetInventoryAgent() : 0;
  const u32 hidden[2] = {ItemCliTypeGetEquipSlot(ITEM_TYPE_HEADGEAR_A),
                         ItemCliTypeGetEquipSlot(ITEM_TYPE_HEADGEAR_B)};
  for (u32 slot = 0; slot < DOLL_SLOTS; ++slot) {
    if ((slot == 7 && !(visibility & 0x20)) || (slot == 8 && !(visibility & 0x80)))
      continue;
    u32 flags = 0;
    u32 item = agent ? ItemCliGetEquippedItem(agent, slot, &flags) : 0;
    if (!showHelm && (slot == hidden[0] || slot == hidden[1]))
      item = 0;
    GmDollSlot s{item, slot, 0};
    FrameSendMessage(doll, DOLL_MSG_SLOT, &s, nullptr);
  }
}

// A fade in of the new look: 0 to 1 over a second, stepped by the fade
// timer.
constexpr float FADE_SECONDS = 1.0f, FADE_STEP = 0.01666f;

// ---- the preview ----

struct Preview {
  u32 frameId = 0;
  u32 face = NO_INDEX, hairColor = NO_INDEX, style = NO_INDEX, size = NO_INDEX, skin = NO_INDEX;
  bool changeSex = false;
  bool showHelm = false;
  GmStylistFade fade;
};

void DressPreview(Preview* p, bool fade) {
  DressSlots(p->frameId, p->showHelm);
  ToDollWord(p->frameId, GmStylistAppearanceBuild(p->style, p->hairColor, p->skin, p->face,
                                                   p->size, p->changeSex));
  if (fade) {
    GmStylistDollLevel(p->frameId, 0);
    GmStylistFadeStart(p->frameId, &p->fade);
  }
}

// ---- the picker and its icons ----

struct Icon {
  u32 frameId = 0;
  u32 index = 0;
  bool selected = false;
};


struct Picker {
  u32 frameId = 0;
  u32 property = CHAR_LOOK_FACE;
  u32 selected = NO_INDEX;
  u32 icons = 0;
  u32 base = 0;
  GmStylistFade fade;
};

// The chosen icon is brought into view once the row has been laid out; until
// then this timer asks again.
constexpr u32 SCROLL_TIMER = 1;
constexpr float SCROLL_RETRY = 0.01666f;

u32 IconsView(const Picker* p) {
  return FrameGetChild(p->frameId, PICKER_CHILD_ICONS);
}
u32 IconList(const Picker* p) {
  const u32 view = IconsView(p);
  return view ? CtlViewGetPage(view) : 0;
}
u32 IconFrame(const Picker* p, u32 i) {
  const u32 list = IconList(p);
  return list && i < p->icons ? CtlFrameListGetItemFrameId(list, i) : 0;
}

// The icons left to right, a gap before each that leaves room for the
// chosen one's grown border; as tall as the view leaves room for.
void IconRowLayout(const TArray<u32>& items, const FrameLayoutMsg* layout) {
  if (!layout || layout->width <= 0 || layout->height <= 0)
    return;
  float margins[4] = {0, 0, layout->width, layout->height};
  FrameMarginsParams size = {};
  size.inputMask = FrameMarginsParams::INPUT_WIDTH | FrameMarginsParams::INPUT_HEIGHT;
  size.width = ICON_SIZE;
  size.height = std::min(ICON_SIZE, layout->height);
  for (u32 item : items) {
    FrameMarginsApply(ICON_GAP, FRAME_MARGINS_LEFT, margins);
    if (margins[2] - margins[0] < ICON_SIZE)
      break;
    FrameMarginsPlaceChild(item, ICON_MARGINS, margins, &size);
  }
}

void IconRowMeasure(const TArray<u32>& items, const FrameMeasureMsg* measure) {
  if (!measure || !measure->outDims)
    return;
  const u32 n = items.Count();
  measure->outDims[0] = n ? ICON_GAP + float(n) * (ICON_SIZE + ICON_GAP) : 0;
  measure->outDims[1] =
      n ? (measure->availHeight > 0 ? std::min(ICON_SIZE, measure->availHeight) : ICON_SIZE) : 0;
}


u32 IconWord(const Picker* p, u32 i) {
  const u32 limit = p->property == CHAR_LOOK_HAIR_STYLE ? 64 : 32;
  u32 word = i < limit ? Replace(p->base, p->property, i) : p->base;
  if (p->property == CHAR_LOOK_HAIR_COLOR)
    word = GmStylistHairColorIconWord(word);
  return word;
}

void DressIcons(Picker* p) {
  for (u32 i = 0; i < p->icons; ++i) {
    const u32 icon = IconFrame(p, i);
    if (!icon)
      continue;
    ToDollWord(icon, IconWord(p, i));
    GmDollView view{3, 1};
    FrameSendMessage(icon, DOLL_MSG_VIEW, &view, nullptr);
    GmStylistDollLevel(icon, 0);
  }
  GmStylistFadeStart(p->frameId, &p->fade);
}

void SetHighest(Picker* p, u32 highest) {
  const u32 list = IconList(p);
  if (!list)
    return;
  FrameSendMessage(list, CTL_FRAMELIST_MSG_CLEAR, nullptr, nullptr);
  p->icons = highest == NO_INDEX ? 0 : highest + 1;
  for (u32 i = 0; i < p->icons; ++i) {
    u32 index = i;
    CtlFrameListAddItem(list, DOLL_STYLES, i, &GmStylistIconProc, &index);
  }
  if (const u32 icon = p->selected != NO_INDEX ? IconFrame(p, p->selected) : 0)
    FrameSendMessage(icon, ICON_MSG_SELECTED, FrameMsgValue(1), nullptr);
  DressIcons(p);
}

void Select(Picker* p, u32 index) {
  if (const u32 old = p->selected != NO_INDEX ? IconFrame(p, p->selected) : 0)
    FrameSendMessage(old, ICON_MSG_SELECTED, FrameMsgValue(0), nullptr);
  p->selected = index;
  if (const u32 icon = index != NO_INDEX ? IconFrame(p, index) : 0)
    FrameSendMessage(icon, ICON_MSG_SELECTED, FrameMsgValue(1), nullptr);
}

// Scrolls the row so that the chosen icon shows whole, by the least move;
// false while the row has not been laid out yet.
bool ScrollToSelection(const Picker* p) {
  const u32 view = IconsView(p);
  const u32 icon = p->selected != NO_INDEX ? IconFrame(p, p->selected) : 0;
  if (!view || !icon)
    return true;
  float pos[2], size[2];
  FrameGetGeometry(icon, pos, size, nullptr, nullptr);
  if (size[0] <= 0)
    return false;
  CtlViewScrollData h = {};
  CtlViewGetScrollH(view, &h);
  if (!h.size)
    return true;  // the row fits: no bar
  // The icon's span in the row, the chosen border's growth included, and
  // the span the view shows from the bar's position.
  const float left = pos[0] - ICON_SELECTED_GROW, right = pos[0] + size[0] + ICON_SELECTED_GROW;
  const float shown = float(h.position), width = float(h.size);
  if (left < shown)
    CtlViewSetScrollPosH(view, s32(std::floor(left)));
  else if (right > shown + width)
    CtlViewSetScrollPosH(view, s32(std::ceil(right - width)));
  return true;
}

void ScrollIntoView(Picker* p) {
  if (!ScrollToSelection(p))
    FrameSetTimer(p->frameId, SCROLL_TIMER, SCROLL_RETRY);
}

// ---- the dialog ----

class CStylist {
 public:
  explicit CStylist(u32 frame) : m_frameId(frame) {}

  void Create() {
    for (const auto& [id, text, name] :
         {std::tuple{GM_STYLIST_CHILD_GENDER, TEXT_GENDER, u"CheckboxGender"},
          std::tuple{GM_STYLIST_CHILD_HELM, TEXT_HELM, u"CheckboxHelm"}})
      FrameCreate(m_frameId, CHECK_STYLES, id, &UiCtlBtnProc,
                  const_cast<char16_t*>(TextEncode(text)), name);
    for (const auto& [id, text, name] :
         {std::tuple{GM_STYLIST_CHILD_APPLY, TEXT_APPLY, u"Apply"},
          std::tuple{GM_STYLIST_CHILD_CANCEL, TEXT_CANCEL, u"Cancel"},
          std::tuple{GM_STYLIST_CHILD_RANDOM, TEXT_RANDOM, u"Random"}})
      FrameCreate(m_frameId, BUTTON_STYLES, id, &UiCtlBtnProc,
                  const_cast<char16_t*>(TextEncode(text)), name);
    FrameCreate(m_frameId, DOLL_STYLES, GM_STYLIST_CHILD_PREVIEW, &GmStylistPreviewProc, nullptr,
                u"Preview");
    for (u32 i = 0; i < std::size(LABELS); ++i)
      FrameCreate(m_frameId, 0, LABEL_FIRST + i, &CtlTextProc,
                  const_cast<char16_t*>(TextEncode(LABELS[i].text)), LABELS[i].name);
    for (const auto& [id, property, name] :
         {std::tuple{GM_STYLIST_CHILD_STYLES, CHAR_LOOK_HAIR_STYLE, u"HairStylePicker"},
          std::tuple{GM_STYLIST_CHILD_HAIR_COLORS, CHAR_LOOK_HAIR_COLOR, u"HairColorPicker"},
          std::tuple{GM_STYLIST_CHILD_FACES, CHAR_LOOK_FACE, u"FacePicker"},
          std::tuple{GM_STYLIST_CHILD_SKIN_COLORS, CHAR_LOOK_SKIN, u"SkinColorPicker"}})
      if (const u32 picker = FrameCreate(m_frameId, 0, id, &GmStylistPickerProc, nullptr, name))
        FrameSendMessage(picker, GM_STYLIST_PICKER_MSG_PROPERTY, FrameMsgValue(property), nullptr);
    if (const u32 slider =
            FrameCreate(m_frameId, 0, GM_STYLIST_CHILD_SIZE, &UiCtlSliderProc, nullptr,
                        u"SizeSlider")) {
      const s32 range[2] = {0, s32(GM_STYLIST_SIZES - 1)};
      FrameSendMessage(slider, CTL_SLIDER_MSG_SET_RANGE, const_cast<s32*>(range), nullptr);
    }
    FrameSetForm(m_frameId, u"GmView-Hair");

    m_current = OwnWord();
    m_changeSex = false;
    ToPreview(PREVIEW_SEX, 0);
    Ranges();
    for (u32 id : PICKERS)
      ToChild(id, GM_STYLIST_PICKER_MSG_BASE, SexWord(m_current));
    m_choice = {NO_INDEX, NO_INDEX, NO_INDEX, NO_INDEX, NO_INDEX};
    SelectStyle(Field(CHAR_LOOK_HAIR_STYLE, m_current));
    SelectHairColor(Field(CHAR_LOOK_HAIR_COLOR, m_current));
    SelectFace(Field(CHAR_LOOK_FACE, m_current));
    SelectSkin(Field(CHAR_LOOK_SKIN, m_current));
    SelectSize(GmStylistSizeIndex(m_current));
    UpdateApply();
    for (u32 id : PICKERS)
      ToChild(id, GM_STYLIST_PICKER_MSG_SCROLL, 0);
  }

  void OnNotify(const FrameNotifyRecord* n) {
    switch (n->childId) {
      case GM_STYLIST_CHILD_APPLY:
        if (n->notifyId == CTLBTN_NOTIFY_CLICK)
          Confirm();
        return;
      case GM_STYLIST_CHILD_CANCEL:
        if (n->notifyId == CTLBTN_NOTIFY_CLICK)
          FrameDestroy(m_frameId);
        return;
      case GM_STYLIST_CHILD_CONFIRM:
        if (n->notifyId == GM_STYLIST_NOTIFY_CONFIRMED) {
          CharCliSendHairstyle(GmStylistAppearanceBuild(m_choice.style, m_choice.hairColor,
                                                        m_choice.skin, m_choice.face,
                                                        m_choice.size, Checked(GM_STYLIST_CHILD_GENDER)));
          PlaySound();
          FrameDestroy(m_frameId);
        }
        return;
      case GM_STYLIST_CHILD_RANDOM:
        if (n->notifyId == CTLBTN_NOTIFY_CLICK)
          Random();
        break;
      case GM_STYLIST_CHILD_GENDER:
        if (n->notifyId == CTLBTN_NOTIFY_CLICK)
          ChangeSex(Checked(GM_STYLIST_CHILD_GENDER));
        break;
      case GM_STYLIST_CHILD_HELM:
        if (n->notifyId == CTLBTN_NOTIFY_CLICK)
          ToPreview(PREVIEW_HELM, Checked(GM_STYLIST_CHILD_HELM) ? 1 : 0);
        return;
      case GM_STYLIST_CHILD_STYLES:
      case GM_STYLIST_CHILD_HAIR_COLORS:
      case GM_STYLIST_CHILD_FACES:
      case GM_STYLIST_CHILD_SKIN_COLORS:
        if (n->notifyId != GM_STYLIST_NOTIFY_PICK)
          return;
        if (n->childId == GM_STYLIST_CHILD_STYLES)
          SelectStyle(n->value);
        else if (n->childId == GM_STYLIST_CHILD_HAIR_COLORS)
          SelectHairColor(n->value);
        else if (n->childId == GM_STYLIST_CHILD_FACES)
          SelectFace(n->value);
        else
          SelectSkin(n->value);
        break;
      case GM_STYLIST_CHILD_SIZE:
        if (n->notifyId != CTL_SLIDER_NOTIFY_VALUE && n->notifyId != CTL_SLIDER_NOTIFY_RELEASE)
          return;
        SelectSize(n->value);
        break;
      default:
        return;
    }
    UpdateApply();
  }

  void Choice(GmStylistChoice* out, bool* changeSex) const {
    *out = m_choice;
    *changeSex = m_changeSex;
  }

 private:
  static constexpr u32 PICKERS[4] = {GM_STYLIST_CHILD_STYLES, GM_STYLIST_CHILD_HAIR_COLORS,
                                     GM_STYLIST_CHILD_FACES, GM_STYLIST_CHILD_SKIN_COLORS};

  u32 Child(u32 id) const { return FrameGetChild(m_frameId, id); }
  void ToChild(u32 id, u32 msgId, u32 value) const {
    if (const u32 child = Child(id))
      FrameSendMessage(child, msgId, FrameMsgValue(value), nullptr);
  }
  void ToPreview(u32 msgId, u32 value) const { ToChild(GM_STYLIST_CHILD_PREVIEW, msgId, value); }
  bool Checked(u32 id) const {
    u32 on = 0;
    if (const u32 box = Child(id))
      FrameSendMessage(box, CTLBTN_MSG_GET_CHECKED, nullptr, &on);
    return on != 0;
  }

  u32 Profession() const { return Field(CHAR_LOOK_PROFESSION, m_current); }
  u32 Sex() const { return Field(CHAR_LOOK_SEX, m_current) ^ (m_changeSex ? 1 : 0); }
  // The current word with the sex in effect.
  u32 SexWord(u32 word) const { return m_changeSex ? Replace(word, CHAR_LOOK_SEX, Sex()) : word; }

  void Ranges() {
    m_highestFace = GmStylistHighest(CHAR_LOOK_FACE, Profession(), Sex());
    m_highestStyle = GmStylistHighest(CHAR_LOOK_HAIR_STYLE, Profession(), Sex());
    m_highestHairColor = GmStylistHighest(CHAR_LOOK_HAIR_COLOR, Profession(), Sex());
    m_highestSkin = GmStylistHighest(CHAR_LOOK_SKIN, Profession(), Sex());
    ToChild(GM_STYLIST_CHILD_STYLES, GM_STYLIST_PICKER_MSG_HIGHEST, m_highestStyle);
    ToChild(GM_STYLIST_CHILD_HAIR_COLORS, GM_STYLIST_PICKER_MSG_HIGHEST, m_highestHairColor);
    ToChild(GM_STYLIST_CHILD_FACES, GM_STYLIST_PICKER_MSG_HIGHEST, m_highestFace);
    ToChild(GM_STYLIST_CHILD_SKIN_COLORS, GM_STYLIST_PICKER_MSG_HIGHEST, m_highestSkin);
  }

  // A choice in one of the icon pickers: kept in its range, then shown on
  // the preview and marked in the picker.
  void SelectInPicker(u32* chosen, u32 v, u32 highest, u32 previewMsg, u32 picker) {
    *chosen = GmStylistSelect(v, highest);
    ToPreview(previewMsg, *chosen);
    ToChild(picker, GM_STYLIST_PICKER_MSG_SELECT, *chosen);
  }
  void SelectStyle(u32 v) {
    SelectInPicker(&m_choice.style, v, m_highestStyle, PREVIEW_STYLE, GM_STYLIST_CHILD_STYLES);
  }
  void SelectHairColor(u32 v) {
    SelectInPicker(&m_choice.hairColor, v, m_highestHairColor, PREVIEW_HAIR_COLOR,
                   GM_STYLIST_CHILD_HAIR_COLORS);
  }
  void SelectFace(u32 v) {
    SelectInPicker(&m_choice.face, v, m_highestFace, PREVIEW_FACE, GM_STYLIST_CHILD_FACES);
  }
  void SelectSkin(u32 v) {
    SelectInPicker(&m_choice.skin, v, m_highestSkin, PREVIEW_SKIN, GM_STYLIST_CHILD_SKIN_COLORS);
  }
  void SelectSize(u32 v) {
    m_choice.size = GmStylistSelect(v, GM_STYLIST_SIZES - 1);
    ToPreview(PREVIEW_SIZE, m_choice.size);
    if (const u32 slider = Child(GM_STYLIST_CHILD_SIZE))
      FrameSendMessage(slider, CTL_SLIDER_MSG_SET_VALUE, FrameMsgValue(m_choice.size), nullptr);
  }

  void Random() {
    const u32 p = Profession(), s = Sex();
    auto pick = [&](u32 field) {
      const u32 count = ChapterSum(field, p, s);
      return count ? RandomGet() % count : 0;
    };
    SelectFace(pick(CHAR_LOOK_FACE));
    SelectHairColor(pick(CHAR_LOOK_HAIR_COLOR));
    SelectStyle(pick(CHAR_LOOK_HAIR_STYLE));
    SelectSkin(pick(CHAR_LOOK_SKIN));
  }

  void ChangeSex(bool on) {
    m_changeSex = on;
    ToPreview(PREVIEW_SEX, on ? 1 : 0);
    Ranges();
    SelectStyle(m_choice.style);
    SelectHairColor(m_choice.hairColor);
    SelectFace(m_choice.face);
    SelectSkin(m_choice.skin);
    SelectSize(m_choice.size);
    const u32 base = GmStylistAppearanceBuildFrom(
        m_current, Field(CHAR_LOOK_HAIR_STYLE, m_current), Field(CHAR_LOOK_HAIR_COLOR, m_current),
        Field(CHAR_LOOK_SKIN, m_current), Field(CHAR_LOOK_FACE, m_current), 8, on);
    for (u32 id : PICKERS)
      ToChild(id, GM_STYLIST_PICKER_MSG_BASE, base);
  }

  void UpdateApply() {
    const bool differs = m_changeSex || m_choice.face != Field(CHAR_LOOK_FACE, m_current) ||
                         m_choice.hairColor != Field(CHAR_LOOK_HAIR_COLOR, m_current) ||
                         m_choice.style != Field(CHAR_LOOK_HAIR_STYLE, m_current) ||
                         m_choice.skin != Field(CHAR_LOOK_SKIN, m_current) ||
                         m_choice.size != GmStylistSizeIndex(m_current);
    if (const u32 apply = Child(GM_STYLIST_CHILD_APPLY))
      FrameEnable(apply, differs);
  }

  void Confirm() {
    if (const u32 old = Child(GM_STYLIST_CHILD_CONFIRM))
      FrameDestroy(old);
    const u32 text = Checked(GM_STYLIST_CHILD_GENDER) ? TEXT_CONFIRM_SEX : TEXT_CONFIRM;
    UiCtlDlgAskYesNo(m_frameId, CONFIRM_STYLES, GM_STYLIST_CHILD_CONFIRM, TextEncode(text));
  }

  u32 m_frameId;
  u32 m_current = 0;
  bool m_changeSex = false;
  GmStylistChoice m_choice{NO_INDEX, NO_INDEX, NO_INDEX, NO_INDEX, NO_INDEX};
  u32 m_highestFace = NO_INDEX, m_highestStyle = NO_INDEX, m_highestHairColor = NO_INDEX,
      m_highestSkin = NO_INDEX;
};

}  // namespace gmstylist_impl

u32 GmStylistSelect(u32 v, u32 m) {
  if (v == m + 1)
    return 0;
  return v > m ? m : v;
}

u32 GmStylistSizeIndex(u32 appearance) {
  return u32(CharCliAppearanceUnpack(CHAR_LOOK_HEIGHT, appearance) - 8) & 15;
}

u32 GmStylistAppearanceBuildFrom(u32 current, u32 style, u32 hairColor, u32 skin, u32 face,
                                 u32 size, bool changeSex) {
  namespace s = gmstylist_impl;
  u32 word = current;
  if (style < 64)
    word = s::Replace(word, CHAR_LOOK_HAIR_STYLE, style);
  if (hairColor < 32)
    word = s::Replace(word, CHAR_LOOK_HAIR_COLOR, hairColor);
  if (skin < 32)
    word = s::Replace(word, CHAR_LOOK_SKIN, skin);
  if (face < 32)
    word = s::Replace(word, CHAR_LOOK_FACE, face);
  if (size <= 15)
    word = s::Replace(word, CHAR_LOOK_HEIGHT, (size - 8) & 15);
  if (changeSex)
    word = s::Replace(word, CHAR_LOOK_SEX, s::Field(CHAR_LOOK_SEX, word) ^ 1);
  return word;
}

u32 GmStylistAppearanceBuild(u32 style, u32 hairColor, u32 skin, u32 face, u32 size,
                             bool changeSex) {
  return GmStylistAppearanceBuildFrom(gmstylist_impl::OwnWord(), style, hairColor, skin, face,
                                      size, changeSex);
}

u32 GmStylistHairColorIconWord(u32 appearance) {
  namespace s = gmstylist_impl;
  const u32 profession = s::Field(CHAR_LOOK_PROFESSION, appearance);
  const u32 sex = s::Field(CHAR_LOOK_SEX, appearance);
  const u32 style = s::Field(CHAR_LOOK_HAIR_STYLE, appearance);
  for (const s::IconStyle& row : s::ICON_STYLES)
    if (row.profession == profession && row.sex == sex && row.style == style)
      return s::Replace(appearance, CHAR_LOOK_HAIR_STYLE, row.shown);
  return appearance;
}

u32 GmStylistHighest(u32 field, u32 profession, u32 sex) {
  namespace s = gmstylist_impl;
  u32 count = 0;
  switch (field) {
    case CHAR_LOOK_FACE:
      count = s::ChapterSum(CHAR_LOOK_FACE, profession, sex);
      break;
    case CHAR_LOOK_HAIR_STYLE:
      count = ConstCharGetHairStyleCount(profession, sex);
      break;
    case CHAR_LOOK_HAIR_COLOR:
      count = ConstCharGetHairColorCount(profession);
      break;
    case CHAR_LOOK_SKIN:
      count = ConstCharGetSkinColorCount(profession);
      break;
  }
  return count - 1;
}

bool GmStylistGetChoice(u32 frame, GmStylistChoice* out, bool* changeSex) {
  if (!out || !changeSex || !FrameIsValid(frame) || !FrameHasClass(frame, &GmStylistProc))
    return false;
  FrameSendMessage(frame, GM_STYLIST_MSG_GET_CHOICE, out, changeSex);
  return true;
}

u32 GmStylistProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  namespace s = gmstylist_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      if (!hdr->param || *hdr->param)
        return 0;
      auto* stylist = new s::CStylist(hdr->frameId);
      *hdr->param = reinterpret_cast<unsigned_ptr>(stylist);
      stylist->Create();
      return 0;
    }
    case FRAME_MSG_DESTROY:
      FrameProcStateDestroy<s::CStylist>(hdr);
      return 0;
    case FRAME_MSG_NOTIFY:
      if (const auto* n = static_cast<const FrameNotifyRecord*>(msg);
          n && n->frameId != hdr->frameId && FrameGetParent(n->frameId) == hdr->frameId)
        if (s::CStylist* stylist = FrameProcState<s::CStylist>(hdr)) {
          stylist->OnNotify(n);
          return 0;
        }
      break;
    case GM_STYLIST_MSG_GET_CHOICE:
      if (s::CStylist* stylist = FrameProcState<s::CStylist>(hdr); stylist && msg && param)
        stylist->Choice(static_cast<GmStylistChoice*>(msg), static_cast<bool*>(param));
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 GmStylistPreviewProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  namespace s = gmstylist_impl;
  const u32 frame = hdr->frameId;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      s::Preview* p = FrameProcStateCreate<s::Preview>(hdr);
      if (!p)
        return 0;
      FrameAddClass(frame, &GmDollProc, 0);
      FrameAddClass(frame, &UiCtlPanelProc, 1);
      s::ToDollWord(frame, s::OwnWord());
      s::DressPreview(p, true);
      FrameSetMouseFlags(frame, FRAME_MOUSE_LEFT | FRAME_MOUSE_DROP, 0);
      GmStylistRingColour(frame, 0xFF808080);
      GmDollMouse mouse{1, 1, 3};
      FrameSendMessage(frame, DOLL_MSG_MOUSE, &mouse, nullptr);
      GmDollView view{3, 1};
      FrameSendMessage(frame, DOLL_MSG_VIEW, &view, nullptr);
      FrameRegisterMessage(frame, UI_MSG_ITEM_EQUIPPED);
      FrameRegisterMessage(frame, UI_MSG_ITEM_UNEQUIPPED);
      return 0;
    }
    case FRAME_MSG_DESTROY:
      FrameProcStateDestroy<s::Preview>(hdr);
      return 0;
  }
  s::Preview* p = FrameProcState<s::Preview>(hdr);
  if (!p)
    return FrameCallBaseProc(hdr, msg, param);
  const u32 value = FrameMsgValueOf(msg);
  switch (hdr->msgId) {
    case s::PREVIEW_FACE: p->face = value; break;
    case s::PREVIEW_SEX: p->changeSex = value != 0; break;
    case s::PREVIEW_HAIR_COLOR: p->hairColor = value; break;
    case s::PREVIEW_STYLE: p->style = value; break;
    case s::PREVIEW_SIZE: p->size = value; break;
    case s::PREVIEW_SKIN: p->skin = value; break;
    case s::PREVIEW_HELM: p->showHelm = value != 0; break;
    case UI_MSG_ITEM_EQUIPPED:
    case UI_MSG_ITEM_UNEQUIPPED:
      break;
    case FRAME_MSG_TIMER:
      if (const auto* t = static_cast<const FrameTimerMsg*>(msg); t && t->timerId == GM_STYLIST_FADE_TIMER) {
        GmStylistDollLevel(frame, GmStylistFadeStep(frame, &p->fade, t->elapsed));
        return 0;
      }
      return FrameCallBaseProc(hdr, msg, param);
    default:
      return FrameCallBaseProc(hdr, msg, param);
  }
  // A new size keeps the fade running; every other change starts it again.
  s::DressPreview(p, hdr->msgId != s::PREVIEW_SIZE);
  return 0;
}

u32 GmStylistPickerProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  namespace s = gmstylist_impl;
  const u32 frame = hdr->frameId;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
      if (s::Picker* p = FrameProcStateCreate<s::Picker>(hdr))
        GmStylistIconsCreate(p->frameId);
      return 0;
    case FRAME_MSG_DESTROY:
      FrameProcStateDestroy<s::Picker>(hdr);
      return 0;
  }
  s::Picker* p = FrameProcState<s::Picker>(hdr);
  if (!p)
    return FrameCallBaseProc(hdr, msg, param);
  const u32 value = FrameMsgValueOf(msg);
  switch (hdr->msgId) {
    case GM_STYLIST_PICKER_MSG_BASE:
      p->base = value;
      s::DressIcons(p);
      return 0;
    case GM_STYLIST_PICKER_MSG_SELECT:
      s::Select(p, value);
      return 0;
    case GM_STYLIST_PICKER_MSG_HIGHEST:
      s::SetHighest(p, value);
      return 0;
    case GM_STYLIST_PICKER_MSG_PROPERTY:
      p->property = value;
      return 0;
    case GM_STYLIST_PICKER_MSG_SCROLL:
      s::DressIcons(p);
      s::ScrollIntoView(p);
      return 0;
    case FRAME_MSG_TIMER:
      if (const auto* t = static_cast<const FrameTimerMsg*>(msg); t && t->timerId == GM_STYLIST_FADE_TIMER) {
        const float level = GmStylistFadeStep(frame, &p->fade, t->elapsed);
        for (u32 i = 0; i < p->icons; ++i)
          if (const u32 icon = s::IconFrame(p, i))
            GmStylistDollLevel(icon, level);
        return 0;
      } else if (t && t->timerId == s::SCROLL_TIMER) {
        s::ScrollIntoView(p);
        return 0;
      }
      break;
    case GM_STYLIST_PICKER_MSG_GET:
      if (auto* out = static_cast<GmStylistPickerState*>(param))
        *out = {p->property, p->selected, p->icons, p->base};
      return 0;
    case FRAME_MSG_NOTIFY:
      // An icon's press comes through the list and the view as the list's
      // notice of an item.
      if (const auto* n = static_cast<const FrameNotifyRecord*>(msg);
          n && n->childId == s::PICKER_CHILD_ICONS && FrameGetParent(n->frameId) == frame &&
          n->notifyId == CTL_FRAMELIST_NOTIFY_ITEM) {
        const auto* item = reinterpret_cast<const FrameNotifyRecord*>(n->param);
        if (item && item->notifyId == GM_STYLIST_NOTIFY_PICK && item->value < p->icons)
          FrameNotify(frame, GM_STYLIST_NOTIFY_PICK, item->value, 0);
        return 0;
      }
      break;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

void GmStylistIconBorder(u32 frame, const float client[4], bool selected) {
  namespace s = gmstylist_impl;
  char16_t name[3];
  FileIdToName(selected ? s::ICON_ART_SELECTED : s::ICON_ART, name);
  const float grow = selected ? s::ICON_SELECTED_GROW : 0;
  const float rect[4] = {client[0] - grow, client[1] - grow, client[2] + grow, client[3] + grow};
  FrameAddArtBorder(frame, rect, name, Coord2u{32, 32}, s::TEX_OP_BLEND, 0, 0, nullptr);
}

u32 GmStylistIconProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  namespace s = gmstylist_impl;
  const u32 frame = hdr->frameId;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      s::Icon* icon = FrameProcStateCreate<s::Icon>(hdr);
      if (!icon)
        return 0;
      const auto* index = FrameCreateParamAs<u32>(msg);
      icon->index = index ? *index : 0;
      FrameAddClass(frame, &GmDollProc, 0);
      GmDollMouse mouse{0, 0, 14};
      FrameSendMessage(frame, DOLL_MSG_MOUSE, &mouse, nullptr);
      GmStylistRingColour(frame, s::ICON_COLOUR);
      FrameSetMouseFlags(frame, FRAME_MOUSE_LEFT, 0);
      return 0;
    }
    case FRAME_MSG_DESTROY:
      FrameProcStateDestroy<s::Icon>(hdr);
      return 0;
  }
  s::Icon* icon = FrameProcState<s::Icon>(hdr);
  if (!icon)
    return FrameCallBaseProc(hdr, msg, param);
  switch (hdr->msgId) {
    case s::ICON_MSG_SELECTED:
      icon->selected = FrameMsgValueOf(msg) != 0;
      GmStylistRingColour(frame, icon->selected ? s::ICON_SELECTED_COLOUR : s::ICON_COLOUR);
      FrameClearContent(frame);
      return 0;
    case FRAME_MSG_PAINT_DONE:
      if (const auto* done = static_cast<const FramePaintDoneMsg*>(msg))
        GmStylistIconBorder(frame, done->clientRect, icon->selected);
      break;
    case FRAME_MSG_MOUSE_DOWN:
      if (const auto* m = static_cast<const FrameMouseMsg*>(msg); m && m->button == 0) {
        FrameNotify(frame, GM_STYLIST_NOTIFY_PICK, icon->index, 0);
        return 0;
      }
      break;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

void GmStylistFadeStart(u32 frame, GmStylistFade* fade) {
  fade->elapsed = 0;
  FrameSetTimer(frame, GM_STYLIST_FADE_TIMER, gmstylist_impl::FADE_STEP);
}

float GmStylistFadeStep(u32 frame, GmStylistFade* fade, float elapsed) {
  using gmstylist_impl::FADE_SECONDS;
  fade->elapsed = std::min(FADE_SECONDS, fade->elapsed + std::max(0.0f, elapsed));
  if (fade->elapsed < FADE_SECONDS)
    FrameSetTimer(frame, GM_STYLIST_FADE_TIMER, gmstylist_impl::FADE_STEP);
  return fade->elapsed / FADE_SECONDS;
}

void GmStylistDollLevel(u32 doll, float level) {
  FrameSendMessage(doll, DOLL_MSG_LEVEL, &level, nullptr);
}

void GmStylistRingColour(u32 doll, u32 colour, bool immediate) {
  GmDollRingColour ring{u8(colour), u8(colour >> 8), u8(colour >> 16), u8(colour >> 24),
                        immediate ? 1u : 0u};
  FrameSendMessage(doll, DOLL_MSG_RING_COLOUR, &ring, nullptr);
}

u32 GmStylistIconsCreate(u32 picker) {
  namespace s = gmstylist_impl;
  CtlViewChild page = {0, &CtlFrameListProc, nullptr};
  const u32 view = FrameCreate(picker, s::ICONS_VIEW_STYLES, s::PICKER_CHILD_ICONS,
                               &UiCtlViewProc, &page, u"Icons");
  const u32 list = view ? CtlViewGetPage(view) : 0;
  if (list) {
    FrameSendMessage(list, CTL_FRAMELIST_MSG_SET_LAYOUT,
                     reinterpret_cast<void*>(&s::IconRowLayout), nullptr);
    FrameSendMessage(list, CTL_FRAMELIST_MSG_SET_MEASURE,
                     reinterpret_cast<void*>(&s::IconRowMeasure), nullptr);
  }
  FrameSetForm(picker, u"GmView-StylistOptions");
  return list;
}
