// A Ui on the virtual screen, with the status of a loaded client.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/console.h"
#include "platform/ui.h"

namespace kp::platform::test {

class UiTest : public ::testing::Test {
 protected:
  UiTest() {
    ui.SetColours(ColoursFromCells(7, 0, 15));
    ui.SetStatus("FINRPT", "4.00", "ACME CORPORATION", "AB", "03/31/88");
  }

  // Runs `step` with the keys scripted so far and expects it to wait for
  // more: the screen then shows the dialog as the user sees it.
  void RunUntilWaiting(const std::function<void()>& step) { EXPECT_THROW(step(), NoMoreKeys); }

  static Key F(int n) { return Key::Function(n); }
  static Key K(Key::Kind kind) { return {kind, 0}; }

  VirtualConsole screen;
  Ui ui{screen};
};

}  // namespace kp::platform::test
