#pragma once
// The edits of `vantrel-cli set` on the EDID's block structure and its
// checksums: each gives the session's result, a refusal of its argument in
// the same form.

#include <string>

#include "document/edit_session.h"

namespace cli {

// --fix-checksums
vantrel::EditResult set_fix_checksums(vantrel::EditSession& session);
// --add-block cta-861|displayid-1.3|displayid-2.0
vantrel::EditResult set_add_block(vantrel::EditSession& session, const std::string& kind);
// --delete-block N
vantrel::EditResult set_delete_block(vantrel::EditSession& session, const std::string& number);

}  // namespace cli
