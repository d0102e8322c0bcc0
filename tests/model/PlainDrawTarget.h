#pragma once

#include "model/TDDrawProtocol.h"

namespace scrivane::test {

// The drawing answers of a target that draws plainly: the select tool,
// nothing edited or selected, zoom 1, no outline view, no CMYK preview, not
// for PDF.  `Target` is TDDrawProtocol or an interface built on it; a
// double derives from this and overrides what it records or varies, and
// answers document() itself.
template <class Target> class PlainDrawTarget : public Target {
public:
    Tool drawMode() const override { return Tool::Select; }
    bool graphicIsEditing(const TDGraphic *) const override { return false; }
    bool graphicIsSelected(const TDGraphic *) const override { return false; }
    float zoom() const override { return 1; }
    bool outlineView() const override { return false; }
    bool cmykPreview() const override { return false; }
    bool renderingToPDF() const override { return false; }
};

} // namespace scrivane::test
