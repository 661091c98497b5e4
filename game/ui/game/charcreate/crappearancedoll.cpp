// The creation doll: the pre-game screen's creation model kept in step with
// the creation context.
#include "game/ui/game/charcreate/crappearancedoll.h"

#include <algorithm>

#include "base/os/errdump/ederror.h"
#include "base/rtl/array.h"
#include "base/rtl/log.h"
#include "engine/frame/framecontent.h"
#include "engine/gr/grtexmod.h"
#include "engine/model/mdlapi.h"
#include "game/composite/composite.h"
#include "game/composite/data/compositedata.h"
#include "game/ui/controls/uictlinstance.h"
#include "game/ui/game/charcreate/crcontext.h"
#include "game/ui/game/charcreate/crdollfiles.h"
#include "game/ui/game/charcreate/crdownload.h"
#include "game/ui/uipregame.h"
#include "game/uimsg/uimsg.h"

// Named after the file: the library's files compile in batches.
namespace crappearancedoll_impl {

// Values that never match a context, so the first update dresses every slot.
constexpr u32 NONE_PROFESSION = 0;
constexpr u32 NONE_CHAPTER_INDEX = 3;
constexpr u32 NONE_SEX = 2;

void RealCompositeFiles(u32 compositeId, std::vector<u32>* files) {
  TArray<u32> collected;
  CompositeCollectFiles(1, &compositeId, &collected);
  for (u32 i = 0; i < collected.Count(); ++i)
    files->push_back(collected[i]);
}

const CrDollItemAccess REAL_ACCESS = {&CrSlotGetItem, &ItemCliValidate, &ItemCliGetData,
                                      &RealCompositeFiles};
CrDollItemAccess s_access = REAL_ACCESS;

class CDoll;
std::vector<CDoll*> s_live;

// The creation frame answers whether the play request of the created
// character is pending.
bool PlayPending() {
  u32 pending = 0;
  FrameBroadcastMessage(UI_MSG_QUERY_CREATION_PREVIEW, &pending, nullptr);
  return pending != 0;
}

class CDoll : public UiCtlInstance {
 public:
  CDoll() { s_live.push_back(this); }
  ~CDoll() { s_live.erase(std::find(s_live.begin(), s_live.end(), this)); }

  static bool OnMessage(const FrameMsgHeader* hdr, void* msg, void* param, u32* result);

  void OnCreate(void* createParam) override {
    m_context =
        static_cast<CrContext*>(createParam ? *static_cast<void**>(createParam) : nullptr);
    ASSERTMSG(m_context, "msg.createParam");
    GrTextureSetModificationLimit(false);
    FrameCreate(m_frame, 0, CR_DOLL_CHILD_DOWNLOAD, &CrDownloadProc, nullptr, u"Download");
    for (u32 id : {CR_MSG_APPEARANCE_CHANGED, CR_MSG_SEX_CHANGED, CR_MSG_SLOT_ITEM_CHANGED,
                   CR_MSG_FLAGS_CHANGED, CR_MSG_STATE_CHANGED, FRAME_MSG_PRE_RENDER})
      FrameRegisterMessage(m_frame, id);
    if (!m_context)
      return;
    SendAppearance();
    const bool showHead = CrContextTestFlags(m_context, CR_FLAG_SHOW_HEAD);
    if (showHead != m_showHead) {
      m_showHead = showHead;
      UpdateSlot(CR_SLOT_HEAD);
    }
    UpdateAllSlots();
    FrameSetForm(m_frame, u"CharCreate-Doll");
  }

  void OnDestroy() override { GrTextureSetModificationLimit(true); }

  void OnShow(void* msg) override {
    if (m_context)
      Pregame(UI_PREGAME_MSG_FRAME_CREATION, FrameMsgValue(FrameMsgValueOf(msg) ? 1 : 0));
  }

  void OnPreRender(void* msg) override {
    if (!m_context || PlayPending())
      return;
    for (u32 slot = 0; slot < EQUIPMENT_SLOTS; ++slot) {
      const u32 e = CrSlotGetEquipSlot(slot);
      if (e >= CR_DOLL_EQUIP_SLOTS || !(m_downloading & (1u << e)))
        continue;
      const u32 item = s_access.slotItem(slot);
      if (!item)
        SetSlotItem(e, 0);
      else if (ItemFilesReady(item))
        SetSlotItem(e, item);
    }
    CompositeUpdatePending();
    const float* dt = static_cast<const float*>(msg);
    ModelUpdateAll(dt ? *dt : 0.0f);
  }

  void Pregame(u32 msgId, void* msg) const {
    if (const u32 pregame = CrContextGetPregameFrame(m_context))
      FrameSendMessage(pregame, msgId, msg, nullptr);
  }
  void SendAppearance() const {
    Pregame(UI_PREGAME_MSG_CREATION_APPEARANCE, FrameMsgValue(CrContextGetAppearance(m_context)));
  }

  // A change of the word: a new sex, profession or chapter undresses the
  // model and dresses it again; anything else only sends the word.
  void OnAppearanceChanged() {
    const u32 sex = CrContextGetSex(m_context);
    const u32 profession = CrContextGetProfession(m_context);
    const u32 chapterIndex = CrContextGetChapterIndex(m_context);
    const bool changed =
        sex != m_sex || profession != m_profession || chapterIndex != m_chapterIndex;
    m_sex = sex;
    m_profession = profession;
    m_chapterIndex = chapterIndex;
    if (!changed) {
      SendAppearance();
      return;
    }
    for (u32 e = 0; e < CR_DOLL_EQUIP_SLOTS; ++e) {
      u32 part[2] = {0, e};
      Pregame(UI_PREGAME_MSG_CREATION_PART, part);
    }
    SendAppearance();
    UpdateAllSlots();
  }

  void UpdateSlot(u32 slot) {
    if (slot >= EQUIPMENT_SLOTS || CrContextIsSlotPending(m_context, slot))
      return;
    const u32 e = CrSlotGetEquipSlot(slot);
    if (e >= CR_DOLL_EQUIP_SLOTS)
      return;
    const u32 item = s_access.slotItem(slot);
    if (item && !ItemFilesReady(item)) {
      SetSlotItem(e, 0);
      m_downloading |= 1u << e;
      FrameSendMessage(Download(), CR_DOWNLOAD_MSG_ADD, FrameMsgValue(e), nullptr);
      return;
    }
    SetSlotItem(e, item);
  }
  void UpdateAllSlots() {
    for (u32 slot = 0; slot < EQUIPMENT_SLOTS; ++slot)
      UpdateSlot(slot);
  }

  void SetSlotItem(u32 e, u32 item) {
    if (item) {
      m_downloading &= ~(1u << e);
      FrameSendMessage(Download(), CR_DOWNLOAD_MSG_REMOVE, FrameMsgValue(e), nullptr);
    }
    const bool body = CrContextGetState(m_context) == CR_STATE_BODY;
    if ((e == CR_DOLL_SLOT_WEAPON || e == CR_DOLL_SLOT_OFFHAND) && !body) {
      item = 0;
    } else if (e == CR_DOLL_SLOT_HEAD && (!body || !m_showHead)) {
      item = 0;
    } else if (item && !s_access.validate(item)) {
      LogPrintf(2, u"Invalid item id %u set on slot %u", item, e);
      item = 0;
    }
    u32 part[2] = {item, e};
    Pregame(UI_PREGAME_MSG_CREATION_PART, part);
  }

  // Every file of the item's model is in the archive and loaded.
  bool ItemFilesReady(u32 item) const {
    if (PlayPending())
      return false;
    const ItemCliData* data = s_access.validate(item) ? s_access.data(item) : nullptr;
    if (!data)
      return true;  // an unknown item is shown empty at once
    std::vector<u32> files;
    if (data->flags & ITEM_FLAG_COMPOSITE)
      s_access.compositeFiles(data->fileId, &files);
    else
      files.push_back(data->fileId);
    for (u32 file : files)
      if (!CrDollFileReady(file, true))
        return false;
    return true;
  }

  u32 Download() const { return FrameGetChild(m_frame, CR_DOLL_CHILD_DOWNLOAD); }

  CrContext* m_context = nullptr;
  u32 m_profession = NONE_PROFESSION;
  u32 m_chapterIndex = NONE_CHAPTER_INDEX;
  u32 m_sex = NONE_SEX;
  u32 m_downloading = 0;
  bool m_showHead = false;
};

bool CDoll::OnMessage(const FrameMsgHeader* hdr, void* msg, void* param, u32* result) {
  (void)param;
  *result = 0;
  if (hdr->msgId == FRAME_MSG_CLASS_SHUTDOWN) {
    CrDollFileCacheRelease();
    return true;
  }
  if (hdr->msgId < CR_MSG_FIRST || hdr->msgId > CR_MSG_LAST)
    return false;
  CDoll* self = UiCtlInstanceGetAs<CDoll>(hdr);
  if (!self || !self->m_context)
    return true;
  switch (hdr->msgId) {
    case CR_MSG_APPEARANCE_CHANGED:
    case CR_MSG_SEX_CHANGED:
      self->OnAppearanceChanged();
      break;
    case CR_MSG_SLOT_ITEM_CHANGED:
      if (const auto* slot = static_cast<const u32*>(msg))
        self->UpdateSlot(*slot);
      break;
    case CR_MSG_FLAGS_CHANGED: {
      const bool showHead = CrContextTestFlags(self->m_context, CR_FLAG_SHOW_HEAD);
      if (showHead != self->m_showHead) {
        self->m_showHead = showHead;
        self->UpdateSlot(CR_SLOT_HEAD);
      }
      break;
    }
    case CR_MSG_STATE_CHANGED:
      self->UpdateAllSlots();
      break;
  }
  return true;
}

}  // namespace crappearancedoll_impl

void CrDollSetItemAccess(const CrDollItemAccess& access) {
  using namespace crappearancedoll_impl;
  s_access = access.slotItem ? access : REAL_ACCESS;
}

u32 CrDollGetDownloadingMask(u32 frameId) {
  using namespace crappearancedoll_impl;
  for (const CDoll* doll : s_live)
    if (doll->m_frame == frameId)
      return doll->m_downloading;
  return 0;
}

u32 CrDollProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace crappearancedoll_impl;
  return UiCtlInstanceProc<CDoll>(hdr, msg, param);
}
