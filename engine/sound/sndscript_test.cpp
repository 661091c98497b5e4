// Sound scripts, written with the assembler.

#include "engine/sound/sndscript.h"

#include "engine/sound/sndsound.h"
#include "engine/sound/sound_testutil.h"
#include "tools/sndasm/sndasm.h"

namespace {

class SndScriptTest : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    AddFile(u"/snd/blip.mp3", SoundFixture("blip_m44.mp3"));
  }
  void AddScript(const std::u16string& path, const std::vector<std::u16string>& names,
                 const std::string& text) {
    std::vector<u8> code;
    std::string error;
    ASSERT_TRUE(SndAsmAssemble(text, &code, &error)) << error;
    AddFile(path, SndAsmBuildFile(names, code));
  }
  void AddScriptCode(const std::u16string& path, const std::vector<std::u16string>& names,
                     const std::vector<u8>& code) {
    AddFile(path, SndAsmBuildFile(names, code));
  }
  // Loads the blip into the cache so that sub-sounds start without delay.
  void WarmBlip() {
    HSound warm = SndPlay(u"/snd/blip.mp3", SND_TYPE_EFFECT);
    ASSERT_TRUE(RunUntil([&] { return SndSoundOf(warm) && SndSoundOf(warm)->m_buffer; }));
    SndStop(warm, 0);
    HandleClose(warm);
  }
};

TEST(SndAsm, AssemblesTheInstructionSet) {
  std::vector<u8> code;
  std::string error;
  ASSERT_TRUE(SndAsmAssemble(
      "start: push 1   ; the name\n play\n push 1000\n wait\n jmp start\n", &code, &error))
      << error;
  EXPECT_EQ(code, (std::vector<u8>{2, 1, 0, 0, 0, 13, 2, 232, 3, 0, 0, 11, 9, 0, 0}));
  struct Case {
    const char* text;
    const char* error;
  } bad[] = {{"push\n", "line 1: 'push' needs an operand"},
             {"nop\n", "line 1: unknown instruction 'nop'"},
             {"jmp nowhere\n", "line 1: unknown label 'nowhere'"},
             {"a:\na:\n", "line 2: bad or repeated label 'a'"},
             {"pushr 300\n", "line 1: register out of range"},
             {"end 5\n", "line 1: unexpected '5'"}};
  for (const Case& c : bad) {
    EXPECT_FALSE(SndAsmAssemble(c.text, &code, &error));
    EXPECT_EQ(error, c.error);
  }
  for (u8 op = 0; op < SND_SCRIPT_OPCODES; ++op)
    EXPECT_NE(SndAsmMnemonic(op), nullptr);
  EXPECT_EQ(SndAsmMnemonic(48), nullptr);
}

TEST_F(SndScriptTest, PlaysNameOneEverySecond) {
  Start(SND_DEVICE_DSOUND);
  WarmBlip();
  AddScriptCode(u"/snd/tick.scr", {u"none.mp3", u"blip.mp3"},
                {2, 1, 0, 0, 0, 13, 2, 232, 3, 0, 0, 11, 9, 0, 0});
  CAudioMixer* mixer = AudioDsGlobal().mixer;
  mixer->RecordEvents(true);
  mixer->TakeEvents();
  m_capture.Clear();
  HSound script = SndPlay(u"/snd/tick.scr", SND_TYPE_EFFECT);
  Run(4500);
  EXPECT_EQ(m_capture.Frames(), 4500u * 44100 / 1000);
  std::vector<u64> plays;
  for (const AudioEvent& e : mixer->TakeEvents()) {
    if (e.kind == AUDIO_EVENT_PLAY)
      plays.push_back(e.frame);
  }
  ASSERT_EQ(plays.size(), 5u);
  for (size_t i = 1; i < plays.size(); ++i)
    EXPECT_EQ(plays[i] - plays[0], i * 44100) << "play " << i;
  EXPECT_LE(plays[0], 441u * 3) << "the first play comes with the script's first run";
  EXPECT_TRUE(SndIsPlaying(script));
  HandleClose(script);
  Run(20);
  EXPECT_EQ(SndGetStat(2), 0u) << "closing a script's handle ends it";
}

TEST_F(SndScriptTest, RandomOtherThanNeverGivesTheExcludedValue) {
  Start(SND_DEVICE_MUTE);
  AddScript(u"/snd/rand.scr", {}, R"(
loop:
  push 2          ; the excluded value
  push 3
  push 1
  randnot
  push 100
  add             ; key = 100 + the draw
  setr 0
  getvalue
  push 1
  add
  pushr 0
  setvalue        ; counts[draw] += 1
  push 1
  wait
  pushr 1
  push 1
  add
  setr 1
  push 200
  lt
  jnz loop
  end
)");
  HSound h = SndPlay(u"/snd/rand.scr", SND_TYPE_EFFECT);
  Run(2500);
  EXPECT_EQ(SndGetValue(102), 0);
  EXPECT_GT(SndGetValue(101), 0);
  EXPECT_GT(SndGetValue(103), 0);
  EXPECT_EQ(SndGetValue(101) + SndGetValue(103), 200);
  HandleClose(h);
}

TEST_F(SndScriptTest, MalformedScriptsEndWithALogLine) {
  Start(SND_DEVICE_MUTE);
  struct Case {
    const char16_t* path;
    std::vector<u8> code;
    const char16_t* why;
  } cases[] = {
      {u"/snd/loop.scr", {9, 0, 0}, u"no wait within 499 instructions"},
      {u"/snd/op.scr", {2, 1, 0, 0, 0, 200}, u"unknown opcode"},
      {u"/snd/cut.scr", {2, 1, 0}, u"cut-off instruction"},
      {u"/snd/jump.scr", {9, 0x10, 0x27}, u"jump out of the code"},
  };
  for (const Case& c : cases) {
    AddScriptCode(c.path, {}, c.code);
    HSound h = SndPlay(c.path, SND_TYPE_EFFECT);
    Run(30);
    EXPECT_FALSE(SndIsPlaying(h)) << "a script without sub-sounds ends with its program";
    const std::u16string log = Log();
    EXPECT_TRUE(Contains(log, std::u16string(u"script '") + c.path)) << c.code.size();
    EXPECT_TRUE(Contains(log, c.why));
    HandleClose(h);
  }
}

TEST_F(SndScriptTest, StackRulesKeepBadProgramsRunning) {
  Start(SND_DEVICE_MUTE);
  // Pops from an empty stack, a full stack, a register beyond 31, a wait
  // out of range: the values land in keyed values 1..3 before the end.
  AddScript(u"/snd/stack.scr", {}, R"(
  add             ; on an empty stack: one value, 0 + 0
  push 7
  push 1
  setvalue        ; value 1 = 7
  pushr 99        ; register 99 reads register 0
  push 2
  setvalue        ; value 2 = 0
  push -5
  pan             ; out of range: the lower end, -100
  push 40000
  push 3
  setvalue        ; value 3 = 40000
  push 0
  wait            ; out of range: the script ends
  push 9
  push 4
  setvalue
)");
  HSound h = SndPlay(u"/snd/stack.scr", SND_TYPE_EFFECT);
  Run(50);
  EXPECT_EQ(SndGetValue(1), 7);
  EXPECT_EQ(SndGetValue(2), 0);
  EXPECT_EQ(SndGetValue(3), 40000);
  EXPECT_EQ(SndGetValue(4), 0) << "the bad wait ended the script";
  HandleClose(h);
}

TEST_F(SndScriptTest, NamesResolveAgainstTheScriptsFolder) {
  Start(SND_DEVICE_MUTE);
  AddScript(u"/snd/here.scr", {u"blip.mp3"}, "push 0\nplay\nwaitend\nend\n");
  HSound byPath = SndPlay(u"/snd/here.scr", SND_TYPE_EFFECT);
  ASSERT_TRUE(RunUntil([] { return SndGetStat(0) == 1; }));
  HandleClose(byPath);
  Run(20);
  EXPECT_FALSE(Contains(Log(), u"not found"));
}

}  // namespace
