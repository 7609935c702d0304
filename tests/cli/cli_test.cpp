// penumbrix-render from the outside: its options, messages, exit codes and picture files.
#include <gmock/gmock.h>

#include <QImage>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "cli_fixture.h"
#include "run/panel_model.h"
#include "run/picture_defaults.h"

namespace {

using testing::EndsWith;
using testing::HasSubstr;

// These are the statuses as the shell sees them. 1 means the scene itself fails to compile or
// draw, 2 that the command line is refused, and 3 that standard output took no bytes. A picture
// file that cannot be opened counts as 2, since its path came from an option; 3 is for lost
// printed text only.
constexpr int kExitRunError = 1;
constexpr int kExitUsageError = 2;
constexpr int kExitOutputError = 3;

// The small grid keeps these runs quick; what they test does not depend on the grid.
const std::vector<std::string> kQuick = {"--segm", "10"};

// The quick options go in front, so a test that names its own grid still gets it: of two --segm
// the later one holds. Quick({"--segm", "3*4"}) runs with --segm 10 --segm 3*4 and samples 12 x 12
// = 144 quads. The vector is taken by value, so the caller's list stays as it was.
std::vector<std::string> Quick(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), kQuick.begin(), kQuick.end());
  return arguments;
}

// A colour's default as the help shows it: "[R,G,B]".
std::string BracketedColour(const TRGB& colour) {
  // Red 255, green 128 and blue 0 give "[255,128,0]", with no spaces. std::to_string writes each
  // channel as a number even if its type is as narrow as a char.
  std::string text = "[";
  text += std::to_string(colour.R) + "," + std::to_string(colour.G) + ",";
  text += std::to_string(colour.B) + "]";
  return text;
}

// The line of the text that begins with the prefix, or an empty text.
std::string LineStartingWith(const std::string& text, const std::string& prefix) {
  // getline drops the newline, so the returned line can be matched with EndsWith. The first
  // matching line wins. An empty result fails any matcher that expects some text, so a missing
  // help line shows up as a failure and not as a skipped check.
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with(prefix)) return line;
  }
  return {};
}

// Every edit box with an option has a line of its own: the option, the box's meaning, its default.
TEST_F(CliTest, HelpListsTheOptionOfEveryEditBoxWithItsMeaningAndDefault) {
  const TCliResult result = Run({"--help"});
  EXPECT_EQ(result.exitCode, 0);
  for (const TEditBoxInfo& box : kEditBoxes) {
    // A box without an option has no help line to look for, and building a std::string from its
    // null pointer would be undefined. The top limit is such a box: --y2 is refused as an unknown
    // option.
    if (box.option == nullptr) continue;
    // The two spaces in front and " VALUE " behind pin the whole option name, so an option that
    // merely begins with the same letters cannot match.
    const std::string line =
        LineStartingWith(result.out, "  " + std::string(box.option) + " VALUE ");
    // Only the end of the line is compared, which leaves the padding between the option and its
    // meaning free to change. The box's name is printed on failure, because the loop would
    // otherwise not tell which box broke.
    EXPECT_THAT(line, EndsWith(std::string(" ") + box.meaning + " [" + box.defaultText + "]"))
        << box.name;
  }
}

TEST_F(CliTest, HelpListsTheOtherOptionsWithTheDefaultColours) {
  const TCliResult result = Run({"--help"});
  EXPECT_EQ(result.exitCode, 0);
  // The expected text is built from the same constants the program's defaults come from, so
  // changing a default colour needs no edit here, while a help text with a stale colour fails.
  EXPECT_THAT(LineStartingWith(result.out, "  --right-color COLOUR "),
              EndsWith(BracketedColour(kDefaultRightColor)));
  EXPECT_THAT(LineStartingWith(result.out, "  --wrong-color COLOUR "),
              EndsWith(BracketedColour(kDefaultWrongColor)));
  // Options with a short form start two spaces in and those without start six in, so that the long
  // names line up. The space that ends each text makes sure the name or the placeholder ends
  // there.
  for (const char* text : {"  -o, --output FILE ", "      --mesh FILE ", "      --threads N ",
                           "      --fit ", "  -h, --help ", "      --version "}) {
    EXPECT_THAT(result.out, HasSubstr(text));
  }
  EXPECT_THAT(result.out, HasSubstr(std::to_string(kCanvasWidth) + " x " +
                                    std::to_string(kCanvasHeight) + " pixels"));
  // The bottom limit's meaning names the aspect the top limit keeps.
  EXPECT_THAT(LineStartingWith(result.out, "  --y1 VALUE "),
              HasSubstr(std::to_string(kClientWidth) + " x " + std::to_string(kClientHeight)));
}

TEST_F(CliTest, VersionNamesTheProgram) {
  const TCliResult result = Run({"--version"});
  EXPECT_EQ(result.exitCode, 0);
  // Adjacent string literals are joined at compile time, so PENUMBRIX_VERSION must expand to a
  // quoted literal. The whole output is compared, so an extra line or a missing newline fails too.
  EXPECT_EQ(result.out, "penumbrix-render " PENUMBRIX_VERSION "\n");
}

TEST_F(CliTest, WithoutAnOutputFileTheRunOnlyCountsTheQuads) {
  // A grid of 4 segments has 4 x 4 = 16 quads. All four parameter limits are given, and no -o, so
  // the count line is the only thing this run has to show.
  const TCliResult result =
      Run({"--segm", "4", "--r1", "0", "--r2", "1", "--s1", "0", "--s2", "1"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, "16 quads sampled\n");
  EXPECT_EQ(result.err, "");
}

// With the eye at the origin only the floor is drawn; the line counts the quads sampled, which
// the eye does not change.
TEST_F(CliTest, TheLineCountsTheQuadsSampledWhetherOrNotTheyAreDrawn) {
  // Both runs use the 10-segment grid, so both must report 10 x 10 = 100 quads. The last check
  // proves that the distance did change the picture; without it, equal counts would also come from
  // a --dist that was ignored.
  const TCliResult nearEye = Run(Quick({"--dist", "0", "-o", PathOf("near.png")}));
  const TCliResult farEye = Run(Quick({"-o", PathOf("far.png")}));
  ASSERT_EQ(nearEye.exitCode, 0) << nearEye.err;
  ASSERT_EQ(farEye.exitCode, 0) << farEye.err;
  EXPECT_EQ(nearEye.out, "100 quads sampled\n");
  EXPECT_EQ(farEye.out, nearEye.out);
  EXPECT_NE(ReadWholeFile(PathOf("near.png")), ReadWholeFile(PathOf("far.png")));
}

// One refused command line. The name becomes part of the test's name, so within the suite it must
// be unique and made of letters and digits.
struct UsageErrorCase {
  const char* name;
  std::vector<std::string> arguments;
  // It is searched for as a part of the message, so a case may give just the quoted option or pin
  // the full wording.
  const char* named;  // what the message must name
};

// GoogleTest prints a failing parameter through this operator. Without it the struct would be
// shown as raw bytes. It has to stay in the namespace of the struct to be found.
std::ostream& operator<<(std::ostream& out, const UsageErrorCase& c) {
  return out << c.name;
}

// CliTest brings Run and the test's files, and WithParamInterface adds GetParam to a fixture that
// already is a test.
class UsageErrorTest : public CliTest, public testing::WithParamInterface<UsageErrorCase> {};

TEST_P(UsageErrorTest, ExitsWithTwoNamingTheOption) {
  const UsageErrorCase& c = GetParam();
  // The arguments go in exactly as listed, without the quick grid, since a case may be about the
  // first argument or about an option that lacks its value at the very end of the line.
  const TCliResult result = Run(c.arguments);
  EXPECT_EQ(result.exitCode, kExitUsageError);
  EXPECT_THAT(result.err, HasSubstr(c.named));
  // A refused command line must print nothing to standard output, so a script that reads the quad
  // count never gets a partial answer.
  EXPECT_EQ(result.out, "");
}

// Some cases sit right on a bound. Sixteen --add-surface options plus the surface that is there
// from the start make 17, one over the limit, and 448 is one over the widest line spacing. Others
// test how values are taken: in "--x1 -1 --x2" the -1 is the value of --x1 despite its dash, so
// the complaint must be about --x2. Likewise "-1,2,3" must be refused as a colour and not as an
// unknown option.
INSTANTIATE_TEST_SUITE_P(
    Cases, UsageErrorTest,
    testing::Values(
        UsageErrorCase{"UnknownOption", {"--colour", "red"}, "'--colour'"},
        UsageErrorCase{"StrayArgument", {"picture.png"}, "'picture.png'"},
        UsageErrorCase{"EmptyArgument", {""}, "unexpected argument ''"},
        // The top limit follows from the other limits; it is no option.
        UsageErrorCase{"TopLimit", {"--y2", "5"}, "unknown option '--y2'"},
        UsageErrorCase{"MissingValue", {"--segm"}, "'--segm': needs a value"},
        UsageErrorCase{"MissingLastValue", {"--x1", "-1", "--x2"}, "'--x2': needs a value"},
        UsageErrorCase{"ShortHexColour", {"--right-color", "#12345"}, "'--right-color'"},
        UsageErrorCase{"BadHexDigit", {"--right-color", "#12345g"}, "'--right-color'"},
        UsageErrorCase{"TwoChannels", {"--wrong-color", "1,2"}, "'--wrong-color'"},
        UsageErrorCase{"ChannelAbove255", {"--wrong-color=256,0,0"}, "'--wrong-color'"},
        UsageErrorCase{"FourChannels", {"--wrong-color", "1,2,3,4"}, "'--wrong-color'"},
        UsageErrorCase{"NegativeChannel", {"--wrong-color", "-1,2,3"}, "'--wrong-color'"},
        UsageErrorCase{"UnknownSuffix", {"-o", "picture.jpg"}, "'-o'"},
        UsageErrorCase{"NoSuffix", {"-o", "picture"}, "'-o'"},
        UsageErrorCase{"SuffixOfAFolder", {"--output", "folder.png/picture"}, "'--output'"},
        UsageErrorCase{"UnknownMeshSuffix",
                       {"--mesh", "surface.txt"},
                       "'--mesh': cannot write a mesh named 'surface.txt' (use a .obj, .stl or "
                       ".ply file)"},
        UsageErrorCase{"PictureSuffixForAMesh", {"--mesh=surface.png"}, "'--mesh'"},
        UsageErrorCase{"NoThreads", {"--threads", "0"}, "'--threads': cannot read"},
        UsageErrorCase{"ThreadsNotANumber", {"--threads=many"}, "'--threads': cannot read"},
        // Fit chooses these limits itself, whichever comes first.
        UsageErrorCase{"FitWithLeftLimit", {"--fit", "--x1", "-3"}, "'--x1'"},
        UsageErrorCase{"RightLimitWithFit", {"--x2=4", "--fit"}, "'--x2'"},
        UsageErrorCase{"FitWithBottomLimit", {"--fit", "--y1", "0"}, "'--y1'"},
        // A box's value is a number or a constant formula; what the panel would read as its
        // beginning or 0 is refused.
        UsageErrorCase{"NotANumber", {"--alfa-view", "abc"}, "--alfa-view: 'abc' is not a number"},
        UsageErrorCase{"NumberThenWord", {"--x1=-3x"}, "--x1: '-3x' is not a number"},
        UsageErrorCase{"EmptyValue", {"--dist", ""}, "--dist: '' is not a number"},
        UsageErrorCase{"FormulaWithAVariable", {"--r1", "2*r"}, "--r1: '2*r' is not a number"},
        UsageErrorCase{"FormulaThatFails", {"--s2", "1/0"}, "--s2: '1/0' is not a number"},
        UsageErrorCase{
            "SegmentsNotWhole", {"--segm", "2*PI"}, "--segm: '2*PI' is not a whole number"},
        // A box reads the definitions given anywhere on the line, but only those without r
        // and s.
        UsageErrorCase{"UndefinedName", {"--segm", "a*50"}, "--segm: 'a*50' is not a whole number"},
        UsageErrorCase{"DefinitionOfTheParameters",
                       {"--x1", "-w", "--define", "w = 12+s"},
                       "--x1: '-w' is not a number"},
        UsageErrorCase{"DefineWithoutAValue", {"--define"}, "'--define': needs a value"},
        // --set changes a definition that the options give, wherever they give it.
        UsageErrorCase{"SetOfAnUnknownName",
                       {"--define", "a = 1 in 0 .. 3", "--set", "b=2", "--define", "w = 2*a",
                        "--define", "k2 = 1 in 0..1"},
                       "option '--set': no definition is named 'b' (parameters: a, k2; other "
                       "definitions: w)"},
        UsageErrorCase{"SetWithoutDefinitions",
                       {"--set", "a=2"},
                       "option '--set': no definition is named 'a' (there are no definitions)"},
        UsageErrorCase{"SetWithoutEquals",
                       {"--define", "a = 1", "--set", "a"},
                       "option '--set': cannot read 'a' (use NAME=VALUE, as in 'a=2')"},
        UsageErrorCase{"SetToAFormulaOfTheParameters",
                       {"--define", "a = 1", "--set=a=2*r"},
                       "option '--set': '2*r' is not a number"},
        UsageErrorCase{"SetWithoutAValue", {"--set"}, "'--set': needs a value"},
        UsageErrorCase{"FloorColorsOfOne",
                       {"--floor-colors", "1,2,3"},
                       "option '--floor-colors': cannot read the colours '1,2,3'"},
        UsageErrorCase{"SeventeenSurfaces",
                       {"--add-surface", "--add-surface", "--add-surface", "--add-surface",
                        "--add-surface", "--add-surface", "--add-surface", "--add-surface",
                        "--add-surface", "--add-surface", "--add-surface", "--add-surface",
                        "--add-surface", "--add-surface", "--add-surface", "--add-surface"},
                       "option '--add-surface': a scene holds at most 16 surfaces"},
        UsageErrorCase{"BoxOfASecondSurface",
                       {"--add-surface", "--segm", "a*2"},
                       "--segm: 'a*2' is not a whole number"},
        UsageErrorCase{"UnknownDepth",
                       {"--depth", "z-buffer"},
                       "option '--depth': cannot read the mode 'z-buffer' (use painter or exact)"},
        UsageErrorCase{"UnknownShading",
                       {"--shading=Smooth"},
                       "option '--shading': cannot read the mode 'Smooth' (use flat or smooth)"},
        UsageErrorCase{"GridLinesNotANumber",
                       {"--grid-lines", "abc"},
                       "option '--grid-lines': cannot read the spacing 'abc' (use off or a whole "
                       "number from 0 to 447)"},
        UsageErrorCase{"GridLinesBeyondTheLargestGrid", {"--grid-lines=448"}, "'--grid-lines'"},
        UsageErrorCase{"GridLinesNegative", {"--grid-lines", "-1"}, "'--grid-lines'"},
        UsageErrorCase{"GridLinesWithoutAValue", {"--grid-lines"}, "'--grid-lines': needs a value"},
        UsageErrorCase{"BadGridColour",
                       {"--grid-color", "bad"},
                       "option '--grid-color': cannot read the colour 'bad'"}),
    [](const testing::TestParamInfo<UsageErrorCase>& info) {
      // The generated tests are named after their cases instead of being numbered, so one case can
      // be picked with a test filter and keeps its name when others are inserted before it.
      return std::string(info.param.name);
    });

TEST_F(CliTest, AnOutputFileThatCannotBeWrittenExitsWithTwo) {
  // The suffix is a valid one, so the refusal can only come from the folder that does not exist.
  // The message has to name both the option and the path.
  const TCliResult result = Run(Quick({"-o", PathOf("no-such-folder/picture.png")}));
  EXPECT_EQ(result.exitCode, kExitUsageError);
  EXPECT_THAT(result.err, HasSubstr("'-o'"));
  EXPECT_THAT(result.err, HasSubstr("no-such-folder/picture.png"));
}

// A command line that is accepted but whose scene cannot be drawn.
struct RunErrorCase {
  const char* name;
  std::vector<std::string> arguments;
  // The complete message between the program's name and the newline. It is compared for equality,
  // unlike the part that a usage error case looks for.
  const char* message;
};

std::ostream& operator<<(std::ostream& out, const RunErrorCase& c) {
  return out << c.name;
}

class RunErrorTest : public CliTest, public testing::WithParamInterface<RunErrorCase> {};

TEST_P(RunErrorTest, PrintsTheMessageExitsWithOneAndWritesNothing) {
  // The quick grid goes in front, so a case with its own --segm overrides it. The grid also
  // decides the sample points that the messages quote: with 10 segments the second value of s is
  // near 0.628.
  const RunErrorCase& c = GetParam();
  std::vector<std::string> arguments = Quick(c.arguments);
  // A picture is asked for in every case. Without -o the check that no file appears would hold for
  // any run and prove nothing.
  arguments.insert(arguments.end(), {"-o", PathOf("picture.png")});
  const TCliResult result = Run(arguments);
  EXPECT_EQ(result.exitCode, kExitRunError);
  EXPECT_EQ(result.err, std::string("penumbrix-render: ") + c.message + "\n");
  EXPECT_EQ(result.out, "");
  EXPECT_FALSE(std::filesystem::exists(PathOf("picture.png")));
}

// The columns count from 1. "2*sin(s" has seven characters, so the missing parenthesis is reported
// at column 8, just past the end; in "b = 2*c" the unknown c is character 7. exp(1000) fails at
// every point, so r = 2, s = 0 shows that the first sample is the one reported. EmptyPictureWindow
// gives only the right limit, -12, which equals the default left one. 1e39 and 10^200 fit a double
// and are still out of range for a limit.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunErrorTest,
    testing::Values(
        RunErrorCase{"UnclosedParenthesis",
                     {"--z", "2*sin(s"},
                     "z(r,s) at column 8: Chybny vyraz (bad expression); a closing parenthesis "
                     "is missing"},
        RunErrorCase{"NegativeSquareRoot",
                     {"--z", "sqrt(4-r)"},
                     "z(r,s) at r = 4.375, s = 0.6279999999998835: Záporný argument odmocniny "
                     "(negative argument of the square root)"},
        RunErrorCase{"OverflowInAFormula",
                     {"--x", "exp(1000)"},
                     "x(r,s) at r = 2, s = 0: Floating point overflow"},
        RunErrorCase{"EmptyPictureWindow",
                     {"--x2", "-12"},
                     "Floating point division by zero (picture window: left and right limits "
                     "are equal)"},
        RunErrorCase{"LimitBeyondDouble",
                     {"--x1", "1e400"},
                     "Floating point overflow (left limit of the picture window: 1e400 is out "
                     "of range)"},
        RunErrorCase{"LimitBeyondTheLimitsRange",
                     {"--r2", "1e39"},
                     "Floating point overflow (upper limit of r: 1e39 is out of range)"},
        RunErrorCase{"FormulaLimitBeyondTheRange",
                     {"--r2", "10^200"},
                     "Floating point overflow (upper limit of r: 10^200 is out of range)"},
        RunErrorCase{"LimitOfADefinitionBeyondTheRange",
                     {"--define", "big = 10^200", "--r2", "big"},
                     "Floating point overflow (upper limit of r: big is out of range)"},
        RunErrorCase{"EyeTooFarAway",
                     {"--dist", "100000000000000000000000000000000"},
                     "Floating point overflow (distance of the eye from the origin: 1e+32 is out "
                     "of range)"},
        RunErrorCase{"DivisionByZeroInY",
                     {"--y", "1/s"},
                     "y(r,s) at r = 2, s = 0: Dělení nulou (division by zero)"},
        RunErrorCase{
            "NoSegments", {"--segm", "0"}, "The number of segments must be between 1 and 447"},
        RunErrorCase{"EqualLimitsOfR", {"--r1", "3", "--r2", "3"}, "The limits of r are equal"},
        RunErrorCase{"FitOfABrokenFormula",
                     {"--fit", "--z", "2*sin(s"},
                     "z(r,s) at column 8: Chybny vyraz (bad expression); a closing parenthesis "
                     "is missing"},
        RunErrorCase{"SpacesInAFormula",
                     {"--x", "2 5 * r"},
                     "x(r,s) at column 2: Chybny vyraz (bad expression); a number or a name has "
                     "no spaces: \"25*r\""},
        RunErrorCase{"BadDefinition",
                     {"--define", "a = 1.5", "--define", "b = 2*c"},
                     "definition line 2 at column 7: Chybny vyraz (bad expression); \"c\" is "
                     "no name; the names are abs, sin, sqr, sqrt, cos, arctan, atan, arctg, "
                     "arcsin, asin, arccos, acos, exp, ln, log, tan, tg, fa, cot, cotg, sinh, "
                     "cosh, tanh, arsinh, asinh, arcosh, acosh, artanh, atanh, log10, log2, cbrt, "
                     "floor, ceil, round, sign, sgn, atan2, min, max, mod, hypot, pow, pi, e and "
                     "the variables r, s, t, k, n, x, y, z (u and v for r and s)"},
        RunErrorCase{"DefinitionThatFailsAtAPoint",
                     {"--define", "w = 2/s", "--z", "sin(s)*w"},
                     "definition w (line 1) at r = 2, s = 0: Dělení nulou (division by zero); "
                     "read by z(r,s)"},
        RunErrorCase{
            "FormulaWithAnUnknownDefinition",
            {"--define", "a = 1", "--x", "a*b"},
            "x(r,s) at column 3: Chybny vyraz (bad expression); \"b\" is no name; the "
            "names are abs, sin, sqr, sqrt, cos, arctan, atan, arctg, arcsin, asin, "
            "arccos, acos, exp, ln, log, tan, tg, fa, cot, cotg, sinh, cosh, tanh, arsinh, "
            "asinh, arcosh, acosh, artanh, atanh, log10, log2, cbrt, floor, ceil, "
            "round, sign, sgn, atan2, min, max, mod, hypot, pow, pi, e and the variables "
            "r, s, t, k, n, x, y, z (u and v for r and s)"},
        RunErrorCase{"ErrorOfASecondSurface",
                     {"--name", "torus", "--add-surface", "--name", "plane", "--z", "1/s"},
                     "surface 2 (plane), z(r,s) at r = 2, s = 0: Dělení nulou (division by zero)"},
        RunErrorCase{"ErrorOfTheFirstOfTwoSurfaces",
                     {"--z", "2*sin(s", "--add-surface"},
                     "surface 1, z(r,s) at column 8: Chybny vyraz (bad expression); a closing "
                     "parenthesis is missing"},
        RunErrorCase{"FitWithNoSegments",
                     {"--fit", "--segm", "0"},
                     "The number of segments must be between 1 and 447"}),
    [](const testing::TestParamInfo<RunErrorCase>& info) { return std::string(info.param.name); });

// A standard output that takes no bytes: what is printed is lost, and the exit status says so.
struct FullOutputCase {
  const char* name;
  std::vector<std::string> arguments;
  // Cases that print something expect kExitOutputError. Those that fail before printing expect the
  // status of their own error, which the full device must not replace.
  int exitCode;
  // A std::string, unlike the texts of the other case structs, because the expected message is
  // partly put together at run time.
  std::string message;
};

std::ostream& operator<<(std::ostream& out, const FullOutputCase& c) {
  return out << c.name;
}

class FullOutputTest : public CliTest, public testing::WithParamInterface<FullOutputCase> {};

TEST_P(FullOutputTest, ExitsWithTheStatusOfWhatWasLost) {
  const FullOutputCase& c = GetParam();
  // Linux offers /dev/full, which can be opened for writing but fails each write with ENOSPC.
  // Where it does not exist the case is skipped, since an ordinary file could not stand in for it.
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  const TCliResult result = RunWithOutputTo("/dev/full", c.arguments);
  EXPECT_EQ(result.exitCode, c.exitCode);
  // Only the error stream can be compared, because standard output went to the device. The
  // comparison is exact, so the loss must be reported once and in a single line.
  EXPECT_EQ(result.err, "penumbrix-render: " + c.message + "\n");
}

// The reason comes from strerror, so the expected text follows the wording of the C library on the
// machine that runs the test instead of one fixed spelling.
const std::string kCannotWrite =
    std::string("cannot write to standard output: ") + std::strerror(ENOSPC);

INSTANTIATE_TEST_SUITE_P(
    Cases, FullOutputTest,
    testing::Values(FullOutputCase{"QuadCount", {"--segm", "2"}, kExitOutputError, kCannotWrite},
                    FullOutputCase{"Help", {"--help"}, kExitOutputError, kCannotWrite},
                    FullOutputCase{"Version", {"--version"}, kExitOutputError, kCannotWrite},
                    // Nothing is printed on these, so their own status and message stand.
                    FullOutputCase{"RunError",
                                   {"--segm", "0"},
                                   kExitRunError,
                                   "The number of segments must be between 1 and 447"},
                    FullOutputCase{"UsageError",
                                   {"--colour"},
                                   kExitUsageError,
                                   "unknown option '--colour' (see --help)"}),
    [](const testing::TestParamInfo<FullOutputCase>& info) {
      return std::string(info.param.name);
    });

TEST_F(CliTest, AFullStandardOutputStillLeavesThePicture) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  // Only the count line goes to standard output; the picture goes to its own file. So the run has
  // to end with status 3 and still leave a complete file behind.
  const TCliResult result = RunWithOutputTo("/dev/full", Quick({"-o", PathOf("picture.png")}));
  EXPECT_EQ(result.exitCode, kExitOutputError);
  EXPECT_EQ(result.err, "penumbrix-render: " + kCannotWrite + "\n");
  // A PNG file begins with the byte 89 hex and then the letters PNG, hence the three characters
  // from position 1. On an empty text substr(1, 3) throws, which GoogleTest also reports as a
  // failure.
  EXPECT_EQ(ReadWholeFile(PathOf("picture.png")).substr(1, 3), "PNG");
}

// X, Y, Z, K and N read fields that nothing sets: the picture is the one with 0 in their
// place, and each letter of each formula is warned of once, though Fit compiles them again.
TEST_F(CliTest, LettersThatAreAlways0AreWarnedOfOnceAndDrawAs0) {
  // The formulas use a small x and the warnings speak of X, so case does not matter. In z the
  // letters stand in the order K, N, x, but the warnings come in the order X, K, N. The expected
  // text below depends on that order.
  const TCliResult withLetters = Run(Quick({"--fit", "--x", "sin(r)*(4+2*cos(s))+x", "--z",
                                            "2*sin(s)+K*N-x", "-o", PathOf("letters.png")}));
  // Each letter is replaced by a 0 in the same place, which keeps the arithmetic the same step by
  // step. The two files can then be compared byte for byte.
  const TCliResult withZeros = Run(Quick({"--fit", "--x", "sin(r)*(4+2*cos(s))+0", "--z",
                                          "2*sin(s)+0*0-0", "-o", PathOf("zeros.png")}));
  ASSERT_EQ(withLetters.exitCode, 0) << withLetters.err;
  ASSERT_EQ(withZeros.exitCode, 0) << withZeros.err;
  const std::string warning = "penumbrix-render: warning: ";
  const std::string always0 = ", which is always 0 here; the parameters are r and s\n";
  EXPECT_EQ(withLetters.err, warning + "x(r,s) uses X" + always0 + warning + "z(r,s) uses X" +
                                 always0 + warning + "z(r,s) uses K" + always0 + warning +
                                 "z(r,s) uses N" + always0);
  // The zeros must draw without a warning, which shows that the warnings above come from the
  // letters and not from --fit or the rest of the scene.
  EXPECT_EQ(withZeros.err, "");
  EXPECT_EQ(withLetters.out, withZeros.out);
  EXPECT_EQ(ReadWholeFile(PathOf("letters.png")), ReadWholeFile(PathOf("zeros.png")));
}

TEST_F(CliTest, AValueMayFollowItsOptionAfterAnEqualsSign) {
  // Both values begin with a dash, the harder case for the form with a space: the parser must take
  // them as values and not as further options. The second run gives the same values after equals
  // signs and also uses the long name of -o.
  ASSERT_EQ(Run(Quick({"--x1", "-14", "--z", "-2*sin(s)", "-o", PathOf("a.png")})).exitCode, 0);
  ASSERT_EQ(Run(Quick({"--x1=-14", "--z=-2*sin(s)", "--output", PathOf("b.png")})).exitCode, 0);
  // The third picture is a control. If --x1 and --z were ignored in both notations, a and b would
  // still be equal, but they would then match the defaults too.
  ASSERT_EQ(Run(Quick({"-o", PathOf("c.png")})).exitCode, 0);
  EXPECT_EQ(ReadWholeFile(PathOf("a.png")), ReadWholeFile(PathOf("b.png")));
  EXPECT_NE(ReadWholeFile(PathOf("a.png")), ReadWholeFile(PathOf("c.png")));
}

// A constant formula in a box draws the picture of its value typed as a decimal.
TEST_F(CliTest, AConstantFormulaDrawsThePictureOfItsDecimal) {
  // The three formulas cover an angle, a parameter limit and a whole number. 3*4 is 12, so the
  // count must be 144; the 10 of the quick grid, which stands earlier on the line, is overridden.
  const TCliResult formulas = Run(Quick(
      {"--alfa-view", "10+PI", "--s2", "2*PI", "--segm", "3*4", "-o", PathOf("formulas.png")}));
  ASSERT_EQ(formulas.exitCode, 0) << formulas.err;
  EXPECT_EQ(formulas.out, "144 quads sampled\n");
  // The decimals are written with enough digits to read back as the same doubles as 10+PI and
  // 2*PI. Fewer digits could shift a pixel and break the byte comparison.
  ASSERT_EQ(Run(Quick({"--alfa-view", "13.141592653589793", "--s2", "6.283185307179586", "--segm",
                       "12", "-o", PathOf("decimals.png")}))
                .exitCode,
            0);
  // The control keeps the grid at 12 and leaves out the angle and the limit, so a difference must
  // come from those two and not from the number of quads.
  ASSERT_EQ(Run(Quick({"--segm", "12", "-o", PathOf("default.png")})).exitCode, 0);
  EXPECT_EQ(ReadWholeFile(PathOf("formulas.png")), ReadWholeFile(PathOf("decimals.png")));
  EXPECT_NE(ReadWholeFile(PathOf("formulas.png")), ReadWholeFile(PathOf("default.png")));
}

// Definitions draw the picture of their expressions written out, in the formulas and in the
// boxes, wherever the options give them.
TEST_F(CliTest, DefinitionsDrawThePictureOfTheirExpressionsWrittenOut) {
  // --segm stands before the definition of n2 that it reads, and n2*8 = 16 gives 16 x 16 = 256
  // quads. The formulas use u and v, which mean r and s. The definition of w reads both a and s,
  // so it can serve in a formula but not in a box.
  const TCliResult defined =
      Run(Quick({"--segm", "n2*8", "--x", "sin(u)*w", "--y", "cos(u)*w", "--z", "a*sin(v)",
                 "--define", "a = 1.5", "--define", "w = 4 + a*cos(s)", "--define", "n2 = 2",
                 "--s2", "2*PI", "-o", PathOf("defined.png")}));
  ASSERT_EQ(defined.exitCode, 0) << defined.err;
  EXPECT_EQ(defined.err, "");
  EXPECT_EQ(defined.out, "256 quads sampled\n");
  // Here 1.5 stands in parentheses wherever a stood and 4+(1.5)*cos(s) where w stood, so the
  // operations are grouped as they are with the definitions. Equal bytes need equal arithmetic.
  const TCliResult written =
      Run(Quick({"--segm", "16", "--x", "sin(r)*(4+(1.5)*cos(s))", "--y", "cos(r)*(4+(1.5)*cos(s))",
                 "--z", "(1.5)*sin(s)", "--s2", "2*PI", "-o", PathOf("written.png")}));
  ASSERT_EQ(written.exitCode, 0) << written.err;
  EXPECT_EQ(ReadWholeFile(PathOf("defined.png")), ReadWholeFile(PathOf("written.png")));
}

// A parameter draws as its value, whether it is written so or set.
TEST_F(CliTest, AParameterDrawsAsItsValue) {
  // All three give a the value 2: as a plain definition, as a parameter with a range, and by
  // --set. In the last one the range is 0..1, so the 2 lies outside it and must be used as it is,
  // not cut down to 1.
  const std::vector<std::vector<std::string>> samePicture = {
      {"--define", "a = 2"},
      {"--define", "a = 2 in 0 .. 3"},
      {"--define", "a = 0.5 in 0..1 step PI/8", "--set", "a=2"},
  };
  // The index goes into the file name, so the pictures are a0.png, a1.png and a2.png, and a0.png
  // is the one the others are compared with. The parameter is read twice, in the formula for z and
  // in the box for the left limit, where -3*a gives -6.
  for (size_t i = 0; i < samePicture.size(); ++i) {
    std::vector<std::string> arguments = Quick(samePicture[i]);
    arguments.insert(arguments.end(),
                     {"--z", "a*sin(s)", "--x1", "-3*a", "-o",
                      PathOf(std::string("a").append(std::to_string(i)).append(".png"))});
    const TCliResult result = Run(arguments);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
  }
  EXPECT_EQ(ReadWholeFile(PathOf("a1.png")), ReadWholeFile(PathOf("a0.png")));
  EXPECT_EQ(ReadWholeFile(PathOf("a2.png")), ReadWholeFile(PathOf("a0.png")));
  // With a = 1 both the height and the left limit change. This proves that the pictures above
  // depend on a at all.
  ASSERT_EQ(Run(Quick({"--define", "a = 1", "--z", "a*sin(s)", "--x1", "-3*a", "-o",
                       PathOf("other.png")}))
                .exitCode,
            0);
  EXPECT_NE(ReadWholeFile(PathOf("other.png")), ReadWholeFile(PathOf("a0.png")));
}

TEST_F(CliTest, ADefinitionOfALetterIsWarnedOf) {
  // K has a value of its own here, so the warning that it is always 0 must not appear. Comparing
  // the whole error text checks this too, as a second warning would make it longer.
  const TCliResult result = Run(Quick({"--define", "K = 2", "--z", "K*sin(s)"}));
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.err,
            "penumbrix-render: warning: definition line 1 gives K a value of its own, which the "
            "formulas read instead of 0\n");
}

// The default scene, so that every pass has enough work to split among the threads.
TEST_F(CliTest, EveryThreadCountWritesTheSameFile) {
  // The reference run gives no --threads, so the default choice of threads is compared with each
  // fixed count as well.
  ASSERT_EQ(Run({"-o", PathOf("every-core.png")}).exitCode, 0);
  // More threads than cores too: the thread library must not add a word of its own.
  for (const char* threads : {"1", "2", "3", "8", "64"}) {
    const std::string path = PathOf(std::string("threads-") + threads + ".png");
    const TCliResult result = Run({"--threads", threads, "-o", path});
    ASSERT_EQ(result.exitCode, 0);
    // The error stream is checked apart from the exit status, because a complaint about too many
    // threads could be printed by a run that still succeeds.
    EXPECT_EQ(result.err, "") << threads;
    EXPECT_EQ(ReadWholeFile(path), ReadWholeFile(PathOf("every-core.png"))) << threads;
  }
}

// Exact depth and smooth shading, drawn finer for smooth edges, are the same pictures on every
// number of threads, and each is another picture than the plain one.
TEST_F(CliTest, EveryPaintingModeWritesTheSameFileOnEveryThreadCount) {
  // A surface that passes through itself, so that painter's order and exact depth differ.
  const std::vector<std::string> klein = {
      "--x",         "(2+cos(r/2)*sin(s)-sin(r/2)*sin(2*s))*cos(r)",
      "--y",         "(2+cos(r/2)*sin(s)-sin(r/2)*sin(2*s))*sin(r)",
      "--z",         "sin(r/2)*sin(s)+cos(r/2)*sin(2*s)",
      "--r1",        "0",
      "--s1",        "0",
      "--segm",      "60",
      "--antialias", "2"};
  // The plain picture leaves depth and shading at their defaults. The loop below goes through the
  // other three combinations, each of which must differ from it.
  std::vector<std::string> plain = klein;
  plain.insert(plain.end(), {"-o", PathOf("plain.png")});
  ASSERT_EQ(Run(plain).exitCode, 0);
  for (const auto& [depth, shading] :
       {std::pair{"exact", "flat"}, std::pair{"painter", "smooth"}, std::pair{"exact", "smooth"}}) {
    const std::string mode = std::string(depth) + "-" + shading;
    // The picture from one thread is kept here, and those from 3 and 8 threads are compared with
    // it. It is declared inside the loop over the modes, so every mode starts with a reference of
    // its own.
    std::string first;
    for (const char* threads : {"1", "3", "8"}) {
      std::vector<std::string> arguments = klein;
      const std::string path = PathOf(mode + "-" + threads + ".png");
      arguments.insert(arguments.end(),
                       {"--depth", depth, "--shading", shading, "--threads", threads, "-o", path});
      const TCliResult result = Run(arguments);
      ASSERT_EQ(result.exitCode, 0) << result.err;
      if (first.empty()) first = ReadWholeFile(path);
      EXPECT_EQ(ReadWholeFile(path), first) << mode << " on " << threads;
    }
    EXPECT_NE(first, ReadWholeFile(PathOf("plain.png"))) << mode;
  }
}

// More quads than one surface's finest grid: the stores grow before the run, to well past a
// million quads, in painter's order and with exact depth and smooth shading. The surface drawn
// six times over is the picture of one.
TEST_F(CliTest, SixSurfacesAtTheFinestGridAreDrawnTogether) {
  // --segm is repeated after each --add-surface because it belongs to the surface being described,
  // not to the whole scene. Five additions to the surface that is there from the start make six.
  std::vector<std::string> six{"--segm", "447"};
  for (int k = 1; k < 6; ++k) six.insert(six.end(), {"--add-surface", "--segm", "447"});
  const TCliResult one = Run({"--segm", "447", "-o", PathOf("one.png")});
  ASSERT_EQ(one.exitCode, 0) << one.err;
  for (const char* mode : {"painter", "exact"}) {
    std::vector<std::string> arguments = six;
    arguments.insert(arguments.end(), {"--depth", mode, "-o", PathOf("six.png")});
    const TCliResult result = Run(arguments);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // 447 x 447 = 199809 quads for one surface, and six times that is 1198854.
    EXPECT_EQ(result.out, "1198854 quads sampled\n");
    // one.png was drawn without --depth, so only the painter's picture is compared with it. The
    // exact run writes six.png again and is checked for its status and count alone.
    if (std::string_view(mode) == "painter") {
      EXPECT_EQ(ReadWholeFile(PathOf("one.png")), ReadWholeFile(PathOf("six.png")));
    }
  }
}

// Several surfaces are sampled and painted together: a surface twice over draws the picture of
// one in every painting mode, and a second surface of its own colours and floor colours draws
// another, the same on every thread count.
TEST_F(CliTest, SeveralSurfacesArePaintedTogether) {
  for (const char* depth : {"painter", "exact"}) {
    // Each pass writes one.png and twice.png anew. After the loop one.png holds the picture with
    // exact depth, which is the depth the two-surface scene below is drawn with, so the comparison
    // further down differs in the surfaces and colours only.
    const TCliResult one = Run({"--segm", "30", "--depth", depth, "-o", PathOf("one.png")});
    const TCliResult twice = Run({"--segm", "30", "--depth", depth, "--add-surface", "--segm", "30",
                                  "-o", PathOf("twice.png")});
    ASSERT_EQ(twice.exitCode, 0) << twice.err;
    // Two surfaces of 30 x 30 = 900 quads each. The count covers both, although they coincide and
    // the picture looks like one.
    EXPECT_EQ(twice.out, "1800 quads sampled\n");
    EXPECT_EQ(ReadWholeFile(PathOf("one.png")), ReadWholeFile(PathOf("twice.png"))) << depth;
  }
  // The first surface is the default one with 30 segments. What follows --add-surface describes
  // the second: a tilted plane over the square from -6 to 6, which rises to 0.3 * 6 = 1.8 at its
  // edge and so differs from the first in shape, grid and colour.
  const std::vector<std::string> plane = {"--segm",
                                          "30",
                                          "--add-surface",
                                          "--x",
                                          "r",
                                          "--y",
                                          "s",
                                          "--z",
                                          "0.3*r",
                                          "--r1",
                                          "-6",
                                          "--r2",
                                          "6",
                                          "--s1",
                                          "-6",
                                          "--s2",
                                          "6",
                                          "--segm",
                                          "12",
                                          "--right-color",
                                          "#e08080",
                                          "--floor-colors",
                                          "#c8c8ff,#ffffc8",
                                          "--depth",
                                          "exact"};
  // Puts the shared scene in front of what a single run adds. The argument is a copy, so plane
  // itself stays unchanged for the next run.
  const auto with = [&plane](std::vector<std::string> more) {
    more.insert(more.begin(), plane.begin(), plane.end());
    return more;
  };
  std::string first;
  for (const char* threads : {"1", "3", "8"}) {
    const std::string path = PathOf(std::string("plane-") + threads + ".png");
    // This scene mixes grids of two sizes, 30 and 12, so the work does not divide evenly by
    // surface. The file must still not depend on how it is shared among the threads.
    const TCliResult result = Run(with({"--threads", threads, "-o", path}));
    ASSERT_EQ(result.exitCode, 0) << result.err;
    if (first.empty()) first = ReadWholeFile(path);
    EXPECT_EQ(ReadWholeFile(path), first) << threads;
  }
  EXPECT_NE(first, ReadWholeFile(PathOf("one.png")));
  // Saved as a scene, the surfaces and the floor draw the same picture again.
  const TCliResult saved = Run(with({"--save-scene", PathOf("plane.toml")}));
  ASSERT_EQ(saved.exitCode, 0) << saved.err;
  // The second run gets the scene file and an output name and nothing else. Everything that shaped
  // the first picture, exact depth and floor colours included, must therefore have been saved and
  // read back.
  ASSERT_EQ(Run({"--scene", PathOf("plane.toml"), "-o", PathOf("scene.png")}).exitCode, 0);
  EXPECT_EQ(ReadWholeFile(PathOf("scene.png")), first);
}

// A swapped surface is the picture of its two colours exchanged, with the floor's tiles given as
// the colours were: the textbook sphere, with exact depth and smooth shading.
TEST_F(CliTest, SwappedSidesDrawTheExchangedColoursOverTheSameFloor) {
  // r runs once around the sphere and s from pole to pole, with radius 5. The two colours are far
  // apart, so exchanging them cannot go unnoticed.
  const std::vector<std::string> sphere = {"--x",           "5*cos(r)*cos(s)",
                                           "--y",           "5*sin(r)*cos(s)",
                                           "--z",           "5*sin(s)",
                                           "--r1",          "0",
                                           "--r2",          "2*PI",
                                           "--s1",          "-PI/2",
                                           "--s2",          "PI/2",
                                           "--segm",        "40",
                                           "--depth",       "exact",
                                           "--shading",     "smooth",
                                           "--right-color", "#fadc96",
                                           "--wrong-color", "#96bef5"};
  // Returns the file's bytes. It checks with EXPECT because ASSERT leaves its function by a plain
  // return and so cannot be used in a lambda that returns a value. A failed run is thus reported,
  // and the comparison after it still takes place.
  const auto draw = [&](const std::string& name, std::vector<std::string> more) {
    more.insert(more.begin(), sphere.begin(), sphere.end());
    more.insert(more.end(), {"-o", PathOf(name)});
    const TCliResult result = Run(more);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return ReadWholeFile(PathOf(name));
  };
  // The second picture exchanges the two surface colours by hand and gives the floor the original
  // pair in the original order. Equality shows that --swap-sides turns over the surface and leaves
  // the floor alone.
  const std::string swapped = draw("swapped.png", {"--swap-sides"});
  EXPECT_EQ(swapped, draw("exchanged.png", {"--right-color", "#96bef5", "--wrong-color", "#fadc96",
                                            "--floor-colors", "#fadc96,#96bef5"}));
  // Without this check an ignored --swap-sides could not be told from one that works but happens
  // to change nothing visible.
  EXPECT_NE(swapped, draw("plain.png", {}));
}

// Parameter lines, in painter's order and with exact depth, are the same pictures on every number
// of threads; "off" and 0 draw none, and every spacing another picture.
TEST_F(CliTest, ParameterLinesWriteTheSameFileOnEveryThreadCount) {
  // The depth and the name together make the file name, so the pictures of both modes lie side by
  // side in one folder. The names passed in must differ from each other within a mode; the thread
  // counts 1, 3 and 8 serve as names too.
  const auto draw = [&](const std::string& name, const char* depth,
                        std::vector<std::string> arguments) {
    const std::string path = PathOf(std::string(depth) + "-" + name + ".png");
    arguments.insert(arguments.end(), {"--depth", depth, "--segm", "60", "-o", path});
    const TCliResult result = Run(arguments);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return ReadWholeFile(path);
  };
  for (const char* depth : {"painter", "exact"}) {
    const std::string plain = draw("plain", depth, {});
    // "off" and 0 must give exactly the bytes of a run that never mentions the option, so asking
    // for no lines leaves no trace in the picture.
    EXPECT_EQ(draw("off", depth, {"--grid-lines", "off"}), plain) << depth;
    EXPECT_EQ(draw("0", depth, {"--grid-lines", "0"}), plain) << depth;
    std::string every5;
    for (const char* threads : {"1", "3", "8"}) {
      // The lines are laid over a surface that several threads paint, so each thread count is
      // checked with the lines switched on.
      const std::string picture = draw(threads, depth, {"--grid-lines", "5", "--threads", threads});
      if (every5.empty()) every5 = picture;
      EXPECT_EQ(picture, every5) << depth << " on " << threads;
    }
    EXPECT_NE(every5, plain) << depth;
    // Spacing 10 is compared with spacing 5, and then black with the default line colour. Together
    // they show that both the number and the colour are used, not just the fact that lines were
    // asked for.
    EXPECT_NE(draw("10", depth, {"--grid-lines", "10"}), every5) << depth;
    EXPECT_NE(draw("black", depth, {"--grid-lines", "5", "--grid-color", "#000000"}), every5)
        << depth;
  }
}

// The limits --fit prints, short, given as options, draw the same picture again; the fitted
// picture is another than the one of the given limits.
TEST_F(CliTest, FitPrintsTheLimitsThatDrawItsPicture) {
  // The default scene, a sphere of radius 2 whose centre is at (6, -4, 3) and so off the origin,
  // and a screw surface of two turns that rises by 2*PI, seen from other angles.
  const std::vector<std::vector<std::string>> scenes = {
      {},
      {"--x", "6+2*cos(r)*cos(s)", "--y", "-4+2*sin(r)*cos(s)", "--z", "3+2*sin(s)", "--r1",
       "-3.14", "--r2", "3.14", "--s1", "-1.57", "--s2", "1.57", "--alfa-view", "35"},
      // Its long shadow is cut off.
      {"--x",         "s*cos(r)", "--y",         "s*sin(r)", "--z",          "r/2",  "--r1",
       "0",           "--r2",     "4*PI",        "--s1",     "-3",           "--s2", "3",
       "--alfa-view", "150",      "--beta-view", "52.5",     "--beta-light", "20"},
  };
  for (const std::vector<std::string>& scene : scenes) {
    std::vector<std::string> fitted = Quick(scene);
    fitted.insert(fitted.end(), {"--fit", "-o", PathOf("fitted.png")});
    const TCliResult fit = Run(fitted);
    ASSERT_EQ(fit.exitCode, 0) << fit.err;
    // With --fit the run prints two lines, first the limits and then the usual count. The third
    // getline must fail, which shows that nothing else was printed.
    std::istringstream lines(fit.out);
    std::string limitsLine, countLine, rest;
    std::getline(lines, limitsLine);
    std::getline(lines, countLine);
    EXPECT_FALSE(std::getline(lines, rest)) << rest;

    // The line has the form "--x1 A --x2 B --y1 C" and is split at its spaces into six words. The
    // top limit is not among them, since it follows from the others and has no option.
    std::istringstream words(limitsLine);
    std::vector<std::string> limits;
    for (std::string word; words >> word;) limits.push_back(word);
    // This has to stop the test, because the loop below reads up to limits[5] without looking at
    // the size again.
    ASSERT_EQ(limits.size(), 6u) << limitsLine;
    for (const auto& [index, option] : {std::pair{0, "--x1"}, {2, "--x2"}, {4, "--y1"}}) {
      EXPECT_EQ(limits[index], option);
      // Six characters leave room for a value such as -12.35. The limits must be that short and
      // still redraw the same picture, so the picture has to be drawn from the rounded values that
      // are printed.
      EXPECT_LE(limits[index + 1].size(), 6u) << limitsLine;
    }
    // The printed words go back in unchanged as arguments. --fit has to be left out here, since
    // together with one of these limits it is a usage error.
    std::vector<std::string> again = Quick(scene);
    again.insert(again.end(), limits.begin(), limits.end());
    again.insert(again.end(), {"-o", PathOf("again.png")});
    const TCliResult drawnAgain = Run(again);
    ASSERT_EQ(drawnAgain.exitCode, 0) << drawnAgain.err;
    // Then comes the usual line.
    EXPECT_EQ(drawnAgain.out, countLine + "\n");
    // The control draws the scene without --fit. If its picture equalled the fitted one, the
    // comparison above would say nothing about fitting.
    std::vector<std::string> given = Quick(scene);
    given.insert(given.end(), {"-o", PathOf("given.png")});
    ASSERT_EQ(Run(given).exitCode, 0);
    EXPECT_EQ(ReadWholeFile(PathOf("fitted.png")), ReadWholeFile(PathOf("again.png")));
    EXPECT_NE(ReadWholeFile(PathOf("fitted.png")), ReadWholeFile(PathOf("given.png")));
  }
}

TEST_F(CliTest, ColoursReadTheSameInBothNotations) {
  // FF is 255, 80 is 128 and 00 is 0, so both notations name the same colour. The hex digits are
  // capitals here and small letters in other tests, so both are covered.
  ASSERT_EQ(Run(Quick({"--right-color", "#FF8000", "-o", PathOf("hex.png")})).exitCode, 0);
  ASSERT_EQ(Run(Quick({"--right-color", "255,128,0", "-o", PathOf("rgb.png")})).exitCode, 0);
  ASSERT_EQ(Run(Quick({"-o", PathOf("default.png")})).exitCode, 0);
  EXPECT_EQ(ReadWholeFile(PathOf("hex.png")), ReadWholeFile(PathOf("rgb.png")));
  EXPECT_NE(ReadWholeFile(PathOf("hex.png")), ReadWholeFile(PathOf("default.png")));
}

TEST_F(CliTest, PngBmpAndPpmHoldTheSamePicture) {
  // p.PNG checks that the suffix chooses the format whatever its case. It must come out as the
  // same bytes as p.png.
  for (const char* name : {"p.png", "p.bmp", "p.ppm", "p.PNG"}) {
    const TCliResult result = Run(Quick({"-o", PathOf(name)}));
    ASSERT_EQ(result.exitCode, 0) << name << ": " << result.err;
    EXPECT_EQ(result.out, "100 quads sampled\n");
  }
  EXPECT_EQ(ReadWholeFile(PathOf("p.png")).substr(1, 3), "PNG");
  EXPECT_EQ(ReadWholeFile(PathOf("p.bmp")).substr(0, 2), "BM");
  // The binary PPM form has a short text header and then three bytes for each pixel with no
  // padding, so the size of the file follows exactly. At 505 x 355 the header takes 15 bytes and
  // the pixels 3 * 505 * 355 = 537825.
  const std::string ppm = ReadWholeFile(PathOf("p.ppm"));
  const std::string ppmHeader =
      "P6\n" + std::to_string(kCanvasWidth) + " " + std::to_string(kCanvasHeight) + "\n255\n";
  EXPECT_EQ(ppm.substr(0, ppmHeader.size()), ppmHeader);
  EXPECT_EQ(ppm.size(), ppmHeader.size() + 3 * static_cast<size_t>(kCanvasWidth) * kCanvasHeight);
  EXPECT_EQ(ReadWholeFile(PathOf("p.png")), ReadWholeFile(PathOf("p.PNG")));

  // The formats store the same pixels as different bytes, so the pictures are compared after
  // decoding. The size is asserted first, which makes a wrong size easier to read than a failed
  // image comparison.
  const QImage png = LoadAsRgb(PathOf("p.png"));
  ASSERT_EQ(png.size(), QSize(kCanvasWidth, kCanvasHeight));
  EXPECT_EQ(png, LoadAsRgb(PathOf("p.bmp")));
  EXPECT_EQ(png, LoadAsRgb(PathOf("p.ppm")));
}

// A file name is taken as bytes, UTF-8 or not, and each run writes a PNG picture.
TEST_F(CliTest, AFileNameOfAnyBytesIsTaken) {
  // The first name is "café" in UTF-8, the second a single byte E9, which is not valid UTF-8. A
  // hex escape takes in every hex digit that follows it, so the character after one must not be a
  // digit or a letter from a to f; here it is a dot.
  for (const char* name : {"caf\xc3\xa9.png", "\xe9.png"}) {
    const TCliResult result = Run(Quick({"-o", PathOf(name)}));
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "100 quads sampled\n");
  }
  // Read as UTF-8, the lone byte E9 would have become U+FFFD and named another file.
  const std::vector<std::string> entries = Entries();
  // The names are looked up in the folder's listing as well as opened. Opening alone could succeed
  // if the test and the program altered the name in the same way.
  for (const std::string name : {"caf\xc3\xa9.png", "\xe9.png"}) {
    EXPECT_NE(std::find(entries.begin(), entries.end(), name), entries.end()) << name;
    EXPECT_TRUE(ReadWholeFile(PathOf(name)).starts_with("\x89PNG")) << name;
  }
  // EF BF BD is U+FFFD in UTF-8, the sign that decoders put in place of a byte they cannot read.
  EXPECT_EQ(std::find(entries.begin(), entries.end(), "\xef\xbf\xbd.png"), entries.end());
}

// The canvas holds its bytes as blue, green, red; the file must hold the colours.
TEST_F(CliTest, ColoursArriveInTheFileAsRedGreenBlue) {
  // Both sides of the surface are pure red, one given in each notation, so any shade in the
  // picture may hold red only. If red and blue were exchanged on the way to a file, the check for
  // blue would fail. Each format is tried, since each has a byte order of its own.
  for (const char* name : {"red.png", "red.bmp", "red.ppm"}) {
    ASSERT_EQ(
        Run(Quick({"--right-color", "255,0,0", "--wrong-color", "#ff0000", "-o", PathOf(name)}))
            .exitCode,
        0);
    const QImage image = LoadAsRgb(PathOf(name));
    // An all-black picture would pass the checks for green and blue. The brightest red found has
    // to exceed 200, so the colour must really be there.
    int brightestRed = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        const QColor pixel = image.pixelColor(x, y);
        ASSERT_EQ(pixel.green(), 0) << name << " at " << x << "," << y;
        ASSERT_EQ(pixel.blue(), 0) << name << " at " << x << "," << y;
        brightestRed = std::max(brightestRed, pixel.red());
      }
    }
    EXPECT_GT(brightestRed, 200) << name;
  }
}

}  // namespace

namespace {

// The width and height of a picture file as ImageMagick's identify reads them: "W H".
std::string IdentifiedSize(const std::string& path) {
  // The shell runs this line, and the single quotes keep spaces in the path together, so the path
  // itself must not contain a single quote. Messages of identify are dropped; if it fails or is
  // not installed the result is empty, which no expected size equals.
  const std::string command = "identify -format '%w %h' '" + path + "' 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return {};
  char text[64] = {};
  // Reads at most 63 bytes, plenty for two numbers such as "7685 4325". The text is built from the
  // count read, so an empty pipe gives an empty string.
  const size_t read = std::fread(text, 1, sizeof text - 1, pipe);
  pclose(pipe);
  return std::string(text, read);
}

// The picture is the client size and the margin, however finely it is drawn, from the smallest
// size to the largest.
TEST_F(CliTest, ThePictureHasTheSizeGivenAndTheMargin) {
  struct Case {
    std::vector<std::string> options;
    const char* size;
  };
  // The margin adds 5 pixels each way: the default 500x350 becomes 505 x 355 and 64x48 becomes 69
  // x 53. With --antialias 2 the scene is drawn finer, but the file still measures 1005 x 705 and
  // not twice that.
  for (const Case& c : std::vector<Case>{{{}, "505 355"},
                                         {{"--size", "64x48"}, "69 53"},
                                         {{"--size", "1000x700", "--antialias", "2"}, "1005 705"},
                                         {{"--size=7680x4320"}, "7685 4325"}}) {
    std::vector<std::string> arguments = Quick({"-o", PathOf("sized.png")});
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const TCliResult result = Run(arguments);
    ASSERT_EQ(result.exitCode, 0) << c.size << ": " << result.err;
    // The size is read by a separate tool, so a mistake shared by the program and Qt's reader
    // would not hide. The note printed on failure points to ImageMagick, because a missing
    // identify looks like a wrong size.
    EXPECT_EQ(IdentifiedSize(PathOf("sized.png")), c.size) << "ImageMagick (scripts/setup)";
  }
}

TEST_F(CliTest, ASizeThatCannotBeDrawnIsAUsageErrorAndWritesNothing) {
  // The third case combines two values that are each accepted alone. Three times 7680 is 23040,
  // beyond the 16384 that the help gives for a side, while twice 7680 would be 15360.
  for (const std::vector<std::string>& options : {std::vector<std::string>{"--size", "10x10"},
                                                  {"--size", "abc"},
                                                  {"--size", "7680x4320", "--antialias", "3"},
                                                  {"--antialias", "9"}}) {
    std::vector<std::string> arguments = Quick({"-o", PathOf("refused.png")});
    arguments.insert(arguments.end(), options.begin(), options.end());
    const TCliResult result = Run(arguments);
    EXPECT_EQ(result.exitCode, kExitUsageError) << options[1];
    // When the size and the factor together are too much, the message must name both options, as
    // either one could be lowered. A list of four words marks that case; the lists of two expect
    // just their own option.
    EXPECT_THAT(result.err, HasSubstr(options.size() == 4 ? "options '--size' and '--antialias'"
                                                          : "option '" + options[0] + "'"));
    EXPECT_EQ(result.out, "");
    // The output name is valid and comes first on the line, so the size must be refused before the
    // file is created.
    EXPECT_FALSE(std::filesystem::exists(PathOf("refused.png"))) << options[1];
  }
}

TEST_F(CliTest, HelpNamesTheSizeAndTheAntialiasFactorWithTheirDefaults) {
  const std::string help = Run({"--help"}).out;
  // These options have no short form, so their lines begin six spaces in. The defaults match the
  // picture drawn without them, 505 x 355 with its margin.
  EXPECT_THAT(LineStartingWith(help, "      --size WxH "), EndsWith("[500x350]"));
  EXPECT_THAT(LineStartingWith(help, "      --antialias N "), EndsWith("[1]"));
  EXPECT_THAT(help, HasSubstr("no side drawn may pass 16384"));
}

}  // namespace
