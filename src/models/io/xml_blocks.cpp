#include "io/xml_blocks.h"

#include <fmt/format.h>

#include <algorithm>
#include <vector>

#include "base/text_rules.h"
#include "io/text_scan.h"
#include "layout/edid_layout.h"

namespace vantrel {

using namespace text_scan;

std::optional<std::variant<std::string, InputError>> scan_xml_blocks(std::string_view text) {
    static constexpr std::string_view OPEN = "<BLOCK";
    static constexpr std::string_view CLOSE = "</BLOCK";
    static constexpr std::string_view COMMENT_OPEN = "<!--";
    static constexpr std::string_view COMMENT_CLOSE = "-->";
    auto digits_then_gt = [&](std::size_t pos) -> std::size_t {  // position after '>', or npos
        const std::size_t first = pos;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') ++pos;
        if (pos == first || pos >= text.size() || text[pos] != '>') return std::string_view::npos;
        return pos + 1;
    };

    struct Block {
        std::string_view number;  // the opening tag's digits, leading zeros left out
        std::string_view tag;     // as written
        std::string_view hex;
    };
    std::vector<Block> blocks;
    std::size_t pos = 0;
    while ((pos = text.find('<', pos)) != std::string_view::npos) {
        if (text.substr(pos, COMMENT_OPEN.size()) == COMMENT_OPEN) {
            // A comment runs to its "-->", or to the end of an unclosed one.
            const std::size_t end = text.find(COMMENT_CLOSE, pos + COMMENT_OPEN.size());
            if (end == std::string_view::npos) break;
            pos = end + COMMENT_CLOSE.size();
            continue;
        }
        // Every step below only moves forward, and a failed attempt resumes
        // one past its '<', so the scan stays linear.
        const std::size_t attempt = pos;
        pos = attempt + 1;
        if (text.substr(attempt, OPEN.size()) != OPEN) continue;
        const std::size_t number = attempt + OPEN.size();
        const std::size_t content = digits_then_gt(number);
        if (content == std::string_view::npos) continue;
        std::size_t end = content;
        while (end < text.size() && is_ascii_hex(text[end])) ++end;
        if (end == content || text.substr(end, CLOSE.size()) != CLOSE) continue;
        const std::size_t after = digits_then_gt(end + CLOSE.size());
        if (after == std::string_view::npos) continue;
        std::string_view digits = text.substr(number, content - 1 - number);
        const std::string_view tag = digits;
        while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
        blocks.push_back(Block{digits, tag, text.substr(content, end - content)});
        pos = after;
    }
    if (blocks.empty()) return std::nullopt;

    // By number; the blocks of one number in file order, for the message.
    std::stable_sort(blocks.begin(), blocks.end(), [](const Block& a, const Block& b) {
        return a.number.size() != b.number.size() ? a.number.size() < b.number.size() : a.number < b.number;
    });
    auto tag = [](std::string_view digits) { return fmt::format("<BLOCK{}>", text::quoted_piece(digits)); };
    std::string joined;
    joined.reserve(blocks.size() * 2 * BLOCK_SIZE);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const Block& b = blocks[i];
        const std::string expected = fmt::format("{}", i);
        if (b.number != expected) {
            if (i == 0)
                return InputError{
                    fmt::format("The XML has no <BLOCK0>, the EDID's base block: its first block is {}.", tag(b.tag))};
            if (b.number == blocks[i - 1].number)
                return InputError{fmt::format("The XML has {} twice: each block stands once.", tag(b.tag))};
            return InputError{
                fmt::format("The XML has no <BLOCK{}>: after {} comes {}; blocks are numbered from 0 "
                            "without a gap.",
                            i, tag(blocks[i - 1].tag), tag(b.tag))};
        }
        // The last block may hold the bytes after the last whole one, as Export writes them.
        const bool last = i + 1 == blocks.size() && i > 0;
        if (b.hex.size() != 2 * BLOCK_SIZE && !(last && b.hex.size() < 2 * BLOCK_SIZE && b.hex.size() % 2 == 0))
            return InputError{fmt::format("{} in the XML holds {} hex digits; a block is {} bytes, {} digits.",
                                          tag(b.tag), b.hex.size(), BLOCK_SIZE, 2 * BLOCK_SIZE)};
        joined.append(b.hex);
    }
    return joined;
}

}  // namespace vantrel
