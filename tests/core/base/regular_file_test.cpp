// The reader of regular files refuses every other kind of file at once, and IsSameFile tells
// two names of one file from names of two.
#include "base/regular_file.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "case_name.h"
#include "temporary_folder.h"

namespace {

// The most bytes the reader is given in these cases.
constexpr size_t kCap = 10;

// The temporary stream is destroyed at the end of the statement, which flushes and closes the
// file, so its content is complete before anything reads it. An existing file is replaced.
void WriteText(const std::string& path, std::string_view text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A socket's name in the folder; the name stays when the socket is closed.
std::string BindSocket(const std::string& path) {
  // The address starts zeroed and the copy below leaves out the last byte, so the path stays
  // terminated. The path has to fit into sun_path, which is only about a hundred bytes long.
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  // bind alone creates the name in the file system; nobody has to listen on the socket. The check
  // is EXPECT because ASSERT cannot be used in a function that returns a value.
  EXPECT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  close(fd);
  return path;
}

// The table is built when the tests are registered, before a test has its folder. A case therefore
// holds a function that creates its files later, in the folder it is given.
struct TReadCase {
  const char* name;
  // Prepares the folder and returns the name to read.
  std::function<std::string(const std::string& folder)> prepare;
  const char* reason;  // empty: the file reads as "0123456789"
};

// GoogleTest prints the parameter with this operator; without it, it would fall back to dumping
// the bytes of the struct.
std::ostream& operator<<(std::ostream& out, const TReadCase& c) {
  return out << c.name;
}

// TemporaryFolderTest already brings testing::Test, so only the parameter interface is added.
// TestWithParam would bring in testing::Test a second time.
class ReadRegularFileTest : public TemporaryFolderTest,
                            public testing::WithParamInterface<TReadCase> {};

TEST_P(ReadRegularFileTest, ReadsOnlyARegularFileWithinTheCap) {
  const std::string path = GetParam().prepare(folder.string());
  // A reader that waits for a FIFO's writer would hang here; the alarm ends the program instead.
  alarm(10);
  // Opening a FIFO for reading normally blocks until someone opens it for writing. SIGALRM is not
  // handled here, and its default action ends the process.
  const TFileText read = ReadRegularFile(path, kCap);
  // Cancels the pending alarm, which would otherwise end the program during a later test.
  alarm(0);
  // The reason is dereferenced, so a case must give an empty string and not a null pointer when
  // the file is to be read.
  if (*GetParam().reason == '\0') {
    // ASSERT leaves the test here, before the next line would dereference an empty Text.
    ASSERT_TRUE(read.Text) << read.Reason;
    EXPECT_EQ(*read.Text, "0123456789");
  } else {
    EXPECT_FALSE(read.Text);
    EXPECT_EQ(read.Reason, GetParam().reason);
  }
}

// The cap is inclusive: ten bytes are read and eleven are refused. The reason for that refusal
// contains the number, so it has to change together with kCap. Links are followed first and the
// file they lead to is judged, which is why a link to a file reads and a link to a FIFO is refused
// with the FIFO's own reason.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ReadRegularFileTest,
    testing::Values(
        TReadCase{"FileOfTheCap",
                  [](const std::string& folder) {
                    WriteText(folder + "/a", "0123456789");
                    return folder + "/a";
                  },
                  ""},
        TReadCase{"LinkToAFile",
                  [](const std::string& folder) {
                    WriteText(folder + "/a", "0123456789");
                    // The target of a symbolic link is resolved from the folder of the link and
                    // not from the working directory, so the bare name "a" is enough.
                    std::filesystem::create_symlink("a", folder + "/link");
                    return folder + "/link";
                  },
                  ""},
        TReadCase{"OneByteOverTheCap",
                  [](const std::string& folder) {
                    WriteText(folder + "/a", "0123456789+");
                    return folder + "/a";
                  },
                  "larger than 10 bytes"},
        TReadCase{"Missing", [](const std::string& folder) { return folder + "/none"; },
                  "No such file or directory"},
        TReadCase{"Folder", [](const std::string& folder) { return folder; }, "Is a directory"},
        TReadCase{"FifoWithoutAWriter",
                  [](const std::string& folder) {
                    // Nothing ever opens the FIFO for writing, so a plain blocking open would wait
                    // without end.
                    mkfifo((folder + "/fifo").c_str(), 0600);
                    return folder + "/fifo";
                  },
                  "not a regular file (a FIFO)"},
        TReadCase{"LinkToAFifo",
                  [](const std::string& folder) {
                    mkfifo((folder + "/fifo").c_str(), 0600);
                    std::filesystem::create_symlink("fifo", folder + "/link");
                    return folder + "/link";
                  },
                  "not a regular file (a FIFO)"},
        TReadCase{"DeviceThatNeverEnds", [](const std::string&) { return "/dev/zero"; },
                  "not a regular file (a character device)"},
        TReadCase{"Socket",
                  [](const std::string& folder) { return BindSocket(folder + "/socket"); },
                  "not a regular file (a socket)"}),
    CaseName<TReadCase>);

// Where the reader stops at the cap, a file that the system reports as empty is still read.
TEST(ReadRegularFile, ReadsAFileWhoseSizeIsNotKnownBeforehand) {
  // Files under /proc report a size of 0 although reading them yields text, so the reported size
  // cannot tell how much to read. The cap of 1 << 20 is 1048576 bytes, far more than this file
  // holds.
  const TFileText read = ReadRegularFile("/proc/self/status", 1 << 20);
  ASSERT_TRUE(read.Text) << read.Reason;
  EXPECT_NE(read.Text->find("Name:"), std::string::npos);
}

// The functions put the folder in front of both names, so the test passes them on as they are. As
// in TReadCase, they run only once the folder exists.
struct TSameFileCase {
  const char* name;
  // Prepares the folder and returns the two names, relative to it.
  std::function<std::pair<std::string, std::string>(const std::string& folder)> prepare;
  bool same;
};

std::ostream& operator<<(std::ostream& out, const TSameFileCase& c) {
  return out << c.name;
}

// The parameter interface is added to the folder fixture in the same way as for
// ReadRegularFileTest.
class IsSameFileTest : public TemporaryFolderTest,
                       public testing::WithParamInterface<TSameFileCase> {};

TEST_P(IsSameFileTest, ComparesTheFilesTheNamesLeadTo) {
  const auto [first, second] = GetParam().prepare(folder.string());
  EXPECT_EQ(IsSameFile(first, second), GetParam().same);
  // The answer must not depend on the order of the names, which matters most where only one of
  // them exists or is a link.
  EXPECT_EQ(IsSameFile(second, first), GetParam().same);
}

// Names of existing files are the same when they lead to one file, whatever its content. Names of
// files that do not exist yet are the same when creating them would make one file in one place, so
// there the folder and the last part of the name decide.
INSTANTIATE_TEST_SUITE_P(
    Names, IsSameFileTest,
    testing::Values(TSameFileCase{"OneName",
                                  [](const std::string& folder) {
                                    WriteText(folder + "/a", "a");
                                    return std::pair(folder + "/a", folder + "/a");
                                  },
                                  true},
                    TSameFileCase{"LinkAndItsFile",
                                  [](const std::string& folder) {
                                    WriteText(folder + "/a", "a");
                                    std::filesystem::create_symlink("a", folder + "/link");
                                    return std::pair(folder + "/link", folder + "/a");
                                  },
                                  true},
                    TSameFileCase{"HardLinks",
                                  [](const std::string& folder) {
                                    WriteText(folder + "/a", "a");
                                    // A hard link is a second name of equal standing, with no link
                                    // to follow. Comparing resolved paths would call the two
                                    // different; only the identity of the file shows that they are
                                    // one.
                                    std::filesystem::create_hard_link(folder + "/a", folder + "/b");
                                    return std::pair(folder + "/a", folder + "/b");
                                  },
                                  true},
                    TSameFileCase{"TwoFilesOfOneContent",
                                  [](const std::string& folder) {
                                    WriteText(folder + "/a", "a");
                                    WriteText(folder + "/b", "a");
                                    return std::pair(folder + "/a", folder + "/b");
                                  },
                                  false},
                    TSameFileCase{"OneNewNameSpelledTwoWays",
                                  [](const std::string& folder) {
                                    // The folder has to exist because the second spelling goes
                                    // through "sub/.."; only the last part, "new", is missing.
                                    std::filesystem::create_directory(folder + "/sub");
                                    return std::pair(folder + "/sub/new",
                                                     folder + "/./sub/../sub/new");
                                  },
                                  true},
                    TSameFileCase{"LinkToANewName",
                                  [](const std::string& folder) {
                                    std::filesystem::create_directory(folder + "/sub");
                                    // The link dangles: its target is never created. Writing
                                    // through the link would create sub/new, so both names stand
                                    // for the same future file.
                                    std::filesystem::create_symlink("sub/new", folder + "/link");
                                    return std::pair(folder + "/link", folder + "/sub/new");
                                  },
                                  true},
                    TSameFileCase{"TwoNewNames",
                                  [](const std::string& folder) {
                                    return std::pair(folder + "/new", folder + "/other");
                                  },
                                  false},
                    TSameFileCase{"OneNewNameInTwoFolders",
                                  [](const std::string& folder) {
                                    std::filesystem::create_directory(folder + "/sub");
                                    // Both names end in "new", so comparing the last part alone
                                    // would wrongly make them equal.
                                    return std::pair(folder + "/new", folder + "/sub/new");
                                  },
                                  false},
                    TSameFileCase{"AFileAndANewName",
                                  [](const std::string& folder) {
                                    WriteText(folder + "/a", "a");
                                    // Only the first file exists, so there is no second file whose
                                    // identity could be compared.
                                    return std::pair(folder + "/a", folder + "/new");
                                  },
                                  false}),
    CaseName<TSameFileCase>);

}  // namespace
