/*
 * Builds the layers panel's tree as a Qt item model and serves it to the outline view. reload()
 * walks the document's layers and, through build(), every graphic inside them, appending a Node
 * for each to a deque; each Node records its graphic, parent, row and place in the rows' order.
 * Each index carries a pointer to its Node, and m_byGraphic maps a graphic back to its Node.
 * showsTreeOf() and sameChildren() walk the document the same way but only compare, so the
 * controller can tell whether a new snapshot would change any row. Pictures, enabled cells, edits
 * and drags are delegated to the Rules callbacks.
 */
#include "app/TDLayerModel.h"

#include "app/TDLayerController.h"
#include "app/TDPanelImages.h"
#include "document/TDDocument.h"
#include "model/TDGroup.h"
#include "model/TDLayer.h"

#include <QMimeData>
#include <QPainter>

#include <algorithm>

namespace scrivane {

// Both mimeTypes() and mimeData() use this type; the graphics themselves reach the panel through
// Rules::dragStarted, not through the payload.
const QString TDLayerModel::MimeType = QStringLiteral("application/x-scrivane-outline-graphics");

namespace {

// A state picture with the current layer's mark over it, made once.
QImage combined(const QString &base)
{
    // Keyed by the base picture's name. statusImage passes only the primary, selected or partial
    // name or an empty one, so at most four pictures are ever made.
    static QHash<QString, QImage> made;
    const auto found = made.constFind(base);
    if (found != made.constEnd())
        return found.value();
    const QImage selected = TDPanelImages::imageNamed(QStringLiteral("layer-selected"));
    // The canvas takes the size of the selected picture, so every combined picture has the same
    // size whichever base lies under the mark.
    QImage image(selected.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    if (!base.isEmpty()) {
        const QImage under = TDPanelImages::imageNamed(base);
        // The partial picture sits at (4, 4), the same place partialAlone() uses, so a partial row
        // looks alike whether or not its layer is current.
        painter.drawImage(base == QLatin1String("layer-partial") ? QPoint(4, 4) : QPoint(0, 0), under);
    }
    painter.drawImage(QPoint(2, 2), TDPanelImages::imageNamed(QStringLiteral("layer-editing")));
    // Painting must end before the image is copied into the cache and returned.
    painter.end();
    made.insert(base, image);
    return image;
}

// The partial state alone, placed as in the combined picture.
QImage partialAlone()
{
    // Made on first use and kept for the rest of the run.
    static const QImage image = [] {
        const QImage selected = TDPanelImages::imageNamed(QStringLiteral("layer-selected"));
        QImage canvas(selected.size(), QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::transparent);
        QPainter painter(&canvas);
        painter.drawImage(QPoint(4, 4), TDPanelImages::imageNamed(QStringLiteral("layer-partial")));
        return canvas;
    }();
    return image;
}

} // namespace

TDLayerModel::TDLayerModel(QObject *parent) : QAbstractItemModel(parent) {}

TDLayerModel::~TDLayerModel() = default;

// Appends a child of node for each non-null graphic of the group, topmost first: for graphics [a,
// b, c], row 0 shows c and row 2 shows a. Groups recurse, so the whole subtree is built depth
// first.
void TDLayerModel::build(Node *node, const TDGroup &group)
{
    const TDGraphicArray &graphics = group.graphics();
    const int count = int(graphics.size());
    node->children.reserve(size_t(count));
    for (int row = 0; row < count; ++row) {
        const TDGraphicPtr &graphic = graphics[size_t(count - 1 - row)];
        if (!graphic)
            continue;
        // Appending to a deque leaves earlier elements in place, so the parent and children
        // pointers taken from them stay valid while the tree grows.
        Node &child = m_nodes.emplace_back();
        // The 1-based position of creation. Nodes are made depth first, each before its children,
        // so this equals the top-to-bottom order of the fully opened rows; mimeData sorts by it.
        child.order = int(m_nodes.size());
        child.graphic = graphic;
        child.parent = node;
        // Counts only the nodes made, so a null entry in the array leaves no gap in the rows.
        child.row = int(node->children.size());
        const auto *inner = dynamic_cast<const TDGroup *>(graphic.get());
        child.group = inner != nullptr;
        node->children.push_back(&child);
        m_byGraphic.insert(graphic.get(), &child);
        // A group holding itself (a damaged document) is shown once.
        if (inner && inner != &group && inner != node->graphic.get())
            build(&child, *inner);
    }
}

void TDLayerModel::reload(TDDocument *document)
{
    // The reset must begin before the nodes are freed, because views still hold indexes that point
    // at them.
    beginResetModel();
    m_byGraphic.clear();
    m_roots.clear();
    m_nodes.clear();
    m_document = document;
    // Kept so showsTreeOf() notices a change of current layer, which changes the editing column's
    // pictures.
    m_currentLayer = document ? document->currentLayer() : nullptr;
    if (document) {
        const auto &layers = document->layers();
        const int count = int(layers.size());
        m_roots.reserve(size_t(count));
        for (int row = 0; row < count; ++row) {
            // Layers are read from the end as well, so root row 0 is the topmost layer.
            const auto &layer = layers[size_t(count - 1 - row)];
            if (!layer)
                continue;
            Node &node = m_nodes.emplace_back();
            node.order = int(m_nodes.size());
            node.graphic = layer;
            node.row = int(m_roots.size());
            // Layers always count as groups, so an empty layer still takes drops.
            node.group = true;
            m_roots.push_back(&node);
            m_byGraphic.insert(layer.get(), &node);
            build(&node, *layer);
        }
    }
    endResetModel();
}

// Answers false at the first difference: another graphic in a place, a graphic the rows lack, or
// (checked at the end) rows the document no longer has.
bool TDLayerModel::sameChildren(const Node &node, const TDGroup &group) const
{
    // Walks as build() does, comparing instead of making nodes.
    const TDGraphicArray &graphics = group.graphics();
    size_t next = 0;
    for (auto it = graphics.rbegin(); it != graphics.rend(); ++it) {
        const TDGraphicPtr &graphic = *it;
        if (!graphic)
            continue;
        if (next == node.children.size() || node.children[next]->graphic != graphic)
            return false;
        const Node &child = *node.children[next++];
        if (!child.group)
            continue;
        // The static cast relies on build(), which set child.group by a dynamic cast on this same
        // graphic.
        const auto &inner = static_cast<const TDGroup &>(*graphic);
        if (&inner != &group && &inner != node.graphic.get() && !sameChildren(child, inner))
            return false;
    }
    return next == node.children.size();
}

bool TDLayerModel::showsTreeOf(const TDDocument *document) const
{
    // A null or different document, or a different current layer, counts as a different tree
    // before any row is compared.
    if (!document || document != m_document || document->currentLayer() != m_currentLayer)
        return false;
    const auto &layers = document->layers();
    size_t next = 0;
    for (auto it = layers.rbegin(); it != layers.rend(); ++it) {
        const auto &layer = *it;
        if (!layer)
            continue;
        if (next == m_roots.size() || m_roots[next]->graphic != layer)
            return false;
        if (!sameChildren(*m_roots[next++], *layer))
            return false;
    }
    return next == m_roots.size();
}

TDLayerModel::Node *TDLayerModel::nodeAt(const QModelIndex &index) const
{
    // An invalid index gives null, which childrenOf() and hasChildren() read as the invisible
    // root.
    return index.isValid() ? static_cast<Node *>(index.internalPointer()) : nullptr;
}

const std::vector<TDLayerModel::Node *> &TDLayerModel::childrenOf(const QModelIndex &parent) const
{
    if (const Node *node = nodeAt(parent))
        return node->children;
    return m_roots;
}

TDGraphicPtr TDLayerModel::graphicAt(const QModelIndex &index) const
{
    const Node *node = nodeAt(index);
    return node ? node->graphic : nullptr;
}

int TDLayerModel::rowOrder(const QModelIndex &index) const
{
    const Node *node = nodeAt(index);
    return node ? node->order : -1;
}

QModelIndex TDLayerModel::indexOf(const TDGraphic *graphic, int column) const
{
    Node *node = m_byGraphic.value(graphic, nullptr);
    return node ? createIndex(node->row, column, node) : QModelIndex();
}

QModelIndex TDLayerModel::index(int row, int column, const QModelIndex &parent) const
{
    const std::vector<Node *> &children = childrenOf(parent);
    // Out-of-range rows or columns give an invalid index instead of reading past the children.
    if (row < 0 || size_t(row) >= children.size() || column < 0 || column >= ColumnCount)
        return QModelIndex();
    return createIndex(row, column, children[size_t(row)]);
}

QModelIndex TDLayerModel::parent(const QModelIndex &child) const
{
    const Node *node = nodeAt(child);
    if (!node || !node->parent)
        return QModelIndex();
    // The parent index is always in column 0, the only column that has children (see rowCount).
    return createIndex(node->parent->row, 0, node->parent);
}

int TDLayerModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() && parent.column() != 0)
        return 0;
    return int(childrenOf(parent).size());
}

int TDLayerModel::columnCount(const QModelIndex &) const
{
    return ColumnCount;
}

bool TDLayerModel::hasChildren(const QModelIndex &parent) const
{
    // A group with no children shows no disclosure arrow.
    if (const Node *node = nodeAt(parent))
        return parent.column() == 0 && node->group && !node->children.empty();
    return !m_roots.empty();
}

// The base is chosen in order: first selected, then selected, then holding a selection; a rule
// left unset is skipped. For example, a current layer holding a selected graphic gets
// combined("layer-partial").
QImage TDLayerModel::statusImage(const TDGraphic *graphic) const
{
    const bool current = graphic && graphic == m_currentLayer;
    QString base;
    if (m_rules.isFirstSelected && m_rules.isFirstSelected(graphic))
        base = QStringLiteral("layer-primary");
    else if (m_rules.isSelected && m_rules.isSelected(graphic))
        base = QStringLiteral("layer-selected");
    else if (m_rules.containsSelected && m_rules.containsSelected(graphic))
        base = QStringLiteral("layer-partial");
    if (current)
        return combined(base);
    // Without the current layer's mark, the partial picture still comes at its offset, from
    // partialAlone().
    if (base == QLatin1String("layer-partial"))
        return partialAlone();
    return base.isEmpty() ? QImage() : TDPanelImages::imageNamed(base);
}

QVariant TDLayerModel::data(const QModelIndex &index, int role) const
{
    const Node *node = nodeAt(index);
    if (!node)
        return QVariant();
    const TDGraphic &graphic = *node->graphic;
    switch (index.column()) {
    case NameColumn:
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return graphic.name();
        break;
    case EditingColumn:
        if (role == Qt::DecorationRole) {
            const QImage image = statusImage(&graphic);
            // A null picture gives an empty value, so the cell draws nothing.
            return image.isNull() ? QVariant() : QVariant(image);
        }
        break;
    case VisibleColumn:
        if (role == Qt::CheckStateRole)
            return graphic.visible() ? Qt::Checked : Qt::Unchecked;
        break;
    case LockedColumn:
        if (role == Qt::CheckStateRole)
            return graphic.locked() ? Qt::Checked : Qt::Unchecked;
        break;
    default:
        break;
    }
    return QVariant();
}

bool TDLayerModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const Node *node = nodeAt(index);
    // Disabled cells refuse edits too, so the isolation and container rules of flags() also guard
    // this path.
    if (!node || !(flags(index) & Qt::ItemIsEnabled) || !m_rules.edit)
        return false;
    const int column = index.column();
    // The edit may take a new snapshot: neither the node nor the index is
    // used after it.
    const TDGraphicPtr graphic = node->graphic;
    if (column == NameColumn && role == Qt::EditRole)
        m_rules.edit(graphic, column, value.toString());
    else if ((column == VisibleColumn || column == LockedColumn) && role == Qt::CheckStateRole)
        m_rules.edit(graphic, column, value.toInt() == Qt::Checked);
    else
        return false;
    return true;
}

Qt::ItemFlags TDLayerModel::flags(const QModelIndex &index) const
{
    const Node *node = nodeAt(index);
    // The empty space outside the rows takes drops, so rows can be dropped between layers.
    if (!node)
        return Qt::ItemIsDropEnabled;
    const TDGraphic *graphic = node->graphic.get();
    bool enabled = true;
    switch (index.column()) {
    case VisibleColumn:
        enabled = !TDLayerController::graphicInInvisible(graphic);
        break;
    case LockedColumn:
        enabled = !TDLayerController::graphicInLocked(graphic);
        break;
    default:
        // With no isolation rule set, these cells are always enabled.
        enabled = !(m_rules.outsideIsolation && m_rules.outsideIsolation(graphic));
        break;
    }
    // Disabled rows stay selectable and draggable; only their cells cannot be changed.
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
    if (enabled)
        flags |= Qt::ItemIsEnabled;
    if (node->group)
        flags |= Qt::ItemIsDropEnabled;
    if (index.column() == NameColumn)
        flags |= Qt::ItemIsEditable;
    if (index.column() == VisibleColumn || index.column() == LockedColumn)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

QVariant TDLayerModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return QVariant();
    // Indexed by column. The name column has no picture, and the range check below never reads its
    // null entry.
    static const char *const images[] = {nullptr, "layers_editing", "layers_visible", "layers_lock"};
    if (role == Qt::DecorationRole && section > NameColumn && section < ColumnCount)
        return TDPanelImages::imageNamed(QString::fromLatin1(images[section]));
    if (role == Qt::DisplayRole && section == NameColumn)
        return tr("Name");
    if (role == Qt::ToolTipRole) {
        switch (section) {
        case EditingColumn:
            return tr("Selected on the canvas; the layer or group being edited");
        case VisibleColumn:
            return tr("Visible");
        case LockedColumn:
            return tr("Locked");
        default:
            break;
        }
    }
    return QVariant();
}

QStringList TDLayerModel::mimeTypes() const
{
    return {MimeType};
}

QMimeData *TDLayerModel::mimeData(const QModelIndexList &indexes) const
{
    // A row whose ancestor is dragged too travels inside it.
    QSet<const Node *> rows;
    // The view passes one index per selected cell; the set keeps each row once.
    for (const QModelIndex &index : indexes)
        if (const Node *node = nodeAt(index))
            rows.insert(node);
    // In the order the rows show, top first.
    std::vector<const Node *> ordered(rows.begin(), rows.end());
    // The set has no order, so rows are sorted into the order they show, top first.
    std::sort(ordered.begin(), ordered.end(), [](const Node *a, const Node *b) { return a->order < b->order; });
    TDGraphicArray dragged;
    for (const Node *node : ordered) {
        bool inside = false;
        // Walks up every container; a row whose container is also dragged is left out.
        for (const Node *up = node->parent; up && !inside; up = up->parent)
            inside = rows.contains(up);
        if (!inside)
            dragged.push_back(node->graphic);
    }
    if (dragged.empty())
        return nullptr;
    if (m_rules.dragStarted)
        m_rules.dragStarted(dragged);
    auto *data = new QMimeData;
    // A placeholder payload: the receiver takes the graphics from what dragStarted received.
    data->setData(MimeType, QByteArrayLiteral("?"));
    return data;
}

Qt::DropActions TDLayerModel::supportedDragActions() const
{
    return Qt::MoveAction | Qt::CopyAction;
}

Qt::DropActions TDLayerModel::supportedDropActions() const
{
    return Qt::MoveAction | Qt::CopyAction;
}

} // namespace scrivane
