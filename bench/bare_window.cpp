// The yardstick for the window's processor use: a plain freeglut window that uploads and draws
// one 640 x 480 texture 30 times a second and does nothing else.
#include <GL/freeglut.h>

#include <cstdint>
#include <vector>

namespace {

// The texture is the window's own 640 x 480 size, so with nearest filtering each texel lands on
// one window pixel.
constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr unsigned int kTickMs = 33;

// Each word's bytes, read as GL_RGBA on a little-endian machine, are 0xaa, 0xaa, 0xaa, 0xff:
// opaque grey.
std::vector<std::uint32_t> pixels(kWidth* kHeight, 0xffaaaaaa);

void Draw() {
  // The unchanged pixels are sent again every frame, 640 x 480 x 4 = 1,228,800 bytes each time.
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE,
                  pixels.data());
  glClear(GL_COLOR_BUFFER_BIT);
  glBegin(GL_QUADS);
  // The image's first row has t = 0, so t = 1 goes on the bottom corners, where GL's y is -1.
  glTexCoord2f(0, 1);
  glVertex2f(-1, -1);
  glTexCoord2f(1, 1);
  glVertex2f(1, -1);
  glTexCoord2f(1, 0);
  glVertex2f(1, 1);
  glTexCoord2f(0, 0);
  glVertex2f(-1, 1);
  glEnd();
  glutSwapBuffers();
}

// A GLUT timer fires once, so each tick sets the next; 33 ms gives about 30 frames a second.
void Tick(int) {
  glutPostRedisplay();
  glutTimerFunc(kTickMs, Tick, 0);
}

}  // namespace

int main(int argc, char** argv) {
  glutInit(&argc, argv);
  glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGBA);
  glutInitWindowPosition(0, 0);
  glutInitWindowSize(kWidth, kHeight);
  glutCreateWindow("Untitled");
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  // Storage is made once here, because glTexSubImage2D in Draw only replaces the contents of
  // existing storage.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               pixels.data());
  glEnable(GL_TEXTURE_2D);
  glutDisplayFunc(Draw);
  glutTimerFunc(kTickMs, Tick, 0);
  glutMainLoop();
}
