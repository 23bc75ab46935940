// Draws the console's frames with OpenGL: the cells painted into a texture, scaled into the window.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "console/render.h"

namespace console {

// Where the 640 x 480 image goes in a window of the given size, in window pixels from the
// top left: the largest whole-number scale that fits, so every screen pixel becomes the same
// square of window pixels and glyphs stay crisp; only a window smaller than the screen gets
// a fractional (smaller) scale. Always 4:3 and centred; the rest of the window is black.
struct Placement {
  int x = 0, y = 0, width = 0, height = 0;
};
Placement PlaceScreen(int windowWidth, int windowHeight);

// A rectangle of the window as GL counts it: from the bottom left.
struct WindowArea {
  int x = 0, y = 0, width = 0, height = 0;
  bool empty() const { return width <= 0 || height <= 0; }
};

// The rows of a frame that changed, as a few separate spans top to bottom: a pass that
// changes a clock on row 2 and a typed line on row 24 sends and draws those two rows, not
// the twenty-odd unchanged rows between them.
struct ChangedRows {
  static constexpr int kMost = 4;  // more spans than this are merged into the last one
  std::array<RowSpan, kMost> spans{};
  int count = 0;
};

// The screen's texture and how it is drawn into the window's back buffer.
class ScreenView {
 public:
  // Needs the window's GL context current.
  ScreenView();
  ScreenView(const ScreenView&) = delete;
  ScreenView& operator=(const ScreenView&) = delete;

  // Paints the text rows `rows` of `page`, the frame's changed rows, sends them to the
  // texture and returns them as pixel rows. The first call paints and sends them all.
  ChangedRows Upload(const Page& page, TextRows rows);
  void Resize(int windowWidth, int windowHeight);
  // Draws the whole window, black bars included.
  void DrawAll();
  // Draws only the window pixels that show `rows` of the screen, exactly as DrawAll would,
  // and returns that area; the rest of the back buffer is left as it was.
  WindowArea DrawRows(RowSpan rows);

 private:
  void DrawQuad(const Placement& place);
  void Send(RowSpan rows);

  unsigned int texture_ = 0;  // the screen, top row first
  int windowWidth_ = kScreenWidth;
  int windowHeight_ = kScreenHeight;
  std::vector<std::uint32_t> pixels_;  // what the texture holds, one RGBA word per pixel
  bool filled_ = false;                // every row has been painted and sent
};

}  // namespace console
