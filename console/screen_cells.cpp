// Reading a page's cells back as characters and colours.
#include "screen_cells.h"

#include <algorithm>
#include <cstring>

#include "console/font.h"

namespace console {

namespace {

using Bits = std::array<std::uint8_t, kCellHeight>;

std::size_t Hash(const Bits& bits) {
  std::uint64_t h = 1469598103934665603ULL;
  for (std::uint8_t b : bits) h = (h ^ b) * 1099511628211ULL;
  return static_cast<std::size_t>(h ^ (h >> 29));
}

}  // namespace

CellReader::CellReader() {
  // Printable ASCII first, then the rest in order: where two codes share a pattern (the
  // blank ones, say) the first stays, so a blank reads as a space.
  auto add = [this](int code) {
    const Bits& bits = kFont[code];
    std::size_t slot = Hash(bits) % kSlots;
    while (slots_[slot].code >= 0) {
      if (slots_[slot].bits == bits) return;
      slot = (slot + 1) % kSlots;
    }
    slots_[slot] = {bits, static_cast<std::int16_t>(code)};
  };
  for (int code = 32; code < 127; ++code) add(code);
  for (int code = 0; code < 256; ++code) add(code);
}

int CellReader::Find(const Bits& bits) const {
  for (std::size_t slot = Hash(bits) % kSlots;; slot = (slot + 1) % kSlots) {
    if (slots_[slot].code < 0) return -1;
    if (slots_[slot].bits == bits) return slots_[slot].code;
  }
}

Cell CellReader::ReadCell(const Page& page, int row, int column) const {
  const std::uint8_t* cell = page.data() +
                             static_cast<std::size_t>(row * kCellHeight) * kScreenWidth +
                             column * kCellWidth;
  // The top-left pixel is taken as the background; a glyph that covers its corner is found
  // again below with the colours the other way round.
  const std::uint8_t corner = cell[0];
  int other = -1;
  Bits bits{};
  for (int y = 0; y < kCellHeight; ++y) {
    const std::uint8_t* line = cell + static_cast<std::size_t>(y) * kScreenWidth;
    std::uint8_t pattern = 0;
    for (int x = 0; x < kCellWidth; ++x) {
      if (line[x] == corner) continue;
      if (other < 0) other = line[x];
      if (line[x] != other) return Cell{'?', 7, 0};
      pattern = static_cast<std::uint8_t>(pattern | (0x80 >> x));
    }
    bits[y] = pattern;
  }
  const auto otherColour = static_cast<std::uint8_t>(other < 0 ? corner : other);
  if (const int code = Find(bits); code >= 0) {
    // A blank cell says nothing of its foreground: keep grey, the colour the game writes in.
    return Cell{static_cast<std::uint8_t>(code), other < 0 ? std::uint8_t{7} : otherColour, corner};
  }
  for (auto& b : bits) b = static_cast<std::uint8_t>(~b);
  if (const int code = Find(bits); code >= 0) {
    return Cell{static_cast<std::uint8_t>(code), corner, otherColour};
  }
  return Cell{'?', otherColour, corner};
}

void CellReader::Read(const Page& page, RowSpan changed, Cells& cells) {
  if (changed.empty()) return;
  const int firstRow = changed.first / kCellHeight;
  const int lastRow = std::min((changed.last + kCellHeight - 1) / kCellHeight, kRows);
  for (int row = firstRow; row < lastRow; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      const std::size_t origin =
          static_cast<std::size_t>(row * kCellHeight) * kScreenWidth + column * kCellWidth;
      bool same = readOnce_;
      for (int y = 0; y < kCellHeight && same; ++y) {
        const std::size_t at = origin + static_cast<std::size_t>(y) * kScreenWidth;
        same = std::memcmp(page.data() + at, last_.data() + at, kCellWidth) == 0;
      }
      if (same) continue;
      cells[static_cast<std::size_t>(row) * kColumns + column] = ReadCell(page, row, column);
      for (int y = 0; y < kCellHeight; ++y) {
        const std::size_t at = origin + static_cast<std::size_t>(y) * kScreenWidth;
        std::memcpy(last_.data() + at, page.data() + at, kCellWidth);
      }
    }
  }
  if (firstRow == 0 && lastRow == kRows) readOnce_ = true;
}

}  // namespace console
