// The login frame.
#include "game/ui/account/actfrlogin.h"

#include <cstring>
#include <string>

#include "base/os/errdump/ederror.h"
#include "base/os/sysinfo.h"
#include "base/rtl/bytes.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlinstance.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/frameimagelist.h"
#include "engine/frame/frametext.h"
#include "engine/text/text.h"
#include "game/const/const.h"
#include "game/pref/pref.h"
#include "game/ui/account/actctlchangeemail.h"
#include "game/ui/account/actdlgchooseacct.h"
#include "game/ui/account/actdlgeula.h"
#include "game/ui/account/actdlglogin.h"
#include "game/ui/account/actdlgsecuritycode.h"
#include "game/ui/account/actdlgvalidationerror.h"
#include "game/ui/account/actmatrixcard.h"
#include "game/ui/account/actmotd.h"
#include "game/ui/account/actwizard.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/uierror.h"
#include "game/ui/uiicon.h"
#include "game/uimsg/uimsg.h"

namespace {

constexpr u32 TITLE_NONE = 100298;
constexpr u32 TEXT_OPTIONS = 1345;
constexpr u32 TEXT_MAIL_SENT = 338;
constexpr u32 TEXT_EMAIL_CHANGED = 315;
constexpr u32 TEXT_RATING = 73187;
constexpr u32 ART_RATING = 106033;
constexpr u32 LOGIN_RESULT_BYTES = NET_LOGIN_EVENT_BYTES;
constexpr u32 RESULT_EMAIL = 4;
constexpr u32 RESULT_ACCEPTED_EULA = 272;
constexpr u32 RESULT_MATRIX_DEMANDED = 288;
constexpr u32 RESULT_MATRIX_CELLS = 292;
// What a refused matrix-card answer is shown as when the card itself was
// refused before it was sent (a challenge naming a cell past the card).
constexpr u32 ERROR_MATRIX_REFUSED = 15;

struct DialogRow {
  FrameProc proc;
  const char16_t* name;
  u32 skinParam;
  u32 title;
};
const DialogRow DIALOG_ROWS[DIALOGS] = {
    {&ActDlgEulaProc, u"Eula", 0, 292},
    {&ActDlgLoginProc, u"Login", 0, 173},
    {&ActMatrixCardProc, u"MatrixCard", 0, 58760},
    {&ActCtlChangeEmailProc, u"Rename", 0, 311},
    {&ActDlgValidationErrorProc, u"ValidationError", 0, 333},
    {&ActDlgChooseAcctProc, u"ChooseAccount", 0, 1},
    {&ActDlgSecurityCodeProc, nullptr, 0, 1},
};



struct LogoArt {
  u32 file;
  float width, height, offset;
};
constexpr LogoArt LOGOS[3] = {
    {134737, 512, 128, -18}, {164309, 512, 256, 0}, {199311, 512, 256, 26}};

class CLoginFrame : public CtlInstance {
 public:
  static void BaseInfo(FrameClassInfo* info) { *info->baseProc = &CtlDefDlgProc; }

  ~CLoginFrame() override {
    if (m_ratingImages)
      HandleClose(m_ratingImages);
  }

  void OnCreate(void* createParam) {
    std::memset(m_result, 0, sizeof(m_result));
    // 1. The hide-interface box.
    const u32 hide = FrameCreate(m_frameId, CTLBTN_STYLE_CHECKBOX, ACT_FR_LOGIN_HIDE_UI,
                                 &UiCtlBtnProc, nullptr, u"HideUi");
    if (PrefIsInitialized() && PrefGetFlag(ACT_PREF_FLAG_AUTO_HIDE_UI))
      FrameSendMessage(hide, CTLBTN_MSG_SET_CHECKED, FrameMsgValue(1), nullptr);
    // 2. The login dialog.
    OpenDialog(DLG_LOGIN, 0, createParam);
    // 3. The options button and the bottom bar.
    FrameCreate(m_frameId, UI_BTN_STYLE_SKIN, ACT_FR_LOGIN_OPTIONS, &UiCtlBtnProc,
                const_cast<char16_t*>(TextEncode(TEXT_OPTIONS)), u"OptionsBtn");
    const u32 bar = FrameCreate(m_frameId, 0, ACT_FR_LOGIN_BOTTOM_BAR, &ActWizardBottomBarProc,
                                nullptr, u"BottomBar");
    FrameSetLayer(bar, -1);
    // 4. The territories.
    m_serverTerritory = -1;
    const int country = OsGetCountryKind();
    m_countryKind = country == -1 ? 0 : country;
    FrameRegisterMessage(m_frameId, FRAME_MSG_SYSTEM_EVENT);
    u32 value = 0;
    if (NetCliGetLoginServerStatus(&value) != -1 && value != ~0u)
      m_serverTerritory = s32(value);
    // 5.
    UpdateRating();
    m_emailStatus = 0;
    // 6.
    ShowLogin();
    // 7.
    FrameSetForm(m_frameId, u"ActFrLogin");
    FrameRegisterMessage(m_frameId, FRAME_MSG_LANGUAGE);
  }

  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    switch (hdr->msgId) {
      case FRAME_MSG_PAINT_DONE:
        AddLogo(static_cast<const FramePaintDoneMsg*>(msg));
        break;
      case FRAME_MSG_NOTIFY:
        OnNotify(static_cast<const FrameNotifyRecord*>(msg));
        break;
      case FRAME_MSG_SHOW:
        if (FrameMsgValueOf(msg))
          ShowLogin();
        break;
      case FRAME_MSG_LANGUAGE:
        FrameClearContent(m_frameId);
        break;
      case FRAME_MSG_SYSTEM_EVENT:
        OnSystemEvent(static_cast<const FrameSystemEventMsg*>(msg));
        break;
    }
    return FrameCallBaseProc(hdr, msg, param);
  }

 private:
  u32 Child(u32 id) const { return FrameGetChild(m_frameId, id); }
  u32 Dialog(u32 dialog) const { return Child(dialog + ACT_FR_LOGIN_DIALOG_CHILD); }
  s32 RatingValue() const { return m_serverTerritory != -1 ? m_serverTerritory : m_countryKind; }

  void AddLogo(const FramePaintDoneMsg* paint) {
    if (!paint || !(paint->invalidLayers & 1))
      return;
    const LogoArt& art = LOGOS[ActFrLoginLogoRow(TextGetLanguage(), OsGetDefaultLanguage())];
    const float w = paint->width, h = paint->height;
    const float rect[4] = {w / 2 - art.width / 2, h - art.height + art.offset, w / 2 + art.width / 2,
                           h + art.offset};
    const float pos[2] = {0, 0};
    const float size[2] = {art.width, art.height};
    char16_t name[FILE_ID_MAX_PATH];
    FileIdToName(art.file, name);
    FrameAddArtContent(m_frameId, rect, name, Coord2u{u32(art.width), u32(art.height)}, pos, size,
                       7, 18, 5, nullptr);
  }

  u32 OpenDialog(u32 dialog, u32 styles, void* createParam) {
    ASSERTMSG(dialog < DIALOGS, "dialog < DIALOGS");
    if (dialog >= DIALOGS)
      return 0;
    const u32 code = dialog + ACT_FR_LOGIN_DIALOG_CHILD;
    ASSERTMSG(!Child(code), "!FrameGetChild(frame, code)");
    if (const u32 open = Child(code))
      return open;  // a repeated request keeps the open dialog
    const DialogRow& row = DIALOG_ROWS[dialog];
    const u32 frame = FrameCreate(m_frameId, styles, code, row.proc, createParam, row.name);
    if (!frame)
      return 0;
    FrameAddClass(frame, &UiCtlDlgProc, row.skinParam);
    if (row.title < TITLE_NONE)
      FrameSetTitle(frame, TextEncode(row.title));
    FrameSetForm(m_frameId, u"ActFrLogin");
    return frame;
  }

  void Destroy(u32 child) {
    if (const u32 frame = Child(child))
      FrameDestroy(frame);
  }
  void DestroyDialog(u32 dialog) { Destroy(dialog + ACT_FR_LOGIN_DIALOG_CHILD); }

  void ShowLogin() {
    const u32 login = Dialog(DLG_LOGIN);
    if (login) {
      FrameShow(login, true);
      FrameEnable(login, true);
      FrameSetFocus(login);
    }
    if (const u32 motd = Child(ACT_FR_LOGIN_MOTD))
      FrameShow(motd, true);
    else
      CreateMotd();
  }
  // The message panel, made once; hidden while the security-code dialog
  // is open.
  void CreateMotd() {
    if (Child(ACT_FR_LOGIN_MOTD))
      return;
    const u32 motd = FrameCreate(m_frameId, 0, ACT_FR_LOGIN_MOTD, &ActMotdProc, nullptr, u"Motd");
    FrameSetForm(m_frameId, u"ActFrLogin");
    if (motd && Dialog(DLG_SECURITY_CODE))
      FrameShow(motd, false);
  }
  void HideLogin() {
    const u32 login = Dialog(DLG_LOGIN);
    ASSERTMSG(login, "GetDialog(frame, DLG_LOGIN)");
    if (login)
      FrameShow(login, false);
  }
  void HideMotd() {
    if (const u32 motd = Child(ACT_FR_LOGIN_MOTD))
      FrameShow(motd, false);
  }
  void Logout() { NetCliLogout(); }

  // ---- the steps ----

  void OnAccepted(const ActLoginAccepted* accepted) {
    if (!accepted || !accepted->result)
      return;
    std::memcpy(m_result, accepted->result, LOGIN_RESULT_BYTES);
    m_emailStatus = accepted->emailStatus;
    DestroyDialog(DLG_SECURITY_CODE);
    if (m_emailStatus == NET_MAIL_VALIDATION_REJECTED ||
        m_emailStatus == NET_MAIL_VALIDATION_RETURNED) {
      HideLogin();
      m_validation = {m_result, m_emailStatus};
      OpenDialog(DLG_VALIDATION_ERROR, 0, &m_validation);
      return;
    }
    CheckAgreement();
  }

  void CheckAgreement() {
    // The table has records for territories 0 to 6 only: a home territory
    // outside it (it comes from the server) asks for no agreement.
    const u32 territory = NetCliGetHomeTerritory();
    const ConstEula* eula = territory < CONST_TERRITORIES ? ConstEulaGet(territory) : nullptr;
    if (territory >= CONST_TERRITORIES && territory != ~0u)
      LogPrintfAnsi(1, "Home territory %u has no user agreement", territory);
    if (eula && eula->version && eula->version != ByteGet32(m_result + RESULT_ACCEPTED_EULA)) {
      HideLogin();
      HideMotd();
      OpenDialog(DLG_EULA, 0, FrameMsgValue(eula->territory));
      return;
    }
    CheckMatrixCard();
  }

  void CheckMatrixCard() {
    if (ByteGet32(m_result + RESULT_MATRIX_DEMANDED)) {
      HideLogin();
      HideMotd();
      for (u32 i = 0; i < 3; ++i)
        m_cells[i] = ByteGet32(m_result + RESULT_MATRIX_CELLS + 4 * i);
      OpenDialog(DLG_MATRIX_CARD, 0, m_cells);
      return;
    }
    HandOver();
  }

  void HandOver() {
    FrameEnable(m_frameId, false);
    FrameNotify(m_frameId, ACT_FR_LOGIN_NOTIFY_DONE, 0, reinterpret_cast<unsigned_ptr>(m_result));
  }

  void BackToLogin() { ShowLogin(); }

  void MatrixCardFailed(u32 error) {
    UiErrorReply reply;
    reply.code = error;
    Destroy(ACT_FR_LOGIN_MATRIX_ERROR);
    UiErrorDialogCreateForReply(m_frameId, ACT_FR_LOGIN_MATRIX_ERROR, NET_EVENT_MATRIX_CARD, reply);
  }

  void OnNotify(const FrameNotifyRecord* n) {
    if (!n)
      return;
    const auto text = reinterpret_cast<const char16_t*>(n->param);
    switch (n->childId) {
      case ACT_FR_LOGIN_HIDE_UI:
        if (PrefIsInitialized() && (n->notifyId == CTLBTN_NOTIFY_CHECKED ||
                                    n->notifyId == CTLBTN_NOTIFY_UNCHECKED))
          PrefSetFlag(ACT_PREF_FLAG_AUTO_HIDE_UI, n->notifyId == CTLBTN_NOTIFY_CHECKED);
        return;
      case ACT_FR_LOGIN_OPTIONS:
        if (n->notifyId == CTLBTN_NOTIFY_CLICK)
          FrameBroadcastMessage(UI_MSG_REQUEST_OPTIONS, nullptr, nullptr);
        return;
      case ACT_FR_LOGIN_MAIL_SENT:
        if (n->notifyId == 6) {
          Destroy(ACT_FR_LOGIN_MAIL_SENT);
          CheckAgreement();
        }
        return;
      case ACT_FR_LOGIN_MATRIX_ERROR:
        if (n->notifyId == 6) {
          Destroy(ACT_FR_LOGIN_MATRIX_ERROR);
          DestroyDialog(DLG_MATRIX_CARD);
          Logout();
          BackToLogin();
        }
        return;
    }
    if (n->childId < ACT_FR_LOGIN_DIALOG_CHILD || n->childId >= ACT_FR_LOGIN_DIALOG_CHILD + DIALOGS)
      return;
    switch (n->childId - ACT_FR_LOGIN_DIALOG_CHILD) {
      case DLG_EULA:
        if (n->notifyId == ACT_EULA_NOTIFY_ACCEPTED) {
          NetCliAcceptEula(n->value & 0xFF);
          DestroyDialog(DLG_EULA);
          CheckMatrixCard();
        } else if (n->notifyId == ACT_EULA_NOTIFY_DECLINED) {
          DestroyDialog(DLG_EULA);
          Logout();
          BackToLogin();
        }
        return;
      case DLG_LOGIN:
        switch (n->notifyId) {
          case ACT_DLG_LOGIN_NOTIFY_ACCEPTED:
            OnAccepted(reinterpret_cast<const ActLoginAccepted*>(n->param));
            return;
          case ACT_DLG_LOGIN_NOTIFY_CREATE_ACCOUNT: {
            m_rating = RatingValue();
            FrameNotify(m_frameId, ACT_FR_LOGIN_NOTIFY_CREATE_ACCOUNT, 0,
                        reinterpret_cast<unsigned_ptr>(&m_rating));
            return;
          }
          case ACT_FR_LOGIN_NOTIFY_PASSED_ON:
            FrameNotify(m_frameId, ACT_FR_LOGIN_NOTIFY_PASSED_ON, 0, 0);
            return;
          case ACT_DLG_LOGIN_NOTIFY_CHOOSE_ACCOUNT:
            HideLogin();
            HideMotd();
            DestroyDialog(DLG_SECURITY_CODE);
            if (!Dialog(DLG_CHOOSE_ACCOUNT))
              OpenDialog(DLG_CHOOSE_ACCOUNT, 0, nullptr);
            return;
          case ACT_DLG_LOGIN_NOTIFY_SECURITY_CODE:
            HideLogin();
            HideMotd();
            if (!Dialog(DLG_SECURITY_CODE))
              OpenDialog(DLG_SECURITY_CODE, 0, FrameMsgValue(n->value));
            return;
        }
        return;
      case DLG_MATRIX_CARD:
        if (n->notifyId == ACT_MATRIX_NOTIFY_SUBMIT) {
          NetCliSubmitMatrixCard(text ? text : u"");
          FrameEnable(Dialog(DLG_MATRIX_CARD), false);
        } else if (n->notifyId == ACT_MATRIX_NOTIFY_CANCEL) {
          DestroyDialog(DLG_MATRIX_CARD);
          Logout();
          BackToLogin();
        } else if (n->notifyId == ACT_MATRIX_NOTIFY_REFUSED) {
          // A challenge the card cannot answer fails as a refused answer.
          MatrixCardFailed(ERROR_MATRIX_REFUSED);
        }
        return;
      case DLG_CHANGE_EMAIL:
        if (n->notifyId == ACT_CHANGE_EMAIL_NOTIFY_CHANGED) {
          const u8* record = reinterpret_cast<const u8*>(n->param);
          char16_t oldEmail[NET_EMAIL_CHARS + 1] = {}, newEmail[NET_EMAIL_CHARS + 1] = {};
          if (record) {
            std::memcpy(oldEmail, record + 4, NET_EMAIL_CHARS * 2);
            std::memcpy(newEmail, record + 132, NET_EMAIL_CHARS * 2);
          }
          DestroyDialog(DLG_CHANGE_EMAIL);
          Logout();
          FrameSendMessage(Dialog(DLG_LOGIN), ACT_DLG_LOGIN_MSG_CLEAR, nullptr, nullptr);
          BackToLogin();
          Destroy(ACT_FR_LOGIN_EMAIL_CHANGED);
          UiMessageDialogCreate(
              m_frameId, ACT_FR_LOGIN_EMAIL_CHANGED,
              TextEncodeParams(TEXT_EMAIL_CHANGED, TEXT_PARAM_STR1, TextLiteral(oldEmail).c_str(),
                               TEXT_PARAM_STR1 + 1, TextLiteral(newEmail).c_str()),
              false, true);
        } else if (n->notifyId == ACT_CHANGE_EMAIL_NOTIFY_CANCEL) {
          DestroyDialog(DLG_CHANGE_EMAIL);
          Logout();
          BackToLogin();
        }
        return;
      case DLG_VALIDATION_ERROR:
        switch (n->notifyId) {
          case ACT_VALIDATION_NOTIFY_CHANGE:
            DestroyDialog(DLG_VALIDATION_ERROR);
            HideLogin();
            OpenDialog(DLG_CHANGE_EMAIL, 0, nullptr);
            return;
          case ACT_VALIDATION_NOTIFY_CANCEL:
            DestroyDialog(DLG_VALIDATION_ERROR);
            Logout();
            BackToLogin();
            return;
          case ACT_VALIDATION_NOTIFY_CONTINUE:
            DestroyDialog(DLG_VALIDATION_ERROR);
            CheckAgreement();
            return;
          case ACT_VALIDATION_NOTIFY_SENT: {
            DestroyDialog(DLG_VALIDATION_ERROR);
            BackToLogin();
            char16_t email[NET_EMAIL_CHARS + 1] = {};
            std::memcpy(email, m_result + RESULT_EMAIL, NET_EMAIL_CHARS * 2);
            Destroy(ACT_FR_LOGIN_MAIL_SENT);
            UiMessageDialogCreate(
                m_frameId, ACT_FR_LOGIN_MAIL_SENT,
                TextEncodeParams(TEXT_MAIL_SENT, TEXT_PARAM_STR1, TextLiteral(email).c_str()),
                false, true);
            return;
          }
        }
        return;
      case DLG_CHOOSE_ACCOUNT:
        if (n->notifyId == ACT_CHOOSE_NOTIFY_CHOSEN) {
          NetCliChooseGameAccount(text ? text : u"");
          DestroyDialog(DLG_CHOOSE_ACCOUNT);
          BackToLogin();
        } else if (n->notifyId == ACT_CHOOSE_NOTIFY_CANCEL) {
          DestroyDialog(DLG_CHOOSE_ACCOUNT);
          NetCliCancel(1);
          BackToLogin();
        }
        return;
      case DLG_SECURITY_CODE:
        if (n->notifyId == ACT_SECURITY_NOTIFY_CLOSED) {
          DestroyDialog(DLG_SECURITY_CODE);
          NetCliCancel(1);
          BackToLogin();
        }
        return;
    }
  }

  void OnSystemEvent(const FrameSystemEventMsg* e) {
    if (!e)
      return;
    if (e->type == NET_EVENT_SERVER_HELLO && e->bytes >= 4) {
      m_serverTerritory = s32(ByteGet32(static_cast<const u8*>(e->data)));
      UpdateRating();
    } else if (e->type == NET_EVENT_DATA_FILE_DONE) {
      CreateMotd();
    } else if (e->type == NET_EVENT_MATRIX_CARD) {
      const u32 matrix = Dialog(DLG_MATRIX_CARD);
      if (!matrix)
        return;
      FrameEnable(matrix, true);
      // An answer without its result word is no acceptance.
      const u32 error = e->data && e->bytes >= 4 ? ByteGet32(static_cast<const u8*>(e->data))
                                                 : u32(NET_ERR_CONNECTION_LOST);
      if (error) {
        MatrixCardFailed(error);
      } else {
        DestroyDialog(DLG_MATRIX_CARD);
        HandOver();
      }
    }
  }

  // ---- the age-rating notice ----

  void UpdateRating() {
    const s32 v = RatingValue();
    if (const u32 mark = Child(ACT_FR_LOGIN_RATING); mark && s32(FrameGetData(mark)) == v)
      return;
    Destroy(ACT_FR_LOGIN_RATING);
    Destroy(ACT_FR_LOGIN_RATING_REASON);
    Destroy(ACT_FR_LOGIN_RATING_TEXT);
    if (v == 1) {
      char16_t art[FILE_ID_MAX_PATH];
      FileIdToName(ART_RATING, art);
      if (!m_ratingImages)
        m_ratingImages = FrameImageListCreate(GR_FORMAT_ARGB_8888, 0, 0, Coord2u{85, 128},
                                              Coord2u{256, 128}, art, 3);
      FrameCreate(m_frameId, 0, ACT_FR_LOGIN_RATING_REASON, &RatingBorderProc, nullptr,
                  u"RatingKoreaReason");
      CtlImageListCell cell = {m_ratingImages, 2};
      const u32 mark = FrameCreate(m_frameId, 0, ACT_FR_LOGIN_RATING, &CtlImageListProc,
                                   m_ratingImages ? &cell : nullptr, u"RatingKorea");
      FrameSetData(mark, 1);
      const u32 text = FrameCreate(m_frameId, 0x4000, ACT_FR_LOGIN_RATING_TEXT, &CtlTextProc,
                                   const_cast<char16_t*>(TextEncode(TEXT_RATING)),
                                   u"RatingKoreaTxt");
      FrameSendMessage(text, CTLTEXT_MSG_SET_TEXT_FLAGS, FrameMsgValue(8), nullptr);
      FrameSetTextStyle(text, 7);
    }
    FrameSetForm(m_frameId, u"ActFrLogin");
  }

  // The reason image's border: the art widened by 3 left and right, 5 at
  // the bottom and 12 at the top.
  static u32 RatingBorderProc(const FrameMsgHeader* hdr, void* msg, void* param) {
    switch (hdr->msgId) {
      case FRAME_MSG_PAINT_DONE: {
        const auto* paint = static_cast<const FramePaintDoneMsg*>(msg);
        if (paint && (paint->invalidLayers & 1)) {
          const float* r = paint->clientRect;
          const float rect[4] = {r[0] - 3, r[1] - 5, r[2] + 3, r[3] + 12};
          char16_t border[FILE_ID_MAX_PATH];
          FileIdToName(296233, border);
          FrameAddArtBorder(hdr->frameId, rect, border, Coord2u{128, 128}, 7, 26, 0, nullptr);
        }
        break;
      }
      case FRAME_MSG_GET_BORDERS:
        if (auto* b = static_cast<float*>(param)) {
          b[0] = 9;
          b[1] = 10;
          b[2] = 9;
          b[3] = 3;
        }
        return 0;
    }
    return FrameCallBaseProc(hdr, msg, param);
  }

  s32 m_serverTerritory = -1;
  s32 m_countryKind = 0;
  s32 m_rating = 0;
  u8 m_result[LOGIN_RESULT_BYTES];
  u32 m_emailStatus = 0;
  u32 m_cells[3] = {};
  ActValidationErrorParams m_validation = {};
  HFrameImageList m_ratingImages = nullptr;
};

}  // namespace

u32 ActFrLoginLogoRow(u32 textLanguage, s32 systemLanguage) {
  if (textLanguage == 6 || systemLanguage == 6)
    return 1;
  if (textLanguage == 7 || systemLanguage == 7)
    return 2;
  return 0;
}

void ActFrLoginForwardToLogin(u32 loginFrame, unsigned_ptr, unsigned_ptr w1, unsigned_ptr) {
  const u32 login = FrameGetChild(loginFrame, DLG_LOGIN + ACT_FR_LOGIN_DIALOG_CHILD);
  if (login)
    FrameSendMessage(login, ACT_DLG_LOGIN_MSG_SUBMIT, reinterpret_cast<void*>(w1), nullptr);
}

u32 ActFrLoginProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return CtlInstanceProc<CLoginFrame>(hdr, msg, param);
}
