#include "base/services/profile.h"

#include <string>
#include <vector>

#include "base/rtl/exe/exeio_testutil.h"
#include "base/rtl/file.h"
#include "tools/testing/qvtest.h"

namespace {

using ExeIoTest::Bytes;
using ExeIoTest::CTestIo;

Bytes Utf16(const std::u16string& text, bool bom = true) {
  Bytes out;
  std::u16string all = bom ? u"\xFEFF" + text : text;
  for (const char16_t c : all) {
    out.push_back(static_cast<u8>(c));
    out.push_back(static_cast<u8>(c >> 8));
  }
  return out;
}

std::u16string Get(HProfile p, const char16_t* section, const char16_t* key, u32 index = 0) {
  return ProfileGetString(p, section, key, u"<default>", index);
}

class Profile : public ::testing::Test {
 protected:
  HProfile Load(const std::u16string& text, bool bom = true) {
    static int n = 0;
    const std::u16string path = u"/game/p" + std::u16string(1, char16_t(u'a' + n++ % 26)) + u".ini";
    m_io.m_disk[path] = Utf16(text, bom);
    HProfile p = ProfileCreate();
    EXPECT_TRUE(ProfileAddFile(p, path.c_str()));
    return p;
  }
  void TearDown() override { m_io.RunAll(); }
  CTestIo m_io;
};

TEST_F(Profile, ParsesTheSyntax) {
  HProfile p = Load(
      u"top=before any section\r\n"
      u"[Sec]\r\n"
      u"a=1,,3\r\n"
      u"b=x;y\r\n"
      u"c=x ;y\r\n"
      u"d=  \"one, two; three\" , four  \r\n"
      u"lone\r\n"
      u"; a comment line\r\n"
      u"[SEC]\r\n"
      u"e = spaced value  ; comment\n"
      u"[Other]\n"
      u"f=\"multi\r\nline\"\n"
      u"g=last");
  struct Case {
    const char16_t* section;
    const char16_t* key;
    u32 index;
    std::u16string value;
  };
  const Case cases[] = {
      {u"", u"top", 0, u"before any section"},
      {u"Sec", u"a", 0, u"1"},
      {u"sec", u"A", 1, u"<default>"},  // an empty text gives the default
      {u"Sec", u"a", 2, u"3"},
      {u"Sec", u"a", 3, u"<default>"},
      {u"Sec", u"b", 0, u"x;y"},
      {u"Sec", u"c", 0, u"x"},
      {u"Sec", u"c", 1, u"<default>"},
      {u"Sec", u"d", 0, u"one, two; three"},
      {u"Sec", u"d", 1, u"four"},
      {u"Sec", u"lone", 0, u"<default>"},
      {u"Sec", u"e", 0, u"spaced value"},
      {u"Other", u"f", 0, u"multi\nline"},
      {u"Other", u"g", 0, u"last"},
      {u"Missing", u"g", 0, u"<default>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key, c.key + 1));
    EXPECT_EQ(Get(p, c.section, c.key, c.index), c.value);
  }
  HProfSectionEnum sections = ProfileEnumSections(p);
  std::vector<std::u16string> names;
  while (const char16_t* name = ProfileSectionEnumNext(sections))
    names.push_back(name);
  HandleClose(sections);
  EXPECT_EQ(names, (std::vector<std::u16string>{u"", u"Sec", u"Other"}))
      << "[SEC] is [Sec]; the first spelling stays";
  HProfKeyEnum keys = ProfileEnumKeys(p, u"sec");
  names.clear();
  while (const char16_t* name = ProfileKeyEnumNext(keys))
    names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::u16string>{u"a", u"b", u"c", u"d", u"lone", u"e"}));
  HandleClose(p);  // the enumerator keeps the profile alive
  EXPECT_EQ(ProfileKeyEnumNext(keys), nullptr);
  HandleClose(keys);
}

TEST_F(Profile, MarklessUtf16IsNotTakenForKeys) {
  HProfile p = Load(u"[S]\r\na=1\r\n", false);
  // 8-bit text is widened with a mark by the file layer, so this is read.
  EXPECT_EQ(Get(p, u"S", u"a"), u"<default>") << "UTF-16 without a mark is not 8-bit text";
  HandleClose(p);
}

TEST_F(Profile, Numbers) {
  HProfile p = Load(u"[N]\na=0x1F\nb=010\nc=-12\nd=12abc\ne=abc\nf=2.5 \ng=4294967295\n");
  EXPECT_EQ(ProfileGetInt(p, u"N", u"a", -1), 31);
  EXPECT_EQ(ProfileGetInt(p, u"N", u"b", -1), 8);
  EXPECT_EQ(ProfileGetInt(p, u"N", u"c", -1), -12);
  EXPECT_EQ(ProfileGetUnsigned(p, u"N", u"d", 7), 12u) << "trailing text is logged, number kept";
  EXPECT_EQ(ProfileGetUnsigned(p, u"N", u"e", 7), 7u);
  EXPECT_EQ(ProfileGetFloat(p, u"N", u"f", 0), 2.5f);
  EXPECT_EQ(ProfileGetUnsigned(p, u"N", u"g", 0), 4294967295u);
  EXPECT_EQ(ProfileGetInt(p, u"N", u"missing", 5), 5);
  HandleClose(p);
}

TEST_F(Profile, LaterFilesOverride) {
  m_io.m_disk[u"/game/one.ini"] = Utf16(u"[S]\na=1,2\nb=only\n");
  m_io.m_disk[u"/game/two.ini"] = Utf16(u"[s]\nA=9\n");
  HProfile p = ProfileCreate();
  EXPECT_TRUE(ProfileAddFile(p, u"/game/one.ini"));
  EXPECT_TRUE(ProfileAddFile(p, u"/game/two.ini"));
  EXPECT_FALSE(ProfileAddFile(p, u"/game/missing.ini"));
  EXPECT_EQ(Get(p, u"S", u"a", 0), u"9");
  EXPECT_EQ(Get(p, u"S", u"a", 1), u"2");
  EXPECT_EQ(Get(p, u"S", u"b"), u"only");
  HandleClose(p);
}

// Every value reads back as it was set: those that hold a separator, a
// comment mark, a line break or edge blanks are saved quoted.
TEST_F(Profile, SavedValuesReadBackAsWritten) {
  struct Case {
    const char16_t* key;
    std::u16string value;
  };
  const Case cases[] = {
      {u"comma", u"a,b"},
      {u"semicolon", u"x;y"},
      {u"comment mark", u"x ;y"},
      {u"leading blanks", u"  lead"},
      {u"trailing blanks", u"trail  "},
      {u"blanks both ends", u" both "},
      {u"tab", u"\tindented"},
      {u"line break", u"multi\nline"},
      {u"only blanks", u"   "},
      {u"equals and brackets", u"=[x]="},
      {u"plain", u"plain words"},
  };
  HProfile p = ProfileCreate();
  for (const Case& c : cases)
    ProfileSetString(p, u"Prefs", c.key, c.value.c_str());
  ProfileSetString(p, u"Prefs", u"list", u"first, part", 0);
  ProfileSetString(p, u"Prefs", u"list", u" third ", 2);
  ProfileSetUnsigned(p, u"Prefs", u"size", 640, 0);
  ProfileSetUnsigned(p, u"Prefs", u"size", 480, 2);
  ASSERT_TRUE(ProfileSaveFile(p, u"/game/out.ini"));
  HandleClose(p);
  m_io.RunAll();
  HProfile q = ProfileCreate();
  ASSERT_TRUE(ProfileAddFile(q, u"/game/out.ini"));
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key, c.key + std::char_traits<char16_t>::length(c.key)));
    EXPECT_EQ(Get(q, u"Prefs", c.key), c.value);
    EXPECT_EQ(Get(q, u"Prefs", c.key, 1), u"<default>") << "one value, not split";
  }
  EXPECT_EQ(Get(q, u"Prefs", u"list", 0), u"first, part");
  EXPECT_EQ(Get(q, u"Prefs", u"list", 1), u"<default>");
  EXPECT_EQ(Get(q, u"Prefs", u"list", 2), u" third ");
  EXPECT_EQ(ProfileGetUnsigned(q, u"Prefs", u"size", 0, 0), 640u);
  EXPECT_EQ(ProfileGetUnsigned(q, u"Prefs", u"size", 0, 2), 480u);
  HandleClose(q);

  // Values that need no quotes are saved as they are.
  HProfile r = ProfileCreate();
  ProfileSetString(r, u"Prefs", u"name", u"a,b");
  ProfileSetUnsigned(r, u"Prefs", u"size", 640, 0);
  ProfileSetUnsigned(r, u"Prefs", u"size", 480, 2);
  ASSERT_TRUE(ProfileSaveFile(r, u"/game/small.ini"));
  HandleClose(r);
  m_io.RunAll();
  EXPECT_EQ(m_io.m_disk[u"/game/small.ini"],
            Utf16(u"[Prefs]\r\nname=\"a,b\"\r\nsize=640,,480\r\n\r\n"));
}

TEST_F(Profile, AFailedSaveSaysSoAndKeepsTheOldFile) {
  const Bytes old = Utf16(u"[Prefs]\r\nname=old\r\n");
  m_io.m_disk[u"/game/prefs.ini"] = old;
  m_io.m_failReplace = true;
  HProfile p = ProfileCreate();
  ProfileSetString(p, u"Prefs", u"name", u"new");
  EXPECT_FALSE(ProfileSaveFile(p, u"/game/prefs.ini"));
  m_io.RunAll();
  EXPECT_EQ(m_io.m_disk[u"/game/prefs.ini"], old);
  m_io.m_failReplace = false;
  EXPECT_TRUE(ProfileSaveFile(p, u"/game/prefs.ini"));
  HandleClose(p);
  m_io.RunAll();
  EXPECT_EQ(m_io.m_disk[u"/game/prefs.ini"], Utf16(u"[Prefs]\r\nname=new\r\n\r\n"));
}

}  // namespace
