#include "base/rtl/exe/archsync.h"

#include "base/os/errdump/ederror.h"
#include "base/rtl/crc.h"
#include "base/rtl/exe/exestream.h"

CArchiveSync::~CArchiveSync() {
  if (m_archive)
    Close();
}

bool CArchiveSync::Open(CArchiveDevice* device, bool writable, ArchiveProgressProc progress,
                        ArchiveOpenStatus* status) {
  ASSERT(!m_archive);
  m_device = device;
  ArchiveIo io = {this, nullptr, OnReadActive, OnReadNow, nullptr, nullptr, nullptr};
  if (writable) {
    io.flush = OnFlush;
    io.marker = OnMarker;
    io.write = OnWrite;
    io.writeNow = OnWriteNow;
  }
  m_archive = ArchiveOpen(device->Size(), writable, io, progress, status);
  Pump();
  return m_archive != nullptr;
}

void CArchiveSync::Pump() {
  while (!m_notices.empty()) {
    const Notice notice = m_notices.front();
    m_notices.pop_front();
    if (!m_archive)
      continue;
    if (notice.failed)
      ArchiveNotifyFailed(m_archive, notice.code, notice.offset, notice.bytes);
    ArchiveNotify(m_archive, notice.code);
  }
}

void CArchiveSync::Close() {
  ASSERT(m_archive);
  Pump();
  u64 end = 0;
  ArchiveClose(m_archive, &end);
  m_archive = nullptr;
  if (m_written && !m_ioFailed && !m_device->Truncate(end))
    m_ioFailed = true;
}

bool CArchiveSync::ReadStored(u32 fileId, u8 stream, TArray<u8>* stored, u16* extraBytes,
                              bool* crcOk) {
  ASSERT(m_archive);
  u32 id = 0, bytes = 0;
  if (!ArchiveOpenStream(m_archive, fileId, stream, &id, &bytes, extraBytes))
    return false;
  stored->SetCount(bytes);
  *crcOk = true;
  if (bytes) {
    u32 crc = 0;
    ArchiveReadStream(m_archive, id, stored->Ptr(), &crc);
    Pump();
    *crcOk = Crc32(0, stored->Ptr(), bytes) == crc;
  }
  return true;
}

bool CArchiveSync::ReadData(u32 fileId, u8 stream, TArray<u8>* data) {
  TArray<u8> stored;
  u16 extra = 0;
  bool crcOk = false;
  if (!ReadStored(fileId, stream, &stored, &extra, &crcOk) || !crcOk)
    return false;
  return ExeStreamUnpack(stored.Ptr(), stored.Count(), extra, data);
}

void CArchiveSync::WriteData(u32 fileId, u8 stream, const void* data, u32 bytes,
                             bool uncompressed) {
  ASSERT(m_archive);
  TArray<u8> stored;
  u16 extra = 0;
  ExeStreamPack(data, bytes, uncompressed, &stored, &extra);
  u32 id = 0;
  ArchiveWriteStream(m_archive, fileId, stream, &id, stored.Ptr(), stored.Count(), extra);
  Pump();
}

void CArchiveSync::OnFlush(void* user) {
  auto* self = static_cast<CArchiveSync*>(user);
  const bool failed = !self->m_device->Sync();
  self->m_ioFailed |= failed;
  self->m_notices.push_back({ARCHIVE_NOTIFY_FLUSH, failed, 0, 0});
}

void CArchiveSync::OnReadActive(void* user, u64 offset, void* buffer, u32 bytes) {
  auto* self = static_cast<CArchiveSync*>(user);
  if (!self->m_device->Read(offset, buffer, bytes))
    self->m_ioFailed = true;
  self->m_notices.push_back({ARCHIVE_NOTIFY_READ, false, 0, 0});
}

bool CArchiveSync::OnReadNow(void* user, u64 offset, void* buffer, u32 bytes) {
  auto* self = static_cast<CArchiveSync*>(user);
  return self->m_device->Read(offset, buffer, bytes);
}

void CArchiveSync::OnMarker(void* user) {
  static_cast<CArchiveSync*>(user)->m_notices.push_back({ARCHIVE_NOTIFY_MARKER, false, 0, 0});
}

void CArchiveSync::OnWrite(void* user, u64 offset, const void* data, u32 bytes) {
  auto* self = static_cast<CArchiveSync*>(user);
  self->m_written = true;
  const bool failed = !self->m_device->Write(offset, data, bytes);
  self->m_ioFailed |= failed;
  self->m_notices.push_back({ARCHIVE_NOTIFY_WRITE, failed, offset, bytes});
}

void CArchiveSync::OnWriteNow(void* user, u64 offset, const void* data, u32 bytes) {
  auto* self = static_cast<CArchiveSync*>(user);
  self->m_written = true;
  if (!self->m_device->Write(offset, data, bytes))
    self->m_ioFailed = true;
}

CArchiveFileDevice::~CArchiveFileDevice() {
  if (m_file)
    SysFileClose(m_file);
}

int CArchiveFileDevice::Open(const char* path, bool writable, SysCreation creation) {
  int error = 0;
  m_file = writable ? SysFileOpen(path, SYS_ACCESS_READ | SYS_ACCESS_WRITE, 0, creation, &error)
                    : SysFileOpen(path, SYS_ACCESS_READ, SYS_SHARE_READ, creation, &error);
  return m_file ? 0 : error;
}

u64 CArchiveFileDevice::Size() {
  SysFileInfo info{};
  return SysFileGetInfo(m_file, &info) == 0 ? info.size : 0;
}

bool CArchiveFileDevice::Read(u64 offset, void* buffer, u32 bytes) {
  int error = 0;
  return SysFileRead(m_file, buffer, bytes, offset, &error) == s64{bytes};
}

bool CArchiveFileDevice::Write(u64 offset, const void* data, u32 bytes) {
  int error = 0;
  return SysFileWrite(m_file, data, bytes, offset, &error) == s64{bytes};
}

bool CArchiveFileDevice::Sync() {
  return SysFileFlush(m_file) == 0;
}

bool CArchiveFileDevice::Truncate(u64 size) {
  return SysFileTruncate(m_file, size) == 0;
}
