#include "base/os/ospath.h"

#include <errno.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/rtl/file.h"
#include "base/rtl/path.h"
#include "base/rtl/str.h"
#include "tools/testing/qvtest.h"

namespace {

TEST(OsPath, SplitFindsDriveFolderNameAndExtension) {
  struct Case {
    const char16_t* path;
    const char16_t* drive;
    const char16_t* dir;
    const char16_t* name;
    const char16_t* ext;
  } cases[] = {
      {u"\\\\server\\share\\dir\\a.b.txt", u"\\\\server\\share", u"\\dir\\", u"a.b", u".txt"},
      {u"C:name.dat", u"C:", u"", u"name", u".dat"},
      {u"/home/user/.profile", u"", u"/home/user/", u"", u".profile"},
      {u"dir/sub/file", u"", u"dir/sub/", u"file", u""},
      {u"file", u"", u"", u"file", u""},
  };
  for (const Case& c : cases) {
    char16_t drive[PATH_PART_CHARS], dir[PATH_PART_CHARS], name[PATH_PART_CHARS],
        ext[PATH_PART_CHARS];
    PathSplit(c.path, drive, dir, name, ext);
    EXPECT_EQ(std::u16string(drive), c.drive);
    EXPECT_EQ(std::u16string(dir), c.dir);
    EXPECT_EQ(std::u16string(name), c.name);
    EXPECT_EQ(std::u16string(ext), c.ext);
  }
}

TEST(OsPath, MakeJoinsWithForwardSlashes) {
  char16_t path[MAX_PATH];
  PathMake(path, MAX_PATH, nullptr, u"data\\maps", u"\\world", u"dat");
  EXPECT_EQ(std::u16string(path), u"data/maps/world.dat");
  PathMake(path, 8, nullptr, u"data/", u"world", u".dat");
  EXPECT_EQ(std::u16string(path), u"data/wo") << "cut to the buffer";
}

TEST(OsPath, FromStringNormalises) {
  char cwd[1024];
  ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
  char16_t here[MAX_PATH];
  StrFromUtf8(here, cwd, MAX_PATH);
  struct Case {
    const char16_t* source;
    std::u16string expected;
  } cases[] = {
      {u"/a/b/../c/./d", u"/a/c/d"},
      {u"\\a\\\\b\\", u"/a/b/"},
      {u"/..", u"/"},
      {u"x/y", std::u16string(here) + u"/x/y"},
  };
  for (const Case& c : cases) {
    char16_t full[MAX_PATH];
    EXPECT_TRUE(PathFromString(full, c.source, MAX_PATH)) << std::string(c.source, c.source + 3);
    EXPECT_EQ(std::u16string(full), c.expected);
  }
  char16_t full[MAX_PATH] = u"x";
  EXPECT_FALSE(PathFromString(full, u"", MAX_PATH));
  EXPECT_EQ(full[0], 0);
  char16_t same[MAX_PATH] = u"/p/../q";
  EXPECT_TRUE(PathFromString(same, same, MAX_PATH)) << "source and destination may be one";
  EXPECT_EQ(std::u16string(same), u"/q");
  EXPECT_TRUE(PathFromStringInDir(full, u"../b", MAX_PATH, u"/tmp"));
  EXPECT_EQ(std::u16string(full), u"/b");
  EXPECT_FALSE(PathFromStringInDir(full, u"b", MAX_PATH, u"/no/such/folder"));
}

TEST(OsPath, RelativeNamesAndExtensions) {
  EXPECT_TRUE(PathIsRelative(u""));
  EXPECT_TRUE(PathIsRelative(u"a/b"));
  EXPECT_FALSE(PathIsRelative(u"\\a"));
  EXPECT_FALSE(PathIsRelative(u"/a"));
  EXPECT_FALSE(PathIsRelative(u"C:a"));
  EXPECT_EQ(std::u16string(PathFindFileName(u"/a/b.c/d.e")), u"d.e");
  EXPECT_EQ(std::u16string(PathFindExtension(u"/a/b.c/d")), u"");
  EXPECT_EQ(std::u16string(PathFindExtension(u"/a/b.c/d.e.f")), u".f");
}

TEST(OsPath, CreateDirectoryResults) {
  char pattern[] = "/tmp/qvpathXXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  char16_t root[MAX_PATH];
  StrFromUtf8(root, pattern, MAX_PATH);
  auto at = [&](const char16_t* rest) { return std::u16string(root) + rest; };
  EXPECT_EQ(PathCreateDirectory(at(u"/a/b/c").c_str(), 0), PATH_RESULT_FAILED);
  EXPECT_EQ(PathCreateDirectory(at(u"/a/b/c").c_str(), PATH_CREATE_PARENTS), PATH_RESULT_OK);
  EXPECT_EQ(PathCreateDirectory(at(u"/a/b/c").c_str(), 0), PATH_RESULT_OK);
  EXPECT_EQ(PathCreateDirectory(at(u"/a/b/c").c_str(), PATH_CREATE_MUST_BE_NEW),
            PATH_RESULT_EXISTS);
  FILE* file = fopen((std::string(pattern) + "/a/f").c_str(), "w");
  ASSERT_NE(file, nullptr);
  fclose(file);
  EXPECT_TRUE(PathFileExists(at(u"/a/f").c_str()));
  EXPECT_FALSE(PathFileExists(at(u"/a/b").c_str())) << "a folder is not a file";
  EXPECT_EQ(PathCreateDirectory(at(u"/a/f").c_str(), 0), PATH_RESULT_NOT_FOLDER);
  EXPECT_EQ(PathCreateDirectory(at(u"/a/b/c/file.txt").c_str(), PATH_CREATE_FILE_PATH),
            PATH_RESULT_OK);
  EXPECT_TRUE(FileDelete(at(u"/a/f").c_str()));
  PathRemoveDirectory(at(u"/a/b/c").c_str(), PATH_REMOVE_PARENTS);
  EXPECT_EQ(access(pattern, F_OK), -1) << "every emptied parent went, up to the first failure";
}

TEST(RtlPath, ComposesFromParts) {
  char16_t dst[MAX_PATH];
  PathAddExtension(dst, u"dir/name.old", u".new", MAX_PATH);
  EXPECT_EQ(std::u16string(dst), u"dir/name.old");
  PathAddExtension(dst, u"dir/name", u"new", MAX_PATH);
  EXPECT_EQ(std::u16string(dst), u"dir/name.new");
  PathSetExtension(dst, u"dir/name.old", u".new", MAX_PATH);
  EXPECT_EQ(std::u16string(dst), u"dir/name.new");
  PathRemoveExtension(dst, u"C:dir\\name.old", MAX_PATH);
  EXPECT_EQ(std::u16string(dst), u"C:dir/name");
  PathGetDirectory(dst, u"name.txt", MAX_PATH);
  EXPECT_EQ(std::u16string(dst), u"");
  PathGetFileName(dst, u"/a/b/name.txt", MAX_PATH);
  EXPECT_EQ(std::u16string(dst), u"name.txt");
  char16_t separate[MAX_PATH];
  PathCombine(separate, u"/base", u"file", MAX_PATH);
  char16_t inPlace[MAX_PATH] = u"/base";
  PathCombine(inPlace, inPlace, u"file", MAX_PATH);
  EXPECT_EQ(std::u16string(inPlace), std::u16string(separate));
  EXPECT_EQ(std::u16string(separate), u"/base/file");
  EXPECT_ASSERT(PathSetExtension(dst, u"a", dst, MAX_PATH), "dst != ext");
  PathGetProgramDir(dst, MAX_PATH);
  EXPECT_EQ(dst[0], u'/');
  EXPECT_EQ(dst[StrLen(dst) - 1], u'/');
}

}  // namespace

namespace {

class PathFind : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qvfindXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_root = pattern;
    for (const char* folder : {"/sub", "/sub/deeper", "/.hidden"})
      ASSERT_EQ(mkdir((m_root + folder).c_str(), 0777), 0);
    for (const char* file : {"/a.txt", "/b.dat", "/.secret.txt", "/sub/c.txt", "/sub/deeper/d.txt",
                             "/.hidden/e.txt"}) {
      FILE* f = fopen((m_root + file).c_str(), "w");
      ASSERT_NE(f, nullptr);
      fputs("12345", f);
      fclose(f);
    }
  }
  void TearDown() override { EXPECT_EQ(system(("rm -rf " + m_root).c_str()), 0); }
  // The found paths below the root, sorted.
  std::vector<std::string> Find(const char* pattern, u32 flags) {
    TArray<PathFoundFile> records;
    char16_t wide[MAX_PATH];
    StrFromUtf8(wide, (m_root + pattern).c_str(), MAX_PATH);
    PathFindFiles(&records, wide, flags);
    std::vector<std::string> found;
    for (u32 i = 0; i < records.Count(); ++i) {
      char utf8[MAX_PATH * 3];
      StrToUtf8(utf8, records[i].path, sizeof(utf8));
      found.push_back(std::string(utf8).substr(m_root.size()));
      if (records[i].kind & PATH_FIND_FILES) {
        EXPECT_EQ(records[i].size, 5u);
      }
    }
    std::sort(found.begin(), found.end());
    return found;
  }
  std::string m_root;
};

using Found = std::vector<std::string>;

TEST_F(PathFind, MatchesKindsHiddenEntriesAndSubfolders) {
  EXPECT_EQ(Find("/*.txt", PATH_FIND_FILES), Found{"/a.txt"});
  EXPECT_EQ(Find("/*.txt", PATH_FIND_FILES | PATH_FIND_HIDDEN), (Found{"/.secret.txt", "/a.txt"}));
  EXPECT_EQ(Find("/?.*", PATH_FIND_FILES), (Found{"/a.txt", "/b.dat"}));
  EXPECT_EQ(Find("/*", PATH_FIND_FOLDERS), Found{"/sub"});
  EXPECT_EQ(Find("/*.txt", PATH_FIND_FILES | PATH_FIND_RECURSE),
            (Found{"/a.txt", "/sub/c.txt", "/sub/deeper/d.txt"}));
  EXPECT_EQ(Find("/**.txt", PATH_FIND_FILES), (Found{"/a.txt", "/sub/c.txt", "/sub/deeper/d.txt"}))
      << "a pattern with ** descends by itself";
  EXPECT_EQ(Find("/missing/*", PATH_FIND_FILES), Found{});
}

TEST(OsPath, MakeRelativeClimbsFromTheFolderOfFrom) {
  struct Case {
    u32 fromFlags;
    const char16_t* from;
    const char16_t* to;
    bool made;
    const char16_t* expected;
  } cases[] = {
      {0, u"/a/b/c/file.txt", u"/a/d/x.txt", true, u"../../d/x.txt"},
      {PATH_RELATIVE_FOLDER, u"/a/b", u"/a/b/c/x.txt", true, u"./c/x.txt"},
      {PATH_RELATIVE_FOLDER, u"/a/b/", u"/a/b/", true, u"."},
      {0, u"/Art/Models/m.dat", u"/art/textures/t.dds", true, u"../textures/t.dds"},
      {0, u"/home/x/f", u"/usr/y", true, u"../../usr/y"},
      {0, u"rel/a/f", u"other/b", false, u""},
  };
  for (const Case& c : cases) {
    char16_t dest[MAX_PATH] = u"?";
    EXPECT_EQ(PathMakeRelative(dest, c.fromFlags, c.from, 0, c.to, MAX_PATH), c.made);
    EXPECT_EQ(std::u16string(dest), c.expected);
  }
}

TEST(RtlPath, FileRefNamesShowFileIdsInHexadecimal) {
  struct Case {
    u32 fileId;  // 0: a path
    const char16_t* path;
    const char16_t* expected;
  };
  const Case cases[] = {
      {0x1234, nullptr, u"0x001234"},
      {1, nullptr, u"0x000001"},
      {0x12345678, nullptr, u"0x12345678"},
      {0xFE010000, nullptr, u"0xfe010000"},
      {0, u"models/tree.mdl", u"models/tree.mdl"},
      {0, u"", u""},
  };
  for (const Case& c : cases) {
    char16_t idName[FILE_ID_MAX_PATH];
    if (c.fileId)
      FileIdStreamToName(c.fileId, 0, idName);
    CFileRefName name;
    FileRefName(&name, c.fileId ? idName : c.path);
    EXPECT_EQ(std::u16string(name.Get()), c.expected) << c.fileId;
  }
  // A stream of a file names the file.
  char16_t idName[FILE_ID_MAX_PATH];
  FileIdStreamToName(0xABC, 2, idName);
  CFileRefName name;
  FileRefName(&name, idName);
  EXPECT_EQ(std::u16string(name.Get()), u"0x000abc");
}

TEST(OsPath, ModuleFiles) {
  char16_t program[MAX_PATH];
  PathGetProgramFile(program, MAX_PATH);
  EXPECT_EQ(program[0], u'/');
  EXPECT_NE(std::u16string(program).find(u"os_test"), std::u16string::npos);
  char16_t module[MAX_PATH];
  PathGetModuleFile(nullptr, module, MAX_PATH);
  EXPECT_EQ(std::u16string(module), std::u16string(program));
  // An address inside the program names the program; one inside the C
  // library names that library.
  PathGetModuleFile(reinterpret_cast<const void*>(&PathGetModuleFile), module, MAX_PATH);
  EXPECT_EQ(std::u16string(module), std::u16string(program));
  // (div, not a string function: sanitizer builds replace those with their own.)
  div_t (*const inLibc)(int, int) = &::div;
  PathGetModuleFile(reinterpret_cast<const void*>(inLibc), module, MAX_PATH);
  EXPECT_EQ(module[0], u'/');
  EXPECT_NE(std::u16string(module).find(u"libc"), std::u16string::npos);
  // No module there: an empty result.
  module[0] = u'x';
  PathGetModuleFile(reinterpret_cast<const void*>(16), module, MAX_PATH);
  EXPECT_EQ(module[0], 0);
  // A buffer too small for the path.
  PathGetModuleFile(nullptr, module, 4);
  EXPECT_EQ(module[0], 0);
}

TEST(OsPath, CurrentFolderGetAndSet) {
  char16_t saved[MAX_PATH];
  const unsigned length = GetDir(MAX_PATH, saved);
  ASSERT_GT(length, 0u);
  EXPECT_EQ(length, StrLen(saved));
  char cwd[MAX_PATH * 3];
  ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
  char16_t expected[MAX_PATH];
  StrFromUtf8(expected, cwd, MAX_PATH);
  EXPECT_EQ(std::u16string(saved), std::u16string(expected));
  // Too small: the characters needed, with the terminator.
  char16_t small[2] = {u'x', u'x'};
  EXPECT_EQ(GetDir(2, small), length + 1);
  EXPECT_EQ(small[0], 0);
  EXPECT_EQ(GetDir(0, nullptr), length + 1);

  EXPECT_TRUE(SetDir(u"/"));
  char16_t root[MAX_PATH];
  EXPECT_EQ(GetDir(MAX_PATH, root), 1u);
  EXPECT_EQ(std::u16string(root), u"/");
  EXPECT_FALSE(SetDir(u"/no/such/folder/here"));
  EXPECT_ASSERT(SetDir(nullptr), "dir");
  EXPECT_TRUE(SetDir(saved));
}

TEST(OsPath, CommandLineAndErrorTexts) {
  const std::u16string line = OsGetCommandLine();
  EXPECT_NE(line.find(u"os_test"), std::u16string::npos);
  char16_t text[128];
  OsFormatError(ENOENT, text, 128);
  EXPECT_EQ(std::u16string(text), u"No such file or directory");
}

}  // namespace
