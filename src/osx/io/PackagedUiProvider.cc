/*
 * Answers requests under one URL prefix from a zip archive, which is loaded once, when the first
 * matching request arrives. The load runs on the FILE thread and its result is posted back to the
 * IO thread, where the load flags and the request queue are used without a lock. Requests that
 * arrive meanwhile wait in the queue and are answered in order. The archive pointer has a lock of
 * its own, because DownloadFile, which copies a single entry to disk, isn't tied to the IO thread.
 */
#include "osx/io/PackagedUiProvider.h"

#include <boost/filesystem/operations.hpp>

#include "include/base/cef_logging.h"
#include "include/wrapper/cef_closure_task.h"
#include "include/wrapper/cef_helpers.h"
#include "include/wrapper/cef_stream_resource_handler.h"
#include "osx/io/OSXSystemUtils.h"
#include "shared/game/LaunchErrors.h"
#include "shared/io/ExclusiveFileWriteHandler.h"

namespace fs = boost::filesystem;

namespace {

constexpr char kArchiveName[] = "ui.zip";

// The slash ends the prefix at a path boundary: "ui" becomes "ui/", so "ui2/a.js" doesn't match,
// and "ui/a.js" leaves "a.js" as the entry name.
std::string WithTrailingSlash(std::string url) {
  if (url.empty() || url.back() != '/') url += '/';
  return url;
}

CefRefPtr<CefZipArchive> LoadArchive(const fs::path& path) {
  CefRefPtr<CefStreamReader> stream = CefStreamReader::CreateForFile(path.string());
  if (!stream) return nullptr;
  CefRefPtr<CefZipArchive> archive = new CefZipArchive();
  if (archive->Load(stream, "", true) == 0) {
    LOG(ERROR) << "Couldn't load packaged UI! Archive is empty or not an archive.";
    return nullptr;
  }
  return archive;
}

// Writes |data| to a new file beside |destination| and moves it there, so the destination
// is either replaced whole or left as it was.
boost::optional<LaunchError> WriteAtomically(const unsigned char* data, size_t size,
                                             const fs::path& destination) {
  boost::system::error_code error;
  // The temporary file shares the destination's folder, so the rename stays within one file
  // system.
  const fs::path temporary =
      destination.parent_path() /
      fs::unique_path("." + destination.filename().string() + ".%%%%-%%%%-%%%%.tmp", error);
  CefRefPtr<ExclusiveFileWriteHandler> handler;
  if (!error) handler = ExclusiveFileWriteHandler::Create(temporary, error);
  if (!handler) {
    return LaunchError(LaunchErrors::CANT_ACCESS_FILE).WithFile(destination).WithError(error);
  }
  // The data is written as one item, so success is a count of 1; empty data skips the write and
  // yields an empty file. The file is closed even after a failed write, and the first error is the
  // one reported.
  if (size > 0 && handler->Write(data, size, 1) != 1) error = handler->LastError();
  boost::system::error_code closed = handler->Close();
  if (!error) error = closed;
  if (!error) fs::rename(temporary, destination, error);
  if (error) {
    boost::system::error_code ignored;
    fs::remove(temporary, ignored);
    return LaunchError(LaunchErrors::CANT_ACCESS_FILE).WithFile(destination).WithError(error);
  }
  return boost::none;
}

}  // namespace

UIProvider* UIProvider::Create(std::string url) {
  return new PackagedUiProvider(std::move(url));
}

PackagedUiProvider::PackagedUiProvider(std::string url)
    : PackagedUiProvider(std::move(url), fs::path()) {}

PackagedUiProvider::PackagedUiProvider(std::string url, fs::path archivePath)
    : urlPrefix(WithTrailingSlash(std::move(url))),
      archivePath(std::move(archivePath)),
      weakFactory(this) {}

PackagedUiProvider::~PackagedUiProvider() {
  // A load result still on its way is dropped before the queued requests go.
  weakFactory.InvalidateWeakPtrs();
}

bool PackagedUiProvider::OnRequest(scoped_refptr<CefResourceManager::Request> request) {
  CEF_REQUIRE_IO_THREAD();
  if (request->url().compare(0, urlPrefix.size(), urlPrefix) != 0) return false;
  if (!loadStarted) {
    loadStarted = true;
    // Queued before the task is posted: if posting fails, ContinueOnIOThread runs right here and
    // has to find this request in the queue.
    pendingRequests.push_back(request);
    base::WeakPtr<PackagedUiProvider> weak = weakFactory.GetWeakPtr();
    fs::path path = archivePath;
    // Without a FILE thread (the engine is going down) nothing will load: answer at once.
    if (!CefPostTask(TID_FILE, [weak, path] { LoadOnFileThread(weak, path); }))
      ContinueOnIOThread(nullptr);
    return true;
  }
  if (!loadEnded) {
    pendingRequests.push_back(request);
    return true;
  }
  return ContinueRequest(request);
}

// Works on copies and touches no member, as the provider may be destroyed during the load. The
// weak pointer is only resolved back on the IO thread.
void PackagedUiProvider::LoadOnFileThread(base::WeakPtr<PackagedUiProvider> provider,
                                          fs::path archivePath) {
  CEF_REQUIRE_FILE_THREAD();
  if (archivePath.empty()) archivePath = GetResource(kArchiveName);
  CefRefPtr<CefZipArchive> loaded = archivePath.empty() ? nullptr : LoadArchive(archivePath);
  CefPostTask(TID_IO, [provider, loaded] {
    if (PackagedUiProvider* self = provider.get()) self->ContinueOnIOThread(loaded);
  });
}

void PackagedUiProvider::ContinueOnIOThread(CefRefPtr<CefZipArchive> loaded) {
  CEF_REQUIRE_IO_THREAD();
  // Set even when the load failed: there is no second attempt, and later requests go straight to
  // ContinueRequest.
  loadEnded = true;
  {
    std::lock_guard<std::mutex> guard(archiveLock);
    archive = loaded;
  }
  std::vector<scoped_refptr<CefResourceManager::Request>> waiting;
  // Emptying the queue first means that nothing reached from Continue can change the vector being
  // walked.
  waiting.swap(pendingRequests);
  for (const auto& request : waiting) ContinueRequest(request);
}

bool PackagedUiProvider::ContinueRequest(scoped_refptr<CefResourceManager::Request> request) {
  CEF_REQUIRE_IO_THREAD();
  CefRefPtr<CefResourceHandler> handler;
  if (CefRefPtr<CefZipArchive> loaded = LoadedArchive()) {
    const std::string url = request->url();
    if (CefRefPtr<CefZipArchive::File> file = loaded->GetFile(url.substr(urlPrefix.size()))) {
      handler = new CefStreamResourceHandler(request->mime_type_resolver().Run(url),
                                             file->GetStreamReader());
    }
  }
  // Without an archive or a matching entry the handler is null, which makes the resource manager
  // try its next provider.
  request->Continue(handler);
  return true;
}

CefRefPtr<CefZipArchive> PackagedUiProvider::LoadedArchive() const {
  // The returned reference keeps the archive alive after the lock is released, so callers read
  // entries without holding it.
  std::lock_guard<std::mutex> guard(archiveLock);
  return archive;
}

boost::optional<LaunchError> PackagedUiProvider::DownloadFile(std::string name,
                                                              fs::path destination) {
  // Doesn't start a load itself: until a page request has caused one and it has succeeded, this
  // fails.
  CefRefPtr<CefZipArchive> loaded = LoadedArchive();
  if (!loaded) {
    return LaunchError(LaunchErrors::CANT_COPY_FILE)
        .WithFile(destination)
        .WithDisplayName(name)
        .WithDetails("UI isn't available yet.");
  }
  CefRefPtr<CefZipArchive::File> file = loaded->GetFile(name);
  if (!file) return LaunchError(LaunchErrors::CANT_ACCESS_FILE).WithDetails(name);
  return WriteAtomically(file->GetData(), file->GetDataSize(), destination);
}
