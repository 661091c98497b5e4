#include <functional>
#include <string>

#include "engine/frame/frameinputtest.h"

namespace {

using namespace frameinput;

// Three frames side by side under the root: a, b and c (c on layer 1 when
// asked), a modal frame on request, and what a case sets up on them.
struct KeyFrames {
  u32 a = 0, b = 0, c = 0;
};

struct KeyRouteCase {
  const char* name;
  std::function<void(KeyFrames&)> setUp;
  std::vector<u32> scans;  // pressed in order, released in reverse
  std::vector<Got> downs;  // the key-downs frames receive
};

class FrameKeyRouteTest : public FrameInputTest,
                          public ::testing::WithParamInterface<KeyRouteCase> {};

TEST_P(FrameKeyRouteTest, EachKeyDownReachesOneFrame) {
  KeyFrames f;
  f.a = Make(0, 10, 10, 50, 50);
  f.b = Make(0, 100, 10, 50, 50);
  f.c = Make(0, 200, 10, 50, 50);
  GetParam().setUp(f);
  Log().clear();
  for (u32 scan : GetParam().scans)
    Key(scan, false);
  for (size_t i = GetParam().scans.size(); i-- > 0;)
    Key(GetParam().scans[i], true);
  // Frame ids are known only now: cases name them 1, 2, 3 for a, b, c.
  std::vector<Got> expected = GetParam().downs;
  for (Got& g : expected)
    g.frameId = g.frameId == 1 ? f.a : g.frameId == 2 ? f.b : f.c;
  EXPECT_EQ(Of(FRAME_MSG_KEY_DOWN), expected);
  // Every key-down got its key-up, with the same code, at the same frame.
  std::vector<Got> ups = Of(FRAME_MSG_KEY_UP);
  ASSERT_EQ(ups.size(), expected.size());
  for (const Got& down : expected) {
    bool found = false;
    for (const Got& up : ups)
      found = found || (up.frameId == down.frameId && up.a == down.a);
    EXPECT_TRUE(found) << "no key-up of " << down.a << " at " << down.frameId;
  }
}

Got Down(u32 frame, u32 key) {
  return {frame, FRAME_MSG_KEY_DOWN, key, 0};
}

void Remap(u32 key, u32 code) {
  u32 table[KEYS];
  FrameGetKeyRemap(KEYS, table);
  table[key] = code;
  FrameSetKeyRemap(KEYS, table);
}

const KeyRouteCase kKeyRouteCases[] = {
    {"focus_before_binding",
     [](KeyFrames& f) {
       FrameSetFocus(f.a);
       FrameAddKeyBinding(f.b, KEY_A, 0);
     },
     {SCAN_A},
     {Down(1, KEY_A)}},
    {"binding_without_focus",
     [](KeyFrames& f) { FrameAddKeyBinding(f.b, KEY_A, 0); },
     {SCAN_A},
     {Down(2, KEY_A)}},
    {"priority_binding_before_focus",
     [](KeyFrames& f) {
       FrameSetFocus(f.a);
       FrameAddKeyBinding(f.b, KEY_A, FRAME_KEY_PRIORITY);
     },
     {SCAN_A},
     {Down(2, KEY_A)}},
    {"function_key_binding_before_focus",
     [](KeyFrames& f) {
       FrameSetFocus(f.a);
       FrameAddKeyBinding(f.b, KEY_F1, 0);
     },
     {SCAN_F1},
     {Down(2, KEY_F1)}},
    {"remapped_code_reaches_the_binding",
     [](KeyFrames& f) {
       Remap(KEY_H, 500);
       FrameAddKeyBinding(f.b, 500, 0);
     },
     {SCAN_H},
     {Down(2, 500)}},
    {"focus_gets_the_physical_code_of_a_remapped_key",
     [](KeyFrames& f) {
       Remap(KEY_H, 500);
       FrameAddKeyBinding(f.b, 500, 0);
       FrameSetFocus(f.a);
     },
     {SCAN_H},
     {Down(1, KEY_H)}},
    {"modifiers_must_match",
     [](KeyFrames& f) { FrameAddKeyBinding(f.b, KEY_A, FRAME_KEY_CTRL); },
     {SCAN_A},
     {}},
    {"ctrl_binding_with_ctrl_held",
     [](KeyFrames& f) { FrameAddKeyBinding(f.b, KEY_A, FRAME_KEY_CTRL); },
     {SCAN_CTRL, SCAN_A},
     {Down(2, KEY_A)}},
    {"modifier_key_binding_needs_its_own_bit_only",
     [](KeyFrames& f) { FrameAddKeyBinding(f.b, KEY_SHIFT, 0); },
     {SCAN_SHIFT},
     {Down(2, KEY_SHIFT)}},
    {"ignore_modifiers_takes_any",
     [](KeyFrames& f) { FrameAddKeyBinding(f.b, KEY_A, FRAME_KEY_IGNORE_MODIFIERS); },
     {SCAN_SHIFT, SCAN_A},
     {Down(2, KEY_A)}},
    {"exact_modifiers_beat_ignore_modifiers",
     [](KeyFrames& f) {
       FrameAddKeyBinding(f.b, KEY_A, FRAME_KEY_IGNORE_MODIFIERS);
       FrameAddKeyBinding(f.c, KEY_A, FRAME_KEY_SHIFT);
     },
     {SCAN_SHIFT, SCAN_A},
     {Down(3, KEY_A)}},
    {"same_drawing_number_first_binding_wins",
     [](KeyFrames& f) {
       FrameAddKeyBinding(f.b, KEY_A, 0);
       FrameAddKeyBinding(f.c, KEY_A, 0);
     },
     {SCAN_A},
     {Down(2, KEY_A)}},
    {"frame_drawn_later_wins",
     [](KeyFrames& f) {
       FrameSetLayer(f.c, 1);
       FrameAddKeyBinding(f.b, KEY_A, 0);
       FrameAddKeyBinding(f.c, KEY_A, 0);
     },
     {SCAN_A},
     {Down(3, KEY_A)}},
    {"hidden_binding_is_not_eligible",
     [](KeyFrames& f) {
       FrameAddKeyBinding(f.b, KEY_A, 0);
       FrameShow(f.b, false);
     },
     {SCAN_A},
     {}},
    {"binding_under_a_disabled_parent_is_not_eligible",
     [](KeyFrames& f) {
       u32 child = FrameCreate(f.b, 0, 0, &TestProc, nullptr, nullptr);
       FrameAddKeyBinding(child, KEY_A, 0);
       FrameAddKeyBinding(f.c, KEY_A, 0);
       FrameEnable(f.b, false);
     },
     {SCAN_A},
     {Down(3, KEY_A)}},
    {"hiding_the_focus_drops_it",
     [](KeyFrames& f) {
       FrameSetFocus(f.a);
       FrameAddKeyBinding(f.b, KEY_A, 0);
       FrameShow(f.a, false);
     },
     {SCAN_A},
     {Down(2, KEY_A)}},
    {"modal_frame_shuts_out_the_rest",
     [](KeyFrames& f) {
       FrameSetFocus(f.a);
       FrameAddKeyBinding(f.b, KEY_A, FRAME_KEY_PRIORITY);
       FrameCreate(0, FRAME_STYLE_MODAL, 0, &TestProc, nullptr, nullptr);
     },
     {SCAN_A},
     {}},
    {"binding_inside_the_modal_frame",
     [](KeyFrames& f) {
       FrameAddKeyBinding(f.b, KEY_A, FRAME_KEY_PRIORITY);
       u32 modal = FrameCreate(0, FRAME_STYLE_MODAL, 0, &TestProc, nullptr, nullptr);
       // The modal frame's child stands in for c.
       u32 inside = FrameCreate(modal, 0, 0, &TestProc, nullptr, nullptr);
       FrameAddKeyBinding(inside, KEY_A, 0);
       f.c = inside;
     },
     {SCAN_A},
     {Down(3, KEY_A)}},
    {"removed_binding_hears_nothing",
     [](KeyFrames& f) {
       FrameAddKeyBinding(f.b, KEY_A, FRAME_KEY_CTRL);
       FrameRemoveKeyBinding(f.b, KEY_A, FRAME_KEY_CTRL);
     },
     {SCAN_CTRL, SCAN_A},
     {}},
    {"cleared_key_state_hears_nothing",
     [](KeyFrames& f) {
       FrameAddKeyBinding(f.b, KEY_A, 0);
       FrameAddKeyBinding(f.b, KEY_F1, 0);
       FrameClearKeyState(f.b);
     },
     {SCAN_A, SCAN_F1},
     {}},
};

INSTANTIATE_TEST_SUITE_P(Cases, FrameKeyRouteTest, ::testing::ValuesIn(kKeyRouteCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FrameInputTest, KeyUpGoesWhereTheKeyDownWentWhateverChangedMeanwhile) {
  u32 a = Make(0, 10, 10, 50, 50);
  u32 b = Make(0, 100, 10, 50, 50);
  FrameSetFocus(a);
  Key(SCAN_A, false);
  FrameSetFocus(b);
  FrameAddKeyBinding(b, KEY_A, FRAME_KEY_PRIORITY);
  Log().clear();
  Key(SCAN_A, true);
  // The event's repeat word of a release says the key was down.
  EXPECT_EQ(Of(FRAME_MSG_KEY_UP), (std::vector<Got>{{a, FRAME_MSG_KEY_UP, KEY_A, 1}}));
}

TEST_F(FrameInputTest, AKeyWithNoEligibleFrameIsDropped) {
  Key(SCAN_A, false);
  Key(SCAN_A, true);
  EXPECT_TRUE(Log().empty());
}

TEST_F(FrameInputTest, RepeatsReachTheFocusAndOnlyRepeatingBindings) {
  struct Case {
    u32 flags;
    bool focus;
    size_t downs;
  };
  for (const Case& c : {Case{0, true, 3}, Case{0, false, 1}, Case{FRAME_KEY_REPEAT, false, 3}}) {
    u32 f = Make(0, 10, 10, 50, 50);
    if (c.focus)
      FrameSetFocus(f);
    else
      FrameAddKeyBinding(f, KEY_A, c.flags);
    Log().clear();
    Key(SCAN_A, false);
    Key(SCAN_A, false);  // auto-repeat
    Key(SCAN_A, false);
    Key(SCAN_A, true);
    std::vector<Got> downs = Of(FRAME_MSG_KEY_DOWN);
    EXPECT_EQ(downs.size(), c.downs) << "flags " << c.flags << " focus " << c.focus;
    for (size_t i = 0; i < downs.size(); ++i)
      EXPECT_EQ(downs[i].b, i ? 1u : 0u);
    EXPECT_EQ(Of(FRAME_MSG_KEY_UP).size(), 1u);
    FrameDestroy(f);
  }
}

TEST_F(FrameInputTest, DisablingAFrameReleasesItsHeldKeysOnce) {
  u32 f = Make(0, 10, 10, 50, 50);
  FrameSetFocus(f);
  Key(SCAN_SHIFT, false);
  Key(SCAN_A, false);
  Log().clear();
  FrameEnable(f, false);
  EXPECT_EQ(Of(FRAME_MSG_KEY_UP),
            (std::vector<Got>{{f, FRAME_MSG_KEY_UP, KEY_SHIFT, 0}, {f, FRAME_MSG_KEY_UP, KEY_A, 0}}));
  Log().clear();
  Key(SCAN_A, true);
  Key(SCAN_SHIFT, true);
  EXPECT_TRUE(Of(FRAME_MSG_KEY_UP).empty());
}

TEST_F(FrameInputTest, CharactersGoToACaptureOrToAFocusThatHoldsAKey) {
  u32 f = Make(0, 10, 10, 50, 50);
  // Focus taken after the key went down: the focus holds no key.
  Key(SCAN_A, false);
  FrameSetFocus(f);
  Key(SCAN_A, true);
  EXPECT_TRUE(Of(FRAME_MSG_CHAR).empty());
  Tap(SCAN_A);
  EXPECT_EQ(Of(FRAME_MSG_CHAR), (std::vector<Got>{{f, FRAME_MSG_CHAR, u'a', 0}}));

  // A capture takes characters first, whoever has the focus.
  u32 capture = Make(0, 100, 10, 50, 50);
  FrameSetKeyCapture(capture, 0);
  Log().clear();
  Key(SCAN_A, false);
  Key(SCAN_A, false);  // a repeated character: not for a capture without FRAME_KEY_REPEAT
  Key(SCAN_A, true);
  EXPECT_EQ(Of(FRAME_MSG_CHAR), (std::vector<Got>{{capture, FRAME_MSG_CHAR, u'a', 0}}));
  FrameSetKeyCapture(capture, FRAME_KEY_REPEAT);
  Log().clear();
  Key(SCAN_A, false);
  Key(SCAN_A, false);
  Key(SCAN_A, true);
  EXPECT_EQ(Of(FRAME_MSG_CHAR).size(), 2u);
  FrameClearKeyCapture(capture);
  Log().clear();
  Tap(SCAN_A);
  EXPECT_EQ(Of(FRAME_MSG_CHAR), (std::vector<Got>{{f, FRAME_MSG_CHAR, u'a', 0}}));
}

// Typing faster than the frames come: a whole word, with Shift around some
// keys, is pressed and released between two frames. Each character reaches
// the focus while its key is held there, in order, with its own Shift.
TEST_F(FrameInputTest, AWordTypedWithinOneFrameReachesTheFocusWhole) {
  u32 f = Make(0, 10, 10, 50, 50);
  FrameSetFocus(f);
  struct Stroke {
    u32 scan;
    bool shift;
  };
  // "aH@a": a, Shift+h, Shift+2, a.
  const Stroke strokes[] = {{SCAN_A, false}, {SCAN_H, true}, {0x03, true}, {SCAN_A, false}};
  for (const Stroke& stroke : strokes) {
    if (stroke.shift)
      WinHeadlessKey(m_window, SCAN_SHIFT, false, false);
    WinHeadlessKey(m_window, stroke.scan, false, false);
    WinHeadlessKey(m_window, stroke.scan, false, true);
    if (stroke.shift)
      WinHeadlessKey(m_window, SCAN_SHIFT, false, true);
  }
  Log().clear();
  NextFrame();
  std::u16string typed;
  for (const Got& got : Of(FRAME_MSG_CHAR)) {
    EXPECT_EQ(got.frameId, f);
    typed.push_back(static_cast<char16_t>(got.a));
  }
  EXPECT_EQ(typed, u"aH@a");
}

TEST_F(FrameInputTest, FocusMovesWithItsMessagesAndModalFramesRestoreIt) {
  u32 a = Make(0, 10, 10, 50, 50);
  u32 b = Make(0, 100, 10, 50, 50);
  Handlers()[FRAME_MSG_FOCUS] = [](const FrameMsgHeader* hdr, void* msg, void*) {
    Log().push_back({hdr->frameId, FRAME_MSG_FOCUS, FrameMsgValueOf(msg)});
    return std::optional<u32>(hdr->frameId * 10);
  };
  EXPECT_EQ(FrameSetFocus(a), a * 10);
  EXPECT_EQ(FrameSetFocus(a), 0u);  // already the focus: nothing
  EXPECT_EQ(FrameSetFocus(b), b * 10);
  EXPECT_EQ(Of(FRAME_MSG_FOCUS), (std::vector<Got>{{a, FRAME_MSG_FOCUS, 1},
                                                   {a, FRAME_MSG_FOCUS, 0},
                                                   {b, FRAME_MSG_FOCUS, 1}}));
  EXPECT_TRUE(FrameHasFocus(b));
  EXPECT_FALSE(FrameHasFocus(a));

  // A hidden frame does not take the focus.
  FrameShow(a, false);
  EXPECT_EQ(FrameSetFocus(a), 0u);
  EXPECT_EQ(FrameGetFocus(), b);
  FrameShow(a, true);

  // A modal frame saves the focus and takes it away; destroying it gives it
  // back.
  Log().clear();
  u32 modal = FrameCreate(0, FRAME_STYLE_MODAL, 0, &TestProc, nullptr, nullptr);
  EXPECT_EQ(FrameGetFocus(), 0u);
  u32 inner = FrameCreate(modal, FRAME_STYLE_MODAL, 0, &TestProc, nullptr, nullptr);
  FrameSetFocus(a);  // outside the modal frames: it holds the focus all the same
  FrameDestroy(inner);
  EXPECT_EQ(FrameGetFocus(), 0u);
  FrameDestroy(modal);
  EXPECT_EQ(FrameGetFocus(), b);

  // A saved focus that dies meanwhile comes back as none.
  modal = FrameCreate(0, FRAME_STYLE_MODAL, 0, &TestProc, nullptr, nullptr);
  FrameDestroy(b);
  FrameDestroy(modal);
  EXPECT_EQ(FrameGetFocus(), 0u);

  // Destroying the focus clears it.
  FrameSetFocus(a);
  FrameDestroy(a);
  EXPECT_EQ(FrameGetFocus(), 0u);
}

TEST_F(FrameInputTest, RemapTableIsCopiedListedAndAnnounced) {
  u32 listener = Make(0, 10, 10, 50, 50);
  FrameRegisterMessage(listener, FRAME_MSG_KEY_REMAP);
  Messages().clear();
  u32 table[KEYS];
  FrameGetKeyRemap(KEYS, table);
  for (u32 i = 0; i < KEYS; ++i)
    ASSERT_EQ(table[i], i);
  table[KEY_A] = 600;
  table[KEY_H] = 600;
  FrameSetKeyRemap(KEYS, table);
  EXPECT_EQ(Receivers(FRAME_MSG_KEY_REMAP), std::vector<u32>{listener});

  std::vector<u32> keys;
  u32 index = 0, osKey = 0;
  while (FrameFindKeyRemap(600, &index, &osKey))
    keys.push_back(osKey);
  EXPECT_EQ(keys, (std::vector<u32>{KEY_A, KEY_H}));
  EXPECT_EQ(index, KEYS);
  index = 0;
  EXPECT_EQ(FrameFindKeyRemap(KEY_A, &index, &osKey), 0u);  // A is 600 now

  EXPECT_ASSERT(FrameSetKeyRemap(KEYS - 1, table), "count == arrsize(s_remapTable)");
  EXPECT_ASSERT(FrameGetKeyRemap(KEYS + 1, table), "count == arrsize(s_remapTable)");
  EXPECT_ASSERT(FrameFindKeyRemap(1, nullptr, &osKey), "enumIndex");
  EXPECT_ASSERT(FrameFindKeyRemap(1, &index, nullptr), "osKey");
  FrameUnregisterMessage(listener, FRAME_MSG_KEY_REMAP);
}

TEST_F(FrameInputTest, ExtraMouseButtonsArriveAsKeysAndCanBeRemapped) {
  u32 f = Make(0, 10, 10, 50, 50);
  FrameAddKeyBinding(f, 110, 0);
  Remap(111, 700);
  FrameAddKeyBinding(f, 700, 0);
  Click(3, 300, 300);
  Click(4, 300, 300);
  EXPECT_EQ(Of(FRAME_MSG_KEY_DOWN),
            (std::vector<Got>{{f, FRAME_MSG_KEY_DOWN, 110, 0}, {f, FRAME_MSG_KEY_DOWN, 700, 0}}));
  EXPECT_EQ(Of(FRAME_MSG_KEY_UP),
            (std::vector<Got>{{f, FRAME_MSG_KEY_UP, 110, 0}, {f, FRAME_MSG_KEY_UP, 700, 0}}));
}

TEST_F(FrameInputTest, InputMethodStateReachesTheFocusAndIsAnnouncedWhenItChanges) {
  u32 f = Make(0, 10, 10, 50, 50);
  FrameRegisterMessage(f, FRAME_MSG_IME_STATE);
  FrameSetFocus(f);
  std::vector<std::pair<u32, u32>> changes;
  std::vector<u32> languages;
  Handlers()[FRAME_MSG_IME_STATE] = [&](const FrameMsgHeader*, void* msg, void*) {
    const u32* w = static_cast<const u32*>(msg);
    changes.push_back({w[0], w[1]});
    return std::optional<u32>(0);
  };
  Handlers()[FRAME_MSG_IME_STATE_CHANGED] = [&](const FrameMsgHeader*, void* msg, void*) {
    languages.push_back(static_cast<const FrameImeStateMsg*>(msg)->language);
    return std::optional<u32>(0);
  };
  for (u32 language : {1u, 1u, 4u}) {
    const u32 record[3] = {0, 7, language};
    m_context->queue.Append(EVENT_IME_STATE, sizeof(record), record);
    NextFrame();
  }
  EXPECT_EQ(languages, (std::vector<u32>{1, 1, 4}));
  EXPECT_EQ(changes, (std::vector<std::pair<u32, u32>>{{0, 1}, {1, 4}}));
  EXPECT_EQ(FrameGetImeState(), 4u);
  FrameUnregisterMessage(f, FRAME_MSG_IME_STATE);
}

}  // namespace
