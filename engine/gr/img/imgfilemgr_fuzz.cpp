// Fuzz target of images that arrive through the file manager, on an
// in-memory disk. First byte even: the rest is an archive as it lies on
// disk, opened read-only; every stream it lists is locked and read as an
// image. Odd: the rest is an image, written into a new archive through the
// file manager (stored as it is when bit 1 is set, else compressed where
// that pays), read back through it and read as an image.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/os/exe/memory.h"
#include "base/rtl/exe/exefile.h"
#include "base/rtl/exe/exeio_testutil.h"
#include "engine/gr/img/imgfile.h"

namespace {

const char16_t ARCHIVE[] = u"/game/Qv.dat";

void IReadImage(CExeArchive* archive, u32 fileId, u8 stream) {
  int opened = 0;
  if (!ExeFileOpen(archive, fileId, stream, FILE_OPEN_READ, &opened))
    return;
  u32 bytes = 0;
  const void* data = ExeFileLockData(archive, fileId, stream, &bytes);
  if (data) {
    u8** bits = nullptr;
    if (ImgFileRead(static_cast<const u8*>(data), bytes, &bits, nullptr, nullptr, nullptr, nullptr))
      MemFree(bits);
    ExeFileUnlock(data);
  }
  ExeFileClose(archive, fileId, stream, &opened);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 0x7FFFFFFF)
    return 0;
  ExeIoTest::CTestIo io;
  u32 error = 0;
  if (data[0] & 1) {
    CExeArchive* archive = ExeArchiveOpen(ARCHIVE, FILE_OPEN_WRITE, &error, nullptr);
    if (!archive)
      return 0;
    int opened = 0;
    ExeFileWrite(archive, 1, 0, data + 1, u32(size - 1), (data[0] & 2) ? EXE_WRITE_UNCOMPRESSED : 0,
                 &opened);
    ExeFileClose(archive, 1, 0, &opened);
    ExeArchiveRelease(archive);
    io.RunAll();
  } else {
    io.m_disk[ARCHIVE].assign(data + 1, data + size);
  }
  CExeArchive* archive = ExeArchiveOpen(ARCHIVE, FILE_OPEN_READ, &error, nullptr);
  if (!archive)
    return 0;
  TArray<ArchiveFileRecord> records;
  ExeArchiveListFiles(archive, &records);
  for (const ArchiveFileRecord& record : records)
    IReadImage(archive, record.lowestId, record.stream);
  ExeArchiveRelease(archive);
  io.RunAll();
  return 0;
}
