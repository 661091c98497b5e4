// The form writer: what it writes reads back through the frame system's
// own form reader and lays controls out as their anchors say; sources the
// reader would only log and skip are refused, naming the line.
#include "tools/formwrite/formwrite.h"

#include <gtest/gtest.h>

#include "base/rtl/exe/exeio_testutil.h"
#include "engine/frame/frame.h"
#include "engine/frame/frametest.h"

namespace {

using namespace frametest;

const char* const SOURCE =
    "# a dialog and a strip\n"
    "form Dialog 400 300\n"
    "Title  10 10 380 20 LTR\n"
    "Ok     290 260 100 30 rb   # lower case anchors\n"
    "List   10 40 380 210 LRTB\n"
    "Logo   150 100 100 50\n"
    "Label  20 280 0 0 LT 60 15\n"
    "Corner 0 0 50 20 TLS\n"
    "form Strip 0 0\n"
    "Left 4 4 10 10 LT\n";

class FormWriteTest : public FrameFixture {
 protected:
  void Load(const std::vector<u8>& bytes) {
    m_io.m_disk[u"/game/forms.ini"] = ExeIoTest::Bytes(bytes.begin(), bytes.end());
    FrameLoadFormFile(u"/game/forms.ini");
  }
  ExeIoTest::CTestIo m_io;
};

TEST_F(FormWriteTest, WrittenFormsReadBackThroughTheFrameSystem) {
  std::vector<FormWriteForm> forms;
  std::string error;
  ASSERT_TRUE(FormWriteParse(SOURCE, "forms", &forms, &error)) << error;
  ASSERT_EQ(forms.size(), 2u);
  std::vector<u8> bytes;
  ASSERT_TRUE(FormWriteBuild(forms, "forms", &bytes, &error)) << error;
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes[0], 0xFF);
  EXPECT_EQ(bytes[1], 0xFE);
  Load(bytes);

  // The window fills the 1024 x 768 screen; the form was made at 400 x 300.
  const u32 window = Create(0, 0, FRAME_STYLE_FILL_PARENT);
  std::map<std::string, u32> children;
  u32 id = 1;
  for (const char16_t* name : {u"Title", u"Ok", u"List", u"Logo", u"Label", u"Corner"})
    children[Narrow(name)] = Create(window, id++, 0, name);
  FrameSetForm(window, u"DIALOG");  // names are found without case
  FrameLayoutPass();
  const std::map<std::string, std::vector<float>> want = {
      {"Title", {10, 738, 1014, 758}}, {"Ok", {914, 10, 1014, 40}},
      {"List", {10, 50, 1014, 728}},   {"Logo", {462, 384, 562, 434}},
      {"Label", {20, 473, 80, 488}},   {"Corner", {0, 748, 50, 768}}};
  for (const auto& [name, rect] : want) {
    const std::vector<float> got = Rect(children[name]);
    for (int i = 0; i < 4; ++i)
      EXPECT_NEAR(got[i], rect[i], 1e-3f) << name << " edge " << i;
  }
  float def[2];
  FrameGetDefSize(def, window);
  EXPECT_EQ(def[0], 400.0f);
  EXPECT_EQ(def[1], 300.0f);
  // The reader had nothing to complain about.
  EXPECT_TRUE(LogLines().empty()) << Narrow(LogLines().front());
}

TEST_F(FormWriteTest, FormsMadeInCodeWriteTheSameFile) {
  std::vector<FormWriteForm> parsed;
  std::string error;
  ASSERT_TRUE(FormWriteParse("form A 100 50\nB 1 -2 3 4 LT 5 6\nC 0 0 10 10\n", "a", &parsed,
                             &error))
      << error;
  FormWriteForm form;
  form.name = "A";
  form.defWidth = 100;
  form.defHeight = 50;
  form.controls.push_back({"B", 1, -2, 3, 4, "LT", 5, 6});
  form.controls.push_back({"C", 0, 0, 10, 10, "", 0, 0});
  std::vector<u8> fromSource, fromCode;
  ASSERT_TRUE(FormWriteBuild(parsed, "a", &fromSource, &error)) << error;
  ASSERT_TRUE(FormWriteBuild({form}, "code", &fromCode, &error)) << error;
  EXPECT_EQ(fromSource, fromCode);
  // The text itself: a profile with one section.
  std::u16string text;
  for (size_t i = 2; i + 1 < fromCode.size(); i += 2)
    text += char16_t(fromCode[i] | fromCode[i + 1] << 8);
  EXPECT_EQ(text, u"[A]\r\nDefSize=100,50\r\nB=1,-2,3,4,LT,5,6\r\nC=0,0,10,10\r\n\r\n");
}

TEST(FormWriteRefuses, WhatTheReaderWouldSkip) {
  struct Case {
    const char* source;
    const char* error;
  };
  const Case CASES[] = {
      {"Ok 0 0 1 1\n", "f:1: a control comes after a form line"},
      {"form A 10\n", "f:1: form needs"},
      {"form A 10 70000\n", "f:1: form needs"},
      {"form A 10 10\nform a 5 5\n", "f:2: form a has the key of form A on line 1"},
      {"form A 10 10\nOk 0 0 1 1\nOK 2 2 1 1\n", "f:3: control OK of form A has the key of Ok"},
      {"form A 10 10\ndefsize 0 0 1 1\n", "f:2: a control of form A has the key of DefSize"},
      {"form A 10 10\nOk 40000 0 1 1\n", "f:2: x and y"},
      {"form A 10 10\nOk 0 0 -1 1\n", "f:2: width and height"},
      {"form A 10 10\nOk 0 0 1 1 LX\n", "f:2: anchors of Ok"},
      {"form A 10 10\nOk 0 0 1 1 LT 5\n", "f:2: a control needs"},
      {"form A 10 10\nOk[1] 0 0 1 1\n", "f:2: a control name"},
      {"form A 0 10\nOk 0 0 1 1 LRT\n", "f:2: control Ok needs form A to have a non-zero"},
      {"form A 10 0\nOk 0 0 1 1 LB\n", "f:2: control Ok needs form A"},
  };
  for (const Case& c : CASES) {
    SCOPED_TRACE(c.source);
    std::vector<FormWriteForm> forms;
    std::string error;
    EXPECT_FALSE(FormWriteParse(c.source, "f", &forms, &error));
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
  }
  // Without a default size, L with T or a screen control is still fine.
  std::vector<FormWriteForm> forms;
  std::string error;
  EXPECT_TRUE(FormWriteParse("form A 0 0\nOk 0 0 1 1 LT\nAll 0 0 5 5 LRTBS\n", "f", &forms,
                             &error))
      << error;
}

}  // namespace
