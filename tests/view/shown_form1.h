#pragma once

#include <QCoreApplication>
#include <QWidget>

#include "form/form1.h"
#include "form/form1_design.h"
#include "platform/qt_window/qt_panel_view.h"
#include "test_support/recording_serial_port.h"

// The real window as the program opens it: Form1 on a QtPanelView, with a recording port.
struct ShownForm1 {
  ShownForm1() {
    view.Start(form);
    QCoreApplication::processEvents();
  }

  template <typename T>
  T* Find(const char* name) {
    return view.Window().findChild<T*>(name);
  }

  CallLog log;
  RecordingSerialPort MSComm1{log};
  QtPanelView view{Form1Design()};
  Form1 form{view, MSComm1, view};
};
