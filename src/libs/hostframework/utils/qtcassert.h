#pragma once

namespace Utils {

// Reports a failed soft assertion (log line and Output pane); never aborts.
void writeAssertLocation(const char *message);

} // namespace Utils

#define LF_ASSERT_STRINGIFY_HELPER(x) #x
#define LF_ASSERT_STRINGIFY(x) LF_ASSERT_STRINGIFY_HELPER(x)
#define LF_ASSERT_STRING(cond) \
    ::Utils::writeAssertLocation("\"" cond "\" in file " __FILE__ ", line " LF_ASSERT_STRINGIFY(__LINE__))

// Checks a condition; when it fails, reports it and runs the action (return, break, ...).
#define QTC_ASSERT(cond, action) \
    if (cond) {} else { LF_ASSERT_STRING(#cond); action; } do {} while (0)
#define QTC_CHECK(cond) \
    if (cond) {} else { LF_ASSERT_STRING(#cond); } do {} while (0)
