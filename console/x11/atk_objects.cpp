// The screen reader's ATK objects and the toolkit hooks that expose them.
#include "atk_objects.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <map>
#include <string_view>
#include <utility>

namespace console::atk_objects {
namespace {

// --- The objects: one GObject type for every node, with a terminal (AtkText) and a frame
// (AtkWindow) made from it. Touched only on the reader's thread.

struct Node {
  // The GObject instance must begin with its parent instance, so `object` stays first: the ATK and
  // GObject casts and DataOf's cast of the same pointer to Node all depend on it.
  AtkObject object;
  // Owned by the node: allocated in NodeInit and deleted in NodeFinalize.
  NodeData* data;
};

struct NodeClass {
  AtkObjectClass objectClass;
};

// Set once by NodeClassInit so that NodeFinalize can chain up to AtkObject's finalize after its
// own cleanup.
GObjectClass* nodeParentClass = nullptr;

}  // namespace

// Works for any instance of NodeType or a type derived from it, since all of them share Node's
// layout; any other object would be misread.
NodeData& DataOf(gpointer object) { return *reinterpret_cast<Node*>(object)->data; }

namespace {

// Instance init also runs for TerminalType and FrameType instances, because GType runs each
// ancestor's instance_init, so every node has its data before any hook reads it.
void NodeInit(GTypeInstance* instance, gpointer) {
  reinterpret_cast<Node*>(instance)->data = new NodeData;
}

void NodeFinalize(GObject* object) {
  NodeData* data = reinterpret_cast<Node*>(object)->data;
  // A parent holds the reference each child was created with (see NewNode), so a parent's last
  // unref releases its children as well.
  for (AtkObject* child : data->children) g_object_unref(child);
  delete data;
  nodeParentClass->finalize(object);
}

gint NodeChildCount(AtkObject* object) { return static_cast<gint>(DataOf(object).children.size()); }

// ref_child hands the caller a new reference; an index outside the children gives null instead.
AtkObject* NodeChild(AtkObject* object, gint index) {
  const auto& children = DataOf(object).children;
  if (index < 0 || static_cast<std::size_t>(index) >= children.size()) return nullptr;
  return ATK_OBJECT(g_object_ref(children[index]));
}

// Finds the node by pointer among its parent's children, a linear search; -1 when there is no
// parent or the node was never added to it.
gint NodeIndexInParent(AtkObject* object) {
  AtkObject* parent = atk_object_get_parent(object);
  if (!parent) return -1;
  const auto& siblings = DataOf(parent).children;
  auto found = std::find(siblings.begin(), siblings.end(), object);
  return found == siblings.end() ? -1 : static_cast<gint>(found - siblings.begin());
}

// Bit n of `states` stands for the AtkStateType with value n, so only states numbered below 64 can
// be reported.
AtkStateSet* NodeStates(AtkObject* object) {
  AtkStateSet* set = atk_state_set_new();
  const std::uint64_t states = DataOf(object).states;
  for (int state = 0; state < 64; ++state) {
    if (states >> state & 1) atk_state_set_add_state(set, static_cast<AtkStateType>(state));
  }
  return set;
}

// Overrides the four AtkObject virtuals that read NodeData; every other AtkObject behaviour is
// inherited.
void NodeClassInit(gpointer klass, gpointer) {
  nodeParentClass = G_OBJECT_CLASS(g_type_class_peek_parent(klass));
  G_OBJECT_CLASS(klass)->finalize = NodeFinalize;
  AtkObjectClass* atk = ATK_OBJECT_CLASS(klass);
  atk->get_n_children = NodeChildCount;
  atk->ref_child = NodeChild;
  atk->get_index_in_parent = NodeIndexInParent;
  atk->ref_state_set = NodeStates;
}

// Registered on the first call only: the static's initialiser runs once and later calls return the
// same GType.
GType NodeType() {
  static const GType type = [] {
    GTypeInfo info{};
    info.class_size = sizeof(NodeClass);
    info.class_init = NodeClassInit;
    info.instance_size = sizeof(Node);
    info.instance_init = NodeInit;
    return g_type_register_static(ATK_TYPE_OBJECT, "ConsoleReaderNode", &info, GTypeFlags{});
  }();
  return type;
}

// --- AtkText over the terminal's text (ASCII: a byte is a character).

std::string_view TextOf(AtkText* text) { return DataOf(text).text; }

// ATK passes -1 as `end` to mean the end of the text. For "abc", (1, -1) gives "bc", and (5, 2)
// clamps start to 2 and gives "". The caller frees the returned copy.
gchar* TextRange(AtkText* text, gint start, gint end) {
  const std::string_view all = TextOf(text);
  const gint length = static_cast<gint>(all.size());
  if (end < 0 || end > length) end = length;
  start = std::clamp(start, 0, end);
  return g_strndup(all.data() + start, static_cast<gsize>(end - start));
}

// Out-of-range offsets give 0; a byte is widened as unsigned, so each byte maps to the code point
// with the same value.
gunichar TextCharacter(AtkText* text, gint offset) {
  const std::string_view all = TextOf(text);
  if (offset < 0 || static_cast<std::size_t>(offset) >= all.size()) return 0;
  return static_cast<unsigned char>(all[offset]);
}

gint TextLength(AtkText* text) { return static_cast<gint>(TextOf(text).size()); }

gint TextCaret(AtkText* text) { return DataOf(text).caret; }

// Only space and newline separate units, so punctuation counts as part of a word.
bool IsWordCharacter(char c) { return c != ' ' && c != '\n'; }

// Where a unit of `granularity` starting at or before `offset` starts and the next one starts
// (the *_START boundaries of ATK; the *_END ones are given the same units, which readers
// use the same way for text without attributes).
std::pair<gint, gint> UnitAround(std::string_view all, gint offset,
                                 AtkTextGranularity granularity) {
  // Offsets outside the text are clamped first, so both scans below begin inside [0, length].
  const gint length = static_cast<gint>(all.size());
  offset = std::clamp(offset, 0, length);
  auto startsUnit = [&](gint at) -> bool {
    // Offsets 0 and length always start a unit, which stops both scans below at the text's ends.
    if (at <= 0 || at >= length) return true;
    switch (granularity) {
      case ATK_TEXT_GRANULARITY_CHAR:
        return true;
      case ATK_TEXT_GRANULARITY_WORD:
        return IsWordCharacter(all[at]) && !IsWordCharacter(all[at - 1]);
      // A sentence starts at a word character whose nearest non-blank before it is '.', '!' or
      // '?', with a gap between them. In "Hi. Go", at 4 ('G') the scan passes the space at 3,
      // stops on '.' at 2, and 2 < 3, so a sentence starts there.
      case ATK_TEXT_GRANULARITY_SENTENCE: {
        if (!IsWordCharacter(all[at])) return false;
        gint before = at - 1;
        while (before > 0 && !IsWordCharacter(all[before])) --before;
        return before < at - 1 &&
               std::string_view(".!?").find(all[before]) != std::string_view::npos;
      }
      case ATK_TEXT_GRANULARITY_LINE:
      case ATK_TEXT_GRANULARITY_PARAGRAPH:
        // LINE and PARAGRAPH both cut only after '\n'.
        return all[at - 1] == '\n';
    }
    return true;
  };
  // At the very end a character query gets the empty range; other queries step back one so they
  // return the last unit. In "ab cd", a WORD query at 5 moves to 4 and returns {3, 5}, "cd".
  if (offset == length) {
    if (granularity == ATK_TEXT_GRANULARITY_CHAR) return {length, length};
    if (length > 0 && all[length - 1] != '\n') --offset;  // the last unit, not an empty one
  }
  // The unit runs up to the next unit's start, so a word keeps its trailing blanks: in "ab cd", a
  // WORD query at 0 gives {0, 3}, "ab ".
  gint start = offset;
  while (!startsUnit(start)) --start;
  gint end = std::min(offset + 1, length);
  while (!startsUnit(end)) ++end;
  return {start, end};
}

AtkTextGranularity GranularityOf(AtkTextBoundary boundary) {
  switch (boundary) {
    case ATK_TEXT_BOUNDARY_CHAR:
      return ATK_TEXT_GRANULARITY_CHAR;
    case ATK_TEXT_BOUNDARY_WORD_START:
    case ATK_TEXT_BOUNDARY_WORD_END:
      return ATK_TEXT_GRANULARITY_WORD;
    case ATK_TEXT_BOUNDARY_SENTENCE_START:
    case ATK_TEXT_BOUNDARY_SENTENCE_END:
      return ATK_TEXT_GRANULARITY_SENTENCE;
    case ATK_TEXT_BOUNDARY_LINE_START:
    case ATK_TEXT_BOUNDARY_LINE_END:
      return ATK_TEXT_GRANULARITY_LINE;
  }
  // PARAGRAPH and unknown boundaries fall back to single characters.
  return ATK_TEXT_GRANULARITY_CHAR;
}

gchar* TextUnit(AtkText* text, gint offset, AtkTextGranularity granularity, gint* start,
                gint* end) {
  const auto [from, to] = UnitAround(TextOf(text), offset, granularity);
  *start = from;
  *end = to;
  return TextRange(text, from, to);
}

gchar* TextAtOffset(AtkText* text, gint offset, AtkTextBoundary boundary, gint* start, gint* end) {
  return TextUnit(text, offset, GranularityOf(boundary), start, end);
}

// Returns the unit that ends where the unit around `offset` starts, found by asking for the unit
// around the character just before it; at the text's start the answer is empty at 0.
gchar* TextBeforeOffset(AtkText* text, gint offset, AtkTextBoundary boundary, gint* start,
                        gint* end) {
  const AtkTextGranularity granularity = GranularityOf(boundary);
  const gint here = UnitAround(TextOf(text), offset, granularity).first;
  if (here == 0) {
    *start = *end = 0;
    return g_strdup("");
  }
  return TextUnit(text, here - 1, granularity, start, end);
}

// Returns the unit that starts where the unit around `offset` ends; when that is the end of the
// text, the answer is empty at the length.
gchar* TextAfterOffset(AtkText* text, gint offset, AtkTextBoundary boundary, gint* start,
                       gint* end) {
  const AtkTextGranularity granularity = GranularityOf(boundary);
  const gint next = UnitAround(TextOf(text), offset, granularity).second;
  if (next >= TextLength(text)) {
    *start = *end = TextLength(text);
    return g_strdup("");
  }
  return TextUnit(text, next, granularity, start, end);
}

// Selections are not offered, and the caret cannot be moved from outside (TextSetCaret returns
// FALSE).
gint TextSelectionCount(AtkText*) { return 0; }

gchar* TextSelection(AtkText*, gint, gint* start, gint* end) {
  *start = *end = 0;
  return nullptr;
}

gboolean TextSetCaret(AtkText*, gint) { return FALSE; }

// The whole text is a single run with no attributes.
AtkAttributeSet* TextRunAttributes(AtkText* text, gint, gint* start, gint* end) {
  *start = 0;
  *end = TextLength(text);
  return nullptr;
}

// No geometry is reported: the extents are all zero and no offset lies at any point.
void TextExtents(AtkText*, gint, gint* x, gint* y, gint* width, gint* height, AtkCoordType) {
  *x = *y = *width = *height = 0;
}

gint TextOffsetAtPoint(AtkText*, gint, gint, AtkCoordType) { return -1; }

void TextInterfaceInit(gpointer iface, gpointer) {
  AtkTextIface* text = static_cast<AtkTextIface*>(iface);
  text->get_text = TextRange;
  text->get_character_at_offset = TextCharacter;
  text->get_character_count = TextLength;
  text->get_caret_offset = TextCaret;
  text->get_text_at_offset = TextAtOffset;
  text->get_text_before_offset = TextBeforeOffset;
  text->get_text_after_offset = TextAfterOffset;
  text->get_string_at_offset = TextUnit;
  text->get_n_selections = TextSelectionCount;
  text->get_selection = TextSelection;
  text->set_caret_offset = TextSetCaret;
  text->get_run_attributes = TextRunAttributes;
  text->get_character_extents = TextExtents;
  text->get_offset_at_point = TextOffsetAtPoint;
}

// Sets nothing: the frame type only needs the AtkWindow interface attached to it.
void WindowInterfaceInit(gpointer, gpointer) {}

// The subtype adds no class or instance init of its own; it inherits Node's layout and NodeType's
// hooks and gains the interface given here.
GType DerivedType(const char* name, GType iface, GInterfaceInitFunc init) {
  GTypeInfo info{};
  info.class_size = sizeof(NodeClass);
  info.instance_size = sizeof(Node);
  const GType type = g_type_register_static(NodeType(), name, &info, GTypeFlags{});
  GInterfaceInfo ifaceInfo{};
  ifaceInfo.interface_init = init;
  g_type_add_interface_static(type, iface, &ifaceInfo);
  return type;
}

GType TerminalType() {
  static const GType type = DerivedType("ConsoleReaderTerminal", ATK_TYPE_TEXT, TextInterfaceInit);
  return type;
}

GType FrameType() {
  static const GType type = DerivedType("ConsoleReaderFrame", ATK_TYPE_WINDOW, WindowInterfaceInit);
  return type;
}

}  // namespace

// The new node carries one reference. With a parent, that reference moves into the parent's
// children and is released in NodeFinalize; without one, the caller owns it.
AtkObject* NewNode(NodeKind kind, AtkRole role, const std::string& name, std::uint64_t states,
                   AtkObject* parent) {
  const GType type = kind == NodeKind::kTerminal ? TerminalType()
                     : kind == NodeKind::kFrame  ? FrameType()
                                                 : NodeType();
  AtkObject* node = ATK_OBJECT(g_object_new(type, nullptr));
  atk_object_initialize(node, nullptr);
  atk_object_set_role(node, role);
  atk_object_set_name(node, name.c_str());
  DataOf(node).states = states;
  if (parent) {
    atk_object_set_parent(node, parent);
    DataOf(parent).children.push_back(node);
  }
  return node;
}

// Emits the state-change notification only when the bit actually flips, so setting a state to what
// it already is stays silent.
void SetState(AtkObject* node, AtkStateType state, bool on) {
  std::uint64_t& states = DataOf(node).states;
  if (((states & Bit(state)) != 0) == on) return;
  states ^= Bit(state);
  atk_object_notify_state_change(node, state, on);
}

namespace {

// --- ATK's toolkit hooks (AtkUtil), which a toolkit normally fills in.

AtkObject* root = nullptr;  // the application, for the bridge

struct Listener {
  guint signal;
  gulong hook;
};
// Signal listeners and key listeners take ids from the same counter, so no id is used in both
// maps; ids start at 1 and 0 means nothing was added.
std::map<guint, Listener> listeners;
guint lastListener = 0;

AtkObject* UtilRoot() { return root; }
const gchar* UtilToolkitName() { return "TextConsole"; }
const gchar* UtilToolkitVersion() { return "1"; }

// The bridge asks for "Toolkit:Type:signal[:detail]" (or "window:signal" for AtkWindow's):
// an emission hook on that signal of that type.
guint UtilAddListener(GSignalEmissionHook hook, const gchar* eventType) {
  // At most four parts: a detail that contains ':' stays whole in the last one. The first part,
  // the toolkit, is not used.
  gchar** parts = g_strsplit(eventType, ":", 4);
  const guint count = g_strv_length(parts);
  const char* typeName = nullptr;
  const char* signalName = nullptr;
  const char* detail = nullptr;
  // Any other shape of event name, or a type or signal that does not exist, adds nothing and
  // returns 0.
  if (count >= 3) {
    typeName = parts[1];
    signalName = parts[2];
    detail = count > 3 ? parts[3] : nullptr;
  } else if (count == 2 && g_str_equal(parts[0], "window")) {
    typeName = "AtkWindow";
    signalName = parts[1];
  }
  guint id = 0;
  const GType type = typeName ? g_type_from_name(typeName) : 0;
  if (type) {
    // A signal exists once its class or interface is initialised.
    if (G_TYPE_IS_INTERFACE(type)) {
      // These references are never dropped, so the class or interface stays initialised for as
      // long as the hook exists.
      g_type_default_interface_ref(type);
    } else {
      g_type_class_ref(type);
    }
    const guint signal = g_signal_lookup(signalName, type);
    if (signal) {
      const gulong hookId = g_signal_add_emission_hook(
          signal, detail ? g_quark_from_string(detail) : 0, hook, nullptr, nullptr);
      id = ++lastListener;
      listeners[id] = {signal, hookId};
    }
  }
  g_strfreev(parts);
  return id;
}

struct KeyListener {
  AtkKeySnoopFunc function;
  gpointer data;
};
std::map<guint, KeyListener> keyListeners;

guint UtilAddKeyListener(AtkKeySnoopFunc function, gpointer data) {
  keyListeners[++lastListener] = {function, data};
  return lastListener;
}

void UtilRemoveKeyListener(guint id) { keyListeners.erase(id); }

// Ids that are unknown or already removed are ignored.
void UtilRemoveListener(guint id) {
  auto found = listeners.find(id);
  if (found == listeners.end()) return;
  g_signal_remove_emission_hook(found->second.signal, found->second.hook);
  listeners.erase(found);
}

}  // namespace

// Must run before the ATK bridge reads the hooks. A null application is stored as the root but
// installs no hooks.
void InstallToolkit(AtkObject* application) {
  root = application;
  if (!application) return;
  // The reference is kept, so the AtkUtil class, and with it the overrides written below, stays
  // alive.
  auto* util = static_cast<AtkUtilClass*>(g_type_class_ref(ATK_TYPE_UTIL));
  util->get_root = UtilRoot;
  util->get_toolkit_name = UtilToolkitName;
  util->get_toolkit_version = UtilToolkitVersion;
  util->add_global_event_listener = UtilAddListener;
  util->remove_global_event_listener = UtilRemoveListener;
  util->add_key_event_listener = UtilAddKeyListener;
  util->remove_key_event_listener = UtilRemoveKeyListener;
  // For the types the bridge names.
  g_type_class_ref(ATK_TYPE_OBJECT);
  g_type_default_interface_ref(ATK_TYPE_TEXT);
  g_type_default_interface_ref(ATK_TYPE_WINDOW);
  // ATK 2.46 has no "announcement" signal of its own (GTK 3 adds it); the bridge listens for
  // one by that name.
  if (!g_signal_lookup("announcement", ATK_TYPE_OBJECT)) {
    g_signal_new("announcement", ATK_TYPE_OBJECT, G_SIGNAL_RUN_LAST, 0, nullptr, nullptr, nullptr,
                 G_TYPE_NONE, 1, G_TYPE_STRING);
  }
}

// As toolkits give a key to readers: its text when it types one printable character, otherwise
// its name ("Return", "BackSpace").
void RaiseKey(const Key& key) {
  // A single printable ASCII character is sent as itself; any other key is sent by its keysym's
  // name, or as an empty string when X has no name for it.
  const bool printable = key.text.size() == 1 && g_ascii_isprint(key.text[0]);
  const char* name = XKeysymToString(key.keysym);
  std::string string = printable ? key.text : name ? name : "";
  AtkKeyEventStruct event{};
  event.type = key.pressed ? ATK_KEY_EVENT_PRESS : ATK_KEY_EVENT_RELEASE;
  event.state = key.state;
  event.keyval = key.keysym;
  event.length = static_cast<gint>(string.size());
  // Points into the local `string`, so the event's text is valid only during the listener calls
  // below.
  event.string = string.data();
  // Only the low 16 bits of the keycode fit the event's field.
  event.keycode = static_cast<guint16>(key.keycode);
  event.timestamp = key.milliseconds;
  // A listener may remove itself while called.
  const auto listening = keyListeners;
  for (const auto& [id, listener] : listening) listener.function(&event, listener.data);
}

}  // namespace console::atk_objects
