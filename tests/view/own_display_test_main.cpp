#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Starts Xvfb on a display it picks itself, dying with this process, and returns the display's
// number once the server takes connections; empty if it never did.
std::string StartXvfb(pid_t& server) {
  int number[2];
  if (::pipe(number) != 0) return {};
  server = ::fork();
  if (server == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    ::close(number[0]);
    const std::string fd = std::to_string(number[1]);
    ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "2048x1600x24", "-nolisten",
             "tcp", "-br", "-noreset", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(number[1]);
  std::string display;
  char c = 0;
  while (::read(number[0], &c, 1) == 1 && c != '\n') display += c;
  ::close(number[0]);
  return display;
}

bool Listing(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--gtest_list_tests") == 0) return true;
  return false;
}

}  // namespace

// Widget tests on an X server of their own (Xvfb), large enough for the window at scale 2.
int main(int argc, char** argv) {
  pid_t server = 0;
  if (Listing(argc, argv)) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  } else {
    const std::string display = StartXvfb(server);
    if (display.empty()) {
      std::fprintf(stderr, "Xvfb did not start\n");
      return 1;
    }
    ::setenv("DISPLAY", (":" + display).c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
  }
  int result = 0;
  {
    QApplication app(argc, argv);
    // A steady caret: a blinking one can differ between two pictures of the same box.
    QApplication::setCursorFlashTime(0);
    ::testing::InitGoogleTest(&argc, argv);
    result = RUN_ALL_TESTS();
  }
  if (server > 0) {
    ::kill(server, SIGTERM);
    ::waitpid(server, nullptr, 0);
  }
  return result;
}
