// A loopback server that answers the n-th connection with the n-th of its canned answers (the
// last one again for every later connection) and then closes it: one request per connection.
// An answer is raw bytes, so it can break off, lie about its length or pair any status with
// any body.

#ifndef TESTS_SUPPORT_STARTPAD_CANNEDHTTPSERVER_H_
#define TESTS_SUPPORT_STARTPAD_CANNEDHTTPSERVER_H_

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace test {

class CannedHttpServer {
 public:
  explicit CannedHttpServer(std::vector<std::string> answers);
  ~CannedHttpServer();

  CannedHttpServer(const CannedHttpServer&) = delete;
  CannedHttpServer& operator=(const CannedHttpServer&) = delete;

  // "http://127.0.0.1:<port>" followed by |path|.
  std::string Url(const std::string& path = "/") const;
  int Connections() const { return connections_; }

  // A complete answer: |status| with |body| and its length.
  static std::string Answer(const std::string& status, const std::string& body);
  // A 200 answer that announces 1000 bytes more than |bytes| and ends after them.
  static std::string BrokenAnswer(const std::string& bytes);

 private:
  void Serve();

  const std::vector<std::string> answers_;
  int listen_fd_ = -1;
  uint16_t port_ = 0;
  std::atomic<int> connections_{0};
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace test

#endif  // TESTS_SUPPORT_STARTPAD_CANNEDHTTPSERVER_H_
