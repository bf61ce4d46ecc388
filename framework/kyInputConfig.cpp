#include "framework/kyInputConfig.h"

#include <tinyxml.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "framework/kyDebug.h"
#include "framework/kyPad.h"
#include "framework/kyUserConfig.h"
#include "platform/plHostFile.h"

const uint16_t kyKeyRowBits[kKyKeyRowsPerPlayer] = {
    kKyPadUp,           kKyPadDown,        kKyPadLeft,         kKyPadRight,         kKyPadY,
    kKyPadA,            kKyPadX,           kKyPadB,            kKyPadLeftShoulder,  kKyPadLeftTrigger,
    kKyPadLeftStick,    kKyPadRightShoulder, kKyPadRightTrigger, kKyPadRightStick, kKyPadBack,
    kKyPadStart,
};

namespace {

// An integer attribute as the XML library reads one (leading digits count),
// except that a value outside 32 bits counts as missing.
bool queryKeyInt(const TiXmlElement* e, const char* name, int32_t* value) {
  const char* text = e->Attribute(name);
  if (!text) return false;
  errno = 0;
  char* end = nullptr;
  long long v = std::strtoll(text, &end, 10);
  if (end == text || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return false;
  *value = static_cast<int32_t>(v);
  return true;
}

bool reject(const char* why, KY_INPUT_CONFIG* config, KY_KEY_ROW rows[kKyKeyRowCount]) {
  kyDebugPrintf("Keyboard.cfg: %s; the default pads apply.\n", why);
  kyInputConfigDefaults(config, rows);
  return false;
}

}  // namespace

void kyInputConfigDefaults(KY_INPUT_CONFIG* config, KY_KEY_ROW rows[kKyKeyRowCount]) {
  config->padIndex[0] = 0;
  config->padIndex[1] = 1;
  config->vibrate[0] = 0;
  config->vibrate[1] = 0;
  for (int i = 0; i < kKyKeyRowCount; ++i) {
    rows[i].key = kKyNoKey;
    rows[i].bits = kyKeyRowBits[i % kKyKeyRowsPerPlayer];
  }
}

bool kyInputConfigParse(const char* bytes, size_t size, KY_INPUT_CONFIG* config, KY_KEY_ROW rows[kKyKeyRowCount]) {
  // TinyXML reads up to a terminating zero; the copy gives it one.
  std::string text(bytes, size);
  TiXmlDocument doc;
  doc.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
  const TiXmlElement* root = doc.RootElement();
  if (doc.Error() || !root) return reject("not a well-formed document", config, rows);

  KY_INPUT_CONFIG read{{0, 0}, {0, 0}};
  // Rows beyond the 32 a file may have are counted, not stored.
  KY_KEY_ROW found[kKyKeyRowCount];
  int rowCount = 0;
  int32_t vibrate = 0;  // a player without "Vibrate" takes the previous player's
  int player = 0;
  for (const TiXmlElement* p = root->FirstChildElement(); p && player < kKyInputPlayers;
       p = p->NextSiblingElement(), ++player) {
    int32_t way = 1;  // without "InputWay" the player is on a pad
    queryKeyInt(p, "InputWay", &way);
    read.padIndex[player] = way == 0 ? -1 : 0;
    queryKeyInt(p, "Vibrate", &vibrate);
    read.vibrate[player] = vibrate != 0 ? 1 : 0;
    for (const TiXmlElement* k = p->FirstChildElement(); k; k = k->NextSiblingElement(), ++rowCount) {
      if (rowCount >= kKyKeyRowCount) continue;
      int32_t key = kKyNoKey;
      queryKeyInt(k, "index", &key);
      found[rowCount].key = key;
      found[rowCount].bits = kyKeyRowBits[rowCount % kKyKeyRowsPerPlayer];
    }
  }
  if (rowCount != kKyKeyRowCount) {
    const std::string why = std::to_string(rowCount) + " key rows where 32 belong";
    return reject(why.c_str(), config, rows);
  }
  if (read.padIndex[0] == 0 && read.padIndex[1] == 0) read.padIndex[1] = 1;
  *config = read;
  for (int i = 0; i < kKyKeyRowCount; ++i) rows[i] = found[i];
  return true;
}

int kyInputConfigLoad(KY_INPUT_CONFIG* config, KY_KEY_ROW rows[kKyKeyRowCount]) {
  std::string path;
  std::string bytes;
  if (!kyUserConfigDir(&path)) {
    reject("no configuration folder", config, rows);
    return 0;
  }
  path += "Keyboard.cfg";
  if (!plReadWholeFile(path, kKyConfigMaxBytes, &bytes)) {
    reject("missing or unreadable", config, rows);
    return 0;
  }
  return kyInputConfigParse(bytes.data(), bytes.size(), config, rows) ? 1 : 0;
}
