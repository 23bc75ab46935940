// Fuzzes the number picture formatter with any doubles (NaN, infinities, huge, tiny, -0) in
// any picture, and reads what it printed back field by field.
//
// Input: a count byte (0 to 7), that many doubles (8 bytes each, as in memory), then the
// picture.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "console/picture_format.h"
#include "fuzz_checks.h"

namespace {

using fuzzing::Check;

bool Digits(std::string_view text) {
  return text.find_first_not_of("0123456789") == std::string_view::npos;
}

// Checks one field's text at the start of `out` against `value`; returns its length.
// Whether `text`, read back, is `value` rounded to `after` places.
bool ReadsAs(std::string_view text, double value, int after) {
  const std::string written(text);
  if (written.empty() || written == "-" || written == "." || written == "-.") return true;
  const double read = std::strtod(written.c_str(), nullptr);
  const double step = std::pow(10.0, -after);
  return std::fabs(read - value) <= step / 2 * (1 + 1e-9) + std::fabs(value) * 1e-15;
}

// `next` is the picture's text after the field, up to the next field: an overflowing whole
// number ends where that text begins, even when it begins with digits.
std::size_t CheckField(std::string_view out, double value, int before, int after, bool point,
                       std::string_view next) {
  const std::size_t width = static_cast<std::size_t>(before + after + (point ? 1 : 0));
  std::string_view text;
  if (!out.empty() && out[0] == '%') {
    // The overflow form: "%", then the number in full, or what it is when it is no number.
    std::size_t end = 1;
    for (std::string_view word : {"nan", "-inf", "inf"}) {
      if (out.substr(1).starts_with(word)) {
        Check(!std::isfinite(value), "a number printed as " + std::string(word));
        Check(word == "nan" ? std::isnan(value) : (value < 0) == (word == "-inf"),
              "the wrong name for a value that is no number");
        return 1 + word.size();
      }
    }
    Check(std::isfinite(value), "a value that is no number printed as a number");
    if (end < out.size() && out[end] == '-') ++end;
    const std::size_t digits = end;
    while (end < out.size() && out[end] >= '0' && out[end] <= '9') ++end;
    if (point) {
      end += 1 + static_cast<std::size_t>(after);
    } else {
      // Digits in the text after the field run on from the number's: the number is the
      // longest reading that is followed by that text and has the value.
      while (end > digits + 1 &&
             !(out.substr(end).starts_with(next) && ReadsAs(out.substr(1, end - 1), value, 0))) {
        --end;
      }
    }
    Check(end <= out.size(), "an overflowing field cut short");
    text = out.substr(1, end - 1);
    Check(text.size() > width,
          "the overflow form for a number that fits its field");
  } else {
    Check(std::isfinite(value), "a value that is no number printed without \"%\"");
    Check(out.size() >= width, "a field narrower than its picture");
    text = out.substr(0, width);
    const std::size_t first = text.find_first_not_of(' ');
    Check(first != std::string_view::npos || width == 0, "a field of spaces only");
    text.remove_prefix(first == std::string_view::npos ? text.size() : first);
  }
  // What is left is "-"?, digits, and with a point exactly `after` digits behind it.
  std::string_view number = text;
  if (number.starts_with('-')) number.remove_prefix(1);
  const std::size_t dot = number.find('.');
  Check(point == (dot != std::string_view::npos), "a point where the picture has none");
  if (point) {
    Check(Digits(number.substr(0, dot)) && Digits(number.substr(dot + 1)) &&
              number.size() - dot - 1 == static_cast<std::size_t>(after),
          "not a number with the picture's places: " + std::string(text));
  } else {
    Check(Digits(number), "not a whole number: " + std::string(text));
  }
  Check(ReadsAs(text, value, after), "printed " + std::string(text) + " for " + std::to_string(value));
  return static_cast<std::size_t>(text.data() + text.size() - out.data());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  std::size_t count = data[0] % 8;
  std::size_t at = 1;
  std::vector<double> numbers;
  for (; count > 0 && at + 8 <= size; --count, at += 8) {
    double value;
    std::memcpy(&value, data + at, sizeof value);
    numbers.push_back(value);
  }
  const std::string_view picture(reinterpret_cast<const char*>(data) + at, size - at);
  const std::string printed = console::FormatPicture(picture, numbers);

  // Walk the picture as the formatter's contract describes it.
  std::string_view out = printed;
  std::size_t next = 0;
  for (std::size_t i = 0; i < picture.size();) {
    const bool field = picture[i] == '#' ||
                       (picture[i] == '.' && i + 1 < picture.size() && picture[i + 1] == '#');
    if (!field) {
      Check(!out.empty() && out[0] == picture[i], "the picture's text not copied");
      out.remove_prefix(1);
      ++i;
      continue;
    }
    int before = 0, after = 0;
    bool point = false;
    for (; i < picture.size() && (picture[i] == '#' || (picture[i] == '.' && !point)); ++i) {
      if (picture[i] == '.') {
        point = true;
      } else {
        ++(point ? after : before);
      }
    }
    if (next == numbers.size()) break;
    std::size_t text = i;
    while (text < picture.size() && picture[text] != '#' &&
           !(picture[text] == '.' && text + 1 < picture.size() && picture[text + 1] == '#')) {
      ++text;
    }
    out.remove_prefix(
        CheckField(out, numbers[next++], before, after, point, picture.substr(i, text - i)));
  }
  Check(out.empty(), "more printed than the picture holds");
  return 0;
}
