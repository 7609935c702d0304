/*
 * Runs WriteFileSafely against a real folder: the tests put files, links, FIFOs or folders there,
 * write a few bytes to a name and compare the returned error, the content, the mode and the
 * folder's listing. An empty optional means success, and a failure is compared as the whole
 * message that CannotWrite builds. The listing matters as much as the content, since a temporary
 * left behind would show up in it as one name too many. Failures that need no more than a prepared
 * folder are rows of one table. Those that depend on the user or on a process limit have tests of
 * their own.
 */
#include "base/safe_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "temporary_folder.h"

namespace {

using TNames = std::vector<std::string>;

// "new" gives three bytes, without the literal's terminating zero, so a whole file's content can
// be compared with ==.
std::vector<uint8_t> Bytes(std::string_view text) {
  return {text.begin(), text.end()};
}

// Prepares files by a route that does not pass through the function under test. The stream is a
// temporary that is closed before the return, so the bytes are in the file when the next step
// looks at it.
void WriteWithStandardLibrary(const std::string& path, std::string_view text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Keeps the permission bits with setuid, setgid and sticky, and drops the file type. stat follows
// links, so a link gives the mode of the file it leads to. A failing stat gives 0, which equals
// none of the modes expected here.
mode_t ModeOf(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// The path is the one the caller passed: for a link the message names the link, not the file
// behind it.
std::string CannotWrite(const std::string& path, const std::string& reason) {
  return "cannot write '" + path + "': " + reason;
}

class SafeFileTest : public TemporaryFolderTest {};

TEST_F(SafeFileTest, CreatesTheFileWithTheModeOfANewFile) {
  // The umask belongs to the whole process, so it is put back before the first assertion can leave
  // the test. A new file's usual 0666 without the bits of 027 is 0640, a result that a fixed 0600
  // or 0644 would miss.
  const mode_t previousUmask = umask(027);
  const auto error = WriteFileSafely(PathOf("a.png"), Bytes("new"));
  umask(previousUmask);
  ASSERT_EQ(error, std::nullopt);
  EXPECT_EQ(ReadFileBytes(PathOf("a.png")), Bytes("new"));
  EXPECT_EQ(ModeOf(PathOf("a.png")), 0640u);
  EXPECT_EQ(Entries(), TNames{"a.png"});
}

TEST_F(SafeFileTest, ReplacesAFileAndKeepsItsMode) {
  // The old content is longer than the new, so overwriting without cutting the file would leave a
  // tail that the comparison finds.
  WriteWithStandardLibrary(PathOf("a.png"), "the old, longer content");
  // chmod is not subject to the umask, so the mode is exactly 0604. The usual umasks do not make
  // 0604 out of 0666, so a replacement that has it took it from the old file.
  chmod(PathOf("a.png").c_str(), 0604);
  ASSERT_EQ(WriteFileSafely(PathOf("a.png"), Bytes("new")), std::nullopt);
  EXPECT_EQ(ReadFileBytes(PathOf("a.png")), Bytes("new"));
  EXPECT_EQ(ModeOf(PathOf("a.png")), 0604u);
  EXPECT_EQ(Entries(), TNames{"a.png"});
}

TEST_F(SafeFileTest, ReplacesTheFileALinkNamesAndKeepsTheLink) {
  WriteWithStandardLibrary(PathOf("real.png"), "old");
  // A relative target counts from the link's own folder, not from the process's working folder.
  std::filesystem::create_symlink("real.png", PathOf("link.png"));
  ASSERT_EQ(WriteFileSafely(PathOf("link.png"), Bytes("new")), std::nullopt);
  EXPECT_TRUE(std::filesystem::is_symlink(PathOf("link.png")));
  EXPECT_EQ(ReadFileBytes(PathOf("real.png")), Bytes("new"));
  EXPECT_EQ(Entries(), (TNames{"link.png", "real.png"}));
}

// The temporary goes beside the file at the chain's end, where the rename can replace it.
TEST_F(SafeFileTest, ReplacesTheFileAChainOfLinksEndsAtInItsOwnFolder) {
  std::filesystem::create_directory(PathOf("sub"));
  WriteWithStandardLibrary(PathOf("sub/real.png"), "old");
  chmod(PathOf("sub/real.png").c_str(), 0604);
  std::filesystem::create_symlink("sub/real.png", PathOf("second.png"));
  std::filesystem::create_symlink("second.png", PathOf("first.png"));
  ASSERT_EQ(WriteFileSafely(PathOf("first.png"), Bytes("new")), std::nullopt);
  EXPECT_EQ(std::filesystem::read_symlink(PathOf("first.png")), "second.png");
  EXPECT_EQ(std::filesystem::read_symlink(PathOf("second.png")), "sub/real.png");
  EXPECT_EQ(ReadFileBytes(PathOf("sub/real.png")), Bytes("new"));
  EXPECT_EQ(ModeOf(PathOf("sub/real.png")), 0604u);
  EXPECT_EQ(Entries(), (TNames{"first.png", "second.png", "sub"}));
  // Entries shows "sub" as one name and not what lies in it, so the subfolder is counted apart:
  // one entry means that no temporary stayed beside real.png.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(PathOf("sub")), {}), 1);
}

// Renaming over the device a link names would, for root, put a plain file in its place.
TEST_F(SafeFileTest, LeavesTheDeviceALinkNamesAsItIs) {
  std::filesystem::create_symlink("/dev/null", PathOf("a.png"));
  EXPECT_EQ(WriteFileSafely(PathOf("a.png"), Bytes("new")),
            CannotWrite(PathOf("a.png"), "not a regular file (a character device)"));
  struct stat info;
  ASSERT_EQ(stat("/dev/null", &info), 0);
  EXPECT_TRUE(S_ISCHR(info.st_mode));
  // A temporary made beside the device would not appear in the test's own folder, so /dev itself
  // is searched for names that begin with ".null.".
  for (const auto& entry : std::filesystem::directory_iterator("/dev"))
    EXPECT_FALSE(entry.path().filename().string().starts_with(".null.")) << entry.path();
}

// A name that is not UTF-8 must not turn into U+FFFD or any other name.
TEST_F(SafeFileTest, TakesANameByteForByte) {
  // These three bytes are U+FFFD in UTF-8. The file exists beforehand, so a write that converted
  // \xe9 to that character would land on it and change "other".
  const std::string replacementCharacter = "\xef\xbf\xbd.png";
  WriteWithStandardLibrary(PathOf(replacementCharacter), "other");
  ASSERT_EQ(WriteFileSafely(PathOf("\xe9.png"), Bytes("new")), std::nullopt);
  EXPECT_EQ(ReadFileBytes(PathOf("\xe9.png")), Bytes("new"));
  EXPECT_EQ(ReadFileBytes(PathOf(replacementCharacter)), Bytes("other"));
  EXPECT_EQ(Entries(), (TNames{"\xe9.png", replacementCharacter}));
}

// The temporary's name is longer than the target's, yet must fit where the target's fits.
TEST_F(SafeFileTest, TakesTheLongestName) {
  // Linux file systems commonly allow 255 bytes in a name, so a temporary named by adding to the
  // whole target name would be refused as too long.
  const std::string name(255, 'n');
  ASSERT_EQ(WriteFileSafely(PathOf(name), Bytes("new")), std::nullopt);
  EXPECT_EQ(Entries(), TNames{name});
}

// The table is built before a test has its folder, so each case carries a function to run on the
// folder instead of a finished path. The reason is the message's end; the test puts the path in
// front of it.
struct TFailureCase {
  const char* name;
  // Prepares the folder and returns the name to write.
  std::function<std::string(const std::string& folder)> prepare;
  const char* reason;
};

// GoogleTest prints a parameter through this operator; without it a failing case would be shown as
// raw bytes.
std::ostream& operator<<(std::ostream& out, const TFailureCase& failure) {
  return out << failure.name;
}

// WithParamInterface adds the parameter alone. TestWithParam would bring in testing::Test a second
// time beside the folder fixture's.
class SafeFileFailureTest : public TemporaryFolderTest,
                            public testing::WithParamInterface<TFailureCase> {};

TEST_P(SafeFileFailureTest, SaysWhyAndLeavesTheFolderAsItWas) {
  const std::string path = GetParam().prepare(folder.string());
  // Taken after the preparation, so the list holds what the case itself made, and a difference can
  // come only from the write.
  const TNames before = Entries();
  EXPECT_EQ(WriteFileSafely(path, Bytes("new")), CannotWrite(path, GetParam().reason));
  EXPECT_EQ(Entries(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, SafeFileFailureTest,
    testing::Values(TFailureCase{"MissingFolder",
                                 [](const std::string& folder) {
                                   return folder + "/missing/a.png";
                                 },
                                 "No such file or directory"},
                    TFailureCase{"FolderUnderThatName",
                                 [](const std::string& folder) {
                                   std::filesystem::create_directory(folder + "/a.png");
                                   return folder + "/a.png";
                                 },
                                 "Is a directory"},
                    TFailureCase{"FileForAFolder",
                                 [](const std::string& folder) {
                                   WriteWithStandardLibrary(folder + "/a", "old");
                                   return folder + "/a/b.png";
                                 },
                                 "Not a directory"},
                    TFailureCase{"FifoUnderThatName",
                                 [](const std::string& folder) {
                                   // Opening a FIFO for writing normally waits for a reader, and
                                   // there is none here: the type has to be found out without such
                                   // an open, or the test would hang.
                                   mkfifo((folder + "/a.png").c_str(), 0600);
                                   return folder + "/a.png";
                                 },
                                 "not a regular file (a FIFO)"},
                    TFailureCase{"LinkToAFifo",
                                 [](const std::string& folder) {
                                   mkfifo((folder + "/fifo").c_str(), 0600);
                                   std::filesystem::create_symlink("fifo", folder + "/a.png");
                                   return folder + "/a.png";
                                 },
                                 "not a regular file (a FIFO)"},
                    TFailureCase{"LinkToAFolder",
                                 [](const std::string& folder) {
                                   std::filesystem::create_directory(folder + "/sub");
                                   std::filesystem::create_symlink("sub", folder + "/a.png");
                                   return folder + "/a.png";
                                 },
                                 "Is a directory"},
                    // A file is made only at a name the user gave, never where a link points.
                    TFailureCase{"LinkToAMissingFile",
                                 [](const std::string& folder) {
                                   // The listing must stay at a.png alone; following the link with
                                   // a plain creating open would make b.png.
                                   std::filesystem::create_symlink("b.png", folder + "/a.png");
                                   return folder + "/a.png";
                                 },
                                 "a symbolic link to a missing file"},
                    TFailureCase{"ChainToAMissingFile",
                                 [](const std::string& folder) {
                                   std::filesystem::create_symlink("c.png", folder + "/b.png");
                                   std::filesystem::create_symlink("b.png", folder + "/a.png");
                                   return folder + "/a.png";
                                 },
                                 "a symbolic link to a missing file"},
                    TFailureCase{"LinksInALoop",
                                 [](const std::string& folder) {
                                   std::filesystem::create_symlink("b.png", folder + "/a.png");
                                   std::filesystem::create_symlink("a.png", folder + "/b.png");
                                   return folder + "/a.png";
                                 },
                                 "Too many levels of symbolic links"}),
    [](const testing::TestParamInfo<TFailureCase>& info) { return std::string(info.param.name); });

// Root may write any file, so only another user sees the refusal.
TEST_F(SafeFileTest, KeepsAFileTheUserMayNotWrite) {
  if (geteuid() == 0) GTEST_SKIP() << "root may write every file";
  WriteWithStandardLibrary(PathOf("a.png"), "old");
  // Replacing a file by a rename needs permission for the folder, not for the file, so the rename
  // alone would succeed here. The refusal shows that the file's own permission counts too.
  chmod(PathOf("a.png").c_str(), 0444);
  EXPECT_EQ(WriteFileSafely(PathOf("a.png"), Bytes("new")),
            CannotWrite(PathOf("a.png"), "Permission denied"));
  EXPECT_EQ(ReadFileBytes(PathOf("a.png")), Bytes("old"));
  EXPECT_EQ(Entries(), TNames{"a.png"});
}

// In a child process: writes 4000 bytes under a limit of 1000 and prints the message.
[[noreturn]] void WriteBeyondTheSizeLimit(const std::string& path) {
  // The limit is set for the whole process and cannot be raised again without privilege, hence the
  // child process.
  const rlimit limit = {1000, 1000};
  setrlimit(RLIMIT_FSIZE, &limit);
  // Going over the limit raises SIGXFSZ, which ends a process by default. The test needs the write
  // to return an error instead, so this comes before the write.
  ReportFileSizeLimitAsError();
  const auto error = WriteFileSafely(path, std::vector<uint8_t>(4000, 'x'));
  // EXPECT_EXIT matches its pattern against the child's stderr, and "written" does not match it.
  std::fputs(error.value_or("written").c_str(), stderr);
  std::exit(0);
}

// A disk that fills up midway, played by the file-size limit: the old picture survives whole.
TEST_F(SafeFileTest, KeepsTheOldFileWhenTheWriteStopsMidway) {
  const std::string path = PathOf("a.png");
  WriteWithStandardLibrary(path, "old");
  EXPECT_EXIT(WriteBeyondTheSizeLimit(path), testing::ExitedWithCode(0),
              "cannot write '.*/a.png': File too large");
  // The child shares the file system, so its effect is seen here. Writing in place would have left
  // x's where "old" was.
  EXPECT_EQ(ReadFileBytes(path), Bytes("old"));
  EXPECT_EQ(Entries(), TNames{"a.png"});
}

}  // namespace
