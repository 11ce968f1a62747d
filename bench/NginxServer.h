// A loopback nginx serving one folder with sendfile and keep-alive, from a configuration of
// its own in a temporary folder. Absent when nginx is not installed.
#ifndef BENCH_NGINXSERVER_H_
#define BENCH_NGINXSERVER_H_

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include <boost/filesystem.hpp>

// Runs an nginx child process on a loopback port for as long as its owner keeps the object. Start
// checks that the program can be executed, then Launch picks a port, writes the configuration,
// spawns nginx and polls until a connection succeeds. The order matters: port_ must be known
// before WriteConfig, Accepts or Url use it. A pid_ above zero means there is a child that the
// destructor still has to stop and reap.
extern char** environ;

namespace bench {

class NginxServer {
 public:
  static constexpr const char* kProgram = "/usr/sbin/nginx";

  // Null when nginx is missing or does not come up.
  static std::unique_ptr<NginxServer> Start(const boost::filesystem::path& root,
                                            const boost::filesystem::path& work) {
    if (access(kProgram, X_OK) != 0) return nullptr;
    // The object is owned before Launch runs, so a failed start goes through the destructor, which
    // stops a child that is still running.
    std::unique_ptr<NginxServer> server(new NginxServer(root, work));
    if (!server->Launch()) return nullptr;
    return server;
  }

  ~NginxServer() {
    if (pid_ > 0) {
      // SIGQUIT asks nginx to shut down gracefully. The wait reaps the child and holds the caller
      // until nginx is gone, so the folders can be removed afterwards.
      kill(pid_, SIGQUIT);
      int status = 0;
      waitpid(pid_, &status, 0);
    }
  }

  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  NginxServer(boost::filesystem::path root, boost::filesystem::path work)
      : root_(std::move(root)), work_(std::move(work)) {}

  static int FreePort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    int port = 0;
    // The zeroed address asks for port 0, so the kernel picks a free port and getsockname reads it
    // back. The socket is closed to let nginx bind that port; a result of 0 tells Launch that none
    // was found.
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
      port = ntohs(address.sin_port);
    close(fd);
    return port;
  }

  bool Accepts() const {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port_));
    bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    close(fd);
    return ok;
  }

  void WriteConfig(const boost::filesystem::path& config) const {
    const std::string work = work_.string();
    std::ofstream out(config.string());
    // Without daemon and master process the spawned process is the server itself, so pid_ stays
    // valid for signals and waitpid. A daemonizing nginx would exit its first process, which
    // Launch takes for a failed start.
    out << "daemon off;\nmaster_process off;\nworker_processes 1;\n"
        << "pid " << work << "/nginx.pid;\nerror_log " << work << "/error.log warn;\n"
        << "events { worker_connections 256; }\n"
        << "http {\n  access_log off;\n  sendfile on;\n  tcp_nopush on;\n  tcp_nodelay on;\n"
        << "  keepalive_timeout 120s;\n  keepalive_requests 1000000;\n"
        << "  default_type application/octet-stream;\n"
        << "  client_body_temp_path " << work << "/body;\n"
        << "  proxy_temp_path " << work << "/proxy;\n"
        << "  fastcgi_temp_path " << work << "/fastcgi;\n"
        << "  server {\n    listen 127.0.0.1:" << port_ << ";\n    root " << root_.string()
        << ";\n  }\n}\n";
  }

  bool Launch() {
    port_ = FreePort();
    if (port_ == 0) return false;
    boost::filesystem::create_directories(work_);
    const boost::filesystem::path config = work_ / "nginx.conf";
    WriteConfig(config);
    const std::string config_text = config.string();
    const std::string prefix = work_.string() + "/";
    const char* argv[] = {kProgram, "-p", prefix.c_str(), "-c", config_text.c_str(), nullptr};
    if (posix_spawn(&pid_, kProgram, nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
      pid_ = -1;
      return false;
    }
    // Up to 500 tries with 20 ms between them give nginx about 10 seconds to come up.
    for (int i = 0; i < 500; ++i) {
      if (Accepts()) return true;
      int status = 0;
      // With WNOHANG the call returns 0 while the child runs and its pid once it has exited, for
      // example over a rejected configuration. It is reaped by then, so pid_ is cleared to keep
      // the destructor from signalling a number the system may reuse.
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The child still runs here, so pid_ stays set for the destructor.
    return false;
  }

  boost::filesystem::path root_;
  boost::filesystem::path work_;
  int port_ = 0;
  pid_t pid_ = -1;
};

}  // namespace bench

#endif  // BENCH_NGINXSERVER_H_
