// memcmp for the browser build, eight bytes at a time, where Emscripten's libc compares
// byte by byte.
#include <cstddef>
#include <cstdint>

// Built with -fno-builtin (CMakeLists.txt), so that the loops are not turned back into a
// call of memcmp itself.
extern "C" int memcmp(const void* left, const void* right, std::size_t size) {
  const auto* a = static_cast<const unsigned char*>(left);
  const auto* b = static_cast<const unsigned char*>(right);
  for (; size >= 8; size -= 8, a += 8, b += 8) {
    std::uint64_t wordA;
    std::uint64_t wordB;
    __builtin_memcpy(&wordA, a, 8);
    __builtin_memcpy(&wordB, b, 8);
    if (wordA != wordB) break;
  }
  for (; size > 0; --size, ++a, ++b) {
    if (*a != *b) return *a - *b;
  }
  return 0;
}
