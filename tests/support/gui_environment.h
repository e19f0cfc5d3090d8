#pragma once
// A QGuiApplication (offscreen, no windows) made before the first test, for
// the logic test programs that measure text or read and write pictures
// through Qt but link Google Test's own main. Each such program registers
// one: test_support::AddGuiEnvironment("<program>").
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <memory>
#include <string>

namespace test_support {

class GuiEnvironment : public ::testing::Environment {
 public:
  explicit GuiEnvironment(std::string name) : name_(std::move(name)) {}
  void SetUp() override {
    if (QGuiApplication::instance()) return;
    if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
    argv_[0] = name_.data();
    app_ = std::make_unique<QGuiApplication>(argc_, argv_);
  }
  void TearDown() override { app_.reset(); }

 private:
  std::string name_;
  int argc_ = 1;
  char* argv_[2] = {nullptr, nullptr};
  std::unique_ptr<QGuiApplication> app_;
};

inline ::testing::Environment* AddGuiEnvironment(const char* program) {
  return ::testing::AddGlobalTestEnvironment(new GuiEnvironment(program));
}

}  // namespace test_support
