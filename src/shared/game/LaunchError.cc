/*
 * Collects the facts about one failure and renders them in two forms: a dictionary for the page
 * and plain text for the log. The code is fixed by the constructor, the builders add the rest, and
 * fields that were not set leave no trace in either form. Only the dictionary form touches the
 * disk, to describe the file at that moment.
 */
#include "shared/game/LaunchError.h"

#include <utility>

#include <boost/filesystem/operations.hpp>

namespace {

// What the page is told about the entry at a path, links followed: false when nothing can be
// found there, its kind when it is a file or a folder, true for anything else.
void SetExistence(CefDictionaryValue& file, const boost::filesystem::path& path) {
  // Passing an error_code keeps status from throwing; the code itself is not read, since the
  // returned type already tells a failed lookup.
  boost::system::error_code error;
  switch (boost::filesystem::status(path, error).type()) {
    case boost::filesystem::status_error:
    case boost::filesystem::file_not_found:
      file.SetBool("exists", false);
      break;
    case boost::filesystem::regular_file:
      file.SetString("exists", "file");
      break;
    case boost::filesystem::directory_file:
      file.SetString("exists", "directory");
      break;
    default:
      file.SetBool("exists", true);
  }
}

CefRefPtr<CefDictionaryValue> SerializeFile(const boost::filesystem::path& path) {
  CefRefPtr<CefDictionaryValue> file = CefDictionaryValue::Create();
  file->SetString("path", path.string());
  file->SetString("filename", path.filename().string());
  SetExistence(*file, path);
  return file;
}

}  // namespace

// A system error of value 0 is what HasSystemError takes as "none", until WithError replaces it.
LaunchError::LaunchError(std::string code)
    : code(std::move(code)), systemError(0, boost::system::system_category()) {}

// Returns the object itself, so a chain begun on a temporary must be copied or returned by value;
// a reference kept past the expression would dangle.
LaunchError& LaunchError::WithFile(boost::filesystem::path path) {
  file = std::move(path);
  return *this;
}

LaunchError& LaunchError::WithError(boost::system::error_code error) {
  systemError = error;
  return *this;
}

LaunchError& LaunchError::WithURL(std::string text) {
  url = std::move(text);
  return *this;
}

LaunchError& LaunchError::WithDetails(std::string text) {
  details = std::move(text);
  return *this;
}

LaunchError& LaunchError::WithDisplayName(std::string text) {
  displayName = std::move(text);
  return *this;
}

CefRefPtr<CefDictionaryValue> LaunchError::Serialize() const {
  CefRefPtr<CefDictionaryValue> result = CefDictionaryValue::Create();
  result->SetString("error", code);
  if (file) result->SetDictionary("file", SerializeFile(*file));
  if (url) result->SetString("url", *url);
  if (displayName) result->SetString("displayName", *displayName);
  // The page has one "details" key for both sources, so the text comes first and the system's
  // message follows on a new line.
  if (details && HasSystemError()) {
    result->SetString("details", *details + "\n" + systemError.message());
  } else if (details) {
    result->SetString("details", *details);
  } else if (HasSystemError()) {
    result->SetString("details", systemError.message());
  }
  return result;
}

std::string LaunchError::ToString() const {
  std::string text = code;
  if (HasSystemError()) text += "\nError code: " + systemError.message();
  if (details) text += "\nDetails: " + *details;
  if (url) text += "\nURL: " + *url;
  if (displayName) text += "\nName: " + *displayName;
  if (file) text += "\nFile: " + file->string();
  return text;
}
