#ifndef OSX_IO_SYSTEMTEXT_H_
#define OSX_IO_SYSTEMTEXT_H_

#include <string>
#include <vector>

// How the platform's own texts become the forms the pages expect.
namespace SystemText {

// "major.minor.patch" from a kernel release such as "6.1.0-18-amd64": the leading numbers,
// missing ones as 0, so the third number is always present.
std::string VersionFromRelease(const std::string& release);

// The preferred languages as "language-COUNTRY", in order, from the LANGUAGE list (entries
// separated by ":") or, when that is unset or empty, from LANG. Codesets, modifiers and
// scripts are dropped; an entry without a country gives the bare language; "C" and "POSIX"
// name no language.
std::vector<std::string> LanguagesFromEnvironment(const char* language, const char* lang);

}  // namespace SystemText

#endif  // OSX_IO_SYSTEMTEXT_H_
