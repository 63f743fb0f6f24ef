#include "view_events.h"

wxDEFINE_EVENT(EVT_HEX_BYTE_SELECTED, HexByteSelectedEvent);
wxDEFINE_EVENT(EVT_FIELD_SELECTED, FieldSelectedEvent);
wxDEFINE_EVENT(EVT_FIELD_EDITED, FieldEditedEvent);
wxDEFINE_EVENT(EVT_HEX_BYTE_EDITED, HexByteEditedEvent);
wxDEFINE_EVENT(EVT_SVD_ADD_REQUEST, SvdAddRequestEvent);
wxDEFINE_EVENT(EVT_SVD_DELETE_REQUEST, SvdDeleteRequestEvent);
wxDEFINE_EVENT(EVT_DTD_ADD_REQUEST, DtdAddRequestEvent);
wxDEFINE_EVENT(EVT_DTD_DELETE_REQUEST, DtdDeleteRequestEvent);
wxDEFINE_EVENT(EVT_DTD_EDIT_REQUEST, DtdEditRequestEvent);
wxDEFINE_EVENT(EVT_DESCRIPTOR_CHANGE_REQUEST, DescriptorChangeRequestEvent);
wxDEFINE_EVENT(EVT_MAKE_PREFERRED_REQUEST, MakePreferredRequestEvent);
wxDEFINE_EVENT(EVT_DATA_BLOCK_DELETE_REQUEST, DataBlockDeleteRequestEvent);
wxDEFINE_EVENT(EVT_CTA_EDIT_REQUEST, CtaEditRequestEvent);
wxDEFINE_EVENT(EVT_PROBLEM_SELECTED, ProblemSelectedEvent);
wxDEFINE_EVENT(EVT_BLOCK_DELETE_REQUEST, BlockDeleteRequestEvent);

BlockDeleteRequestEvent::BlockDeleteRequestEvent(vantrel::FieldPtr block_root_)
    : wxCommandEvent(EVT_BLOCK_DELETE_REQUEST), block_root(std::move(block_root_)) {}

wxDEFINE_EVENT(EVT_FIELD_READ_ONLY, FieldReadOnlyEvent);

HexByteSelectedEvent::HexByteSelectedEvent(long offset_, long length_)
    : wxCommandEvent(EVT_HEX_BYTE_SELECTED), offset(offset_), length(length_) {}

FieldSelectedEvent::FieldSelectedEvent(long offset_, long length_, vantrel::FieldPtr field_)
    : wxCommandEvent(EVT_FIELD_SELECTED), offset(offset_), length(length_), field(std::move(field_)) {}

FieldEditedEvent::FieldEditedEvent(vantrel::FieldPtr field_, std::string new_value_)
    : wxCommandEvent(EVT_FIELD_EDITED), field(std::move(field_)), new_value(std::move(new_value_)) {}

HexByteEditedEvent::HexByteEditedEvent(long offset_, int new_byte_, std::weak_ptr<const vantrel::Bytes> buffer_,
                                       std::uint64_t typed_)
    : wxCommandEvent(EVT_HEX_BYTE_EDITED),
      offset(offset_),
      new_byte(new_byte_),
      buffer(std::move(buffer_)),
      typed(typed_) {}

SvdAddRequestEvent::SvdAddRequestEvent(vantrel::FieldPtr vdb_field_)
    : wxCommandEvent(EVT_SVD_ADD_REQUEST), vdb_field(std::move(vdb_field_)) {}

SvdDeleteRequestEvent::SvdDeleteRequestEvent(vantrel::FieldPtr svd_field_)
    : wxCommandEvent(EVT_SVD_DELETE_REQUEST), svd_field(std::move(svd_field_)) {}

DtdAddRequestEvent::DtdAddRequestEvent(vantrel::FieldPtr dtd_parent_field_, vantrel::Bytes dtd_bytes_)
    : wxCommandEvent(EVT_DTD_ADD_REQUEST),
      dtd_parent_field(std::move(dtd_parent_field_)),
      dtd_bytes(std::move(dtd_bytes_)) {}

DtdDeleteRequestEvent::DtdDeleteRequestEvent(vantrel::FieldPtr dtd_field_)
    : wxCommandEvent(EVT_DTD_DELETE_REQUEST), dtd_field(std::move(dtd_field_)) {}

DtdEditRequestEvent::DtdEditRequestEvent(vantrel::FieldPtr dtd_field_, vantrel::Bytes dtd_bytes_)
    : wxCommandEvent(EVT_DTD_EDIT_REQUEST), dtd_field(std::move(dtd_field_)), dtd_bytes(std::move(dtd_bytes_)) {}

DataBlockDeleteRequestEvent::DataBlockDeleteRequestEvent(vantrel::FieldPtr data_block_field_)
    : wxCommandEvent(EVT_DATA_BLOCK_DELETE_REQUEST), data_block_field(std::move(data_block_field_)) {}

CtaEditRequestEvent::CtaEditRequestEvent(Action action_, vantrel::FieldPtr node_, std::string text_)
    : wxCommandEvent(EVT_CTA_EDIT_REQUEST), action(action_), node(std::move(node_)), text(std::move(text_)) {}
DescriptorChangeRequestEvent::DescriptorChangeRequestEvent(vantrel::FieldPtr slot_field_)
    : wxCommandEvent(EVT_DESCRIPTOR_CHANGE_REQUEST), slot_field(std::move(slot_field_)) {}

MakePreferredRequestEvent::MakePreferredRequestEvent(vantrel::FieldPtr dtd_field_)
    : wxCommandEvent(EVT_MAKE_PREFERRED_REQUEST), dtd_field(std::move(dtd_field_)) {}

ProblemSelectedEvent::ProblemSelectedEvent(std::string path_, long offset_, long length_)
    : wxCommandEvent(EVT_PROBLEM_SELECTED), path(std::move(path_)), offset(offset_), length(length_) {}

FieldReadOnlyEvent::FieldReadOnlyEvent(vantrel::FieldPtr field_)
    : wxCommandEvent(EVT_FIELD_READ_ONLY), field(std::move(field_)) {}

// The event must come from new: wxQueueEvent takes ownership and deletes it after handling, so the
// id and object are set first and the caller must not touch it afterwards. The panel needs a
// parent.
void post_view_event(wxWindow* panel, wxCommandEvent* event) {
    event->SetId(panel->GetId());
    event->SetEventObject(panel);
    wxQueueEvent(panel->GetParent(), event);
}
