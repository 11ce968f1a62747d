// Document nodes. The engine's documents are headless and have no node tree that the
// embedder can walk: these interfaces are declared for the handler signatures only, and
// no node is ever handed out.
#ifndef CEF_INCLUDE_CEF_DOM_H_
#define CEF_INCLUDE_CEF_DOM_H_

#include "include/cef_base.h"

class CefDOMDocument;

class CefDOMNode : public virtual CefBase {
 public:
  virtual bool IsText() = 0;
  virtual bool IsElement() = 0;
  virtual bool IsEditable() = 0;
  virtual bool IsSame(CefRefPtr<CefDOMNode> that) = 0;
  virtual CefString GetName() = 0;
  virtual CefString GetValue() = 0;
  virtual CefString GetElementTagName() = 0;
  virtual CefString GetElementAttribute(const CefString& attrName) = 0;
  virtual CefRefPtr<CefDOMDocument> GetDocument() = 0;
  virtual CefRefPtr<CefDOMNode> GetParent() = 0;
};

class CefDOMDocument : public virtual CefBase {
 public:
  virtual CefString GetTitle() = 0;
  virtual CefString GetBaseURL() = 0;
  virtual CefRefPtr<CefDOMNode> GetDocument() = 0;
  virtual CefRefPtr<CefDOMNode> GetFocusedNode() = 0;
};

class CefDOMVisitor : public virtual CefBase {
 public:
  virtual void Visit(CefRefPtr<CefDOMDocument> document) = 0;
};

#endif  // CEF_INCLUDE_CEF_DOM_H_
