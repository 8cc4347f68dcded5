#include "panel/port_selector.h"

#include <array>
#include <string>
#include <string_view>

#include "panel/control_roles.h"
#include "panel/form_context.h"
#include "panel/panel_view.h"
#include "panel/serial_port.h"

namespace {

struct PortChoice {
  std::int16_t port_index;  // the value PortIndex has just been advanced to
  std::int16_t comm_port;
  std::string_view text;
  bool restarts_cycle;  // PortIndex goes back to 0, so the next click chooses COM 1
};

constexpr std::array<PortChoice, 4> kPortCycle = {{
    {1, 1, "COM 1", false},
    {2, 2, "COM 2", false},
    {3, 3, "COM 3", false},
    {4, 4, "COM 4", true},
}};

const PortChoice* ChoiceFor(std::int16_t port_index) {
  for (const PortChoice& choice : kPortCycle)
    if (choice.port_index == port_index) return &choice;
  return nullptr;
}

// What the port box says for the port that CommPort holds.
std::string PortText(std::int16_t comm_port) {
  for (const PortChoice& choice : kPortCycle)
    if (choice.comm_port == comm_port) return std::string(choice.text);
  return "COM " + std::to_string(comm_port);
}

}  // namespace

void SelectNextPort(FormContext& form) {
  std::int16_t& PortIndex = form.state.PortIndex;
  PortIndex = AddOne(PortIndex);
  const PortChoice* choice = ChoiceFor(PortIndex);
  if (choice == nullptr) return;
  // The cycle goes on whatever the port does with the new number.
  if (choice->restarts_cycle) PortIndex = 0;
  try {
    form.MSComm1.SetCommPort(choice->comm_port);
  } catch (...) {
    // A move of an open port that failed leaves it closed: the box still names the port that
    // the next servo move tries.
    form.view.SetText(kPortBox, PortText(form.MSComm1.CommPort()));
    throw;
  }
  form.view.SetText(kPortBox, choice->text);
}
