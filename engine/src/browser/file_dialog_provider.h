// The scripted stand-in of the system's file dialogs: a dialog stays open until an answer
// arrives (from a test or the control channel); answers given before a dialog opens wait for
// the next one. One dialog per browser at a time: a browser's further dialogs wait, in order,
// until the one before them is answered.
#ifndef CEF_SRC_BROWSER_FILE_DIALOG_PROVIDER_H_
#define CEF_SRC_BROWSER_FILE_DIALOG_PROVIDER_H_

#include <functional>
#include <vector>

#include "include/cef_platform_hooks.h"

namespace cefengine {

class FileDialogProvider {
 public:
  typedef std::function<void(const FileDialogAnswer&)> Reply;

  // Answers the oldest open dialog, or the next one to open. Any thread.
  static void AnswerNextDialog(const FileDialogAnswer& answer);

  // UI thread. |reply| runs once, later, on the UI thread. A dialog of a browser that has one
  // open already waits until that one is answered. Always true.
  static bool Open(const FileDialogInfo& info, Reply reply);

  // Dismisses the browser's open dialog and those waiting behind it as cancelled.
  static void CancelDialogOf(int browser_id);

  static std::vector<FileDialogInfo> OpenDialogs();

  // Forgets open dialogs and waiting answers.
  static void Reset();
};

}  // namespace cefengine

#endif  // CEF_SRC_BROWSER_FILE_DIALOG_PROVIDER_H_
