// qvserver: the stand-in login, game, account and web services on one
// process. Login, game and account connections share one listening port
// (the mapped 6112) and are told apart by the first word of their hello;
// the web page of the diagnostics' address probe answers on the mapped 80.
//
// Every connection is checked: a hello it does not know, a key record or
// message the tables refuse, a frame that does not open, or more than
// SrvSettings::maxPendingBytes of unsent replies closes that connection with
// a log line. A connection silent for longer than its time-out is closed.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "net/msg/msgchannel.h"

#include "tools/server/srvfile.h"

struct SrvSettings {
  std::string dataDir;            // holds qvserver.ini and qvserver.db
  std::string listenAddress = "127.0.0.1";
  std::map<std::uint16_t, std::uint16_t> portMap;  // PortMap: fixed port -> listening port
  std::uint32_t handshakeTimeoutMs = 10000;        // HandshakeTimeoutMs
  std::uint32_t idleTimeoutMs = 300000;            // IdleTimeoutMs (keep-alives come every 120 s)
  std::uint32_t tokenSeconds = 300;                // TokenSeconds
  std::uint32_t maxPendingBytes = 1u << 20;        // MaxPendingBytes
  // MaxConnectionsPerAddress (0: no cap): connections from one peer address
  // past this many are closed as they come.
  std::uint32_t maxConnectionsPerAddress = 256;
  unsigned long long pwhashOps = 2;                // PwhashOpsLimit (for new accounts)
  std::size_t pwhashMem = 64u << 20;               // PwhashMemLimit
  std::string serverKeyHex;                        // ServerKey: 64 hex digits
  std::string accountKeyHex;  // AccountKey: 64 hex digits, the seed of the account service's signing key
  std::string fileArchive;  // FileArchive: the content archive the file service serves
  std::string demoEmail = "demo@vardenholm.example";  // DemoAccountEmail (empty: none)
  // PlayerAccountEmail (empty by default: none): the headless player's
  // account, given a fresh password on every start.
  std::string playerEmail;
  SrvFileSettings file;     // FileProgramId, FileDependencyId
  // TestControl (0 or 1, off by default): the web port's test requests
  // from loopback peers (see the README).
  bool testControl = false;
  // GameSeed (0 by default: the system's random source): the seed of the
  // ids the game service hands out (characters, game tickets), so a
  // recorded session meets the same ids again on fresh servers.
  std::uint64_t gameSeed = 0;
  // NpcsStill (0 or 1, off by default): the NPCs keep their places.
  bool npcsStill = false;
  // StartGold (0 to 100000, 1000 by default): the gold a character carries
  // when it enters a map, for test runs that buy more than a new
  // character can.
  std::uint32_t startGold = 1000;
  // DemoItems (0 or 1, off by default): characters also carry the
  // inventory windows' demo items (salvage kits, an item to salvage).
  bool demoItems = false;
  // The game service's clock in milliseconds (empty: the monotonic clock);
  // tests drive the service's timers with their own.
  std::function<std::uint64_t()> gameClock;
};

// Reads DIR/qvserver.ini (Key = Value lines, '#' comments). A missing
// ServerKey or AccountKey is made from the system's random source and
// written back with owner-only access. False with a message on a malformed
// file.
bool SrvLoadSettings(const std::string& dataDir, SrvSettings* settings, std::string* error);

class CSrvDb;

// The demo account: when the store holds no account at all, one account
// with the e-mail `settings.demoEmail` and a fresh random password is made,
// and the password is printed to `out` this once ("qvserver: demo account
// EMAIL password PASSWORD"). It is never logged and the store keeps only its
// hashes; a later start finds an account and prints nothing. An empty e-mail
// makes no account. False with a message when the account cannot be made.
bool SrvEnsureDemoAccount(CSrvDb* db, const SrvSettings& settings, std::FILE* out,
                          std::string* error);

// The headless player's account, for the program that starts the servers
// and a headless player beside them (scripts/road.sh): with the e-mail
// `settings.playerEmail` set, every start gives that account a fresh random
// password (making the account, with one game account, when the store has
// none of that e-mail) and prints it to `out` ("qvserver: player account
// EMAIL password PASSWORD"), so no password of it outlives the run. It is
// never logged and the store keeps only its hashes. Nothing happens when
// the e-mail is empty (the default); false with a message when it names the
// demo account or the account cannot be made or changed.
bool SrvEnsurePlayerAccount(CSrvDb* db, const SrvSettings& settings, std::FILE* out,
                            std::string* error);

// Runs the services until SIGINT or SIGTERM; prints the account service's
// public key ("qvserver: account service key HEX", the login library's
// AccountServiceKey) and one line per listening socket ("qvserver:
// listening PORT -> ADDRESS:ACTUAL") to `out`.
int SrvRun(const SrvSettings& settings, std::FILE* out);

// Registers the rows of channel 3 (login) and channel 0 (the game
// connection's and every game module's) as the services decode and encode
// them; each receive row gets the dispatch `lookup` gives (null: one that
// accepts everything). SrvRun does this itself; a test that runs the
// services in its own thread (CSrvLoop) does it once, with a dispatch of
// its own for the rows its client receives.
void SrvRegisterRows(MsgDispatchProc (*lookup)(std::uint32_t id));
void SrvUnregisterRows();

class CSrvGame;

// The services in the caller's thread, one turn of the loop at a time: for
// tests, which drive the game service's clock through
// SrvSettings::gameClock and never wait for a timer.
class CSrvLoop {
 public:
  explicit CSrvLoop(const SrvSettings& settings);
  ~CSrvLoop();
  CSrvLoop(const CSrvLoop&) = delete;
  CSrvLoop& operator=(const CSrvLoop&) = delete;
  // As SrvRun starts (the rows must be registered).
  bool Start(std::FILE* out, std::string* error);
  // Waits at most maxWaitMs for something to serve (less when a game timer
  // is due), serves it and runs the due timers.
  void Turn(int maxWaitMs);
  // The port the services listen on.
  std::uint16_t Port() const;
  // The port of the web page (and the test control).
  std::uint16_t WebPort() const;
  CSrvGame& Game();

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

// The program's command line: "serve" (default) and "account add EMAIL"
// (password from the terminal or standard input), with "--data DIR".
int SrvMain(int argc, char** argv);
