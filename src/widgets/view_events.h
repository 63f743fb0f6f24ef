#pragma once
// The events by which the views report to the main window. A view
// queues them on its parent; they climb to the splitter, where the main
// window binds them. The nodes they carry are FieldPtr handles, which keep
// their whole tree alive until the event has been handled, even across a
// reload.

#include <wx/event.h>
#include <wx/window.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tree/edid_field.h"
#include "wx_strings.h"

class HexByteSelectedEvent : public wxCommandEvent {
public:
    HexByteSelectedEvent(long offset_, long length_);
    [[nodiscard]] wxEvent* Clone() const override { return new HexByteSelectedEvent(*this); }
    long offset;
    long length;
};

class FieldSelectedEvent : public wxCommandEvent {
public:
    FieldSelectedEvent(long offset_, long length_, vantrel::FieldPtr field_);
    [[nodiscard]] wxEvent* Clone() const override { return new FieldSelectedEvent(*this); }
    long offset;
    long length;
    vantrel::FieldPtr field;
};

class FieldEditedEvent : public wxCommandEvent {
public:
    FieldEditedEvent(vantrel::FieldPtr field_, std::string new_value_);
    [[nodiscard]] wxEvent* Clone() const override { return new FieldEditedEvent(*this); }
    vantrel::FieldPtr field;
    std::string new_value;  // UTF-8
};

class HexByteEditedEvent : public wxCommandEvent {
public:
    HexByteEditedEvent(long offset_, int new_byte_, std::weak_ptr<const vantrel::Bytes> buffer_,
                       std::uint64_t typed_ = 0);
    [[nodiscard]] wxEvent* Clone() const override { return new HexByteEditedEvent(*this); }
    long offset;
    int new_byte;
    // The buffer the edit was made on, so that it never lands in a document
    // loaded while the byte editor was open.
    std::weak_ptr<const vantrel::Bytes> buffer;
    // A byte typed at the keyboard: its number in the view's count of typed
    // bytes, which tells the bytes typed after it. 0 for the byte editor's.
    std::uint64_t typed;
};

class SvdAddRequestEvent : public wxCommandEvent {
public:
    explicit SvdAddRequestEvent(vantrel::FieldPtr vdb_field_);
    [[nodiscard]] wxEvent* Clone() const override { return new SvdAddRequestEvent(*this); }
    vantrel::FieldPtr vdb_field;
};

class SvdDeleteRequestEvent : public wxCommandEvent {
public:
    explicit SvdDeleteRequestEvent(vantrel::FieldPtr svd_field_);
    [[nodiscard]] wxEvent* Clone() const override { return new SvdDeleteRequestEvent(*this); }
    vantrel::FieldPtr svd_field;
};

// A timing to add to the descriptor area of a CTA-861 block: the tree posts
// it without bytes, and the main window asks for the timing in its dialog; a
// request that names the 18 bytes of its timing is added as it stands.
class DtdAddRequestEvent : public wxCommandEvent {
public:
    explicit DtdAddRequestEvent(vantrel::FieldPtr dtd_parent_field_, vantrel::Bytes dtd_bytes_ = {});
    [[nodiscard]] wxEvent* Clone() const override { return new DtdAddRequestEvent(*this); }
    vantrel::FieldPtr dtd_parent_field;
    vantrel::Bytes dtd_bytes;  // empty: ask for them
};

class DtdDeleteRequestEvent : public wxCommandEvent {
public:
    explicit DtdDeleteRequestEvent(vantrel::FieldPtr dtd_field_);
    [[nodiscard]] wxEvent* Clone() const override { return new DtdDeleteRequestEvent(*this); }
    vantrel::FieldPtr dtd_field;
};

// A timing to edit in place: posted without bytes, it opens the timing
// dialog on the timing's own numbers in the main window.
class DtdEditRequestEvent : public wxCommandEvent {
public:
    explicit DtdEditRequestEvent(vantrel::FieldPtr dtd_field_, vantrel::Bytes dtd_bytes_ = {});
    [[nodiscard]] wxEvent* Clone() const override { return new DtdEditRequestEvent(*this); }
    vantrel::FieldPtr dtd_field;  // a detailed timing of the base block or a CTA-861 block
    vantrel::Bytes dtd_bytes;     // the 18 bytes that replace it; empty: ask for them
};

class DataBlockDeleteRequestEvent : public wxCommandEvent {
public:
    explicit DataBlockDeleteRequestEvent(vantrel::FieldPtr data_block_field_);
    [[nodiscard]] wxEvent* Clone() const override { return new DataBlockDeleteRequestEvent(*this); }
    vantrel::FieldPtr data_block_field;
};

// An edit of a CTA-861 block's data blocks asked for on `node`: the main
// window asks for what it needs (the bytes, the descriptor, a yes) and
// makes it through the session.
class CtaEditRequestEvent : public wxCommandEvent {
public:
    enum class Action {
        add_data_block,  // on the block's data blocks or any of them
        add_sad,         // on an audio data block
        delete_sad,      // on a short audio descriptor
        ycbcr420_map,    // on a video data block: the 4:2:0 capability map of codes chosen
        ycbcr420_vdb,    // on a video data block: codes chosen moved to the 4:2:0 video data block
    };
    CtaEditRequestEvent(Action action_, vantrel::FieldPtr node_, std::string text_ = {});
    [[nodiscard]] wxEvent* Clone() const override { return new CtaEditRequestEvent(*this); }
    Action action;
    vantrel::FieldPtr node;
    std::string text;  // the bytes or the descriptor as typed; empty: ask for it
};

// An extension block to delete, by its root; the main window asks first.
class BlockDeleteRequestEvent : public wxCommandEvent {
public:
    explicit BlockDeleteRequestEvent(vantrel::FieldPtr block_root_);
    [[nodiscard]] wxEvent* Clone() const override { return new BlockDeleteRequestEvent(*this); }
    vantrel::FieldPtr block_root;
};

// A read-only row activated (double-click, Enter, Edit > Edit Field...):
// the main window says in the status bar why it cannot be edited.
class FieldReadOnlyEvent : public wxCommandEvent {
public:
    explicit FieldReadOnlyEvent(vantrel::FieldPtr field_);
    [[nodiscard]] wxEvent* Clone() const override { return new FieldReadOnlyEvent(*this); }
    vantrel::FieldPtr field;
};

// A base block descriptor slot to make another kind of descriptor: the main
// window asks which kind, and its text or timing.
class DescriptorChangeRequestEvent : public wxCommandEvent {
public:
    explicit DescriptorChangeRequestEvent(vantrel::FieldPtr slot_field_);
    [[nodiscard]] wxEvent* Clone() const override { return new DescriptorChangeRequestEvent(*this); }
    vantrel::FieldPtr slot_field;
};

// A detailed timing to move to the first timing slot of its block.
class MakePreferredRequestEvent : public wxCommandEvent {
public:
    explicit MakePreferredRequestEvent(vantrel::FieldPtr dtd_field_);
    [[nodiscard]] wxEvent* Clone() const override { return new MakePreferredRequestEvent(*this); }
    vantrel::FieldPtr dtd_field;
};

// A finding chosen in the Problems pane: the node it names and its bytes.
class ProblemSelectedEvent : public wxCommandEvent {
public:
    ProblemSelectedEvent(std::string path_, long offset_, long length_);
    [[nodiscard]] wxEvent* Clone() const override { return new ProblemSelectedEvent(*this); }
    std::string path;  // a node path; empty when no node covers the bytes
    long offset;       // -1 when the finding names no bytes
    long length;
};

wxDECLARE_EVENT(EVT_HEX_BYTE_SELECTED, HexByteSelectedEvent);
wxDECLARE_EVENT(EVT_FIELD_SELECTED, FieldSelectedEvent);
wxDECLARE_EVENT(EVT_FIELD_EDITED, FieldEditedEvent);
wxDECLARE_EVENT(EVT_HEX_BYTE_EDITED, HexByteEditedEvent);
wxDECLARE_EVENT(EVT_SVD_ADD_REQUEST, SvdAddRequestEvent);
wxDECLARE_EVENT(EVT_SVD_DELETE_REQUEST, SvdDeleteRequestEvent);
wxDECLARE_EVENT(EVT_DTD_ADD_REQUEST, DtdAddRequestEvent);
wxDECLARE_EVENT(EVT_DTD_DELETE_REQUEST, DtdDeleteRequestEvent);
wxDECLARE_EVENT(EVT_DTD_EDIT_REQUEST, DtdEditRequestEvent);
wxDECLARE_EVENT(EVT_DATA_BLOCK_DELETE_REQUEST, DataBlockDeleteRequestEvent);
wxDECLARE_EVENT(EVT_PROBLEM_SELECTED, ProblemSelectedEvent);
wxDECLARE_EVENT(EVT_CTA_EDIT_REQUEST, CtaEditRequestEvent);
wxDECLARE_EVENT(EVT_BLOCK_DELETE_REQUEST, BlockDeleteRequestEvent);
wxDECLARE_EVENT(EVT_FIELD_READ_ONLY, FieldReadOnlyEvent);
wxDECLARE_EVENT(EVT_DESCRIPTOR_CHANGE_REQUEST, DescriptorChangeRequestEvent);
wxDECLARE_EVENT(EVT_MAKE_PREFERRED_REQUEST, MakePreferredRequestEvent);

// Sets the event's id and object to the posting panel and queues it on the
// panel's parent; never processed synchronously.
void post_view_event(wxWindow* panel, wxCommandEvent* event);
