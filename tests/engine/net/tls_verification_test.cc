// Certificates are always verified: a server with a self-signed certificate
// is refused unless the embedder names it as an extra authority. The server is the openssl tool on loopback.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include "include/cef_urlrequest.h"
#include "include/test/cef_test_support.h"

extern char** environ;

namespace {

namespace fs = boost::filesystem;

// Lets the system choose a port: the zeroed address asks for port 0, and getsockname reads back
// the number given. The socket is closed before returning because the server has to bind the port
// itself.
uint16_t FreeLoopbackPort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
  socklen_t size = sizeof(address);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  ::close(fd);
  return ntohs(address.sin_port);
}

// Tells whether something listens on the port by connecting and hanging up at once, without a TLS
// handshake.
bool Accepts(uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
  ::close(fd);
  return connected;
}

// Ends the server and removes its files however the test ends.
struct ServerCleanup {
  // Zero means no server was started. The check in the destructor matters, since kill with pid 0
  // would signal the test's own process group.
  pid_t pid = 0;
  fs::path folder;
  // Waiting after the signal reaps the child and makes sure it has ended before its key and
  // certificate are deleted.
  ~ServerCleanup() {
    if (pid > 0) {
      ::kill(pid, SIGTERM);
      ::waitpid(pid, nullptr, 0);
    }
    // The overload taking an error code doesn't throw on a failed removal, which a destructor must
    // not let out.
    boost::system::error_code ignored;
    fs::remove_all(folder, ignored);
  }
};

// Carries the result of one request from the callback to the waiting test. The promise can be
// fulfilled once and its future taken once, so each request needs its own client.
class Completion : public CefURLRequestClient {
 public:
  void OnRequestComplete(CefRefPtr<CefURLRequest> request) override {
    done_.set_value(std::make_pair(request->GetRequestStatus(), request->GetRequestError()));
  }
  void OnUploadProgress(CefRefPtr<CefURLRequest>, int64_t, int64_t) override {}
  void OnDownloadProgress(CefRefPtr<CefURLRequest>, int64_t, int64_t) override {}
  void OnDownloadData(CefRefPtr<CefURLRequest>, const void*, size_t) override {}
  bool GetAuthCredentials(bool, const CefString&, int, const CefString&, const CefString&,
                          CefRefPtr<CefAuthCallback>) override {
    return false;
  }
  std::future<std::pair<cef_urlrequest_status_t, cef_errorcode_t>> Outcome() {
    return done_.get_future();
  }

 private:
  std::promise<std::pair<cef_urlrequest_status_t, cef_errorcode_t>> done_;
  IMPLEMENT_REFCOUNTING(Completion);
};

// Creates the request on the IO thread but waits on the calling thread, which leaves the IO thread
// free to run the callbacks. If nothing arrives within 30 seconds, the pair returned matches
// neither expected outcome, so the test fails instead of hanging.
std::pair<cef_urlrequest_status_t, cef_errorcode_t> Fetch(
    cefengine::ScopedTestEngineThreads& threads, const std::string& url) {
  CefRefPtr<Completion> client = new Completion();
  auto outcome = client->Outcome();
  EXPECT_TRUE(threads.RunAndWait(TID_IO, [&] {
    CefRefPtr<CefRequest> request = CefRequest::Create();
    request->SetURL(url);
    CefURLRequest::Create(request, client.get(), nullptr);
  }));
  if (outcome.wait_for(std::chrono::seconds(30)) != std::future_status::ready)
    return {UR_UNKNOWN, ERR_TIMED_OUT};
  return outcome.get();
}

TEST(TlsVerificationTest, ASelfSignedCertificateIsRefusedUnlessItsAuthorityIsGiven) {
  const fs::path folder = fs::temp_directory_path() / fs::unique_path("tls-%%%%-%%%%");
  fs::create_directories(folder);
  // Set up before the certificate and the server exist, so a skip or a failed assertion further
  // down still removes the folder.
  ServerCleanup cleanup;
  cleanup.folder = folder;
  const std::string key = (folder / "key.pem").string();
  const std::string cert = (folder / "cert.pem").string();
  // The certificate names the address as a subject alternative name, because the URL uses an IP
  // address and verification compares the two. Without a passphrase on the key the server can
  // start unattended.
  const std::string make = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1"
                           " -addext subjectAltName=IP:127.0.0.1"
                           " -keyout '" + key + "' -out '" + cert + "' >/dev/null 2>&1";
  if (std::system(make.c_str()) != 0)
    GTEST_SKIP() << "openssl cannot make a certificate";

  const uint16_t port = FreeLoopbackPort();
  const std::string accept = "127.0.0.1:" + std::to_string(port);
  const char* argv[] = {"openssl", "s_server", "-quiet", "-www", "-accept", accept.c_str(),
                        "-cert", cert.c_str(), "-key", key.c_str(), nullptr};
  // The pid goes straight into cleanup, so the server is ended on each way out from here.
  ASSERT_EQ(0, posix_spawnp(&cleanup.pid, "openssl", nullptr, nullptr, const_cast<char**>(argv),
                            environ));
  // Spawning returns before the server listens. Polling the port keeps the first fetch from
  // failing with a refused connection in place of the certificate error.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!Accepts(port) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));

  cefengine::ScopedTestEngineThreads threads;
  auto [status, error] = Fetch(threads, "https://" + accept + "/");
  EXPECT_EQ(UR_FAILED, status);
  EXPECT_EQ(ERR_CERT_AUTHORITY_INVALID, error);

  // The embedder's extra authority is trusted; the certificate is still verified.
  CefSettings settings;
  // The self-signed certificate is its own issuer, so the same file serves as the authority.
  settings.ca_file = cert;
  cefengine::ApplyNetworkSettings(settings);
  auto [trusted_status, trusted_error] = Fetch(threads, "https://" + accept + "/");
  // Defaults are restored before the results are checked, so later tests don't inherit the extra
  // authority.
  cefengine::ApplyNetworkSettings(CefSettings());
  EXPECT_EQ(UR_SUCCESS, trusted_status);
  EXPECT_EQ(ERR_NONE, trusted_error);
}

}  // namespace
