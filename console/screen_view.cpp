// The OpenGL side of the window: texture upload and letterboxed drawing.
#include "screen_view.h"

#include <GL/glew.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace console {

namespace {
// The palette as RGBA words in memory order, ready for GL_RGBA / GL_UNSIGNED_BYTE.
std::array<std::uint32_t, 256> RgbaWords() {
  std::array<std::uint32_t, 256> words{};  // indices past 15 never occur; they stay black
  for (std::size_t i = 0; i < kPalette.size(); ++i) {
    // Copying the bytes in order lays the word out as red, green, blue, alpha in memory whatever
    // the machine's byte order.
    const std::uint8_t bytes[4] = {kPalette[i].r, kPalette[i].g, kPalette[i].b, 255};
    std::memcpy(&words[i], bytes, sizeof bytes);
  }
  return words;
}
}  // namespace

Placement PlaceScreen(int windowWidth, int windowHeight) {
  // A 1920 x 1080 window gives min(3, 2) = 2: a 1280 x 960 image at x 320, y 60.
  const int scale = std::min(windowWidth / kScreenWidth, windowHeight / kScreenHeight);
  int width, height;
  if (scale >= 1) {
    width = scale * kScreenWidth;
    height = scale * kScreenHeight;
  } else if (windowWidth * kScreenHeight < windowHeight * kScreenWidth) {
    width = windowWidth;
    height = windowWidth * kScreenHeight / kScreenWidth;
  } else {
    height = windowHeight;
    width = windowHeight * kScreenWidth / kScreenHeight;
  }
  return {(windowWidth - width) / 2, (windowHeight - height) / 2, width, height};
}

// Without NPOT support the texture is 1024 x 512 and only its top-left 640 x 480 is used.
ScreenView::ScreenView(bool npotTextures)
    : textureWidth_(npotTextures ? kScreenWidth : 1024),
      textureHeight_(npotTextures ? kScreenHeight : 512),
      rgba_(static_cast<std::size_t>(kScreenWidth) * kScreenHeight) {
  glGenTextures(1, &texture_);
  glBindTexture(GL_TEXTURE_2D, texture_);
  // Nearest: a screen pixel is a sharp square at any scale.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // No pixels yet: Upload fills the rows.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, textureWidth_, textureHeight_, 0, GL_RGBA,
               GL_UNSIGNED_BYTE, nullptr);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  glEnable(GL_TEXTURE_2D);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glClearColor(0, 0, 0, 1);
}

void ScreenView::Upload(const Page& page, RowSpan rows) {
  if (rows.empty()) return;
  static const std::array<std::uint32_t, 256> kWords = RgbaWords();
  const std::size_t first = static_cast<std::size_t>(rows.first) * kScreenWidth;
  const std::size_t count = static_cast<std::size_t>(rows.last - rows.first) * kScreenWidth;
  // Only the given rows are converted, into the start of rgba_, because the sub-image below begins
  // at row rows.first; rows.last is one past the last row.
  for (std::size_t i = 0; i < count; ++i) rgba_[i] = kWords[page[first + i]];
  glBindTexture(GL_TEXTURE_2D, texture_);
  // A row is 640 four-byte words, so an alignment of 4 adds no padding between rows.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, rows.first, kScreenWidth, rows.last - rows.first, GL_RGBA,
                  GL_UNSIGNED_BYTE, rgba_.data());
}

void ScreenView::Resize(int windowWidth, int windowHeight) {
  windowWidth_ = std::max(windowWidth, 1);
  windowHeight_ = std::max(windowHeight, 1);
}

void ScreenView::Draw() {
  glViewport(0, 0, windowWidth_, windowHeight_);
  // The whole window is cleared to black first; what the image does not cover stays as the bars.
  glClear(GL_COLOR_BUFFER_BIT);
  const Placement place = PlaceScreen(windowWidth_, windowHeight_);
  // GL counts rows from the bottom; the texture's row 0 is the screen's top row.
  glViewport(place.x, windowHeight_ - place.y - place.height, place.width, place.height);
  // The quad samples only the screen's part of the texture: 640 / 1024 = 0.625 and 480 / 512 =
  // 0.9375 on a 1024 x 512 one, 1 and 1 on an NPOT one.
  const float right = static_cast<float>(kScreenWidth) / static_cast<float>(textureWidth_);
  const float bottom = static_cast<float>(kScreenHeight) / static_cast<float>(textureHeight_);
  glBindTexture(GL_TEXTURE_2D, texture_);
  glBegin(GL_QUADS);
  // Texture row 0 goes to the quad's top edge, so the image shows upright.
  glTexCoord2f(0, bottom);
  glVertex2f(-1, -1);
  glTexCoord2f(right, bottom);
  glVertex2f(1, -1);
  glTexCoord2f(right, 0);
  glVertex2f(1, 1);
  glTexCoord2f(0, 0);
  glVertex2f(-1, 1);
  glEnd();
}

}  // namespace console
