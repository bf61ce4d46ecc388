// The XML reading both configuration files share (Keyboard.cfg and
// UserConfig.cfg), so both refuse the same damaged files the same way.
#pragma once
#include <tinyxml2.h>

#include <cstddef>
#include <cstdint>

// Larger files are refused before parsing, as not being a configuration: a
// real one is a few kilobytes. The cap also bounds the parser's work (its
// duplicate-attribute check grows with the square of an element's attributes).
constexpr size_t kKyConfigMaxBytes = 64 * 1024;
// The reason given for such a file.
extern const char kKyConfigTooLarge[];

// Parses a configuration document from bytes into doc and returns its root
// element. Null, with the reason in *why, when the bytes are larger than
// kKyConfigMaxBytes, nest elements deeper than the parser allows, or are no
// well-formed document with a root (a file cut off inside a multi-byte UTF-8
// character is one of those).
const tinyxml2::XMLElement* kyConfigXmlRoot(const char* bytes, size_t size, tinyxml2::XMLDocument* doc,
                                            const char** why);

// An integer attribute: leading digits count ("1024px" is 1024), and a value
// outside 32 bits counts as missing instead of wrapping. False, value
// unchanged, when the attribute is missing or not a number.
bool kyConfigXmlInt(const tinyxml2::XMLElement* e, const char* name, int32_t* value);
