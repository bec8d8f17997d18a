/*
 * Checks the ad configuration from the form of a single ID up to whole files. The loading tests
 * run load_ad_config inside lines_of, which captures what is logged, so they can compare both the
 * returned values and the exact complaints. Two of them write their own JSON into the test temp
 * directory and remove it again.
 */
#include "platform/ads/ad_config.h"

#include "platform/core/log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace toni {
namespace {

// The lines logged while `fn` runs.
template <class Fn>
std::vector<std::string> lines_of(Fn&& fn) {
    // Starting without sinks means the captured lines come from this one alone.
    clear_log_sinks();
    std::vector<std::string> lines;
    add_log_sink([&](const LogLine& l) { lines.push_back(l.text); });
    fn();
    // The sink holds a reference to the local vector, so it has to go before the function returns.
    clear_log_sinks();
    return lines;
}

TEST(AdConfig, IdsFollowTheAdNetworksForm) {
    struct Case {
        const char* id;
        bool app, unit;
    };
    // The separator decides the kind: "~" for an app ID, "/" for a unit ID.
    const Case cases[] = {
        {"ca-app-pub-1234567890123456~1234567890", true, false},
        {"ca-app-pub-1234567890123456/1234567890", false, true},
        {"ca-app-pub-123456789012345~1234567890", false, false},   // 15 digits
        {"ca-app-pub-1234567890123456~123456789", false, false},   // 9 digits
        {"ca-app-pub-1234567890123456~12345678901", false, false}, // 11 digits
        {"ca-app-pub-12345678901234x6/1234567890", false, false},
        {"pub-1234567890123456/1234567890", false, false},
        {"", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(is_ad_app_id(c.id), c.app) << c.id;
        EXPECT_EQ(is_ad_unit_id(c.id), c.unit) << c.id;
    }
}

TEST(AdConfig, TheShippedConfigurationHoldsEveryId) {
    AdConfig c;
    const auto lines =
        lines_of([&] { c = load_ad_config(std::string(TONI_ASSETS_DIR) + "/config.json"); });
    // The message is evaluated only on failure, when there is at least one line, so front() never
    // meets an empty vector.
    EXPECT_TRUE(lines.empty()) << lines.front();
    EXPECT_TRUE(is_ad_app_id(c.app_id));
    EXPECT_TRUE(is_ad_unit_id(c.banner_unit_id));
    EXPECT_TRUE(is_ad_unit_id(c.interstitial_unit_id));
    EXPECT_TRUE(is_ad_unit_id(c.rewarded_video_unit_id));
    // Placeholders of our own: no outside ad account's identifiers ship with the game.
    for (const std::string* id :
         {&c.app_id, &c.banner_unit_id, &c.interstitial_unit_id, &c.rewarded_video_unit_id})
        EXPECT_TRUE(id->starts_with("ca-app-pub-0000000000000000")) << *id;
}

TEST(AdConfig, EachBadValueIsOneLineAndStaysEmptyOrAtItsDefault) {
    const std::string path = ::testing::TempDir() + "ad_config_test.json";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is loaded.
    std::ofstream(path) << R"({"ads": {
        "app_id": "ca-app-pub-1234567890123456/1234567890",
        "banner_unit_id": 5,
        "interstitial_unit_id": "ca-app-pub-1234567890123456/1234567890",
        "local_provider": {"load_seconds": -1, "failure_rate": 0.25, "seed": "x"}}})";
    AdConfig c;
    const auto lines = lines_of([&] { c = load_ad_config(path); });
    std::remove(path.c_str());
    const std::string at = "configuration: " + path + ": ads.";
    // Comparing the whole list also fixes the order and shows that the two good values,
    // interstitial_unit_id and failure_rate, log nothing. The absent rewarded_video_unit_id gets
    // the same wording as the number given for the banner.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         at + "app_id is not in the ad network's ID form",
                         at + "banner_unit_id must be a string",
                         at + "rewarded_video_unit_id must be a string",
                         at + "local_provider.load_seconds must be a number from 0 to 3600",
                         at + "local_provider.seed must be a whole number of 0 or more",
                     }));
    // The file's app_id would be a valid unit ID, but the wrong kind is refused and not kept.
    EXPECT_EQ(c.app_id, "");
    EXPECT_EQ(c.interstitial_unit_id, "ca-app-pub-1234567890123456/1234567890");
    EXPECT_EQ(c.local.load_seconds, LocalAdSettings{}.load_seconds);
    EXPECT_EQ(c.local.failure_rate, 0.25);
    EXPECT_EQ(c.local.seed, LocalAdSettings{}.seed);
}

TEST(AdConfig, AMissingFileOrSectionIsOneLine) {
    const std::string path = ::testing::TempDir() + "ad_config_missing.json";
    // A file left by an earlier run would spoil the missing-file case.
    std::remove(path.c_str());
    EXPECT_EQ(lines_of([&] { load_ad_config(path); }).size(), 1u);
    std::ofstream(path) << R"({"connectivity": {}})";
    EXPECT_EQ(lines_of([&] { load_ad_config(path); }),
              (std::vector<std::string>{"configuration: " + path + " has no \"ads\" section"}));
    std::remove(path.c_str());
}

} // namespace
} // namespace toni
