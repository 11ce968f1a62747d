#include "src/browser/file_dialog_provider.h"

#include <deque>
#include <mutex>

#include "include/wrapper/cef_closure_task.h"

namespace cefengine {

namespace {

struct OpenDialog {
  FileDialogInfo info;
  FileDialogProvider::Reply reply;
};

struct DialogState {
  std::mutex lock;
  std::deque<OpenDialog> open;
  std::deque<FileDialogAnswer> waiting_answers;
};

DialogState& State() {
  static DialogState* state = new DialogState();
  return *state;
}

void Deliver(FileDialogProvider::Reply reply, const FileDialogAnswer& answer) {
  CefPostTask(TID_UI, std::function<void()>([reply, answer] { reply(answer); }));
}

}  // namespace

void FileDialogProvider::AnswerNextDialog(const FileDialogAnswer& answer) {
  OpenDialog dialog;
  {
    std::lock_guard<std::mutex> guard(State().lock);
    if (State().open.empty()) {
      State().waiting_answers.push_back(answer);
      return;
    }
    dialog = std::move(State().open.front());
    State().open.pop_front();
  }
  Deliver(dialog.reply, answer);
}

bool FileDialogProvider::Open(const FileDialogInfo& info, Reply reply) {
  FileDialogAnswer answer;
  {
    std::lock_guard<std::mutex> guard(State().lock);
    for (const auto& dialog : State().open) {
      if (dialog.info.browser_id == info.browser_id) return false;
    }
    if (State().waiting_answers.empty()) {
      State().open.push_back({info, std::move(reply)});
      return true;
    }
    answer = State().waiting_answers.front();
    State().waiting_answers.pop_front();
  }
  Deliver(reply, answer);
  return true;
}

void FileDialogProvider::CancelDialogOf(int browser_id) {
  Reply reply;
  FileDialogAnswer answer;
  {
    std::lock_guard<std::mutex> guard(State().lock);
    for (auto it = State().open.begin(); it != State().open.end(); ++it) {
      if (it->info.browser_id == browser_id) {
        reply = std::move(it->reply);
        answer.selected_filter = it->info.selected_filter;
        State().open.erase(it);
        break;
      }
    }
  }
  if (reply) Deliver(reply, answer);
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
  State().waiting_answers.clear();
}

void AnswerNextFileDialog(const FileDialogAnswer& answer) {
  FileDialogProvider::AnswerNextDialog(answer);
}

std::vector<FileDialogInfo> ListOpenFileDialogs() { return FileDialogProvider::OpenDialogs(); }

}  // namespace cefengine
