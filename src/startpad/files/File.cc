/*
 * Implements path handling, file operations and program start on top of POSIX calls and
 * Boost.Filesystem. Questions about a path go to the disk each time, so answers can change between
 * calls. The stream is separate: `openFile` opens it, `write` and `flush` use it, and `getSHA1`
 * closes it before and after reading. Most failures come back as false or an empty string instead
 * of an exception.
 */
#include "startpad/files/File.h"

#include <fcntl.h>
#include <limits.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include <boost/filesystem.hpp>

#include "shared/io/SHA1.h"
#include "startpad/files/FilePredicate.h"
#include "startpad/files/LogFile.h"

extern char** environ;

namespace fs = boost::filesystem;

namespace {

// Folder trees come from the user's disk; a link that points back up must not recurse for ever.
constexpr int kMaxFolderDepth = 64;

// Only "~" and "~/..." are expanded; "~name/..." stays as it is, and so does everything when HOME
// is unset.
std::string ExpandTilde(const std::string& path) {
  if (path.empty() || path[0] != '~' || (path.size() > 1 && path[1] != '/'))
    return path;
  const char* home = std::getenv("HOME");
  return home ? std::string(home) + path.substr(1) : path;
}

// `realpath` needs every part of the path to exist; otherwise the caller gets its own text back,
// tilde included.
std::string Resolve(const std::string& path) {
  char resolved[PATH_MAX];
  if (!::realpath(ExpandTilde(path).c_str(), resolved))
    return path;
  return resolved;
}

// A dangling link, or a folder that may not be searched, makes `stat` fail and so counts as
// nothing there.
bool StatFollowingLinks(const std::string& path, struct stat& status) {
  return !path.empty() && ::stat(path.c_str(), &status) == 0;
}

// A rename cannot cross file systems; a single file is then copied and the original removed.
bool MoveAcrossFileSystems(File& source, const std::string& destination) {
  struct stat status;
  // `lstat` looks at the entry itself, so a symbolic link is turned down here just like a folder.
  if (::lstat(source.path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
    return false;
  if (!source.copy(destination)) {
    ::unlink(destination.c_str());
    return false;
  }
  ::chmod(destination.c_str(), status.st_mode & 07777);
  // The original goes last, when the copy is complete and has its permissions.
  return ::unlink(source.path.c_str()) == 0;
}

}  // namespace

std::string sanitizeFilePath(const std::string& path, bool stripLeading) {
  std::string result = path;
  for (char& c : result) {
    if (c == '\\')
      c = '/';
  }
  // "a\b\" has become "a/b/" by now and ends as "a/b". A path of slashes only ends up empty.
  while (!result.empty() && result.back() == '/')
    result.pop_back();
  if (stripLeading)
    result.erase(0, std::min(result.find_first_not_of('/'), result.size()));
  return result;
}

std::string createPathFromFileAndPath(const File& directory, const std::string& relative) {
  std::string joined = directory.path;
  if (!relative.empty())
    joined += "/" + relative;
  return sanitizeFilePath(joined, false);
}

File::File(const std::string& path) : path(sanitizeFilePath(path, false)) {}

File::File(const File& directory, const std::string& relative)
    : path(createPathFromFileAndPath(directory, sanitizeFilePath(relative, false))) {}

File::File(const File& other) : path(other.path) {}

File& File::operator=(const File& other) {
  if (this != &other) {
    // An open stream belongs to the old path, so it is closed before the path changes. Assigning a
    // File to itself leaves its stream open.
    close();
    path = other.path;
  }
  return *this;
}

File::~File() = default;

bool File::exist() const {
  struct stat status;
  return StatFollowingLinks(path, status);
}

bool File::isFile() const {
  struct stat status;
  return StatFollowingLinks(path, status) && !S_ISDIR(status.st_mode);
}

bool File::isDirectory() const {
  struct stat status;
  return StatFollowingLinks(path, status) && S_ISDIR(status.st_mode);
}

// Unlike `mkDirs`, false when the folder already exists or its parent is missing.
bool File::mkDir() const {
  return !path.empty() && ::mkdir(path.c_str(), 0777) == 0;
}

bool File::mkDirs() const {
  if (path.empty())
    return false;
  boost::system::error_code error;
  fs::create_directories(path, error);
  // `create_directories` also reports "nothing created" for a folder that was already there, so
  // the disk is asked instead of using its result.
  return !error && isDirectory();
}

bool File::remove() const {
  boost::system::error_code error;
  // `symlink_status` does not follow links, so a dangling link can be removed too. `remove_all`
  // then deletes a link, not its target.
  if (path.empty() || !fs::exists(fs::symlink_status(path, error)))
    return false;
  fs::remove_all(path, error);
  return !error;
}

bool File::openFile(std::ios_base::openmode mode) {
  if (isDirectory())
    return false;
  // Opening a stream that is already open fails, and error or end-of-file bits from earlier use
  // would block later reads, so both are reset first.
  if (stream.is_open())
    stream.close();
  stream.clear();
  stream.open(path, mode);
  return stream.is_open();
}

void File::flush() {
  if (!isDirectory())
    stream.flush();
}

void File::write(const char* bytes, size_t length) {
  if (!isDirectory())
    stream.write(bytes, static_cast<std::streamsize>(length));
}

void File::close() {
  if (stream.is_open())
    stream.close();
}

bool File::move(const std::string& destination, LogFile&) {
  if (path.empty() || destination.empty())
    return false;
  if (::rename(path.c_str(), destination.c_str()) == 0)
    return true;
  // `errno` must be read straight after the failed rename, before another call can change it.
  // `path` keeps the old name even after a successful move.
  return errno == EXDEV && MoveAcrossFileSystems(*this, destination);
}

bool File::copy(const std::string& destination) {
  std::ifstream in(path, std::ios::in | std::ios::binary);
  std::ofstream out(destination, std::ios::out | std::ios::binary | std::ios::trunc);
  if (!in.is_open() || !out.is_open())
    return false;
  out << in.rdbuf();
  // Flushing brings out write errors, such as a full disk, before the stream's state is read.
  out.flush();
  return !out.fail();
}

void File::findFiles(FileSearchType type, const std::string& pattern, bool recursive,
                     std::vector<File>& out, const std::string& folder) {
  findFilesBelow(type, FilePredicate(pattern), recursive, out, folder, 0);
}

void File::findFilesBelow(FileSearchType type, const FilePredicate& predicate, bool recursive,
                          std::vector<File>& out, const std::string& folder, int depth) {
  // The starting folder has depth 0, so folders down to depth 64 are read and those at 65 are
  // skipped.
  if (depth > kMaxFolderDepth)
    return;
  // Names are collected first so that the directory is closed again before the recursion;
  // otherwise each level would keep one open.
  std::vector<std::string> names;
  boost::system::error_code error;
  // An unreadable folder counts as empty, and an error halfway keeps the names read so far.
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    names.push_back(it->path().filename().string());

  for (const std::string& name : names) {
    const File entry(folder + "/" + name);
    if (!entry.isDirectory())
      continue;
    if (type != FILES_ONLY && predicate.matches(entry.path))
      out.push_back(entry);
    // Also for folders that did not match, since matching entries may lie below them.
    if (recursive)
      findFilesBelow(type, predicate, recursive, out, entry.path, depth + 1);
  }
  if (type == DIRECTORIES_ONLY)
    return;
  for (const std::string& name : names) {
    const File entry(folder + "/" + name);
    // `exist` drops dangling links, which are not folders either.
    if (predicate.matches(name) && entry.exist() && !entry.isDirectory())
      out.push_back(entry);
  }
}

int spawnProgram(const std::string& path, const std::vector<std::string>& arguments,
                 const std::string& workingDirectory, bool wait, bool detach) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Carried out in the child only, so the startpad keeps its own files open. The change of
  // directory below likewise leaves the startpad's alone.
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
  if (!workingDirectory.empty())
    posix_spawn_file_actions_addchdir_np(&actions, workingDirectory.c_str());
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  if (detach)
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);

  std::vector<char*> argv;
  // The array borrows its pointers from |path| and |arguments|, which outlive the call. The casts
  // only satisfy the signature; `posix_spawn` does not modify the strings.
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const std::string& argument : arguments)
    argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  // The error number is the return value itself; `errno` is not used.
  const int result = posix_spawn(&pid, path.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (result != 0)
    return result;
  if (wait) {
    // A signal can interrupt the wait, which is then resumed. The program's exit status is
    // discarded, so 0 says only that it started.
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  return 0;
}

bool File::launchApplication(const std::vector<std::string>& arguments,
                             const std::string& workingDirectory, bool wait, LogFile& log) {
  if (!workingDirectory.empty())
    log << "Launch directory " << workingDirectory << std::endl;
  log << "Launch file: " << path << std::endl;
  return spawnProgram(path, arguments, workingDirectory, wait, false) == 0;
}

int File::setExecutableFlag() {
  struct stat status;
  if (!StatFollowingLinks(path, status))
    return -1;
  const mode_t mode = status.st_mode & 07777;
  // Shifting the read bits right by 2 puts them on the execute bits: 0640 gives 0440, then 0110,
  // and the new mode is 0750.
  return ::chmod(path.c_str(), mode | ((mode & 0444) >> 2));
}

bool File::isWriteable() {
  std::string target = path;
  if (isDirectory() && (target.empty() || target.back() != '/'))
    target += "/";
  return !target.empty() && ::access(target.c_str(), W_OK) == 0;
}

std::string File::createDirectoryAndGetFullPath() {
  // A path with a tilde is not found literally, so it goes through here even when its folder
  // exists; creating it again does no harm, and `Resolve` expands it afterwards.
  if (!exist()) {
    boost::system::error_code error;
    fs::create_directories(ExpandTilde(path), error);
    if (error)
      return path;
  }
  return Resolve(path);
}

std::string File::getAbsolutePath() const {
  return Resolve(path);
}

std::string File::getSHA1() {
  // Closing flushes pending writes, so the digest covers them.
  close();
  if (!isFile() || !exist())
    return "";
  if (!openFile(std::ios::in | std::ios::binary))
    return "";
  SHA1 hasher;
  hasher.update(stream);
  close();
  return hasher.final();
}
