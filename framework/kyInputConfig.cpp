/*
 * Turns Keyboard.cfg into pad choices, vibrate settings and key rows for two players.
 * kyInputConfigLoad finds and reads the file, and kyInputConfigParse takes players and rows by
 * their position in the XML. Every failure ends in reject, which reports it and fills in the
 * defaults, so the caller's configuration is complete whatever the result.
 */
#include "framework/kyInputConfig.h"

#include <string>

#include "framework/kyConfigXml.h"
#include "framework/kyDebug.h"
#include "framework/kyPad.h"
#include "framework/kyUserConfig.h"
#include "platform/plDebug.h"
#include "platform/plHostFile.h"

// The pad bit of a key row follows from its position alone, so this order is part of the file
// format: rows 0 and 16 are the two players' kKyPadUp.
const uint16_t kyKeyRowBits[kKyKeyRowsPerPlayer] = {
    kKyPadUp,           kKyPadDown,        kKyPadLeft,         kKyPadRight,         kKyPadY,
    kKyPadA,            kKyPadX,           kKyPadB,            kKyPadLeftShoulder,  kKyPadLeftTrigger,
    kKyPadLeftStick,    kKyPadRightShoulder, kKyPadRightTrigger, kKyPadRightStick, kKyPadBack,
    kKyPadStart,
};

const KY_KEY_DEFAULT_ROW kyKeyDefaultRows[kKyKeyDefaultRowCount] = {
    {{83, kKyPadUp}, "Up"},       {{22, kKyPadUp}, "W"},         {{65, kKyPadDown}, "Down"},
    {{18, kKyPadDown}, "S"},      {{73, kKyPadLeft}, "Left"},    {{0, kKyPadLeft}, "A"},
    {{79, kKyPadRight}, "Right"}, {{3, kKyPadRight}, "D"},       {{50, kKyPadA}, "Space"},
    {{9, kKyPadA}, "J"},          {{10, kKyPadB}, "K"},          {{11, kKyPadX}, "L"},
    {{8, kKyPadY}, "I"},          {{16, kKyPadLeftShoulder}, "Q"}, {{4, kKyPadRightShoulder}, "E"},
    {{25, kKyPadLeftTrigger}, "Z"}, {{2, kKyPadRightTrigger}, "C"}, {{61, kKyPadBack}, "Backspace"},
    {{68, kKyPadBack}, "Escape"},
    {{67, kKyPadStart}, "Return"}, {{106, kKyPadStart}, "keypad Enter"},
};

const char* kyKeyDefaultMapText() {
  // Built once, on the first call; being static, it keeps the returned pointer valid afterwards.
  static const std::string text = [] {
    struct Button {
      uint32_t bits;
      const char* name;
    };
    static const Button kButtons[] = {
        {kKyPadA, "A"}, {kKyPadB, "B"}, {kKyPadX, "X"}, {kKyPadY, "Y"},
        {kKyPadLeftShoulder, "left shoulder"}, {kKyPadRightShoulder, "right shoulder"},
        {kKyPadLeftTrigger, "left trigger"}, {kKyPadRightTrigger, "right trigger"},
        {kKyPadBack, "Back"}, {kKyPadStart, "Start"},
    };
    std::string t = "arrows or W A S D move";
    for (const Button& b : kButtons) {
      std::string keys;
      for (const KY_KEY_DEFAULT_ROW& r : kyKeyDefaultRows) {
        // A button collects its names in table order: kKyPadA meets Space, then J, and adds ",
        // Space or J = A".
        if (r.row.bits != b.bits) continue;
        if (!keys.empty()) keys.append(" or ");
        keys.append(r.name);
      }
      t.append(", ").append(keys).append(" = ").append(b.name);
    }
    return t;
  }();
  return text.c_str();
}

namespace {

// Returns false so that a parse failure can be reported and returned in one statement.
bool reject(const char* file, const char* why, KY_INPUT_CONFIG* config, KY_KEY_ROW rows[kKyKeyRowCount]) {
  // In pieces: the path may be longer than any formatting buffer.
  plDebugOutput(file);
  kyDebugPrintf(": %s; player 1 plays on pad 0 or the keyboard (%s), player 2 on pad 1.\n", why,
                kyKeyDefaultMapText());
  kyInputConfigDefaults(config, rows);
  // The default rows hold no keys, so without this player 1 would have only the pad.
  config->defaultKeys[0] = 1;
  return false;
}

}  // namespace

void kyInputConfigDefaults(KY_INPUT_CONFIG* config, KY_KEY_ROW rows[kKyKeyRowCount]) {
  config->padIndex[0] = 0;
  config->padIndex[1] = 1;
  config->vibrate[0] = 0;
  config->vibrate[1] = 0;
  config->defaultKeys[0] = 0;
  config->defaultKeys[1] = 0;
  for (int i = 0; i < kKyKeyRowCount; ++i) {
    rows[i].key = kKyNoKey;
    rows[i].bits = kyKeyRowBits[i % kKyKeyRowsPerPlayer];
  }
}

bool kyInputConfigParse(const char* bytes, size_t size, KY_INPUT_CONFIG* config, KY_KEY_ROW rows[kKyKeyRowCount],
                        const char* file) {
  tinyxml2::XMLDocument doc;
  const char* why = nullptr;
  const tinyxml2::XMLElement* root = kyConfigXmlRoot(bytes, size, &doc, &why);
  if (!root) return reject(file, why, config, rows);

  KY_INPUT_CONFIG read{{0, 0}, {0, 0}, {0, 0}};
  // Rows beyond the 32 a file may have are counted, not stored.
  KY_KEY_ROW found[kKyKeyRowCount];
  int rowCount = 0;
  int32_t vibrate = 0;  // a player without "Vibrate" takes the previous player's
  int player = 0;
  // Players are counted by position, whatever the element's name; elements after the second are
  // not read.
  for (const tinyxml2::XMLElement* p = root->FirstChildElement(); p && player < kKyInputPlayers;
       p = p->NextSiblingElement(), ++player) {
    // Set anew for each player, unlike vibrate, so a missing value is not taken from the player
    // before.
    int32_t way = 1;  // without "InputWay" the player is on a pad
    kyConfigXmlInt(p, "InputWay", &way);
    read.padIndex[player] = way == 0 ? -1 : 0;
    kyConfigXmlInt(p, "Vibrate", &vibrate);
    read.vibrate[player] = vibrate != 0 ? 1 : 0;
    // Each child element counts as a row. The count runs on from player to player: after 16 rows
    // for the first, the second's first row is number 16 and gets bit entry 0 again.
    for (const tinyxml2::XMLElement* k = p->FirstChildElement(); k; k = k->NextSiblingElement(), ++rowCount) {
      if (rowCount >= kKyKeyRowCount) continue;
      int32_t key = kKyNoKey;
      kyConfigXmlInt(k, "index", &key);
      found[rowCount].key = key;
      found[rowCount].bits = kyKeyRowBits[rowCount % kKyKeyRowsPerPlayer];
    }
  }
  // Too few rows fail as well as too many, so past this point every entry of found has been
  // filled.
  if (rowCount != kKyKeyRowCount) {
    const std::string why = std::to_string(rowCount) + " key rows where 32 belong";
    return reject(file, why.c_str(), config, rows);
  }
  // Two pad players would share pad 0, so the second moves to pad 1. With the first on the
  // keyboard (-1), the second keeps pad 0.
  if (read.padIndex[0] == 0 && read.padIndex[1] == 0) read.padIndex[1] = 1;
  *config = read;
  for (int i = 0; i < kKyKeyRowCount; ++i) rows[i] = found[i];
  return true;
}

// Returns 1 only when the file was read and parsed; on 0 the defaults from reject are in place.
int kyInputConfigLoad(KY_INPUT_CONFIG* config, KY_KEY_ROW rows[kKyKeyRowCount]) {
  std::string path;
  std::string bytes, why;
  if (!kyUserConfigDir(&path)) {
    reject("Keyboard.cfg", "no configuration folder", config, rows);
    return 0;
  }
  path += "Keyboard.cfg";
  switch (plReadWholeFile(path, kKyConfigMaxBytes, &bytes, &why)) {
    case PlReadResult::kOk:
      break;
    case PlReadResult::kTooLarge:
      reject(path.c_str(), kKyConfigTooLarge, config, rows);
      return 0;
    case PlReadResult::kNotAFile:
      reject(path.c_str(), "not a regular file", config, rows);
      return 0;
    case PlReadResult::kUnreadable:
      // Keeps the reader's own reason inside the message.
      why = "unreadable (" + why + ")";
      reject(path.c_str(), why.c_str(), config, rows);
      return 0;
    case PlReadResult::kMissing:
      reject(path.c_str(), "missing or unreadable", config, rows);
      return 0;
  }
  return kyInputConfigParse(bytes.data(), bytes.size(), config, rows, path.c_str()) ? 1 : 0;
}
