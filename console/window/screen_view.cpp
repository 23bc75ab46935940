// The OpenGL side of the window: texture upload and letterboxed drawing.
#include "screen_view.h"

#include <GL/glew.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace console {

namespace {
// The palette as pixel words in memory order: red, green, blue, alpha (GL_RGBA), the order
// the texture keeps them in. Mesa's software renderer takes these with a plain copy; words
// in GL_BGRA order it reshuffles pixel by pixel, which cost more than the conversion.
std::array<std::uint32_t, 256> PixelWords() {
  std::array<std::uint32_t, 256> words{};  // indices past 15 never occur; they stay black
  for (std::size_t i = 0; i < kPalette.size(); ++i) {
    const std::uint8_t bytes[4] = {kPalette[i].r, kPalette[i].g, kPalette[i].b, 255};
    std::memcpy(&words[i], bytes, sizeof bytes);
  }
  return words;
}
}  // namespace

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

ScreenView::ScreenView() : pixels_(static_cast<std::size_t>(kScreenWidth) * kScreenHeight) {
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

namespace {
// Unchanged rows between two changed ones up to this many are sent along rather than
// splitting the span: a text row's worth, so one changed text row is one span.
constexpr int kJoinGap = kCellHeight;

// Adds the spans of pixel rows within `rows` where `page` differs from `held` to `found`.
void FindChanged(const Page& page, const Page& held, RowSpan rows, ChangedRows& found) {
  auto differs = [&](int y) {
    const std::size_t offset = static_cast<std::size_t>(y) * kScreenWidth;
    return std::memcmp(page.data() + offset, held.data() + offset, kScreenWidth) != 0;
  };
  for (int y = rows.first; y < rows.last;) {
    if (!differs(y)) {
      ++y;
      continue;
    }
    int end = y + 1;
    for (int next = end; next < rows.last && next - end < kJoinGap; ++next) {
      if (differs(next)) end = next + 1;
    }
    if (found.count == ChangedRows::kMost) {
      found.spans[found.count - 1].last = end;
    } else {
      found.spans[found.count++] = {y, end};
    }
    y = end;
  }
}
}  // namespace

ChangedRows ScreenView::Upload(const Page& page, TextRows textRows) {
  ChangedRows found;
  if (!filled_) {
    const RowSpan all{0, kScreenHeight};
    filled_ = true;
    found.spans[found.count++] = all;
    Send(page, all);
    return found;
  }
  // Rows outside the set are as the texture holds them: only the set's runs are compared.
  textRows.ForEachSpan([&](RowSpan rows) { FindChanged(page, held_, rows, found); });
  for (int i = 0; i < found.count; ++i) Send(page, found.spans[i]);
  return found;
}

void ScreenView::Send(const Page& page, RowSpan rows) {
  static const std::array<std::uint32_t, 256> kWords = PixelWords();
  const std::size_t first = static_cast<std::size_t>(rows.first) * kScreenWidth;
  const std::size_t count = static_cast<std::size_t>(rows.last - rows.first) * kScreenWidth;
  for (std::size_t i = 0; i < count; ++i) pixels_[i] = kWords[page[first + i]];
  std::memcpy(held_.data() + first, page.data() + first, count);
  glBindTexture(GL_TEXTURE_2D, texture_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, rows.first, kScreenWidth, rows.last - rows.first, GL_RGBA,
                  GL_UNSIGNED_BYTE, pixels_.data());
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
