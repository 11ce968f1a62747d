/*
 * Serves a folder over HTTPS on the loopback address by running the openssl tool as a child
 * process. Start makes the key and certificate, picks a port, spawns the server and polls until a
 * connection succeeds; only then does Url lead anywhere, as port_ is 0 before. A positive pid_
 * means there is a child the destructor must stop and reap.
 */
#include "support/startpad/TlsTestServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

extern char** environ;

namespace test {

namespace {

sockaddr_in LoopbackAddress(uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  return address;
}

}  // namespace

uint16_t UnusedLoopbackPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // Port 0 lets the kernel choose a free port, which getsockname reads back.
  sockaddr_in address = LoopbackAddress(0);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
  socklen_t size = sizeof(address);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  ::close(fd);
  return ntohs(address.sin_port);
}

bool AcceptsConnections(uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = LoopbackAddress(port);
  const bool connected =
      ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
  ::close(fd);
  return connected;
}

TlsTestServer::TlsTestServer(std::string folder)
    : folder_(std::move(folder)),
      certificate_(folder_ + "/certificate.pem"),
      key_(folder_ + "/key.pem") {}

TlsTestServer::~TlsTestServer() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
}

bool TlsTestServer::Start() {
  const std::string make =
      "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1"
      " -addext subjectAltName=IP:127.0.0.1 -keyout '" + key_ + "' -out '" + certificate_ +
      "' >/dev/null 2>&1";
  if (std::system(make.c_str()) != 0)
    return false;

  port_ = UnusedLoopbackPort();
  const std::string accept = "127.0.0.1:" + std::to_string(port_);
  const char* argv[] = {"openssl", "s_server", "-quiet", "-WWW", "-accept", accept.c_str(),
                        "-cert", certificate_.c_str(), "-key", key_.c_str(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // s_server -WWW looks files up from its working directory. The key and certificate paths are
  // resolved there too, so folder_ must be absolute.
  posix_spawn_file_actions_addchdir_np(&actions, folder_.c_str());
  const int spawned =
      posix_spawnp(&pid_, "openssl", &actions, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    pid_ = 0;
    return false;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!AcceptsConnections(port_)) {
    // A nonblocking wait returns the pid only once the child has exited. It is then reaped, so
    // pid_ is cleared to keep the destructor from signalling a process that reuses the number. On
    // a time-out pid_ stays set and the destructor ends the child.
    if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
      pid_ = 0;
      return false;
    }
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

std::string TlsTestServer::Url(const std::string& path) const {
  return "https://127.0.0.1:" + std::to_string(port_) + path;
}

}  // namespace test
