/*
 * Checks that fw::PropertyList reads the string value of a key in the root dictionary of XML
 * property list text, and that strings it writes read back unchanged. Each case in the first test
 * pairs an input with the value expected, or none where the input must be refused.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "framework/base/PropertyList.h"

namespace {

// Puts the content inside an XML declaration, a plist element and a root dict without escaping
// anything, so callers pass markup that is already well formed.
std::string Plist(const std::string& dictContent) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n" + dictContent +
         "\n</dict>\n</plist>\n";
}

TEST(PropertyList, TopLevelStringOfAKey) {
  struct Case {
    std::string what, xml;
    std::optional<std::string> value;
  };
  const std::string key = "<key>CFBundleExecutable</key>";
  // The well-formed baseline; the "not closed" case cuts it just before "</dict>", leaving both
  // dict and plist open.
  const std::string whole = Plist(key + "<string>Runner</string>");
  // Only a key of the root dictionary counts: the same key inside a nested dict is skipped, not
  // taken. An empty string is still a value. Any other kind of value, markup inside the string,
  // and truncated, binary or non-plist input all give none.
  const std::vector<Case> cases = {
      {"the string", whole, "Runner"},
      {"after other kinds of value",
       Plist("<key>A</key><array><string>x</string></array><key>B</key><true/><key>C</key>"
             "<dict><key>CFBundleExecutable</key><string>Inner</string></dict>" +
             key + "<string>Runner</string>"),
       "Runner"},
      {"with a document type, comments and entities",
       "<?xml version=\"1.0\"?><!DOCTYPE plist><!-- made by hand --><plist version=\"1.0\"><dict>" + key +
           "<string>Tom &amp; Jerry&#x20;&lt;2&gt;</string></dict></plist>",
       "Tom & Jerry <2>"},
      {"an empty string", Plist(key + "<string></string>"), ""},
      {"no such key", Plist("<key>CFBundleName</key><string>Runner</string>"), std::nullopt},
      {"only in a nested dictionary", Plist("<key>Nested</key><dict>" + key + "<string>Inner</string></dict>"),
       std::nullopt},
      {"not a string", Plist(key + "<integer>7</integer>"), std::nullopt},
      {"a key without a value", Plist(key), std::nullopt},
      {"markup inside the string", Plist(key + "<string>a<b/>c</string>"), std::nullopt},
      {"not closed", whole.substr(0, whole.find("</dict>")), std::nullopt},
      {"not a property list", "<html><dict>" + key + "<string>Runner</string></dict></html>", std::nullopt},
      {"an array at the top", "<plist><array><string>Runner</string></array></plist>", std::nullopt},
      {"binary form", std::string("bplist00\xD1\x01\x02", 11), std::nullopt},
      {"nothing", "", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(fw::PropertyList::TopLevelString(c.xml, "CFBundleExecutable"), c.value);
  }
}

TEST(PropertyList, WrittenStringsReadBack) {
  // The values hold characters XML must escape, non-ASCII bytes, and text that looks like a CDATA
  // end or a comment end. A round trip therefore shows that WithStrings escapes them and
  // TopLevelString decodes them back.
  const std::map<std::string, std::string> strings = {
      {"CFBundleExecutable", "Setup & <Go> \"now\" \xC3\xA9"},
      {"CFBundleName", "]]> --> ' text"},
  };
  const std::string xml = fw::PropertyList::WithStrings(strings);
  for (const auto& [key, value] : strings) EXPECT_EQ(fw::PropertyList::TopLevelString(xml, key), value) << xml;
}

}  // namespace
