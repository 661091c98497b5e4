// MPEG audio Layer III decoder: MPEG-1, MPEG-2 (low sampling frequencies) and
// MPEG-2.5, mono, stereo, joint stereo and dual channel. The input is a whole
// stream held in memory; the output is 16-bit signed PCM, interleaved
// left/right for two channels, one frame per Mp3Decode call.
//
// The input is untrusted: no frame, side information, reservoir reference or
// Huffman data makes the decoder read or write outside its record and the
// input. Damaged frames decode to noise or end the stream; nothing asserts.
#pragma once

#include "base/rtl/types.h"

// The wave format record of a decoded stream: the layout of the 18-byte
// little-endian PCM format record the sound devices take.
struct Mp3WaveFormat {
  u16 formatTag;       // 1: PCM
  u16 channels;        // 1 or 2
  u32 samplesPerSec;   // Hz
  u32 avgBytesPerSec;  // channels x rate x 2
  u16 blockAlign;      // channels x 2
  u16 bitsPerSample;   // 16
  u16 extraSize;       // 0
};

constexpr s32 MP3_RESERVOIR_BYTES = 8192;
constexpr int MP3_SYNTH_ROWS = 24;
// Bytes behind the reservoir that a damaged granule's Huffman data may read
// (never write): three granules of at most 4095 bits ahead of the last one,
// which reads at most 511 pairs of at most 47 bits each, plus an 8-byte word.
constexpr s32 MP3_RESERVOIR_SLACK = 4608;
constexpr s32 MP3_HEADER_BUFFER_BYTES = 64;
// One frame's PCM at most: 1152 samples x 2 channels x 2 bytes.
constexpr u32 MP3_MAX_FRAME_BYTES = 4608;

// Return values of Mp3Decode.
constexpr int MP3_DECODE_END = 0;
constexpr int MP3_DECODE_OK = 1;
constexpr int MP3_DECODE_NO_ROOM = -2;

// The fields of a frame header, in the order they follow the 11 sync bits.
struct Mp3FrameHeader {
  s32 mpeg25;           // 1 for MPEG-2.5 (the bit is stored inverted)
  s32 id;               // 1 MPEG-1, 0 MPEG-2 or 2.5
  s32 layer;            // 1 for Layer III
  s32 protection;       // 0: a 16-bit CRC follows the header
  s32 bitRateIndex;     // 0..14
  s32 sampleRateIndex;  // 0..2
  s32 padding;          // one more byte in the frame
  s32 privateBit;       // kept, unused
  s32 mode;             // 0 stereo, 1 joint stereo, 2 dual channel, 3 single channel
  s32 modeExtension;    // joint stereo: bit 1 mid/side, bit 0 intensity
  s32 copyright;        // the two flag bits after the mode extension, unused
  s32 original;
  s32 emphasis;  // kept, unused
};

// Side information of one granule of one channel.
struct Mp3GranuleInfo {
  s32 part23Length;
  s32 bigValues;
  s32 globalGain;
  s32 scalefacCompress;
  s32 windowSwitching;
  s32 blockType;  // 0 normal, 1 start, 2 short, 3 stop
  s32 mixedBlock;
  s32 tableSelect[3];
  s32 subblockGain[3];
  s32 region0Count;
  s32 region1Count;
  s32 preflag;
  s32 scalefacScale;
  s32 count1TableSelect;
};

// Scale factors of one granule of one channel: long bands 0..21 (21 is never
// coded) and short bands 0..12 of each window (12 is never coded).
struct Mp3ScaleFactors {
  s32 longBand[22];
  s32 shortBand[3][13];
};

// One decoder per stream. The caller owns the memory (usually embedded in a
// decode task); Mp3Open puts it into its initial state and nothing needs to
// be released. It holds no pointer other than to the caller's input. It
// needs 16-byte alignment, which every heap block has.
struct Mp3Decoder {
  // Polyphase synthesis state: per channel two halves of 16 columns (one
  // per time slot) of 17 values, each column padded to 24 for aligned loads.
  alignas(16) float synth[2][2][16][MP3_SYNTH_ROWS];
  // Second halves of the last IMDCT outputs, per channel, by sample (0..17)
  // and subband, so that neighbouring subbands lie side by side.
  alignas(16) float overlap[2][18][32];
  s32 synthOffset[2];  // per channel, the column written next (0..15)
  s32 synthHalf[2];    // per channel, the half that receives the next values

  const u8* data;  // the stream (not owned)
  s32 size;        // bytes of data
  s32 readCursor;  // offset of the next byte to read
  s32 framePos;    // offset past what the search and the frame bodies consumed

  alignas(16) u8 reservoir[MP3_RESERVOIR_BYTES + MP3_RESERVOIR_SLACK];
  s32 reservoirFill;    // bytes held
  s32 reservoirBitPos;  // next bit to read

  u8 header[MP3_HEADER_BUFFER_BYTES];  // header, CRC, side information
  s32 headerBitPos;
  s32 headerLength;    // 4, or 6 with CRC
  s32 sideInfoLength;  // 9, 17 or 32

  alignas(16) u8 pcm[MP3_MAX_FRAME_BYTES];  // PCM of the frame being decoded
  u32 producedBytes;
  u32 deliveredBytes;

  Mp3FrameHeader frame;
  // Valid flag, then ID, MPEG-2.5 flag, layer, protection bit, sampling
  // frequency index, mode and the two flag bits of the first accepted header.
  s32 reference[9];

  s32 mainDataBegin;
  s32 scfsi[2][4];
  Mp3GranuleInfo granule[2][2];  // [granule][channel]
  Mp3ScaleFactors scale[2][2];   // [granule][channel]
  s32 intensityScale;            // MPEG-2: bit 0 of the right channel's scalefac_compress
  s32 illegalLong[22];           // MPEG-2: right channel's illegal intensity position per band
  s32 illegalShort[13];

  s32 bitRate;         // bits per second
  s32 sampleRate;      // Hz
  s32 frameLength;     // bytes without padding
  s32 mainDataLength;  // bytes of main data in this frame
  s32 channels;        // 1 or 2
  s32 granules;        // 2 for MPEG-1, else 1
  s32 decodedLines[2];
  s32 zeroLines[2];
  s32 nextSearchPos;      // 0 after Mp3Open, -1 after each Mp3Decode
  bool freeFormatLogged;  // a free-format frame was met and logged
};

// Builds the shared tables once per process; returns 1. Call before any
// other decoder function, on one thread, before decoding threads start.
int Mp3Startup();
// Returns 1. The tables live in static storage and stay valid.
int Mp3Shutdown();

// Opens a stream of `size` bytes at `data` (kept, not copied). Returns 0 when
// no frame is found; otherwise 1 and, when `format` is not null, the stream's
// format from its first frame.
int Mp3Open(Mp3Decoder* mp, const void* data, s32 size, Mp3WaveFormat* format);

// Decodes the next frame into *dstPtr, which has *dstBytes free bytes, and
// advances both. Returns MP3_DECODE_OK when PCM was delivered,
// MP3_DECODE_END at the end of the stream (or at a frame whose main data are
// missing), MP3_DECODE_NO_ROOM when the frame did not fit (its PCM is
// dropped; the next call goes on with the following frame).
int Mp3Decode(Mp3Decoder* mp, u8** dstPtr, u32* dstBytes);

// The PCM bytes of one frame at the given rate.
u32 Mp3GetFrameBytes(u32 rate, u32 channels, u32 bytesPerSample);
