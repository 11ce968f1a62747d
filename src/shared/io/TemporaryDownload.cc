/*
 * Creates uniquely named temporary files, sweeps away those whose process has ended, and puts a
 * copy in place by way of such a file. CopyIntoPlace ties the steps together: it sweeps the
 * target's folder, creates a partial file there, fills and closes it, then renames it.
 * RemoveLeftovers reads the process id back out of the names Create builds, so both must keep to
 * one format. Failures during a sweep are not reported to the caller.
 */
#include "shared/io/TemporaryDownload.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <vector>

#include <boost/filesystem/operations.hpp>

#include "include/base/cef_logging.h"
#include "osx/io/LastErrorCode.h"

namespace fs = boost::filesystem;

namespace {

constexpr char kMarker[] = "tessarion-";
// unique_path replaces each % with a random hexadecimal digit, 16 in all.
constexpr char kRandomPart[] = "%%%%-%%%%-%%%%-%%%%";
constexpr int kMaxNameAttempts = 8;
constexpr size_t kCopyBufferSize = 256 * 1024;

boost::system::error_code SystemError(int value) {
  return boost::system::error_code(value, boost::system::system_category());
}

// The writer's process id from a name made by Create, or 0.
pid_t WriterOf(const std::string& name, const std::string& prefix) {
  const std::string start = prefix + kMarker;
  if (name.compare(0, start.size(), start) != 0) return 0;
  pid_t pid = 0;
  size_t at = start.size();
  for (; at < name.size() && name[at] >= '0' && name[at] <= '9'; ++at) {
    // Checked before the multiplication: from at most 99999999 the next step gives at most
    // 999999999, which fits a 32-bit pid_t.
    if (pid > 99999999) return 0;
    pid = pid * 10 + (name[at] - '0');
  }
  // At least one digit and a dash right after it are required: after the marker, "412-ab" gives
  // 412, but "412" and "-ab" give 0.
  if (at == start.size() || at >= name.size() || name[at] != '-') return 0;
  return pid;
}

bool ProcessIsGone(pid_t pid) {
  // Signal 0 only tests whether the process exists. EPERM means that it runs under another user,
  // so only ESRCH counts as gone. `pid` must be positive, as zero and negative values address
  // process groups.
  return kill(pid, 0) != 0 && errno == ESRCH;
}

// Removes |path| when it is our own regular file that nobody holds locked. The lock is kept
// until the name is gone, so that nobody can take the file up in between.
void RemoveWhenUnlocked(const fs::path& path) {
  // O_NOFOLLOW refuses a symbolic link at this name, and O_NONBLOCK keeps the open from hanging on
  // a FIFO. The checks below use the descriptor, so they apply to the file that was really opened.
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  struct stat status;
  if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == geteuid() &&
      flock(fd, LOCK_EX | LOCK_NB) == 0) {
    if (unlink(path.c_str()) == 0)
      LOG(INFO) << "Removed " << path << ", left by a launcher that has ended";
  }
  close(fd);
}

// Renames |from| to |to| only when nothing is at |to|.
boost::system::error_code RenameWithoutReplacing(const fs::path& from, const fs::path& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  const int refused = errno;
  if (refused != EINVAL && refused != ENOSYS) return SystemError(refused);
  // A file system that cannot rename without replacing: a new hard link fails the same way
  // when the name is taken.
  if (link(from.c_str(), to.c_str()) != 0) return GetLastErrorCode();
  // The file is complete under its new name by now, so a failure to remove the old one is not
  // treated as an error.
  unlink(from.c_str());
  return {};
}

boost::system::error_code CopyContents(const fs::path& from, ExclusiveFileWriteHandler& copy) {
  std::ifstream in(from.string(), std::ios::binary);
  if (!in) return SystemError(ENOENT);
  std::vector<char> buffer(kCopyBufferSize);
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    // The last read usually comes up short and sets the stream's fail bit, yet its bytes still
    // have to be written: a file of 600 KiB arrives as 256, 256 and 88 KiB.
    const size_t got = static_cast<size_t>(in.gcount());
    if (got > 0 && copy.Write(buffer.data(), got, 1) != 1) return copy.LastError();
  }
  if (!in.eof()) return SystemError(EIO);
  return {};
}

}  // namespace

CefRefPtr<ExclusiveFileWriteHandler> TemporaryDownload::Create(const fs::path& folder,
                                                               const std::string& prefix,
                                                               fs::path& path,
                                                               boost::system::error_code& error) {
  const std::string stem = prefix + kMarker + std::to_string(getpid()) + "-";
  // A name someone else took meanwhile is never opened; another one is tried.
  for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt) {
    error.clear();
    fs::path name = fs::unique_path(stem + kRandomPart, error);
    if (error) return nullptr;
    CefRefPtr<ExclusiveFileWriteHandler> file = ExclusiveFileWriteHandler::Create(folder / name, error);
    if (file) {
      path = folder / name;
      return file;
    }
    // Only a taken name is worth another try; other errors would most likely recur. When all
    // attempts are used up, `error` still holds EEXIST.
    if (error.value() != EEXIST) return nullptr;
  }
  return nullptr;
}

void TemporaryDownload::RemoveLeftovers(const fs::path& folder, const std::string& prefix) {
  boost::system::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const fs::path& path = it->path();
    const pid_t writer = WriterOf(path.filename().string(), prefix);
    // Files of this very process are skipped, as they may still be in use. A process id that has
    // since been reused makes a leftover look alive, and it stays until a later sweep.
    if (writer <= 0 || writer == getpid() || !ProcessIsGone(writer)) continue;
    RemoveWhenUnlocked(path);
  }
}

boost::system::error_code TemporaryDownload::CopyIntoPlace(const fs::path& from,
                                                           const fs::path& to) {
  const fs::path folder = to.has_parent_path() ? to.parent_path() : fs::path(".");
  // For a target "lib/a.jar" the partial file is "lib/.a.jar.tessarion-<pid>-<random>". Lying in
  // the same folder, it can be renamed without copying again.
  const std::string prefix = "." + to.filename().string() + ".";
  RemoveLeftovers(folder, prefix);

  boost::system::error_code ignored;
  // symlink_status does not follow links, so a dangling link also counts as taken. This check only
  // spares a useless copy; the rename below decides if something appears at `to` meanwhile.
  if (fs::exists(fs::symlink_status(to, ignored))) return SystemError(EEXIST);
  boost::system::error_code error;
  fs::path partial;
  CefRefPtr<ExclusiveFileWriteHandler> copy = Create(folder, prefix, partial, error);
  if (!copy) return error;
  error = CopyContents(from, *copy);
  // Closed even when copying failed, and before the rename, so that an error reported only on
  // closing keeps the file from reaching `to`.
  boost::system::error_code closed = copy->Close();
  if (!error) error = closed;
  if (!error) error = RenameWithoutReplacing(partial, to);
  if (error) unlink(partial.c_str());
  return error;
}
