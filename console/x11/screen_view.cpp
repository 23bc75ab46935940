// The OpenGL side of the window: texture upload and letterboxed drawing.
#include "screen_view.h"

#include <GL/glew.h>

#include <algorithm>
#include <array>

namespace console {

Placement PlaceScreen(int windowWidth, int windowHeight) {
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

ScreenView::ScreenView() : pixels_(kPixels) {
  glGenTextures(1, &texture_);
  glBindTexture(GL_TEXTURE_2D, texture_);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kScreenWidth, kScreenHeight, 0, GL_RGBA,
               GL_UNSIGNED_BYTE, nullptr);
  // The texels' colours as they are, whatever the current colour.
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  glEnable(GL_TEXTURE_2D);
  glClearColor(0, 0, 0, 1);
}

ChangedRows ScreenView::Upload(const Page& page, TextRows rows) {
  // Words in memory order red, green, blue, alpha (GL_RGBA), the order the texture keeps
  // them in. Mesa's software renderer takes these with a plain copy; words in GL_BGRA order
  // it reshuffles pixel by pixel, which cost more than the painting.
  static const std::array<std::uint32_t, 16> kWords = RgbaWords();
  if (!filled_) {
    filled_ = true;
    rows = TextRows::All();
  }
  PaintRows(page, rows, std::span<std::uint32_t, kPixels>(pixels_.data(), kPixels), kWords);
  ChangedRows found;
  rows.ForEachSpan([&](RowSpan span) {
    // The rows between merged spans are sent too: the image holds them as they are.
    if (found.count == ChangedRows::kMost) {
      found.spans[found.count - 1].last = span.last;
    } else {
      found.spans[found.count++] = span;
    }
  });
  for (int i = 0; i < found.count; ++i) Send(found.spans[i]);
  return found;
}

void ScreenView::Send(RowSpan rows) {
  glBindTexture(GL_TEXTURE_2D, texture_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, rows.first, kScreenWidth, rows.last - rows.first, GL_RGBA,
                  GL_UNSIGNED_BYTE,
                  pixels_.data() + static_cast<std::size_t>(rows.first) * kScreenWidth);
}

void ScreenView::Resize(int windowWidth, int windowHeight) {
  windowWidth_ = std::max(windowWidth, 1);
  windowHeight_ = std::max(windowHeight, 1);
}

void ScreenView::DrawAll() {
  const Placement place = PlaceScreen(windowWidth_, windowHeight_);
  // Black bars only where the picture leaves some: in the plain window it covers everything.
  if (place.width != windowWidth_ || place.height != windowHeight_) glClear(GL_COLOR_BUFFER_BIT);
  DrawQuad(place);
}

WindowArea ScreenView::DrawRows(RowSpan rows) {
  if (rows.empty()) return {};
  const Placement place = PlaceScreen(windowWidth_, windowHeight_);
  // The window rows that show any part of the screen rows, rounded outwards.
  const int top = place.y + rows.first * place.height / kScreenHeight;
  const int bottom = place.y + (rows.last * place.height + kScreenHeight - 1) / kScreenHeight;
  const WindowArea area{place.x, windowHeight_ - bottom, place.width, bottom - top};
  // The same quad as for the whole window, cut down to the area: the pixels come out exactly
  // as a full redraw would draw them.
  glEnable(GL_SCISSOR_TEST);
  glScissor(area.x, area.y, area.width, area.height);
  DrawQuad(place);
  glDisable(GL_SCISSOR_TEST);
  return area;
}

void ScreenView::DrawQuad(const Placement& place) {
  // One textured quad filling the placement. Plain fixed-function drawing: on a software
  // renderer it is the cheapest thing to prepare before the first frame. Nearest sampling at
  // pixel centres: at a whole-number scale every screen pixel becomes an exact square.
  glViewport(place.x, windowHeight_ - place.y - place.height, place.width, place.height);
  glBindTexture(GL_TEXTURE_2D, texture_);
  // The texture's row 0 is the screen's top row, and GL counts from the bottom.
  glBegin(GL_QUADS);
  glTexCoord2f(0, 1);
  glVertex2f(-1, -1);
  glTexCoord2f(1, 1);
  glVertex2f(1, -1);
  glTexCoord2f(1, 0);
  glVertex2f(1, 1);
  glTexCoord2f(0, 0);
  glVertex2f(-1, 1);
  glEnd();
}

}  // namespace console
