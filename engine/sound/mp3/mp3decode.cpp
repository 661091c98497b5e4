// Stream framing: the header search, side information and the bit
// reservoir, and the order of the stages of a frame.

#include "engine/sound/mp3/mp3decode.h"

#include <cstring>

#include "base/rtl/log.h"

namespace {

constexpr s32 IMP3_SEARCH_LIMIT = 4096;
constexpr s32 IMP3_RESERVOIR_LIMIT = MP3_RESERVOIR_BYTES - 5;  // 8187: 4 bytes stay free
constexpr s32 IMP3_RESERVOIR_SHIFT = 4096;

const s32 IMP3_BIT_RATES[2][15] = {
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},
};
const s32 IMP3_SAMPLE_RATES[3][3] = {
    {22050, 24000, 16000},  // MPEG-2
    {44100, 48000, 32000},  // MPEG-1
    {11025, 12000, 8000},   // MPEG-2.5
};

// Reads the 13 header fields from the header buffer at its bit position.
void IMp3ReadHeaderFields(Mp3Decoder* mp) {
  Mp3FrameHeader& f = mp->frame;
  f.mpeg25 = Mp3GetBits(mp->header, &mp->headerBitPos, 1) ? 0 : 1;
  f.id = Mp3GetBits(mp->header, &mp->headerBitPos, 1);
  f.layer = Mp3GetBits(mp->header, &mp->headerBitPos, 2);
  f.protection = Mp3GetBits(mp->header, &mp->headerBitPos, 1);
  f.bitRateIndex = Mp3GetBits(mp->header, &mp->headerBitPos, 4);
  f.sampleRateIndex = Mp3GetBits(mp->header, &mp->headerBitPos, 2);
  f.padding = Mp3GetBits(mp->header, &mp->headerBitPos, 1);
  f.privateBit = Mp3GetBits(mp->header, &mp->headerBitPos, 1);
  f.mode = Mp3GetBits(mp->header, &mp->headerBitPos, 2);
  f.modeExtension = Mp3GetBits(mp->header, &mp->headerBitPos, 2);
  f.copyright = Mp3GetBits(mp->header, &mp->headerBitPos, 1);
  f.original = Mp3GetBits(mp->header, &mp->headerBitPos, 1);
  f.emphasis = Mp3GetBits(mp->header, &mp->headerBitPos, 2);
}

// Checks a candidate header against the first accepted one, which becomes
// the reference for the whole stream.
bool IMp3AcceptHeader(Mp3Decoder* mp) {
  const Mp3FrameHeader& f = mp->frame;
  if (f.bitRateIndex == 15 || f.sampleRateIndex == 3 || f.layer != 1)
    return false;
  s32* ref = mp->reference;
  if (!ref[0]) {
    ref[0] = 1;
    ref[1] = f.id;
    ref[2] = f.mpeg25;
    ref[3] = f.layer;
    ref[4] = f.protection;
    ref[5] = f.sampleRateIndex;
    ref[6] = f.mode;
    ref[7] = f.copyright;
    ref[8] = f.original;
    return true;
  }
  return ref[1] == f.id && ref[2] == f.mpeg25 && ref[5] == f.sampleRateIndex;
}

void IMp3ReadGranuleInfo(Mp3Decoder* mp, Mp3GranuleInfo* gi) {
  u8* h = mp->header;
  s32* pos = &mp->headerBitPos;
  const bool mpeg1 = mp->frame.id == 1;
  gi->part23Length = Mp3GetBits(h, pos, 12);
  gi->bigValues = Mp3GetBits(h, pos, 9);
  gi->globalGain = Mp3GetBits(h, pos, 8);
  gi->scalefacCompress = Mp3GetBits(h, pos, mpeg1 ? 4 : 9);
  gi->windowSwitching = Mp3GetBits(h, pos, 1);
  if (gi->windowSwitching) {
    gi->blockType = Mp3GetBits(h, pos, 2);
    gi->mixedBlock = Mp3GetBits(h, pos, 1);
    gi->tableSelect[0] = Mp3GetBits(h, pos, 5);
    gi->tableSelect[1] = Mp3GetBits(h, pos, 5);
    gi->tableSelect[2] = 0;
    for (int w = 0; w < 3; ++w)
      gi->subblockGain[w] = Mp3GetBits(h, pos, 3);
  } else {
    gi->blockType = 0;
    gi->mixedBlock = 0;
    for (int r = 0; r < 3; ++r)
      gi->tableSelect[r] = Mp3GetBits(h, pos, 5);
    gi->region0Count = Mp3GetBits(h, pos, 4);
    gi->region1Count = Mp3GetBits(h, pos, 3);
  }
  if (mpeg1)
    gi->preflag = Mp3GetBits(h, pos, 1);
  gi->scalefacScale = Mp3GetBits(h, pos, 1);
  gi->count1TableSelect = Mp3GetBits(h, pos, 1);
}

}  // namespace

u32 Mp3GetBits(const u8* buffer, s32* bitPos, int count) {
  const s32 pos = *bitPos;
  const u8* p = buffer + (pos >> 3);
  u32 word = (u32(p[0]) << 24) | (u32(p[1]) << 16) | (u32(p[2]) << 8) | u32(p[3]);
  word <<= pos & 7;
  *bitPos = pos + count;
  return word >> (32 - count);
}

s32 Mp3ReadBytes(Mp3Decoder* mp, u8* dst, s32 count, s32 position) {
  if (position != -1)
    mp->readCursor = position;
  if (mp->readCursor < 0 || mp->readCursor > mp->size)
    return 0;
  if (count > mp->size - mp->readCursor)
    count = mp->size - mp->readCursor;
  if (count <= 0)
    return 0;
  memcpy(dst, mp->data + mp->readCursor, size_t(count));
  mp->readCursor += count;
  return count;
}

int Mp3FindFrame(Mp3Decoder* mp, s32 start) {
  mp->producedBytes = 0;
  s32 readPos = -1;
  if (start != -1) {
    mp->framePos = start;
    readPos = start;
  }
  const s32 entry = mp->framePos;
  u32 window = 0;
  for (;;) {
    if (mp->framePos - entry > IMP3_SEARCH_LIMIT)
      return 0;
    u8 byte;
    if (Mp3ReadBytes(mp, &byte, 1, readPos) != 1)
      return 0;
    readPos = -1;
    ++mp->framePos;
    window = (window >> 8) | (u32(byte) << 24);
    if ((window & 0xFF) != 0xFF || ((window >> 8) & 0xE0) != 0xE0)
      continue;
    for (int i = 0; i < 4; ++i)
      mp->header[i] = u8(window >> (8 * i));
    mp->headerBitPos = 11;
    IMp3ReadHeaderFields(mp);
    if (IMp3AcceptHeader(mp))
      break;
  }
  mp->headerLength = 4;
  if (mp->frame.protection == 0) {
    if (Mp3ReadBytes(mp, mp->header + 4, 2, -1) != 2)
      return 0;
    mp->framePos += 2;
    mp->headerBitPos += 16;
    mp->headerLength = 6;
  }
  return Mp3ReadSideInfo(mp);
}

int Mp3ReadSideInfo(Mp3Decoder* mp) {
  const Mp3FrameHeader& f = mp->frame;
  const bool mpeg1 = f.id == 1;
  const bool mono = f.mode == 3;
  mp->sideInfoLength = mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17);
  if (Mp3ReadBytes(mp, mp->header + mp->headerLength, mp->sideInfoLength, -1) != mp->sideInfoLength)
    return 0;
  mp->framePos += mp->sideInfoLength;
  mp->channels = mono ? 1 : 2;
  mp->granules = mpeg1 ? 2 : 1;

  u8* h = mp->header;
  s32* pos = &mp->headerBitPos;
  if (mpeg1) {
    mp->mainDataBegin = Mp3GetBits(h, pos, 9);
    *pos += mono ? 5 : 3;
    for (int ch = 0; ch < mp->channels; ++ch)
      for (int band = 0; band < 4; ++band)
        mp->scfsi[ch][band] = Mp3GetBits(h, pos, 1);
  } else {
    mp->mainDataBegin = Mp3GetBits(h, pos, 8);
    *pos += mono ? 1 : 2;
  }
  for (int gr = 0; gr < mp->granules; ++gr)
    for (int ch = 0; ch < mp->channels; ++ch)
      IMp3ReadGranuleInfo(mp, &mp->granule[gr][ch]);

  // The reserved version code (ID 1 with the 2.5 flag) takes the MPEG-1 rates.
  const int rateRow = mpeg1 ? 1 : (f.mpeg25 ? 2 : 0);
  mp->bitRate = IMP3_BIT_RATES[f.id][f.bitRateIndex] * 1000;
  mp->sampleRate = IMP3_SAMPLE_RATES[rateRow][f.sampleRateIndex];
  mp->frameLength = mp->bitRate * (mpeg1 ? 144 : 72) / mp->sampleRate;
  const s32 main = mp->frameLength + f.padding - mp->sideInfoLength - mp->headerLength;
  mp->mainDataLength = main > 0 ? main : 0;
  return 1;
}

int Mp3DecodeFrame(Mp3Decoder* mp, u8* out) {
  // The longest frame (320 kbit/s at 32 kHz, or 160 kbit/s at 8 kHz) holds
  // 1441 bytes, so one shift of the reservoir always makes room.
  static_assert(IMP3_RESERVOIR_LIMIT - IMP3_RESERVOIR_SHIFT > 1441);
  if (!mp->frame.bitRateIndex) {
    // Free format: the header gives no frame length, so the frame's main
    // data cannot be found. Decoding whatever the reservoir holds would
    // play noise; the frame plays as silence instead.
    if (!mp->freeFormatLogged) {
      LogPrintfAnsi(2, "MP3: free-format frames are not supported; played as silence");
      mp->freeFormatLogged = true;
    }
    const u32 bytes = u32(mp->channels * mp->granules) * 1152;
    memset(out + mp->producedBytes, 0, bytes);
    mp->producedBytes += bytes;
    return 1;
  }
  const s32 length = mp->mainDataLength;
  if (mp->reservoirFill + length > IMP3_RESERVOIR_LIMIT) {
    memmove(mp->reservoir, mp->reservoir + IMP3_RESERVOIR_SHIFT, IMP3_RESERVOIR_SHIFT);
    mp->reservoirFill -= IMP3_RESERVOIR_SHIFT;
    mp->reservoirBitPos -= IMP3_RESERVOIR_SHIFT * 8;
  }
  const s32 fillBefore = mp->reservoirFill;
  u8* dst = mp->reservoir + fillBefore;
  const s32 got = Mp3ReadBytes(mp, dst, length, -1);
  memset(dst + got, 0, size_t(length - got));
  mp->framePos += length;
  mp->reservoirFill += length;

  mp->reservoirBitPos = (fillBefore - mp->mainDataBegin) * 8;
  if (mp->reservoirBitPos < 0)
    return 1;

  alignas(16) s16 entries[2 * MP3_LINE_ENTRIES];
  alignas(16) float lines[2][MP3_LINES];
  for (int gr = 0; gr < mp->granules; ++gr) {
    for (int ch = 0; ch < mp->channels; ++ch) {
      Mp3DecodeHuffman(mp, gr, ch, entries);
      Mp3Requantize(mp, gr, ch, entries + ch * MP3_LINE_ENTRIES, lines[ch]);
    }
    Mp3Stereo(mp, gr, lines);

    // Subbands above the last decoded line of both channels are not
    // transformed; a short block transforms them all. Alias reduction moves
    // part of the last subband's lines into the subband above it, so that
    // one is transformed too: dropping it would lose audible treble.
    int limit = 0;
    bool anyShort = false;
    for (int ch = 0; ch < mp->channels; ++ch) {
      anyShort |= Mp3IsShort(mp->granule[gr][ch]);
      const int sb = (mp->decodedLines[ch] - 1) / 18 + 1;
      limit = sb > limit ? sb : limit;
    }
    limit = anyShort ? 32 : limit + 1;
    if (limit > 32)
      limit = 32;
    u8* pcm = out + mp->producedBytes;
    if (mp->channels == 1) {
      Mp3AliasReduce(mp, gr, 0, lines[0], limit);
      Mp3Synthesize(mp, 0, lines[0], limit, mp->granule[gr][0], pcm, 2);
    } else {
      // Each channel into a plane of its own, then interleaved.
      alignas(16) s16 planes[2][MP3_LINES];
      for (int ch = 0; ch < 2; ++ch) {
        Mp3AliasReduce(mp, gr, ch, lines[ch], limit);
        Mp3Synthesize(mp, ch, lines[ch], limit, mp->granule[gr][ch],
                      reinterpret_cast<u8*>(planes[ch]), 2);
      }
      Mp3Interleave(planes[0], planes[1], pcm);
    }
    mp->producedBytes += u32(mp->channels) * 1152;
  }
  return 1;
}
