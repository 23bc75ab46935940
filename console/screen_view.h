// Draws the console's frames with OpenGL: a palette-converted texture, scaled into the window.
#pragma once

#include <cstdint>
#include <vector>

#include "page.h"

namespace console {

// Where the 640 x 480 image goes in a window of the given size, in window pixels from the
// top left: the largest whole-number scale that fits, so every screen pixel becomes the same
// square of window pixels and glyphs stay crisp; only a window smaller than the screen gets
// a fractional (smaller) scale. Always 4:3 and centred; the rest of the window is black.
struct Placement {
  int x = 0, y = 0, width = 0, height = 0;
};
Placement PlaceScreen(int windowWidth, int windowHeight);

class ScreenView {
 public:
  // Needs the window's GL context current and GLEW initialised.
  explicit ScreenView(bool npotTextures);
  ScreenView(const ScreenView&) = delete;
  ScreenView& operator=(const ScreenView&) = delete;

  // Converts `rows` of `page` through the palette and sends them to the texture.
  void Upload(const Page& page, RowSpan rows);
  void Resize(int windowWidth, int windowHeight);
  // Draws the whole window; the caller swaps buffers.
  void Draw();

 private:
  unsigned int texture_ = 0;
  int textureWidth_;  // the screen's size, or the next powers of two without NPOT textures
  int textureHeight_;
  int windowWidth_ = kScreenWidth;
  int windowHeight_ = kScreenHeight;
  std::vector<std::uint32_t> rgba_;  // conversion buffer, one RGBA word per pixel
};

}  // namespace console
