#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/rtl/bytes.h"
#include "base/services/riff.h"
#include "engine/gr/grtest_util.h"
#include "engine/model/mdlbloat.h"
#include "engine/model/mdlload.h"
#include "engine/model/mdltest_util.h"
#include "tools/model/mdlwrite.h"
#include "tools/testing/qvtest.h"

namespace mdlskelbloat_test {

namespace {

using Bytes = std::vector<u8>;

struct SeqSpec {
  u32 id;
  u8 firstEvent, endEvent;
};

// A skeleton of still bones with the given sequences and events.
MdlStrippedSkeletonOut Skeleton(std::vector<SeqSpec> sequences,
                                std::vector<std::pair<s32, u8>> events = {}, u32 bones = 1) {
  MdlStrippedSkeletonOut s;
  s.modelSignature = 0x77;
  s.visSignature = 0x88;
  s.extents = {{0, 36, 72, 0}};
  s.bones.resize(bones);
  for (const SeqSpec& spec : sequences) {
    MdlStrippedSequenceOut q;
    q.id = spec.id;
    q.start = s32(spec.id) * 1000;
    q.end = q.start + 500;
    q.firstEvent = spec.firstEvent;
    q.endEvent = spec.endEvent;
    s.sequences.push_back(q);
  }
  s.events = std::move(events);
  return s;
}

std::u16string IdName(u32 fileId) {
  char16_t name[3];
  FileIdToName(fileId, name);
  return name;
}

Bytes Container(const MdlStrippedSkeletonOut& s, std::vector<std::u16string> merged = {}) {
  std::vector<MdlChunk> chunks = {{3001, MdlWriteStrippedSkeleton(s)}};
  if (!merged.empty())
    chunks.push_back({3005, MdlWriteAnimFileList(merged)});
  return MdlWriteContainer(2, chunks);
}

class MdlSkelBloatTest : public GrArchiveTest {
 protected:
  // Stores a stripped container as the file's stream 0, bloats it and
  // answers its bloated chunk 4001.
  Bytes Bloat(u32 fileId, const Bytes& image) {
    char16_t name[FILE_ID_MAX_PATH];
    FileIdStreamToName(fileId, 0, name);
    HFile file = FileOpen(name, FILE_OPEN_WRITE, nullptr);
    EXPECT_NE(file, nullptr);
    FileWrite(file, image.data(), u32(image.size()));
    HandleClose(file);
    io.RunAll();
    EXPECT_TRUE(ModelBloatFile(fileId, u32(image.size()), image.data(), nullptr));
    io.RunAll();
    return ChunkOf(fileId, 4001);
  }
  Bytes ChunkOf(u32 fileId, u32 id) {
    char16_t name[FILE_ID_MAX_PATH];
    FileIdStreamToName(fileId, 2, name);
    HFile file = FileOpen(name, FILE_OPEN_READ, nullptr);
    if (!file)
      return {};
    u32 bytes = 0;
    const u8* data = static_cast<const u8*>(FileLockData(file, &bytes));
    HRiff riff = RiffOpen(0, bytes, data);
    u32 chunkBytes = 0;
    const u8* chunk = static_cast<const u8*>(RiffLockChunk(riff, id, &chunkBytes));
    Bytes out;
    if (chunk) {
      out.assign(chunk, chunk + chunkBytes);
      RiffUnlockChunk(riff, id);
    }
    HandleClose(riff);
    FileUnlockData(file, data);
    HandleClose(file);
    return out;
  }
  MdlLogCapture log;
};

struct Parsed {
  MdlSkeleton skel = MdlSkeleton();
  u32 code = 0;
  std::vector<u32> ids() const {
    std::vector<u32> out;
    for (u32 i = 0; i < skel.sequences.Count(); ++i) out.push_back(skel.sequences[i].id);
    return out;
  }
  std::vector<u32> subSkeletons() const {
    std::vector<u32> out;
    for (u32 i = 0; i < skel.sequences.Count(); ++i) out.push_back(skel.sequences[i].subSkeleton);
    return out;
  }
};
Parsed Parse(const Bytes& chunk) {
  Parsed p;
  p.code = MdlParseSkeleton(chunk.data(), u32(chunk.size()), &p.skel);
  return p;
}

// The sequence event block of a bloated skeleton of still bones without key
// points or visibility tracks: times, then codes.
std::vector<std::pair<s32, u8>> Events(const Bytes& chunk) {
  const u32 extents = ByteGet32(chunk.data() + 20), bones = ByteGet32(chunk.data() + 44);
  const u32 n = ByteGet16(chunk.data() + 60);
  const u8* p = chunk.data() + 88 + 16 * extents + 22 * bones;
  std::vector<std::pair<s32, u8>> out;
  for (u32 i = 0; i < n; ++i) out.push_back({s32(ByteGet32(p + 4 * i)), p[4 * n + i]});
  return out;
}

// The resolved sounds of such a skeleton: {sequence index, time, name index,
// first position word}.
struct SoundOut {
  u32 sequence;
  s32 time;
  u32 name;
  s16 x;
  bool operator==(const SoundOut&) const = default;
};
std::vector<SoundOut> Sounds(const Bytes& chunk) {
  const u8* h = chunk.data();
  const u32 extents = ByteGet32(h + 20), bones = ByteGet32(h + 44);
  const u32 events = ByteGet16(h + 60), sequences = ByteGet32(h + 24);
  const u32 n = ByteGet32(h + 64);
  const u8* p = h + 88 + 16 * extents + 22 * bones + 5 * events + 23 * sequences;
  std::vector<SoundOut> out;
  for (u32 i = 0; i < n; ++i) {
    const u8* r = p + 4 * n + 18 * i;
    out.push_back({ByteGet32(p + 4 * i), s32(ByteGet32(r)), ByteGet32(r + 4), s16(ByteGet16(r + 12))});
  }
  return out;
}

constexpr u32 kModel = 0x1234, kAnimB = 0x2001, kAnimC = 0x2002, kAnimD = 0x2003;

TEST_F(MdlSkelBloatTest, AModelOnItsOwnKeepsItsSequencesInFileOrder) {
  MdlStrippedSkeletonOut s = Skeleton({{5, 0, 1}, {3, 1, 3}}, {{10, 1}, {20, 2}, {30, 3}});
  s.sequences[0].value = 2.5f;
  s.sequences[0].loopOffset = 77;
  s.keyPointKeys = {0xAA};
  s.deformers = {{1}};
  s.spawns = {{100, {0, 4}}, {200, {0, 5}}};
  s.visTracks = {{0, 100}};
  s.colorTrackCount = 1;
  const Bytes chunk = Bloat(kModel, Container(s));
  Parsed p = Parse(chunk);
  ASSERT_EQ(p.code, 0u);
  EXPECT_EQ(p.ids(), (std::vector<u32>{5, 3}));
  EXPECT_EQ(p.subSkeletons(), (std::vector<u32>{0, 0}));
  EXPECT_EQ(p.skel.sequences[1].firstEvent, 1u);
  EXPECT_EQ(p.skel.sequences[1].endEvent, 3u);
  EXPECT_EQ(p.skel.sequences[0].value, 2.5f);
  EXPECT_EQ(p.skel.sequences[0].loopOffset, 77);
  EXPECT_EQ(p.skel.sequences[1].start, 3000);
  EXPECT_EQ(p.skel.keyPointCount, 1u);
  EXPECT_EQ(ByteGet32(p.skel.keyPoints), 0xAAu);
  EXPECT_EQ(ByteGet16(chunk.data() + 82), 1u);  // deformers
  EXPECT_EQ(ByteGet16(chunk.data() + 62), 2u);  // spawn events
  EXPECT_EQ(ByteGet32(chunk.data() + 56), 1u);  // visibility tracks
  EXPECT_EQ(ByteGet16(chunk.data() + 80), 1u);  // colour tracks
  // The spawn events end the chunk: times, then {kind, index} words.
  const u8* spawns = chunk.data() + chunk.size() - 24;
  EXPECT_EQ(ByteGet32(spawns + 4), 200u);
  EXPECT_EQ(ByteGet32(spawns + 8), 0u);
  EXPECT_EQ(ByteGet32(spawns + 12), 4u);
  EXPECT_EQ(ByteGet32(spawns + 20), 5u);
  EXPECT_TRUE(ChunkOf(kModel, 4008).empty());
}

TEST_F(MdlSkelBloatTest, BoneKeysAreDecoded) {
  MdlStrippedSkeletonOut s = Skeleton({{1, 0, 0}});
  s.bones[0].positionTimes = {0, 100, 250};
  s.bones[0].positions = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  s.bones[0].rotationTimes = {0, 100};
  s.bones[0].rotations = {{MdlQuantizeAngle(0), MdlQuantizeAngle(0), MdlQuantizeAngle(0)},
                          {MdlQuantizeAngle(0), MdlQuantizeAngle(0), MdlQuantizeAngle(1.0)}};
  const Bytes chunk = Bloat(kModel, Container(s));
  Parsed p = Parse(chunk);
  ASSERT_EQ(p.code, 0u);
  ASSERT_EQ(p.skel.bones.Count(), 1u);
  const u8* keys = p.skel.bones[0].keys;
  EXPECT_EQ(ByteGet16(keys), 3u);
  EXPECT_EQ(ByteGet16(keys + 2), 2u);
  EXPECT_EQ(ByteGet16(keys + 4), 0u);
  EXPECT_EQ(ByteGet32(keys + 6 + 8), 250u);
  float v;
  std::memcpy(&v, keys + 6 + 12 + 4 * 8, 4);
  EXPECT_EQ(v, 9.0f);
  // The second rotation is about one axis by about 1 radian.
  float q[4];
  std::memcpy(q, keys + 6 + 48 + 8 + 16, 16);
  EXPECT_NEAR(std::fabs(q[2]), std::sin(0.5), 1e-3);
  EXPECT_NEAR(q[3], std::cos(0.5), 1e-3);
}

// Sounds name their sequence by id and variant; the bloat binds them to the
// sequence's final index and sorts them.
TEST_F(MdlSkelBloatTest, SoundsAreBoundToTheirSequences) {
  for (bool wide : {false, true}) {
    SCOPED_TRACE(wide ? "21-byte records" : "20-byte records");
    MdlStrippedSkeletonOut s = Skeleton({{10, 0, 0}, {10, 0, 0}, {20, 0, 0}});
    s.soundsWide = wide;
    s.dependencyCount = 2;
    s.sounds = {
        {50, 10, 1, 1, 1, {1, 0, 0}},          // the second variant of 10
        {5, 10, 2, 2, 1, {2, 0, 0}},           // no third variant: dropped
        {500, 0xD3BDF2C9, 0, 3, 1, {3, 0, 0}},  // ambient
        {7, 20, 0, 4, 1, {4, 0, 0}},
        {3, 10, 0, 5, 1, {5, 0, 0}},
        {1, 15, 0, 6, 1, {6, 0, 0}},  // no such sequence: dropped
    };
    const Bytes chunk = Bloat(kModel, Container(s));
    ASSERT_EQ(Parse(chunk).code, 0u);
    const std::vector<SoundOut> expected = {
        {0, 3, 5, 5}, {1, 50, 1, 1}, {2, 7, 4, 4}, {0x10000, 0, 3, 3}};
    EXPECT_EQ(Sounds(chunk), expected);
    EXPECT_EQ(ByteGet32(chunk.data() + 68), 2u);
    const auto lines = log.Take();
    EXPECT_TRUE(MdlHasLine(lines, "Model (0x001234): Sound effect missing sequence 10:2"));
    EXPECT_TRUE(MdlHasLine(lines, "Model (0x001234): Sound effect missing sequence 15:0"));
  }
}

TEST_F(MdlSkelBloatTest, DamagedSkeletonsAreReported) {
  struct Case {
    const char* what;
    MdlBytes chunk;
  };
  MdlBytes truncated = MdlWriteStrippedSkeleton(Skeleton({{1, 0, 0}}));
  truncated.data.resize(truncated.data.size() - 1);
  MdlBytes trailing = MdlWriteStrippedSkeleton(Skeleton({{1, 0, 0}}));
  trailing.U8(0);
  MdlBytes noSequences = MdlWriteStrippedSkeleton(Skeleton({}));
  const Case cases[] = {
      {"a sequence cut short", truncated},
      {"a byte after the last section", trailing},
      {"no sequences", noSequences},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    log.Take();
    const Bytes image = MdlWriteContainer(2, {{3001, c.chunk}});
    EXPECT_FALSE(ModelBloatFile(kModel, u32(image.size()), image.data(), nullptr));
    io.RunAll();
    EXPECT_TRUE(ChunkOf(kModel, 4001).empty());
    EXPECT_TRUE(MdlHasLine(log.Take(), "Model Decomp failed on '0x001234' chunk 3001 size " +
                                        std::to_string(c.chunk.Size())));
  }
}

// ---- Animation files ---------------------------------------------------------------

TEST_F(MdlSkelBloatTest, SequencesOfAnimationFilesAreMerged) {
  // B has 20 (two events) and 30 (one event); the model has 10 (one event)
  // and 20, which wins over B's.
  Bloat(kAnimB, Container(Skeleton({{20, 0, 2}, {30, 2, 3}}, {{1, 21}, {2, 22}, {3, 31}})));
  MdlStrippedSkeletonOut a = Skeleton({{10, 0, 1}, {20, 1, 1}}, {{5, 11}});
  a.sounds = {{9, 30, 0, 0, 1, {7, 0, 0}}};
  const Bytes chunk = Bloat(kModel, Container(a, {IdName(kAnimB)}));
  Parsed p = Parse(chunk);
  ASSERT_EQ(p.code, 0u);
  EXPECT_EQ(p.ids(), (std::vector<u32>{10, 20, 30}));
  EXPECT_EQ(p.subSkeletons(), (std::vector<u32>{0, 0, 1}));
  EXPECT_EQ(p.skel.sequences[1].start, 20000);
  EXPECT_EQ(p.skel.sequences[2].firstEvent, 1u);
  EXPECT_EQ(p.skel.sequences[2].endEvent, 2u);
  EXPECT_EQ(Events(chunk), (std::vector<std::pair<s32, u8>>{{5, 11}, {3, 31}}));
  // A sound of the model may name a borrowed sequence.
  EXPECT_EQ(Sounds(chunk), (std::vector<SoundOut>{{2, 9, 0, 7}}));
  MdlBytes names;
  names.U32(1);
  names.Str16(IdName(kAnimB));
  EXPECT_EQ(ChunkOf(kModel, 4008), names.data);
  EXPECT_EQ(Parse(ChunkOf(kAnimB, 4001)).ids(), (std::vector<u32>{20, 30}));
}

TEST_F(MdlSkelBloatTest, NestedAnimationFilesFollowTheirParent) {
  Bloat(kAnimC, Container(Skeleton({{40, 0, 0}})));
  Bloat(kAnimB, Container(Skeleton({{30, 0, 0}}), {IdName(kAnimC)}));
  const Bytes chunk = Bloat(kModel, Container(Skeleton({{10, 0, 0}}), {IdName(kAnimB)}));
  Parsed p = Parse(chunk);
  ASSERT_EQ(p.code, 0u);
  // B merged C itself; the model takes B's own sequences and C's on their own.
  EXPECT_EQ(p.ids(), (std::vector<u32>{10, 30, 40}));
  EXPECT_EQ(p.subSkeletons(), (std::vector<u32>{0, 1, 2}));
  MdlBytes names;
  names.U32(2);
  names.Str16(IdName(kAnimB));
  names.Str16(IdName(kAnimC));
  EXPECT_EQ(ChunkOf(kModel, 4008), names.data);
}

TEST_F(MdlSkelBloatTest, AnimationFilesThatDoNotFitAreLeftOut) {
  struct Case {
    const char* what;
    MdlStrippedSkeletonOut anim;
    bool stored;
    std::vector<std::string> lines;
  };
  MdlStrippedSkeletonOut otherModel = Skeleton({{30, 0, 0}});
  otherModel.modelSignature = 0x99;
  MdlStrippedSkeletonOut otherVis = Skeleton({{30, 0, 0}});
  otherVis.visSignature = 0x99;
  const Case cases[] = {
      {"another bone count", Skeleton({{30, 0, 0}}, {}, 2), true,
       {"MdlBloat: Animation counts differ", "failed to combine skeleton 0x002003"}},
      {"another model signature", otherModel, true,
       {"MdlBloat: Model signatures differ", "failed to combine skeleton 0x002003"}},
      {"another visibility signature", otherVis, true,
       {"MdlBloat: Vis signatures differ", "failed to combine skeleton 0x002003"}},
      {"missing", Skeleton({{30, 0, 0}}), false,
       {"MdlBloat: unable to find anim file 0x2003", "MdlBloat: Parse error",
        "failed to combine skeleton 0x002003"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FileDeleteId(nullptr, kAnimD);
    io.RunAll();
    if (c.stored)
      Bloat(kAnimD, Container(c.anim));
    log.Take();
    const Bytes chunk = Bloat(kModel, Container(Skeleton({{10, 0, 0}}), {IdName(kAnimD)}));
    EXPECT_EQ(Parse(chunk).ids(), std::vector<u32>{10});
    EXPECT_TRUE(ChunkOf(kModel, 4008).empty());
    const auto lines = log.Take();
    for (const std::string& line : c.lines) EXPECT_TRUE(MdlHasLine(lines, line)) << line;
  }
}

TEST_F(MdlSkelBloatTest, AnimationFilesThatNameEachOtherAreMergedOnce) {
  // The model names B, and B names the model back.
  const Bytes model = Container(Skeleton({{10, 0, 0}}), {IdName(kAnimB)});
  Bloat(kModel, model);
  Bloat(kAnimB, Container(Skeleton({{30, 0, 0}}), {IdName(kModel)}));
  const Bytes chunk = Bloat(kModel, model);
  EXPECT_EQ(Parse(chunk).ids(), (std::vector<u32>{10, 30}));
  const Bytes names = ChunkOf(kModel, 4008);
  ASSERT_GE(names.size(), 4u);
  EXPECT_EQ(ByteGet32(names.data()), 1u);
}

TEST_F(MdlSkelBloatTest, BorrowedEventsBeyondByteIndicesAreLeftOut) {
  std::vector<std::pair<s32, u8>> many;
  for (u32 i = 0; i < 200; ++i) many.push_back({s32(i), u8(i)});
  Bloat(kAnimB, Container(Skeleton({{20, 0, 200}}, many)));
  const Bytes chunk =
      Bloat(kModel, Container(Skeleton({{10, 0, 100}}, {many.begin(), many.begin() + 100}),
                              {IdName(kAnimB)}));
  Parsed p = Parse(chunk);
  ASSERT_EQ(p.code, 0u);
  EXPECT_EQ(p.ids(), (std::vector<u32>{10, 20}));
  EXPECT_EQ(p.skel.sequences[1].firstEvent, p.skel.sequences[1].endEvent);
  EXPECT_EQ(p.skel.sequenceEventCount, 100u);
  EXPECT_TRUE(MdlHasLine(log.Take(), "MdlBloat: events of sequence 20 left out"));
}

// ---- The merge sort ------------------------------------------------------------------

TEST(MdlBloatSort, EqualKeysEndInThePartitionOrder) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, char>> in, out;
  };
  const Case cases[] = {
      {"all equal: the middle one comes first", {{1, 'a'}, {1, 'b'}, {1, 'c'}},
       {{1, 'b'}, {1, 'a'}, {1, 'c'}}},
      {"two runs", {{2, 'a'}, {1, 'b'}, {2, 'c'}, {1, 'd'}},
       {{1, 'b'}, {1, 'd'}, {2, 'a'}, {2, 'c'}}},
      {"one record", {{5, 'a'}}, {{5, 'a'}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::pair<int, char>> v = c.in;
    MdlBloatQuickSort(v.data(), u32(v.size()),
                      [](const auto& x, const auto& y) { return x.first < y.first; });
    EXPECT_EQ(v, c.out);
  }
  // Long inputs come out sorted.
  std::vector<u32> keys;
  u32 x = 12345;
  for (u32 i = 0; i < 5000; ++i) {
    x = x * 1103515245 + 12345;
    keys.push_back((x >> 16) % 97);
  }
  std::vector<u32> sorted = keys;
  std::sort(sorted.begin(), sorted.end());
  MdlBloatQuickSort(keys.data(), u32(keys.size()), [](u32 a, u32 b) { return a < b; });
  EXPECT_EQ(keys, sorted);
}

}  // namespace

}  // namespace mdlskelbloat_test
