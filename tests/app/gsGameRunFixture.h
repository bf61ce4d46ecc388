// Runs the built program headless in a folder of its own and reads what it
// said: its exit code, its output and its trace lines.
#pragma once
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/harness/wallWait.h"

struct GameOutput {
  int exitCode = -1;
  std::string output;  // standard error and standard output together
};

// A run is bounded by kRunLimit of wall time (times the time scale) (then killed: exit code
// 124 or 137, and the output says so).
inline const int kGameRunSeconds = static_cast<int>(testwait::kRunLimit.count()) * testwait::timeScale();

inline GameOutput runGame(const std::string& dir, const std::string& args, const std::string& env = "",
                          const std::string& program = KY_GAME_BINARY) {
  std::string cmd = "cd '" + dir + "' && " + env + " XDG_RUNTIME_DIR='" + dir + "' timeout -k 10 " +
                    std::to_string(kGameRunSeconds) + " '" + program + "' " + args + " 2>&1";
  GameOutput r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
  int status = pclose(p);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (r.exitCode == 124 || r.exitCode == 137)
    r.output += "\nthe run did not end within " + std::to_string(kGameRunSeconds) + " s; killed\n";
  return r;
}

// The close left nothing behind: it finished its unload in time and the
// device reports no object still referenced (the sanitizer build's leak check
// covers the heap).
inline void expectCleanClose(const std::string& out) {
  EXPECT_EQ(out.find("still referenced"), std::string::npos) << out;
  EXPECT_EQ(out.find("had not unloaded"), std::string::npos) << out;
}

inline std::vector<std::string> traceLines(const std::string& out) {
  std::vector<std::string> lines;
  size_t pos = 0;
  while ((pos = out.find("trace: ", pos)) != std::string::npos) {
    size_t end = out.find('\n', pos);
    lines.push_back(out.substr(pos, end - pos));
    pos = end;
  }
  return lines;
}

// The program placed in dir (a hard link where it can be), so that its save
// file, which lies beside it, is the test's own.
inline std::string placeProgram(const std::string& dir) {
  const std::string to = dir + "/ky_game";
  std::error_code ec;
  std::filesystem::create_hard_link(KY_GAME_BINARY, to, ec);
  if (ec) std::filesystem::copy_file(KY_GAME_BINARY, to, ec);
  return to;
}

// Runs the placed program on dir's data with an input script; the script
// closes it, the wall-time bound only ends a run that went wrong.
inline GameOutput runScript(const std::string& dir, const std::string& script, const std::string& args) {
  std::ofstream(dir + "/input.txt") << script;
  return runGame(dir,
                 "--trace --no-pacing --instance-lock=game_run_test --input=input.txt " + args + " /window",
                 "", placeProgram(dir));
}

// The trace lines without their frame numbers.
inline std::vector<std::string> traceEvents(const std::string& out) {
  std::vector<std::string> events;
  for (const std::string& line : traceLines(out)) {
    const size_t at = line.find(' ', line.find("frame ") + 6);
    events.push_back(at == std::string::npos ? line : line.substr(at + 1));
  }
  return events;
}

// The first of `want` (each the start of one event, in their order, other
// events between them) that `events` lacks; empty when it has them all.
inline std::string traceMissing(const std::vector<std::string>& events, const std::vector<std::string>& want) {
  size_t next = 0;
  for (const std::string& e : events)
    if (next < want.size() && e.rfind(want[next], 0) == 0) ++next;
  return next < want.size() ? want[next] : std::string();
}

// A player's way in: Start on the title (pad 0 becomes player 1's), A on
// the main menu's start row, a new game through the opening cut-scene into
// stage 0; the script's rows and the scenes the trace shows.
inline constexpr const char* kPlayScriptIntoStageZero =
    "scene 3\n0-3000 0 start pulse\n"
    "scene 4\n0-3000 0 a pulse\n";
inline const std::vector<std::string> kPlayTraceIntoStageZero = {
    "scene 1 gsSysInitScene (from 0, exit code 0)", "scene 2 dmMakerLogo (from 1, exit code 0)",
    "scene 9 dmProductLogo (from 2, exit code 0)",  "scene 3 dmTitle (from 9, exit code 0)",
    "scene 4 dmMainMenu (from 3, exit code 0)",     "main menu takes input",
    "scene 13 gmScriptModeStart (from 4, exit code 1)",
    "scene 6 gmGameStart (from 13, exit code 0)",   "stage 0 start"};

// The trace events that follow those of `first`.
inline std::vector<std::string> traceThen(std::vector<std::string> first, const std::vector<std::string>& then) {
  first.insert(first.end(), then.begin(), then.end());
  return first;
}
