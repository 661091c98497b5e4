#include "base/rtl/file.h"

#include <string>

#include "base/os/errdump/ederror.h"
#include "base/os/ospath.h"
#include "base/rtl/str.h"

namespace IFile {
namespace {

class CFileObject : public CRefObject {
 public:
  ~CFileObject() override;

  CExeArchive* m_archive = nullptr;
  CDiskFile* m_standalone = nullptr;
  u32 m_fileId = 0;
  u8 m_stream = 0;
  u32 m_flags = 0;
  int m_token = 0;  // the file manager's "opened" value
  u32 m_lockCount = 0;
};

CFileObject* s_defaultArchive = nullptr;

CFileObject::~CFileObject() {
  ASSERT(!m_lockCount);
  if (s_defaultArchive == this)
    s_defaultArchive = nullptr;
  ASSERT(!m_archive != !m_standalone);
  if (m_fileId)
    ExeFileClose(m_archive, m_fileId, m_stream, &m_token);
  else if (m_archive)
    ExeArchiveRelease(m_archive);
  else
    ExeDiskFileRelease(m_standalone);
}

CFileObject* Get(HHandle handle) {
  ASSERT(handle);
  CFileObject* object = HandleGet<CFileObject>(handle, FILE_ACCESS_KEY);
  ASSERT(object);
  return object;
}

// The archive object of an archive argument: the default archive for null.
CFileObject* ArchiveOf(HArchive archive, u32* error) {
  CFileObject* object = archive ? Get(archive) : s_defaultArchive;
  if (!object || !object->m_archive || object->m_fileId) {
    if (error)
      *error = FILE_ERROR_NO_ARCHIVE;
    return nullptr;
  }
  return object;
}

void SetError(u32* error, u32 value) {
  if (error)
    *error = value;
}

// The full path of a path. False when it does not fit FILE_MAX_PATH
// characters.
bool FullPath(const char16_t* path, std::u16string* full) {
  char16_t buffer[FILE_MAX_PATH];
  if (!path[0] || !PathFromString(buffer, path, FILE_MAX_PATH))
    return false;
  *full = buffer;
  return true;
}

HFile OpenInArchive(CFileObject* archive, u32 fileId, u8 stream, u32 flags, u32* error) {
  ASSERT(fileId);
  int token = 0;
  if (!ExeFileOpen(archive->m_archive, fileId, stream, flags, &token)) {
    SetError(error, FILE_ERROR_NOT_IN_ARCHIVE);
    return nullptr;
  }
  ASSERTMSG(!(flags & (FILE_OPEN_READ | FILE_OPEN_WRITE) & ~archive->m_flags),
            "an archive opened for reading gives no write access to its files");
  auto* object = new CFileObject;
  object->m_archive = archive->m_archive;
  object->m_fileId = fileId;
  object->m_stream = stream;
  object->m_flags = flags;
  object->m_token = token;
  SetError(error, FILE_SUCCESS);
  return HandleCreate(object, "HFile", FILE_ACCESS_KEY);
}

}  // namespace
}  // namespace IFile

using namespace IFile;

void FileIdToName(u32 fileId, char16_t name[3]) {
  FileIdStreamToName(fileId, 0, name);
}

void FileIdStreamToName(u32 fileId, u8 stream, char16_t name[FILE_ID_MAX_PATH]) {
  ASSERT(fileId);
  name[0] = static_cast<char16_t>((fileId - 1) % 65280 + 256);
  name[1] = static_cast<char16_t>((fileId - 1) / 65280 + 256);
  if (stream) {
    name[2] = static_cast<char16_t>(0x100 | stream);
    name[3] = 0;
  } else {
    name[2] = 0;
  }
}

u32 ExtractArchiveFileId(const char16_t* name, u8* stream) {
  if (stream)
    *stream = 0;
  if (!name || name[0] < 256 || name[1] < 256)
    return 0;
  if (name[2] && (name[2] < 256 || name[3]))
    return 0;
  if (stream)
    *stream = static_cast<u8>(name[2] & 0xFF);
  return name[0] + u32{name[1]} * 65280 - 0xFF00FF;
}

HFile FileOpen(const char16_t* path, u32 flags, u32* error) {
  if (!path) {
    SetError(error, FILE_ERROR_NO_ARCHIVE);
    return nullptr;
  }
  u8 stream = 0;
  if (const u32 fileId = ExtractArchiveFileId(path, &stream)) {
    CFileObject* archive = ArchiveOf(nullptr, error);
    return archive ? OpenInArchive(archive, fileId, stream, flags, error) : nullptr;
  }
  std::u16string full;
  if (!FullPath(path, &full)) {
    SetError(error, FILE_ERROR_PATH_TOO_LONG);
    return nullptr;
  }
  u32 openError = 0;
  CDiskFile* file = ExeDiskFileOpen(full.c_str(), flags, &openError);
  SetError(error, openError);
  if (!file)
    return nullptr;
  auto* object = new CFileObject;
  object->m_standalone = file;
  object->m_flags = flags;
  return HandleCreate(object, "HFile", FILE_ACCESS_KEY);
}

HFile FileOpenId(u32 fileId, u32 flags, u32* error) {
  return FileOpenArchiveId(nullptr, fileId, 0, flags, error);
}

HFile FileOpenArchiveId(HArchive archive, u32 fileId, u8 stream, u32 flags, u32* error) {
  CFileObject* object = ArchiveOf(archive, error);
  return object ? OpenInArchive(object, fileId, stream, flags, error) : nullptr;
}

HArchive FileOpenArchive(const char16_t* path, u32 flags, u32* error,
                         ArchiveProgressProc progress) {
  if (!path) {
    SetError(error, FILE_ERROR_NO_ARCHIVE);
    return nullptr;
  }
  ASSERTMSG(!ExtractArchiveFileId(path), "a file id name is no archive path");
  std::u16string full;
  if (!FullPath(path, &full)) {
    SetError(error, FILE_ERROR_PATH_TOO_LONG);
    return nullptr;
  }
  u32 openError = 0;
  CExeArchive* archive = ExeArchiveOpen(full.c_str(), flags, &openError, progress);
  SetError(error, openError);
  if (!archive)
    return nullptr;
  auto* object = new CFileObject;
  object->m_archive = archive;
  object->m_flags = flags | FILE_OPEN_READ;
  return HandleCreate(object, "HArchive", FILE_ACCESS_KEY);
}

void FileSetDefaultArchive(HArchive archive) {
  CFileObject* object = Get(archive);
  ASSERT(object->m_archive && !object->m_fileId);
  s_defaultArchive = object;
}

bool FileIdExists(HArchive archive, u32 fileId, u8 stream) {
  CFileObject* object = ArchiveOf(archive, nullptr);
  return object && ExeFileExists(object->m_archive, fileId, stream);
}

bool FileNameExistsInArchive(HArchive archive, const char16_t* name) {
  u8 stream = 0;
  const u32 fileId = ExtractArchiveFileId(name, &stream);
  return fileId && FileIdExists(archive, fileId, stream);
}

bool FileDeleteId(HArchive archive, u32 fileId) {
  CFileObject* object = ArchiveOf(archive, nullptr);
  return object && ExeFileDelete(object->m_archive, fileId);
}

bool FileDeletePath(const char16_t* path, u32* error) {
  if (!path) {
    SetError(error, FILE_ERROR_NO_ARCHIVE);
    return false;
  }
  if (const u32 fileId = ExtractArchiveFileId(path)) {
    CFileObject* archive = ArchiveOf(nullptr, error);
    if (!archive)
      return false;
    if (!ExeFileDelete(archive->m_archive, fileId)) {
      SetError(error, FILE_ERROR_NOT_IN_ARCHIVE);
      return false;
    }
    SetError(error, FILE_SUCCESS);
    return true;
  }
  std::u16string full;
  if (!FullPath(path, &full)) {
    SetError(error, FILE_ERROR_PATH_TOO_LONG);
    return false;
  }
  return ExeDiskFileDelete(full.c_str(), error);
}

bool FileGetLinkRange(HArchive archive, u32 fileId, u32* lowest, u32* highest) {
  *lowest = *highest = 0;
  CFileObject* object = ArchiveOf(archive, nullptr);
  return object && ExeFileGetLinkRange(object->m_archive, fileId, lowest, highest);
}

void FileArchiveSetFlush(HArchive archive, bool on) {
  if (CFileObject* object = ArchiveOf(archive, nullptr))
    ExeArchiveSetFlush(object->m_archive, on);
}

void* FileArchiveGet(HHandle handle) {
  CFileObject* object = Get(handle);
  if (!object)
    return nullptr;
  return object->m_archive ? static_cast<void*>(object->m_archive)
                           : static_cast<void*>(object->m_standalone);
}

u64 FileGetTime(HHandle handle) {
  CFileObject* object = Get(handle);
  if (!object)
    return 0;
  return object->m_archive ? ExeArchiveGetTime(object->m_archive)
                           : ExeDiskFileGetTime(object->m_standalone);
}

bool FileIsReady(HFile file) {
  CFileObject* object = Get(file);
  if (!object)
    return false;
  ASSERT(object->m_flags & FILE_OPEN_READ);
  return object->m_fileId ? ExeFileIsReady(object->m_archive, object->m_fileId, object->m_stream)
                          : ExeDiskFileIsReady(object->m_standalone);
}

const void* FileLockData(HFile file, u32* bytes) {
  CFileObject* object = Get(file);
  if (!object)
    return nullptr;
  ASSERT(object->m_flags & FILE_OPEN_READ);
  ASSERT(bytes);
  ++object->m_lockCount;
  return object->m_fileId
             ? ExeFileLockData(object->m_archive, object->m_fileId, object->m_stream, bytes)
             : ExeDiskFileLockData(object->m_standalone, bytes);
}

const char16_t* FileLockText(HFile file, u32* bytes) {
  u32 dataBytes = 0;
  const void* data = FileLockData(file, &dataBytes);
  if (!data)
    return nullptr;
  return ExeFileLockText(data, dataBytes, bytes);
}

void FileUnlockData(HFile file, const void* data) {
  CFileObject* object = Get(file);
  if (!object)
    return;
  ASSERT(object->m_flags & FILE_OPEN_READ);
  ASSERT(object->m_lockCount);
  --object->m_lockCount;
  ExeFileUnlock(data);
}

bool FileWrite(HFile file, const void* data, u32 bytes, u32* error) {
  CFileObject* object = Get(file);
  if (!object) {
    SetError(error, FILE_ERROR_NO_ARCHIVE);
    return false;
  }
  ASSERT(object->m_flags & FILE_OPEN_WRITE);
  const u32 result = object->m_fileId
                         ? ExeFileWrite(object->m_archive, object->m_fileId, object->m_stream, data,
                                        bytes, 0, &object->m_token)
                         : ExeDiskFileWrite(object->m_standalone, data, bytes);
  SetError(error, result);
  return result == FILE_SUCCESS;
}

u32 FileArchiveTakeWriteError(HArchive archive) {
  CFileObject* object = ArchiveOf(archive, nullptr);
  return object ? ExeArchiveTakeWriteError(object->m_archive) : FILE_SUCCESS;
}
