// The message panel of the login frame and its announcements.
#include "game/ui/account/actmotd.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "base/os/errdump/ederror.h"
#include "base/os/ostime.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"
#include "base/rtl/token.h"
#include "base/rtl/time.h"
#include "base/services/profile.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctltextml.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/frametext.h"
#include "engine/text/text.h"
#include "game/const/const.h"
#include "game/ui/controls/uictlinstance.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/uiapi.h"
#include "net/cli/netcli.h"

// ---------------------------------------------------------------------------
// Announcements

namespace {

constexpr u32 WORD_CHARS = 256;
constexpr u32 SERVER_DATA_FILE = 10;
constexpr u64 UNIX_EPOCH_FILE_SECONDS = 11644473600ull;

constexpr TokenPair kTokens[] = {
    {u"LangEnglish", 0x1},       {u"LangKorean", 0x2},      {u"LangFrench", 0x4},
    {u"LangGerman", 0x8},        {u"LangItalian", 0x10},    {u"LangSpanish", 0x20},
    {u"LangCHT", 0x40},          {u"LangCHS", 0x80},        {u"LangJPN", 0x100},
    {u"LangPolish", 0x200},      {u"LangRussian", 0x400},   {u"LocAmerica", 0x10000},
    {u"LocKorea", 0x20000},      {u"LocEurope", 0x40000},   {u"LocCHT", 0x80000},
    {u"LocJPN", 0x100000},       {u"LocCHS", 0x200000},     {u"LocCHN", 0x400000},
};

const CTokenTable& Tokens() {
  static const CTokenTable table = [] {
    CTokenTable t;
    TokenTableInit(&t, u32(std::size(kTokens)), kTokens);
    return t;
  }();
  return table;
}

// A yearly window in UTC; `toNextYear` ends it in the following year.
struct CalendarRow {
  s32 fromMonth, fromDay, fromHour;
  s32 toMonth, toDay, toHour;
  bool toNextYear;
  u32 headerId, bodyId;
};
constexpr CalendarRow kCalendar[] = {
    {1, 24, 20, 2, 7, 20, false, 99835, 99836},    {6, 20, 19, 7, 4, 19, false, 99845, 99846},
    {10, 11, 19, 11, 2, 20, false, 99855, 99856},  {12, 12, 20, 1, 2, 20, true, 99859, 99860},
    {1, 1, 0, 1, 2, 20, false, 99859, 99860},      {3, 7, 19, 3, 21, 19, false, 99837, 99838},
    {4, 1, 7, 4, 2, 7, false, 99839, 99840},       {4, 3, 19, 4, 17, 19, false, 99841, 99842},
    {4, 15, 19, 5, 6, 19, false, 99843, 99844},    {7, 17, 19, 7, 31, 19, false, 99847, 99848},
    {8, 18, 19, 9, 1, 19, false, 99849, 99850},    {9, 6, 19, 9, 20, 19, false, 99851, 99852},
    {10, 1, 7, 11, 1, 8, false, 99853, 99854},     {11, 14, 20, 11, 28, 20, false, 99857, 99858},
};

struct RotationRow {
  u32 value, headerId, bodyId;
};
constexpr RotationRow kRotationA[] = {
    {24, 100075, 100076}, {12, 100069, 100070},  {25, 100073, 100074},
    {23, 100081, 100082}, {128, 100085, 100086}, {129, 100079, 100080},
    {130, 100071, 100072}, {131, 100077, 100078}, {132, 100083, 100084},
};
constexpr RotationRow kRotationB[] = {
    {28, 100057, 100058}, {9, 100065, 100066},  {14, 100063, 100064},
    {92, 100067, 100068}, {6, 100059, 100060},  {30, 100061, 100062},
};

std::string Utf8(const char16_t* text) {
  char buffer[4 * WORD_CHARS + 1];
  StrToUtf8(buffer, text, sizeof(buffer));
  return buffer;
}

bool Blank(char16_t c) {
  return c == u' ' || c == u'\t';
}

// Unix seconds of a UTC date; 0 for a date that does not exist.
u64 UnixOf(s32 year, s32 month, s32 day, s32 hour) {
  const OsTimeDesc desc = {year, month, day, 0, hour, 0, 0};
  const u64 fileTime = OsTimeFromDesc(&desc);
  return fileTime ? fileTime / 10000000ull - UNIX_EPOCH_FILE_SECONDS : 0;
}

s32 YearOf(u64 unixSeconds) {
  OsTimeDesc desc = {};
  OsTimeToDesc((unixSeconds + UNIX_EPOCH_FILE_SECONDS) * 10000000ull, &desc);
  return desc.year;
}

template <size_t N>
void AddRotation(const RotationRow (&rows)[N], u32 value, std::vector<ActMotdEntry>* out) {
  for (const RotationRow& r : rows) {
    if (r.value == value) {
      out->push_back({u"...", u"...", r.headerId, r.bodyId});
      return;
    }
  }
}

// A value of the file, cut to `chars` with a log line.
std::u16string Read(HProfile profile, const char16_t* section, const char16_t* key, u32 chars) {
  std::u16string value = ProfileGetString(profile, section, key, u"", 0);
  if (value.size() > chars) {
    LogPrintfAnsi(2, "MotD file: key '%s' of a section is %zu characters, cut to %u",
                  Utf8(key).c_str(), value.size(), chars);
    value.resize(chars);
  }
  return value;
}

}  // namespace

bool ActMotdParseFlags(const char16_t* value, u32* flags) {
  *flags = 0;
  const char16_t* at = value ? value : u"";
  while (*at) {
    while (Blank(*at))
      ++at;
    if (!*at)
      break;
    const char16_t* start = at;
    while (*at && !Blank(*at))
      ++at;
    char16_t word[WORD_CHARS + 1];
    const size_t length = std::min<size_t>(size_t(at - start), WORD_CHARS);
    std::memcpy(word, start, length * sizeof(char16_t));
    word[length] = 0;
    const char16_t* cursor = word;
    u32 bit = 0;
    if (!TokenTableMatch(&Tokens(), &cursor, &bit)) {
      LogPrintfAnsi(2, "Unknown flag token '%s' in MotD file", Utf8(word).c_str());
      return false;
    }
    *flags |= bit;
  }
  return true;
}

u32 ActMotdMask(u32 territory, u32 language) {
  return (0x10000u << (territory % 32)) | (1u << (language % 32));
}

bool ActMotdSectionShown(const ActMotdSection& section, u32 mask) {
  u32 exact = 0, partial = 0;
  if (!ActMotdParseFlags(section.exact.c_str(), &exact) ||
      !ActMotdParseFlags(section.partial.c_str(), &partial))
    return false;
  return (exact & mask) == exact && (partial == 0 || (partial & mask) != 0);
}

std::vector<ActMotdSection> ActMotdReadFile() {
  std::vector<ActMotdSection> sections;
  char16_t name[3];
  FileIdToName(SERVER_DATA_FILE, name);
  HProfile profile = ProfileCreate();
  if (!ProfileAddFile(profile, name)) {
    HandleClose(profile);
    return sections;
  }
  HProfSectionEnum e = ProfileEnumSections(profile);
  while (const char16_t* section = e ? ProfileSectionEnumNext(e) : nullptr) {
    // The lines before the first section name no announcement.
    if (!section[0] || StrCmpI(section, u"ChatFilter") == 0)
      continue;
    if (sections.size() == ACT_MOTD_FILE_SECTIONS) {
      LogPrintfAnsi(2, "MotD file: more than %u announcements, the rest left out",
                    ACT_MOTD_FILE_SECTIONS);
      break;
    }
    sections.push_back({section, Read(profile, section, u"exact", ACT_MOTD_HEADER_CHARS),
                        Read(profile, section, u"partial", ACT_MOTD_HEADER_CHARS),
                        Read(profile, section, u"header", ACT_MOTD_HEADER_CHARS),
                        Read(profile, section, u"text", ACT_MOTD_BODY_CHARS)});
  }
  if (e)
    HandleClose(e);
  HandleClose(profile);
  return sections;
}

std::vector<ActMotdEntry> ActMotdCollect(const std::vector<ActMotdSection>& sections, u32 mask,
                                         u64 unixSeconds, u32 rotationA, u32 rotationB) {
  std::vector<ActMotdEntry> out;
  for (const ActMotdSection& s : sections) {
    if (StrCmpI(s.name.c_str(), u"ChatFilter") == 0 || !ActMotdSectionShown(s, mask))
      continue;
    out.push_back({s.header, s.text, ACT_MOTD_TEXT_LITERAL, ACT_MOTD_TEXT_LITERAL});
  }
  const s32 year = YearOf(unixSeconds);
  for (const CalendarRow& r : kCalendar) {
    const u64 from = UnixOf(year, r.fromMonth, r.fromDay, r.fromHour);
    const u64 to = UnixOf(year + (r.toNextYear ? 1 : 0), r.toMonth, r.toDay, r.toHour);
    if (from < unixSeconds && unixSeconds < to)
      out.push_back({u"...", u"...", r.headerId, r.bodyId});
  }
  AddRotation(kRotationA, rotationA, &out);
  AddRotation(kRotationB, rotationB, &out);
  return out;
}

// ---------------------------------------------------------------------------
// The panel

namespace actmotd_impl {

constexpr u32 CHILD_ANNOUNCE = 0;
constexpr u32 CHILD_LIST = 1;
constexpr u32 ENTRY_CHILD_EXPAND = 0;
constexpr u32 ENTRY_CHILD_HEADER = 1;
constexpr u32 ENTRY_CHILD_BODY = 2;
constexpr u32 TEXT_ANNOUNCE = 33250;
constexpr u32 TEXT_LITERAL_LINE = 8;
constexpr u32 ART_BORDER = 192406;
constexpr u32 SOUND_TOGGLE = 175330;
constexpr u32 LANGUAGE_TRADITIONAL_CHINESE = 6;
constexpr u32 EVENT_SERVER_TERRITORY = 10;  // the login server's hello
constexpr u32 EVENT_DATA_FILE_DONE = 51;
constexpr float ENTRY_WIDTH = 310;
constexpr float BORDER = 16;
constexpr float FADE_SECONDS = 0.25f;
constexpr u32 LINK_CHARS = 256;

struct EntryParam {
  const ActMotdEntry* entry;
  bool first;
};

std::u16string Coded(u32 id, const std::u16string& literal) {
  if (id != ACT_MOTD_TEXT_LITERAL) {
    const char16_t* coded = TextEncode(id);
    return coded ? coded : u"";
  }
  const char16_t* coded =
      TextEncodeParams(TEXT_LITERAL_LINE, TEXT_PARAM_STR1, TextLiteral(literal.c_str()).c_str());
  return coded ? coded : u"";
}

// The width entries are measured at: the panel's, never over 310.
float EntryWidth(float available) {
  return available > 20 ? std::min(ENTRY_WIDTH, available - 20) : ENTRY_WIDTH;
}

void MeasureAt(u32 frame, float width, float out[2]) {
  out[0] = out[1] = 0;
  if (!frame)
    return;
  const float avail[2] = {width, 100000};
  FrameMeasure(out, frame, avail);
}

void Place(u32 frame, float x, float y, float w, float h) {
  if (!frame)
    return;
  const float pos[2] = {x, y};
  const float size[2] = {w, h};
  FrameSetRect(frame, pos, size);
}

class CEntry : public UiCtlInstance {
 public:
  static bool OnMessage(const FrameMsgHeader*, void*, void*, u32*) { return false; }

  void OnCreate(void* createParam) override {
    const auto* p = createParam ? *static_cast<EntryParam**>(createParam) : nullptr;
    ASSERTMSG(p && p->entry, "msg.createParam");
    if (!p || !p->entry)
      return;
    const bool chinese = TextGetLanguage() == LANGUAGE_TRADITIONAL_CHINESE;
    const u32 style = chinese ? 1 : 7;
    const u32 colour = chinese ? 0xFFFFFFFF : 0xFFF0F0F0;
    const u32 header = FrameCreate(m_frame, 0x300, ENTRY_CHILD_HEADER, &CtlTextMlProc, nullptr,
                                   u"Header");
    const u32 body = FrameCreate(m_frame, 0x301, ENTRY_CHILD_BODY, &CtlTextMlProc, nullptr,
                                 u"Body");
    const std::u16string headerText = Coded(p->entry->headerId, p->entry->header);
    const std::u16string bodyText = Coded(p->entry->bodyId, p->entry->body);
    for (auto [frame, text] : {std::pair{header, &headerText}, std::pair{body, &bodyText}}) {
      if (!frame)
        continue;
      FrameSetTextStyle(frame, style);
      FrameSendMessage(frame, CTL_TEXTML_MSG_SET_TEXT_COLOR, const_cast<u32*>(&colour), nullptr);
      FrameSendMessage(frame, CTL_TEXTML_MSG_SET_TEXT_FLAGS, FrameMsgValue(272), nullptr);
      CtlTextMlSetCodedText(frame, text->c_str());
    }
    const u32 expand = FrameCreate(m_frame, CTLBTN_STYLE_CHECKBOX, ENTRY_CHILD_EXPAND,
                                   &UiCtlBtnProc, nullptr, u"Expand");
    if (expand)
      FrameSetCursorId(expand, 1);
    if (header)
      FrameSetCursorId(header, 1);
    if (p->first)
      Toggle(false);
  }

  void OnNotify(void* msg) override {
    const auto* n = static_cast<const FrameNotifyRecord*>(msg);
    if (!n)
      return;
    // The expand box's click, or a click on the header (or a link in it).
    if ((n->childId == ENTRY_CHILD_EXPAND && n->notifyId == CTLBTN_NOTIFY_CLICK) ||
        (n->childId == ENTRY_CHILD_HEADER &&
         (n->notifyId == FRAME_NOTIFY_MOUSE || n->notifyId == CTL_TEXTML_NOTIFY_ANCHOR)))
      Toggle(true);
    else if (n->childId == ENTRY_CHILD_BODY && n->notifyId == CTL_TEXTML_NOTIFY_ANCHOR)
      OpenLink(n->value);
    else if (n->notifyId == CTL_TEXTML_NOTIFY_DECODED)
      Relayout();  // a text arrived: the entry's size changes
  }

  void OnLayout(void* msg) override {
    const auto* m = static_cast<const FrameLayoutMsg*>(msg);
    if (!m || m->width <= 0 || m->height <= 0)
      return;
    const float width = EntryWidth(m->width);
    float header[2], body[2];
    MeasureAt(FrameGetChild(m_frame, ENTRY_CHILD_HEADER), width, header);
    MeasureAt(FrameGetChild(m_frame, ENTRY_CHILD_BODY), width, body);
    float y = 10;
    if (m_expanded) {
      Place(FrameGetChild(m_frame, ENTRY_CHILD_BODY), 20, 10, body[0], body[1]);
      y += body[1] + 10;
    }
    Place(FrameGetChild(m_frame, ENTRY_CHILD_HEADER), 20, y, header[0], header[1]);
    Place(FrameGetChild(m_frame, ENTRY_CHILD_EXPAND), 0, y + header[1] - 16 + 3, 16, 16);
  }

  void OnMeasure(void* msg) override {
    auto* m = static_cast<FrameMeasureMsg*>(msg);
    if (!m || !m->outDims)
      return;
    const float width = EntryWidth(m->availWidth);
    float header[2], body[2];
    MeasureAt(FrameGetChild(m_frame, ENTRY_CHILD_HEADER), width, header);
    m->outDims[0] = header[0] + 20;
    m->outDims[1] = header[1] + 20;
    if (m_expanded) {
      MeasureAt(FrameGetChild(m_frame, ENTRY_CHILD_BODY), width, body);
      m->outDims[1] += body[1] + 10;
    }
  }

  void Relayout() {
    FrameUpdateLayout(m_frame);
    if (const u32 list = FrameGetParent(m_frame))
      FrameUpdateLayout(list);
  }

  void Toggle(bool sound) {
    if (sound) {
      char16_t name[FILE_ID_MAX_PATH];
      FileIdToName(SOUND_TOGGLE, name);
      UiPlaySound(name, false);
    }
    m_expanded = !m_expanded;
    if (const u32 body = FrameGetChild(m_frame, ENTRY_CHILD_BODY))
      FrameShow(body, m_expanded);
    Relayout();
    if (const u32 expand = FrameGetChild(m_frame, ENTRY_CHILD_EXPAND))
      FrameSendMessage(expand, CTLBTN_MSG_SET_CHECKED, FrameMsgValue(m_expanded ? 1 : 0), nullptr);
  }

  void OpenLink(u32 anchor) {
    const u32 body = FrameGetChild(m_frame, ENTRY_CHILD_BODY);
    char16_t link[LINK_CHARS] = {};
    CtlTextMlGetAnchorCoded(body, anchor, link, LINK_CHARS);
    if (!link[0])
      CtlTextMlGetAnchorText(body, anchor, link, LINK_CHARS);
    // Only web addresses leave the program (UiLaunchUrlW refuses the rest).
    UiLaunchUrlW(link);
  }

  bool m_expanded = false;
};

class CPanel : public UiCtlInstance {
 public:
  static bool OnMessage(const FrameMsgHeader* hdr, void* msg, void* param, u32* result) {
    (void)msg;
    if (hdr->msgId != FRAME_MSG_GET_BORDERS)
      return false;
    if (auto* borders = static_cast<float*>(param))
      for (u32 i = 0; i < 4; ++i)
        borders[i] = BORDER;
    *result = 0;
    return true;
  }

  void OnCreate(void*) override {
    const u32 announce =
        FrameCreate(m_frame, 0, CHILD_ANNOUNCE, &CtlTextProc, nullptr, u"Announce");
    if (announce) {
      FrameSetTextStyle(announce, 8);
      FrameSendMessage(announce, CTLTEXT_MSG_SET_CODED_TEXT,
                       const_cast<char16_t*>(TextEncode(TEXT_ANNOUNCE)), nullptr);
    }
    FrameCreate(m_frame, 0x20000, CHILD_LIST, &UiCtlViewProc, nullptr, u"List");
    FrameSetOpacity(m_frame, 0);
    FrameRegisterMessage(m_frame, FRAME_MSG_LANGUAGE);
    FrameRegisterMessage(m_frame, FRAME_MSG_SYSTEM_EVENT);
    Rebuild();
    FrameSetForm(m_frame, u"Motd");
  }

  void OnPaintDone(void* msg) override {
    const auto* m = static_cast<const FramePaintDoneMsg*>(msg);
    if (!m || !(m->invalidLayers & 1))
      return;
    // Over the whole panel: the client area and its 16-unit border.
    const float local[4] = {-BORDER, -BORDER, m->width + BORDER, m->height + BORDER};
    char16_t name[FILE_ID_MAX_PATH];
    FileIdToName(ART_BORDER, name);
    FrameAddArtBorder(m_frame, local, name, Coord2u{128, 128}, 7, 26, 0, nullptr);
  }

  void OnLanguage(void*) override { Rebuild(); }

  void OnSystemEvent(void* msg) override {
    const auto* e = static_cast<const FrameSystemEventMsg*>(msg);
    if (e && (e->type == EVENT_SERVER_TERRITORY || e->type == EVENT_DATA_FILE_DONE))
      Rebuild();
  }

  void Rebuild() {
    FrameFadeOpacity(m_frame, 1, 0, FADE_SECONDS, 0);
    u32 territory = 0;
    if (NetCliGetLoginServerStatus(&territory) == -1)
      return;
    if (territory == 0xFFFFFFFFu)
      territory = 0;
    const u32 list = FrameGetChild(m_frame, CHILD_LIST);
    if (!list)
      return;
    CtlViewCreatePage(list, 0, &CtlFrameListProc, nullptr);
    const u32 page = CtlViewGetPage(list);
    // The language the texts show in (the interface's, or its preview).
    const u32 mask = ActMotdMask(territory, TextGetLanguage());
    // One clock for the calendar and the week (the game's, which tests set).
    const u64 fileTime = TimeGetFileTime();
    const std::vector<ActMotdEntry> entries =
        ActMotdCollect(ActMotdReadFile(), mask, fileTime / 10000000ull - UNIX_EPOCH_FILE_SECONDS,
                       ConstGetWeeklyRotationAAt(fileTime), ConstGetWeeklyRotationBAt(fileTime));
    for (u32 n = 0; n < entries.size(); ++n) {
      EntryParam p = {&entries[n], n == 0};
      CtlFrameListAddItem(page, 0, n, &ActMotdEntryProc, &p);
    }
    if (!entries.empty())
      FrameFadeOpacity(m_frame, 0, 1, FADE_SECONDS, 0);
  }
};

}  // namespace actmotd_impl

u32 ActMotdProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return UiCtlInstanceProc<actmotd_impl::CPanel>(hdr, msg, param);
}

u32 ActMotdEntryProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return UiCtlInstanceProc<actmotd_impl::CEntry>(hdr, msg, param);
}
