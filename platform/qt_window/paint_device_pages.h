#pragma once

class QPainter;

// Maps, in one call to the system, the memory pages of the image that `painter` draws on, where
// it draws on an image in this process's memory. A paint that fills a freshly allocated backing
// store (the window's first) would otherwise take one page fault per page as it goes: some 500
// for this window, about a millisecond. The pixels stay as they are. Does nothing where the
// system cannot do it.
void MapPaintDevicePages(QPainter& painter);
