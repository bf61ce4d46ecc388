// The sound front end of the ui tests over the headless audio engine, which
// records what it is asked to do: start and stop it around a test, and read
// the cues it started from the record.
#pragma once
#include <string>
#include <vector>

#include "framework/gsSnd.h"
#include "framework/kySound.h"
#include "platform/plAudio.h"

namespace uitest {

inline void recordingAudioStart() {
  plAudioSetBackend(PlAudioBackend::Headless);
  gsSndMute = 0;
  kySoundInit(nullptr);
  gsSndInit();
  plAudioRecordBegin();
}
inline void recordingAudioStop() {
  plAudioRecordEnd();
  gsSndShutdown();
  kySoundTerm();
  plAudioScriptClear();
  plAudioSetBackend(PlAudioBackend::Auto);
}

// The cues started since recording began, by name, in order ("playerStart
// #<player> <cue>" lines of the recording audio engine).
inline std::vector<std::string> cuesStarted() {
  std::vector<std::string> cues;
  const std::string op = "playerStart ";
  for (const std::string& line : plAudioRecordSnapshot()) {
    if (line.rfind(op, 0) != 0) continue;
    const std::string::size_type at = line.find(' ', op.size());
    if (at != std::string::npos) cues.push_back(line.substr(at + 1));
  }
  return cues;
}

}  // namespace uitest
