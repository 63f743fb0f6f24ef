/*
 * Turns a project name into its display form in one pass, with word_start marking where a capital
 * is due.
 */
#include "project_config.h"

std::string app_display_name(std::string_view project_name) {
    std::string out;
    out.reserve(project_name.size());
    bool word_start = true;
    for (char c : project_name) {
        if (c == '_') c = ' ';
        if (c == ' ') {
            word_start = true;
        } else if (word_start) {
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            // A digit uses up the word start too: "2ABC" becomes "2abc".
            word_start = false;
        } else if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
        out.push_back(c);
    }
    return out;
}
