// Damaged configuration documents, as a user's broken or hostile
// Keyboard.cfg or UserConfig.cfg would present them (write them with
// writeKeyboardConfigText or writeUserConfigText).
#pragma once
#include <cstddef>
#include <string>

// `depth` elements nested inside each other, each closed again: well-formed,
// but deeper than any configuration.
std::string configXmlNested(int depth);

// The document followed by a comment that makes it exactly `size` bytes long
// (still well-formed; size must leave room for the comment).
std::string configXmlPaddedTo(const std::string& doc, size_t size);

// The document followed by the start of a comment whose text is cut off
// after the first byte of a three-byte UTF-8 character, as by a write that
// stopped part-way.
std::string configXmlCutInsideCharacter(const std::string& doc);
