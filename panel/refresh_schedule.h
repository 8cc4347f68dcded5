#pragma once

#include <functional>

// The window's refresh as a source of received bytes sees it. The screen shows new values only
// at the next refresh, so bytes can wait in the line until then and be taken at its start: a
// stream then wakes the program once per refresh rather than once per read.
class RefreshSchedule {
 public:
  virtual ~RefreshSchedule() = default;

  // Asks for the next refresh, even if nothing shown has changed.
  virtual void RequestRefresh() = 0;
  // `take` runs at the start of every refresh, before anything is shown, so what it hands on
  // is shown by that same refresh. While it returns true another refresh follows.
  virtual void SetBeforeRefresh(std::function<bool()> take) = 0;
};
