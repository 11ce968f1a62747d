/*
 * Packs the runtime's path and origin into a CEF dictionary, with the origin written as text.
 */
#include "shared/ui/JavaInstallation.h"

#include <utility>

namespace {

const char* SourceText(JavaInstallation::Source source) {
  // Anything other than SYSTEM is written as "bundled", so a further Source value needs its own
  // branch here.
  return source == JavaInstallation::SYSTEM ? "system" : "bundled";
}

}  // namespace

JavaInstallation::JavaInstallation(Source source, boost::filesystem::path executable)
    : source(source), executable(std::move(executable)) {}

CefRefPtr<CefDictionaryValue> JavaInstallation::Serialiaze() const {
  CefRefPtr<CefDictionaryValue> dictionary = CefDictionaryValue::Create();
  dictionary->SetString("executable", executable.string());
  dictionary->SetString("source", SourceText(source));
  return dictionary;
}
