#include "game/download/dlarchive.h"

#include <string>

#include "base/os/errdump/ederror.h"
#include "base/os/install/install.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "base/rtl/path.h"
#include "base/rtl/str.h"
#include "game/const/constemb.h"
#include "game/download/dldialog.h"
#include "game/download/dndlg.h"
#include "game/download/dnpicture.h"
#include "platform/sys/event.h"

namespace {

constexpr u32 OPEN_ATTEMPTS = 10;
constexpr u32 OPEN_RETRY_MS = 500;
constexpr u32 TEXT_CANNOT_OPEN_ARCHIVE = 10;
constexpr unsigned ERROR_TEXT_CHARS = 520;

HArchive s_archive = nullptr;
CExeArchive* s_archiveInterface = nullptr;
u32 s_archiveRefCount = 0;
std::u16string s_folderForTest;

void ArchivePath(char16_t* path, unsigned chars) {
  char16_t folder[FILE_MAX_PATH];
  if (!s_folderForTest.empty())
    StrCopy(folder, s_folderForTest.c_str(), FILE_MAX_PATH);
  else
    PathGetProgramDir(folder, FILE_MAX_PATH);
  char16_t name[FILE_MAX_PATH];
  PathCombine(name, folder, AppGetShortName(), FILE_MAX_PATH);
  PathSetExtension(path, name, u".dat", chars);
}

constexpr u32 TEXT_REPAIRING = 7;
constexpr u32 REPAIR_BAR = 1;

// The repair dialog, while the archive manager validates or repairs the
// archive (no close box).
class CRepairDialog final : public CDnDlg {
 public:
  CRepairDialog() : CDnDlg(DN_SCREEN_TITLE, DN_SCREEN_WIDTH, DN_SCREEN_HEIGHT, false) {
    AddControls({DnCtlBackground({0, 0, 512, 360}), DnCtlMainPicture(),
                 DnCtlText(0, {80, 298, 404, 326}, 0xFF464646u, DNTEXT_SIZE_22,
                           ConstTextEmbGetFormat(TEXT_REPAIRING)),
                 DnCtlBar(REPAIR_BAR, {80, 330, 404, 334}, 0xFF464646u, 0)});
  }
};
CRepairDialog* s_repairDialog = nullptr;

// The archive manager reports validation or repair of a damaged archive
// as (done, total); the repair dialog shows it, and its start and end are
// logged.
void RepairProgress(u32 done, u32 total) {
  if (done != total && !s_repairDialog) {
    LogPrintfAnsi(1, "%s", ConstTextEmbGetFormat(TEXT_REPAIRING));
    s_repairDialog = new CRepairDialog;
  }
  if (!s_repairDialog)
    return;
  const u32 value = total ? u32(u64(done) * 4096 / total) : 4096;
  s_repairDialog->SetControlValue(REPAIR_BAR, value > 4096 ? 4096 : value);
  OsWindowInvalidate(s_repairDialog);
  DnDlgPump(s_repairDialog, false);
  if (done == total) {
    delete s_repairDialog;
    s_repairDialog = nullptr;
    LogPrintfAnsi(1, "data archive repair finished");
  }
}

bool Open() {
  char16_t path[FILE_MAX_PATH];
  ArchivePath(path, FILE_MAX_PATH);
  HArchive archive = nullptr;
  for (u32 attempt = 0; attempt < OPEN_ATTEMPTS; ++attempt) {
    if (attempt) {
      if (attempt == 1 && !InstallCheckAdmin())
        return false;
      SysSleep(OPEN_RETRY_MS);
    }
    archive = FileOpenArchive(path, FILE_OPEN_READ | FILE_OPEN_WRITE, nullptr, RepairProgress);
    // An open that failed during a repair never reports its end.
    delete s_repairDialog;
    s_repairDialog = nullptr;
    if (archive)
      break;
  }
  if (!archive) {
    char text[ERROR_TEXT_CHARS];
    StrPrintfAnsi(text, ERROR_TEXT_CHARS, ConstTextEmbGetFormat(TEXT_CANNOT_OPEN_ARCHIVE), path);
    LogPrintfAnsi(2, "%s", text);
    DownloadShowError(text);
    return false;
  }
  // The archive keeps the rights it was created with: it is data of this
  // user, and a file others may change could plant program files in it.
  FileSetDefaultArchive(archive);
  s_archive = archive;
  s_archiveInterface = static_cast<CExeArchive*>(FileArchiveGet(archive));
  return true;
}

}  // namespace

bool DownloadArchiveOpen(bool open) {
  ++s_archiveRefCount;
  if (s_archive || !open)
    return true;
  return Open();
}

void DownloadArchiveRelease() {
  ASSERT(s_archiveRefCount);
  if (!s_archiveRefCount || --s_archiveRefCount)
    return;
  if (!s_archive)
    return;
  FileArchiveSetFlush(s_archive, true);
  HandleClose(s_archive);
  s_archive = nullptr;
  s_archiveInterface = nullptr;
}

HArchive DownloadArchiveGetHandle() {
  return s_archive;
}

CExeArchive* DownloadArchiveGetInterface() {
  return s_archiveInterface;
}

void DownloadArchiveApplyFlush(u32 flush) {
  if (s_archive)
    FileArchiveSetFlush(s_archive, flush != 0);
}

u32 DownloadArchiveGetRefCount() {
  return s_archiveRefCount;
}

void DownloadArchiveSetFolderForTest(const char16_t* folder) {
  s_folderForTest = folder ? folder : u"";
}
