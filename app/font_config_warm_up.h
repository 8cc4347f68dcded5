#pragma once

#include <thread>

// Reads the system's font configuration on a thread of its own, started before the
// QApplication: the first text the window lays out otherwise waits for fontconfig to load its
// rules and its caches of every installed font, about as long as connecting to the display
// takes, and a bare window pays neither. Fonts are matched exactly as before: Qt finds the
// configuration loaded. Does nothing where the toolkit does not use fontconfig.
class FontConfigWarmUp {
 public:
  FontConfigWarmUp();
  // Waits for the thread, if Await has not.
  ~FontConfigWarmUp();
  FontConfigWarmUp(const FontConfigWarmUp&) = delete;
  FontConfigWarmUp& operator=(const FontConfigWarmUp&) = delete;

  // Waits until the configuration is loaded. Called before the first window is built, so that
  // Qt never loads a second one meanwhile.
  void Await();

 private:
  std::thread thread_;
};
