// The character-type page.
#include "game/ui/uichartype.h"

#include <string>

#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "engine/controls/ctlbtn.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/frametext.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grtexmod.h"
#include "engine/gr/grtexture.h"
#include "engine/text/text.h"
#include "game/ui/controls/uictlinstance.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/uiapi.h"
#include "game/ui/uicardselect.h"
#include "game/ui/uiicon.h"

// Named after the file: the library's files compile in batches.
namespace uichartype_impl {

constexpr u32 TEXT_TITLE = 379;
constexpr u32 TEXT_BACK = 27;
constexpr u32 TEXT_NEXT = 28;
constexpr u32 SOUND_CLICK = 175328;
constexpr u32 TITLE_STYLES = 0x24000;
constexpr u32 BACK_STYLES = 0x22000;
constexpr u32 NEXT_STYLES = 0x24000;
constexpr u32 CARDS_STYLES = 128;
constexpr u32 CARDS_TEXT_STYLE = 9;
constexpr u32 CARD_TEXTURE_FLAGS = 64;
constexpr u32 CARD_LAYER_FLAGS = 384;

struct Card {
  u32 art;
  u32 caption;
};
constexpr Card CARDS[UI_CHAR_TYPE_CARDS] = {{UI_CHAR_TYPE_ART_ROLEPLAY, 380},
                                            {UI_CHAR_TYPE_ART_PVP, 382}};

UiCharTypeSoundProc s_soundProc = nullptr;

void PlayClick() {
  if (s_soundProc) {
    s_soundProc(SOUND_CLICK);
    return;
  }
  char16_t name[3];
  FileIdToName(SOUND_CLICK, name);
  UiPlaySound(name, false);
}

class CCharType : public UiCtlInstance {
 public:
  static bool OnMessage(const FrameMsgHeader*, void*, void*, u32*) { return false; }

  void OnCreate(void*) override {
    const u32 frame = m_frame;
    const std::u16string back = TextEncode(TEXT_BACK);
    const std::u16string next = TextEncode(TEXT_NEXT);
    const std::u16string title = TextEncode(TEXT_TITLE);
    FrameCreate(frame, BACK_STYLES, UI_CHAR_TYPE_CHILD_BACK, &UiCtlBtnProc,
                const_cast<char16_t*>(back.c_str()), u"Back");
    FrameCreate(frame, NEXT_STYLES, UI_CHAR_TYPE_CHILD_NEXT, &UiCtlBtnProc,
                const_cast<char16_t*>(next.c_str()), u"Next");
    if (const u32 t = FrameCreate(frame, TITLE_STYLES, UI_CHAR_TYPE_CHILD_TITLE, &UiCtlTitleProc,
                                  const_cast<char16_t*>(title.c_str()), u"Title"))
      FrameSetLayer(t, 1);
    UiCardSelectParams params = {0.6f, 0.6f, -0.2f, 0.0f, 1.0f, 4};
    const u32 cards =
        FrameCreate(frame, CARDS_STYLES, UI_CHAR_TYPE_CHILD_CARDS, &UiCardSelectProc, &params,
                    nullptr);
    if (cards) {
      FrameSetLayer(cards, -1);
      FrameSetTextStyle(cards, CARDS_TEXT_STYLE);
      for (u32 i = 0; i < UI_CHAR_TYPE_CARDS; ++i) {
        HGrMaterial material = UiCardMaterialFromFile(CARDS[i].art, true);
        UiCardSelectAdd add = {1, material, 0, 0, 1, 1};
        FrameSendMessage(cards, UI_CARD_MSG_ADD, &add, nullptr);
        if (material)
          HandleClose(material);
        const std::u16string caption = TextEncode(CARDS[i].caption);
        UiCardSelectCaption text = {i, 0, cards, caption.c_str()};
        FrameSendMessage(cards, UI_CARD_MSG_SET_CAPTION, &text, nullptr);
      }
      FrameSendMessage(cards, UI_CARD_MSG_SET_SELECTION, FrameMsgValue(UI_CHAR_TYPE_ROLEPLAY),
                       nullptr);
    }
    FrameSetForm(frame, u"CharCreate-PvpPvm");
  }

  void OnPaintDone(void* msg) override {
    const auto* paint = static_cast<const FramePaintDoneMsg*>(msg);
    if (paint && (paint->invalidLayers & 1))
      UiArtAddFrame(m_frame, paint->frameRect[2] - paint->frameRect[0], 0);
  }

  void OnShow(void* msg) override {
    if (!FrameMsgValueOf(msg))
      return;
    if (const u32 cards = FrameGetChild(m_frame, UI_CHAR_TYPE_CHILD_CARDS))
      FrameSendMessage(cards, UI_CARD_MSG_RESTART_FADE, nullptr, nullptr);
  }

  void OnNotify(void* msg) override {
    const auto* n = static_cast<const FrameNotifyRecord*>(msg);
    if (!n)
      return;
    const u32 frame = m_frame;
    switch (n->childId) {
      case UI_CHAR_TYPE_CHILD_BACK:
        if (n->notifyId != CTLBTN_NOTIFY_CLICK)
          return;
        FrameEnable(frame, false);
        FrameNotify(frame, UI_CHAR_TYPE_NOTIFY_BACK, 0, 0);
        PlayClick();
        return;
      case UI_CHAR_TYPE_CHILD_NEXT:
        if (n->notifyId != CTLBTN_NOTIFY_CLICK)
          return;
        // The page may be gone once its parent heard the answer.
        if (Confirm(frame))
          PlayClick();
        return;
      case UI_CHAR_TYPE_CHILD_CARDS:
        if (n->notifyId == UI_CARD_NOTIFY_SELECT) {
          const auto* select = reinterpret_cast<const UiCardSelectNotify*>(n->param);
          if (select && select->flag == 1)
            Confirm(frame);
        }
        return;
    }
  }

 private:
  // Tells the parent the selected card; false when none is selected.
  static bool Confirm(u32 frame) {
    s32 selected = -1;
    if (const u32 cards = FrameGetChild(frame, UI_CHAR_TYPE_CHILD_CARDS))
      FrameSendMessage(cards, UI_CARD_MSG_GET_SELECTION, &selected, nullptr);
    if (selected < 0)
      return false;
    FrameNotify(frame, UI_CHAR_TYPE_NOTIFY_CHOSEN, u32(selected), 0);
    return true;
  }
};

}  // namespace uichartype_impl

HGrMaterial UiCardMaterialFromFile(u32 fileId, bool enabled) {
  using namespace uichartype_impl;
  if (!GrDeviceExists())
    return nullptr;
  char16_t name[FILE_ID_MAX_PATH];
  FileIdToName(fileId, name);
  HGrTexture texture = GrTextureCreateFromFile(name, CARD_TEXTURE_FLAGS);
  if (!texture)
    return nullptr;
  if (!enabled)
    GrTextureAdjustColor(texture, 0, 1, 0, 0.3f, 0.8f);
  const u32 op = 0, layerFlags = CARD_LAYER_FLAGS;
  // The cards' word 256 is a sort word beyond this engine's sort groups:
  // the material takes the default group, as the carousel's other cards do.
  HGrMaterial material =
      GrMaterialCreate(1, &texture, &op, &layerFlags, nullptr, nullptr, 0, GR_SORT_DEFAULT);
  HandleClose(texture);
  return material;
}

void UiCharTypeSetSoundProc(UiCharTypeSoundProc proc) {
  using namespace uichartype_impl;
  s_soundProc = proc;
}

u32 UiCharTypeProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace uichartype_impl;
  return UiCtlInstanceProc<CCharType>(hdr, msg, param);
}
