// Test and benchmark support: runs the qvserver program on loopback in a
// private data folder, with its services on free ports that the socket
// layer's port map points the client's fixed ports at. The server's standard
// error goes to stderr.txt in that folder; a server that does not start, ends
// before it is stopped, or does not close down cleanly when asked (a crash, or
// a finding of a sanitizer build, which also ends it with a non-zero status)
// fails the running test with that log.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sodium.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/login/portal.h"
#include "platform/net/net.h"

extern char** environ;

class CQvServerProcess {
 public:
  // Extra lines of qvserver.ini; the port map and fast password hashes are
  // always set.
  explicit CQvServerProcess(const std::string& settings = "") {
    char dir[] = "/tmp/qvserverXXXXXX";
    if (!::mkdtemp(dir))
      return;
    m_dir = dir;
    std::ofstream ini(m_dir + "/qvserver.ini");
    ini << "PortMap = 6112=0, 80=0\nPwhashOpsLimit = 1\nPwhashMemLimit = 8192\n" << settings;
  }
  ~CQvServerProcess() {
    Stop();
    if (!m_dir.empty())
      std::filesystem::remove_all(m_dir);
  }
  CQvServerProcess(const CQvServerProcess&) = delete;
  CQvServerProcess& operator=(const CQvServerProcess&) = delete;

  // Runs "qvserver account add EMAIL ARGS" with the password on stdin.
  bool AddAccount(const std::string& email, const std::string& password,
                  const std::vector<std::string>& args = {}) {
    std::vector<std::string> argv = {QV_SERVER_PATH, "--data", m_dir, "account", "add", email};
    argv.insert(argv.end(), args.begin(), args.end());
    int in[2];
    if (::pipe(in) != 0)
      return false;
    pid_t pid = Spawn(argv, in[0], -1);
    ::close(in[0]);
    const std::string line = password + "\n";
    (void)!::write(in[1], line.data(), line.size());
    ::close(in[1]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
      return true;
    ADD_FAILURE() << "qvserver account add " << email << " failed (" << Ended(status)
                  << "); its log:\n"
                  << Log();
    return false;
  }

  // Starts the services, maps the client's ports 6112 and 80 to them and
  // has the login library expect this server's account service key (unless
  // `trustKey` is false).
  bool Start(bool trustKey = true) {
    int out[2];
    if (::pipe(out) != 0)
      return false;
    m_pid = Spawn({QV_SERVER_PATH, "--data", m_dir, "serve"}, -1, out[1]);
    ::close(out[1]);
    std::FILE* f = ::fdopen(out[0], "r");
    char line[256];
    while ((!m_servicesPort || !m_webPort) && std::fgets(line, sizeof(line), f)) {
      unsigned fixed = 0, actual = 0;
      char address[65];
      if (std::sscanf(line, "qvserver: account service key %64s", address) == 1) {
        std::size_t bytes = 0;
        sodium_hex2bin(m_accountServiceKey, sizeof(m_accountServiceKey), address, 64, nullptr,
                       &bytes, nullptr);
      }
      char demoEmail[128], demoPassword[65];
      if (std::sscanf(line, "qvserver: demo account %127s password %64s", demoEmail,
                      demoPassword) == 2) {
        m_demoEmail = demoEmail;
        m_demoPassword = demoPassword;
      }
      if (std::sscanf(line, "qvserver: listening %u -> %63[^:]:%u", &fixed, address, &actual) == 3)
        (fixed == 6112 ? m_servicesPort : m_webPort) = static_cast<std::uint16_t>(actual);
    }
    std::fclose(f);
    if (!m_servicesPort || !m_webPort) {
      ADD_FAILURE() << "qvserver did not start; its log:\n" << Log();
      return false;
    }
    NetSetPortMap(6112, m_servicesPort);
    NetSetPortMap(80, m_webPort);
    if (trustKey)
      PortalSetAccountServiceKey(m_accountServiceKey);
    return true;
  }

  // Ends the server: SIGTERM lets it close down, SIGKILL ends it at once, as
  // a crash or a pulled cable would.
  void Stop(int signal = SIGTERM) {
    if (m_pid <= 0)
      return;
    int status = 0;
    if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
      ADD_FAILURE() << "qvserver ended before it was stopped (" << Ended(status)
                    << "); its log:\n"
                    << Log();
    } else {
      ::kill(m_pid, signal);
      ::waitpid(m_pid, &status, 0);
      const bool asked = signal == SIGTERM ? WIFEXITED(status) && WEXITSTATUS(status) == 0
                                           : WIFSIGNALED(status) && WTERMSIG(status) == signal;
      if (!asked)
        ADD_FAILURE() << "qvserver did not close down cleanly (" << Ended(status)
                      << "); its log:\n"
                      << Log();
    }
    m_pid = -1;
    NetSetPortMap(6112, 0);
    NetSetPortMap(80, 0);
    PortalSetAccountServiceKey(nullptr);
  }

  // Writes a file into the server's data folder (a matrix card or a
  // security code for `account add`) and returns its path.
  std::string WriteFile(const std::string& name, const std::string& text) {
    const std::string path = m_dir + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  // The server's process (for limits set from outside, as prlimit does).
  pid_t Pid() const { return m_pid; }
  std::uint16_t ServicesPort() const { return m_servicesPort; }
  std::uint16_t WebPort() const { return m_webPort; }
  // A request to the web port from this machine (the address page, or the
  // test control of a server started with "TestControl = 1"); the whole
  // answer, empty when the server could not be reached.
  std::string WebGet(const std::string& target) const {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(m_webPort);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string reply;
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0) {
      const std::string request = "GET " + target + " HTTP/1.1\r\nHost: qvserver\r\n\r\n";
      if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == ssize_t(request.size())) {
        char buffer[512];
        for (ssize_t got; (got = ::recv(fd, buffer, sizeof(buffer), 0)) > 0;)
          reply.append(buffer, size_t(got));
      }
    }
    if (fd >= 0)
      ::close(fd);
    return reply;
  }
  const std::uint8_t* AccountServiceKey() const { return m_accountServiceKey; }
  // The demo account a first start on an empty store makes (empty when
  // accounts were added before the start).
  const std::string& DemoEmail() const { return m_demoEmail; }
  const std::string& DemoPassword() const { return m_demoPassword; }
  // What the server logged so far.
  std::string Log() const {
    std::ifstream in(m_dir + "/stderr.txt");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  static std::string Ended(int status) {
    if (WIFSIGNALED(status))
      return "signal " + std::to_string(WTERMSIG(status));
    return "exit status " + std::to_string(WEXITSTATUS(status));
  }

  pid_t Spawn(const std::vector<std::string>& args, int stdinFd, int stdoutFd) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdinFd >= 0)
      posix_spawn_file_actions_adddup2(&actions, stdinFd, 0);
    if (stdoutFd >= 0)
      posix_spawn_file_actions_adddup2(&actions, stdoutFd, 1);
    else
      posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const std::string err = m_dir + "/stderr.txt";
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0600);
    std::vector<char*> argv;
    for (const std::string& a : args)
      argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
  }

  std::string m_dir;
  pid_t m_pid = -1;
  std::uint16_t m_servicesPort = 0;
  std::uint16_t m_webPort = 0;
  std::uint8_t m_accountServiceKey[32] = {};
  std::string m_demoEmail;
  std::string m_demoPassword;
};
