// The screen reader's ATK objects: GObject types of our own (a node, a terminal with AtkText, a
// frame with AtkWindow) and the toolkit hooks (AtkUtil) that at-spi2-atk asks a toolkit for.
// For the reader's thread only.
#pragma once

#include <atk/atk.h>

#include <cstdint>
#include <string>
#include <vector>

namespace console::atk_objects {

// What a node holds besides what AtkObject does.
struct NodeData {
  std::vector<AtkObject*> children;  // owned
  std::uint64_t states = 0;          // bit n: AtkStateType n
  std::string text;                  // the terminal's only: ASCII, a byte a character
  int caret = 0;
};

NodeData& DataOf(gpointer node);

constexpr std::uint64_t Bit(AtkStateType state) { return std::uint64_t{1} << state; }
constexpr std::uint64_t kShown = Bit(ATK_STATE_ENABLED) | Bit(ATK_STATE_SENSITIVE) |
                                 Bit(ATK_STATE_VISIBLE) | Bit(ATK_STATE_SHOWING);

enum class NodeKind { kPlain, kFrame, kTerminal };

// A new node, the last child of `parent` (which owns it) when given.
AtkObject* NewNode(NodeKind kind, AtkRole role, const std::string& name, std::uint64_t states,
                   AtkObject* parent);

// Sets or clears one state, raising its change.
void SetState(AtkObject* node, AtkStateType state, bool on);

// Makes `application` ATK's root and fills in the toolkit hooks; before the bridge starts.
// Null takes the root away again.
void InstallToolkit(AtkObject* application);

// A key as the window passes it on, in X's terms.
struct Key {
  bool pressed;
  unsigned keysym, state, keycode;
  std::string text;  // what it types; empty for none
  std::uint32_t milliseconds;
};

// Gives `key` to the key listeners (the bridge's, which pass it to readers).
void RaiseKey(const Key& key);

}  // namespace console::atk_objects
