// What -o does with a name that is already taken: a link to a regular file is written through,
// and a FIFO, a device, a folder, a link to a missing file, the scene being read or another
// output of the same run is refused, leaving every file as it was.
#include <gmock/gmock.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "case_name.h"
#include "cli_fixture.h"

namespace {

using testing::HasSubstr;

// Runs the command-line program against a small prepared folder and checks what the run leaves
// there. Each row of the table sets up the folder, supplies the output options, and states the
// exit code, pieces of the message and the folder's listing afterwards. One parameterized test
// body serves all the rows: it prepares, runs, then compares. Links are examined without being
// followed, so a link replaced by a file shows up as a difference.
constexpr int kExitUsageError = 2;

// What a folder holds: each name and its kind, as lstat sees it.
using TKinds = std::map<std::string, std::string>;

// lstat describes the link itself where stat would describe its target: x.png pointing at a FIFO
// gives "link to fifo", not "fifo". The target is the text stored in the link, unresolved, so
// relative links compare equal wherever the test folder lies. Any lstat failure reads as
// "missing".
std::string KindOf(const std::filesystem::path& path) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0) return "missing";
  if (S_ISLNK(info.st_mode)) return "link to " + std::filesystem::read_symlink(path).string();
  if (S_ISREG(info.st_mode)) return "file";
  if (S_ISDIR(info.st_mode)) return "folder";
  if (S_ISFIFO(info.st_mode)) return "fifo";
  if (S_ISCHR(info.st_mode)) return "character device";
  return "other";
}

// The listing is not recursive: a file inside "sub" does not appear, just "sub" itself as
// "folder". An empty folder gives an empty map, and the map's ordering makes the iteration order
// irrelevant.
TKinds KindsIn(const std::filesystem::path& folder) {
  TKinds kinds;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    kinds[entry.path().filename().string()] = KindOf(entry.path());
  return kinds;
}

void WriteText(const std::filesystem::path& path, const std::string& text) {
  // The temporary stream is destroyed at the end of this statement, so the text is flushed and the
  // file closed before the program under test starts. The parent folder must already exist.
  std::ofstream(path, std::ios::binary) << text;
}

struct TTargetCase {
  const char* name;
  // Prepares the folder of the targets; returns the options that follow "--segm 10".
  std::function<std::vector<std::string>(const std::filesystem::path& targets)> prepare;
  int exitCode;
  // Pieces rather than the whole message, because the path between them changes with the test
  // folder. An empty list also makes the test demand an empty stderr.
  std::vector<std::string> words;  // each in the message; none for a run that succeeds
  // Compared as a whole, so a stray extra file fails the case just as a missing one does.
  TKinds after;                    // what the folder of the targets holds afterwards
  // How files of the folder begin afterwards: a picture written, a scene left as it was.
  std::map<std::string, std::string> beginnings = {};
  // Being last in the aggregate, it can be given just after an explicit beginnings, even an empty
  // one.
  bool needsRoot = false;
};

// GoogleTest uses this to print the parameter; a failure then shows the case's name instead of the
// object's raw bytes.
std::ostream& operator<<(std::ostream& out, const TTargetCase& c) {
  return out << c.name;
}

// WithParamInterface adds the parameter alone; TestWithParam would bring in a second testing::Test
// base beside the one CliTest has.
class OutputTargetTest : public CliTest, public testing::WithParamInterface<TTargetCase> {};

TEST_P(OutputTargetTest, WritesOnlyARegularFileAndLeavesEverythingElse) {
  const TTargetCase& c = GetParam();
  if (c.needsRoot && geteuid() != 0) GTEST_SKIP() << "only root makes a device";
  // A subfolder of its own keeps anything else the fixture puts in its folder out of the listing.
  const std::filesystem::path targets = folder / "targets";
  std::filesystem::create_directory(targets);
  std::vector<std::string> arguments = {"--segm", "10"};
  // The preparation happens here, in the range expression, so the files and links exist before Run
  // is called.
  for (std::string& argument : c.prepare(targets)) arguments.push_back(std::move(argument));
  const TCliResult result = Run(arguments);
  EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
  for (const std::string& words : c.words) EXPECT_THAT(result.err, HasSubstr(words));
  // A refusal comes before anything is drawn, so nothing is counted.
  if (c.words.empty()) {
    EXPECT_EQ(result.err, "");
  } else {
    EXPECT_EQ(result.out, "");
  }
  EXPECT_EQ(KindsIn(targets), c.after);
  // A beginning is enough for a picture, whose signature identifies it, without fixing its encoded
  // bytes.
  for (const auto& [name, beginning] : c.beginnings)
    EXPECT_TRUE(ReadWholeFile(targets / name).starts_with(beginning)) << name;
  // The device a link names is still the device.
  EXPECT_EQ(KindOf("/dev/null"), "character device");
}

INSTANTIATE_TEST_SUITE_P(
    Targets, OutputTargetTest,
    testing::Values(
        TTargetCase{"LinkToAFile",
                    [](const std::filesystem::path& targets) {
                      std::filesystem::create_directory(targets / "sub");
                      WriteText(targets / "sub/real.png", "old");
                      // A relative link resolves from its own folder, here to
                      // targets/sub/real.png. Finding the PNG signature there in place of "old",
                      // with x.png still a link, proves the picture went through the link.
                      std::filesystem::create_symlink("sub/real.png", targets / "x.png");
                      return std::vector<std::string>{"-o", targets / "x.png"};
                    },
                    0,
                    {},
                    {{"sub", "folder"}, {"x.png", "link to sub/real.png"}},
                    {{"sub/real.png", "\x89PNG"}}},
        TTargetCase{"LinkToAFifo",
                    [](const std::filesystem::path& targets) {
                      // Nothing reads this FIFO, so an ordinary blocking open for writing would
                      // hang; its kind has to be found without one.
                      mkfifo((targets / "fifo").c_str(), 0600);
                      std::filesystem::create_symlink("fifo", targets / "x.png");
                      return std::vector<std::string>{"-o", targets / "x.png"};
                    },
                    kExitUsageError,
                    {"option '-o': cannot write '", "x.png': not a regular file (a FIFO)"},
                    {{"fifo", "fifo"}, {"x.png", "link to fifo"}}},
        TTargetCase{"FifoUnderThatName",
                    [](const std::filesystem::path& targets) {
                      mkfifo((targets / "x.png").c_str(), 0600);
                      return std::vector<std::string>{"-o", targets / "x.png"};
                    },
                    kExitUsageError,
                    {"x.png': not a regular file (a FIFO)"},
                    {{"x.png", "fifo"}}},
        TTargetCase{"LinkToTheNullDevice",
                    [](const std::filesystem::path& targets) {
                      std::filesystem::create_symlink("/dev/null", targets / "x.png");
                      return std::vector<std::string>{"-o", targets / "x.png"};
                    },
                    kExitUsageError,
                    {"x.png': not a regular file (a character device)"},
                    {{"x.png", "link to /dev/null"}}},
        TTargetCase{"DeviceUnderThatName",
                    [](const std::filesystem::path& targets) {
                      // On Linux, major 1 and minor 3 are the null device. Creating a device node
                      // needs privilege, hence the final true in this row.
                      mknod((targets / "x.png").c_str(), S_IFCHR | 0666, makedev(1, 3));
                      return std::vector<std::string>{"-o", targets / "x.png"};
                    },
                    kExitUsageError,
                    {"x.png': not a regular file (a character device)"},
                    {{"x.png", "character device"}},
                    {},
                    true},
        TTargetCase{"LinkToAMissingFile",
                    [](const std::filesystem::path& targets) {
                      // Opening the link with creation allowed would make missing.png, and the
                      // listing below would then have a second entry.
                      std::filesystem::create_symlink("missing.png", targets / "x.png");
                      return std::vector<std::string>{"-o", targets / "x.png"};
                    },
                    kExitUsageError,
                    {"x.png': a symbolic link to a missing file"},
                    {{"x.png", "link to missing.png"}}},
        TTargetCase{"FolderUnderThatName",
                    [](const std::filesystem::path& targets) {
                      // The expected reason is the system's own text for a directory, not the "not
                      // a regular file" wording of the other kinds.
                      std::filesystem::create_directory(targets / "x.png");
                      return std::vector<std::string>{"-o", targets / "x.png"};
                    },
                    kExitUsageError,
                    {"x.png': Is a directory"},
                    {{"x.png", "folder"}}},
        TTargetCase{"TheSceneBeingRead",
                    [](const std::filesystem::path& targets) {
                      // The scene carries a .png name so that one path can serve as both input and
                      // picture.
                      WriteText(targets / "s.png", "segm = '10'\n");
                      return std::vector<std::string>{"--scene", targets / "s.png", "-o",
                                                      targets / "s.png"};
                    },
                    kExitUsageError,
                    {"option '-o': '", "s.png' is the scene that '--scene' reads"},
                    {{"s.png", "file"}},
                    {{"s.png", "segm = '10'\n"}}},
        TTargetCase{"LinkToTheSceneBeingRead",
                    [](const std::filesystem::path& targets) {
                      WriteText(targets / "s.toml", "segm = '10'\n");
                      // The two paths differ as text but reach one file, so comparing names would
                      // not reveal the clash.
                      std::filesystem::create_symlink("s.toml", targets / "x.png");
                      return std::vector<std::string>{"--scene", targets / "s.toml", "-o",
                                                      targets / "x.png"};
                    },
                    kExitUsageError,
                    {"option '-o': '", "x.png' is the scene that '--scene' reads"},
                    {{"s.toml", "file"}, {"x.png", "link to s.toml"}}},
        // The picture would make the file the link names, and the mesh would replace it.
        TTargetCase{
            "MeshThroughALinkToThePicture",
            [](const std::filesystem::path& targets) {
              // The link dangles, as x.png does not exist yet, but the expected reason is the
              // clash with '-o', not the missing target.
              std::filesystem::create_symlink("x.png", targets / "x.obj");
              return std::vector<std::string>{"-o", targets / "x.png", "--mesh", targets / "x.obj"};
            },
            kExitUsageError,
            {"option '--mesh': '", "x.obj' is also written by '-o'"},
            {{"x.obj", "link to x.png"}}},
        TTargetCase{"SceneSavedAsThePicture",
                    [](const std::filesystem::path& targets) {
                      // The "./" spells the same file differently, and no file exists yet to
                      // compare by identity. The empty listing expected below means that not even
                      // the picture was written.
                      return std::vector<std::string>{"-o", targets / "x.png", "--save-scene",
                                                      targets / "./x.png"};
                    },
                    kExitUsageError,
                    {"option '--save-scene': '", "x.png' is also written by '-o'"},
                    {}}),
    CaseName<TTargetCase>);

}  // namespace
