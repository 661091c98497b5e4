#include <string>

#include "base/rtl/exe/exeio_testutil.h"
#include "base/rtl/file.h"
#include "engine/frame/frame.h"
#include "engine/frame/frametest.h"

namespace {

using namespace frametest;

ExeIoTest::Bytes Utf16File(const std::u16string& text, bool bom = true) {
  ExeIoTest::Bytes out;
  std::u16string all = bom ? u"\xFEFF" + text : text;
  for (char16_t c : all) {
    out.push_back(static_cast<u8>(c));
    out.push_back(static_cast<u8>(c >> 8));
  }
  return out;
}

const char16_t* const DIALOG_FORM =
    u"[Dialog]\r\n"
    u"DefSize=400,300\r\n"
    u"Title=10,10,380,20,LTR\r\n"
    u"Ok=290,260,100,30,rb\r\n"
    u"List=10,40,380,210,LRTB\r\n"
    u"Logo=150,100,100,50\r\n"
    u"Label=20,280,0,0,LT,60,15\r\n"
    u"Corner=0,0,50,20,TLS\r\n";

class FrameFormTest : public FrameFixture {
 protected:
  void Load(const std::u16string& text, bool bom = true) {
    m_io.m_disk[u"/game/forms.ini"] = Utf16File(text, bom);
    FrameLoadFormFile(u"/game/forms.ini");
  }
  // A window with one child per control name of the dialog form.
  u32 MakeWindow(u32 styles) {
    u32 window = Create(0, 0, styles);
    u32 id = 1;
    for (const char16_t* name : {u"Title", u"Ok", u"List", u"Logo", u"Label", u"Corner"})
      children[Narrow(name)] = Create(window, id++, 0, name);
    return window;
  }
  bool Logged(const std::u16string& line) {
    for (const std::u16string& l : LogLines()) {
      if (l == line)
        return true;
    }
    return false;
  }
  ExeIoTest::CTestIo m_io;
  std::map<std::string, u32> children;
};

struct ResolutionCase {
  const char* name;
  u32 width;
  u32 height;
  std::map<std::string, std::vector<float>> rects;
};

void PrintTo(const ResolutionCase& c, std::ostream* os) {
  *os << c.name;
}

class FrameFormLayoutTest : public FrameFormTest,
                            public ::testing::WithParamInterface<ResolutionCase> {};

// The window fills the screen; each control follows its anchor letters.
TEST_P(FrameFormLayoutTest, ControlsFollowTheirAnchors) {
  const ResolutionCase& c = GetParam();
  FrameSetScreenPixels(c.width, c.height);
  FrameResetAllPlacements();
  Load(DIALOG_FORM);
  u32 window = MakeWindow(FRAME_STYLE_FILL_PARENT);
  FrameSetForm(window, u"DIALOG");
  FrameLayoutPass();
  for (const auto& [name, want] : c.rects) {
    std::vector<float> got = Rect(children[name]);
    for (int i = 0; i < 4; ++i)
      EXPECT_NEAR(got[i], want[i], 1e-3f) << name << " edge " << i;
  }
  EXPECT_TRUE(LogLines().empty()) << Narrow(LogLines().front());
}

// W x H in frame units: 792 x 594, 888.889 x 666.667 and 1024 x 768.
INSTANTIATE_TEST_SUITE_P(Cases, FrameFormLayoutTest,
                         ::testing::Values(ResolutionCase{"at_640x480",
                                                          640,
                                                          480,
                                                          {{"Title", {10, 564, 782, 584}},
                                                           {"Ok", {682, 10, 782, 40}},
                                                           {"List", {10, 50, 782, 554}},
                                                           {"Logo", {346, 297, 446, 347}},
                                                           {"Label", {20, 299, 80, 314}},
                                                           {"Corner", {0, 574, 50, 594}}}},
                                           ResolutionCase{
                                               "at_800x600",
                                               800,
                                               600,
                                               {{"Title", {10, 636.6667f, 878.8889f, 656.6667f}},
                                                {"Ok", {778.8889f, 10, 878.8889f, 40}},
                                                {"List", {10, 50, 878.8889f, 626.6667f}},
                                                {"Logo", {394, 333.6667f, 494, 383.6667f}},
                                                {"Label", {20, 371.6667f, 80, 386.6667f}},
                                                {"Corner", {0, 646.6667f, 50, 666.6667f}}}},
                                           ResolutionCase{"at_1024x768",
                                                          1024,
                                                          768,
                                                          {{"Title", {10, 738, 1014, 758}},
                                                           {"Ok", {914, 10, 1014, 40}},
                                                           {"List", {10, 50, 1014, 728}},
                                                           {"Logo", {462, 384, 562, 434}},
                                                           {"Label", {20, 473, 80, 488}},
                                                           {"Corner", {0, 748, 50, 768}}}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FrameFormTest, UnsizedWindowTakesTheFormsDefaultSize) {
  Load(DIALOG_FORM);
  u32 window = MakeWindow(0);
  FrameSetForm(window, u"Dialog");
  float def[2];
  FrameGetDefSize(def, window);
  EXPECT_EQ(def[0], 400.0f);
  EXPECT_EQ(def[1], 300.0f);
  const float pos[2] = {100, 100};
  FrameSetPos(window, pos);
  FrameLayoutPass();
  EXPECT_EQ(Rect(window), (std::vector<float>{100, 100, 500, 400}));
  // At the form's own size every control is where the form puts it, and the
  // screen-relative one stays at the screen's top-left corner.
  EXPECT_EQ(Rect(children["Ok"]), (std::vector<float>{390, 110, 490, 140}));
  EXPECT_EQ(Rect(children["Title"]), (std::vector<float>{110, 370, 490, 390}));
  EXPECT_EQ(Rect(children["Corner"]), (std::vector<float>{0, 748, 50, 768}));
}

TEST_F(FrameFormTest, StretchedControlNeverGoesBelowOneUnit) {
  const u32 dims[2] = {400, 100};
  const FrameFormControl control = {
      1, 0, 0, 100, 10, FRAME_FORM_LEFT | FRAME_FORM_RIGHT | FRAME_FORM_TOP, 0, 0};
  u32 wide = Create(0);
  u32 narrow = Create(0);
  u32 a = Create(wide, 1);
  u32 b = Create(narrow, 1);
  Place(wide, 0, 0, 600, 100);
  Place(narrow, 0, 200, 100, 100);
  FrameRegisterForm(wide, u"Strip", dims, 1, &control);
  FrameRegisterForm(narrow, u"Strip", dims, 1, &control);
  // The form's default size is the window's minimum unless the window has
  // one of its own.
  const u32 small[2] = {1, 1};
  FrameSetDefSize(narrow, small);
  FrameLayoutPass();
  EXPECT_EQ(Rect(a), (std::vector<float>{0, 90, 300, 100}));
  EXPECT_EQ(Rect(b), (std::vector<float>{0, 290, 1, 300}));
}

TEST_F(FrameFormTest, RegisteringFromCodeTwiceKeepsTheFirst) {
  const u32 first[2] = {200, 100};
  const u32 second[2] = {500, 500};
  const FrameFormControl control = {7, 0, 0, 10, 10, FRAME_FORM_LEFT | FRAME_FORM_TOP, 0, 0};
  u32 a = Create(0);
  FrameRegisterForm(a, u"Coded", first, 1, &control);
  u32 b = Create(0);
  FrameRegisterForm(b, u"Coded", second, 1, &control);
  float def[2];
  FrameGetDefSize(def, b);
  EXPECT_EQ(def[0], 200.0f);
  EXPECT_ASSERT(FrameRegisterForm(b, u"Coded", first, 0, &control), "formControlCount");
}

TEST_F(FrameFormTest, BindingWithoutMatchingChildrenChangesNothing) {
  Load(DIALOG_FORM);
  u32 window = Create(0);
  u32 stranger = Create(window, 1, 0, u"Stranger");
  Place(window, 0, 0, 400, 300);
  Place(stranger, 5, 5, 10, 10);
  FrameSetForm(window, u"Dialog");
  FrameSetForm(window, u"NoSuchForm");
  FrameLayoutPass();
  EXPECT_EQ(Rect(stranger), (std::vector<float>{5, 5, 15, 15}));
}

TEST_F(FrameFormTest, AChildMadeLaterTakesItsPlaceOnceBound) {
  FrameSetScreenPixels(1024, 768);
  FrameResetAllPlacements();
  Load(DIALOG_FORM);
  u32 window = Create(0, 0, FRAME_STYLE_FILL_PARENT);
  FrameSetForm(window, u"Dialog");
  // Made after the window took its form: unplaced until bound.
  u32 ok = Create(window, 1, 0, u"Ok");
  FrameLayoutPass();
  EXPECT_NE(Rect(ok), (std::vector<float>{914, 10, 1014, 40}));
  FrameBindToParentForm(ok);
  FrameLayoutPass();
  EXPECT_EQ(Rect(ok), (std::vector<float>{914, 10, 1014, 40}));
  // A frame whose parent has no form: nothing happens.
  FrameBindToParentForm(window);
}

TEST_F(FrameFormTest, FormNamesDifferingOnlyInCaseAreOneForm) {
  // One profile merges headers that differ in case into one section, so the
  // clash shows with two files.
  Load(u"[Dialog]\r\nDefSize=400,300\r\n[dialog2]\r\nDefSize=5,5\r\n");
  m_io.m_disk[u"/game/more.ini"] = Utf16File(u"[dialog]\r\nDefSize=9,9\r\n");
  FrameLoadFormFile(u"/game/more.ini");
  EXPECT_TRUE(Logged(u"Frame: Form 'dialog' hashes to same value as an existing form."));
  u32 window = Create(0);
  FrameSetForm(window, u"Dialog");
  float def[2];
  FrameGetDefSize(def, window);
  EXPECT_EQ(def[0], 400.0f);
}

struct MalformedCase {
  const char* name;
  std::u16string text;
  bool bom;
  std::u16string logLine;  // empty: only the profile's own line
  float okWidth;           // width of the "Ok" control when it loaded, 0 when not
};

void PrintTo(const MalformedCase& c, std::ostream* os) {
  *os << c.name;
}

class FrameFormMalformedTest : public FrameFormTest,
                               public ::testing::WithParamInterface<MalformedCase> {};

TEST_P(FrameFormMalformedTest, IsLoggedNeverAsserted) {
  const MalformedCase& c = GetParam();
  Load(c.text, c.bom);
  if (!c.logLine.empty()) {
    EXPECT_TRUE(Logged(c.logLine)) << (LogLines().empty() ? "" : Narrow(LogLines().back()));
  }
  u32 window = Create(0);
  u32 ok = Create(window, 1, 0, u"Ok");
  Place(window, 0, 0, 400, 300);
  FrameSetForm(window, u"Dialog");
  FrameLayoutPass();
  std::vector<float> r = Rect(ok);
  EXPECT_EQ(r[2] - r[0], c.okWidth);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FrameFormMalformedTest,
    ::testing::Values(
        MalformedCase{"no_byte_order_mark", u"[Dialog]\r\nOk=1,1,100,30,LT\r\n", false, u"", 0},
        MalformedCase{
            "missing_default_width", u"[Dialog]\r\nDefSize=0,300\r\nOk=1,1,100,30,RB\r\n", true,
            u"Control 'Ok' in form 'Dialog' requires a non-zero 'DefSize' width value", 100},
        MalformedCase{"missing_default_height", u"[Dialog]\r\nOk=1,1,100,30,LR\r\n", true,
                      u"Control 'Ok' in form 'Dialog' requires a non-zero 'DefSize' height value",
                      500},
        MalformedCase{"width_out_of_range",
                      u"[Dialog]\r\nDefSize=400,300\r\nOk=1,1,70000,30,LT\r\n", true,
                      u"Frame: Control 'Ok' in form 'Dialog' has a value out of range.", 0},
        MalformedCase{"negative_width", u"[Dialog]\r\nDefSize=400,300\r\nOk=1,1,-5,30,LT\r\n", true,
                      u"Frame: Control 'Ok' in form 'Dialog' has a value out of range.", 0},
        MalformedCase{"position_out_of_range",
                      u"[Dialog]\r\nDefSize=400,300\r\nOk=40000,1,100,30,LT\r\n", true,
                      u"Frame: Control 'Ok' in form 'Dialog' has a value out of range.", 0},
        MalformedCase{"default_size_out_of_range",
                      u"[Dialog]\r\nDefSize=400,99999\r\nOk=1,1,100,30,LT\r\n", true,
                      u"Frame: Form 'Dialog' has a 'DefSize' value out of range.", 0},
        MalformedCase{"text_instead_of_numbers",
                      u"[Dialog]\r\nDefSize=400,300\r\nOk=a,b,c,d,LT\r\n", true, u"", 0},
        MalformedCase{"junk_anchor_letters",
                      u"[Dialog]\r\nDefSize=400,300\r\nOk=1,1,100,30,x?L!T\u4E00\r\n", true, u"",
                      100},
        MalformedCase{"empty_file", u"", true, u"", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FrameFormTest, MissingFilesAreLoggedByNameOrFileId) {
  FrameLoadFormFile(u"/game/missing.ini");
  EXPECT_TRUE(Logged(u"Frame: Failed to load form file /game/missing.ini"));
  char16_t name[3];
  FileIdToName(0x1234, name);
  FrameLoadFormFile(name);
  EXPECT_TRUE(Logged(u"Frame: Failed to load form file 0x001234")) << Narrow(LogLines().back());
  EXPECT_ASSERT(FrameLoadFormFile(nullptr), "filename");
}

TEST_F(FrameFormTest, RootCanTakeAForm) {
  Load(DIALOG_FORM);
  u32 ok = Create(0, 1, 0, u"Ok");
  FrameSetForm(0, u"Dialog");
  FrameLayoutPass();
  EXPECT_EQ(Rect(ok), (std::vector<float>{914, 10, 1014, 40}));
}

}  // namespace
