#pragma once
// Helpers for tests that drive real windows under Xvfb.

#include <gtest/gtest.h>
#include <wx/string.h>
#include <wx/testing.h>

#include <ostream>

#include "event_loop.h"

// Print wxString as UTF-8 in failures.
inline void PrintTo(const wxString& s, std::ostream* os) {
    *os << '"' << s.utf8_str().data() << '"';
}
