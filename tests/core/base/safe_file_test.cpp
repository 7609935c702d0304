/*
 * Writes files through WriteFileSafely and then examines what is left in the test's folder: the
 * bytes, the permission bits and the list of names. Comparing that list shows that no temporary
 * file stays behind, after a success or after a failure. Success is std::nullopt and a failure is
 * the exact text built by CannotWrite, so the tests compare the returned value directly. Failures
 * that need only a prepared folder share one parameterized test, while the size limit needs a
 * child process because it applies to the whole process.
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

std::vector<uint8_t> Bytes(std::string_view text) {
  return {text.begin(), text.end()};
}

void WriteWithStandardLibrary(const std::string& path, std::string_view text) {
  // The stream is a temporary that closes at the end of the statement, so the content is in the
  // file before the caller goes on.
  std::ofstream(path, std::ios::binary) << text;
}

mode_t ModeOf(const std::string& path) {
  struct stat info;
  // The mask removes the file type and keeps the permission and special bits. A file that cannot
  // be examined gives 0, which matches none of the expected modes.
  return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

std::string CannotWrite(const std::string& path, const std::string& reason) {
  return "cannot write '" + path + "': " + reason;
}

class SafeFileTest : public TemporaryFolderTest {};

TEST_F(SafeFileTest, CreatesTheFileWithTheModeOfANewFile) {
  // The umask is shared by the whole process, so it is restored before the ASSERT, which may leave
  // the test. A new file starts from 0666, and 0666 without 027 is 0640.
  const mode_t previousUmask = umask(027);
  const auto error = WriteFileSafely(PathOf("a.png"), Bytes("new"));
  umask(previousUmask);
  ASSERT_EQ(error, std::nullopt);
  EXPECT_EQ(ReadFileBytes(PathOf("a.png")), Bytes("new"));
  EXPECT_EQ(ModeOf(PathOf("a.png")), 0640u);
  EXPECT_EQ(Entries(), TNames{"a.png"});
}

TEST_F(SafeFileTest, ReplacesAFileAndKeepsItsMode) {
  // The old content is longer than the new, so a tail left over from it would show in the
  // comparison. Mode 0604 differs from what a usual umask of 022 gives a new file, 0644.
  WriteWithStandardLibrary(PathOf("a.png"), "the old, longer content");
  chmod(PathOf("a.png").c_str(), 0604);
  ASSERT_EQ(WriteFileSafely(PathOf("a.png"), Bytes("new")), std::nullopt);
  EXPECT_EQ(ReadFileBytes(PathOf("a.png")), Bytes("new"));
  EXPECT_EQ(ModeOf(PathOf("a.png")), 0604u);
  EXPECT_EQ(Entries(), TNames{"a.png"});
}

TEST_F(SafeFileTest, ReplacesTheFileALinkNamesAndKeepsTheLink) {
  WriteWithStandardLibrary(PathOf("real.png"), "old");
  std::filesystem::create_symlink("real.png", PathOf("link.png"));
  ASSERT_EQ(WriteFileSafely(PathOf("link.png"), Bytes("new")), std::nullopt);
  // Renaming a temporary onto the given path would replace the link itself, so the link has to be
  // resolved before the file is replaced.
  EXPECT_TRUE(std::filesystem::is_symlink(PathOf("link.png")));
  EXPECT_EQ(ReadFileBytes(PathOf("real.png")), Bytes("new"));
  EXPECT_EQ(Entries(), (TNames{"link.png", "real.png"}));
}

// A name that is not UTF-8 must not turn into U+FFFD or any other name.
TEST_F(SafeFileTest, TakesANameByteForByte) {
  // The single byte E9 is not valid UTF-8. A lossy conversion would turn it into U+FFFD, whose
  // bytes are those of this name, and so would overwrite this file.
  const std::string replacementCharacter = "\xef\xbf\xbd.png";
  WriteWithStandardLibrary(PathOf(replacementCharacter), "other");
  ASSERT_EQ(WriteFileSafely(PathOf("\xe9.png"), Bytes("new")), std::nullopt);
  EXPECT_EQ(ReadFileBytes(PathOf("\xe9.png")), Bytes("new"));
  EXPECT_EQ(ReadFileBytes(PathOf(replacementCharacter)), Bytes("other"));
  EXPECT_EQ(Entries(), (TNames{"\xe9.png", replacementCharacter}));
}

// The temporary's name is longer than the target's, yet must fit where the target's fits.
TEST_F(SafeFileTest, TakesTheLongestName) {
  // 255 bytes is the longest file name on the usual Linux file systems, so a temporary named by
  // adding a suffix to it could not be created.
  const std::string name(255, 'n');
  ASSERT_EQ(WriteFileSafely(PathOf(name), Bytes("new")), std::nullopt);
  EXPECT_EQ(Entries(), TNames{name});
}

struct TFailureCase {
  // Also becomes part of the test's name, where only letters, digits and underscores are allowed.
  const char* name;
  // Prepares the folder and returns the name to write.
  std::function<std::string(const std::string& folder)> prepare;
  // The system's own error text, compared word for word.
  const char* reason;
};

std::ostream& operator<<(std::ostream& out, const TFailureCase& failure) {
  return out << failure.name;
}

class SafeFileFailureTest : public TemporaryFolderTest,
                            public testing::WithParamInterface<TFailureCase> {};

TEST_P(SafeFileFailureTest, SaysWhyAndLeavesTheFolderAsItWas) {
  const std::string path = GetParam().prepare(folder.string());
  // Taken after the preparation, which may itself add entries to the folder.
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
                                 "Not a directory"}),
    [](const testing::TestParamInfo<TFailureCase>& info) { return std::string(info.param.name); });

// Root may write any file, so only another user sees the refusal.
TEST_F(SafeFileTest, KeepsAFileTheUserMayNotWrite) {
  if (geteuid() == 0) GTEST_SKIP() << "root may write every file";
  // Renaming over a file needs write permission on the folder only, so mode 0444 would not stop a
  // replacement by itself; the refusal has to come from looking at the file's own permission.
  WriteWithStandardLibrary(PathOf("a.png"), "old");
  chmod(PathOf("a.png").c_str(), 0444);
  EXPECT_EQ(WriteFileSafely(PathOf("a.png"), Bytes("new")),
            CannotWrite(PathOf("a.png"), "Permission denied"));
  EXPECT_EQ(ReadFileBytes(PathOf("a.png")), Bytes("old"));
  EXPECT_EQ(Entries(), TNames{"a.png"});
}

// In a child process: writes 4000 bytes under a limit of 1000 and prints the message.
[[noreturn]] void WriteBeyondTheSizeLimit(const std::string& path) {
  const rlimit limit = {1000, 1000};
  setrlimit(RLIMIT_FSIZE, &limit);
  // By default the system ends a process that writes past this limit with SIGXFSZ. That must be
  // switched off before the write, so that the write fails with an error WriteFileSafely can
  // report.
  ReportFileSizeLimitAsError();
  const auto error = WriteFileSafely(path, std::vector<uint8_t>(4000, 'x'));
  // If the write succeeded, "written" would not match the expected pattern and the test would
  // fail. The exit code is 0 either way, so the message alone decides.
  std::fputs(error.value_or("written").c_str(), stderr);
  std::exit(0);
}

// A disk that fills up midway, played by the file-size limit: the old picture survives whole.
TEST_F(SafeFileTest, KeepsTheOldFileWhenTheWriteStopsMidway) {
  const std::string path = PathOf("a.png");
  WriteWithStandardLibrary(path, "old");
  EXPECT_EXIT(WriteBeyondTheSizeLimit(path), testing::ExitedWithCode(0),
              "cannot write '.*/a.png': File too large");
  EXPECT_EQ(ReadFileBytes(path), Bytes("old"));
  EXPECT_EQ(Entries(), TNames{"a.png"});
}

}  // namespace
