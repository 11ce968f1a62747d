// The registrar handed to CefApp::OnRegisterCustomSchemes in every process.
#ifndef CEF_SRC_RESOURCES_SCHEME_REGISTRAR_IMPL_H_
#define CEF_SRC_RESOURCES_SCHEME_REGISTRAR_IMPL_H_

#include <string>

#include "include/cef_app.h"
#include "include/cef_scheme.h"

namespace cefengine {

class SchemeRegistrarImpl : public CefSchemeRegistrar {
 public:
  bool AddCustomScheme(const CefString& scheme_name, bool is_standard, bool is_local,
                       bool is_display_isolated) override;

  IMPLEMENT_REFCOUNTING(SchemeRegistrarImpl);
};

// Lets |application| register its schemes; done once per process before anything else.
void RegisterCustomSchemes(CefRefPtr<CefApp> application);

bool IsCustomScheme(const std::string& scheme);

// http, https and the like, and the custom schemes registered as standard.
bool IsStandardScheme(const std::string& scheme);

void ClearCustomSchemes();

}  // namespace cefengine

#endif  // CEF_SRC_RESOURCES_SCHEME_REGISTRAR_IMPL_H_
