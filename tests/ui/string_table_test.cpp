/*
 * Checks the lookup from English captions to Arabic ones, both for exact texts and for patterns
 * where {n} stands for a number. Small tables parsed from literal JSON pin down what matches and
 * which entries are refused with StringTableError. The last test asks the shared table of the game
 * for the captions it must cover. Successful lookups and misses are compared through one helper
 * that turns both into a string.
 */
#include "platform/ui/string_table.h"

#include <gtest/gtest.h>

namespace toni {
namespace {

std::string lookup(const StringTable& t, std::string_view english) {
    std::string out;
    return t.arabic(english, out) ? out : "<none>";
}

TEST(StringTable, ExactTextsAndTextsWithANumber) {
    const StringTable t = StringTable::parse(
        R"({"arabic": {"Play": "العب", "Mission {n}": "المهمة {n}", "{n}%": "{n}٪"}})", "t.json");
    // A pattern counts as one entry, however many numbers it can match.
    EXPECT_EQ(t.size(), 3u);
    EXPECT_EQ(lookup(t, "Play"), "العب");
    // The digits matched by {n} are copied into the Arabic as they are: "Mission 12" matches
    // "Mission {n}" and 12 goes where the Arabic has {n}.
    EXPECT_EQ(lookup(t, "Mission 12"), "المهمة 12");
    EXPECT_EQ(lookup(t, "50%"), "50٪");
    EXPECT_EQ(lookup(t, "0%"), "0٪");
    // Matching respects case and spaces, and {n} needs at least one digit and nothing but digits:
    // "5.5%" fails on its point, "-3%" on its sign and "%" for having no number.
    for (const char* miss :
         {"play", "Play ", "Mission ", "Mission x", "Mission 1 ", "%", "5.5%", "-3%", ""})
        EXPECT_EQ(lookup(t, miss), "<none>") << miss;
}

TEST(StringTable, AFileThatCannotBeUsedIsNamedWithTheEntry) {
    struct Case {
        const char* json;
        const char* message;
    };
    // The last three cases hold the rule for {n}: it stands in both texts or in neither, and at
    // most once in the English.
    const Case cases[] = {
        {"{", "t.json: not valid JSON"},
        {R"({"strings": {}})", "t.json: expected {\"arabic\""},
        {R"({"arabic": {}, "extra": 1})", "t.json: unknown property 'extra'"},
        {R"({"arabic": {"Play": ""}})", "t.json: entry 'Play': expected the Arabic"},
        {R"({"arabic": {"Play": 3}})", "t.json: entry 'Play': expected the Arabic"},
        {R"({"arabic": {"": "x"}})", "t.json: an entry needs an English text"},
        {R"({"arabic": {"Mission {n}": "المهمة"}})", "entry 'Mission {n}': the Arabic must carry"},
        {R"({"arabic": {"Mission": "المهمة {n}"}})", "entry 'Mission': the Arabic has a {n}"},
        {R"({"arabic": {"{n} of {n}": "{n}"}})", "entry '{n} of {n}': at most one {n}"},
    };
    for (const Case& c : cases) {
        try {
            StringTable::parse(c.json, "t.json");
            ADD_FAILURE() << c.json << " was accepted";
        } catch (const StringTableError& e) {
            // Looks anywhere in the message, since some expected fragments begin after the file
            // name.
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
                << c.json << ": " << e.what();
        }
    }
    EXPECT_THROW(StringTable::load("/nonexistent/strings.json"), StringTableError);
}

// The game's own table has the Arabic of every menu caption, the loading texts and the mission
// card, and of the messages given with no Arabic of their own.
TEST(StringTable, TheShippedTableCoversTheMenusTheLoadingPanelAndTheMessages) {
    const StringTable& t = StringTable::shared();
    // "100%" and "Mission 3" can be served by {n} patterns, so the table need not list each
    // number.
    for (const char* english : {"Play",
                                "Store",
                                "Options",
                                "Language",
                                "About",
                                "Extras",
                                "Exit",
                                "Music",
                                "Sound",
                                "Back",
                                "Home",
                                "Close",
                                "Paused",
                                "Continue",
                                "Restart",
                                "Quit",
                                "Loading...",
                                "Downloading...",
                                "Please wait...",
                                "100%",
                                "Mission 3",
                                "Loading the city",
                                "Player Collected coin",
                                "Player Collected lamp",
                                "Player Collected jar",
                                "Oooh ! don't touch skulls again it contains Voodoo"})
        EXPECT_NE(lookup(t, english), "<none>") << english;
    EXPECT_EQ(lookup(t, "English"), "<none>") << "a language's own name stays as it is";
}

} // namespace
} // namespace toni
