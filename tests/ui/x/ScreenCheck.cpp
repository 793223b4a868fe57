// Checks a picture of the X screen for a window in the rectangle given: most of the rectangle is
// not the root window's colour (the colour of the screen's top-left pixel), and it holds dark,
// text-coloured pixels. Exit status 0 when both hold, 1 with the reason otherwise.
//
//   zrutil_ui_screen_check screen.png 265 282 270 236
#include <QCoreApplication>
#include <QImage>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: %s picture x y width height\n", argv[0]);
    return 2;
  }
  QImage screen(QString::fromLocal8Bit(argv[1]));
  if (screen.isNull()) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  const QRect window(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]),
                     std::atoi(argv[5]));
  const QRect inside = window.intersected(screen.rect());
  if (inside.width() < 50 || inside.height() < 30 || inside.contains(0, 0)) {
    std::fprintf(stderr, "the window's rectangle is not on the screen or too small\n");
    return 1;
  }
  const QRgb root = screen.pixel(0, 0);
  long notRoot = 0, dark = 0;
  for (int y = inside.top(); y <= inside.bottom(); ++y) {
    for (int x = inside.left(); x <= inside.right(); ++x) {
      const QRgb p = screen.pixel(x, y);
      if (p != root) ++notRoot;
      if (qGray(p) < 80 && p != root) ++dark;
    }
  }
  const long area = static_cast<long>(inside.width()) * inside.height();
  std::printf("screen %dx%d, window %d pixels, %ld not the root's colour, %ld dark\n",
              screen.width(), screen.height(), static_cast<int>(area), notRoot, dark);
  if (notRoot * 10 < area * 9) {
    std::fprintf(stderr, "the window's rectangle shows the root window\n");
    return 1;
  }
  if (dark < 100) {
    std::fprintf(stderr, "no text in the window's rectangle\n");
    return 1;
  }
  return 0;
}
