// Origins that pages of one origin may reach across the same-origin rule.
#ifndef CEF_INCLUDE_CEF_ORIGIN_WHITELIST_H_
#define CEF_INCLUDE_CEF_ORIGIN_WHITELIST_H_

#include "include/cef_base.h"

// |source_origin| is "scheme://host[:port]"; an empty |target_domain| matches every host of
// |target_protocol|. Entries reach every renderer, present and future. Any thread.
bool CefAddCrossOriginWhitelistEntry(const CefString& source_origin,
                                     const CefString& target_protocol,
                                     const CefString& target_domain,
                                     bool allow_target_subdomains);
bool CefRemoveCrossOriginWhitelistEntry(const CefString& source_origin,
                                        const CefString& target_protocol,
                                        const CefString& target_domain,
                                        bool allow_target_subdomains);
bool CefClearCrossOriginWhitelist();

#endif  // CEF_INCLUDE_CEF_ORIGIN_WHITELIST_H_
