#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <string>

#include "tests/view/own_x_server.h"

// The panel's first paint is the same, pixel for pixel and font for font, whether the font
// configuration is read beside the toolkit's start (as servo-panel does) or left to Qt: with
// the system's configuration and with a user's own that puts another face in place of the
// window's. Offscreen, and on an X server of its own where Xvfb is installed.

namespace {

struct FirstPaint {
  QImage picture;
  QString family;
};

// A user's font configuration that shows the window's face as DejaVu Sans Mono.
constexpr const char* kOwnFace = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <match target="pattern">
    <test name="family"><string>Courier New</string></test>
    <edit name="family" mode="prepend" binding="strong"><string>DejaVu Sans Mono</string></edit>
  </match>
</fontconfig>
)";

class FirstPaintTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

  // The environment of a start on `platform`: its own config folder, with `font_config` as the
  // user's fontconfig file where it is given, and the system's font configuration.
  QProcessEnvironment Environment(const QProcessEnvironment& platform,
                                  const std::string& font_config) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("FONTCONFIG_FILE");
    environment.remove("FONTCONFIG_PATH");
    for (const QString& key : platform.keys()) environment.insert(key, platform.value(key));
    const QString config = dir_.filePath("config");
    EXPECT_TRUE(QDir().mkpath(config + "/fontconfig"));
    QFile file(config + "/fontconfig/fonts.conf");
    if (font_config.empty()) {
      file.remove();
    } else {
      EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
      file.write(font_config.data(), static_cast<qint64>(font_config.size()));
    }
    environment.insert("XDG_CONFIG_HOME", config);
    environment.insert("XDG_RUNTIME_DIR", dir_.path());
    return environment;
  }

  FirstPaint Start(const QProcessEnvironment& environment, const char* mode) {
    const QString path = dir_.filePath(QString("%1-%2.png").arg(mode).arg(++starts_));
    Process panel;
    panel.process.setProcessEnvironment(environment);
    panel.process.start(APP_FIRST_PAINT_PICTURE, {mode, path});
    EXPECT_TRUE(panel.process.waitForFinished(60000));
    EXPECT_EQ(panel.process.exitCode(), 0) << panel.process.readAllStandardError().toStdString();
    const QString output = QString::fromLocal8Bit(panel.process.readAllStandardOutput()).trimmed();
    EXPECT_TRUE(output.startsWith("family ")) << output.toStdString();
    return {QImage(path), output.mid(7)};
  }

  // Warm and cold starts in turn, twice, under `environment`; all four alike. The warm one's.
  FirstPaint ExpectAlike(const QProcessEnvironment& environment) {
    const FirstPaint reference = Start(environment, "cold");
    EXPECT_FALSE(reference.picture.isNull());
    for (const char* mode : {"warm", "cold", "warm"}) {
      const FirstPaint paint = Start(environment, mode);
      EXPECT_EQ(paint.family, reference.family) << mode;
      EXPECT_FALSE(paint.picture.isNull()) << mode;
      EXPECT_TRUE(paint.picture == reference.picture) << mode << " start painted otherwise";
    }
    return reference;
  }

  void ExpectAlikeUnderEachConfig(const QProcessEnvironment& platform) {
    const FirstPaint with_system = ExpectAlike(Environment(platform, ""));
    EXPECT_FALSE(with_system.family.isEmpty());

    if (!QFile::exists("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"))
      GTEST_SKIP() << "DejaVu Sans Mono is not installed";
    const FirstPaint with_own = ExpectAlike(Environment(platform, kOwnFace));
    EXPECT_EQ(with_own.family, "DejaVu Sans Mono");
    EXPECT_NE(with_own.family, with_system.family);
    EXPECT_FALSE(with_own.picture == with_system.picture) << "the user's face did not show";
  }

  QTemporaryDir dir_;
  int starts_ = 0;
};

TEST_F(FirstPaintTest, OffscreenTheSameWithTheFontConfigurationReadAhead) {
  QProcessEnvironment environment;
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  ExpectAlikeUnderEachConfig(environment);
}

TEST_F(FirstPaintTest, OnAnXServerTheSameWithTheFontConfigurationReadAhead) {
  const QString xvfb = QStandardPaths::findExecutable("Xvfb");
  if (xvfb.isEmpty()) GTEST_SKIP() << "Xvfb is not installed";
  Process server;
  const QString number = StartOwnXServer(server, xvfb, "1024x768x24");
  ASSERT_FALSE(number.isEmpty()) << "Xvfb gave no display number";
  QProcessEnvironment environment;
  environment.insert("QT_QPA_PLATFORM", "xcb");
  environment.insert("DISPLAY", ":" + number);
  ExpectAlikeUnderEachConfig(environment);
}

}  // namespace
