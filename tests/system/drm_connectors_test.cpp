#include "system/drm_connectors.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "system/system_root.h"
#include "test_support.h"

using namespace vantrel;
using namespace vantrel::testing;
namespace fs = std::filesystem;

namespace {

// A connected display (its entry a link into devices/, as on a real system)
// and a disconnected one, beside a card entry and the version file.
const std::string FAKE_ROOT = std::string(VANTREL_TEST_DATA_DIR) + "/system/sys";

Bytes office_bytes() {
    return read_bytes(fs::path(VANTREL_SAMPLES_DIR) / "office27-dp.bin");
}

class TempRoot : public ::testing::Test {
protected:
    // Writes {root}/class/drm/{name}/{file}.
    fs::path write(const std::string& name, const std::string& file, std::string_view content) const {
        const fs::path folder = root_ / "class/drm" / name;
        fs::create_directories(folder);
        std::ofstream(folder / file, std::ios::binary) << content;
        return folder / file;
    }
    TempDir temp_{"vantrel-drm"};
    const fs::path& root_ = temp_.path();
};

TEST(DrmConnectors, NamesAreSingleConnectorEntries) {
    for (const char* name : {"card0-HDMI-A-1", "card12-eDP-1", "card0-x", "card1-DP-1..x"})
        EXPECT_TRUE(is_connector_name(name)) << name;
    for (const char* name : {"", "card0", "card-HDMI-A-1", "card0-", "Card0-DP-1", "cardX-DP-1", "renderD128",
                             "version", "card0-DP-1/edid", "card0-../../../etc", "../card0-DP-1", "/card0-DP-1"})
        EXPECT_FALSE(is_connector_name(name)) << name;
}

TEST(DrmConnectors, ANameWithoutItsCardPrefixNamesEveryCardsConnector) {
    const std::vector<std::string> names = {"card0-DP-1", "card0-HDMI-A-1", "card1-HDMI-A-1", "card10-eDP-1"};
    using Names = std::vector<std::string>;
    const std::vector<std::pair<const char*, Names>> cases = {
        {"card0-HDMI-A-1", {"card0-HDMI-A-1"}},
        {"HDMI-A-1", {"card0-HDMI-A-1", "card1-HDMI-A-1"}},
        {"DP-1", {"card0-DP-1"}},
        {"eDP-1", {"card10-eDP-1"}},
        {"P-1", {}},
        {"HDMI-A", {}},
        {"card2-HDMI-A-1", {}},
        {"0-DP-1", {}},
        {"card0", {}},
        {"", {}},
        {"../card0-DP-1", {}},
        {"DP-1/edid", {}},
    };
    for (const auto& [query, expected] : cases) EXPECT_EQ(connectors_named(names, query), expected) << query;

    for (const char* query : {"HDMI-A-1", "card0-HDMI-A-1", "eDP-1", "Virtual-1", "x"})
        EXPECT_TRUE(is_connector_query(query)) << query;
    for (const char* query : {"", "card0", "card12", "card0-", "DP-1/..", "/DP-1", "..//x"})
        EXPECT_FALSE(is_connector_query(query)) << query;
}

TEST(DrmConnectors, TheFakeTreeReadsThroughItsLinks) {
    EXPECT_THAT(connector_names(FAKE_ROOT), ::testing::ElementsAre("card0-DP-1", "card0-HDMI-A-1"));
    const std::vector<DrmConnector> all = read_connectors(FAKE_ROOT);
    ASSERT_EQ(all.size(), 2u);

    const DrmConnector& dp = all[0];
    EXPECT_EQ(dp.status, "disconnected");
    EXPECT_EQ(dp.enabled, "disabled");
    EXPECT_TRUE(dp.edid.empty());
    EXPECT_EQ(dp.edid_error, "");
    EXPECT_EQ(describe_edid(dp), "");

    const DrmConnector& hdmi = all[1];
    EXPECT_EQ(hdmi.name, "card0-HDMI-A-1");
    EXPECT_EQ(hdmi.status, "connected");
    EXPECT_EQ(hdmi.enabled, "enabled");
    EXPECT_EQ(hdmi.edid, office_bytes());
    EXPECT_THAT(describe_edid(hdmi), ::testing::StartsWith("OFFICE 27  \u2022  by ABC"));
}

TEST(DrmConnectors, FindTakesOnlyEntriesOfTheFolder) {
    const std::optional<DrmConnector> hdmi = find_connector(FAKE_ROOT, "card0-HDMI-A-1");
    ASSERT_TRUE(hdmi.has_value());
    EXPECT_EQ(hdmi->edid, office_bytes());
    for (const char* name :
         {"card0-HDMI-A-2", "card0", "version", "card0-HDMI-A-1/..", "../drm/card0-DP-1", "card0-HDMI-A-1/edid"})
        EXPECT_EQ(find_connector(FAKE_ROOT, name), std::nullopt) << name;
}

TEST_F(TempRoot, NoFolderOrNoConnectorEntryMeansNoConnectors) {
    EXPECT_TRUE(connector_names((root_ / "missing").string()).empty());
    EXPECT_TRUE(connector_names(root_.string()).empty());
    write("card0", "dev", "226:0\n");
    write("renderD128", "dev", "226:128\n");
    std::ofstream(root_ / "class/drm/card0-DP-9") << "a file, not a connector";
    EXPECT_TRUE(connector_names(root_.string()).empty());
}

TEST_F(TempRoot, UnreadableFilesLeaveTheirFieldsEmpty) {
    write("card0-DP-1", "status", "connected\n");
    const fs::path edid = write("card0-DP-1", "edid", std::string(128, '\0'));
    const WithoutPermissionOverride unprivileged;
    if (!unprivileged.active()) GTEST_SKIP() << "cannot drop the permission override";
    fs::permissions(edid, fs::perms::none);
    const std::optional<DrmConnector> c = find_connector(root_.string(), "card0-DP-1");
    ASSERT_TRUE(c.has_value());
    EXPECT_EQ(c->status, "connected");
    EXPECT_EQ(c->enabled, "");  // no such file
    EXPECT_TRUE(c->edid.empty());
    EXPECT_EQ(c->edid_error, "Permission denied");
    EXPECT_EQ(describe_edid(*c), "(EDID unreadable: Permission denied)");
}

// The attributes are short words; a file of megabytes in their place gives
// its first bytes only, not megabytes of output.
TEST_F(TempRoot, StatusAndEnabledAreReadAFewBytesFar) {
    write("card0-DP-1", "status", "connected\n");
    const fs::path huge = write("card0-DP-1", "enabled", std::string(5'000'000, 'x'));
    write("card0-DP-1", "edid", "");
    const std::optional<DrmConnector> c = find_connector(root_.string(), "card0-DP-1");
    ASSERT_TRUE(c.has_value());
    EXPECT_EQ(c->status, "connected");
    EXPECT_EQ(c->enabled, std::string(32, 'x'));
    fs::remove(huge);
    fs::create_symlink("/dev/zero", huge);  // nor a device without end
    EXPECT_EQ(find_connector(root_.string(), "card0-DP-1")->enabled, "");
}

TEST(DrmConnectors, DescribeNotesAnEdidThatDoesNotLoad) {
    DrmConnector c;
    c.edid = Bytes(100, 0);
    EXPECT_EQ(describe_edid(c), "(not loaded: File is too small to be a valid EDID (< 128 bytes).)");
}

TEST(DrmConnectors, RootComesFromTheSystemRoot) {
    const char* saved = std::getenv(system::SYSTEM_ROOT_VARIABLE);
    const std::string restore = saved ? saved : "";
    ::unsetenv(system::SYSTEM_ROOT_VARIABLE);
    EXPECT_EQ(sysfs_root(), "/sys");
    ::setenv(system::SYSTEM_ROOT_VARIABLE, "", 1);
    EXPECT_EQ(sysfs_root(), "/sys");
    ::setenv(system::SYSTEM_ROOT_VARIABLE, "/tmp/fake/", 1);
    EXPECT_EQ(sysfs_root(), "/tmp/fake/sys");
    EXPECT_EQ(drm_folder(sysfs_root()), "/tmp/fake/sys/class/drm");
    if (saved)
        ::setenv(system::SYSTEM_ROOT_VARIABLE, restore.c_str(), 1);
    else
        ::unsetenv(system::SYSTEM_ROOT_VARIABLE);
}

}  // namespace
