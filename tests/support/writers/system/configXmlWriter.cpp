/*
 * Builds configuration texts that strain a parser by depth, by size or by a broken character.
 */
#include "tests/support/writers/system/configXmlWriter.h"

#include <stdexcept>

std::string configXmlNested(int depth) {
  std::string s;
  for (int i = 0; i < depth; ++i) s += "<a>";
  for (int i = 0; i < depth; ++i) s += "</a>";
  return s;
}

std::string configXmlPaddedTo(const std::string& doc, size_t size) {
  const std::string open = "<!--", close = "-->";
  // Checked first because the unsigned subtraction below would wrap. A 10-byte doc padded to 20
  // gets 7 bytes of comment marks and 3 spaces.
  if (size < doc.size() + open.size() + close.size()) throw std::invalid_argument("no room for the padding");
  return doc + open + std::string(size - doc.size() - open.size() - close.size(), ' ') + close;
}

std::string configXmlCutInsideCharacter(const std::string& doc) {
  return doc + "<!-- \xE6\x97\xA5\xE6";  // "<!-- " and a whole character, then one byte of the next
}
