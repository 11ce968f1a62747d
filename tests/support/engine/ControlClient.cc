/*
 * Makes a new Unix stream connection for each command, sends the command with a newline and reads
 * the reply byte by byte up to its newline.
 */
#include "support/engine/ControlClient.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace enginetest {

std::string SendControlCommand(const std::string& socket_path, const std::string& command) {
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  // sun_path must also hold the terminating null, so a path that fills the array is refused.
  if (socket_path.size() >= sizeof(address.sun_path)) return std::string();
  std::memcpy(address.sun_path, socket_path.c_str(), socket_path.size() + 1);
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::string();
  std::string reply;
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
    std::string line = command + "\n";
    // MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE.
    if (send(fd, line.data(), line.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(line.size())) {
      // If the peer closes before a newline, the bytes received so far are returned.
      char c;
      while (recv(fd, &c, 1, 0) == 1 && c != '\n') reply.push_back(c);
    }
  }
  close(fd);
  return reply;
}

}  // namespace enginetest
