#pragma once

#include <QString>
#include <array>
#include <string_view>

struct FormControls;

// The name and description an assistive tool gives each control that holds a reading or a
// choice, from the headings the window shows over it. A reading box has no description: its name
// says it all, and a screen reader speaks the description too each time the box takes the focus.
struct AccessibleReading {
  std::string_view control;
  std::string_view name;
  std::string_view description;
};

inline constexpr std::array<AccessibleReading, 5> kAccessibleReadings = {{
    {"Text3", "SONAR DISTANCE", ""},
    {"Text4", "IR DISTANCE", ""},
    {"Text1", "IR PULSE", ""},
    {"SERVO", "SERVO", "The servo position, 0 to 100; moving it sends it to the board"},
    {"Text2", "PORT",
     "The serial port; SELECT COM moves to the next, its menu (Shift+F10) binds a device"},
}};

// The reading's name for a control of the table, or the control's own name.
QString ReadingName(std::string_view control);

// Gives every control of the table its name and description, and the window a description
// of what it is and how to hear all readings at once (its caption stays as designed).
void NameControls(const FormControls& controls);
