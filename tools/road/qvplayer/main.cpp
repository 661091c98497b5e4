// qvplayer: the headless player (player.h). The password is read from the
// first line of standard input, never from the command line.
//
//   qvplayer --email E --character NAME [--create] [--script FILE]
//            [--archive QV.DAT] [--authsrv ADDRESS] [--port-map MAP]
//            [--account-key HEX] [--time-limit-ms MS]
//
// --archive is a data archive the player reads (the game's constant tables,
// cut-scene scripts), as the client reads its own Qv.dat;
// --port-map (or QV_PORT_MAP) maps the client's fixed ports to the servers'
// ("6112=16112, 80=16080"); --account-key is the login service's key that
// qvserver prints at its start ("account service key ...").
#include <sodium.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "game/const/constqct.h"
#include "net/cli/netcli.h"
#include "net/cli/netportmap.h"
#include "platform/login/portal.h"
#include "tools/road/qvplayer/player.h"

namespace {

std::u16string Wide(const std::string& text) {
  return std::u16string(text.begin(), text.end());
}

int Usage() {
  std::fprintf(stderr,
               "usage: qvplayer --email E --character NAME [--create] [--script FILE]\n"
               "                [--archive QV.DAT] [--authsrv ADDRESS] [--port-map MAP]\n"
               "                [--account-key HEX] [--time-limit-ms MS]\n"
               "                (the password on standard input)\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  PlayerOptions options;
  std::string authsrv = "127.0.0.1", portMap, accountKey, scriptPath, archivePath;
  if (const char* env = std::getenv("QV_PORT_MAP"))
    portMap = env;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--create") {
      options.create = true;
    } else if (!hasValue) {
      return Usage();
    } else if (arg == "--email") {
      options.email = Wide(argv[++i]);
    } else if (arg == "--character") {
      options.character = Wide(argv[++i]);
    } else if (arg == "--script") {
      scriptPath = argv[++i];
    } else if (arg == "--archive") {
      archivePath = argv[++i];
    } else if (arg == "--authsrv") {
      authsrv = argv[++i];
    } else if (arg == "--port-map") {
      portMap = argv[++i];
    } else if (arg == "--account-key") {
      accountKey = argv[++i];
    } else if (arg == "--time-limit-ms") {
      options.timeLimitMs = u32(std::strtoul(argv[++i], nullptr, 10));
    } else {
      return Usage();
    }
  }
  if (options.email.empty() || options.character.empty())
    return Usage();
  if (!scriptPath.empty()) {
    std::ifstream in(scriptPath, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "qvplayer: cannot read %s\n", scriptPath.c_str());
      return 2;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    if (!PlayerScriptParse(text.str(), scriptPath, &options.script, &error)) {
      std::fprintf(stderr, "qvplayer: %s\n", error.c_str());
      return 2;
    }
  }
  if (!portMap.empty() && !NetCliApplyPortMap(portMap.c_str())) {
    std::fprintf(stderr, "qvplayer: port map \"%s\" refused\n", portMap.c_str());
    return 2;
  }
  if (!accountKey.empty()) {
    u8 key[32];
    size_t bytes = 0;
    if (sodium_hex2bin(key, sizeof(key), accountKey.c_str(), accountKey.size(), nullptr, &bytes,
                       nullptr) != 0 ||
        bytes != sizeof(key)) {
      std::fprintf(stderr, "qvplayer: the account key is 64 hex digits\n");
      return 2;
    }
    PortalSetAccountServiceKey(key);
  }
  HArchive archive = nullptr;
  if (!archivePath.empty()) {
    // The network client keeps records in its archive: the player's own
    // copy, never the one a server serves.
    archive = FileOpenArchive(Wide(archivePath).c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, nullptr,
                              nullptr);
    if (!archive) {
      std::fprintf(stderr, "qvplayer: cannot open the archive %s\n", archivePath.c_str());
      return 2;
    }
    FileSetDefaultArchive(archive);
    ConstTablesLoadFromArchive();
  }
  std::string password;
  std::getline(std::cin, password);
  options.password = Wide(password);
  std::fill(password.begin(), password.end(), '\0');
  NetCliSetAuthServer(Wide(authsrv).c_str());
  const int status = PlayerRun(&options, stdout);
  if (archive)
    HandleClose(archive);
  return status;
}
