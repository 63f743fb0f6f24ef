// Placeholder until the hex viewer lands.
#include "hex_viewer.h"

HexViewerPanel::HexViewerPanel(wxWindow* parent) : wxScrolledWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxVSCROLL | wxWANTS_CHARS) {}
void HexViewerPanel::set_data(const vantrel::Bytes& data) { _data = data; Refresh(); }
void HexViewerPanel::highlight_bytes(long offset, long length) { _highlight_offset = offset; _highlight_length = length; }
void HexViewerPanel::clear_highlight() { _highlight_offset = -1; _highlight_length = 0; }
std::pair<long, long> HexViewerPanel::get_selection() const { return {-1, 0}; }
long HexViewerPanel::_byte_index_from_pos(const wxPoint&) const { return -1; }
