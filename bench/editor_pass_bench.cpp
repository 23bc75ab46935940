// Micro-benchmarks of the hot path of one pass of the timed command editor, each beside the
// plainest code doing the same job: the saved screen copied back, the echo and the countdown
// printed, the frame handed to the window, and page 0's cells painted into the window's
// texture.
//
// The texture benchmarks need an X display (run under Xvfb, as bench/run.py does); without
// one they are skipped.
//
// clang-format off
#include <GL/glew.h>
#include <GL/freeglut.h>
// clang-format on
#include <benchmark/benchmark.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/frame_handover.h"
#include "console/headless/headless.h"
#include "console/picture_format.h"
#include "console/render.h"
#include "console/screen.h"
#include "console/x11/screen_view.h"

namespace {

using console::Page;
using console::Screen;
using console::TextRows;

constexpr int kPromptRow = 24;  // where the first location's prompt stands
// The text rows one pass changes: the countdown on row 2 and the echo on the prompt row.
constexpr TextRows PassRows() {
  TextRows rows;
  rows.Add(2 - 1);
  rows.Add(kPromptRow - 1);
  return rows;
}

// A turn screen's worth of text, the prompt on row 24, saved in page 1 as the editor does.
void FillTurnScreen(Screen& screen) {
  for (int row = 1; row < kPromptRow; ++row) {
    screen.Print(
        "The hamlet is dark; the wind moves the sign of the hotel. Row " + std::to_string(row),
        true);
  }
  screen.Print("> ", false);
  screen.CopyPage(0, 1);
  screen.TakeChanged();
}

// The saved page put back after a pass that drew the countdown and the echo, as the editor
// does at the start of every pass.
void CopyPageBack(benchmark::State& state) {
  Screen screen;
  FillTurnScreen(screen);
  for (auto _ : state) {
    state.PauseTiming();
    screen.MoveCursor(2, 32);
    screen.Print(" 9:58.123", true, false);
    screen.MoveCursor(kPromptRow, 3);
    screen.Print("N", true);
    state.ResumeTiming();
    screen.CopyPage(1, 0);
    benchmark::DoNotOptimize(screen.Visible().data());
    benchmark::ClobberMemory();
    screen.TakeChanged();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(sizeof(Page)));
}
BENCHMARK(CopyPageBack);

// The floor for CopyPage: one memcpy of a page between two buffers allocated alike.
void PlainPageCopy(benchmark::State& state) {
  auto from = std::make_unique<Page>();
  auto to = std::make_unique<Page>();
  from->fill(console::Cell{'x', 7, 0});
  for (auto _ : state) {
    std::memcpy(to->data(), from->data(), sizeof(Page));
    benchmark::DoNotOptimize(to->data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(sizeof(Page)));
}
BENCHMARK(PlainPageCopy);

// The echo: the typed line printed after the prompt, with its line end. Arg: its length.
void EchoPrint(benchmark::State& state) {
  Screen screen;
  FillTurnScreen(screen);
  const std::string typed(static_cast<std::size_t>(state.range(0)), 'N');
  for (auto _ : state) {
    screen.MoveCursor(kPromptRow, 3);
    screen.Print(typed, true);
    benchmark::DoNotOptimize(screen.Visible().data());
    screen.TakeChanged();
  }
}
BENCHMARK(EchoPrint)->Arg(1)->Arg(16);

// The countdown: the time left formatted through its picture and printed on row 2.
void CountdownPrint(benchmark::State& state) {
  Screen screen;
  FillTurnScreen(screen);
  double seconds = 59.999;
  for (auto _ : state) {
    screen.MoveCursor(2, 32);
    const double numbers[] = {9, seconds};
    screen.Print(console::FormatPicture(" ###:##.###", numbers), true, /*fit=*/false);
    benchmark::DoNotOptimize(screen.Visible().data());
    screen.TakeChanged();
    seconds = seconds > 0.04 ? seconds - 0.033 : 59.999;
  }
}
BENCHMARK(CountdownPrint);

// A whole pass on the game's side, through the console as the editor calls it (pacing left
// out): copy back, echo, key, timer, countdown, and the frame narrowed to its changed rows
// and handed to the host.
void EditorPass(benchmark::State& state) {
  console::HeadlessHost host;
  // A fast pass makes many iterations, each a pass's worth of virtual time: years of it.
  host.SetHorizon(1e9);
  console::Console screen(host);
  screen.InitScreen(12);
  for (int row = 1; row < kPromptRow; ++row) {
    screen.PrintText("The hamlet is dark; the wind moves the sign of the hotel.", true);
  }
  screen.PrintText("> ", false);
  screen.CopyPage(0, 1);
  screen.PresentScreen();
  const double start = screen.TimerSeconds(0.001);
  for (auto _ : state) {
    screen.CopyPage(1, 0);
    screen.MoveCursor(kPromptRow, 3);
    screen.PrintText("GO NORTH", true);
    benchmark::DoNotOptimize(screen.ReadKeyCode());
    const double left = 600 - (screen.TimerSeconds(0.001) - start);
    screen.MoveCursor(2, 32);
    screen.PrintFormatted(" ###:##.###", {9, left - 540});
    screen.PresentScreen();
    host.Sleep(1'000'000'000 / 30);  // the virtual clock moves on, as a paced pass's would
  }
}
BENCHMARK(EditorPass);

// The hand-over of one pass's changed rows from the game's thread to the window's thread,
// woken through an eventfd as the window is.
void FrameHandOver(benchmark::State& state) {
  const int wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  console::FrameHandover handover([wake] {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(wake, &one, sizeof one);
  });
  auto page = std::make_unique<Page>();
  auto into = std::make_unique<Page>();
  page->fill(console::Cell{'x', 7, 0});
  for (auto _ : state) {
    handover.Publish(*page, PassRows(), false);
    std::uint64_t wakes = 0;
    [[maybe_unused]] const ssize_t got = read(wake, &wakes, sizeof wakes);
    benchmark::DoNotOptimize(handover.Take(*into));
  }
  close(wake);
}
BENCHMARK(FrameHandOver);

// The changed rows of one pass painted from the cells into a host's image: palette indices as
// the Windows window keeps them, RGBA words as the page does.
template <typename Pixel>
void PaintPassRows(benchmark::State& state, const std::array<Pixel, 16>& colours) {
  Screen screen;
  FillTurnScreen(screen);
  std::vector<Pixel> pixels(console::kPixels);
  for (auto _ : state) {
    console::PaintRows(screen.Visible(), PassRows(),
                       std::span<Pixel, console::kPixels>(pixels.data(), console::kPixels),
                       colours);
    benchmark::DoNotOptimize(pixels.data());
    benchmark::ClobberMemory();
  }
}
void PaintPassRowsAsIndices(benchmark::State& state) {
  PaintPassRows(state, console::kPaletteIndices);
}
BENCHMARK(PaintPassRowsAsIndices);
void PaintPassRowsAsRgba(benchmark::State& state) { PaintPassRows(state, console::RgbaWords()); }
BENCHMARK(PaintPassRowsAsRgba);

// --- on the window's side: a GL context is needed ---

bool OpenContext() {
  static const bool open = [] {
    if (std::getenv("DISPLAY") == nullptr) return false;
    int argc = 1;
    char name[] = "editor_pass_bench";
    char* argv[] = {name, nullptr};
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGBA);
    glutInitWindowSize(console::kScreenWidth, console::kScreenHeight);
    glutCreateWindow("editor_pass_bench");
    return glewInit() == GLEW_OK;
  }();
  return open;
}

// Page 0's changed rows painted into the texture the window draws, as frames alternate
// between two screens. Arg 0: they differ as two passes do, in the countdown and the echo; arg 1:
// in every pixel row.
void PageToTexture(benchmark::State& state) {
  if (!OpenContext()) {
    state.SkipWithError("no X display or OpenGL");
    return;
  }
  Screen one, other;
  FillTurnScreen(one);
  FillTurnScreen(other);
  if (state.range(0) == 0) {
    other.MoveCursor(2, 32);
    other.Print(" 9:58.123", true, false);
    other.MoveCursor(kPromptRow, 3);
    other.Print("N", true);
  } else {
    other.SetColor(0, 7);
    other.Clear();
  }
  console::ScreenView view;
  const TextRows rows = state.range(0) == 0 ? PassRows() : TextRows::All();
  bool flip = false;
  for (auto _ : state) {
    benchmark::DoNotOptimize(view.Upload((flip ? other : one).Visible(), rows));
    flip = !flip;
  }
  glFinish();
}
BENCHMARK(PageToTexture)->Arg(0)->Arg(1);

// The bare window's work for the same: a whole 640 x 480 RGBA texture sent every frame.
void BareTextureUpload(benchmark::State& state) {
  if (!OpenContext()) {
    state.SkipWithError("no X display or OpenGL");
    return;
  }
  std::vector<std::uint32_t> pixels(console::kScreenWidth * console::kScreenHeight, 0xffaaaaaa);
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, console::kScreenWidth, console::kScreenHeight, 0,
               GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  for (auto _ : state) {
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, console::kScreenWidth, console::kScreenHeight, GL_RGBA,
                    GL_UNSIGNED_BYTE, pixels.data());
  }
  glFinish();
  glDeleteTextures(1, &texture);
}
BENCHMARK(BareTextureUpload);

}  // namespace

BENCHMARK_MAIN();
