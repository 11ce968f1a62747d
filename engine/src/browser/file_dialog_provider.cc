#include "src/browser/file_dialog_provider.h"

#include <deque>
#include <mutex>
#include <vector>

#include "include/wrapper/cef_closure_task.h"

namespace cefengine {

namespace {

struct OpenDialog {
  FileDialogInfo info;
  FileDialogProvider::Reply reply;
};

struct DialogState {
  std::mutex lock;
  // At most one per browser; a browser's further dialogs wait in |queued| until it is answered.
  std::deque<OpenDialog> open;
  std::deque<OpenDialog> queued;
  std::deque<FileDialogAnswer> waiting_answers;
};

DialogState& State() {
  static DialogState* state = new DialogState();
  return *state;
}

void Deliver(FileDialogProvider::Reply reply, const FileDialogAnswer& answer) {
  CefPostTask(TID_UI, std::function<void()>([reply, answer] { reply(answer); }));
}

// Caller holds the lock.
bool HasOpenDialog(int browser_id) {
  for (const auto& dialog : State().open) {
    if (dialog.info.browser_id == browser_id) return true;
  }
  return false;
}

struct Delivery {
  FileDialogProvider::Reply reply;
  FileDialogAnswer answer;
};

// Takes the browser's oldest queued dialog out of the queue. Caller holds the lock.
bool TakeQueued(int browser_id, OpenDialog& dialog) {
  for (auto it = State().queued.begin(); it != State().queued.end(); ++it) {
    if (it->info.browser_id == browser_id) {
      dialog = std::move(*it);
      State().queued.erase(it);
      return true;
    }
  }
  return false;
}

// Shows |dialog|, or answers it at once with an answer given before it opened, and then the
// browser's next queued dialog the same way. Caller holds the lock; what is answered is added
// to |deliveries| and delivered after the lock is left.
void Show(OpenDialog dialog, std::vector<Delivery>& deliveries) {
  const int browser_id = dialog.info.browser_id;
  do {
    if (State().waiting_answers.empty()) {
      State().open.push_back(std::move(dialog));
      return;
    }
    deliveries.push_back({std::move(dialog.reply), State().waiting_answers.front()});
    State().waiting_answers.pop_front();
  } while (TakeQueued(browser_id, dialog));
}

// The browser's next queued dialog takes the place of the one just answered. Caller holds
// the lock.
void ShowNextQueued(int browser_id, std::vector<Delivery>& deliveries) {
  OpenDialog next;
  if (TakeQueued(browser_id, next)) Show(std::move(next), deliveries);
}

void DeliverAll(const std::vector<Delivery>& deliveries) {
  for (const auto& delivery : deliveries) Deliver(delivery.reply, delivery.answer);
}

}  // namespace

void FileDialogProvider::AnswerNextDialog(const FileDialogAnswer& answer) {
  std::vector<Delivery> deliveries;
  {
    std::lock_guard<std::mutex> guard(State().lock);
    if (State().open.empty()) {
      State().waiting_answers.push_back(answer);
      return;
    }
    OpenDialog dialog = std::move(State().open.front());
    State().open.pop_front();
    deliveries.push_back({std::move(dialog.reply), answer});
    ShowNextQueued(dialog.info.browser_id, deliveries);
  }
  DeliverAll(deliveries);
}

bool FileDialogProvider::Open(const FileDialogInfo& info, Reply reply) {
  std::vector<Delivery> deliveries;
  {
    std::lock_guard<std::mutex> guard(State().lock);
    if (HasOpenDialog(info.browser_id))
      State().queued.push_back({info, std::move(reply)});
    else
      Show({info, std::move(reply)}, deliveries);
  }
  DeliverAll(deliveries);
  return true;
}

void FileDialogProvider::CancelDialogOf(int browser_id) {
  std::vector<Delivery> deliveries;
  {
    std::lock_guard<std::mutex> guard(State().lock);
    // The open dialog first, then the queued ones in the order they were asked for.
    for (auto* dialogs : {&State().open, &State().queued}) {
      for (auto it = dialogs->begin(); it != dialogs->end();) {
        if (it->info.browser_id != browser_id) {
          ++it;
          continue;
        }
        FileDialogAnswer cancelled;
        cancelled.selected_filter = it->info.selected_filter;
        deliveries.push_back({std::move(it->reply), cancelled});
        it = dialogs->erase(it);
      }
    }
  }
  DeliverAll(deliveries);
}

std::vector<FileDialogInfo> FileDialogProvider::OpenDialogs() {
  std::lock_guard<std::mutex> guard(State().lock);
  std::vector<FileDialogInfo> infos;
  for (const auto& dialog : State().open) infos.push_back(dialog.info);
  return infos;
}

void FileDialogProvider::Reset() {
  std::lock_guard<std::mutex> guard(State().lock);
  State().open.clear();
  State().queued.clear();
  State().waiting_answers.clear();
}

void AnswerNextFileDialog(const FileDialogAnswer& answer) {
  FileDialogProvider::AnswerNextDialog(answer);
}

std::vector<FileDialogInfo> ListOpenFileDialogs() { return FileDialogProvider::OpenDialogs(); }

}  // namespace cefengine
