/*
 * Keeps the pages' preferences text and a backup of it in the work directory and hands the
 * preferences back on request. Both writes share one routine that fills a temporary file and then
 * renames it over the target; a failure there goes to the log only, since these requests have no
 * reply. A read answers with one message holding the caller's token, an error text and the
 * content, of which at most one of the last two is filled.
 */
#include "shared/ui/PreferencesRequests.h"

#include <cerrno>
#include <utility>

#include <boost/filesystem/operations.hpp>

#include "include/base/cef_logging.h"
#include "include/cef_process_message.h"
#include "include/wrapper/cef_helpers.h"
#include "shared/io/ExclusiveFileWriteHandler.h"
#include "shared/ui/RegularFileReader.h"

namespace fs = boost::filesystem;

namespace {

// The page's error text for a file that is there but cannot be read: the system's message when
// there is one, as the page has always been told.
std::string ReadErrorText(const RegularFileReader::Result& result, const fs::path& path,
                          uint64_t limit) {
  bool systemReason = result.outcome == RegularFileReader::Outcome::CannotOpen ||
                      result.outcome == RegularFileReader::Outcome::ReadFailed;
  // The system's message goes out bare, without the path.
  if (systemReason && result.error.value() != 0) return result.error.message();
  // Of the files that are not regular, a folder brings an error code with it and is reported by
  // the system's message; a pipe or device has none and falls through to the last line.
  if (result.outcome == RegularFileReader::Outcome::NotRegular && result.error) {
    return result.error.message();
  }
  if (systemReason) return "Could not read " + path.string();
  // With the preferences limit of 16 MiB, a file that is too large gives "Could not read <path>:
  // larger than 16777216 bytes".
  return "Could not read " + path.string() + ": " + result.Reason(limit);
}

void LogWriteFailure(const fs::path& path, const boost::system::error_code& error) {
  LOG(ERROR) << "Could not write to " << path.string();
  if (error.value() != 0) LOG(ERROR) << error.message();
}

}  // namespace

PreferencesRequests::PreferencesRequests(fs::path workDir) : workDir(std::move(workDir)) {}

void PreferencesRequests::WritePreferences(const std::string& text) const {
  CEF_REQUIRE_UI_THREAD();
  WriteFile(workDir / PREFERENCES_FILE, text);
}

void PreferencesRequests::BackupPreferences(const std::string& text) const {
  CEF_REQUIRE_UI_THREAD();
  WriteFile(workDir / BACKUP_FILE, text);
}

// The text goes to a new file beside the target, readable by the user alone, which replaces the
// target only once every byte is written: a launcher stopped half-way leaves the old file.
void PreferencesRequests::WriteFile(const fs::path& path, const std::string& text) const {
  boost::system::error_code error;
  // The temporary file must lie in the same directory as the target, because a rename cannot cross
  // file systems. Each % becomes a random hex digit, so two writes do not share a name.
  fs::path temp = workDir / fs::unique_path(".launcher_profiles-%%%%-%%%%-%%%%.tmp", error);
  if (error) {
    LogWriteFailure(path, error);
    return;
  }
  CefRefPtr<ExclusiveFileWriteHandler> file = ExclusiveFileWriteHandler::Create(temp, error);
  if (!file) {
    LogWriteFailure(path, error);
    return;
  }
  // Empty text skips the write and still passes the length check below, so the target is replaced
  // by an empty file.
  size_t written = text.empty() ? 0 : file->Write(text.data(), 1, text.size());
  // Closing comes before the rename and its result counts, since a write error may surface only at
  // that point.
  error = file->Close();
  if (written != text.size() || error) {
    // After a short write with a clean close there is no error code to log, so EIO stands in for
    // it.
    LogWriteFailure(path, error ? error
                                : boost::system::error_code(EIO, boost::system::system_category()));
    boost::system::error_code ignored;
    fs::remove(temp, ignored);
    return;
  }
  fs::rename(temp, path, error);
  if (error) {
    LogWriteFailure(path, error);
    boost::system::error_code ignored;
    fs::remove(temp, ignored);
  }
}

void PreferencesRequests::ReadPreferences(CefRefPtr<CefBrowser> browser, int token) const {
  CEF_REQUIRE_UI_THREAD();
  const fs::path path = workDir / PREFERENCES_FILE;
  std::string error;
  std::string content;
  boost::system::error_code statusError;
  // A missing file, or one whose status cannot be taken, is answered as an empty JSON object
  // without an error, so the page still gets text it can parse.
  fs::file_status status = fs::status(path, statusError);
  if (statusError || status.type() == fs::file_not_found) {
    content = "{}";
  } else {
    RegularFileReader::Result result = RegularFileReader::Read(path, MAX_READ_BYTES);
    if (result.ok()) {
      content = std::move(result.content);
    } else {
      error = ReadErrorText(result, path, MAX_READ_BYTES);
    }
  }
  CefRefPtr<CefProcessMessage> reply = CefProcessMessage::Create(READ_REPLY);
  CefRefPtr<CefListValue> arguments = reply->GetArgumentList();
  // The positions are the contract with the page: 0 echoes its token, 1 is the error, empty on
  // success, and 2 is the content.
  arguments->SetInt(0, token);
  arguments->SetString(1, error);
  arguments->SetString(2, content);
  browser->SendProcessMessage(PID_RENDERER, reply);
}
