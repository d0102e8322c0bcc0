#pragma once

#include "PlainDrawTarget.h"

#include "model/TDApplicationServices.h"
#include "model/TDDocumentInterface.h"
#include "model/TDUndoManager.h"

namespace scrivane::test {

// A document that draws plainly and has its own undo manager, in which
// every registration outside a group forms its own step (no event loop
// closes groups in these tests), and a graphic-name counter; no canvas, no
// layers, no file, and status texts and repaints go nowhere.  Doubles
// override what they record.  Its graphics report to `panels`, which hold
// none until a test puts some in.
class PlainDocument : public PlainDrawTarget<TDDocumentInterface> {
public:
    PlainDocument() { m_undo.setGroupsByEvent(false); }

    TDUndoManager &undo() { return m_undo; }
    void setGraphicCounter(int next) { m_counter = next; }

    TDUndoManager *undoManager() const override { return const_cast<TDUndoManager *>(&m_undo); }
    TDGraphicViewInterface *graphicView() const override { return nullptr; }
    void invalidateRect(const Rect &) override {}
    void invalidateGraphic(TDGraphic *) override {}
    int graphicNumber() override { return m_counter++; }
    TDGroup *currentLayer() const override { return nullptr; }
    void setCurrentLayer(TDGroup *) override {}
    TDGraphicArray graphics() const override { return {}; }
    bool removeFromGraphics(TDGraphic *) override { return false; }
    const TDFileWrapper *fileWrapper() const override { return nullptr; }
    Rect paperBounds() const override { return Rect(0, 0, 612, 792); }
    void setStatusText(const QString &) override {}
    TDDocumentInterface *document() const override { return const_cast<PlainDocument *>(this); }
    const TDApplicationServices &services() const override { return panels; }

    TDApplicationServices panels;

private:
    TDUndoManager m_undo;
    int m_counter = 1;
};

} // namespace scrivane::test
