// The creation frame over the real creation context, character, item and
// mission clients inside the real network client: the children each step
// shows, the state bar's jumps, when Create may be pressed, the create
// request as the scripted game server reads it, the slot order it stores,
// the server's answers (refusals with their dialogs, success with the play
// request) and the play result handed to the parent.
#include "game/ui/game/charcreate/charcreate.h"

#include <cstring>
#include <fstream>
#include <sstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/rtl/bytes.h"
#include "base/rtl/time.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctltextml.h"
#include "engine/dialog/dlgmsg.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grrecord.h"
#include "engine/text/text.h"
#include "game/char/chartest_net.h"
#include "game/composite/data/compositedata.h"
#include "game/const/consttest_util.h"
#include "game/download/download.h"
#include "game/item/cli/itemcli.h"
#include "game/mission/missioncli.h"
#include "game/param/param.h"
#include "game/pref/pref.h"
#include "game/pref/prefint.h"
#include "game/ui/char/uichselect.h"
#include "game/ui/game/charcreate/crcontext.h"
#include "game/ui/game/charcreate/crstate.h"
#include "game/ui/game/charcreate/crtest_util.h"
#include "game/ui/uierror.h"
#include "game/ui/uipregame.h"
#include "game/uimsg/uimsg.h"
#include "net/cli/netcli.h"
#include "net/gamemsg/itemmsg.h"
#include "net/gamemsg/missionmsg.h"
#include "tools/content/contentsrc.h"
#include "tools/testing/qvlog.h"
#include "tools/testing/qvtest.h"

namespace charcreate_test {

namespace {

using namespace CharTest;

// ---- what the frame asks of its surroundings ----------------------------------

struct Surroundings {
  std::u16string slotOrder;
  std::u16string character;  // SecurityCharacterName
  std::vector<std::u16string> names;
  std::vector<u32> sounds;
  std::vector<FrameNotifyRecord> parentNotes;
  CharCreatePlayRecord played = {};
  s32 creationSlot = 2;
  std::vector<u32> views;
};
Surroundings& S() {
  static Surroundings s_surroundings;
  return s_surroundings;
}

void RecordOf(const std::u16string& name, u8* bytes) {
  std::memset(bytes, 0, NET_CHARACTER_RECORD_BYTES);
  for (size_t i = 0; i < name.size() && i < UI_CHAR_NAME_CHARS; ++i)
    BytePut16(bytes + 24 + 2 * i, name[i]);
}

const CharCreateAccess ACCESS = {
    [](u32 pref) -> const char16_t* {
      return pref == 1 ? S().slotOrder.c_str() : pref == 2 ? S().character.c_str() : nullptr;
    },
    [](u32 pref, const char16_t* text) {
      (pref == 1 ? S().slotOrder : S().character) = text ? text : u"";
    },
    [](u32 index, u8* record) {
      if (index >= S().names.size())
        return false;
      RecordOf(S().names[index], record);
      return true;
    },
    [](u32 sound) { S().sounds.push_back(sound); },
};

// Hands the creation frame a network client's event, or a frame a
// notification, as the frame system does: a test class on top turns its
// control message into the message for the classes below it.
constexpr u32 RELAY_EVENT = 0x7FFE0000;
constexpr u32 RELAY_NOTIFY = 0x7FFE0001;
u32 RelayProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId != RELAY_EVENT && hdr->msgId != RELAY_NOTIFY)
    return FrameCallBaseProc(hdr, msg, param);
  FrameMsgHeader relayed = *hdr;
  relayed.msgId = hdr->msgId == RELAY_EVENT ? FRAME_MSG_SYSTEM_EVENT : FRAME_MSG_NOTIFY;
  return FrameCallBaseProc(&relayed, msg, param);
}
void Relay(u32 frame, u32 relay, void* msg) {
  if (!FrameHasClass(frame, &RelayProc))
    FrameAddClass(frame, &RelayProc, 0);
  FrameSendMessage(frame, relay, msg, nullptr);
}

// The parent (the UI state frame's place): records the notifications and
// the record of a played character.
u32 ParentProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == FRAME_MSG_NOTIFY && msg) {
    const auto* n = static_cast<const FrameNotifyRecord*>(msg);
    if (n->notifyId >= FRAME_NOTIFY_EX && n->childId == 3) {
      S().parentNotes.push_back(*n);
      if (n->notifyId == CHAR_CREATE_NOTIFY_PLAY && n->param)
        S().played = *reinterpret_cast<const CharCreatePlayRecord*>(n->param);
    }
    return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

// The pre-game screen's place: the creation slot and the camera views.
u32 PregameProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  switch (hdr->msgId) {
    case UI_PREGAME_MSG_GET_CREATION_SLOT:
      if (param)
        *static_cast<s32*>(param) = S().creationSlot;
      return 0;
    case UI_PREGAME_MSG_SET_VIEW:
      S().views.push_back(FrameMsgValueOf(msg));
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

// The name step's place: answers the name the player typed.
std::u16string& TypedName() {
  static std::u16string s_name;
  return s_name;
}
u32 NameStepProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == CHAR_CREATE_NAME_MSG_GET && param) {
    const u32 chars = FrameMsgValueOf(msg);
    auto* out = static_cast<char16_t*>(param);
    for (u32 i = 0; i < chars; ++i)
      out[i] = i < TypedName().size() ? TypedName()[i] : 0;
    return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 BareProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return FrameCallBaseProc(hdr, msg, param);
}

class CharCreateTest : public CharClientTest {
 protected:
  void InitializeModules() override {
    // The steps' carousels and texts draw through a recording device.
    m_recorder = std::make_unique<CGrRecorder>();
    m_device = GrDeviceCreate(DDI_INTERFACE_DX9, 0, nullptr);
    CharClientTest::InitializeModules();
    DownloadEnable(false);
    ItemCliInitialize();
    ItemCliReset();
    MissionCliInitialize();
  }
  void ShutdownModules() override {
    MissionCliShutdown();
    ItemCliShutdown();
    DownloadEnable(true);
    CharClientTest::ShutdownModules();
    if (m_device)
      HandleClose(m_device);
    m_device = nullptr;
    m_recorder.reset();
  }
  std::unique_ptr<CGrRecorder> m_recorder;
  HHandle m_device = nullptr;
  void SetUp() override {
    IPref::ResetForTests();
    ParamSetFlag(PARAM_FLAG_PREFRESETLOCAL, 1);
    PrefInitialize();
    CharClientTest::SetUp();
    if (HasFatalFailure())
      return;
    ConstTablesReset();
    crtest::LoadDyeChoices();
    // The steps' dolls dress from the content's composite data.
    std::vector<u8> bytes;
    std::vector<u32> needs;
    std::string error;
    std::ifstream in(std::string(QV_CONTENT_DIR) + "/composite/demo.comp", std::ios::binary);
    std::stringstream source;
    source << in.rdbuf();
    ASSERT_TRUE(ContentBuildComposite(source.str(), "demo.comp", &bytes, &needs, &error)) << error;
    ASSERT_TRUE(CompositeDataParse(bytes.data(), u32(bytes.size())));
    // The appearance step's thumbnails dress the characters' models, which
    // this fixture's archive lacks: a bare frame stands in for the step (its
    // own tests stand it on a character world).
    CharCreateSetStepProc(CHAR_CREATE_CHILD_APPEARANCE, &BareProc);
    S() = Surroundings();
    TypedName() = u"Wren Hale";
    CharCreateSetAccess(ACCESS);
    parent = FrameCreate(0, 0, 0, &ParentProc, nullptr, nullptr);
    pregame = FrameCreate(0, 0, 0, &PregameProc, nullptr, nullptr);
  }
  void TearDown() override {
    if (FrameIsValid(parent))
      FrameDestroy(parent);
    if (FrameIsValid(pregame))
      FrameDestroy(pregame);
    CharCreateSetAccess({});
    CharCreateSetStepProc(CHAR_CREATE_CHILD_APPEARANCE, nullptr);
    CompositeDataClear();
    ConstTablesReset();
    CharClientTest::TearDown();
    IPref::ResetForTests();
    ParamReset();
  }

  u32 Make(u32 pvp = 0) {
    CharCreateParams params = {pvp, pregame};
    create = FrameCreate(parent, 0x80, 3, &CharCreateProc, &params, nullptr);
    context = CharCreateGetContext(create);
    return create;
  }
  u32 Child(u32 id) const { return FrameGetChild(create, id); }
  bool Shown(u32 id) const { return Child(id) && FrameIsShown(Child(id)); }
  // The step state as the player reaches it, with the name step standing
  // in for its module when the name state comes.
  void GoTo(u32 state) {
    CrContextSetState(context, state);
    if (state == CR_STATE_NAME && !FrameHasClass(Child(CHAR_CREATE_CHILD_NAME), &NameStepProc))
      FrameAddClass(Child(CHAR_CREATE_CHILD_NAME), &NameStepProc, 0);
  }
  // The context ready to create: chapter and profession confirmed, a valid
  // name, the name state.
  void ReadyToCreate() {
    GoTo(CR_STATE_NAME);
    AnswerRequests();
    CrContextSetNameValid(context, true);
    Sent();
  }
  // The server answers what the steps asked for on the way (their chapter
  // and profession requests) until nothing waits.
  void AnswerRequests() {
    for (int i = 0; i < 8; ++i) {
      TimeAdvance(100);
      CrContextUpdate(context);
      if (CrContextIsRequestPending(context))
        CrContextSetProfession(context, CrContextGetProfession(context));
    }
  }
  void Click(u32 id) { FrameSendMessage(Child(id), CTLBTN_MSG_CLICK, nullptr, nullptr); }
  // The create requests (game message 137) sent since the last call.
  std::vector<MissionMsgCreateCharacter> CreateRequests() {
    std::vector<MissionMsgCreateCharacter> out;
    for (const GameSentMsg& m : Sent())
      if (m.bytes.size() >= 4 && ByteGet32(m.bytes.data()) == MISSIONMSG_SEND_CREATE_CHARACTER &&
          m.bytes.size() == sizeof(MissionMsgCreateCharacter)) {
        MissionMsgCreateCharacter request;
        std::memcpy(&request, m.bytes.data(), sizeof(request));
        out.push_back(request);
      }
    return out;
  }
  void Created(u32 summaryBytes, const u8* summary) {
    UiMsgCharCreated created = {};
    for (u32 i = 0; i < 4; ++i)
      created.id[i] = 0x11111111u * (i + 1);
    created.name = u"Wren Hale";
    created.startMission = 1;
    created.summaryBytes = summaryBytes;
    created.summary = summary;
    FrameBroadcastMessage(UI_MSG_CHAR_CREATE_SUCCESS, &created, nullptr);
  }
  // The play answer; `bytes` below 4 cut it short of its result word.
  void PlayResult(u32 result, u32 bytes = 8) {
    u8 data[8] = {};
    BytePut32(data, result);
    FrameSystemEventMsg event = {0, NET_EVENT_PLAY_CHARACTER, bytes, bytes ? data : nullptr};
    Relay(create, RELAY_EVENT, &event);
  }
  std::vector<u32> ParentNotes() const {
    std::vector<u32> ids;
    for (const FrameNotifyRecord& n : S().parentNotes)
      ids.push_back(n.notifyId);
    return ids;
  }

  u32 parent = 0;
  u32 pregame = 0;
  u32 create = 0;
  CrContext* context = nullptr;
};

// ---- the steps -------------------------------------------------------------------

TEST_F(CharCreateTest, EachStateShowsItsChildren) {
  ASSERT_TRUE(Make());
  EXPECT_EQ(CrContextGetState(context), CR_STATE_CHAPTER);
  struct Case {
    u32 state;
    std::vector<u32> shown;
    std::vector<u32> notShown;
  };
  const Case cases[] = {
      {CR_STATE_CHAPTER,
       {CHAR_CREATE_CHILD_CHAPTER, CHAR_CREATE_CHILD_STATE_BAR, CHAR_CREATE_CHILD_CANCEL,
        CHAR_CREATE_CHILD_NEXT, CHAR_CREATE_CHILD_TITLE},
       {CHAR_CREATE_CHILD_PREV, CHAR_CREATE_CHILD_CREATE, CHAR_CREATE_CHILD_DOLL,
        CHAR_CREATE_CHILD_PROFESSION}},
      {CR_STATE_PROFESSION,
       {CHAR_CREATE_CHILD_PROFESSION, CHAR_CREATE_CHILD_PREV, CHAR_CREATE_CHILD_NEXT},
       {CHAR_CREATE_CHILD_CHAPTER, CHAR_CREATE_CHILD_CANCEL, CHAR_CREATE_CHILD_CREATE}},
      {CR_STATE_SEX, {CHAR_CREATE_CHILD_SEX, CHAR_CREATE_CHILD_PREV}, {CHAR_CREATE_CHILD_DOLL}},
      {CR_STATE_APPEARANCE,
       {CHAR_CREATE_CHILD_APPEARANCE, CHAR_CREATE_CHILD_DOLL, CHAR_CREATE_CHILD_NEXT},
       {CHAR_CREATE_CHILD_SEX, CHAR_CREATE_CHILD_ITEM_COLOR}},
      {CR_STATE_BODY,
       {CHAR_CREATE_CHILD_BODY_SCALE, CHAR_CREATE_CHILD_ITEM_COLOR, CHAR_CREATE_CHILD_DOLL},
       {CHAR_CREATE_CHILD_APPEARANCE, CHAR_CREATE_CHILD_CAMERA_HELP}},
      {CR_STATE_NAME,
       {CHAR_CREATE_CHILD_NAME, CHAR_CREATE_CHILD_CAMERA_HELP, CHAR_CREATE_CHILD_DOLL,
        CHAR_CREATE_CHILD_CREATE, CHAR_CREATE_CHILD_PREV, CHAR_CREATE_CHILD_TITLE},
       {CHAR_CREATE_CHILD_NEXT, CHAR_CREATE_CHILD_CANCEL, CHAR_CREATE_CHILD_BODY_SCALE}},
      // Back to the first step: the children made on the way are only
      // hidden.
      {CR_STATE_CHAPTER, {CHAR_CREATE_CHILD_CANCEL, CHAR_CREATE_CHILD_CHAPTER},
       {CHAR_CREATE_CHILD_PREV, CHAR_CREATE_CHILD_NAME, CHAR_CREATE_CHILD_CREATE}},
  };
  for (const Case& c : cases) {
    GoTo(c.state);
    for (u32 id : c.shown)
      EXPECT_TRUE(Shown(id)) << "state " << c.state << " child " << id;
    for (u32 id : c.notShown)
      EXPECT_FALSE(Shown(id)) << "state " << c.state << " child " << id;
  }
  EXPECT_TRUE(Child(CHAR_CREATE_CHILD_NAME)) << "kept while hidden";
  // The doll exists from the start, hidden until its states.
  EXPECT_TRUE(Child(CHAR_CREATE_CHILD_DOLL));
}

TEST_F(CharCreateTest, ButtonsAndStepsMoveThroughTheStates) {
  ASSERT_TRUE(Make());
  struct Case {
    const char* what;
    u32 from;
    u32 child;
    u32 notify;
    u32 to;
  };
  const Case cases[] = {
      {"Next", CR_STATE_CHAPTER, CHAR_CREATE_CHILD_NEXT, CTLBTN_NOTIFY_CLICK, CR_STATE_PROFESSION},
      {"a chapter card confirmed", CR_STATE_CHAPTER, CHAR_CREATE_CHILD_CHAPTER, 6,
       CR_STATE_PROFESSION},
      {"a profession card confirmed", CR_STATE_PROFESSION, CHAR_CREATE_CHILD_PROFESSION, 6,
       CR_STATE_SEX},
      {"a sex confirmed", CR_STATE_SEX, CHAR_CREATE_CHILD_SEX, 6, CR_STATE_APPEARANCE},
      {"Previous", CR_STATE_BODY, CHAR_CREATE_CHILD_PREV, CTLBTN_NOTIFY_CLICK, CR_STATE_APPEARANCE},
      {"Previous in the last step", CR_STATE_NAME, CHAR_CREATE_CHILD_PREV, CTLBTN_NOTIFY_CLICK,
       CR_STATE_BODY},
      {"Next in the body step", CR_STATE_BODY, CHAR_CREATE_CHILD_NEXT, CTLBTN_NOTIFY_CLICK,
       CR_STATE_NAME},
  };
  for (const Case& c : cases) {
    GoTo(c.from);
    S().sounds.clear();
    ASSERT_TRUE(Child(c.child)) << c.what;
    FrameNotify(Child(c.child), c.notify, 0, 0);
    EXPECT_EQ(CrContextGetState(context), c.to) << c.what;
    EXPECT_EQ(S().sounds, std::vector<u32>{CHAR_CREATE_SOUND_CLICK}) << c.what;
  }
  // Cancel in the first step: the parent hears 7 and the creation answers
  // the state frame's question once the connection ends.
  GoTo(CR_STATE_CHAPTER);
  u32 pending = 0;
  FrameBroadcastMessage(UI_MSG_QUERY_CREATION_PENDING, &pending, nullptr);
  EXPECT_EQ(pending, 0u);
  Click(CHAR_CREATE_CHILD_CANCEL);
  EXPECT_EQ(ParentNotes(), std::vector<u32>{CHAR_CREATE_NOTIFY_CANCELLED});
  FrameBroadcastMessage(UI_MSG_QUERY_CREATION_PENDING, &pending, nullptr);
  EXPECT_EQ(pending, 1u);
}

TEST_F(CharCreateTest, TheStateBarJumpsToAnyStepAndTellsTheCamera) {
  ASSERT_TRUE(Make());
  const u32 bar = Child(CHAR_CREATE_CHILD_STATE_BAR);
  ASSERT_TRUE(bar);
  // A press on a label: the frame system's mouse notification to the bar.
  auto press = [&](u32 label, u32 button) {
    FrameMouseMsg mouse = {};
    mouse.button = button;
    FrameNotifyRecord n = {FrameGetChild(bar, label), label, FRAME_NOTIFY_MOUSE, 0,
                           unsigned_ptr(&mouse)};
    Relay(bar, RELAY_NOTIFY, &n);
  };
  S().views.clear();
  struct Case {
    const char* what;
    u32 label;
    u32 button;
    u32 state;
    u32 view;
  };
  const Case cases[] = {
      {"from the first step to the name", CR_STATE_NAME, 0, CR_STATE_NAME, 3},
      {"the right button does nothing", CR_STATE_SEX, 1, CR_STATE_NAME, 3},
      {"appearance: the close-up", CR_STATE_APPEARANCE, 0, CR_STATE_APPEARANCE, 2},
      {"body", CR_STATE_BODY, 0, CR_STATE_BODY, 1},
      {"the first steps after a look at the character", CR_STATE_CHAPTER, 0, CR_STATE_CHAPTER, 3},
  };
  for (const Case& c : cases) {
    press(c.label, c.button);
    EXPECT_EQ(CrContextGetState(context), c.state) << c.what;
    ASSERT_FALSE(S().views.empty()) << c.what;
    EXPECT_EQ(S().views.back(), c.view) << c.what;
  }
  // The labels know the current step: the tick marks the steps before it.
  GoTo(CR_STATE_SEX);
  for (u32 i = 0; i < CREATE_STATES; ++i) {
    const u32 text = FrameGetChild(FrameGetChild(bar, i), CR_STATE_LABEL_CHILD_TEXT);
    ASSERT_TRUE(text);
    EXPECT_EQ(FrameIsShown(text), i == CR_STATE_SEX) << i;
  }
}

TEST(CharCreateCamera, TheViewOfEachStep) {
  struct Case {
    bool seen;
    u32 state;
    u32 view;
    bool seenAfter;
  };
  const Case cases[] = {
      {false, CR_STATE_CHAPTER, 0, false}, {false, CR_STATE_SEX, 0, false},
      {false, CR_STATE_APPEARANCE, 2, true}, {false, CR_STATE_BODY, 1, true},
      {false, CR_STATE_NAME, 3, true},      {true, CR_STATE_PROFESSION, 3, true},
  };
  for (const Case& c : cases) {
    bool seen = c.seen;
    EXPECT_EQ(CrStateCameraView(c.state, &seen), c.view) << c.state;
    EXPECT_EQ(seen, c.seenAfter) << c.state;
  }
  float x[3];
  const float widths[3] = {32, 100, 32};
  CrStateLayoutRow(400, widths, 3, x);
  EXPECT_EQ(x[0], 118);
  EXPECT_EQ(x[1], 150);
  EXPECT_EQ(x[2], 250);
}

// ---- Create ----------------------------------------------------------------------

TEST_F(CharCreateTest, CreateWaitsForAValidNameAndTheServersAnswers) {
  ASSERT_TRUE(Make());
  GoTo(CR_STATE_NAME);
  AnswerRequests();
  const u32 button = Child(CHAR_CREATE_CHILD_CREATE);
  ASSERT_TRUE(button);
  struct Case {
    const char* what;
    std::function<void()> step;
    bool enabled;
  };
  const Case cases[] = {
      {"the name not valid", [] {}, false},
      {"a valid name", [&] { CrContextSetNameValid(context, true); }, true},
      {"a profession change pending",
       [&] {
         TimeAdvance(100);
         CrContextRequestProfession(context, 2);
       },
       false},
      {"the profession confirmed", [&] { CrContextSetProfession(context, 2); }, true},
      // A torso piece to dye: an empty slot's colour would wait for the
      // next profession.
      {"a torso piece worn",
       [&] {
         constexpr u32 agent = 40, bag = 12, item = 301, chest = 2;
         ASSERT_EQ(Send(GameMsgTwoWords{ITEMMSG_INVENTORY_CREATE, agent, 0}), 1);
         ASSERT_EQ(Send(ItemMsgBagCreate{ITEMMSG_BAG_CREATE, agent, ITEM_BAG_EQUIP, 0, bag, 9, 0}),
                   1);
         ASSERT_EQ(Send(ItemMsgGeneral{ITEMMSG_GENERAL, item, 1000 + item, 2, 0, 0, 0, 0, 0, 0}),
                   1);
         ASSERT_EQ(Send(ItemMsgAgentItemBag{ITEMMSG_PUT, agent, item, bag, chest}), 1);
         CrContextOnItemAdded(context, item);
       },
       true},
      {"a colour queued",
       [&] {
         CrContextSetSlotColor(context, 1, CrContextGetSlotColor(context, 1) == 5 ? 6 : 5);
       },
       false},
      {"the colour's request in flight",
       [&] {
         TimeAdvance(600);
         CrContextUpdate(context);
       },
       false},
      {"the name broken again", [&] { CrContextSetNameValid(context, false); }, false},
  };
  for (const Case& c : cases) {
    c.step();
    EXPECT_EQ(FrameIsEnabled(button), c.enabled) << c.what;
    EXPECT_EQ(FrameIsEnabled(button), CrContextCanCreate(context)) << c.what;
  }
}

TEST_F(CharCreateTest, CreateSendsTheNameAndLookOnceUntilTheServerAnswers) {
  ASSERT_TRUE(Make());
  ReadyToCreate();
  const u32 appearance = CrContextGetAppearance(context);
  Click(CHAR_CREATE_CHILD_CREATE);
  Sync();
  std::vector<MissionMsgCreateCharacter> requests = CreateRequests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(std::u16string(requests[0].name), u"Wren Hale");
  EXPECT_EQ(requests[0].appearance, appearance);
  EXPECT_EQ(requests[0].zero, 0u);
  // Every child is disabled until the answer: a second press (or a late
  // answer that would make creation possible again) sends nothing.
  for (u32 id = 0; id < CHAR_CREATE_STATE_CHILDREN; ++id)
    if (Child(id)) {
      EXPECT_FALSE(FrameIsEnabled(Child(id))) << id;
    }
  FrameBroadcastMessage(CR_MSG_CAN_CREATE_CHANGED, nullptr, context);
  EXPECT_FALSE(FrameIsEnabled(Child(CHAR_CREATE_CHILD_CREATE)));
  Click(CHAR_CREATE_CHILD_CREATE);
  FrameNotify(Child(CHAR_CREATE_CHILD_CREATE), CTLBTN_NOTIFY_CLICK, 0, 0);
  Sync();
  EXPECT_TRUE(CreateRequests().empty());
}

TEST_F(CharCreateTest, RefusalsShowTheirTextsWithTheNameAndChoiceResends) {
  struct Case {
    u32 error;
    std::u16string text;  // the dialog's text ("" for the choice of 104)
    bool choice;
  };
  const Case cases[] = {
      {25, UiErrorDialogText(TextEncodeParams(1273, TEXT_PARAM_STR1, u"Wren Hale"), 25), false},
      {29, UiErrorDialogText(TextEncodeParams(1274, TEXT_PARAM_STR1, u"Wren Hale"), 29), false},
      {31, UiErrorDialogText(TextEncodeParams(1275, TEXT_PARAM_STR1, u"Wren Hale"), 31), false},
      {104, u"", true},
      {3, UiErrorDialogText(UiErrorTextForCode(3), 3), false},
  };
  ASSERT_TRUE(Make());
  ReadyToCreate();
  for (const Case& c : cases) {
    // The name step checks its name again when it takes input again: the
    // test's name stands in for it.
    CrContextSetNameValid(context, false);
    CrContextSetNameValid(context, true);
    Click(CHAR_CREATE_CHILD_CREATE);
    Sync();
    ASSERT_EQ(CreateRequests().size(), 1u) << c.error;
    const UiMsgValue failed = {c.error};
    FrameBroadcastMessage(UI_MSG_CHAR_CREATE_FAILED, const_cast<UiMsgValue*>(&failed), nullptr);
    const u32 dialog = Child(CHAR_CREATE_CHILD_CREATE_ERROR);
    ASSERT_TRUE(dialog) << c.error;
    EXPECT_EQ(FrameHasClass(dialog, &UiErrorChoiceProc), c.choice) << c.error;
    if (!c.choice) {
      // The message dialog's text: its view's page.
      // The message dialog's text: its view hands the question to its page.
      const u32 view = FrameGetChild(FrameGetChild(dialog, 0), DLG_MSG_CHILD_TEXT);
      ASSERT_TRUE(view) << c.error;
      TArray<char16_t> text;
      FrameSendMessage(view, CTL_TEXTML_MSG_GET_CODED, nullptr, &text);
      EXPECT_EQ(std::u16string(text.Ptr(), text.Count()).c_str(), c.text) << c.error;
    }
    // The children take input again; nothing chosen is lost.
    EXPECT_TRUE(FrameIsEnabled(Child(CHAR_CREATE_CHILD_NAME))) << c.error;
    CrContextSetNameValid(context, false);
    CrContextSetNameValid(context, true);
    EXPECT_TRUE(FrameIsEnabled(Child(CHAR_CREATE_CHILD_CREATE))) << c.error;
    EXPECT_EQ(CrContextGetState(context), CR_STATE_NAME);
    if (c.choice) {
      // The first button sends the same request again.
      FrameNotify(dialog, 7, 0, 0);
      Sync();
      EXPECT_EQ(CreateRequests().size(), 1u) << "resent";
      FrameBroadcastMessage(UI_MSG_CHAR_CREATE_FAILED, const_cast<UiMsgValue*>(&failed), nullptr);
    }
    FrameDestroy(Child(CHAR_CREATE_CHILD_CREATE_ERROR));
  }
}

TEST_F(CharCreateTest, SuccessPlaysTheCharacterAndThePlayResultGoesToTheParent) {
  struct Case {
    u32 result;
    std::vector<u32> notes;
    bool errorDialog;
    u32 bytes = 8;  // an answer without its result word is a failure
  };
  const Case cases[] = {
      {0, {CHAR_CREATE_NOTIFY_PLAY}, false},
      {1, {CHAR_CREATE_NOTIFY_LOGOUT}, false},
      {7, {}, true},
      {0, {}, true, 0},
      {0, {}, true, 2},
  };
  u8 summary[64];
  for (u32 i = 0; i < 64; ++i)
    summary[i] = u8(i + 1);
  for (const Case& c : cases) {
    if (create && FrameIsValid(create))
      FrameDestroy(create);
    S().parentNotes.clear();
    ASSERT_TRUE(Make());
    ReadyToCreate();
    Click(CHAR_CREATE_CHILD_CREATE);
    Created(24, summary);
    EXPECT_EQ(S().character, u"Wren Hale") << "the name kept for the next log-in";
    EXPECT_TRUE(Child(CHAR_CREATE_CHILD_WAIT)) << c.result;
    EXPECT_FALSE(FrameIsEnabled(Child(CHAR_CREATE_CHILD_CREATE)));
    u32 preview = 0;
    FrameBroadcastMessage(UI_MSG_QUERY_CREATION_PREVIEW, &preview, nullptr);
    EXPECT_EQ(preview, 1u) << "the play request is pending";
    // A system event of another kind is not the play result.
    u8 other[4] = {};
    FrameSystemEventMsg event = {0, NET_EVENT_DELETE_CHARACTER, 4, other};
    Relay(create, RELAY_EVENT, &event);
    EXPECT_TRUE(Child(CHAR_CREATE_CHILD_WAIT));
    PlayResult(c.result, c.bytes);
    EXPECT_FALSE(Child(CHAR_CREATE_CHILD_WAIT)) << c.result;
    EXPECT_EQ(ParentNotes(), c.notes) << c.result;
    EXPECT_EQ(bool(Child(CHAR_CREATE_CHILD_PLAY_ERROR)), c.errorDialog) << c.result;
    FrameBroadcastMessage(UI_MSG_QUERY_CREATION_PREVIEW, &preview, nullptr);
    EXPECT_EQ(preview, 0u);
    if (!c.errorDialog && c.result == 0) {
      const CharCreatePlayRecord& r = S().played;
      EXPECT_EQ(ByteGet32(r.id), 0x11111111u);
      EXPECT_EQ(ByteGet32(r.id + 12), 0x44444444u);
      EXPECT_EQ(std::u16string(r.name, 9), u"Wren Hale");
      EXPECT_EQ(r.startMap, 1u);
      EXPECT_EQ(r.summaryBytes, 24u);
      EXPECT_EQ(std::memcmp(r.summary, summary, 24), 0);
      EXPECT_EQ(r.summary[24], 0) << "nothing past the count";
    }
    if (c.errorDialog) {
      // Closing the play error logs out.
      FrameNotify(Child(CHAR_CREATE_CHILD_PLAY_ERROR), 6, 0, 0);
      EXPECT_EQ(ParentNotes(), std::vector<u32>{CHAR_CREATE_NOTIFY_LOGOUT});
    }
  }
}

TEST_F(CharCreateTest, AServerSummaryPastSixtyFourBytesIsCut) {
  ASSERT_TRUE(Make());
  ReadyToCreate();
  Click(CHAR_CREATE_CHILD_CREATE);
  u8 summary[100];
  for (u32 i = 0; i < 100; ++i)
    summary[i] = u8(200 - i);
  QvLogCapture log;
  Created(100, summary);
  PlayResult(0);
  const CharCreatePlayRecord& r = S().played;
  EXPECT_EQ(r.summaryBytes, CHAR_CREATE_SUMMARY_MAX);
  EXPECT_EQ(std::memcmp(r.summary, summary, CHAR_CREATE_SUMMARY_MAX), 0);
  bool logged = false;
  for (const std::string& line : log.Take())
    logged |= line.find("summary of 100 bytes") != std::string::npos;
  EXPECT_TRUE(logged);
  struct Case {
    u32 bytes, kept;
  };
  for (const Case& c : {Case{0, 0}, Case{64, 64}, Case{65, 64}, Case{0xFFFFFFFF, 64}})
    EXPECT_EQ(CharCreateClampSummary(c.bytes), c.kept) << c.bytes;
}

// ---- the slot order ------------------------------------------------------------------

TEST(CharCreateSlotOrder, TheNewSlotGoesBeforeTheFirstNameThatSortsAfterIt) {
  auto records = [](std::vector<std::u16string> names) {
    std::vector<UiCharRecord> out;
    for (const std::u16string& n : names) {
      UiCharRecord r;
      std::memcpy(r.name, n.data(), n.size() * sizeof(char16_t));
      out.push_back(r);
    }
    return out;
  };
  struct Case {
    const char* what;
    std::vector<u8> stored;
    std::vector<std::u16string> names;
    std::u16string name;
    u8 slot;
    std::vector<u8> order;
  };
  const Case cases[] = {
      {"a name sorting first", {2, 1}, {u"Brann", u"Cora"}, u"Alba", 3, {3, 2, 1}},
      {"a name sorting last", {2, 1}, {u"Brann", u"Cora"}, u"Dane", 3, {2, 1, 3}},
      {"between", {3, 1}, {u"Alba", u"Cora"}, u"Brann", 2, {3, 2, 1}},
      {"upper case sorts before lower case (UTF-16 units)", {1}, {u"alba"}, u"Zed", 2, {2, 1}},
      {"the first character", {}, {}, u"Alba", 1, {1}},
      {"a stored order shorter than the list keeps every slot", {}, {u"Alba", u"Cora"}, u"Brann",
       3, {1, 3, 2}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CharCreateSlotOrderInsert(c.stored, records(c.names), c.name.c_str(), c.slot),
              c.order)
        << c.what;
}

TEST_F(CharCreateTest, CreateStoresTheSlotOrderWithTheNewCharacter) {
  S().names = {u"Brann", u"Zora"};
  S().slotOrder = UiCharSelectSlotOrderText({1, 2});
  S().creationSlot = 2;
  ASSERT_TRUE(Make());
  ReadyToCreate();
  Click(CHAR_CREATE_CHILD_CREATE);
  EXPECT_EQ(UiCharSelectSlotOrderBytes(S().slotOrder.c_str()), (std::vector<u8>{1, 3, 2}));
}

}  // namespace
}  // namespace charcreate_test
