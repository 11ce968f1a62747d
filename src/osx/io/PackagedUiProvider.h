#ifndef OSX_IO_PACKAGEDUIPROVIDER_H_
#define OSX_IO_PACKAGEDUIPROVIDER_H_

#include <mutex>
#include <string>
#include <vector>

#include "include/base/cef_weak_ptr.h"
#include "include/wrapper/cef_zip_archive.h"
#include "shared/ui/UIProvider.h"

// Answers every URL under its prefix with the "ui.zip" entry of the same name. The archive is
// loaded once, on the FILE thread, when the first page is asked for; pages asked for while it
// loads are answered in the order they came once it is there.
class PackagedUiProvider : public UIProvider {
 public:
  explicit PackagedUiProvider(std::string url);
  // Serves |archivePath| instead of the framework's "ui.zip".
  PackagedUiProvider(std::string url, boost::filesystem::path archivePath);
  ~PackagedUiProvider() override;

  // IO thread.
  bool OnRequest(scoped_refptr<CefResourceManager::Request> request) override;
  boost::optional<LaunchError> DownloadFile(std::string name,
                                            boost::filesystem::path destination) override;

 private:
  // FILE thread; touches no member, so the provider may be gone meanwhile.
  static void LoadOnFileThread(base::WeakPtr<PackagedUiProvider> provider,
                               boost::filesystem::path archivePath);
  // IO thread, through a weak reference.
  void ContinueOnIOThread(CefRefPtr<CefZipArchive> loaded);
  bool ContinueRequest(scoped_refptr<CefResourceManager::Request> request);
  CefRefPtr<CefZipArchive> LoadedArchive() const;

  std::string urlPrefix;
  // Empty: the framework's "ui.zip".
  const boost::filesystem::path archivePath;
  bool loadStarted = false;
  bool loadEnded = false;
  // Set once on the IO thread, read by DownloadFile on any thread.
  mutable std::mutex archiveLock;
  CefRefPtr<CefZipArchive> archive;
  std::vector<scoped_refptr<CefResourceManager::Request>> pendingRequests;
  base::WeakPtrFactory<PackagedUiProvider> weakFactory;
};

#endif  // OSX_IO_PACKAGEDUIPROVIDER_H_
