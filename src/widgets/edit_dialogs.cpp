// Placeholder until the edit dialogs land.
#include "edit_dialogs.h"

CapabilitiesDialog::CapabilitiesDialog(wxWindow* parent, const std::string&) : wxDialog(parent, wxID_ANY, "Edit Capabilities") {}
std::string CapabilitiesDialog::get_value() const { return {}; }
wxCheckBox* CapabilitiesDialog::check(const std::string&) const { return nullptr; }
AddDtdDialog::AddDtdDialog(wxWindow* parent) : wxDialog(parent, wxID_ANY, "Add Detailed Timing Descriptor") {}
vantrel::Bytes AddDtdDialog::get_dtd_bytes() const { return {}; }
void AddDtdDialog::_update_refresh() {}
