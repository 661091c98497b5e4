#include "base/rtl/exe/exefile.h"

#include <sys/resource.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "base/compress/compress.h"
#include "base/rtl/bytes.h"
#include "base/rtl/crc.h"
#include "base/rtl/exe/archive_testutil.h"
#include "base/rtl/exe/archsync.h"
#include "base/rtl/exe/exeio_testutil.h"
#include "base/rtl/exe/exestream.h"
#include "base/rtl/log.h"
#include "tools/testing/qvtest.h"

namespace {

using ExeIoTest::Bytes;
using ExeIoTest::CTestIo;

const char16_t ARCHIVE[] = u"/game/Qv.dat";
const char16_t TEXT[] = u"/game/notes.txt";

Bytes Repeated(u32 bytes) {
  Bytes out(bytes);
  for (u32 i = 0; i < bytes; ++i)
    out[i] = static_cast<u8>("archive "[i % 8]);
  return out;
}

size_t Count(const std::vector<std::string>& log, const std::string& prefix) {
  size_t n = 0;
  for (const std::string& line : log)
    n += line.rfind(prefix, 0) == 0;
  return n;
}

// Writes files into a new archive through the file manager and closes it.
void MakeArchive(CTestIo* io, const std::vector<std::pair<u32, Bytes>>& files, u32 flags = 0) {
  u32 error = 99;
  CExeArchive* archive = ExeArchiveOpen(ARCHIVE, FILE_OPEN_WRITE, &error, nullptr);
  ASSERT_NE(archive, nullptr);
  for (const auto& [id, data] : files) {
    int opened = 0;
    ExeFileWrite(archive, id, 0, data.data(), static_cast<u32>(data.size()), flags, &opened);
    ExeFileClose(archive, id, 0, &opened);
  }
  ExeArchiveRelease(archive);
  io->RunAll();
}

// Reads a stream as stored, straight from the disk image.
bool Stored(CTestIo* io, u32 id, Bytes* stored, u16* extra) {
  ArchiveTest::CMemoryDevice device(io->m_disk[ARCHIVE]);
  CArchiveSync sync;
  if (!sync.Open(&device, false, nullptr, nullptr))
    return false;
  TArray<u8> data;
  bool crcOk = false;
  if (!sync.ReadStored(id, 0, &data, extra, &crcOk) || !crcOk)
    return false;
  stored->assign(data.begin(), data.end());
  return true;
}

Bytes Lock(CExeArchive* archive, u32 id) {
  u32 bytes = 0;
  const void* data = ExeFileLockData(archive, id, 0, &bytes);
  const u8* p = static_cast<const u8*>(data);
  Bytes out(p, p + bytes);
  ExeFileUnlock(data);
  return out;
}

TEST(ExeFile, WritesStoreCompressedOnlyWhenItPays) {
  CTestIo io;
  struct Case {
    const char* name;
    Bytes data;
    bool uncompressed;
    bool trailer;
  };
  const Case cases[] = {
      {"noise stays as it is", ArchiveTest::RandomBytes(100, 1), false, false},
      {"text gets a trailer", Repeated(1000), false, true},
      {"stored uncompressed on request", Repeated(1000), true, false},
      {"empty", {}, false, false},
  };
  u32 id = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeArchive(&io, {{id, c.data}}, c.uncompressed ? EXE_WRITE_UNCOMPRESSED : 0);
    Bytes stored;
    u16 extra = 0;
    ASSERT_TRUE(Stored(&io, id, &stored, &extra));
    EXPECT_EQ(extra, c.trailer ? 8 : 0);
    if (c.trailer) {
      EXPECT_LT(stored.size(), c.data.size());
      EXPECT_EQ(stored[stored.size() - 6], 0x01);
      EXPECT_EQ(stored[stored.size() - 5], 0x80);
    } else {
      EXPECT_EQ(stored, c.data);
    }
    u32 error;
    CExeArchive* archive = ExeArchiveOpen(ARCHIVE, FILE_OPEN_READ, &error, nullptr);
    ASSERT_NE(archive, nullptr);
    int opened = 0;
    ASSERT_TRUE(ExeFileOpen(archive, id, 0, FILE_OPEN_READ, &opened));
    EXPECT_EQ(Lock(archive, id), c.data);
    EXPECT_EQ(Lock(archive, id), c.data) << "a second lock gives the expanded data again";
    ExeFileClose(archive, id, 0, &opened);
    ExeArchiveRelease(archive);
    io.RunAll();
    ++id;
  }
}

TEST(ExeFile, OpensShareOneBufferAndOneRead) {
  CTestIo io;
  const Bytes data = ArchiveTest::RandomBytes(5000, 2);
  MakeArchive(&io, {{7, data}, {8, {}}});
  io.m_log.clear();
  u32 error;
  CExeArchive* archive = ExeArchiveOpen(ARCHIVE, FILE_OPEN_READ, &error, nullptr);
  CExeArchive* again = ExeArchiveOpen(ARCHIVE, FILE_OPEN_READ, &error, nullptr);
  EXPECT_EQ(again, archive) << "one object per path";
  ExeArchiveRelease(again);
  int first = 0, second = 0, empty = 0;
  ASSERT_TRUE(ExeFileOpen(archive, 7, 0, FILE_OPEN_READ, &first));
  ASSERT_TRUE(ExeFileOpen(archive, 7, 0, FILE_OPEN_READ, &second));
  EXPECT_FALSE(ExeFileIsReady(archive, 7, 0));
  ASSERT_TRUE(ExeFileOpen(archive, 8, 0, FILE_OPEN_READ, &empty));
  EXPECT_TRUE(ExeFileIsReady(archive, 8, 0)) << "an empty stream queues no read";
  EXPECT_EQ(Lock(archive, 8), Bytes());
  EXPECT_EQ(Lock(archive, 7), data) << "locking waits for the read";
  ExeFileClose(archive, 7, 0, &first);
  EXPECT_EQ(Lock(archive, 7), data) << "the other open keeps the data";
  EXPECT_EQ(Count(io.m_log, "read"), 1u);
  ExeFileClose(archive, 7, 0, &second);
  ExeFileClose(archive, 8, 0, &empty);
  ExeArchiveRelease(archive);
  io.RunAll();
  EXPECT_EQ(ExeFileGetOpenObjectCount(), 0u);
  EXPECT_EQ(ExeFileGetBytesInFlight(), 0u);
}

TEST(ExeFile, OpenFlagsForAbsentStreams) {
  CTestIo io;
  MakeArchive(&io, {{1, ArchiveTest::RandomBytes(10, 3)}});
  u32 error;
  CExeArchive* archive = ExeArchiveOpen(ARCHIVE, FILE_OPEN_WRITE, &error, nullptr);
  struct Case {
    u32 id, flags;
    bool result;
    int opened;
  };
  const Case cases[] = {
      {1, 0, true, 0},
      {2, 0, false, 0},
      {2, FILE_OPEN_WRITE, true, 0},
      {2, FILE_OPEN_READ, false, 0},
      {2, FILE_OPEN_READ | FILE_OPEN_WRITE, true, 0},
      {1, FILE_OPEN_READ | FILE_OPEN_WRITE, true, 1},
  };
  for (const Case& c : cases) {
    int opened = 0;
    EXPECT_EQ(ExeFileOpen(archive, c.id, 0, c.flags, &opened), c.result) << c.id << "/" << c.flags;
    EXPECT_EQ(opened, c.opened);
    ExeFileClose(archive, c.id, 0, &opened);
  }
  ExeArchiveRelease(archive);
}

TEST(ExeFile, DamagedStreamsGiveNothingAndAskForRepair) {
  CTestIo io;
  MakeArchive(&io, {{1, ArchiveTest::RandomBytes(3000, 4)}, {2, Repeated(3000)}});
  // Damage file 1's data in the image.
  Bytes& image = io.m_disk[ARCHIVE];
  const Bytes original = ArchiveTest::RandomBytes(3000, 4);
  auto at = std::search(image.begin(), image.end(), original.begin(), original.begin() + 32);
  ASSERT_NE(at, image.end());
  at[500] ^= 1;
  u32 error;
  CExeArchive* archive = ExeArchiveOpen(ARCHIVE, FILE_OPEN_WRITE, &error, nullptr);
  int opened = 0;
  ASSERT_TRUE(ExeFileOpen(archive, 1, 0, FILE_OPEN_READ, &opened));
  EXPECT_EQ(Lock(archive, 1), Bytes());
  EXPECT_EQ(Lock(archive, 1), Bytes()) << "every later locker gets nothing";
  ExeFileClose(archive, 1, 0, &opened);
  ASSERT_TRUE(ExeFileOpen(archive, 2, 0, FILE_OPEN_READ, &opened));
  EXPECT_EQ(Lock(archive, 2), Repeated(3000));
  ExeFileClose(archive, 2, 0, &opened);
  ExeArchiveRelease(archive);
  io.RunAll();
  EXPECT_EQ(ArchiveTest::Get32(io.m_disk[ARCHIVE], 28) & 2, 2u) << "repair at the next open";
}

TEST(ExeFile, TrailerRecords) {
  struct Case {
    const char* name;
    Bytes trailer;
    bool ok;
    bool expand;
    u32 expanded;
  };
  const Case cases[] = {
      {"size record", {8, 0, 0x01, 0x80, 0xE8, 0x03, 0, 0}, true, true, 1000},
      {"optional record, then size",
       {6, 0, 0x05, 0x00, 0xAA, 0xBB, 8, 0, 0x01, 0x80, 0x10, 0, 0, 0},
       true,
       true,
       16},
      {"optional record only", {4, 0, 0x34, 0x12}, true, false, 0},
      {"unknown required record", {8, 0, 0x02, 0x80, 0, 0, 0, 0}, false, false, 0},
      {"size record of length 6", {6, 0, 0x01, 0x80, 0, 0}, false, false, 0},
      {"record overruns the trailer", {12, 0, 0x05, 0x00, 0, 0, 0, 0}, false, false, 0},
      {"record too short to hold itself", {2, 0, 0x05, 0x00}, false, false, 0},
      {"bytes left over", {4, 0, 0x05, 0x00, 1, 2}, false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool expand = !c.expand;
    u32 expanded = 12345;
    EXPECT_EQ(
        ExeTrailerParse(c.trailer.data(), static_cast<u32>(c.trailer.size()), &expand, &expanded),
        c.ok);
    if (c.ok) {
      EXPECT_EQ(expand, c.expand);
      EXPECT_EQ(expanded, c.expanded);
    }
  }
}

TEST(ExeStream, HighlyExpandingStreamsRoundTrip) {
  struct Case {
    const char* name;
    Bytes data;
  };
  const Case cases[] = {
      {"8 MiB of one byte", Bytes(8u << 20, 'z')},
      {"text repeated", Repeated(3u << 20)},
      {"just above the first buffer", Repeated(65 * 1024)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TArray<u8> stored;
    u16 extraBytes = 0;
    ExeStreamPack(c.data.data(), static_cast<u32>(c.data.size()), false, &stored, &extraBytes);
    ASSERT_EQ(extraBytes, TRAILER_EXPANDED_SIZE_BYTES);
    ASSERT_LT(stored.Count() * 100, c.data.size());
    TArray<u8> data;
    ASSERT_TRUE(ExeStreamUnpack(stored.Ptr(), stored.Count(), extraBytes, &data));
    EXPECT_EQ(Bytes(data.Ptr(), data.Ptr() + data.Count()), c.data);

    // Stated sizes other than the true one are refused.
    for (const s64 change : {-1, 1, 0x1000000}) {
      TArray<u8> wrong;
      wrong.Assign(stored.Ptr(), stored.Count());
      u8* size = wrong.Ptr() + wrong.Count() - 4;
      BytePut32(size, static_cast<u32>(ByteGet32(size) + change));
      EXPECT_FALSE(ExeStreamUnpack(wrong.Ptr(), wrong.Count(), extraBytes, &data)) << change;
    }
  }
}

TEST(ExeStreamDeathTest, HugeStatedSizesCostNoHugeAllocation) {
  QV_SKIP_UNDER_SANITIZER("the sanitizer cannot map its own memory under the address-space limit");
  // Tiny streams whose trailer states 0x70000000 bytes: unpacking fails
  // cleanly within an address space far below that size.
  Bytes prefix = Repeated(1u << 20);
  TArray<u8> packed;
  u16 extraBytes = 0;
  ExeStreamPack(prefix.data(), static_cast<u32>(prefix.size()), false, &packed, &extraBytes);
  ASSERT_EQ(extraBytes, TRAILER_EXPANDED_SIZE_BYTES);
  struct Case {
    const char* name;
    Bytes body;
  };
  const Case cases[] = {
      {"four zero bytes", Bytes(4, 0)},
      {"start of a real stream", Bytes(packed.Ptr(), packed.Ptr() + 4)},
      {"whole stream of 1 MiB", Bytes(packed.Ptr(), packed.Ptr() + packed.Count() - 8)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes stored = c.body;
    const Bytes trailer = {8, 0, 0x01, 0x80, 0x00, 0x00, 0x00, 0x70};
    stored.insert(stored.end(), trailer.begin(), trailer.end());
    EXPECT_EXIT(
        {
          struct rlimit limit {};
          limit.rlim_cur = limit.rlim_max = 512u << 20;
          setrlimit(RLIMIT_AS, &limit);
          TArray<u8> data;
          const bool ok = ExeStreamUnpack(stored.data(), static_cast<u32>(stored.size()),
                                          TRAILER_EXPANDED_SIZE_BYTES, &data);
          _exit(ok ? 2 : 0);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

// The file manager expands what a stream holds, not what its trailer
// claims: a tiny stream stating 0x70000000 bytes is found corrupt at its
// lock within an address space far below that size.
TEST(ExeFileDeathTest, LockingAStreamThatClaimsHugeDataCostsNoHugeAllocation) {
  QV_SKIP_UNDER_SANITIZER("the sanitizer cannot map its own memory under the address-space limit");
  struct Case {
    const char* name;
    Bytes body;
  };
  const Case cases[] = {{"four zero bytes", Bytes(4, 0)},
                        {"noise", ArchiveTest::RandomBytes(64, 9)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes stored = c.body;
    const Bytes trailer = {8, 0, 0x01, 0x80, 0x00, 0x00, 0x00, 0x70};
    stored.insert(stored.end(), trailer.begin(), trailer.end());
    ArchiveTest::CMemoryDevice device;
    {
      CArchiveSync sync;
      ASSERT_TRUE(sync.Open(&device, true, nullptr, nullptr));
      u32 unique = 0;
      ArchiveWriteStream(sync.Archive(), 1, 0, &unique, stored.data(),
                         static_cast<u32>(stored.size()), TRAILER_EXPANDED_SIZE_BYTES);
      sync.Close();
    }
    EXPECT_EXIT(
        {
          struct rlimit limit {};
          limit.rlim_cur = limit.rlim_max = 512u << 20;
          setrlimit(RLIMIT_AS, &limit);
          CTestIo io;
          io.m_disk[ARCHIVE] = device.m_image;
          u32 error = 0;
          CExeArchive* archive = ExeArchiveOpen(ARCHIVE, FILE_OPEN_READ, &error, nullptr);
          int opened = 0;
          if (!archive || !ExeFileOpen(archive, 1, 0, FILE_OPEN_READ, &opened))
            _exit(3);
          const Bytes data = Lock(archive, 1);
          _exit(data.empty() ? 0 : 4);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

// A write or flush of an archive that fails is reported, and the archive
// never names data that did not reach the disk: the file whose stream
// could not be written is dropped, and a table whose flush failed is never
// pointed at by the header. The next change writes a sound table again.
TEST(ExeFileFailure, FailedWritesAreReportedAndNeverLinked) {
  const Bytes good = ArchiveTest::RandomBytes(700, 1);
  const Bytes lost = ArchiveTest::RandomBytes(901, 2);  // a size no other request has
  const Bytes later = ArchiveTest::RandomBytes(500, 3);
  using Task = CTestIo::Task;
  struct Case {
    const char* name;
    std::function<bool(const Task&)> fail;  // while file 2 is written
    bool file2Kept;
  };
  const Case cases[] = {
      {"the stream's data",
       [](const Task& t) { return t.code == CTestIo::WRITE && t.bytes == 901; }, false},
      {"the flush after the data", [](const Task& t) { return t.code == CTestIo::FLUSH; }, true},
      {"the header", [](const Task& t) { return t.code == CTestIo::WRITE && t.offset == 16; },
       true},
      {"every request", [](const Task&) { return true; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CTestIo io;
    MakeArchive(&io, {{1, good}}, EXE_WRITE_UNCOMPRESSED);
    const u32 generationBefore = [&] {
      ArchiveTest::CImage view(&io.m_disk[ARCHIVE]);
      return view.Generation();
    }();
    u32 error = 99;
    CExeArchive* archive = ExeArchiveOpen(ARCHIVE, FILE_OPEN_WRITE, &error, nullptr);
    ASSERT_NE(archive, nullptr);
    EXPECT_EQ(ExeArchiveTakeWriteError(archive), FILE_SUCCESS);
    io.m_fail = c.fail;
    int opened = 0;
    EXPECT_EQ(ExeFileWrite(archive, 2, 0, lost.data(), 901, EXE_WRITE_UNCOMPRESSED, &opened),
              FILE_SUCCESS)
        << "nothing has failed yet";
    // The writer keeps file 2 open across the failure.
    LogQueue* log = LogQueueCreate(0);
    io.RunAll();
    u32 severity = 0;
    const char16_t* first = LogQueueGet(log, &severity);
    EXPECT_NE(first, nullptr) << "a failure is logged";
    LogQueueDestroy(log);
    {
      // What the disk holds now is a sound archive without the failed change.
      ArchiveTest::CMemoryDevice device(io.m_disk[ARCHIVE]);
      CArchiveSync sync;
      ArchiveOpenStatus status;
      ASSERT_TRUE(sync.Open(&device, false, nullptr, &status));
      EXPECT_EQ(status, ARCHIVE_OPEN_LOADED);
      EXPECT_EQ(ArchiveGetGeneration(sync.Archive()), generationBefore);
      u32 unique;
      EXPECT_FALSE(ArchiveFindStream(sync.Archive(), 2, 0, &unique));
      TArray<u8> data;
      ASSERT_TRUE(sync.ReadData(1, 0, &data));
      EXPECT_EQ(Bytes(data.begin(), data.end()), good);
      sync.Close();
    }
    EXPECT_EQ(ExeArchiveTakeWriteError(archive), FILE_ERROR_WRITE_FAILED);
    EXPECT_EQ(ExeArchiveTakeWriteError(archive), FILE_SUCCESS) << "taken once";
    io.m_fail = nullptr;
    int opened3 = 0;
    EXPECT_EQ(ExeFileWrite(archive, 3, 0, later.data(), 500, EXE_WRITE_UNCOMPRESSED, &opened3),
              FILE_ERROR_WRITE_FAILED)
        << "the archive is still failing: no flush has completed since";
    ExeFileClose(archive, 3, 0, &opened3);
    io.RunAll();
    // File 3 may take the table entry file 2 lost: its readers get its own
    // data, and file 2's writer still closes its own record.
    int reader = 0;
    ASSERT_TRUE(ExeFileOpen(archive, 3, 0, FILE_OPEN_READ, &reader));
    EXPECT_EQ(Lock(archive, 3), later);
    ExeFileClose(archive, 3, 0, &reader);
    ExeFileClose(archive, 2, 0, &opened);
    EXPECT_EQ(ExeArchiveTakeWriteError(archive), FILE_SUCCESS);
    ExeArchiveRelease(archive);
    io.RunAll();

    ArchiveTest::CMemoryDevice device(io.m_disk[ARCHIVE]);
    CArchiveSync sync;
    ArchiveOpenStatus status;
    ASSERT_TRUE(sync.Open(&device, false, nullptr, &status));
    EXPECT_EQ(status, ARCHIVE_OPEN_LOADED);
    TArray<u8> data;
    ASSERT_TRUE(sync.ReadData(1, 0, &data));
    EXPECT_EQ(Bytes(data.begin(), data.end()), good);
    ASSERT_TRUE(sync.ReadData(3, 0, &data));
    EXPECT_EQ(Bytes(data.begin(), data.end()), later);
    u32 unique;
    ASSERT_EQ(ArchiveFindStream(sync.Archive(), 2, 0, &unique), c.file2Kept);
    if (c.file2Kept) {
      ASSERT_TRUE(sync.ReadData(2, 0, &data));
      EXPECT_EQ(Bytes(data.begin(), data.end()), lost);
    }
    sync.Close();
  }
}

TEST(ExeFile, PathOpenAsArchiveIsNoDiskFile) {
  CTestIo io;
  MakeArchive(&io, {{1, ArchiveTest::RandomBytes(10, 5)}});
  u32 error = 0;
  CExeArchive* archive = ExeArchiveOpen(ARCHIVE, FILE_OPEN_READ, &error, nullptr);
  ASSERT_NE(archive, nullptr);
  EXPECT_EQ(ExeDiskFileOpen(ARCHIVE, FILE_OPEN_READ, &error), nullptr);
  EXPECT_EQ(error, FILE_ERROR_OPEN_AS_OTHER);
  EXPECT_FALSE(ExeDiskFileDelete(ARCHIVE, &error));
  EXPECT_EQ(error, FILE_ERROR_OPEN_AS_OTHER);
  ExeArchiveRelease(archive);
  io.RunAll();

  io.m_disk[TEXT] = Repeated(20);
  EXPECT_EQ(ExeArchiveOpen(TEXT, FILE_OPEN_READ, &error, nullptr), nullptr);
  EXPECT_EQ(error, FILE_ERROR_BAD_ARCHIVE);
  EXPECT_EQ(io.m_disk[TEXT], Repeated(20)) << "a file that is no archive stays as it is";
  EXPECT_EQ(ExeArchiveOpen(TEXT, FILE_OPEN_WRITE, &error, nullptr), nullptr);
  EXPECT_EQ(error, FILE_ERROR_BAD_ARCHIVE);
  io.RunAll();
  EXPECT_EQ(io.m_disk[TEXT], Repeated(20));
}

TEST(DiskFile, ReadsWholeFiles) {
  CTestIo io;
  io.m_disk[TEXT] = Repeated(300);
  io.m_disk[u"/game/empty"] = {};
  u32 error = 99;
  CDiskFile* file = ExeDiskFileOpen(TEXT, FILE_OPEN_READ, &error);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(error, 0u);
  u32 bytes = 0;
  const void* data = ExeDiskFileLockData(file, &bytes);
  EXPECT_EQ(Bytes(static_cast<const u8*>(data), static_cast<const u8*>(data) + bytes),
            Repeated(300));
  EXPECT_EQ(static_cast<const u8*>(data)[300], 0) << "text can be used in place";
  ExeFileUnlock(data);
  ExeDiskFileRelease(file);
  io.m_log.clear();
  CDiskFile* empty = ExeDiskFileOpen(u"/game/empty", FILE_OPEN_READ, &error);
  EXPECT_TRUE(ExeDiskFileIsReady(empty));
  EXPECT_EQ(Count(io.m_log, "read"), 0u);
  ExeDiskFileRelease(empty);
  EXPECT_EQ(ExeDiskFileOpen(u"/game/missing", FILE_OPEN_READ, &error), nullptr);
  EXPECT_EQ(error, IO_ERROR_NOT_FOUND);
  io.RunAll();
}

// A rewrite replaces the whole file at once: the old bytes are never
// written over in place, and a failed write leaves them all as they were
// and says so.
TEST(DiskFile, RewritesReplaceTheWholeFileOrNothing) {
  struct Case {
    const char* name;
    u32 oldSize, newSize;
    u32 flags;
    bool fails;
  };
  const Case cases[] = {
      {"growth", 10, 20, FILE_OPEN_WRITE | FILE_OPEN_ORDERED_WRITE, false},
      {"shrink", 20, 10, FILE_OPEN_WRITE | FILE_OPEN_ORDERED_WRITE, false},
      {"shrink, unordered", 20, 10, FILE_OPEN_WRITE, false},
      {"same size", 10, 10, FILE_OPEN_WRITE, false},
      {"to nothing", 10, 0, FILE_OPEN_WRITE, false},
      {"failed growth", 10, 20, FILE_OPEN_WRITE | FILE_OPEN_ORDERED_WRITE, true},
      {"failed shrink", 20, 10, FILE_OPEN_WRITE, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CTestIo io;
    const Bytes old(c.oldSize, 'o');
    io.m_disk[TEXT] = old;
    io.m_failReplace = c.fails;
    u32 error;
    CDiskFile* file = ExeDiskFileOpen(TEXT, c.flags, &error);
    ASSERT_NE(file, nullptr);
    const Bytes data = Repeated(c.newSize);
    EXPECT_EQ(ExeDiskFileWrite(file, data.data(), c.newSize),
              c.fails ? FILE_ERROR_WRITE_FAILED : FILE_SUCCESS);
    ExeDiskFileRelease(file);
    io.RunAll();
    EXPECT_EQ(Count(io.m_log, "write"), 0u) << "nothing is written in place";
    EXPECT_EQ(Count(io.m_log, "flush truncate"), 0u);
    EXPECT_EQ(io.m_disk[TEXT], c.fails ? old : data);
  }
}

TEST(DiskFile, WritesRunOneAtATimeInOrder) {
  CTestIo io;
  u32 error;
  CDiskFile* file = ExeDiskFileOpen(TEXT, FILE_OPEN_WRITE, &error);
  for (u32 i = 1; i <= 5; ++i) {
    const Bytes data = Repeated(100 * i);
    EXPECT_EQ(ExeDiskFileWrite(file, data.data(), 100 * i), FILE_SUCCESS);
  }
  ExeDiskFileRelease(file);
  io.RunAll();
  EXPECT_EQ(io.m_maxWritesInFlight, 0u);
  std::vector<std::string> replaces;
  for (const std::string& line : io.m_log) {
    if (line.rfind("replace", 0) == 0)
      replaces.push_back(line);
  }
  EXPECT_EQ(replaces, (std::vector<std::string>{"replace 100", "replace 200", "replace 300",
                                                "replace 400", "replace 500"}));
  EXPECT_EQ(io.m_disk[TEXT], Repeated(500));
}

TEST(DiskFile, Delete) {
  CTestIo io;
  io.m_disk[TEXT] = Repeated(5);
  u32 error = 99;
  CDiskFile* file = ExeDiskFileOpen(TEXT, FILE_OPEN_READ, &error);
  EXPECT_FALSE(ExeDiskFileDelete(TEXT, &error));
  EXPECT_EQ(error, FILE_ERROR_OPEN_AS_OTHER);
  ExeDiskFileRelease(file);
  io.RunAll();
  EXPECT_TRUE(ExeDiskFileDelete(TEXT, &error));
  EXPECT_FALSE(ExeDiskFileDelete(TEXT, &error));
  EXPECT_EQ(error, FILE_ERROR_DELETE_FAILED);
}

}  // namespace

namespace {

const char16_t SOURCE[] = u"/game/Source.dat";

struct ArchivePair {
  explicit ArchivePair(CTestIo* io) : m_io(io) {
    u32 error;
    source = ExeArchiveOpen(SOURCE, FILE_OPEN_WRITE, &error, nullptr);
    destination = ExeArchiveOpen(ARCHIVE, FILE_OPEN_WRITE, &error, nullptr);
  }
  ~ArchivePair() {
    ExeArchiveRelease(source);
    ExeArchiveRelease(destination);
    m_io->RunAll();
  }
  static void Put(CExeArchive* archive, u32 id, u8 stream, const Bytes& data) {
    int opened = 0;
    ExeFileWrite(archive, id, stream, data.data(), static_cast<u32>(data.size()), 0, &opened);
    ExeFileClose(archive, id, stream, &opened);
  }
  static Bytes Read(CExeArchive* archive, u32 id, u8 stream) {
    int opened = 0;
    if (!ExeFileOpen(archive, id, stream, FILE_OPEN_READ, &opened))
      return {0xDE, 0xAD};
    u32 bytes = 0;
    const void* data = ExeFileLockData(archive, id, stream, &bytes);
    Bytes out(static_cast<const u8*>(data), static_cast<const u8*>(data) + bytes);
    ExeFileUnlock(data);
    ExeFileClose(archive, id, stream, &opened);
    return out;
  }

  CTestIo* m_io;
  CExeArchive* source;
  CExeArchive* destination;
};

TEST(ExeFileCopy, CopiesMissingStreamsAndRelinksGroups) {
  CTestIo io;
  ArchivePair pair(&io);
  ArchivePair::Put(pair.source, 3, 0, Repeated(4000));
  ArchivePair::Put(pair.source, 3, 1, ArchiveTest::RandomBytes(500, 1));
  ASSERT_TRUE(ExeFileLink(pair.source, 5, 3));
  ASSERT_TRUE(ExeFileLink(pair.source, 9, 3));
  ArchivePair::Put(pair.source, 20, 0, ArchiveTest::RandomBytes(3000, 2));
  ArchivePair::Put(pair.source, 21, 0, ArchiveTest::RandomBytes(100, 3));
  // The destination holds an older group {3, 4} and its own file 21.
  ArchivePair::Put(pair.destination, 3, 0, ArchiveTest::RandomBytes(10, 4));
  ASSERT_TRUE(ExeFileLink(pair.destination, 4, 3));
  ArchivePair::Put(pair.destination, 21, 0, ArchiveTest::RandomBytes(77, 5));
  io.RunAll();

  TArray<ArchiveFileRecord> records;
  ExeArchiveListFiles(pair.source, &records);
  static u32 s_calls;
  s_calls = 0;
  bool canceled = true;
  ExeArchiveCopyFiles(
      pair.source, pair.destination, &records,
      [](void*, u64 done, u64 total) {
        ++s_calls;
        EXPECT_LE(done, total);
        return true;
      },
      nullptr, &canceled);
  io.RunAll();
  EXPECT_FALSE(canceled);
  EXPECT_EQ(s_calls, 3u) << "both streams of the group, since one is missing, and file 20";
  CExeArchive* d = pair.destination;
  EXPECT_EQ(ArchivePair::Read(d, 9, 1), ArchiveTest::RandomBytes(500, 1));
  EXPECT_EQ(ArchivePair::Read(d, 3, 0), Repeated(4000)) << "no stream of the group is lost";
  EXPECT_EQ(ArchivePair::Read(d, 3, 1), ArchiveTest::RandomBytes(500, 1));
  EXPECT_FALSE(ExeFileExists(d, 5, 0)) << "the middle id of a group is not carried over";
  EXPECT_FALSE(ExeFileExists(d, 4, 0)) << "the old group of the lowest id is gone";
  EXPECT_EQ(ArchivePair::Read(d, 20, 0), ArchiveTest::RandomBytes(3000, 2));
  EXPECT_EQ(ArchivePair::Read(d, 21, 0), ArchiveTest::RandomBytes(77, 5))
      << "present streams are not copied";
  u32 low, high;
  ASSERT_TRUE(ExeFileGetLinkRange(d, 3, &low, &high));
  EXPECT_EQ(low, 3u);
  EXPECT_EQ(high, 9u);
  TArray<ArchiveFileRecord> after;
  ExeArchiveListFiles(d, &after);
  for (const ArchiveFileRecord& r : after)
    EXPECT_FALSE(r.highestId & FILE_ID_RESERVED_BIT);
}

TEST(ExeFileCopy, CancelStopsAfterTheCurrentStream) {
  CTestIo io;
  ArchivePair pair(&io);
  for (u32 id = 1; id <= 5; ++id)
    ArchivePair::Put(pair.source, id, 0, ArchiveTest::RandomBytes(1000, id));
  io.RunAll();
  TArray<ArchiveFileRecord> records;
  ExeArchiveListFiles(pair.source, &records);
  bool canceled = false;
  static u32 s_calls;
  s_calls = 0;
  ExeArchiveCopyFiles(
      pair.source, pair.destination, &records, [](void*, u64, u64) { return ++s_calls < 2; },
      nullptr, &canceled);
  io.RunAll();
  EXPECT_TRUE(canceled);
  EXPECT_EQ(s_calls, 2u);
  u32 present = 0;
  for (u32 id = 1; id <= 5; ++id)
    present += ExeFileExists(pair.destination, id, 0);
  EXPECT_EQ(present, 1u) << "the stream copied when the copy was canceled is not linked";
  io.RunAll();
  EXPECT_EQ(ArchiveTest::Get32(io.m_disk[ARCHIVE], 28) & 1, 0u)
      << "auto-flush is back on and the changes are flushed";
}

}  // namespace
