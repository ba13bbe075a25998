#pragma once

#include <QByteArrayView>
#include <regex.h>

namespace ruvex {

// glibc's re_compile_pattern under the given syntax bits. The bits are the library's one global
// setting: every compile that sets them goes through here, so that a compile on another thread
// never reads another's bits. The library's complaint, or nullptr.
const char* regexCompile(re_pattern_buffer* buffer, QByteArrayView pattern, reg_syntax_t syntax);

} // namespace ruvex
