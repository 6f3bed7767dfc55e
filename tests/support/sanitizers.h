#pragma once

// Which sanitizer a test is built with; GCC and clang tell it in different ways.

#if defined(__SANITIZE_ADDRESS__)
#define LF_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LF_ADDRESS_SANITIZER 1
#endif
#endif

#if defined(__SANITIZE_THREAD__)
#define LF_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define LF_THREAD_SANITIZER 1
#endif
#endif

// Either sanitizer brings its own allocator in place of malloc.
#if defined(LF_ADDRESS_SANITIZER) || defined(LF_THREAD_SANITIZER)
#define LF_SANITIZER_ALLOCATOR 1
#endif
