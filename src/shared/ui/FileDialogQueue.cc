/*
 * Runs file dialogs one after another for each browser, keyed by the browser's identifier. Run
 * appends an entry and opens it only when it is alone; the entry stays at the front while its
 * dialog is open. The answer passes through QueuedDialogCallback, which tells the requester first
 * and then calls OnDismissed, which pops the front and opens the next.
 */
#include "shared/ui/FileDialogQueue.h"

#include <functional>
#include <utility>

#include "include/wrapper/cef_helpers.h"

namespace {

// Hands the engine's answer to the dialog's own callback, then lets the window's next dialog open.
class QueuedDialogCallback : public CefRunFileDialogCallback {
 public:
  QueuedDialogCallback(CefRefPtr<CefRunFileDialogCallback> callback,
                       std::function<void()> onDismissed)
      : callback(std::move(callback)), onDismissed(std::move(onDismissed)) {}

  void OnFileDialogDismissed(int selectedFilter, const std::vector<CefString>& paths) override {
    // The answered entry is still at the front here, so a dialog requested from inside this call
    // is queued behind it.
    if (callback) callback->OnFileDialogDismissed(selectedFilter, paths);
    callback = nullptr;
    // Taken out before it is called, so a repeated dismissal finds nothing to run and cannot pop
    // an entry that was not answered.
    std::function<void()> next = std::move(onDismissed);
    onDismissed = nullptr;
    if (next) next();
  }

 private:
  CefRefPtr<CefRunFileDialogCallback> callback;
  std::function<void()> onDismissed;

  IMPLEMENT_REFCOUNTING(QueuedDialogCallback);
};

}  // namespace

void FileDialogQueue::Run(CefRefPtr<CefBrowser> browser, Dialog dialog) {
  CEF_REQUIRE_UI_THREAD();
  const int id = browser->GetIdentifier();
  std::deque<Entry>& queue = pending[id];
  queue.push_back(Entry{browser, std::move(dialog)});
  // A first request makes the size 1 and opens; a second makes it 2 and waits for OnDismissed.
  if (queue.size() == 1) OpenFront(id);
}

size_t FileDialogQueue::PendingFor(CefRefPtr<CefBrowser> browser) const {
  auto found = pending.find(browser->GetIdentifier());
  return found == pending.end() ? 0 : found->second.size();
}

void FileDialogQueue::OpenFront(int browserId) {
  auto found = pending.find(browserId);
  if (found == pending.end() || found->second.empty()) return;
  Entry& entry = found->second.front();
  CefRefPtr<CefBrowserHost> host = entry.browser->GetHost();
  // An open dialog does not keep the queue alive. The queue itself must be held by a shared_ptr,
  // or this pointer is empty and no later dialog opens.
  std::weak_ptr<FileDialogQueue> weak = weak_from_this();
  CefRefPtr<CefRunFileDialogCallback> callback = new QueuedDialogCallback(
      entry.dialog.callback, [weak, browserId] {
        if (std::shared_ptr<FileDialogQueue> queue = weak.lock()) queue->OnDismissed(browserId);
      });
  if (!host) {
    // A window without a host shows nothing; its page hears a cancel.
    callback->OnFileDialogDismissed(entry.dialog.selectedFilter, {});
    // The dismissal may already have popped the front, so |entry| must not be used after it.
    return;
  }
  host->RunFileDialog(entry.dialog.mode, entry.dialog.title, entry.dialog.defaultPath,
                      entry.dialog.filters, entry.dialog.selectedFilter, callback);
}

void FileDialogQueue::OnDismissed(int browserId) {
  CEF_REQUIRE_UI_THREAD();
  auto found = pending.find(browserId);
  if (found == pending.end() || found->second.empty()) return;
  found->second.pop_front();
  if (found->second.empty()) {
    // Dropping the empty deque keeps browsers that have no dialogs out of the map.
    pending.erase(found);
    return;
  }
  OpenFront(browserId);
}
