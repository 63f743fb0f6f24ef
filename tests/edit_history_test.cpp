#include "document/edit_history.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using vantrel::Bytes;
using vantrel::EditHistory;

namespace {

// Applies `edit` to `bytes` and records it as one step.
template <class Edit>
bool edit(EditHistory& history, Bytes& bytes, const std::string& label, Edit&& change) {
    const Bytes before = bytes;
    change(bytes);
    return history.record(label, before, bytes);
}

}  // namespace

TEST(EditHistory, UndoAndRedoGiveBackTheExactBytesInOrder) {
    Bytes bytes(256, 0x11);
    const Bytes original = bytes;
    EditHistory history;
    EXPECT_FALSE(history.can_undo());
    EXPECT_FALSE(history.can_redo());
    EXPECT_EQ(history.undo_label(), "");

    ASSERT_TRUE(edit(history, bytes, "Byte 0x000A edit", [](Bytes& b) { b[10] = 0x99; }));
    const Bytes after_first = bytes;
    // Two changes far apart, and one near the first: two runs, one step.
    ASSERT_TRUE(edit(history, bytes, "Add SVD", [](Bytes& b) {
        b[130] = 1;
        b[140] = 2;
        b[255] = 3;
    }));
    const Bytes after_second = bytes;
    EXPECT_EQ(history.undo_label(), "Add SVD");

    EXPECT_EQ(history.undo(bytes), "Add SVD");
    EXPECT_EQ(bytes, after_first);
    EXPECT_EQ(history.redo_label(), "Add SVD");
    EXPECT_EQ(history.undo_label(), "Byte 0x000A edit");
    EXPECT_EQ(history.undo(bytes), "Byte 0x000A edit");
    EXPECT_EQ(bytes, original);
    EXPECT_FALSE(history.undo(bytes));
    EXPECT_EQ(bytes, original);

    EXPECT_EQ(history.redo(bytes), "Byte 0x000A edit");
    EXPECT_EQ(history.redo(bytes), "Add SVD");
    EXPECT_EQ(bytes, after_second);
    EXPECT_FALSE(history.redo(bytes));
}

TEST(EditHistory, ANewEditAfterAnUndoDropsTheRedoSteps) {
    Bytes bytes(128, 0);
    EditHistory history;
    edit(history, bytes, "one", [](Bytes& b) { b[1] = 1; });
    edit(history, bytes, "two", [](Bytes& b) { b[2] = 2; });
    ASSERT_TRUE(history.undo(bytes));
    ASSERT_TRUE(history.can_redo());
    edit(history, bytes, "three", [](Bytes& b) { b[3] = 3; });
    EXPECT_FALSE(history.can_redo());
    EXPECT_EQ(history.step_count(), 2u);
    EXPECT_EQ(history.undo(bytes), "three");
    EXPECT_EQ(history.undo(bytes), "one");
    EXPECT_EQ(bytes, Bytes(128, 0));
}

TEST(EditHistory, AnEditThatChangesNoByteIsNoStep) {
    Bytes bytes(128, 7);
    EditHistory history;
    EXPECT_FALSE(edit(history, bytes, "same", [](Bytes& b) { b[5] = 7; }));
    EXPECT_FALSE(history.can_undo());
    EXPECT_FALSE(history.modified());
}

TEST(EditHistory, ModifiedMeansTheBytesDifferFromTheSavedOnes) {
    Bytes bytes(128, 0);
    EditHistory history;
    EXPECT_FALSE(history.modified());
    edit(history, bytes, "a", [](Bytes& b) { b[4] = 1; });
    EXPECT_TRUE(history.modified());
    ASSERT_TRUE(history.undo(bytes));
    EXPECT_FALSE(history.modified());  // back at the loaded bytes
    ASSERT_TRUE(history.redo(bytes));
    EXPECT_TRUE(history.modified());

    history.mark_saved();
    EXPECT_FALSE(history.modified());
    ASSERT_TRUE(history.undo(bytes));
    EXPECT_TRUE(history.modified());  // the saved bytes are those after "a"
    ASSERT_TRUE(history.redo(bytes));
    EXPECT_FALSE(history.modified());

    // Two edits that put the byte back: the bytes are the saved ones again.
    edit(history, bytes, "b", [](Bytes& b) { b[4] = 2; });
    EXPECT_TRUE(history.modified());
    edit(history, bytes, "c", [](Bytes& b) { b[4] = 1; });
    EXPECT_FALSE(history.modified());

    // The saved point behind dropped redo steps stays unreachable by undo alone.
    ASSERT_TRUE(history.undo(bytes));
    ASSERT_TRUE(history.undo(bytes));
    ASSERT_TRUE(history.undo(bytes));
    EXPECT_TRUE(history.modified());
    edit(history, bytes, "d", [](Bytes& b) { b[9] = 9; });
    EXPECT_TRUE(history.modified());
    ASSERT_TRUE(history.undo(bytes));
    EXPECT_TRUE(history.modified());

    history.clear();
    EXPECT_FALSE(history.modified());
    EXPECT_FALSE(history.can_undo());
}

TEST(EditHistory, AHugeDocumentKeepsOnlyWhatChanged) {
    constexpr std::size_t SIZE = std::size_t{4} << 20;
    constexpr std::size_t STEPS = 100;
    Bytes bytes(SIZE, 0);
    Bytes before = bytes;  // kept in step rather than copied for every edit
    EditHistory history;
    for (std::size_t i = 0; i < STEPS; ++i) {
        const std::size_t at = i * 40'000;
        const std::size_t checksum = at / 128 * 128 + 127;
        bytes[at] = 0xAA;
        bytes[checksum] ^= 0x55;
        ASSERT_TRUE(history.record("Byte edit", before, bytes));
        before[at] = bytes[at];
        before[checksum] = bytes[checksum];
    }
    EXPECT_EQ(history.step_count(), STEPS);
    // A few hundred bytes a step, against 4 MiB a copy.
    EXPECT_LT(history.stored_bytes(), STEPS * 512);
    for (std::size_t i = 0; i < STEPS; ++i) ASSERT_TRUE(history.undo(bytes));
    EXPECT_EQ(bytes, Bytes(SIZE, 0));
    EXPECT_FALSE(history.modified());
}

TEST(EditHistory, OldestStepsGoBeyondTheBounds) {
    Bytes bytes(4096, 0);
    // Room for two steps of 1000 changed bytes each, not three.
    EditHistory history(2 * 2200, 100);
    for (int i = 1; i <= 5; ++i)
        edit(history, bytes, "step " + std::to_string(i),
             [i](Bytes& b) { std::fill(b.begin(), b.begin() + 1000, static_cast<std::uint8_t>(i)); });
    EXPECT_LE(history.stored_bytes(), 2u * 2200);
    EXPECT_EQ(history.step_count(), 2u);
    EXPECT_EQ(history.undo(bytes), "step 5");
    EXPECT_EQ(history.undo(bytes), "step 4");
    EXPECT_FALSE(history.can_undo());
    EXPECT_EQ(bytes[0], 3);
    EXPECT_TRUE(history.modified());  // the loaded bytes are out of reach, not forgotten

    EditHistory few(1 << 20, 2);
    for (int i = 1; i <= 4; ++i) edit(few, bytes, "s", [i](Bytes& b) { b[0] = static_cast<std::uint8_t>(10 + i); });
    EXPECT_EQ(few.step_count(), 2u);
}
