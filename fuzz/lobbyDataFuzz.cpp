// Another user's lobby data as the lobby list and the join read it: the
// input is split at zero bytes into values of the keys in order; a lobby
// that reads must hold settings in range and a terminated name.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzzSupport.h"
#include "online/net/aoLobbyData.h"

namespace {

const char* const kKeys[] = {"name", "player", "change", "mode", "act", "region", "range", "priv"};

struct Source {
  std::vector<std::string> values;
};

const char* lookUp(void* source, const char* key) {
  const auto& s = *static_cast<Source*>(source);
  for (size_t i = 0; i < s.values.size() && i < 8; ++i) {
    if (std::strcmp(kKeys[i], key) == 0) return s.values[i].c_str();
  }
  return "";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kFuzzMaxInput || size < 1) return 0;
  Source s;
  std::string cur;
  for (size_t i = 1; i < size; ++i) {
    if (data[i] == 0) {
      s.values.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(char(data[i]));
    }
  }
  s.values.push_back(cur);
  for (bool listing : {false, true}) {
    AO_LOBBY_INFO info{};
    if (!aoLobbyInfoRead(lookUp, &s, listing, data[0] & 3, &info)) continue;
    if (info.player < 0 || info.player > 1 || info.change < 0 || info.change > 1 || info.mode < 0 || info.mode > 1 ||
        info.act < 0 || info.act > 24 || info.region < 0 || info.region > 3) {
      std::abort();
    }
    if (info.name[kAoLobbyNameSize - 1] != 0) std::abort();
  }
  return 0;
}
