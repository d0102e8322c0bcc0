#pragma once

#include "model/TDModelTypes.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace scrivane::engine {
enum class Status;
}

namespace scrivane {

class TDBezierGraphic;
class TDBezierPath;
class TDCommandTarget;

// The path commands of a canvas: booleans, splitting and combining paths,
// conversions, the node commands and the reading of a PDF picture into
// graphics.  Each works on the target's selection as one undo step named
// after it, and does nothing (no step, no name) when the selection is too
// small.
class TDPathCommands {
public:
    explicit TDPathCommands(TDCommandTarget &target) : m_target(target) {}

    // --- Booleans (TDPathCommands+Boolean.cpp) --------------------------------------------------
    // The boolean operations on the selection, in selection order: the
    // first selected graphic takes the result (as a path graphic in its
    // place, with its styles) and the others are removed; a result with
    // nothing in it removes the first graphic too.  With fewer than two
    // graphics selected nothing happens.  Cut is the union.  When the
    // engine refuses the shapes the drawing stays as it was and the status
    // line says why.
    enum class PathOperation { Add = 0, Intersect = 1, Subtract = 2, XOR = 3, Cut = 4 };
    bool boolean(PathOperation operation);
    void boolAdd();
    void boolSubtract();
    void boolIntersect();
    void boolXOR();
    void boolCut();
    // The intersection and the first minus the others, in one path of the
    // first graphic.
    bool booleanDivide();
    void boolDivide();
    // Each selected graphic becomes a path graphic without self-crossings
    // under its fill rule ("Outline").
    void boolOutline();

    // --- Paths ------------------------------------------------------------------------------------
    // Every selected path graphic, one graphic per subpath.
    void split();
    // The other selected graphics' outlines, as drawn, join the first one's
    // path; the others are removed.
    void combine();
    // Each selected graphic replaced by its conversion; the results become
    // the selection.
    void convertToBezier();
    void convertToOutline();
    void convertToBitmap();
    void reversePath();

    // --- Nodes ------------------------------------------------------------------------------------
    // Each edits the selected nodes of every selected path graphic that has
    // some, as one step.
    void curveNodes();
    void lineNodes();
    void splitNodes();
    void cutNodes();
    void connectNodes();
    // Removes the selected nodes; none stays selected, since the numbers
    // name other nodes afterwards.  False (and no step) without any.
    bool deleteNodes();
    bool someSelectedGraphicHasSelectedNodes() const;

    // --- PDF pictures (TDPathCommands+PDF.cpp) ------------------------------------------------------
    // Whether the selection is one graphic showing a PDF or EPS picture.
    bool canParsePDF() const;
    // Replaces that graphic by the graphics of its picture's first page, as
    // one undo step named "Import PDF"; false, with the reason, otherwise.
    bool parsePDF(QString *error = nullptr);

private:
    // Puts a boolean's result path into the first operand (or removes it
    // for no path) and removes the others, as one named step.
    void installCombinedPath(const TDGraphicArray &operands, std::optional<TDBezierPath> path,
                             const QString &actionName);
    void reportEngineFailure(engine::Status code);
    // Runs the conversion on every selected graphic as one named step; the
    // results (or the graphics that could not be converted) become the
    // selection.
    void convertSelection(const std::function<TDGraphicPtr(TDGraphic &, QString *)> &convert,
                          const QString &actionName);
    // Sends the node edit, with each graphic's selected nodes, to every
    // selected path graphic that has some, inside one step named `actionName`.
    using NodeEdit = void (TDBezierGraphic::*)(const QList<int> &);
    void actNodes(NodeEdit edit, const QString &actionName);

    TDCommandTarget &m_target;
};

} // namespace scrivane
