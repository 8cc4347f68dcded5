/*
 * Sorts the words of a command line into the program's own options and those meant for Qt, and
 * builds the usage text. Two constant tables drive it: each word is looked up among the program's
 * options first, then among Qt's, and a word found in neither ends the parse with an error. The
 * table of own options also supplies the help text, so a new entry there is both parsed and
 * listed.
 */
#include "app/panel_options.h"

#include <algorithm>
#include <array>

namespace {

struct OwnOption {
  const char* name;      // without its two dashes
  char short_name;       // 0: long form only
  const char* argument;  // nullptr: takes none
  bool demo_only;
  const char* help;
  // A lambda without captures converts to this plain pointer, which lets the table be constexpr.
  // The second parameter is null for an option that takes no argument.
  void (*apply)(PanelOptions&, const char*);
};

constexpr std::array<OwnOption, 5> kOwnOptions = {{
    {"log", 0, "FILE", false,
     "append one CSV row for every frame shown to FILE\n(time,sonar,infrared,pulse,servo); - for "
     "standard output",
     [](PanelOptions& o, const char* file) { o.log = file; }},
    {"plot", 0, nullptr, false,
     "open the \"Readings over time\" window too (Ctrl+T opens it later)",
     [](PanelOptions& o, const char*) { o.plot = true; }},
    {"screenshot", 0, "FILE", true, "sweep SERVO, save a picture of the window to FILE and exit",
     [](PanelOptions& o, const char* file) { o.screenshot = file; }},
    {"help", 'h', nullptr, false, "show this help and exit",
     [](PanelOptions& o, const char*) { o.help = true; }},
    {"version", 'V', nullptr, false, "show the version and exit",
     [](PanelOptions& o, const char*) { o.version = true; }},
}};

// The options QApplication takes itself; they go on to it untouched.
struct QtOption {
  // Held without dashes, since FindQt() strips one or two before it compares.
  const char* name;
  bool takes_argument;
};

constexpr std::array<QtOption, 23> kQtOptions = {{
    {"platform", true},
    {"platformpluginpath", true},
    {"platformtheme", true},
    {"plugin", true},
    {"qwindowgeometry", true},
    {"qwindowicon", true},
    {"qwindowtitle", true},
    {"session", true},
    {"display", true},
    {"geometry", true},
    {"style", true},
    {"stylesheet", true},
    {"name", true},
    {"title", true},
    {"visual", true},
    {"qmljsdebugger", true},
    {"reverse", false},
    {"widgetcount", false},
    {"nograb", false},
    {"dograb", false},
    {"sync", false},
    {"testability", false},
    {"qdevicepixelratio", true},
}};

bool Offered(const OwnOption& option, PanelProgram program) {
  return !option.demo_only || program == PanelProgram::kDemo;
}

// "name" or "name=value" after the dashes.
struct Word {
  std::string_view name;
  std::optional<std::string_view> value;
};

// Cuts at the first '=' only: "log=a=b" gives "log" and "a=b". "log=" has an empty value while
// "log" has none, and the parser treats the two differently.
Word Split(std::string_view text) {
  const std::size_t equals = text.find('=');
  if (equals == std::string_view::npos) return {text, std::nullopt};
  return {text.substr(0, equals), text.substr(equals + 1)};
}

const OwnOption* FindOwn(PanelProgram program, std::string_view arg) {
  for (const OwnOption& option : kOwnOptions) {
    // A demo-only option stays unknown to the panel, which reports --screenshot as unrecognised.
    if (!Offered(option, program)) continue;
    if (arg.starts_with("--") && Split(arg.substr(2)).name == option.name) return &option;
    // The short form must be exactly two characters, so -hV matches nothing here.
    if (option.short_name && arg.size() == 2 && arg[0] == '-' && arg[1] == option.short_name) {
      return &option;
    }
  }
  return nullptr;
}

// Qt reads its options with one dash or two.
const QtOption* FindQt(std::string_view arg) {
  if (!arg.starts_with('-')) return nullptr;
  arg.remove_prefix(arg.starts_with("--") ? 2 : 1);
  const std::string_view name = Split(arg).name;
  for (const QtOption& option : kQtOptions) {
    if (name == option.name) return &option;
  }
  return nullptr;
}

std::string OptionColumn(const OwnOption& option) {
  std::string text = option.short_name ? std::string("-") + option.short_name + ", " : "    ";
  text += std::string("--") + option.name;
  if (option.argument) text += std::string(" ") + option.argument;
  return text;
}

}  // namespace

ParsedPanelOptions ParsePanelOptions(PanelProgram program, int argc, char** argv) {
  ParsedPanelOptions parsed;
  PanelOptions& options = parsed.options;
  if (argc > 0) options.qt_arguments.push_back(argv[0]);
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (const OwnOption* own = FindOwn(program, arg)) {
      const Word word = arg.starts_with("--") ? Split(arg.substr(2)) : Word{arg, std::nullopt};
      if (!own->argument && word.value) {
        parsed.error = std::string("--") + own->name + " takes no argument";
      } else if (own->argument && !word.value && i + 1 >= argc) {
        parsed.error = std::string("missing argument for --") + own->name;
      } else if (own->argument && word.value && word.value->empty()) {
        parsed.error = std::string("--") + own->name + " wants a file";
      } else {
        // data() can serve as a C string only because the value runs to the end of its argv word,
        // where the terminating null stands. For "--log a.csv" the file is the next word, and ++i
        // keeps the loop from parsing it again.
        own->apply(options,
                   own->argument ? (word.value ? word.value->data() : argv[++i]) : nullptr);
        continue;
      }
      return parsed;
    }
    if (const QtOption* qt = FindQt(arg)) {
      options.qt_arguments.push_back(argv[i]);
      // "-platform offscreen" puts two words into qt_arguments, "-platform=offscreen" just one.
      if (qt->takes_argument && !Split(arg).value) {
        if (i + 1 >= argc) {
          parsed.error = "missing argument for " + std::string(arg);
          return parsed;
        }
        options.qt_arguments.push_back(argv[++i]);
      }
      continue;
    }
    // A lone "-" counts as an unexpected argument, not as an option.
    parsed.error = arg.starts_with('-') && arg.size() > 1
                       ? "unrecognised option: " + std::string(arg)
                       : "unexpected argument: " + std::string(arg);
    return parsed;
  }
  // The early error returns skip this, so the list ends with a null only when error is empty. The
  // null counts in size() but is no argument.
  options.qt_arguments.push_back(nullptr);  // argv ends with a null pointer
  return parsed;
}

std::string PanelUsage(PanelProgram program, std::string_view name) {
  std::string usage = "Usage: " + std::string(name) + " [OPTION]... [QT-OPTION]...\n";
  usage += program == PanelProgram::kDemo
               ? "The servo panel with COM 2 wired to a simulated board on a pseudo-terminal.\n"
               : "The control panel for a sensor-and-servo board on a serial port.\n";
  usage += "\n";
  // The widest column among the offered options sets the layout: 14 for the panel (--log FILE with
  // its four leading spaces), 21 for the demo, whose --screenshot FILE is longer.
  std::size_t width = 0;
  for (const OwnOption& option : kOwnOptions) {
    if (Offered(option, program)) width = std::max(width, OptionColumn(option).size());
  }
  // Two spaces before the column and two after it: with a width of 14, the second line of a help
  // text starts after 18 spaces.
  const std::string indent(2 + width + 2, ' ');
  for (const OwnOption& option : kOwnOptions) {
    if (!Offered(option, program)) continue;
    const std::string column = OptionColumn(option);
    usage += "  " + column + std::string(width - column.size() + 2, ' ');
    for (const char* c = option.help; *c != '\0'; ++c) {
      usage += *c;
      if (*c == '\n') usage += indent;
    }
    usage += '\n';
  }
  usage +=
      "\nQt's own options work as well, such as -platform NAME, -style NAME, -display DISPLAY\n"
      "and -reverse.\n";
  if (program == PanelProgram::kPanel) {
    usage +=
        "COM 1 to COM 4 are the serial devices that the links ~/.config/servo-panel/com1 to com4\n"
        "point at, or else /dev/ttyS0 to /dev/ttyS3.\n";
  }
  return usage;
}
