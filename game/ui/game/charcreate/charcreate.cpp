// Character creation: the frame, its step states, the buttons and title,
// the camera help, the create request and the play request that follows.
#include "game/ui/game/charcreate/charcreate.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/rtl/bytes.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctl.h"
#include "engine/frame/framecontent.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grtexture.h"
#include "engine/text/text.h"
#include "game/char/charcli.h"
#include "game/composite/composite.h"
#include "game/mission/missioncli.h"
#include "game/pref/pref.h"
#include "game/ui/char/uichselect.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/dialog/dlgnetcancel.h"
#include "game/ui/game/charcreate/crappearance.h"
#include "game/ui/game/charcreate/crappearancedoll.h"
#include "game/ui/game/charcreate/crbodyscale.h"
#include "game/ui/game/charcreate/crcontext.h"
#include "game/ui/game/charcreate/critemcolor.h"
#include "game/ui/game/charcreate/crname.h"
#include "game/ui/game/charcreate/crsteps.h"
#include "game/ui/game/charcreate/crstate.h"
#include "game/ui/uiapi.h"
#include "game/ui/uiart.h"
#include "game/ui/uibtncaption.h"
#include "game/ui/uierror.h"
#include "game/ui/uiicon.h"
#include "game/ui/uipregame.h"
#include "game/uimsg/uimsg.h"
#include "net/cli/netcli.h"

// Named after the file: the library's files compile in batches.
namespace charcreate_impl {

constexpr u32 FLAG_CANCELLED = 0x1;
constexpr u32 FLAG_PLAY_PENDING = 0x2;
constexpr u32 ALL_STATES = 0xFFFFFFFF;
constexpr u32 TEXT_CREATE = 447;
constexpr u32 TEXT_TITLE_DEFAULT = 348;
constexpr u32 TEXT_CAMERA_HELP = 438;
constexpr u32 ART_CAMERA_HELP = 175120;
constexpr u32 PREF_STRING_SLOT_ORDER = 1;
constexpr u32 PREF_STRING_CHARACTER = 2;  // SecurityCharacterName
constexpr u32 SLOT_ORDER_BYTES = 256;
constexpr u32 ACCOUNT_LIST_CAPACITY = 40;

struct StateRow {
  const char16_t* form;
  u32 title;
};
constexpr StateRow STATES[CREATE_STATES] = {
    {u"CharCreate-StateChapterSelection", 362}, {u"CharCreate-StateProfession", 364},
    {u"CharCreate-StateSex", 366},              {u"CharCreate-StateAppearance", 360},
    {u"CharCreate-StateBody", 361},             {u"CharCreate-StateName", 365},
};

struct ChildRow {
  const char16_t* name;
  FrameProc proc;
  u32 states;  // bit n: shown in state n
  s32 layer;   // kNoLayer: left as made
  bool dialog;
};
constexpr s32 NO_LAYER = 0x7FFFFFFF;
constexpr u32 Bits(std::initializer_list<u32> states) {
  u32 mask = 0;
  for (u32 s : states)
    mask |= 1u << s;
  return mask;
}
const ChildRow CHILDREN[CHAR_CREATE_STATE_CHILDREN] = {
    {u"Appearance", &CrAppearanceGroupProc, Bits({3}), NO_LAYER, false},
    {u"BodyScale", &CrBodyScaleProc, Bits({4}), NO_LAYER, false},
    {u"CameraHelp", &CrCameraHelpProc, Bits({5}), NO_LAYER, false},
    {u"Chapter", &CrChapterProc, Bits({0}), NO_LAYER, false},
    {u"Doll", &CrDollProc, Bits({3, 4, 5}), NO_LAYER, false},
    {u"ItemColor", &CrItemColorGroupProc, Bits({4}), NO_LAYER, false},
    {u"Name", &CrNameProc, Bits({5}), NO_LAYER, true},
    {u"Profession", &CrProfessionProc, Bits({1}), NO_LAYER, false},
    {u"Sex", &CrSexProc, Bits({2}), NO_LAYER, true},
    {u"State", &CrStateBarProc, Bits({0, 1, 2, 3, 4, 5}), NO_LAYER, false},
    {u"StateCancel", &UiBtnPrevProc, Bits({0}), 2, false},
    {u"StateCreate", &CrStateCreateButtonProc, Bits({5}), 2, false},
    {u"StateNext", &UiBtnNextProc, Bits({0, 1, 2, 3, 4}), 2, false},
    {u"StatePrev", &UiBtnPrevProc, Bits({1, 2, 3, 4, 5}), 2, false},
    {u"StateTitle", &CrStateTitleProc, ALL_STATES, 1, false},
};

CharCreateAccess s_access = {};
// Procedures tests stand in for steps (null: the table's).
FrameProc s_stepProcs[CHAR_CREATE_STATE_CHILDREN] = {};

const char16_t* GetString(u32 pref) {
  if (s_access.getString)
    return s_access.getString(pref);
  return PrefIsInitialized() ? PrefGetString(pref) : nullptr;
}
void SetString(u32 pref, const char16_t* text) {
  if (s_access.setString)
    s_access.setString(pref, text);
  else if (PrefIsInitialized())
    PrefSetString(pref, text);
}
bool CharacterByIndex(u32 index, u8* record) {
  return s_access.characterByIndex ? s_access.characterByIndex(index, record)
                                   : NetCliGetCharacterByIndex(index, record);
}

void PlaySoundId(u32 id) {
  if (s_access.playSound) {
    s_access.playSound(id);
    return;
  }
  char16_t name[3];
  FileIdToName(id, name);
  UiPlaySound(name, false);
}

// ---- the frame object -------------------------------------------------------

class CharCreateFrame {
 public:
  CrContext* m_context = nullptr;
  u32 m_frame = 0;
  u32 m_flags = 0;
  // The children are disabled for a create request until its answer.
  bool m_submitted = false;
  u8 m_id[16] = {};
  char16_t m_name[CHAR_CREATE_NAME_CHARS + 1] = {};
  u32 m_startMap = 0;
  u32 m_summaryBytes = 0;
  u8 m_summary[CHAR_CREATE_SUMMARY_MAX] = {};

  u32 Child(u32 id) const { return FrameGetChild(m_frame, id); }

  void Create(const CharCreateParams* params);
  void ShowStateChildren(u32 state);
  void EnableChildren(bool enable);
  void NextState();
  void PrevState();
  void OnNotify(const FrameNotifyRecord* n);
  void Submit();
  void OnCreateFailed(u32 error);
  void OnCreated(const UiMsgCharCreated* created);
  void OnPlayResult(const FrameSystemEventMsg* event);
  void UpdateSlotOrder();
};

void CharCreateFrame::Create(const CharCreateParams* params) {
  UiIconInitSkillOverlays();
  m_context = CrContextCreate(params ? params->pregameFrame : 0);
  if (params && params->pvp)
    CrContextStartPvp(m_context);
  else
    CrContextStartNormal(m_context);
  const u32 frame = m_frame;
  FrameCreate(frame, 0, CHAR_CREATE_CHILD_DOLL, CHILDREN[CHAR_CREATE_CHILD_DOLL].proc, m_context,
              CHILDREN[CHAR_CREATE_CHILD_DOLL].name);
  if (!FrameIsValid(frame))
    return;
  ShowStateChildren(CrContextGetState(m_context));
  if (!FrameIsValid(frame))
    return;
  for (u32 id : {CR_MSG_STATE_CHANGED, CR_MSG_CAN_CREATE_CHANGED, FRAME_MSG_UPDATE,
                 UI_MSG_AGENT_PROFESSIONS, UI_MSG_CHAR_CREATE_FAILED, UI_MSG_CHAR_CREATE_SUCCESS,
                 UI_MSG_ITEM_ADDED, UI_MSG_ITEM_REMOVED, UI_MSG_ITEM_ADDED_REMOVED, UI_MSG_ITEM_346,
                 UI_MSG_QUERY_CREATION_PENDING, UI_MSG_QUERY_CREATION_PREVIEW})
    FrameRegisterMessage(frame, id);
}

void CharCreateFrame::ShowStateChildren(u32 state) {
  ASSERTMSG(state < CREATE_STATES, "state < CREATE_STATES");
  if (state >= CREATE_STATES)
    return;
  const u32 frame = m_frame;
  for (u32 id = 0; id < CHAR_CREATE_STATE_CHILDREN; ++id) {
    const ChildRow& row = CHILDREN[id];
    u32 child = Child(id);
    if (!(row.states & (1u << state))) {
      if (child)
        FrameShow(child, false);
      continue;
    }
    if (child) {
      FrameShow(child, true);
    } else {
      child = FrameCreate(frame, 0, id, s_stepProcs[id] ? s_stepProcs[id] : row.proc, m_context,
                          row.name);
      if (!FrameIsValid(frame))
        return;
      if (!child)
        continue;
      if (row.dialog)
        FrameAddClass(child, &CtlDefDlgProc, 0);
      if (row.layer != NO_LAYER)
        FrameSetLayer(child, row.layer);
    }
    if (row.dialog)
      FrameSetFocus(child);
    if (id == CHAR_CREATE_CHILD_TITLE) {
      const std::u16string title = TextEncode(STATES[state].title);
      FrameSendMessage(child, CHAR_CREATE_TITLE_MSG_SET_TEXT, const_cast<char16_t*>(title.c_str()),
                       nullptr);
    }
    // A child that answers the creation's broadcasts may have changed the
    // state it was shown for; the newest state's pass then places the rest.
    if (!FrameIsValid(frame) || CrContextGetState(m_context) != state)
      return;
  }
  FrameSetForm(frame, STATES[state].form);
}

void CharCreateFrame::EnableChildren(bool enable) {
  for (u32 id = 0; id < CHAR_CREATE_STATE_CHILDREN; ++id)
    if (u32 child = Child(id))
      FrameEnable(child, enable);
  if (u32 create = Child(CHAR_CREATE_CHILD_CREATE))
    FrameEnable(create, enable && CrContextCanCreate(m_context));
}

void CharCreateFrame::NextState() {
  PlaySoundId(CHAR_CREATE_SOUND_CLICK);
  const u32 state = CrContextGetState(m_context);
  if (state + 1 < CREATE_STATES)
    CrContextSetState(m_context, state + 1);
}

void CharCreateFrame::PrevState() {
  PlaySoundId(CHAR_CREATE_SOUND_CLICK);
  const u32 state = CrContextGetState(m_context);
  if (state > 0 && state < CREATE_STATES)
    CrContextSetState(m_context, state - 1);
}

void CharCreateFrame::OnNotify(const FrameNotifyRecord* n) {
  const u32 frame = m_frame;
  switch (n->childId) {
    case CHAR_CREATE_CHILD_CHAPTER:
    case CHAR_CREATE_CHILD_PROFESSION:
    case CHAR_CREATE_CHILD_SEX:
    case CHAR_CREATE_CHILD_NEXT:
      if (n->notifyId == CHAR_CREATE_STEP_NOTIFY_DONE)
        NextState();
      return;
    case CHAR_CREATE_CHILD_CANCEL:
      if (n->notifyId != CTLBTN_NOTIFY_CLICK)
        return;
      PlaySoundId(CHAR_CREATE_SOUND_CLICK);
      m_flags |= FLAG_CANCELLED;
      FrameNotify(frame, CHAR_CREATE_NOTIFY_CANCELLED, 0, 0);
      return;
    case CHAR_CREATE_CHILD_CREATE:
      if (n->notifyId != CTLBTN_NOTIFY_CLICK)
        return;
      // A disabled Create cannot be pressed; a click that still arrives
      // (a key, a queued event) while the children are disabled or the
      // character cannot be made yet is not a second request.
      if (m_submitted || !CrContextCanCreate(m_context))
        return;
      std::memset(m_name, 0, sizeof(m_name));
      if (u32 name = Child(CHAR_CREATE_CHILD_NAME))
        FrameSendMessage(name, CHAR_CREATE_NAME_MSG_GET, FrameMsgValue(CHAR_CREATE_NAME_CHARS),
                         m_name);
      m_name[CHAR_CREATE_NAME_CHARS] = 0;
      Submit();
      return;
    case CHAR_CREATE_CHILD_PREV:
      if (n->notifyId == CTLBTN_NOTIFY_CLICK)
        PrevState();
      return;
    case CHAR_CREATE_CHILD_CREATE_ERROR:
      if (n->notifyId == 7) {
        Submit();
      } else if (n->notifyId == 6) {
        m_submitted = false;
        EnableChildren(true);
      }
      return;
    case CHAR_CREATE_CHILD_PLAY_ERROR:
      if (n->notifyId == 6 || n->notifyId == 7)
        FrameNotify(frame, CHAR_CREATE_NOTIFY_LOGOUT, 0, 0);
      return;
  }
}

void CharCreateFrame::UpdateSlotOrder() {
  std::vector<UiCharRecord> records;
  u8 bytes[NET_CHARACTER_RECORD_BYTES];
  for (u32 index = 0; records.size() < ACCOUNT_LIST_CAPACITY && CharacterByIndex(index, bytes);
       ++index) {
    UiCharRecord record;
    UiCharRecordDecode(bytes, &record);
    if (record.status == 0)
      records.push_back(record);
  }
  s32 slot = -1;
  if (u32 pregame = CrContextGetPregameFrame(m_context))
    FrameSendMessage(pregame, UI_PREGAME_MSG_GET_CREATION_SLOT, nullptr, &slot);
  const std::vector<u8> stored = UiCharSelectSlotOrderBytes(GetString(PREF_STRING_SLOT_ORDER));
  const std::vector<u8> order =
      CharCreateSlotOrderInsert(stored, records, m_name, u8(slot + 1));
  SetString(PREF_STRING_SLOT_ORDER, UiCharSelectSlotOrderText(order).c_str());
}

void CharCreateFrame::Submit() {
  PlaySoundId(CHAR_CREATE_SOUND_CLICK);
  const u32 words[2] = {CrContextGetAppearance(m_context), 0};
  m_submitted = true;
  EnableChildren(false);
  UpdateSlotOrder();
  MissionCliSendCharacterNameQuery(m_name, words);
}

void CharCreateFrame::OnCreateFailed(u32 error) {
  m_submitted = false;
  EnableChildren(true);
  char16_t name[CHAR_CREATE_NAME_CHARS + 1] = {};
  if (u32 step = Child(CHAR_CREATE_CHILD_NAME))
    FrameSendMessage(step, CHAR_CREATE_NAME_MSG_GET, FrameMsgValue(CHAR_CREATE_NAME_CHARS), name);
  name[CHAR_CREATE_NAME_CHARS] = 0;
  if (u32 old = Child(CHAR_CREATE_CHILD_CREATE_ERROR))
    FrameDestroy(old);
  UiErrorDialogCreateForType(m_frame, CHAR_CREATE_CHILD_CREATE_ERROR, error, name);
}

void CharCreateFrame::OnCreated(const UiMsgCharCreated* created) {
  const u32 frame = m_frame;
  char16_t name[CHAR_CREATE_NAME_CHARS + 1] = {};
  for (u32 i = 0; created->name && i < CHAR_CREATE_NAME_CHARS && created->name[i]; ++i)
    name[i] = created->name[i];
  SetString(PREF_STRING_CHARACTER, name);
  m_submitted = true;
  EnableChildren(false);
  CrContextSetCreated(m_context);
  if (u32 old = Child(CHAR_CREATE_CHILD_WAIT))
    FrameDestroy(old);
  FrameCreate(frame, 0, CHAR_CREATE_CHILD_WAIT, &DlgNetCancelProc, nullptr, nullptr);
  u32 session[2] = {0, 0};
  FrameBroadcastMessage(UI_MSG_PLAY_SESSION, session, nullptr);
  if (!FrameIsValid(frame))
    return;
  std::memcpy(m_id, created->id, sizeof(m_id));
  std::memcpy(m_name, name, sizeof(m_name));
  m_startMap = created->startMission;
  m_summaryBytes = CharCreateClampSummary(created->summaryBytes);
  std::memset(m_summary, 0, sizeof(m_summary));
  if (created->summary)
    std::memcpy(m_summary, created->summary, m_summaryBytes);
  else
    m_summaryBytes = 0;
  FrameRegisterMessage(frame, FRAME_MSG_SYSTEM_EVENT);
  NetCliPlayCharacter(m_name);
  m_flags |= FLAG_PLAY_PENDING;
}

void CharCreateFrame::OnPlayResult(const FrameSystemEventMsg* event) {
  const u32 frame = m_frame;
  const u8* data = static_cast<const u8*>(event->data);
  // An answer without its result word is a failure, never a success.
  const u32 result = data && event->bytes >= 4 ? ByteGet32(data) : u32(NET_ERR_CONNECTION_LOST);
  m_flags &= ~FLAG_PLAY_PENDING;
  FrameUnregisterMessage(frame, FRAME_MSG_SYSTEM_EVENT);
  if (u32 wait = Child(CHAR_CREATE_CHILD_WAIT))
    FrameDestroy(wait);
  if (!FrameIsValid(frame))
    return;
  if (result == 0) {
    CharCreatePlayRecord record = {};
    std::memcpy(record.id, m_id, sizeof(record.id));
    std::memcpy(record.name, m_name, sizeof(record.name));
    record.startMap = m_startMap;
    record.summaryBytes = m_summaryBytes;
    std::memcpy(record.summary, m_summary, sizeof(record.summary));
    FrameNotify(frame, CHAR_CREATE_NOTIFY_PLAY, 0, unsigned_ptr(&record));
  } else if (result == 1) {
    FrameNotify(frame, CHAR_CREATE_NOTIFY_LOGOUT, 0, 0);
  } else {
    UiErrorReply reply;
    reply.code = result;
    if (u32 old = Child(CHAR_CREATE_CHILD_PLAY_ERROR))
      FrameDestroy(old);
    UiErrorDialogCreateForReply(frame, CHAR_CREATE_CHILD_PLAY_ERROR, NET_EVENT_PLAY_CHARACTER,
                                reply);
  }
}

CharCreateFrame* FrameOf(const FrameMsgHeader* hdr) {
  return hdr->param ? reinterpret_cast<CharCreateFrame*>(*hdr->param) : nullptr;
}

u32 FirstWord(const void* msg) {
  return msg ? *static_cast<const u32*>(msg) : 0;
}

// ---- fixed-caption buttons, Create, title ----------------------------------

// The camera help's image: the art at 64 x 128.
void CreateHelpImage(u32 frame) {
  CtlImgArt art = {nullptr, {1, 1}, {0, 0}, {64, 128}};
  if (GrDeviceExists()) {
    char16_t name[FILE_ID_MAX_PATH];
    FileIdToName(ART_CAMERA_HELP, name);
    if (HGrTexture texture = GrTextureCreateFromFile(name, 48)) {
      const u32 op = 7, flags = 274;
      art.material = GrMaterialCreate(1, &texture, &op, &flags, nullptr, nullptr, 992, 0);
      HandleClose(texture);
    }
  }
  FrameCreate(frame, 0, 1, &CtlImgProc, art.material ? &art : nullptr, u"ImgHelp");
  if (art.material)
    HandleClose(art.material);
}

}  // namespace charcreate_impl

// ---- public ------------------------------------------------------------------

u32 CharCreateClampSummary(u32 bytes) {
  if (bytes <= CHAR_CREATE_SUMMARY_MAX)
    return bytes;
  LogPrintfAnsi(2, "Character creation: the server's summary of %u bytes is cut to %u", bytes,
                CHAR_CREATE_SUMMARY_MAX);
  return CHAR_CREATE_SUMMARY_MAX;
}

std::vector<u8> CharCreateSlotOrderInsert(const std::vector<u8>& stored,
                                          const std::vector<UiCharRecord>& records,
                                          const char16_t* name, u8 slotByte) {
  using namespace charcreate_impl;
  // Every listed character's slot as the selection orders them (name order,
  // the stored order applied and repaired), so a stored order shorter than
  // the list puts no zero before the new slot.
  // Any slot byte (1 to 255) may stand in the stored order.
  std::vector<UiCharListEntry> list;
  UiCharSelectBuildList(records, std::max(u32(records.size()), u32(255)), &list);
  UiCharSelectApplySlotOrder(stored, &list);
  std::vector<u8> order = UiCharSelectSlotOrderOf(list);
  size_t at = order.size();
  for (size_t i = 0; i < order.size(); ++i)
    if (StrCmp(list[i].record.name, name ? name : u"") > 0) {
      at = i;
      break;
    }
  at = std::min(at, order.size());
  order.insert(order.begin() + std::ptrdiff_t(at), slotByte);
  if (order.size() > SLOT_ORDER_BYTES - 2)
    order.resize(SLOT_ORDER_BYTES - 2);
  return order;
}

void CharCreateSetAccess(const CharCreateAccess& access) {
  using namespace charcreate_impl;
  s_access = access;
}

void CharCreateSetStepProc(u32 child, FrameProc proc) {
  using namespace charcreate_impl;
  if (child < CHAR_CREATE_STATE_CHILDREN)
    s_stepProcs[child] = proc;
}

CrContext* CharCreateGetContext(u32 frameId) {
  if (!FrameIsValid(frameId))
    return nullptr;
  CrContext* found = nullptr;
  FrameSendMessage(frameId, CHAR_CREATE_MSG_GET_CONTEXT, nullptr, &found);
  return found;
}

u32 CharCreateProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace charcreate_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      if (!hdr->param)
        return 0;
      auto* self = new CharCreateFrame();
      self->m_frame = hdr->frameId;
      *hdr->param = reinterpret_cast<unsigned_ptr>(self);
      self->Create(static_cast<const CharCreateParams*>(msg ? *static_cast<void**>(msg) : nullptr));
      return 0;
    }
    case FRAME_MSG_DESTROY: {
      CharCreateFrame* self = FrameOf(hdr);
      if (!self)
        return 0;
      CompositeShutdown();
      UiIconShutdown();
      ASSERTMSG(self->m_context, "m_context");
      if (self->m_context)
        CrContextDestroy(self->m_context);
      *hdr->param = 0;
      delete self;
      return 0;
    }
  }
  CharCreateFrame* self = FrameOf(hdr);
  if (!self)
    return FrameCallBaseProc(hdr, msg, param);
  switch (hdr->msgId) {
    case FRAME_MSG_NOTIFY:
      if (msg)
        self->OnNotify(static_cast<const FrameNotifyRecord*>(msg));
      return 0;
    case FRAME_MSG_UPDATE:
      CrContextUpdate(self->m_context);
      return 0;
    case FRAME_MSG_SYSTEM_EVENT: {
      const auto* event = static_cast<const FrameSystemEventMsg*>(msg);
      if (event && event->type == NET_EVENT_PLAY_CHARACTER && (self->m_flags & FLAG_PLAY_PENDING))
        self->OnPlayResult(event);
      return 0;
    }
    case CHAR_CREATE_MSG_GET_CONTEXT:
      if (param)
        *static_cast<CrContext**>(param) = self->m_context;
      return 0;
    case CR_MSG_STATE_CHANGED:
      self->ShowStateChildren(CrContextGetState(self->m_context));
      return 0;
    case CR_MSG_CAN_CREATE_CHANGED:
      // While a create request or the play request runs, Create stays
      // disabled whatever the context says.
      if (u32 create = self->Child(CHAR_CREATE_CHILD_CREATE))
        FrameEnable(create, !self->m_submitted && CrContextCanCreate(self->m_context));
      return 0;
    case UI_MSG_AGENT_PROFESSIONS: {
      const auto* p = static_cast<const UiMsgAgentProfessions*>(msg);
      if (p && p->agent == CharCliGetPetValue())
        CrContextSetProfession(self->m_context, p->primary);
      return 0;
    }
    case UI_MSG_CHAR_CREATE_SUCCESS:
      if (msg)
        self->OnCreated(static_cast<const UiMsgCharCreated*>(msg));
      return 0;
    case UI_MSG_CHAR_CREATE_FAILED:
      self->OnCreateFailed(FirstWord(msg));
      return 0;
    case UI_MSG_ITEM_346:
    case UI_MSG_ITEM_ADDED_REMOVED:
      CrContextOnItemRemoved(self->m_context, FirstWord(msg));
      CrContextOnItemAdded(self->m_context, FirstWord(msg));
      return 0;
    case UI_MSG_ITEM_ADDED:
      CrContextOnItemAdded(self->m_context, FirstWord(msg));
      return 0;
    case UI_MSG_ITEM_REMOVED:
      CrContextOnItemRemoved(self->m_context, FirstWord(msg));
      return 0;
    case UI_MSG_QUERY_CREATION_PENDING:
      if (msg)
        *static_cast<u32*>(msg) = self->m_flags & FLAG_CANCELLED;
      return 0;
    case UI_MSG_QUERY_CREATION_PREVIEW:
      if (msg)
        *static_cast<u32*>(msg) = (self->m_flags & FLAG_PLAY_PENDING) >> 1;
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 CrStateCreateButtonProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace charcreate_impl;
  if (hdr->msgId == FRAME_MSG_GET_CLASS_INFO && msg) {
    auto* info = static_cast<FrameClassInfo*>(msg);
    const auto* context = static_cast<const CrContext*>(info->createParam);
    u32 styles = CTLBTN_STYLE_DEFAULT | UI_BTN_STYLE_SKIN;
    if (!context || !CrContextCanCreate(context))
      styles |= FRAME_STYLE_DISABLED;
    UiBtnFixedCaption(info, styles, &UiCtlBtnProc, TEXT_CREATE);
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 CrStateTitleProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace charcreate_impl;
  if (hdr->msgId == FRAME_MSG_GET_CLASS_INFO && msg)
    UiBtnFixedCaption(static_cast<FrameClassInfo*>(msg), 0x24000, &UiCtlTitleProc,
                      TEXT_TITLE_DEFAULT);
  return FrameCallBaseProc(hdr, msg, param);
}

u32 CrCameraHelpProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace charcreate_impl;
  if (hdr->msgId == FRAME_MSG_CREATE) {
    const u32 frame = hdr->frameId;
    const std::u16string text = TextEncode(TEXT_CAMERA_HELP);
    if (u32 help = FrameCreate(frame, 0x100, 0, &CtlTextProc, const_cast<char16_t*>(text.c_str()),
                               u"TxtHelp")) {
      u32 white = 0xFFFFFFFF;
      FrameSendMessage(help, CTLTEXT_MSG_SET_COLOR, &white, nullptr);
      FrameSendMessage(help, CTLTEXT_MSG_SET_TEXT_FLAGS, FrameMsgValue(16), nullptr);
    }
    CreateHelpImage(frame);
    FrameAddClass(frame, &UiPanelArtProc, 0);
    FrameSetForm(frame, u"CharCreate-CameraHelp");
    return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}
