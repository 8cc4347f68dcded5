/*
 * Checks the shell command that points the panel's COM 2 at a simulated device. One test covers
 * how the link's path follows from the two environment values, the others the full hint text and
 * its quoting. The functions take those values as arguments, so the tests need not change the
 * environment.
 */
#include "tools/cli/panel_link_hint.h"

#include <gtest/gtest.h>

#include <vector>

TEST(PanelLinkHint, NamesTheLinkThePanelReads) {
  struct Case {
    const char* xdg_config_home;
    const char* home;
    const char* link;
  };
  // A configuration folder under the home folder is shortened to ~, one outside it stays absolute,
  // and a home of "/" yields no ~.
  const std::vector<Case> kCases = {
      {"", "/home/ada", "~/.config/servo-panel/com2"},
      {"", "/home/ada/", "~/.config/servo-panel/com2"},
      {"/home/ada/conf", "/home/ada", "~/conf/servo-panel/com2"},
      {"/etc/xdg-ada", "/home/ada", "/etc/xdg-ada/servo-panel/com2"},
      {"relative/conf", "/home/ada", "~/.config/servo-panel/com2"},  // a relative one is ignored
      {"", "", "~/.config/servo-panel/com2"},
      {"", "/", "/.config/servo-panel/com2"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(PanelCom2Link(c.xdg_config_home, c.home), c.link)
        << "XDG_CONFIG_HOME=" << c.xdg_config_home << " HOME=" << c.home;
  }
}

TEST(PanelLinkHint, MakesTheFolderFirstAndOffersLink) {
  EXPECT_EQ(PanelLinkHint("/dev/pts/5", "", "/home/ada"),
            "point COM 2 at it: mkdir -p ~/.config/servo-panel && ln -sf /dev/pts/5 "
            "~/.config/servo-panel/com2  (or start servo-board-sim with --link "
            "~/.config/servo-panel/com2)");
}

TEST(PanelLinkHint, QuotesWhatTheShellWouldSplit) {
  // The ~/ stays outside the quotes, because a shell does not expand a quoted tilde.
  EXPECT_EQ(PanelLinkHint("/dev/pts/5", "/home/ada/my conf", "/home/ada"),
            "point COM 2 at it: mkdir -p ~/'my conf/servo-panel' && ln -sf /dev/pts/5 "
            "~/'my conf/servo-panel/com2'  (or start servo-board-sim with --link "
            "~/'my conf/servo-panel/com2')");
  // A single quote cannot stand inside single quotes, so the string is closed, an escaped quote
  // added and the string opened again.
  EXPECT_NE(PanelLinkHint("/dev/pts/5", "/tmp/it's", "/home/ada").find("'/tmp/it'\\''s/"),
            std::string::npos);
}
