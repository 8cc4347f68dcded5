#pragma once

#include <string_view>

class PanelView;

// The pulse reading on Shape61: the outline follows each completed frame, the fill colour is
// set again on every received byte. pulseText is the pulse slot's text.
void ShowPulseOutline(PanelView& view, std::string_view pulseText);
void ShowPulseFill(PanelView& view, std::string_view pulseText);
