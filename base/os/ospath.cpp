#include "base/os/ospath.h"

#include <dirent.h>
#include <errno.h>
#include <fnmatch.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "base/os/critsect.h"
#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"
#include "platform/sys/user.h"

namespace {

constexpr unsigned UTF8_PATH_BYTES = MAX_PATH * 3;

CritSect s_logFolderLock;
char16_t s_logFolder[MAX_PATH];

bool IIsSlash(char16_t ch) {
  return ch == u'/' || ch == u'\\';
}

// The end of a leading //server/share prefix, or of a drive letter and
// colon; `path` itself when there is neither.
const char16_t* IDriveEnd(const char16_t* path) {
  if (IIsSlash(path[0]) && IIsSlash(path[1]) && path[2] && !IIsSlash(path[2])) {
    const char16_t* p = path + 2;
    while (*p && !IIsSlash(*p))
      ++p;  // server
    if (*p) {
      ++p;
      while (*p && !IIsSlash(*p))
        ++p;  // share
    }
    return p;
  }
  if (path[0] && path[1] == u':')
    return path + 2;
  return path;
}

void IToUtf8(char* dest, const char16_t* path) {
  StrToUtf8(dest, path, UTF8_PATH_BYTES);
}

bool IStatIs(const char16_t* path, bool folder) {
  char utf8[UTF8_PATH_BYTES];
  IToUtf8(utf8, path);
  struct stat st {};
  return stat(utf8, &st) == 0 && (S_ISDIR(st.st_mode) == folder);
}

// Resolves `relative` against `base` (absolute, '/' separators) into dest.
bool IResolve(char16_t* dest, const char16_t* relative, unsigned destChars, const char16_t* base) {
  char16_t joined[MAX_PATH * 2];
  if (IIsSlash(relative[0])) {
    StrCopy(joined, relative, ArrSize(joined));
  } else {
    StrCopy(joined, base, ArrSize(joined));
    StrCat(joined, u"/", ArrSize(joined));
    StrCat(joined, relative, ArrSize(joined));
  }
  // Walk the components, keeping a stack of where each output component
  // began so that ".." can drop the last one.
  char16_t out[MAX_PATH * 2];
  unsigned length = 0;
  unsigned starts[MAX_PATH];
  unsigned depth = 0;
  const char16_t* p = joined;
  while (*p) {
    while (IIsSlash(*p))
      ++p;
    const char16_t* begin = p;
    while (*p && !IIsSlash(*p))
      ++p;
    const unsigned chars = static_cast<unsigned>(p - begin);
    if (!chars || (chars == 1 && begin[0] == u'.'))
      continue;
    if (chars == 2 && begin[0] == u'.' && begin[1] == u'.') {
      if (depth)
        length = starts[--depth];
      continue;
    }
    if (length + 1 + chars + 1 > ArrSize(out) || depth == ArrSize(starts))
      return false;
    starts[depth++] = length;
    out[length++] = u'/';
    for (unsigned i = 0; i < chars; ++i)
      out[length++] = begin[i];
  }
  // A path that ended in a slash names a folder: keep the slash.
  const unsigned sourceLength = StrLen(relative);
  if (!length || (sourceLength && IIsSlash(relative[sourceLength - 1])))
    out[length++] = u'/';
  out[length] = 0;
  if (length + 1 > destChars)
    return false;
  StrCopy(dest, out, destChars);
  return true;
}

void ICopyPart(char16_t* dest, const char16_t* begin, const char16_t* end) {
  if (!dest)
    return;
  unsigned chars = static_cast<unsigned>(end - begin);
  if (chars > PATH_PART_CHARS - 1)
    chars = PATH_PART_CHARS - 1;
  for (unsigned i = 0; i < chars; ++i)
    dest[i] = begin[i];
  dest[chars] = 0;
}

}  // namespace

unsigned StrUnicodeToAnsi(char* dest, const char16_t* wide, unsigned destChars) {
  ASSERT(destChars != (unsigned)-1);
  ASSERT(dest != nullptr);
  return StrToUtf8(dest, wide, destChars);
}

unsigned StrAnsiToUnicode(char16_t* dest, const char* ansi, unsigned destChars) {
  ASSERT(destChars != (unsigned)-1);
  ASSERT(dest != nullptr);
  return StrFromUtf8(dest, ansi, destChars);
}

std::string PathToSystemText(const char16_t* path) {
  ASSERT(path);
  char utf8[UTF8_PATH_BYTES];
  StrUnicodeToAnsi(utf8, path, sizeof(utf8));
  return utf8;
}

bool PathFromString(char16_t* dest, const char16_t* source, unsigned destChars) {
  ASSERT(dest);
  ASSERT(source);
  ASSERT(destChars);
  char cwd[UTF8_PATH_BYTES];
  char16_t base[MAX_PATH * 2];
  if (!source[0] || !getcwd(cwd, sizeof(cwd))) {
    dest[0] = 0;
    return false;
  }
  StrFromUtf8(base, cwd, ArrSize(base));
  char16_t copy[MAX_PATH * 2];
  StrCopy(copy, source, ArrSize(copy));  // dest may be source
  if (!IResolve(dest, copy, destChars, base)) {
    dest[0] = 0;
    return false;
  }
  return true;
}

bool PathFromStringInDir(char16_t* dest, const char16_t* relative, unsigned destChars,
                         const char16_t* baseDir) {
  ASSERT(dest);
  ASSERT(relative);
  ASSERT(destChars);
  // Resolved as text: the process's current folder is left alone, so other
  // threads never see it change.
  char16_t base[MAX_PATH];
  if (!relative[0] || !PathFromString(base, baseDir, ArrSize(base)) || !IStatIs(base, true)) {
    dest[0] = 0;
    return false;
  }
  char16_t copy[MAX_PATH * 2];
  StrCopy(copy, relative, ArrSize(copy));
  if (!IResolve(dest, copy, destChars, base)) {
    dest[0] = 0;
    return false;
  }
  return true;
}

bool PathIsRelative(const char16_t* path) {
  ASSERT(path);
  return !IIsSlash(path[0]) && !(path[0] && path[1] == u':');
}

const char16_t* PathFindFileName(const char16_t* path) {
  ASSERT(path);
  const char16_t* name = IDriveEnd(path);
  for (const char16_t* p = name; *p; ++p) {
    if (IIsSlash(*p) || *p == u':')
      name = p + 1;
  }
  return name;
}

const char16_t* PathFindExtension(const char16_t* path) {
  const char16_t* name = PathFindFileName(path);
  const char16_t* dot = StrRChr(name, u'.');
  return dot ? dot : name + StrLen(name);
}

bool PathFileExists(const char16_t* path) {
  ASSERT(path);
  char utf8[UTF8_PATH_BYTES];
  IToUtf8(utf8, path);
  struct stat st {};
  return stat(utf8, &st) == 0 && !S_ISDIR(st.st_mode);
}

bool FileDelete(const char16_t* path) {
  ASSERT(path);
  char utf8[UTF8_PATH_BYTES];
  IToUtf8(utf8, path);
  return unlink(utf8) == 0;
}

void PathSplit(const char16_t* path, char16_t* drive, char16_t* dir, char16_t* fname,
               char16_t* ext) {
  ASSERT(path);
  ASSERT(path != drive);
  ASSERT(path != dir);
  ASSERT(path != fname);
  ASSERT(path != ext);
  const char16_t* driveEnd = IDriveEnd(path);
  const char16_t* nameStart = driveEnd;
  for (const char16_t* p = driveEnd; *p; ++p) {
    if (IIsSlash(*p))
      nameStart = p + 1;
  }
  const char16_t* end = nameStart + StrLen(nameStart);
  const char16_t* dot = StrRChr(nameStart, u'.');
  if (!dot)
    dot = end;
  ICopyPart(drive, path, driveEnd);
  ICopyPart(dir, driveEnd, nameStart);
  ICopyPart(fname, nameStart, dot);
  ICopyPart(ext, dot, end);
}

void PathMake(char16_t* path, unsigned destChars, const char16_t* drive, const char16_t* dir,
              const char16_t* fname, const char16_t* ext) {
  ASSERT(path);
  ASSERT(destChars);
  unsigned length = 0;
  auto put = [&](char16_t ch) {
    if (length + 1 < destChars)
      path[length++] = ch == u'\\' ? u'/' : ch;
  };
  auto putText = [&](const char16_t* text) {
    for (; *text; ++text)
      put(*text);
  };
  if (drive && *drive) {
    putText(drive);
    ASSERTMSG(!IIsSlash(path[length - 1]), "!IsSlash(path[-1])");
  }
  if (dir && *dir) {
    putText(dir);
    if (!IIsSlash(dir[StrLen(dir) - 1]))
      put(u'/');
  }
  if (fname && *fname)
    putText(IIsSlash(*fname) ? fname + 1 : fname);
  if (ext && *ext) {
    if (*ext != u'.')
      put(u'.');
    putText(ext);
  }
  path[length] = 0;
}

u32 PathCreateDirectory(const char16_t* path, u32 flags) {
  ASSERT(path);
  char16_t full[MAX_PATH];
  if (!PathFromString(full, path, ArrSize(full)))
    return (flags & PATH_CREATE_SYS_ERROR) ? ENAMETOOLONG : PATH_RESULT_FAILED;
  if (flags & PATH_CREATE_FILE_PATH)
    *const_cast<char16_t*>(PathFindFileName(full)) = 0;
  char utf8[UTF8_PATH_BYTES];
  IToUtf8(utf8, full);
  int result = 0;
  if (flags & PATH_CREATE_PARENTS) {
    // Every level from the top; the last creation decides.
    for (char* p = utf8 + 1; *p; ++p) {
      if (*p != '/')
        continue;
      *p = 0;
      result = mkdir(utf8, 0777) == 0 ? 0 : errno;
      *p = '/';
    }
  }
  result = mkdir(utf8, 0777) == 0 ? 0 : errno;
  if (!result)
    return PATH_RESULT_OK;
  struct stat st {};
  const bool isFolder = result == EEXIST && stat(utf8, &st) == 0 && S_ISDIR(st.st_mode);
  if (flags & PATH_CREATE_SYS_ERROR)
    return isFolder && !(flags & PATH_CREATE_MUST_BE_NEW) ? 0 : static_cast<u32>(result);
  if (result == EACCES || result == EPERM)
    return PATH_RESULT_ACCESS;
  if (result != EEXIST)
    return PATH_RESULT_FAILED;
  if (!isFolder)
    return PATH_RESULT_NOT_FOLDER;
  return (flags & PATH_CREATE_MUST_BE_NEW) ? PATH_RESULT_EXISTS : PATH_RESULT_OK;
}

void PathRemoveDirectory(const char16_t* path, u32 flags) {
  ASSERT(path);
  char16_t full[MAX_PATH];
  if (!PathFromString(full, path, ArrSize(full)))
    return;
  if (flags & PATH_CREATE_FILE_PATH)
    *const_cast<char16_t*>(PathFindFileName(full)) = 0;
  char utf8[UTF8_PATH_BYTES];
  IToUtf8(utf8, full);
  for (;;) {
    size_t length = StrLenAnsi(utf8);
    while (length > 1 && utf8[length - 1] == '/')
      utf8[--length] = 0;
    struct stat st {};
    // Symbolic links and non-folders are left alone.
    if (length <= 1 || lstat(utf8, &st) != 0 || !S_ISDIR(st.st_mode) || rmdir(utf8) != 0)
      return;
    if (!(flags & PATH_REMOVE_PARENTS))
      return;
    *StrRChrAnsi(utf8, '/') = 0;
  }
}

void PathGetModuleFile(const void* module, char16_t* dest, unsigned destChars) {
  ASSERT(dest);
  ASSERT(destChars);
  dest[0] = 0;
  const std::string file = SysGetModuleFile(module);
  if (file.empty()) {
    LogPrintfAnsi(2, "GetModuleName() failed %#x", static_cast<u32>(errno ? errno : ENOENT));
    return;
  }
  char16_t wide[MAX_PATH + 1];
  if (StrFromUtf8(wide, file.c_str(), ArrSize(wide)) >= MAX_PATH ||
      !PathFromString(dest, wide, destChars)) {
    LogPrintfAnsi(2, "GetFullPathName() failed %#x", static_cast<u32>(ENAMETOOLONG));
    dest[0] = 0;
  }
}

void PathGetProgramFile(char16_t* dest, unsigned destChars) {
  PathGetModuleFile(nullptr, dest, destChars);
}

void PathGetPersonalDir(char16_t* dest, unsigned destChars) {
  ASSERT(dest);
  ASSERT(destChars);
  const std::string folder = SysGetFolder(SYS_FOLDER_DOCUMENTS);
  char16_t wide[MAX_PATH + 1];
  if (folder.empty() || StrFromUtf8(wide, folder.c_str(), ArrSize(wide)) >= MAX_PATH - 1 ||
      StrLen(wide) + 2 > destChars) {
    LogPrintfAnsi(2, "GetPersonalDir() failed %#x", static_cast<u32>(ENAMETOOLONG));
    dest[0] = 0;
    return;
  }
  PathCreateDirectory(wide, PATH_CREATE_PARENTS);
  StrCopy(dest, wide, destChars);
  StrCat(dest, u"/", destChars);
}

void PathGetTempDir(char16_t* dest, unsigned destChars) {
  ASSERT(dest);
  ASSERT(destChars);
  const std::string folder = SysGetFolder(SYS_FOLDER_TEMP) + "/";
  char16_t wide[MAX_PATH + 1];
  if (StrFromUtf8(wide, folder.c_str(), ArrSize(wide)) + 1 > destChars ||
      StrLen(wide) >= MAX_PATH) {
    StrCopy(dest, u"/tmp/", destChars);
    return;
  }
  StrCopy(dest, wide, destChars);
}

u64 OsGetDiskFreeSpace(const char16_t* path) {
  ASSERT(path);
  char utf8[UTF8_PATH_BYTES];
  IToUtf8(utf8, path);
  struct statvfs vfs {};
  if (statvfs(utf8, &vfs) != 0)
    return 0;
  return u64{vfs.f_bavail} * vfs.f_frsize;
}

void OsSetLogFolder(const char16_t* path) {
  ASSERT(path);
  CritSectScope scope(&s_logFolderLock);
  if (s_logFolder[0])
    return;
  StrCopy(s_logFolder, path, ArrSize(s_logFolder));
  PathCreateDirectory(s_logFolder, PATH_CREATE_PARENTS);
}

void OsGetLogFolder(unsigned chars, char16_t* dest) {
  ASSERT(dest);
  ASSERT(chars);
  CritSectScope scope(&s_logFolderLock);
  if (!s_logFolder[0]) {
    char16_t program[MAX_PATH];
    PathGetProgramFile(program, ArrSize(program));
    *const_cast<char16_t*>(PathFindFileName(program)) = 0;
    StrCopy(s_logFolder, program, ArrSize(s_logFolder));
    PathCreateDirectory(s_logFolder, PATH_CREATE_PARENTS);
  }
  StrCopy(dest, s_logFolder, chars);
}

namespace {

bool IIsHiddenName(const char* name) {
  return name[0] == '.';
}

void IFindIn(TArray<PathFoundFile>* records, const char16_t* folder, const char* namePattern,
             u32 flags, bool recurse) {
  char folderUtf8[UTF8_PATH_BYTES];
  IToUtf8(folderUtf8, folder);
  DIR* dir = opendir(folderUtf8[0] ? folderUtf8 : ".");
  if (!dir) {
    const int error = errno;
    if (error != ENOENT && error != ENOTDIR) {
      char pattern[UTF8_PATH_BYTES * 2];
      StrPrintfAnsi(pattern, sizeof(pattern), "%s%s", folderUtf8, namePattern);
      LogPrintfAnsi(2, "PathFindFiles(%s) failed %#x", pattern, static_cast<u32>(error));
    }
    errno = error;
    return;
  }
  while (const dirent* entry = readdir(dir)) {
    const char* name = entry->d_name;
    if (!strcmp(name, ".") || !strcmp(name, ".."))
      continue;
    char full[UTF8_PATH_BYTES * 2];
    StrPrintfAnsi(full, sizeof(full), "%s%s", folderUtf8, name);
    struct stat st {};
    if (lstat(full, &st) != 0)
      continue;
    const bool link = S_ISLNK(st.st_mode);
    if (link && stat(full, &st) != 0)
      continue;
    const bool isFolder = S_ISDIR(st.st_mode);
    const bool hidden = IIsHiddenName(name);
    if (hidden && !(flags & PATH_FIND_HIDDEN))
      continue;
    if ((isFolder ? (flags & PATH_FIND_FOLDERS) : (flags & PATH_FIND_FILES)) &&
        fnmatch(namePattern, name, 0) == 0) {
      PathFoundFile* record = records->Grow();
      record->kind =
          (isFolder ? PATH_FIND_FOLDERS : PATH_FIND_FILES) | (hidden ? PATH_FIND_HIDDEN : 0);
      record->reserved = 0;
      record->size = isFolder ? 0 : static_cast<u64>(st.st_size);
      record->writeTime = 116444736000000000ull +
                          static_cast<u64>(st.st_mtim.tv_sec) * 10000000ull +
                          static_cast<u64>(st.st_mtim.tv_nsec) / 100;
      StrFromUtf8(record->path, full, MAX_PATH);
    }
    // Linked folders are not entered, so a link to a parent cannot loop.
    if (recurse && isFolder && !link) {
      char16_t sub[MAX_PATH];
      StrFromUtf8(sub, full, MAX_PATH);
      StrCat(sub, u"/", MAX_PATH);
      IFindIn(records, sub, namePattern, flags, true);
    }
  }
  closedir(dir);
}

}  // namespace

void PathFindFiles(TArray<PathFoundFile>* records, const char16_t* pattern, u32 flags) {
  ASSERT(records);
  ASSERT(pattern);
  char16_t drive[PATH_PART_CHARS], dir[PATH_PART_CHARS], name[PATH_PART_CHARS],
      ext[PATH_PART_CHARS];
  PathSplit(pattern, drive, dir, name, ext);
  char16_t folder[MAX_PATH];
  PathMake(folder, MAX_PATH, drive, dir, nullptr, nullptr);
  char16_t namePart[MAX_PATH];
  PathMake(namePart, MAX_PATH, nullptr, nullptr, name, ext);
  char namePattern[UTF8_PATH_BYTES];
  IToUtf8(namePattern, namePart);
  const bool recurse = (flags & PATH_FIND_RECURSE) || StrStr(pattern, u"**");
  IFindIn(records, folder, namePattern, flags, recurse);
}

bool PathMakeRelative(char16_t* dest, u32 fromFlags, const char16_t* from, u32 toFlags,
                      const char16_t* to, unsigned destChars) {
  ASSERT(dest);
  ASSERT(from);
  ASSERT(to);
  ASSERT(destChars);
  (void)toFlags;  // the result is taken from `to` as given
  // `from` as a folder path.
  char16_t fromFolder[MAX_PATH];
  StrCopy(fromFolder, from, MAX_PATH);
  if (!(fromFlags & PATH_RELATIVE_FOLDER))
    *const_cast<char16_t*>(PathFindFileName(fromFolder)) = 0;
  else if (fromFolder[0] && !IIsSlash(fromFolder[StrLen(fromFolder) - 1]))
    StrCat(fromFolder, u"/", MAX_PATH);
  // The common prefix ends behind the last component both paths share.
  unsigned prefix = 0;
  bool shared = false;
  for (unsigned i = 0;;) {
    unsigned end = i;
    while (fromFolder[end] && !IIsSlash(fromFolder[end]))
      ++end;
    const unsigned chars = end - i;
    if (!IIsSlash(fromFolder[end]) || (chars && StrCmpI(fromFolder + i, to + i, chars) != 0) ||
        !IIsSlash(to[i + chars]))
      break;
    shared = true;
    prefix = end;
    i = end + 1;
  }
  if (!shared) {
    dest[0] = 0;
    return false;
  }
  std::u16string result;
  const char16_t* rest = fromFolder + prefix + 1;  // behind the prefix's slash
  unsigned levels = 0;
  for (const char16_t* p = rest; *p; ++p) {
    if (IIsSlash(*p))
      ++levels;
  }
  if (!levels) {
    result.push_back(u'.');
  } else {
    for (unsigned level = 0; level < levels; ++level)
      result += level + 1 < levels ? u"../" : u"..";
  }
  if (to[prefix] && to[prefix + 1]) {
    ASSERTMSG(IIsSlash(to[prefix]), "IsSlash(to[prefixLength])");
    result += u"/";
    for (const char16_t* p = to + prefix + 1; *p; ++p)
      result += IIsSlash(*p) ? u'/' : *p;
  }
  StrCopy(dest, result.c_str(), destChars);
  return true;
}

unsigned GetDir(unsigned chars, char16_t* dest) {
  ASSERT(dest || !chars);
  char cwd[UTF8_PATH_BYTES * 2];
  if (!getcwd(cwd, sizeof(cwd)))
    return 0;
  char16_t wide[UTF8_PATH_BYTES * 2];
  const unsigned length = StrFromUtf8(wide, cwd, ArrSize(wide));
  if (length + 1 > chars) {
    if (chars)
      dest[0] = 0;
    return length + 1;
  }
  StrCopy(dest, wide, chars);
  return length;
}

bool SetDir(const char16_t* dir) {
  ASSERTMSG(dir, "dir");
  if (!dir)
    return false;
  char utf8[UTF8_PATH_BYTES];
  IToUtf8(utf8, dir);
  return utf8[0] && chdir(utf8) == 0;
}

void PathSetCurrentDirToProgram() {
  char16_t program[MAX_PATH];
  PathGetProgramFile(program, MAX_PATH);
  *const_cast<char16_t*>(PathFindFileName(program)) = 0;
  if (!SetDir(program))
    LogPrintfAnsi(2, "SetDir() failed %#x", static_cast<u32>(errno));
}

const char16_t* OsGetCommandLine() {
  static const std::u16string s_commandLine = [] {
    std::u16string line;
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    std::string argument;
    while (std::getline(file, argument, '\0')) {
      char16_t wide[4096];
      StrFromUtf8(wide, argument.c_str(), ArrSize(wide));
      const bool quote =
          argument.empty() || argument.find_first_of(" \t\r\n\x1A") != std::string::npos;
      if (!line.empty())
        line += u' ';
      if (quote)
        line += u'"';
      line += wide;
      if (quote)
        line += u'"';
    }
    return line;
  }();
  return s_commandLine.c_str();
}

void OsFormatError(int error, char16_t* dest, unsigned destChars) {
  ASSERT(dest);
  ASSERT(destChars);
  char text[256];
  const char* message = strerror_r(error, text, sizeof(text));
  char line[256];
  StrCopyAnsi(line, message, sizeof(line));
  for (char* p = line; *p; ++p) {
    if (*p == '\r' || *p == '\n')
      *p = ' ';
  }
  ASSERT(StrFromUtf8(dest, line, destChars));
}
