// The chat log's rewrite of decoded lines (players' text literal, template
// links, the filter counted with the runs) and the colours of the channels.
#include "game/ui/game/gmchatlog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/controls/ctlmarkup.h"
#include "engine/controls/ctltest_util.h"
#include "engine/controls/ctltextml.h"
#include "engine/controls/ctlview.h"
#include "engine/text/text.h"
#include "game/chat/chatlog.h"
#include "game/param/param.h"
#include "game/pref/pref.h"
#include "game/pref/prefint.h"
#include "game/uimsg/uimsg.h"

namespace {

// The filter of the tests: "darn" goes, "hush" suppresses the whole text.
void TestFilter(std::u16string* text) {
  if (text->find(u"hush") != std::u16string::npos) {
    text->clear();
    return;
  }
  for (size_t at; (at = text->find(u"darn")) != std::u16string::npos;)
    text->erase(at, 4);
}
u32 TestTemplateType(const char16_t* code) {
  const std::u16string c = code;
  return c == u"SKILL" ? 0 : c == u"EQUIP" ? 1 : 2;
}
GmChatRewriteEnv Env() {
  return {&TestFilter, &TestTemplateType, {u"", u""}};
}

std::string Narrow(const std::u16string& s) {
  std::string out;
  for (char16_t c : s)
    out.push_back(c < 128 ? char(c) : '?');
  return out;
}

// The characters the markup reader shows of a text: every run's text.
std::u16string Shown(const std::u16string& text) {
  CtlMarkupReader reader(text.c_str(), u32(text.size()));
  std::u16string shown;
  for (CtlMarkupToken t; (t = reader.Next()) != CtlMarkupToken::END;)
    if (t == CtlMarkupToken::TEXT)
      shown.append(reader.Text(), reader.Count());
  return shown;
}

TEST(GmChatLogRewrite, PlayersTextIsLiteral) {
  struct Case {
    const char* what;
    std::u16string decoded;
    u32 channel;
    std::u16string rewritten;
  };
  const Case cases[] = {
      {"a line", u"<a=1>Ada</a>: <quote>hello", 3, u"<a=1>Ada</a>: <quote=5>hello"},
      {"typed markup", u"<a=1>Ada</a>: <quote><c=#ff0000>x", 0,
       u"<a=1>Ada</a>: <quote=12><c=#ff0000>x"},
      {"a second marker is the player's", u"Ada: <quote>a<quote>b", 0, u"Ada: <quote=9>a<quote>b"},
      {"no marker: all literal", u"<c=#ff0000>x", 10, u"<quote=12><c=#ff0000>x"},
      {"channel 11 loses its <p>", u"Ada: <quote>a<p>b<p>", 11, u"Ada: <quote=2>ab"},
      {"<p> stays elsewhere", u"Ada: <quote>a<p>b", 9, u"Ada: <quote=5>a<p>b"},
      {"the filter before the count", u"Ada: <quote>oh darn <b>", 0, u"Ada: <quote=7>oh  <b>"},
      {"a sender only", u"Ada: <quote>", 0, u"Ada: "},
      {"a suppressed message empties the line", u"Ada: <quote>hush now", 0, u""},
      {"a suppressed unmarked line", u"hush", 10, u""},
  };
  for (const Case& c : cases) {
    std::u16string text = c.decoded;
    const std::vector<GmChatLink> links = GmChatLogRewrite(&text, c.channel, Env());
    EXPECT_EQ(Narrow(text), Narrow(c.rewritten)) << c.what;
    EXPECT_TRUE(links.empty()) << c.what;
  }
}

TEST(GmChatLogRewrite, TemplateCodesBecomeLinks) {
  const std::u16string line =
      u"Ada: <quote>see [One;SKILL] and [Two darn<b>;EQUIP] then [Bad;zz] and [Three;SKILL]";
  struct Case {
    u32 channel;
    std::vector<u32> anchors;
  };
  const Case cases[] = {{0, {2, 3}}, {9, {2, 3}}, {11, {2, 3}}, {3, {}}, {12, {}}};
  for (const Case& c : cases) {
    std::u16string text = line;
    const std::vector<GmChatLink> links = GmChatLogRewrite(&text, c.channel, Env());
    std::vector<u32> anchors;
    for (const GmChatLink& l : links)
      anchors.push_back(l.anchor);
    EXPECT_EQ(anchors, c.anchors) << c.channel;
    // Whatever the links, the reader shows the player's characters as
    // written (less the filtered word): no markup of theirs took effect.
    const std::u16string shown = Shown(text);
    EXPECT_EQ(Narrow(shown), links.empty()
                                 ? "Ada: see [One;SKILL] and [Two <b>;EQUIP] then [Bad;zz] and "
                                   "[Three;SKILL]"
                                 : "Ada: see [One] and [Two <b>] then [Bad;zz] and [Three;SKILL]")
        << c.channel << ": " << Narrow(text);
    if (links.size() != 2)
      continue;
    EXPECT_EQ(Narrow(links[0].name), "One");
    EXPECT_EQ(Narrow(links[0].code), "SKILL");
    EXPECT_EQ(links[0].type, 0u);
    EXPECT_EQ(Narrow(links[1].name), "Two <b>");
    EXPECT_EQ(links[1].type, 1u);
  }
}

TEST(GmChatLogRewrite, ALinkNameKeepsItsCountWhenTheFilterShortensIt) {
  std::u16string text = u"Ada: <quote>[big darn<c=#f00>;SKILL]x";
  const std::vector<GmChatLink> links = GmChatLogRewrite(&text, 0, Env());
  ASSERT_EQ(links.size(), 1u);
  EXPECT_NE(text.find(u"<quote=12>big <c=#f00></a>"), std::u16string::npos) << Narrow(text);
  EXPECT_EQ(Narrow(Shown(text)), "Ada: [big <c=#f00>]x");
}

TEST(GmChatLogRewrite, NotCandidates) {
  struct Case {
    std::u16string message;
    size_t links;
  };
  const Case cases[] = {
      {u"[;SKILL]", 0}, {u"[One;]", 0}, {u"[One SKILL]", 0}, {u"[One;SKILL", 0},
      {u"[;x] [One;SKILL]", 1},
  };
  for (const Case& c : cases) {
    std::u16string text = u"A: <quote>" + c.message;
    EXPECT_EQ(GmChatLogRewrite(&text, 0, Env()).size(), c.links) << Narrow(c.message);
  }
}

TEST(GmChatLog, ChannelColours) {
  struct Case {
    u32 channel;
    u32 name;
    u32 text;
  };
  const Case cases[] = {{0, 0xFFE0E0E0, 0xFFFFC060}, {3, 0xFFFFFFFF, 0xFFFFFF80},
                        {11, 0xFFE0E0E0, 0xFF80C0FF}, {13, 0xFFFF9020, 0xFFFF9020},
                        {14, 0xFFE0E0E0, 0xFF80C0FF}, {15, 0xFFFFFFFF, 0xFFFFFFFF}};
  for (const Case& c : cases) {
    EXPECT_EQ(GmChatChannelNameColor(c.channel), c.name) << c.channel;
    EXPECT_EQ(GmChatChannelTextColor(c.channel), c.text) << c.channel;
  }
}

}  // namespace

// ---- the log on the frame system ----

namespace {

// The frame system with string files of language 0: text 2 a chat line with
// its marker, text 3 a bare literal, text 5 a plain line.
class GmChatLogTest : public ctltest::CtlTextFixture {
 protected:
  void SetUp() override {
    IPref::ResetForTests();
    ParamSetFlag(PARAM_FLAG_PREFRESETLOCAL, 1);
    CtlTextFixture::SetUp();
    PrefInitialize();
    ChatInitialize();
    ChatLogEnable();
  }
  void TearDown() override {
    CtlTextFixture::TearDown();
    ChatShutdown();
    IPref::ResetForTests();
    ParamReset();
  }
  TextStrFileStrings Strings() override {
    return {{1, {u""}}, {2, {u"<a=1>%str1%</a>: <quote>%str2%"}}, {3, {u"%str1%"}}, {5, {u"line"}}};
  }
  u32 Log(float h = 120) {
    const u32 log = FrameCreate(parent, 0, 4, &GmChatLogProc, nullptr, u"Log");
    Place(log, 0, 0, 300, h);
    Redraw();
    return log;
  }
  static void Line(u32 channel, const char16_t* coded) {
    UiMsgChatText m{channel, coded};
    FrameBroadcastMessage(UI_MSG_CHAT_TEXT, &m, nullptr);
  }
  static GmChatEntryState Entry(u32 frame) {
    GmChatEntryState s;
    EXPECT_TRUE(GmChatLogGetEntry(frame, &s));
    return s;
  }
};

TEST_F(GmChatLogTest, LinesShowWhatPlayersTypedLiterally) {
  const u32 log = Log();
  const std::u16string longText(2000, u'<');
  Line(0, TextEncodeParams(2, TEXT_PARAM_STR1, u"Ada", TEXT_PARAM_STR1 + 1, u"<c=#ff0000>x"));
  Line(10, TextEncodeParams(3, TEXT_PARAM_STR1, u"<b>bold</b>"));
  Line(7, TextEncodeParams(3, TEXT_PARAM_STR1, u"never logged"));
  Line(3, TextEncodeParams(3, TEXT_PARAM_STR1, longText.c_str()));
  Finish();
  Redraw();
  const std::vector<u32> entries = GmChatLogEntries(log);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(Narrow(Entry(entries[0]).text), "<a=1>Ada</a>: <quote=12><c=#ff0000>x");
  EXPECT_EQ(Narrow(Entry(entries[1]).text), "<quote=11><b>bold</b>");
  EXPECT_EQ(Entry(entries[1]).channel, 10u);
  // A very long line is one literal run like any other.
  EXPECT_EQ(Entry(entries[2]).text, u"<quote=2000>" + longText);
}

// A click on the sender's name asks the chat window for a whisper to that
// player; a double click is for selecting the player's character and asks
// for no whisper.
TEST_F(GmChatLogTest, OnlyASingleClickOnTheSenderWhispers) {
  const u32 log = Log();
  Line(0, TextEncodeParams(2, TEXT_PARAM_STR1, u"Ada", TEXT_PARAM_STR1 + 1, u"hi"));
  Finish();
  Redraw();
  const std::vector<u32> entries = GmChatLogEntries(log);
  ASSERT_EQ(entries.size(), 1u);
  const u32 text = FrameGetChild(entries[0], 0);
  const struct {
    unsigned_ptr doubleClick;
    bool whispers;
  } cases[] = {{0, true}, {1, false}};
  for (const auto& c : cases) {
    ctltest::NotifyLog().clear();
    FrameNotify(text, CTL_TEXTML_NOTIFY_ANCHOR, 1, c.doubleClick);
    bool whispered = false;
    for (const ctltest::Notified& n : ctltest::NotifyLog())
      whispered = whispered || (n.frameId == log && n.notifyId == GM_CHAT_LOG_NOTIFY_WHISPER);
    EXPECT_EQ(whispered, c.whispers) << c.doubleClick;
  }
}

TEST_F(GmChatLogTest, The513thLineReusesTheFirstEntry) {
  const u32 log = Log();
  for (u32 i = 0; i < 513; ++i)
    Line(0, TextEncode(5));
  const std::vector<u32> entries = GmChatLogEntries(log);
  ASSERT_EQ(entries.size(), GM_CHAT_LOG_ENTRIES);
  EXPECT_EQ(Entry(entries.front()).code, 1u);
  EXPECT_EQ(Entry(entries.back()).code, 0u);
  EXPECT_FALSE(Entry(entries.back()).timedOut);
}

TEST_F(GmChatLogTest, OpenInFullAndScrolledBackTheLinesOnScreenStay) {
  const u32 log = Log();
  FrameSendMessage(log, GM_CHAT_LOG_MSG_FULL, reinterpret_cast<void*>(unsigned_ptr(1)), nullptr);
  for (u32 i = 0; i < 512; ++i)
    Line(0, TextEncode(5));
  Finish();
  Redraw();
  const u32 view = GmChatLogView(log);
  CtlViewSetScrollPosV(view, 100);
  Redraw();
  const u32 watched = GmChatLogEntries(log)[140];
  float before[4] = {};
  FrameGetRect(before, watched);
  Line(0, TextEncode(5));
  Finish();
  Redraw();
  float after[4] = {};
  FrameGetRect(after, watched);
  EXPECT_EQ(before[1], after[1]);
  EXPECT_EQ(before[3], after[3]);
  // Collapsed, a new line scrolls the view to its end.
  FrameSendMessage(log, GM_CHAT_LOG_MSG_FULL, nullptr, nullptr);
  Line(0, TextEncode(5));
  Finish();
  Redraw();
  CtlViewScrollData v = {};
  CtlViewGetScrollV(view, &v);
  EXPECT_GE(v.position, v.rangeMax - s32(v.size) + 1);
}

}  // namespace

namespace {

// Each entry is as tall as its decoded text, so the lines stack one under
// the other in every state of the log instead of drawing over each other.
TEST_F(GmChatLogTest, EntriesAreAsTallAsTheirTextsAndDoNotOverlap) {
  for (const bool full : {false, true}) {
    const u32 log = Log(200);
    FrameSendMessage(log, GM_CHAT_LOG_MSG_FULL,
                     reinterpret_cast<void*>(unsigned_ptr(full ? 1 : 0)), nullptr);
    Line(3, TextEncodeParams(2, TEXT_PARAM_STR1, u"Ada", TEXT_PARAM_STR1 + 1, u"first"));
    Line(0, TextEncodeParams(2, TEXT_PARAM_STR1, u"Bo", TEXT_PARAM_STR1 + 1, u"second"));
    Line(10, TextEncode(5));
    Finish();
    Redraw();
    Redraw();
    const std::vector<u32> entries = GmChatLogEntries(log);
    ASSERT_EQ(entries.size(), 3u) << full;
    float previous[4] = {};
    for (size_t i = 0; i < entries.size(); ++i) {
      float rect[4] = {};
      FrameGetRect(rect, entries[i]);
      float text[2] = {};
      const float avail[2] = {rect[2] - rect[0], 0};
      FrameMeasure(text, FrameGetChild(entries[i], 0), avail);
      EXPECT_GT(text[1], 0.0f) << "entry " << i << " full " << full;
      EXPECT_GE(rect[3] - rect[1], text[1]) << "entry " << i << " full " << full;
      if (i) {
        const float overlap =
            std::min(rect[3], previous[3]) - std::max(rect[1], previous[1]);
        EXPECT_LE(overlap, 0.0f) << "entries " << i - 1 << " and " << i << " full " << full;
      }
      std::copy(rect, rect + 4, previous);
    }
    FrameDestroy(log);
    ChatShutdown();
    ChatInitialize();
    ChatLogEnable();
  }
}

}  // namespace
