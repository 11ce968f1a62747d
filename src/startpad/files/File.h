#ifndef STARTPAD_FILES_FILE_H_
#define STARTPAD_FILES_FILE_H_

#include <cstddef>
#include <fstream>
#include <ios>
#include <string>
#include <vector>

#include "startpad/files/FileSearchType.h"

class File;
class FilePredicate;
class LogFile;

// Backslashes become slashes and trailing slashes go; with |stripLeading| leading ones too.
std::string sanitizeFilePath(const std::string& path, bool stripLeading);
// The directory's path, then a slash and |relative| when that is not empty.
std::string createPathFromFileAndPath(const File& directory, const std::string& relative);

// Starts the program at |path| with |arguments| after its own path, without a shell and with
// standard input, output and error as its only descriptors; with |detach| in a session of its
// own, so it outlives the startpad; with |wait| only after it has ended. 0 once the program
// runs, else the error number of the failed start.
int spawnProgram(const std::string& path, const std::vector<std::string>& arguments,
                 const std::string& workingDirectory, bool wait, bool detach);

// The startpad's file-system type: a path, always sanitised, and a stream that stays closed
// until `openFile`. Copies carry the path only.
class File {
 public:
  explicit File(const std::string& path);
  File(const File& directory, const std::string& relative);
  File(const File& other);
  File& operator=(const File& other);
  ~File();

  // Symbolic links are followed.
  bool exist() const;
  // Anything there that is not a folder.
  bool isFile() const;
  bool isDirectory() const;
  bool mkDir() const;
  // True also when the folder is already there.
  bool mkDirs() const;
  // A folder goes with all its contents.
  bool remove() const;

  // False for an existing folder, and when the stream could not be opened.
  bool openFile(std::ios_base::openmode mode);
  void flush();
  void write(const char* bytes, size_t length);
  void close();

  bool move(const std::string& destination, LogFile& log);
  bool copy(const std::string& destination);

  // Appends to |out| what |folder| holds (the File this is called on is not read): matching
  // subfolders first, each followed by its own results when |recursive|, then the folder's
  // matching files. Folders are matched by their full path, files by their name.
  void findFiles(FileSearchType type, const std::string& pattern, bool recursive,
                 std::vector<File>& out, const std::string& folder);

  // Starts this file as a program with |arguments| after its own path; true once it runs.
  bool launchApplication(const std::vector<std::string>& arguments,
                         const std::string& workingDirectory, bool wait, LogFile& log);

  // Adds execute bits wherever read bits are set; the system call's result, 0 on success.
  int setExecutableFlag();
  bool isWriteable();
  // Creates the folder with its parents when nothing is there, then resolves it.
  std::string createDirectoryAndGetFullPath();
  // The resolved absolute path, or the path unchanged when it cannot be resolved.
  std::string getAbsolutePath() const;
  // 40 lowercase hexadecimal digits; empty when this is no readable file.
  std::string getSHA1();

  std::string path;
  std::fstream stream;

 private:
  void findFilesBelow(FileSearchType type, const FilePredicate& predicate, bool recursive,
                      std::vector<File>& out, const std::string& folder, int depth);
};

#endif  // STARTPAD_FILES_FILE_H_
