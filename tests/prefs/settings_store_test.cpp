/*
 * Exercises the SQLite-backed settings store directly: in memory for typed reads, replacement,
 * deletion and ordering, and on real files for what survives a reopen, a kill, damage or a lock.
 * The file tests share a fixture that makes a private folder and collects error lines through a
 * log sink, so a test can count what was reported. They tell three troubles apart: a damaged store
 * is moved aside and replaced, a foreign or unusable path makes the store work in memory, and a
 * busy file keeps the failed write for the next one. The last tests cover the default path and the
 * active store.
 */
#include "platform/core/log.h"
#include "platform/prefs/settings_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <bit>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <sys/wait.h>
#include <unistd.h>

namespace toni {
namespace {

namespace fs = std::filesystem;

std::string read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Overlays bytes at an offset and keeps the rest of the file: opening with in and out does not
// truncate, but it fails when the file is missing, and the second open then creates it. With at =
// 100, the first 100 bytes stay as they were.
void write_bytes(const fs::path& path, const std::string& bytes, std::streamoff at = 0) {
    std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
    if (!out) out.open(path, std::ios::binary | std::ios::out);
    out.seekp(at);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Kills a forked child when the test is done with it, or leaves early.
struct ChildProcess {
    pid_t pid;
    // Kills and reaps the child and returns its raw wait status. pid becomes -1 so that the
    // destructor's second call does nothing; the pid > 0 test matters, because kill() with 0 or -1
    // would signal a whole group of processes. A call with nothing left to kill returns 0.
    int end() {
        int status = 0;
        if (pid > 0 && kill(pid, SIGKILL) == 0) waitpid(pid, &status, 0);
        pid = -1;
        return status;
    }
    ~ChildProcess() { end(); }
};

// A private folder for one test's files, and the error lines written while it runs.
class SettingsFile : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "toni-prefs-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        path = (folder / "settings.db").string();
        sink = add_log_sink([this](const LogLine& line) {
            if (line.level == LogLevel::error) errors.push_back(line.text);
        });
    }
    void TearDown() override {
        // The sink's lambda holds this fixture's address, so it has to go before the fixture does.
        remove_log_sink(sink);
        fs::remove_all(folder);
    }

    fs::path folder;
    std::string path;
    std::vector<std::string> errors;
    int sink = 0;
};

TEST(SettingsStore, ReadsOnlyTheKindThatWasStored) {
    SettingsStore store = SettingsStore::open(":memory:");
    store.set_int("i", 7);
    store.set_float("f", 1.5f);
    store.set_string("s", "text");
    struct Row {
        const char* key;
        int as_int;
        float as_float;
        const char* as_string;
    };
    // The defaults -1 and "default" differ from the stored values, so a row shows whether a read
    // hit. Kinds are not converted: the int 7 read as a float gives the default, not 7.0.
    const Row rows[] = {
        {"i", 7, -1.0f, "default"},       {"f", -1, 1.5f, "default"},  {"s", -1, -1.0f, "text"},
        {"absent", -1, -1.0f, "default"}, {"I", -1, -1.0f, "default"}, // keys are case-sensitive
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        EXPECT_EQ(store.get_int(row.key, -1), row.as_int);
        EXPECT_EQ(store.get_float(row.key, -1.0f), row.as_float);
        EXPECT_EQ(store.get_string(row.key, "default"), row.as_string);
    }
}

TEST(SettingsStore, SetReplacesValueAndKind) {
    SettingsStore store = SettingsStore::open(":memory:");
    store.set_int("k", 3);
    store.set_string("k", "now a string");
    EXPECT_EQ(store.get_int("k", -1), -1);
    EXPECT_EQ(store.get_string("k", ""), "now a string");
    store.set_float("k", 2.0f);
    EXPECT_EQ(store.get_string("k", "gone"), "gone");
    // Three writes under one key leave one entry, of the last kind written.
    ASSERT_EQ(store.entries().size(), 1u);
    EXPECT_EQ(store.entries()[0].kind, SettingKind::float_value);
}

TEST(SettingsStore, HasKeyAndDelete) {
    SettingsStore store = SettingsStore::open(":memory:");
    store.set_string("blank", "");
    EXPECT_TRUE(store.has_key("blank"));
    // A stored empty string is a value of its own and must not turn into the default.
    EXPECT_EQ(store.get_string("blank", "default"), "");
    EXPECT_FALSE(store.has_key("absent"));
    store.delete_key("absent");
    store.delete_key("blank");
    EXPECT_FALSE(store.has_key("blank"));
    EXPECT_TRUE(store.entries().empty());
}

TEST(SettingsStore, EntriesSortedByKeyWithValuesAsText) {
    SettingsStore store = SettingsStore::open(":memory:");
    store.set_string("b", "two words");
    store.set_int("a", -12);
    store.set_float("B", 0.1f);
    // Keys sort by byte, not alphabetically: "B" (66) comes before "a" (97). The float is printed
    // as the short "0.1" rather than with the digits of its binary value.
    const auto entries = store.entries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].key, "B");
    EXPECT_EQ(entries[0].value, "0.1");
    EXPECT_EQ(entries[1].key, "a");
    EXPECT_EQ(entries[1].value, "-12");
    EXPECT_EQ(entries[2].key, "b");
    EXPECT_EQ(entries[2].value, "two words");
}

TEST_F(SettingsFile, ValuesSurviveReopeningExactly) {
    // Values that a detour through text or double arithmetic could easily alter: a negative zero,
    // the smallest denormal, an infinity, a NaN. They are compared by bit pattern below, since NaN
    // never equals itself and -0.0 equals 0.0.
    const float floats[] = {0.1f,
                            -0.0f,
                            1.0f / 3.0f,
                            std::numeric_limits<float>::denorm_min(),
                            std::numeric_limits<float>::max(),
                            -std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN(),
                            16777215.0f};
    using namespace std::string_literals;
    // The s suffix keeps the whole literal; built from a plain char pointer, the string would end
    // at the embedded NUL.
    const std::string odd_string = "nul\0inside, \xd8\xb9\xd8\xb1\xd8\xa8\xd9\x8a"s;
    {
        // This store closes at the end of the block, so the reads below come from the file.
        SettingsStore store = SettingsStore::open(path);
        for (std::size_t i = 0; i < std::size(floats); ++i)
            store.set_float("f" + std::to_string(i), floats[i]);
        store.set_int("min", INT_MIN);
        store.set_int("max", INT_MAX);
        store.set_string("odd", odd_string);
        store.set_string("", "empty key");
    }
    SettingsStore store = SettingsStore::open(path);
    for (std::size_t i = 0; i < std::size(floats); ++i) {
        const float read = store.get_float("f" + std::to_string(i), 42.0f);
        EXPECT_EQ(std::bit_cast<std::uint32_t>(read), std::bit_cast<std::uint32_t>(floats[i]))
            << floats[i];
    }
    // The text in an entry must parse back to the same float. NaN is skipped because EXPECT_EQ
    // could not succeed on it.
    for (const SettingEntry& entry : store.entries()) {
        if (entry.kind != SettingKind::float_value || entry.value == "nan") continue;
        EXPECT_EQ(std::strtof(entry.value.c_str(), nullptr), store.get_float(entry.key, 0.0f))
            << entry.key << " printed as " << entry.value;
    }
    EXPECT_EQ(store.get_int("min", 0), INT_MIN);
    EXPECT_EQ(store.get_int("max", 0), INT_MAX);
    EXPECT_EQ(store.get_string("odd", ""), odd_string);
    EXPECT_EQ(store.get_string("", ""), "empty key");
    EXPECT_TRUE(errors.empty());
}

// A child process writes and reports each write as soon as the call returns; it is killed
// mid-stream. Every reported write must be in the file.
TEST_F(SettingsFile, AcknowledgedWritesSurviveAKill) {
    int pipe_ends[2];
    ASSERT_EQ(pipe(pipe_ends), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipe_ends[0]);
        SettingsStore store = SettingsStore::open(path);
        for (int i = 0; i < 1'000'000; ++i) {
            const std::string key = "k" + std::to_string(i);
            if (i % 3 == 0) store.set_int(key, i);
            if (i % 3 == 1) store.set_float(key, static_cast<float>(i) * 0.5f);
            if (i % 3 == 2) store.set_string(key, "v" + std::to_string(i));
            // The number goes out after the set call has returned, so receiving i means that write
            // i was acknowledged. The write in progress at the kill may be lost without failing
            // the test.
            if (write(pipe_ends[1], &i, sizeof i) != sizeof i) _exit(1);
        }
        _exit(0);
    }
    // The parent has to close its copy of the write end; otherwise the draining loop after the
    // kill would never reach end of file and would block.
    close(pipe_ends[1]);
    ChildProcess writer{child};
    int acknowledged = -1;
    int i = 0;
    while (acknowledged < 40 && read(pipe_ends[0], &i, sizeof i) == sizeof i) acknowledged = i;
    const int status = writer.end();
    // Shows that the child was cut off by the signal and had not finished or given up by itself.
    ASSERT_TRUE(WIFSIGNALED(status));
    // Writes reported between our last read and the kill count too.
    while (read(pipe_ends[0], &i, sizeof i) == sizeof i) acknowledged = i;
    close(pipe_ends[0]);
    ASSERT_GE(acknowledged, 40);

    SettingsStore store = SettingsStore::open(path);
    // Mirrors the child's choice of kind by remainder: 39 is the int 39, 40 (40 % 3 = 1) is the
    // float 20.0, and 41 is the string "v41".
    for (int k = 0; k <= acknowledged; ++k) {
        const std::string key = "k" + std::to_string(k);
        SCOPED_TRACE(key);
        switch (k % 3) {
        case 0:
            ASSERT_EQ(store.get_int(key, -1), k);
            break;
        case 1:
            ASSERT_EQ(store.get_float(key, -1.0f), static_cast<float>(k) * 0.5f);
            break;
        default:
            ASSERT_EQ(store.get_string(key, ""), "v" + std::to_string(k));
        }
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(SettingsFile, DamagedFileIsSetAsideAndPlayGoesOn) {
    // Both damages leave the start of the file intact, so it is still recognisable as a SQLite
    // database. The first keeps the 100-byte header and overwrites what follows; the second keeps
    // the first 4096 bytes and overwrites the rest without changing the length, for example 36864
    // bytes from offset 4096 in a file of 40960.
    const std::pair<const char*, std::function<void()>> damages[] = {
        {"layout unreadable",
         [&] {
             { SettingsStore::open(path).set_int("Money", 1); }
             // SQLite's header, then a schema page of nonsense.
             write_bytes(path, std::string(3000, '\x5a'), 100);
         }},
        {"corrupt pages",
         [&] {
             {
                 // The store has to be closed before the damage: closing the last connection moves
                 // the write-ahead log into the main file, which is the one overwritten.
                 SettingsStore store = SettingsStore::open(path);
                 for (int i = 0; i < 300; ++i)
                     store.set_string("key" + std::to_string(i), std::string(100, 'v'));
             }
             const auto size = static_cast<std::size_t>(fs::file_size(path));
             // Makes sure that more than 4096 bytes lie behind the part that is kept.
             ASSERT_GT(size, 8192u);
             write_bytes(path, std::string(size - 4096, '\x5a'), 4096);
         }},
    };
    for (const auto& [name, damage] : damages) {
        SCOPED_TRACE(name);
        for (const auto& file : fs::directory_iterator(folder)) fs::remove(file.path());
        damage();
        // Read after the damage, because the copy set aside must match the damaged file byte for
        // byte.
        const std::string original = read_bytes(path);
        errors.clear();

        SettingsStore store = SettingsStore::open(path);

        std::vector<fs::path> aside;
        for (const auto& file : fs::directory_iterator(folder))
            if (file.path().filename().string().starts_with("settings.db.damaged-"))
                aside.push_back(file.path());
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(read_bytes(aside[0]), original);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(path), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find(aside[0].string()), std::string::npos) << errors[0];

        EXPECT_TRUE(store.entries().empty());
        store.set_int("Money", 300);
        // A second store on the same path shows that the new value is in the file and not just in
        // the first store's memory, and that the replacement opens without another error.
        SettingsStore reopened = SettingsStore::open(path);
        EXPECT_EQ(reopened.get_int("Money", 0), 300);
        EXPECT_EQ(errors.size(), 1u);
    }
}

// Another process holds the write lock (byte 120 of the WAL index, per the SQLite file format)
// for longer than a write waits: the write fails with one error line and is kept, reads see it,
// the next write once the lock is free commits both, and a store opened meanwhile does not take
// the busy file for a damaged one.
TEST_F(SettingsFile, BusyFileKeepsAFailedWriteAndRetriesItAtTheNextWrite) {
    constexpr int k_wait_ms = 100;
    SettingsStore store = SettingsStore::open(path, k_wait_ms);
    store.set_int("Money", 100);
    int pipe_ends[2];
    ASSERT_EQ(pipe(pipe_ends), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Locks the byte in the -shm file directly, without SQLite. That file exists because the
        // parent's store is open and has written. The lock is taken in a child since fcntl() locks
        // belong to a process and would not block the process that holds them.
        const int index = ::open((path + "-shm").c_str(), O_RDWR);
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        lock.l_start = 120;
        lock.l_len = 1;
        const char locked = index >= 0 && fcntl(index, F_SETLK, &lock) == 0 ? 'y' : 'n';
        if (write(pipe_ends[1], &locked, 1) != 1) _exit(1);
        // Holds the lock until the parent kills this process; the kernel then drops it, so there
        // is no unlock step.
        pause();
        _exit(0);
    }
    ChildProcess holder{child};
    char locked = 'n';
    ASSERT_EQ(read(pipe_ends[0], &locked, 1), 1);
    ASSERT_EQ(locked, 'y');

    EXPECT_FALSE(store.set_int("Money", 200));
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_EQ(store.get_int("Money", 0), 200);
    // A second store sees the committed 100, while the first answers 200 from the value it kept.
    EXPECT_EQ(SettingsStore::open(path, k_wait_ms).get_int("Money", 0), 100);
    EXPECT_TRUE(fs::exists(path));

    // end() also waits for the child, so the lock is gone before the next write. That write is for
    // Health, yet Money must reach the file with it as 200.
    holder.end();
    close(pipe_ends[0]);
    close(pipe_ends[1]);
    EXPECT_TRUE(store.set_int("Health", 50));
    EXPECT_EQ(errors.size(), 1u);
    SettingsStore reopened = SettingsStore::open(path);
    EXPECT_EQ(reopened.get_int("Money", 0), 200);
    EXPECT_EQ(reopened.get_int("Health", 0), 50);
    for (const auto& file : fs::directory_iterator(folder))
        EXPECT_EQ(file.path().string().find("damaged"), std::string::npos) << file.path();
}

// Only a damaged store of ours is set aside: anything else at the path is refused and left
// exactly as it was, and the game plays on in memory.
TEST_F(SettingsFile, WhatIsNotOursIsRefusedAndLeftAlone) {
    const auto foreign_database = [&](const char* sql) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    };
    struct Case {
        const char* name;
        std::function<void()> make;
        const char* problem;
    };
    // Each problem is a fragment the reported reason must contain. The garbage file differs from
    // the damaged ones above in having no SQLite header, so it is refused and not moved aside. The
    // last case shows that a table named kv is not enough to be taken for our own.
    const Case cases[] = {
        {"folder",
         [&] {
             fs::create_directory(path);
             write_bytes(fs::path(path) / "inside.txt", "kept");
         },
         "it is a folder"},
        {"text file", [&] { write_bytes(path, "Money=250\n"); }, "not a SQLite database"},
        {"garbage", [&] { write_bytes(path, std::string(5000, '\x5a')); }, "not a SQLite database"},
        {"another program's database",
         [&] { foreign_database("CREATE TABLE notes(t TEXT); INSERT INTO notes VALUES('mine')"); },
         "another program's database"},
        {"our table under another layout",
         [&] {
             foreign_database("CREATE TABLE kv(k TEXT PRIMARY KEY, kind INTEGER NOT NULL, v) "
                              "WITHOUT ROWID; PRAGMA user_version=7");
         },
         "another program's database"},
    };
    // Joins every path with its contents, so a new, renamed, removed or altered file changes the
    // string.
    const auto snapshot = [&] {
        std::string all;
        for (const auto& file : fs::recursive_directory_iterator(folder))
            all += file.path().string() + "=" +
                   (file.is_regular_file() ? read_bytes(file.path()) : "") + ";";
        return all;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder);
        fs::create_directory(folder);
        c.make();
        const std::string before = snapshot();
        errors.clear();

        std::string problem;
        EXPECT_FALSE(SettingsStore::open_file(path, false, problem).has_value());
        EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
        SettingsStore store = SettingsStore::open(path);
        // One line for both attempts together: open_file() hands its reason back through problem,
        // and open() logs it and carries on in memory, where set_int() still reports success.
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(path), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find("kept in memory"), std::string::npos) << errors[0];
        EXPECT_TRUE(store.set_int("Money", 300));
        EXPECT_EQ(store.get_int("Money", 0), 300);
        EXPECT_EQ(snapshot(), before);
    }
}

TEST_F(SettingsFile, UnusablePlaceFallsBackToMemory) {
    SettingsStore store = SettingsStore::open((folder / "no such folder" / "settings.db").string());
    ASSERT_EQ(errors.size(), 1u);
    store.set_string("Language", "EN");
    EXPECT_EQ(store.get_string("Language", "AR"), "EN");
}

TEST_F(SettingsFile, DefaultPathFollowsTheDataFolder) {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    // Copied because the pointers from getenv() may not survive the setenv() calls below.
    const std::string saved_xdg = xdg ? xdg : "", saved_home = home ? home : "";

    setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
    // The call creates the folder as well as naming the file, as the next check shows.
    EXPECT_EQ(default_settings_path(), (folder / "data" / "toni" / "settings.db").string());
    EXPECT_TRUE(fs::is_directory(folder / "data" / "toni"));

    unsetenv("XDG_DATA_HOME");
    setenv("HOME", folder.c_str(), 1);
    EXPECT_EQ(default_settings_path(),
              (folder / ".local" / "share" / "toni" / "settings.db").string());
    EXPECT_TRUE(fs::is_directory(folder / ".local" / "share" / "toni"));

    if (xdg) setenv("XDG_DATA_HOME", saved_xdg.c_str(), 1);
    if (home) setenv("HOME", saved_home.c_str(), 1);
}

TEST(ActiveSettings, FallsBackToAPrivateStore) {
    set_active_settings(nullptr);
    stored_settings().set_int("Money", 5);
    SettingsStore mine = SettingsStore::open(":memory:");
    set_active_settings(&mine);
    EXPECT_EQ(&stored_settings(), &mine);
    EXPECT_FALSE(stored_settings().has_key("Money"));
    // The active store is held by address, so it has to be reset before mine is destroyed. The
    // fallback keeps its contents while another store is active: the 5 written at the start is
    // still there.
    set_active_settings(nullptr);
    EXPECT_EQ(stored_settings().get_int("Money", 0), 5);
}

} // namespace
} // namespace toni
