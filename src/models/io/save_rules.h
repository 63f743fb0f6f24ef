#pragma once
// What a save writes where, for the window and vantrel-cli alike. A save
// writes the raw EDID bytes, and only under a name the program reads back as
// raw bytes; the text forms (hex text, XML) are written by an export.

#include <optional>
#include <string>
#include <string_view>

#include "io/export_formats.h"

namespace vantrel {

// The name a save proposes for a document read from the file `file_name`:
// the name itself where the program reads it as raw bytes, else its stem with
// ".bin" ("report.txt" gives "report.bin"), a file beside the text one.
std::string raw_save_name(std::string_view file_name);

// A raw save refused: why, and the export whose text the name is read as
// (hex for .txt and .edid, XML for .xml), for the front ends to offer.
struct RawSaveRefusal {
    std::string message;
    ExportFormat text_form;
};
// Why raw bytes are not saved at `path`: the program reads a file of that
// name as a hex dump or XML (route_by_extension), so it could not open the
// saved bytes again. nullopt where it reads the name as raw bytes.
std::optional<RawSaveRefusal> raw_save_refusal(std::string_view path);

}  // namespace vantrel
