/*
 * Compiles a pattern under a lock, swapping glibc's global syntax bits in and restoring the former
 * ones even when compiling fails.
 */
#include "core/regexcompile.h"

#include <mutex>

namespace ruvex {

const char* regexCompile(re_pattern_buffer* buffer, QByteArrayView pattern, reg_syntax_t syntax) {
    static std::mutex settingBits;
    const std::lock_guard lock(settingBits);
    const reg_syntax_t old = re_set_syntax(syntax);
    const char* error = re_compile_pattern(pattern.data(), size_t(pattern.size()), buffer);
    re_set_syntax(old);
    return error;
}

} // namespace ruvex
