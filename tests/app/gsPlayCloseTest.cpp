// The built program closed (as the window is) while a screen of the main
// menu is open: it ends at once, with no stage to wait for and nothing left
// on the device.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/gsGameRunFixture.h"
#include "tests/app/gsPlayFixture.h"

namespace {

// From the title to the main menu; there `rows` presses of down and A open
// a row's screen, and once the screen takes input the program is closed: the
// screen's own close is the last event, with no stage end after it.
TEST(PlayClose, ClosingWhileAScreenOfTheMainMenuIsOpenEndsAtOnce) {
  const struct {
    const char* name;
    int rows;
    const char* opened;
    const char* closed;
  } cases[] = {
      {"the lobby", 1, "lobby takes input", "lobby closed: cancelled"},
      {"the ranking", 3, "ranking takes input", "ranking closed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempCwd cwd;
    playWriteTitle(cwd.path());
    std::string script = "scene 3\n0-3000 0 start pulse\non main menu takes input\n";
    int at = 10;
    for (int i = 0; i < c.rows; ++i, at += 10) script += std::to_string(at) + " 0 down\n";
    script += std::to_string(at) + " 0 a\non " + c.opened + "\n10 quit\n";
    GameOutput r = runScript(cwd.path(), script, "");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    expectCleanClose(r.output);
    const std::vector<std::string> events = traceEvents(r.output);
    EXPECT_EQ(traceMissing(events, {"main menu takes input", c.opened, c.closed}), "") << r.output;
    EXPECT_EQ(events.back(), c.closed) << r.output;
  }
}

}  // namespace
