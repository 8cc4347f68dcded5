#pragma once

#include <QObject>
#include <functional>

// Runs a step before any key, mouse, input-method or drop event reaches the widgets it is
// installed on, so that they are up to date when the user acts on them.
class BeforeInput final : public QObject {
 public:
  BeforeInput(std::function<void()> step, QObject* parent);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::function<void()> step_;
};
