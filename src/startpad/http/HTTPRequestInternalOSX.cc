/*
 * Carries out a request with libcurl, blocking the sending thread. send repeats runTry until a try
 * ends in something other than FAILED or the tries run out; runTry builds fresh handles, drives
 * them in a poll loop and lets onData write the body to the request's stream. abort may come from
 * another thread, so the flags and the multi handle it touches are accessed under the mutex. The
 * sending thread checks for an abort between steps and does all the clean-up itself.
 */
#include "startpad/http/HTTPRequestInternalOSX.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <limits>

#include <boost/algorithm/string/predicate.hpp>

#include "startpad/http/HTTPRequest.h"

namespace {

constexpr uint32_t kDefaultTimeoutMs = 30000;
constexpr char kUserAgent[] = "Tessarion/OSX";
constexpr char kCaFileVariable[] = "TESSARION_CA_FILE";
constexpr char kSystemCertificateFolder[] = "/etc/ssl/certs";
constexpr long kMaxRedirects = 16;
// How long one wait for network activity lasts; an abort wakes it at once.
constexpr int kPollMs = 1000;

void InitializeCurlOnce() {
  // A function's static is initialized once even when several threads arrive together, so requests
  // built in parallel do not race here.
  static const bool initialized = (curl_global_init(CURL_GLOBAL_DEFAULT), true);
  (void)initialized;
}

const char* MethodText(HTTPMethod method) {
  switch (method) {
    case GET:
      return "GET";
    case POST:
      return "POST";
    case PUT:
      return "PUT";
    case DELETE:
      return "DELETE";
  }
  return "None";
}

bool IsAscii(const std::string& text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool IsDirectory(const char* path) {
  struct stat status;
  return ::stat(path, &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

// What onData needs to know about the running try. It lives on runTry's stack and is new for each
// try, so byte counts and failure flags do not carry over.
struct HTTPRequestInternalOSX::Try {
  HTTPRequest* request = nullptr;
  CURL* easy = nullptr;
  bool sawResponse = false;
  // -1 when the server states no length.
  curl_off_t responseSize = -1;
  uint64_t totalReadBytes = 0;
  bool outputFailed = false;
};

HTTPRequestInternalOSX::HTTPRequestInternalOSX(HTTPRequest& request)
    : request(request), timeoutMs(kDefaultTimeoutMs) {
  InitializeCurlOnce();
}

HTTPRequestInternalOSX::~HTTPRequestInternalOSX() = default;

void HTTPRequestInternalOSX::setTimeout(uint32_t milliseconds) {
  timeoutMs = milliseconds;
}

void HTTPRequestInternalOSX::send() {
  {
    std::lock_guard<std::mutex> lock(mutex);
    // Clearing the flag here is why an abort made before send has no effect.
    sending = true;
    aborted = false;
    request.state = SENDING;
  }
  // The position is -1 when the stream cannot tell it, and rewindOutput then does not seek.
  const std::ostream::pos_type start = request.outputStream->tellp();
  HTTPRequestState outcome = FAILED;
  // With tries at 0 or below no transfer runs and the request ends as FAILED.
  for (int number = 0; number < request.tries; ++number) {
    if (abortRequested())
      break;
    if (number > 0)
      rewindOutput(start);
    outcome = runTry();
    if (outcome != FAILED)
      break;
  }
  std::lock_guard<std::mutex> lock(mutex);
  // An abort that comes after the last try but before this lock still wins over its outcome.
  // Clearing sending under the same lock makes later aborts do nothing.
  request.state = aborted ? ABORTED : outcome;
  sending = false;
}

void HTTPRequestInternalOSX::abort() {
  std::lock_guard<std::mutex> lock(mutex);
  if (!sending)
    return;
  aborted = true;
  request.state = ABORTED;
  // The lock is held during the wake-up, so runTry cannot free the handle meanwhile: it must take
  // the same lock to reset multi before its clean-up.
  if (multi)
    curl_multi_wakeup(multi);
}

bool HTTPRequestInternalOSX::abortRequested() {
  std::lock_guard<std::mutex> lock(mutex);
  return aborted;
}

// A failed try's bytes must not stay in front of the next try's.
void HTTPRequestInternalOSX::rewindOutput(std::ostream::pos_type start) {
  std::ostream& out = *request.outputStream;
  // seekp does nothing on a stream in a failed state, so the error of the last try is cleared
  // first.
  out.clear();
  if (&out == &request.response) {
    request.response.str("");
    request.response.clear();
  } else if (start != std::ostream::pos_type(-1)) {
    out.seekp(start);
  }
}

HTTPRequestState HTTPRequestInternalOSX::runTry() {
  ++request.attempts;
  Try attempt;
  attempt.request = &request;
  attempt.easy = curl_easy_init();
  CURLM* handle = curl_multi_init();
  // Either handle may be the missing one; both clean-up calls accept null.
  if (!attempt.easy || !handle) {
    curl_easy_cleanup(attempt.easy);
    curl_multi_cleanup(handle);
    return FAILED;
  }
  curl_slist* headers = buildHeaders();
  configure(attempt.easy, attempt, headers);
  curl_multi_add_handle(handle, attempt.easy);
  {
    std::lock_guard<std::mutex> lock(mutex);
    multi = handle;
  }

  int running = 1;
  // An abort between this check and the poll is not lost: a wake-up sent while nobody polls makes
  // the next curl_multi_poll return at once.
  while (running && !abortRequested()) {
    if (curl_multi_perform(handle, &running) != CURLM_OK)
      break;
    if (running)
      curl_multi_poll(handle, nullptr, 0, kPollMs, nullptr);
  }
  // Stays a failure unless libcurl reports the transfer as done, which covers a loop left early by
  // an abort or a multi error.
  CURLcode result = CURLE_ABORTED_BY_CALLBACK;
  int left = 0;
  while (CURLMsg* message = curl_multi_info_read(handle, &left)) {
    if (message->msg == CURLMSG_DONE)
      result = message->data.result;
  }

  {
    // Must come before curl_multi_cleanup, or abort could wake a freed handle.
    std::lock_guard<std::mutex> lock(mutex);
    multi = nullptr;
  }
  long statusCode = 0;
  // Read while the easy handle still exists.
  curl_easy_getinfo(attempt.easy, CURLINFO_RESPONSE_CODE, &statusCode);
  curl_multi_remove_handle(handle, attempt.easy);
  curl_easy_cleanup(attempt.easy);
  curl_multi_cleanup(handle);
  // libcurl does not copy the header list, so it is freed only after the handle that uses it.
  curl_slist_free_all(headers);

  if (abortRequested())
    return ABORTED;
  if (result != CURLE_OK || attempt.outputFailed)
    return FAILED;
  // Set by a finished try only; if none finishes, status keeps its earlier value, -100 in a new
  // request.
  request.status = static_cast<int32_t>(statusCode);
  return FINISHED;
}

curl_slist* HTTPRequestInternalOSX::buildHeaders() const {
  curl_slist* headers = nullptr;
  headers = curl_slist_append(headers, "Charset: utf-8");
  headers = curl_slist_append(headers, ("Content-Type: " + request.contentType).c_str());
  const std::string cookies = request.getCookieDataAsString();
  if (!cookies.empty())
    headers = curl_slist_append(headers, ("Cookie: " + cookies).c_str());
  // Sent bodies are small; waiting for a "100 Continue" would only add a round trip.
  headers = curl_slist_append(headers, "Expect:");
  return headers;
}

void HTTPRequestInternalOSX::configure(CURL* easy, Try& attempt, curl_slist* headers) {
  curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(easy, CURLOPT_USERAGENT, kUserAgent);
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
  // Keeps libcurl from using signals for time-outs, which would be unsuitable in a process with
  // several threads.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  // A secure request is never redirected to plain http.
  const bool secure = boost::istarts_with(request.url, "https:");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  // An empty variable counts as unset. CAINFO replaces the default bundle file, so the system's
  // folder is named as well to keep its authorities.
  if (const char* caFile = std::getenv(kCaFileVariable); caFile && *caFile) {
    curl_easy_setopt(easy, CURLOPT_CAINFO, caFile);
    if (IsDirectory(kSystemCertificateFolder))
      curl_easy_setopt(easy, CURLOPT_CAPATH, kSystemCertificateFolder);
  }
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeoutMs));
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
  // libcurl takes this limit in whole seconds, so it is rounded up and is at least 1: 1500 ms
  // gives 2499 / 1000 = 2, and 0 gives 1.
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME,
                   static_cast<long>(std::max<uint32_t>(1, (timeoutMs + 999) / 1000)));

  if (request.method == GET)
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  else
    curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, MethodText(request.method));
  if (!request.body.empty() && IsAscii(request.body)) {
    // The size must be set before COPYPOSTFIELDS, which uses it to decide how many bytes to copy.
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(request.body.size()));
    curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, request.body.c_str());
    // Setting post fields turns the request into a POST, so the verb is named again; without this
    // a GET with a body would go out as POST.
    curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, MethodText(request.method));
  }

  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &HTTPRequestInternalOSX::onData);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &attempt);
}

size_t HTTPRequestInternalOSX::onData(char* bytes, size_t size, size_t count, void* userData) {
  Try& attempt = *static_cast<Try*>(userData);
  const size_t length = size * count;
  // The headers have arrived by the first chunk, so the length can be asked for here, once per
  // try.
  if (!attempt.sawResponse) {
    attempt.sawResponse = true;
    curl_easy_getinfo(attempt.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &attempt.responseSize);
  }
  std::ostream& out = *attempt.request->outputStream;
  out.write(bytes, static_cast<std::streamsize>(length));
  if (!out) {
    // A body that cannot be stored is a failed transfer, never a finished one.
    attempt.outputFailed = true;
    // A count other than the chunk's length makes libcurl end the transfer with a write error.
    return 0;
  }
  if (attempt.responseSize == 0)
    return length;
  attempt.totalReadBytes += length;
  if (attempt.request->progressCallback) {
    const uint64_t expected = attempt.responseSize < 0
                                  ? std::numeric_limits<uint64_t>::max()
                                  : static_cast<uint64_t>(attempt.responseSize);
    attempt.request->progressCallback(attempt.totalReadBytes, expected);
  }
  return length;
}
