#include "platform/system.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QTemporaryDir>
#include <optional>
#include <string>

namespace {

// The work folder goes in the temp folder, so TMPDIR must name a folder
// that is there; anything else gives the system's /tmp.
TEST(SystemTempDir, ATmpdirThatIsNoFolderGivesTmp) {
  const char* saved = ::getenv("TMPDIR");
  const std::optional<std::string> old = saved ? std::optional<std::string>(saved) : std::nullopt;
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string real = dir.path().toStdString();
  struct Case {
    std::string tmpdir;
    std::string expected;
  };
  const Case cases[] = {
      {real, real + "/"},
      {real + "/missing", "/tmp/"},
      {"relative", "/tmp/"},
      {"", "/tmp/"},
  };
  for (const Case& c : cases) {
    ::setenv("TMPDIR", c.tmpdir.c_str(), 1);
    EXPECT_EQ(platform::SystemTempDir(), c.expected) << c.tmpdir;
  }
  if (old)
    ::setenv("TMPDIR", old->c_str(), 1);
  else
    ::unsetenv("TMPDIR");
}

}  // namespace
