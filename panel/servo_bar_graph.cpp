#include "panel/servo_bar_graph.h"

#include "platform/panel_view.h"

void ShowServoPosition(PanelView& /*view*/, std::int16_t /*p*/) {}
