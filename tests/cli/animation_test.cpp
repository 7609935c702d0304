// Animations end to end: numbered frames against the stills of their values, every file format
// read back by readers of its own (ffprobe, mediainfo, FFmpeg's decoder, webpmux, ImageMagick),
// the errors, the targets refused, and Ctrl+C in the middle of a file.
#include <gmock/gmock.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <thread>

#include "case_name.h"
#include "cli_fixture.h"

namespace {

using testing::HasSubstr;

constexpr int kExitUsageError = 2;
// 128 plus 2, the number of SIGINT: the shell's convention for a program stopped by Ctrl+C.
constexpr int kExitInterrupted = 130;

// Small pictures and grids keep the runs quick; 64x48 gives a picture of odd sides.
const std::vector<std::string> kSmall = {"--size", "64x48", "--segm", "10", "--quiet"};

// Takes the list by value, so a shared one such as kMoving stays as it is, and puts the small
// options in front of the test's own.
std::vector<std::string> With(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), kSmall.begin(), kSmall.end());
  return arguments;
}

// The command goes through the shell, so callers put file names in single quotes and may use
// pipes. Only standard output is collected, and the exit status is dropped: a tool that is not
// installed gives an empty text, which then fails the caller's comparison.
std::string CommandOutput(const std::string& command) {
  std::string text;
  if (std::FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    while (size_t read = std::fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, read);
    pclose(pipe);
  }
  return text;
}

// The folder must exist, or the iterator throws. Subfolders are listed by name like files.
std::vector<std::string> FilesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  // A directory is read in no particular order; sorting lets the callers compare with a fixed
  // list.
  std::sort(names.begin(), names.end());
  return names;
}

// Adds the reference the animation tests compare with: the same values drawn as a single picture
// by a run of its own.
class AnimationTest : public CliTest {
 protected:
  // The still of the values, as its picture file's bytes.
  std::string Still(const std::vector<std::string>& values, const std::string& name) const {
    // The stills have a subfolder of their own, so that they do not turn up when a test lists the
    // folder of its frames.
    const std::filesystem::path path = folder / "stills" / name;
    std::filesystem::create_directories(path.parent_path());
    std::vector<std::string> arguments = With(values);
    arguments.insert(arguments.end(), {"-o", path});
    const TCliResult result = Run(arguments);
    // A fatal ASSERT does not compile in a function that returns a value. After a failed run
    // without a file the test goes on with empty bytes.
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return ReadWholeFile(path);
  }
};

// The turntable of three frames beside a distance that moves: no full turn, both ends shown.
const std::vector<std::string> kMoving = {"--animate",     "alfa-view=10..370", "--animate",
                                          "dist=20 .. 30", "--frames",          "3"};
// Both ends are shown, so three frames make two steps: the angle moves by (370 - 10) / 2 = 180 and
// the distance by (30 - 20) / 2 = 5.
const std::vector<std::vector<std::string>> kStillValues = {{"--alfa-view", "10", "--dist", "20"},
                                                            {"--alfa-view", "190", "--dist", "25"},
                                                            {"--alfa-view", "370", "--dist", "30"}};

// Files are compared byte for byte, so neither the number of threads nor drawing as part of a
// sequence may change a single pixel or anything in the PNG around it.
TEST_F(AnimationTest, NumberedFramesAreTheStillsOfTheirValuesForEveryThreadCount) {
  for (const char* threads : {"1", "3"}) {
    // A folder for each thread count, so the second run cannot pass on frames the first one left.
    const std::filesystem::path frames = folder / ("frames" + std::string(threads));
    std::filesystem::create_directory(frames);
    std::vector<std::string> arguments = With(kMoving);
    arguments.insert(arguments.end(), {"--threads", threads, "-o", frames / "t-%02d.png"});
    const TCliResult result = Run(arguments);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "3 frames written\n");
    EXPECT_EQ(result.err, "");
    // The numbers start at 0 and are padded to two digits by %02d. The renderer's captured output
    // lies one folder up and so is not in the list.
    EXPECT_EQ(FilesIn(frames), (std::vector<std::string>{"t-00.png", "t-01.png", "t-02.png"}));
    for (size_t k = 0; k < kStillValues.size(); ++k) {
      const std::string name = "t-0" + std::to_string(k) + ".png";
      EXPECT_EQ(ReadWholeFile(frames / name), Still(kStillValues[k], name)) << threads << " " << k;
    }
  }
}

// Two frames are just the two ends, a = 1 with y1 = -7 and a = 3 with y1 = -5. The defined a = 2
// shows in neither, which proves that the moving value replaces the definition.
TEST_F(AnimationTest, ADefinitionMovesAndTheWindowKeepsItsAspect) {
  const std::filesystem::path frames = folder / "frames";
  std::filesystem::create_directory(frames);
  const TCliResult result =
      Run(With({"--define", "a = 2", "--z", "a*sin(s)", "--animate", "a=1..3", "--animate",
                "y1=-7..-5", "--frames", "2", "-o", frames / "%d.ppm"}));
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(ReadWholeFile(frames / "0.ppm"),
            Still({"--define", "a = 1", "--z", "a*sin(s)", "--y1", "-7"}, "0.ppm"));
  EXPECT_EQ(ReadWholeFile(frames / "1.ppm"),
            Still({"--define", "a = 3", "--z", "a*sin(s)", "--y1", "-5"}, "1.ppm"));
}

// --save-scene with --animate writes the table of the animation, beside the frames or alone;
// the scene then draws the same frames, a GIF of as many, and with a still's file its still.
TEST_F(AnimationTest, ASceneFileHoldsTheAnimationAndDrawsIt) {
  const std::filesystem::path scene = folder / "anim.toml", frames = folder / "frames";
  std::filesystem::create_directory(frames);
  // No -o yet: the first run has only the scene to write, so it reports no frames and leaves the
  // frame folder empty.
  std::vector<std::string> moving =
      With({"--animate", "alfa-view=10..370", "--animate", "dist=20..30", "--frames", "4", "--fps",
            "12.5", "--loop", "--save-scene", scene});
  const TCliResult alone = Run(moving);
  ASSERT_EQ(alone.exitCode, 0) << alone.err;
  EXPECT_EQ(alone.out, "");
  EXPECT_EQ(FilesIn(frames), std::vector<std::string>{});
  EXPECT_THAT(ReadWholeFile(scene), HasSubstr("\nanimate = ['alfa-view=10..370', 'dist=20..30']\n"
                                              "frames = 4 "));
  moving.insert(moving.end(), {"-o", frames / "a-%d.png"});
  // The scene of the first run goes away, so the one read below must come from the run that also
  // drew the frames.
  std::filesystem::remove(scene);
  ASSERT_EQ(Run(moving).exitCode, 0);
  // Size and grid are not given here. The frames can match those of the first run only if the
  // scene file carries these options as well.
  const TCliResult numbered = Run({"--quiet", "--scene", scene, "-o", frames / "s-%d.png"});
  ASSERT_EQ(numbered.exitCode, 0) << numbered.err;
  for (const char* k : {"0", "1", "2", "3"})
    EXPECT_EQ(ReadWholeFile(frames / ("s-" + std::string(k) + ".png")),
              ReadWholeFile(frames / ("a-" + std::string(k) + ".png")))
        << k;
  const std::filesystem::path gif = folder / "anim.gif";
  const TCliResult drawn = Run({"--quiet", "--scene", scene, "-o", gif});
  ASSERT_EQ(drawn.exitCode, 0) << drawn.err;
  EXPECT_EQ(drawn.out, "4 frames written\n");
  // identify prints a line for each frame of a GIF, so the line count is the frame count.
  EXPECT_EQ(CommandOutput("identify '" + gif.string() + "' | wc -l"), "4\n");
  // --animate after the scene says anew what moves; the scene's frames and rate stay.
  const TCliResult turned =
      Run({"--quiet", "--scene", scene, "--animate", "dist=20..30", "-o", frames / "d-%d.png"});
  ASSERT_EQ(turned.exitCode, 0) << turned.err;
  // The still moves only the distance and leaves the angle at its default. Had the scene's
  // alfa-view=10..370 stayed in force, the first frame would stand at 10 instead.
  EXPECT_EQ(ReadWholeFile(frames / "d-0.png"), Still({"--dist", "20"}, "d-0.png"));
  // A still's file draws the scene's boxes as they stand.
  const std::filesystem::path still = folder / "still.png";
  ASSERT_EQ(Run({"--scene", scene, "-o", still}).exitCode, 0);
  // The plain still is given the small size and grid on its command line, while the scene's still
  // takes them from the file; equal bytes show that no moving value leaked into the boxes.
  EXPECT_EQ(ReadWholeFile(still), Still({}, "plain.png"));
}

struct TFormatCase {
  const char* name;
  const char* suffix;
  const char* codec;          // as ffprobe names it
  const char* mediainfoName;  // the format or codec as mediainfo names it
  double leastPsnr;           // of every decoded frame against its still; 0: not measured
};

// GoogleTest prints a parameter with this operator in its messages; without it a failure would
// show the struct as raw bytes.
std::ostream& operator<<(std::ostream& out, const TFormatCase& c) {
  return out << c.name;
}

// WithParamInterface adds only the parameter. TestWithParam would bring in testing::Test a second
// time, which the fixture already derives from.
class AnimationFormatTest : public AnimationTest,
                            public testing::WithParamInterface<TFormatCase> {};

// The PSNR of two pictures of 8-bit RGB bytes.
double Psnr(const std::string& a, const std::string& b) {
  // The loop runs over the length of a, so b must be at least as long.
  double squares = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    // char may be signed: a byte of 200 would read as -56 and be 66 away from 10 instead of 190.
    const double difference = static_cast<uint8_t>(a[i]) - static_cast<uint8_t>(b[i]);
    squares += difference * difference;
  }
  // Equal pictures would divide by zero; 99 lies above every threshold in the cases below.
  if (squares == 0) return 99.0;
  // If every byte is off by 2, the mean square is 4 and the result 10 * log10(65025 / 4), about
  // 42.1 dB, which passes a limit of 40; off by 3 gives about 38.6 and fails.
  return 10.0 * std::log10(255.0 * 255.0 * a.size() / squares);
}

// QImage pads each row to a multiple of four bytes: 505 pixels take 1515 bytes but the row takes
// 1516. Copying row by row drops the padding, as FFmpeg's raw video has none. The image must be in
// a format of three bytes per pixel.
std::string RgbBytes(const QImage& image) {
  std::string bytes;
  for (int y = 0; y < image.height(); ++y)
    bytes.append(reinterpret_cast<const char*>(image.constScanLine(y)), 3 * image.width());
  return bytes;
}

TEST_P(AnimationFormatTest, IsReadBackByReadersOfItsOwn) {
  const TFormatCase& c = GetParam();
  const std::string file = folder / (std::string("t.") + c.suffix);
  // The quality is stated for the default size and grid: a quarter turn between frames.
  const TCliResult result = Run(
      {"--animate", "alfa-view=10..370", "--frames", "4", "--fps", "25", "--quiet", "-o", file});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  // Listed before the stills are drawn, as their folder would appear here too. A temporary left
  // beside the finished file would also fail this.
  EXPECT_EQ(FilesIn(folder),
            (std::vector<std::string>{"stderr.txt", "stdout.txt", std::string("t.") + c.suffix}));
  // WebP is checked through webpmux alone and returns here, so the codec names and the PSNR limit
  // of its case are not used.
  if (std::string(c.suffix) == "webp") {
    const std::string info = CommandOutput("webpmux -info '" + file + "' 2>&1");
    EXPECT_THAT(info, HasSubstr("Canvas size: 505 x 355"));
    EXPECT_THAT(info, HasSubstr("Number of frames: 4"));
    EXPECT_THAT(info, HasSubstr("animation"));
    return;
  }
  // -count_frames makes ffprobe decode the stream and count what comes out instead of trusting the
  // header. It prints the fields in its own order, hence the frame rate before the frame count.
  // Both sides are odd and must be reported unrounded.
  EXPECT_EQ(CommandOutput("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                          "stream=codec_name,width,height,nb_read_frames,r_frame_rate -of "
                          "default=nw=1 '" +
                          file + "'"),
            std::string("codec_name=") + c.codec +
                "\nwidth=505\nheight=355\nr_frame_rate=25/1\nnb_read_frames=4\n");
  // mediainfo tells a GIF as an image without its frames, which ImageMagick counts.
  const bool gif = std::string(c.suffix) == "gif";
  const std::string mediainfo = CommandOutput(
      std::string("mediainfo --Inform='") +
      (gif ? "Image;%Format%,%Width%,%Height%" : "Video;%Format%,%Width%,%Height%,%FrameCount%") +
      "' '" + file + "'");
  // For the MP4 this is "AVC,505,355,4", for the GIF "GIF,505,355".
  EXPECT_EQ(mediainfo, std::string(c.mediainfoName) + ",505,355" + (gif ? "" : ",4") + "\n");
  if (gif) {
    EXPECT_EQ(CommandOutput("identify '" + file + "' | wc -l"), "4\n");
  }
  // Every frame decoded by FFmpeg, against the still of its values.
  const std::string decoded = CommandOutput("ffmpeg -v error -i '" + file +
                                            "' -vf format=rgb24 -pix_fmt rgb24 -f rawvideo -");
  const size_t frameBytes = 505 * 355 * 3;
  // Fatal, because the loop cuts out frames by offset: each has 505 * 355 * 3 = 537825 bytes, and
  // substr throws when it starts beyond the end of a shorter output.
  ASSERT_EQ(decoded.size(), 4 * frameBytes);
  for (size_t k = 0; k < 4; ++k) {
    const std::string still = folder / "stills" / (std::to_string(k) + ".png");
    std::filesystem::create_directories(folder / "stills");
    // Here the angle alone moves, through a full turn, so the end is left out as it would repeat
    // the start: 360 / 4 = 90 per frame gives 10, 100, 190 and 280. Still() is of no use, as it
    // would add the small size.
    ASSERT_EQ(Run({"--alfa-view", std::to_string(10 + 90 * k), "-o", still}).exitCode, 0);
    EXPECT_GE(Psnr(decoded.substr(k * frameBytes, frameBytes), RgbBytes(LoadAsRgb(still))),
              c.leastPsnr)
        << "frame " << k;
  }
}

// The GIF has a lower limit because its frames have at most 256 colours each.
INSTANTIATE_TEST_SUITE_P(Formats, AnimationFormatTest,
                         testing::Values(TFormatCase{"Mp4", "mp4", "h264", "AVC", 40.0},
                                         TFormatCase{"WebM", "webm", "vp9", "VP9", 40.0},
                                         TFormatCase{"Gif", "gif", "gif", "GIF", 30.0},
                                         TFormatCase{"WebP", "webp", "", "", 0.0}),
                         CaseName<TFormatCase>);

// A command line that must be refused and a part of the message that must come with it.
struct TErrorCase {
  const char* name;
  std::vector<std::string> arguments;  // after the small size; "@" stands for the folder
  std::string words;
};

std::ostream& operator<<(std::ostream& out, const TErrorCase& c) {
  return out << c.name;
}

class AnimationErrorTest : public AnimationTest, public testing::WithParamInterface<TErrorCase> {};

TEST_P(AnimationErrorTest, SaysWhatIsWrongAndLeavesNothing) {
  const TErrorCase& c = GetParam();
  // A folder apart from the one that receives the renderer's captured output, so that it must stay
  // empty.
  const std::filesystem::path targets = folder / "targets";
  std::filesystem::create_directory(targets);
  std::vector<std::string> arguments;
  // Only a leading "@" is replaced: "@x.mp4" becomes x.mp4 in the targets folder, and
  // "@missing/x.mp4" points into a folder that does not exist.
  for (const std::string& argument : c.arguments)
    arguments.push_back(argument.starts_with("@") ? (targets / argument.substr(1)).string()
                                                  : argument);
  const TCliResult result = Run(With(arguments));
  EXPECT_EQ(result.exitCode, kExitUsageError);
  EXPECT_THAT(result.err, HasSubstr(c.words));
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(FilesIn(targets), std::vector<std::string>{});
}

// Where a message quotes a path, the expected words start at the file name or stop before the
// path, since the folder in front of it belongs to the running test. The frame pattern in a
// missing folder is reported by its first file, x-0.png.
INSTANTIATE_TEST_SUITE_P(
    Errors, AnimationErrorTest,
    testing::Values(
        TErrorCase{"UnknownName",
                   {"--animate", "segm=1..2", "-o", "@x.mp4"},
                   "option '--animate': 'segm' is neither a box that moves (alfa-view, beta-view, "
                   "dist, alfa-light, beta-light, x1, x2, y1) nor a definition"},
        TErrorCase{"BadRange",
                   {"--animate", "dist=1...2", "-o", "@x.mp4"},
                   "option '--animate': cannot read 'dist=1...2' (use NAME=FROM..TO"},
        TErrorCase{"RangeOfNoNumbers",
                   {"--animate", "dist=a..2", "-o", "@x.mp4"},
                   "cannot read the range 'a..2'"},
        TErrorCase{"NoFrames",
                   {"--animate", "dist=1..2", "--frames", "0", "-o", "@x.mp4"},
                   "option '--frames': cannot read the frame count '0' (use a whole number from "
                   "1 to 100000)"},
        TErrorCase{"StillSuffix",
                   {"--animate", "dist=1..2", "-o", "@x.png"},
                   "an animation is not one picture: instead of '"},
        TErrorCase{"AnimationWithoutMoving", {"-o", "@x.gif"}, "is an animation: say what moves"},
        TErrorCase{"UnwritableFolder",
                   {"--animate", "dist=1..2", "-o", "@missing/x.mp4"},
                   "x.mp4': No such file or directory"},
        TErrorCase{"UnwritableFrames",
                   {"--animate", "dist=1..2", "-o", "@missing/x-%d.png"},
                   "x-0.png': No such file or directory"},
        TErrorCase{"TwoFields", {"--animate", "dist=1..2", "-o", "@x-%d-%d.png"}, "cannot write"},
        TErrorCase{"CrfOfAGif",
                   {"--animate", "dist=1..2", "--crf", "20", "-o", "@x.gif"},
                   "option '--crf': applies to .mp4 and .webm only"},
        TErrorCase{"FitMoves",
                   {"--fit", "--animate", "dist=1..2", "-o", "@x.gif"},
                   "option '--fit': cannot be given with --animate"}),
    CaseName<TErrorCase>);

// Targets that are no regular file, or the scene being read, are refused for every file of an
// animation, before any frame is drawn.
TEST_F(AnimationTest, RefusesTheTargetsAStillRefuses) {
  const std::filesystem::path targets = folder / "targets";
  std::filesystem::create_directory(targets);
  mkfifo((targets / "fifo").c_str(), 0600);
  // A relative link is resolved from the folder it lies in, so this one leads to the FIFO beside
  // it.
  std::filesystem::create_symlink("fifo", targets / "x.mp4");
  // Only the second of the two frames has a bad target. A check made frame by frame while drawing
  // would already have written f-0.png, which the listing at the end would show.
  std::filesystem::create_symlink("/dev/null", targets / "f-1.png");
  // The temporary stream closes at the end of the statement, so the scene is on disk before the
  // renderer reads it.
  std::ofstream(targets / "s-0.png") << "segm = '10'\n";
  const std::map<std::string, std::pair<std::vector<std::string>, std::string>> cases = {
      {"link to a FIFO", {{"-o", targets / "x.mp4"}, "x.mp4': not a regular file (a FIFO)"}},
      {"a frame that links to a device",
       {{"-o", targets / "f-%d.png"}, "f-1.png': not a regular file (a character device)"}},
      {"a frame that is the scene",
       {{"--scene", targets / "s-0.png", "--animate", "dist=20..30", "-o", targets / "s-%d.png"},
        "s-0.png' is the scene that '--scene' reads"}},
  };
  for (const auto& [name, c] : cases) {
    std::vector<std::string> arguments = With({"--animate", "x2=7..8", "--frames", "2"});
    arguments.insert(arguments.end(), c.first.begin(), c.first.end());
    const TCliResult result = Run(arguments);
    EXPECT_EQ(result.exitCode, kExitUsageError) << name;
    EXPECT_THAT(result.err, HasSubstr(c.second)) << name;
  }
  // The same four entries as before the runs: no frame was added, and the links and the FIFO were
  // neither removed nor replaced.
  EXPECT_EQ(FilesIn(targets), (std::vector<std::string>{"f-1.png", "fifo", "s-0.png", "x.mp4"}));
  EXPECT_EQ(ReadWholeFile(targets / "s-0.png"), "segm = '10'\n");
}

// Ctrl+C in the middle of an MP4: the temporary beside the target is removed, no file is made,
// and the exit status says it was interrupted.
TEST_F(AnimationTest, InterruptedMp4LeavesNoFile) {
  const std::filesystem::path targets = folder / "targets";
  std::filesystem::create_directory(targets);
  const std::string target = targets / "x.mp4";
  // Run() waits for the renderer to end, so the test starts it by hand to be able to signal it
  // while it works.
  const pid_t child = fork();
  if (child == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    // The error cases above show 100000 as the largest frame count allowed; so many frames keep
    // the renderer busy until the signal comes. The first path is the program to run, the second
    // its argv[0].
    execl(PENUMBRIX_RENDER, PENUMBRIX_RENDER, "--size", "64x48", "--segm", "10", "--animate",
          "alfa-view=0..360", "--frames", "100000", "-o", target.c_str(), nullptr);
    // Reached only if the program could not be started. _exit skips the exit handlers and stdio
    // buffers that the child inherited from the test process.
    _exit(127);
  }
  // Once the temporary is there, frames are being written.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // The deadline keeps the test from hanging when the renderer ends without creating a file.
  while (FilesIn(targets).empty() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // Some more time, so that the signal arrives during the writing and not just as the file is
  // created.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_EQ(FilesIn(targets).size(), 1u);
  kill(child, SIGINT);
  int status = 0;
  // Waiting for the end also makes sure that the renderer's cleanup is over before the folder is
  // listed.
  waitpid(child, &status, 0);
  // A process that SIGINT itself kills does not count as exited, so this holds only if the
  // renderer handles the signal and ends on its own.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), kExitInterrupted);
  EXPECT_EQ(FilesIn(targets), std::vector<std::string>{});
}

}  // namespace
