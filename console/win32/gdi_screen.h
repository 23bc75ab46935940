// Draws the console's frames with GDI: a 640 x 480 palette bitmap, scaled into the window.
#pragma once

#include <windows.h>

#include <array>

#include "console/render.h"

namespace console {

// Where the 640 x 480 image goes in a client area of the given size: the largest whole-number
// scale that fits, so every screen pixel becomes the same square and glyphs stay crisp; only
// a window smaller than the screen gets a smaller, fractional scale. Always 4:3 and centred;
// the rest of the window is black.
RECT FitScreen(int clientWidth, int clientHeight);

// The screen as a device-independent bitmap in the palette's 16 colours, and how it is
// copied into the window: only the rows that changed, stretched without smoothing.
class GdiScreen {
 public:
  GdiScreen();
  ~GdiScreen();
  GdiScreen(const GdiScreen&) = delete;
  GdiScreen& operator=(const GdiScreen&) = delete;

  bool Ready() const { return bits_ != nullptr; }

  // Paints the text rows `rows` of `page`, the frame's changed rows, into the bitmap and
  // returns them as a few spans of pixel rows top to bottom: a pass that changes only rows 2
  // and 24 (a clock near the top, a typed line near the bottom) copies those two rows, not the
  // rows between.
  struct Changed {
    static constexpr int kMost = 4;  // more spans than this are merged into the last one
    std::array<RowSpan, kMost> spans{};
    int count = 0;
  };
  Changed Update(const Page& page, TextRows rows);

  // Draws the part `dirty` of a client area of the given size: picture and black bars.
  void Paint(HDC target, int clientWidth, int clientHeight, const RECT& dirty) const;
  // Copies the given rows of the screen to where they stand in the window.
  void PaintRows(HDC target, int clientWidth, int clientHeight, RowSpan rows) const;

 private:
  HDC memory_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ previous_ = nullptr;
  std::uint8_t* bits_ = nullptr;  // top row first, one palette index a pixel
};

}  // namespace console
