/*
 * Gives the window's controls typed names numbered as in the design, and turns shape and text box
 * names into zero-based table indexes.
 */
#pragma once

#include <cstddef>
#include <cstdint>

// The controls of the window that code addresses, under their design names.

enum class ShapeName : std::uint8_t {
  // The values run from 1 without gaps, which ShapeIndex and kShapeCount rely on.
  Shape1 = 1,
  Shape2 = 2,
  Shape3 = 3,
  Shape4 = 4,
  Shape5 = 5,
  Shape6 = 6,
  Shape7 = 7,
  Shape8 = 8,
  Shape9 = 9,
  Shape10 = 10,
  Shape11 = 11,
  Shape12 = 12,
  Shape13 = 13,
  Shape14 = 14,
  Shape15 = 15,
  Shape16 = 16,
  Shape17 = 17,
  Shape18 = 18,
  Shape19 = 19,
  Shape20 = 20,
  Shape21 = 21,
  Shape22 = 22,
  Shape23 = 23,
  Shape24 = 24,
  Shape25 = 25,
  Shape26 = 26,
  Shape27 = 27,
  Shape28 = 28,
  Shape29 = 29,
  Shape30 = 30,
  Shape31 = 31,
  Shape32 = 32,
  Shape33 = 33,
  Shape34 = 34,
  Shape35 = 35,
  Shape36 = 36,
  Shape37 = 37,
  Shape38 = 38,
  Shape39 = 39,
  Shape40 = 40,
  Shape41 = 41,
  Shape42 = 42,
  Shape43 = 43,
  Shape44 = 44,
  Shape45 = 45,
  Shape46 = 46,
  Shape47 = 47,
  Shape48 = 48,
  Shape49 = 49,
  Shape50 = 50,
  Shape51 = 51,
  Shape52 = 52,
  Shape53 = 53,
  Shape54 = 54,
  Shape55 = 55,
  Shape56 = 56,
  Shape57 = 57,
  Shape58 = 58,
  Shape59 = 59,
  Shape60 = 60,
  Shape61 = 61,
};

// Must equal the highest shape number, or a table of this size will not fit every ShapeIndex.
inline constexpr std::size_t kShapeCount = 61;

// Index 0 to 60 of a shape, for per-shape tables.
constexpr std::size_t ShapeIndex(ShapeName shape) {
  // Shape1 gives 0 and Shape61 gives 60; a cast value of 0 would wrap to a huge index.
  return static_cast<std::size_t>(shape) - 1;
}

// Text2 to Text4 count on from 1, so their order here sets their numbers.
enum class TextBoxName : std::uint8_t { Text1 = 1, Text2, Text3, Text4 };

inline constexpr std::size_t kTextBoxCount = 4;

constexpr std::size_t TextBoxIndex(TextBoxName box) {
  return static_cast<std::size_t>(box) - 1;
}

enum class ScrollBarName : std::uint8_t { SERVO };

enum class CommandName : std::uint8_t { Command2 = 2, Command4 = 4 };
