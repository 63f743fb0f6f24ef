// The main window's edits of CTA-861 data blocks and its presets: each asks
// what it needs, then makes the edit through the session and shows it.

#include <fmt/format.h>
#include <wx/choicdlg.h>
#include <wx/menu.h>
#include <wx/textdlg.h>

#include <string>

#include "base/text_rules.h"
#include "blocks/cta/cta_parser.h"
#include "document/cta_edits.h"
#include "vantrel_frame.h"

namespace {

constexpr std::string_view SAD_PROMPT =
    "The short audio descriptor as the tree shows one: the format and the channels, then the sample rates and the "
    "sizes of Linear PCM or the maximum bit rate of formats 2 to 8.\n\n"
    "For example: AC-3, 6ch, 32/44.1/48 kHz, max 640 kbps";
constexpr std::string_view SAD_START = "LPCM, 2ch, 32/44.1/48 kHz, 16/20/24-bit";
constexpr std::string_view DATA_BLOCK_PROMPT =
    "The data block as hex bytes, its header byte first (tag in bits 7-5, payload length in bits 4-0).\n\n"
    "For example, a video capability block: E2 00 C0";

}  // namespace

void Vantrel_Frame::_build_presets_menu(wxMenu& edit) {
    auto* presets = new wxMenu();
    for (const vantrel::Preset& preset : vantrel::PRESETS) {
        const int id = NewControlId();
        presets->Append(id, to_wx(preset.name), to_wx(preset.help));
        Bind(
            wxEVT_MENU, [this, &preset](wxCommandEvent&) { _apply_preset(preset); }, id);
    }
    edit.AppendSeparator();
    edit.AppendSubMenu(presets, wxT("&Presets"), wxT("Edits of many fields at once, one undo step each"));
}

void Vantrel_Frame::_apply_preset(const vantrel::Preset& preset) {
    if (!document()) return;
    _guarded([&] {
        const vantrel::EditResult result = _session.apply_preset(preset);
        if (result.done() && result.runs.empty())
            SetStatusText(to_wx(fmt::format("{}: nothing to change", preset.name)), 0);
        else
            _finish_edit(result, to_wx(fmt::format("{} applied", preset.name)));
    });
}

void Vantrel_Frame::_on_cta_edit(CtaEditRequestEvent& event) {
    if (!event.node || !_session.owns(*event.node)) return;
    _guarded([&] {
        // Holding the node keeps it valid while a dialog's loop runs.
        const vantrel::FieldPtr node = event.node;
        const auto ask = [&](std::string_view prompt, std::string_view caption, std::string_view start) {
            std::optional<std::string> text;
            wxTextEntryDialog dialog(this, to_wx(prompt), to_wx(caption), to_wx(start));
            if (dialog.ShowModal() == wxID_OK) text = from_wx(dialog.GetValue());
            return text;
        };
        using Action = CtaEditRequestEvent::Action;
        switch (event.action) {
            case Action::add_data_block: {
                std::optional<std::string> hex = event.text.empty() ? ask(DATA_BLOCK_PROMPT, "Add Data Block", "")
                                                                    : std::optional<std::string>(event.text);
                if (!hex) return;
                const std::optional<vantrel::Bytes> bytes = vantrel::parse_data_block_hex(*hex);
                if (!bytes) {
                    _show_error(to_wx(fmt::format("'{}' is not {}.", vantrel::text::quoted_piece(*hex),
                                                  vantrel::DATA_BLOCK_HEX_FORMS)));
                    return;
                }
                _finish_edit(_session.add_data_block(*node, *bytes), "Data block added");
                break;
            }
            case Action::add_sad: {
                std::optional<std::string> text =
                    event.text.empty() ? ask(SAD_PROMPT, "Add SAD", SAD_START) : std::optional<std::string>(event.text);
                if (!text) return;
                _finish_edit(_session.add_sad(*node, *text), "SAD added");
                break;
            }
            case Action::ycbcr420_map:
            case Action::ycbcr420_vdb: {
                const bool map = event.action == Action::ycbcr420_map;
                std::vector<int> vics;
                if (!event.text.empty()) {
                    vics = vantrel::parse_vic_list(event.text).value_or(std::vector<int>{});
                } else {
                    std::vector<int> codes;
                    wxArrayString choices;
                    for (const vantrel::EdidField* svd : node->children) {
                        if (!vantrel::is_svd(*svd)) continue;
                        codes.push_back(static_cast<int>(svd->value.as_int()));
                        choices.Add(to_wx(svd->display_value));
                    }
                    wxMultiChoiceDialog dialog(
                        this,
                        map ? "The video formats that take YCbCr 4:2:0 beside their other samplings:"
                            : "The video formats that take YCbCr 4:2:0 only (they leave the Video Data Block):",
                        map ? "Make 4:2:0 Capability Map" : "Make 4:2:0 Video Data Block", choices);
                    if (dialog.ShowModal() != wxID_OK) return;
                    for (int index : dialog.GetSelections())
                        if (index >= 0 && static_cast<std::size_t>(index) < codes.size())
                            vics.push_back(codes[static_cast<std::size_t>(index)]);
                }
                if (vics.empty()) return;
                _finish_edit(
                    _session.make_ycbcr420_block(
                        *node, map ? vantrel::Ycbcr420Block::capability_map : vantrel::Ycbcr420Block::video_data_block,
                        vics),
                    map ? "4:2:0 capability map made" : "4:2:0 video data block made");
                break;
            }
            case Action::delete_sad:
                if (_confirm_delete(node->display_value, "Delete SAD"))
                    _finish_edit(_session.delete_sad(*node), "SAD deleted");
                break;
        }
    });
}
