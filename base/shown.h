// Text from a file as a console line may show it. A name or a notice taken
// from a data file could otherwise carry terminal escape sequences to the
// user's terminal: every byte below 32 and 127 is written as \xNN instead.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

std::string ShownText(std::string_view text);
// The same for a fixed-size field: up to n bytes, ending at the first NUL.
std::string ShownField(const char* field, size_t n);
