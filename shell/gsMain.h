// The program's entry: the single-instance lock, the online service, the
// command line, start-up, the message loop and shut-down; and the options
// of this build that are not part of the game's own "/" switches.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

inline constexpr const char* kGsInstanceLockName = "MUTEX_PROCESS_ZEPHO4VI2";
inline constexpr const char* kGsOnlineFailText = "Steam must be running to play this game (SteamAPI_Init() failed).\n";

struct GS_RUN_OPTIONS {
  bool headless = false;     // --headless: no window on a display
  uint64_t frameLimit = 0;   // --frames=N: end after N frames (0: run until closed)
  std::string dataRoot;      // --data=DIR: the folder that holds the game's data ("" the current one)
  bool trace = false;        // --trace: one line per scene change and stage event on standard error
  bool traceObjects = false; // --trace=objects: --trace and the live stage objects once a second
  bool noPacing = false;     // --no-pacing: frames one after the other at once
  int32_t startStage = -1;   // --stage=N: system initialisation goes straight into stage N (-1: the boot scenes)
  std::string inputScript;   // --input=FILE: pads played from this script (shell/gsInputScript.h); implies headless
  std::string instanceLock = kGsInstanceLockName;  // --instance-lock=NAME
  bool help = false;         // --help
  // The online service (platform/plOnline.h): who signs in, and where.
  uint32_t onlineAccount = 0;        // --online-account=N (1 and up; 0 when not given: the player's own)
  std::string onlineName = "Player"; // --online-name=NAME (1 to 32 bytes)
  std::string onlineService;         // --online-service=ADDRESS:PORT: a service elsewhere
  int onlineHost = -1;               // --online-host=PORT: host the service here (0: any port)
  std::string onlineAddress = "127.0.0.1";  // --online-address=IP: the hosted service's address (LAN play)
  std::string onlineStore;           // --online-store=PATH ("" in memory; the program puts it beside the save file)
  uint32_t onlineInvite = 0;         // --online-invite=N: whom the invitation overlay invites
  std::string onlineSecret;          // the account's secret file, or the account file of the player's own account
                                     // ("" new ones each run; the program puts it beside the save file)
  // Every other argument, in order: the game's command line.
  std::vector<std::string> gameArgs;
};

// Reads the options (each "--name" or "--name=value") out of argv[1..]; the
// other arguments stay for the game. Returns false with *error set for an
// unknown option or a bad value.
bool gsRunOptionsParse(int argc, const char* const* argv, GS_RUN_OPTIONS* options, std::string* error);
// The highest stage number --stage takes.
inline constexpr int32_t kGsLastStageNo = 35;
// The stage --stage asked for, -1 when none (set by gsMain): system
// initialisation then starts it straight away.
int32_t gsRunStartStage();
// The usage text of the options.
// The online store beside the save file of the program at programPath.
std::string gsOnlineStorePath(const std::string& programPath);
// The file of an online account's secret beside the save file; for account
// 0, the account file of the player's own account.
std::string gsOnlineSecretPath(const std::string& programPath, uint32_t account);
const char* gsRunOptionsUsage();

// Joins arguments into one command line the way the game's split reads it
// back: an argument with a space (or an empty one) is written in double
// quotes. Double quotes inside an argument cannot be carried and are dropped.
std::string gsJoinCommandLine(const std::vector<std::string>& args);

// The game data folders this program looks for under the data root.
const std::vector<const char*>& gsDataFolders();
// The folders of gsDataFolders that are not under the data root.
std::vector<std::string> gsMissingDataFolders();

// The whole run (the subsystems above the shell have installed their hooks
// beforehand; system initialisation becomes scene 1). Returns the process exit code: 0 after a normal end, 1 when
// another instance runs, start-up could not go on or the display was lost, 2 when the --input script cannot be
// read.
int gsMain(const GS_RUN_OPTIONS& options);
