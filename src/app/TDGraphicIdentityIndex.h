#pragma once

#include <QtGlobal>

#include <unordered_map>
#include <utility>
#include <vector>

namespace scrivane {

class TDDocument;
class TDGraphic;
class TDGroup;

// Finds a graphic of a document from its identity without walking the
// document at every call: scripting names graphics by identity, and a
// script setting properties on thousands of graphics would otherwise pay a
// walk over all of them per call.
//
// The index holds no references that keep graphics alive: it remembers the
// document's layers and the child-array version of every group it walked,
// and trusts its table only while all of them are unchanged.  A graphic
// that left the document changed the child array it left, so it is never
// answered from a stale table; any change rebuilds the table at the next
// lookup.
class TDGraphicIdentityIndex {
public:
    // The graphic (at any depth, layers included) of `document` with
    // `identity`, or null.
    TDGraphic *find(const TDDocument &document, quint64 identity);

private:
    bool current(const TDDocument &document) const;
    void rebuild(const TDDocument &document);
    void add(TDGroup &group);

    const TDDocument *m_document = nullptr;
    quint64 m_documentIdentity = 0;
    // The document's layers when the table was built, in order.
    std::vector<const TDGroup *> m_layers;
    // Every group walked, parents before their children, with the version
    // of its child array: checked in this order, a group is only looked at
    // while the group holding it is known unchanged (and so still holds it).
    std::vector<std::pair<const TDGroup *, quint64>> m_groups;
    std::unordered_map<quint64, TDGraphic *> m_graphics;
};

} // namespace scrivane
