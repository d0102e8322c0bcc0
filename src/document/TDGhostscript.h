#pragma once

#include "platform/Geometry.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace scrivane {

// Turns EPS (and PostScript) pictures into PDF with Ghostscript, run as a
// separate program: PostScript is a programming language, and the file a
// stranger's.  Ghostscript runs with -dSAFER and nothing else permitted (no
// file but its input, its output and a private, empty temporary folder), in
// a cleared environment, within a budget: TimeLimitSeconds of time (CPU and
// wall clock), MaximumMemory of address space and MaximumOutput written.
// It dies with the thread that started it.  The call waits for it: callers
// on the main thread of a window do it off that thread (see
// TDGlobalImageStore).
class TDGhostscript {
public:
    static constexpr int TimeLimitSeconds = 20;
    static constexpr qint64 MaximumMemory = qint64(1) << 30;
    static constexpr qint64 MaximumOutput = qint64(256) << 20;

    // The PDF of the picture, one page of its bounding box; nothing, with
    // the reason in `error`, when Ghostscript is missing or fails.
    static std::optional<QByteArray> pdfFromEPS(const QByteArray &eps, QString *error);
    // The size of the picture's bounding box comment (the high-resolution
    // one where there is one), in points.
    static std::optional<Size> boundingBoxSize(const QByteArray &eps);
    // The Ghostscript program, or empty when it is not installed.
    static QString program();
};

} // namespace scrivane
