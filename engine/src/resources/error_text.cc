/*
 * Turns a numeric load error into the text that names it, by one switch over the network error
 * constants. The input is a plain int, so a code taken from a LoadResult can be passed as it is.
 * The function keeps no state and touches nothing shared, so it can run on any thread and in any
 * order. A number that no case lists still gets a text, the general failure one, so the caller
 * does not have to handle an empty result.
 */
#include "src/resources/error_text.h"

#include "include/internal/cef_types_net.h"

namespace cefengine {

// Builds a new string for the caller on each call. The texts are typed out by hand rather than
// derived from the constants, so a new code needs both a case and its matching literal, and a
// typing slip in the literal would compile unnoticed.
std::string ErrorCodeText(int error_code) {
  // The cast lets the cases be written with the enum's constants. The switch compares plain
  // values, so two constants with the same number could not both have a case here.
  switch (static_cast<cef_errorcode_t>(error_code)) {
    // Success has a text as well: 0 gives "net::ERR_NONE", not an empty string.
    case ERR_NONE:
      return "net::ERR_NONE";
    case ERR_FAILED:
      return "net::ERR_FAILED";
    case ERR_ABORTED:
      return "net::ERR_ABORTED";
    case ERR_INVALID_ARGUMENT:
      return "net::ERR_INVALID_ARGUMENT";
    case ERR_INVALID_HANDLE:
      return "net::ERR_INVALID_HANDLE";
    case ERR_FILE_NOT_FOUND:
      return "net::ERR_FILE_NOT_FOUND";
    case ERR_TIMED_OUT:
      return "net::ERR_TIMED_OUT";
    case ERR_FILE_TOO_BIG:
      return "net::ERR_FILE_TOO_BIG";
    case ERR_UNEXPECTED:
      return "net::ERR_UNEXPECTED";
    case ERR_ACCESS_DENIED:
      return "net::ERR_ACCESS_DENIED";
    case ERR_NOT_IMPLEMENTED:
      return "net::ERR_NOT_IMPLEMENTED";
    case ERR_CONNECTION_CLOSED:
      return "net::ERR_CONNECTION_CLOSED";
    case ERR_CONNECTION_RESET:
      return "net::ERR_CONNECTION_RESET";
    case ERR_CONNECTION_REFUSED:
      return "net::ERR_CONNECTION_REFUSED";
    case ERR_CONNECTION_ABORTED:
      return "net::ERR_CONNECTION_ABORTED";
    case ERR_CONNECTION_FAILED:
      return "net::ERR_CONNECTION_FAILED";
    case ERR_NAME_NOT_RESOLVED:
      return "net::ERR_NAME_NOT_RESOLVED";
    case ERR_INTERNET_DISCONNECTED:
      return "net::ERR_INTERNET_DISCONNECTED";
    case ERR_SSL_PROTOCOL_ERROR:
      return "net::ERR_SSL_PROTOCOL_ERROR";
    case ERR_ADDRESS_INVALID:
      return "net::ERR_ADDRESS_INVALID";
    case ERR_ADDRESS_UNREACHABLE:
      return "net::ERR_ADDRESS_UNREACHABLE";
    case ERR_SSL_CLIENT_AUTH_CERT_NEEDED:
      return "net::ERR_SSL_CLIENT_AUTH_CERT_NEEDED";
    case ERR_TUNNEL_CONNECTION_FAILED:
      return "net::ERR_TUNNEL_CONNECTION_FAILED";
    case ERR_NO_SSL_VERSIONS_ENABLED:
      return "net::ERR_NO_SSL_VERSIONS_ENABLED";
    case ERR_SSL_VERSION_OR_CIPHER_MISMATCH:
      return "net::ERR_SSL_VERSION_OR_CIPHER_MISMATCH";
    case ERR_SSL_RENEGOTIATION_REQUESTED:
      return "net::ERR_SSL_RENEGOTIATION_REQUESTED";
    case ERR_CERT_COMMON_NAME_INVALID:
      return "net::ERR_CERT_COMMON_NAME_INVALID";
    case ERR_CERT_DATE_INVALID:
      return "net::ERR_CERT_DATE_INVALID";
    case ERR_CERT_AUTHORITY_INVALID:
      return "net::ERR_CERT_AUTHORITY_INVALID";
    case ERR_CERT_CONTAINS_ERRORS:
      return "net::ERR_CERT_CONTAINS_ERRORS";
    case ERR_CERT_NO_REVOCATION_MECHANISM:
      return "net::ERR_CERT_NO_REVOCATION_MECHANISM";
    case ERR_CERT_UNABLE_TO_CHECK_REVOCATION:
      return "net::ERR_CERT_UNABLE_TO_CHECK_REVOCATION";
    case ERR_CERT_REVOKED:
      return "net::ERR_CERT_REVOKED";
    case ERR_CERT_INVALID:
      return "net::ERR_CERT_INVALID";
    case ERR_INVALID_URL:
      return "net::ERR_INVALID_URL";
    case ERR_DISALLOWED_URL_SCHEME:
      return "net::ERR_DISALLOWED_URL_SCHEME";
    case ERR_UNKNOWN_URL_SCHEME:
      return "net::ERR_UNKNOWN_URL_SCHEME";
    case ERR_TOO_MANY_REDIRECTS:
      return "net::ERR_TOO_MANY_REDIRECTS";
    case ERR_UNSAFE_REDIRECT:
      return "net::ERR_UNSAFE_REDIRECT";
    case ERR_UNSAFE_PORT:
      return "net::ERR_UNSAFE_PORT";
    case ERR_INVALID_RESPONSE:
      return "net::ERR_INVALID_RESPONSE";
    case ERR_INVALID_CHUNKED_ENCODING:
      return "net::ERR_INVALID_CHUNKED_ENCODING";
    case ERR_METHOD_NOT_SUPPORTED:
      return "net::ERR_METHOD_NOT_SUPPORTED";
    case ERR_UNEXPECTED_PROXY_AUTH:
      return "net::ERR_UNEXPECTED_PROXY_AUTH";
    case ERR_EMPTY_RESPONSE:
      return "net::ERR_EMPTY_RESPONSE";
    case ERR_RESPONSE_HEADERS_TOO_BIG:
      return "net::ERR_RESPONSE_HEADERS_TOO_BIG";
    case ERR_CACHE_MISS:
      return "net::ERR_CACHE_MISS";
    case ERR_INSECURE_RESPONSE:
      return "net::ERR_INSECURE_RESPONSE";
    // Shares its text with ERR_FAILED, so the result alone does not show whether the code was
    // ERR_FAILED or one that is not listed. A caller that needs the difference has to keep the
    // number.
    default:
      return "net::ERR_FAILED";
  }
}

}  // namespace cefengine
