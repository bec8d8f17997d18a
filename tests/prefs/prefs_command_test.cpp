/*
 * Runs the settings command in-process and checks its exit code and its output: 0 for success, 1
 * for an absent key, 2 for bad usage or a bad value, 3 for a store that cannot be used or written.
 * The first test plays a whole session against one file. The others start from a folder with Money
 * = 250, call the command through run() and confirm with money() what really reached the file.
 * Forked children act as a competing writer and as an unprivileged user.
 */
#include "app/prefs_command.h"
#include "platform/prefs/settings_store.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sqlite3.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace toni {
namespace {

namespace fs = std::filesystem;

// One session at the command line, run in order against one file.
TEST(PrefsCommand, SessionAgainstOneFile) {
    // mkdtemp() replaces the XXXXXX inside this buffer, so it needs a writable string, and
    // afterwards pattern holds the real folder name.
    std::string pattern = (fs::temp_directory_path() / "toni-prefs-command-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::string path = (fs::path(pattern) / "settings.db").string();

    struct Step {
        std::vector<std::string> args;
        int exit_code;
        const char* out;
    };
    // Order matters, since later rows see what earlier ones stored. A dump sorts by bytes, which
    // puts blank after Money, and escapes tab, newline and backslash to keep one entry a line,
    // while get prints them raw. 3000000000 is above INT_MAX (2147483647) and 1e60 above the
    // largest float (about 3.4e38), so both are refused; the later get of bad exits 1, showing
    // that no refused set left a value. Deleting an absent key still succeeds.
    const Step steps[] = {
        {{"set", "Money", "int", "250"}, 0, ""},
        {{"set", "Health", "float", "62.5"}, 0, ""},
        {{"set", "Language", "string", "EN"}, 0, ""},
        {{"set", "blank", "string", ""}, 0, ""},
        {{"get", "Money"}, 0, "250\n"},
        {{"get", "Health"}, 0, "62.5\n"},
        {{"get", "blank"}, 0, "\n"},
        {{"get", "money"}, 1, ""},
        {{"dump"},
         0,
         "Health\tfloat\t62.5\nLanguage\tstring\tEN\nMoney\tint\t250\nblank\tstring\t\n"},
        {{"set", "odd\tkey", "string", "a\tb\nc\\d"}, 0, ""},
        {{"get", "odd\tkey"}, 0, "a\tb\nc\\d\n"},
        {{"dump"},
         0,
         "Health\tfloat\t62.5\nLanguage\tstring\tEN\nMoney\tint\t250\nblank\tstring\t\n"
         "odd\\tkey\tstring\ta\\tb\\nc\\\\d\n"},
        {{"delete", "odd\tkey"}, 0, ""},
        {{"set", "bad", "int", "12x"}, 2, ""},
        {{"set", "bad", "int", "3000000000"}, 2, ""},
        {{"set", "bad", "int", ""}, 2, ""},
        {{"set", "bad", "float", "1e60"}, 2, ""},
        {{"set", "bad", "float", "nan"}, 2, ""},
        {{"set", "bad", "bool", "1"}, 2, ""},
        {{"set", "bad", "int"}, 2, ""},
        {{"get", "bad"}, 1, ""},
        {{"delete", "Money"}, 0, ""},
        {{"delete", "Money"}, 0, ""},
        {{"get", "Money"}, 1, ""},
        {{"list"}, 2, ""},
        {{}, 2, ""},
    };
    for (const Step& step : steps) {
        std::string line;
        for (const auto& word : step.args) line += word + " ";
        SCOPED_TRACE(line);
        std::vector<std::string> args = step.args;
        args.insert(args.end(), {"--prefs", path});
        std::ostringstream out, err;
        EXPECT_EQ(run_prefs_command(args, out, err), step.exit_code);
        EXPECT_EQ(out.str(), step.out);
        // Error text and a nonzero exit go together, so even a get of an absent key has to write
        // something to err.
        EXPECT_EQ(err.str().empty(), step.exit_code == 0) << err.str();
    }
    std::ostringstream out, err;
    EXPECT_EQ(run_prefs_command({"get", "Language", "--prefs=" + path}, out, err), 0);
    EXPECT_EQ(out.str(), "EN\n");
    for (std::vector<std::string> args : {std::vector<std::string>{"dump", "--prefs"},
                                          std::vector<std::string>{"dump", "--prefs="}})
        EXPECT_EQ(run_prefs_command(args, out, err), 2);
    fs::remove_all(pattern);
}

// A private folder holding a store with Money = 250.
class PrefsFile : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "toni-prefs-file-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        path = (folder / "settings.db").string();
        ASSERT_EQ(run({"set", "Money", "int", "250"}), 0);
    }
    void TearDown() override {
        // Removing entries needs write permission on the folder, which a test may have taken away.
        fs::permissions(folder, fs::perms::owner_all);
        fs::remove_all(folder);
    }
    int run(std::vector<std::string> args) {
        args.insert(args.end(), {"--prefs", path});
        out.str("");
        err.str("");
        return run_prefs_command(args, out, err);
    }
    // What the file holds, read as another process would.
    std::string money() {
        std::string problem;
        // A fresh store reads the file itself. -1 stands for a missing Money, and a failed open
        // returns its reason, so a comparison with "250" then fails with a readable message.
        auto store = SettingsStore::open_file(path, false, problem);
        return store ? std::to_string(store->get_int("Money", -1)) : "unreadable: " + problem;
    }

    fs::path folder;
    std::string path;
    std::ostringstream out, err;
};

// A second process holds the write lock: reads go on meanwhile; a set waits for it, fails with
// 3 and changes nothing when it is held past the wait, and succeeds once it is released.
TEST_F(PrefsFile, WaitsForAnotherWriterAndExitsZeroOnlyWhenStored) {
    // One pipe for each direction: the child reports on to_parent whether it has the lock, then
    // waits on to_child for the word to commit.
    int to_child[2], to_parent[2];
    ASSERT_EQ(pipe(to_child), 0);
    ASSERT_EQ(pipe(to_parent), 0);
    const pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        sqlite3* db = nullptr;
        char go = 0;
        // BEGIN IMMEDIATE takes SQLite's write lock at once, and the row inserted here stays
        // invisible to other connections until the COMMIT.
        const bool locked =
            sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
            sqlite3_exec(db, "BEGIN IMMEDIATE; INSERT INTO kv VALUES('Writer', 1, 7)", nullptr,
                         nullptr, nullptr) == SQLITE_OK;
        if (write(to_parent[1], locked ? "y" : "n", 1) != 1 || read(to_child[0], &go, 1) != 1)
            _exit(1);
        usleep(500'000); // the parent's set is waiting by now
        // _exit() ends the child here without running the test framework's or the fixture's
        // cleanup, which belongs to the parent.
        _exit(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK ? 0 : 1);
    }
    char locked = 0;
    ASSERT_EQ(read(to_parent[0], &locked, 1), 1);
    ASSERT_EQ(locked, 'y');

    EXPECT_EQ(run({"dump"}), 0);
    EXPECT_EQ(out.str(), "Money\tint\t250\n");
    EXPECT_EQ(run({"get", "Money"}), 0);
    // The child is still blocked on its pipe, so the lock cannot be released during this call and
    // the wait has to run out.
    EXPECT_EQ(run({"set", "Money", "int", "400"}), 3);
    EXPECT_NE(err.str().find("was not stored"), std::string::npos) << err.str();
    EXPECT_EQ(money(), "250");

    // The go-ahead is sent before the set, and the child commits half a second later, so the set
    // has to outlast that half second.
    ASSERT_EQ(write(to_child[1], "g", 1), 1);
    EXPECT_EQ(run({"set", "Money", "int", "500"}), 0) << err.str();
    int status = 0;
    waitpid(writer, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(money(), "500");
    EXPECT_EQ(run({"get", "Writer"}), 0);
    EXPECT_EQ(out.str(), "7\n");
    for (int fd : {to_child[0], to_child[1], to_parent[0], to_parent[1]}) close(fd);
}

// What is not a settings store of ours is refused with 3 by every command and left as it was.
TEST_F(PrefsFile, WhatIsNotOursIsRefusedAndLeftAlone) {
    const fs::path folder_store = folder / "a folder", text_store = folder / "notes.txt";
    fs::create_directory(folder_store);
    { std::ofstream(folder_store / "inside") << "kept"; }
    { std::ofstream(text_store) << "Money=1\n"; }
    for (const fs::path& store : {folder_store, text_store}) {
        for (std::vector<std::string> args : {std::vector<std::string>{"dump"},
                                              {"get", "Money"},
                                              {"set", "Money", "int", "5"},
                                              {"delete", "Money"}}) {
            SCOPED_TRACE(store.string() + " " + args[0]);
            args.insert(args.end(), {"--prefs", store.string()});
            out.str("");
            err.str("");
            EXPECT_EQ(run_prefs_command(args, out, err), 3);
            EXPECT_NE(err.str().find("cannot use the settings store " + store.string()),
                      std::string::npos)
                << err.str();
        }
    }
    // settings.db, the folder and the text file: three entries mean that the refused commands left
    // no extra file behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 3);
    std::ifstream text(text_store);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(text), {}), "Money=1\n");
    EXPECT_TRUE(fs::exists(folder_store / "inside"));
}

// The command runs in a child process as a user the permissions bind (root's are not).
TEST_F(PrefsFile, ReadOnlyPlacesRefuseWritesAndKeepTheValue) {
    constexpr uid_t k_nobody = 65534;
    const bool as_root = geteuid() == 0;
    // The child's exit code is the command's; 99 means that switching user failed and -1 that the
    // child was killed, and no case expects either. out and err are filled in the child's copy of
    // memory, so the parent can't check them.
    const auto run_as_user = [&](std::vector<std::string> args) {
        const pid_t child = fork();
        if (child == 0) {
            if (as_root && setuid(k_nobody) != 0) _exit(99);
            _exit(run(std::move(args)));
        }
        int status = 0;
        waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    // The modes below set owner bits, so the user that runs the command has to own both the folder
    // and the file.
    if (as_root) {
        ASSERT_EQ(chown(folder.c_str(), k_nobody, k_nobody), 0);
        ASSERT_EQ(chown(path.c_str(), k_nobody, k_nobody), 0);
    }
    using fs::perms;
    struct Case {
        const char* name;
        perms folder_mode, file_mode;
        std::vector<std::string> args;
        int exit_code;
    };
    // With read and search but no write permission on the folder, SQLite cannot create its side
    // files next to the database, so a write fails even though the file itself is writable.
    const perms read_only = perms::owner_read | perms::owner_exec;
    const Case cases[] = {
        {"read-only folder: set",
         read_only,
         perms::owner_read | perms::owner_write,
         {"set", "Money", "int", "900"},
         3},
        {"read-only folder: delete",
         read_only,
         perms::owner_read | perms::owner_write,
         {"delete", "Money"},
         3},
        {"read-only file: set",
         perms::owner_all,
         perms::owner_read,
         {"set", "Money", "int", "900"},
         3},
        {"read-only file: delete", perms::owner_all, perms::owner_read, {"delete", "Money"}, 3},
        {"read-only file: get", perms::owner_all, perms::owner_read, {"get", "Money"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::permissions(path, c.file_mode);
        fs::permissions(folder, c.folder_mode);
        EXPECT_EQ(run_as_user(c.args), c.exit_code);
        fs::permissions(folder, perms::owner_all);
        fs::permissions(path, perms::owner_read | perms::owner_write);
        EXPECT_EQ(money(), "250");
    }
    // A missing parent folder is an error, and the command does not create it.
    const std::string missing = (folder / "no such folder" / "settings.db").string();
    EXPECT_EQ(run_prefs_command({"set", "Money", "int", "1", "--prefs", missing}, out, err), 3);
    EXPECT_FALSE(fs::exists(folder / "no such folder"));
}

} // namespace
} // namespace toni
