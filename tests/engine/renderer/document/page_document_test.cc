// Reading documents: URL resolution, titles and scripts.
#include <gtest/gtest.h>

#include "src/renderer/page_html.h"
#include "src/renderer/page_url.h"

namespace {

using cefengine::PageHtml;
using cefengine::PageUrl;

// Covers the kinds of relative reference. For "../d.js?x=1" against /a/b/c.html, dropping the last
// segment leaves /a/b/, the dots remove b/, and the result is /a/d.js?x=1. A "?r" keeps the path
// and replaces the query, while "//other/z" keeps just the scheme.
TEST(PageUrlTest, ResolvesReferencesAgainstTheDocument) {
  const struct {
    const char* base;
    const char* reference;
    const char* expected;
  } cases[] = {
      {"korvan://launcher/launcher.html", "log.html", "korvan://launcher/log.html"},
      {"korvan://launcher/a/b/c.html", "../d.js?x=1", "korvan://launcher/a/d.js?x=1"},
      {"korvan://launcher/a/b.html", "/root.js", "korvan://launcher/root.js"},
      {"korvan://launcher/a.html?q#f", "#g", "korvan://launcher/a.html?q#g"},
      {"korvan://launcher/a.html?q", "?r", "korvan://launcher/a.html?r"},
      {"korvan://launcher/a.html#f", "", "korvan://launcher/a.html"},
      {"korvan://launcher/a.html", "korvan://versions/installed/", "korvan://versions/installed/"},
      {"http://127.0.0.1:8080/x/y", "//other/z", "http://other/z"},
      {"korvan://launcher", "p.html", "korvan://launcher/p.html"},
      {"korvan://launcher/a/./b/../c.html", ".", "korvan://launcher/a/"},
  };
  for (const auto& c : cases) {
    // The message names the failing row, since the rows share one assertion.
    EXPECT_EQ(PageUrl::Resolve(c.base, c.reference), c.expected) << c.base << " + " << c.reference;
  }
}

// The commented-out script, the template type and the scripts element must not count, which leaves
// three. The newline and space in the title collapse to one space.
TEST(PageHtmlTest, ReadsTitleAndJavaScriptInDocumentOrder) {
  PageHtml page = PageHtml::Parse(
      "<!DOCTYPE html>\n<HTML><head><Title>A &lt;b&gt; &#x1F600;\n c</Title>\n"
      "<!-- <script>skipped()</script> -->\n"
      "<script src='one.js'></script>\n"
      "<script type=\"text/ng-template\" id=t><div></div></script>\n"
      "<script type=\"text/javascript\">two();</script>\n"
      "<scripts>not a script</scripts>\n"
      "<script>\nthree();\n</SCRIPT></head></html>");
  ASSERT_TRUE(page.title);
  EXPECT_EQ(*page.title, "A <b> \xF0\x9F\x98\x80 c");
  ASSERT_EQ(page.scripts.size(), 3u);
  EXPECT_EQ(page.scripts[0].src, "one.js");
  EXPECT_EQ(page.scripts[1].code, "two();");
  EXPECT_EQ(page.scripts[1].line, 7);
  EXPECT_EQ(page.scripts[2].code, "\nthree();\n");
  // The code keeps its leading newline, so the line reported is that of the opening tag.
  EXPECT_EQ(page.scripts[2].line, 9);
}

// A script without an end tag runs to the end of the input and is still reported; a missing title
// is unset.
TEST(PageHtmlTest, DocumentsWithoutTitleOrWithAnOpenScript) {
  PageHtml page = PageHtml::Parse("<p>hi</p><script>unterminated();");
  EXPECT_FALSE(page.title);
  ASSERT_EQ(page.scripts.size(), 1u);
  EXPECT_EQ(page.scripts[0].code, "unterminated();");
}

}  // namespace
