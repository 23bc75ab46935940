// The X window's screen-reader objects (ATK, exposed by at-spi2-atk) and the thread that runs
// them.
#include "atk_reader.h"

#include <atk-bridge.h>
#include <atk/atk.h>
#include <errno.h>
#include <gio/gio.h>
#include <pthread.h>

#include <algorithm>
#include <cstdint>
#include <future>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "atk_objects.h"

namespace console {
namespace {

using namespace atk_objects;

// The state's text as the terminal holds it, and the caret in it.
std::pair<std::string, int> Exposed(const ReaderState& state) {
  std::string text = state.text;
  while (!text.empty() && text.back() == '\n') text.pop_back();
  const int length = static_cast<int>(text.size());
  const int caret = state.caret < 0 ? length : std::min(state.caret, length);
  return {std::move(text), caret};
}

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
  explicit Impl(std::string windowTitle) : title(std::move(windowTitle)) {
    loop = g_main_loop_new(nullptr, FALSE);
    // Detached, and waited for through `ended`: the process ends with _exit, never joining
    // its threads, and a thread that ended early (no session bus) would otherwise be left
    // joinable for the rest of the run.
    std::thread([this] {
      ended.set_value_at_thread_exit();
      Run();
    }).detach();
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
    ended.get_future().wait();
    g_main_loop_unref(loop);
  }

  void Run() {
    pthread_setname_np(pthread_self(), "screen-reader");
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus) return;
    // Subscribed before the first read, so that no change is lost between them; from any
    // sender, as the status' owner may start later than the game.
    const guint subscription = g_dbus_connection_signal_subscribe(
        bus, nullptr, "org.freedesktop.DBus.Properties", "PropertiesChanged", "/org/a11y/bus",
        "org.a11y.Status", G_DBUS_SIGNAL_FLAGS_NONE, OnStatusChanged, this, nullptr);
    if (StatusIsOn(bus)) Activate();
    g_main_loop_run(loop);
    g_dbus_connection_signal_unsubscribe(bus, subscription);
    if (bridged) atk_bridge_adaptor_cleanup();
    if (application) {
      InstallToolkit(nullptr);
      g_object_unref(application);
    }
    g_object_unref(bus);
  }

  // Asks without starting the accessibility bus: if it is not running, nothing is on.
  static bool StatusIsOn(GDBusConnection* bus) {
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
    g_variant_lookup(properties, "IsEnabled", "b", &enabled);
    g_variant_lookup(properties, "ScreenReaderEnabled", "b", &screenReader);
    return enabled || screenReader;
  }

  static void OnStatusChanged(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                              const gchar*, GVariant* parameters, gpointer self) {
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sa{sv}as)"))) return;
    GVariant* changed = g_variant_get_child_value(parameters, 1);
    if (AnyOn(changed)) static_cast<Impl*>(self)->Activate();
    g_variant_unref(changed);
  }

  // On the reader's thread: the objects from the newest state, then the bridge.
  void Activate() {
    if (application) return;
    std::unique_lock lock(mutex);
    auto [text, caret] = Exposed(latest);
    shown = latest;
    pending = {};
    const bool focusedNow = focused;
    lock.unlock();

    application =
        NewNode(NodeKind::kPlain, ATK_ROLE_APPLICATION, program_invocation_short_name, 0, nullptr);
    const std::uint64_t active = focusedNow ? Bit(ATK_STATE_ACTIVE) : 0;
    frame = NewNode(NodeKind::kFrame, ATK_ROLE_FRAME, title,
                    kShown | Bit(ATK_STATE_RESIZABLE) | active, application);
    const std::uint64_t focus = focusedNow ? Bit(ATK_STATE_FOCUSED) : 0;
    terminal =
        NewNode(NodeKind::kTerminal, ATK_ROLE_TERMINAL, "",
                kShown | Bit(ATK_STATE_FOCUSABLE) | Bit(ATK_STATE_MULTI_LINE) | focus, frame);
    DataOf(terminal).text = std::move(text);
    DataOf(terminal).caret = caret;
    timeLeft = NewNode(NodeKind::kPlain, ATK_ROLE_STATUSBAR, shown.timeLeft, kShown, frame);
    notification = NewNode(NodeKind::kPlain, ATK_ROLE_NOTIFICATION, "", 0, frame);
    InstallToolkit(application);
    if (atk_bridge_adaptor_init(nullptr, nullptr) != 0) return;  // stays off
    bridged = true;

    exposedFocus = focusedNow;
    // The bridge drops events until the registry has told it which ones readers listen to, a
    // round trip after it starts; a reader already running learns of the window from its
    // activation, so that is raised (again) once the bridge has had time to hear back, and the
    // news waits until then.
    g_timeout_add(
        kActivationDelayMs,
        [](gpointer self) {
          static_cast<Impl*>(self)->GoLive();
          return G_SOURCE_REMOVE;
        },
        this);
  }

  // On the reader's thread, once the bridge is heard: from now on updates are raised. The
  // screen as it stands then is raised as a new one, to be read once whole: a reader meeting
  // the window on its activation reads only the line at the caret, and the program's first
  // screen (its opening) came while the bridge was deaf.
  void GoLive() {
    std::unique_lock lock(mutex);
    on = true;
    if (!latest.text.empty()) pending.newScreen = pending.caretMoved = true;
    if (latest != shown || pending.any()) Schedule();
    lock.unlock();
    if (!exposedFocus) return;
    g_signal_emit_by_name(frame, "activate");
    atk_object_notify_state_change(terminal, ATK_STATE_FOCUSED, TRUE);
  }

  // With the lock held, from any thread.
  void Schedule() {
    if (scheduled) return;
    scheduled = true;
    GSource* idle = g_idle_source_new();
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
    const std::vector<Key> keysNow = std::exchange(keys, {});
    const std::size_t keysFirst = std::exchange(keysBeforeState, 0);
    lock.unlock();

    for (std::size_t i = 0; i < keysFirst; ++i) RaiseKey(keysNow[i]);
    if (focusedNow != exposedFocus) {
      exposedFocus = focusedNow;
      g_signal_emit_by_name(frame, focusedNow ? "activate" : "deactivate");
      SetState(frame, ATK_STATE_ACTIVE, focusedNow);
      SetState(terminal, ATK_STATE_FOCUSED, focusedNow);
    }
    ShowText(state, news);
    if (state.timeLeft != shown.timeLeft) atk_object_set_name(timeLeft, state.timeLeft.c_str());
    if (news.announceTimeLeft) Announce(state.timeLeft);
    if (news.finalMessage) Announce(state.finalMessage);
    shown = state;
    // A key's release usually comes after what its press changed.
    for (std::size_t i = keysFirst; i < keysNow.size(); ++i) RaiseKey(keysNow[i]);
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
    if (caret != oldCaret) g_signal_emit_by_name(terminal, "text-caret-moved", caret);
  }

  void Announce(const std::string& words) {
    if (words.empty()) return;
    g_signal_emit_by_name(terminal, "announcement", words.c_str());
    // Shown anew each time, as readers speak a notification when it appears.
    atk_object_set_name(notification, words.c_str());
    SetState(notification, ATK_STATE_SHOWING, false);
    DataOf(notification).states |= kShown & ~Bit(ATK_STATE_SHOWING);
    SetState(notification, ATK_STATE_SHOWING, true);
  }

  const std::string title;
  GMainLoop* loop;
  std::promise<void> ended;  // ready once the reader's thread has ended

  std::mutex mutex;
  // --- guarded by `mutex` ---
  ReaderState latest;
  ReaderNews pending;
  std::vector<Key> keys;            // not yet raised, oldest first
  std::size_t keysBeforeState = 0;  // how many of them came before `latest`
  bool focused = true;
  bool on = false;  // the bridge is up: updates are raised
  bool scheduled = false;

  // --- the reader's thread only ---
  AtkObject* application = nullptr;  // owns the rest
  AtkObject* frame = nullptr;
  AtkObject* terminal = nullptr;
  AtkObject* timeLeft = nullptr;
  AtkObject* notification = nullptr;
  bool bridged = false;
  ReaderState shown;
  bool exposedFocus = true;
};

AtkReader::AtkReader(std::string title) : impl_(std::make_unique<Impl>(std::move(title))) {}

AtkReader::~AtkReader() = default;

void AtkReader::Update(const ReaderState& state, const ReaderNews& news) {
  std::lock_guard lock(impl_->mutex);
  // (A due time left comes with its change; taken as news alone too.)
  if (!news.any() && !news.announceTimeLeft && state == impl_->latest) return;
  impl_->latest = state;
  if (!impl_->on) return;
  impl_->keysBeforeState = impl_->keys.size();
  Merge(impl_->pending, news);
  impl_->Schedule();
}

void AtkReader::KeyEvent(bool pressed, unsigned keysym, unsigned state, unsigned keycode,
                         const std::string& text) {
  std::lock_guard lock(impl_->mutex);
  if (!impl_->on) return;
  impl_->keys.push_back(
      {pressed, keysym, state, keycode, text, static_cast<guint32>(g_get_monotonic_time() / 1000)});
  impl_->Schedule();
}

void AtkReader::SetFocused(bool focused) {
  std::lock_guard lock(impl_->mutex);
  if (impl_->focused == focused) return;
  impl_->focused = focused;
  if (impl_->on) impl_->Schedule();
}

}  // namespace console
