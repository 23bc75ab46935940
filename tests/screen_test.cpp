// Printing on the text screen, read back from the pixels.
#include "console/screen.h"

#include <gtest/gtest.h>

#include <string>

#include "console/headless.h"

namespace console {
namespace {

std::string Row(const Screen& screen, int row) {
  std::string text = DecodeRow(screen.Visible(), row);
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

TEST(Screen, Smoke) {
  Screen screen;
  screen.Print("Hello", true);
  EXPECT_EQ(Row(screen, 1), "Hello");
  EXPECT_EQ(screen.CursorRow(), 2);
}

}  // namespace
}  // namespace console
