// Numbers printed through pictures: rounding, padding, signs, widening.
#include "console/picture_format.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace console {
namespace {

struct Case {
  const char* picture;
  std::vector<double> numbers;
  const char* expected;
};

void PrintTo(const Case& c, std::ostream* os) { *os << '"' << c.picture << '"'; }

class PictureFormat : public ::testing::TestWithParam<Case> {};

TEST_P(PictureFormat, Prints) {
  const Case& c = GetParam();
  EXPECT_EQ(FormatPicture(c.picture, c.numbers), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PictureFormat,
    ::testing::Values(
        // The countdown's picture.
        Case{" ###:##.###", {9, 59.9994}, "   9:59.999"},
        Case{" ###:##.###", {0, -0.4}, "   0:-0.400"},
        Case{" ###:##.###", {9, 599.48 - 540}, "   9:59.480"},
        Case{" ###:##.###", {9, 545.25 - 540}, "   9: 5.250"},
        Case{" ###:##.###", {10, 0}, "  10: 0.000"},
        Case{" ###:##.###", {9, 59.9996}, "   9:60.000"},
        // Halves round away from zero, also as written in decimal.
        Case{"#.##", {2.345}, "2.35"}, Case{"##", {2.5}, " 3"}, Case{"##", {-2.5}, "-3"},
        Case{"##.#", {0.05}, " 0.1"}, Case{"##.#", {-0.04}, " 0.0"},
        // The "0" before the point only where a place is free.
        Case{"#.##", {0.5}, "0.50"}, Case{".##", {0.5}, ".50"}, Case{"#.##", {-0.5}, "-.50"},
        // Too long: the field widens with "%" in front.
        Case{"##", {123}, "%123"}, Case{"##", {-12}, "%-12"}, Case{"#.#", {99.96}, "%100.0"},
        Case{"###", {-5}, " -5"},
        // Literals, several fields, a field without a number ends the output.
        Case{"[#] and [#]", {1, 2}, "[1] and [2]"}, Case{"a.b ##!", {7}, "a.b  7!"},
        Case{"## ##", {1}, " 1 "}, Case{"no fields", {}, "no fields"},
        Case{"##.##.#", {1.5, 2.25}, " 1.50%2.3"}));

}  // namespace
}  // namespace console
