#pragma once

#include <memory>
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

// The device's persistent key-value store: 32-bit ints, 32-bit floats and strings under exact,
// case-sensitive keys. Every set and delete is its own committed transaction before the call
// returns, so a crash or a kill loses nothing that was acknowledged. A failing service never
// throws: it writes one error line, a read returns its default and a write does nothing.
class SettingsStore {
public:
    // ":memory:" gives a store that lives as long as the object. A file that cannot be used
    // (not a database, another layout, corrupt) is renamed to "<path>.damaged-<unix time>" and
    // the store starts empty at `path`. A file that cannot be used for any other reason (locked
    // elsewhere, a failing disk, a missing folder) leaves the store in memory for this run.
    // Either way one error line says so.
    static SettingsStore open(const std::string& path);

    SettingsStore(SettingsStore&&) noexcept;
    SettingsStore& operator=(SettingsStore&&) noexcept;
    ~SettingsStore();

    // The stored value when `key` holds one of that kind; otherwise the default.
    int get_int(std::string_view key, int default_value) const;
    float get_float(std::string_view key, float default_value) const;
    std::string get_string(std::string_view key, std::string_view default_value) const;

    // Creates or replaces the key, its kind included.
    void set_int(std::string_view key, int value);
    void set_float(std::string_view key, float value);
    void set_string(std::string_view key, std::string_view value);

    // True for a value of any kind, an empty string included.
    bool has_key(std::string_view key) const;
    // Deleting an absent key does nothing.
    void delete_key(std::string_view key);

    // Every value, sorted by key (byte order).
    std::vector<SettingEntry> entries() const;

    const std::string& path() const { return path_; }

private:
    struct Connection;
    SettingsStore(std::string path, std::unique_ptr<Connection> connection);

    std::string path_;
    std::unique_ptr<Connection> connection_;
};

// $XDG_DATA_HOME/toni/settings.db, else $HOME/.local/share/toni/settings.db; the folder is
// created. Without either variable, "settings.db" in the working folder.
std::string default_settings_path();

// The store the game's static code reaches. Until one is set (or after setting nullptr) it is
// a private in-memory store, so a caller never finds none. The caller keeps ownership.
SettingsStore& stored_settings();
void set_active_settings(SettingsStore* store);

} // namespace toni
