/*
 * Serves files below a root folder over HTTP on a loopback port, with routes under /_test/ that
 * produce failures and odd replies on demand. Start opens the socket and launches AcceptLoop,
 * which gives each connection a thread running Serve. Serve repeats ReadRequest, Log and Answer
 * until Answer returns false, the client leaves or asks to close, or the server stops. The request
 * log, connection list and thread list share mutex_, and stopping_ tells the loops to end. Stop
 * joins the accept thread first, so no connection can be added while it shuts down the rest.
 */
#include "support/http/TestHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <boost/algorithm/string.hpp>
#include <boost/filesystem/operations.hpp>

namespace test {

namespace fs = boost::filesystem;

// The mutex keeps Stop, which calls Shutdown from another thread, from acting on a descriptor
// number that has been closed and perhaps reused. After Close, fd is -1 and both methods do
// nothing.
struct TestHttpServer::Connection {
  std::mutex mutex;
  int fd;
  explicit Connection(int f) : fd(f) {}

  // Wakes a thread blocked on the socket but leaves the descriptor open; the serving thread closes
  // it.
  void Shutdown() {
    std::lock_guard<std::mutex> lock(mutex);
    if (fd >= 0)
      ::shutdown(fd, SHUT_RDWR);
  }
  void Close(bool reset) {
    std::lock_guard<std::mutex> lock(mutex);
    if (fd < 0)
      return;
    if (reset) {
      // A linger time of zero makes close discard unsent data and send a TCP reset instead of an
      // orderly end.
      linger abort_on_close{1, 0};
      ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort_on_close,
                   sizeof(abort_on_close));
    }
    ::close(fd);
    fd = -1;
  }
};

namespace {

constexpr char kRoutePrefix[] = "/_test/";
constexpr size_t kPatternPeriod = 251;
constexpr size_t kSendBlock = 64 * 1024;

bool SendAll(int fd, const char* data, size_t length) {
  while (length > 0) {
    // May take only part of the data, hence the loop. MSG_NOSIGNAL turns a vanished peer into an
    // error return; otherwise SIGPIPE could end the test process.
    ssize_t sent = ::send(fd, data, length, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR)
      continue;
    if (sent <= 0)
      return false;
    data += sent;
    length -= static_cast<size_t>(sent);
  }
  return true;
}

bool SendAll(int fd, const std::string& data) {
  return SendAll(fd, data.data(), data.size());
}

std::string PercentDecode(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // A percent sign without two hex digits behind it is kept as it stands: "a%20b" becomes "a b",
    // while "50%" is unchanged.
    if (text[i] == '%' && i + 2 < text.size() &&
        std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
      out.push_back(static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16)));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

std::string Head(int status, const std::string& reason,
                 const std::vector<std::string>& headers) {
  std::string head = "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\n";
  for (const auto& header : headers)
    head += header + "\r\n";
  return head + "\r\n";
}

std::string LengthHeader(uint64_t length) {
  return "Content-Length: " + std::to_string(length);
}

// The pieces of a route after "/_test/", without the query.
std::vector<std::string> RouteParts(const std::string& path) {
  std::vector<std::string> parts;
  // The caller has already matched the prefix. "/_test/status/404/Gone" gives "status", "404",
  // "Gone"; a bare "/_test/" gives one empty part, so parts[0] exists.
  std::string rest = path.substr(sizeof(kRoutePrefix) - 1);
  boost::split(parts, rest, boost::is_any_of("/"));
  return parts;
}

// The fallback covers a part that is absent, empty, not numeric or too large. Trailing text is
// ignored, so "12x" gives 12.
uint64_t NumberOr(const std::vector<std::string>& parts, size_t index, uint64_t fallback) {
  if (index >= parts.size() || parts[index].empty())
    return fallback;
  try {
    return std::stoull(parts[index]);
  } catch (const std::exception&) {
    return fallback;
  }
}

std::string QueryValue(const std::string& query, const std::string& key) {
  std::vector<std::string> pairs;
  // Splitting comes before decoding, so a value may contain an ampersand written as %26. The first
  // matching key wins, and a missing key gives an empty string.
  boost::split(pairs, query, boost::is_any_of("&"));
  for (const auto& pair : pairs) {
    size_t equals = pair.find('=');
    if (equals != std::string::npos && pair.substr(0, equals) == key)
      return PercentDecode(pair.substr(equals + 1));
  }
  return std::string();
}

// Bytes that came in after the end of the previous request's head.
struct Pending {
  // Serve keeps this across requests, because one recv can bring the end of one request together
  // with the start of the next.
  std::string bytes;
};

// Reads one request head; false when the peer went away or sent garbage.
bool ReadRequest(int fd, Pending& pending, TestHttpServer::Request& request) {
  size_t end;
  while ((end = pending.bytes.find("\r\n\r\n")) == std::string::npos) {
    char buffer[8192];
    ssize_t got = ::recv(fd, buffer, sizeof(buffer), 0);
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0)
      return false;
    pending.bytes.append(buffer, static_cast<size_t>(got));
    // Gives up on a head that is still unfinished beyond 1 MiB.
    if (pending.bytes.size() > 1024 * 1024)
      return false;
  }
  std::string head = pending.bytes.substr(0, end);
  pending.bytes.erase(0, end + 4);

  std::vector<std::string> lines;
  boost::split(lines, head, boost::is_any_of("\n"));
  std::istringstream request_line(boost::trim_copy(lines[0]));
  std::string version;
  request_line >> request.method >> request.target >> version;
  if (request.method.empty() || request.target.empty())
    return false;
  for (size_t i = 1; i < lines.size(); ++i) {
    std::string line = boost::trim_copy(lines[i]);
    size_t colon = line.find(':');
    if (colon == std::string::npos)
      continue;
    // Names are lower-cased so that lookups such as "connection" work however the client wrote
    // them.
    request.headers[boost::to_lower_copy(line.substr(0, colon))] =
        boost::trim_copy(line.substr(colon + 1));
  }

  // Request bodies are not used by any route; drop them.
  auto length = request.headers.find("content-length");
  if (length != request.headers.end()) {
    size_t body = std::stoul(length->second);
    while (pending.bytes.size() < body) {
      char buffer[8192];
      ssize_t got = ::recv(fd, buffer, sizeof(buffer), 0);
      if (got <= 0)
        return false;
      pending.bytes.append(buffer, static_cast<size_t>(got));
    }
    // Left in place, the body would be parsed as the head of the next request.
    pending.bytes.erase(0, body);
  }
  return true;
}

bool SendPattern(int fd, uint64_t length) {
  uint64_t offset = 0;
  while (offset < length) {
    // The last piece is shorter: 70000 bytes go out as 65536 and 4464.
    size_t piece = static_cast<size_t>(std::min<uint64_t>(kSendBlock, length - offset));
    if (!SendAll(fd, TestHttpServer::PatternBytes(offset, piece)))
      return false;
    offset += piece;
  }
  return true;
}

}  // namespace

TestHttpServer::TestHttpServer(fs::path root) : root_(std::move(root)) {}

TestHttpServer::~TestHttpServer() {
  Stop();
}

uint16_t TestHttpServer::Start() {
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listen_fd_ < 0)
    throw std::runtime_error("TestHttpServer: socket failed");
  int reuse = 1;
  ::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof(reuse));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free port, so servers running side by side do not collide.
  // getsockname reads the choice back for Url and the caller.
  address.sin_port = 0;
  if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      ::listen(listen_fd_, 128) != 0) {
    ::close(listen_fd_);
    // Makes the Stop call in the destructor return early, as there is no thread to join.
    listen_fd_ = -1;
    throw std::runtime_error("TestHttpServer: cannot listen on loopback");
  }
  socklen_t size = sizeof(address);
  ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &size);
  port_ = ntohs(address.sin_port);
  accept_thread_ = std::thread(&TestHttpServer::AcceptLoop, this);
  return port_;
}

void TestHttpServer::Stop() {
  // Only the first call does the work. The flag is not reset, so a stopped object cannot serve
  // again. Below, shutdown wakes the blocked accept4, and the descriptor is closed only after the
  // join so that AcceptLoop cannot use a recycled number.
  if (stopping_.exchange(true) || listen_fd_ < 0)
    return;
  ::shutdown(listen_fd_, SHUT_RDWR);
  if (accept_thread_.joinable())
    accept_thread_.join();
  ::close(listen_fd_);
  listen_fd_ = -1;

  std::vector<std::thread> threads;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& connection : connections_)
      connection->Shutdown();
    // The threads are taken out under the lock but joined without it: Serve needs mutex_ to remove
    // its connection before it ends, so joining while holding it would deadlock.
    threads.swap(threads_);
  }
  for (auto& thread : threads)
    thread.join();
}

std::string TestHttpServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<TestHttpServer::Request> TestHttpServer::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

size_t TestHttpServer::CountRequests(const std::string& target) const {
  std::lock_guard<std::mutex> lock(mutex_);
  // Compares the target as it was sent, so "/a" does not count "/a?x=1".
  return std::count_if(requests_.begin(), requests_.end(),
                       [&](const Request& request) { return request.target == target; });
}

void TestHttpServer::ClearRequests() {
  std::lock_guard<std::mutex> lock(mutex_);
  requests_.clear();
}

// Byte n of the pattern is n % 251 wherever reading starts, so a test can work out the expected
// bytes of any range.
std::string TestHttpServer::PatternBytes(uint64_t offset, size_t length) {
  static const std::string period = [] {
    // One period longer than a block, so a whole block can be copied from any start. Offset 65536
    // starts at 25, and 25 + 65536 still fits.
    std::string bytes(kPatternPeriod + kSendBlock, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
      bytes[i] = static_cast<char>(i % kPatternPeriod);
    return bytes;
  }();
  std::string out;
  out.reserve(length);
  while (out.size() < length) {
    size_t start = static_cast<size_t>((offset + out.size()) % kPatternPeriod);
    size_t piece = std::min(length - out.size(), kSendBlock);
    out.append(period, start, piece);
  }
  return out;
}

const std::string& TestHttpServer::MismatchBody() {
  static const std::string body = "this body does not match the digest it is served with\n";
  return body;
}

const std::string& TestHttpServer::MismatchDigest() {
  // The digest of a different text.
  static const std::string digest = "2fd4e1c67a2d28fced849ee1bb76e7391b93eb12";
  return digest;
}

void TestHttpServer::AcceptLoop() {
  while (!stopping_) {
    int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      // These two concern a signal or a single lost connection. Other errors, such as the one
      // after Stop shuts the socket down, end the thread.
      if (errno == EINTR || errno == ECONNABORTED)
        continue;
      return;
    }
    int no_delay = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &no_delay, sizeof(no_delay));
    ++connections_accepted_;
    auto connection = std::make_shared<Connection>(fd);
    std::lock_guard<std::mutex> lock(mutex_);
    // Checked again because Stop may have begun since accept4 returned; such a connection is
    // closed without getting a thread.
    if (stopping_) {
      connection->Close(false);
      return;
    }
    connections_.push_back(connection);
    threads_.emplace_back(&TestHttpServer::Serve, this, connection);
  }
}

void TestHttpServer::Serve(std::shared_ptr<Connection> connection) {
  Pending pending;
  while (!stopping_) {
    Request request;
    // fd is read without its mutex because only the serving thread changes it from here on; Stop
    // merely shuts the socket down.
    if (!ReadRequest(connection->fd, pending, request))
      break;
    // Logged before the answer goes out, so a test that has received its reply will find the
    // request recorded.
    Log(request);
    if (!Answer(*connection, request))
      break;
    auto close = request.headers.find("connection");
    if (close != request.headers.end() && boost::iequals(close->second, "close"))
      break;
  }
  // Does nothing if the reset route has already closed the socket. The thread object stays in
  // threads_ until Stop joins it.
  connection->Close(false);
  std::lock_guard<std::mutex> lock(mutex_);
  connections_.erase(std::remove(connections_.begin(), connections_.end(), connection),
                     connections_.end());
}

void TestHttpServer::Log(const Request& request) {
  std::lock_guard<std::mutex> lock(mutex_);
  requests_.push_back(request);
}

// True leaves the connection open for another request. False ends it, after a failed send or
// because the route deliberately broke the reply.
bool TestHttpServer::Answer(Connection& connection, const Request& request) {
  const int fd = connection.fd;
  std::string path = request.target;
  std::string query;
  size_t question = path.find('?');
  if (question != std::string::npos) {
    query = path.substr(question + 1);
    path.erase(question);
  }
  const bool head_only = request.method == "HEAD";

  auto send_body = [&](int status, const std::string& reason, const std::string& body,
                       std::vector<std::string> headers = {}) {
    headers.push_back(LengthHeader(body.size()));
    // A HEAD reply still announces the length of the body it leaves out.
    return SendAll(fd, Head(status, reason, headers)) && (head_only || SendAll(fd, body));
  };

  if (path.rfind(kRoutePrefix, 0) == 0) {
    std::vector<std::string> parts = RouteParts(path);
    const std::string& route = parts[0];
    if (route == "status") {
      int code = static_cast<int>(NumberOr(parts, 1, 500));
      std::string reason = parts.size() > 2 ? PercentDecode(parts[2]) : "";
      return send_body(code, reason, "status " + std::to_string(code) + "\n");
    }
    if (route == "reset" || route == "short" || route == "stall") {
      uint64_t sent = NumberOr(parts, 1, 1000);
      // More is announced than sent, so the client sees a cut-off body: "reset/300" announces 600
      // bytes, "short/300" announces 1300.
      uint64_t announced = route == "reset" ? 2 * sent : sent + 1000;
      if (!SendAll(fd, Head(200, "OK", {LengthHeader(announced)})) || !SendPattern(fd, sent))
        return false;
      if (route == "reset") {
        connection.Close(true);
      } else if (route == "short") {
        ::shutdown(fd, SHUT_WR);
      } else {
        // Keeps the connection open in silence. The 50 ms poll lets the loop notice stopping_, and
        // a recv result of zero or less means the client has gone.
        while (!stopping_) {
          pollfd waiting{fd, POLLIN, 0};
          int ready = ::poll(&waiting, 1, 50);
          if (ready > 0) {
            char byte;
            if (::recv(fd, &byte, 1, 0) <= 0)
              break;
          }
        }
      }
      return false;
    }
    if (route == "slow-chunked") {
      uint64_t chunks = NumberOr(parts, 1, 5);
      uint64_t delay = NumberOr(parts, 2, 50);
      if (!SendAll(fd, Head(200, "OK", {"Transfer-Encoding: chunked"})))
        return false;
      for (uint64_t i = 0; i < chunks; ++i) {
        if (i > 0)
          std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        if (stopping_)
          return false;
        std::string data = "chunk " + std::to_string(i) + "\n";
        std::ostringstream size;
        // Chunk sizes are hexadecimal: "chunk 100" with its newline is 10 bytes, written as "a".
        size << std::hex << data.size();
        if (!SendAll(fd, size.str() + "\r\n" + data + "\r\n"))
          return false;
      }
      return SendAll(fd, "0\r\n\r\n");
    }
    if (route == "bad-chunked") {
      // The first chunk is valid, 5 bytes with the newline, so the client has accepted data before
      // it meets the size "zz", which is not hexadecimal.
      SendAll(fd, Head(200, "OK", {"Transfer-Encoding: chunked"}) + "5\r\nfine\n\r\nzz\r\n");
      return false;
    }
    if (route == "not-http") {
      SendAll(fd, "this is not HTTP\r\n\r\n");
      ::shutdown(fd, SHUT_WR);
      return false;
    }
    if (route == "redirect") {
      return send_body(302, "Found", "", {"Location: " + QueryValue(query, "to")});
    }
    if (route == "bytes") {
      uint64_t length = NumberOr(parts, 1, 0);
      return SendAll(fd, Head(200, "OK", {LengthHeader(length),
                                           "Content-Type: application/octet-stream"})) &&
             (head_only || SendPattern(fd, length));
    }
    if (route == "mismatch")
      return send_body(200, "OK", MismatchBody());
    if (route == "mismatch.sha1")
      return send_body(200, "OK", MismatchDigest() + "\n");
    return send_body(404, "Not Found", "no such route\n");
  }

  std::vector<std::string> elements;
  // Decoding before the split means that "%2e%2e" and "%2F" are seen as ".." and "/", so an
  // encoded parent step also gets the 403 below.
  std::string decoded = PercentDecode(path);
  boost::split(elements, decoded, boost::is_any_of("/"));
  fs::path file = root_;
  for (const auto& element : elements) {
    if (element == "..")
      return send_body(403, "Forbidden", "");
    if (!element.empty() && element != ".")
      file /= element;
  }
  boost::system::error_code error;
  if (!fs::is_regular_file(file, error))
    return send_body(404, "Not Found", "not found\n");
  std::ifstream in(file.string(), std::ios::binary);
  uint64_t length = fs::file_size(file, error);
  if (!in || error)
    return send_body(404, "Not Found", "not found\n");
  if (!SendAll(fd, Head(200, "OK", {LengthHeader(length)})))
    return false;
  if (head_only)
    return true;
  std::vector<char> buffer(kSendBlock);
  uint64_t left = length;
  while (left > 0) {
    // Capped by what is left, so a file that grew meanwhile is not sent past the announced length.
    in.read(buffer.data(), static_cast<std::streamsize>(std::min<uint64_t>(left, buffer.size())));
    const auto got = static_cast<uint64_t>(in.gcount());
    // A file that shrank meanwhile cannot keep the announced length.
    if (got == 0 || !SendAll(fd, buffer.data(), static_cast<size_t>(got)))
      return false;
    left -= got;
  }
  return true;
}

}  // namespace test
