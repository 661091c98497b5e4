// Fuzz target of the whole client at play: the event context, the network
// client, the preference store, every game module with its rows on
// channel 0, the frame system on a recording graphics device and the root
// frame with its UI state frame stand once per process, as the program's
// start stands them. Each input then plays one visit of a map: the loading
// screen, the map's agent world and views, the controlled character's rows
// (which bring up the game view), then what the input chooses, and at the
// end the connection lost and every module reset, as leaving a map does.
//
// The input chooses; it never is a message. Its bytes pick actions: a
// received row of channel 0 (every row the modules and the network client
// registered) or of the login server's channel, built from the row's
// description with values biased to the edges (0, 1, the first agent ids,
// the largest values, -1, just past the sizes of the game's tables, float
// specials; texts empty, full, with control characters, coded markers or
// lone surrogates); time going by with the event pump (ticks, timers,
// drawing). Every row is
// encoded as the servers encode it and decoded by the client's own
// connection code, so every value reaches the modules the way a server's
// would. An assertion is a finding: the hook aborts.
//
// The net client's frame-time query (received 12) is left out: its answer
// needs the game connection the network client makes itself, which this
// target stands in for with a bare connection on the same channel.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/rtl/bytes.h"
#include "base/rtl/file.h"
#include "base/rtl/propctx.h"
#include "engine/event/eventsimclock.h"
#include "engine/event/event.h"
#include "engine/event/event_internal.h"
#include "engine/event/eventenv.h"
#include "engine/frame/frame.h"
#include "engine/gr/grddi.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grrecord.h"
#include "engine/text/text.h"
#include "game/account/cli/accountcli.h"
#include "game/agent/agent.h"
#include "game/agentview/av.h"
#include "game/char/charcli.h"
#include "game/client/clientstart.h"
#include "game/chat/chatwhisper.h"
#include "game/chat/chatlog.h"
#include "game/cinematic/cinecli.h"
#include "game/comm/commcli.h"
#include "game/download/download.h"
#include "game/gadget/gadgetcli.h"
#include "game/guild/cli/guildcli.h"
#include "game/item/cli/itemcli.h"
#include "game/main/clientmain.h"
#include "game/mission/missioncli.h"
#include "game/param/param.h"
#include "game/party/cli/partycli.h"
#include "game/pref/pref.h"
#include "game/trade/cli/tradecli.h"
#include "game/ui/loading/ldframe.h"
#include "game/ui/uiapi.h"
#include "game/ui/uicontext.h"
#include "game/ui/uiroot.h"
#include "game/uimsg/uimsg.h"
#include "net/cli/gcauthmsg.h"
#include "net/cli/gcinternal.h"
#include "net/cli/netcli.h"
#include "net/cli/netcli_fuzzkey.h"
#include "net/gamemsg/agentmsg.h"
#include "net/gamemsg/charmsg.h"
#include "net/msg/msgchannel.h"
#include "net/msg/msgcodec.h"
#include "net/msg/msgconn.h"
#include "platform/net/net.h"
#include "platform/registry/registry.h"
#include "tools/testing/fuzzinput.h"

namespace {

// ---- the input ----

// Sizes of the game's tables and the limits of its fields, each with its
// neighbours: where an index check is one off, these find it.
constexpr u32 kEdges[] = {2,      3,      7,      8,          15,         16,         31,
                          32,     63,     64,     99,         100,        127,        128,
                          255,    256,    511,    512,        876,        877,        878,
                          1023,   1024,   2047,   2048,       4095,       4096,       8192,
                          0x7FFF, 0x8000, 0xFFFF, 0x10000,    0xFFFFFF,   0x1000000,  0x7FFFFFFE,
                          0x7FFFFFFF, 0x80000000, 0x80000001, 0xFFFFFFFE, 0xFFFFFFFF};
// Float bits: not a number, the infinities, -0, the largest, the smallest
// normal, and values far off any map.
constexpr u32 kFloats[] = {0x7FC00000, 0xFFC00000, 0x7F800000, 0xFF800000, 0x80000000,
                           0x7F7FFFFF, 0xFF7FFFFF, 0x00800000, 0x3F800000, 0xBF800000,
                           0x4E6E6B28, 0xCE6E6B28, 0x461C4000, 0xC61C4000};

u32 IValue(CFuzzInput& in) {
  const u8 pick = in.Byte();
  switch (pick % 11) {
    case 0:
      return 0;
    case 1:
      return 1 + (pick / 11) % 4;  // the first ids: agent 1 is the controlled character
    case 2:
    case 3:
      return kEdges[in.Byte() % std::size(kEdges)];
    case 4:
      return kFloats[in.Byte() % std::size(kFloats)];
    case 5:
      return in.Word();
    case 6:
      return in.Byte();
    case 7:
      return 0xFFFFFFFF - in.Byte() % 4;  // -1 .. -4
    case 8:
      return u32(in.Byte()) | u32(in.Byte()) << 8;
    case 9:
      return 1;
    default:
      return pick / 11;  // small
  }
}

// Texts: the shapes that have broken text handling before, and any units.
std::vector<std::u16string>& CodedSamples() {
  static std::vector<std::u16string> s_samples;
  return s_samples;
}

std::u16string IText(CFuzzInput& in, u32 units) {
  std::u16string s;
  const u8 pick = in.Byte();
  switch (pick % 10) {
    case 0:
      break;
    case 1:
      s.assign(units, u'W');
      break;
    case 2:
      s = u"A\tB\nC\rD";
      s += char16_t(1);
      s += char16_t(2);
      s += char16_t(3);
      s += char16_t(0x7F);
      s += u"E";
      break;
    case 3:
      if (!CodedSamples().empty())
        s = CodedSamples()[in.Byte() % CodedSamples().size()];
      break;
    case 4: {
      // Coded words: string ids, the more bit, parameter kinds, the
      // concatenation and end marks in any order.
      const u32 length = 1 + in.Byte() % 12;
      static constexpr char16_t kWords[] = {0x0100, 0x0101, 0x0102, 0x0107, 0x0108, 0x010A,
                                            0x010D, 0x010F, 0x8101, 0x8000, 0xFFFF, 0x0001,
                                            0x0002, 0x0003, 0x000A, 0x7F00};
      for (u32 i = 0; i < length; ++i)
        s += (in.Byte() & 1) ? kWords[in.Byte() % std::size(kWords)] : char16_t(in.Byte() + 0x100);
      break;
    }
    case 5: {
      const u32 length = in.Byte() % (units + 2);
      for (u32 i = 0; i < length; ++i)
        s += char16_t(in.Byte() | in.Byte() << 8);
      break;
    }
    case 6:
      s = {char16_t(0xD800), u'x', char16_t(0xDFFF), char16_t(0xFFFE), char16_t(0xDBFF)};
      break;
    case 7:
      s = u"<c=#ff0000>%s%d%n</c>[[link]]\\%";
      break;
    case 8:
      s = u"Ayla Brin";
      break;
    default:
      s = u" ";
      break;
  }
  if (units && s.size() > units - 1)
    s.resize(units - 1);
  return s;
}

// Fills the struct image of a row from its description: INT fields take
// 4 bytes, DWORD2/3 take 8 and 12, DATA n takes n, STRING n takes n units
// (at most n - 1 used), COUNT takes a u32 element count and VARDATA the
// room of the most, STRUCT a u32 item count and room for every item.
void IFillFields(CFuzzInput& in, const u32* field, const u32* end, u8* image, u32* at, u32 bytes,
                 u32* lastCountMax, u32* lastCountShift);

std::vector<u8> IBuildRow(CFuzzInput& in, const u32* cmds, u32 count, u32 bytes) {
  std::vector<u8> image(bytes, 0);
  std::memcpy(image.data(), &cmds[0], 4);
  u32 at = 4;
  u32 countMax = 0, countShift = 0;
  // The fields before a struct array, then its items.
  const u32* field = cmds + 1;
  const u32* end = cmds + count;
  const u32* array = std::find_if(field, end, [](u32 c) {
    return MSG_FIELD_TYPE_GET(c) == MSG_FIELD_STRUCT_ARRAY;
  });
  IFillFields(in, field, array, image.data(), &at, bytes, &countMax, &countShift);
  if (array != end) {
    const u32 most = MSG_FIELD_COUNT_GET(*array);
    const u8 pick = in.Byte();
    const u32 items = pick % 4 == 0 ? 0 : pick % 4 == 1 ? most : pick % 4 == 2 ? 1 : in.Byte() % (most + 1);
    std::memcpy(image.data() + at, &items, 4);
    at += 4;
    for (u32 i = 0; i < most && at < bytes; ++i) {
      if (i < items) {
        IFillFields(in, array + 1, end, image.data(), &at, bytes, &countMax, &countShift);
      } else {
        CFuzzInput none(nullptr, 0);
        IFillFields(none, array + 1, end, image.data(), &at, bytes, &countMax, &countShift);
      }
    }
  }
  return image;
}

void IFillFields(CFuzzInput& in, const u32* field, const u32* end, u8* image, u32* at, u32 bytes,
                 u32* lastCountMax, u32* lastCountShift) {
  for (; field < end; ++field) {
    const u32 n = MSG_FIELD_COUNT_GET(*field);
    u32 room = 0;
    switch (MSG_FIELD_TYPE_GET(*field)) {
      case MSG_FIELD_DWORD:
      case MSG_FIELD_DWORD1:
      case MSG_FIELD_INT:
      case MSG_FIELD_INT_B:
        room = 4;
        break;
      case MSG_FIELD_DWORD2:
        room = 8;
        break;
      case MSG_FIELD_DWORD3:
        room = 12;
        break;
      case MSG_FIELD_DATA:
      case MSG_FIELD_DATA_B:
        room = n;
        break;
      case MSG_FIELD_COUNT:
        room = 4;
        break;
      case MSG_FIELD_VARDATA:
      case MSG_FIELD_VARDATA_B:
        room = *lastCountMax << *lastCountShift;
        break;
      case MSG_FIELD_STRING:
        room = 2 * n;
        break;
      default:
        return;
    }
    if (*at + room > bytes)
      return;
    u8* p = image + *at;
    switch (MSG_FIELD_TYPE_GET(*field)) {
      case MSG_FIELD_DWORD:
      case MSG_FIELD_DWORD1:
      case MSG_FIELD_DWORD2:
      case MSG_FIELD_DWORD3:
        for (u32 i = 0; i < room; i += 4)
          BytePut32(p + i, IValue(in));
        break;
      case MSG_FIELD_INT:
      case MSG_FIELD_INT_B: {
        u32 v = IValue(in);
        if (n < 4)
          v &= (1u << (8 * n)) - 1;
        BytePut32(p, v);
        break;
      }
      case MSG_FIELD_DATA:
      case MSG_FIELD_DATA_B: {
        const u8 pick = in.Byte();
        for (u32 i = 0; i < n; ++i)
          p[i] = pick % 4 == 0 ? 0 : pick % 4 == 1 ? 0xFF : pick % 4 == 2 ? u8(i + 1) : in.Byte();
        break;
      }
      case MSG_FIELD_COUNT: {
        *lastCountMax = n;
        *lastCountShift = MSG_FIELD_INDEX_GET(*field);
        const u8 pick = in.Byte();
        const u32 c = pick % 4 == 0 ? 0 : pick % 4 == 1 ? n : pick % 4 == 2 ? 1 : in.Byte() % (n + 1);
        BytePut32(p, c);
        break;
      }
      case MSG_FIELD_VARDATA:
      case MSG_FIELD_VARDATA_B: {
        const u8 pick = in.Byte();
        for (u32 i = 0; i < room; ++i)
          p[i] = pick % 3 == 0 ? 0xFF : pick % 3 == 1 ? u8(i * 7 + 1) : in.Byte();
        break;
      }
      case MSG_FIELD_STRING: {
        const std::u16string s = IText(in, n);
        for (size_t i = 0; i < s.size(); ++i)
          BytePut16(p + 2 * i, s[i]);
        break;
      }
    }
    *at += room;
  }
}

// ---- the client ----

EventContext* s_context = nullptr;
std::string s_home;
std::unique_ptr<CGrRecorder> s_recorder;
HHandle s_device = nullptr;

// Rows of a channel: id, description and the size of its struct image.
struct Row {
  u32 channel;
  u32 id;
  const u32* cmds;
  u32 count;
  u32 bytes;
};
std::vector<Row> s_rows;

// The login connection's key, as gcauth's fuzz target derives it.
u8 s_seed[GC_SEED_BYTES];
u8 s_seedRecord[MSGCONN_SEED_RECORD_BYTES];
u8 s_key[MSG_KEY_MATERIAL_BYTES];
u32 s_attemptId = 0;

const LdDownloadOps s_noDownloads = {
    [] {}, [] {}, [](bool, bool) {}, [] {},
    [](u32* stamp, u32* percent, u32* state, u32* bytes, u32* rate, s32* remaining) {
      *stamp = *percent = *state = *bytes = *rate = 0;
      *remaining = -1;
    }};

void IAssert(const char* expression, const char* path, unsigned line) {
  std::fprintf(stderr, "Assertion reached from outside data: %s at %s(%u)\n", expression, path,
               line);
  std::abort();
}

// What the program's start does, in its order, without the archive and the
// windows: the network client, the preferences, the game modules, the
// interface on a recording device, the root frame.
void IOnStart(const EventHeader&, const void*) {
  // An archive of the run's own, empty: every file the client asks for is
  // missing, as on a first start before the downloads.
  const std::string path = s_home + "/Qv.dat";
  const std::u16string wide(path.begin(), path.end());
  if (HArchive archive =
          FileOpenArchive(wide.c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, nullptr, nullptr))
    FileSetDefaultArchive(archive);
  NetCliInitialize(6112);
  PrefInitialize();
  s_recorder = std::make_unique<CGrRecorder>();
  s_device = GrDeviceCreate(DDI_INTERFACE_DX9, 0, nullptr);
  GrDeviceSetDefault(s_device);
  FrameInitialize(static_cast<HandleRec*>(s_device));
  ClientStartGameModules();
  DownloadEnable(false);
  LdFrameSetDownloadOps(&s_noDownloads);
  UiContextCreate();
  UiSetStartRecord(UiStartRecord{});
  UiCreateRootFrame();
}

// The client ended at exit as the program ends it, so nothing is left for
// the static destructors to find.
void ITeardown() {
  PropContextSet(s_context->prop);
  FrameShutdown();
  ClientStopGameModules();
  NetCliShutdown();
  if (s_device)
    HandleClose(s_device);
  s_device = nullptr;
  PropContextSet(nullptr);
}

// Every received row of the two channels, from the channels themselves.
void ICollectRows() {
  for (u32 channelId : {GCGAME_CHANNEL, GCAUTH_CHANNEL}) {
    u32 maxRecv = 0;
    MsgChannel* channel = MsgChannelAcquire(channelId, 0, &maxRecv);
    for (u32 id = 0; id < channel->m_recvMsgs.size(); ++id) {
      const MsgRecvRow& row = channel->m_recvMsgs[id];
      if (!row.count || (channelId == GCGAME_CHANNEL && id == GCGAME_RECV_FRAME_QUERY))
        continue;
      s_rows.push_back(Row{channelId, id, row.cmds, row.count,
                           MsgDescGetBytes(row.cmds, row.count, MSG_FIELD_BYTES_LARGE)});
    }
    MsgChannelRelease(channel);
  }
}

void ICollectCodedSamples() {
  std::vector<std::u16string>& samples = CodedSamples();
  auto keep = [&](const char16_t* coded) {
    if (coded)
      samples.emplace_back(coded);
  };
  keep(TextEncode(1));
  keep(TextEncode(0x7FFF));
  keep(TextEncodeParams(100, TEXT_PARAM_STR1, u"Ayla Brin"));
  keep(TextEncodeParams(100, TEXT_PARAM_NUM1, 0xFFFFFFFFu));
  keep(TextEncodeParams(100, TEXT_PARAM_ID1, 0x7FFFFFFFu));
  TextFreeScratchBuffers();
}

bool ISetup() {
  ErrorSetAssertHook(&IAssert);
  // The preference store's files go to a folder of the run's own.
  char home[] = "/tmp/qvfuzz-clientplay-XXXXXX";
  if (!mkdtemp(home))
    return false;
  s_home = home;
  setenv("XDG_CONFIG_HOME", home, 1);
  setenv("XDG_DATA_HOME", home, 1);
  setenv("XDG_CACHE_HOME", home, 1);
  const std::string registry = s_home + "/registry";
  mkdir(registry.c_str(), 0700);
  RegSetFolder(registry.c_str());
  ClientSetInstallTexts();
  ParamSetFlag(PARAM_FLAG_PREFRESETLOCAL, 1);
  EventSetEnv(EventSimClock::Env());
  EventPumpResetForTests();
  NetUseMemoryNetwork(true);
  NetCliSetAuthServer(u"127.0.0.1");
  s_context = EventContextCreate(&IOnStart, 0, nullptr, nullptr);
  if (!s_context)
    return false;
  EventPumpStep(s_context, EventSimClock::RealMs());
  PropContextSet(s_context->prop);
  NetCliFuzzMakeKey(s_seed, s_seedRecord, s_key);
  ICollectRows();
  ICollectCodedSamples();
  PropContextSet(nullptr);
  std::atexit(&ITeardown);
  return !s_rows.empty();
}

// A connection of the client on one channel, fed what a server would send.
class CServerStream {
 public:
  void Collect(const u8* data, u32 bytes) { m_wire.insert(m_wire.end(), data, data + bytes); }
  static void Write(void* ctx, const u8* data, u32 bytes) {
    static_cast<CServerStream*>(ctx)->Collect(data, bytes);
  }
  void Start(const MsgCipher& cipher) {
    MsgSendBufInit(&m_send, &Write, this);
    m_send.cipher = cipher;
  }
  void StartKey(const u8* key) {
    MsgSendBufInit(&m_send, &Write, this);
    MsgCipherInit(&m_send.cipher, MSG_KEY_MATERIAL_BYTES, key);
  }
  // The row's wire bytes, enciphered as the server sends them.
  const std::vector<u8>& Encode(const Row& row, const std::vector<u8>& image) {
    m_wire.clear();
    MsgEncodeStruct(&m_send, row.cmds, row.count, row.id, image.data(), u32(image.size()));
    MsgSendBufFlush(&m_send);
    return m_wire;
  }

 private:
  MsgSendBuf m_send{};
  std::vector<u8> m_wire;
};

int IGameNotify(void*, u32) {
  return 1;
}

// One visit of a map.
class CVisit {
 public:
  void Enter() {
    // The game connection: its seed record in the clear, then rows.
    u32 blockBytes = 0;
    const u8* block = MsgGetKeyBlock(&blockBytes);
    m_game = MsgConnCreate(nullptr, GCGAME_CHANNEL, &IGameNotify, blockBytes, block,
                           GC_SEED_BYTES, s_seed);
    m_gameAlive = MsgConnReceive(m_game, s_seedRecord, sizeof(s_seedRecord), m_param) == 1;
    if (m_gameAlive)
      m_gameStream.Start(m_game->recvCipher);

    // The login connection with the server's hello.
    GcConnectedRecord record{};
    record.protocol = GC_PROTOCOL_AUTH;
    record.attemptId = ++s_attemptId;
    std::memcpy(record.seed, s_seed, sizeof(s_seed));
    if (GcAuthOnConnEvent(GC_CONN_CONNECTED, nullptr, sizeof(record), &record, &m_auth)) {
      std::vector<u8> first(s_seedRecord, s_seedRecord + sizeof(s_seedRecord));
      m_authAlive =
          GcAuthOnConnEvent(GC_CONN_DATA, nullptr, u32(first.size()), first.data(), &m_auth) != 0;
      m_authStream.StartKey(s_key);
      GcMsgHello hello{GCAUTH_RECV_HELLO, 0x1234, 7, 0, 0};
      std::vector<u8> image(sizeof(hello));
      std::memcpy(image.data(), &hello, sizeof(hello));
      for (const Row& row : s_rows)
        if (row.channel == GCAUTH_CHANNEL && row.id == GCAUTH_RECV_HELLO)
          DeliverAuth(row, image);
    }

    // The map as the mission client and the interface make it: the loading
    // screen, the agent world's rectangle, the agent views, the map loaded.
    const UiMsgLoadingStart loading{0, 1, 0};
    FrameBroadcastMessage(UI_MSG_LOADING_START, const_cast<UiMsgLoadingStart*>(&loading),
                          nullptr);
    const float rect[4] = {-5000, -5000, 5000, 5000};
    AgentSetWorldRect(rect);
    if (!AvIsStarted())
      AvInit();
    CharCliMapLoaded(CHAR_MAP_GAME);

    // The controlled character: its agent, then the row naming it, which
    // brings up the game view.
    AgentMsgAdd add{AGENT_ADD, 1, AGENT_KIND_CHARACTER, 0x20000001, {0, 0, 0}, {1, 0}, 0.0f, 0};
    DeliverGame(AGENT_ADD, &add, sizeof(add));
    const GameMsgWord controlled{CHARMSG_CONTROLLED, 1};
    DeliverGame(CHARMSG_CONTROLLED, &controlled, sizeof(controlled));
  }

  void Leave() {
    if (m_auth) {
      GcAuthOnConnEvent(GC_CONN_DISCONNECTING, nullptr, 0, nullptr, &m_auth);
      GcAuthOnConnEvent(GC_CONN_DESTROYED, nullptr, 0, nullptr, &m_auth);
    }
    NetCliLogout();
    MsgConnDestroy(m_game, 0, 0);
    m_game = nullptr;
    // The connection lost: the mission client ends the session and tells
    // the interface, which leaves the map.
    MissionCliLeaveMap();
    const UiMsgValue lost{7};
    FrameBroadcastMessage(UI_MSG_GAME_DISCONNECTED, const_cast<UiMsgValue*>(&lost), nullptr);
    if (AvIsStarted())
      AvShutdown();
    // What else a map and an account leave behind, so each input starts
    // from the same client.
    ItemCliReset();
    PartyCliReset();
    GuildCliReset();
    TradeCliReset();
    CommCliReset();
    AccountCliReset();
    ChatLogClear();
    TextFreeScratchBuffers();
  }

  void Play(CFuzzInput& in) {
    while (in.More()) {
      const u8 op = in.Byte();
      if (op < 16) {
        Pump(in);
      } else {
        const Row& row = s_rows[(u32(op - 16) << 8 | in.Byte()) % s_rows.size()];
        const std::vector<u8> image = IBuildRow(in, row.cmds, row.count, row.bytes);
        if (row.channel == GCGAME_CHANNEL)
          DeliverGameRow(row, image);
        else
          DeliverAuth(row, image);
      }
      TextFreeScratchBuffers();
    }
  }

 private:
  void DeliverGame(u32 id, const void* msg, u32 bytes) {
    for (const Row& row : s_rows) {
      if (row.channel == GCGAME_CHANNEL && row.id == id) {
        std::vector<u8> image(row.bytes, 0);
        std::memcpy(image.data(), msg, std::min(bytes, row.bytes));
        DeliverGameRow(row, image);
        return;
      }
    }
  }
  void DeliverGameRow(const Row& row, const std::vector<u8>& image) {
    if (!m_gameAlive)
      return;
    const std::vector<u8>& wire = m_gameStream.Encode(row, image);
    // A row the client refuses ends the connection, as the network
    // client's would.
    m_gameAlive = MsgConnReceive(m_game, wire.data(), u32(wire.size()), m_param) == 1;
  }
  void DeliverAuth(const Row& row, const std::vector<u8>& image) {
    if (!m_auth || !m_authAlive)
      return;
    const std::vector<u8>& wire = m_authStream.Encode(row, image);
    // A refused row closes the login connection: nothing more arrives on it.
    m_authAlive =
        GcAuthOnConnEvent(GC_CONN_DATA, nullptr, u32(wire.size()), wire.data(), &m_auth) != 0;
  }
  // Time goes by: the event pump runs its posted events, ticks, timers and
  // the frame drawn on the recording device.
  void Pump(CFuzzInput& in) {
    EventSimClock::us += 1000ull * (1 + in.Byte() * 8);
    PropContextSet(nullptr);
    EventPumpStep(s_context, EventSimClock::RealMs());
    PropContextSet(s_context->prop);
    s_recorder->Clear();
  }

  MsgConn* m_game = nullptr;
  bool m_gameAlive = false;
  u8 m_param[8] = {};
  CServerStream m_gameStream;
  CServerStream m_authStream;
  void* m_auth = nullptr;
  bool m_authAlive = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool s_ready = ISetup();
  if (!s_ready || size > 0x4000)
    return 0;
  PropContextSet(s_context->prop);
  CFuzzInput in(data, size);
  CVisit visit;
  visit.Enter();
  visit.Play(in);
  visit.Leave();
  s_recorder->Clear();
  PropContextSet(nullptr);
  EventSimClock::us += 20000;
  EventPumpStep(s_context, EventSimClock::RealMs());
  s_recorder->Clear();
  return 0;
}
