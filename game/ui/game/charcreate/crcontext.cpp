// The creation context: appearance words, choices, slot colours and the
// paced requests to the game server.
#include "game/ui/game/charcreate/crcontext.h"

#include <algorithm>

#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
#include "base/rtl/time.h"
#include "engine/frame/frame.h"
#include "engine/sound/sndmain.h"
#include "engine/text/text.h"
#include "game/char/charcli.h"
#include "game/composite/data/compositedata.h"
#include "game/const/const.h"
#include "game/const/conststartup.h"
#include "game/item/cli/itemcli.h"
#include "game/pref/pref.h"
#include "game/ui/uiicon.h"

static_assert(CHAR_APPEARANCE_FACE == CHAR_LOOK_FACE && CHAR_APPEARANCE_SKIN == CHAR_LOOK_SKIN &&
              CHAR_APPEARANCES == CHAR_LOOK_FIELDS);

namespace ICrContext {

// A slot record: {dye colour, four words that stay 0, flags}.
constexpr u32 SLOT_RECORD_WORDS = 6;
constexpr u32 SLOT_RECORD_COLOR = 0;
constexpr u32 SLOT_RECORD_FLAGS = 5;

// Flag preferences the creation sets.
constexpr u32 PREF_FLAG_CREATION_13 = 13;
constexpr u32 PREF_FLAG_CREATION_PVP = 14;
constexpr u32 PREF_FLAG_CREATION_15 = 15;
constexpr u32 PREF_FLAG_CREATION_16 = 16;

// The music mood of the profession step, by profession 1 to 10.
constexpr u32 MUSIC_MOOD_KIND = 4;
constexpr u32 MUSIC_MOODS[CR_PROFESSIONS] = {0,          0xBD8403A2, 0xBFC032E8, 0x84342CB6,
                                             0x4362D1C8, 0xC7B94686, 0x57339EEC, 0xA068CDB1,
                                             0xD22A5138, 0xBD6A64DC, 0xBEC4444D};

// Context slot -> equipment slot.
constexpr u32 EQUIP_SLOTS[EQUIPMENT_SLOTS] = {4, 2, 3, 6, 5, 0, 1, CR_EQUIP_SLOT_NONE,
                                              CR_EQUIP_SLOT_NONE};

// Composite id lists of the faces and hair styles by sex.
constexpr u32 FACE_LIST[CR_SEXES] = {COMPOSITE_TYPE_FACE_SEX0, COMPOSITE_TYPE_FACE_SEX1};
constexpr u32 HAIR_LIST[CR_SEXES] = {COMPOSITE_TYPE_HAIR_SEX0, COMPOSITE_TYPE_HAIR_SEX1};

}  // namespace ICrContext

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
  u32 slotRecords[EQUIPMENT_SLOTS][ICrContext::SLOT_RECORD_WORDS];
  u32 sendingMask;
  u32 queuedMask;
  u32 slotTime;
  u32 chapter;
  u32 profession;
  u32 professionTime;
  u32 pendingProfession;
  // Ours: when the request in flight went out (the unanswered-request
  // timeout counts from here).
  u32 requestTime;
};

namespace ICrContext {

void Broadcast(CrContext* context, u32 msgId, u32 value) {
  FrameBroadcastMessage(msgId, &value, context);
}

void Broadcast(CrContext* context, u32 msgId) {
  FrameBroadcastMessage(msgId, nullptr, context);
}

u32 WordIndex(u32 chapterIndex, u32 sex, u32 profession) {
  return chapterIndex * (CR_SEXES * CR_PROFESSIONS) + sex * CR_PROFESSIONS + profession;
}

u32& CurrentWord(CrContext* context) {
  return context->words[WordIndex(context->chapterIndex, context->sex, context->profession)];
}

u32 CurrentWord(const CrContext* context) {
  return context->words[WordIndex(context->chapterIndex, context->sex, context->profession)];
}

void SetMusicMood(u32 profession) {
  if (profession < CR_PROFESSIONS && MUSIC_MOODS[profession])
    SndSetMusicMood(s32(MUSIC_MOOD_KIND), s32(MUSIC_MOODS[profession]));
}

bool SlotOk(u32 slot) {
  ASSERTMSG(slot < EQUIPMENT_SLOTS, "slot < EQUIPMENT_SLOTS");
  return slot < EQUIPMENT_SLOTS;
}

void ClearRequestPending(CrContext* context) {
  const bool could = CrContextCanCreate(context);
  context->m_netRequestPending = 0;
  if (could != CrContextCanCreate(context))
    Broadcast(context, CR_MSG_CAN_CREATE_CHANGED);
}

// Any change that may change the answer of CrContextCanCreate, made by fn:
// the message goes out when the answer after differs from the one before.
template <typename Fn>
void ChangeCanCreate(CrContext* context, Fn fn) {
  const bool could = CrContextCanCreate(context);
  fn();
  if (could != CrContextCanCreate(context))
    Broadcast(context, CR_MSG_CAN_CREATE_CHANGED);
}

// A request goes out; its answer is awaited from now.
void MarkRequestPending(CrContext* context) {
  ASSERTMSG(!context->m_netRequestPending, "!m_netRequestPending");
  context->m_netRequestPending = 1;
  context->requestTime = TimeGetMs();
}

// A dye the item client can send: the dye choices come from the archive's
// constant tables, so a value beyond the item colours is logged and kept
// at home.
bool DyeSendable(u32 dye) {
  if (dye < ITEM_COLORS)
    return true;
  LogPrintfAnsi(1, "Character creation: dye %u is no item colour; not sent", dye);
  return false;
}

void SendProfession(CrContext* context, u32 profession) {
  // The pending profession leaves as the request starts: no moment between
  // counts as Create being possible.
  ChangeCanCreate(context, [&] {
    context->pendingProfession = CR_PROFESSION_NONE;
    context->professionTime = TimeGetMs();
    MarkRequestPending(context);
  });
  CharCliSendCreateCharacter(CrContextIsPvp(context) ? 0 : context->chapter, profession);
  // The starting equipment the server gives the new profession carries the
  // chosen colours.
  for (u32 slot = 0; slot < EQUIPMENT_SLOTS; ++slot)
    if (EQUIP_SLOTS[slot] != CR_EQUIP_SLOT_NONE &&
        DyeSendable(context->slotRecords[slot][SLOT_RECORD_COLOR]))
      ItemCliSetEquipColor(EQUIP_SLOTS[slot], context->slotRecords[slot][SLOT_RECORD_COLOR]);
}

// Keeps a profession for the periodic work (the 50 ms rule).
void HoldProfession(CrContext* context, u32 profession) {
  ChangeCanCreate(context, [&] {
    context->pendingProfession = profession;
    context->professionTime = TimeGetMs();
  });
}

// Sends the slot's dye; a queued slot leaves the queue as it goes out.
void SendSlot(CrContext* context, u32 slot) {
  const u32 bit = 1u << slot;
  // A slot emptied while its dye waited keeps the dye for later as well.
  if (!context->slotItems[slot] ||
      !DyeSendable(context->slotRecords[slot][SLOT_RECORD_COLOR])) {
    ChangeCanCreate(context, [&] { context->queuedMask &= ~bit; });
    return;
  }
  ChangeCanCreate(context, [&] {
    context->queuedMask &= ~bit;
    context->sendingMask |= bit;
    context->slotTime = TimeGetMs();
    MarkRequestPending(context);
  });
  ItemCliSetEquipColor(EQUIP_SLOTS[slot], context->slotRecords[slot][SLOT_RECORD_COLOR]);
  context->slotRecords[slot][SLOT_RECORD_FLAGS] = 0;
}

void QueueSlot(CrContext* context, u32 slot) {
  const u32 bit = 1u << slot;
  if (!context->slotItems[slot]) {
    // An empty slot has nothing to dye and the server would answer
    // nothing: the colour is kept for later and goes out with the next
    // profession request.
    ChangeCanCreate(context, [&] { context->queuedMask &= ~bit; });
    return;
  }
  if (EQUIP_SLOTS[slot] == CR_EQUIP_SLOT_NONE)
    return;
  const u32 now = TimeGetMs();
  if (context->created || context->m_netRequestPending ||
      now - context->slotTime < CR_SLOT_DELAY_MS) {
    ChangeCanCreate(context, [&] {
      context->queuedMask |= bit;
      context->slotTime = now;
    });
    return;
  }
  SendSlot(context, slot);
}

// Gives up the request in flight: its slots count as answered.
void GiveUpRequest(CrContext* context) {
  LogPrintfAnsi(1, "Character creation: no answer to the request sent at %u ms within %u ms",
                context->requestTime, CR_REQUEST_TIMEOUT_MS);
  const u32 sending = context->sendingMask;
  context->sendingMask = 0;
  ClearRequestPending(context);
  // The slots' colours are again the player's to change; the doll looks at
  // them again.
  for (u32 slot = 0; slot < EQUIPMENT_SLOTS; ++slot)
    if (sending & (1u << slot))
      Broadcast(context, CR_MSG_SLOT_ITEM_CHANGED, slot);
}

// The indexes of the colour records that may be drawn at random.
u32 RandomCandidates(const u8* (*info)(u32, u32, u32, u32*), u32 (*flags)(u32), u32 race,
                     u32 sex, u32 profession, u32 candidates[32]) {
  u32 count = 0;
  info(race, sex, profession, &count);
  u32 n = 0;
  for (u32 i = 0; i < count && n < 32; ++i)
    if (flags(i) & 1)
      candidates[n++] = i;
  return n;
}

u32 DyeOf(const u8* choice) {
  return u32(choice[0]) | u32(choice[1]) << 8 | u32(choice[2]) << 16 | u32(choice[3]) << 24;
}

}  // namespace ICrContext

using namespace ICrContext;

// ---- life ----------------------------------------------------------------------

CrContext* CrContextCreate(u32 pregameFrame) {
  CrContext* context = new CrContext{};
  context->pregameFrame = pregameFrame;
  context->flags = 0;
  context->state = CR_STATE_NONE;
  context->nameValid = context->created = context->m_netRequestPending = 0;
  // The flag preferences are set where the preference store runs (a tool
  // or a test without one has none to set), as the interface's other
  // preferences are.
  if (PrefIsInitialized()) {
    PrefSetFlag(PREF_FLAG_CREATION_13, 1);
    PrefSetFlag(PREF_FLAG_CREATION_15, 0);
    PrefSetFlag(PREF_FLAG_CREATION_16, 0);
  }
  context->profession = 1;
  context->chapter = 0;
  context->chapterIndex = 0;
  context->pendingProfession = CR_PROFESSION_NONE;
  context->sex = RandomGet() & 1;
  TextSetAlternate(context->sex);
  for (u32 c = 0; c < CR_CHAPTERS; ++c)
    for (u32 s = 0; s < CR_SEXES; ++s)
      for (u32 p = 0; p < CR_PROFESSIONS; ++p)
        context->words[WordIndex(c, s, p)] = CrContextRandomAppearance(c, p, s);
  const u32 dye = CrItemColorRandom();
  for (u32 slot = 0; slot < EQUIPMENT_SLOTS; ++slot) {
    context->slotItems[slot] = 0;
    for (u32& word : context->slotRecords[slot])
      word = 0;
    context->slotRecords[slot][SLOT_RECORD_COLOR] = dye;
  }
  context->sendingMask = context->queuedMask = 0;
  return context;
}

void CrContextDestroy(CrContext* context) {
  delete context;
}

namespace {

void Start(CrContext* context, bool pvp) {
  if (pvp)
    CrContextSetFlags(context, CR_FLAG_PVP);
  else
    CrContextClearFlags(context, CR_FLAG_PVP);
  if (PrefIsInitialized())
    PrefSetFlag(PREF_FLAG_CREATION_PVP, pvp ? 1 : 0);
  if (context->state != CR_STATE_CHAPTER) {
    context->state = CR_STATE_CHAPTER;
    Broadcast(context, CR_MSG_STATE_CHANGED);
  }
}

}  // namespace

void CrContextStartNormal(CrContext* context) {
  Start(context, false);
}

void CrContextStartPvp(CrContext* context) {
  Start(context, true);
}

// ---- queries ---------------------------------------------------------------------

u32 CrContextGetAppearance(const CrContext* context) {
  return CurrentWord(context);
}

u32 CrContextGetSexAppearance(const CrContext* context, u32 sex) {
  return context->words[WordIndex(context->chapterIndex, sex & 1, context->profession)];
}

s32 CrContextGetAppearanceValue(const CrContext* context, u32 property) {
  ASSERTMSG(property < CHAR_APPEARANCES, "property < CHAR_APPEARANCES");
  if (property >= CHAR_APPEARANCES)
    return 0;
  return CharCliAppearanceUnpack(property, CurrentWord(context));
}

u32 CrContextGetChapter(const CrContext* context) {
  return context->chapter;
}

u32 CrContextGetChapterIndex(const CrContext* context) {
  return context->chapterIndex;
}

u32 CrContextGetSex(const CrContext* context) {
  return context->sex;
}

u32 CrContextGetProfession(const CrContext* context) {
  return context->profession;
}

u32 CrContextGetState(const CrContext* context) {
  return context->state;
}

u32 CrContextGetPregameFrame(const CrContext* context) {
  return context->pregameFrame;
}

bool CrContextTestFlags(const CrContext* context, u32 mask) {
  return (context->flags & mask) != 0;
}

bool CrContextIsPvp(const CrContext* context) {
  return (context->flags & CR_FLAG_PVP) != 0;
}

bool CrContextIsProfessionAllowed(const CrContext* context, u32 profession) {
  const u32 chapter = ConstCharGetProfessionChapter(profession);
  return chapter == 0 || chapter == context->chapter;
}

u32 CrContextGetSlotColor(const CrContext* context, u32 slot) {
  return SlotOk(slot) ? context->slotRecords[slot][SLOT_RECORD_COLOR] : 0;
}

bool CrContextIsSlotPending(const CrContext* context, u32 slot) {
  return SlotOk(slot) && ((context->queuedMask | context->sendingMask) & (1u << slot)) != 0;
}

bool CrContextIsRequestPending(const CrContext* context) {
  return context->m_netRequestPending != 0;
}

bool CrContextCanCreate(const CrContext* context) {
  return context->nameValid && !context->m_netRequestPending && !context->queuedMask &&
         context->pendingProfession == CR_PROFESSION_NONE;
}

u32 CrSlotGetEquipSlot(u32 slot) {
  return SlotOk(slot) ? EQUIP_SLOTS[slot] : CR_EQUIP_SLOT_NONE;
}

u32 CrSlotGetItem(u32 slot) {
  const u32 equipSlot = CrSlotGetEquipSlot(slot);
  if (equipSlot == CR_EQUIP_SLOT_NONE || !ItemCliHasInventory())
    return 0;
  return ItemCliGetEquippedItem(ItemCliGetInventoryAgent(), equipSlot, nullptr);
}

// ---- changes ---------------------------------------------------------------------

void CrContextSetState(CrContext* context, u32 state) {
  ASSERTMSG(state < CREATE_STATES, "state < CREATE_STATES");
  if (state >= CREATE_STATES || state == context->state)
    return;
  context->state = state;
  Broadcast(context, CR_MSG_STATE_CHANGED);
  if (state == CR_STATE_PROFESSION)
    SetMusicMood(context->profession);
}

void CrContextSetSex(CrContext* context, u32 sex) {
  sex &= 1;
  if (sex == context->sex)
    return;
  context->sex = sex;
  TextSetAlternate(sex == 1);
  Broadcast(context, CR_MSG_SEX_CHANGED);
}

void CrContextSetChapter(CrContext* context, u32 chapter) {
  ASSERTMSG(chapter != CHAPTER_4, "chapter != CHAPTER_4");
  if (chapter > CR_CHAPTERS)
    return;
  context->chapter = chapter;
  if (chapter) {
    context->chapterIndex = chapter - 1;
    u32& word = CurrentWord(context);
    word = (word & ~CharCliAppearancePack(CHAR_LOOK_RACE, -1)) |
           CharCliAppearancePack(CHAR_LOOK_RACE, s32(context->chapterIndex));
    // A chapter's own profession stays when its chapter is set again; any
    // other gives way to profession 1.
    const u32 professionChapter = ConstCharGetProfessionChapter(context->profession);
    const u32 profession =
        (professionChapter == 1 || professionChapter == chapter) ? context->profession : 1;
    if (context->created || context->m_netRequestPending)
      HoldProfession(context, profession);
    else
      SendProfession(context, profession);
  } else {
    ChangeCanCreate(context, [&] { context->pendingProfession = CR_PROFESSION_NONE; });
  }
  Broadcast(context, CR_MSG_CHAPTER_CHANGED, chapter);
}

void CrContextRequestProfession(CrContext* context, u32 profession) {
  if (context->created || context->m_netRequestPending ||
      TimeGetMs() - context->professionTime < CR_PROFESSION_INTERVAL_MS) {
    HoldProfession(context, profession);
    return;
  }
  SendProfession(context, profession);
}

void CrContextSetProfession(CrContext* context, u32 profession) {
  if (profession >= CR_PROFESSIONS) {
    // The server's answer names no profession the creation knows: the
    // request is answered, the choice stays.
    LogPrintfAnsi(1, "Character creation: profession %u from the server ignored", profession);
    ClearRequestPending(context);
    return;
  }
  context->profession = profession;
  Broadcast(context, CR_MSG_PROFESSION_CHANGED);
  Broadcast(context, CR_MSG_APPEARANCE_CHANGED, CHAR_APPEARANCE_PROFESSION);
  ClearRequestPending(context);
  if (context->state == CR_STATE_PROFESSION)
    SetMusicMood(context->profession);
}

void CrContextSetAppearanceValue(CrContext* context, u32 property, u32 index) {
  ASSERTMSG(property < CHAR_APPEARANCES, "property < CHAR_APPEARANCES");
  ASSERTMSG(property != CHAR_APPEARANCE_PROFESSION && property != CHAR_APPEARANCE_SEX &&
                property != CHAR_APPEARANCE_RACE,
            "property != CHAR_APPEARANCE_PROFESSION && property != CHAR_APPEARANCE_SEX && "
            "property != CHAR_APPEARANCE_RACE");
  if (property >= CHAR_APPEARANCES || property == CHAR_APPEARANCE_PROFESSION ||
      property == CHAR_APPEARANCE_SEX || property == CHAR_APPEARANCE_RACE)
    return;
  u32& word = CurrentWord(context);
  const u32 race = u32(CharCliAppearanceUnpack(CHAR_LOOK_RACE, word));
  const s32 value =
      CrAppearanceIndexToValue(property, index, race, context->sex, context->profession);
  const u32 mask = CharCliAppearancePack(property, -1);
  const u32 packed = CharCliAppearancePack(property, value);
  if ((word & mask) == packed)
    return;
  word = (word & ~mask) | packed;
  Broadcast(context, CR_MSG_APPEARANCE_CHANGED, property);
}

void CrContextSetNameValid(CrContext* context, bool valid) {
  ChangeCanCreate(context, [&] { context->nameValid = valid ? 1 : 0; });
}

void CrContextSetSlotColor(CrContext* context, u32 slot, u32 dye) {
  if (!SlotOk(slot) || context->slotRecords[slot][SLOT_RECORD_COLOR] == dye)
    return;
  context->slotRecords[slot][SLOT_RECORD_FLAGS] |= CR_SLOT_FLAG_CHANGED;
  context->slotRecords[slot][SLOT_RECORD_COLOR] = dye;
  QueueSlot(context, slot);
}

void CrContextSetFlags(CrContext* context, u32 mask) {
  const u32 flags = context->flags | mask;
  if (flags == context->flags)
    return;
  context->flags = flags;
  Broadcast(context, CR_MSG_FLAGS_CHANGED);
}

void CrContextClearFlags(CrContext* context, u32 mask) {
  const u32 flags = context->flags & ~mask;
  if (flags == context->flags)
    return;
  context->flags = flags;
  Broadcast(context, CR_MSG_FLAGS_CHANGED);
}

void CrContextSetCreated(CrContext* context) {
  context->created = 1;
}

void CrContextOnItemAdded(CrContext* context, u32 item) {
  UiIconDrop(item);
  const u32 equipSlot = ItemCliValidate(item) ? ItemCliGetEquippedSlot(item) : CR_EQUIP_SLOT_NONE;
  if (equipSlot != CR_EQUIP_SLOT_NONE) {
    for (u32 slot = 0; slot < EQUIPMENT_SLOTS; ++slot) {
      if (EQUIP_SLOTS[slot] != equipSlot)
        continue;
      context->slotItems[slot] = item;
      context->sendingMask &= ~(1u << slot);
      Broadcast(context, CR_MSG_SLOT_ITEM_CHANGED, slot);
      break;
    }
  }
  ClearRequestPending(context);
}

void CrContextOnItemRemoved(CrContext* context, u32 item) {
  UiIconDrop(item);
  for (u32 slot = 0; slot < EQUIPMENT_SLOTS; ++slot) {
    if (!item || context->slotItems[slot] != item)
      continue;
    context->slotItems[slot] = 0;
    context->sendingMask &= ~(1u << slot);
    Broadcast(context, CR_MSG_SLOT_ITEM_CHANGED, slot);
    break;
  }
  ClearRequestPending(context);
}

void CrContextUpdate(CrContext* context) {
  if (context->created)
    return;
  const u32 now = TimeGetMs();
  if (context->m_netRequestPending) {
    if (now - context->requestTime < CR_REQUEST_TIMEOUT_MS)
      return;
    GiveUpRequest(context);
  }
  if (context->pendingProfession != CR_PROFESSION_NONE &&
      now - context->professionTime >= CR_PROFESSION_INTERVAL_MS) {
    SendProfession(context, context->pendingProfession);
    return;
  }
  // A profession still inside its 50 ms lets a queued dye go first.
  if (context->queuedMask && now - context->slotTime > CR_SLOT_DELAY_MS - 1) {
    u32 slot = 0;
    while (!(context->queuedMask & (1u << slot)))
      ++slot;
    SendSlot(context, slot);
  }
}

// ---- appearance words and choices -------------------------------------------------

u32 CrContextRandomAppearance(u32 chapterIndex, u32 profession, u32 sex) {
  ASSERT(chapterIndex < CR_CHAPTERS && profession < CR_PROFESSIONS && sex < CR_SEXES);
  if (chapterIndex >= CR_CHAPTERS || profession >= CR_PROFESSIONS || sex >= CR_SEXES)
    return 0;
  u32 faces = 0, hairStyles = 0;
  CompositeDataGetIdList(FACE_LIST[sex], chapterIndex, profession, &faces);
  CompositeDataGetIdList(HAIR_LIST[sex], chapterIndex, profession, &hairStyles);
  u32 hairCandidates[32], skinCandidates[32];
  const u32 hairCount = RandomCandidates(&ConstColorHairGetInfo, &ConstColorHairGetFlags,
                                         chapterIndex, sex, profession, hairCandidates);
  const u32 skinCount = RandomCandidates(&ConstColorSkinGetInfo, &ConstColorSkinGetFlags,
                                         chapterIndex, sex, profession, skinCandidates);
  if (!faces || !hairStyles || !hairCount || !skinCount)
    return 0;
  const u32 c = chapterIndex, s = sex, p = profession;
  const s32 face = CrAppearanceIndexToValue(CHAR_APPEARANCE_FACE, RandomGet() % faces, c, s, p);
  const s32 hairStyle =
      CrAppearanceIndexToValue(CHAR_APPEARANCE_HAIR_STYLE, RandomGet() % hairStyles, c, s, p);
  const s32 hairColor = CrAppearanceIndexToValue(
      CHAR_APPEARANCE_HAIR_COLOR, hairCandidates[RandomGet() % hairCount], c, s, p);
  const s32 skin = CrAppearanceIndexToValue(CHAR_APPEARANCE_SKIN,
                                            skinCandidates[RandomGet() % skinCount], c, s, p);
  const s32 height = s32(RandomGet() & 15) - 8;
  return CharCliAppearancePack(CHAR_LOOK_HEIGHT, height) |
         CharCliAppearancePack(CHAR_LOOK_SKIN, skin) |
         CharCliAppearancePack(CHAR_LOOK_HAIR_COLOR, hairColor) |
         CharCliAppearancePack(CHAR_LOOK_HAIR_STYLE, hairStyle) |
         CharCliAppearancePack(CHAR_LOOK_FACE, face) |
         CharCliAppearancePack(CHAR_LOOK_RACE, s32(c)) |
         CharCliAppearancePack(CHAR_LOOK_PROFESSION, s32(p)) |
         CharCliAppearancePack(CHAR_LOOK_SEX, s32(s));
}

u32 CrAppearanceValueCount(u32 property, u32 chapterIndex, u32 sex, u32 profession) {
  if (chapterIndex >= CR_CHAPTERS || sex >= CR_SEXES || profession >= CR_PROFESSIONS)
    return 0;
  u32 count = 0;
  switch (property) {
    case CHAR_APPEARANCE_FACE:
      CompositeDataGetIdList(FACE_LIST[sex], chapterIndex, profession, &count);
      return count;
    case CHAR_APPEARANCE_HAIR_STYLE:
      CompositeDataGetIdList(HAIR_LIST[sex], chapterIndex, profession, &count);
      return count;
    case CHAR_APPEARANCE_HAIR_COLOR:
      ConstColorHairGetInfo(chapterIndex, sex, profession, &count);
      return count;
    case CHAR_APPEARANCE_SKIN:
      ConstColorSkinGetInfo(chapterIndex, sex, profession, &count);
      return count;
    default:
      return 0;
  }
}

s32 CrAppearanceIndexToValue(u32 property, u32 index, u32 chapterIndex, u32 sex, u32 profession) {
  const u32 c = chapterIndex, s = sex, p = profession;
  switch (property) {
    case CHAR_APPEARANCE_HAIR_STYLE:
      return s32(c > 0 ? ConstCharGetCreationDefaults(index, c, p, s) : index);
    case CHAR_APPEARANCE_FACE: {
      if (c == 0)
        return s32(index);
      u32 value = index + ConstCharGetAppearanceRange(0, 0, p, s);
      if (c == 2)
        value += ConstCharGetAppearanceRange(0, 1, p, s);
      return s32(value);
    }
    case CHAR_APPEARANCE_HAIR_COLOR:
      return s32(c > 0 ? ConstCharGetCreationChoices(index, c, p) : index);
    case CHAR_APPEARANCE_SKIN:
      return s32(c > 0 ? ConstCharGetCreationOrder(index, c, p) : index);
    default:
      return s32(index);
  }
}

u32 CrAppearanceValueToIndex(u32 property, s32 value, u32 chapterIndex, u32 sex, u32 profession) {
  const u32 c = chapterIndex, s = sex, p = profession;
  const u32 v = u32(value);
  switch (property) {
    case CHAR_APPEARANCE_HAIR_STYLE: {
      const u32 n = ConstCharGetAppearanceRange(2, c, p, s);
      for (u32 i = 0; i < n; ++i)
        if (ConstCharGetCreationDefaults(i, c, p, s) == v)
          return i;
      return v;
    }
    case CHAR_APPEARANCE_FACE: {
      const u32 n0 = ConstCharGetAppearanceRange(0, 0, p, s);
      const u32 n1 = ConstCharGetAppearanceRange(0, 1, p, s);
      const u32 n2 = ConstCharGetAppearanceRange(0, 2, p, s);
      if (n0 <= v && v < n0 + n1)
        return v - n0;
      if (n0 + n1 <= v && v < n0 + n1 + n2)
        return v - n0 - n1;
      return v;
    }
    case CHAR_APPEARANCE_HAIR_COLOR:
    case CHAR_APPEARANCE_SKIN: {
      if (c == 0)
        return v;
      const u32 n = ConstCharGetAppearanceRange(property, c, p, s);
      for (u32 i = 0; i < n; ++i) {
        const u32 at = property == CHAR_APPEARANCE_HAIR_COLOR
                           ? ConstCharGetCreationChoices(i, c, p)
                           : ConstCharGetCreationOrder(i, c, p);
        if (at == v)
          return i;
      }
      return v;
    }
    default:
      return v;
  }
}

// ---- dyes --------------------------------------------------------------------------

bool CrItemColorGetChoice(u32 n, u32* dye) {
  const u8* choice = ConstItemColorGetChoice(n);
  if (!choice)
    return false;
  if (dye)
    *dye = DyeOf(choice);
  return true;
}

u32 CrItemColorChoiceCount() {
  u32 count = 0;
  while (ConstItemColorGetChoice(count))
    ++count;
  return count;
}

u32 CrItemColorPacked(u32 dye) {
  return ConstItemColorPackDye(dye);
}

u32 CrItemColorRandom() {
  const u32 count = CrItemColorChoiceCount();
  u32 dye = 0;
  if (count)
    CrItemColorGetChoice(RandomGet() % count, &dye);
  return dye;
}
