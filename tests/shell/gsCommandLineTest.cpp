/*
 * Checks how a command line becomes settings, in three stages: text is split into arguments, the
 * slash switches among them set a window position and a word of flag bits, and the double-dash run
 * options are taken out of argv. The small helpers wrap the split and switch calls, so most cases
 * are rows of input and expected result. The last test closes the circle by joining the leftover
 * arguments into one line and splitting it again.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/kyScreen.h"
#include "platform/plDebug.h"
#include "shell/gsCommandLine.h"
#include "shell/gsMain.h"

namespace {

// The splitter takes a writable, zero-terminated buffer, hence the copy of the text. The arguments
// are copied into strings before the array is freed, so the result outlives both.
std::vector<std::string> split(const std::string& text) {
  std::vector<char> line(text.begin(), text.end());
  line.push_back('\0');
  const char** v = nullptr;
  int n = gsSplitCommandLine(line.data(), &v);
  std::vector<std::string> out(v, v + n);
  gsCommandLineFree(v);
  return out;
}

TEST(CommandLine, SplitKeepsQuotedSpacesAndDropsQuotes) {
  struct Case {
    const char* line;
    std::vector<std::string> args;  // after entry 0
  } cases[] = {
      {"", {}},
      {"   ", {}},
      {"/window", {"/window"}},
      {"  /x=100   /y=50 ", {"/x=100", "/y=50"}},
      {"\"C:/Program Files/game\" /full", {"C:/Program Files/game", "/full"}},
      {"\"\" a", {"", "a"}},                 // an empty quoted argument is still one
      {"\"open quote runs to the end", {"open quote runs to the end"}},
      {"a\"b c\"", {"a\"b", "c\""}},        // a quote inside an argument is plain text
      {"tab\there", {"tab\there"}},         // only the space separates
  };
  for (const Case& c : cases) {
    std::vector<std::string> got = split(c.line);
    // Stops the test here if entry 0 is missing, since the next two lines index it and step past
    // it.
    ASSERT_GE(got.size(), 1u) << c.line;
    EXPECT_EQ(got[0], kGsProgramArgName);
    EXPECT_EQ(std::vector<std::string>(got.begin() + 1, got.end()), c.args) << "line: [" << c.line << "]";
  }
}

struct SwitchResult {
  int32_t x, y;
  uint32_t flags;
};

// The position starts at -1, so a 0 afterwards shows that the parser stored the default itself.
// The flags go in as well as out, which lets a case begin with bits already set. Captured messages
// are dropped.
SwitchResult parse(std::vector<const char*> args, uint32_t flags = 0) {
  args.insert(args.begin(), kGsProgramArgName);
  SwitchResult r{-1, -1, flags};
  plDebugCaptureBegin();
  gsParseSwitches(static_cast<int>(args.size()), args.data(), &r.x, &r.y, &r.flags);
  plDebugCaptureEnd();
  return r;
}

// Switches edit the incoming flags in order: "/vga" gives 0x60 and a following "/wvga" leaves
// 0x20, so it clears 0x40 too. "/pal" only adds its bit: 0xA0 becomes 0x1A0.
TEST(CommandLine, SwitchTable) {
  struct Case {
    std::vector<const char*> args;
    uint32_t flagsIn;
    uint32_t flagsOut;
  } cases[] = {
      {{}, 0, 0},
      {{"/full"}, 0, 0x1},
      {{"/window"}, 0x1, 0},
      {{"/full", "/window"}, 0, 0},  // the later switch wins
      {{"/vga"}, 0, 0x60},
      {{"/vga", "/wvga"}, 0, 0x20},
      {{"/wii"}, 0, 0xA0},
      {{"/wii", "/pal"}, 0, 0x1A0},
      {{"/pal"}, 0, 0x100},  // kept here; the window drops it without 0x80
      {{"/50fps"}, 0, 0x200},
      {{"/FULL", "/Window", "/fullscreen", "/FullScreen", "full", "-full", "/"}, 0, 0},  // case and form matter
  };
  for (const Case& c : cases) {
    SwitchResult r = parse(c.args, c.flagsIn);
    EXPECT_EQ(r.flags, c.flagsOut) << "first switch: " << (c.args.empty() ? "(none)" : c.args[0]);
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.y, 0);
  }
}

TEST(CommandLine, WindowPositionIsRangeChecked) {
  SwitchResult r = parse({"/x=100", "/y=50", "/window"}, 0x1);
  EXPECT_EQ(r.x, 100);
  EXPECT_EQ(r.y, 50);
  EXPECT_EQ(r.flags, 0u);

  struct Case {
    const char* arg;
    int32_t x;
  } cases[] = {
      {"/x=0", 0},
      {"/x=32767", 32767},
      {"/x=32768", 0},        // beyond the range: ignored
      {"/x=99999999999", 0},  // atoi would have wrapped this
      {"/x=-5", 0},
      {"/x=12abc", 0},  // atoi would have taken 12
      {"/x=", 0},
      {"/x= 7", 0},
      {"/X=7", 0},  // not a position switch
  };
  for (const Case& c : cases) EXPECT_EQ(parse({c.arg}).x, c.x) << c.arg;
  // A bad value keeps the last good one and says so.
  plDebugCaptureBegin();
  const char* args[] = {kGsProgramArgName, "/y=40", "/y=4x"};
  int32_t x = 0, y = 0;
  uint32_t flags = 0;
  // Called directly because parse() throws the captured text away, and here the message must name
  // the refused argument.
  gsParseSwitches(3, args, &x, &y, &flags);
  std::string said = plDebugCaptureEnd();
  EXPECT_EQ(y, 40);
  EXPECT_NE(said.find("/y=4x"), std::string::npos) << said;
}

TEST(RunOptions, OwnOptionsAreTakenOutAndTheRestJoinsBack) {
  const char* argv[] = {"ky_game", "--headless", "/window", "--frames=300", "--data=/games/data", "--trace",
                        "a b", "--no-pacing", "/x=10", "--instance-lock=test"};
  GS_RUN_OPTIONS o;
  std::string error;
  ASSERT_TRUE(gsRunOptionsParse(10, argv, &o, &error)) << error;
  EXPECT_TRUE(o.headless && o.trace && o.noPacing);
  EXPECT_EQ(o.frameLimit, 300u);
  EXPECT_EQ(o.dataRoot, "/games/data");
  EXPECT_EQ(o.instanceLock, "test");
  // "a b" has to come back as one argument, so the join must protect its space. The program name
  // appears once in the result, from the split, as gameArgs does not carry it.
  std::string line = gsJoinCommandLine(o.gameArgs);
  EXPECT_EQ(split(line), (std::vector<std::string>{kGsProgramArgName, "/window", "a b", "/x=10"}));

  const char* online[] = {"ky_game", "--online-account=7", "--online-name=Kim", "--online-service=192.0.2.4:7000",
                          "--online-host=0", "--online-address=0.0.0.0", "--online-store=/tmp/s.db",
                          "--online-invite=8"};
  GS_RUN_OPTIONS n;
  ASSERT_TRUE(gsRunOptionsParse(8, online, &n, &error)) << error;
  EXPECT_EQ(n.onlineAccount, 7u);
  EXPECT_EQ(n.onlineName, "Kim");
  EXPECT_EQ(n.onlineService, "192.0.2.4:7000");
  EXPECT_EQ(n.onlineHost, 0);
  EXPECT_EQ(n.onlineAddress, "0.0.0.0");
  EXPECT_EQ(n.onlineStore, "/tmp/s.db");
  EXPECT_EQ(n.onlineInvite, 8u);
  EXPECT_TRUE(n.gameArgs.empty());

  // Several values sit just past a limit: 4294967296 is one more than 32 bits hold, 65536 one more
  // than a 16-bit port, and the long name has 33 characters. Port 0 is refused for the service,
  // though "--online-host=0" was accepted above.
  for (const char* bad : {"--frames=0", "--frames=12x", "--frames=", "--data=", "--fast", "--online-account=0",
                          "--online-account=4294967296", "--online-name=", "--online-name=123456789012345678901234567890123",
                          "--online-service=host", "--online-service=host:0", "--online-service=:80",
                          "--online-host=65536", "--online-invite=x"}) {
    const char* v[] = {"ky_game", bad};
    GS_RUN_OPTIONS other;
    EXPECT_FALSE(gsRunOptionsParse(2, v, &other, &error)) << bad;
  }
}

}  // namespace
