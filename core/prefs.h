// The persistent key-value store of the game: 32-bit ints, 32-bit floats and strings.
//
// Reads and writes work on an in-memory copy, so a write is visible to later reads at once.
// Flush() commits every pending change to the backend in one transaction; with nothing pending it
// does no I/O at all. When a commit fails the pending changes are kept for the next Flush() and
// what was stored before stays intact. Writing the value a key already holds records nothing. A
// key stored with one type reads as missing through the other two. All calls are made on the main
// thread.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace furrow {

using PrefValue = std::variant<int32_t, float, std::string>;

// Equal type and value; floats compare by bits, so -0.0 differs from 0.0 and NaN equals itself.
bool SameValue(const PrefValue& a, const PrefValue& b);

// Changes since the last successful commit: clearAll first (DeleteAll was called), then every
// key in `set` is written (a value) or deleted (nullopt).
struct PrefChanges {
    bool clearAll = false;
    std::map<std::string, std::optional<PrefValue>> set;
    bool Empty() const { return !clearAll && set.empty(); }
};

// Where the values live between runs. Called only by Prefs.
class PrefsBackend {
public:
    virtual ~PrefsBackend() = default;
    // Fills `out` with every stored entry. Returns false and sets `error` when reading failed.
    virtual bool LoadAll(std::map<std::string, PrefValue>& out, std::string& error) = 0;
    // Applies `changes` atomically. Returns false and sets `error` when nothing was applied.
    virtual bool Commit(const PrefChanges& changes, std::string& error) = 0;
    // A sentence for the player about their saved data (restored from a copy, cannot be saved),
    // returned once; empty when there is nothing to say.
    [[nodiscard]] virtual std::string TakeNotice() { return {}; }
};

class Prefs {
public:
    // Without a backend the store lives in memory only (Flush succeeds and writes nothing).
    explicit Prefs(std::unique_ptr<PrefsBackend> backend = nullptr);

    int32_t GetInt(const std::string& key, int32_t defaultValue = 0) const;
    float GetFloat(const std::string& key, float defaultValue = 0.0f) const;
    std::string GetString(const std::string& key, const std::string& defaultValue = "") const;
    bool HasKey(const std::string& key) const;

    void SetInt(const std::string& key, int32_t value);
    void SetFloat(const std::string& key, float value);
    void SetString(const std::string& key, const std::string& value);
    // Adds `delta` to the int under `key` (0 when missing), saturating at the int32 range, so a
    // counter near its limit stays there instead of wrapping.
    void AddInt(const std::string& key, int32_t delta);
    void DeleteKey(const std::string& key);
    void DeleteAll();

    // Commits pending changes. Returns true when the store now holds every value (also when
    // nothing was pending); on failure keeps the pending changes and returns false. The first
    // failure logs one line, later ones stay quiet until a flush succeeds again (which logs
    // that it did), so a flush every frame on a full disk does not flood the log.
    bool Flush();
    bool HasPending() const { return !pending_.Empty(); }

    // What the backend has to tell the player, once (see PrefsBackend::TakeNotice).
    [[nodiscard]] std::string TakeNotice() {
        return backend_ ? backend_->TakeNotice() : std::string();
    }

    // Every current value, sorted by key (what `furrow prefs dump` and `print prefs` show).
    const std::map<std::string, PrefValue>& All() const { return values_; }

private:
    // Writes `value` to the copy and records it, unless the key already holds exactly that.
    void Store(const std::string& key, PrefValue value);

    std::unique_ptr<PrefsBackend> backend_;
    std::map<std::string, PrefValue> values_;
    PrefChanges pending_;
    bool failing_ = false;  // the last flush failed and said so
};

}  // namespace furrow
