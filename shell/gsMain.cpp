/*
 * Reads the program's options and runs the game once from start to end. gsRunOptionsParse sorts
 * the arguments: those beginning with "--" fill the options, the others are kept for the game,
 * later joined into one line and split again by gsSplitCommandLine. gsMain takes the instance
 * lock, sets up stop signals and the online service, changes a few process-wide settings, starts
 * the app and runs the window loop, then takes it all down. The start stage is kept in a static so
 * that it can be asked for during the run.
 */
#include "shell/gsMain.h"

#include <sys/stat.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "framework/kyFrame.h"
#include "framework/kyTrace.h"
#include "framework/kyWindow.h"
#include "platform/plAudio.h"
#include "platform/plDeviceRecord.h"
#include "platform/plDisplayLoss.h"
#include "platform/plFile.h"
#include "platform/plInstanceLock.h"
#include "platform/plOnline.h"
#include "platform/plStopSignal.h"
#include "platform/plWindow.h"
#include "shell/aoStorage.h"
#include "shell/gsApp.h"
#include "shell/gsCommandLine.h"
#include "shell/gsInputScript.h"
#include "shell/gsSeq.h"
#include "shell/gsSysInit.h"

namespace {

// *rest is set only on a match and points into s, just past the prefix; for an option such as
// "--data=" it may be the empty string, which the caller has to judge.
bool startsWith(const char* s, const char* prefix, const char** rest) {
  size_t n = std::strlen(prefix);
  if (std::strncmp(s, prefix, n) != 0) return false;
  *rest = s + n;
  return true;
}

// -1 until gsMain copies the option in.
int32_t gStartStage = -1;

bool parseCount(const char* text, uint64_t* out) {
  if (!*text) return false;
  uint64_t v = 0;
  for (const char* p = text; *p; ++p) {
    if (*p < '0' || *p > '9') return false;
    // Tested before the multiplication, so v cannot wrap. The bound is 1844674407370955160, which
    // leaves room for a last digit of 9; the largest number accepted is therefore
    // 18446744073709551609, a little below UINT64_MAX.
    if (v > (UINT64_MAX - 9) / 10) return false;
    v = v * 10 + static_cast<uint64_t>(*p - '0');
  }
  *out = v;
  return true;
}

void traceSceneChange(int from, int to, int exitCode) {
  std::fprintf(stderr, "trace: frame %" PRIu64 " scene %d %s (from %d, exit code %d)\n", kyFrameCount(), to,
               gsSeqEntryName(to), from, exitCode);
}

// Only reports: the run goes on whatever is found. An empty root stands for the current folder,
// hence the "." in its place.
void reportMissingData() {
  std::error_code ec;
  std::string root = plDataRoot();
  // A data folder that is not there, or no folder at all, is said as such:
  // none of the folders it should hold is then worth naming.
  struct stat rootStat{};
  const bool rootFound = ::stat(root.empty() ? "." : root.c_str(), &rootStat) == 0;
  if (!rootFound || !S_ISDIR(rootStat.st_mode)) {
    std::fprintf(stderr,
                 "Game data: %s %s. The game goes on without its data; scenes that need it will find nothing to "
                 "load. Start the game in the folder that holds the data, or name it with --data=DIR.\n",
                 root.c_str(), rootFound ? "is not a folder" : "does not exist");
    return;
  }
  std::vector<std::string> missing = gsMissingDataFolders();
  if (missing.empty()) return;
  // Makes the path in the message absolute where it can. The error code form does not throw on a
  // failing lookup; the root is then printed as it was given.
  std::filesystem::path where = std::filesystem::weakly_canonical(root.empty() ? "." : root, ec);
  if (ec) where = root;
  std::string list;
  for (const std::string& m : missing) list += (list.empty() ? "" : ", ") + m;
  std::fprintf(stderr,
               "Game data: %zu of %zu data folders were not found in %s: %s. The game goes on without "
               "them; scenes that need them will find nothing to load. Start the game in the folder that "
               "holds the data, or name it with --data=DIR.\n",
               missing.size(), gsDataFolders().size(), where.string().c_str(), list.c_str());
}

}  // namespace

int32_t gsRunStartStage() {
  return gStartStage;
}

const char* gsRunOptionsUsage() {
  return "Options (apart from the game's own \"/\" switches):\n"
         "  --headless           no window on a display\n"
         "  --frames=N           end after N frames\n"
         "  --data=DIR           the folder that holds the game's data (default: the current one)\n"
         "  --trace              one line per scene change and stage event on standard error\n"
         "  --trace=objects      the same, and the live stage objects by kind once a second\n"
         "  --no-pacing          frames one after the other, without waiting and without sound:\n"
         "                       a run repeats frame for frame\n"
         "  --stage=N            start stage N (0 to 35) straight away, with the save's player 1\n"
         "  --input=FILE         play the pads from a script (a test tool; implies --headless)\n"
         "  --instance-lock=NAME the single-instance lock's name\n"
         "  --online-account=N   the online account number (default: the player's own, made on the first run)\n"
         "  --online-name=NAME   the online persona name (default Player)\n"
         "  --online-service=ADDRESS:PORT  sign in on the lobby service there\n"
         "  --online-host=PORT   host the lobby service in this program (0: any port)\n"
         "  --online-address=IP  the address the hosted service listens on (default 127.0.0.1)\n"
         "  --online-store=PATH  the store of leaderboards and achievements (default: beside the save file)\n"
         "  --online-invite=N    the account the invitation overlay invites\n"
         "  --help               this text\n";
}

// Starts at 1 because argv[0] is the program itself. When an option is repeated, the last one
// counts, except that game arguments pile up in order. A bad option ends the reading at once, and
// what came before it stays in *o, so the options are complete only when true is returned.
bool gsRunOptionsParse(int argc, const char* const* argv, GS_RUN_OPTIONS* o, std::string* error) {
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    const char* rest = nullptr;
    if (std::strncmp(a, "--", 2) != 0) {
      o->gameArgs.emplace_back(a);
    } else if (std::strcmp(a, "--headless") == 0) {
      o->headless = true;
    } else if (std::strcmp(a, "--trace") == 0) {
      o->trace = true;
    } else if (std::strcmp(a, "--trace=objects") == 0) {
      o->trace = true;
      o->traceObjects = true;
    } else if (std::strcmp(a, "--no-pacing") == 0) {
      o->noPacing = true;
    } else if (std::strcmp(a, "--help") == 0) {
      o->help = true;
    } else if (startsWith(a, "--frames=", &rest)) {
      if (!parseCount(rest, &o->frameLimit) || o->frameLimit == 0) {
        *error = std::string("--frames needs a whole number above 0, not \"") + rest + "\"";
        return false;
      }
    } else if (startsWith(a, "--stage=", &rest)) {
      uint64_t stage = 0;
      if (!parseCount(rest, &stage) || stage > uint64_t(kGsLastStageNo)) {
        *error = std::string("--stage needs a stage number from 0 to ") + std::to_string(kGsLastStageNo) + ", not \"" +
                 rest + "\"";
        return false;
      }
      o->startStage = static_cast<int32_t>(stage);
    } else if (startsWith(a, "--input=", &rest)) {
      if (!*rest) {
        *error = "--input needs a file";
        return false;
      }
      // Scripted input also switches headless on, whatever the order of the two options on the
      // line.
      o->inputScript = rest;
      o->headless = true;
    } else if (startsWith(a, "--data=", &rest)) {
      if (!*rest) {
        *error = "--data needs a folder";
        return false;
      }
      o->dataRoot = rest;
    } else if (startsWith(a, "--instance-lock=", &rest)) {
      o->instanceLock = rest;
    } else if (startsWith(a, "--online-account=", &rest) || startsWith(a, "--online-invite=", &rest)) {
      uint64_t n = 0;
      // "--online-" is 9 characters long, so a[9] is the first letter that tells the two apart:
      // "i" for invite, "a" for account.
      const bool invite = a[9] == 'i';
      if (!parseCount(rest, &n) || n > UINT32_MAX || (!invite && n == 0)) {
        *error = std::string(invite ? "--online-invite" : "--online-account") +
                 " needs an account number from 1 to 4294967295, not \"" + rest + "\"";
        return false;
      }
      (invite ? o->onlineInvite : o->onlineAccount) = uint32_t(n);
    } else if (startsWith(a, "--online-name=", &rest)) {
      const size_t n = std::strlen(rest);
      if (n == 0 || n > 32) {
        *error = "--online-name needs a name of 1 to 32 bytes";
        return false;
      }
      o->onlineName = rest;
    } else if (startsWith(a, "--online-service=", &rest)) {
      // Split at the last colon, so an address may itself contain colons. A missing colon, an
      // empty address and port 0 are refused; gsMain relies on this when it splits the same text
      // again.
      const char* colon = std::strrchr(rest, ':');
      uint64_t port = 0;
      if (!colon || colon == rest || !parseCount(colon + 1, &port) || port == 0 || port > 65535) {
        *error = std::string("--online-service needs ADDRESS:PORT, not \"") + rest + "\"";
        return false;
      }
      o->onlineService = rest;
    } else if (startsWith(a, "--online-host=", &rest)) {
      uint64_t port = 0;
      if (!parseCount(rest, &port) || port > 65535) {
        *error = std::string("--online-host needs a port from 0 to 65535, not \"") + rest + "\"";
        return false;
      }
      o->onlineHost = int(port);
    } else if (startsWith(a, "--online-address=", &rest)) {
      if (!*rest) {
        *error = "--online-address needs an address";
        return false;
      }
      o->onlineAddress = rest;
    } else if (startsWith(a, "--online-store=", &rest)) {
      o->onlineStore = rest;
    } else {
      *error = std::string("unknown option \"") + a + "\"";
      return false;
    }
  }
  return true;
}

std::string gsOnlineStorePath(const std::string& programPath) {
  // The save file's name with its own ending in place of the save's.
  static constexpr std::string_view kSaveEnding = "_save.dat";
  std::string path = aoStorageSavePath(programPath);
  // Cuts by length without looking at the ending, so aoStorageSavePath must return a path that
  // ends in "_save.dat": "dir/game_save.dat" becomes "dir/game_online.db".
  path.resize(path.size() - kSaveEnding.size());
  return path.append("_online.db");
}

std::string gsOnlineSecretPath(const std::string& programPath, uint32_t account) {
  std::string path = gsOnlineStorePath(programPath);
  path.resize(path.size() - 3);  // ".db"
  // Each account number gets a file of its own, and 0 the common one: from "game_online.db",
  // account 7 gives "game_online_account_7.key" and account 0 gives "game_online_account.key".
  return account ? path + "_account_" + std::to_string(account) + ".key" : path + "_account.key";
}

// Builds a line that gsSplitCommandLine takes apart into the same arguments. That splitter knows
// no escape for a double quote, so quotes inside an argument are dropped. Arguments that are empty
// or contain a space are wrapped, or they would vanish or fall into pieces: /full, "a b" and an
// empty one become /full "a b" "".
std::string gsJoinCommandLine(const std::vector<std::string>& args) {
  std::string line;
  for (const std::string& a : args) {
    std::string plain;
    for (char c : a) {
      if (c != '"') plain += c;
    }
    if (!line.empty()) line += ' ';
    if (plain.empty() || plain.find(' ') != std::string::npos) {
      line += '"' + plain + '"';
    } else {
      line += plain;
    }
  }
  return line;
}

const std::vector<const char*>& gsDataFolders() {
  // Built on the first call and kept for the whole program, so the returned reference stays valid.
  static const std::vector<const char*> folders = {
      "DEMO",       "G_COM",      "G_ZONE1",    "G_ZONE2",    "G_ZONE3", "G_ZONE4",  "G_ZONEF",
      "G_SS",       "G_KV1ZONE1", "G_KV1ZONE2", "G_KV1ZONE3", "G_KV1ZONE4", "G_KV1COM", "CUTSCENE",
      "SOUND",      "MSG",        "QXSTDSHADER",
  };
  return folders;
}

// Returns the names as the table spells them, not the resolved paths. A file that bears a folder's
// name counts as missing too.
std::vector<std::string> gsMissingDataFolders() {
  std::vector<std::string> missing;
  for (const char* f : gsDataFolders()) {
    std::string full;
    struct stat st{};
    // Folders are found in any letter case, as every game path is.
    if (!plPathResolve(f, full) || ::stat(full.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) missing.emplace_back(f);
  }
  return missing;
}

// Returns 2 for an input script that cannot be used, 1 when the lock, the online service or the
// app fails to start or the display is lost, and 0 otherwise. Once the lock is held, every way out
// has to release it, together with whatever was set up by then.
int gsMain(const GS_RUN_OPTIONS& options) {
  GS_INPUT_SCRIPT script;
  if (!options.inputScript.empty()) {
    std::string error;
    // Read before anything is acquired, so a bad script can return without any clean-up.
    if (!gsInputScriptLoad(options.inputScript, &script, &error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 2;
    }
  }
  PlInstanceLock* lock = nullptr;
  PlInstanceLockInfo held;
  switch (plInstanceLockAcquire(options.instanceLock.c_str(), &lock, &held)) {
    case PlInstanceLockResult::Acquired: break;
    case PlInstanceLockResult::Held:
      // Another copy runs: this one ends at once, before any window.
      if (held.holder != 0) {
        std::fprintf(stderr, "Another copy of the game is running (process %d holds the lock %s); this copy ends.\n",
                     held.holder, held.path.c_str());
      } else {
        std::fprintf(stderr, "Another copy of the game is running (it holds the lock %s); this copy ends.\n",
                     held.path.c_str());
      }
      return 1;
    case PlInstanceLockResult::Failed:
      std::fprintf(stderr, "The single-instance lock %s could not be taken (%s); the game ends.\n",
                   held.path.empty() ? options.instanceLock.c_str() : held.path.c_str(), held.problem.c_str());
      return 1;
  }
  // From here a stop signal closes the program as its window's close does
  // (noted now, acted on from the first frame).
  plStopSignalInstall();
  // The backend is chosen ahead of the message box and the game window that may follow.
  if (options.headless) plWindowSystemInit(PlWindowBackend::Headless);
  // plOnlineInit takes no arguments: the settings reach it through this shared configuration, so
  // all of them are written first.
  PL_ONLINE_CONFIG& online = plOnlineConfig();
  online.account = options.onlineAccount;
  online.name = options.onlineName;
  // Cleared explicitly, because the configuration outlives a run and would otherwise keep an
  // earlier service address when this run names none.
  online.serviceAddress.clear();
  online.servicePort = 0;
  if (!options.onlineService.empty()) {
    // The same last colon as in gsRunOptionsParse, which has checked that the port is 1 to 65535,
    // so the narrowing below loses nothing. Options filled in by other means must keep to that
    // form.
    const size_t colon = options.onlineService.rfind(':');
    online.serviceAddress = options.onlineService.substr(0, colon);
    online.servicePort = uint16_t(std::strtoul(options.onlineService.c_str() + colon + 1, nullptr, 10));
  }
  online.hostPort = options.onlineHost;
  online.hostAddress = options.onlineAddress;
  online.storePath = options.onlineStore;
  online.inviteAccount = options.onlineInvite;
  online.secretPath = options.onlineSecret;
  if (!plOnlineInit()) {
    PlMessageBoxDesc box;
    box.text = kGsOnlineFailText;
    box.caption = kGsFatalCaption;
    plMessageBoxOk(box);
    plStopSignalRemove();
    plInstanceLockRelease(lock);
    return 1;
  }
  // A stop signal while the online service started (its store opened, its
  // sign-in was answered) ends the run before any window.
  if (plStopSignalRaised() != 0) {
    plStopSignalRemove();
    plOnlineShutdown();
    plInstanceLockRelease(lock);
    return 0;
  }
  plOnlineSetOverlayPosition(kPlOverlayBottomRight);
  // Unpaced, the headless device presents without waiting for its emulated
  // retrace; the two threads then hand frames to each other (kyFrameStep).
  // A real display still paces its presents.
  const uint32_t refreshHz = plHeadlessConfig().refreshHz;
  if (options.noPacing) plHeadlessConfig().refreshHz = 0;
  // Unpaced, sound is not heard: it advances a frame's worth per frame, so a
  // jingle ends after the same frames on every run.
  const bool frameStepped = plAudioFrameStepped();
  if (options.noPacing) plAudioSetFrameStepped(true);
  // A run lasts hours: the device keeps no record of its draws, clears and
  // locks (it still validates them), so its memory stays flat.
  const bool recording = plHeadlessConfig().recording;
  plHeadlessConfig().recording = false;

  // Has to come before reportMissingData, which looks for the folders under this root.
  if (!options.dataRoot.empty()) plDataRootSet(options.dataRoot.c_str());
  gStartStage = options.startStage;
  reportMissingData();
  if (options.trace) gsSeqSetObserver(traceSceneChange);
  kyTraceSet((options.trace ? kKyTraceEvents : 0u) | (options.traceObjects ? kKyTraceObjects : 0u));
  // The first scene is the shell's own; later scenes are installed by their
  // subsystems, and the rest stay placeholders.
  gsSeqSetCreate(kGsSceneSysInit, gsSysInitScene);

  GS_APP_SETTINGS settings;
  settings.noPacing = options.noPacing;
  settings.frameLimit = options.frameLimit;
  gsAppSettingsSet(settings);

  std::string line = gsJoinCommandLine(options.gameArgs);
  // gsSplitCommandLine writes terminators into the line and returns pointers into it, so it needs
  // a writable copy that ends in a zero and lives at least as long as the vector is used.
  std::vector<char> buffer(line.begin(), line.end());
  buffer.push_back('\0');
  const char** vector = nullptr;
  int count = gsSplitCommandLine(buffer.data(), &vector);
  int started = gsAppInit(vector, count, nullptr);
  // Frees only the array; the strings belong to buffer. Since this happens straight after
  // gsAppInit, nothing may hold on to the vector itself.
  gsCommandLineFree(vector);

  // The script needs the default task manager for its task, so it waits for a successful start,
  // and it comes before the loop so that its block 0 counts from the first frame.
  if (started == 0 && !options.inputScript.empty()) gsInputScriptPlay(script);
  if (started == 0) kyWindowRun();
  // Reached after a failed start as well, so the steps from here on must cope with an app that did
  // not come up. The script's task is ended before gsAppTerm takes the app down.
  plStopSignalRemove();
  gsInputScriptStop();
  gsAppTerm();
  gsSeqSetObserver(nullptr);
  kyTraceSet(0);
  plOnlineShutdown();
  // Released after the app and the online service are down, so a copy started meanwhile still
  // finds the lock held and does not share their files.
  plInstanceLockRelease(lock);
  plHeadlessConfig().refreshHz = refreshHz;
  plHeadlessConfig().recording = recording;
  plAudioSetFrameStepped(frameStepped);
  // A run whose display went away did not end as asked.
  return started == 0 && !plDisplayLost() ? 0 : 1;
}
