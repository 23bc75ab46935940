// The GDI drawing of the Windows window.
#include "gdi_screen.h"

#include <algorithm>
#include <cstring>
#include <span>

namespace console {

RECT FitScreen(int clientWidth, int clientHeight) {
  int width = 0, height = 0;
  const int scale = std::min(clientWidth / kScreenWidth, clientHeight / kScreenHeight);
  if (scale >= 1) {
    width = kScreenWidth * scale;
    height = kScreenHeight * scale;
  } else if (clientWidth * kScreenHeight <= clientHeight * kScreenWidth) {
    width = std::max(clientWidth, 0);
    height = width * kScreenHeight / kScreenWidth;
  } else {
    height = std::max(clientHeight, 0);
    width = height * kScreenWidth / kScreenHeight;
  }
  const int x = (clientWidth - width) / 2;
  const int y = (clientHeight - height) / 2;
  return {x, y, x + width, y + height};
}

GdiScreen::GdiScreen() {
  struct {
    BITMAPINFOHEADER header;
    RGBQUAD colours[16];
  } info{};
  info.header.biSize = sizeof info.header;
  info.header.biWidth = kScreenWidth;
  info.header.biHeight = -kScreenHeight;  // top row first, as the pages are
  info.header.biPlanes = 1;
  info.header.biBitCount = 8;
  info.header.biCompression = BI_RGB;
  info.header.biClrUsed = 16;
  for (std::size_t i = 0; i < kPalette.size(); ++i) {
    info.colours[i] = {kPalette[i].b, kPalette[i].g, kPalette[i].r, 0};
  }
  void* bits = nullptr;
  memory_ = CreateCompatibleDC(nullptr);
  bitmap_ = CreateDIBSection(memory_, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS,
                             &bits, nullptr, 0);
  if (memory_ == nullptr || bitmap_ == nullptr) return;
  previous_ = SelectObject(memory_, bitmap_);
  bits_ = static_cast<std::uint8_t*>(bits);
  std::memset(bits_, 0, static_cast<std::size_t>(kScreenWidth) * kScreenHeight);
}

GdiScreen::~GdiScreen() {
  if (previous_ != nullptr) SelectObject(memory_, previous_);
  if (bitmap_ != nullptr) DeleteObject(bitmap_);
  if (memory_ != nullptr) DeleteDC(memory_);
}

GdiScreen::Changed GdiScreen::Update(const Page& page, TextRows rows) {
  Changed changed;
  if (!Ready()) return changed;
  GdiFlush();  // GDI may still be reading the bitmap from an earlier copy
  console::PaintRows(page, rows, std::span<std::uint8_t, kPixels>(bits_, kPixels),
                     kPaletteIndices);
  rows.ForEachSpan([&](RowSpan span) {
    // The rows between merged spans are copied too: the bitmap holds them as they are.
    if (changed.count == Changed::kMost) {
      changed.spans[Changed::kMost - 1].last = span.last;
    } else {
      changed.spans[changed.count++] = span;
    }
  });
  return changed;
}

void GdiScreen::Paint(HDC target, int clientWidth, int clientHeight, const RECT& dirty) const {
  const RECT place = FitScreen(clientWidth, clientHeight);
  // The bars: everything of the dirty area outside the picture, in black.
  const HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  const RECT bars[] = {
      {0, 0, clientWidth, place.top},
      {0, place.bottom, clientWidth, clientHeight},
      {0, place.top, place.left, place.bottom},
      {place.right, place.top, clientWidth, place.bottom},
  };
  for (const RECT& bar : bars) {
    RECT area;
    if (IntersectRect(&area, &bar, &dirty)) FillRect(target, &area, black);
  }
  RECT shown;
  if (!IntersectRect(&shown, &place, &dirty)) return;
  if (!Ready()) {
    FillRect(target, &shown, black);
    return;
  }
  // The screen rows that the dirty area touches, drawn whole.
  const int height = static_cast<int>(place.bottom - place.top);
  const int first = static_cast<int>(shown.top - place.top) * kScreenHeight / height;
  const int last = std::min(
      kScreenHeight,
      (static_cast<int>(shown.bottom - place.top) * kScreenHeight + height - 1) / height);
  PaintRows(target, clientWidth, clientHeight, {first, last});
}

void GdiScreen::PaintRows(HDC target, int clientWidth, int clientHeight, RowSpan rows) const {
  if (!Ready() || rows.empty()) return;
  const RECT place = FitScreen(clientWidth, clientHeight);
  const int width = static_cast<int>(place.right - place.left);
  const int height = static_cast<int>(place.bottom - place.top);
  if (width <= 0 || height <= 0) return;
  const int top = static_cast<int>(place.top) + rows.first * height / kScreenHeight;
  const int bottom = static_cast<int>(place.top) + rows.last * height / kScreenHeight;
  // Whole-number scales copy each pixel to an exact square; below 1 x, whole pixels are
  // dropped rather than blended, so the text stays two colours.
  SetStretchBltMode(target, COLORONCOLOR);
  StretchBlt(target, static_cast<int>(place.left), top, width, bottom - top, memory_, 0, rows.first, kScreenWidth,
             rows.last - rows.first, SRCCOPY);
}

}  // namespace console
