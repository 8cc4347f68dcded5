#include "app/panel_app.h"

#include "window/form1_design.h"

PanelApp::PanelApp(ComPortMap ports)
    : MSComm1_(std::move(ports)), view_(Form1Design()), form_(view_, MSComm1_, view_) {
  MSComm1_.SetOnLineFailure([this](const std::string& message) { view_.ShowNotice(message); });
}

bool PanelApp::Start() {
  view_.Start(form_);
  return form_.Running();
}
