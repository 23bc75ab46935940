// Numbers printed through a picture such as " ###:##.###".
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace console {

// Each run of '#' holding at most one '.' is a numeric field, filled by `numbers` in order;
// every other character is copied unchanged. A number is rounded to the field's places after
// the point (halves away from zero) and right-aligned, padded with spaces. Below 1 it gets a
// "0" before the point when a place is free; a negative number gives one place to its "-",
// just before its first digit; an integer part too long for its field widens the field, with
// "%" in front. Output stops at a field left without a number; extra numbers are ignored.
std::string FormatPicture(std::string_view picture, std::span<const double> numbers);

}  // namespace console
