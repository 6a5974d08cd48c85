#include "core/prefs.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "core/log.h"

namespace furrow {

bool SameValue(const PrefValue& a, const PrefValue& b) {
    if (a.index() != b.index()) return false;
    if (const float* fa = std::get_if<float>(&a)) {
        float fb = std::get<float>(b);
        return std::memcmp(fa, &fb, sizeof(float)) == 0;
    }
    return a == b;
}

Prefs::Prefs(std::unique_ptr<PrefsBackend> backend) : backend_(std::move(backend)) {
    if (!backend_) return;
    std::string error;
    std::map<std::string, PrefValue> loaded;
    if (backend_->LoadAll(loaded, error)) {
        values_ = std::move(loaded);
    } else {
        Log::Error("Could not load settings: " + error + "; the game starts with empty settings.");
    }
}

namespace {
// The value under `key` when it is stored with type T; a value of another type reads as absent.
template <class T>
const T* Find(const std::map<std::string, PrefValue>& values, const std::string& key) {
    auto it = values.find(key);
    return it == values.end() ? nullptr : std::get_if<T>(&it->second);
}
}  // namespace

int32_t Prefs::GetInt(const std::string& key, int32_t defaultValue) const {
    const int32_t* value = Find<int32_t>(values_, key);
    return value ? *value : defaultValue;
}

float Prefs::GetFloat(const std::string& key, float defaultValue) const {
    const float* value = Find<float>(values_, key);
    return value ? *value : defaultValue;
}

std::string Prefs::GetString(const std::string& key, const std::string& defaultValue) const {
    const std::string* value = Find<std::string>(values_, key);
    return value ? *value : defaultValue;
}

void Prefs::AddInt(const std::string& key, int32_t delta) {
    int64_t sum = int64_t{GetInt(key)} + delta;
    sum = std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX);
    SetInt(key, static_cast<int32_t>(sum));
}

bool Prefs::HasKey(const std::string& key) const {
    return values_.count(key) != 0;
}

void Prefs::Store(const std::string& key, PrefValue value) {
    // Re-storing what is already there is common (settings screens save on close) and must not
    // turn into disk writes: the in-memory copy already matches the store or a pending change.
    auto it = values_.find(key);
    if (it != values_.end() && SameValue(it->second, value)) return;
    values_[key] = value;
    pending_.set[key] = std::move(value);
}

void Prefs::SetInt(const std::string& key, int32_t value) {
    Store(key, value);
}

void Prefs::SetFloat(const std::string& key, float value) {
    Store(key, value);
}

void Prefs::SetString(const std::string& key, const std::string& value) {
    Store(key, value);
}

void Prefs::DeleteKey(const std::string& key) {
    values_.erase(key);
    // Recorded even for keys this copy does not hold: the store may have rows it could not read.
    pending_.set[key] = std::nullopt;
}

void Prefs::DeleteAll() {
    values_.clear();
    pending_.set.clear();
    pending_.clearAll = true;
}

bool Prefs::Flush() {
    if (pending_.Empty()) return true;
    if (!backend_) {
        pending_ = PrefChanges{};
        return true;
    }
    std::string error;
    if (!backend_->Commit(pending_, error)) {
        if (!failing_) Log::Error("Could not save settings: " + error);
        failing_ = true;
        return false;
    }
    pending_ = PrefChanges{};
    if (failing_) Log::Info("Settings are saved again.");
    failing_ = false;
    return true;
}

}  // namespace furrow
