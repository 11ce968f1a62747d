/*
 * Turns the result of a file dialog into one reply to the window that asked. The dialog's end
 * arrives on the UI thread, which either sends the chosen paths at once or, for a single file
 * whose contents are wanted, hands the reading to the FILE thread. A failed read falls back to the
 * path reply with an empty list.
 */
#include "shared/ui/RunFileDialogCallback.h"

#include <utility>

#include "include/base/cef_bind.h"
#include "include/base/cef_logging.h"
#include "include/cef_process_message.h"
#include "include/cef_task.h"
#include "include/wrapper/cef_closure_task.h"
#include "include/wrapper/cef_helpers.h"
#include "shared/ui/RegularFileReader.h"

namespace fs = boost::filesystem;

// The reference keeps the browser object alive until the reply is sent, which may be after the
// dialog is gone.
RunFileDialogCallback::RunFileDialogCallback(CefRefPtr<CefBrowser> browser, bool readContents)
    : browser(std::move(browser)), readContents(readContents) {}

void RunFileDialogCallback::OnFileDialogDismissed(int selectedFilter,
                                                  const std::vector<CefString>& chosen) {
  CEF_REQUIRE_UI_THREAD();
  std::vector<fs::path> paths;
  paths.reserve(chosen.size());
  for (const CefString& path : chosen) paths.emplace_back(path.ToString());

  // Contents are sent for exactly one file. Several files go out as paths even if contents were
  // wanted, and a cancelled dialog gives an empty list, so the page still gets its answer.
  if (readContents && paths.size() == 1) {
    // Reading here would hold up the UI thread. The bound reference keeps this object alive until
    // the task has run, and the path is copied because the local list ends with this call.
    CefPostTask(TID_FILE, base::Bind(&RunFileDialogCallback::ReadFile,
                                     CefRefPtr<RunFileDialogCallback>(this), selectedFilter,
                                     paths.front()));
    return;
  }
  SendPaths(selectedFilter, paths);
}

void RunFileDialogCallback::ReadFile(int selectedFilter, fs::path path) const {
  CEF_REQUIRE_FILE_THREAD();
  RegularFileReader::Result result = RegularFileReader::Read(path, MAX_FILE_BYTES);
  if (!result.ok()) {
    LOG(ERROR) << "Couldn't read file " << path << ": " << result.Reason(MAX_FILE_BYTES);
    // The page cannot tell this from a cancelled dialog, which is what it should do with it.
    SendPaths(selectedFilter, {});
    return;
  }
  CefRefPtr<CefProcessMessage> reply = CefProcessMessage::Create(REPLY);
  CefRefPtr<CefListValue> arguments = reply->GetArgumentList();
  arguments->SetInt(0, selectedFilter);
  // This flag tells the page how to read the rest: true means one path at 2 and the bytes at 3,
  // false means a list of paths at 2.
  arguments->SetBool(1, true);
  arguments->SetString(2, path.string());
  arguments->SetBinary(3, CefBinaryValue::Create(result.content.data(), result.content.size()));
  browser->SendProcessMessage(PID_RENDERER, reply);
}

// Runs on the UI thread after a dialog and on the FILE thread after a failed read, so it must not
// rely on either.
void RunFileDialogCallback::SendPaths(int selectedFilter, const std::vector<fs::path>& paths) const {
  CefRefPtr<CefListValue> list = CefListValue::Create();
  for (size_t i = 0; i < paths.size(); ++i) list->SetString(i, paths[i].string());
  CefRefPtr<CefProcessMessage> reply = CefProcessMessage::Create(REPLY);
  CefRefPtr<CefListValue> arguments = reply->GetArgumentList();
  arguments->SetInt(0, selectedFilter);
  arguments->SetBool(1, false);
  arguments->SetList(2, list);
  browser->SendProcessMessage(PID_RENDERER, reply);
}
