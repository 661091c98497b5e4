// The name and address page.
#include "game/ui/account/actcraddress.h"

#include <cstring>
#include <string>

#include "base/os/errdump/ederror.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctldroplist.h"
#include "engine/controls/ctledit.h"
#include "engine/controls/ctlinstance.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frameimagelist.h"
#include "engine/frame/frametext.h"
#include "engine/text/text.h"
#include "game/const/const.h"
#include "game/ui/account/actcremail.h"
#include "game/ui/account/actwizard.h"
#include "game/ui/controls/uictlskin.h"

// Named after the file: the library's files compile in batches.
namespace actcraddress_impl {

constexpr u32 TEXT_EXPLAIN = 44, TEXT_ERROR = 43, TEXT_NO_COUNTRY = 79;
constexpr float COUNTRY_LIST_HEIGHT = 160;
// The countries listed first, in this order, after "none chosen".
const char* const FIRST_COUNTRIES[] = {"CA", "FR", "DE", "IT", "ES", "GB", "US"};

struct Field {
  u32 label, edit, textId, chars;
  const char16_t* labelName;
  const char16_t* editName;
  size_t offset;
};
const Field FIELDS[] = {
    {ACT_CR_NAME_FIRST_LABEL, ACT_CR_NAME_FIRST_EDIT, 45, 28, u"NameFirstText", u"NameFirstEdit",
     offsetof(ActCrAddressRecord, first)},
    {ACT_CR_NAME_LAST_LABEL, ACT_CR_NAME_LAST_EDIT, 46, 28, u"NameLastText", u"NameLastEdit",
     offsetof(ActCrAddressRecord, last)},
    {ACT_CR_ADDRESS1_LABEL, ACT_CR_ADDRESS1_EDIT, 47, 32, u"Address1Text", u"Address1Edit",
     offsetof(ActCrAddressRecord, address1)},
    {ACT_CR_ADDRESS2_LABEL, ACT_CR_ADDRESS2_EDIT, 48, 32, u"Address2Text", u"Address2Edit",
     offsetof(ActCrAddressRecord, address2)},
    {ACT_CR_CITY_LABEL, ACT_CR_CITY_EDIT, 49, 28, u"CityText", u"CityEdit",
     offsetof(ActCrAddressRecord, city)},
    {ACT_CR_POSTAL_LABEL, ACT_CR_POSTAL_EDIT, 50, 12, u"PostalText", u"PostalEdit",
     offsetof(ActCrAddressRecord, postal)},
};

HFrameImageList s_imageList = nullptr;

char16_t* FieldOf(ActCrAddressRecord* r, const Field& f) {
  return reinterpret_cast<char16_t*>(reinterpret_cast<u8*>(r) + f.offset);
}

u32 FirstRank(u32 data) {
  if (data == ACT_CR_COUNTRY_NONE)
    return 0;
  for (u32 i = 0; i < sizeof(FIRST_COUNTRIES) / sizeof(FIRST_COUNTRIES[0]); ++i)
    if (data == ActCrCountryData(FIRST_COUNTRIES[i]))
      return i + 1;
  return ~0u;
}

char16_t LowerAscii(char16_t c) {
  return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c;
}

bool SameText(const char16_t* a, const char16_t* b) {
  while (*a && LowerAscii(*a) == LowerAscii(*b)) {
    ++a;
    ++b;
  }
  return LowerAscii(*a) == LowerAscii(*b);
}

class CAddressPage : public CtlInstance {
 public:
  static void BaseInfo(FrameClassInfo*) {}

  void OnCreate(void*) {
    Text(ACT_CR_ADDRESS_EXPLAIN, TEXT_EXPLAIN, u"AddressExplainText", 0, true);
    const u32 border = FrameCreate(m_frameId, 0, ACT_CR_ADDRESS_BORDER, &UiCtlPanelProc, nullptr,
                                   u"Border");
    FrameSetMouseFlags(border, 0, ~0u);
    FrameSetLayer(border, -1);
    for (const Field& f : FIELDS) {
      Text(f.label, f.textId, f.labelName, 0, false);
      const u32 edit = FrameCreate(m_frameId, 0, f.edit, &UiCtlEditProc, nullptr, f.editName);
      FrameSendMessage(edit, CTL_EDIT_MSG_SET_MAX, FrameMsgValue(f.chars), nullptr);
    }
    Text(ACT_CR_COUNTRY_LABEL, 51, u"CountryText", 0, false);
    const u32 list = FrameCreate(m_frameId, 0x1000, ACT_CR_COUNTRY_LIST, &UiCtlDropListProc,
                                 nullptr, u"CountryDroplist");
    CtlDropListAddEntry(list, TextEncode(TEXT_NO_COUNTRY), ACT_CR_COUNTRY_NONE);
    for (u32 i = 0; i < CONST_COUNTRIES; ++i)
      if (const char* code = ConstCountryGetCode(i))
        CtlDropListAddEntry(list, ConstCountryGetName(i), ActCrCountryData(code));
    const float height = COUNTRY_LIST_HEIGHT;
    FrameSendMessage(list, CTL_DROPLIST_MSG_SET_MAX_HEIGHT, const_cast<float*>(&height), nullptr);
    FrameSendMessage(list, CTL_DROPLIST_MSG_SET_SORT,
                     reinterpret_cast<void*>(&ActCrCountryAfter), nullptr);
    FrameSendMessage(list, CTL_DROPLIST_MSG_SELECT, FrameMsgValue(0), nullptr);
    Text(ACT_CR_ADDRESS_ERROR, TEXT_ERROR, u"ErrorAddress", 0x2000, false);
    CtlImageListCell cell = {s_imageList, ACT_CR_MARK_FAILED};
    FrameCreate(m_frameId, 0, ACT_CR_ADDRESS_MARK, &CtlImageListProc,
                s_imageList ? &cell : nullptr, u"ErrorAddressImg");
    FrameSetForm(m_frameId, u"ActCrAddress");
    FrameAddClass(m_frameId, &CtlDefDlgProc, 0);
    m_ready = true;
  }

  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    switch (hdr->msgId) {
      case FRAME_MSG_NOTIFY: {
        const auto* n = static_cast<const FrameNotifyRecord*>(msg);
        if (n && OnNotify(n))
          return 0;
        break;
      }
      case ACT_CR_ADDRESS_MSG_READ:
        if (msg)
          Read(static_cast<ActCrAddressRecord*>(msg));
        return 0;
      case ACT_CR_ADDRESS_MSG_WRITE:
        if (msg)
          Write(*static_cast<const ActCrAddressRecord*>(msg));
        return 0;
    }
    return FrameCallBaseProc(hdr, msg, param);
  }

 private:
  u32 Child(u32 id) const { return FrameGetChild(m_frameId, id); }

  void Text(u32 id, u32 textId, const char16_t* name, u32 styles, bool style8) {
    const std::u16string text = TextEncode(textId);
    const u32 child = FrameCreate(m_frameId, styles, id, &CtlTextProc,
                                  const_cast<char16_t*>(text.c_str()), name);
    if (style8)
      FrameSetTextStyle(child, 8);
  }

  u32 SelectedCountry() {
    const u32 list = Child(ACT_CR_COUNTRY_LIST);
    u32 index = ~0u;
    FrameSendMessage(list, CTL_DROPLIST_MSG_GET_SELECTION, &index, nullptr);
    return s32(index) < 0 ? ACT_CR_COUNTRY_NONE : CtlDropListGetItemData(list, index);
  }

  void Read(ActCrAddressRecord* r) {
    std::memset(r, 0, sizeof(*r));
    for (const Field& f : FIELDS)
      CtlEditGetText(Child(f.edit), f.chars, FieldOf(r, f));
    const u32 list = Child(ACT_CR_COUNTRY_LIST);
    u32 index = ~0u;
    FrameSendMessage(list, CTL_DROPLIST_MSG_GET_SELECTION, &index, nullptr);
    if (s32(index) >= 0)
      CtlDropListGetItemText(list, index, 28, r->country);
  }

  void Write(const ActCrAddressRecord& record) {
    ActCrAddressRecord r = record;
    for (const Field& f : FIELDS) {
      char16_t* text = FieldOf(&r, f);
      text[f.chars - 1] = 0;
      FrameSendMessage(Child(f.edit), CTL_EDIT_MSG_SET_TEXT, text, nullptr);
    }
    r.country[27] = 0;
    const u32 list = Child(ACT_CR_COUNTRY_LIST);
    u32 count = 0;
    FrameSendMessage(list, CTL_DROPLIST_MSG_GET_COUNT, &count, nullptr);
    for (u32 i = 0; i < count; ++i) {
      char16_t text[64] = {};
      CtlDropListGetItemText(list, i, 64, text);
      if (SameText(text, r.country)) {
        FrameSendMessage(list, CTL_DROPLIST_MSG_SELECT, FrameMsgValue(i), nullptr);
        break;
      }
    }
    Validate(false);
  }

  bool OnNotify(const FrameNotifyRecord* n) {
    // The edits tell of changes while they are made, before the rest of
    // the page exists: nothing to check yet.
    if (!m_ready)
      return false;
    if (n->childId == ACT_CR_ADDRESS_ERROR && n->notifyId == 5) {
      FrameSetFocus(Child(ACT_CR_NAME_FIRST_EDIT));
      return true;
    }
    const bool edit = n->notifyId == CTL_EDIT_NOTIFY_CHANGED &&
                      n->childId != ACT_CR_COUNTRY_LIST && n->childId != ACT_CR_ADDRESS_ERROR;
    const bool country =
        n->childId == ACT_CR_COUNTRY_LIST && n->notifyId == CTL_DROPLIST_NOTIFY_SELECTION;
    if (!edit && !country)
      return false;
    Validate(true);
    return true;
  }

  void Validate(bool changed) {
    ActCrAddressRecord r;
    Read(&r);
    const bool valid = ActCrAddressIsValid(r, SelectedCountry());
    if (s_imageList)
      CtlImageListSetList(Child(ACT_CR_ADDRESS_MARK), s_imageList,
                          valid ? ACT_CR_MARK_PASSED : ACT_CR_MARK_FAILED);
    FrameNotify(m_frameId, valid && changed ? 6 : 7, 0, 0);
  }

  bool m_ready = false;
};

}  // namespace actcraddress_impl

u32 ActCrCountryData(const char* code) {
  return code && code[0] && code[1] ? u32(u8(code[0])) | u32(u8(code[1])) << 8 : 0;
}

u32 ActCrCountryAfter(const char16_t* textA, u32 dataA, const char16_t* textB, u32 dataB) {
  using namespace actcraddress_impl;
  const u32 rankA = FirstRank(dataA), rankB = FirstRank(dataB);
  if (rankA != rankB)
    return rankA > rankB;
  if (rankA != ~0u)
    return 0;
  const char16_t* a = textA ? textA : u"";
  const char16_t* b = textB ? textB : u"";
  while (*a && LowerAscii(*a) == LowerAscii(*b)) {
    ++a;
    ++b;
  }
  return LowerAscii(*a) > LowerAscii(*b);
}

bool ActCrAddressIsValid(const ActCrAddressRecord& r, u32 countryData) {
  const bool complete = r.first[0] && r.last[0] && r.city[0] && r.postal[0] &&
                        (r.address1[0] || r.address2[0]);
  return complete && countryData != ACT_CR_COUNTRY_NONE;
}

u32 ActCrAddressProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace actcraddress_impl;
  // The marks' image list is shared by every page of this kind.
  if (ActWizardMarksClassMessage(hdr->msgId, &s_imageList))
    return 0;
  return CtlInstanceProc<CAddressPage>(hdr, msg, param);
}
