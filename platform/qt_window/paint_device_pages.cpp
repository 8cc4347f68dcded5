#include "platform/qt_window/paint_device_pages.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

void MapPaintDevicePages(QPainter& painter) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
  QPaintEngine* engine = painter.paintEngine();
  const auto* image = engine ? dynamic_cast<const QImage*>(engine->paintDevice()) : nullptr;
  if (image == nullptr || image->isNull()) return;
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto begin = reinterpret_cast<std::uintptr_t>(image->constBits());
  const auto end = begin + static_cast<std::uintptr_t>(image->sizeInBytes());
  // Whole pages only: the partial ones at either end may belong to other allocations.
  const std::uintptr_t first = (begin + page - 1) / page * page;
  const std::uintptr_t last = end / page * page;
  // A write fault taken ahead for each page: present pages are left alone, and a failure
  // (an older kernel) only leaves the faults to the paint.
  if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
#else
  static_cast<void>(painter);
#endif
}
