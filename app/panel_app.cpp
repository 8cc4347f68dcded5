#include "app/panel_app.h"

#include <QtGlobal>

#include "app/x11_send_buffer.h"
#include "form/form1_design.h"
#include "panel/control_roles.h"
#include "platform/qt_serial/stable_device_name.h"

void PrepareToolkit() {
  if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM")) qputenv("QT_XCB_NO_MITSHM", "1");
}

PanelApp::PanelApp(ComPortMap ports)
    : PanelApp(std::move(ports), {std::make_shared<SystemSerialDevices>(), StableDeviceFolder()}) {}

PanelApp::PanelApp(ComPortMap ports, PortBoxDevices devices)
    : MSComm1_(std::move(ports), devices.present),
      view_(Form1Design()),
      form_(view_, MSComm1_, view_),
      release_port_at_exit_([this] { MSComm1_.SetPortOpen(false); }) {
  MSComm1_.SetOnLineFailure([this](const std::string& message) { form_.LineFailed(message); });
  MSComm1_.SetOnOpened([this] { form_.PortOpened(); });
  view_.AddMenuEntries(kPortBox, PortBoxMenu(std::move(devices), MSComm1_, view_));
  MSComm1_.PaceReadsBy(view_);
}

bool PanelApp::Start() {
  WidenX11SendBuffer();
  view_.Start(form_);
  return form_.Running();
}

void PanelApp::Quit() {
  form_.Click(kQuitButton);
}
