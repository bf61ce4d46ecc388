#include "framework/kyConfigXml.h"

#include <cerrno>
#include <cstdlib>

const char kKyConfigTooLarge[] = "too large for a configuration file";

const tinyxml2::XMLElement* kyConfigXmlRoot(const char* bytes, size_t size, tinyxml2::XMLDocument* doc,
                                            const char** why) {
  if (size > kKyConfigMaxBytes) {
    *why = kKyConfigTooLarge;
    return nullptr;
  }
  // The parser copies the bytes and ends the copy itself, so a file cut off
  // inside a multi-byte character is read no further than its end (and is
  // refused as malformed); it refuses elements nested deeper than
  // TINYXML2_MAX_ELEMENT_DEPTH instead of recursing into them.
  const tinyxml2::XMLError err = doc->Parse(bytes, size);
  if (err == tinyxml2::XML_ELEMENT_DEPTH_EXCEEDED) {
    *why = "elements nested too deeply";
    return nullptr;
  }
  const tinyxml2::XMLElement* root = doc->RootElement();
  if (err != tinyxml2::XML_SUCCESS || !root) {
    *why = "not a well-formed document";
    return nullptr;
  }
  return root;
}

bool kyConfigXmlInt(const tinyxml2::XMLElement* e, const char* name, int32_t* value) {
  const char* text = e->Attribute(name);
  if (!text) return false;
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(text, &end, 10);
  if (end == text || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return false;
  *value = static_cast<int32_t>(v);
  return true;
}
