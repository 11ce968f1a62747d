/*
 * Plays back prepared answers over loopback, one per connection, from a single background thread.
 * The constructor listens and learns its port before starting the thread, so Url works once it
 * returns. The destructor sets stopping_ and joins the thread before closing the listening socket,
 * which Serve uses until then.
 */
#include "support/startpad/CannedHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

namespace test {

namespace {

void SendAll(int fd, const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a vanished client
    // into an error instead of SIGPIPE.
    const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0)
      return;
    sent += static_cast<size_t>(n);
  }
}

void ReadRequestHead(int fd) {
  std::string head;
  char buffer[1024];
  // Searches all text so far, as the blank line may be split across two reads.
  while (head.find("\r\n\r\n") == std::string::npos) {
    const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
    if (n <= 0)
      return;
    head.append(buffer, static_cast<size_t>(n));
  }
}

}  // namespace

CannedHttpServer::CannedHttpServer(std::vector<std::string> answers)
    : answers_(std::move(answers)) {
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address));
  ::listen(listen_fd_, 16);
  // The port was left 0 for the system to choose; this reads back its choice.
  socklen_t size = sizeof(address);
  ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &size);
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { Serve(); });
}

CannedHttpServer::~CannedHttpServer() {
  stopping_ = true;
  thread_.join();
  ::close(listen_fd_);
}

std::string CannedHttpServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::string CannedHttpServer::Answer(const std::string& status, const std::string& body) {
  return "HTTP/1.1 " + status + "\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n\r\n" + body;
}

std::string CannedHttpServer::BrokenAnswer(const std::string& bytes) {
  // For "abc" the header promises 1003 bytes, so the close cuts the body short.
  return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(bytes.size() + 1000) +
         "\r\n\r\n" + bytes;
}

void CannedHttpServer::Serve() {
  while (!stopping_) {
    pollfd ready{listen_fd_, POLLIN, 0};
    // The 100 ms limit lets the loop notice stopping_ without a client.
    if (::poll(&ready, 1, 100) <= 0)
      continue;
    const int fd = ::accept(listen_fd_, nullptr, nullptr);
    if (fd < 0)
      continue;
    ReadRequestHead(fd);
    // The last answer repeats: with two answers, connections 0, 1, 2 get 0, 1, 1.
    const size_t index = std::min<size_t>(connections_++, answers_.size() - 1);
    SendAll(fd, answers_[index]);
    ::close(fd);
  }
}

}  // namespace test
