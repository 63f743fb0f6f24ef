// The start-up setting leaves the environment as the user had it once the
// toolkit has started, so programs started from the window inherit none of it.

#include "toolkit_tuning.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

std::optional<std::string> variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

// Puts the user's own value back after the test.
class ToolkitTuning : public ::testing::Test {
protected:
    void SetUp() override { saved_ = variable("GDK_GL"); }
    void TearDown() override {
        if (saved_)
            setenv("GDK_GL", saved_->c_str(), 1);
        else
            unsetenv("GDK_GL");
    }

private:
    std::optional<std::string> saved_;
};

}  // namespace

TEST_F(ToolkitTuning, TakesBackWhatItSetAndKeepsTheUsersValue) {
    unsetenv("GDK_GL");
    prepare_toolkit_start();
#ifdef __WXGTK__
    EXPECT_EQ(variable("GDK_GL"), "disable");
#endif
    undo_toolkit_start();
    EXPECT_EQ(variable("GDK_GL"), std::nullopt);

    setenv("GDK_GL", "gles", 1);
    prepare_toolkit_start();
    EXPECT_EQ(variable("GDK_GL"), "gles");
    undo_toolkit_start();
    EXPECT_EQ(variable("GDK_GL"), "gles");
}
