// The unlock pages' image buttons: a profession's or an item type's icon.
#include <string>
#include <unordered_map>

#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "engine/controls/ctlbtn.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/frameimagelist.h"
#include "engine/text/text.h"
#include "game/const/const.h"
#include "game/ui/game/context/gmapi.h"
#include "game/ui/game/vendor/vendor.h"
#include "game/ui/uitip.h"

namespace vnprofessionbutton_impl {

constexpr float SIZE = 32;
constexpr u32 NO_TEXT = 100298;
constexpr u32 TEXT_ONE = 54505;
constexpr u32 TEXT_TWO = 54506;
constexpr u32 LAYER_ICON = 0, LAYER_CHECK = 1, LAYER_HIGHLIGHT = 2;

// By profession 0 to 11.
constexpr u32 PROFESSION_CELLS[12] = {20, 0, 2, 10, 8, 4, 6, 12, 14, 18, 16, 20};
struct TypeCell {
  u32 type, cell;
};
constexpr TypeCell TYPE_CELLS[12] = {{0, 0},   {27, 2},  {2, 4},   {15, 6},  {5, 8},   {26, 10},
                                     {32, 12}, {35, 14}, {36, 16}, {40, 18}, {12, 20}, {22, 22}};

struct ImageLists {
  HFrameImageList background = nullptr;
  HFrameImageList check = nullptr;
  HFrameImageList highlight = nullptr;
};
ImageLists s_professionLists, s_typeLists;

struct Kind {
  ImageLists* lists;
  u32 backgroundArt, backgroundCells, highlightArt, none;
  u32 (*cell)(u32);
  void (*tooltip)(u32 frame, u32 value);
};

HFrameImageList Make(u32 texOp, u32 value, Coord2u art, u32 file, u32 cells) {
  char16_t name[8];
  FileIdToName(file, name);
  return FrameImageListCreate(GR_FORMAT_ARGB_8888, texOp, value, Coord2u{32, 32}, art, name, cells);
}

void SetTip(u32 frame, const std::u16string& coded) {
  FrameSetTooltip(frame, 0, &UiTipTextProc, const_cast<char16_t*>(coded.c_str()),
                  u32((coded.size() + 1) * sizeof(char16_t)));
}

void ProfessionTip(u32 frame, u32 profession) {
  if (profession >= VN_PROFESSIONS)
    return FrameClearTooltip(frame);
  SetTip(frame, TextEncode(ConstCharGetProfessionName(profession)));
}

void TypeTip(u32 frame, u32 type) {
  if (type >= VN_ITEM_TYPES)
    return FrameClearTooltip(frame);
  auto one = [](u32 text) {
    const std::u16string inner = TextEncode(text);
    return std::u16string(TextEncodeParams(TEXT_ONE, TEXT_PARAM_CODED1, inner.c_str()));
  };
  if (type == 40)
    return SetTip(frame, one(39906));
  u32 a = 0, b = 0;
  if (type == 12) {
    a = 39659;
    b = 39661;
  } else {
    a = GmGetItemTypeTextId(type, 0x10000);
    b = GmGetItemTypeTextId(type, 0x100000);
    if (type == 0)
      std::swap(a, b);
  }
  if (a != NO_TEXT && b != NO_TEXT) {
    const std::u16string first = one(a), second = one(b);
    return SetTip(frame, TextEncodeParams(TEXT_TWO, TEXT_PARAM_CODED1, first.c_str(),
                                          TEXT_PARAM_CODED1 + 1, second.c_str()));
  }
  if (a != NO_TEXT || b != NO_TEXT)
    return SetTip(frame, one(a != NO_TEXT ? a : b));
  LogPrintfAnsi(2, "Vendor: item type %u has no name", type);
  FrameClearTooltip(frame);
}

const Kind PROFESSION = {&s_professionLists, 152638, 22, 152639, VN_PROFESSIONS, &VnProfessionCell,
                         &ProfessionTip};
const Kind ITEM_TYPE = {&s_typeLists, 152635, 24, 152636, VN_ITEM_TYPES, &VnItemTypeCell,
                        &TypeTip};

u32 Handle(const Kind& kind, const FrameMsgHeader* hdr, void* msg, void* param) {
  ImageLists& lists = *kind.lists;
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      if (auto* info = static_cast<FrameClassInfo*>(msg))
        *info->baseProc = &CtlBtnProc;
      return 0;
    case FRAME_MSG_CLASS_INIT:
      if (!lists.background) {
        lists.background = Make(7, 18, Coord2u{256, 128}, kind.backgroundArt, kind.backgroundCells);
        lists.check = Make(7, 18, Coord2u{32, 32}, 152641, 1);
        lists.highlight = Make(14, 0x100000, Coord2u{32, 32}, kind.highlightArt, 1);
      }
      return 0;
    case FRAME_MSG_CLASS_SHUTDOWN:
      for (HFrameImageList* list : {&lists.background, &lists.check, &lists.highlight}) {
        HandleCloseSafe(*list);
        *list = nullptr;
      }
      return 0;
    case FRAME_MSG_CREATE: {
      FrameSetData(hdr->frameId, kind.none);
      const float none[2] = {0, 0};
      FrameSetTooltipRect(hdr->frameId, 8, 1, none);
      return FrameCallBaseProc(hdr, msg, param);
    }
    case FRAME_MSG_PAINT: {
      const auto* paint = static_cast<const FramePaintRecord*>(msg);
      if (!paint || paint->word1 != 0)
        return 0;
      const u32 cell = kind.cell(u32(FrameGetData(hdr->frameId)));
      if (lists.background && cell != VN_ITEM_TYPE_NO_CELL)
        FrameAddImageListContent(hdr->frameId, paint->rect, lists.background,
                                 cell + (CtlGetMsg73(hdr->frameId) ? 1 : 0), LAYER_ICON, nullptr);
      if (lists.check && CtlGetMsg72(hdr->frameId))
        FrameAddImageListContent(hdr->frameId, paint->rect, lists.check, 0, LAYER_CHECK, nullptr);
      if (lists.highlight && FrameIsMouseOver(hdr->frameId))
        FrameAddImageListContent(hdr->frameId, paint->rect, lists.highlight, 0, LAYER_HIGHLIGHT,
                                 nullptr);
      return 0;
    }
    case FRAME_MSG_GET_BORDERS:
      if (auto* b = static_cast<float*>(param))
        b[0] = b[1] = b[2] = b[3] = 0;
      return 0;
    case FRAME_MSG_MEASURE:
      if (auto* m = static_cast<FrameMeasureMsg*>(msg); m && m->outDims) {
        m->outDims[0] = SIZE;
        m->outDims[1] = SIZE;
      }
      return 0;
    case VN_VALUE_BUTTON_MSG_GET:
      ASSERTMSG(param, "value");
      if (param)
        *static_cast<u32*>(param) = u32(FrameGetData(hdr->frameId));
      return 0;
    case VN_VALUE_BUTTON_MSG_SET: {
      const u32 value = FrameMsgValueOf(msg);
      FrameSetData(hdr->frameId, value);
      kind.tooltip(hdr->frameId, value);
      FrameClearContent(hdr->frameId);
      return 0;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}

}  // namespace vnprofessionbutton_impl

u32 VnProfessionCell(u32 profession) {
  if (profession > VN_PROFESSIONS) {
    LogPrintfAnsi(2, "Vendor: profession %u has no icon", profession);
    return vnprofessionbutton_impl::PROFESSION_CELLS[VN_PROFESSIONS];
  }
  return vnprofessionbutton_impl::PROFESSION_CELLS[profession];
}

u32 VnItemTypeCell(u32 itemType) {
  for (const auto& t : vnprofessionbutton_impl::TYPE_CELLS)
    if (t.type == itemType)
      return t.cell;
  return VN_ITEM_TYPE_NO_CELL;
}

u32 VnProfessionButtonProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return vnprofessionbutton_impl::Handle(vnprofessionbutton_impl::PROFESSION, hdr, msg, param);
}

u32 VnUnlockItemTypeButtonProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return vnprofessionbutton_impl::Handle(vnprofessionbutton_impl::ITEM_TYPE, hdr, msg, param);
}
