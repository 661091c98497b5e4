#include "game/download/alert.h"

#include "base/os/win32/osdialog.h"
#include "base/services/url.h"
#include "engine/gr/grdevice.h"
#include "game/const/constemb.h"
#include "game/download/dndlg.h"

namespace {

constexpr u32 TEXT_TITLE = 52;
constexpr u32 TEXT_YES = 53;
constexpr u32 TEXT_NO = 54;
constexpr u32 TEXT_OK = 55;
constexpr unsigned LINK_CHARS = 260;
constexpr u32 FACE = 0xFFECE9D8u;
constexpr u32 INK = 0xFF000000u;

CDnCtl* AlertCtlButton(u32 id, const DnRect& rect, u32 flags, u32 face, u32 textColour,
                       const char* text) {
  return DnCtlButton(id, rect, flags | DNCTL_HOVER_FOCUS, face, textColour, text);
}

class CAlertDialog final : public CDnDlg {
 public:
  explicit CAlertDialog(u32 linkKind)
      : CDnDlg(ConstTextEmbGetFormat(TEXT_TITLE), 600, 200, false), m_linkKind(linkKind) {
    UrlGet(linkKind, LINK_CHARS, m_link);
  }
  bool WantsDeviceChanges() const override { return false; }
  void Command(u32 id) override {
    if (id == 1) {
      if (GrDeviceExists())
        OsWindowMinimize(HWin(GrDeviceGetWindow(nullptr)));
      UrlLaunch(m_linkKind);
    } else if (id == 2 || id == 3) {
      OsWindowClose(this);
      m_done = true;
      m_answer = id == 2;
    }
  }
  void Run() {
    DnDlgRunModal(this, true, [this] { return m_done; });
  }
  u32 m_linkKind;
  char m_link[LINK_CHARS];
  bool m_done = false;
  bool m_answer = false;
};

}  // namespace

void AlertShowMessage(const char* text, u32 linkKind) {
  CAlertDialog dlg(linkKind);
  dlg.AddControls({DnCtlFill(0, {0, 0, 600, 200}, FACE),
                   DnCtlText(0, {16, 16, 584, 128}, INK, DNTEXT_WRAP, text),
                   AlertCtlButton(2, {262, 167, 338, 190}, DNCTL_DEFAULT_STYLE, FACE, INK,
                                  ConstTextEmbGetFormat(TEXT_OK)),
                   AlertCtlLink(1, {16, 128, 584, 144}, 0xFF003399u, 0xFFFF3300u, 0, dlg.m_link)});
  dlg.Run();
}

bool AlertAsk(const char* text, const char* secondText, u32 linkKind) {
  CAlertDialog dlg(linkKind);
  dlg.AddControls(
      {DnCtlFill(0, {0, 0, 600, 200}, FACE),
       DnCtlText(0, {16, 16, 584, 96}, INK, DNTEXT_WRAP, text),
       DnCtlText(0, {16, 128, 584, 144}, INK, DNTEXT_WRAP, secondText),
       AlertCtlButton(2, {220, 167, 296, 190}, DNCTL_DEFAULT_STYLE, FACE, INK,
                      ConstTextEmbGetFormat(TEXT_YES)),
       AlertCtlButton(3, {304, 167, 380, 190}, 0, FACE, INK, ConstTextEmbGetFormat(TEXT_NO)),
       AlertCtlLink(1, {16, 96, 584, 128}, 0xFF003399u, 0xFFFF3300u, 0, dlg.m_link)});
  dlg.Run();
  return dlg.m_answer;
}
