/*
 * Brings the form to its starting state through the port and view in FormContext, and ends the
 * program through the same view. The chosen port number is also kept in the form's state, and
 * nothing here opens the port.
 */
#include "form/startup.h"

#include "panel/control_roles.h"
#include "panel/form_context.h"
#include "panel/panel_view.h"
#include "panel/serial_port.h"

namespace {

constexpr std::int16_t kStartPort = 2;
constexpr const char* kLineSettings = "9600,n,8,1";
constexpr float kWindowWidth = 11628;
constexpr float kWindowTop = 0;
constexpr float kWindowHeight = 10344;

}  // namespace

void LoadForm1(FormContext& form) {
  SerialPort& MSComm1 = form.MSComm1;
  PanelView& view = form.view;
  form.state.PortIndex = kStartPort;
  // Closed first, so that the port number and buffer size are not changed on an open port.
  if (MSComm1.PortOpen()) MSComm1.SetPortOpen(false);
  MSComm1.SetCommPort(form.state.PortIndex);
  MSComm1.SetSettings(kLineSettings);
  MSComm1.SetRThreshold(1);
  MSComm1.SetInBufferSize(1);
  MSComm1.SetInputLen(1);
  view.SetVisible(kServoCentreMarker, true);
  for (BarGroup group : {BarGroup(kServoRightBars), BarGroup(kServoLeftBars), BarGroup(kSonarBars),
                         BarGroup(kInfraredBars)}) {
    for (ShapeName bar : group) view.SetVisible(bar, false);
  }
  view.SetWidth(kWindowWidth);
  view.SetTop(kWindowTop);
  view.SetHeight(kWindowHeight);
  view.Cls();
}

void QuitForm1(FormContext& form) {
  form.view.EndProgram();
}
