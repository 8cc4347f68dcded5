#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <QImage>
#include <QPainter>
#include <cstdint>
#include <vector>

#include "platform/qt_window/paint_device_pages.h"

// The pages of an image that a painter draws on are mapped ahead of the paint, with its pixels
// kept: a wrong advice (one that drops pages) or a wrong range would lose pixels or map nothing.

namespace {

std::uintptr_t PageSize() {
  return static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
}

// How many of the whole pages inside the image's pixels are resident.
std::size_t ResidentPages(const QImage& image, std::size_t* whole) {
  const std::uintptr_t page = PageSize();
  const auto begin = reinterpret_cast<std::uintptr_t>(image.constBits());
  const std::uintptr_t first = (begin + page - 1) / page * page;
  const std::uintptr_t last =
      (begin + static_cast<std::uintptr_t>(image.sizeInBytes())) / page * page;
  *whole = (last - first) / page;
  std::vector<unsigned char> resident(*whole);
  if (*whole == 0 || ::mincore(reinterpret_cast<void*>(first), last - first, resident.data()) != 0)
    return 0;
  std::size_t count = 0;
  for (unsigned char flags : resident) count += flags & 1;
  return count;
}

// Whether this kernel takes the advice at all (older ones refuse it).
bool KernelMapsAhead() {
  const std::size_t size = 4 * PageSize();
  void* block = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) return false;
  const bool done = ::madvise(block, size, MADV_POPULATE_WRITE) == 0;
  ::munmap(block, size);
  return done;
}

}  // namespace

TEST(PaintDevicePages, AFreshImageIsMappedWholeBeforeItsFirstPaint) {
  if (!KernelMapsAhead()) GTEST_SKIP() << "the kernel does not map pages ahead";
  // The size of the window's backing store, allocated and never written.
  QImage image(775, 690, QImage::Format_RGB32);
  std::size_t whole = 0;
  const std::size_t resident_before = ResidentPages(image, &whole);
  // An allocator that fills what it hands out (MALLOC_PERTURB_, say) leaves nothing to show.
  if (resident_before >= whole / 2) GTEST_SKIP() << "the allocator wrote the image already";
  QPainter painter(&image);
  MapPaintDevicePages(painter);
  EXPECT_EQ(ResidentPages(image, &whole), whole);
  EXPECT_GT(whole, 500u);
}

TEST(PaintDevicePages, ThePixelsOfAPaintedImageStayAsTheyWere) {
  // Sizes whose rows end inside pages, and one smaller than a page.
  for (const QSize size : {QSize(775, 690), QSize(333, 97), QSize(7, 5)}) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size.height(); ++y)
      for (int x = 0; x < size.width(); ++x)
        image.setPixel(x, y, qRgba(x % 251, y % 241, (x * y) % 239, 255));
    const QImage before = image.copy();
    {
      QPainter painter(&image);
      MapPaintDevicePages(painter);
    }
    EXPECT_EQ(image, before) << size.width() << " x " << size.height();
  }
}
