/*
 * Turns the outcome of a libcurl transfer into a single network error code. ErrorFromCurl switches
 * on the curl code, and where that code is too coarse it looks at the rest of the CurlFailure: the
 * socket errno through SocketError, the message through CertificateError, and the redirect and
 * chunked flags directly. Nothing is stored between calls, so the result depends only on the
 * failure passed in.
 */
#include "src/net/curl_errors.h"

#include <cerrno>

namespace cefengine {

namespace {

// The caller's fallback covers both an errno of 0 and one not listed here, so each caller picks
// the fallback that fits its stage of the transfer.
cef_errorcode_t SocketError(long os_errno, cef_errorcode_t otherwise) {
  switch (os_errno) {
    case ECONNRESET:
      return ERR_CONNECTION_RESET;
    case ECONNREFUSED:
      return ERR_CONNECTION_REFUSED;
    case ECONNABORTED:
      return ERR_CONNECTION_ABORTED;
    case EPIPE:
      return ERR_CONNECTION_CLOSED;
    case ETIMEDOUT:
      return ERR_TIMED_OUT;
    case ENETUNREACH:
    case EHOSTUNREACH:
      return ERR_ADDRESS_UNREACHABLE;
    case EADDRNOTAVAIL:
      return ERR_ADDRESS_INVALID;
    case ENETDOWN:
      return ERR_INTERNET_DISCONNECTED;
    default:
      return otherwise;
  }
}

// Searches for lower-case fragments of the message, and the first match wins: a text with both
// "name" and "expired" is reported as a name mismatch. Text that matches nothing counts as an
// untrusted authority.
cef_errorcode_t CertificateError(const std::string& text) {
  if (text.find("name") != std::string::npos)
    return ERR_CERT_COMMON_NAME_INVALID;
  if (text.find("expired") != std::string::npos || text.find("not yet valid") != std::string::npos)
    return ERR_CERT_DATE_INVALID;
  if (text.find("revoked") != std::string::npos)
    return ERR_CERT_REVOKED;
  return ERR_CERT_AUTHORITY_INVALID;
}

}  // namespace

cef_errorcode_t ErrorFromCurl(const CurlFailure& failure) {
  switch (failure.code) {
    case CURLE_OK:
      return ERR_NONE;
    case CURLE_UNSUPPORTED_PROTOCOL:
      // The scheme of the URL itself is checked before libcurl sees it: here either a
      // redirect named a refused scheme, or the server's reply was not HTTP at all.
      if (failure.redirected && failure.text.find("HTTP/0.9") == std::string::npos)
        return ERR_UNSAFE_REDIRECT;
      // Also reached after a redirect when the text mentions HTTP/0.9, because then the reply was
      // at fault and not the redirect.
      return ERR_INVALID_RESPONSE;
    case CURLE_URL_MALFORMAT:
      return ERR_INVALID_URL;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
      return ERR_NAME_NOT_RESOLVED;
    case CURLE_COULDNT_CONNECT:
      // No connection was made, so the fallback is a failed connection rather than a closed one.
      return SocketError(failure.os_errno, ERR_CONNECTION_FAILED);
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
      return ERR_INVALID_RESPONSE;
    case CURLE_REMOTE_ACCESS_DENIED:
    case CURLE_LOGIN_DENIED:
      return ERR_ACCESS_DENIED;
    // The connection ended before the announced body did.
    case CURLE_PARTIAL_FILE:
      return ERR_CONNECTION_CLOSED;
    case CURLE_OPERATION_TIMEDOUT:
      return ERR_TIMED_OUT;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_USE_SSL_FAILED:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
      return ERR_SSL_PROTOCOL_ERROR;
    case CURLE_SSL_CERTPROBLEM:
      return ERR_SSL_CLIENT_AUTH_CERT_NEEDED;
    case CURLE_SSL_CIPHER:
      return ERR_SSL_VERSION_OR_CIPHER_MISMATCH;
    case CURLE_PEER_FAILED_VERIFICATION:
      // The curl code is the same for the different certificate faults; only the text tells them
      // apart.
      return CertificateError(failure.text);
    case CURLE_SSL_INVALIDCERTSTATUS:
      return ERR_CERT_UNABLE_TO_CHECK_REVOCATION;
    case CURLE_TOO_MANY_REDIRECTS:
      return ERR_TOO_MANY_REDIRECTS;
    case CURLE_GOT_NOTHING:
      return ERR_EMPTY_RESPONSE;
    case CURLE_FILESIZE_EXCEEDED:
      return ERR_FILE_TOO_BIG;
    case CURLE_SEND_ERROR:
      return SocketError(failure.os_errno, ERR_CONNECTION_CLOSED);
    case CURLE_RECV_ERROR:
      // No socket error means the reading of the response went wrong. This has to come before
      // SocketError, which would turn 0 into ERR_CONNECTION_CLOSED.
      if (failure.os_errno == 0)
        return failure.chunked ? ERR_INVALID_CHUNKED_ENCODING : ERR_INVALID_RESPONSE;
      return SocketError(failure.os_errno, ERR_CONNECTION_CLOSED);
    case CURLE_ABORTED_BY_CALLBACK:
    case CURLE_WRITE_ERROR:
      return ERR_ABORTED;
    case CURLE_OUT_OF_MEMORY:
    case CURLE_RECURSIVE_API_CALL:
    case CURLE_BAD_FUNCTION_ARGUMENT:
      return ERR_UNEXPECTED;
    case CURLE_NOT_BUILT_IN:
      return ERR_NOT_IMPLEMENTED;
    default:
      return ERR_FAILED;
  }
}

}  // namespace cefengine
