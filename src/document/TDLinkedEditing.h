#pragma once

#include <memory>

namespace scrivane {

class Link;
class TDDocument;

// The link of a document that edits an item another program embeds
// (TDDocument::withLink): the document's graphics go back through it when
// the person saves, and it is closed with the document.  The document owns
// it and answers it by linkedEditing(); without a link every operation
// does nothing.
class TDLinkedEditing {
public:
    explicit TDLinkedEditing(TDDocument &document) : m_document(document) {}
    TDLinkedEditing(const TDLinkedEditing &) = delete;
    TDLinkedEditing &operator=(const TDLinkedEditing &) = delete;

    const std::shared_ptr<Link> &link() const { return m_link; }
    // Sends the graphics inside the layers (with their images) and their
    // picture back through the link, and leaves the document clean; false,
    // with nothing sent, without a link or without graphics.
    bool saveLink();
    // Closes the link, if any, and forgets it.
    void closeLinkIfNeeded();

private:
    friend class TDDocument;
    TDDocument &m_document;
    std::shared_ptr<Link> m_link;
};

} // namespace scrivane
