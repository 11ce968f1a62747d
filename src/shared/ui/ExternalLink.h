#ifndef SHARED_UI_EXTERNALLINK_H_
#define SHARED_UI_EXTERNALLINK_H_

#include <string>

#include <boost/optional.hpp>

// A page's pop-up or new-tab link leaves the launcher for the user's web browser. Only web
// links go: any other scheme would let a page start whatever program the desktop has for it.
// The canonical form of |url| when it is an http or https URL with a host, else none.
boost::optional<std::string> ExternalWebLink(const std::string& url);

#endif  // SHARED_UI_EXTERNALLINK_H_
