#include "base/rtl/path.h"

#include <cstdio>
#include <cstring>

#include "base/os/errdump/ederror.h"
#include "base/os/ospath.h"
#include "base/rtl/file.h"
#include "base/rtl/str.h"

namespace {

struct IParts {
  char16_t drive[PATH_PART_CHARS];
  char16_t dir[PATH_PART_CHARS];
  char16_t fname[PATH_PART_CHARS];
  char16_t ext[PATH_PART_CHARS];
};

void ISplit(IParts* parts, const char16_t* src) {
  ASSERT(src);
  PathSplit(src, parts->drive, parts->dir, parts->fname, parts->ext);
}

}  // namespace

void PathCombine(char16_t* dst, const char16_t* directory, const char16_t* fileName,
                 unsigned dstChars) {
  ASSERT(dst);
  ASSERT(dstChars);
  char16_t dirCopy[MAX_PATH];
  char16_t nameCopy[MAX_PATH];
  if (dst == directory) {
    StrCopy(dirCopy, directory, MAX_PATH);
    directory = dirCopy;
  }
  if (dst == fileName) {
    StrCopy(nameCopy, fileName, MAX_PATH);
    fileName = nameCopy;
  }
  PathMake(dst, dstChars, nullptr, directory, fileName, nullptr);
}

void PathGetDirectory(char16_t* dst, const char16_t* src, unsigned dstChars) {
  ASSERT(dst);
  ASSERT(dstChars);
  IParts parts;
  ISplit(&parts, src);
  PathMake(dst, dstChars, parts.drive, parts.dir, nullptr, nullptr);
}

void PathGetFileName(char16_t* dst, const char16_t* src, unsigned dstChars) {
  ASSERT(dst);
  ASSERT(dstChars);
  IParts parts;
  ISplit(&parts, src);
  PathMake(dst, dstChars, nullptr, nullptr, parts.fname, parts.ext);
}

void PathRemoveExtension(char16_t* dst, const char16_t* src, unsigned dstChars) {
  ASSERT(dst);
  ASSERT(dstChars);
  IParts parts;
  ISplit(&parts, src);
  PathMake(dst, dstChars, parts.drive, parts.dir, parts.fname, nullptr);
}

namespace {

// src's drive, folder and name with ext, or with src's own extension when
// it has one and `keepOwn` is set.
void IWithExtension(char16_t* dst, const char16_t* src, const char16_t* ext, unsigned dstChars,
                    bool keepOwn) {
  ASSERT(dst);
  ASSERT(dstChars);
  ASSERT(dst != ext);
  IParts parts;
  ISplit(&parts, src);
  PathMake(dst, dstChars, parts.drive, parts.dir, parts.fname,
           keepOwn && parts.ext[0] ? parts.ext : ext);
}

}  // namespace

void PathSetExtension(char16_t* dst, const char16_t* src, const char16_t* ext, unsigned dstChars) {
  IWithExtension(dst, src, ext, dstChars, false);
}

void PathAddExtension(char16_t* dst, const char16_t* src, const char16_t* ext, unsigned dstChars) {
  IWithExtension(dst, src, ext, dstChars, true);
}

void PathGetProgramDir(char16_t* dst, unsigned dstChars) {
  ASSERT(dst);
  ASSERT(dstChars);
  char16_t program[MAX_PATH];
  PathGetProgramFile(program, MAX_PATH);
  PathGetDirectory(dst, program, dstChars);
}

const char16_t* AppGetName() {
  return u"Vardenholm";
}

const char16_t* AppGetShortName() {
  return u"Qv";
}

const char16_t* AppGetProductCode() {
  return u"qv1";
}

u32 AppGetBuildNumber() {
  return 37314;
}

int ReturnTrue() {
  return 1;
}

void FileRefName(CFileRefName* holder, const char16_t* path) {
  ASSERT(holder);
  ASSERT(path);
  if (const u32 fileId = ExtractArchiveFileId(path)) {
    char digits[11];
    std::snprintf(digits, sizeof(digits), "%#08x", fileId);
    holder->m_name.assign(digits, digits + std::strlen(digits));
  } else {
    holder->m_name = path;
  }
}
