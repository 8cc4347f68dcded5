// Feeds any byte stream to the receive handler, one OnComm per byte as the serial facade raises
// them, and after every byte holds the panel against ReceiveModel.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

#include "form/startup.h"
#include "fuzz/receive_model.h"
#include "panel/form_context.h"
#include "panel/receive_handler.h"
#include "panel/window_design.h"
#include "test_support/recording_panel_view.h"
#include "test_support/recording_serial_port.h"

namespace {

constexpr int kSonarBarCount = 20;
constexpr int kInfraredBarCount = 19;
constexpr int kPulseIndicator = 61;
// Written before each byte so that a byte which sets no fill colour cannot pass for one that does.
constexpr std::int32_t kFillNotSet = -1;

// Shape4 to Shape23, lit from Shape4.
int SonarBarShape(int i) {
  return 4 + i;
}

// Shape3 first, then Shape24 to Shape41.
int InfraredBarShape(int i) {
  return i == 0 ? 3 : 23 + i;
}

bool IsBar(int shape) {
  return shape >= 3 && shape <= 41;
}

// Reports the first disagreement with the byte that led to it, and stops the run. The wording is
// only put together on a failure: the checks run on every byte.
class Mismatch {
 public:
  Mismatch(std::size_t index, std::uint8_t byte) : index_(index), byte_(byte) {}

  template <typename Describe>
  void Expect(bool ok, Describe describe) const {
    if (!ok) Fail(describe());
  }
  void ExpectText(std::string_view shown, std::string_view model, const char* what) const {
    Expect(shown == model, [&] {
      return std::string(what) + " is \"" + std::string(shown) + "\", model says \"" +
             std::string(model) + "\"";
    });
  }
  void ExpectNumber(long long shown, long long model, const char* what) const {
    Expect(shown == model, [&] {
      return std::string(what) + " is " + std::to_string(shown) + ", model says " +
             std::to_string(model);
    });
  }

 private:
  [[noreturn]] void Fail(const std::string& what) const {
    std::fprintf(stderr, "receive fuzz: after byte %zu (value %u): %s\n", index_, unsigned(byte_),
                 what.c_str());
    std::abort();
  }

  std::size_t index_;
  std::uint8_t byte_;
};

// The window as Form1 has it after Load, with the receive handler wired to the port.
struct Panel {
  Panel() {
    view.kind[kPulseIndicator - 1] = static_cast<std::int16_t>(OutlineKind::RoundedSquare);
    LoadForm1(form);
    MSComm1.SetOnComm([this] { ReceiveTelemetryByte(form); });
    visible_after_load = view.visible;
    kind_after_load = view.kind;
    fill_after_load = view.fill;
  }

  CallLog log;
  RecordingPanelView view{log};
  RecordingSerialPort MSComm1{log};
  FormContext form{view, MSComm1};
  std::array<bool, kShapeCount> visible_after_load{};
  std::array<std::int16_t, kShapeCount> kind_after_load{};
  std::array<std::int32_t, kShapeCount> fill_after_load{};
};

void CheckBars(const Mismatch& m, const RecordingPanelView& view, int count, int (*shape)(int),
               int lit, const char* group) {
  for (int i = 0; i < count; ++i) {
    const bool visible = view.visible[static_cast<std::size_t>(shape(i) - 1)];
    m.Expect(visible == (i < lit), [&] {
      return std::string(group) + ": Shape" + std::to_string(shape(i)) +
             (visible ? " visible" : " hidden") + ", model lights " + std::to_string(lit);
    });
  }
}

void CheckPanel(const Mismatch& m, const Panel& p, const ReceiveModel& model) {
  m.ExpectNumber(p.form.state.FramePosition, model.Position(), "FramePosition");
  constexpr const char* kSlotNames[] = {"FrameSlots[0]", "FrameSlots[1]", "FrameSlots[2]",
                                        "FrameSlots[3]"};
  for (std::size_t i = 0; i < 4; ++i)
    m.ExpectText(p.form.state.FrameSlots[i].View(), model.Slots()[i], kSlotNames[i]);
  m.ExpectText(p.view.text[TextBoxIndex(TextBoxName::Text3)], model.SonarText(), "Text3");
  m.ExpectText(p.view.text[TextBoxIndex(TextBoxName::Text4)], model.InfraredText(), "Text4");
  m.ExpectText(p.view.text[TextBoxIndex(TextBoxName::Text1)], model.PulseText(), "Text1");
  m.ExpectText(p.view.text[TextBoxIndex(TextBoxName::Text2)], "COM 2", "Text2");
  CheckBars(m, p.view, kSonarBarCount, SonarBarShape, model.SonarLit(), "SonarBars");
  CheckBars(m, p.view, kInfraredBarCount, InfraredBarShape, model.InfraredLit(), "InfraredBars");
  m.ExpectNumber(p.view.kind[kPulseIndicator - 1], model.Outline(), "Shape of Shape61");
  m.ExpectNumber(p.view.fill[kPulseIndicator - 1], model.Fill(),
                 "FillColor of Shape61 (-1: not set by this byte)");
  for (int shape = 1; shape <= static_cast<int>(kShapeCount); ++shape) {
    const auto i = static_cast<std::size_t>(shape - 1);
    const bool kept_visible = IsBar(shape) || p.view.visible[i] == p.visible_after_load[i];
    const bool kept_look = shape == kPulseIndicator || (p.view.kind[i] == p.kind_after_load[i] &&
                                                        p.view.fill[i] == p.fill_after_load[i]);
    m.Expect(kept_visible && kept_look, [&] {
      return "Shape" + std::to_string(shape) + " changed, though no reading shows on it";
    });
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Panel panel;
  ReceiveModel model;
  for (std::size_t i = 0; i < size; ++i) {
    const Mismatch m(i, data[i]);
    panel.view.fill[kPulseIndicator - 1] = kFillNotSet;
    try {
      panel.MSComm1.Receive(std::string(1, static_cast<char>(data[i])));
    } catch (const std::exception& e) {
      m.Expect(false, [&] { return std::string("the handler threw: ") + e.what(); });
    }
    panel.log.clear();  // the calls themselves are not checked; keep memory flat over long inputs
    model.Take(data[i]);
    CheckPanel(m, panel, model);
    m.ExpectNumber(static_cast<long long>(panel.MSComm1.input.size()), 0, "bytes left unread");
  }
  return 0;
}
