#pragma once

#include <array>
#include <string>

#include "panel/panel_view.h"

// A PanelView that does nothing but keep the box texts, so that read-backs see what was
// written; for measuring the handlers alone.
class NoOpPanelView : public PanelView {
 public:
  void SetVisible(ShapeName, bool) override {}
  void SetShape(ShapeName, std::int16_t) override {}
  void SetFillColor(ShapeName, std::int32_t) override {}
  void SetText(TextBoxName box, std::string_view t) override { text_[TextBoxIndex(box)] = t; }
  std::string Text(TextBoxName box) const override { return text_[TextBoxIndex(box)]; }
  std::int16_t Value(ScrollBarName) const override { return 50; }
  void SetWidth(float) override {}
  void SetTop(float) override {}
  void SetHeight(float) override {}
  void Cls() override {}
  void EndProgram() override {}

 private:
  std::array<std::string, kTextBoxCount> text_{};
};
