// What the account wizards share.
#include "game/ui/account/actwizard.h"

#include <string>

#include "base/os/errdump/ederror.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "engine/frame/framecontent.h"
#include "engine/text/text.h"
#include "game/ui/game/charcreate/charcreate.h"
#include "game/ui/uiart.h"
#include "game/ui/uiicon.h"

void ActWizardShowState(u32 frame, const UiInterfaceState& state, const ActWizardRow* rows,
                        u32 rowCount, const ActWizardState& look) {
  const u32 s = state.GetState();
  ASSERTMSG(state.ValidateState(s), "m_state.ValidateState(state)");
  if (!state.ValidateState(s))
    return;
  // The next link is the forward button's switch: a page sets it (to a
  // state or a marker) while its data are valid.
  const bool hasNext = state.links[s].next != UI_STATE_NONE_INDEX;
  const bool hasPrevious = state.ValidateState(state.links[s].previous);
  for (u32 id = 0; id < rowCount; ++id) {
    const ActWizardRow& row = rows[id];
    if (!row.name)
      continue;
    u32 child = FrameGetChild(frame, id);
    if (!(row.states & (1u << s))) {
      if (child)
        FrameShow(child, false);
      continue;
    }
    if (!child) {
      const std::u16string text = row.textId ? std::u16string(TextEncode(row.textId)) : u"";
      child = FrameCreate(frame, row.styles, id, row.proc,
                          row.textId ? const_cast<char16_t*>(text.c_str()) : nullptr, row.name);
      if (!FrameIsValid(frame) || !child)
        return;
      FrameSetLayer(child, row.layer);
      if (row.framed)
        FrameAddClass(child, &UiPanelArtProc, 0);
    }
    FrameShow(child, !(row.flags & ACT_WIZARD_SHOW_IF_PREVIOUS) || hasPrevious);
    if ((row.flags & ACT_WIZARD_FOCUS) && !FrameIsAncestor(child, FrameGetFocus()))
      FrameSetFocus(child);
    if (row.flags & ACT_WIZARD_ENABLE_IF_NEXT)
      FrameEnable(child, hasNext);
  }
  if (const u32 title = FrameGetChild(frame, ACT_WIZARD_TITLE)) {
    const std::u16string text = TextEncode(look.title);
    FrameSendMessage(title, CHAR_CREATE_TITLE_MSG_SET_TEXT, const_cast<char16_t*>(text.c_str()),
                     nullptr);
  }
  FrameSetForm(frame, look.form);
}

void ActWizardEnableAll(u32 frame, u32 rowCount, bool enable) {
  for (u32 id = 0; id < rowCount; ++id)
    if (const u32 child = FrameGetChild(frame, id))
      FrameEnable(child, enable);
}

void ActWizardClose(u32 frame) {
  FrameFadeOpacity(frame, 1, 0, 0.25f, FRAME_FADE_DESTROY);
  FrameNotify(frame, 6, 0, 0);
}

u32 ActWizardBottomBarProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
      FrameSetMouseFlags(hdr->frameId, 0, ~0u);
      break;
    case FRAME_MSG_PAINT_DONE: {
      const auto* paint = static_cast<const FramePaintDoneMsg*>(msg);
      if (paint && (paint->invalidLayers & 1))
        UiArtAddFrame(hdr->frameId, paint->width, 0);
      break;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}

bool ActWizardMarksClassMessage(u32 msgId, HFrameImageList* list) {
  constexpr u32 ART_MARKS = 157942;
  if (msgId == FRAME_MSG_CLASS_INIT) {
    ASSERTMSG(!*list, "!sm_imageList");
    if (!*list) {
      char16_t art[3];
      FileIdToName(ART_MARKS, art);
      *list = FrameImageListCreate(GR_FORMAT_ARGB_8888, 0, 0, Coord2u{32, 32}, Coord2u{64, 64},
                                   art, 4);
    }
    return true;
  }
  if (msgId == FRAME_MSG_CLASS_SHUTDOWN) {
    ASSERTMSG(*list, "sm_imageList");
    HandleCloseSafe(*list);
    *list = nullptr;
    return true;
  }
  return false;
}
