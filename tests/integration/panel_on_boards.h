#pragma once

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "app/panel_app.h"
#include "tests/serial/pty_pair.h"

// The panel as the program runs it (real window offscreen, real serial facade), with a board
// on a pseudo-terminal behind each COM port the test plugs in, and a missing device behind the
// others.
struct PanelOnBoards {
  PanelOnBoards() = default;
  PanelOnBoards(const PanelOnBoards&) = delete;
  PanelOnBoards& operator=(const PanelOnBoards&) = delete;

  bool Start() {
    const bool started = panel.Start();
    Servo()->setFocus();
    QCoreApplication::processEvents();
    return started;
  }

  // A new board on COM n, as a freshly plugged adapter; an older one there is unplugged.
  PtyPair& Plug(std::int16_t port) {
    boards[Slot(port)] = std::make_unique<PtyPair>();
    return *boards[Slot(port)];
  }
  void Unplug(std::int16_t port) { boards[Slot(port)].reset(); }
  PtyPair* Board(std::int16_t port) { return boards[Slot(port)].get(); }
  static std::string MissingPath(std::int16_t port) {
    return "/nonexistent/servo-panel-com" + std::to_string(port);
  }

  QWidget& Window() { return panel.View().Window(); }
  QScrollBar* Servo() { return Window().findChild<QScrollBar*>("SERVO"); }
  std::string BoxText(const char* name) {
    return Window().findChild<QLineEdit*>(name)->text().toStdString();
  }
  QLabel* Notice() { return Window().findChild<QLabel*>("Notice"); }
  bool NoticeShows(const std::string& part) {
    return Notice()->isVisible() && Notice()->text().toStdString().find(part) != std::string::npos;
  }
  void MoveServo() {
    const bool right = Servo()->value() < Servo()->maximum();
    QTest::keyClick(Servo(), right ? Qt::Key_Right : Qt::Key_Left);
  }
  char ServoByte() { return static_cast<char>(Servo()->value()); }
  void Click(const char* button) {
    QTest::mouseClick(Window().findChild<QPushButton*>(button), Qt::LeftButton);
  }
  // Sends the bytes one at a time, each taken by the panel before the next goes.
  void WriteByteByByte(PtyPair& board, const std::string& bytes) {
    for (char byte : bytes) {
      const std::int16_t position = panel.Form().State().FramePosition;
      board.Write(std::string(1, byte));
      PumpEventsUntil([&] { return panel.Form().State().FramePosition != position; });
    }
  }

  std::array<std::unique_ptr<PtyPair>, 4> boards;
  PanelApp panel{[this](std::int16_t port) {
    if (port >= 1 && port <= 4 && Board(port) != nullptr)
      return ComPortDevice{Board(port)->SlavePath(), {}};
    return ComPortDevice{MissingPath(port), {}};
  }};

 private:
  static std::size_t Slot(std::int16_t port) { return static_cast<std::size_t>(port - 1); }
};
