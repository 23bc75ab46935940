// Reads tests/games.json: a small JSON reader and the same checks as every driver's reader.
#include "games_table.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace gametest {

// The names a {"key": ...} entry may give; ReadKey accepts no others and lists these same names,
// in this order, when it refuses an entry.
const std::vector<std::string> kTableKeyNames = {"Enter", "Backspace", "Space", "Escape", "Tab",
                                                 "Up",    "Down",      "Left",  "Right"};

namespace {

// A JSON value. Objects keep their members in the order written.
struct Json {
  enum class Type { kNull, kBool, kNumber, kString, kArray, kObject };
  // Only the field matching type holds the value; the rest keep their defaults, so false and null
  // both leave boolean false.
  Type type = Type::kNull;
  bool boolean = false;
  double number = 0;
  std::string string;
  std::vector<Json> array;
  std::vector<std::pair<std::string, Json>> object;

  // Returns the first member with that name, or nullptr when it is absent or the value is no
  // object, whose member list stays empty; Value refuses repeated names, so the first match is the
  // only one.
  const Json* Find(const std::string& name) const {
    for (const auto& [key, value] : object) {
      if (key == name) return &value;
    }
    return nullptr;
  }
};

// A recursive reader over the whole text: at_ is the next character to read, and every failure
// throws std::runtime_error naming the line it stopped on.
class JsonReader {
 public:
  explicit JsonReader(std::string text) : text_(std::move(text)) {}

  // Only white space may follow the one value, so "[1] x" fails with "text after the value".
  Json Document() {
    Json value = Value();
    Space();
    if (at_ != text_.size()) Fail("text after the value");
    return value;
  }

 private:
  [[noreturn]] void Fail(const std::string& what) const {
    const auto line = std::count(text_.begin(), text_.begin() + static_cast<long>(at_), '\n');
    throw std::runtime_error("line " + std::to_string(line + 1) + ": " + what);
  }

  void Space() {
    while (at_ < text_.size() && std::string_view(" \t\r\n").find(text_[at_]) != std::string::npos)
      ++at_;
  }

  // Skips white space first, so callers can test for a delimiter without calling Space themselves.
  bool Take(char c) {
    Space();
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }

  void Expect(char c) {
    if (!Take(c)) Fail(std::string("expected '") + c + "'");
  }

  // Matches at the exact position without skipping space, and only as a prefix: "truex" takes
  // "true" and leaves the x to fail in the caller's Expect or in Document.
  bool Word(std::string_view word) {
    if (text_.compare(at_, word.size(), word) != 0) return false;
    at_ += word.size();
    return true;
  }

  Json Value() {
    Space();
    if (at_ == text_.size()) Fail("expected a value");
    Json value;
    const char c = text_[at_];
    if (c == '{') {
      value.type = Json::Type::kObject;
      ++at_;
      // An empty object returns at once; otherwise members are read while commas follow, so a
      // trailing comma makes String fail on the closing brace.
      if (Take('}')) return value;
      do {
        // String checks for its opening quote without skipping space, so the space after '{' or
        // ',' is skipped here.
        Space();
        std::string name = String();
        // A repeated member name fails the whole read rather than letting one value hide the
        // other.
        if (value.Find(name) != nullptr) Fail("\"" + name + "\" given twice");
        Expect(':');
        value.object.emplace_back(std::move(name), Value());
      } while (Take(','));
      Expect('}');
    } else if (c == '[') {
      value.type = Json::Type::kArray;
      ++at_;
      if (Take(']')) return value;
      do value.array.push_back(Value());
      while (Take(','));
      Expect(']');
    } else if (c == '"') {
      value.type = Json::Type::kString;
      value.string = String();
    } else if (Word("true")) {
      value.type = Json::Type::kBool;
      value.boolean = true;
    } else if (Word("false")) {
      value.type = Json::Type::kBool;
    } else if (Word("null")) {
      value.type = Json::Type::kNull;
    } else {
      value.type = Json::Type::kNumber;
      const char* start = text_.c_str() + at_;
      char* end = nullptr;
      // strtod reads as many characters as form a number; when it reads none, the text is no value
      // at all.
      value.number = std::strtod(start, &end);
      if (end == start) Fail("expected a value");
      at_ += static_cast<std::size_t>(end - start);
    }
    return value;
  }

  // The table is ASCII: \u escapes beyond it are refused rather than encoded.
  std::string String() {
    if (at_ >= text_.size() || text_[at_] != '"') Fail("expected a string");
    ++at_;
    std::string out;
    for (;;) {
      if (at_ >= text_.size()) Fail("unterminated string");
      const char c = text_[at_++];
      if (c == '"') return out;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (at_ >= text_.size()) Fail("unterminated string");
      const char e = text_[at_++];
      // The two views run in parallel: the escape letter at index i becomes the character at index
      // i of to, so \n at index 5 gives a newline.
      const std::string_view from = "\"\\/bfnrt", to = "\"\\/\b\f\n\r\t";
      if (const auto i = from.find(e); i != std::string_view::npos) {
        out += to[i];
      } else if (e == 'u' && at_ + 4 <= text_.size()) {
        const long code = std::strtol(text_.substr(at_, 4).c_str(), nullptr, 16);
        if (code <= 0 || code > 0x7f) Fail("only ASCII \\u escapes are read");
        out += static_cast<char>(code);
        at_ += 4;
      } else {
        Fail("bad escape in a string");
      }
    }
  }

  std::string text_;
  std::size_t at_ = 0;
};

[[noreturn]] void Refuse(const std::string& where, const std::string& what) {
  throw std::runtime_error(where + ": " + what);
}

// True when every member's name is among names; an empty object passes, and no listed name is
// required.
bool HasOnly(const Json& object, std::initializer_list<std::string_view> names) {
  return std::all_of(object.object.begin(), object.object.end(), [&](const auto& member) {
    return std::find(names.begin(), names.end(), member.first) != names.end();
  });
}

// A key is an object with exactly one member: "text" with a string gives {false, text}, and "key"
// with a listed name gives {true, name}; anything else is refused.
TableKey ReadKey(const Json& entry, const std::string& where) {
  if (entry.type == Json::Type::kObject && entry.object.size() == 1) {
    const auto& [field, value] = entry.object[0];
    if (field == "text" && value.type == Json::Type::kString) return {false, value.string};
    if (field == "key" && value.type == Json::Type::kString &&
        std::find(kTableKeyNames.begin(), kTableKeyNames.end(), value.string) !=
            kTableKeyNames.end())
      return {true, value.string};
  }
  std::string names;
  // Builds " Enter Backspace ..." so the message shows each allowed name.
  for (const std::string& name : kTableKeyNames) names += " " + name;
  Refuse(where, "a key is {\"text\": ...} or {\"key\": one of" + names + "}");
}

std::string ScreenFile(const std::string& name) {
  // GAME_SCREENS_DIR comes from the build; the name "help" gives that directory plus "/help.txt".
  return std::string(GAME_SCREENS_DIR) + "/" + name + ".txt";
}

// A step checked whole: a misspelt field must fail the run, not drop a check.
TableStep ReadStep(const Json& entry, const std::string& where) {
  if (entry.type != Json::Type::kObject) Refuse(where, "a step is an object");
  if (!HasOnly(entry, {"keys", "screen", "rows", "still", "ends"})) Refuse(where, "unknown fields");
  TableStep step;
  if (const Json* keys = entry.Find("keys")) {
    if (keys->type != Json::Type::kArray) Refuse(where, "keys is a list");
    for (const Json& key : keys->array) step.keys.push_back(ReadKey(key, where));
  }
  // An ending step may carry only keys besides "ends", and it returns here, so it never has a
  // screen, expected rows or still time.
  if (const Json* ends = entry.Find("ends")) {
    if (ends->type != Json::Type::kBool || !ends->boolean || !HasOnly(entry, {"keys", "ends"}))
      Refuse(where, "\"ends\": true stands alone after the keys");
    step.ends = true;
    return step;
  }
  // Every other step needs a screen whose file exists, checked before LoadScreen reads it.
  const Json* screen = entry.Find("screen");
  if (screen == nullptr || screen->type != Json::Type::kString ||
      !std::filesystem::exists(ScreenFile(screen->string)))
    Refuse(where, "no expected screen of that name in " + std::string(GAME_SCREENS_DIR));
  step.screen = screen->string;
  // The expected screen starts as the stored one; entries in rows then replace single rows of it.
  step.want = LoadScreen(step.screen);
  if (const Json* rows = entry.Find("rows")) {
    if (rows->type != Json::Type::kObject)
      Refuse(where, "rows maps \"1\" to \"30\" to the row's text");
    for (const auto& [row, text] : rows->object) {
      const bool digits = !row.empty() && std::all_of(row.begin(), row.end(),
                                                      [](char c) { return c >= '0' && c <= '9'; });
      // Only one or two digits reach stoi, so it cannot overflow: "5" sets index 4, while "100" or
      // "0" gives 0 and is refused.
      const int number = digits && row.size() <= 2 ? std::stoi(row) : 0;
      if (number < 1 || number > 30 || text.type != Json::Type::kString)
        Refuse(where, "rows maps \"1\" to \"30\" to the row's text");
      step.want[static_cast<std::size_t>(number - 1)] = text.string;
    }
  }
  if (const Json* still = entry.Find("still")) {
    // The negated test also refuses NaN, which compares false with zero, along with zero and
    // negative times.
    if (still->type != Json::Type::kNumber || !(still->number > 0))
      Refuse(where, "still is a number of seconds");
    step.still = still->number;
  }
  return step;
}

}  // namespace

std::vector<TableGame> LoadGames(const std::string& path) {
  // Reads the whole file into memory, then parses it; a parse error is thrown again with the path
  // in front.
  std::ifstream file(path);
  if (!file) throw std::runtime_error(path + ": cannot be read");
  std::ostringstream text;
  text << file.rdbuf();
  Json table;
  try {
    table = JsonReader(text.str()).Document();
  } catch (const std::runtime_error& error) {
    Refuse(path, error.what());
  }
  const Json* games = table.type == Json::Type::kObject ? table.Find("games") : nullptr;
  if (games == nullptr || games->type != Json::Type::kArray || games->array.empty())
    Refuse(path, "expected {\"games\": [at least one game]}");
  std::vector<TableGame> read;
  for (const Json& entry : games->array) {
    const Json* name = entry.type == Json::Type::kObject ? entry.Find("name") : nullptr;
    const Json* steps = name != nullptr ? entry.Find("steps") : nullptr;
    if (name == nullptr || name->type != Json::Type::kString || steps == nullptr ||
        steps->type != Json::Type::kArray || !HasOnly(entry, {"name", "steps"}))
      Refuse(path, "a game is {\"name\": ..., \"steps\": [...]}");
    TableGame game{name->string, {}};
    for (const Json& step : steps->array) {
      // The step number counts from one, from the steps already read: the third step reads "step
      // 3".
      const std::string where =
          path + ": " + game.name + ", step " + std::to_string(game.steps.size() + 1);
      game.steps.push_back(ReadStep(step, where));
    }
    // The empty check comes first, so end() - 1 is never formed on an empty list; any ending step
    // before the last fails the game.
    if (game.steps.empty() || std::any_of(game.steps.begin(), game.steps.end() - 1,
                                          [](const TableStep& s) { return s.ends; }))
      Refuse(path, game.name + ": only the last step may end the program");
    // Game names must be unique, checked against every game read so far.
    if (std::any_of(read.begin(), read.end(),
                    [&](const TableGame& g) { return g.name == game.name; }))
      Refuse(path, "two games named " + game.name);
    read.push_back(std::move(game));
  }
  return read;
}

}  // namespace gametest
