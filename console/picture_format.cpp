// Picture formatting of numbers.
#include "picture_format.h"

#include <charconv>
#include <cmath>
#include <cstddef>

namespace console {

namespace {

struct Field {
  int before = 0;  // '#' places before the point
  int after = 0;   // '#' places after it
  bool hasPoint = false;
};

// Adds one to a string of decimal digits, growing it when it carries out ("99" -> "100").
void Increment(std::string& digits) {
  for (std::size_t i = digits.size(); i-- > 0;) {
    if (digits[i] != '9') {
      ++digits[i];
      return;
    }
    digits[i] = '0';
  }
  digits.insert(digits.begin(), '1');
}

std::string FormatField(double value, const Field& field) {
  if (!std::isfinite(value)) {
    return std::string("%") + (std::isnan(value) ? "nan" : (value < 0 ? "-inf" : "inf"));
  }
  // Round the shortest decimal form that reads back as `value`, so 59.9995 rounds as written.
  char buffer[400];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
  bool negative = false;
  if (!text.empty() && text.front() == '-') {
    negative = true;
    text.remove_prefix(1);
  }
  const std::size_t point = text.find('.');
  std::string integer(text.substr(0, point));
  std::string fraction(point == std::string_view::npos ? std::string_view{}
                                                       : text.substr(point + 1));

  const std::size_t places = static_cast<std::size_t>(field.after);
  bool roundUp = fraction.size() > places && fraction[places] >= '5';
  fraction.resize(places, '0');
  std::string digits = integer + fraction;
  if (roundUp) Increment(digits);
  integer = digits.substr(0, digits.size() - places);
  fraction = digits.substr(digits.size() - places);

  integer.erase(0, integer.find_first_not_of('0'));  // "" when below 1
  if (integer.empty() && fraction.find_first_not_of('0') == std::string::npos) negative = false;

  const int signWidth = negative ? 1 : 0;
  if (integer.empty() && field.before - signWidth >= 1) integer.push_back('0');
  const int width = signWidth + static_cast<int>(integer.size());
  // Built front to back: inserting at the front of a string made just before draws a false
  // -Wrestrict from g++ 12 at -O3.
  std::string out;
  if (width > field.before || (field.before == 0 && !field.hasPoint && width == 0)) {
    out.push_back('%');
  } else {
    out.append(static_cast<std::size_t>(field.before - width), ' ');
  }
  if (negative) out.push_back('-');
  out += integer;
  if (field.hasPoint) {
    out.push_back('.');
    out += fraction;
  }
  return out;
}

}  // namespace

std::string FormatPicture(std::string_view picture, std::span<const double> numbers) {
  std::string out;
  std::size_t next = 0;
  std::size_t i = 0;
  while (i < picture.size()) {
    const bool fieldStarts =
        picture[i] == '#' || (picture[i] == '.' && i + 1 < picture.size() && picture[i + 1] == '#');
    if (!fieldStarts) {
      out += picture[i++];
      continue;
    }
    Field field;
    while (i < picture.size() && (picture[i] == '#' || (picture[i] == '.' && !field.hasPoint))) {
      if (picture[i] == '.') {
        field.hasPoint = true;
      } else if (field.hasPoint) {
        ++field.after;
      } else {
        ++field.before;
      }
      ++i;
    }
    if (next == numbers.size()) break;
    out += FormatField(numbers[next++], field);
  }
  return out;
}

}  // namespace console
