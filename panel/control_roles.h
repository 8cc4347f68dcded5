#pragma once

#include <array>
#include <span>

#include "panel/control_names.h"

// What each control that the handlers address is for. The design's names stay the names of the
// controls; the handlers say what a control does through these.

inline constexpr TextBoxName kSonarBox = TextBoxName::Text3;
inline constexpr TextBoxName kInfraredBox = TextBoxName::Text4;
inline constexpr TextBoxName kPulseBox = TextBoxName::Text1;
inline constexpr TextBoxName kPortBox = TextBoxName::Text2;

inline constexpr CommandName kQuitButton = CommandName::Command2;
inline constexpr CommandName kSelectComButton = CommandName::Command4;

inline constexpr ScrollBarName kServoScrollBar = ScrollBarName::SERVO;

inline constexpr ShapeName kServoCentreMarker = ShapeName::Shape1;
inline constexpr ShapeName kPulseIndicator = ShapeName::Shape61;

// The bar groups, each in the order its bars light up.

using BarGroup = std::span<const ShapeName>;

inline constexpr std::array<ShapeName, 20> kSonarBars = {
    ShapeName::Shape4,  ShapeName::Shape5,  ShapeName::Shape6,  ShapeName::Shape7,
    ShapeName::Shape8,  ShapeName::Shape9,  ShapeName::Shape10, ShapeName::Shape11,
    ShapeName::Shape12, ShapeName::Shape13, ShapeName::Shape14, ShapeName::Shape15,
    ShapeName::Shape16, ShapeName::Shape17, ShapeName::Shape18, ShapeName::Shape19,
    ShapeName::Shape20, ShapeName::Shape21, ShapeName::Shape22, ShapeName::Shape23,
};

inline constexpr std::array<ShapeName, 19> kInfraredBars = {
    ShapeName::Shape3,  ShapeName::Shape24, ShapeName::Shape25, ShapeName::Shape26,
    ShapeName::Shape27, ShapeName::Shape28, ShapeName::Shape29, ShapeName::Shape30,
    ShapeName::Shape31, ShapeName::Shape32, ShapeName::Shape33, ShapeName::Shape34,
    ShapeName::Shape35, ShapeName::Shape36, ShapeName::Shape37, ShapeName::Shape38,
    ShapeName::Shape39, ShapeName::Shape40, ShapeName::Shape41,
};

// From the centre marker outwards to the left.
inline constexpr std::array<ShapeName, 10> kServoLeftBars = {
    ShapeName::Shape51, ShapeName::Shape52, ShapeName::Shape53, ShapeName::Shape54,
    ShapeName::Shape55, ShapeName::Shape56, ShapeName::Shape57, ShapeName::Shape58,
    ShapeName::Shape59, ShapeName::Shape60,
};

// From the centre marker outwards to the right.
inline constexpr std::array<ShapeName, 10> kServoRightBars = {
    ShapeName::Shape2,  ShapeName::Shape42, ShapeName::Shape43, ShapeName::Shape44,
    ShapeName::Shape45, ShapeName::Shape46, ShapeName::Shape47, ShapeName::Shape48,
    ShapeName::Shape49, ShapeName::Shape50,
};
