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
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <thread>
#include <utility>

namespace toni {
namespace {

// Layout version kept in the file's user_version; a file with another one is not ours.
constexpr int k_layout_version = 1;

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
    std::string scratch; // one-value query results

    ~Connection() {
        for (sqlite3_stmt* statement : {select, upsert, erase, all}) sqlite3_finalize(statement);
        sqlite3_close(db);
    }

    // Why a file could not serve as a store, and whether setting it aside would help: it
    // would for a damaged store of ours, never for a lock held elsewhere, a failing disk or a
    // file that is not ours.
    struct Failure {
        std::string problem;
        bool damaged = false;
        bool busy = false; // another process is at work on the file: worth trying again
    };

    // What the file's schema says: nothing yet, our one table, or something else.
    enum class Layout { fresh, ours, foreign };

    // Opens and checks `path`; null with `failure` filled in when it cannot serve as a store.
    static std::unique_ptr<Connection> make(const std::string& path, int lock_wait_ms,
                                            bool for_writing, Failure& failure) {
        auto c = std::make_unique<Connection>();
        c->path = path;
        const auto fail = [&](std::string problem, bool damaged) {
            std::ranges::replace(problem, '\n', ' '); // reports may span lines; log lines must not
            failure = {std::move(problem), damaged, false};
            return nullptr;
        };
        // Only a file that reads as SQLite's can be a damaged store of ours.
        const auto sqlite_failed = [&] {
            const int code = sqlite3_errcode(c->db) & 0xff;
            fail(sqlite3_errmsg(c->db), code == SQLITE_NOTADB || code == SQLITE_CORRUPT);
            failure.busy = code == SQLITE_BUSY || code == SQLITE_LOCKED;
            return nullptr;
        };
        if (path != ":memory:") {
            if (std::string problem = not_a_database(path); !problem.empty())
                return fail(problem, false);
        }
        if (sqlite3_open_v2(path.c_str(), &c->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                            nullptr) != SQLITE_OK)
            return c->db ? sqlite_failed() : fail("out of memory", false);
        sqlite3_busy_timeout(c->db, lock_wait_ms);
        const bool read_only = sqlite3_db_readonly(c->db, "main") == 1;
        if (read_only && for_writing) return fail("the file is read-only", false);

        // Whose the file is, read without taking the write lock; nothing is changed in a file
        // that is not ours.
        Layout layout;
        if (!exec(c->db, "BEGIN") || !c->read_layout(layout) || !exec(c->db, "COMMIT"))
            return sqlite_failed();
        if (layout == Layout::foreign) return fail("another program's database", false);
        if (!read_only && !query(c->db, "PRAGMA journal_mode=WAL", c->scratch))
            return sqlite_failed();
        if (layout == Layout::fresh) {
            if (read_only) return fail("the file is read-only", false);
            // Another process may create the table meanwhile: look again under the lock.
            if (!exec(c->db, "BEGIN IMMEDIATE") || !c->read_layout(layout)) return sqlite_failed();
            if (layout == Layout::foreign) return fail("another program's database", false);
            const std::string create = std::string(k_create_table) +
                                       "; PRAGMA user_version=" + std::to_string(k_layout_version);
            if (layout == Layout::fresh && !exec(c->db, create.c_str())) return sqlite_failed();
            if (!exec(c->db, "COMMIT")) return sqlite_failed();
        }
        if (!exec(c->db, "PRAGMA synchronous=FULL") ||
            !query(c->db, "PRAGMA quick_check(1)", c->scratch))
            return sqlite_failed();
        if (c->scratch != "ok") return fail("corrupt: " + c->scratch, true);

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

    // Ours is exactly the one table we create under our layout version; an empty file is fresh.
    bool read_layout(Layout& layout) {
        sqlite3_stmt* schema = nullptr;
        if (!query(db, "PRAGMA user_version", scratch) ||
            sqlite3_prepare_v2(db, "SELECT type, name, sql FROM sqlite_schema", -1, &schema,
                               nullptr) != SQLITE_OK)
            return false;
        const int version = std::atoi(scratch.c_str());
        int rows = 0;
        bool our_table = false;
        int rc;
        while ((rc = sqlite3_step(schema)) == SQLITE_ROW) {
            ++rows;
            const auto text = [&](int column) {
                const auto* t = sqlite3_column_text(schema, column);
                return std::string_view(t ? reinterpret_cast<const char*>(t) : "");
            };
            our_table = text(0) == "table" && text(1) == "kv" && text(2) == k_create_table;
        }
        sqlite3_finalize(schema);
        if (rc != SQLITE_DONE) return false;
        layout = rows == 0 && version == 0                               ? Layout::fresh
                 : rows == 1 && our_table && version == k_layout_version ? Layout::ours
                                                                         : Layout::foreign;
        return true;
    }

    // Why `path` cannot be a SQLite database at all, or empty: a folder, a device, a file that
    // does not start with SQLite's header. An absent or empty file becomes a fresh store.
    static std::string not_a_database(const std::string& path) {
        namespace fs = std::filesystem;
        std::error_code error;
        const fs::file_status status = fs::status(path, error);
        if (status.type() == fs::file_type::not_found) return "";
        if (status.type() == fs::file_type::directory) return "it is a folder";
        if (status.type() != fs::file_type::regular) return "it is not a regular file";
        std::ifstream in(path, std::ios::binary);
        if (!in) return "it cannot be read";
        std::array<char, 16> header{};
        in.read(header.data(), header.size());
        if (in.gcount() == 0) return "";
        if (in.gcount() < static_cast<std::streamsize>(header.size()) ||
            std::string_view(header.data(), header.size()) !=
                std::string_view("SQLite format 3\0", 16))
            return "it is not a SQLite database";
        return "";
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

    // Runs one change: autocommit makes it one transaction, committed on return.
    bool commit(std::string_view key, bool erase_it, SettingKind kind, std::int64_t number,
                std::string_view text) const {
        sqlite3_stmt* statement = erase_it ? erase : upsert;
        bind_text(statement, 1, key);
        if (!erase_it) {
            sqlite3_bind_int(statement, 2, static_cast<int>(kind));
            if (kind == SettingKind::string_value)
                bind_text(statement, 3, text);
            else
                sqlite3_bind_int64(statement, 3, number);
        }
        const bool done = sqlite3_step(statement) == SQLITE_DONE;
        if (!done) log_failure(erase_it ? "delete" : "store", key);
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        if (done) persist_in_browser();
        return done;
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

// Opens `path`, setting a damaged store of ours aside once; null with `problem` when it cannot
// serve.
std::unique_ptr<SettingsStore::Connection> SettingsStore::connect(const std::string& path,
                                                                  int lock_wait_ms,
                                                                  bool for_writing,
                                                                  std::string& problem) {
    Connection::Failure failure;
    // Some lock conflicts (two processes creating the file at once) fail at once rather than
    // wait: try again until the wait is over.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(lock_wait_ms);
    for (;;) {
        if (auto connection = Connection::make(path, lock_wait_ms, for_writing, failure))
            return connection;
        if (!failure.busy || std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    problem = failure.problem;
    std::error_code error;
    if (!failure.damaged || path == ":memory:" || !std::filesystem::exists(path, error))
        return nullptr;
    const std::string aside = set_aside(path);
    if (aside.empty()) {
        problem += "; it could not be set aside";
        return nullptr;
    }
    auto connection = Connection::make(path, lock_wait_ms, for_writing, failure);
    if (!connection) {
        problem += "; it was set aside as " + aside + ", then " + failure.problem;
        return nullptr;
    }
    log_error("stored settings: " + path + " could not be used (" + problem +
              "); it was set aside as " + aside + " and play goes on from defaults");
    persist_in_browser();
    return connection;
}

SettingsStore SettingsStore::open(const std::string& path, int lock_wait_ms) {
    std::string problem;
    if (auto connection = connect(path, lock_wait_ms, true, problem))
        return SettingsStore(path, std::move(connection));
    log_error("stored settings: " + path + " could not be used (" + problem +
              "); settings are kept in memory for this run");
    Connection::Failure failure;
    return SettingsStore(path, Connection::make(":memory:", lock_wait_ms, true, failure));
}

std::optional<SettingsStore> SettingsStore::open_file(const std::string& path, bool for_writing,
                                                      std::string& problem, int lock_wait_ms) {
    if (auto connection = connect(path, lock_wait_ms, for_writing, problem))
        return SettingsStore(path, std::move(connection));
    return std::nullopt;
}

const SettingsStore::Pending* SettingsStore::pending_for(std::string_view key) const {
    for (const Pending& change : pending_)
        if (change.key == key) return &change;
    return nullptr;
}

bool SettingsStore::flush_pending() {
    auto change = pending_.begin();
    for (; change != pending_.end(); ++change) {
        if (!connection_->commit(change->key, change->erase, change->kind, change->number,
                                 change->text))
            break;
    }
    pending_.erase(pending_.begin(), change);
    return pending_.empty();
}

bool SettingsStore::write(std::string_view key, bool erase, SettingKind kind, std::int64_t number,
                          std::string_view text) {
    if ((pending_.empty() || flush_pending()) &&
        connection_->commit(key, erase, kind, number, text))
        return true;
    // Kept in order behind what is already waiting, one change a key.
    std::erase_if(pending_, [&](const Pending& change) { return change.key == key; });
    pending_.push_back({std::string(key), erase, kind, number, std::string(text)});
    return false;
}

int SettingsStore::get_int(std::string_view key, int default_value) const {
    if (const Pending* change = pending_for(key))
        return !change->erase && change->kind == SettingKind::int_value
                   ? static_cast<int>(change->number)
                   : default_value;
    return connection_->lookup(key, [&](sqlite3_stmt* row) {
        return holds(row, SettingKind::int_value) ? sqlite3_column_int(row, 1) : default_value;
    });
}

float SettingsStore::get_float(std::string_view key, float default_value) const {
    if (const Pending* change = pending_for(key))
        return !change->erase && change->kind == SettingKind::float_value
                   ? bits_float(change->number)
                   : default_value;
    return connection_->lookup(key, [&](sqlite3_stmt* row) {
        return holds(row, SettingKind::float_value) ? bits_float(sqlite3_column_int64(row, 1))
                                                    : default_value;
    });
}

std::string SettingsStore::get_string(std::string_view key, std::string_view default_value) const {
    if (const Pending* change = pending_for(key))
        return !change->erase && change->kind == SettingKind::string_value
                   ? change->text
                   : std::string(default_value);
    return connection_->lookup(key, [&](sqlite3_stmt* row) {
        return holds(row, SettingKind::string_value) ? column_string(row, 1)
                                                     : std::string(default_value);
    });
}

bool SettingsStore::set_int(std::string_view key, int value) {
    return write(key, false, SettingKind::int_value, value, {});
}

bool SettingsStore::set_float(std::string_view key, float value) {
    return write(key, false, SettingKind::float_value, float_bits(value), {});
}

bool SettingsStore::set_string(std::string_view key, std::string_view value) {
    return write(key, false, SettingKind::string_value, 0, value);
}

bool SettingsStore::has_key(std::string_view key) const {
    if (const Pending* change = pending_for(key)) return !change->erase;
    return connection_->lookup(key, [](sqlite3_stmt* row) { return row != nullptr; });
}

bool SettingsStore::delete_key(std::string_view key) {
    return write(key, true, SettingKind::int_value, 0, {});
}

std::vector<SettingEntry> SettingsStore::entries() const {
    std::vector<SettingEntry> result;
    sqlite3_stmt* all = connection_->all;
    int rc;
    while ((rc = sqlite3_step(all)) == SQLITE_ROW) {
        const int kind = sqlite3_column_int(all, 1);
        SettingEntry entry{column_string(all, 0), static_cast<SettingKind>(kind), {}};
        if (pending_for(entry.key)) continue; // the waiting change is what counts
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
    for (const Pending& change : pending_) {
        if (change.erase) continue;
        SettingEntry entry{change.key, change.kind, change.text};
        if (change.kind == SettingKind::int_value) entry.value = std::to_string(change.number);
        if (change.kind == SettingKind::float_value)
            entry.value = float_text(bits_float(change.number));
        result.push_back(std::move(entry));
    }
    std::sort(result.begin(), result.end(),
              [](const SettingEntry& a, const SettingEntry& b) { return a.key < b.key; });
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
