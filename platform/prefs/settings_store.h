#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace toni {

// The kind a value was stored with; the numbers are what the file keeps.
enum class SettingKind { int_value = 1, float_value = 2, string_value = 3 };

// "int", "float" or "string".
const char* setting_kind_name(SettingKind kind);

struct SettingEntry {
    std::string key;
    SettingKind kind;
    std::string value; // as text; a float in its shortest form that reads back to the same float
};

// How long opening the store or one write waits for a lock another process holds (the game and
// the `toni prefs` command share the file). Milliseconds.
constexpr int k_settings_lock_wait_ms = 5000;

// The device's persistent key-value store: 32-bit ints, 32-bit floats and strings under exact,
// case-sensitive keys. Every set and delete is its own committed transaction before the call
// returns, so a crash or a kill loses nothing that was acknowledged. A failing service never
// throws: it writes one error line. A write that fails is kept in memory (reads see it) and
// retried before the next write.
class SettingsStore {
public:
    // ":memory:" gives a store that lives as long as the object. A settings store of ours that
    // is damaged is renamed to "<path>.damaged-<unix time>" and the store starts empty at
    // `path`. Anything else that cannot serve (a folder, a file that is not a SQLite database,
    // another program's database, a lock held past the wait, a read-only file, a missing
    // folder) is left as it is and the store lives in memory for this run. Either way one error
    // line says so.
    static SettingsStore open(const std::string& path, int lock_wait_ms = k_settings_lock_wait_ms);

    // As open(), never in memory instead: nothing and the reason when the file cannot serve.
    // With `for_writing` false a read-only file serves.
    static std::optional<SettingsStore> open_file(const std::string& path, bool for_writing,
                                                  std::string& problem,
                                                  int lock_wait_ms = k_settings_lock_wait_ms);

    SettingsStore(SettingsStore&&) noexcept;
    SettingsStore& operator=(SettingsStore&&) noexcept;
    ~SettingsStore();

    // The stored value when `key` holds one of that kind; otherwise the default.
    int get_int(std::string_view key, int default_value) const;
    float get_float(std::string_view key, float default_value) const;
    std::string get_string(std::string_view key, std::string_view default_value) const;

    // Creates or replaces the key, its kind included. True once it is committed; false when
    // it is kept for the next write to retry.
    bool set_int(std::string_view key, int value);
    bool set_float(std::string_view key, float value);
    bool set_string(std::string_view key, std::string_view value);

    // True for a value of any kind, an empty string included.
    bool has_key(std::string_view key) const;
    // Deleting an absent key does nothing. True once committed, as for a set.
    bool delete_key(std::string_view key);

    // Every value, sorted by key (byte order).
    std::vector<SettingEntry> entries() const;

    const std::string& path() const { return path_; }

private:
    struct Connection;
    // A write that did not reach the file yet.
    struct Pending {
        std::string key;
        bool erase = false;
        SettingKind kind = SettingKind::int_value;
        std::int64_t number = 0;
        std::string text;
    };
    SettingsStore(std::string path, std::unique_ptr<Connection> connection);
    static std::unique_ptr<Connection> connect(const std::string& path, int lock_wait_ms,
                                               bool for_writing, std::string& problem);
    // Commits one change, after any pending ones; keeps it pending when that fails.
    bool write(std::string_view key, bool erase, SettingKind kind, std::int64_t number,
               std::string_view text);
    bool flush_pending();
    const Pending* pending_for(std::string_view key) const;

    std::string path_;
    std::unique_ptr<Connection> connection_;
    std::vector<Pending> pending_;
};

// $XDG_DATA_HOME/toni/settings.db, else $HOME/.local/share/toni/settings.db; the folder is
// created. Without either variable, "settings.db" in the working folder.
std::string default_settings_path();

// The store the game's static code reaches. Until one is set (or after setting nullptr) it is
// a private in-memory store, so a caller never finds none. The caller keeps ownership.
SettingsStore& stored_settings();
void set_active_settings(SettingsStore* store);

} // namespace toni
