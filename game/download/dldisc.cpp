#include "game/download/dldisc.h"

#include "base/os/errdump/ederror.h"
#include "base/os/install/install.h"
#include "base/rtl/array.h"
#include "base/rtl/exe/exefile.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "base/rtl/path.h"
#include "base/rtl/str.h"
#include "base/rtl/time.h"
#include "base/services/profile.h"
#include "game/const/constemb.h"
#include "game/download/dlarchive.h"
#include "game/download/dndlg.h"
#include "game/download/dnpicture.h"

namespace {

constexpr u32 TEXT_INSTALLING = 24;
constexpr u32 TEXT_INSERT_DISC = 25;
constexpr u32 TEXT_VIRUS_SCANNER = 26;
constexpr u32 PROGRESS_INTERVAL_MS = 500;
constexpr u32 PERCENT_BAR = 2;
constexpr unsigned CD_CHARS = 260;

class CDiscDialog final : public CDnDlg {
 public:
  CDiscDialog() : CDnDlg(DN_SCREEN_TITLE, DN_SCREEN_WIDTH, DN_SCREEN_HEIGHT, true) {
    m_lastUpdate = TimeGetMs() - PROGRESS_INTERVAL_MS;
    BuildInstallScreen();
  }
  void DeviceArrival() override { m_discArrived = true; }
  void Command(u32 id) override {
    if (id == 1)
      m_okPressed = true;
  }
  void BuildInstallScreen() {
    AddControls({DnCtlBackground({0, 0, 512, 360}), DnCtlMainPicture(),
                 DnCtlText(0, {28, 234, 484, 254}, 0xFFE0E0E0u, DNTEXT_BOLD,
                           ConstTextEmbGetFormat(TEXT_INSTALLING)),
                 DnCtlPercentBar(PERCENT_BAR, {28, 254, 484, 278}, 0xFF464646u, 0xFFE0E0E0u, 0),
                 DnCtlText(0, {28, 310, 484, 350}, 0xFFE0E0E0u, DNTEXT_WRAP | DNTEXT_BOLD,
                           ConstTextEmbGetFormat(TEXT_VIRUS_SCANNER))});
  }
  // Asks for disc `number`; true to try again, false when given up.
  bool Prompt(u32 number) {
    char text[256];
    StrPrintfAnsi(text, sizeof(text), ConstTextEmbGetFormat(TEXT_INSERT_DISC), number);
    AddControls({DnCtlBackground({0, 230, 512, 360}),
                 DnCtlText(0, {28, 250, 484, 300}, 0xFFE0E0E0u, DNTEXT_WRAP | DNTEXT_CENTER, text),
                 DnCtlButton(1, {350, 308, 484, 332}, DNCTL_DEFAULT_STYLE, 0xFF464646u, 0xFFE0E0E0u,
                             ConstTextEmbGetFormat(DN_TEXT_OK))});
    m_okPressed = m_discArrived = false;
    const bool answer = DnDlgRunModal(this, false, [this] { return m_okPressed || m_discArrived; });
    m_discArrived = false;
    ClearControls();
    BuildInstallScreen();
    return answer;
  }

  u32 m_lastUpdate;
  u64 m_sectionStart = 0, m_discBytes = 0, m_seriesBytes = 0;
  bool m_okPressed = false, m_discArrived = false;
};

bool CopyProgress(void* user, u64 copied, u64 total) {
  CDiscDialog* dlg = static_cast<CDiscDialog*>(user);
  const u32 now = TimeGetMs();
  if (s32(now - dlg->m_lastUpdate) > s32(PROGRESS_INTERVAL_MS)) {
    dlg->SetControlValue(PERCENT_BAR, DownloadDiscPercent(copied, total, dlg->m_discBytes,
                                                          dlg->m_sectionStart, dlg->m_seriesBytes));
    OsWindowInvalidate(dlg);
    dlg->m_lastUpdate = now;
  }
  return DnDlgPump(dlg, false);
}

// A decimal u64 value of the description file; `fallback` when missing.
u64 ReadU64(HProfile profile, const char16_t* key, u32 index, u64 fallback) {
  const char16_t* text = ProfileGetString(profile, u"CDROM", key, nullptr, index);
  if (!text)
    return fallback;
  u64 value = 0;
  for (; *text == u' '; ++text) {
  }
  if (*text < u'0' || *text > u'9')
    return fallback;
  for (; *text >= u'0' && *text <= u'9'; ++text) {
    if (value > (~u64(0) - 9) / 10)
      return fallback;
    value = value * 10 + u64(*text - u'0');
  }
  return value;
}

struct DiscInfo {
  u64 discBytes, seriesBytes;
  u32 disc, lastDisc, chapter;
};

// Reads the description file; false when it cannot be read.
bool ReadDescription(const char16_t* folder, DiscInfo* info) {
  char16_t path[FILE_MAX_PATH];
  PathCombine(path, folder, u"../CDROM.ini", FILE_MAX_PATH);
  HProfile profile = ProfileCreate();
  const bool added = ProfileAddFile(profile, path);
  if (added) {
    info->discBytes = ReadU64(profile, u"Bytes", 0, 1);
    info->seriesBytes = ReadU64(profile, u"Bytes", 1, 1);
    info->disc = ProfileGetUnsigned(profile, u"CDROM", u"Disc", 1, 0);
    info->lastDisc = ProfileGetUnsigned(profile, u"CDROM", u"Disc", 1, 1);
    info->chapter = ProfileGetUnsigned(profile, u"CDROM", u"Chapter", 0, 0);
  }
  HandleClose(profile);
  return added;
}

void DiscArchivePath(const char16_t* folder, u32 number, char16_t* path) {
  char16_t name[FILE_MAX_PATH];
  if (number == 1)
    StrPrintf(name, FILE_MAX_PATH, u"%s.dat", AppGetShortName());
  else
    StrPrintf(name, FILE_MAX_PATH, u"%s%u.dat", AppGetShortName(), number);
  PathCombine(path, folder, name, FILE_MAX_PATH);
}

}  // namespace

u32 DownloadDiscPercent(u64 copied, u64 total, u64 discBytes, u64 sectionStart, u64 seriesBytes) {
  if (!total || !seriesBytes)
    return 0;
  const float part = float(copied) / float(total);
  const float percent =
      (part * float(discBytes) + float(sectionStart)) / float(seriesBytes) * 100.0f;
  if (!(percent > 0.0f))
    return 0;
  return percent >= 100.0f ? 100u : u32(percent);
}

bool DownloadDiscInstall() {
  char16_t folder[CD_CHARS];
  InstallReadValue(folder, CD_CHARS);
  if (!folder[0])
    return true;
  CExeArchive* data = DownloadArchiveGetInterface();
  ASSERTMSG(data, "s_archive");
  if (!data)
    return false;
  CDiscDialog dlg;
  bool cancelled = false;
  u64 seriesBytes = 0;
  u32 lastDisc = 0, chapter = 0;
  for (u32 n = 1; !cancelled; ++n) {
    DiscInfo info{};
    for (;;) {
      if (!ReadDescription(folder, &info)) {
        if (!dlg.Prompt(n)) {
          cancelled = true;
          break;
        }
        continue;
      }
      if (n == 1) {
        seriesBytes = info.seriesBytes;
        lastDisc = info.lastDisc;
        chapter = info.chapter;
      }
      if (info.disc == n && info.chapter == chapter)
        break;
      if (!dlg.Prompt(n)) {
        cancelled = true;
        break;
      }
    }
    if (cancelled)
      break;
    char16_t path[FILE_MAX_PATH];
    DiscArchivePath(folder, n, path);
    HArchive disc = nullptr;
    while (!(disc = FileOpenArchive(path, FILE_OPEN_READ, nullptr, nullptr))) {
      LogPrintfAnsi(1, "disc archive %S cannot be opened", path);
      if (!dlg.Prompt(n)) {
        cancelled = true;
        break;
      }
    }
    if (cancelled)
      break;
    // A description whose bytes do not add up is refused rather than
    // shown as a bar past its end.
    if (dlg.m_sectionStart >= seriesBytes) {
      LogPrintfAnsi(2, "disc %u: its description's bytes (%llu of %llu) do not fit the series", n,
                    static_cast<unsigned long long>(dlg.m_sectionStart),
                    static_cast<unsigned long long>(seriesBytes));
      HandleClose(disc);
      cancelled = true;
      break;
    }
    dlg.m_discBytes = info.discBytes;
    dlg.m_seriesBytes = seriesBytes;
    TArray<ArchiveFileRecord> records;
    CExeArchive* source = static_cast<CExeArchive*>(FileArchiveGet(disc));
    ExeArchiveListFiles(source, &records);
    ExeArchiveCopyFiles(source, data, &records, CopyProgress, &dlg, &cancelled);
    HandleClose(disc);
    if (n >= lastDisc) {
      if (!cancelled)
        InstallWriteChapter(chapter);
      break;
    }
    dlg.m_sectionStart += info.discBytes;
  }
  return !cancelled;
}
