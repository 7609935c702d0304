/*
 * Builds a manual page as one string of roff source, section after section in the order
 * RenderManPage joins them. Each section function mixes raw roff requests with texts taken from
 * the option table, the help texts, the exit statuses and the examples. Those texts go through
 * RoffEscaped exactly once, before the markup is put around them: escaping finished markup would
 * print the requests' backslashes, and skipping it would let a text act as markup. Nothing is kept
 * between calls.
 */
#include "man_page.h"

#include <array>

#include "render_options.h"

namespace {

struct TExample {
  const char* what;
  const char* command;  // a '\n' continues the command on the next line
};

// The array's size must follow the number of entries: a larger one still compiles but leaves null
// pointers at the end, which cannot become the string_view that Examples() passes on.
constexpr std::array<TExample, 5> kExamples{{
    {"The default torus, as a PNG file:", "penumbrix-render -o torus.png"},
    {"A Moebius strip, which is one-sided, so that both colours show:",
     "penumbrix-render --x '(4+s*cos(r/2))*cos(r)' \\\n"
     "    --y '(4+s*cos(r/2))*sin(r)' --z 's*sin(r/2)' \\\n"
     "    --r1 0 --r2 6.28 --s1 -1.5 --s2 1.5 --segm 80 \\\n"
     "    --right-color '#e05050' --wrong-color 80,170,255 \\\n"
     "    -o moebius.png"},
    {"The picture window fitted to the surface, with as much of its shadow as leaves the surface "
     "two thirds of the picture; the limits chosen are printed, short, as the options that draw "
     "the same picture without --fit:",
     "penumbrix-render --fit -o fitted.png"},
    {"The largest grid on four threads, as a BMP file:",
     "penumbrix-render --segm 446 --threads 4 -o large.bmp"},
    {"The torus cut by a plane: the options after --add-surface describe the second surface, "
     "and exact depth draws the line where the two cross:",
     "penumbrix-render --add-surface --name plane --x s --y r --z 1 \\\n"
     "    --r1 -8 --r2 8 --s1 -8 --s2 8 --segm 12 \\\n"
     "    --right-color '#e08080' --depth exact -o cut.png"},
}};

// The escaping comes first, since afterwards it would turn the backslash of "\fB" into "\e" and
// print the font change as text.
std::string Bold(std::string_view text) {
  return "\\fB" + RoffEscaped(text) + "\\fR";
}

std::string Italic(std::string_view text) {
  return "\\fI" + RoffEscaped(text) + "\\fR";
}

// "\fB\-o\fR, \fB\-\-output\fR \fIFILE\fR": the tag of the option's paragraph.
std::string OptionTag(const TOptionInfo& option) {
  std::string tag;
  if (!option.shortName.empty()) tag = Bold(option.shortName) + ", ";
  tag += Bold(option.longName);
  if (!option.valueName.empty()) tag += ' ' + Italic(option.valueName);
  return tag;
}

// The meaning's lines of --help are filled into one paragraph, the default after them.
std::string OptionEntry(const TOptionInfo& option) {
  // The macro .TP takes the next input line as the tag, so OptionTag must stay on one line; what
  // follows is the indented body.
  std::string entry = ".TP\n" + OptionTag(option) + "\n" + RoffEscaped(option.meaning);
  if (!option.defaultText.empty()) entry += " [" + RoffEscaped(option.defaultText) + "]";
  return entry + "\n";
}

// The version stands unescaped inside a quoted argument of .TH, so it has to be plain text such as
// "0.1.0", without quotes or backslashes.
std::string Header(std::string_view version) {
  // Words are not hyphenated and lines not stretched, so that options and formulas stay whole.
  return ".TH PENUMBRIX-RENDER 1 \"\" \"Penumbrix " + std::string(version) +
         "\" \"User Commands\"\n"
         ".nh\n"
         ".ad l\n"
         ".SH NAME\n"
         "penumbrix-render \\- draw a parametric surface with its shadow into a picture file\n"
         ".SH SYNOPSIS\n"
         ".B penumbrix-render\n" +
         RoffEscaped(kRenderSynopsis) + "\n";
}

std::string Description() {
  return ".SH DESCRIPTION\n" + RoffEscaped(RenderDescription()) + "\n.PP\n" +
         RoffEscaped(RenderNotes()) + "\n";
}

std::string Options() {
  std::string text = ".SH OPTIONS\n" +
                     RoffEscaped(
                         "Each option's default is in brackets. VALUE "
                         "may also follow as --option=VALUE.") +
                     "\n";
  for (const TOptionInfo& option : RenderOptionTable()) text += OptionEntry(option);
  return text;
}

std::string ExitStatus() {
  std::string text = ".SH EXIT STATUS\n";
  for (const TExitStatusInfo& status : kExitStatuses) {
    text += ".TP\n.B " + std::to_string(status.code) + "\n" + RoffEscaped(status.meaning) + "\n";
  }
  return text;
}

std::string Examples() {
  std::string text = ".SH EXAMPLES\n";
  for (const TExample& example : kExamples) {
    // Between .EX and .EE lines are not filled, which keeps a command's own line breaks. The
    // backslash that continues a shell line must arrive as "\e", because roff itself would join
    // the lines at a bare one.
    text += ".PP\n" + RoffEscaped(example.what) + "\n.PP\n.RS 4\n.EX\n" +
            RoffEscaped(example.command) + "\n.EE\n.RE\n";
  }
  return text;
}

// The slash is added here, so the folder is expected without one at its end.
std::string Files(std::string_view sceneFolder) {
  return ".SH FILES\n.TP\n" + Italic(std::string(sceneFolder) + "/") + "\n" +
         RoffEscaped("example scenes of the gallery, one in each .toml file") + "\n";
}

}  // namespace

std::string RoffEscaped(std::string_view text) {
  std::string escaped;
  bool lineStart = true;
  for (const char c : text) {
    // A dot starts a request only at the beginning of a line, so "0.5" stays as it is while
    // ".toml" becomes "\&.toml", with a zero-width mark in front. An apostrophe there would start
    // one too, but its replacement below already begins with a backslash.
    if (lineStart && c == '.') escaped += "\\&";
    switch (c) {
      case '\\':
        escaped += "\\e";
        break;
      case '-':
        escaped += "\\-";
        break;
      case '\'':
        escaped += "\\(aq";
        break;
      case '`':
        escaped += "\\(ga";
        break;
      case '^':
        escaped += "\\(ha";
        break;
      case '~':
        escaped += "\\(ti";
        break;
      default:
        escaped += c;
    }
    lineStart = c == '\n';
  }
  return escaped;
}

std::string RenderManPage(const TManPageFacts& facts) {
  return Header(facts.version) + Description() + Options() + ExitStatus() + Examples() +
         Files(facts.sceneFolder);
}
