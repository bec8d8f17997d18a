#include "platform/prefs/settings_store.h"

#include "platform/core/log.h"

#include <sqlite3.h>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <utility>

namespace toni {
namespace {

// Layout version kept in the file's user_version; a file with another one is not ours.
constexpr int k_layout_version = 1;
// A second process (the `toni prefs` command) may hold the write lock for a moment; the game
// waits this long before it gives up on one write. Milliseconds.
constexpr int k_busy_wait_ms = 100;

constexpr const char* k_create_table =
    "CREATE TABLE kv(k TEXT PRIMARY KEY, kind INTEGER NOT NULL, v) WITHOUT ROWID";

// A string_view made from nothing has a null data pointer, which SQLite would store as NULL.
void bind_text(sqlite3_stmt* statement, int index, std::string_view text) {
    sqlite3_bind_text(statement, index, text.empty() ? "" : text.data(),
                      static_cast<int>(text.size()), SQLITE_STATIC);
}

// Runs `sql` (one statement) and hands back the first column of its first row, if any.
bool query(sqlite3* db, const char* sql, std::string& result) {
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(statement);
        const auto* text = rc == SQLITE_ROW ? sqlite3_column_text(statement, 0) : nullptr;
        result = text ? reinterpret_cast<const char*>(text) : "";
        if (rc == SQLITE_ROW) rc = SQLITE_DONE;
    }
    sqlite3_finalize(statement);
    return rc == SQLITE_DONE;
}

bool exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

std::string float_text(float value) {
    std::array<char, 32> text;
    auto end = std::to_chars(text.data(), text.data() + text.size(), value).ptr;
    return std::string(text.data(), end);
}

// Floats are kept as their 32-bit pattern, so every value (NaN and -0 too) comes back bit for bit.
std::int64_t float_bits(float value) {
    return std::bit_cast<std::uint32_t>(value);
}
float bits_float(std::int64_t bits) {
    return std::bit_cast<float>(static_cast<std::uint32_t>(bits));
}

// The browser keeps files in memory: after each change the page copies them to its persistent
// storage (and tells when they are there). Elsewhere the file is the storage.
void persist_in_browser() {
#ifdef __EMSCRIPTEN__
    EM_ASM({
        if (Module.toniPersist) Module.toniPersist();
    });
#endif
}

// Renames a damaged file out of the way (its WAL companions with it); "" when that failed.
std::string set_aside(const std::string& path) {
    namespace fs = std::filesystem;
    const std::string base = path + ".damaged-" + std::to_string(std::time(nullptr));
    std::string aside = base;
    std::error_code error;
    for (int n = 2; fs::exists(aside, error); ++n) aside = base + "-" + std::to_string(n);
    fs::rename(path, aside, error);
    if (error) return "";
    for (const char* companion : {"-wal", "-shm"}) {
        if (fs::exists(path + companion, error))
            fs::rename(path + companion, aside + companion, error);
    }
    return aside;
}

} // namespace

struct SettingsStore::Connection {
    std::string path; // for error lines
    sqlite3* db = nullptr;
    sqlite3_stmt* select = nullptr;
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* erase = nullptr;
    sqlite3_stmt* all = nullptr;

    ~Connection() {
        for (sqlite3_stmt* statement : {select, upsert, erase, all}) sqlite3_finalize(statement);
        sqlite3_close(db);
    }

    // Why a file could not serve as a store, and whether setting it aside would help: it
    // would for damaged content, not for a lock held elsewhere or a failing disk.
    struct Failure {
        std::string problem;
        bool damaged = false;
    };

    // Opens and checks `path`; null with `failure` filled in when it cannot serve as a store.
    static std::unique_ptr<Connection> make(const std::string& path, Failure& failure) {
        auto c = std::make_unique<Connection>();
        c->path = path;
        const auto fail = [&](std::string problem, bool damaged) {
            std::ranges::replace(problem, '\n', ' '); // reports may span lines; log lines must not
            failure = {std::move(problem), damaged};
            return nullptr;
        };
        const auto sqlite_failed = [&] {
            const int code = sqlite3_errcode(c->db) & 0xff;
            return fail(sqlite3_errmsg(c->db), code == SQLITE_NOTADB || code == SQLITE_CORRUPT ||
                                                   code == SQLITE_ERROR || code == SQLITE_CANTOPEN);
        };
        if (sqlite3_open_v2(path.c_str(), &c->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                            nullptr) != SQLITE_OK)
            return c->db ? sqlite_failed() : fail("out of memory", false);
        if (sqlite3_db_readonly(c->db, "main") == 1) return fail("the file is read-only", false);
        sqlite3_busy_timeout(c->db, k_busy_wait_ms);

        std::string text;
        if (!query(c->db, "PRAGMA journal_mode=WAL", text) ||
            !exec(c->db, "PRAGMA synchronous=FULL") || !exec(c->db, "BEGIN IMMEDIATE") ||
            !query(c->db, "PRAGMA user_version", text))
            return sqlite_failed();
        const int layout = std::atoi(text.c_str());
        if (!query(c->db, "SELECT count(*) FROM sqlite_schema", text)) return sqlite_failed();
        if (layout == 0 && text == "0") {
            const std::string create = std::string(k_create_table) +
                                       "; PRAGMA user_version=" + std::to_string(k_layout_version);
            if (!exec(c->db, create.c_str())) return sqlite_failed();
        } else if (layout != k_layout_version) {
            return fail("not a settings store (layout " + std::to_string(layout) + ")", true);
        }
        if (!exec(c->db, "COMMIT") || !query(c->db, "PRAGMA quick_check(1)", text))
            return sqlite_failed();
        if (text != "ok") return fail("corrupt: " + text, true);

        const std::pair<sqlite3_stmt**, const char*> statements[] = {
            {&c->select, "SELECT kind, v FROM kv WHERE k = ?1"},
            {&c->upsert, "INSERT INTO kv(k, kind, v) VALUES(?1, ?2, ?3) "
                         "ON CONFLICT(k) DO UPDATE SET kind = excluded.kind, v = excluded.v"},
            {&c->erase, "DELETE FROM kv WHERE k = ?1"},
            {&c->all, "SELECT k, kind, v FROM kv ORDER BY k"},
        };
        for (auto [statement, sql] : statements) {
            if (sqlite3_prepare_v3(c->db, sql, -1, SQLITE_PREPARE_PERSISTENT, statement, nullptr) !=
                SQLITE_OK)
                return sqlite_failed();
        }
        return c;
    }

    void log_failure(const char* what, std::string_view key) const {
        log_error(std::string("stored settings: could not ") + what + " \"" + std::string(key) +
                  "\" in " + path + ": " + sqlite3_errmsg(db));
    }

    // Runs the one-row lookup of `key` and hands the row (or null when absent) to `read`.
    template <typename Read>
    auto lookup(std::string_view key, Read read) const {
        bind_text(select, 1, key);
        const int rc = sqlite3_step(select);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) log_failure("read", key);
        auto result = read(rc == SQLITE_ROW ? select : nullptr);
        sqlite3_reset(select);
        sqlite3_clear_bindings(select);
        return result;
    }

    // Runs a bound write statement: autocommit makes it one transaction, committed on return.
    void write(sqlite3_stmt* statement, const char* what, std::string_view key) const {
        if (sqlite3_step(statement) != SQLITE_DONE) log_failure(what, key);
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        persist_in_browser();
    }

    void upsert_row(std::string_view key, SettingKind kind) const {
        bind_text(upsert, 1, key);
        sqlite3_bind_int(upsert, 2, static_cast<int>(kind));
        write(upsert, "store", key);
    }
};

namespace {

bool holds(sqlite3_stmt* row, SettingKind kind) {
    return row && sqlite3_column_int(row, 0) == static_cast<int>(kind);
}

std::string column_string(sqlite3_stmt* row, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row, column));
    return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(row, column)))
                : std::string();
}

SettingsStore* active_store = nullptr;

} // namespace

const char* setting_kind_name(SettingKind kind) {
    switch (kind) {
    case SettingKind::int_value:
        return "int";
    case SettingKind::float_value:
        return "float";
    case SettingKind::string_value:
        return "string";
    }
    return "?";
}

SettingsStore::SettingsStore(std::string path, std::unique_ptr<Connection> connection)
    : path_(std::move(path)), connection_(std::move(connection)) {}
SettingsStore::SettingsStore(SettingsStore&&) noexcept = default;
SettingsStore& SettingsStore::operator=(SettingsStore&&) noexcept = default;
SettingsStore::~SettingsStore() = default;

SettingsStore SettingsStore::open(const std::string& path) {
    Connection::Failure failure;
    if (auto connection = Connection::make(path, failure))
        return SettingsStore(path, std::move(connection));
    std::string problem = failure.problem;
    std::error_code error;
    if (failure.damaged && path != ":memory:" && std::filesystem::exists(path, error)) {
        if (const std::string aside = set_aside(path); aside.empty()) {
            problem += "; it could not be set aside";
        } else if (auto connection = Connection::make(path, failure)) {
            log_error("stored settings: " + path + " could not be used (" + problem +
                      "); it was set aside as " + aside + " and play goes on from defaults");
            persist_in_browser();
            return SettingsStore(path, std::move(connection));
        } else {
            problem += "; it was set aside as " + aside + ", then " + failure.problem;
        }
    }
    log_error("stored settings: " + path + " could not be used (" + problem +
              "); settings are kept in memory for this run");
    return SettingsStore(path, Connection::make(":memory:", failure));
}

int SettingsStore::get_int(std::string_view key, int default_value) const {
    return connection_->lookup(key, [&](sqlite3_stmt* row) {
        return holds(row, SettingKind::int_value) ? sqlite3_column_int(row, 1) : default_value;
    });
}

float SettingsStore::get_float(std::string_view key, float default_value) const {
    return connection_->lookup(key, [&](sqlite3_stmt* row) {
        return holds(row, SettingKind::float_value) ? bits_float(sqlite3_column_int64(row, 1))
                                                    : default_value;
    });
}

std::string SettingsStore::get_string(std::string_view key, std::string_view default_value) const {
    return connection_->lookup(key, [&](sqlite3_stmt* row) {
        return holds(row, SettingKind::string_value) ? column_string(row, 1)
                                                     : std::string(default_value);
    });
}

void SettingsStore::set_int(std::string_view key, int value) {
    sqlite3_bind_int(connection_->upsert, 3, value);
    connection_->upsert_row(key, SettingKind::int_value);
}

void SettingsStore::set_float(std::string_view key, float value) {
    sqlite3_bind_int64(connection_->upsert, 3, float_bits(value));
    connection_->upsert_row(key, SettingKind::float_value);
}

void SettingsStore::set_string(std::string_view key, std::string_view value) {
    bind_text(connection_->upsert, 3, value);
    connection_->upsert_row(key, SettingKind::string_value);
}

bool SettingsStore::has_key(std::string_view key) const {
    return connection_->lookup(key, [](sqlite3_stmt* row) { return row != nullptr; });
}

void SettingsStore::delete_key(std::string_view key) {
    bind_text(connection_->erase, 1, key);
    connection_->write(connection_->erase, "delete", key);
}

std::vector<SettingEntry> SettingsStore::entries() const {
    std::vector<SettingEntry> result;
    sqlite3_stmt* all = connection_->all;
    int rc;
    while ((rc = sqlite3_step(all)) == SQLITE_ROW) {
        const int kind = sqlite3_column_int(all, 1);
        SettingEntry entry{column_string(all, 0), static_cast<SettingKind>(kind), {}};
        switch (entry.kind) {
        case SettingKind::int_value:
            entry.value = std::to_string(sqlite3_column_int(all, 2));
            break;
        case SettingKind::float_value:
            entry.value = float_text(bits_float(sqlite3_column_int64(all, 2)));
            break;
        case SettingKind::string_value:
            entry.value = column_string(all, 2);
            break;
        default:
            continue; // a row of no kind we know reads as absent everywhere
        }
        result.push_back(std::move(entry));
    }
    if (rc != SQLITE_DONE) connection_->log_failure("list", "*");
    sqlite3_reset(all);
    return result;
}

std::string default_settings_path() {
    namespace fs = std::filesystem;
    fs::path folder;
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data == '/')
        folder = fs::path(data) / "toni";
    else if (const char* home = std::getenv("HOME"); home && *home)
        folder = fs::path(home) / ".local" / "share" / "toni";
    else
        return "settings.db";
    std::error_code error;
    fs::create_directories(folder, error);
    if (error)
        log_error("stored settings: could not create " + folder.string() + ": " + error.message());
    return (folder / "settings.db").string();
}

SettingsStore& stored_settings() {
    if (active_store) return *active_store;
    static SettingsStore fallback = SettingsStore::open(":memory:");
    return fallback;
}

void set_active_settings(SettingsStore* store) {
    active_store = store;
}

} // namespace toni
