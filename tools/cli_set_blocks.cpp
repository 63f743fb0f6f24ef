#include "cli_set_blocks.h"

#include <fmt/format.h>

#include "base/text_rules.h"
#include "document/block_structure.h"

namespace cli {

vantrel::EditResult set_fix_checksums(vantrel::EditSession& session) {
    return session.fix_checksums();
}

vantrel::EditResult set_add_block(vantrel::EditSession& session, const std::string& kind) {
    const std::optional<vantrel::NewBlockKind> k = vantrel::new_block_kind(kind);
    if (!k) {
        std::string kinds;
        for (const vantrel::NewBlockName& n : vantrel::NEW_BLOCK_NAMES)
            kinds += fmt::format("{}{}", kinds.empty() ? "" : ", ", n.option);
        return vantrel::EditResult::refusal(
            fmt::format("'{}' is no kind of block: give {}", vantrel::text::quoted_piece(kind), kinds));
    }
    return session.add_block(*k);
}

vantrel::EditResult set_delete_block(vantrel::EditSession& session, const std::string& number) {
    const std::optional<std::int64_t> n = vantrel::text::parse_decimal(number);
    if (!n || *n < 1 || *n > 255)
        return vantrel::EditResult::refusal(
            fmt::format("'{}' is not an extension block number, 1 to 255", vantrel::text::quoted_piece(number)));
    return session.delete_block(static_cast<std::size_t>(*n));
}

}  // namespace cli
