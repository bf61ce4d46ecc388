// Scripted answers for the stand-ins of services not built yet: each name
// gets a sequence of answers, taken one a call, then one answer for every
// call after it ("1 for n frames, then 0"). Names without a script answer
// their fallback. Calls are counted per name either way.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace gmtest {

struct TestAnswerScript {
  std::vector<int32_t> answers;
  int32_t after = 0;
  size_t next = 0;
  bool scripted = false;
  int calls = 0;
};

inline std::map<std::string, TestAnswerScript>& testAnswerScripts() {
  static std::map<std::string, TestAnswerScript> scripts;
  return scripts;
}

inline void testAnswersReset() { testAnswerScripts().clear(); }

inline void testAnswerScript(const std::string& name, std::vector<int32_t> answers, int32_t after) {
  TestAnswerScript& s = testAnswerScripts()[name];
  s.answers = std::move(answers);
  s.after = after;
  s.next = 0;
  s.scripted = true;
}

// `value` for the next n calls, then `then`.
inline void testAnswerRepeat(const std::string& name, int32_t value, int n, int32_t then) {
  testAnswerScript(name, std::vector<int32_t>(n > 0 ? static_cast<size_t>(n) : 0u, value), then);
}

// The next answer of name's script, or fallback without one. Its signature
// fits the stand-ins' answer sources.
inline int32_t testAnswer(const char* name, int32_t fallback) {
  TestAnswerScript& s = testAnswerScripts()[name];
  ++s.calls;
  if (!s.scripted) return fallback;
  return s.next < s.answers.size() ? s.answers[s.next++] : s.after;
}

inline int testAnswerCalls(const std::string& name) {
  const auto it = testAnswerScripts().find(name);
  return it == testAnswerScripts().end() ? 0 : it->second.calls;
}

}  // namespace gmtest
