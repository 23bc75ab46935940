// Hands what a screen reader is given from the game's thread to a host's own thread.
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <utility>

#include "reader_state.h"

namespace console {

// Every piece of news in either.
constexpr ReaderNews operator|(ReaderNews a, const ReaderNews& b) {
  a.newScreen |= b.newScreen;
  a.textChanged |= b.textChanged;
  a.caretMoved |= b.caretMoved;
  a.timeLeftChanged |= b.timeLeftChanged;
  a.announceTimeLeft |= b.announceTimeLeft;
  a.finalMessage |= b.finalMessage;
  return a;
}

// A mailbox of one: the game's thread posts each state with its news, the host's thread takes
// the newest state with the news of every post since it last took. A new screen or the final
// message posted while the host was busy is therefore still announced, with the newest text.
class ReadingHandover {
 public:
  // `wake` asks the host's thread to call Take (a posted window message). Called on the game's
  // thread, once per batch of posts: not again until Take has run.
  explicit ReadingHandover(std::function<void()> wake) : wake_(std::move(wake)) {}
  ReadingHandover(const ReadingHandover&) = delete;
  ReadingHandover& operator=(const ReadingHandover&) = delete;

  // --- game's thread ---
  void Post(const ReaderState& state, const ReaderNews& news);

  // --- host's thread ---
  struct Taken {
    ReaderState state;
    ReaderNews news;
  };
  // The newest state and the news gathered since the last Take; none when nothing was posted.
  std::optional<Taken> Take();

 private:
  std::function<void()> wake_;
  std::mutex mutex_;
  ReaderState state_;     // guarded
  ReaderNews news_;       // guarded
  bool pending_ = false;  // guarded: posted and not yet taken, a wake on its way
};

}  // namespace console
