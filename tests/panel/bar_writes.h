#pragma once

#include <initializer_list>

#include "panel/control_roles.h"
#include "test_support/call_log.h"
#include "test_support/recording_panel_view.h"

// The Visible writes that lighting n bars of a group makes: every bar, in list order.
inline CallLog BarWrites(BarGroup group, int n) {
  CallLog writes;
  for (std::size_t i = 0; i < group.size(); ++i) {
    const bool lit = static_cast<int>(i) < n;
    writes.push_back("Visible " + RecordingPanelView::Name(group[i]) + (lit ? " 1" : " 0"));
  }
  return writes;
}

// Several runs of expected calls, one after the other.
inline CallLog Calls(std::initializer_list<CallLog> parts) {
  CallLog all;
  for (const CallLog& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}
