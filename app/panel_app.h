#pragma once

#include "app/port_box_menu.h"
#include "app/readings_over_time.h"
#include "app/release_at_exit.h"
#include "form/form1.h"
#include "platform/qt_serial/com_port_map.h"
#include "platform/qt_serial/qt_serial_port.h"
#include "platform/qt_window/qt_panel_view.h"

// The running panel: the window, its serial component and the Form1 that ties them together,
// and the readings over time of the frames it shows.
class PanelApp {
 public:
  // The port box's menu offers the devices that QSerialPortInfo lists.
  explicit PanelApp(ComPortMap ports);
  PanelApp(ComPortMap ports, PortBoxDevices devices);

  // Raises Load and shows the window; false when Load failed (see Form().LoadFailure()).
  bool Start();
  // Ends the program as QUIT does: how a signal or the window destroyed from outside ends it.
  // The event loop returns with 0; the port is closed, and its lock file removed, when the panel
  // goes after it.
  void Quit();

  QtPanelView& View() { return view_; }
  QtSerialPort& MSComm1() { return MSComm1_; }
  Form1& Form() { return form_; }
  ReadingsOverTime& Readings() { return readings_; }

 private:
  QtSerialPort MSComm1_;
  QtPanelView view_;
  Form1 form_;
  ReadingsOverTime readings_;
  ShownFrameSubscribers::Subscription readings_frames_;
  ReleaseAtExit release_port_at_exit_;
};
