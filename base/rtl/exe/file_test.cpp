#include "base/rtl/file.h"

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/os/exe/io.h"
#include "base/rtl/exe/exeio_testutil.h"
#include "tools/testing/qvtest.h"

namespace file_test {

namespace {

using ExeIoTest::Bytes;
using ExeIoTest::CTestIo;

const char16_t ARCHIVE[] = u"/game/Qv.dat";

TEST(FileIdNames, WriteAndRead) {
  struct Case {
    u32 fileId;
    u8 stream;
    std::u16string name;
  };
  const Case cases[] = {
      {1, 0, {256, 256}},
      {65281, 0, {256, 257}},
      {65280, 0, {65535, 256}},
      {1, 5, {256, 256, 0x105}},
      {65280u * 65280u, 255, {65535, 65535, 0x1FF}},
  };
  for (const Case& c : cases) {
    char16_t name[FILE_ID_MAX_PATH] = {1, 1, 1, 1};
    FileIdStreamToName(c.fileId, c.stream, name);
    EXPECT_EQ(std::u16string(name), c.name) << c.fileId;
    u8 stream = 99;
    EXPECT_EQ(ExtractArchiveFileId(name, &stream), c.fileId);
    EXPECT_EQ(stream, c.stream);
  }
  const std::u16string paths[] = {u"ab", {300, 300, 5}, {300, 100}, {300, 300, 300, 300}, u""};
  for (const std::u16string& path : paths)
    EXPECT_EQ(ExtractArchiveFileId(path.c_str()), 0u);
}

class FileApi : public ::testing::Test {
 protected:
  void TearDown() override { m_io.RunAll(); }
  CTestIo m_io;
};

TEST_F(FileApi, ArchiveFilesThroughTheDefaultArchive) {
  u32 error = 99;
  char16_t name[FILE_ID_MAX_PATH];
  FileIdToName(12, name);
  EXPECT_EQ(FileOpen(name, FILE_OPEN_READ, &error), nullptr);
  EXPECT_EQ(error, FILE_ERROR_NO_ARCHIVE);

  HArchive archive = FileOpenArchive(ARCHIVE, FILE_OPEN_READ | FILE_OPEN_WRITE, &error, nullptr);
  ASSERT_NE(archive, nullptr);
  FileSetDefaultArchive(archive);
  EXPECT_EQ(FileOpen(name, FILE_OPEN_READ, &error), nullptr);
  EXPECT_EQ(error, FILE_ERROR_NOT_IN_ARCHIVE);

  HFile file = FileOpen(name, FILE_OPEN_WRITE, &error);
  ASSERT_NE(file, nullptr);
  const std::string text(3000, 'q');
  FileWrite(file, text.data(), static_cast<u32>(text.size()));
  HandleClose(file);
  EXPECT_TRUE(FileIdExists(nullptr, 12, 0));
  EXPECT_TRUE(FileNameExistsInArchive(archive, name));

  HFile read = FileOpenId(12, FILE_OPEN_READ, &error);
  ASSERT_NE(read, nullptr);
  u32 bytes = 0;
  const void* data = FileLockData(read, &bytes);
  EXPECT_EQ(std::string(static_cast<const char*>(data), bytes), text);
  FileUnlockData(read, data);
  HandleClose(read);

  EXPECT_TRUE(FileDeletePath(name, &error));
  EXPECT_FALSE(FileDeletePath(name, &error));
  EXPECT_EQ(error, FILE_ERROR_NOT_IN_ARCHIVE);

  // The default goes with the archive's last handle.
  HandleClose(archive);
  EXPECT_EQ(FileOpenId(12, FILE_OPEN_READ, &error), nullptr);
  EXPECT_EQ(error, FILE_ERROR_NO_ARCHIVE);
}

TEST_F(FileApi, OpenErrors) {
  u32 error = 0;
  const std::u16string longPath = u"/game/" + std::u16string(300, u'x');
  EXPECT_EQ(FileOpen(longPath.c_str(), FILE_OPEN_READ, &error), nullptr);
  EXPECT_EQ(error, FILE_ERROR_PATH_TOO_LONG);
  EXPECT_EQ(FileOpen(nullptr, FILE_OPEN_READ, &error), nullptr);
  EXPECT_EQ(error, FILE_ERROR_NO_ARCHIVE);

  m_io.m_disk[u"/game/notes.txt"] = Bytes{'a', 'b', 'c'};
  HFile notes = FileOpen(u"\\game\\notes.txt", FILE_OPEN_READ, &error);
  ASSERT_NE(notes, nullptr);
  EXPECT_EQ(FileOpenArchive(u"/game/notes.txt", FILE_OPEN_READ, &error, nullptr), nullptr);
  EXPECT_EQ(error, FILE_ERROR_OPEN_AS_OTHER);
  HandleClose(notes);
  m_io.RunAll();
  EXPECT_EQ(FileOpenArchive(u"/game/notes.txt", FILE_OPEN_READ, &error, nullptr), nullptr);
  EXPECT_EQ(error, FILE_ERROR_BAD_ARCHIVE);
}

TEST_F(FileApi, LockTextGivesUtf16) {
  struct Case {
    const char* name;
    Bytes data;
    std::u16string text;  // with the mark
  };
  const Case cases[] = {
      {"8-bit text",
       {'a', 'b', 'c'},
       u"\xFEFF"
       u"abc"},
      {"little-endian UTF-16",
       {0xFF, 0xFE, 'h', 0, 'i', 0},
       u"\xFEFF"
       u"hi"},
      {"big-endian UTF-16",
       {0xFE, 0xFF, 0, 'h', 0, 'i'},
       u"\xFEFF"
       u"hi"},
      {"empty", {}, u"\xFEFF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_io.m_disk[u"/game/t.txt"] = c.data;
    u32 error;
    HFile file = FileOpen(u"/game/t.txt", FILE_OPEN_READ, &error);
    ASSERT_NE(file, nullptr);
    u32 bytes = 0;
    const char16_t* text = FileLockText(file, &bytes);
    ASSERT_EQ(bytes % 2, 0u);
    EXPECT_EQ(std::u16string(text, bytes / 2), c.text);
    EXPECT_EQ(text[bytes / 2], 0) << "terminated";
    FileUnlockData(file, text);
    HandleClose(file);
    m_io.RunAll();
  }
}

TEST_F(FileApi, Misuse) {
  u32 error;
  m_io.m_disk[u"/game/t.txt"] = Bytes{'x'};
  HFile file = FileOpen(u"/game/t.txt", FILE_OPEN_READ, &error);
  EXPECT_ASSERT(FileWrite(file, "y", 1), "object->m_flags & FILE_OPEN_WRITE");
  u32 bytes;
  const void* data = FileLockData(file, &bytes);
  FileUnlockData(file, data);
  HandleClose(file);
  EXPECT_ASSERT(FileOpenArchive(u"\x100\x100", FILE_OPEN_READ, &error, nullptr),
                "a file id name is no archive path");
}

}  // namespace

namespace {

// The same path through the OS layer's I/O: real files, completions on the
// worker threads.
TEST(FileApiOnDisk, ArchiveAndDiskFilesRoundTrip) {
  char pattern[] = "/tmp/file_test_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  std::u16string dir;
  for (const char* p = pattern; *p; ++p)
    dir.push_back(static_cast<char16_t>(*p));
  const std::u16string archivePath = dir + u"/Qv.dat";
  u32 error = 99;
  HArchive archive =
      FileOpenArchive(archivePath.c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, &error, nullptr);
  ASSERT_NE(archive, nullptr);
  EXPECT_EQ(error, FILE_SUCCESS);
  std::string text;
  for (int i = 0; i < 5000; ++i)
    text += "line " + std::to_string(i % 97) + " of the test text\n";
  HFile out = FileOpenArchiveId(archive, 5, 0, FILE_OPEN_WRITE, &error);
  ASSERT_NE(out, nullptr);
  FileWrite(out, text.data(), static_cast<u32>(text.size()));
  HandleClose(out);
  // File 5 of the archive, read through a handle of its own.
  auto read = [](HArchive from) {
    HFile in = FileOpenArchiveId(from, 5, 0, FILE_OPEN_READ, nullptr);
    if (!in)
      return std::string("<absent>");
    u32 bytes = 0;
    const void* data = FileLockData(in, &bytes);
    std::string contents(static_cast<const char*>(data), bytes);
    FileUnlockData(in, data);
    HandleClose(in);
    return contents;
  };
  EXPECT_EQ(read(archive), text);
  EXPECT_EQ(read(archive), text) << "expanded once, read again";
  HandleClose(archive);

  const std::u16string notesPath = dir + u"/notes.txt";
  HFile notes = FileOpen(notesPath.c_str(), FILE_OPEN_WRITE | FILE_OPEN_ORDERED_WRITE, &error);
  ASSERT_NE(notes, nullptr);
  FileWrite(notes, "abc", 3);
  HandleClose(notes);

  // Stopping the I/O layer drains its queue: every object is closed, and the
  // next open finds the files as they are on disk.
  IoDestroy(IO_EXIT_TIMEOUT_MS);
  EXPECT_EQ(ExeFileGetOpenObjectCount(), 0u);
  archive = FileOpenArchive(archivePath.c_str(), FILE_OPEN_READ, &error, nullptr);
  ASSERT_NE(archive, nullptr);
  EXPECT_EQ(read(archive), text);
  HandleClose(archive);
  notes = FileOpen(notesPath.c_str(), FILE_OPEN_READ, &error);
  ASSERT_NE(notes, nullptr);
  u32 bytes = 0;
  const char16_t* wide = FileLockText(notes, &bytes);
  EXPECT_EQ(std::u16string(wide, bytes / 2),
            u"\xFEFF"
            u"abc");
  FileUnlockData(notes, wide);
  HandleClose(notes);
  IoDestroy(IO_EXIT_TIMEOUT_MS);
  std::filesystem::remove_all(pattern);
}

}  // namespace

}  // namespace file_test
