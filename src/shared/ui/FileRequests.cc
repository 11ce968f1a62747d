/*
 * Carries out a page's file requests and answers each with a process message that starts with the
 * request's token. Opening a folder or text file happens on the UI thread, and the reply follows
 * as soon as the call returns. Extracting starts a detached thread that does the copy and sends
 * the reply itself; when the copy cannot be started, the reply goes out from the UI thread
 * instead.
 */
#include "shared/ui/FileRequests.h"

#include <exception>
#include <thread>
#include <utility>

#include <boost/optional.hpp>

#include "include/base/cef_logging.h"
#include "include/cef_process_message.h"
#include "include/wrapper/cef_helpers.h"
#include "osx/io/OSXSystemUtils.h"
#include "shared/game/LaunchError.h"
#include "shared/game/LaunchErrors.h"
#include "shared/ui/UIProvider.h"

namespace {

void SendOpenReply(CefRefPtr<CefBrowser> browser, int token, bool opened) {
  CefRefPtr<CefProcessMessage> reply = CefProcessMessage::Create(FileRequests::OPEN_REPLY);
  CefRefPtr<CefListValue> arguments = reply->GetArgumentList();
  arguments->SetInt(0, token);
  arguments->SetBool(1, opened);
  browser->SendProcessMessage(PID_RENDERER, reply);
}

// An empty |error| means success. The list then has two elements, [token, true]; a failure adds
// the serialized error as a third.
void SendExtractReply(CefRefPtr<CefBrowser> browser, int token,
                      const boost::optional<LaunchError>& error) {
  CefRefPtr<CefProcessMessage> reply = CefProcessMessage::Create(FileRequests::EXTRACT_REPLY);
  CefRefPtr<CefListValue> arguments = reply->GetArgumentList();
  arguments->SetInt(0, token);
  arguments->SetBool(1, !error);
  if (error) arguments->SetDictionary(2, error->Serialize());
  browser->SendProcessMessage(PID_RENDERER, reply);
}

}  // namespace

FileRequests::FileRequests(CefRefPtr<CefResourceManager> resourceManager, UIProvider* uiProvider)
    : resourceManager(std::move(resourceManager)), uiProvider(uiProvider) {}

void FileRequests::OpenDirectory(CefRefPtr<CefBrowser> browser, int token,
                                 const std::string& path) const {
  CEF_REQUIRE_UI_THREAD();
  // The leading "::" picks the global function; without it the name would resolve to this member.
  SendOpenReply(browser, token, ::OpenDirectory(boost::filesystem::path(path)));
}

void FileRequests::OpenTextFile(CefRefPtr<CefBrowser> browser, int token,
                                const std::string& path) const {
  CEF_REQUIRE_UI_THREAD();
  SendOpenReply(browser, token, ::OpenTextFile(boost::filesystem::path(path)));
}

void FileRequests::ExtractFile(CefRefPtr<CefBrowser> browser, int token, const std::string& name,
                               const std::string& destination) const {
  CEF_REQUIRE_UI_THREAD();
  // Without a provider there is nothing to copy from, so the page gets its error at once and no
  // thread is started.
  if (!uiProvider) {
    SendExtractReply(browser, token,
                     LaunchError(LaunchErrors::CANT_COPY_FILE)
                         .WithFile(destination)
                         .WithDisplayName(name)
                         .WithDetails("UI isn't available yet."));
    return;
  }
  // The copy may take a while; the UI thread does not wait for it. The thread holds the
  // resource manager, and with it the provider, until it has answered.
  CefRefPtr<CefResourceManager> manager = resourceManager;
  // Copied to a local so that the lambda captures no |this|: the copy may outlive this object. The
  // raw pointer stays valid through |manager|, which must be captured along with it.
  UIProvider* provider = uiProvider;
  try {
    // The thread must be detached, because destroying a std::thread that is still joinable ends
    // the process.
    std::thread([browser, token, name, destination, manager, provider] {
      SendExtractReply(browser, token, provider->DownloadFile(name, destination));
    }).detach();
  } catch (const std::exception& e) {
    // Reached when the thread could not be started. The lambda has not run then, so this is the
    // only reply for the token.
    SendExtractReply(browser, token,
                     LaunchError(LaunchErrors::INTERNAL_ERROR)
                         .WithFile(destination)
                         .WithDetails(std::string("Could not start the copy: ") + e.what()));
  }
}
