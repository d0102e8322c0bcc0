#pragma once

// The entry point of ScrivaneYaml.so, the module through which YAML texts
// are read: yaml-cpp is a C++ library that only old packages need, so the
// program loads it the first time a YAML text is read, and loads it
// through this module, linked with it normally, so that nothing but plain
// C crosses between the program and yaml-cpp's classes.

#include <stddef.h>

extern "C" {

// What the parser met, in the order of the text.  `line` is the 1-based
// line where the value begins; `anchor` names the value for later aliases
// (0: none).  `tag` is the scalar's resolved tag ("?" for a plain scalar,
// "!" for a quoted one without a tag).  A handler answers 0 to stop the
// reading there, anything else to go on; none may throw.
typedef struct scrivane_yaml_events {
    int (*null_value)(void *context, size_t line, size_t anchor);
    int (*alias)(void *context, size_t line, size_t anchor);
    int (*scalar)(void *context, size_t line, const char *tag, size_t tagSize, size_t anchor,
                  const char *value, size_t valueSize);
    int (*sequence_start)(void *context, size_t line, size_t anchor);
    int (*sequence_end)(void *context);
    int (*mapping_start)(void *context, size_t line, size_t anchor);
    int (*mapping_end)(void *context);
} scrivane_yaml_events;

enum {
    scrivane_yaml_read = 0,      // the first document was read to its end (or the text holds none)
    scrivane_yaml_stopped = 1,   // a handler answered 0
    scrivane_yaml_malformed = 2, // the text is not YAML: `error` says why
};

// Reads the first document of the `size` bytes of UTF-8 `text`, calling
// `events` with `context` for each value.  On scrivane_yaml_malformed, a
// UTF-8 message of at most `errorSize` bytes (terminated) is in `error`.
__attribute__((visibility("default"))) int
scrivane_yaml_read_first_document(const char *text, size_t size, const scrivane_yaml_events *events,
                                  void *context, char *error, size_t errorSize);
}
