// Fuzz target of opening an archive image and reading every stream. First
// byte even: the rest is the image. Odd: the rest is a list of 3-byte edits
// {u16 offset, value} of a valid image with a few files, whose header,
// directory and file table CRCs are then made right again where they still
// fit, so that the damage reaches past the checksums. Opened read-only
// (nothing is repaired on disk) or, second byte odd, writable.
#include <vector>

#include "base/rtl/crc.h"
#include "base/rtl/exe/archive.h"
#include "base/rtl/exe/archive_testutil.h"
#include "base/rtl/exe/archsync.h"

namespace {

using namespace ArchiveTest;

const Bytes& IBaseImage() {
  static const Bytes s_image = [] {
    CMemoryDevice device;
    CArchiveSync sync;
    ArchiveOpenStatus status;
    sync.Open(&device, true, nullptr, &status);
    const Bytes text(300, 'a');
    sync.WriteData(1, 0, text.data(), u32(text.size()), false);
    const Bytes noise = RandomBytes(700, 7);
    sync.WriteData(2, 0, noise.data(), u32(noise.size()), true);
    sync.WriteData(2, 3, text.data(), 10, true);
    sync.WriteData(9, 1, noise.data(), 64, false);
    ArchiveLink(sync.Archive(), 5, 2);
    sync.Pump();
    sync.Close();
    return device.m_image;
  }();
  return s_image;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2)
    return 0;
  const bool edit = data[0] & 1;
  const bool writable = data[1] & 1;
  Bytes image;
  if (edit) {
    image = IBaseImage();
    for (size_t at = 2; at + 3 <= size; at += 3) {
      const u32 offset = u32(data[at] | data[at + 1] << 8);
      if (offset < image.size())
        image[offset] = data[at + 2];
    }
    Put32(&image, 12, Crc32(0, image.data(), 12));
    CImage view(&image);
    if (view.Fits())
      view.Reseal(&Crc32);
  } else {
    image.assign(data + 2, data + size);
  }
  CMemoryDevice device(image);
  CArchiveSync sync;
  ArchiveOpenStatus status;
  if (!sync.Open(&device, writable, nullptr, &status))
    return 0;
  TArray<ArchiveFileRecord> records;
  ArchiveListFiles(sync.Archive(), &records);
  for (const ArchiveFileRecord& record : records) {
    u32 low = 0, high = 0;
    ArchiveGetLinkRange(sync.Archive(), record.lowestId, &low, &high);
    TArray<u8> stored, expanded;
    u16 extra = 0;
    bool crcOk = false;
    sync.ReadStored(record.lowestId, record.stream, &stored, &extra, &crcOk);
    sync.ReadData(record.lowestId, record.stream, &expanded);
  }
  if (writable) {
    const u8 more[4] = {1, 2, 3, 4};
    sync.WriteData(77, 0, more, sizeof(more), true);
    ArchiveDelete(sync.Archive(), 1);
    sync.Pump();
  }
  sync.Close();
  return 0;
}
