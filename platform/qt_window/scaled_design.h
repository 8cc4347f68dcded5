#pragma once

#include <vector>

#include "panel/window_design.h"

// A window design drawn smaller by one factor, for a screen that cannot hold it at its own
// size: every place and size in it, the font and the line widths. The font takes the whole
// point size at or below the factor's, so that no text outgrows its box; lines keep at least
// a pixel. Texts, colours and everything else stay as designed.
class ScaledDesign {
 public:
  // factor: above 0, at most 1.
  ScaledDesign(const WindowDesign& design, double factor);
  ScaledDesign(const ScaledDesign&) = delete;
  ScaledDesign& operator=(const ScaledDesign&) = delete;

  const WindowDesign& Design() const { return design_; }
  double Factor() const { return factor_; }

 private:
  double factor_;
  std::vector<PanelDesign> panels_;
  std::vector<TextBoxDesign> text_boxes_;
  std::vector<ButtonDesign> buttons_;
  std::vector<ScrollBarDesign> scroll_bars_;
  std::vector<LabelDesign> labels_;
  std::vector<LineDesign> lines_;
  std::vector<ShapeDesign> shapes_;
  std::vector<ComponentDesign> components_;
  WindowDesign design_;
};
