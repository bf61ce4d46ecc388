// The user configuration: UserConfig.cfg, an XML file in the folder Config
// under the current directory. The folder is made when missing; the file is
// only ever read.
//
// Its root element carries integer attributes:
//   "FullScreen"  0     non-zero: start in full screen (launch flag 0x1)
//   "Res"         0     read, not used
//   "Width"       1280  display width (window client width, full-screen mode width)
//   "Height"      720   display height
//   "RefreshRate" 60    full-screen refresh rate wanted
//   "Display"     0     adapter number for the device
//   "Language"    0     0 English, 1 German, 2 Spanish, 3 French, 4 Italian, 5 Japanese
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

constexpr int32_t kKyConfigDefaultWidth = 1280;
constexpr int32_t kKyConfigDefaultHeight = 720;
constexpr int32_t kKyConfigDefaultRefresh = 60;
constexpr int32_t kKyLanguageCount = 6;

struct KY_USER_CONFIG {
  int32_t fullScreen = 0;
  int32_t res = 0;
  int32_t width = kKyConfigDefaultWidth;
  int32_t height = kKyConfigDefaultHeight;
  int32_t refreshRate = kKyConfigDefaultRefresh;
  int32_t display = 0;
  int32_t language = 0;
  bool hasLanguage = false;  // "Language" present and 0 to 5
};

// Reads a UserConfig.cfg document from bytes. A missing or non-integer
// attribute keeps its default; a "Width" or "Height" of 0 or less gives the
// default size for both. False (and all defaults) when the bytes are not a
// well-formed document with a root element, with the reason in *why (when
// not null).
bool kyUserConfigParse(const char* bytes, size_t size, KY_USER_CONFIG* out, const char** why = nullptr);

// The configuration folder: the current directory followed by "/Config/".
// Writes "The user dir is :" and the path to the debug output (once for each
// folder) and makes the folder when it does not exist. False ("Failure to get the path!!! ") when
// the current directory cannot be read. A current directory whose path is
// longer than the system takes (its files could not be opened by it) gives
// the folder by its name relative to it, "./Config/", which reaches the same
// files.
bool kyUserConfigDir(std::string* out);

// Loads Config/UserConfig.cfg into out (defaults when it is missing,
// unreadable or malformed). Returns 1 when the file was loaded.
int kyUserConfigLoad(KY_USER_CONFIG* out);

// Display size and refresh rate from the configuration (defaults 1280, 720,
// 60); "FullScreen" non-zero sets launch flag 0x1 and never clears it. A
// file that does not exist (the first run) is said in one line that names it
// and says the defaults are used; a file that cannot be read or is malformed
// gives "Failure to load the user config file! ", the file and what is wrong
// with it in one line.
void kyUserConfigRead(int32_t* width, int32_t* height, int32_t* refreshRate, uint32_t* flags);

// The adapter number ("Display", 0 when missing) for device creation.
int32_t kyUserConfigAdapter();

// The language, 0 to 5: read once from "Language" and kept. While the file
// or a valid value is missing it returns 0 and reads again on the next call.
int kyUserLanguage();
// Forgets the kept language (tests).
void kyUserLanguageReset();
