// Scene files: what is written reads back as it was, missing keys take the defaults, every error
// names its key and line, and the command line draws the scene.
#include <gmock/gmock.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "case_name.h"
#include "expr/parameters.h"
#include "run/scene.h"
#include "temporary_folder.h"

namespace {

using testing::HasSubstr;

// Every value away from its default, and texts with every character that TOML or a shell must
// escape or quote.
TScene UnusualScene() {
  TScene scene;
  // The loop below takes texts[i] for every box without a check, so this list needs at least as
  // many entries as kEditBoxes. A new box needs a new text here.
  const std::vector<std::string> texts = {"it's \"quoted\"",
                                          "back\\slash",
                                          "line\nbreak\ttab\r",
                                          "$HOME `date` !x *",
                                          "caf\xc3\xa9",
                                          "",
                                          "-12",
                                          "~",
                                          "sin(r)^2",
                                          "'",
                                          "'''",
                                          "\"\"\"",
                                          "a#b",
                                          "\x01\x7f",
                                          "=",
                                          "r1 = 'x'",
                                          "6.30"};
  for (size_t i = 0; i < kEditBoxes.size(); ++i) scene.Panel.*kEditBoxes[i].field = texts[i];
  scene.RightColor = {0, 128, 255};
  scene.WrongColor = {255, 1, 0};
  // 4000 * 4 = 16000 pixels, within the 16384 on a side beyond which ParseScene refuses the pair
  // of width and antialias.
  scene.ClientWidth = 4000;  // the widest that the largest factor can draw
  scene.ClientHeight = kMinClientHeight;
  scene.Antialias = kMaxAntialias;
  return scene;
}

TEST(SceneText, ReadsBackEveryValueAsItWas) {
  // The default scene shows that plain values survive, the unusual one that no value is quietly
  // replaced by its default: there a key lost on the way would read back as something else.
  for (const TScene& scene : {TScene{}, UnusualScene()}) {
    const TSceneResult parsed = ParseScene(SceneToText(scene));
    ASSERT_TRUE(parsed.Scene) << parsed.Error;
    EXPECT_TRUE(*parsed.Scene == scene) << SceneToText(scene);
  }
}

// One key per line, so that a person edits a value where its key is.
TEST(SceneText, HoldsEveryKeyOnALineOfItsOwn) {
  const std::string text = SceneToText(UnusualScene());
  std::vector<std::string> keys;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    // A line that is no comment counts as a key, so this also catches a text written over several
    // lines: the rest of "line\nbreak" would turn up as a key of its own. The first " = " ends the
    // key, so the one inside the text "r1 = 'x'" does no harm.
    if (!line.starts_with("#")) keys.push_back(line.substr(0, line.find(" = ")));
  }
  std::vector<std::string> expected;
  for (const TEditBoxInfo& box : kEditBoxes) expected.push_back(SceneKey(box));
  // The order matters too: the boxes as kEditBoxes lists them, then the colours, the size and
  // antialias.
  expected.insert(expected.end(), {"right-color", "wrong-color", "width", "height", "antialias"});
  EXPECT_EQ(keys, expected) << text;
}

TEST(SceneText, KeysLeftOutKeepTheirDefaults) {
  TScene expected;
  // An empty file is a valid scene with every value at its default.
  EXPECT_TRUE(*ParseScene("").Scene == expected);
  expected.Panel.EditSegm = "7";
  expected.WrongColor = {1, 2, 3};
  const TSceneResult parsed = ParseScene("# a comment\nsegm = '7'\nwrong-color = [1, 2, 3]\n");
  ASSERT_TRUE(parsed.Scene) << parsed.Error;
  EXPECT_TRUE(*parsed.Scene == expected);
}

TEST(SceneText, TakesTheLimitsOfEachRange) {
  // Each number stands exactly on a limit, the smallest width and antialias and the largest
  // height, so a comparison that leaves out the limit itself would refuse this scene.
  const TSceneResult parsed =
      ParseScene("width = 64\nheight = 4320\nantialias = 1\nright-color = [0, 0, 0]\n");
  ASSERT_TRUE(parsed.Scene) << parsed.Error;
  EXPECT_EQ(parsed.Scene->ClientWidth, kMinClientWidth);
  EXPECT_EQ(parsed.Scene->ClientHeight, kMaxClientHeight);
  EXPECT_EQ(parsed.Scene->Antialias, kMinAntialias);
  EXPECT_TRUE(parsed.Scene->RightColor == (TRGB{0, 0, 0}));
}

// A scene file that must be refused and the whole message that it must give.
struct TRefusedScene {
  const char* name;
  const char* text;
  const char* error;
};

class RefusedSceneTest : public testing::TestWithParam<TRefusedScene> {};

// Compares the full text, not a part, so a change of wording in ParseScene needs the same change
// in the tables below. No scene may come back along with an error.
TEST_P(RefusedSceneTest, NamesTheKeyAndTheLine) {
  const TSceneResult parsed = ParseScene(GetParam().text);
  EXPECT_FALSE(parsed.Scene);
  EXPECT_EQ(parsed.Error, GetParam().error);
}

// The part of the colour message after the key. It leaves out the line and the key's name so that
// it can be searched for in messages about any colour.
constexpr const char* kColorError = "must be [red, green, blue], each a whole number from 0 to 255";

INSTANTIATE_TEST_SUITE_P(
    Scenes, RefusedSceneTest,
    testing::Values(
        TRefusedScene{"BoxAsBoolean", "x = 'r'\nsegm = true\n",
                      "line 2: key 'segm' must be a string in quotes or a number, such as '100'"},
        TRefusedScene{"BoxAsArray", "x1 = [1]\n",
                      "line 1: key 'x1' must be a string in quotes or a number, such as '-12'"},
        TRefusedScene{"BoxAsDate", "alfa-view = 1979-05-27\n",
                      "line 1: key 'alfa-view' must be a string in quotes or a number, such as "
                      "'10'"},
        TRefusedScene{"BoxAsInfinity", "dist = inf\n",
                      "line 1: key 'dist' must be a finite number or a string in quotes, such as "
                      "'25'"},
        TRefusedScene{"BoxAsNaN", "x2 = -nan\n",
                      "line 1: key 'x2' must be a finite number or a string in quotes, such as "
                      "'7'"},
        TRefusedScene{"SurfaceBoxAsBoolean", "[[surface]]\nr1 = false\n",
                      "line 2: key 'r1' must be a string in quotes or a number, such as '2'"},
        TRefusedScene{"NameAsNumber", "name = 5\n",
                      "line 1: key 'name' must be a string in quotes"},
        TRefusedScene{"UnknownKey", "x = 'r'\n\nsegments = '7'\n",
                      "line 3: unknown key 'segments'"},
        TRefusedScene{"Table", "[view]\nalfa = '1'\n", "line 1: unknown key 'view'"},
        TRefusedScene{"DottedKey", "x.y = '1'\n",
                      "line 1: key 'x' must be a string in quotes or a number, such as "
                      "'sin(r)*(4+2*cos(s))'"},
        TRefusedScene{"NarrowClient", "width = 63\n",
                      "line 1: key 'width' must be a whole number from 64 to 7680"},
        TRefusedScene{"TallClient", "height = 4321\n",
                      "line 1: key 'height' must be a whole number from 48 to 4320"},
        TRefusedScene{"SizeAsFloat", "width = 500.0\n",
                      "line 1: key 'width' must be a whole number from 64 to 7680"},
        TRefusedScene{"NoAntialias", "antialias = 0\n",
                      "line 1: key 'antialias' must be a whole number from 1 to 4"},
        TRefusedScene{"TooFineForTheSize", "width = 7680\nantialias = 3\n",
                      "line 2: key 'antialias' is too large for the size: the picture drawn that "
                      "many times finer would be more than 16384 pixels on a side"},
        TRefusedScene{"AntialiasAsText", "antialias = '2'\n",
                      "line 1: key 'antialias' must be a whole number from 1 to 4"},
        TRefusedScene{"TwoChannels", "right-color = [1, 2]\n",
                      "line 1: key 'right-color' must be [red, green, blue], each a whole number "
                      "from 0 to 255"},
        TRefusedScene{"ChannelTooLarge", "wrong-color = [1, 2, 256]\n",
                      "line 1: key 'wrong-color' must be [red, green, blue], each a whole number "
                      "from 0 to 255"},
        TRefusedScene{"ColorAsText", "wrong-color = '#ffffff'\n",
                      "line 1: key 'wrong-color' must be [red, green, blue], each a whole number "
                      "from 0 to 255"},
        TRefusedScene{"ValueOnTheNextLines", "x = 'r'\nright-color = [\n  1,\n  2]\n",
                      "line 2: key 'right-color' must be [red, green, blue], each a whole number "
                      "from 0 to 255"},
        TRefusedScene{
            "UnclosedString", "x = 'r'\ny = 's\n",
            "line 2: Error while parsing literal string: control characters other than TAB "
            "(U+0009) are explicitly prohibited"},
        TRefusedScene{"DefinitionsAsOneText", "definitions = 'a = 1'\n",
                      "line 1: key 'definitions' must be a list of texts in quotes, such as "
                      "['a = 1.5', 'b = a/2']"},
        TRefusedScene{"DefinitionAsANumber", "definitions = ['a = 1', 2]\n",
                      "line 1: key 'definitions' must be a list of texts in quotes, such as "
                      "['a = 1.5', 'b = a/2']"},
        TRefusedScene{"UnknownDepth", "depth = 'z'\n",
                      "line 1: key 'depth' must be painter or exact, in quotes"},
        TRefusedScene{"ShadingAsANumber", "shading = 1\n",
                      "line 1: key 'shading' must be flat or smooth, in quotes"},
        TRefusedScene{"SurfaceAsAText", "surface = 'plane'\n",
                      "line 1: key 'surface' must be tables [[surface]]"},
        TRefusedScene{"UnknownKeyOfASurface", "[[surface]]\nalfa-view = '3'\n",
                      "line 2: unknown key 'alfa-view' of a surface"},
        TRefusedScene{"SurfaceShownAsAText", "[[surface]]\nvisible = 'no'\n",
                      "line 2: key 'visible' must be true or false"},
        TRefusedScene{"SwapSidesAsANumber", "swap-sides = 1\n",
                      "line 1: key 'swap-sides' must be true or false"},
        TRefusedScene{"SurfaceSwapSidesAsAText", "[[surface]]\nswap-sides = 'yes'\n",
                      "line 2: key 'swap-sides' must be true or false"},
        TRefusedScene{"FloorOfOneColour", "floor-colors = [1, 2, 3]\n",
                      "line 1: key 'floor-colors' must be two colours [[red, green, blue], [red, "
                      "green, blue]]"},
        TRefusedScene{"GridLinesBeyondTheLargestGrid", "grid-lines = 448\n",
                      "line 1: key 'grid-lines' must be a whole number from 0 to 447"},
        TRefusedScene{"GridLinesAsText", "grid-lines = 'off'\n",
                      "line 1: key 'grid-lines' must be a whole number from 0 to 447"},
        TRefusedScene{"GridColorAsText", "grid-color = '#000000'\n",
                      "line 1: key 'grid-color' must be [red, green, blue], each a whole number "
                      "from 0 to 255"},
        TRefusedScene{"GridLinesOfASurface", "[[surface]]\ngrid-lines = 5\n",
                      "line 2: unknown key 'grid-lines' of a surface"},
        TRefusedScene{"AxesOfAnUnknownKind", "axes = 'grid'\n",
                      "line 1: key 'axes' must be off, box or cross, in quotes"},
        TRefusedScene{"TitleAsANumber", "title = 3\n",
                      "line 1: key 'title' must be a string in quotes"},
        TRefusedScene{"KeyTwice", "x = 'r'\nx = 's'\n", "line 2: key 'x' is given more than once"},
        TRefusedScene{"QuotedKeyTwice", "segm = '1'\n\"segm\" = '2'\n",
                      "line 2: key '\"segm\"' is given more than once"},
        TRefusedScene{"TableTwice", "[t]\n[t]\n", "line 2: key 't' is given more than once"},
        // Hostile files: each would crash or misread in the TOML library.
        TRefusedScene{
            "DeepKey",
            "x = 'r'\na.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a = 1\n",
            "line 2: keys, tables or arrays nested more than 32 levels deep"},
        TRefusedScene{"LongDateAndTime",
                      "alfa-view = 1979-05-27________________________________________________"
                      "________________________________________________________________________ "
                      "07:32:00.5:32:00\n",
                      "line 1: a value without quotes longer than 100 characters"},
        TRefusedScene{"UncheckedHeader", "[ #\n",
                      "the file is no TOML that can be read (the TOML reader's check "
                      "'is_bare_key_character(*cp) || is_string_delimiter(*cp)' failed)"},
        TRefusedScene{
            "LetterAfterANumber", "a = 1\xc3\x8f\n",
            "line 1: Error while parsing decimal integer: expected digit, saw '\xc3\x8f'"},
        TRefusedScene{"EscapeInAKey", "\"\\u001b[2J\" = 1\n", "line 1: unknown key '\\x1b[2J'"},
        TRefusedScene{"EscapeOutsideQuotes", "\x1b[31m = 1\n",
                      "line 1: Error while parsing root table: expected keys, tables, whitespace "
                      "or comments, saw '\\u001B'"}),
    CaseName<TRefusedScene>);

INSTANTIATE_TEST_SUITE_P(
    Animations, RefusedSceneTest,
    testing::Values(
        TRefusedScene{"AnimationAsAText", "animation = 'alfa-view=10..370'\n",
                      "line 1: key 'animation' must be a table [animation]"},
        TRefusedScene{"NothingMoves", "x = 'r'\n[animation]\nframes = 4\n",
                      "line 2: the animation needs the key 'animate', such as animate = "
                      "['alfa-view=10..370']"},
        TRefusedScene{
            "NoValueMoves", "[animation]\nanimate = []\n",
            "line 2: key 'animate' must be a list of texts in quotes, each NAME=FROM..TO, "
            "such as ['alfa-view=10..370', 'a=0..3']"},
        TRefusedScene{
            "MovingAsOneText", "[animation]\nanimate = 'dist=20..30'\n",
            "line 2: key 'animate' must be a list of texts in quotes, each NAME=FROM..TO, "
            "such as ['alfa-view=10..370', 'a=0..3']"},
        TRefusedScene{
            "MovingAsANumber", "[animation]\nanimate = ['dist=20..30',\n  5]\n",
            "line 3: key 'animate' must be a list of texts in quotes, each NAME=FROM..TO, "
            "such as ['alfa-view=10..370', 'a=0..3']"},
        TRefusedScene{"RangeOfThreePoints", "[animation]\nanimate = ['dist=20...30']\n",
                      "line 2: key 'animate': cannot read 'dist=20...30' (use NAME=FROM..TO, "
                      "such as alfa-view=10..370)"},
        TRefusedScene{"RangeOfNoNumber", "[animation]\nanimate = ['dist=a..30']\n",
                      "line 2: key 'animate': cannot read the range 'a..30' (FROM and TO must "
                      "be numbers, as in 0..3 or -1.5 .. 2.5)"},
        TRefusedScene{"ControlCharacterInAName", "[animation]\nanimate = ['\\u001b=1..2']\n",
                      "line 2: key 'animate': '\\u001b' is neither a box that moves (alfa-view, "
                      "beta-view, dist, alfa-light, beta-light, x1, x2, y1) nor a definition"},
        TRefusedScene{"UnknownName", "[animation]\nanimate = ['a=0..1']\n",
                      "line 2: key 'animate': 'a' is neither a box that moves (alfa-view, "
                      "beta-view, dist, alfa-light, beta-light, x1, x2, y1) nor a definition"},
        TRefusedScene{"NameTwice", "[animation]\nanimate = ['dist=1..2', 'dist=2..3']\n",
                      "line 2: key 'animate': 'dist' moves twice"},
        TRefusedScene{"NoFrames", "[animation]\nanimate = ['dist=1..2']\nframes = 0\n",
                      "line 3: key 'frames' must be a whole number from 1 to 100000"},
        TRefusedScene{"FramesAsAFloat", "[animation]\nanimate = ['dist=1..2']\nframes = 4.0\n",
                      "line 3: key 'frames' must be a whole number from 1 to 100000"},
        TRefusedScene{"NoFrameRate", "[animation]\nanimate = ['dist=1..2']\nfps = 0\n",
                      "line 3: key 'fps' must be a number above 0 and at most 1000"},
        TRefusedScene{"FrameRateAsAText", "[animation]\nanimate = ['dist=1..2']\nfps = '30'\n",
                      "line 3: key 'fps' must be a number above 0 and at most 1000"},
        TRefusedScene{"FrameRateOfNoNumber", "[animation]\nanimate = ['dist=1..2']\nfps = nan\n",
                      "line 3: key 'fps' must be a number above 0 and at most 1000"},
        TRefusedScene{"LoopAsAText", "[animation]\nanimate = ['dist=1..2']\nloop = 'yes'\n",
                      "line 3: key 'loop' must be true or false"},
        TRefusedScene{"UnknownKeyOfTheAnimation",
                      "[animation]\nanimate = ['dist=1..2']\nalfa-view = 3\n",
                      "line 3: unknown key 'alfa-view' of the animation"},
        TRefusedScene{"AnimationOfASurface", "[[surface]]\nanimation = 1\n",
                      "line 2: unknown key 'animation' of a surface"}),
    CaseName<TRefusedScene>);

// TwoChannels in the table above has a list that is too short; the last text here has one that is
// too long.
TEST(SceneText, RefusesValuesInTheRangeOfNoKey) {
  // The channel's error is also the error of a negative channel and of one that is no number.
  for (const char* text : {"right-color = [1, 2, -1]\n", "right-color = [1, 2, '3']\n",
                           "right-color = [1, 2, 3, 4]\n"}) {
    const TSceneResult parsed = ParseScene(text);
    EXPECT_FALSE(parsed.Scene) << text;
    // The message begins with the line and the key, so only the rest is compared.
    EXPECT_THAT(parsed.Error, HasSubstr(kColorError)) << text;
  }
}

// A box's text that its option would refuse still gives the scene, with the fault told as the
// option tells it; texts that read as values give none.
TEST(SceneText, TellsOfTheFirstTextThatIsNoValueOfItsBox) {
  const TSceneResult angle = ParseScene("x = 'r'\nalfa-view = 'abc'\nsegm = '2*PI'\n");
  ASSERT_TRUE(angle.Scene) << angle.Error;
  EXPECT_EQ(angle.Scene->Panel.EditAlfaView, "abc");
  EXPECT_EQ(angle.ValueFault, "line 2: key 'alfa-view': 'abc' is not a number");
  // 2*PI is a number, about 6.283, so the message speaks of a whole number and not of a number.
  EXPECT_EQ(ParseScene("segm = '2*PI'\n").ValueFault,
            "line 1: key 'segm': '2*PI' is not a whole number");
  // The escape character arrives as a real control byte, and the message spells it as \x1b, so
  // that printing the message does not send it to a terminal.
  EXPECT_EQ(ParseScene("dist = \"\\u001b[2J\"\n").ValueFault,
            "line 1: key 'dist': '\\x1b[2J' is not a number");
  // The top limit follows from the others, and constant formulas are values.
  const TSceneResult fine = ParseScene("y2 = 'abc'\ns2 = '2*PI'\nsegm = '5*4'\nx = 'r/0'\n");
  // 5*4 gives 20, a whole number. The formula r/0 is no fault here either: a formula box need not
  // hold a number.
  ASSERT_TRUE(fine.Scene) << fine.Error;
  EXPECT_EQ(fine.ValueFault, "");
}

// One box given as a bare TOML number, with the text that the panel must then hold. The box is
// named by its field in TPanelModel also where the file sets it for a further surface; BoxText
// finds the matching field.
struct TUnquotedNumber {
  const char* name;
  const char* text;  // a scene file with one box given as a TOML number
  std::string TPanelModel::*box;
  const char* expected;    // the text the box holds
  const char* valueFault;  // what the command line says of that text, if anything
};

// The box's text in the first surface, or in the second where the file has one.
std::string BoxText(const TScene& scene, std::string TPanelModel::*box) {
  // The panel's own fields describe the first surface and MoreSurfaces holds the ones after it, so
  // a file without [[surface]] is answered from the panel.
  if (scene.Panel.MoreSurfaces.empty()) return scene.Panel.*box;
  // kSurfaceBoxes pairs the field of the panel with the field of a surface for the same box.
  for (const TSurfaceBox& surfaceBox : kSurfaceBoxes)
    if (surfaceBox.panelField == box)
      return scene.Panel.MoreSurfaces.front().*surfaceBox.surfaceField;
  // A box that surfaces do not have, such as one of the view, ends here. The empty text then fails
  // the comparison with the expected one.
  return {};
}

class UnquotedNumberTest : public testing::TestWithParam<TUnquotedNumber> {};

// A number without quotes is the shortest text of its value, and reads as that text in quotes
// would: a box holds it as it holds what is typed, and saving writes it in quotes.
TEST_P(UnquotedNumberTest, ReadsAsTheShortestTextOfItsValue) {
  const TUnquotedNumber& given = GetParam();
  const TSceneResult parsed = ParseScene(given.text);
  ASSERT_TRUE(parsed.Scene) << parsed.Error;
  EXPECT_EQ(BoxText(*parsed.Scene, given.box), given.expected);
  EXPECT_EQ(parsed.ValueFault, given.valueFault);
  const std::string saved = SceneToText(*parsed.Scene);
  // Single quotes are enough for the search, as no expected text in the table holds an apostrophe.
  EXPECT_THAT(saved, HasSubstr("'" + std::string(given.expected) + "'"));
  // The saved file has the number in quotes, so this second reading takes the path of texts and
  // must end at the same scene.
  const TSceneResult again = ParseScene(saved);
  ASSERT_TRUE(again.Scene) << saved;
  EXPECT_TRUE(*again.Scene == *parsed.Scene);
}

// 9007199254740993 is 2^53 + 1, which a double cannot hold: passed through one it would come out
// as 9007199254740992, so whole numbers need a path of their own. A float without a fraction loses
// its point, 100.0 becoming 100, and -0.0 loses its sign. An exponent is written with at least two
// digits, as in 1.5e-07.
INSTANTIATE_TEST_SUITE_P(
    Scenes, UnquotedNumberTest,
    testing::Values(
        TUnquotedNumber{"Integer", "segm = 100\n", &TPanelModel::EditSegm, "100", ""},
        TUnquotedNumber{"Decimal", "s2 = 6.28\n", &TPanelModel::EditBoundS2, "6.28", ""},
        TUnquotedNumber{"Exponent", "x1 = 1e2\n", &TPanelModel::EditX1, "100", ""},
        TUnquotedNumber{"Negative", "x1 = -0.5\n", &TPanelModel::EditX1, "-0.5", ""},
        TUnquotedNumber{"WholeFloat", "segm = 100.0\n", &TPanelModel::EditSegm, "100", ""},
        TUnquotedNumber{"NegativeZero", "x1 = -0.0\n", &TPanelModel::EditX1, "0", ""},
        TUnquotedNumber{"SmallExponent", "s2 = 1.5e-7\n", &TPanelModel::EditBoundS2, "1.5e-07", ""},
        TUnquotedNumber{"LargeExponent", "x1 = 2.5E+30\n", &TPanelModel::EditX1, "2.5e+30", ""},
        TUnquotedNumber{"HexInteger", "segm = 0x1F\n", &TPanelModel::EditSegm, "31", ""},
        TUnquotedNumber{"Underscores", "segm = 1_000\n", &TPanelModel::EditSegm, "1000", ""},
        TUnquotedNumber{"IntegerBeyondDoubles", "dist = 9007199254740993\n", &TPanelModel::EditD,
                        "9007199254740993", ""},
        TUnquotedNumber{"Formula", "z = 2\n", &TPanelModel::EditRovZ, "2", ""},
        TUnquotedNumber{"OfASurface", "[[surface]]\nr2 = 3.25\n", &TPanelModel::EditBoundR2, "3.25",
                        ""},
        TUnquotedNumber{"NoWholeNumber", "segm = 2.5\n", &TPanelModel::EditSegm, "2.5",
                        "line 1: key 'segm': '2.5' is not a whole number"}),
    CaseName<TUnquotedNumber>);

// Every text a box can hold, however it was written in the file, is saved so that it reads
// back byte for byte: line breaks and every other control character, quotes, backslashes,
// letters of other scripts, and the multi-line forms of TOML.
TEST(SceneText, EveryTextReadsBackAsItWasWrittenInAnyForm) {
  // A std::string holds the expected text because one case contains a zero byte, at which a plain
  // character pointer would end.
  struct TWritten {
    const char* value;     // as a scene file writes it
    std::string expected;  // the text it holds
  };
  // TOML drops a line break right after the opening quotes, so '''\n6.28 begins with the 6, but
  // keeps the one before the closing quotes. A backslash at the end of a line swallows the break
  // and the spaces after it, which joins a and b. Of four closing quotes the first belongs to the
  // text. The length 10 is given because the text with every control character starts with a zero
  // byte.
  const std::vector<TWritten> cases = {
      {R"("6.28\n")", "6.28\n"},
      {"'''\n6.28\n'''", "6.28\n"},
      {"\"\"\"a\\\n   b\"\"\"", "ab"},
      {"\"\"\"two\nlines\"\"\"\"", "two\nlines\""},
      {R"("\u0000\u0001\b\t\n\u000B\f\r\u001F\u007F")",
       std::string("\0\x01\b\t\n\v\f\r\x1f\x7f", 10)},
      {R"("\u0080\u009F\u00A0")", "\xc2\x80\xc2\x9f\xc2\xa0"},
      {R"("it's \"so\" \\ ")", "it's \"so\" \\ "},
      {R"('C:\path')", "C:\\path"},
      {"'\xc3\xa9\xe2\x88\x9a\xf0\x9f\x99\x82'", "\xc3\xa9\xe2\x88\x9a\xf0\x9f\x99\x82"},
  };
  for (const TWritten& written : cases) {
    // The formula box x takes any text at all, so no case can fail for being no number.
    const TSceneResult first = ParseScene(std::string("x = ") + written.value + "\n");
    ASSERT_TRUE(first.Scene) << written.value << ": " << first.Error;
    EXPECT_EQ(first.Scene->Panel.EditRovX, written.expected) << written.value;
    const std::string saved = SceneToText(*first.Scene);
    const TSceneResult again = ParseScene(saved);
    ASSERT_TRUE(again.Scene) << saved << again.Error;
    // Compares whole scenes, so a text that breaks out of its quotes and sets another key is
    // noticed as well.
    EXPECT_TRUE(*again.Scene == *first.Scene) << saved;
  }
}

// Random texts of every character class, in every box, read back as they were.
TEST(SceneText, RandomTextsReadBackAsTheyWere) {
  // Every piece is complete UTF-8, so any joining of them is too and can be saved. The zero byte
  // needs the constructor with a count, since the literal "\0" would give an empty string.
  const std::vector<std::string> pieces = {"\n",
                                           "\t",
                                           "\r",
                                           std::string(1, '\0'),
                                           "\x1b",
                                           "\x7f",
                                           "\xc2\x85",
                                           "'",
                                           "''",
                                           "'''",
                                           "\"",
                                           "\"\"\"",
                                           "\\",
                                           "#",
                                           "=",
                                           "[",
                                           "]",
                                           "{",
                                           ".",
                                           " ",
                                           "r",
                                           "6.28",
                                           "\xc3\xa9",
                                           "\xe2\x80\xa8",
                                           "\xf0\x9f\x99\x82"};
  // The fixed seed gives the same texts in each run, so a failure can be repeated. The remainder
  // is used below instead of a library distribution, whose results may differ between standard
  // libraries.
  std::mt19937 random(2026);
  for (int round = 0; round < 300; ++round) {
    TScene scene;
    for (const TEditBoxInfo& box : kEditBoxes) {
      std::string text;
      // Joins 0 to 7 pieces, so empty texts occur too. Neighbouring pieces can form new marks, as
      // ' and '' give the ''' that ends a multi-line text.
      for (size_t n = random() % 8; n > 0; --n) text += pieces[random() % pieces.size()];
      scene.Panel.*box.field = text;
    }
    const std::string saved = SceneToText(scene);
    const TSceneResult read = ParseScene(saved);
    ASSERT_TRUE(read.Scene) << saved << read.Error;
    // Stops at the first scene that differs and prints the file that was written for it.
    ASSERT_TRUE(*read.Scene == scene) << saved;
  }
}

// Adds nothing to the temporary folder fixture but a name of its own for the tests that need files
// on disk.
class SceneFileTest : public TemporaryFolderTest {};

TEST_F(SceneFileTest, SavedSceneLoadsBack) {
  // The single byte \xe9 is not UTF-8. The texts inside a scene must be UTF-8, but a file name may
  // hold other bytes and must reach the system unchanged.
  const std::string path = PathOf("scene \xe9.toml");
  // SaveScene returns the error text, so nullopt means that the file was written.
  ASSERT_EQ(SaveScene(path, UnusualScene()), std::nullopt);
  const TSceneResult loaded = LoadScene(path);
  ASSERT_TRUE(loaded.Scene) << loaded.Error;
  EXPECT_TRUE(*loaded.Scene == UnusualScene());
}

TEST_F(SceneFileTest, MessagesNameTheFile) {
  const std::string bad = PathOf("bad.toml");
  // The unnamed stream is destroyed at the end of the statement, which writes and closes the file
  // before LoadScene opens it.
  std::ofstream(bad) << "x = 'r'\nsegm = true\n";
  EXPECT_EQ(LoadScene(bad).Error, "scene '" + bad +
                                      "', line 2: key 'segm' must be a string in quotes or a "
                                      "number, such as '100'");
  EXPECT_EQ(LoadScene(PathOf("none.toml")).Error,
            "cannot read the scene '" + PathOf("none.toml") + "': No such file or directory");
  EXPECT_EQ(LoadScene(folder.string()).Error,
            "cannot read the scene '" + folder.string() + "': Is a directory");
  const std::string large = PathOf("large.toml");
  // 1048577 bytes, one more than the limit. The content is a single long comment and thus valid
  // TOML, so the size is the one reason to refuse it.
  std::ofstream(large) << std::string((1 << 20) + 1, '#');
  EXPECT_EQ(LoadScene(large).Error,
            "cannot read the scene '" + large + "': larger than 1048576 bytes");
  // The folders on the way are not created. If no error came back, value_or gives an empty text
  // and the check fails with a readable message.
  EXPECT_THAT(SaveScene(PathOf("no/such/folder.toml"), TScene{}).value_or(""),
              HasSubstr("cannot write '" + PathOf("no/such/folder.toml") + "'"));
}

// TOML holds only UTF-8, so a text with other bytes is not saved at all.
TEST_F(SceneFileTest, RefusesToSaveATextThatIsNotUtf8) {
  TScene scene;
  // The byte \xff occurs nowhere in UTF-8.
  scene.Panel.EditRovY = "sin(r)\xff";
  const std::string path = PathOf("bytes.toml");
  EXPECT_EQ(SaveScene(path, scene),
            "cannot write '" + path + "': the text of key 'y' is not UTF-8");
  // The refusal must come before the file is opened for writing. Otherwise an empty or half
  // written scene would be left, or an earlier one lost.
  EXPECT_FALSE(std::filesystem::exists(path));
  // Starts again from the defaults, so that the name in the animation is the one text at fault and
  // the message must name animate.
  scene = TScene{};
  scene.Animation.Moving = {{"a\xff", 0, 1}};
  EXPECT_EQ(SaveScene(path, scene),
            "cannot write '" + path + "': the text of key 'animate' is not UTF-8");
  EXPECT_FALSE(std::filesystem::exists(path));
}

// The output of a shell command, or nothing when it cannot be run.
std::optional<std::string> CommandOutput(const std::string& command) {
  // popen hands the line to the shell, so the quoting in the command counts as it would for a
  // person who types it.
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  std::string output;
  char buffer[4096];
  // fread tells how many bytes it got, and that count is used to append them. Zero bytes in the
  // output therefore survive, which the tests below rely on.
  for (size_t count; (count = fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
    output.append(buffer, count);
  }
  // A command that ends with a status other than 0 counts as one that could not be run, and what
  // it printed is dropped.
  if (pclose(pipe) != 0) return std::nullopt;
  return output;
}

// Two digits for each byte, so that texts with line breaks and control characters can be compared
// on one line.
std::string Hex(std::string_view text) {
  std::string hex;
  // Room for two digits and the zero that snprintf puts after them.
  char digits[3];
  for (const char c : text) {
    // Where char is signed, a byte from 0x80 up would be negative and widen to ffffffe9 instead of
    // e9. The cast prevents that.
    std::snprintf(digits, sizeof digits, "%02x", static_cast<unsigned char>(c));
    hex += digits;
  }
  return hex;
}

// Python's own TOML reader, which shares nothing with ours, reads each value as we meant it.
TEST_F(SceneFileTest, AnotherTomlReaderReadsTheSameValues) {
  TScene scene = UnusualScene();
  // Characters no shell word can carry, which a scene file must.
  scene.Panel.EditBoundS2 = std::string("6.28\n\0\x1b[2J\xc2\x85\x7f", 13);
  const std::string path = PathOf("scene.toml");
  ASSERT_EQ(SaveScene(path, scene), std::nullopt);
  // Prints one line for each key: a text as the hex of its UTF-8 bytes, other values as Python
  // shows them. Hex keeps a line break inside a text from looking like the next key.
  const auto output = CommandOutput(
      "python3 -c 'import sys, tomllib\n"
      "for key, value in tomllib.load(open(sys.argv[1], \"rb\")).items():\n"
      "  print(key, value.encode().hex() if isinstance(value, str) else value)' " +
      path + " 2>/dev/null");
  if (!output) GTEST_SKIP() << "python3 with tomllib is not installed";
  std::string expected;
  // Python goes through the keys in the order of the file, so the expected lines must follow the
  // order in which the scene is written.
  for (const TEditBoxInfo& box : kEditBoxes) {
    expected += SceneKey(box) + " " + Hex(scene.Panel.*box.field) + "\n";
  }
  // These lines have Python's form, a list with a comma and a space. The numbers are written out
  // instead of taken from the scene, so a change in UnusualScene must be repeated here.
  expected += "right-color [0, 128, 255]\nwrong-color [255, 1, 0]\n";
  expected += "width 4000\nheight 48\nantialias 4\n";
  EXPECT_EQ(*output, expected);
}

// Definitions are a list after the formulas, one text each, that reads back as it was; a scene
// without them is written as it always was.
TEST(SceneText, HoldsTheDefinitionsOneALine) {
  TScene scene;
  // The panel keeps the definitions as one text with a line for each. The second holds both kinds
  // of quote and the third a tab, which makes the writer leave the plain single quotes and use
  // escapes.
  scene.Panel.Definitions = "a = 1.5\nb = 'a'\"\nw = 4 +\t2*cos(s)";
  const std::string text = SceneToText(scene);
  // Includes the end of the line for z, which pins the list to its place right after the formulas.
  EXPECT_THAT(text, HasSubstr("# formula z(r,s)\n"
                              "# the definitions the formulas and the boxes read, in order\n"
                              "definitions = [\n"
                              "  'a = 1.5',\n"
                              "  \"b = 'a'\\\"\",\n"
                              "  \"w = 4 +\\t2*cos(s)\",\n"
                              "]\n"));
  const TSceneResult parsed = ParseScene(text);
  ASSERT_TRUE(parsed.Scene) << parsed.Error;
  EXPECT_TRUE(*parsed.Scene == scene);
  EXPECT_THAT(SceneToText(TScene{}), testing::Not(HasSubstr("definitions")));
  // Shows that the comparison of scenes looks at the definitions. Without that, the check of the
  // scene read back would prove nothing about them.
  scene.Panel.Definitions = "a = 1";
  EXPECT_FALSE(*parsed.Scene == scene);
}

// Parameters are definitions: their texts, ranges and all, read back and are written again and
// copied as options byte for byte, and the boxes read them.
TEST(SceneText, HoldsParametersWithTheirRangesAsWritten) {
  TScene scene;
  // The spacing differs on purpose, with blanks around one = and one range and none around the
  // others, so a writer that tidies the text would be caught.
  scene.Panel.Definitions = "a = 1.5 in 0 .. 3\nn2=2 in -1..4 step 0.5\nw = a*cos(s)";
  scene.Panel.EditSegm = "n2*10";
  const std::string text = SceneToText(scene);
  EXPECT_THAT(text, HasSubstr("definitions = [\n"
                              "  'a = 1.5 in 0 .. 3',\n"
                              "  'n2=2 in -1..4 step 0.5',\n"
                              "  'w = a*cos(s)',\n"
                              "]\n"));
  const TSceneResult parsed = ParseScene(text);
  ASSERT_TRUE(parsed.Scene) << parsed.Error;
  // n2 is 2, so the box gives 20, a whole number. A fault here would mean that the range after the
  // value had confused the reading of n2.
  EXPECT_EQ(parsed.ValueFault, "");
  EXPECT_EQ(parsed.Scene->Panel.Definitions, scene.Panel.Definitions);
  EXPECT_EQ(SceneToText(*parsed.Scene), text);
  // Three definitions but two parameters: w has no range.
  EXPECT_EQ(ReadParameters(parsed.Scene->Panel.Definitions).size(), 2u);
  // The definitions come before --segm, which reads n2.
  EXPECT_THAT(SceneToCommandLine(scene),
              HasSubstr("--define 'a = 1.5 in 0 .. 3' --define 'n2=2 in -1..4 step 0.5' "
                        "--define 'w = a*cos(s)' --segm 'n2*10'"));
}

// The painting's modes and the parameter lines are written only where they are not the default,
// read back, also before the tables of further surfaces, and copied as options; the lines' colour
// is kept also while none are drawn.
TEST(SceneText, HoldsThePaintingModesAndLinesThatAreNotTheDefault) {
  TScene scene;
  scene.Paint = {TDepthMode::Exact, TShading::Smooth};
  scene.GridLines = {5, TRGB{10, 20, 30}};
  // In TOML a key after a [[surface]] header belongs to that table. The further surface is here to
  // show that the keys of the whole scene are written before it.
  scene.Panel.MoreSurfaces.emplace_back();
  const std::string text = SceneToText(scene);
  EXPECT_THAT(text, HasSubstr("\ndepth = 'exact'  "));
  EXPECT_THAT(text, HasSubstr("\nshading = 'smooth'  "));
  EXPECT_THAT(text, HasSubstr("\ngrid-lines = 5  "));
  EXPECT_THAT(text, HasSubstr("\ngrid-color = [ 10, 20, 30 ]  "));
  const TSceneResult parsed = ParseScene(text);
  ASSERT_TRUE(parsed.Scene) << parsed.Error;
  EXPECT_TRUE(*parsed.Scene == scene);
  EXPECT_EQ(SceneToCommandLine(scene),
            "penumbrix-render --depth exact --shading smooth --grid-lines 5 --grid-color "
            "10,20,30 --add-surface");
  // Back at the default, depth must vanish from the file, while shading stays smooth. With every
  // at 0 no lines are drawn, but their colour still differs from the default and must be kept.
  scene.Paint.depth = TDepthMode::PainterOrder;
  scene.GridLines.every = 0;
  EXPECT_THAT(SceneToText(scene), testing::Not(HasSubstr("depth")));
  // Looks for grid-lines and not for grid, since grid-color is still in the text.
  EXPECT_THAT(SceneToText(scene), testing::Not(HasSubstr("grid-lines")));
  EXPECT_TRUE(*ParseScene(SceneToText(scene)).Scene == scene);
  EXPECT_EQ(SceneToCommandLine(scene),
            "penumbrix-render --shading smooth --grid-color 10,20,30 --add-surface");
  EXPECT_THAT(SceneToText(TScene{}), testing::Not(HasSubstr("shading")));
  EXPECT_THAT(SceneToText(TScene{}), testing::Not(HasSubstr("grid")));
}

// The axes and the texts over the picture are written where they are not the default, before the
// tables of further surfaces, and read back and copy as options byte for byte.
TEST(SceneText, HoldsTheAxesAndTheTitle) {
  TScene scene;
  // The third label equals its default, so neither the file nor the command line may mention it.
  // The others need care in a shell: letters outside ASCII, an apostrophe and a path with a space.
  scene.Annotations = {TAxesKind::Cross, {"délka", "y's", "z"}, "Plocha se stínem", "/f/a b.ttf"};
  scene.Panel.MoreSurfaces.emplace_back();
  const std::string text = SceneToText(scene);
  EXPECT_THAT(text, HasSubstr("\naxes = 'cross'  "));
  EXPECT_THAT(text, HasSubstr("\ntitle = 'Plocha se stínem'  "));
  EXPECT_THAT(text, testing::Not(HasSubstr("zlabel")));
  const TSceneResult parsed = ParseScene(text);
  ASSERT_TRUE(parsed.Scene) << parsed.Error;
  EXPECT_TRUE(*parsed.Scene == scene);
  // Inside single quotes a shell has no escape, so the apostrophe of y's is written by closing the
  // quotes, adding \' and opening them again.
  EXPECT_EQ(SceneToCommandLine(scene),
            "penumbrix-render --axes cross --xlabel 'délka' --ylabel 'y'\\''s' --title 'Plocha "
            "se stínem' --font '/f/a b.ttf' --add-surface");
  EXPECT_THAT(SceneToText(TScene{}), testing::Not(HasSubstr("axes")));
}

// Several surfaces read back as they were, and copy as options; one surface is written as it
// always was.
TEST(SceneText, HoldsSeveralSurfaces) {
  TScene scene = UnusualScene();
  // The name and visibility of the first surface lie in the panel itself, those of the others in
  // their own entries of MoreSurfaces.
  scene.Panel.SurfaceName = "torus";
  scene.Panel.SurfaceVisible = false;
  scene.FloorColors = std::array<TRGB, 2>{TRGB{1, 2, 3}, TRGB{4, 5, 6}};
  TSurfaceTexts plane;
  plane.Name = "it's a plane";
  // The line break stays in the formula. The file escapes it, while the command line carries it as
  // it is between single quotes.
  plane.EditRovZ = "0.3*r\n";
  plane.EditSegm = "12";
  plane.RightColor = {224, 128, 128};
  TSurfaceTexts hidden;
  hidden.Visible = false;
  scene.Panel.MoreSurfaces = {plane, hidden};
  const std::string text = SceneToText(scene);
  const TSceneResult parsed = ParseScene(text);
  ASSERT_TRUE(parsed.Scene) << parsed.Error << "\n" << text;
  EXPECT_TRUE(*parsed.Scene == scene) << text;
  // Options before the first --add-surface belong to the first surface, those after it to the
  // surface just added. The last surface differs in its visibility alone and so gives just --hide.
  // The floor belongs to no surface, and its two colours are joined into six numbers.
  EXPECT_THAT(SceneToCommandLine(scene),
              HasSubstr(" --name torus --hide --add-surface --name 'it'\\''s a plane' --z "
                        "'0.3*r\n' --segm 12 --right-color 224,128,128 --add-surface --hide "
                        "--floor-colors 1,2,3,4,5,6"));
  TScene one;
  EXPECT_THAT(SceneToText(one), testing::Not(HasSubstr("surface")));
  // A scene with one more surface, even a hidden one, is not equal to the default.
  one.Panel.MoreSurfaces = {hidden};
  EXPECT_FALSE(one == TScene{});
}

// Each surface's swap of its sides is written only where it is set, at the top level for the
// first surface and in the tables for the others, reads back and copies as the option after the
// surface's others.
TEST(SceneText, HoldsTheSurfacesWhoseSidesAreSwapped) {
  TScene scene;
  scene.Panel.SurfaceSwapSides = true;
  TSurfaceTexts swapped;
  swapped.SwapSides = true;
  swapped.Visible = false;
  // The middle surface is plain, so the test can tell a swap written for the right surface from
  // one written for all of them or moved by one.
  scene.Panel.MoreSurfaces = {TSurfaceTexts{}, swapped};
  const std::string text = SceneToText(scene);
  // The first and the last header cut the text into three parts: the top level, the second surface
  // and the third.
  const size_t tables = text.find("[[surface]]"), last = text.rfind("[[surface]]");
  EXPECT_THAT(text.substr(0, tables), HasSubstr("\nswap-sides = true  "));
  EXPECT_THAT(text.substr(tables, last - tables), testing::Not(HasSubstr("swap-sides")));
  EXPECT_THAT(text.substr(last), HasSubstr("\nswap-sides = true  "));
  const TSceneResult parsed = ParseScene(text);
  ASSERT_TRUE(parsed.Scene) << parsed.Error << "\n" << text;
  EXPECT_TRUE(*parsed.Scene == scene) << text;
  EXPECT_EQ(SceneToCommandLine(scene),
            "penumbrix-render --swap-sides --add-surface --add-surface --hide --swap-sides");
  // Takes the swap away from one surface at a time. Both copies must read back as something other
  // than the original, which shows that each of the two flags is stored and compared by itself.
  TScene firstPlain = scene, thirdPlain = scene;
  firstPlain.Panel.SurfaceSwapSides = false;
  thirdPlain.Panel.MoreSurfaces[1].SwapSides = false;
  for (const TScene& other : {firstPlain, thirdPlain})
    EXPECT_FALSE(*ParseScene(SceneToText(other)).Scene == scene);
  EXPECT_THAT(SceneToText(TScene{}), testing::Not(HasSubstr("swap-sides")));
}

// Every setting of colouring by a value reads back, for the first surface and the others, and
// the command line gives each after its surface's --add-surface; a plain scene has none.
TEST(SceneText, HoldsWhatColoursEachSurface) {
  TScene scene;
  scene.Panel.SurfaceColourBy.Value = "sin(r)*s";
  scene.Panel.SurfaceColourBy.Map = TColourMap::Coolwarm;
  // The upper end is so small that it is written with an exponent, 1e-07, in the option.
  scene.Panel.SurfaceColourBy.Range = TValueRange{-0.5, 1e-7};
  scene.ColourBars = false;
  TSurfaceTexts byZ;
  byZ.ColourBy.Value = "z";
  byZ.ColourBy.BothSides = true;
  // The second surface has no colouring, so the settings of the third must not slip to the one
  // before it.
  scene.Panel.MoreSurfaces = {TSurfaceTexts{}, byZ};
  const std::string text = SceneToText(scene);
  const TSceneResult parsed = ParseScene(text);
  ASSERT_TRUE(parsed.Scene) << parsed.Error << "\n" << text;
  EXPECT_TRUE(*parsed.Scene == scene) << text;
  EXPECT_EQ(SceneToCommandLine(scene),
            "penumbrix-render --color-by 'sin(r)*s' --colormap coolwarm --color-range -0.5..1e-07 "
            "--no-colorbar --add-surface --add-surface --color-by z --color-by-both-sides");
  // Two copies with one setting changed in each. They must not read back equal to the original, so
  // neither the bars nor the map of a further surface can be lost unnoticed.
  TScene withBars = scene, otherMap = scene;
  withBars.ColourBars = true;
  otherMap.Panel.MoreSurfaces[1].ColourBy.Map = TColourMap::Gray;
  for (const TScene& other : {withBars, otherMap})
    EXPECT_FALSE(*ParseScene(SceneToText(other)).Scene == scene);
  for (const char* key : {"color-by", "colormap", "colorbar"})
    EXPECT_THAT(SceneToText(TScene{}), testing::Not(HasSubstr(key)));
  // A map that does not exist, a range whose ends are in the wrong order, and a number where a
  // formula in quotes is needed.
  for (const char* bad : {"colormap = 'jet'\n", "color-range = '2..1'\n", "color-by = 3\n"})
    EXPECT_FALSE(ParseScene(bad).Scene) << bad;
}

// The boxes read the scene's definitions wherever the key stands in the file.
TEST(SceneText, BoxesReadTheScenesDefinitions) {
  // The box stands before the definition that it needs, so the boxes can be checked only after the
  // whole file is read. n*25 gives 50.
  const TSceneResult defined = ParseScene("segm = 'n*25'\ndefinitions = ['n = 2']\n");
  ASSERT_TRUE(defined.Scene) << defined.Error;
  EXPECT_EQ(defined.ValueFault, "");
  EXPECT_EQ(defined.Scene->Panel.Definitions, "n = 2");
  const TSceneResult undefined = ParseScene("segm = 'm*25'\ndefinitions = ['n = 2']\n");
  ASSERT_TRUE(undefined.Scene) << undefined.Error;
  // m is defined nowhere, so the text has no value. The scene is still returned, as for other
  // texts that are no values.
  EXPECT_EQ(undefined.ValueFault, "line 1: key 'segm': 'm*25' is not a whole number");
}

TEST(SceneCommandLine, NamesOnlyWhatDiffersFromTheDefaults) {
  EXPECT_EQ(SceneToCommandLine(TScene{}), "penumbrix-render");
  TScene scene;
  scene.Panel.EditSegm = "40";
  scene.Panel.EditY2 = "1";  // follows from the other limits, so it is no option
  // Parentheses mean something to a shell, so this text must be quoted, while 40 and 1,2,3 stay
  // bare.
  scene.Panel.EditRovZ = "(sqr(r)-sqr(s))/5";
  scene.WrongColor = {1, 2, 3};
  scene.Antialias = 2;
  EXPECT_EQ(SceneToCommandLine(scene),
            "penumbrix-render --z '(sqr(r)-sqr(s))/5' --segm 40 --wrong-color 1,2,3 "
            "--antialias 2");
  // The empty line between the definitions gives no --define. The options follow the order of the
  // scene file, so the definitions come after the formulas and before --segm.
  scene.Panel.Definitions = "a = 2\n\nb = a's";
  EXPECT_EQ(SceneToCommandLine(scene),
            "penumbrix-render --z '(sqr(r)-sqr(s))/5' --define 'a = 2' --define 'b = a'\\''s' "
            "--segm 40 --wrong-color 1,2,3 --antialias 2");
}

// An animation is written as a table after the surfaces, only where something moves, reads
// back as it was, and copies as the options that make it.
TEST(SceneText, HoldsTheAnimation) {
  TScene scene;
  scene.Panel.Definitions = "a = 1.5 in 0 .. 3";
  scene.Panel.MoreSurfaces.emplace_back();
  // a must be defined above: a name that is neither a box that moves nor a definition is refused
  // on reading.
  scene.Animation.Moving = {{"alfa-view", 10, 370}, {"a", -0.25, 3}};
  scene.Animation.Frames = 48;
  scene.Animation.FramesPerSecond = 12.5;
  scene.Animation.Loop = true;
  const std::string text = SceneToText(scene);
  EXPECT_THAT(text, HasSubstr("\n[animation]  # the values that move over the frames\n"));
  // The spaces are part of the check, as the comments after the values are lined up in one column.
  EXPECT_THAT(text, HasSubstr("\nanimate = ['alfa-view=10..370', 'a=-0.25..3']\n"
                              "frames = 48                       # number of frames\n"
                              "fps = 12.5 "));
  EXPECT_THAT(text, HasSubstr("\nloop = true "));
  // Compares with the first [[surface]], and there is just one here, so the animation stands after
  // all surfaces.
  EXPECT_GT(text.find("[animation]"), text.find("[[surface]]"));
  const TSceneResult parsed = ParseScene(text);
  ASSERT_TRUE(parsed.Scene) << parsed.Error << "\n" << text;
  EXPECT_TRUE(*parsed.Scene == scene) << text;
  EXPECT_THAT(SceneToCommandLine(scene),
              HasSubstr(" --add-surface --animate alfa-view=10..370 --animate a=-0.25..3 "
                        "--frames 48 --fps 12.5 --loop"));
  // The table's keys but what moves keep their defaults, and a whole rate is written bare.
  const TSceneResult least = ParseScene("[animation]\nanimate = [\"dist = 20 .. 30\"]\n");
  ASSERT_TRUE(least.Scene) << least.Error;
  TAnimation expected;
  expected.Moving = {{"dist", 20, 30}};
  EXPECT_TRUE(least.Scene->Animation == expected);
  EXPECT_THAT(SceneToText(*least.Scene), HasSubstr("\nfps = 30 "));
  EXPECT_EQ(SceneToCommandLine(*least.Scene), "penumbrix-render --animate dist=20..30");
  // Nothing that moves, nothing written: a still's scene is as it always was.
  TScene still;
  // The frames differ from the default but nothing moves, so the table is left out and the 5 is
  // not saved. The search for animat covers both the header and the key animate.
  still.Animation.Frames = 5;
  EXPECT_THAT(SceneToText(still), testing::Not(HasSubstr("animat")));
}

// Only what differs from the animation's defaults is written, in the order the options read.
TEST(SceneCommandLine, NamesTheAnimationWhereSomethingMoves) {
  TScene scene;
  // A number of frames alone makes no animation, so the line stays as for the default scene.
  scene.Animation.Frames = 12;
  EXPECT_EQ(SceneToCommandLine(scene), "penumbrix-render");
  scene.Animation.Moving = {{"alfa-view", 10, 370}, {"a", 0.5, 2.25}};
  // The rate and the loop still have their defaults here and are left out. Numbers are written as
  // short as they can be, 0.5 and 2.25.
  EXPECT_EQ(SceneToCommandLine(scene),
            "penumbrix-render --animate alfa-view=10..370 --animate a=0.5..2.25 --frames 12");
  scene.Animation.FramesPerSecond = 12.5;
  scene.Animation.Loop = true;
  EXPECT_EQ(SceneToCommandLine(scene),
            "penumbrix-render --animate alfa-view=10..370 --animate a=0.5..2.25 --frames 12 "
            "--fps 12.5 --loop");
}

// A shell that runs the line hands the program every text as it is in the scene.
TEST_F(SceneFileTest, TheShellPassesEveryTextAsItIs) {
  // A small script takes the program's name and prints its arguments, each followed by a zero
  // byte. An argument cannot hold a zero byte, whereas line breaks do occur in the texts, so this
  // is a separator that cannot be mistaken.
  const std::string program = PathOf("penumbrix-render");
  std::ofstream(program) << "#!/bin/sh\nprintf '%s\\0' \"$@\"\n";
  // The shell runs the script by its name, for which the file must be executable.
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  const TScene scene = UnusualScene();
  const auto output =
      CommandOutput("PATH='" + folder.string() + "':\"$PATH\"; " + SceneToCommandLine(scene));
  ASSERT_TRUE(output) << SceneToCommandLine(scene);
  std::string expected;
  for (const TEditBoxInfo& box : kEditBoxes) {
    // Boxes without an option, such as the top limit y2, do not appear on the command line. The
    // '\0' is a single character here; as the string "\0" it would add nothing. An empty text must
    // still arrive as an argument, seen as two zero bytes in a row.
    if (box.option != nullptr)
      expected += std::string(box.option) + '\0' + scene.Panel.*box.field + '\0';
  }
  // Width and height travel together in one option, unlike in the scene file, where they are two
  // keys.
  for (const char* words : {"--right-color", "0,128,255", "--wrong-color", "255,1,0", "--size",
                            "4000x48", "--antialias", "4"}) {
    expected += std::string(words) + '\0';
  }
  EXPECT_EQ(*output, expected);
}

}  // namespace
