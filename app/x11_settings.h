#pragma once

// The panel's settings for an X11 display, in one place; only the toolkit's start-up applies
// them. SERVO_PANEL_X11_DEFAULTS=1 in the environment leaves Qt's own defaults instead, and a
// QT_XCB_NO_MITSHM the user set is kept. Neither does anything on other window systems.

// Before the QApplication: repaints go to the X server inline rather than through shared
// memory, whose reuse makes each paint wait for a round trip to the server first and wakes two
// threads per refresh. Without it the panel's CPU at the line rate over the floor's rose 13 %
// and its switches 3-fold (line_rate_bench under Xvfb, median of 8 alternating rounds, higher
// in 6); the flood's CPU per MiB stayed the same.
void ApplyX11EnvironmentSettings();

// After the QApplication: the connection to the X server holds a whole refresh's worth of
// repaints, where the default buffer made a repaint of the pulse indicator (about 90 KB sent
// inline) wait for the server and woke the program a second time per refresh. Without it the
// line-rate CPU over the floor's rose 15 % (8 alternating rounds, higher in 6); capped at a
// stock desktop's net.core.wmem_max (208 KiB, which the kernel doubles) it still buys about 5 %.
void ApplyX11ConnectionSettings();
