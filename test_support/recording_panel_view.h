/*
 * Stands in for the window in tests: setters log a line and then store the value in public fields,
 * which a test can inspect or preset. Reads are logged too, marked with a question mark, so the
 * log shows the order of reads and writes together. Size, position and clearing calls leave only
 * their log line.
 */
#pragma once

#include <array>
#include <string>

#include "panel/panel_view.h"
#include "test_support/call_log.h"

// A PanelView that keeps the state the handlers set and logs every call.
class RecordingPanelView : public PanelView {
 public:
  explicit RecordingPanelView(CallLog& log) : log_(log) {
    visible.fill(true);
    kind.fill(0);
  }

  void SetVisible(ShapeName shape, bool on) override {
    log_.push_back("Visible " + Name(shape) + (on ? " 1" : " 0"));
    visible[ShapeIndex(shape)] = on;
  }
  void SetShape(ShapeName shape, std::int16_t k) override {
    log_.push_back("Shape " + Name(shape) + " " + std::to_string(k));
    kind[ShapeIndex(shape)] = k;
  }
  void SetFillColor(ShapeName shape, std::int32_t colour) override {
    log_.push_back("FillColor " + Name(shape) + " " + std::to_string(colour));
    fill[ShapeIndex(shape)] = colour;
  }
  void SetText(TextBoxName box, std::string_view t) override {
    log_.push_back("Text " + Name(box) + " " + std::string(t));
    text[TextBoxIndex(box)] = std::string(t);
  }
  // Can log although const, because log_ is a reference to a list held elsewhere.
  std::string Text(TextBoxName box) const override {
    log_.push_back("Text? " + Name(box));
    return text[TextBoxIndex(box)];
  }
  std::int16_t Value(ScrollBarName) const override {
    log_.push_back("Value? SERVO");
    return value;
  }
  // The cast drops the fraction, so 1500.9 is logged as "Width 1500".
  void SetWidth(float twips) override { log_.push_back("Width " + std::to_string(int(twips))); }
  void SetTop(float twips) override { log_.push_back("Top " + std::to_string(int(twips))); }
  void SetHeight(float twips) override { log_.push_back("Height " + std::to_string(int(twips))); }
  void Cls() override { log_.push_back("Cls"); }
  // Returns to the caller, so a handler's code after this call still runs.
  void EndProgram() override {
    log_.push_back("EndProgram");
    ended = true;
  }

  // Number of lit shapes of a group: the first n visible and the rest hidden, or -1.
  template <typename Group>
  int LitCount(const Group& group) const {
    // Visibility 1,1,0,0 gives 2, while 1,0,1,0 stops at 1 and then meets a lit shape, giving -1.
    // All hidden gives 0.
    std::size_t n = 0;
    while (n < group.size() && visible[ShapeIndex(group[n])]) ++n;
    for (std::size_t i = n; i < group.size(); ++i)
      if (visible[ShapeIndex(group[i])]) return -1;
    return static_cast<int>(n);
  }

  static std::string Name(ShapeName shape) {
    return "Shape" + std::to_string(static_cast<int>(shape));
  }
  static std::string Name(TextBoxName box) {
    return "Text" + std::to_string(static_cast<int>(box));
  }

  std::array<bool, kShapeCount> visible{};
  std::array<std::int16_t, kShapeCount> kind{};
  std::array<std::int32_t, kShapeCount> fill{};
  std::array<std::string, kTextBoxCount> text{"00", "COM 2", "000", "00"};
  std::int16_t value = 50;
  bool ended = false;

 private:
  // The list must outlive this view, so an owner of both declares the list first.
  CallLog& log_;
};
