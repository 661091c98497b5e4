// The auto-complete edit.
#include "engine/controls/ctleditac.h"

#include <algorithm>
#include <string>
#include <unordered_map>

#include "base/os/errdump/ederror.h"
#include "base/rtl/str.h"
#include "engine/controls/ctledit.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctltextsel.h"
#include "engine/controls/ctlview.h"

// Named after the file: the library's files compile in batches.
namespace ctleditac_impl {

constexpr u32 KEY_DOWN = 28;
constexpr u32 KEY_UP = 31;
constexpr u32 LIST_STYLES = CTL_VIEW_STYLE_SCROLL_ON_RIGHT | FRAME_STYLE_POPUP | 0x100 | 0x8;
constexpr u32 ITEM_STYLES = CTL_TEXTSEL_STYLE_ACTIVATE_ON_CLICK | CTL_TEXTSEL_STYLE_SINGLE_LINE |
                            CTL_TEXTSEL_STYLE_SELECT_ON_HOVER | 0x1;

struct Word {
  std::u16string text;
  bool mark;
  u32 code;
};

struct CEditAc {
  u32 frameId = 0;
  std::u16string lastText;
  u32 nextCode = 0;
  std::unordered_multimap<u32, Word> words;  // by StrHashI of the text
  bool mark = false;
};

CEditAc* Of(const FrameMsgHeader* hdr) {
  return hdr->param ? reinterpret_cast<CEditAc*>(*hdr->param) : nullptr;
}

u32 List(const CEditAc* a) {
  return FrameGetChild(a->frameId, CHILD_CANDIDATE_LIST);
}

CtlEditAcParams Params(u32 frameId) {
  CtlEditAcParams p = {&CtlTextSelectableProc, &CtlViewProc, 0, 0, 0, 0, 100};
  FrameSendMessage(frameId, CTL_EDITAC_MSG_PARAMS, nullptr, &p);
  return p;
}

std::u16string EditText(u32 frameId) {
  const u32 length = CtlEditGetLength(frameId);
  std::u16string text(length + 1, u'\0');
  CtlEditGetText(frameId, length + 1, text.data());
  text.resize(StrLen(text.c_str()));
  return text;
}

std::u16string ItemText(u32 item) {
  TArray<char16_t> text;
  CtlTextSelectableGetText(item, &text);
  return text.Count() ? std::u16string(text.Ptr()) : std::u16string();
}

// Whether a text begins with the prefix, ignoring ASCII case.
bool BeginsWith(const std::u16string& text, const std::u16string& prefix) {
  return text.size() >= prefix.size() && !StrCmpI(text.c_str(), prefix.c_str(), u32(prefix.size()));
}

void AddItem(u32 list, const Word& word, FrameProc itemProc) {
  CtlFrameListAddItem(list, ITEM_STYLES, word.code, itemProc,
                      const_cast<char16_t*>(word.text.c_str()));
}

void OpenList(CEditAc* a) {
  ASSERTMSG(!FrameGetChild(a->frameId, CHILD_CANDIDATE_LIST),
            "!FrameGetChild(m_frameId, CHILD_CANDIDATE_LIST)");
  if (List(a))
    return;
  const CtlEditAcParams p = Params(a->frameId);
  CtlViewChild page = {0, &CtlFrameListSelectProc, nullptr};
  const u32 list =
      FrameCreate(a->frameId, LIST_STYLES, CHILD_CANDIDATE_LIST, p.listProc, &page, nullptr);
  if (!list)
    return;
  FrameSetLayer(list, -1);
  for (const auto& [hash, word] : a->words)
    AddItem(list, word, p.itemProc);
  FrameSendMessage(list, CTL_FRAMELIST_MSG_SET_SORT,
                   reinterpret_cast<void*>(&CtlTextSelectableSortByText), nullptr);
  FrameUpdateLayout(a->frameId);
}

void CloseList(CEditAc* a) {
  if (u32 list = List(a))
    FrameDestroy(list);
}

void SetWords(CEditAc* a, const CtlEditAcWords* m) {
  if (!m || !m->words)
    return;
  const bool mark = !a->mark;
  const u32 list = List(a);
  const FrameProc itemProc = list ? Params(a->frameId).itemProc : nullptr;
  for (u32 i = 0; i < m->count;) {
    u32 end = i;
    while (end < m->count && m->words[end])
      ++end;
    if (end > i) {
      const std::u16string text(m->words + i, end - i);
      const u32 hash = StrHashI(text.c_str());
      auto range = a->words.equal_range(hash);
      auto found = std::find_if(range.first, range.second, [&](const auto& entry) {
        return !StrCmpI(entry.second.text.c_str(), text.c_str());
      });
      if (found != range.second) {
        found->second.mark = mark;
      } else {
        auto added = a->words.emplace(hash, Word{text, mark, a->nextCode++});
        if (list)
          AddItem(list, added->second, itemProc);
      }
    }
    i = end + 1;
  }
  for (auto it = a->words.begin(); it != a->words.end();) {
    if (it->second.mark != mark) {
      if (u32 open = List(a))
        FrameSendMessage(open, CTL_FRAMELIST_MSG_REMOVE, FrameMsgValue(it->second.code), nullptr);
      it = a->words.erase(it);
    } else {
      ++it;
    }
  }
  a->mark = mark;
}

// Every item with a decoded text shown exactly when it begins with text.
void Filter(u32 list, const std::u16string& text) {
  u32 frame = 0, code = 0;
  CtlFrameListGetRelativeItem(list, CTL_FRAMELIST_FIRST, 0, &frame, &code);
  while (frame) {
    const std::u16string item = ItemText(frame);
    if (!item.empty())
      CtlFrameListShowItem(list, code, BeginsWith(item, text));
    const u32 previous = code;
    frame = 0;
    CtlFrameListGetRelativeItem(list, CTL_FRAMELIST_AFTER, previous, &frame, &code);
  }
}

void TextChanged(CEditAc* a, u32 styles) {
  const u32 frameId = a->frameId;
  const std::u16string text = EditText(frameId);
  if (text.empty() && !(styles & CTL_EDITAC_STYLE_LIST_ON_FOCUS)) {
    CloseList(a);
  } else if (FrameHasFocus(frameId)) {
    if (u32 list = List(a))
      Filter(list, text);
    else
      OpenList(a);
    const u32 list = List(a);
    if (list && text.size() > a->lastText.size()) {
      u32 first = 0, code = 0;
      CtlFrameListGetRelativeShownItem(list, CTL_FRAMELIST_FIRST, 0, &first, &code);
      const std::u16string item = first ? ItemText(first) : std::u16string();
      if (first && item.size() >= text.size()) {
        CtlEditSetText(frameId, item.c_str());
        CtlEditSetSelection(frameId, u32(item.size()), u32(text.size()));
      }
    } else if (list) {
      FrameSendMessage(list, CTL_FRAMELIST_MSG_DESELECT, nullptr, nullptr);
    }
  }
  if (FrameIsValid(frameId))
    a->lastText = text;
}

void ItemNotify(CEditAc* a, const FrameNotifyRecord* item) {
  const u32 list = List(a);
  if (!item || !list)
    return;
  if (item->notifyId == CTL_TEXTSEL_NOTIFY_ACTIVATED) {
    const std::u16string text = ItemText(item->frameId);
    CtlEditSetText(a->frameId, text.c_str());
    CtlEditSetSelection(a->frameId, u32(text.size()), 0);
    CloseList(a);
  } else if (item->notifyId == CTL_TEXTSEL_NOTIFY_DECODED && item->value == 0) {
    FrameSendMessage(list, CTL_FRAMELIST_MSG_SORT_ITEM, FrameMsgValue(item->childId), nullptr);
    CtlFrameListShowItem(list, item->childId,
                         BeginsWith(ItemText(item->frameId), EditText(a->frameId)));
  }
}

// Down (forward) or Up through the shown candidates.
void Walk(CEditAc* a, bool forward) {
  const u32 list = List(a);
  if (!list)
    return;
  u32 selected = 0, found = 0, code = 0;
  if (CtlFrameListGetSelection(list, &selected)) {
    CtlFrameListGetRelativeShownItem(list, forward ? CTL_FRAMELIST_AFTER : CTL_FRAMELIST_BEFORE,
                                     selected, &found, &code);
    if (!found) {
      FrameSendMessage(list, CTL_FRAMELIST_MSG_DESELECT, nullptr, nullptr);
      CtlEditSetText(a->frameId, a->lastText.c_str());
      return;
    }
  } else {
    CtlFrameListGetRelativeShownItem(list, forward ? CTL_FRAMELIST_FIRST : CTL_FRAMELIST_LAST, 0,
                                     &found, &code);
  }
  if (!found)
    return;
  FrameSendMessage(list, CTL_FRAMELIST_MSG_SELECT, FrameMsgValue(code), nullptr);
  CtlEditSetText(a->frameId, ItemText(found).c_str());
  if (!FrameIsValid(list) || !CtlFrameListGetSelection(list, &selected))
    return;
  float rect[4];
  CtlFrameListGetItemRect(list, selected, rect);
  const u32 page = CtlViewGetPage(list);
  if (!page)
    return;
  float lo[2], hi[2];
  const float a0[2] = {rect[0], rect[1]}, a1[2] = {rect[2], rect[3]};
  FrameConvertPoint(lo, 0, a0, page);
  FrameConvertPoint(hi, 0, a1, page);
  const float inPage[4] = {lo[0], lo[1], hi[0], hi[1]};
  CtlViewScrollRectIntoView(list, inPage);
}

void PlaceList(CEditAc* a) {
  const u32 list = List(a);
  if (!list)
    return;
  const CtlEditAcParams p = Params(a->frameId);
  float client[4];
  FrameGetClientRect(client, a->frameId);
  const float editWidth = client[2] - client[0], editHeight = client[3] - client[1];
  const float width = std::max(editWidth - p.xOffset + p.extraWidth, 0.0f);
  float measured[2];
  const float avail[2] = {width, p.maxHeight};
  FrameMeasure(measured, list, avail);
  const float height = std::min(measured[1], p.maxHeight);
  float pos[2] = {p.xOffset, p.yOffset - height};
  float root[2];
  FrameConvertPoint(root, a->frameId, pos, 0);
  if (root[1] < 0)
    pos[1] = editHeight + p.gapAbove;
  const float size[2] = {width, height};
  FrameSetRect(list, pos, size);
}

void Handle(const FrameMsgHeader* hdr, CEditAc* a, void* msg, void* param) {
  switch (hdr->msgId) {
    case FRAME_MSG_NOTIFY_SELF: {
      const auto* n = static_cast<const FrameNotifyRecord*>(msg);
      if (n->frameId == a->frameId && n->notifyId == CTL_EDIT_NOTIFY_CHANGED)
        TextChanged(a, hdr->styles);
      break;
    }
    case FRAME_MSG_NOTIFY: {
      const auto* n = static_cast<const FrameNotifyRecord*>(msg);
      if (n->frameId == List(a) && n->notifyId == CTL_FRAMELIST_NOTIFY_ITEM)
        ItemNotify(a, reinterpret_cast<const FrameNotifyRecord*>(n->param));
      break;
    }
    case FRAME_MSG_LAYOUT:
      PlaceList(a);
      break;
    case CTL_EDITAC_MSG_SET_WORDS:
      SetWords(a, static_cast<const CtlEditAcWords*>(msg));
      break;
  }
  (void)param;
}

}  // namespace ctleditac_impl

u32 CtlEditAutoCompleteProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace ctleditac_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      *static_cast<FrameClassInfo*>(msg)->baseProc = &CtlEditProc;
      return 0;
    case FRAME_MSG_CREATE: {
      auto* a = new CEditAc();
      a->frameId = hdr->frameId;
      *hdr->param = reinterpret_cast<unsigned_ptr>(a);
      return FrameCallBaseProc(hdr, msg, param);
    }
    case FRAME_MSG_DESTROY:
      delete Of(hdr);
      *hdr->param = 0;
      return FrameCallBaseProc(hdr, msg, param);
    case FRAME_MSG_KEY_DOWN: {
      const u32 key = static_cast<const FrameKeyMsg*>(msg)->key;
      if (key != KEY_DOWN && key != KEY_UP)
        break;
      if (CEditAc* a = Of(hdr))
        Walk(a, key == KEY_DOWN);
      return 0;
    }
    case FRAME_MSG_FOCUS: {
      const u32 frameId = hdr->frameId;
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      CEditAc* a = FrameIsValid(frameId) ? Of(hdr) : nullptr;
      if (!a)
        return result;
      if (!FrameMsgValueOf(msg))
        CloseList(a);
      else if ((hdr->styles & CTL_EDITAC_STYLE_LIST_ON_FOCUS) && !List(a))
        OpenList(a);
      return result;
    }
  }
  if (CEditAc* a = Of(hdr))
    Handle(hdr, a, msg, param);
  if (!FrameIsValid(hdr->frameId))
    return 0;
  return FrameCallBaseProc(hdr, msg, param);
}

void CtlEditAcSetWords(u32 frameId, const char16_t* words, u32 count) {
  CtlEditAcWords record = {words, 0, count};
  FrameSendMessage(frameId, CTL_EDITAC_MSG_SET_WORDS, &record, nullptr);
}
