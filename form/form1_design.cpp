/*
 * Holds the design of the whole window as compile-time tables: its properties, panels, controls,
 * lines and shapes. Small helpers fill in what the entries of a table have in common, Join strings
 * the shape tables together into one array, and kForm1Design gathers all the tables for
 * Form1Design to hand out. The tables depend on each other by position and by name, so moving a
 * control or panel often means changing its lines as well.
 */
#include "form/form1_design.h"

#include <array>
#include <cstddef>

#include "panel/window_design.h"

namespace {

// Colours are written with blue in the high byte, then green, then red, the reverse of the usual
// RGB order: 0x000000FF is pure red, and 0x008080FF is red lightened by half blue and half green.
constexpr DesignColour kBlue = 0x00FF0000;
constexpr DesignColour kRed = 0x000000FF;
constexpr DesignColour kLightRed = 0x008080FF;
constexpr DesignColour kNumberBoxBack = 0x00C0C0FF;
constexpr DesignColour kDefaultFill = 0x00000000;

// Sizes are in twips, 1440 to the inch, as are the coordinates in the tables below. At 96 dots per
// inch a pixel is 15 twips, so the inside of the window is 11895 / 15 = 793 by 10380 / 15 = 692
// pixels. The font weight 700 is bold on the usual scale, where 400 is normal.
constexpr WindowProperties kForm1 = {
    .caption = "Form1",
    .back_colour = 0x00FFC0C0,
    .font = {.face = "Courier New",
             .points = 18,
             .weight = 700,
             .charset = 0,
             .italic = false,
             .underline = false,
             .strikethrough = false},
    .auto_redraw = true,
    .fill_style = FillStyle::Solid,
    .fill_colour = 0x00C0E0FF,
    .inner_width = 11895,
    .inner_height = 10380,
    .start_up_position = StartUpPosition::WindowsDefault,
};

// The four numbers are the left, top, right and bottom edges, not a width and height as in the
// controls' boxes: the infrared panel runs from 5880 to 11400. The last string is the name of the
// panel's heading in kLabels, index included. The visible frames are the first sixteen entries of
// kLines, which repeat these edges and must move with them.
constexpr std::array<PanelDesign, 4> kPanels = {{
    {"Servo control", 120, 120, 5640, 4440, "Label1"},
    {"Infrared distance", 5880, 120, 11400, 4440, "Label2(0)"},
    {"Sonar", 120, 4680, 5640, 9120, "Label2(1)"},
    {"Infrared pulse detector", 5880, 4680, 11400, 9120, "Label4"},
}};

// Fills in what the text boxes share, blue and centred text among it, so that an entry gives only
// what differs.
constexpr TextBoxDesign NumberBox(TextBoxName name, TwipRect box, DesignColour back,
                                  std::string_view text, int tab) {
  return {name, box, back, kBlue, TextAlignment::Centre, false, text, tab};
}

// The last number is the tab position. Together the text boxes, buttons, scroll bar and labels use
// 0 to 12 once each, so a new control must not reuse one of these. Text4, Text3 and Text1 each sit
// inside a red and a blue frame of four lines in kLines: Text4 starts at 10200, 1080, where its
// red frame has its corner, and the blue one starts 120 further out at 10080, 960.
constexpr std::array<TextBoxDesign, 4> kTextBoxes = {{
    NumberBox(TextBoxName::Text4, {10200, 1080, 855, 435}, kNumberBoxBack, "00", 11),
    NumberBox(TextBoxName::Text3, {2520, 5760, 975, 435}, kNumberBoxBack, "000", 10),
    NumberBox(TextBoxName::Text1, {10200, 5520, 855, 435}, kNumberBoxBack, "00", 9),
    NumberBox(TextBoxName::Text2, {3720, 9240, 1215, 435}, kLightRed, "COM 2", 8),
}};

// The empty braces leave the two colours of QUIT at their defaults, while SELECT COM has red for
// both.
constexpr std::array<ButtonDesign, 2> kButtons = {{
    {CommandName::Command4, "SELECT COM", {960, 9240, 2415, 405}, 7, false, kRed, kRed},
    {CommandName::Command2, "QUIT", {7920, 9240, 2055, 405}, 2, false, {}, {}},
}};

constexpr std::array<ScrollBarDesign, 1> kScrollBars = {{
    {ScrollBarName::SERVO, {360, 3600, 5175, 372}, 0, 100, 50, 1, 1, 0},
}};

// Gives the headings one look: the same two colours and centred text.
constexpr LabelDesign Heading(std::string_view name, std::string_view caption, TwipRect box,
                              int tab) {
  return {name, caption, box, kBlue, kLightRed, true, TextAlignment::Centre, tab};
}

constexpr std::array<LabelDesign, 6> kLabels = {{
    Heading("Label1", "SERVO CONTROL", {1320, 240, 3015, 375}, 1),
    Heading("Label2(0)", "IR DISTANCE", {7320, 240, 2532, 372}, 3),
    Heading("Label3(0)", "DISTANCE", {7200, 3960, 2172, 372}, 4),
    Heading("Label2(1)", "SONAR", {2280, 4800, 1452, 372}, 6),
    Heading("Label3(1)", "DISTANCE", {1920, 8640, 2172, 372}, 5),
    Heading("Label4", "IR PULSE DETECTOR", {6840, 4800, 3735, 375}, 12),
}};

// An entry gives two end points, x and y of each, in no fixed direction: Line2(0) runs upwards
// from 4440 to 120, so a length taken by subtraction can be negative. The declared size has to
// follow the entries: too many do not compile, but too few leave empty lines at the end.
constexpr std::array<LineDesign, 52> kLines = {{
    // The four panel frames.
    {"Line1(0)", 120, 120, 5640, 120, kBlue, 5},
    {"Line2(0)", 120, 4440, 120, 120, kBlue, 5},
    {"Line3(0)", 5640, 4440, 120, 4440, kBlue, 5},
    {"Line4(0)", 5640, 120, 5640, 4440, kBlue, 5},
    {"Line1(1)", 5880, 120, 11400, 120, kBlue, 5},
    {"Line2(1)", 5880, 4440, 5880, 120, kBlue, 5},
    {"Line3(1)", 11400, 4440, 5880, 4440, kBlue, 5},
    {"Line4(1)", 11400, 120, 11400, 4440, kBlue, 5},
    {"Line12(0)", 120, 4680, 5640, 4680, kBlue, 5},
    {"Line13(0)", 120, 9120, 120, 4680, kBlue, 5},
    {"Line14(0)", 5640, 9120, 120, 9120, kBlue, 5},
    {"Line15(0)", 5640, 4680, 5640, 9120, kBlue, 5},
    {"Line12(1)", 5880, 4680, 11400, 4680, kBlue, 5},
    {"Line13(1)", 5880, 9120, 5880, 4680, kBlue, 5},
    {"Line14(1)", 11400, 9120, 5880, 9120, kBlue, 5},
    {"Line15(1)", 11400, 4680, 11400, 9120, kBlue, 5},
    // The double frames of the number boxes Text3, Text4 and Text1.
    {"Line33(0)", 2400, 5640, 2400, 6360, kBlue, 10},
    {"Line34(0)", 3600, 5640, 2400, 5640, kBlue, 10},
    {"Line35(0)", 3600, 6360, 2400, 6360, kBlue, 10},
    {"Line36(0)", 3600, 6360, 3600, 5640, kBlue, 10},
    {"Line5", 2520, 5760, 3480, 5760, kRed, 5},
    {"Line30", 2520, 6240, 2520, 5760, kRed, 5},
    {"Line31", 2520, 6240, 3480, 6240, kRed, 5},
    {"Line32", 3480, 5760, 3480, 6240, kRed, 5},
    {"Line33(1)", 10080, 960, 10080, 1680, kBlue, 10},
    {"Line34(1)", 11160, 960, 10080, 960, kBlue, 10},
    {"Line35(1)", 11160, 1680, 10080, 1680, kBlue, 10},
    {"Line36(1)", 11160, 1680, 11160, 960, kBlue, 10},
    {"Line37(0)", 10200, 1080, 10200, 1560, kRed, 5},
    {"Line38(0)", 11040, 1080, 10200, 1080, kRed, 5},
    {"Line39(0)", 11040, 1560, 11040, 1080, kRed, 5},
    {"Line40(0)", 11040, 1560, 10200, 1560, kRed, 5},
    {"Line33(2)", 10080, 5400, 10080, 6120, kBlue, 10},
    {"Line34(2)", 11160, 5400, 10080, 5400, kBlue, 10},
    {"Line35(2)", 11160, 6120, 10080, 6120, kBlue, 10},
    {"Line36(2)", 11160, 6120, 11160, 5400, kBlue, 10},
    {"Line37(1)", 10200, 5520, 10200, 6000, kRed, 5},
    {"Line38(1)", 11040, 5520, 10200, 5520, kRed, 5},
    {"Line39(1)", 11040, 6000, 11040, 5520, kRed, 5},
    {"Line40(1)", 11040, 6000, 10200, 6000, kRed, 5},
    // The axes and their arrowheads: infrared, then sonar.
    {"Line6", 6120, 1080, 6120, 3840, kRed, 5},
    {"Line7", 10800, 3840, 6120, 3840, kRed, 5},
    {"Line8", 6120, 1080, 6000, 1200, kRed, 5},
    {"Line9", 6240, 1200, 6120, 1080, kRed, 5},
    {"Line10", 10800, 3840, 10680, 3720, kRed, 5},
    {"Line11", 10680, 3960, 10800, 3840, kRed, 5},
    {"Line16", 480, 5640, 480, 8520, kRed, 5},
    {"Line17", 5400, 8520, 480, 8520, kRed, 3},
    {"Line18", 5400, 8520, 5280, 8400, kRed, 5},
    {"Line19", 5400, 8520, 5280, 8640, kRed, 5},
    {"Line20", 480, 5640, 360, 5760, kBlue, 3},
    {"Line21", 600, 5760, 480, 5640, kBlue, 3},
}};

// A bar of a bar graph: a solidly filled rectangle.
constexpr ShapeDesign Bar(ShapeName name, int left, int top, int width, int height,
                          DesignColour fill) {
  return {name, {left, top, width, height}, OutlineKind::Rectangle, FillStyle::Solid, fill, true};
}

using enum ShapeName;

// From the centre outwards, each bar is 240 further left and 120 taller than the one before. The
// tops rise by the same 120, so all the feet stay at 3495: 3240 + 255, then 3120 + 375, up to 2160
// + 1335.
constexpr std::array<ShapeDesign, 10> kServoLeftBarShapes = {{
    Bar(Shape51, 2640, 3240, 135, 255, 0x008080FF),
    Bar(Shape52, 2400, 3120, 135, 375, 0x000000FF),
    Bar(Shape53, 2160, 3000, 135, 495, 0x000000C0),
    Bar(Shape54, 1920, 2880, 135, 615, 0x00000080),
    Bar(Shape55, 1680, 2760, 135, 735, 0x00FF80FF),
    Bar(Shape56, 1440, 2640, 135, 855, 0x00FF00FF),
    Bar(Shape57, 1200, 2520, 135, 975, 0x00C000C0),
    Bar(Shape58, 960, 2400, 135, 1095, 0x0000FF00),
    Bar(Shape59, 720, 2280, 135, 1215, 0x0000C000),
    Bar(Shape60, 480, 2160, 135, 1335, 0x00008000),
}};

// Stands over the middle of the SERVO scroll bar: 2880 + 135 / 2 and 360 + 5175 / 2 are both
// 2947.5. Its foot is at 3495 like those of the bars beside it.
constexpr std::array<ShapeDesign, 1> kServoCentreMarkerShape = {{
    Bar(Shape1, 2880, 3360, 135, 135, 0x00C00000),
}};

// The mirror image of the left bars about the marker, with the same heights and colours in the
// same order outwards; a change to one side needs the same change on the other. The names do not
// run on: Shape2 is followed by Shape42.
constexpr std::array<ShapeDesign, 10> kServoRightBarShapes = {{
    Bar(Shape2, 3120, 3240, 135, 255, 0x008080FF),
    Bar(Shape42, 3360, 3120, 135, 375, 0x000000FF),
    Bar(Shape43, 3600, 3000, 135, 495, 0x000000C0),
    Bar(Shape44, 3840, 2880, 135, 615, 0x00000080),
    Bar(Shape45, 4080, 2760, 135, 735, 0x00FF80FF),
    Bar(Shape46, 4320, 2640, 135, 855, 0x00FF00FF),
    Bar(Shape47, 4560, 2520, 135, 975, 0x00C000C0),
    Bar(Shape48, 4800, 2400, 135, 1095, 0x0000FF00),
    Bar(Shape49, 5040, 2280, 135, 1215, 0x0000C000),
    Bar(Shape50, 5280, 2160, 135, 1335, 0x00008000),
}};

// Tallest at the left, with feet at 3855, just below the axis Line7 at 3840. The bars are 240
// apart, but the heights do not fall evenly: mostly by 120, yet by 240 from Shape25 to Shape26 and
// from Shape31 to Shape32, so a height cannot be worked out from a bar's position.
constexpr std::array<ShapeDesign, 19> kInfraredBarShapes = {{
    Bar(Shape3, 6120, 1320, 135, 2535, 0x00C0C0FF),
    Bar(Shape24, 6360, 1440, 135, 2415, 0x00C0E0FF),
    Bar(Shape25, 6600, 1560, 135, 2295, 0x00C0FFFF),
    Bar(Shape26, 6840, 1800, 135, 2055, 0x00FFFFC0),
    Bar(Shape27, 7080, 1920, 135, 1935, 0x00C0FFC0),
    Bar(Shape28, 7320, 2040, 135, 1815, 0x00FFC0FF),
    Bar(Shape29, 7560, 2160, 135, 1695, 0x0080C0FF),
    Bar(Shape30, 7800, 2280, 135, 1575, 0x00E0E0E0),
    Bar(Shape31, 8040, 2400, 135, 1455, 0x008080FF),
    Bar(Shape32, 8280, 2640, 135, 1215, 0x0080FFFF),
    Bar(Shape33, 8520, 2760, 135, 1095, 0x00FFFF80),
    Bar(Shape34, 8760, 2880, 135, 975, 0x0080FF80),
    Bar(Shape35, 9000, 3000, 135, 855, 0x00FF8080),
    Bar(Shape36, 9240, 3120, 135, 735, 0x00FF80FF),
    Bar(Shape37, 9480, 3240, 135, 615, 0x00C0C0C0),
    Bar(Shape38, 9720, 3360, 135, 495, 0x000080FF),
    Bar(Shape39, 9960, 3480, 135, 375, 0x0000FFFF),
    Bar(Shape40, 10200, 3600, 135, 255, 0x0000FF00),
    Bar(Shape41, 10440, 3720, 135, 135, 0x000000FF),
}};

// Shortest at the left, the other way round from the infrared bars, and here each step is an even
// 240 across and 120 up. The feet are at 8532, as in 8160 + 372 and 5880 + 2652, just below the
// axis Line17 at 8520.
constexpr std::array<ShapeDesign, 20> kSonarBarShapes = {{
    Bar(Shape4, 480, 8160, 132, 372, 0x00C0C0FF),
    Bar(Shape5, 720, 8040, 132, 492, 0x00C0E0FF),
    Bar(Shape6, 960, 7920, 132, 612, 0x00C0FFFF),
    Bar(Shape7, 1200, 7800, 132, 732, 0x00C0FFC0),
    Bar(Shape8, 1440, 7680, 132, 852, 0x00FFFFC0),
    Bar(Shape9, 1680, 7560, 132, 972, 0x00FFC0FF),
    Bar(Shape10, 1920, 7440, 132, 1092, 0x00E0E0E0),
    Bar(Shape11, 2160, 7320, 132, 1212, 0x008080FF),
    Bar(Shape12, 2400, 7200, 132, 1332, 0x0080C0FF),
    Bar(Shape13, 2640, 7080, 132, 1452, 0x0080FFFF),
    Bar(Shape14, 2880, 6960, 132, 1572, 0x0080FF80),
    Bar(Shape15, 3120, 6840, 132, 1692, 0x00FFFF80),
    Bar(Shape16, 3360, 6720, 132, 1812, 0x00FF8080),
    Bar(Shape17, 3600, 6600, 132, 1932, 0x00FF80FF),
    Bar(Shape18, 3840, 6480, 132, 2052, 0x00C0C0C0),
    Bar(Shape19, 4080, 6360, 132, 2172, 0x000000FF),
    Bar(Shape20, 4320, 6240, 132, 2292, 0x000080FF),
    Bar(Shape21, 4560, 6120, 132, 2412, 0x0000FFFF),
    Bar(Shape22, 4800, 6000, 132, 2532, 0x0000FF00),
    Bar(Shape23, 5040, 5880, 132, 2652, 0x00FFFF00),
}};

// No fill colour is designed, so it starts with the toolkit's default, black.
constexpr std::array<ShapeDesign, 1> kPulseIndicatorShape = {{
    {Shape61,
     {7560, 6360, 2535, 1935},
     OutlineKind::RoundedSquare,
     FillStyle::Solid,
     kDefaultFill,
     true},
}};

// Copies the tables one after another into an array whose size is the sum of theirs. The fold over
// the comma runs from left to right and next carries on between tables, so the result keeps the
// order of the arguments: ten left bars fill 0 to 9 and the marker goes to 10.
template <std::size_t... N>
constexpr auto Join(const std::array<ShapeDesign, N>&... parts) {
  std::array<ShapeDesign, (N + ...)> all{};
  std::size_t next = 0;
  auto append = [&](const auto& part) {
    for (const ShapeDesign& shape : part) all[next++] = shape;
  };
  (append(parts), ...);
  return all;
}

// The order is by group, not by the number in the name: Shape51 is at index 0, Shape1 at 10 and
// Shape61 at 60. A shape has to be looked up by its name.
constexpr auto kShapes = Join(kServoLeftBarShapes, kServoCentreMarkerShape, kServoRightBarShapes,
                              kInfraredBarShapes, kSonarBarShapes, kPulseIndicatorShape);
// The tables add up to 10 + 1 + 10 + 19 + 20 + 1 = 61. This stops the build when a table is left
// out of Join, but it counts declared sizes only and does not notice a name used twice.
static_assert(kShapes.size() == kShapeCount);

// Placed in the designer; nothing of it shows at run time.
constexpr std::array<ComponentDesign, 1> kComponents = {{{"MSComm1", 10200, 9120}}};

// Designated initialisers must follow the order in which WindowDesign declares its members, so a
// new table goes in at its member's place.
constexpr WindowDesign kForm1Design = {
    .window = kForm1,
    .panels = kPanels,
    .text_boxes = kTextBoxes,
    .buttons = kButtons,
    .scroll_bars = kScrollBars,
    .labels = kLabels,
    .lines = kLines,
    .shapes = kShapes,
    .components = kComponents,
};

}  // namespace

const WindowDesign& Form1Design() {
  // The object is a constant with static storage, so the reference holds for the whole run and can
  // be used even while other globals are being initialised.
  return kForm1Design;
}
