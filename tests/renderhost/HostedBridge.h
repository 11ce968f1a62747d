// The renderhost against the launcher's own request handlers: a bridge session whose browser
// side answers the pages' requests through a RequestDispatcher with every request family, over
// a work directory, a loopback store for game files, a recording opener and packaged pages held
// in memory. It stands in for the client handler only in handing requests to the dispatcher and
// closed windows to the game controller; the page's marks are kept from the preferences file.
#ifndef TESTS_RENDERHOST_HOSTEDBRIDGE_H_
#define TESTS_RENDERHOST_HOSTEDBRIDGE_H_

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <boost/filesystem/path.hpp>

#include "shared/game/GameController.h"
#include "shared/ui/RequestDispatcher.h"
#include "support/bridge/BridgeSession.h"
#include "support/http/TestHttpServer.h"

class HostedBridge {
 public:
  HostedBridge();
  ~HostedBridge();

  // Runs |scenario| with the handlers in place; false when the session did not end in time.
  bool Run(const std::function<void(HostedBridge&)>& scenario);

  bridgetest::BridgeSession& session() { return session_; }
  const boost::filesystem::path& workDir() const { return workDir_; }
  test::TestHttpServer& store() { return *store_; }
  // Files the page may copy out of the packaged pages.
  void Package(const std::string& name, const std::string& content);
  // What the opener was asked to open, one entry per call.
  std::vector<std::string> Opened() const;
  std::vector<int> LogWindows();
  // Waits until the controller has reported at least |count| game ends (a close check or a
  // request to show the launcher); false after the time-out.
  bool WaitForGameEnds(int count, int timeoutMs = 60000);
  // Runs |work| on the UI thread and waits for it.
  static void OnUi(const std::function<void()>& work);

 private:
  class Delegate;
  class EndCounter;
  class Pages;

  void Build();
  void Forward(CefRefPtr<CefBrowser> browser, CefRefPtr<CefProcessMessage> message);

  bridgetest::BridgeSession session_;
  boost::filesystem::path workDir_;
  boost::filesystem::path openerRecord_;
  std::unique_ptr<test::TestHttpServer> store_;
  std::shared_ptr<EndCounter> gameEnds_;
  std::unique_ptr<Pages> pages_;
  std::shared_ptr<GameController> controller_;
  std::unique_ptr<RequestDispatcher> dispatcher_;
  std::mutex lock_;
  std::vector<int> logWindows_;
};

#endif  // TESTS_RENDERHOST_HOSTEDBRIDGE_H_
