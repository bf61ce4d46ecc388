/*
 * Turns a fixture into Keyboard.cfg text and stores it under the current folder. The steps are
 * separate, so a test can change the fixture before it is rendered, or skip the rendering and
 * store a text of its own.
 */
#include "tests/support/writers/system/keyboardConfigWriter.h"

#include <cstdio>
#include <filesystem>
#include <stdexcept>

KeyboardConfigFixture keyboardConfigRows(int rows) {
  KeyboardConfigFixture cfg;
  cfg.players.assign(2, KeyboardPlayerFixture{.inputWay = std::string("1")});
  // With 20 rows the first player gets 0 to 15 and the second 16 to 19; the second player's share
  // has no upper limit.
  for (int i = 0; i < rows; ++i) cfg.players[i < 16 ? 0 : 1].keys.push_back(std::to_string(i));
  return cfg;
}

std::string keyboardConfigXml(const KeyboardConfigFixture& cfg) {
  std::string s = "<?xml version=\"1.0\" ?>\n<Keyboard>\n";
  auto attr = [&s](const char* name, const std::optional<std::string>& v) {
    // The value goes in unescaped, so a quote or angle bracket in it reaches the document raw.
    if (v) s += std::string(" ") + name + "=\"" + *v + "\"";
  };
  for (const KeyboardPlayerFixture& p : cfg.players) {
    s += "  <Player";
    attr("InputWay", p.inputWay);
    attr("Vibrate", p.vibrate);
    s += ">\n";
    for (const std::optional<std::string>& k : p.keys) {
      s += "    <Key";
      attr("index", k);
      s += " />\n";
    }
    s += "  </Player>\n";
  }
  s += "</Keyboard>\n";
  return s;
}

void writeKeyboardConfigText(const std::string& text) {
  std::filesystem::create_directories("Config");
  std::FILE* f = std::fopen("Config/Keyboard.cfg", "wb");
  if (!f) throw std::runtime_error("cannot write Config/Keyboard.cfg");
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

void writeKeyboardConfig(const KeyboardConfigFixture& cfg) {
  writeKeyboardConfigText(keyboardConfigXml(cfg));
}
