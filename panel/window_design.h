#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "panel/control_names.h"

// A window described as data, the way a form designer keeps it: places and sizes in twips
// from the top-left corner of the window's inner area, x to the right and y downwards;
// colours 0x00BBGGRR; line thicknesses in pixels. No toolkit type appears here.
//
// Some fields are design data that the Qt window has no use for (the font's charset, AutoRedraw,
// the start-up position kind, a standard button's back and mask colours, the label tab indexes,
// the non-visual components): they are kept so that each table reads line for line against the
// form's design, and the design tests check them.

using DesignColour = std::int32_t;

struct TwipRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

enum class TextAlignment : std::uint8_t { Left = 0, Right = 1, Centre = 2 };

enum class FillStyle : std::uint8_t { Solid = 0, Transparent = 1 };

// A shape's outline, numbered as the Shape property numbers them. A square or circle is the
// largest that fits its box, centred.
enum class OutlineKind : std::int16_t {
  Rectangle = 0,
  Square = 1,
  Oval = 2,
  Circle = 3,
  RoundedRectangle = 4,
  RoundedSquare = 5,
};
inline constexpr OutlineKind kLastOutlineKind = OutlineKind::RoundedSquare;

// Where the window first opens; WindowsDefault leaves it to the system.
enum class StartUpPosition : std::uint8_t {
  Manual = 0,
  CentreOwner = 1,
  CentreScreen = 2,
  WindowsDefault = 3,
};

struct FontDesign {
  std::string_view face;
  int points = 0;
  int weight = 400;
  int charset = 0;
  bool italic = false;
  bool underline = false;
  bool strikethrough = false;
};

struct WindowProperties {
  std::string_view caption;
  DesignColour back_colour = 0;
  // The window's font, which every control that shows text uses.
  FontDesign font;
  // True: the window keeps a persistent drawing surface.
  bool auto_redraw = false;
  // Apply to drawing on the window's own surface only.
  FillStyle fill_style = FillStyle::Transparent;
  DesignColour fill_colour = 0;
  int inner_width = 0;
  int inner_height = 0;
  StartUpPosition start_up_position = StartUpPosition::WindowsDefault;
};

// A single-line text box with the toolkit's standard border.
struct TextBoxDesign {
  TextBoxName name{};
  TwipRect box;
  DesignColour back_colour = 0;
  DesignColour fore_colour = 0;
  TextAlignment alignment = TextAlignment::Left;
  bool read_only = false;
  std::string_view text;
  int tab_index = 0;
};

// A standard push button. A back or mask colour only shows in the graphical style.
struct ButtonDesign {
  CommandName name{};
  std::string_view caption;
  TwipRect box;
  int tab_index = 0;
  bool graphical = false;
  std::optional<DesignColour> back_colour;
  std::optional<DesignColour> mask_colour;
};

struct ScrollBarDesign {
  ScrollBarName name{};
  TwipRect box;
  int min = 0;
  int max = 0;
  int value = 0;
  int small_change = 1;
  int large_change = 1;
  int tab_index = 0;
};

// Labels are named like "Label2(1)": element 1 of the control array Label2. They take no
// focus; their tab index is kept as designed.
struct LabelDesign {
  std::string_view name;
  std::string_view caption;
  TwipRect box;
  DesignColour fore_colour = 0;
  DesignColour back_colour = 0;
  bool opaque = false;
  TextAlignment alignment = TextAlignment::Left;
  int tab_index = 0;
};

// A solid line from (x1, y1) to (x2, y2), width pixels thick.
struct LineDesign {
  std::string_view name;
  int x1 = 0;
  int y1 = 0;
  int x2 = 0;
  int y2 = 0;
  DesignColour colour = 0;
  int width = 1;
};

// The outline is the toolkit's default thin one.
struct ShapeDesign {
  ShapeName name{};
  TwipRect box;
  OutlineKind kind = OutlineKind::Rectangle;
  FillStyle fill_style = FillStyle::Transparent;
  DesignColour fill_colour = 0;
  bool visible = true;
};

// A component that sits on the window in the designer but shows nothing at run time.
struct ComponentDesign {
  std::string_view name;
  int left = 0;
  int top = 0;
};

// A framed area of the window: the frame's corners and the label that heads it. The frame
// itself is drawn by four of the window's lines.
struct PanelDesign {
  std::string_view title;
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  std::string_view heading_label;
};

struct WindowDesign {
  WindowProperties window;
  std::span<const PanelDesign> panels;
  std::span<const TextBoxDesign> text_boxes;
  std::span<const ButtonDesign> buttons;
  std::span<const ScrollBarDesign> scroll_bars;
  std::span<const LabelDesign> labels;
  std::span<const LineDesign> lines;
  std::span<const ShapeDesign> shapes;
  std::span<const ComponentDesign> components;
};
