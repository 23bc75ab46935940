// The X window's screen-reader objects (ATK, exposed by at-spi2-atk) and the thread that runs
// them.
#include "atk_reader.h"

#include <atk-bridge.h>
#include <atk/atk.h>
#include <errno.h>
#include <gio/gio.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <mutex>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace console {
namespace {

// --- The objects: one GObject type for every node, with a terminal (AtkText) and a frame
// (AtkWindow) made from it. Touched only on the reader's thread.

struct NodeData {
  // Each child holds the one reference NewNode got from g_object_new. NodeFinalize drops it, so
  // freeing the application frees the whole tree.
  std::vector<AtkObject*> children;  // owned
  // Bit n set means AtkStateType n is on. NodeStates turns these bits into a fresh AtkStateSet,
  // and SetState flips one bit along with its notification.
  std::uint64_t states = 0;          // bit n: AtkStateType n
  std::string text;                  // the terminal's only
  // A byte offset into text, from 0 up to its length.
  int caret = 0;
};

// The AtkObject comes first so that a Node pointer and its GObject pointer are the same address.
// The C++ part lives behind data, made in NodeInit, because GType allocates instances as raw C
// memory.
struct Node {
  AtkObject object;
  NodeData* data;
};

struct NodeClass {
  AtkObjectClass objectClass;
};

// Set in NodeClassInit so that NodeFinalize can chain to AtkObject's finalize.
GObjectClass* nodeParentClass = nullptr;

// Valid only for instances of NodeType or of the types DerivedType makes from it, which all share
// the Node layout.
NodeData& DataOf(gpointer object) { return *reinterpret_cast<Node*>(object)->data; }

void NodeInit(GTypeInstance* instance, gpointer) {
  reinterpret_cast<Node*>(instance)->data = new NodeData;
}

// Children are released before the data that lists them is deleted. The parent class finalizes
// last, after this type's own state is gone.
void NodeFinalize(GObject* object) {
  NodeData* data = reinterpret_cast<Node*>(object)->data;
  for (AtkObject* child : data->children) g_object_unref(child);
  delete data;
  nodeParentClass->finalize(object);
}

gint NodeChildCount(AtkObject* object) { return static_cast<gint>(DataOf(object).children.size()); }

AtkObject* NodeChild(AtkObject* object, gint index) {
  const auto& children = DataOf(object).children;
  if (index < 0 || static_cast<std::size_t>(index) >= children.size()) return nullptr;
  // An out-of-range index gives null. A found child is returned with an added reference, which the
  // caller releases.
  return ATK_OBJECT(g_object_ref(children[index]));
}

// Found by searching the parent's list for this pointer, so the root, or a node missing from its
// parent's list, gives -1.
gint NodeIndexInParent(AtkObject* object) {
  AtkObject* parent = atk_object_get_parent(object);
  if (!parent) return -1;
  const auto& siblings = DataOf(parent).children;
  auto found = std::find(siblings.begin(), siblings.end(), object);
  return found == siblings.end() ? -1 : static_cast<gint>(found - siblings.begin());
}

AtkStateSet* NodeStates(AtkObject* object) {
  AtkStateSet* set = atk_state_set_new();
  const std::uint64_t states = DataOf(object).states;
  // All 64 bits are tried, so any state whose value is below 64 can be carried.
  for (int state = 0; state < 64; ++state) {
    if (states >> state & 1) atk_state_set_add_state(set, static_cast<AtkStateType>(state));
  }
  return set;
}

// Every node type shares these overrides. The terminal and frame types add only an interface.
void NodeClassInit(gpointer klass, gpointer) {
  nodeParentClass = G_OBJECT_CLASS(g_type_class_peek_parent(klass));
  G_OBJECT_CLASS(klass)->finalize = NodeFinalize;
  AtkObjectClass* atk = ATK_OBJECT_CLASS(klass);
  atk->get_n_children = NodeChildCount;
  atk->ref_child = NodeChild;
  atk->get_index_in_parent = NodeIndexInParent;
  atk->ref_state_set = NodeStates;
}

GType NodeType() {
  // Registered once, on the first call. Later calls, including DerivedType's, get the same type.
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

// A negative or too large end means the end of the text, and start is clamped into 0..end. With
// text "abc", (1, -1) gives "bc" and (2, 1) gives "".
gchar* TextRange(AtkText* text, gint start, gint end) {
  const std::string_view all = TextOf(text);
  const gint length = static_cast<gint>(all.size());
  if (end < 0 || end > length) end = length;
  start = std::clamp(start, 0, end);
  return g_strndup(all.data() + start, static_cast<gsize>(end - start));
}

gunichar TextCharacter(AtkText* text, gint offset) {
  const std::string_view all = TextOf(text);
  // An out-of-range offset gives character 0 rather than reading past the string.
  if (offset < 0 || static_cast<std::size_t>(offset) >= all.size()) return 0;
  return static_cast<unsigned char>(all[offset]);
}

gint TextLength(AtkText* text) { return static_cast<gint>(TextOf(text).size()); }

gint TextCaret(AtkText* text) { return DataOf(text).caret; }

// Only space and newline split words, so punctuation stays with the word it touches.
bool IsWordCharacter(char c) { return c != ' ' && c != '\n'; }

// Where a unit of `granularity` starting at or before `offset` starts and the next one starts
// (the *_START boundaries of ATK; the *_END ones are given the same units, which readers
// use the same way for text without attributes).
std::pair<gint, gint> UnitAround(std::string_view all, gint offset,
                                 AtkTextGranularity granularity) {
  // The offset is clamped first. Both scans below stop, because startsUnit is true at 0 and at the
  // length.
  const gint length = static_cast<gint>(all.size());
  offset = std::clamp(offset, 0, length);
  auto startsUnit = [&](gint at) -> bool {
    if (at <= 0 || at >= length) return true;
    switch (granularity) {
      case ATK_TEXT_GRANULARITY_CHAR:
        return true;
      case ATK_TEXT_GRANULARITY_WORD:
        // A word starts where a word character follows a space or newline, so a word unit includes
        // its trailing spaces. In "Hi. Yo", offset 3 lies in "Hi. " (0 to 4).
        return IsWordCharacter(all[at]) && !IsWordCharacter(all[at - 1]);
      case ATK_TEXT_GRANULARITY_SENTENCE: {
        // A sentence starts at a word character that comes after at least one space or newline
        // following '.', '!' or '?'. In "Hi. Yo" that is offset 4.
        if (!IsWordCharacter(all[at])) return false;
        gint before = at - 1;
        while (before > 0 && !IsWordCharacter(all[before])) --before;
        return before < at - 1 &&
               std::string_view(".!?").find(all[before]) != std::string_view::npos;
      }
      case ATK_TEXT_GRANULARITY_LINE:
      case ATK_TEXT_GRANULARITY_PARAGRAPH:
        // Lines and paragraphs both start just after a newline.
        return all[at - 1] == '\n';
    }
    return true;
  };
  // At the very end a character unit is empty. Other units step back one to give the last unit,
  // unless the text ends in a newline, where the empty last line is the unit.
  if (offset == length) {
    if (granularity == ATK_TEXT_GRANULARITY_CHAR) return {length, length};
    if (length > 0 && all[length - 1] != '\n') --offset;  // the last unit, not an empty one
  }
  gint start = offset;
  while (!startsUnit(start)) --start;
  // The search starts one past the offset, so the unit is empty only when the text is.
  gint end = std::min(offset + 1, length);
  while (!startsUnit(end)) ++end;
  return {start, end};
}

// Paragraph granularity is reached only through get_string_at_offset, which passes its granularity
// straight to TextUnit.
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
  // Reached only by a value outside the enumerators listed above.
  return ATK_TEXT_GRANULARITY_CHAR;
}

// Serves get_string_at_offset directly, and the three boundary-based calls through them. The
// returned string is newly allocated by g_strndup.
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

gchar* TextBeforeOffset(AtkText* text, gint offset, AtkTextBoundary boundary, gint* start,
                        gint* end) {
  const AtkTextGranularity granularity = GranularityOf(boundary);
  // The previous unit is the one holding the character just before this unit's start. In "Hi. Yo",
  // the word before offset 4 is "Hi. " at 0 to 4.
  const gint here = UnitAround(TextOf(text), offset, granularity).first;
  // Nothing precedes the first unit, so an empty string at 0 to 0 is returned, still allocated for
  // the caller to free.
  if (here == 0) {
    *start = *end = 0;
    return g_strdup("");
  }
  return TextUnit(text, here - 1, granularity, start, end);
}

gchar* TextAfterOffset(AtkText* text, gint offset, AtkTextBoundary boundary, gint* start,
                       gint* end) {
  const AtkTextGranularity granularity = GranularityOf(boundary);
  const gint next = UnitAround(TextOf(text), offset, granularity).second;
  // When this unit reaches the end, an empty string at the length is returned instead.
  if (next >= TextLength(text)) {
    *start = *end = TextLength(text);
    return g_strdup("");
  }
  return TextUnit(text, next, granularity, start, end);
}

// The terminal has no selection, and its caret cannot be set from outside: these calls report none
// and refuse.
gint TextSelectionCount(AtkText*) { return 0; }

gchar* TextSelection(AtkText*, gint, gint* start, gint* end) {
  *start = *end = 0;
  return nullptr;
}

gboolean TextSetCaret(AtkText*, gint) { return FALSE; }

// One run with no attributes covers the whole text.
AtkAttributeSet* TextRunAttributes(AtkText* text, gint, gint* start, gint* end) {
  *start = 0;
  *end = TextLength(text);
  return nullptr;
}

// No geometry is exposed: every extent is zero and no offset lies at any point.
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

// AtkWindow gets no functions here. The frame carries it for its activate and deactivate signals,
// which Flush and RaiseActivation emit by name.
void WindowInterfaceInit(gpointer, gpointer) {}

// Having no class_init of its own, the subclass keeps Node's overrides. GType runs NodeInit for
// each instance as the parent's instance_init.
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

// Only for states below 64, the width of NodeData::states.
constexpr std::uint64_t Bit(AtkStateType state) { return std::uint64_t{1} << state; }

// The states that mark a node as present on screen. The notification lacks them until Announce
// sets them.
constexpr std::uint64_t kShown = Bit(ATK_STATE_ENABLED) | Bit(ATK_STATE_SENSITIVE) |
                                 Bit(ATK_STATE_VISIBLE) | Bit(ATK_STATE_SHOWING);

AtkObject* NewNode(GType type, AtkRole role, const std::string& name, std::uint64_t states,
                   AtkObject* parent) {
  // The reference from g_object_new passes to the parent's children list. A node without a parent
  // stays owned by the caller, as application is by Run.
  AtkObject* node = ATK_OBJECT(g_object_new(type, nullptr));
  atk_object_initialize(node, nullptr);
  atk_object_set_role(node, role);
  atk_object_set_name(node, name.c_str());
  DataOf(node).states = states;
  if (parent) {
    // The parent link is kept both ways: ATK's own parent pointer for get_parent, and the list for
    // child count, child lookup and index.
    atk_object_set_parent(node, parent);
    DataOf(parent).children.push_back(node);
  }
  return node;
}

void SetState(AtkObject* node, AtkStateType state, bool on) {
  std::uint64_t& states = DataOf(node).states;
  // Nothing is emitted when the bit already matches, so repeated calls raise at most one state
  // change.
  if (((states & Bit(state)) != 0) == on) return;
  states ^= Bit(state);
  atk_object_notify_state_change(node, state, on);
}

// --- ATK's toolkit hooks (AtkUtil), which a toolkit normally fills in.

AtkObject* root = nullptr;

// Both ids are needed to remove the emission hook.
struct Listener {
  guint signal;
  gulong hook;
};
std::map<guint, Listener> listeners;
// Counts up from 0, so the first id is 1 and 0 is left free to mean failure.
guint lastListener = 0;

AtkObject* UtilRoot() { return root; }
const gchar* UtilToolkitName() { return "TextConsole"; }
const gchar* UtilToolkitVersion() { return "1"; }

// The bridge asks for "Toolkit:Type:signal[:detail]" (or "window:signal" for AtkWindow's):
// an emission hook on that signal of that type.
guint UtilAddListener(GSignalEmissionHook hook, const gchar* eventType) {
  // Split into at most four parts. With "window:activate" the type is AtkWindow and the signal is
  // activate. With three or four parts, the second part names the type and the fourth, if present,
  // the detail.
  gchar** parts = g_strsplit(eventType, ":", 4);
  const guint count = g_strv_length(parts);
  const char* typeName = nullptr;
  const char* signalName = nullptr;
  const char* detail = nullptr;
  if (count >= 3) {
    typeName = parts[1];
    signalName = parts[2];
    detail = count > 3 ? parts[3] : nullptr;
  } else if (count == 2 && g_str_equal(parts[0], "window")) {
    typeName = "AtkWindow";
    signalName = parts[1];
  }
  // Stays 0, which is returned to the caller, when the type or the signal is unknown.
  guint id = 0;
  const GType type = typeName ? g_type_from_name(typeName) : 0;
  if (type) {
    // A signal exists once its class or interface is initialised.
    if (G_TYPE_IS_INTERFACE(type)) {
      g_type_default_interface_ref(type);
    } else {
      g_type_class_ref(type);
    }
    const guint signal = g_signal_lookup(signalName, type);
    if (signal) {
      // Detail quark 0 hooks every emission of the signal, whatever its detail.
      const gulong hookId = g_signal_add_emission_hook(
          signal, detail ? g_quark_from_string(detail) : 0, hook, nullptr, nullptr);
      id = ++lastListener;
      listeners[id] = {signal, hookId};
    }
  }
  g_strfreev(parts);
  return id;
}

void UtilRemoveListener(guint id) {
  auto found = listeners.find(id);
  // Unknown ids, 0 included, are ignored.
  if (found == listeners.end()) return;
  g_signal_remove_emission_hook(found->second.signal, found->second.hook);
  listeners.erase(found);
}

// Replaces the AtkUtil class's functions on a class reference that is never released. Activate
// calls this before starting the bridge, so the root and the listener hooks are already in place.
void InstallToolkit(AtkObject* application) {
  root = application;
  auto* util = static_cast<AtkUtilClass*>(g_type_class_ref(ATK_TYPE_UTIL));
  util->get_root = UtilRoot;
  util->get_toolkit_name = UtilToolkitName;
  util->get_toolkit_version = UtilToolkitVersion;
  util->add_global_event_listener = UtilAddListener;
  util->remove_global_event_listener = UtilRemoveListener;
  // For the types the bridge names.
  g_type_class_ref(ATK_TYPE_OBJECT);
  g_type_default_interface_ref(ATK_TYPE_TEXT);
  g_type_default_interface_ref(ATK_TYPE_WINDOW);
  // ATK 2.46 has no "announcement" signal of its own (GTK 3 adds it); the bridge listens for
  // one by that name.
  if (!g_signal_lookup("announcement", ATK_TYPE_OBJECT)) {
    // One string argument: the words Announce passes.
    g_signal_new("announcement", ATK_TYPE_OBJECT, G_SIGNAL_RUN_LAST, 0, nullptr, nullptr, nullptr,
                 G_TYPE_NONE, 1, G_TYPE_STRING);
  }
}

// The state's text as the terminal holds it, and the caret in it.
std::pair<std::string, int> Exposed(const ReaderState& state) {
  // Trailing newlines are cut, and a negative caret means the end. Text "Go\n\n" with caret 9
  // becomes "Go" with caret 2.
  std::string text = state.text;
  while (!text.empty() && text.back() == '\n') text.pop_back();
  const int length = static_cast<int>(text.size());
  const int caret = state.caret < 0 ? length : std::min(state.caret, length);
  return {std::move(text), caret};
}

// Flags are ORed, so news from several Updates between two Flushes is all raised by the one Flush.
void Merge(ReaderNews& into, const ReaderNews& news) {
  into.newScreen |= news.newScreen;
  into.textChanged |= news.textChanged;
  into.caretMoved |= news.caretMoved;
  into.timeLeftChanged |= news.timeLeftChanged;
  into.announceTimeLeft |= news.announceTimeLeft;
  into.finalMessage |= news.finalMessage;
}

}  // namespace

// See Activate.
constexpr guint kActivationDelayMs = 500;

struct AtkReader::Impl {
  // The loop is made before the thread starts, so Run always finds it. The loop and Schedule's
  // sources both use GLib's default main context.
  explicit Impl(std::string windowTitle) : title(std::move(windowTitle)) {
    loop = g_main_loop_new(nullptr, FALSE);
    thread = std::thread([this] { Run(); });
  }

  ~Impl() {
    // Quits the loop once it runs; if the thread ended early (no session bus) it never does.
    GSource* quit = g_idle_source_new();
    g_source_set_callback(
        quit,
        [](gpointer running) { return g_main_loop_quit(static_cast<GMainLoop*>(running)), FALSE; },
        loop, nullptr);
    g_source_attach(quit, nullptr);
    g_source_unref(quit);
    thread.join();
    g_main_loop_unref(loop);
  }

  void Run() {
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    // Without a session bus the thread ends here and on stays false, so Update only keeps the
    // newest state.
    if (!bus) return;
    // Subscribed before the first read, so that no change is lost between them; from any
    // sender, as the status' owner may start later than the game.
    const guint subscription = g_dbus_connection_signal_subscribe(
        bus, nullptr, "org.freedesktop.DBus.Properties", "PropertiesChanged", "/org/a11y/bus",
        "org.a11y.Status", G_DBUS_SIGNAL_FLAGS_NONE, OnStatusChanged, this, nullptr);
    // Otherwise activation waits for a status change signalled while the loop runs.
    if (StatusIsOn(bus)) Activate();
    g_main_loop_run(loop);
    g_dbus_connection_signal_unsubscribe(bus, subscription);
    // Reached once the destructor's idle source quits the loop. Dropping application frees the
    // whole tree through NodeFinalize.
    if (application) {
      atk_bridge_adaptor_cleanup();
      root = nullptr;
      g_object_unref(application);
    }
    g_object_unref(bus);
  }

  // Asks without starting the accessibility bus: if it is not running, nothing is on.
  static bool StatusIsOn(GDBusConnection* bus) {
    // Waits at most 5000 ms. A reply that is not of type (a{sv}) comes back as null and counts as
    // off.
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "GetAll",
        g_variant_new("(s)", "org.a11y.Status"), G_VARIANT_TYPE("(a{sv})"),
        G_DBUS_CALL_FLAGS_NO_AUTO_START, 5000, nullptr, nullptr);
    if (!reply) return false;
    GVariant* properties = g_variant_get_child_value(reply, 0);
    const bool on = AnyOn(properties);
    g_variant_unref(properties);
    g_variant_unref(reply);
    return on;
  }

  static bool AnyOn(GVariant* properties) {
    gboolean enabled = FALSE, screenReader = FALSE;
    // A key missing from the dictionary leaves its flag FALSE.
    g_variant_lookup(properties, "IsEnabled", "b", &enabled);
    g_variant_lookup(properties, "ScreenReaderEnabled", "b", &screenReader);
    return enabled || screenReader;
  }

  static void OnStatusChanged(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                              const gchar*, GVariant* parameters, gpointer self) {
    // The parameters are the interface name, the changed properties and the invalidated ones.
    // Anything of another shape is ignored.
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sa{sv}as)"))) return;
    GVariant* changed = g_variant_get_child_value(parameters, 1);
    // Only a change that turns a flag on acts. One that turns both off leaves the objects as they
    // are.
    if (AnyOn(changed)) static_cast<Impl*>(self)->Activate();
    g_variant_unref(changed);
  }

  // On the reader's thread: the objects from the newest state, then the bridge.
  void Activate() {
    // Runs at most once: later status signals find application set and return.
    if (application) return;
    std::unique_lock lock(mutex);
    // Taken under the lock and built outside it. shown becomes this state and pending news is
    // dropped, since the objects start from this state whole.
    auto [text, caret] = Exposed(latest);
    shown = latest;
    pending = {};
    const bool focusedNow = focused;
    lock.unlock();

    // Named by glibc's program_invocation_short_name. The root has no parent and stays owned here
    // until Run releases it.
    application =
        NewNode(NodeType(), ATK_ROLE_APPLICATION, program_invocation_short_name, 0, nullptr);
    const std::uint64_t active = focusedNow ? Bit(ATK_STATE_ACTIVE) : 0;
    frame = NewNode(FrameType(), ATK_ROLE_FRAME, title, kShown | Bit(ATK_STATE_RESIZABLE) | active,
                    application);
    const std::uint64_t focus = focusedNow ? Bit(ATK_STATE_FOCUSED) : 0;
    terminal =
        NewNode(TerminalType(), ATK_ROLE_TERMINAL, "",
                kShown | Bit(ATK_STATE_FOCUSABLE) | Bit(ATK_STATE_MULTI_LINE) | focus, frame);
    DataOf(terminal).text = std::move(text);
    DataOf(terminal).caret = caret;
    timeLeft = NewNode(NodeType(), ATK_ROLE_STATUSBAR, shown.timeLeft, kShown, frame);
    // Carries no states until Announce first shows it.
    notification = NewNode(NodeType(), ATK_ROLE_NOTIFICATION, "", 0, frame);
    InstallToolkit(application);
    // If the bridge fails to start, on stays false and no activation is raised, so Update only
    // records states.
    if (atk_bridge_adaptor_init(nullptr, nullptr) != 0) return;

    lock.lock();
    exposedFocus = focusedNow;
    on = true;
    // A state posted while the objects were being built is caught up by a Flush.
    if (latest != shown) Schedule();
    lock.unlock();
    // The bridge drops events until the registry has told it which ones readers listen to, a
    // round trip after it starts; a reader already running learns of the window from its
    // activation, so that is raised (again) once the bridge has had time to hear back.
    g_timeout_add(
        kActivationDelayMs,
        [](gpointer self) {
          static_cast<Impl*>(self)->RaiseActivation();
          return G_SOURCE_REMOVE;
        },
        this);
  }

  // Skipped when the exposed focus is off by the time the timer fires.
  void RaiseActivation() {
    if (!exposedFocus) return;
    g_signal_emit_by_name(frame, "activate");
    atk_object_notify_state_change(terminal, ATK_STATE_FOCUSED, TRUE);
  }

  // With the lock held, from any thread.
  void Schedule() {
    // At most one Flush is queued. Flush clears the flag under the lock before reading, so an
    // Update arriving during it queues another.
    if (scheduled) return;
    scheduled = true;
    GSource* idle = g_idle_source_new();
    // Returning FALSE removes the idle source after its one run.
    g_source_set_callback(
        idle, [](gpointer self) { return static_cast<Impl*>(self)->Flush(), FALSE; }, this,
        nullptr);
    g_source_attach(idle, nullptr);
    g_source_unref(idle);
  }

  // On the reader's thread: brings the objects up to the newest state, raising its news.
  void Flush() {
    std::unique_lock lock(mutex);
    scheduled = false;
    const ReaderState state = latest;
    const ReaderNews news = pending;
    pending = {};
    const bool focusedNow = focused;
    lock.unlock();

    // A focus change is raised as the frame's activation and then as the terminal's focused state.
    if (focusedNow != exposedFocus) {
      exposedFocus = focusedNow;
      g_signal_emit_by_name(frame, focusedNow ? "activate" : "deactivate");
      SetState(frame, ATK_STATE_ACTIVE, focusedNow);
      SetState(terminal, ATK_STATE_FOCUSED, focusedNow);
    }
    ShowText(state, news);
    // The status bar's name follows the time left, changed only when it differs from what was
    // shown.
    if (state.timeLeft != shown.timeLeft) atk_object_set_name(timeLeft, state.timeLeft.c_str());
    if (news.announceTimeLeft) Announce(state.timeLeft);
    if (news.finalMessage) Announce(state.finalMessage);
    // Recorded last, so the next Flush compares against what these objects now hold.
    shown = state;
  }

  void ShowText(const ReaderState& state, const ReaderNews& news) {
    NodeData& data = DataOf(terminal);
    auto [text, caret] = Exposed(state);
    const std::string old = std::move(data.text);
    const int oldCaret = data.caret;
    data.text = text;
    data.caret = caret;
    if (news.newScreen) {
      // The whole screen out and in, as the system's change: read once, whole.
      if (!old.empty()) {
        g_signal_emit_by_name(terminal, "text-remove::system", 0, static_cast<gint>(old.size()),
                              old.c_str());
      }
      if (!text.empty()) {
        g_signal_emit_by_name(terminal, "text-insert::system", 0, static_cast<gint>(text.size()),
                              text.c_str());
      }
    } else if (news.textChanged && old != text) {
      // Only what differs, so that a reader echoes the letter typed or rubbed out.
      std::size_t prefix = 0;
      // Finds the common prefix, then the common suffix, bounded by shorter - prefix so the two
      // never overlap. "abc" to "abd" gives prefix 2 and suffix 0, removing "c" and inserting "d"
      // at 2. "aa" to "aaa" inserts "a" at 2.
      const std::size_t shorter = std::min(old.size(), text.size());
      while (prefix < shorter && old[prefix] == text[prefix]) ++prefix;
      std::size_t suffix = 0;
      while (suffix < shorter - prefix &&
             old[old.size() - 1 - suffix] == text[text.size() - 1 - suffix]) {
        ++suffix;
      }
      const std::string removed = old.substr(prefix, old.size() - prefix - suffix);
      const std::string inserted = text.substr(prefix, text.size() - prefix - suffix);
      const gint at = static_cast<gint>(prefix);
      if (!removed.empty()) {
        g_signal_emit_by_name(terminal, "text-remove", at, static_cast<gint>(removed.size()),
                              removed.c_str());
      }
      if (!inserted.empty()) {
        g_signal_emit_by_name(terminal, "text-insert", at, static_cast<gint>(inserted.size()),
                              inserted.c_str());
      }
    }
    // Raised after any text change, a new screen included, and only when the offset differs.
    if (caret != oldCaret) g_signal_emit_by_name(terminal, "text-caret-moved", caret);
  }

  void Announce(const std::string& words) {
    // Empty words raise nothing, not even the notification.
    if (words.empty()) return;
    g_signal_emit_by_name(terminal, "announcement", words.c_str());
    // Shown anew each time, as readers speak a notification when it appears.
    atk_object_set_name(notification, words.c_str());
    // SHOWING is cleared and then set, so a state change is raised on every announcement, even one
    // with the same words. The other shown states are set silently in between.
    SetState(notification, ATK_STATE_SHOWING, false);
    DataOf(notification).states |= kShown & ~Bit(ATK_STATE_SHOWING);
    SetState(notification, ATK_STATE_SHOWING, true);
  }

  // The frame's name, fixed at construction.
  const std::string title;
  GMainLoop* loop;
  std::thread thread;

  std::mutex mutex;
  // --- guarded by `mutex` ---
  ReaderState latest;
  ReaderNews pending;
  // Starts as focused, matching exposedFocus, until SetFocused says otherwise.
  bool focused = true;
  bool on = false;  // the bridge is up: updates are raised
  // Whether a Flush is already queued on the loop.
  bool scheduled = false;

  // --- the reader's thread only ---
  AtkObject* application = nullptr;  // owns the rest
  AtkObject* frame = nullptr;
  AtkObject* terminal = nullptr;
  AtkObject* timeLeft = nullptr;
  AtkObject* notification = nullptr;
  // The state these objects last showed, for Flush to diff against.
  ReaderState shown;
  bool exposedFocus = true;
};

AtkReader::AtkReader(std::string title) : impl_(std::make_unique<Impl>(std::move(title))) {}

AtkReader::~AtkReader() = default;

void AtkReader::Update(const ReaderState& state, const ReaderNews& news) {
  std::lock_guard lock(impl_->mutex);
  // Identical states with no news are dropped. Otherwise latest is replaced even before the bridge
  // is up, so Activate starts from it, but news that arrives before then is not kept.
  if (!news.any() && state == impl_->latest) return;
  impl_->latest = state;
  if (!impl_->on) return;
  Merge(impl_->pending, news);
  impl_->Schedule();
}

void AtkReader::SetFocused(bool focused) {
  std::lock_guard lock(impl_->mutex);
  // An unchanged focus schedules nothing. A change before the bridge is up is picked up by
  // Activate's snapshot.
  if (impl_->focused == focused) return;
  impl_->focused = focused;
  if (impl_->on) impl_->Schedule();
}

}  // namespace console
