// A loopback HTTP/1.1 server for tests: serves the files of a folder and a few
// routes that misbehave on purpose.
//
// Routes besides the folder (all under "/_test/"):
//   /_test/status/<code>/<reason>   that status with that reason phrase (the
//                                   reason is percent-decoded), a short body
//   /_test/reset/<n>                announces 2n bytes, sends n, resets the
//                                   connection
//   /_test/short/<n>                announces n + 1000 bytes, sends n, closes
//   /_test/stall/<n>                announces n + 1000 bytes, sends n, then
//                                   sends nothing until the client goes away
//   /_test/slow-chunked/<k>/<ms>    k chunks ("chunk 0\n" ...), chunked
//                                   encoding, <ms> milliseconds apart
//   /_test/bad-chunked              a chunked body whose second chunk size is
//                                   not hexadecimal
//   /_test/not-http                 a reply that is not HTTP at all
//   /_test/redirect?to=<location>   302 to the percent-decoded location
//   /_test/bytes/<n>                n bytes of PatternBytes, with a length
//   /_test/mismatch                 MismatchBody(); its companion
//                                   /_test/mismatch.sha1 holds
//                                   MismatchDigest(), which is not the body's
// A missing file answers 404 "Not Found". Connections are kept alive.

#ifndef TESTS_SUPPORT_HTTP_TESTHTTPSERVER_H_
#define TESTS_SUPPORT_HTTP_TESTHTTPSERVER_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <boost/filesystem/path.hpp>

namespace test {

class TestHttpServer {
 public:
  struct Request {
    std::string method;
    // Path and query exactly as the request line carried them.
    std::string target;
    // Header names lower-cased.
    std::map<std::string, std::string> headers;
  };

  explicit TestHttpServer(boost::filesystem::path root);
  ~TestHttpServer();

  TestHttpServer(const TestHttpServer&) = delete;
  TestHttpServer& operator=(const TestHttpServer&) = delete;

  // Listens on 127.0.0.1 at a free port and returns the port.
  uint16_t Start();
  // Closes every connection, stalled ones included, and waits for them.
  void Stop();

  uint16_t Port() const { return port_; }
  const boost::filesystem::path& Root() const { return root_; }
  // "http://127.0.0.1:<port>" followed by |path|, which starts with "/".
  std::string Url(const std::string& path) const;

  std::vector<Request> Requests() const;
  size_t CountRequests(const std::string& target) const;
  void ClearRequests();
  // Connections accepted so far; shows whether clients reuse them.
  size_t ConnectionCount() const { return connections_accepted_; }

  // Bytes [offset, offset + length) of the endless pattern of /_test/bytes.
  static std::string PatternBytes(uint64_t offset, size_t length);
  static const std::string& MismatchBody();
  static const std::string& MismatchDigest();

 private:
  struct Connection;

  void AcceptLoop();
  void Serve(std::shared_ptr<Connection> connection);
  // Returns false when the connection must be closed afterwards.
  bool Answer(Connection& connection, const Request& request);
  void Log(const Request& request);

  boost::filesystem::path root_;
  int listen_fd_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<size_t> connections_accepted_{0};
  std::thread accept_thread_;

  mutable std::mutex mutex_;
  std::vector<Request> requests_;
  std::vector<std::shared_ptr<Connection>> connections_;
  std::vector<std::thread> threads_;
};

}  // namespace test

#endif  // TESTS_SUPPORT_HTTP_TESTHTTPSERVER_H_
