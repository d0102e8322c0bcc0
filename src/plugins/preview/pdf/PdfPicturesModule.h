#pragma once

// The entry points of ScrivanePdfPictures.so, the PDF reader that the
// preview plug-in loads when a drawing has a PDF picture: plain C, so that
// nothing but cairo (one copy in the process) crosses between the two.

#include <stddef.h>

typedef struct _cairo_surface cairo_surface_t;

extern "C" {

// The first page of `size` bytes of PDF as a cairo recording surface whose
// one reference goes to the caller; null, with a UTF-8 message of at most
// `errorSize` bytes (terminated) in `error`, when it cannot be read.
__attribute__((visibility("default"))) cairo_surface_t *scrivane_pdf_first_page(const char *data, size_t size,
                                                                                char *error, size_t errorSize);

// The size in points of the first page; 0 when it cannot be read.
__attribute__((visibility("default"))) int scrivane_pdf_page_size(const char *data, size_t size, double *width,
                                                                  double *height);
}
