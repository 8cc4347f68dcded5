#pragma once

// The panel's settings for an X11 display, in one place; only the toolkit's start-up applies
// them. SERVO_PANEL_X11_DEFAULTS=1 in the environment leaves Qt's own defaults instead, and a
// QT_XCB_NO_MITSHM the user set is kept. Neither does anything on other window systems.

// Before the QApplication: repaints go to the X server inline rather than through shared
// memory. The small areas that a refresh repaints are cheap to send, and reusing shared memory
// makes each paint wait for a round trip to the server first, which wakes two threads per
// refresh.
void ApplyX11EnvironmentSettings();

// After the QApplication: the connection to the X server holds a whole refresh's worth of
// repaints. With the default send buffer a repaint of the pulse indicator (about 90 KB sent
// inline) often had to wait for the server to catch up, which woke the program a second time
// per refresh. The kernel caps the size at net.core.wmem_max.
void ApplyX11ConnectionSettings();
