// The program's own wiring and start-up (the call main makes before it runs
// the game, then the game's start: the device, the graphics library and
// system initialisation) fill every slot of every hook table the layers
// below call up through, the framework's and the graphics library's among
// them. A slot may stay null only when docs/architecture.md lists it, with
// its reason, under "Slots left empty on purpose"; the check reads that
// list. A slot added to a table and filled by nothing fails here. The same
// run checks the sequencer's scenes: each named one is installed, each one
// installed has a name and successors, and each successor is installed, and
// that the object type table took every kind's row. The run is a child process:
// its tables, scenes and types are for one run of a program. The same run
// writes docs/hook-index.md, each slot with the function the program put in
// it, by the slot's name in its table's header and the function's name in
// the program's symbol table; a committed index that differs fails, naming
// the command that makes it again.
#include <cxxabi.h>
#include <dlfcn.h>
#include <elf.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "app/gsGameWiring.h"
#include "framework/kyDevice.h"
#include "framework/kyDisplayHooks.h"
#include "framework/kyEffectParticle.h"
#include "framework/kyFile.h"
#include "framework/kyModel.h"
#include "framework/kyMotion.h"
#include "framework/kyRender.h"
#include "framework/kyRenderRequest.h"
#include "framework/kyRenderState.h"
#include "framework/kyShaderCache.h"
#include "framework/kyTexList.h"
#include "frontend/dmFrontHooks.h"
#include "game/enemies/gmEneHooks.h"
#include "game/gimmicks/common/gmGmkHooks.h"
#include "game/manager/base/gmGameHooks.h"
#include "game/objects/gmDrawExec.h"
#include "game/objects/gmObjServices.h"
#include "game/objects/gmSolid.h"
#include "game/objects/gmStageHooks.h"
#include "game/player/base/gmPlyHooks.h"
#include "graphics/qxDevice.h"
#include "graphics/qxObject.h"
#include "platform/plRegion.h"
#include "script/erScriptHooks.h"
#include "shell/gsApp.h"
#include "shell/gsFocus.h"
#include "shell/gsMain.h"
#include "shell/gsSeq.h"
#include "shell/gsSysHooks.h"
#include "special_stage/online/ssHooks.h"
#include "tests/shell/gsRuntimeDirScope.h"
#include "tests/support/writers/system/userConfigWriter.h"
#include "tests/support/harness/wallWait.h"
#include "ui/dmKitHooks.h"

namespace {

// The slots a listed name may stand for: "TABLE.slot" to its word in the
// table. Only the catalogue's names can be listed; whether a slot may be
// null is the list's to say.
#define WIRING_SLOT(T, m) {#T "." #m, offsetof(T, m) / sizeof(void*)}
const std::map<std::string, size_t>& slotCatalogue() {
  static const std::map<std::string, size_t> slots = {
      WIRING_SLOT(GM_OBJ_SERVICES, effectFree),
      WIRING_SLOT(GM_OBJ_SERVICES, kyaFree),
      WIRING_SLOT(GM_DRAW_HOOKS, pass),
      WIRING_SLOT(QX_INIT_HOOKS, fillSphereOutline),
      WIRING_SLOT(QX_MESH_HOOKS, colorPass),
  };
  return slots;
}
#undef WIRING_SLOT

const char* const kListHeading = "**Slots left empty on purpose.**";

// Reads the list: each `TABLE.slot` or `TABLE.slot[a-b]` in backticks on
// the list's lines (up to the first blank line after the heading) as
// "TABLE slot N" words; names the catalogue lacks go to *unknown.
std::set<std::string> listedOptional(std::vector<std::string>* unknown) {
  std::ifstream doc(std::string(KY_SOURCE_ROOT) + "/docs/architecture.md");
  std::set<std::string> out;
  std::string line;
  bool in = false;
  const std::regex name(R"(`([A-Z0-9_]+)\.(\w+)(\[(\d+)(-(\d+))?\])?`)");
  while (std::getline(doc, line)) {
    if (!in) {
      in = line.rfind(kListHeading, 0) == 0;
      continue;
    }
    if (line.empty()) break;
    for (std::sregex_iterator m(line.begin(), line.end(), name), end; m != end; ++m) {
      const std::string table = (*m)[1], slot = (*m)[2];
      const auto found = slotCatalogue().find(table + "." + slot);
      if (found == slotCatalogue().end()) {
        unknown->push_back(m->str());
        continue;
      }
      size_t first = 0, last = 0;
      if ((*m)[4].matched) first = last = std::stoul((*m)[4]);
      if ((*m)[6].matched) last = std::stoul((*m)[6]);
      for (size_t i = first; i <= last; ++i) out.insert(table + " slot " + std::to_string(found->second + i));
    }
  }
  return out;
}

// The function a filled word points to, by its name in the program's symbol
// table (static functions and lambdas included), so the index reads the same
// in every build; a function of a shared library by its exported name.
class WiringSymbols {
 public:
  WiringSymbols() {
    std::ifstream f("/proc/self/exe", std::ios::binary);
    image_.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    if (image_.size() < sizeof(Elf64_Ehdr)) return;
    Elf64_Ehdr eh;
    std::memcpy(&eh, image_.data(), sizeof eh);
    if (eh.e_shoff == 0 || eh.e_shentsize != sizeof(Elf64_Shdr) || eh.e_shoff + eh.e_shnum * sizeof(Elf64_Shdr) > image_.size()) return;
    std::vector<Elf64_Shdr> sections(eh.e_shnum);
    std::memcpy(sections.data(), image_.data() + eh.e_shoff, eh.e_shnum * sizeof(Elf64_Shdr));
    for (const Elf64_Shdr& s : sections) {
      if (s.sh_type != SHT_SYMTAB || s.sh_link >= sections.size()) continue;
      const Elf64_Shdr& names = sections[s.sh_link];
      if (s.sh_offset + s.sh_size > image_.size() || names.sh_offset + names.sh_size > image_.size()) continue;
      for (size_t at = 0; at + sizeof(Elf64_Sym) <= s.sh_size; at += sizeof(Elf64_Sym)) {
        Elf64_Sym sym;
        std::memcpy(&sym, image_.data() + s.sh_offset + at, sizeof sym);
        if (ELF64_ST_TYPE(sym.st_info) != STT_FUNC || sym.st_value == 0 || sym.st_name >= names.sh_size) continue;
        functions_[sym.st_value] = image_.data() + names.sh_offset + sym.st_name;
      }
    }
  }

  std::string Name(void* word) const {
    Dl_info info{};
    if (!dladdr(word, &info)) return "(no function)";
    const uintptr_t offset = reinterpret_cast<uintptr_t>(word) - reinterpret_cast<uintptr_t>(info.dli_fbase);
    const auto found = functions_.find(offset);
    if (found != functions_.end()) return Readable(found->second);
    return info.dli_sname ? Readable(info.dli_sname) : "(no function)";
  }

 private:
  // Demangled, without the argument list, the anonymous namespace or the
  // numbering compilers give lambdas.
  static std::string Readable(const char* mangled) {
    int status = 0;
    char* plain = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string s = status == 0 && plain ? plain : mangled;
    std::free(plain);
    s = std::regex_replace(s, std::regex(R"(\(anonymous namespace\)::)"), "");
    s = std::regex_replace(s, std::regex(R"(::(\$_\d+|\{lambda\([^{}]*\)#\d+\})(::(__invoke|_FUN|operator\(\)))?)"), "::(lambda)");
    s = std::regex_replace(s, std::regex(R"( \[clone [^\]]*\])"), "");
    if (!s.empty() && s.back() == ')') {  // the argument list
      int depth = 0;
      for (size_t i = s.size(); i-- > 0;) {
        depth += s[i] == ')' ? 1 : s[i] == '(' ? -1 : 0;
        if (depth == 0) {
          if (s.compare(i, 8, "(lambda)") != 0) s.erase(i);
          break;
        }
      }
    }
    return std::regex_replace(s, std::regex(R"(\([^()]*\)::\(lambda\)$)"), "::(lambda)");
  }

  std::vector<char> image_;
  std::map<uintptr_t, const char*> functions_;
};

// What the run saw of the tables: the null slots as "TABLE slot N", and each
// table's words, the filled ones by function name.
struct WiringSeen {
  std::vector<std::string> nulls;
  std::map<std::string, std::vector<std::string>> words;  // table name to its words ("" for a null one)
};

// Every word of a table of function pointers.
template <typename T>
void wiringNullSlots(const char* name, const T& table, WiringSeen* out, const WiringSymbols* symbols = nullptr) {
  static_assert(sizeof(T) % sizeof(void*) == 0, "a hook table holds only pointers");
  constexpr size_t kWords = sizeof(T) / sizeof(void*);
  void* words[kWords];
  std::memcpy(words, &table, sizeof(T));
  std::vector<std::string>& named = out->words[name];
  named.assign(kWords, "");
  for (size_t i = 0; i < kWords; ++i) {
    if (!words[i]) out->nulls.push_back(std::string(name) + " slot " + std::to_string(i));
    else if (symbols) named[i] = symbols->Name(words[i]);
  }
}

WiringSeen wiringNull(const WiringSymbols* symbols) {
  WiringSeen out;
  // The program's own folders' tables, filled by the wiring.
  wiringNullSlots("GS_SYS_HOOKS", gsSysHooks(), &out, symbols);
  wiringNullSlots("GS_MUSIC_PAUSE_HOOKS", gsMusicPauseHooks(), &out, symbols);
  wiringNullSlots("DM_KIT_HOOKS", dmKitHooks(), &out, symbols);
  wiringNullSlots("DM_FRONT_HOOKS", dmFrontHooks(), &out, symbols);
  wiringNullSlots("SS_HOOKS", ssHooks(), &out, symbols);
  wiringNullSlots("GM_GAME_HOOKS", gmGameHooks(), &out, symbols);
  wiringNullSlots("GM_PLY_HOOKS", gmPlyHooks(), &out, symbols);
  wiringNullSlots("GM_GMK_HOOKS", gmGmkHooks(), &out, symbols);
  wiringNullSlots("GM_ENE_HOOKS", gmEneHooks(), &out, symbols);
  wiringNullSlots("GM_STAGE_HOOKS", gmStageHooks(), &out, symbols);
  wiringNullSlots("GM_MAP_COLL_HOOKS", gmMapCollHooks(), &out, symbols);
  wiringNullSlots("GM_OBJ_SERVICES", gmObjServices(), &out, symbols);
  wiringNullSlots("GM_DRAW_HOOKS", gmDrawHooks(), &out, symbols);
  wiringNullSlots("ER_SCRIPT_HOOKS", erScriptHooks(), &out, symbols);
  // The framework's and the graphics library's, filled as the device and
  // the library start.
  wiringNullSlots("KY_DRAW_BACKEND", kyDrawBackend(), &out, symbols);
  wiringNullSlots("KY_PRIM_STATE_HOOKS", kyDrawBackend().prim2D, &out, symbols);
  wiringNullSlots("KY_PRIM_STATE_HOOKS", kyDrawBackend().prim3D, &out, symbols);
  wiringNullSlots("KY_RENDER_HOOKS", kyRenderHooks(), &out, symbols);
  wiringNullSlots("KY_RENDER_REQUEST_HOOKS", kyRenderRequestHooks(), &out, symbols);
  wiringNullSlots("KY_DEVICE_HOOKS", kyDeviceHooks(), &out, symbols);
  wiringNullSlots("KY_DEVICE_LIBRARY_HOOKS", kyDeviceLibraryHooks(), &out, symbols);
  wiringNullSlots("KY_DISPLAY_HOOKS", kyDisplayHooks(), &out, symbols);
  wiringNullSlots("KY_TEXLIST_HOOKS", kyTexListHooks(), &out, symbols);
  wiringNullSlots("KY_MOTION_HOOKS", kyMotionHooks(), &out, symbols);
  wiringNullSlots("KY_MODEL_HOOKS", kyModelHooks(), &out, symbols);
  wiringNullSlots("KY_SHADER_CACHE_HOOKS", kyShaderCacheHooks(), &out, symbols);
  wiringNullSlots("KY_PARTICLE_QUAT_HOOKS", kyParticleQuatHooks(), &out, symbols);
  wiringNullSlots("KY_FILE_HOOKS", kyFileHooks(), &out, symbols);
  wiringNullSlots("QX_INIT_HOOKS", qxInitHooks(), &out, symbols);
  wiringNullSlots("QX_MESH_HOOKS", qxMeshHooks(), &out, symbols);
  return out;
}

// The create function every entry holds before anything is installed.
GS_SEQ_CREATE gPlaceholderScene = nullptr;

bool installed(int n) {
  return n > 0 && n < kGsSeqEntryCount && gsSeqTable[n].create && gsSeqTable[n].create != gPlaceholderScene;
}

// The scene entries the program leaves incomplete: a named entry nobody
// installed, an installed scene without a name or a successor, or a
// successor nobody installed (the run would pass through it as a
// placeholder).
std::vector<std::string> scenesIncomplete() {
  std::vector<std::string> out;
  for (int n = 1; n < kGsSeqEntryCount; ++n) {
    const std::string entry = "entry " + std::to_string(n) + " (" + gsSeqEntryName(n) + ")";
    if (!installed(n)) {
      if (*gsSeqEntryName(n)) out.push_back(entry + " is not installed");
      continue;
    }
    if (!*gsSeqEntryName(n)) out.push_back(entry + " has no name");
    if (gsSeqTable[n].next[0] == 0) out.push_back(entry + " has no successor");
    for (int16_t next : gsSeqTable[n].next) {
      if (next != 0 && !installed(next)) out.push_back(entry + " goes on to entry " + std::to_string(next) + ", not installed");
    }
  }
  return out;
}

struct WiringRun {
  bool ended = false;  // the child's run ended with 0 after system initialisation
  std::vector<std::string> nullSlots;
  std::vector<std::string> scenes;
  std::vector<std::string> faults;  // what the wiring could not put in place
  std::map<std::string, std::vector<std::string>> words;  // table name to its words ("" for a null one)
};

std::string gNullFile, gScenesFile, gWordsFile;

void writeLines(const std::string& file, const std::vector<std::string>& lines) {
  std::ofstream f(file);
  for (const std::string& s : lines) f << s << '\n';
}

std::vector<std::string> readLines(const std::string& file) {
  std::vector<std::string> out;
  std::ifstream f(file);
  for (std::string line; std::getline(f, line);) out.push_back(line);
  return out;
}

// Once system initialisation has ended (the program is up: its device, the
// library, the shaders, every scene installed), the tables are walked and
// the program closed.
void wiringOnScene(int, int to, int) {
  if (to != kGsSceneMakerLogo || gNullFile.empty()) return;
  const WiringSymbols symbols;
  const WiringSeen seen = wiringNull(&symbols);
  writeLines(gNullFile, seen.nulls);
  writeLines(gScenesFile, scenesIncomplete());
  std::vector<std::string> words;  // "TABLE N NAME" a word
  for (const auto& [table, named] : seen.words)
    for (size_t i = 0; i < named.size(); ++i) words.push_back(table + ' ' + std::to_string(i) + ' ' + named[i]);
  writeLines(gWordsFile, words);
  gNullFile.clear();
  gsAppCloseRequest();
}

// One run of the program's wiring and start-up, in a child process, for
// every check here.
const WiringRun& wiringRun() {
  static const WiringRun run = [] {
    WiringRun r;
    ScopedTempCwd cwd;
    const std::string nullFile = cwd.path() + "/null.txt", scenesFile = cwd.path() + "/scenes.txt",
                      wordsFile = cwd.path() + "/words.txt", faultsFile = cwd.path() + "/faults.txt";
    const pid_t child = fork();
    if (child == 0) {
      int code = 1;
      if (plRegionInit()) {
        RuntimeDirScope runtimeDir(cwd.path());
        GS_RUN_OPTIONS options;
        options.headless = true;
        options.noPacing = true;
        options.instanceLock = "gs_wiring_test";
        options.gameArgs = {"/window"};
        gPlaceholderScene = gsSeqTable[kGsSceneSysInit].create;
        gsGameWire(options);
        std::ofstream(faultsFile) << gsGameWiringFaults();
        gNullFile = nullFile;
        gScenesFile = scenesFile;
        gWordsFile = wordsFile;
        gsSeqSetObserver(wiringOnScene);
        code = gsMain(options);
      }
      _exit(code);
    }
    int status = 0;
    if (!testwait::childEnded(child, &status, testwait::kRunLimit, "the program's run")) return r;
    r.ended = WIFEXITED(status) && WEXITSTATUS(status) == 0 && std::ifstream(nullFile) && std::ifstream(scenesFile);
    r.nullSlots = readLines(nullFile);
    r.scenes = readLines(scenesFile);
    r.faults = readLines(faultsFile);
    for (const std::string& line : readLines(wordsFile)) {
      std::istringstream in(line);
      std::string table, name;
      size_t index = 0;
      in >> table >> index;
      std::getline(in, name);
      if (!name.empty()) name.erase(0, 1);
      std::vector<std::string>& named = r.words[table];
      if (named.size() <= index) named.resize(index + 1);
      named[index] = name;
    }
    return r;
  }();
  return run;
}

TEST(GameWiring, TheProgramsStartFillsEveryHookSlotButThoseListedAsEmptyOnPurpose) {
  std::vector<std::string> unknown;
  const std::set<std::string> optional = listedOptional(&unknown);
  EXPECT_TRUE(unknown.empty()) << "docs/architecture.md lists slots the check cannot name: " << unknown.front();
  ASSERT_FALSE(optional.empty()) << "no list under " << kListHeading << " in docs/architecture.md";

  const WiringRun& run = wiringRun();
  ASSERT_TRUE(run.ended) << "the run failed or ended before system initialisation did";
  std::string unfilled;
  std::set<std::string> seen;
  for (const std::string& line : run.nullSlots) {
    seen.insert(line);
    if (!optional.count(line)) unfilled += line + '\n';
  }
  EXPECT_EQ(unfilled, "") << "slots the program never fills:\n" << unfilled;
  std::string filled;
  for (const std::string& s : optional)
    if (!seen.count(s)) filled += s + '\n';
  EXPECT_EQ(filled, "") << "slots listed as empty on purpose that the program fills:\n" << filled;
}

// A scene added to the sequencer needs its installer call, its name and its
// successors: the program's own installers leave none of them out.
TEST(GameWiring, EveryNamedSceneIsInstalledWithANameAndInstalledSuccessors) {
  const WiringRun& run = wiringRun();
  ASSERT_TRUE(run.ended) << "the run failed or ended before system initialisation did";
  std::string faults;
  for (const std::string& line : run.scenes) faults += line + '\n';
  EXPECT_EQ(faults, "") << "scene entries left incomplete:\n" << faults;
}

// A kind's type row that the object type table refused (an id outside its
// family's runs, say) would never spawn: the program's wiring leaves none,
// and takes over no row of another kind.
TEST(GameWiring, EveryObjectTypeRowIsTakenAsAsked) {
  const WiringRun& run = wiringRun();
  ASSERT_TRUE(run.ended) << "the run failed or ended before system initialisation did";
  std::string faults;
  for (const std::string& line : run.faults) faults += line + '\n';
  EXPECT_EQ(faults, "") << "the wiring's faults:\n" << faults;
}

// A hook table's declaration, as its header gives it: where it is and its
// members in order, each with its array size (0: none; -1: a named constant).
struct WiringDecl {
  std::string header;
  std::vector<std::tuple<std::string, std::string, long>> members;  // type, name, array size
};

std::map<std::string, WiringDecl> wiringDecls() {
  namespace fs = std::filesystem;
  std::map<std::string, WiringDecl> decls;
  const fs::path root(KY_SOURCE_ROOT);
  const std::regex table(R"(([A-Z0-9_]+_(HOOKS|SERVICES|BACKEND)) \{)");
  const std::regex pointer(R"(\(\s*\*\s*(\w+)\s*(\[\s*(\w+)\s*\])?\s*\)\s*\()");
  const std::regex plain(R"((\w+)\s+(\w+)\s*(\[\s*(\w+)\s*\])?$)");
  for (fs::recursive_directory_iterator it(root), end; it != end; ++it) {
    const std::string name = it->path().filename().string();
    if (it->is_directory() && (name[0] == '.' || name == "build" || name == "tests" || name == "bench" || name == "fuzz")) {
      it.disable_recursion_pending();
      continue;
    }
    if (!it->is_regular_file() || it->path().extension() != ".h") continue;
    std::ifstream f(it->path());
    const std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    for (size_t at = text.find("\nstruct "); at != std::string::npos; at = text.find("\nstruct ", at + 1)) {
      const size_t open = text.find('\n', at + 1), close = text.find("\n};", at + 1);
      std::smatch m;
      const std::string head = text.substr(at + 8, open == std::string::npos ? std::string::npos : open - at - 8);
      if (close == std::string::npos || !std::regex_match(head, m, table)) continue;
      WiringDecl& d = decls[m[1]];
      d.header = fs::relative(it->path(), root).string();
      std::string body = std::regex_replace(text.substr(open, close - open), std::regex(R"(//[^\n]*)"), "");
      std::istringstream parts(body);
      std::string decl;
      while (std::getline(parts, decl, ';')) {
        decl = std::regex_replace(decl, std::regex(R"(\s+)"), " ");
        decl = std::regex_replace(decl, std::regex(R"(^ | $)"), "");
        if (decl.empty()) continue;
        std::smatch part;
        std::string type, member, size;
        if (std::regex_search(decl, part, pointer)) {
          member = part[1], size = part[3];
        } else if (std::regex_search(decl, part, plain)) {
          type = part[1], member = part[2], size = part[4];
        } else {
          member = "?" + decl;
        }
        const long count = size.empty() ? 0 : std::isdigit(static_cast<unsigned char>(size[0])) ? std::stol(size) : -1;
        d.members.emplace_back(type, member, count);
      }
    }
  }
  return decls;
}

// The names of a table's words ("slot", "slot[3]", "inner.slot"), from its
// header; one array sized by a named constant takes the words the others
// leave. Empty when the header cannot account for every word.
std::vector<std::string> wiringSlotNames(const std::string& table, const std::map<std::string, WiringDecl>& decls,
                                         const std::map<std::string, std::vector<std::string>>& words) {
  const auto d = decls.find(table);
  const auto w = words.find(table);
  if (d == decls.end() || w == words.end()) return {};
  long known = 0, open = 0;
  for (const auto& [type, member, count] : d->second.members) {
    const auto inner = words.find(type);
    if (inner != words.end()) known += static_cast<long>(inner->second.size());
    else if (count < 0) ++open;
    else known += count ? count : 1;
  }
  const long total = static_cast<long>(w->second.size());
  if (open > 1 || (open == 0 && known != total) || known > total) return {};
  std::vector<std::string> names;
  for (const auto& [type, member, count] : d->second.members) {
    if (words.count(type)) {
      for (const std::string& name : wiringSlotNames(type, decls, words)) names.push_back(member + "." + name);
      continue;
    }
    const long n = count < 0 ? total - known : count;
    if (n == 0) names.push_back(member);
    for (long i = 0; i < n; ++i) names.push_back(member + "[" + std::to_string(i) + "]");
  }
  if (static_cast<long>(names.size()) != total) return {};
  return names;
}

std::string wiringFilledWith(const std::string& function) {
  const std::string lambda = "::(lambda)";
  if (function.empty()) return "(empty)";
  if (function.size() > lambda.size() && function.compare(function.size() - lambda.size(), lambda.size(), lambda) == 0)
    return "a lambda in `" + function.substr(0, function.size() - lambda.size()) + "`";
  return "`" + function + "`";
}

// The index as docs/hook-index.md holds it. Tables nested in another (the
// draw backend's primitive states) are listed inside it.
std::string wiringIndex(const std::map<std::string, std::vector<std::string>>& tables,
                        std::vector<std::string>* faults) {
  const std::map<std::string, WiringDecl> decls = wiringDecls();
  std::set<std::string> nested;
  for (const auto& [table, words] : tables) {
    const auto d = decls.find(table);
    if (d == decls.end()) continue;
    for (const auto& member : d->second.members)
      if (tables.count(std::get<0>(member))) nested.insert(std::get<0>(member));
  }
  std::ostringstream out;
  out << "# Hook index\n\n"
         "Every slot of every hook table, with the function the program's wiring and\n"
         "start-up put in it (`app/gsGameWiring.cpp` and each folder's `…HooksFill`),\n"
         "so that a value that travels through a slot can be followed by reading.\n"
         "Generated by `tests/app/gsGameWiringTest.cpp`, which fails when this file\n"
         "differs from what the program does; do not edit it, make it again with\n\n"
         "    KY_WRITE_HOOK_INDEX=1 build/check/tests/test_app --gtest_filter='GameWiring.*'\n\n"
         "A slot left empty on purpose (docs/architecture.md, Layers) reads \"(empty)\".\n";
  for (const auto& [table, words] : tables) {
    if (nested.count(table)) continue;
    const std::vector<std::string> names = wiringSlotNames(table, decls, tables);
    if (names.empty()) {
      faults->push_back(table + ": its header's members do not account for its " + std::to_string(words.size()) + " words");
      continue;
    }
    out << "\n## `" << table << "` (`" << decls.at(table).header << "`)\n\n| slot | filled with |\n|---|---|\n";
    for (size_t i = 0; i < words.size(); ++i)
      out << "| `" << names[i] << "` | " << wiringFilledWith(words[i]) << " |\n";
  }
  return out.str();
}

TEST(GameWiring, TheHookIndexInTheDocsIsTheOneTheWiringMakes) {
  const WiringRun& run = wiringRun();
  ASSERT_TRUE(run.ended) << "the run failed or ended before system initialisation did";
  std::vector<std::string> faults;
  const std::string index = wiringIndex(run.words, &faults);
  for (const std::string& fault : faults) ADD_FAILURE() << fault;
  const std::string path = std::string(KY_SOURCE_ROOT) + "/docs/hook-index.md";
  const char* write = std::getenv("KY_WRITE_HOOK_INDEX");
  if (write && std::string(write) == "1") {
    std::ofstream(path) << index;
    return;
  }
  std::ifstream f(path);
  const std::string committed((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  EXPECT_TRUE(committed == index)
      << "docs/hook-index.md differs from the program's wiring; make it again with\n"
         "  KY_WRITE_HOOK_INDEX=1 build/check/tests/test_app --gtest_filter='GameWiring.*'";
}

}  // namespace
