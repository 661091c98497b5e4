// The notify text, the hint and the title labels.
#include "game/ui/game/gmnotify.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/rtl/array.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlinstance.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctltextml.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/frametext.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grtexture.h"
#include "engine/text/text.h"
#include "game/char/charcli.h"
#include "game/const/const.h"
#include "game/guild/cli/guildcli.h"
#include "game/mission/missioncli.h"
#include "game/ui/controls/uictlhint.h"
#include "game/ui/game/context/gmapi.h"
#include "game/ui/game/controls/gmctlskimage.h"
#include "game/uimsg/uimsg.h"

// Named after the file: the library's files compile in batches.
namespace gmnotify_impl {

constexpr u32 TIMER_SHOW = 0;
constexpr float FADE_SECONDS = 1;
// A query of the tests and the game view: param float*, the display seconds.
constexpr u32 MSG_GET_SECONDS = 90;

void NoMouse(u32 frame) {
  FrameSetMouseFlags(frame, 0, 0xFFFFFFFF);
}

// Asks the queue whether the notice may show now.
bool MayShow(u32 frame) {
  u32 answer = 0;
  FrameNotify(frame, GM_NOTIFY_ASK_SHOW, 0, reinterpret_cast<unsigned_ptr>(&answer));
  return answer != 0;
}

void HideNow(u32 frame, void* out) {
  if (out)
    *static_cast<u32*>(out) = 0;
  FrameKillTimer(frame, TIMER_SHOW);
  FrameFadeOpacity(frame, 1, 0, FADE_SECONDS, FRAME_FADE_DESTROY);
}

// The reading time is over: fade out and tell the queue.
void Expire(u32 frame) {
  FrameKillTimer(frame, TIMER_SHOW);
  FrameFadeOpacity(frame, 1, 0, FADE_SECONDS, FRAME_FADE_DESTROY);
  FrameNotify(frame, GM_NOTIFY_GONE, 0, 0);
}

// What the notify text and the hint share as notices of a queue: they show
// once their reading time is known and the queue lets them, stay until the
// show timer ends, then fade out and tell the queue they have gone.
class CNotice : public CtlInstance {
 public:
  float m_seconds = 0;  // the reading time, 0 until it is known

 protected:
  virtual void Show() = 0;
  // The answer to MSG_GET_SECONDS.
  virtual float DisplaySeconds() const = 0;

  // Show again, hide now, the seconds query and the show timer; false for
  // every other message.
  bool OnQueueMessage(u32 msgId, void* msg, void* param) {
    switch (msgId) {
      case GM_NOTIFY_MSG_SHOW:
        if (m_seconds > 0)
          Show();
        return true;
      case GM_NOTIFY_MSG_HIDE:
        HideNow(m_frameId, param);
        return true;
      case MSG_GET_SECONDS:
        if (param)
          *static_cast<float*>(param) = DisplaySeconds();
        return true;
      case FRAME_MSG_TIMER: {
        const auto* t = static_cast<const FrameTimerMsg*>(msg);
        if (t && t->timerId == TIMER_SHOW)
          Expire(m_frameId);
        return true;
      }
    }
    return false;
  }

  // The text has decoded: its reading time, and the notice shows if the
  // queue lets it.
  void OnTextDecoded(const TArray<char16_t>& decoded) {
    m_seconds = GmGetTextDisplaySeconds(decoded.Count() ? decoded.Ptr() : u"");
    if (MayShow(m_frameId))
      Show();
  }
};

// The display seconds a notice answers, 0 when the frame has gone.
float AskDisplaySeconds(u32 frame) {
  float seconds = 0;
  if (FrameIsValid(frame))
    FrameSendMessage(frame, MSG_GET_SECONDS, nullptr, &seconds);
  return seconds;
}

// ---- the notify text ----

constexpr u32 NOTIFY_TEXT_STYLES = 0x24300;
constexpr u32 NOTIFY_TEXT_STYLE = 8;
constexpr u32 NOTIFY_TEXT_FLAGS = 8;
constexpr u32 NOTIFY_TEXT_COLOUR = 0xFFF0F0F0;
constexpr float NOTIFY_MIN_SECONDS = 4;

class CNotifyText : public CNotice {
 public:
  static void BaseInfo(FrameClassInfo*) {}

  void OnCreate(void* createParam) {
    const auto* record = static_cast<const UiMsgText*>(createParam);
    ASSERTMSG(record && record->text && *record->text, "msg.text");
    const char16_t* text = record && record->text ? record->text : u"";
    const u32 child = FrameCreate(m_frameId, NOTIFY_TEXT_STYLES, GM_NOTIFY_CHILD_TEXT,
                                  &CtlTextProc, const_cast<char16_t*>(text), nullptr);
    if (child) {
      FrameSetTextStyle(child, NOTIFY_TEXT_STYLE);
      FrameSendMessage(child, CTLTEXT_MSG_SET_TEXT_FLAGS, FrameMsgValue(NOTIFY_TEXT_FLAGS),
                       nullptr);
      u32 colour = NOTIFY_TEXT_COLOUR;
      FrameSendMessage(child, CTLTEXT_MSG_SET_COLOR, &colour, nullptr);
    }
    NoMouse(m_frameId);
    FrameSetOpacity(m_frameId, 0);
  }

  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    if (OnQueueMessage(hdr->msgId, msg, param))
      return 0;
    switch (hdr->msgId) {
      case FRAME_MSG_NOTIFY: {
        const auto* n = static_cast<const FrameNotifyRecord*>(msg);
        if (n && n->childId == GM_NOTIFY_CHILD_TEXT && n->notifyId == CTLTEXT_NOTIFY_DECODED &&
            m_seconds == 0) {
          TArray<char16_t> decoded;
          CtlTextGetDecodedText(n->frameId, &decoded);
          OnTextDecoded(decoded);
          return 0;
        }
        break;
      }
      case FRAME_MSG_MEASURE: {
        auto* m = static_cast<FrameMeasureMsg*>(msg);
        if (m && m->outDims)
          if (const u32 text = FrameGetChild(m_frameId, GM_NOTIFY_CHILD_TEXT)) {
            const float avail[2] = {m->availWidth, 0};
            FrameMeasure(m->outDims, text, avail);
          }
        return 0;
      }
      case FRAME_MSG_LAYOUT:
        return CtlLayoutFillChild(hdr, msg, param, GM_NOTIFY_CHILD_TEXT);
    }
    return FrameCallBaseProc(hdr, msg, param);
  }

  float m_display = 0;

 private:
  float DisplaySeconds() const override { return m_display; }

  void Show() override {
    FrameFadeOpacity(m_frameId, 0, 1, FADE_SECONDS, 0);
    m_display = GmNotifyDisplaySeconds(m_seconds);
    FrameKillTimer(m_frameId, TIMER_SHOW);
    FrameSetTimer(m_frameId, TIMER_SHOW, m_display);
  }
};

// ---- the hint ----

constexpr u32 HINT_CLASS_FLAGS = 0x20;
constexpr u32 HINT_KIND_START = 18;
constexpr u32 HINT_TEXT_STYLE = 7;
constexpr u32 HINT_TEXT_STYLES = 768;
constexpr u32 HINT_PICTURE_STYLES = 0x8000;
constexpr u32 HINT_PICTURE_OP = 7;
constexpr u32 HINT_PICTURE_LAYER_FLAGS = 18;
constexpr u32 HINT_PICTURE_MATERIAL_FLAGS = 992;
constexpr float HINT_GAP = 4;

class CHint : public CNotice {
 public:
  static void BaseInfo(FrameClassInfo* info) {
    if (!info)
      return;
    *info->baseProc = &UiCtlHintProc;
    if (info->baseFlags)
      *info->baseFlags = HINT_CLASS_FLAGS;
  }

  void OnCreate(void* createParam) {
    const auto* hint = static_cast<const UiMsgHint*>(createParam);
    ASSERTMSG(hint, "createParam");
    if (!hint)
      return;
    m_kind = hint->kind;
    m_seconds = float(hint->ms) / 1000.0f;
    FrameSetTextStyle(m_frameId, HINT_TEXT_STYLE);
    if (m_kind >= GM_HINT_KIND_SLOT_FIRST && m_kind <= GM_HINT_KIND_SLOT_LAST)
      MakeSkill(m_kind - GM_HINT_KIND_SLOT_FIRST);
    else
      MakePicture(hint->pictureFile);
    if (hint->text && *hint->text) {
      const u32 text = FrameCreate(m_frameId, HINT_TEXT_STYLES, GM_HINT_CHILD_TEXT,
                                   &CtlTextMlProc, const_cast<char16_t*>(hint->text), nullptr);
      if (text)
        NoMouse(text);
    }
    FrameSetOpacity(m_frameId, 0);
  }

  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    if (OnQueueMessage(hdr->msgId, msg, param))
      return 0;
    switch (hdr->msgId) {
      case FRAME_MSG_NOTIFY: {
        const auto* n = static_cast<const FrameNotifyRecord*>(msg);
        if (n && n->childId == GM_HINT_CHILD_TEXT && n->notifyId == CTL_TEXTML_NOTIFY_DECODED) {
          if (m_seconds == 0) {
            TArray<char16_t> decoded;
            CtlTextMlGetDecodedText(n->frameId, &decoded);
            OnTextDecoded(decoded);
          }
          return 0;
        }
        break;
      }
      case FRAME_MSG_PLACED: {
        const u32 result = FrameCallBaseProc(hdr, msg, param);
        bool left = false;
        CtlScreenHalves(m_frameId, nullptr, &left);
        if (left != m_left) {
          m_left = left;
          FrameInvalidateLayout(m_frameId);
        }
        return result;
      }
      case FRAME_MSG_MEASURE:
        return CtlMeasureWith(msg, [&](float w, float, float* out) { Measure(w, out); });
      case FRAME_MSG_LAYOUT:
        return CtlLayoutThen(hdr, msg, param, [&](float w, float h) { Arrange(w, h); });
    }
    return FrameCallBaseProc(hdr, msg, param);
  }

 private:
  float DisplaySeconds() const override { return m_seconds; }

  void MakeSkill(u32 slot) {
    const u32 agent = CharCliAgentGetControlled();
    u32 skill = 0, copy = 0;
    if (agent)
      CharCliSkillBarGetSlot(agent, slot, &skill, &copy);
    if (!skill)
      return;  // an empty slot: the hint shows its text alone
    const u32 image =
        FrameCreate(m_frameId, 0, GM_HINT_CHILD_SKILL, &GmCtlSkImageProc, nullptr, nullptr);
    if (!image)
      return;
    NoMouse(image);
    FrameSendMessage(image, GM_CTL_SKILL_IMAGE_MSG_SET_AGENT, FrameMsgValue(agent), nullptr);
    FrameSendMessage(image, GM_CTL_SKILL_IMAGE_MSG_SET_SKILL, FrameMsgValue(skill), nullptr);
  }

  void MakePicture(u32 file) {
    const u32 image = FrameCreate(m_frameId, HINT_PICTURE_STYLES, GM_HINT_CHILD_PICTURE,
                                  &CtlImgProc, nullptr, nullptr);
    if (!image || !file || !GrDeviceExists())
      return;
    char16_t name[FILE_ID_MAX_PATH];
    FileIdToName(file, name);
    HGrTexture texture = GrTextureCreateFromFile(name, 0);
    if (!texture) {
      LogPrintfAnsi(2, "Hint: picture file %u not found", file);
      return;
    }
    const u32 op = HINT_PICTURE_OP, flags = HINT_PICTURE_LAYER_FLAGS;
    CtlImgArt art = {nullptr, {1, 1}, {0, 0}, {GM_HINT_PICTURE_SIZE, GM_HINT_PICTURE_SIZE}};
    art.material =
        GrMaterialCreate(1, &texture, &op, &flags, nullptr, nullptr, HINT_PICTURE_MATERIAL_FLAGS, 0);
    HandleClose(texture);
    if (art.material) {
      FrameSendMessage(image, CTLIMG_MSG_SET_ART, &art, nullptr);
      HandleClose(art.material);
    }
  }

  float ImageSize(u32* image) const {
    if ((*image = FrameGetChild(m_frameId, GM_HINT_CHILD_PICTURE)))
      return GM_HINT_PICTURE_SIZE;
    if ((*image = FrameGetChild(m_frameId, GM_HINT_CHILD_SKILL)))
      return GM_HINT_SKILL_SIZE;
    return 0;
  }

  void Measure(float availWidth, float out[2]) {
    u32 image = 0;
    const float side = ImageSize(&image);
    const float room = image ? side + HINT_GAP : 0;
    float text[2] = {0, 0};
    if (const u32 t = FrameGetChild(m_frameId, GM_HINT_CHILD_TEXT)) {
      const float avail[2] = {std::max(availWidth - room, 0.0f), 0};
      FrameMeasure(text, t, avail);
    }
    out[0] = text[0] + room;
    out[1] = std::max(text[1], side);
  }

  // The picture at the top, at the screen-ward edge; the text beside it.
  void Arrange(float width, float height) {
    u32 image = 0;
    const float side = ImageSize(&image);
    const float room = image ? side + HINT_GAP : 0;
    if (image) {
      const float pos[2] = {m_left ? 0 : width - side, height - side};
      const float size[2] = {side, side};
      FrameSetRect(image, pos, size);
    }
    if (const u32 t = FrameGetChild(m_frameId, GM_HINT_CHILD_TEXT)) {
      const float pos[2] = {m_left ? room : 0, 0};
      const float size[2] = {std::max(width - room, 0.0f), height};
      FrameSetRect(t, pos, size);
    }
  }

  void Show() override {
    FrameKillTimer(m_frameId, TIMER_SHOW);
    FrameFadeOpacity(m_frameId, 0, 1, FADE_SECONDS, 0);
    FrameSetTimer(m_frameId, TIMER_SHOW, m_seconds + 1);
    UiMsgValue shown{m_kind};
    FrameBroadcastMessage(UI_MSG_HINT_SHOWN, &shown, nullptr);
    FrameActivate(m_frameId);
  }

  u32 m_kind = HINT_KIND_START;
  bool m_left = true;
};

// ---- the labels ----

constexpr u32 LABEL_TEXT_STYLES = 0x24100;
constexpr u32 LABEL_CLASS_FLAGS = 0x80;
constexpr u32 TIMER_MAIN = 0;
constexpr u32 TIMER_SUB = 1;
constexpr u32 TIMER_END = 2;
constexpr float LABEL_GAP = 12;
constexpr float SUB_DELAY = 1;
constexpr u32 SUB_STYLE_GUILD = 8;
constexpr u32 SUB_STYLE_PLAIN = 9;
constexpr float GUILD_DEFAULT_SECONDS = 4;
constexpr float GUILD_FADE = 2;
constexpr u32 NO_TITLE_MISSION = 646;
constexpr u32 MAP_KIND_OUTPOST = 0;
constexpr u32 TITLE_HALL_TYPE = 4;
constexpr u32 TEXT_GUILD_NAME = 510;
constexpr u32 TEXT_HALL = 33061;
constexpr float TITLE_DELAY = 3;
constexpr float TITLE_DISPLAY = 6;
constexpr float TITLE_FADE = 2;

std::vector<u32> s_labels;  // sorted by frame id

void FadeAllLabels() {
  for (u32 label : s_labels) {
    if (!FrameIsValid(label))
      continue;
    for (u32 t : {TIMER_MAIN, TIMER_SUB, TIMER_END})
      FrameKillTimer(label, t);
    FrameFadeOpacity(label, 1, 0, FADE_SECONDS, FRAME_FADE_DESTROY);
  }
  s_labels.clear();
}

float Seconds(u32 packed, bool display) {
  return float(display ? packed >> 16 : packed & 0xFFFF);
}

class CLabel : public CtlInstance {
 public:
  static void BaseInfo(FrameClassInfo* info) {
    if (info && info->baseFlags)
      *info->baseFlags = LABEL_CLASS_FLAGS;
  }

  void OnCreate(void* createParam) {
    const auto* r = static_cast<const GmLabelRecord*>(createParam);
    ASSERTMSG(r, "createParam");
    if (!r)
      return;
    FadeAllLabels();
    s_labels.insert(std::lower_bound(s_labels.begin(), s_labels.end(), m_frameId), m_frameId);
    NoMouse(m_frameId);
    const u32 display = u32(std::lround(std::max(r->display, 0.0f))) & 0xFFFF;
    const u32 fade = u32(std::lround(std::max(r->fade, 0.0f))) & 0xFFFF;
    FrameSetData(m_frameId, (display << 16) | fade);
    MakeText(GM_LABEL_CHILD_MAIN, r->main, GM_LABEL_STYLE_MAIN, r->colour);
    MakeText(GM_LABEL_CHILD_SUB, r->sub, r->subStyle, r->colour);
    FrameSetTimer(m_frameId, TIMER_MAIN, std::max(r->delay, 0.0f));
  }

  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    switch (hdr->msgId) {
      case FRAME_MSG_TIMER: {
        const auto* t = static_cast<const FrameTimerMsg*>(msg);
        if (t)
          OnTimer(t->timerId);
        return 0;
      }
      case FRAME_MSG_LAYOUT:
        return CtlLayoutThen(hdr, msg, param, [&](float w, float h) { Arrange(w, h); });
    }
    return FrameCallBaseProc(hdr, msg, param);
  }

  ~CLabel() override {
    auto at = std::lower_bound(s_labels.begin(), s_labels.end(), m_frameId);
    if (at != s_labels.end() && *at == m_frameId)
      s_labels.erase(at);
  }

 private:
  void MakeText(u32 id, const char16_t* text, u32 style, u32 colour) {
    const u32 child = FrameCreate(m_frameId, LABEL_TEXT_STYLES, id, &CtlTextProc,
                                  const_cast<char16_t*>(text ? text : u""), nullptr);
    if (!child)
      return;
    FrameSetTextStyle(child, style);
    if (colour)
      FrameSendMessage(child, CTLTEXT_MSG_SET_COLOR, &colour, nullptr);
    FrameSetOpacity(child, 0);
  }

  void OnTimer(u32 timer) {
    const u32 packed = u32(FrameGetData(m_frameId));
    const float fade = Seconds(packed, false);
    FrameKillTimer(m_frameId, timer);
    switch (timer) {
      case TIMER_MAIN:
        if (const u32 main = FrameGetChild(m_frameId, GM_LABEL_CHILD_MAIN))
          FrameFadeOpacity(main, 0, 1, fade, 0);
        FrameSetTimer(m_frameId, TIMER_SUB, SUB_DELAY);
        FrameSetTimer(m_frameId, TIMER_END, Seconds(packed, true));
        break;
      case TIMER_SUB:
        if (const u32 sub = FrameGetChild(m_frameId, GM_LABEL_CHILD_SUB))
          FrameFadeOpacity(sub, 0, 1, fade, 0);
        break;
      case TIMER_END:
        FrameFadeOpacity(m_frameId, 1, 0, fade, FRAME_FADE_DESTROY);
        break;
    }
  }

  // The main text above the sub text, both centred, the pair centred
  // vertically with 12 units between them.
  void Arrange(float width, float height) {
    float sizes[2][2] = {};
    u32 texts[2] = {FrameGetChild(m_frameId, GM_LABEL_CHILD_MAIN),
                    FrameGetChild(m_frameId, GM_LABEL_CHILD_SUB)};
    const float avail[2] = {width, 0};
    for (u32 i = 0; i < 2; ++i)
      if (texts[i])
        FrameMeasure(sizes[i], texts[i], avail);
    const float total = sizes[0][1] + LABEL_GAP + sizes[1][1];
    const float top = (height + total) / 2;
    float y = top;
    for (u32 i = 0; i < 2; ++i) {
      if (!texts[i])
        continue;
      y -= sizes[i][1];
      const float pos[2] = {(width - sizes[i][0]) / 2, y};
      FrameSetRect(texts[i], pos, sizes[i]);
      y -= LABEL_GAP;
    }
  }
};

const char16_t* GuildNameText(const char16_t* name, const char16_t* tag) {
  return TextEncodeParams(TEXT_GUILD_NAME, TEXT_PARAM_STR1, name ? name : u"",
                          TEXT_PARAM_STR1 + 1, tag ? tag : u"");
}

}  // namespace gmnotify_impl

using namespace gmnotify_impl;

u32 GmNotifyEntryProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return CtlInstanceProc<CNotifyText>(hdr, msg, param);
}

float GmNotifyDisplaySeconds(float readingSeconds) {
  return std::max(readingSeconds + 1, NOTIFY_MIN_SECONDS);
}

float GmNotifyGetDisplaySeconds(u32 frame) {
  return AskDisplaySeconds(frame);
}

u32 GmHintEntryProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return CtlInstanceProc<CHint>(hdr, msg, param);
}

float GmHintGetDisplaySeconds(u32 frame) {
  return AskDisplaySeconds(frame);
}

u32 GmLabelProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return CtlInstanceProc<CLabel>(hdr, msg, param);
}

u32 GmLabelCreate(u32 parent, u32 childId, const GmLabelRecord* record) {
  ASSERTMSG(record, "record");
  if (!record || !parent)
    return 0;
  return FrameCreate(parent, 0, childId, &GmLabelProc, const_cast<GmLabelRecord*>(record), nullptr);
}

u32 GmLabelCreateGuildName(u32 parent, u32 childId, const GmGuildNameLabel* record) {
  ASSERTMSG(record, "record");
  if (!record)
    return 0;
  const bool sub = record->sub && *record->sub;
  const GmLabelRecord label = {
      record->main ? record->main : u"",
      record->sub ? record->sub : u"",
      sub && record->subFlag ? SUB_STYLE_GUILD : SUB_STYLE_PLAIN,
      record->colour,
      0,
      record->displaySeconds > 0 ? record->displaySeconds : GUILD_DEFAULT_SECONDS,
      GUILD_FADE};
  return GmLabelCreate(parent, childId, &label);
}

u32 GmLabelMapSubText(u32 locationType) {
  switch (locationType) {
    case 0:
      return 819;
    case 1:
    case 12:
    case 15:
      return 23682;
    case 2:
    case 14:
      return 23681;
    case 5:
    case 6:
      return 31435;
    case 7:
      return 818;
    case 8:
      return 1213;
    case 9:
      return 820;
    case 10:
      return 32240;
    case 11:
      return 31434;
    case 13:
      return 32241;
    case 18:
      return 71287;
    case 19:
      return 77605;
  }
  return 0;
}

u32 GmLabelGetMapTitle(u32 parent, u32 childId) {
  const u32 mission = MissionCliGetMissionId();
  if (mission == NO_TITLE_MISSION || mission >= MISSIONS)
    return 0;
  const u32 location = GmGetMapLocationType(mission);
  if (MissionCliGetMap() != MAP_KIND_OUTPOST && location != 2 && location != 14 &&
      location != 18)
    return 0;
  const ConstMissionData* record = ConstMissionGetData(mission);
  const std::u16string main = record->name < TEXTSTRS ? TextEncode(record->name) : u"";
  std::u16string sub;
  u32 style = SUB_STYLE_PLAIN;
  if (location == 4) {
    const u32 guild = GuildCliGetMemberOnlineCount();
    if (guild) {
      sub = GuildNameText(GuildCliGetName(guild), GuildCliGetTag(guild));
      style = SUB_STYLE_GUILD;
    } else {
      LogPrintfAnsi(2, "Map title: a guild's map without the player's guild");
    }
  } else if (const u32 text = GmLabelMapSubText(location)) {
    sub = TextEncode(text);
  }
  if (record->type == TITLE_HALL_TYPE)
    if (const GuildHallEntry* hall = GuildCliFindGuildHall(mission); hall && hall->name[0]) {
      const std::u16string guild = GuildNameText(hall->name, hall->tag);
      sub = TextEncodeParams(TEXT_HALL, TEXT_PARAM_CODED1, sub.c_str(), TEXT_PARAM_CODED1 + 1,
                             guild.c_str());
      style = SUB_STYLE_GUILD;
    }
  const GmLabelRecord label = {main.c_str(), sub.c_str(), style,       0,
                               TITLE_DELAY,  TITLE_DISPLAY, TITLE_FADE};
  return GmLabelCreate(parent, childId, &label);
}

void GmLabelShutdown() {
  FadeAllLabels();
}

u32 GmLabelCount() {
  return u32(s_labels.size());
}
