/*
 * Decodes, extracts and swaps in a runtime folder, keeping the runtime it replaces until the swap
 * has held. The steps run to their end on the calling thread; a window close only sets a mark,
 * which is read before the swap, after it, and again when queueOutcome picks the follow-up task.
 * The run goes on after a failure too, so that the failure task gets its turn.
 */
#include "startpad/tasks/InstallJavaTask.h"

#include <ostream>

#include "startpad/configuration/Settings.h"
#include "startpad/files/LogFile.h"
#include "startpad/platform/Platform.h"
#include "startpad/tasks/JavaRuntimeFiles.h"
#include "startpad/tasks/Window.h"

InstallJavaTask::InstallJavaTask(std::string archiveBase, File target,
                                 std::shared_ptr<Task> success, std::shared_ptr<Task> failure,
                                 LogFile& log, TaskFactory& factory)
    : InstallTask(std::move(success), std::move(failure), log, factory),
      archiveBase(archiveBase),
      target(target) {}

bool InstallJavaTask::run(TaskRunner& runner, Platform* platform, Window& window,
                          Settings& settings, std::shared_ptr<Task>) {
  log << "Installing java" << std::endl;
  watchForClose(window);
  window.setProgress(100);
  window.setText("Setting up runtime");
  window.setSubText("");
  window.setIndeterminate(true);

  const File lzma(archiveBase.path + ".lzma");
  const File zip(archiveBase.path + ".zip");
  // Working folders stand beside the target: for "jre/17" they are "jre/17_tmp" and
  // "jre/17_old_tmp".
  const File unpacked(target.path + "_tmp");
  // Ends in "_tmp" so that the next start's clean-up takes it if this run is cut short.
  const File previous(target.path + "_old_tmp");

  // A failed decoding leaves no zip behind, so it fails the extraction below.
  platform->unpackLZMA(lzma.path, zip.path);
  lzma.remove();
  const bool extracted = platform->unpackZip(zip.path, unpacked.path);
  if (!extracted)
    log << "Couldn't extract zip " << zip.path << " to " << unpacked.path << std::endl;
  zip.remove();
  // Nothing before placeRuntime touches the target, so a failed extraction or a cancel seen here
  // leaves the installed runtime as it was.
  const bool placed = extracted && !cancelled() && placeRuntime(unpacked, previous);
  unpacked.remove();
  if (placed && !cancelled()) {
    previous.remove();
    platform->clearOldJREs(settings.latestJava, settings);
    JavaRuntimeFiles::makeExecutable(target, log);
  } else if (placed) {
    // The user cancelled during the swap: the new runtime goes and the one set aside, if there was
    // one, returns. The mark stays set, so queueOutcome takes the failure task although |placed|
    // is true.
    target.remove();
    if (previous.exist())
      File(previous).move(target.path, log);
  }
  queueOutcome(runner, placed);
  stopWatching(window);
  return true;
}

bool InstallJavaTask::placeRuntime(const File& unpacked, const File& previous) {
  // A folder left by an earlier run must not pass for the runtime set aside in this one.
  previous.remove();
  if (target.exist() && !File(target).move(previous.path, log)) {
    log << "Couldn't move tmp dir " << target.path << " to " << previous.path << std::endl;
    return false;
  }
  if (!File(unpacked).move(target.path, log)) {
    log << "Couldn't move tmp dir " << unpacked.path << " to " << target.path << std::endl;
    if (previous.exist())
      File(previous).move(target.path, log);
    return false;
  }
  return true;
}
