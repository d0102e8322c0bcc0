#pragma once

// Whether this build runs under the address or thread sanitizer, for the
// few places that must behave differently there (time limits, checks at
// exit).  gcc says so with a macro of its own, clang through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define SCRIVANE_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SCRIVANE_ADDRESS_SANITIZER 1
#endif
#endif

#if defined(__SANITIZE_THREAD__)
#define SCRIVANE_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define SCRIVANE_THREAD_SANITIZER 1
#endif
#endif
