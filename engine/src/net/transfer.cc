/*
 * Carries one HTTP or HTTPS request through libcurl and reports to its delegate in order: the
 * response if one came, body chunks, then a single completion. Begin checks the URL and configures
 * the handle, curl calls OnHeaderLine, OnBody and OnProgress while it performs, and Finish turns
 * curl's result into the last event. Header lines fill response_, which goes out with the first
 * body bytes or, without any, in Finish. The shared TransferControl brings cancellation and the
 * count of waiting bytes, on which the transfer blocks or pauses.
 */
#include "src/net/transfer.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include <boost/algorithm/string.hpp>

#include "include/base/cef_logging.h"
#include "src/net/curl_errors.h"

namespace cefengine {

namespace {

// Bytes received but not yet taken by the client (or still held by it) after which the
// transfer waits for the client. A paused transfer goes on once a little room was made: a
// long pause fills the socket and stops the sender, whose data then comes back slowly enough
// to leave a busy client (a disk, a digest) idle.
constexpr size_t kMaxQueuedBytes = 4 * 1024 * 1024;
// 4 MiB less 512 KiB is 3,670,016 bytes: a transfer paused at 4,194,304 waiting bytes resumes
// below that mark, so it does not switch state with every small release.
constexpr size_t kResumeBelowBytes = kMaxQueuedBytes - 512 * 1024;
constexpr long kReadBufferSize = 64 * 1024;
constexpr long kMaxRedirects = 20;
constexpr int64_t kMaxHeldBody = 64 * 1024;

// Header lines are ASCII: no locale is consulted for each character, as boost's trimming and
// comparing would, once per line of every response.
bool IsAsciiSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

char AsciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Folds only |text|, so |lower| must already be lower case. Both must end together: "content" does
// not match "content-type".
bool EqualsIgnoringCase(const std::string& text, const char* lower) {
  size_t i = 0;
  for (; i < text.size() && lower[i]; ++i) {
    if (AsciiLower(text[i]) != lower[i])
      return false;
  }
  return i == text.size() && !lower[i];
}

// Takes a length because curl's header data is not zero-terminated. Input of nothing but spaces
// gives an empty string.
std::string Trimmed(const char* data, size_t length) {
  size_t start = 0;
  while (start < length && IsAsciiSpace(data[start]))
    ++start;
  while (length > start && IsAsciiSpace(data[length - 1]))
    --length;
  return std::string(data + start, length - start);
}

bool IsHttpScheme(const std::string& scheme) {
  return EqualsIgnoringCase(scheme, "http") || EqualsIgnoringCase(scheme, "https");
}

}  // namespace

Transfer::Transfer(TransferRequest request,
                   std::shared_ptr<TransferControl> control,
                   CefRefPtr<TransferDelegate> delegate)
    : request_(std::move(request)), control_(std::move(control)), delegate_(delegate) {}

// Frees the list of a transfer that began but never reached Finish; Finish leaves null behind,
// which curl accepts here.
Transfer::~Transfer() {
  curl_slist_free_all(headers_);
}

void Transfer::Run(CURL* easy, CURLSH* share) {
  if (Begin(easy, share))
    Finish(curl_easy_perform(easy));
}

// Each early return has already sent the completion, so the caller must not call Finish after
// false.
bool Transfer::Begin(CURL* easy, CURLSH* share) {
  cef_errorcode_t url_error = ERR_NONE;
  if (control_->IsCanceled()) {
    Complete(UR_CANCELED, ERR_ABORTED);
    return false;
  }
  if (!CheckUrl(url_error)) {
    Complete(UR_FAILED, url_error);
    return false;
  }

  if (!easy) {
    LOG(ERROR) << "No network handle for " << request_.url;
    Complete(UR_FAILED, ERR_FAILED);
    return false;
  }
  headers_ = HeaderList();
  if (!headers_) {
    LOG(ERROR) << "Cannot keep the request headers of " << request_.url;
    Complete(UR_FAILED, ERR_FAILED);
    return false;
  }

  // Clears options left by an earlier use, so it has to come before Configure sets this
  // transfer's.
  curl_easy_reset(easy);
  easy_ = easy;
  if (!Configure(easy, share, headers_)) {
    curl_slist_free_all(headers_);
    headers_ = nullptr;
    Complete(UR_FAILED, ERR_FAILED);
    return false;
  }
  // The idle clock starts here; otherwise the first stall check would measure from the clock's
  // epoch.
  last_activity_ = std::chrono::steady_clock::now();
  return true;
}

void Transfer::Finish(CURLcode result) {
  CURL* easy = easy_;
  curl_slist_free_all(headers_);
  headers_ = nullptr;

  // Tested before curl's result: a callback that stops the transfer makes curl return an error,
  // which would otherwise be reported as a failure instead of a cancellation.
  if (control_->IsCanceled() || receiver_gone_) {
    Complete(UR_CANCELED, ERR_ABORTED);
    return;
  }
  if (result != CURLE_OK) {
    cef_errorcode_t error = ErrorFor(easy, result);
    // A response that started is still shown to the client with the failure,
    // and what arrived of its body.
    if (response_.status > 0 && SendResponseOnce())
      DeliverHeld();
    Complete(UR_FAILED, error);
    return;
  }
  // A response without a body never reached OnBody, so this is where it is sent. A small body held
  // back also leaves here, ahead of the completion.
  if (!SendResponseOnce() || !DeliverHeld()) {
    Complete(UR_CANCELED, ERR_ABORTED);
    return;
  }
  Complete(UR_SUCCESS, ERR_NONE);
}

void Transfer::DriveWithoutBlocking(std::function<void()> wake) {
  without_blocking_ = true;
  control_->SetWaker(std::move(wake));
}

// paused_ is this transfer's own flag and is tested first, so the shared lock is taken only for a
// paused transfer. A cancelled one may resume too.
bool Transfer::CanResume() {
  return paused_ && control_->ResumeIfRoom();
}

// Call before unpausing the curl handle: curl may hand over the kept bytes from within that call,
// and OnBody may set paused_ again. The idle clock restarts so that the pause does not count as a
// stall.
void Transfer::Resumed() {
  paused_ = false;
  last_activity_ = std::chrono::steady_clock::now();
}

bool Transfer::Stalled(std::chrono::steady_clock::time_point now) {
  if (paused_)
    return false;
  // Until a status line arrives the connect time is added: with 30,000 ms for a stall and 10,000
  // ms to connect, up to 40,000 ms of silence pass, afterwards 30,000.
  int64_t allowed = request_.timeouts.stall_ms;
  if (response_.status == 0)
    allowed += request_.timeouts.connect_ms;
  auto idle = std::chrono::duration_cast<std::chrono::milliseconds>(now - last_activity_);
  if (idle.count() <= allowed)
    return false;
  // Makes ErrorFor answer ERR_TIMED_OUT whatever code curl ends with.
  stalled_ = true;
  return true;
}

bool Transfer::IsCanceled() {
  return control_->IsCanceled();
}

bool Transfer::CheckUrl(cef_errorcode_t& error) {
  CURLU* url = curl_url();
  // The flag lets curl parse schemes it does not support, so that an unknown one yields
  // ERR_UNKNOWN_URL_SCHEME below and ERR_INVALID_URL is left for text that does not parse.
  CURLUcode parsed = curl_url_set(url, CURLUPART_URL, request_.url.c_str(), CURLU_NON_SUPPORT_SCHEME);
  char* scheme = nullptr;
  bool ok = false;
  if (parsed != CURLUE_OK) {
    error = ERR_INVALID_URL;
  } else if (curl_url_get(url, CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK || !scheme) {
    error = ERR_INVALID_URL;
  } else if (!IsHttpScheme(scheme)) {
    error = ERR_UNKNOWN_URL_SCHEME;
  } else {
    ok = true;
  }
  curl_free(scheme);
  curl_url_cleanup(url);
  return ok;
}

curl_slist* Transfer::HeaderList() const {
  curl_slist* headers = nullptr;
  // Uploads go out at once instead of waiting for "100 Continue".
  std::vector<std::string> lines = request_.headers;
  // A name with nothing after the colon makes curl drop that header. The line also keeps the list
  // from being empty, so a null result can only mean failure.
  lines.push_back("Expect:");
  for (const auto& line : lines) {
    curl_slist* longer = curl_slist_append(headers, line.c_str());
    // A failed append leaves the old list intact and still owned here, hence the separate pointer
    // and the free.
    if (!longer) {
      curl_slist_free_all(headers);
      return nullptr;
    }
    headers = longer;
  }
  return headers;
}

bool Transfer::Configure(CURL* easy, CURLSH* share, curl_slist* headers) {
  // Without the restriction to http and https a request or a redirect could reach any
  // protocol the library knows (file, smb, ...): a library that does not take it is not used.
  if (curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https") != CURLE_OK ||
      curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") != CURLE_OK) {
    LOG(ERROR) << "The network library cannot be restricted to http and https; "
               << request_.url << " not requested";
    return false;
  }
  curl_easy_setopt(easy, CURLOPT_URL, request_.url.c_str());
  curl_easy_setopt(easy, CURLOPT_SHARE, share);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  // curl keeps this pointer, as it does the header list, the body and the callbacks' |this|: the
  // Transfer must stay alive and in place until the handle is done.
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error_text_);
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, request_.follow_redirects ? 1L : 0L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request_.timeouts.connect_ms));
  curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, kReadBufferSize);
  curl_easy_setopt(easy, CURLOPT_TCP_NODELAY, 1L);
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
  if (!request_.user_agent.empty())
    curl_easy_setopt(easy, CURLOPT_USERAGENT, request_.user_agent.c_str());
  if (!request_.ca_file.empty())
    curl_easy_setopt(easy, CURLOPT_CAINFO, request_.ca_file.c_str());

  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::OnHeaderLine);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::OnBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Transfer::OnProgress);
  curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);
  curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);

  const std::string method = boost::to_upper_copy(request_.method);
  if (method == "HEAD") {
    curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
  } else if (request_.has_body) {
    // The explicit size lets a body contain zero bytes, which curl would otherwise take as its
    // end; an empty body is sent with length 0.
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request_.body.size()));
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request_.body.data());
    // POSTFIELDS already selects POST; for others, such as PUT, only the verb is replaced and the
    // body is still sent the same way.
    if (method != "POST")
      curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
  } else if (method != "GET" && !method.empty()) {
    curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
  } else {
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  }
  return true;
}

// Called by curl once per header line. It returns the full length even for lines it ignores,
// because any other count aborts the transfer.
size_t Transfer::OnHeaderLine(char* data, size_t size, size_t count, void* self) {
  auto* transfer = static_cast<Transfer*>(self);
  const size_t length = size * count;
  TransferResponse& response = transfer->response_;
  transfer->last_activity_ = std::chrono::steady_clock::now();

  if (length >= 5 && std::memcmp(data, "HTTP/", 5) == 0) {
    // Each response of a redirect chain starts over.
    response = TransferResponse();
    // "HTTP/1.1 404 Not Found" has spaces at 8 and 12, giving status 404 and text "Not Found".
    // "HTTP/2 200" has no second space, so the text stays empty.
    std::string line = Trimmed(data, length);
    size_t code_start = line.find(' ');
    if (code_start != std::string::npos) {
      size_t code_end = line.find(' ', code_start + 1);
      std::string code = line.substr(code_start + 1, code_end == std::string::npos
                                                          ? std::string::npos
                                                          : code_end - code_start - 1);
      response.status = std::atoi(code.c_str());
      if (code_end != std::string::npos)
        response.status_text = line.substr(code_end + 1);
    }
    return length;
  }

  const char* colon = static_cast<const char*>(std::memchr(data, ':', length));
  if (!colon)
    return length;
  std::string name = Trimmed(data, static_cast<size_t>(colon - data));
  std::string value = Trimmed(colon + 1, length - static_cast<size_t>(colon - data) - 1);
  if (EqualsIgnoringCase(name, "content-length")) {
    response.content_length = std::atoll(value.c_str());
  } else if (EqualsIgnoringCase(name, "content-type")) {
    // "Text/HTML; charset=utf-8" becomes "text/html"; the headers list keeps the full value.
    response.mime_type = boost::to_lower_copy(boost::trim_copy(value.substr(0, value.find(';'))));
  } else if (EqualsIgnoringCase(name, "transfer-encoding")) {
    response.chunked = boost::icontains(value, "chunked");
  }
  // Last, because it moves name and value away, which the comparisons above still read.
  response.headers.emplace_back(std::move(name), std::move(value));
  return length;
}

size_t Transfer::OnBody(char* data, size_t size, size_t count, void* self) {
  auto* transfer = static_cast<Transfer*>(self);
  const size_t length = size * count;
  if (!transfer->SendResponseOnce())
    return CURL_WRITEFUNC_ERROR;
  if (length == 0)
    return 0;
  // Waiting for the client would stop the thread that drives the transfer, which may be the
  // client's own: the transfer pauses instead, and curl hands the same bytes again later.
  if (transfer->without_blocking_ &&
      transfer->control_->PauseUnlessRoom(kMaxQueuedBytes, kResumeBelowBytes)) {
    transfer->paused_ = true;
    return CURL_WRITEFUNC_PAUSE;
  }
  transfer->last_activity_ = std::chrono::steady_clock::now();
  const int64_t announced = transfer->response_.content_length;
  // With 1,000 bytes announced, chunks of 600 and 400 are both held, and Finish delivers them as
  // one. An unknown length (-1), one above 64 KiB, or more data than announced goes on directly.
  if (announced >= 0 && announced <= kMaxHeldBody &&
      static_cast<int64_t>(transfer->held_.size() + length) <= announced) {
    transfer->held_.append(data, length);
    return length;
  }
  // Held bytes go first to keep the body in order.
  if (!transfer->DeliverHeld() || !transfer->Deliver(std::string(data, length)))
    return CURL_WRITEFUNC_ERROR;
  return length;
}

bool Transfer::Deliver(std::string chunk) {
  // Only a blocking transfer waits here; for the other kind OnBody has already checked for room.
  if (without_blocking_ ? control_->IsCanceled() : !control_->WaitForRoom(kMaxQueuedBytes))
    return false;
  // Set after the wait, so time spent on a slow client is not taken for a silent server.
  last_activity_ = std::chrono::steady_clock::now();
  received_ += static_cast<int64_t>(chunk.size());
  // Counted before the delegate gets the chunk: a client that consumed it first would find too
  // little to subtract, and the bytes would then stay counted for good.
  control_->AddQueued(chunk.size());
  if (!delegate_->OnTransferData(std::move(chunk), received_, response_.content_length)) {
    receiver_gone_ = true;
    return false;
  }
  return true;
}

bool Transfer::DeliverHeld() {
  if (held_.empty())
    return true;
  std::string held;
  // Empties held_ before delivery, so these bytes cannot be sent a second time even if the
  // delegate refuses them.
  held.swap(held_);
  return Deliver(std::move(held));
}

// A non-zero return aborts the transfer. This is the stall check of a blocking transfer, whose
// thread sits inside curl_easy_perform and cannot call Stalled.
int Transfer::OnProgress(void* self, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t ulnow) {
  auto* transfer = static_cast<Transfer*>(self);
  if (transfer->control_->IsCanceled())
    return 1;
  // A paused transfer waits for its client, not for the server.
  if (transfer->paused_)
    return 0;
  const auto now = std::chrono::steady_clock::now();
  if (dlnow != transfer->last_dlnow_ || ulnow != transfer->last_ulnow_) {
    transfer->last_dlnow_ = dlnow;
    transfer->last_ulnow_ = ulnow;
    transfer->last_activity_ = now;
    return 0;
  }
  // Before the connection stands, the connect time-out is curl's to enforce.
  int64_t allowed = transfer->request_.timeouts.stall_ms;
  if (transfer->response_.status == 0)
    allowed += transfer->request_.timeouts.connect_ms;
  auto idle = std::chrono::duration_cast<std::chrono::milliseconds>(now - transfer->last_activity_);
  if (idle.count() > allowed) {
    transfer->stalled_ = true;
    return 1;
  }
  return 0;
}

bool Transfer::SendResponseOnce() {
  if (response_sent_)
    return true;
  // Set before the delegate answers, so later calls return true even after a refusal;
  // receiver_gone_ is what remembers the refusal for Finish.
  response_sent_ = true;
  if (!request_.follow_redirects && response_.status >= 300 && response_.status < 400 && easy_) {
    // libcurl resolves the Location against the URL it fetched.
    char* target = nullptr;
    if (curl_easy_getinfo(easy_, CURLINFO_REDIRECT_URL, &target) == CURLE_OK && target)
      response_.redirect_url = target;
  }
  if (!delegate_->OnTransferResponse(response_)) {
    receiver_gone_ = true;
    return false;
  }
  return true;
}

cef_errorcode_t Transfer::ErrorFor(CURL* easy, CURLcode result) {
  // Checked first, because after a stall curl may only report that a callback aborted it.
  if (stalled_)
    return ERR_TIMED_OUT;
  CurlFailure failure;
  failure.code = result;
  curl_easy_getinfo(easy, CURLINFO_OS_ERRNO, &failure.os_errno);
  long redirects = 0;
  curl_easy_getinfo(easy, CURLINFO_REDIRECT_COUNT, &redirects);
  // A refused redirect target is not counted by curl; its Location is left.
  char* redirect_url = nullptr;
  curl_easy_getinfo(easy, CURLINFO_REDIRECT_URL, &redirect_url);
  failure.redirected = redirects > 0 || (redirect_url && *redirect_url);
  failure.chunked = response_.chunked;
  failure.text = error_text_;
  cef_errorcode_t error = ErrorFromCurl(failure);
  LOG(INFO) << "Request to " << request_.url << " failed with " << error << ": "
            << (error_text_[0] ? error_text_ : curl_easy_strerror(result));
  return error;
}

void Transfer::Complete(cef_urlrequest_status_t status, cef_errorcode_t error) {
  CefRefPtr<TransferDelegate> delegate;
  // Taking the delegate out makes the completion go out at most once and drops the transfer's
  // reference to it.
  delegate.swap(delegate_);
  if (delegate)
    delegate->OnTransferComplete(status, error);
}

}  // namespace cefengine
