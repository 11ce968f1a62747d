// A loopback HTTPS server with a fresh self-signed certificate: the openssl tool serving the
// files of a folder ("s_server -WWW"). Nothing trusts the certificate unless told to.

#ifndef TESTS_SUPPORT_STARTPAD_TLSTESTSERVER_H_
#define TESTS_SUPPORT_STARTPAD_TLSTESTSERVER_H_

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace test {

class TlsTestServer {
 public:
  // Serves the files of |folder|, which also receives the key and the certificate.
  explicit TlsTestServer(std::string folder);
  ~TlsTestServer();

  TlsTestServer(const TlsTestServer&) = delete;
  TlsTestServer& operator=(const TlsTestServer&) = delete;

  // False when openssl could not make a certificate or start.
  bool Start();
  // "https://127.0.0.1:<port>" followed by |path|, which starts with "/".
  std::string Url(const std::string& path) const;
  const std::string& CertificateFile() const { return certificate_; }

 private:
  std::string folder_;
  std::string certificate_;
  std::string key_;
  uint16_t port_ = 0;
  pid_t pid_ = 0;
};

// A loopback port on which nothing listens, so connections to it are refused.
uint16_t UnusedLoopbackPort();
// Whether something accepts connections on the loopback |port|.
bool AcceptsConnections(uint16_t port);

}  // namespace test

#endif  // TESTS_SUPPORT_STARTPAD_TLSTESTSERVER_H_
