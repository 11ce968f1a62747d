// A startpad's surroundings for tests: an application bundle with a stand-in executable in a
// temporary folder, the user's data folder inside it, and the arguments that point the platform
// at that bundle. The working directory and the environment are restored at the end.

#ifndef TESTS_SUPPORT_STARTPAD_STARTPADENVIRONMENT_H_
#define TESTS_SUPPORT_STARTPAD_STARTPADENVIRONMENT_H_

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/startpad/TempFolder.h"

namespace test {

class StartpadEnvironment {
 public:
  StartpadEnvironment() {
    char cwd[PATH_MAX];
    saved_cwd_ = ::getcwd(cwd, sizeof(cwd)) ? cwd : "/";
    Save("HOME");
    Save("XDG_DATA_HOME");
    Save("TESSARION_ALERT_FILE");
    Save("TESSARION_MANIFEST_URL");
    contents_ = temp_.at("Tessarion.app/Contents");
    executable_ = temp_.write("Tessarion.app/Contents/MacOS/startpad", "stand-in executable");
    setenv("XDG_DATA_HOME", temp_.at("data").c_str(), 1);
    setenv("TESSARION_ALERT_FILE", temp_.at("alerts.txt").c_str(), 1);
    unsetenv("TESSARION_MANIFEST_URL");
  }

  ~StartpadEnvironment() {
    if (::chdir(saved_cwd_.c_str()) != 0)
      std::abort();
    for (const auto& [name, value] : saved_) {
      if (value.second)
        setenv(name.c_str(), value.first.c_str(), 1);
      else
        unsetenv(name.c_str());
    }
  }

  StartpadEnvironment(const StartpadEnvironment&) = delete;
  StartpadEnvironment& operator=(const StartpadEnvironment&) = delete;

  const TempFolder& temp() const { return temp_; }
  // The bundle's "Contents" folder, the application directory.
  const std::string& contents() const { return contents_; }
  const std::string& executable() const { return executable_; }
  std::string appDataFolder() const { return temp_.at("data/tessarion"); }
  std::string alerts() const { return ReadFileBytes(temp_.at("alerts.txt")); }

  // The process arguments: the executable, |extra|, then the switches naming the bundle.
  std::vector<std::string> Arguments(const std::vector<std::string>& extra = {}) const {
    std::vector<std::string> arguments = {executable_};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    for (const std::string& element :
         {std::string("--nativeStartupPath"), contents_, std::string("--nativeExecutable"),
          executable_})
      arguments.push_back(element);
    return arguments;
  }

 private:
  void Save(const char* name) {
    const char* value = std::getenv(name);
    saved_.emplace_back(name, std::make_pair(value ? value : "", value != nullptr));
  }

  TempFolder temp_;
  std::string saved_cwd_;
  std::string contents_;
  std::string executable_;
  std::vector<std::pair<std::string, std::pair<std::string, bool>>> saved_;
};

}  // namespace test

#endif  // TESTS_SUPPORT_STARTPAD_STARTPADENVIRONMENT_H_
