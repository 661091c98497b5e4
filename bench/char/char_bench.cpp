// The character client's hot receive path: a frame's 10,000 rows of agent
// values (received 52) and skill-bar slots (69) for 500 character agents,
// decoded from the wire and dispatched into the client, reported as rows
// per second; beside it the same rows only decoded, the least the message
// layer costs. The ratio says what the dispatch adds per row.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "base/rtl/propctx.h"
#include "bench/benchreport.h"
#include "game/agent/agent.h"
#include "game/agent/agentint.h"
#include "engine/frame/frame.h"
#include "engine/text/text.h"
#include "game/char/charint.h"
#include "net/gamemsg/agentmsg.h"
#include "net/gamemsg/charmsg.h"
#include "net/msg/msgchannel.h"
#include "net/msg/msgcodec.h"
#include "net/msg/msgutil.h"

namespace {

constexpr u32 AGENTS = 500;
constexpr u32 ROWS = 10000;

// The decoder's view of the character rows: wire id = row id.
class CRowHost : public CMsgParseHost {
 public:
  explicit CRowHost(bool dispatch) : m_dispatch(dispatch) {}
  bool Find(u32 wireId, const u32** cmds, u32* count, const void** row) override {
    const GameMsgRows rows = CharMsgRows();
    for (u32 i = 0; i < rows.recvCount; ++i)
      if (rows.recv[i].id == wireId) {
        *cmds = rows.recv[i].cmds;
        *count = rows.recv[i].count;
        *row = &rows.recv[i];
        return true;
      }
    return false;
  }
  int Dispatch(const void*, const void* msg, void*) override {
    ++rows;
    if (m_dispatch)
      return ICharMsgDispatch(msg, nullptr);
    u32 id;
    std::memcpy(&id, msg, 4);
    benchmark::DoNotOptimize(id);
    return 1;
  }
  u64 rows = 0;

 private:
  bool m_dispatch;
};

struct Sink {
  std::vector<u8> bytes;
  static void Write(void* ctx, const u8* data, u32 n) {
    auto* v = &static_cast<Sink*>(ctx)->bytes;
    v->insert(v->end(), data, data + n);
  }
};

const GameMsgDesc& IRow(u32 id) {
  const GameMsgRows rows = CharMsgRows();
  for (u32 i = 0; i < rows.recvCount; ++i)
    if (rows.recv[i].id == id)
      return rows.recv[i];
  return rows.recv[0];
}

template <typename T>
void IEncode(MsgSendBuf* buf, const T& msg) {
  const GameMsgDesc& row = IRow(msg.id);
  MsgEncodeStruct(buf, row.cmds, row.count, msg.id, &msg, sizeof(msg));
}

// A frame's rows on the wire, plain: agent values of the types a fight
// sends most (hits, casts, effects) and slot updates of the eight hot keys.
const std::vector<u8>& IFrameBytes() {
  static const std::vector<u8> s_bytes = [] {
    static const u32 kTypes[] = {46, 58, 60, 48, 22, 23, 27, 36, 0, 14};
    const u8 key[20] = {9, 8, 7};
    Sink enciphered;
    MsgSendBuf buf;
    MsgSendBufInit(&buf, &Sink::Write, &enciphered);
    MsgCipherInit(&buf.cipher, sizeof(key), key);
    for (u32 i = 0; i < ROWS; ++i) {
      const u32 agent = 1 + i % AGENTS;
      if (i % 2 == 0) {
        const u32 type = kTypes[(i / 2) % std::size(kTypes)];
        IEncode(&buf, CharMsgAgentValue{CHARMSG_AGENT_VALUE, type, agent, (i / 7) % 5, i % 300});
      } else {
        IEncode(&buf, CharMsgSkillbarSlot{CHARMSG_SKILLBAR_SLOT, agent, (i / 2) % 8,
                                          (i % 3) * 1000, (i / 3) % 26, (i / 5) % 2, 0});
      }
    }
    MsgSendBufFlush(&buf);
    MsgCipher cipher;
    MsgCipherInit(&cipher, sizeof(key), key);
    std::vector<u8> plain(enciphered.bytes.size());
    MsgCipherProcess(&cipher, u32(plain.size()), enciphered.bytes.data(), plain.data());
    return plain;
  }();
  return s_bytes;
}

PropContext* s_context = nullptr;

void ISetUpClient() {
  if (!s_context) {
    s_context = PropContextCreate(PROP_FLAG_INTERACTIVE);
    PropContextSet(s_context);
    FrameInitialize(1024, 768);
  }
  IAgentWorldReset();
  // The rows go into channel 0 afresh each run, as after a start-up.
  MsgChannelUnregister(GAMEMSG_CHANNEL, 0);
  AgentRegisterDef(AGENT_KIND_CHARACTER, nullptr);
  CharCliInitialize();
  CharCliReset();
  CharCliMapLoaded(CHAR_MAP_GAME);
  for (u32 agent = 1; agent <= AGENTS; ++agent) {
    CharMsgCharAgent record{};
    record.id = CHARMSG_CHAR_AGENT;
    record.agent = agent;
    record.classId = CHAR_CLASS_MONSTER + 1;
    record.allegiance = 3;
    record.level = 10;
    record.primary = 1;
    ICharMsgDispatch(&record, nullptr);
    const AgentMsgAdd add{AGENT_ADD, agent, AGENT_KIND_CHARACTER, CHAR_CLASS_MONSTER + 1,
                          {float(agent), 0, 0}, {1, 0}, 0.0f, 0};
    IAgentMsgDispatch(&add, nullptr);
  }
}

void IRun(benchmark::State& state, bool dispatch) {
  if (dispatch)
    ISetUpClient();
  const std::vector<u8>& bytes = IFrameBytes();
  std::vector<u8> image(8192);
  CRowHost host(dispatch);
  u64 frames = 0;
  for (auto _ : state) {
    MsgParser parser;
    MsgParserInit(&parser, image.data(), u32(image.size()), "char bench");
    if (!MsgParserRun(&parser, &host, bytes.data(), bytes.data() + bytes.size(), nullptr)) {
      state.SkipWithError("the rows did not decode");
      return;
    }
    if (dispatch) {
      // The frame's end, outside the measured time: the clock moves on and
      // the texts of the frame are dropped.
      state.PauseTiming();
      AgentUpdate(16);
      TextFreeScratchBuffers();
      state.ResumeTiming();
    }
    ++frames;
  }
  if (host.rows != frames * ROWS)
    state.SkipWithError("rows lost");
  state.SetItemsProcessed(int64_t(host.rows));
  if (dispatch) {
    AgentDestroyAll(1);
    CharCliReset();
  }
}

void BM_DecodeAndDispatch(benchmark::State& state) {
  IRun(state, true);
}

void BM_DecodeOnly(benchmark::State& state) {
  IRun(state, false);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("char/decode_and_dispatch", BM_DecodeAndDispatch);
  benchmark::RegisterBenchmark("char/decode_only", BM_DecodeOnly);
  benchmark::Initialize(&argc, argv);
  CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const std::string ours = "char/decode_and_dispatch";
  const std::string reference = "char/decode_only";
  if (reporter.times.count(ours) && reporter.times.count(reference))
    std::printf(
        "\n%u rows per frame for %u agents: decoded and dispatched %.2f million rows/s, decoded "
        "only %.2f million rows/s; the dispatch runs at %.3f of the decoding rate\n",
        ROWS, AGENTS, ROWS / reporter.times[ours] * 1e3, ROWS / reporter.times[reference] * 1e3,
        reporter.Ratio(reference, ours));
  if (s_context) {
    CharCliShutdown();
    MsgChannelUnregister(GAMEMSG_CHANNEL, 0);
    FrameShutdown();
    PropContextSet(nullptr);
    PropContextDestroy(s_context);
  }
  return 0;
}
