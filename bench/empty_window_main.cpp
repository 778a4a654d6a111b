// bench_empty_window: the baseline of the host start benchmark. An empty Qt window of the
// host's size, shown offscreen and saved as a picture, as the host saves its first window.
//   bench_empty_window FILE
#include <QApplication>
#include <QWidget>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_empty_window FILE\n");
    return 2;
  }
  QApplication app(argc, argv);
  QWidget window;
  window.resize(1280, 800);
  window.show();
  QApplication::processEvents();
  return window.grab().save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
