#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "panel/control_names.h"

// The window toolkit as the handlers see it: the properties they write and read on the
// controls of Form1, addressed by design name. Colours are 0x00BBGGRR, sizes twips.
class PanelView {
 public:
  virtual ~PanelView() = default;

  virtual void SetVisible(ShapeName shape, bool visible) = 0;
  // The Shape property: an OutlineKind by its number.
  virtual void SetShape(ShapeName shape, std::int16_t kind) = 0;
  virtual void SetFillColor(ShapeName shape, std::int32_t colour) = 0;

  virtual void SetText(TextBoxName box, std::string_view text) = 0;
  // The text last written, by the program or by the user typing into the box.
  virtual std::string Text(TextBoxName box) const = 0;

  virtual std::int16_t Value(ScrollBarName bar) const = 0;

  // Outer size and top edge of the window, in twips.
  virtual void SetWidth(float twips) = 0;
  virtual void SetTop(float twips) = 0;
  virtual void SetHeight(float twips) = 0;
  // Clears the window's drawing surface to its back colour.
  virtual void Cls() = 0;

  // Ends the program: no handler runs after this returns.
  virtual void EndProgram() = 0;
};
