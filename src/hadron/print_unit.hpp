// Lines of the string model and the generator for a numbered print unit.
#pragma once

#include <string_view>

namespace kv {

// unit_print: hands each record of text ('\n' between records) to the message system: unit 6
// to kv_info, every other unit (16, 17, or one not open) to kv_log; never to a file.
void unit_print(const int& unit, std::string_view text);

}  // namespace kv
