#include "game/ui/game/charcreate/crcontext.h"

#include <new>

struct CrContext {
  u32 words[CR_APPEARANCE_WORDS];
  u32 nameValid;
  u32 created;
  u32 m_netRequestPending;
  u32 flags;
  u32 chapterIndex;
  u32 pregameFrame;
  u32 sex;
  u32 state;
  u32 slotItems[EQUIPMENT_SLOTS];
  u32 slotRecords[EQUIPMENT_SLOTS][6];
  u32 sendingMask;
  u32 queuedMask;
  u32 slotTime;
  u32 chapter;
  u32 profession;
  u32 professionTime;
  u32 pendingProfession;
  u32 requestTime;
};

CrContext* CrContextCreate(u32 pregameFrame) {
  CrContext* context = new CrContext{};
  context->pregameFrame = pregameFrame;
  context->state = CR_STATE_NONE;
  context->profession = 1;
  context->pendingProfession = CR_PROFESSION_NONE;
  return context;
}
void CrContextDestroy(CrContext* context) { delete context; }
void CrContextStartNormal(CrContext* context) { context->state = 0; }
void CrContextStartPvp(CrContext* context) { context->state = 0; }

u32 CrContextGetAppearance(const CrContext*) { return 0; }
u32 CrContextGetSexAppearance(const CrContext*, u32) { return 0; }
s32 CrContextGetAppearanceValue(const CrContext*, u32) { return 0; }
u32 CrContextGetChapter(const CrContext* context) { return context->chapter; }
u32 CrContextGetChapterIndex(const CrContext* context) { return context->chapterIndex; }
u32 CrContextGetSex(const CrContext* context) { return context->sex; }
u32 CrContextGetProfession(const CrContext* context) { return context->profession; }
u32 CrContextGetState(const CrContext* context) { return context->state; }
u32 CrContextGetPregameFrame(const CrContext* context) { return context->pregameFrame; }
bool CrContextTestFlags(const CrContext* context, u32 mask) { return (context->flags & mask) != 0; }
bool CrContextIsPvp(const CrContext* context) { return (context->flags & CR_FLAG_PVP) != 0; }
bool CrContextIsProfessionAllowed(const CrContext*, u32) { return true; }
u32 CrContextGetSlotColor(const CrContext*, u32) { return 0; }
bool CrContextIsSlotPending(const CrContext*, u32) { return false; }
bool CrContextIsRequestPending(const CrContext* context) { return context->m_netRequestPending != 0; }
bool CrContextCanCreate(const CrContext* context) { return context->nameValid != 0; }
u32 CrSlotGetEquipSlot(u32) { return CR_EQUIP_SLOT_NONE; }
u32 CrSlotGetItem(u32) { return 0; }

void CrContextSetState(CrContext* context, u32 state) { context->state = state; }
void CrContextSetSex(CrContext* context, u32 sex) { context->sex = sex; }
void CrContextSetChapter(CrContext* context, u32 chapter) { context->chapter = chapter; }
void CrContextRequestProfession(CrContext*, u32) {}
void CrContextSetProfession(CrContext* context, u32 profession) { context->profession = profession; }
void CrContextSetAppearanceValue(CrContext*, u32, u32) {}
void CrContextSetNameValid(CrContext* context, bool valid) { context->nameValid = valid; }
void CrContextSetSlotColor(CrContext*, u32, u32) {}
void CrContextSetFlags(CrContext* context, u32 mask) { context->flags |= mask; }
void CrContextClearFlags(CrContext* context, u32 mask) { context->flags &= ~mask; }
void CrContextSetCreated(CrContext* context) { context->created = 1; }
void CrContextOnItemAdded(CrContext*, u32) {}
void CrContextOnItemRemoved(CrContext*, u32) {}
void CrContextUpdate(CrContext*) {}

u32 CrContextRandomAppearance(u32, u32, u32) { return 0; }
u32 CrAppearanceValueCount(u32, u32, u32, u32) { return 0; }
s32 CrAppearanceIndexToValue(u32, u32 index, u32, u32, u32) { return s32(index); }
u32 CrAppearanceValueToIndex(u32, s32 value, u32, u32, u32) { return u32(value); }

bool CrItemColorGetChoice(u32, u32*) { return false; }
u32 CrItemColorChoiceCount() { return 0; }
u32 CrItemColorRandom() { return 0; }
