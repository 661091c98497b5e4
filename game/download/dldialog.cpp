#include "game/download/dldialog.h"

#include <string>

#include "base/os/ospath.h"
#include "base/rtl/str.h"
#include "game/const/constemb.h"
#include "game/download/dndlg.h"
#include "game/download/dnpicture.h"

namespace {

constexpr u32 TEXT_INSTALLED_AT = 0;
constexpr u32 TEXT_WHAT_TO_DO = 1;
constexpr u32 TEXT_CAFE_SETUP = 2;
constexpr u32 TEXT_RUN = 3;
constexpr u32 TEXT_REINSTALL = 4;
constexpr u32 TEXT_UNINSTALL = 5;
constexpr u32 TEXT_PATCH = 6;
constexpr u32 FOLDER_TEXT_BYTES = 780;

class CErrorDialog final : public CDnDlg {
 public:
  CErrorDialog() : CDnDlg(DN_SCREEN_TITLE, DN_SCREEN_WIDTH, DN_SCREEN_HEIGHT, false) {}
  void Command(u32 id) override {
    if (id == 1)
      m_done = true;
  }
  bool m_done = false;
};

class CChoiceDialog final : public CDnDlg {
 public:
  CChoiceDialog() : CDnDlg(DN_SCREEN_TITLE, DN_SCREEN_WIDTH, DN_SCREEN_HEIGHT, true) {}
  void Command(u32 id) override {
    if (id >= 1 && id <= 3)
      m_result = s32(id) - 1;
  }
  s32 m_result = -1;
};

}  // namespace

void DownloadPathToText(const char16_t* path, char* out, u32 bytes) {
  const std::string text = PathToSystemText(path);
  size_t length = text.size() < bytes ? text.size() : bytes - 1;
  // Never cut a UTF-8 sequence in two.
  while (length < text.size() && length && (u8(text[length]) & 0xC0) == 0x80)
    --length;
  text.copy(out, length);
  out[length] = 0;
}

void DownloadShowError(const char* text) {
  CErrorDialog dlg;
  dlg.AddControls({DnCtlBackground({0, 0, 512, 360}), DnCtlMainPicture(),
                   DnCtlFill(0, {32, 158, 480, 294}, 0xF0804040u),
                   DnCtlFrame(0, {32, 158, 480, 294}, 0xFF000000u),
                   DnCtlText(0, {36, 162, 476, 290}, 0xFFFFFFFFu, DNTEXT_WRAP | DNTEXT_BOLD, text),
                   DnCtlButton(1, {388, 258, 468, 282}, 0, 0xFFD4D0C8u, 0xFF000000u,
                               ConstTextEmbGetFormat(DN_TEXT_OK))});
  DnDlgRunModal(&dlg, false, [&dlg] { return dlg.m_done; });
}

s32 DownloadRunSplashDialog(const char16_t* installedFolder, bool uninstallMode, bool patchMode) {
  CChoiceDialog dlg;
  char folder[FOLDER_TEXT_BYTES];
  DownloadPathToText(installedFolder, folder, sizeof(folder));
  dlg.AddControls({DnCtlBackground({0, 0, 512, 360}), DnCtlMainPicture(),
                   DnCtlFill(0, {54, 204, 466, 228}, 0xFF949088u),
                   DnCtlFrame(0, {54, 204, 466, 228}, 0xFF404040u),
                   DnCtlImage(0, {61, 208, 77, 224}, DnPictureSmallIcon()),
                   DnCtlText(0, {81, 208, 464, 226}, 0xFF000000u, 0, folder),
                   DnCtlText(0, {54, 180, 502, 204}, 0xFF464646u, DNTEXT_SIZE_18,
                             ConstTextEmbGetFormat(TEXT_INSTALLED_AT))});
  if (uninstallMode) {
    dlg.AddControls({DnCtlText(0, {54, 264, 502, 288}, 0xFF464646u, DNTEXT_SIZE_18,
                               ConstTextEmbGetFormat(TEXT_WHAT_TO_DO))});
  } else {
    dlg.AddControls(
        {DnCtlText(0, {54, 240, 502, 264}, patchMode ? 0xFFCF0000u : 0xFF464646u, DNTEXT_SIZE_18,
                   ConstTextEmbGetFormat(patchMode ? TEXT_CAFE_SETUP : TEXT_WHAT_TO_DO)),
         DnCtlMenuItem(1, {54, 264, 502, 288}, 0, 0xFF464646u, 0xFFE0E0E0u, DNTEXT_SIZE_18,
                       ConstTextEmbGetFormat(patchMode ? TEXT_PATCH : TEXT_RUN))});
  }
  dlg.AddControls({DnCtlMenuItem(2, {54, 288, 502, 312}, 0, 0xFF464646u, 0xFFE0E0E0u,
                                 DNTEXT_SIZE_18, ConstTextEmbGetFormat(TEXT_REINSTALL)),
                   DnCtlMenuItem(3, {54, 312, 502, 336}, 0, 0xFF464646u, 0xFFE0E0E0u,
                                 DNTEXT_SIZE_18, ConstTextEmbGetFormat(TEXT_UNINSTALL))});
  if (!DnDlgRunModal(&dlg, true, [&dlg] { return dlg.m_result != -1; }))
    return DOWNLOAD_CHOICE_CLOSED;
  return dlg.m_result;
}
