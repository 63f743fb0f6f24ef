// The main window's edit handlers, driven the way the views drive them: the
// events are queued on the posting view's parent pane and handled by the
// event loop, with every dialog answered in-process.

#include <gtest/gtest.h>
#include <wx/choicdlg.h>
#include <wx/dataview.h>
#include <wx/listbox.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/testing.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <array>
#include <functional>
#include <numeric>
#include <set>
#include <string>
#include <vector>

#include "../test_support.h"
#include "blocks/cta/cta_parser.h"
#include "document/edid_document.h"
#include "document/node_paths.h"
#include "edit_dialogs.h"
#include "frame_test_support.h"
#include "tables/timing_tables.h"
#include "timing/timing_calc.h"

namespace {

namespace vt = vantrel::testing;
using vantrel::Bytes;
using vantrel::EdidField;
using vantrel::FieldPtr;

// The first two bytes are the pixel clock in units of 10 kHz, low byte first: 0x3A02 is 14850, or
// 148.50 MHz. The width is split over two bytes, 0x80 and the upper half of 0x71, giving 0x780 =
// 1920.
constexpr std::array<std::uint8_t, 18> DTD_1080P = {0x02, 0x3A, 0x80, 0x18, 0x71, 0x38, 0x2D, 0x40, 0x58,
                                                    0x2C, 0x45, 0x00, 0x50, 0x1D, 0x74, 0x00, 0x00, 0x1E};
// A second timing that differs from the first, so tests can see which one moved or was replaced.
// Its clock is 0x1D01 = 7425, or 74.25 MHz, and its width 0x500 = 1280.
constexpr std::array<std::uint8_t, 18> DTD_720P = {0x01, 0x1D, 0x00, 0x72, 0x51, 0xD0, 0x1E, 0x20, 0x6E,
                                                   0x28, 0x55, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1E};

const wxString HEADER_WARNING =
    "Warning: The EDID header is invalid.\nExpected: 00 FF FF FF FF FF FF 00\n\n"
    "The edit has been applied but the EDID may not be recognized.";

// Overwrites 18 bytes in place without a bounds check, so the caller must keep offset + 18 within
// the buffer and short of the block's checksum byte. The block to fix follows from the offset: 54
// / 128 is block 0.
void put_dtd(Bytes& b, std::size_t offset, const std::array<std::uint8_t, 18>& dtd) {
    std::copy(dtd.begin(), dtd.end(), b.begin() + static_cast<std::ptrdiff_t>(offset));
    vt::fix_checksum(b, offset / 128);
}

// An EDID block is valid when its 128 bytes add up to a multiple of 256. The sum is unsigned and
// at most 128 * 255 = 32640, so it cannot overflow. The block must be complete.
bool block_sums_to_zero(const Bytes& b, std::size_t block) {
    const auto first = b.begin() + static_cast<std::ptrdiff_t>(128 * block);
    return std::accumulate(first, first + 128, 0u) % 256u == 0;
}

// A CTA block with DTD offset `d`, the given data blocks, and `dtds` behind them.
Bytes cta_block(std::uint8_t d, std::initializer_list<std::uint8_t> data_blocks,
                std::initializer_list<std::array<std::uint8_t, 18>> dtds) {
    Bytes cta = vt::make_cta_block(d, data_blocks);
    // Bytes 0 to 3 are the header of the CTA block, so an offset below 4 must not place a timing
    // there. With d = 8 the timings go to 8 and 26, and the next free slot is at 44.
    std::size_t pos = std::max<std::size_t>(d, 4);
    for (const auto& dtd : dtds) {
        put_dtd(cta, pos, dtd);
        pos += 18;
    }
    return cta;
}

// Base block of maker ABC, product 0x1234, made in 2017, and one CTA block
// with a video data block of VIC 16 (native), 4 and 3 and two timings.
Bytes sample_edid() {
    // The header takes 4 bytes and the video data block another 4: 0x43 is tag 2 with length 3,
    // followed by three descriptors. That puts the timings at offset 8, and many positions checked
    // below, such as 128 + 8 + 36, rest on this layout.
    Bytes b = vt::make_edid({cta_block(8, {0x43, 0x90, 0x04, 0x03}, {DTD_1080P, DTD_720P})});
    // Three letters of five bits each, with A = 1: (1 << 10) | (2 << 5) | 3 = 0x0443, stored high
    // byte first. The product code behind it is stored low byte first, so 34 12 reads 0x1234.
    vt::put(b, 8, {0x04, 0x43, 0x34, 0x12});
    // The year is stored as an offset from 1990: 0x1B is 27, which gives 2017.
    vt::put(b, 17, {0x1B});
    return b;
}

// Depth-first over the descendants; the start node's own name is not compared. Names repeat in the
// tree, so the first match in tree order wins. The result is null when there is none, and
// otherwise a plain pointer into the parse, to be used only while that parse lives.
const EdidField* find_in(const EdidField& node, std::string_view name) {
    for (const EdidField* c : node.children) {
        if (c->name == name) return c;
        if (const EdidField* f = find_in(*c, name)) return f;
    }
    return nullptr;
}

// A message box with this text, caption, icon and buttons, answered with
// `answer`; `during` runs while the box is up (that is, inside the handler).
class ExpectMessage : public wxExpectModal<wxMessageDialog> {
public:
    // The style must name the icon and the buttons together, since both are compared. A box with a
    // single OK button needs no answer argument.
    ExpectMessage(const wxString& message, const wxString& caption, long style, int answer = wxID_OK,
                  std::function<void()> during = {})
        : wxExpectModal<wxMessageDialog>(answer),
          message_(message),
          caption_(caption),
          style_(style),
          during_(std::move(during)) {}

protected:
    int OnInvoked(wxMessageDialog* dlg) const override {
        EXPECT_EQ(dlg->GetMessage(), message_);
        EXPECT_EQ(dlg->GetCaption(), caption_);
        // The mask keeps only icon and button bits, so other style flags of the dialog do not
        // disturb the comparison.
        EXPECT_EQ(dlg->GetMessageDialogStyle() & (wxICON_MASK | wxOK | wxYES_NO | wxCANCEL), style_);
        // The handler that opened the box is still waiting for its answer here, so `during` can
        // inspect a half-finished edit or replace the document under the handler.
        if (during_) during_();
        return wxExpectModal<wxMessageDialog>::OnInvoked(dlg);
    }

private:
    wxString message_, caption_;
    long style_;
    std::function<void()> during_;
};

ExpectMessage error_box(const wxString& message) {
    return ExpectMessage(message, "Error", wxOK | wxICON_ERROR);
}

// Depth-first search for the first window of type T below w, or null. The windows stay owned by
// their parents. It lets a test read controls that the dialog offers no access to by name.
template <class T>
T* find_child(wxWindow* w) {
    for (wxWindow* c : w->GetChildren()) {
        if (auto* t = dynamic_cast<T*>(c)) return t;
        if (T* t = find_child<T>(c)) return t;
    }
    return nullptr;
}

// The "Add SVD" choice: records the offered lines, then picks line `index`
// (or cancels when it is negative).
class PickVideoFormat : public wxExpectModalBase<wxSingleChoiceDialog, PickVideoFormat> {
public:
    // The offered lines are appended to the caller's vector, which must outlive the dialog and
    // should start empty. A null pointer means that nobody wants them.
    explicit PickVideoFormat(int index, std::vector<wxString>* offered = nullptr, std::function<void()> during = {})
        : index_(index), offered_(offered), during_(std::move(during)) {}

protected:
    int OnInvoked(wxSingleChoiceDialog* dlg) const override {
        EXPECT_EQ(dlg->GetTitle(), "Add SVD");
        const auto* label = find_child<wxStaticText>(dlg);
        EXPECT_TRUE(label && label->GetLabel() == "Select a video format to add:");
        if (offered_) {
            // Reads the lines from the control itself, so they are compared as the user would see
            // them.
            const auto* list = find_child<wxListBox>(dlg);
            EXPECT_TRUE(list);
            if (list)
                for (unsigned i = 0; i < list->GetCount(); ++i) offered_->push_back(list->GetString(i));
        }
        // Runs after the lines are recorded and before the choice is made, so a document replaced
        // here is replaced before the handler learns the answer.
        if (during_) during_();
        if (index_ < 0) return wxID_CANCEL;
        dlg->SetSelection(index_);
        return wxID_OK;
    }

private:
    int index_;
    std::vector<wxString>* offered_;
    std::function<void()> during_;
};

// The add-timing dialog, driven as the user drives it: shown, its method
// chosen, its fields typed into key by key; then OK.
class DriveAddTiming : public wxExpectModalBase<AddDtdDialog, DriveAddTiming> {
public:
    explicit DriveAddTiming(std::function<void(AddDtdDialog*)> drive, int answer = wxID_OK)
        : drive_(std::move(drive)), answer_(answer) {}

protected:
    int OnInvoked(AddDtdDialog* dlg) const override {
        dlg->Show();
        gui::drain();
        drive_(dlg);
        dlg->Hide();
        return answer_;
    }

private:
    std::function<void(AddDtdDialog*)> drive_;
    int answer_;
};

// Tests post an event as a view would, then drain the queue so that the frame handles it, and
// compare bytes, rows and status. An event whose handler opens a dialog has to be drained inside
// wxTEST_DIALOG, because the box comes up only while the queue runs.
class FrameEdits : public gui::FrameTest {
protected:
    // Needs a loaded document. Each load or reload gives a new parse, so the result should not be
    // kept across one.
    const vantrel::EdidData& doc() const { return *frame->document(); }
    // What the hex view holds, as opposed to the document's buffer. The two can differ in the
    // middle of an edit, so tests that look for a forgotten refresh compare both.
    const Bytes& shown() const { return frame->hex()->data(); }
    wxString status(int field) const { return frame->status_text(field); }

    // A node of the current document, by name, in the base block (-1) or an extension block.
    FieldPtr node(std::string_view name, int block = 0) const {
        // Only the block number -1 means the base block; extension blocks count from 0, and at()
        // throws when there is no such block.
        const FieldPtr& root =
            block < 0 ? doc().base_block : doc().extension_blocks.at(static_cast<std::size_t>(block));
        const EdidField* f = find_in(*root, name);
        EXPECT_TRUE(f) << "no node " << name;
        // A missing name is recorded as a failure and gives an empty pointer, so a caller that
        // goes on to follow it would crash.
        return f ? f->handle() : FieldPtr();
    }

    // Status field 0 gets a text that no handler writes, to see whether one did.
    void mark_status() { frame->SetStatusText("marker", 0); }

    // Only queues the event. The buffer pointer is read at the time of posting, so a document
    // loaded before the drain makes the event out of date. Without a document the pointer is null.
    void post_from_hex(long offset, int value) {
        post_view_event(frame->hex(),
                        new HexByteEditedEvent(offset, value, frame->document() ? frame->document()->raw : nullptr));
    }
    void post_from_tree(wxCommandEvent* event) { post_view_event(frame->tree(), event); }

    // Rows of the tree control, depth-first.
    template <class Fn>
    void for_each_row(wxDataViewItem parent, const wxString& path, Fn&& fn) const {
        // A default wxDataViewItem stands for the invisible root, so passing one walks the whole
        // tree. The path joins the names from the top, as in "/Data Blocks/Video Data Block". It
        // still identifies a row after a rebuild has given the rows new items, but siblings of the
        // same name share one path.
        FieldTreeView* t = frame->tree()->tree();
        for (wxDataViewItem i = t->first_child(parent); i.IsOk(); i = t->next_sibling(i)) {
            const wxString p = path + "/" + t->text(i, 0);
            fn(i, p);
            for_each_row(i, p, fn);
        }
    }
    wxDataViewItem row(const wxString& name) const {
        wxDataViewItem found;
        for_each_row(wxDataViewItem(), "", [&](wxDataViewItem i, const wxString&) {
            // The walk does not stop at a match; the test on `found` is what keeps the first one.
            // With no match the returned item is not OK.
            if (!found.IsOk() && frame->tree()->tree()->text(i, 0) == name) found = i;
        });
        return found;
    }
    wxString row_value(const wxString& name) const {
        const wxDataViewItem i = row(name);
        // A visible text instead of an empty string, so a missing row cannot be taken for a row
        // with an empty value.
        return i.IsOk() ? frame->tree()->tree()->text(i, 1) : wxString("<no row>");
    }
    // Paths instead of items, so that sets taken before and after an edit can be compared.
    std::set<wxString> expanded_rows() const {
        std::set<wxString> out;
        for_each_row(wxDataViewItem(), "", [&](wxDataViewItem i, const wxString& p) {
            if (frame->tree()->tree()->IsExpanded(i)) out.insert(p);
        });
        return out;
    }

    // One edit of every kind on sample_edid(), each named as its undo step;
    // each posts its event and answers its dialogs.
    std::vector<std::pair<std::string, std::function<void()>>> edits_of_every_kind() {
        // The steps build on one another and must run in this order on one document. Nodes are
        // looked up when a step runs, not when the list is made, because every edit leaves the
        // nodes of the earlier parse out of date. The data block goes last since the descriptor
        // steps need it.
        return {
            {"Byte 0x0011 edit", [this] { post_from_hex(0x11, 0x1E); }},
            {"Product Code edit", [this] { post_from_tree(new FieldEditedEvent(node("Product Code", -1), "4661")); }},
            {"Add SVD",
             [this] {
                 post_from_tree(new SvdAddRequestEvent(node("Video Data Block")));
                 wxTEST_DIALOG(gui::drain(), PickVideoFormat(3));
             }},
            {"Delete SVD",
             [this] {
                 // Fetched before the event is posted, because the expected question quotes the
                 // node's text.
                 const FieldPtr svd = node("SVD 1");
                 post_from_tree(new SvdDeleteRequestEvent(svd));
                 wxTEST_DIALOG(gui::drain(), ExpectMessage("Delete " + to_wx(svd->display_value) + "?", "Delete SVD",
                                                           wxYES_NO | wxICON_QUESTION, wxID_YES));
             }},
            {"Add Extension DTD",
             [this] {
                 post_from_tree(new DtdAddRequestEvent(node("Detailed Timing Descriptors"),
                                                       Bytes(DTD_720P.begin(), DTD_720P.end())));
             }},
            {"Delete Extension DTD",
             [this] {
                 const FieldPtr dtd = node("Extension DTD 1");
                 post_from_tree(new DtdDeleteRequestEvent(dtd));
                 wxTEST_DIALOG(gui::drain(),
                               ExpectMessage("Delete " + to_wx(dtd->display_value) + "?", "Delete Extension DTD",
                                             wxYES_NO | wxICON_QUESTION, wxID_YES));
             }},
            {"Edit Timing",
             [this] {
                 // The step before removed the 1080p timing, so the first one is now the 720p
                 // timing. Writing the 1080p bytes over it therefore changes the document, which
                 // the undo test insists on.
                 post_from_tree(
                     new DtdEditRequestEvent(node("Extension DTD 1"), Bytes(DTD_1080P.begin(), DTD_1080P.end())));
             }},
            {"Delete Data Block",
             [this] {
                 post_from_tree(new DataBlockDeleteRequestEvent(node("Video Data Block")));
                 wxTEST_DIALOG(gui::drain(), ExpectMessage("Delete Video Data Block?", "Delete Data Block",
                                                           wxYES_NO | wxICON_QUESTION, wxID_YES));
             }},
        };
    }

    // Every view shows the current parse of the current buffer.
    void expect_fresh_views() const {
        // The lines below follow the document, so an ASSERT ends this helper when there is none.
        ASSERT_TRUE(frame->document());
        EXPECT_EQ(shown(), *doc().raw);
        int rows = 0;
        for_each_row(wxDataViewItem(), "", [&](wxDataViewItem i, const wxString& p) {
            ++rows;
            const EdidField* f = frame->tree()->field_of(i);
            // Each row must point into the current parse. A row left from an earlier one could
            // show the right text and still act on an outdated node.
            EXPECT_TRUE(f && doc().owns(*f)) << p;
        });
        // Guards against an empty tree, for which the loop above would check nothing.
        EXPECT_GT(rows, 0);
        // The expected texts are computed from the current document, so a view that was not
        // refreshed after an edit shows up as a difference.
        EXPECT_EQ(status(1), to_wx(vantrel::format_size_status(doc())));
        EXPECT_EQ(status(2), to_wx(vantrel::format_checksum_status(doc())));
        EXPECT_EQ(frame->summary_text()->GetValue(),
                  to_wx(vantrel::build_summary(*doc().base_block, doc().extension_blocks)));
    }
};

// ---------------------------------------------------------------- byte edits

TEST_F(FrameEdits, ByteEditWritesRecomputesAndRefreshes) {
    load_bytes(sample_edid());
    // The item is kept so that it can be compared after the edit: the same item means the row was
    // updated in place and the tree was not rebuilt.
    const wxDataViewItem year = row("Manufacture Year");
    post_from_hex(0x11, 0x1F);
    gui::drain();

    EXPECT_EQ(shown()[0x11], 0x1F);
    EXPECT_EQ(row("Manufacture Year"), year) << "a byte edit keeps the tree's rows";
    EXPECT_TRUE(block_sums_to_zero(shown(), 0));
    EXPECT_EQ(status(0), "Byte 0x0011 updated to 0x1F");
    EXPECT_EQ(status(2), "Checksum: Valid");
    // 0x1F is 31, and 1990 + 31 = 2021.
    EXPECT_TRUE(frame->summary_text()->GetValue().Contains("Mfr. 2021"));
    EXPECT_TRUE(row_value("Manufacture Year").Contains("2021"));
    expect_fresh_views();
}

TEST_F(FrameEdits, HeaderWarningComesBeforeTheViewsShowTheEditAndRepeatsWhileHeaderIsWrong) {
    const Bytes before = sample_edid();
    load_bytes(before);
    post_from_hex(0, 0x01);
    wxTEST_DIALOG(gui::drain(),
                  ExpectMessage(HEADER_WARNING, "Invalid EDID Header", wxOK | wxICON_WARNING, wxID_OK, [&] {
                      // Made (written and checksummed, one undo step), not shown yet.
                      EXPECT_EQ((*doc().raw)[0], 0x01);
                      EXPECT_TRUE(block_sums_to_zero(*doc().raw, 0));
                      EXPECT_EQ(shown()[0], 0x00);
                      EXPECT_EQ(shown()[127], before[127]);
                  }));
    EXPECT_EQ(shown()[0], 0x01);
    EXPECT_TRUE(block_sums_to_zero(shown(), 0));
    EXPECT_EQ(status(0), "Byte 0x0000 updated to 0x01");
    expect_fresh_views();

    // Any later edit warns again while the header stays wrong, wherever it lies.
    post_from_hex(0x80 + 1, 0x02);
    wxTEST_DIALOG(gui::drain(), ExpectMessage(HEADER_WARNING, "Invalid EDID Header", wxOK | wxICON_WARNING));
    EXPECT_EQ(status(0), "Byte 0x0081 updated to 0x02");

    // Putting the header right again warns no more.
    post_from_hex(0, 0x00);
    gui::drain();
    EXPECT_EQ(status(0), "Byte 0x0000 updated to 0x00");
    EXPECT_TRUE(std::equal(vantrel::EDID_HEADER.begin(), vantrel::EDID_HEADER.end(), shown().begin()));
}

// A value typed into a checksum byte would be replaced by the computed one at
// once: the edit is refused with the reason, not reported as done.
TEST_F(FrameEdits, TypedChecksumIsRefusedWithTheReason) {
    const Bytes before = sample_edid();
    load_bytes(before);
    mark_status();
    // Flipping some bits of the present checksum makes sure the typed value is a different one.
    // The bytes tried, 0x7F and 0xFF, are the last of blocks 0 and 1.
    post_from_hex(0x7F, before[0x7F] ^ 0x5A);
    wxTEST_DIALOG(gui::drain(), ExpectMessage("Byte 0x007F is the checksum of block 0: it is computed from the "
                                              "block's other bytes, so it cannot be set by hand.",
                                              "Edit Error", wxOK | wxICON_WARNING));
    post_from_hex(0xFF, before[0xFF] ^ 0x5A);
    wxTEST_DIALOG(gui::drain(), ExpectMessage("Byte 0x00FF is the checksum of block 1: it is computed from the "
                                              "block's other bytes, so it cannot be set by hand.",
                                              "Edit Error", wxOK | wxICON_WARNING));
    // A refused edit must leave the bytes alone and also the status text, which would otherwise
    // report an edit that did not happen.
    EXPECT_EQ(shown(), before);
    EXPECT_EQ(status(0), "marker");
    EXPECT_EQ(status(2), "Checksum: Valid");
}

// A DisplayID section length places the section's checksum: the hex view's
// edit refuses one that would put it on data, as vantrel-cli set does, and
// moves it over free bytes.
TEST_F(FrameEdits, SectionLengthMovesItsChecksumOnlyOntoFreeBytes) {
    const Bytes before = gui::read_file(vt::corpus_dir() / "108.bin");
    load_bytes(before);
    mark_status();
    post_from_hex(0x82, 0);
    wxTEST_DIALOG(gui::drain(), ExpectMessage(to_wx(*vantrel::byte_edit_refusal(before, 0x82, 0)), "Edit Error",
                                              wxOK | wxICON_WARNING));
    EXPECT_TRUE(
        vantrel::byte_edit_refusal(before, 0x82, 0)
            ->starts_with(
                "Byte 0x0082 is the length of the DisplayID section in block 1: a length of 0 would move the section's "
                "checksum from 0x00DF onto 0x0085"));
    EXPECT_EQ(shown(), before);
    EXPECT_EQ(status(0), "marker");
    EXPECT_FALSE(frame->history().can_undo());

    post_from_hex(0x82, 0x64);
    gui::drain();
    // The same bytes as the core's edit, which vantrel-cli set makes too.
    vantrel::EdidData core = vantrel::load_edid_document(std::make_shared<Bytes>(before));
    ASSERT_TRUE(core.edit_byte(0x82, 0x64));
    EXPECT_EQ(shown(), *core.raw);
    EXPECT_EQ(shown()[0xDF], 0);
    EXPECT_EQ(status(0), "Byte 0x0082 updated to 0x64");
    expect_fresh_views();
}

TEST_F(FrameEdits, EditInBlockOneRecomputesOnlyItsChecksum) {
    Bytes b = sample_edid();
    // The base block's sum is now off by one. A handler that recomputed both checksums would
    // repair it without a word, and the status would turn to valid.
    b[127] ^= 0x01;  // base checksum wrong on purpose
    load_bytes(b);
    post_from_hex(129, 0x04);
    gui::drain();

    // Built by hand from the input: the edited byte and the checksum of block 1. Comparing whole
    // buffers shows that nothing else moved.
    Bytes expected = b;
    expected[129] = 0x04;
    vt::fix_checksum(expected, 1);
    EXPECT_EQ(shown(), expected);
    EXPECT_EQ(shown()[127], b[127]);
    EXPECT_EQ(status(2), "Checksum: INVALID");
    EXPECT_EQ(status(0), "Byte 0x0081 updated to 0x04");
    expect_fresh_views();
}

TEST_F(FrameEdits, ByteEditInTrailingPartialBlockChangesThatByteOnly) {
    Bytes b = sample_edid();
    // Block 2 has only 40 bytes, 256 to 295, so its checksum position 383 does not exist. The edit
    // at 270 must therefore neither write a checksum nor grow the buffer.
    b.resize(256 + 40, 0x11);
    load_bytes(b);
    post_from_hex(270, 0xAB);
    gui::drain();

    Bytes expected = b;
    expected[270] = 0xAB;
    EXPECT_EQ(shown(), expected);
    EXPECT_EQ(status(0), "Byte 0x010E updated to 0xAB");
}

TEST_F(FrameEdits, ByteEditOutsideTheBufferIsIgnored) {
    const Bytes b = sample_edid();
    load_bytes(b);
    mark_status();
    // The buffer has 256 bytes, so these are the positions just before it, just behind it and far
    // outside. No dialog is expected either: such events are dropped silently.
    for (const long offset : {-1L, 256L, 5000L}) {
        post_from_hex(offset, 0x12);
        gui::drain();
    }
    post_from_hex(10, 256);  // not a byte
    gui::drain();
    EXPECT_EQ(*doc().raw, b);
    EXPECT_EQ(status(0), "marker");
}

// --------------------------------------------------------------- field edits

TEST_F(FrameEdits, FieldEditAppliesThroughTheEncoder) {
    load_bytes(sample_edid());
    post_from_tree(new FieldEditedEvent(node("Manufacturer ID", -1), "XYZ"));
    gui::drain();

    // X, Y and Z are 24, 25 and 26, so the word is 24576 + 800 + 26 = 0x633A. It is stored high
    // byte first: 0x63 at byte 8 and 0x3A at byte 9.
    const unsigned word = (24u << 10) | (25u << 5) | 26u;
    EXPECT_EQ(shown()[8], word >> 8);
    EXPECT_EQ(shown()[9], word & 0xFF);
    EXPECT_TRUE(block_sums_to_zero(shown(), 0));
    EXPECT_EQ(status(0), "Field updated");
    EXPECT_TRUE(row_value("Manufacturer ID").Contains("XYZ"));
    EXPECT_TRUE(frame->summary_text()->GetValue().Contains("by XYZ"));
    expect_fresh_views();
}

// The encoder's own message says what the field takes; without one, the
// general advice.
TEST_F(FrameEdits, RejectedFieldTextChangesNothingAndSaysWhy) {
    Bytes b = sample_edid();
    // Puts a monitor name into the second descriptor slot (54 + 18 = 72), so that there is a
    // Monitor Name node to edit.
    vt::put(b, 72, {0, 0, 0, 0xFC, 0, 'D', 'E', 'S', 'K', 0x0A, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20});
    load_bytes(b);
    mark_status();
    struct Case {
        const char* field;
        const char* text;
        const char* message;
    };
    // Each text breaks its field's rule in a different way: a digit and too few letters, 14
    // characters where 13 fit, and a value that is no number.
    const Case cases[] = {
        {"Manufacturer ID", "A1", "Could not update Manufacturer ID:\nManufacturer ID must be exactly 3 letters"},
        {"Monitor Name", "ABCDEFGHIJKLMN", "Could not update Monitor Name:\nText must be at most 13 characters"},
        {"Display Gamma", "abc", "Could not update Display Gamma.\nCheck the value format and try again."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        post_from_tree(new FieldEditedEvent(node(c.field, -1), c.text));
        wxTEST_DIALOG(gui::drain(), ExpectMessage(c.message, "Edit Error", wxOK | wxICON_WARNING));
        EXPECT_EQ(shown(), b);
        EXPECT_EQ(*doc().raw, b);
        EXPECT_EQ(status(0), "marker");
    }
}

// ------------------------------------------------------------ short video descriptors

TEST_F(FrameEdits, AddSvdOffersMissingCodesInOrderAndAppends) {
    load_bytes(sample_edid());
    std::vector<wxString> expected;
    // The sample's descriptors are 0x90, 4 and 3. 0x90 is VIC 16 with the native flag in the top
    // bit, so the flag has to be removed before codes are compared. The rest is expected in the
    // order of the table.
    for (const vantrel::CtaVideoFormat& e : vantrel::cta_video_formats())
        if (e.vic != 3 && e.vic != 4 && e.vic != 16)  // 16 is there as a native descriptor
            expected.push_back(wxString::Format("VIC %d: %s", e.vic, to_wx(e.description)));
    ASSERT_FALSE(expected.empty());
    // The last code of the table, 219: a code past 192 is its whole byte.
    const int vic = vantrel::cta_video_formats().back().vic;
    std::vector<wxString> offered;
    post_from_tree(new SvdAddRequestEvent(node("Video Data Block")));
    // The last offered line belongs to the table's last code, so the index is the number of lines
    // less one.
    wxTEST_DIALOG(gui::drain(), PickVideoFormat(static_cast<int>(expected.size()) - 1, &offered));
    EXPECT_EQ(offered, expected);

    const Bytes& b = shown();
    // The length in the header byte grows from 3 to 4, so 0x43 becomes 0x44. The old descriptors
    // lie at 5 to 7, and the new one goes behind them at 8.
    EXPECT_EQ(b[128 + 4], 0x44);
    EXPECT_EQ(b[128 + 8], vic);
    // The timing offset moves from 8 to 9 with the inserted byte, and the timings themselves must
    // have moved along, as the comparison below checks.
    EXPECT_EQ(b[128 + 2], 9);
    EXPECT_TRUE(std::equal(DTD_1080P.begin(), DTD_1080P.end(), b.begin() + 128 + 9));
    EXPECT_TRUE(block_sums_to_zero(b, 1));
    EXPECT_EQ(status(0), wxString::Format("Added SVD VIC %d", vic));
    EXPECT_EQ(row_value("Video Data Block"), "4 SVD(s)");
    EXPECT_TRUE(row_value("SVD 4").StartsWith(wxString::Format("VIC %d: ", vic)));
    expect_fresh_views();
}

TEST_F(FrameEdits, CancelledAddSvdChangesNothing) {
    const Bytes b = sample_edid();
    load_bytes(b);
    mark_status();
    post_from_tree(new SvdAddRequestEvent(node("Video Data Block")));
    wxTEST_DIALOG(gui::drain(), PickVideoFormat(-1));
    EXPECT_EQ(shown(), b);
    EXPECT_EQ(status(0), "marker");
}

TEST_F(FrameEdits, AddSvdWithoutRoomShowsError) {
    // A video data block of 31 descriptors, and a block whose byte 126 is in use.
    Bytes full_vdb = vt::make_cta_block(36, {0x5F});
    // 0x5F is tag 2 with length 31, the largest value the five length bits can hold. The
    // descriptors fill bytes 5 to 35, which is why the timing offset is 36.
    for (std::uint8_t i = 1; i <= 31; ++i) full_vdb[4 + i] = i;
    vt::fix_checksum(full_vdb, 0);
    Bytes busy_end = cta_block(8, {0x43, 0x90, 0x04, 0x03}, {DTD_1080P});
    // Byte 126 is the last one before the checksum. Inserting a descriptor moves what follows up
    // by one, so a value here would have nowhere to go.
    busy_end[126] = 0x01;
    vt::fix_checksum(busy_end, 0);

    for (const Bytes& cta : {full_vdb, busy_end}) {
        const Bytes b = vt::make_edid({cta});
        load_bytes(b);
        mark_status();
        post_from_tree(new SvdAddRequestEvent(node("Video Data Block")));
        // The choice comes up first and the refusal only after a format was picked, so both boxes
        // are expected in this order.
        wxTEST_DIALOG(gui::drain(), PickVideoFormat(0),
                      error_box("Cannot add SVD: extension block is full or VDB length at maximum (31)."));
        EXPECT_EQ(shown(), b);
        EXPECT_EQ(*doc().raw, b);
        EXPECT_EQ(status(0), "marker");
    }
}

TEST_F(FrameEdits, DeleteSvdAsksThenRemoves) {
    const Bytes b = sample_edid();
    load_bytes(b);
    const FieldPtr svd = node("SVD 1");
    const wxString question = "Delete " + to_wx(svd->display_value) + "?";

    mark_status();
    // The same node serves for both answers, since No leaves the document and its parse as they
    // were.
    post_from_tree(new SvdDeleteRequestEvent(svd));
    wxTEST_DIALOG(gui::drain(), ExpectMessage(question, "Delete SVD", wxYES_NO | wxICON_QUESTION, wxID_NO));
    EXPECT_EQ(shown(), b);
    EXPECT_EQ(status(0), "marker");

    post_from_tree(new SvdDeleteRequestEvent(svd));
    wxTEST_DIALOG(gui::drain(), ExpectMessage(question, "Delete SVD", wxYES_NO | wxICON_QUESTION, wxID_YES));
    const Bytes& now = shown();
    // 0x43 with one descriptor fewer is 0x42. The two that remain move to bytes 5 and 6, and the
    // timing offset drops from 8 to 7.
    EXPECT_EQ(now[128 + 4], 0x42);
    EXPECT_EQ(now[128 + 5], 0x04);
    EXPECT_EQ(now[128 + 6], 0x03);
    EXPECT_EQ(now[128 + 2], 7);
    EXPECT_TRUE(std::equal(DTD_1080P.begin(), DTD_1080P.end(), now.begin() + 128 + 7));
    // The byte freed at the end of the area must be zero, not a leftover of the last one moved.
    EXPECT_EQ(now[128 + 126], 0);
    EXPECT_TRUE(block_sums_to_zero(now, 1));
    EXPECT_EQ(status(0), "SVD deleted");
    EXPECT_EQ(row_value("Video Data Block"), "2 SVD(s)");
    expect_fresh_views();
}

TEST_F(FrameEdits, DeletingTheLastSvdShowsError) {
    // 0x41 is tag 2 with length 1, so the block has a single descriptor and the timings start at 4
    // + 2 = 6.
    const Bytes b = vt::make_edid({cta_block(6, {0x41, 0x10}, {DTD_1080P})});
    load_bytes(b);
    mark_status();
    const FieldPtr svd = node("SVD 1");
    post_from_tree(new SvdDeleteRequestEvent(svd));
    // The question still comes first; the refusal follows once it was answered with Yes.
    wxTEST_DIALOG(
        gui::drain(),
        ExpectMessage("Delete " + to_wx(svd->display_value) + "?", "Delete SVD", wxYES_NO | wxICON_QUESTION, wxID_YES),
        error_box("Cannot delete SVD (must keep at least one)."));
    EXPECT_EQ(shown(), b);
    EXPECT_EQ(status(0), "marker");
}

// --------------------------------------------------------- extension timings

TEST_F(FrameEdits, AddDtdFillsTheFirstEmptySlot) {
    load_bytes(sample_edid());
    post_from_tree(
        new DtdAddRequestEvent(node("Detailed Timing Descriptors"), Bytes(DTD_720P.begin(), DTD_720P.end())));
    gui::drain();
    // Two timings of 18 bytes stand at 8 and 26, so the first empty slot is 8 + 36 = 44. The data
    // blocks and the timing offset need not change.
    EXPECT_TRUE(std::equal(DTD_720P.begin(), DTD_720P.end(), shown().begin() + 128 + 8 + 36));
    EXPECT_TRUE(block_sums_to_zero(shown(), 1));
    EXPECT_EQ(status(0), "Extension DTD added");
    EXPECT_TRUE(row("Extension DTD 3").IsOk());
    expect_fresh_views();
}

// Double-click on the timings of a CTA block, CVT reduced blanking chosen,
// 2560 typed over the width and 1440 over the height: the timing goes in with
// the image size of the EDID's screen, and the warning of its range limits
// stays in the dialog.
TEST_F(FrameEdits, AddTimingByFormulaThroughTheWindow) {
    Bytes b = sample_edid();
    vt::put(b, 21, {60, 34});
    vt::put(b, 72, {0, 0, 0, 0xFD, 0, 48, 75, 30, 90, 20, 0, 0x0A, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20});
    load_bytes(b);
    wxDataViewCtrl* view = frame->tree()->tree();
    const wxDataViewItem group = row("Detailed Timing Descriptors");
    ASSERT_TRUE(group.IsOk());
    view->EnsureVisible(wxDataViewItem(group.GetID()));
    // The rows stand where GTK lays them out once it has widened the Field column.
    gui::wait_until([] { return false; }, 200);
    gui::drain();
    const wxRect r = view->GetItemRect(wxDataViewItem(group.GetID()));
    wxUIActionSimulator sim;
    sim.MouseMove(view->ClientToScreen(wxPoint(r.x + 60, r.y + r.height / 2)));
    gui::drain();

    wxString warning;
    wxTEST_DIALOG(
        {
            sim.MouseDblClick();
            gui::wait_until([] { return false; }, 300);
        },
        DriveAddTiming([&](AddDtdDialog* d) {
            EXPECT_EQ(d->_h_image->GetValue(), 600);
            EXPECT_EQ(d->_v_image->GetValue(), 340);
            d->_method->SetSelection(d->_method->FindString("CVT reduced blanking"));
            wxCommandEvent chosen(wxEVT_CHOICE, d->_method->GetId());
            chosen.SetInt(d->_method->GetSelection());
            d->_method->ProcessWindowEvent(chosen);
            for (const auto& [spin, text] : {std::pair{d->_width, "2560"}, std::pair{d->_height, "1440"}}) {
                spin->SetFocus();
                spin->SetSelection(-1, -1);
                gui::drain();
                sim.Text(text);
                gui::wait_until([&] { return spin->GetTextValue() == text; });
            }
            EXPECT_EQ(d->refresh_text(), "Calculated: 2560x1440p @ 59.95 Hz");
            warning = d->warning_text();
        }));
    EXPECT_EQ(warning,
              "Warning: Outside the display's range limits: pixel clock 241.50 MHz above the maximum "
              "200.00 MHz. It can still be added.");

    const Bytes expected = vantrel::timing_descriptor(vantrel::cvt_rb_timing(2560, 1440, 60), 600, 340);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), shown().begin() + 128 + 8 + 36));
    EXPECT_EQ(status(0), "Extension DTD added");
    EXPECT_EQ(row_value("Extension DTD 3"), "2560x1440p @ 59.95 Hz, 241.50 MHz");
    expect_fresh_views();
}

// The tree's request names no timing: the window asks for it, and a
// cancelled dialog changes nothing.
TEST_F(FrameEdits, AddTimingAsksInTheWindowAndACancelChangesNothing) {
    const Bytes b = sample_edid();
    load_bytes(b);
    mark_status();
    post_from_tree(new DtdAddRequestEvent(node("Detailed Timing Descriptors")));
    wxTEST_DIALOG(gui::drain(), DriveAddTiming([](AddDtdDialog*) {}, wxID_CANCEL));
    EXPECT_EQ(*doc().raw, b);
    EXPECT_EQ(status(0), "marker");
    EXPECT_FALSE(frame->history().can_undo());

    post_from_tree(new DtdAddRequestEvent(node("Detailed Timing Descriptors")));
    wxTEST_DIALOG(gui::drain(), DriveAddTiming([](AddDtdDialog*) {}));
    // The dialog's starting timing, with the image size of the screen it starts with.
    const Bytes expected = vantrel::encode_new_timing(vantrel::new_timing_start(vantrel::timing_context(b)));
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), shown().begin() + 128 + 8 + 36));
    EXPECT_EQ(status(0), "Extension DTD added");
}

// A full area offers a new CTA-861 block (frame_blocks_test.cpp); declined, nothing changes.
TEST_F(FrameEdits, AddDtdToAFullAreaOffersABlockAndADeclineChangesNothing) {
    const Bytes b = vt::make_edid({cta_block(4, {}, {DTD_1080P, DTD_720P, DTD_1080P, DTD_720P, DTD_1080P, DTD_720P})});
    load_bytes(b);
    mark_status();
    post_from_tree(
        new DtdAddRequestEvent(node("Detailed Timing Descriptors"), Bytes(DTD_720P.begin(), DTD_720P.end())));
    wxTEST_DIALOG(gui::drain(),
                  ExpectMessage("No CTA-861 block has room for the timing.\n\nAdd a CTA-861 block for it? The block "
                                "and the timing are two steps to undo.",
                                "Add Extension DTD", wxYES_NO | wxICON_QUESTION, wxID_NO));
    EXPECT_EQ(shown(), b);
    EXPECT_EQ(status(0), "marker");
}

TEST_F(FrameEdits, DeleteDtdAsksThenRemoves) {
    const Bytes b = sample_edid();
    load_bytes(b);
    const FieldPtr dtd = node("Extension DTD 1");
    const wxString question = "Delete " + to_wx(dtd->display_value) + "?";

    mark_status();
    post_from_tree(new DtdDeleteRequestEvent(dtd));
    wxTEST_DIALOG(gui::drain(), ExpectMessage(question, "Delete Extension DTD", wxYES_NO | wxICON_QUESTION, wxID_NO));
    EXPECT_EQ(shown(), b);
    EXPECT_EQ(status(0), "marker");

    post_from_tree(new DtdDeleteRequestEvent(dtd));
    wxTEST_DIALOG(gui::drain(), ExpectMessage(question, "Delete Extension DTD", wxYES_NO | wxICON_QUESTION, wxID_YES));
    // The second timing must have moved into the first slot, with no gap left at 8.
    EXPECT_TRUE(std::equal(DTD_720P.begin(), DTD_720P.end(), shown().begin() + 128 + 8));
    // One timing is left, at 8 to 25. The bytes from 26 to 126 must be zero; the end of the range,
    // 127, is the checksum and is not included.
    EXPECT_TRUE(
        std::all_of(shown().begin() + 128 + 26, shown().begin() + 128 + 127, [](std::uint8_t x) { return x == 0; }));
    EXPECT_TRUE(block_sums_to_zero(shown(), 1));
    EXPECT_EQ(status(0), "Extension DTD deleted");
    // Timings are numbered by position, so the one that remains is now called number 1.
    EXPECT_TRUE(row("Extension DTD 1").IsOk());
    EXPECT_FALSE(row("Extension DTD 2").IsOk());
    expect_fresh_views();
}

// ------------------------------------- editing a timing, deleting a data block

// sample_edid() with a timing and the monitor name in the base block's
// descriptors, and an audio data block behind the video data block.
Bytes timings_and_blocks_edid() {
    // The header takes 4 bytes and the two data blocks 4 each (0x23 is tag 1, audio, with length
    // 3), so the timings start at 12 and 30.
    Bytes b = vt::make_edid({cta_block(12, {0x43, 0x90, 0x04, 0x03, 0x23, 0x09, 0x07, 0x07}, {DTD_1080P, DTD_720P})});
    // The base block has four descriptor slots of 18 bytes from 54 on: the timing takes the first,
    // the monitor name the second at 72.
    put_dtd(b, 54, DTD_720P);
    vt::put(b, 72, {0, 0, 0, 0xFC, 0, 'D', 'E', 'S', 'K', '\n', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '});
    return b;
}

// Adds the way through the context menu to the helpers of FrameEdits, so the tests also cover
// which items a row offers and what they send to the frame.
class FrameTimingEdits : public FrameEdits {
protected:
    // Selects the row of `field` and builds its context menu, as a right click does.
    std::unique_ptr<wxMenu> menu_for(const FieldPtr& field) {
        // The menu is built for the selected row, so the selection has to be handled first. The
        // menu is not popped up, and the caller owns it.
        frame->tree()->select_field(field.get());
        gui::drain();
        return frame->tree()->_build_context_menu();
    }
    // Chooses `label` from the row's menu; false when the menu has no such item.
    bool choose(const FieldPtr& field, const wxString& label) {
        const std::unique_ptr<wxMenu> menu = menu_for(field);
        const int id = menu->FindItem(label);
        if (id == wxNOT_FOUND) return false;
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(menu.get());
        // The item's handler runs at once, inside this call, so the menu must stay alive until it
        // returns. What the handler posts to the frame is still queued afterwards, and the caller
        // has to drain it.
        menu->ProcessEvent(event);
        return true;
    }
    void undo_once() {
        wxCommandEvent e;
        frame->_on_undo(e);
        gui::drain();
    }
};

TEST_F(FrameTimingEdits, MenuItemsOnTimingsAndDataBlocks) {
    load_bytes(timings_and_blocks_edid());
    // One row and what its menu should offer; block is -1 for the base block, as in node(). Rows
    // without either item are listed too, to show that a timing's parts and single descriptors do
    // not get them.
    struct Case {
        const char* row;
        int block;
        bool edit_timing, delete_data_block;
    };
    const Case cases[] = {
        {"Detailed Timing 1", -1, true, false}, {"Monitor Name", -1, false, false},
        {"Extension DTD 2", 0, true, false},    {"Video Data Block", 0, false, true},
        {"Audio Data Block", 0, false, true},   {"SVD 1", 0, false, false},
        {"Data Blocks", 0, false, false},       {"Pixel Clock", 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        const std::unique_ptr<wxMenu> menu = menu_for(node(c.row, c.block));
        EXPECT_EQ(menu->FindItem("Edit Timing...") != wxNOT_FOUND, c.edit_timing);
        EXPECT_EQ(menu->FindItem("Delete Data Block") != wxNOT_FOUND, c.delete_data_block);
    }
}

// Edit Timing... opens the dialog on the timing's numbers with the method
// Manual; CVT reduced blanking on the size and rate it offers, then OK,
// writes the new timing into the same 18 bytes, keeping the borders and the
// stereo mode that the dialog does not show; undo gives every byte back.
TEST_F(FrameTimingEdits, EditTimingReplacesTheSlotAsOneUndoStep) {
    struct Case {
        const char* row;
        int block;
    };
    for (const Case& c : {Case{"Detailed Timing 1", -1}, Case{"Extension DTD 2", 0}}) {
        SCOPED_TRACE(c.row);
        Bytes before = timings_and_blocks_edid();
        load_bytes(before);
        const std::size_t at = node(c.row, c.block)->byte_offset;
        // Borders of 4 pixels and 2 lines; field-sequential stereo, right image on sync.
        before[at + 15] = 4;
        before[at + 16] = 2;
        before[at + 17] |= 0x20;
        vt::fix_checksum(before, at / 128);
        load_bytes(before);
        const FieldPtr dtd = node(c.row, c.block);
        const vantrel::NewTiming stored = vantrel::new_timing_of(vantrel::fixed_at<18>(before, at));
        // The window asks for the timing, once the tree's request arrives.
        wxTEST_DIALOG(
            {
                ASSERT_TRUE(choose(dtd, "Edit Timing..."));
                gui::drain();
            },
            DriveAddTiming([&](AddDtdDialog* d) {
                EXPECT_EQ(d->GetTitle(), "Edit Detailed Timing Descriptor");
                EXPECT_EQ(d->_method->GetStringSelection(), "Manual");
                EXPECT_EQ(d->get_dtd_bytes(), vantrel::encode_new_timing(stored));
                EXPECT_EQ(d->_h_active->GetValue(), 1280);
                EXPECT_EQ(d->_v_active->GetValue(), 720);
                EXPECT_EQ(d->_h_image->GetValue(), stored["h_image_mm"]);
                EXPECT_EQ(d->_h_polarity->GetSelection(), stored.h_sync_positive ? 0 : 1);
                EXPECT_EQ(d->_v_polarity->GetSelection(), stored.v_sync_positive ? 0 : 1);
                EXPECT_FALSE(d->_interlaced->GetValue());
                EXPECT_EQ(d->refresh_text(), "Calculated: 1280x720p @ 60.00 Hz");
                // The formula starts from the timing's own size and rate.
                d->_method->SetSelection(d->_method->FindString("CVT reduced blanking"));
                wxCommandEvent chosen(wxEVT_CHOICE, d->_method->GetId());
                chosen.SetInt(d->_method->GetSelection());
                d->_method->ProcessWindowEvent(chosen);
                EXPECT_EQ(d->_width->GetValue(), 1280);
                EXPECT_EQ(d->_height->GetValue(), 720);
                EXPECT_EQ(d->_rate->GetValue(), 60.0);
            }));
        gui::drain();
        Bytes expected = vantrel::timing_descriptor(vantrel::cvt_rb_timing(1280, 720, 60), stored["h_image_mm"],
                                                    stored["v_image_mm"]);
        expected[15] = 4;
        expected[16] = 2;
        expected[17] |= 0x20;
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), shown().begin() + static_cast<std::ptrdiff_t>(at)));
        for (std::size_t i = 0; i < before.size(); ++i)
            if ((i < at || i >= at + 18) && i % 128 != 127) {
                EXPECT_EQ(shown()[i], before[i]) << i;
            }
        EXPECT_TRUE(block_sums_to_zero(shown(), at / 128));
        EXPECT_EQ(status(0), "Timing updated");
        EXPECT_EQ(frame->undo_item()->GetItemLabel(), "&Undo Edit Timing\tCtrl+Z");
        expect_fresh_views();
        undo_once();
        EXPECT_EQ(*doc().raw, before);
        EXPECT_FALSE(frame->history().can_undo());
    }
}

TEST_F(FrameTimingEdits, EditTimingLeftAsItWasChangesNothing) {
    const Bytes before = timings_and_blocks_edid();
    load_bytes(before);
    mark_status();
    wxTEST_DIALOG(
        {
            ASSERT_TRUE(choose(node("Detailed Timing 1", -1), "Edit Timing..."));
            gui::drain();
        },
        DriveAddTiming([](AddDtdDialog*) {}));
    gui::drain();
    EXPECT_EQ(*doc().raw, before);
    EXPECT_EQ(status(0), "marker");
    EXPECT_FALSE(frame->history().can_undo());
}

TEST_F(FrameTimingEdits, DeleteDataBlockAsksThenRemovesAsOneUndoStep) {
    const Bytes before = timings_and_blocks_edid();
    load_bytes(before);
    // Fetched once for both answers; it is still current after No because nothing was edited.
    // After Yes it is out of date and is not used again.
    const FieldPtr vdb = node("Video Data Block");

    // Chooses the item and answers its question.
    const auto delete_answering = [&](int answer) {
        // Unlike the timing dialog, the question comes from the frame when it handles the queued
        // request, so the drain has to be inside the expectation.
        wxTEST_DIALOG(
            {
                ASSERT_TRUE(choose(vdb, "Delete Data Block"));
                gui::drain();
            },
            ExpectMessage("Delete Video Data Block?", "Delete Data Block", wxYES_NO | wxICON_QUESTION, answer));
    };
    mark_status();
    delete_answering(wxID_NO);
    EXPECT_EQ(*doc().raw, before);
    EXPECT_EQ(status(0), "marker");

    delete_answering(wxID_YES);
    // The audio block and both timings move down by the four bytes; the offset follows.
    EXPECT_EQ(shown()[128 + 2], 8);
    // Bytes 8 to 126 of the old block must now stand at 4 to 122, which covers the audio block,
    // both timings and the padding behind them.
    EXPECT_TRUE(std::equal(before.begin() + 128 + 8, before.begin() + 128 + 127, shown().begin() + 128 + 4));
    // The four bytes freed at the end, 123 to 126, must be zero.
    EXPECT_TRUE(
        std::all_of(shown().begin() + 128 + 123, shown().begin() + 128 + 127, [](std::uint8_t x) { return x == 0; }));
    EXPECT_TRUE(block_sums_to_zero(shown(), 1));
    EXPECT_EQ(status(0), "Data block deleted");
    EXPECT_FALSE(row("Video Data Block").IsOk());
    EXPECT_TRUE(row("Audio Data Block").IsOk());
    EXPECT_EQ(frame->undo_item()->GetItemLabel(), "&Undo Delete Data Block\tCtrl+Z");
    expect_fresh_views();
    undo_once();
    EXPECT_EQ(*doc().raw, before);
    EXPECT_TRUE(row("Video Data Block").IsOk());
}

// ------------------------------------------------- no document, stale nodes

// The five node-carrying requests, built from a document's nodes.
struct NodeRequest {
    // make builds a new event on each call and takes the node from the document it is given, so a
    // test decides which parse the event belongs to.
    const char* what;
    std::function<wxCommandEvent*(const vantrel::EdidData&)> make;
};

// The list is built once, on first use. The functions follow the result of find_in unchecked, so
// they must be given a document with the nodes of sample_edid().
const std::vector<NodeRequest>& node_requests() {
    static const std::vector<NodeRequest> requests = {
        {"field",
         [](const vantrel::EdidData& d) {
             return new FieldEditedEvent(find_in(*d.base_block, "Manufacturer ID")->handle(), "XYZ");
         }},
        {"add svd",
         [](const vantrel::EdidData& d) {
             return new SvdAddRequestEvent(find_in(*d.extension_blocks.at(0), "Video Data Block")->handle());
         }},
        {"delete svd",
         [](const vantrel::EdidData& d) {
             return new SvdDeleteRequestEvent(find_in(*d.extension_blocks.at(0), "SVD 1")->handle());
         }},
        {"add dtd",
         [](const vantrel::EdidData& d) {
             return new DtdAddRequestEvent(find_in(*d.extension_blocks.at(0), "Detailed Timing Descriptors")->handle(),
                                           Bytes(DTD_720P.begin(), DTD_720P.end()));
         }},
        {"delete dtd",
         [](const vantrel::EdidData& d) {
             return new DtdDeleteRequestEvent(find_in(*d.extension_blocks.at(0), "Extension DTD 1")->handle());
         }},
        {"edit dtd",
         [](const vantrel::EdidData& d) {
             // Aims at the second timing, which is 720p in the sample, and offers the 1080p bytes,
             // so a request applied by mistake would change the document.
             return new DtdEditRequestEvent(find_in(*d.extension_blocks.at(0), "Extension DTD 2")->handle(),
                                            Bytes(DTD_1080P.begin(), DTD_1080P.end()));
         }},
        {"delete data block",
         [](const vantrel::EdidData& d) {
             return new DataBlockDeleteRequestEvent(find_in(*d.extension_blocks.at(0), "Video Data Block")->handle());
         }},
    };
    return requests;
}

TEST_F(FrameEdits, EveryHandlerIgnoresItsEventWithoutADocument) {
    // Parsed on its own and not loaded into the frame: the events carry valid nodes although the
    // window has no document.
    const vantrel::EdidData other = vantrel::load_edid_document(std::make_shared<Bytes>(sample_edid()));
    post_from_hex(0, 0x01);
    for (const NodeRequest& r : node_requests()) post_from_tree(r.make(other));
    gui::drain();  // the safety net fails the test on any dialog
    EXPECT_FALSE(frame->document());
    // The text is still the one of an empty window, so no handler has reported anything.
    EXPECT_EQ(status(0), "No data loaded");
}

TEST_F(FrameEdits, StaleNodeFromBeforeAReloadOrANewLoadIsIgnored) {
    // A second file whose bytes the old nodes would land in.
    Bytes next = sample_edid();
    vt::put(next, 0x11, {0x20});
    // Both ways of making a node stale are tried. A reload parses the same buffer again, so the
    // bytes match and only the nodes differ; a new file changes the bytes as well.
    for (const bool new_file : {false, true}) {
        for (const NodeRequest& r : node_requests()) {
            SCOPED_TRACE(std::string(r.what) + (new_file ? " / new file" : " / reload"));
            load_bytes(sample_edid());
            mark_status();
            // The request is queued but not handled yet. The document is replaced before the
            // drain, so the handler meets a node of an earlier parse.
            post_from_tree(r.make(doc()));
            if (new_file)
                frame->_load_edid(std::make_shared<Bytes>(next));
            else
                frame->_reload_edid();
            // Copied after the replacement and before the drain, so any change by the stale
            // request shows up.
            const Bytes expected = *doc().raw;
            gui::drain();
            EXPECT_EQ(*doc().raw, expected);
            EXPECT_EQ(shown(), expected);
            EXPECT_EQ(status(0), "marker");
        }
    }
}

// A byte edit belongs to the buffer it was made on: after a reload it still
// applies, after a new load it is dropped.
TEST_F(FrameEdits, ByteEditLandsOnlyInTheDocumentItWasMadeOn) {
    Bytes next = sample_edid();
    vt::put(next, 0x11, {0x20});
    load_bytes(sample_edid());
    // Holding the shared pointer keeps the first buffer alive after the next load. The new buffer
    // therefore cannot get the same address, and the late event really names a different one.
    const std::shared_ptr<Bytes> first = doc().raw;
    frame->_reload_edid();
    post_view_event(frame->hex(), new HexByteEditedEvent(0x11, 0x1E, first));
    gui::drain();
    // The reload kept the buffer and only parsed it again, so the edit still belongs to this
    // document.
    EXPECT_EQ((*doc().raw)[0x11], 0x1E);

    frame->_load_edid(std::make_shared<Bytes>(next));
    mark_status();
    post_view_event(frame->hex(), new HexByteEditedEvent(0x11, 0x1F, first));
    gui::drain();
    EXPECT_EQ(*doc().raw, next);
    EXPECT_EQ(shown(), next);
    EXPECT_EQ(status(0), "marker");
}

TEST_F(FrameEdits, DocumentReplacedWhileADialogIsUpIsLeftAlone) {
    Bytes next = sample_edid();
    vt::put(next, 0x11, {0x20});
    // Runs while a dialog is up, through the `during` hook, and puts another document under the
    // waiting handler.
    const auto load_next = [&] { frame->_load_edid(std::make_shared<Bytes>(next)); };

    struct Case {
        const char* what;
        std::function<void()> run;
    };
    // Each box is answered so that the handler would go on with its work. It has to notice by
    // itself that the document it started with is gone, or it would write into the new one or
    // report success.
    const std::vector<Case> cases = {
        {"byte edit",
         [&] {
             post_from_hex(0, 0x01);
             wxTEST_DIALOG(gui::drain(), ExpectMessage(HEADER_WARNING, "Invalid EDID Header", wxOK | wxICON_WARNING,
                                                       wxID_OK, load_next));
         }},
        {"add svd",
         [&] {
             post_from_tree(new SvdAddRequestEvent(node("Video Data Block")));
             wxTEST_DIALOG(gui::drain(), PickVideoFormat(0, nullptr, load_next));
         }},
        {"delete svd",
         [&] {
             const FieldPtr svd = node("SVD 1");
             post_from_tree(new SvdDeleteRequestEvent(svd));
             wxTEST_DIALOG(gui::drain(), ExpectMessage("Delete " + to_wx(svd->display_value) + "?", "Delete SVD",
                                                       wxYES_NO | wxICON_QUESTION, wxID_YES, load_next));
         }},
        {"delete dtd",
         [&] {
             const FieldPtr dtd = node("Extension DTD 1");
             post_from_tree(new DtdDeleteRequestEvent(dtd));
             wxTEST_DIALOG(gui::drain(),
                           ExpectMessage("Delete " + to_wx(dtd->display_value) + "?", "Delete Extension DTD",
                                         wxYES_NO | wxICON_QUESTION, wxID_YES, load_next));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        load_bytes(sample_edid());
        mark_status();
        c.run();
        EXPECT_EQ(*doc().raw, next);
        EXPECT_EQ(shown(), next);
        EXPECT_EQ(status(0), "marker");
    }
}

// The bytes are the same after the reload, so comparing contents could not reveal that the node is
// out of date; the handler has to compare nodes after the box closes.
TEST_F(FrameEdits, ReloadWhileADialogIsUpDropsTheStaleRequest) {
    load_bytes(sample_edid());
    const Bytes b = *doc().raw;
    mark_status();
    const FieldPtr svd = node("SVD 2");
    post_from_tree(new SvdDeleteRequestEvent(svd));
    wxTEST_DIALOG(gui::drain(), ExpectMessage("Delete " + to_wx(svd->display_value) + "?", "Delete SVD",
                                              wxYES_NO | wxICON_QUESTION, wxID_YES, [&] { frame->_reload_edid(); }));
    EXPECT_EQ(*doc().raw, b);
    EXPECT_EQ(status(0), "marker");
}

// ---------------------------------------------------------- tree expansion

TEST_F(FrameEdits, TreeExpansionSurvivesEveryEdit) {
    load_bytes(sample_edid());
    FieldTreeView* t = frame->tree()->tree();
    // A parent comes before its child, so that each row can be opened when its turn comes.
    for (const char* name : {"Data Blocks", "Video Data Block", "Detailed Timing Descriptors", "Descriptor Blocks"}) {
        const wxDataViewItem i = row(name);
        ASSERT_TRUE(i.IsOk()) << name;
        t->Expand(i);
    }
    gui::drain();
    const std::set<wxString> expanded = expanded_rows();
    // Four rows are opened above, so at least two more must stand open from loading; the
    // comparison below should cover those as well.
    ASSERT_GE(expanded.size(), 6u);

    for (const auto& [what, edit] : edits_of_every_kind()) {
        SCOPED_TRACE(what);
        mark_status();
        edit();
        gui::drain();
        // The marker must have been replaced, which shows that the edit was carried out and the
        // comparison is not made on an unchanged tree.
        EXPECT_NE(status(0), "marker");
        // The rows an edit took away (a deleted data block's) are open no more; every other stays as it was.
        std::set<wxString> still_there;
        // Collects the earlier open paths that exist after this edit. The steps accumulate, so a
        // path removed by one step is missing in the later ones too.
        for_each_row(wxDataViewItem(), "", [&](wxDataViewItem, const wxString& p) {
            if (expanded.count(p)) still_there.insert(p);
        });
        EXPECT_EQ(expanded_rows(), still_there);
        expect_fresh_views();
    }
}

// ---------------------------------------------------------- undo and redo

TEST_F(FrameEdits, UndoAndRedoOverEveryEditKindGiveBackTheExactBytes) {
    load_bytes(sample_edid());
    wxMenuItem* undo = frame->undo_item();
    wxMenuItem* redo = frame->redo_item();
    EXPECT_EQ(undo->GetItemLabel(), "&Undo\tCtrl+Z");
    EXPECT_FALSE(undo->IsEnabled());
    EXPECT_FALSE(redo->IsEnabled());

    const std::vector<std::pair<std::string, std::function<void()>>> steps = edits_of_every_kind();
    // states[i] is the buffer before step i and states[i + 1] the one after it, so there is one
    // entry more than there are steps.
    std::vector<Bytes> states = {*doc().raw};
    for (const auto& [label, edit] : steps) {
        SCOPED_TRACE(label);
        edit();
        gui::drain();
        // A step that changed nothing would let the undo checks pass for nothing and shift the
        // history against the list, so the test stops here.
        ASSERT_NE(*doc().raw, states.back());
        states.push_back(*doc().raw);
        EXPECT_EQ(undo->GetItemLabel(), "&Undo " + label + "\tCtrl+Z");
        EXPECT_TRUE(undo->IsEnabled());
        EXPECT_FALSE(redo->IsEnabled());
    }
    wxCommandEvent e;
    // Counts down from the last step to 0. The comparison happens before the decrement, so the
    // unsigned index does not wrap around inside the loop.
    for (std::size_t i = steps.size(); i-- > 0;) {
        const wxString label = steps[i].first;
        SCOPED_TRACE(label);
        frame->_on_undo(e);
        gui::drain();
        EXPECT_EQ(*doc().raw, states[i]);
        EXPECT_EQ(status(0), "Undone: " + label);
        EXPECT_EQ(redo->GetItemLabel(), "&Redo " + label + "\tCtrl+Shift+Z");
        expect_fresh_views();
    }
    EXPECT_FALSE(undo->IsEnabled());
    EXPECT_EQ(undo->GetItemLabel(), "&Undo\tCtrl+Z");
    // With each step undone the document equals what was loaded, so it no longer counts as
    // modified.
    EXPECT_FALSE(frame->history().modified());
    for (std::size_t i = 0; i < steps.size(); ++i) {
        frame->_on_redo(e);
        gui::drain();
        EXPECT_EQ(*doc().raw, states[i + 1]);
        EXPECT_EQ(status(0), "Redone: " + wxString(steps[i].first));
    }
    EXPECT_FALSE(redo->IsEnabled());

    // A new edit after an undo drops what could have been redone.
    frame->_on_undo(e);
    frame->_on_undo(e);
    gui::drain();
    // Two steps could be redone at this point. The new edit must drop them both, since they were
    // made on bytes that are no longer there.
    post_from_hex(0x12, 0x03);
    gui::drain();
    EXPECT_FALSE(redo->IsEnabled());
    EXPECT_EQ(undo->GetItemLabel(), "&Undo Byte 0x0012 edit\tCtrl+Z");

    // Another document starts a fresh history.
    load_bytes(sample_edid());
    EXPECT_FALSE(undo->IsEnabled());
    EXPECT_FALSE(frame->history().modified());
}

TEST_F(FrameEdits, UndoKeepsTheExpansionAndTheSelectedRow) {
    load_bytes(sample_edid());
    FieldTreeView* t = frame->tree()->tree();
    t->Expand(row("Video Data Block"));
    gui::drain();
    const std::set<wxString> expanded = expanded_rows();
    post_from_hex(0x11, 0x1E);
    gui::drain();
    // Selects the row whose value the undo is about to change, the case in which the selection
    // would most easily be lost.
    frame->tree()->select_field(node("Manufacture Year", -1).get());
    wxCommandEvent e;
    frame->_on_undo(e);
    gui::drain();
    EXPECT_EQ(expanded_rows(), expanded);
    // Compared by text, so the check holds whether the row was kept or made anew.
    EXPECT_EQ(t->text(t->GetSelection(), 0), "Manufacture Year");
    frame->_on_redo(e);
    gui::drain();
    EXPECT_EQ(t->text(t->GetSelection(), 0), "Manufacture Year");
}

TEST_F(FrameEdits, UndoAndRedoKeysActOnTheHistory) {
    load_bytes(sample_edid());
    const Bytes before = *doc().raw;
    post_from_hex(0x11, 0x1E);
    gui::drain();
    const Bytes after = *doc().raw;
    // Simulated keys go to whatever window has the focus, so the frame is raised and its hex view
    // focused before the first one is sent.
    frame->Raise();
    frame->hex()->SetFocus();
    gui::drain();
    wxUIActionSimulator sim;
    struct Key {
        int key, modifiers;
        const Bytes& expected;
    };
    // Starts from the edited state and alternates undo and redo, so that both redo shortcuts,
    // Ctrl+Shift+Z and Ctrl+Y, are tried from the same undone state.
    for (const Key& k : {Key{'z', wxMOD_CONTROL, before}, Key{'z', wxMOD_CONTROL | wxMOD_SHIFT, after},
                         Key{'z', wxMOD_CONTROL, before}, Key{'y', wxMOD_CONTROL, after}}) {
        SCOPED_TRACE(k.modifiers);
        sim.Char(k.key, k.modifiers);
        // The key reaches the frame some time after Char returns, so the test waits for the bytes
        // to change instead of comparing at once.
        EXPECT_TRUE(gui::wait_until([&] { return *doc().raw == k.expected; }));
    }
}

}  // namespace

namespace {

// ------------------------------------------- the window and vantrel-cli set

// The SVD of code `vic` in the document's first extension block.
FieldPtr svd_of(const vantrel::EdidData& d, int vic) {
    const EdidField* vdb = find_in(*d.extension_blocks.at(0), "Video Data Block");
    for (const EdidField* c : vdb->children)
        if (c->value.kind() == vantrel::ValueKind::integer && c->value.as_int() == vic) return c->handle();
    ADD_FAILURE() << "no SVD of VIC " << vic;
    return {};
}

// Chooses `label` in the add-timing dialog's method list and fills the method's inputs.
void choose_method(AddDtdDialog* d, const wxString& label) {
    d->_method->SetSelection(d->_method->FindString(label));
    wxCommandEvent chosen(wxEVT_CHOICE, d->_method->GetId());
    chosen.SetInt(d->_method->GetSelection());
    d->_method->ProcessWindowEvent(chosen);
}

}  // namespace

// The same edits made in the window, the way its user makes them (every
// question answered), and given to vantrel-cli set give the same bytes: both
// edit through one session.
TEST_F(FrameEdits, TheWindowAndTheCommandLineEditAlike) {
    const std::string office = std::string(VANTREL_SAMPLES_DIR) + "/office27-dp.bin";
    const std::string monitor_name = "EDID Base Block > Descriptor Blocks > Monitor Name";
    const std::string base_dtd = "EDID Base Block > Descriptor Blocks > Detailed Timing 1";
    const std::string speakers = "CTA-861 Extension Block > Data Blocks > Speaker Allocation Data Block";
    gui::TempDir dir;
    const std::string out = (dir / "out.bin").string();
    const vt::CommandResult cli = vt::run_cli({"set",
                                               office,
                                               "--output",
                                               out,
                                               "--field",
                                               monitor_name + "=DESK 1",
                                               "--byte",
                                               "0x10=0x2A",
                                               "--add-svd",
                                               "5",
                                               "--delete-svd",
                                               "3",
                                               "--add-dtd",
                                               "clock=74.25,h_active=1280,h_blank=370,v_active=720,v_blank=30",
                                               "--edit-dtd",
                                               base_dtd + "=cvt-rb:1920x1080@60",
                                               "--delete-data-block",
                                               speakers,
                                               "--delete-dtd",
                                               "1"});
    ASSERT_EQ(cli.exit_code, 0) << cli.err;

    load_bytes(gui::read_file(office));
    const auto at = [&](const std::string& path) {
        const EdidField* n = vantrel::NodePaths(doc()).find(path);
        EXPECT_TRUE(n) << path;
        return n ? n->handle() : FieldPtr();
    };
    const auto yes = [](const wxString& question, const wxString& caption) {
        return ExpectMessage(question, caption, wxYES_NO | wxICON_QUESTION, wxID_YES);
    };
    post_from_tree(new FieldEditedEvent(at(monitor_name), "DESK 1"));
    gui::drain();
    post_from_hex(0x10, 0x2A);
    gui::drain();

    // VIC 5 among the codes the chooser offers: those the block lacks.
    const std::set<int> present = vantrel::video_codes_of(*node("Video Data Block"));
    post_from_tree(new SvdAddRequestEvent(node("Video Data Block")));
    int five = -1;
    for (const vantrel::CtaVideoFormat& e : vantrel::cta_video_formats()) {
        if (present.count(e.vic)) continue;
        ++five;
        if (e.vic == 5) break;
    }
    wxTEST_DIALOG(gui::drain(), PickVideoFormat(five));
    ASSERT_EQ(status(0), "Added SVD VIC 5");

    const FieldPtr three = svd_of(doc(), 3);
    post_from_tree(new SvdDeleteRequestEvent(three));
    wxTEST_DIALOG(gui::drain(), yes("Delete " + to_wx(three->display_value) + "?", "Delete SVD"));

    post_from_tree(new DtdAddRequestEvent(node("Detailed Timing Descriptors")));
    wxTEST_DIALOG(gui::drain(), DriveAddTiming([](AddDtdDialog* d) {
                      d->_pc->SetValue(74.25);
                      d->_h_active->SetValue(1280);
                      d->_h_blank->SetValue(370);
                      d->_v_active->SetValue(720);
                      d->_v_blank->SetValue(30);
                      d->_update_refresh();
                  }));
    ASSERT_EQ(status(0), "Extension DTD added");

    post_from_tree(new DtdEditRequestEvent(at(base_dtd)));
    wxTEST_DIALOG(gui::drain(), DriveAddTiming([](AddDtdDialog* d) {
                      choose_method(d, "CVT reduced blanking");
                      d->_width->SetValue(1920);
                      d->_height->SetValue(1080);
                      d->_rate->SetValue(60.0);
                      d->_apply_method();
                  }));
    ASSERT_EQ(status(0), "Timing updated");

    post_from_tree(new DataBlockDeleteRequestEvent(at(speakers)));
    wxTEST_DIALOG(gui::drain(), yes("Delete Speaker Allocation Data Block?", "Delete Data Block"));
    const FieldPtr dtd = node("Extension DTD 1");
    post_from_tree(new DtdDeleteRequestEvent(dtd));
    wxTEST_DIALOG(gui::drain(), yes("Delete " + to_wx(dtd->display_value) + "?", "Delete Extension DTD"));

    EXPECT_EQ(frame->history().step_count(), 8u);
    EXPECT_EQ(*doc().raw, gui::read_file(out));
    EXPECT_EQ(shown(), *doc().raw);
}

namespace {

// The tint is the selected row's bytes: a delete, which selects no row, takes
// it off the bytes that now hold another node, and an undo that selects the
// row again tints where that row's node now lies.
TEST_F(FrameEdits, TheTintFollowsTheSelectedRowThroughADeleteAndAnUndo) {
    load_bytes(gui::read_file(vt::corpus_dir() / "049.bin"));
    auto choose = [&](const char* name) {
        const FieldPtr field = node(name);
        frame->tree()->select_field(field.get());
        post_from_tree(new FieldSelectedEvent(static_cast<long>(field->byte_offset),
                                              static_cast<long>(field->byte_length), field));
        gui::drain();
        ASSERT_EQ(frame->hex()->highlight_offset(), static_cast<long>(field->byte_offset));
    };
    choose("YCbCr 4:2:0 Video Data Block");
    post_from_tree(new DataBlockDeleteRequestEvent(node("YCbCr 4:2:0 Video Data Block")));
    wxTEST_DIALOG(gui::drain(), ExpectMessage("Delete YCbCr 4:2:0 Video Data Block?", "Delete Data Block",
                                              wxYES_NO | wxICON_QUESTION, wxID_YES));
    ASSERT_EQ(status(0), "Data block deleted");
    EXPECT_FALSE(frame->tree()->tree()->GetSelection().IsOk());
    EXPECT_EQ(frame->hex()->highlight_offset(), -1);

    // The Colorimetry block moved down four bytes; the undo moves it back.
    choose("Colorimetry Data Block");
    wxCommandEvent e;
    frame->_on_undo(e);
    gui::drain();
    FieldTreeView* t = frame->tree()->tree();
    ASSERT_EQ(t->text(t->GetSelection(), 0), "Colorimetry Data Block");
    const vantrel::EdidField* selected = frame->tree()->field_of(t->GetSelection());
    EXPECT_EQ(frame->hex()->highlight_offset(), static_cast<long>(selected->byte_offset));
    EXPECT_EQ(frame->hex()->highlight_length(), static_cast<long>(selected->byte_length));
}

}  // namespace
