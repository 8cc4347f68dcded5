#pragma once

// On X11, lets the connection to the X server hold a whole refresh's worth of repaints: with
// the default send buffer a repaint of the pulse indicator (about 90 KB sent inline) often
// had to wait for the server to catch up, which woke the program a second time per refresh.
// Does nothing on other window systems.
void WidenX11SendBuffer();
