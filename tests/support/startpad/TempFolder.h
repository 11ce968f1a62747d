// A fresh folder under the system's temporary folder, removed with everything in it at the end.

#ifndef TESTS_SUPPORT_STARTPAD_TEMPFOLDER_H_
#define TESTS_SUPPORT_STARTPAD_TEMPFOLDER_H_

#include <fstream>
#include <string>

#include <boost/filesystem.hpp>

namespace test {

class TempFolder {
 public:
  TempFolder()
      : path_(boost::filesystem::temp_directory_path() /
              boost::filesystem::unique_path("startpad-%%%%-%%%%-%%%%")) {
    boost::filesystem::create_directories(path_);
    // Unprivileged helpers of a test must reach it.
    boost::filesystem::permissions(path_, boost::filesystem::perms(0755));
  }
  ~TempFolder() {
    boost::system::error_code ignored;
    boost::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const boost::filesystem::path& path() const { return path_; }
  // |relative| below the folder, as text.
  std::string at(const std::string& relative) const { return (path_ / relative).string(); }

  // Writes |bytes| to |relative|, creating its parent folders.
  std::string write(const std::string& relative, const std::string& bytes) const {
    const boost::filesystem::path file = path_ / relative;
    boost::filesystem::create_directories(file.parent_path());
    std::ofstream(file.string(), std::ios::binary | std::ios::trunc) << bytes;
    return file.string();
  }

 private:
  boost::filesystem::path path_;
};

inline std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace test

#endif  // TESTS_SUPPORT_STARTPAD_TEMPFOLDER_H_
