// The chapter and profession steps of character creation, and what the
// three card steps share.
#include "game/ui/game/charcreate/crsteps.h"

#include <algorithm>
#include <string>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frametext.h"
#include "engine/gr/grtexture.h"
#include "engine/text/text.h"
#include "game/const/const.h"
#include "game/ui/controls/uictlinstance.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/charcreate/charcreate.h"
#include "game/ui/game/charcreate/crcontext.h"
#include "game/ui/game/charcreate/crstepsint.h"
#include "game/ui/uicardselect.h"

namespace {

constexpr u32 CAROUSEL_TEXT_STYLE = 9;
// A card's picture is clamped at its edges in u and v, so a filtered edge
// never blends in the opposite edge of the art.
constexpr u32 CARD_LAYER_FLAGS = 0x180;
constexpr u32 CHAPTERS = 3;
constexpr u32 PROFESSIONS = 10;
// The part of a profession picture a card shows.
constexpr float PROFESSION_U1 = 0.8984375f;
constexpr float PROFESSION_V1 = 0.876953125f;
// The languages in which the profession's name stands above the cards.
constexpr u32 NAME_LANGUAGES[4] = {1, 6, 7, 8};

// ---- chapter --------------------------------------------------------------

class CChapter : public UiCtlInstance {
 public:
  static bool OnMessage(const FrameMsgHeader*, void*, void*, u32*) { return false; }

  void OnCreate(void* createParam) override {
    m_context = CrStepContext(createParam);
    if (m_context)
      BuildCards();
  }
  void OnShow(void* msg) override { CrStepOnShow(m_frame, msg); }
  void OnNotify(void* msg) override {
    const UiCardSelectNotify* select = CrStepSelection(msg);
    if (!select || !m_context)
      return;
    const u32 chapter = select->index + 1;
    ASSERTMSG(chapter, "chapter");
    if (!chapter || chapter > CHAPTERS)
      return;
    CrContextSetChapter(m_context, chapter);
    if (select->flag)
      FrameNotify(m_frame, CHAR_CREATE_STEP_NOTIFY_DONE, 0, 0);
  }

  void BuildCards() {
    const UiCardSelectParams params = {0.5f, 0.5f, 0, 0.5f, 1.0f, 5};
    const u32 carousel = CrStepCreateCarousel(m_frame, params);
    for (u32 chapter = 1; chapter <= CHAPTERS; ++chapter) {
      ASSERTMSG(chapter - 1 < CHAPTERS, "chapter - 1 < arrsize(s_chapterTexture)");
      HGrMaterial material = CrStepCardMaterial(CR_CHAPTER_ART[chapter - 1], 64, 256);
      UiCardSelectAdd add = {1, material, 0, 0, 1, 1};
      FrameSendMessage(carousel, UI_CARD_MSG_ADD, &add, nullptr);
      HandleCloseSafe(material);
      CrStepSetCaption(carousel, chapter - 1, 0, TextEncode(ConstChapterGetName(chapter)));
    }
    FrameSendMessage(carousel, UI_CARD_MSG_SET_SELECTION, FrameMsgValue(CHAPTERS - 1), nullptr);
    CrContextSetChapter(m_context, CHAPTERS);
  }

  CrContext* m_context = nullptr;
};

// ---- profession -------------------------------------------------------------

class CProfession;
std::vector<CProfession*> s_professions;

class CProfession : public UiCtlInstance {
 public:
  CProfession() { s_professions.push_back(this); }
  ~CProfession() {
    s_professions.erase(std::find(s_professions.begin(), s_professions.end(), this));
  }

  static bool OnMessage(const FrameMsgHeader* hdr, void* msg, void* param, u32* result);

  void OnCreate(void* createParam) override {
    m_context = CrStepContext(createParam);
    const u32 description = FrameCreate(m_frame, 0x24100, CR_PROFESSION_CHILD_DESCRIPTION,
                                        &CtlTextProc, nullptr, nullptr);
    FrameAddClass(description, &UiCtlTipProc, 0);
    const u32 name =
        FrameCreate(m_frame, 0x24000, CR_PROFESSION_CHILD_NAME, &CtlTextProc, nullptr, u"Name");
    FrameAddClass(name, &UiCtlTipProc, 0);
    FrameSetTextStyle(name, 8);
    if (m_context) {
      BuildCards();
      UpdateText();
    }
    FrameSetForm(m_frame, u"CharCreate-Profession");
    u32 language = TextGetLanguage();
    OnLanguage(&language);
    for (u32 id : {CR_MSG_CHAPTER_CHANGED, CR_MSG_PROFESSION_CHANGED, CR_MSG_SEX_CHANGED,
                   FRAME_MSG_LANGUAGE})
      FrameRegisterMessage(m_frame, id);
  }
  void OnShow(void* msg) override { CrStepOnShow(m_frame, msg); }
  void OnLanguage(void* msg) override {
    const u32 language = msg ? *static_cast<const u32*>(msg) : 0;
    bool shown = false;
    for (u32 l : NAME_LANGUAGES)
      shown = shown || l == language;
    FrameShow(FrameGetChild(m_frame, CR_PROFESSION_CHILD_NAME), shown);
  }
  void OnLayout(void* msg) override {
    const auto* layout = static_cast<const FrameLayoutMsg*>(msg);
    const u32 description = FrameGetChild(m_frame, CR_PROFESSION_CHILD_DESCRIPTION);
    if (!layout || !description)
      return;
    const float avail[2] = {layout->width / 2, layout->height};
    float measured[2] = {0, 0};
    FrameMeasure(measured, description, avail);
    const float pos[2] = {(layout->width - measured[0]) / 2, CR_PROFESSION_TEXT_Y};
    FrameSetRect(description, pos, measured);
  }
  void OnNotify(void* msg) override {
    const UiCardSelectNotify* select = CrStepSelection(msg);
    if (!select || !m_context)
      return;
    ASSERTMSG(select->index < m_cards.size(), "index < m_count");
    if (select->index >= m_cards.size())
      return;
    CrContextRequestProfession(m_context, m_cards[select->index]);
    if (select->flag)
      FrameNotify(m_frame, CHAR_CREATE_STEP_NOTIFY_DONE, 0, 0);
  }

  void BuildCards() {
    const UiCardSelectParams params = {0.33297f, 1.3f, 0, 0.98899f, 1.0f,
                                       CrProfessionVisibleCards(CrContextGetChapter(m_context))};
    const u32 carousel = CrStepCreateCarousel(m_frame, params);
    m_cards.clear();
    for (u32 profession = 1; profession <= PROFESSIONS; ++profession) {
      if (!CrContextIsProfessionAllowed(m_context, profession))
        continue;
      const u32 index = u32(m_cards.size());
      m_cards.push_back(profession);
      HGrMaterial material = CrStepCardMaterial(CR_PROFESSION_ART[profession - 1], 32, 384);
      UiCardSelectAdd add = {1, material, 0, 0, PROFESSION_U1, PROFESSION_V1};
      FrameSendMessage(carousel, UI_CARD_MSG_ADD, &add, nullptr);
      HandleCloseSafe(material);
      CrStepSetCaption(carousel, index, 1, TextEncode(ConstCharGetProfessionDesc(profession)));
      if (profession == 1)
        FrameSendMessage(carousel, UI_CARD_MSG_SET_SELECTION, FrameMsgValue(index), nullptr);
    }
  }

  void UpdateText() {
    const u32 profession = CrContextGetProfession(m_context);
    if (profession < 1 || profession > PROFESSIONS)
      return;
    const std::u16string name = TextEncode(ConstCharGetProfessionName(profession));
    CtlTextSetCodedText(FrameGetChild(m_frame, CR_PROFESSION_CHILD_NAME), name.c_str());
    const std::u16string description =
        TextEncodeParams(CR_PROFESSION_TEXT[profession - 1], TEXT_PARAM_CODED1, name.c_str());
    CtlTextSetCodedText(FrameGetChild(m_frame, CR_PROFESSION_CHILD_DESCRIPTION),
                        description.c_str());
  }

  CrContext* m_context = nullptr;
  std::vector<u32> m_cards;
};

bool CProfession::OnMessage(const FrameMsgHeader* hdr, void* msg, void* param, u32* result) {
  (void)msg;
  (void)param;
  *result = 0;
  if (hdr->msgId != CR_MSG_CHAPTER_CHANGED && hdr->msgId != CR_MSG_SEX_CHANGED &&
      hdr->msgId != CR_MSG_PROFESSION_CHANGED)
    return false;
  CProfession* self = UiCtlInstanceGetAs<CProfession>(hdr);
  if (!self || !self->m_context)
    return true;
  if (hdr->msgId != CR_MSG_PROFESSION_CHANGED)
    self->BuildCards();
  if (hdr->msgId != CR_MSG_CHAPTER_CHANGED)
    self->UpdateText();
  return true;
}

}  // namespace

// ---- shared ---------------------------------------------------------------------

CrContext* CrStepContext(void* createMsg) {
  auto* context =
      static_cast<CrContext*>(createMsg ? *static_cast<void**>(createMsg) : nullptr);
  ASSERTMSG(context, "msg.createParam");
  return context;
}

void CrStepOnShow(u32 frameId, const void* msg) {
  if (FrameMsgValueOf(msg))
    FrameSendMessage(FrameGetChild(frameId, CR_STEP_CHILD_CAROUSEL), UI_CARD_MSG_RESTART_FADE,
                     nullptr, nullptr);
}

u32 CrStepCreateCarousel(u32 frameId, const UiCardSelectParams& params) {
  if (const u32 old = FrameGetChild(frameId, CR_STEP_CHILD_CAROUSEL))
    FrameDestroy(old);
  UiCardSelectParams copy = params;
  const u32 carousel = FrameCreate(frameId, FRAME_STYLE_FILL_PARENT, CR_STEP_CHILD_CAROUSEL,
                                   &UiCardSelectProc, &copy, nullptr);
  FrameSetTextStyle(carousel, CAROUSEL_TEXT_STYLE);
  return carousel;
}

HGrMaterial CrStepCardMaterial(u32 artFile, u32 textureFlags, u32 materialFlags) {
  char16_t name[FILE_ID_MAX_PATH];
  FileIdToName(artFile, name);
  HGrTexture texture = GrTextureCreateFromFile(name, textureFlags);
  if (!texture)
    return nullptr;
  HGrMaterial material = CrStepMaterial(texture, materialFlags);
  HandleClose(texture);
  return material;
}

HGrMaterial CrStepMaterial(HGrTexture texture, u32 materialFlags) {
  const u32 op = 0, layerFlags = CARD_LAYER_FLAGS;
  return GrMaterialCreate(1, &texture, &op, &layerFlags, nullptr, nullptr, materialFlags, 0);
}

void CrStepSetCaption(u32 carousel, u32 index, u32 flags, const std::u16string& coded) {
  UiCardSelectCaption caption = {index, flags, carousel, coded.c_str()};
  FrameSendMessage(carousel, UI_CARD_MSG_SET_CAPTION, &caption, nullptr);
}

const UiCardSelectNotify* CrStepSelection(const void* msg) {
  const auto* n = static_cast<const FrameNotifyRecord*>(msg);
  if (!n || n->childId != CR_STEP_CHILD_CAROUSEL || n->notifyId != UI_CARD_NOTIFY_SELECT ||
      !n->param)
    return nullptr;
  return reinterpret_cast<const UiCardSelectNotify*>(n->param);
}

u32 CrProfessionVisibleCards(u32 chapter) { return chapter == 1 ? 8 : 10; }

std::vector<u32> CrProfessionGetCards(u32 frameId) {
  for (const CProfession* step : s_professions)
    if (step->m_frame == frameId)
      return step->m_cards;
  return {};
}

u32 CrChapterProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return UiCtlInstanceProc<CChapter>(hdr, msg, param);
}

u32 CrProfessionProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return UiCtlInstanceProc<CProfession>(hdr, msg, param);
}
