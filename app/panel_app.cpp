/*
 * Builds the panel's parts and connects them: port events go to the form, and the frames the form
 * shows go to the readings. Start() and Quit() both work through the form, Quit() by clicking its
 * QUIT button.
 */
#include "app/panel_app.h"

#include "form/form1_design.h"
#include "panel/control_roles.h"
#include "platform/qt_serial/stable_device_name.h"

PanelApp::PanelApp(ComPortMap ports)
    : PanelApp(std::move(ports), {std::make_shared<SystemSerialDevices>(), StableDeviceFolder()}) {}

PanelApp::PanelApp(ComPortMap ports, PortBoxDevices devices)
    : MSComm1_(std::move(ports), devices.present),
      view_(Form1Design()),
      form_(view_, MSComm1_, view_),
      readings_(view_),
      release_port_at_exit_([this] { MSComm1_.SetPortOpen(false); }) {
  MSComm1_.SetOnLineFailure([this](const std::string& message) { form_.LineFailed(message); });
  MSComm1_.SetOnOpened([this] { form_.PortOpened(); });
  view_.AddMenuEntries(kPortBox, PortBoxMenu(std::move(devices), MSComm1_, view_));
  MSComm1_.PaceReadsBy(view_);
  // The subscription is declared after readings_, so it is destroyed first and no frame reaches
  // readings_ once that is gone.
  readings_frames_ =
      form_.SubscribeToShownFrames([this](const ShownFrame& frame) { readings_.Add(frame); });
}

bool PanelApp::Start() {
  view_.Start(form_);
  return form_.Running();
}

void PanelApp::Quit() {
  form_.Click(kQuitButton);
}
