// The markup text control: anchor buttons per line piece and their clicks,
// image reports and floats, list bullets, the anchor list of style 0x4000,
// the edit option and destruction from inside its own notifications.
#include "engine/controls/ctltextml.h"

#include <string>
#include <vector>

#include "base/rtl/file.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctltest_util.h"
#include "engine/controls/ctltextbtn.h"
#include "engine/gr/grimage.h"
#include "engine/gr/img/imgfile.h"
#include "engine/gr/img/imgmem.h"
#include "engine/text/text.h"

namespace {

using namespace ctltest;

// String 1 shows its literal parameter as it is.
constexpr u32 STRING_AS_IS = 1;

// A coded text that decodes to the given text.
std::u16string Literal(const std::u16string& text) {
  return TextEncodeParams(STRING_AS_IS, TEXT_PARAM_STR1, text.c_str());
}

// The children with a child id, in child order.
std::vector<u32> Children(u32 f, u32 childId) {
  std::vector<u32> out;
  for (u32 c = FrameGetRelative(f, FRAME_RELATION_FIRST_CHILD, 0); c;
       c = FrameGetRelative(f, FRAME_RELATION_NEXT_SIBLING, c))
    if (FrameGetChildId(c) == childId)
      out.push_back(c);
  return out;
}

struct Box {
  float x0, y0, x1, y1;
};

class CtlTextMlTest : public CtlTextFixture {
 protected:
  TextStrFileStrings Strings() override { return {{STRING_AS_IS, {u"%str1%"}}}; }
  void TearDown() override {
    CtlTextMlSetImageFile(nullptr, nullptr, nullptr, nullptr, nullptr);
    CtlTextFixture::TearDown();
  }
  // A markup control of w x h at the parent's origin, decoded and laid out.
  u32 Make(const std::u16string& markup, float w, float h, u32 styles = 0,
           const std::vector<std::u16string>& images = {}) {
    u32 f = FrameCreate(parent, styles, 1, &CtlTextMlProc, nullptr, nullptr);
    Place(f, 0, 0, w, h);
    const std::u16string coded = Literal(markup);
    if (images.empty()) {
      CtlTextMlSetCodedText(f, coded.c_str());
    } else {
      std::vector<const char16_t*> names;
      for (const std::u16string& name : images)
        names.push_back(name.c_str());
      CtlTextMlImages m = {coded.c_str(), u32(names.size()), names.data()};
      FrameSendMessage(f, CTL_TEXTML_MSG_SET_TEXT_IMAGES, &m, nullptr);
    }
    Finish();
    Redraw();
    return f;
  }
  static Box RectOf(u32 f) {
    float pos[2], size[2], parentDims[2];
    u32 anchor;
    FrameGetGeometry(f, pos, size, parentDims, &anchor);
    return {pos[0], pos[1], pos[0] + size[0], pos[1] + size[1]};
  }
  static std::u16string ButtonText(u32 button) {
    char16_t buffer[64] = {};
    CtlTextBtnGetText(button, buffer, 64);
    return buffer;
  }
  static u32 Colour(u32 button, u32 msgId) {
    u32 c = 0;
    FrameSendMessage(button, msgId, nullptr, &c);
    return c;
  }
  static void Press(u32 f) {
    FrameMouseMsg m = {0, 0, 2, 2, 1, 1, 0};
    IFrame::Send(IFrame::FromId(f), FRAME_MSG_MOUSE_DOWN, &m, nullptr);
    m.buttonState = 0;
    IFrame::Send(IFrame::FromId(f), FRAME_MSG_CLICK, &m, nullptr);
  }
  bool LoggedPart(const std::string& part) {
    for (const std::u16string& line : LogLines())
      if (Narrow(line).find(part) != std::string::npos)
        return true;
    return false;
  }
  float LineHeight() { return FrameGetLineHeight(parent); }
};

TEST_F(CtlTextMlTest, AnAnchorOverTwoLinePiecesMakesTwoButtonsThatNotifyItsId) {
  u32 f = Make(u"Go <a=5 color=@Quest>aaaa bbbb cccc dddd eeee ffff</a> end", 130, 100);
  const std::vector<u32> buttons = Children(f, CTL_TEXTML_CHILD_ANCHOR);
  ASSERT_EQ(buttons.size(), 2u);
  EXPECT_EQ(ButtonText(buttons[0]), u"aaaa bbbb cccc dddd");
  EXPECT_EQ(ButtonText(buttons[1]), u"eeee ffff");
  // The first piece starts after "Go " on the top line, the second at the
  // left edge one line advance lower.
  const Box first = RectOf(buttons[0]), second = RectOf(buttons[1]);
  EXPECT_GT(first.x0, 0);
  EXPECT_EQ(first.y1, 100);
  EXPECT_EQ(second.x0, 0);
  EXPECT_EQ(second.y1, first.y1 - LineHeight() - 2);
  for (u32 b : buttons) {
    EXPECT_EQ(Colour(b, CTL_TEXTBTN_MSG_GET_COLOR), 0xFF00FF00u);
    // Each channel raised by 30, those above 225 to 255.
    EXPECT_EQ(Colour(b, CTL_TEXTBTN_MSG_GET_HOVER_COLOR), 0xFF1EFF1Eu);
    const auto* p = reinterpret_cast<const CtlTextMl::AnchorParam*>(FrameGetData(b));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->anchorId, 5u);
  }
  for (u32 b : buttons) {
    NotifyLog().clear();
    Press(b);
    EXPECT_EQ(NotifyLog(), (std::vector<Notified>{{f, CTL_TEXTML_NOTIFY_ANCHOR, 5}}));
  }
  char16_t joined[64] = {u'?'};
  CtlTextMlGetAnchorText(f, 5, joined, 64);
  EXPECT_EQ(std::u16string(joined), u"aaaa bbbb cccc ddddeeee ffff");
  // A buffer too small keeps what fits; an unknown id gives the empty text.
  char16_t small[8];
  CtlTextMlGetAnchorText(f, 5, small, 8);
  EXPECT_EQ(std::u16string(small), u"aaaa bb");
  CtlTextMlGetAnchorText(f, 6, joined, 64);
  EXPECT_EQ(std::u16string(joined), u"");
}

TEST_F(CtlTextMlTest, BaseColoursRebuildTheAnchorsOnlyWhenTheyChange) {
  u32 f = Make(u"<a=3 text=quest:7>first</a> and <a=4>second</a>", 200, 60);
  char16_t coded[32] = {u'?'};
  CtlTextMlGetAnchorCoded(f, 3, coded, 32);
  EXPECT_EQ(std::u16string(coded), u"quest:7");
  CtlTextMlGetAnchorCoded(f, 4, coded, 32);
  EXPECT_EQ(std::u16string(coded), u"");
  std::vector<u32> before = Children(f, CTL_TEXTML_CHILD_ANCHOR);
  ASSERT_EQ(before.size(), 2u);
  EXPECT_EQ(Colour(before[0], CTL_TEXTBTN_MSG_GET_COLOR), CTL_TEXTML_ANCHOR_COLOR);
  EXPECT_EQ(Colour(before[0], CTL_TEXTBTN_MSG_GET_HOVER_COLOR), CTL_TEXTML_HOVER_COLOR);
  // The same colour again: nothing is laid out anew.
  const u32 same = CTL_TEXTML_ANCHOR_COLOR;
  FrameSendMessage(f, CTL_TEXTML_MSG_SET_ANCHOR_COLOR, const_cast<u32*>(&same), nullptr);
  Redraw();
  EXPECT_EQ(Children(f, CTL_TEXTML_CHILD_ANCHOR), before);
  const u32 colours[3] = {0xFF102030, 0xFF405060, 0xFF708090};
  const u32 messages[3] = {CTL_TEXTML_MSG_SET_ANCHOR_COLOR, CTL_TEXTML_MSG_SET_HOVER_COLOR,
                           CTL_TEXTML_MSG_SET_TEXT_COLOR};
  for (u32 i = 0; i < 3; ++i)
    FrameSendMessage(f, messages[i], const_cast<u32*>(&colours[i]), nullptr);
  Redraw();
  const std::vector<u32> after = Children(f, CTL_TEXTML_CHILD_ANCHOR);
  ASSERT_EQ(after.size(), 2u);
  EXPECT_NE(after, before);
  EXPECT_EQ(Colour(after[1], CTL_TEXTBTN_MSG_GET_COLOR), 0xFF102030u);
  EXPECT_EQ(Colour(after[1], CTL_TEXTBTN_MSG_GET_HOVER_COLOR), 0xFF405060u);
  // An anchor's own colour wins over the base.
  FrameDestroy(f);
  f = Make(u"<a=1 color=#102030 hoverColor=#ABCDEF>x</a>", 200, 60);
  const u32 b = Children(f, CTL_TEXTML_CHILD_ANCHOR).at(0);
  EXPECT_EQ(Colour(b, CTL_TEXTBTN_MSG_GET_COLOR), 0xFF102030u);
  EXPECT_EQ(Colour(b, CTL_TEXTBTN_MSG_GET_HOVER_COLOR), 0xFFABCDEFu);
}

TEST_F(CtlTextMlTest, ALanguageChangeDecodesTheTextAgain) {
  u32 f = Make(u"<a=1>one</a>", 200, 60);
  NotifyLog().clear();
  FrameLanguageMsg language = {0, 5};
  IFrame::Send(IFrame::FromId(f), FRAME_MSG_LANGUAGE, &language, nullptr);
  Finish();
  Redraw();
  EXPECT_EQ(NotifyLog(), (std::vector<Notified>{{f, CTL_TEXTML_NOTIFY_DECODED, 5}}));
  EXPECT_EQ(Children(f, CTL_TEXTML_CHILD_ANCHOR).size(), 1u);
  TArray<char16_t> decoded;
  CtlTextMlGetDecodedText(f, &decoded);
  EXPECT_EQ(std::u16string(decoded.Ptr()), u"<a=1>one</a>");
}

TEST_F(CtlTextMlTest, ImageTagsReportWhatIsWrongAndPlaceNothing) {
  struct Case {
    const char16_t* markup;
    u32 images;
    const char* report;
  };
  const Case cases[] = {
      {u"<img=4 size=(8,8)>", 4,
       "The image index of an image tag is 4, but only 4 image filenames have been specified "
       "(max image index = 3). Context: \"<img=4 size=(8,8)>"},
      {u"<img=0 size=(8,8)>", 0,
       "is 0, but only 0 image filenames have been specified (max image index = 0)"},
      {u"<img size=(8,8)>x", 1,
       "Either the image index or file ID of an image tag must be specified. Examples: "
       "\"img=3\" or \"img fileId=1337\". Context: \"<img size=(8,8)>"},
      {u"<img=0>", 1, "The placement size of an image tag must be specified."},
      {u"<img=0 size=(8,0)>", 1, "All size parameters must have dimensions greater than zero."},
      {u"<img=0 size=(8,8) artSize=(0,4)>", 1, "All size parameters must have dimensions"},
      {u"<img fileId=0 size=(8,8)>", 0,
       "The image file specified using file ID 0 does not exist in this client's archive."},
      {u"<img fileId=77 size=(8,8)>", 0, "file ID 77 does not exist"},
      // An id whose name would not round trip is never opened as a name.
      {u"<img fileId=4294967295 size=(8,8)>", 0, "file ID 4294967295 does not exist"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.markup));
    LogStore().clear();
    std::vector<std::u16string> names(c.images, u"/art/missing.tga");
    u32 f = Make(c.markup, 100, 60, 0, names);
    EXPECT_TRUE(Children(f, CTL_TEXTML_CHILD_IMAGE).empty());
    EXPECT_TRUE(LoggedPart(c.report)) << Narrow(LogLines().empty() ? u"" : LogLines().back());
    FrameDestroy(f);
  }
  // The warnings go with an image that is still placed.
  LogStore().clear();
  u32 f = Make(u"<img=0 fileId=3 size=(8,8) viewSize=(2,2)>", 100, 60, 0, {u"/art/missing.tga"});
  EXPECT_EQ(Children(f, CTL_TEXTML_CHILD_IMAGE).size(), 1u);
  EXPECT_TRUE(LoggedPart("a view size without also specifying the artwork size"));
  EXPECT_TRUE(LoggedPart("both an image index and a file ID. Only one will be used."));
}

TEST_F(CtlTextMlTest, AnImageFromTheArchiveIsFoundByItsIdOnly) {
  HArchive archive =
      FileOpenArchive(u"/game/Ctl.dat", FILE_OPEN_READ | FILE_OPEN_WRITE, nullptr, nullptr);
  ASSERT_NE(archive, nullptr);
  FileSetDefaultArchive(archive);
  char16_t name[FILE_ID_MAX_PATH];
  FileIdToName(1337, name);
  HFile file = FileOpen(name, FILE_OPEN_WRITE, nullptr);
  ASSERT_NE(file, nullptr);
  const u8 bytes[4] = {1, 2, 3, 4};
  FileWrite(file, bytes, 4);
  HandleClose(file);
  m_io.RunAll();
  LogStore().clear();
  u32 f = Make(u"<img fileId=1337 size=(16,8)> <img fileId=1338 size=(16,8)>", 100, 60);
  const std::vector<u32> images = Children(f, CTL_TEXTML_CHILD_IMAGE);
  ASSERT_EQ(images.size(), 1u);
  const Box r = RectOf(images[0]);
  EXPECT_EQ(r.x1 - r.x0, 16);
  EXPECT_EQ(r.y1, 60);
  EXPECT_TRUE(LoggedPart("file ID 1338 does not exist"));
  FrameDestroy(f);
  m_io.RunAll();
  HandleClose(archive);
  m_io.RunAll();
}

TEST_F(CtlTextMlTest, TextBesideALeftImageContinuesBelowItAtFullWidth) {
  u32 f = Make(u"<img=0 size=(40,40)><a=1>aa bb cc dd ee ff gg hh ii jj kk ll mm nn oo pp qq "
               u"rr</a>",
               120, 100, 0, {u"/art/missing.tga"});
  const std::vector<u32> images = Children(f, CTL_TEXTML_CHILD_IMAGE);
  ASSERT_EQ(images.size(), 1u);
  const Box image = RectOf(images[0]);
  EXPECT_EQ(image.x0, 0);
  EXPECT_EQ(image.y1, 100);
  EXPECT_EQ(image.y0, 60);
  const std::vector<u32> pieces = Children(f, CTL_TEXTML_CHILD_ANCHOR);
  ASSERT_GE(pieces.size(), 4u);
  u32 beside = 0;
  for (u32 b : pieces) {
    const Box r = RectOf(b);
    if (r.x0 == 40) {
      ++beside;
      EXPECT_GT(r.y0, image.y0 - LineHeight());
    } else {
      EXPECT_EQ(r.x0, 0);
      EXPECT_LE(r.y1, image.y0);
    }
  }
  EXPECT_EQ(RectOf(pieces[0]).y1, 100);
  EXPECT_EQ(beside, 3u);
  EXPECT_EQ(RectOf(pieces[0]).x0, 40);
  EXPECT_EQ(RectOf(pieces.back()).x0, 0);
}

TEST_F(CtlTextMlTest, ListBulletsSitHalfALineLeftOfTheIndentedItem) {
  const float art[2] = {8, 8}, origin[2] = {0, 0};
  CtlTextMlSetImageFile(u"/art/bullet.tga", art, origin, art, origin);
  u32 f = Make(u"<li><a=1>one</a></li><li><a=2>two</a></li>after", 200, 100);
  const std::vector<u32> bullets = Children(f, CTL_TEXTML_CHILD_IMAGE);
  const std::vector<u32> items = Children(f, CTL_TEXTML_CHILD_ANCHOR);
  ASSERT_EQ(bullets.size(), 2u);
  ASSERT_EQ(items.size(), 2u);
  const float lh = LineHeight();
  for (u32 i = 0; i < 2; ++i) {
    const Box bullet = RectOf(bullets[i]), item = RectOf(items[i]);
    EXPECT_EQ(bullet.x1 - bullet.x0, 8);
    EXPECT_EQ(bullet.x1, item.x0 - lh / 2);
    EXPECT_EQ(item.x0, 3 * lh);
    EXPECT_EQ(bullet.y1, item.y1);
    // Each item ends the line before it.
    EXPECT_EQ(item.y1, 100 - lh * float(i + 1));
  }
  // A size= of the tag wins over the art's view size.
  FrameDestroy(f);
  f = Make(u"<li size=(4,6)>x</li>", 200, 100);
  const std::vector<u32> small = Children(f, CTL_TEXTML_CHILD_IMAGE);
  ASSERT_EQ(small.size(), 1u);
  EXPECT_EQ(RectOf(small[0]).x1 - RectOf(small[0]).x0, 4);
  EXPECT_EQ(RectOf(small[0]).y1 - RectOf(small[0]).y0, 6);
}

// The anchor lists of notify 6, as the owner saw them.
std::vector<std::vector<std::pair<u32, std::u16string>>>& AnchorLists() {
  static std::vector<std::vector<std::pair<u32, std::u16string>>> s_lists;
  return s_lists;
}

TEST_F(CtlTextMlTest, StyleListAnchorsListsThemAfterEachDecodeAndMakesNoButtons) {
  AnchorLists().clear();
  Handlers()[FRAME_MSG_NOTIFY] = [](const FrameMsgHeader*, void* msg, void*) {
    const auto* n = static_cast<const FrameNotifyRecord*>(msg);
    if (n->notifyId == CTL_TEXTML_NOTIFY_ANCHORS) {
      const auto* list = reinterpret_cast<const CtlTextMlAnchorList*>(n->param);
      EXPECT_EQ(list->count, n->value);
      EXPECT_EQ(list->anchors == nullptr, list->count == 0);
      std::vector<std::pair<u32, std::u16string>> got;
      for (u32 i = 0; i < list->count; ++i)
        got.push_back({list->anchors[i].anchorId, list->anchors[i].text});
      AnchorLists().push_back(got);
    }
    return std::optional<u32>(0);
  };
  u32 f = Make(u"x <a=3>one</a> y <a text=t>two <b>three</b></a>", 200, 100,
               CTL_TEXTML_STYLE_LIST_ANCHORS);
  ASSERT_EQ(AnchorLists().size(), 1u);
  EXPECT_EQ(AnchorLists()[0], (std::vector<std::pair<u32, std::u16string>>{
                                  {3, u"one"}, {u32(-1), u"two "}, {u32(-1), u"three"}}));
  EXPECT_TRUE(Children(f, CTL_TEXTML_CHILD_ANCHOR).empty());
  CtlTextMlSetCodedText(f, Literal(u"no anchors").c_str());
  Finish();
  ASSERT_EQ(AnchorLists().size(), 2u);
  EXPECT_TRUE(AnchorLists()[1].empty());
}

TEST_F(CtlTextMlTest, TheOwnerMayEditTheDecodedText) {
  Handlers()[FRAME_MSG_NOTIFY] = [](const FrameMsgHeader*, void* msg, void*) {
    const auto* n = static_cast<const FrameNotifyRecord*>(msg);
    if (n->notifyId == CTL_TEXTML_NOTIFY_EDIT) {
      auto* text = reinterpret_cast<TArray<char16_t>*>(n->param);
      const std::u16string edited = u"<a=9>edited</a>";
      text->Assign(edited.c_str(), u32(edited.size() + 1));
    }
    if (n->notifyId >= FRAME_NOTIFY_EX)
      NotifyLog().push_back({n->frameId, n->notifyId, n->value});
    return std::optional<u32>(0);
  };
  u32 f = FrameCreate(parent, 0, 1, &CtlTextMlProc, nullptr, nullptr);
  Place(f, 0, 0, 200, 100);
  CtlSendMsg79(f, 1);
  CtlTextMlSetCodedText(f, Literal(u"plain").c_str());
  Finish();
  Redraw();
  TArray<char16_t> decoded;
  CtlTextMlGetDecodedText(f, &decoded);
  EXPECT_EQ(std::u16string(decoded.Ptr()), u"<a=9>edited</a>");
  ASSERT_EQ(Children(f, CTL_TEXTML_CHILD_ANCHOR).size(), 1u);
  // The edit comes before the decode notification.
  EXPECT_EQ(NotifyLog(), (std::vector<Notified>{{f, CTL_TEXTML_NOTIFY_EDIT, 0},
                                                {f, CTL_TEXTML_NOTIFY_DECODED, 0}}));
  // The coded text is kept apart and decodes again on message 70.
  TArray<char16_t> coded;
  CtlTextMlGetCodedText(f, &coded);
  EXPECT_EQ(std::u16string(coded.Ptr()), Literal(u"plain"));
  NotifyLog().clear();
  CtlSendMsg70Void(f);
  Finish();
  EXPECT_EQ(NotifyLog().size(), 2u);
}

TEST_F(CtlTextMlTest, DestroyedByItsOwnDecodeNotification) {
  FilesStillToCome();
  Handlers()[FRAME_MSG_NOTIFY] = [](const FrameMsgHeader*, void* msg, void*) {
    const auto* n = static_cast<const FrameNotifyRecord*>(msg);
    if (n->notifyId >= FRAME_NOTIFY_EX)
      NotifyLog().push_back({n->frameId, n->notifyId, n->value});
    if (n->notifyId == CTL_TEXTML_NOTIFY_DECODED)
      FrameDestroy(n->frameId);
    return std::optional<u32>(0);
  };
  u32 f = FrameCreate(parent, CTL_TEXTML_STYLE_LIST_ANCHORS, 1, &CtlTextMlProc,
                      const_cast<char16_t*>(Literal(u"<a=1>x</a>").c_str()), nullptr);
  Finish();
  Redraw();
  EXPECT_FALSE(FrameIsValid(f));
  EXPECT_EQ(NotifyLog(), (std::vector<Notified>{{f, CTL_TEXTML_NOTIFY_DECODED, 0}}));
}

TEST_F(CtlTextMlTest, MeasuresWhatItPlaces) {
  u32 f = Make(u"abc", 200, 100);
  float avail[2] = {200, 100}, dims[2];
  FrameMeasure(dims, f, avail);
  EXPECT_GT(dims[0], 0);
  EXPECT_EQ(dims[1], LineHeight());
  // Breaks count line heights.
  CtlTextMlSetCodedText(f, Literal(u"aa<br>bb<br>cc").c_str());
  Finish();
  FrameMeasure(dims, f, avail);
  EXPECT_EQ(dims[1], 3 * LineHeight());
  // A run wrapping into more lines than fit stops the walk there.
  CtlTextMlSetCodedText(f, Literal(u"aaaa bbbb cccc dddd<br>more").c_str());
  Finish();
  const float narrow[2] = {30, 2 * LineHeight() + 2};
  FrameMeasure(dims, f, narrow);
  EXPECT_EQ(dims[1], 2 * LineHeight() + 2);
}

// An 8 x 8 image file of one colour.
std::vector<u8> SolidImageFile(u32 rgb) {
  u8** bits = ImgMemAlloc(GR_FORMAT_RGB_888, Coord2u{8, 8}, 1, nullptr);
  for (u32 i = 0; i < 64; ++i) {
    bits[0][i * 3 + 0] = u8(rgb);
    bits[0][i * 3 + 1] = u8(rgb >> 8);
    bits[0][i * 3 + 2] = u8(rgb >> 16);
  }
  TArray<u8> data;
  EXPECT_NE(ImgFileWrite(data, "solid.bmp", bits, nullptr, GR_FORMAT_RGB_888, Coord2u{8, 8}, 1),
            0u);
  GrImageFree(bits);
  return std::vector<u8>(data.Ptr(), data.Ptr() + data.Count());
}

class CtlTextMlGoldenTest : public CtlGoldenTest {
 protected:
  struct Texts : TextTest::CTextTest {
    void TestBody() override {}
    void Start() {
      SetUp();
      m_context->notInteractive = 0;
      UseLanguage(0);
      Put(0, {{STRING_AS_IS, {u"%str1%"}}});
      m_io.m_disk[u"/art/float.bmp"] = SolidImageFile(0xE08020);
      m_io.m_disk[u"/art/bullet.bmp"] = SolidImageFile(0xF0F0F0);
    }
    // Lets the texts decode and the image files load.
    void Finish() {
      for (int i = 0; i < 12; ++i) {
        Settle(200);
        FrameLayoutPass();
        IFrame::SysDrawFrame(0.016f);
      }
    }
    void Stop() { TearDown(); }
  };
};

TEST_F(CtlTextMlGoldenTest, AnchorsABulletListAndAFloatingImage) {
  if (IsSkipped())
    return;
  Texts texts;
  texts.Start();
  const float art[2] = {8, 8}, origin[2] = {0, 0}, bullet[2] = {6, 6};
  CtlTextMlSetImageFile(u"/art/bullet.bmp", art, origin, bullet, origin);
  const std::u16string coded = Literal(
      u"<img=0 size=(24,32)>Read <a=1>the map</a> and <c=#40E040>go</c> north.<li>one</li>"
      u"<li><a=2 color=@Quest>two</a></li>");
  const char16_t* names[1] = {u"/art/float.bmp"};
  u32 f = FrameCreate(desk, 0, 1, &CtlTextMlProc, nullptr, nullptr);
  Place(f, 4, 4, 120, 84);
  CtlTextMlImages images = {coded.c_str(), 1, names};
  FrameSendMessage(f, CTL_TEXTML_MSG_SET_TEXT_IMAGES, &images, nullptr);
  texts.Finish();
  EXPECT_EQ(Children(f, CTL_TEXTML_CHILD_ANCHOR).size(), 2u);
  ExpectPicture("markup_anchors_list_float");
  FrameDestroy(f);
  CtlTextMlSetImageFile(nullptr, nullptr, nullptr, nullptr, nullptr);
  texts.Stop();
}

}  // namespace
