// fuzzseed DIR: writes the seed inputs of the fuzz targets of received game
// rows, DIR/<target>/seed-<n>, each a run of several rows in the targets'
// input form (a byte choosing the row within the target's range, then its
// struct image without the id). Seed n starts at the range's n-th row and
// takes the four rows after it, so every row starts one seed and meets its
// neighbours. Fields get the plain values a server sends most: 1 for every
// number (the first agent, bag and item ids), counts and item counts of 1,
// the text "A", data bytes of 1; floats are 1.0.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "net/gamemsg/accountmsg.h"
#include "net/gamemsg/agentmsg.h"
#include "net/gamemsg/charmsg.h"
#include "net/gamemsg/gamemsg.h"
#include "net/gamemsg/guildmsg.h"
#include "net/gamemsg/itemmsg.h"
#include "net/gamemsg/partymsg.h"
#include "net/gamemsg/trademsg.h"
#include "net/msg/msgchannel.h"

namespace {

struct Target {
  const char* name;
  GameMsgRows (*rows)();
  u32 first;
  u32 last;
};

const Target kTargets[] = {
    {"agentrecv", &AgentMsgRows, AGENT_ADD, AGENT_CLOCK},
    {"charrecv", &CharMsgRows, CHARMSG_PLAYER, CHARMSG_BITS},
    {"itemrecv", &ItemMsgRows, ITEMMSG_ASSIGN, ITEMMSG_364},
    {"partyrecv", &PartyMsgRows, PARTYMSG_OWN_PARTY, PARTYMSG_NOTICE_BOX},
    {"guildrecv", &GuildMsgRows, GUILDMSG_ALLIANCE_ADD, GUILDMSG_REFRESH},
    {"traderecv", &TradeMsgRows, TRADEMSG_OPENED_BY_PARTNER, TRADEMSG_CLOSED},
    {"accountrecv", &AccountMsgRows, ACCOUNTMSG_FEATURE_COUNT, ACCOUNTMSG_SKILLS},
};

void Put32(std::vector<u8>* image, u32 at, u32 value) {
  if (at + 4 <= image->size())
    std::memcpy(image->data() + at, &value, 4);
}

// The struct image of a row with plain values, by its description.
std::vector<u8> Image(const GameMsgDesc& row) {
  std::vector<u8> image(row.bytes, 0);
  Put32(&image, 0, row.id);
  u32 at = 4;
  u32 countRoom = 0;
  for (u32 i = 1; i < row.count && at < image.size(); ++i) {
    const u32 cmd = row.cmds[i];
    const u32 n = MSG_FIELD_COUNT_GET(cmd);
    switch (MSG_FIELD_TYPE_GET(cmd)) {
      case MSG_FIELD_DWORD:
      case MSG_FIELD_DWORD1:
      case MSG_FIELD_INT:
      case MSG_FIELD_INT_B:
        Put32(&image, at, 1);
        at += 4;
        break;
      case MSG_FIELD_DWORD2:
      case MSG_FIELD_DWORD3: {
        const u32 words = MSG_FIELD_TYPE_GET(cmd) == MSG_FIELD_DWORD2 ? 2 : 3;
        const float one = 1.0f;
        for (u32 w = 0; w < words; ++w, at += 4)
          if (at + 4 <= image.size())
            std::memcpy(image.data() + at, &one, 4);
        break;
      }
      case MSG_FIELD_DATA:
      case MSG_FIELD_DATA_B:
        for (u32 b = 0; b < n && at + b < image.size(); ++b)
          image[at + b] = 1;
        at += n;
        break;
      case MSG_FIELD_COUNT:
        Put32(&image, at, 1);
        countRoom = n << MSG_FIELD_INDEX_GET(cmd);
        at += 4;
        break;
      case MSG_FIELD_VARDATA:
      case MSG_FIELD_VARDATA_B:
        if (at < image.size())
          image[at] = 1;
        at += countRoom;
        break;
      case MSG_FIELD_STRING:
        if (at + 2 <= image.size())
          image[at] = 'A';
        at += 2 * n;
        break;
      case MSG_FIELD_STRUCT_ARRAY:
        // One item: its fields follow as plain values.
        Put32(&image, at, 1);
        at += 4;
        break;
    }
  }
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzzseed DIR\n");
    return 2;
  }
  for (const Target& target : kTargets) {
    const GameMsgRows rows = target.rows();
    std::vector<const GameMsgDesc*> inRange;
    for (u32 id = target.first; id <= target.last; ++id)
      for (u32 i = 0; i < rows.recvCount; ++i)
        if (rows.recv[i].id == id)
          inRange.push_back(&rows.recv[i]);
    const std::filesystem::path folder = std::filesystem::path(argv[1]) / target.name;
    std::filesystem::create_directories(folder);
    for (size_t n = 0; n < inRange.size(); ++n) {
      std::vector<u8> seed;
      for (size_t k = 0; k < 5; ++k) {
        const GameMsgDesc* row = inRange[(n + k) % inRange.size()];
        const std::vector<u8> image = Image(*row);
        seed.push_back(static_cast<u8>(row->id - target.first));
        seed.insert(seed.end(), image.begin() + 4, image.end());
      }
      const std::filesystem::path file = folder / ("seed-" + std::to_string(n));
      FILE* f = std::fopen(file.c_str(), "wb");
      if (!f) {
        std::fprintf(stderr, "fuzzseed: cannot write %s\n", file.c_str());
        return 1;
      }
      std::fwrite(seed.data(), 1, seed.size(), f);
      std::fclose(f);
    }
    std::printf("%s: %zu seeds\n", target.name, inRange.size());
  }
  return 0;
}
