// Writes Keyboard.cfg documents for tests (run them in a ScopedTempCwd from
// tests/support/writers/system/userConfigWriter.h).
//
//   KeyboardConfigFixture cfg = keyboardConfigRows(32);
//   cfg.players[0].inputWay = "0";
//   writeKeyboardConfig(cfg);
#pragma once
#include <optional>
#include <string>
#include <vector>

// Attributes are written as given when set (any text, so bad values can be
// written too); unset ones are left out. A key row without index is written
// as an element without the attribute.
struct KeyboardPlayerFixture {
  std::optional<std::string> inputWay{};
  std::optional<std::string> vibrate{};
  std::vector<std::optional<std::string>> keys{};
};

struct KeyboardConfigFixture {
  std::vector<KeyboardPlayerFixture> players{};
};

// Two players on pads (InputWay 1) with `rows` key rows shared out over them
// (the first player gets up to 16), key indices 0, 1, 2, ...
KeyboardConfigFixture keyboardConfigRows(int rows);

// The document: an XML declaration, a root element "Keyboard" with one
// "Player" element per player and one "Key" element per row.
std::string keyboardConfigXml(const KeyboardConfigFixture& cfg);
// Writes text as Config/Keyboard.cfg under the current folder (making Config).
void writeKeyboardConfigText(const std::string& text);
void writeKeyboardConfig(const KeyboardConfigFixture& cfg);
