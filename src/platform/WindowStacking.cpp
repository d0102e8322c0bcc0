/*
 * Talks to the X server through the connection Qt opened, with libxcb's functions looked up by
 * name at run time. x11 yields that connection only under Qt's X11 platform, and each public
 * method returns early without it. setTransientFor writes or deletes WM_TRANSIENT_FOR on a shown
 * window, and transientFor reads it back. isCovered walks the window manager's stacking list
 * upwards from the window, comparing viewable areas in root coordinates. Every reply is freed
 * through Reply.
 */
#include "platform/WindowStacking.h"

#include "platform/LoadedLibrary.h"

#include <QGuiApplication>
#include <QRect>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace scrivane {

namespace {

// One pointer per libxcb call used here, with the signatures of xcb.h, so calls through them
// type-check like direct calls.
struct Xcb {
    xcb_intern_atom_cookie_t (*internAtom)(xcb_connection_t *, uint8_t, uint16_t, const char *);
    xcb_intern_atom_reply_t *(*internAtomReply)(xcb_connection_t *, xcb_intern_atom_cookie_t,
                                                xcb_generic_error_t **);
    xcb_void_cookie_t (*changeProperty)(xcb_connection_t *, uint8_t, xcb_window_t, xcb_atom_t, xcb_atom_t,
                                        uint8_t, uint32_t, const void *);
    xcb_void_cookie_t (*deleteProperty)(xcb_connection_t *, xcb_window_t, xcb_atom_t);
    xcb_get_property_cookie_t (*getProperty)(xcb_connection_t *, uint8_t, xcb_window_t, xcb_atom_t,
                                             xcb_atom_t, uint32_t, uint32_t);
    xcb_get_property_reply_t *(*getPropertyReply)(xcb_connection_t *, xcb_get_property_cookie_t,
                                                  xcb_generic_error_t **);
    void *(*getPropertyValue)(const xcb_get_property_reply_t *);
    int (*getPropertyValueLength)(const xcb_get_property_reply_t *);
    xcb_get_geometry_cookie_t (*getGeometry)(xcb_connection_t *, xcb_drawable_t);
    xcb_get_geometry_reply_t *(*getGeometryReply)(xcb_connection_t *, xcb_get_geometry_cookie_t,
                                                  xcb_generic_error_t **);
    xcb_translate_coordinates_cookie_t (*translateCoordinates)(xcb_connection_t *, xcb_window_t, xcb_window_t,
                                                               int16_t, int16_t);
    xcb_translate_coordinates_reply_t *(*translateCoordinatesReply)(xcb_connection_t *,
                                                                    xcb_translate_coordinates_cookie_t,
                                                                    xcb_generic_error_t **);
    xcb_get_window_attributes_cookie_t (*getWindowAttributes)(xcb_connection_t *, xcb_window_t);
    xcb_get_window_attributes_reply_t *(*getWindowAttributesReply)(xcb_connection_t *,
                                                                   xcb_get_window_attributes_cookie_t,
                                                                   xcb_generic_error_t **);
    const xcb_setup_t *(*getSetup)(xcb_connection_t *);
    xcb_screen_iterator_t (*setupRootsIterator)(const xcb_setup_t *);
    int (*flush)(xcb_connection_t *);
};

const Xcb *xcb()
{
    return LoadedLibrary::functions<Xcb>(
        "libxcb.so.1", "palettes are not kept above the document windows", [](LoadedLibrary &l, Xcb &f) {
            // The && chain stops at the first name that does not resolve, so the lambda reports
            // success only when every pointer is set.
            return l.resolve(f.internAtom, "xcb_intern_atom") &&
                   l.resolve(f.internAtomReply, "xcb_intern_atom_reply") &&
                   l.resolve(f.changeProperty, "xcb_change_property") &&
                   l.resolve(f.deleteProperty, "xcb_delete_property") &&
                   l.resolve(f.getProperty, "xcb_get_property") &&
                   l.resolve(f.getPropertyReply, "xcb_get_property_reply") &&
                   l.resolve(f.getPropertyValue, "xcb_get_property_value") &&
                   l.resolve(f.getPropertyValueLength, "xcb_get_property_value_length") &&
                   l.resolve(f.getGeometry, "xcb_get_geometry") &&
                   l.resolve(f.getGeometryReply, "xcb_get_geometry_reply") &&
                   l.resolve(f.translateCoordinates, "xcb_translate_coordinates") &&
                   l.resolve(f.translateCoordinatesReply, "xcb_translate_coordinates_reply") &&
                   l.resolve(f.getWindowAttributes, "xcb_get_window_attributes") &&
                   l.resolve(f.getWindowAttributesReply, "xcb_get_window_attributes_reply") &&
                   l.resolve(f.getSetup, "xcb_get_setup") &&
                   l.resolve(f.setupRootsIterator, "xcb_setup_roots_iterator") &&
                   l.resolve(f.flush, "xcb_flush");
        });
}

// Replies are malloc'ed by libxcb.
template <class T> using Reply = std::unique_ptr<T, decltype(&std::free)>;
template <class T> Reply<T> reply(T *value)
{
    // A null reply, which libxcb returns when a request fails, becomes an empty pointer that
    // callers test before use.
    return Reply<T>(value, &std::free);
}

// The connection Qt opened, with the functions to use it; null off X11.
struct Connection {
    xcb_connection_t *connection = nullptr;
    const Xcb *f = nullptr;
    // Both are required: a connection whose function table is null counts as none.
    explicit operator bool() const { return connection && f; }
};

Connection x11()
{
    // Without a QGuiApplication, or off the X11 platform, the native interface is null and so is
    // the connection.
    auto *application = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *connection = application ? application->connection() : nullptr;
    return connection ? Connection{connection, xcb()} : Connection{};
}

xcb_window_t windowId(const QWindow *window)
{
    // winId() would create the platform window, so a window without a handle is reported as having
    // no X window instead.
    return window && window->handle() ? xcb_window_t(window->winId()) : xcb_window_t(XCB_WINDOW_NONE);
}

xcb_atom_t atom(const Connection &x, const char *name)
{
    // only_if_exists is 0, so the server creates the atom if it does not exist yet; a failed reply
    // yields XCB_ATOM_NONE.
    const auto answer = reply(x.f->internAtomReply(
        x.connection, x.f->internAtom(x.connection, 0, uint16_t(strlen(name)), name), nullptr));
    return answer ? answer->atom : xcb_atom_t(XCB_ATOM_NONE);
}

xcb_window_t rootWindow(const Connection &x)
{
    // The root of the first screen the setup lists.
    return x.f->setupRootsIterator(x.f->getSetup(x.connection)).data->root;
}

// The window's area in the root window's coordinates; empty for a window
// that is not shown.
QRect areaOnRoot(const Connection &x, xcb_window_t window, xcb_window_t root)
{
    const auto attributes = reply(
        x.f->getWindowAttributesReply(x.connection, x.f->getWindowAttributes(x.connection, window), nullptr));
    // An unmapped window, or one with an unmapped ancestor, gives an empty rectangle, which
    // intersects nothing.
    if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
        return QRect();
    const auto geometry =
        reply(x.f->getGeometryReply(x.connection, x.f->getGeometry(x.connection, window), nullptr));
    // Translating the window's origin (0, 0) gives its place on the root: a window at 100, 50 of
    // size 300 by 200 yields QRect(100, 50, 300, 200).
    const auto at = reply(x.f->translateCoordinatesReply(
        x.connection, x.f->translateCoordinates(x.connection, window, root, 0, 0), nullptr));
    if (!geometry || !at)
        return QRect();
    return QRect(at->dst_x, at->dst_y, geometry->width, geometry->height);
}

} // namespace

void WindowStacking::setTransientFor(QWindow *window, QWindow *owner)
{
    if (!window)
        return;
    // Qt's own relation is always set, so it also holds when a hidden window is later mapped, or
    // off X11.
    window->setTransientParent(owner);
    // Qt writes the relation only when the window is mapped.
    const Connection x = x11();
    const xcb_window_t id = windowId(window);
    // Without X11, an X window or visibility, the property is left for Qt to write when it maps
    // the window.
    if (!x || id == XCB_WINDOW_NONE || !window->isVisible())
        return;
    const xcb_window_t ownerId = windowId(owner);
    // One 32-bit window id replaces the property; an owner without an X window removes it, so the
    // window is transient for nothing.
    if (ownerId != XCB_WINDOW_NONE)
        x.f->changeProperty(x.connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_TRANSIENT_FOR,
                            XCB_ATOM_WINDOW, 32, 1, &ownerId);
    else
        x.f->deleteProperty(x.connection, id, XCB_ATOM_WM_TRANSIENT_FOR);
    // No reply is awaited, so the requests are flushed to be sent now.
    x.f->flush(x.connection);
}

std::optional<WId> WindowStacking::transientFor(const QWindow *window)
{
    const Connection x = x11();
    const xcb_window_t id = windowId(window);
    if (!x || id == XCB_WINDOW_NONE)
        return std::nullopt;
    // Reads at most one 32-bit unit, at offset 0, of the WINDOW-typed property.
    const auto value = reply(x.f->getPropertyReply(
        x.connection, x.f->getProperty(x.connection, 0, id, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 0, 1),
        nullptr));
    // A missing property, another format or an empty value all mean the window is transient for
    // nothing.
    if (!value || value->format != 32 || x.f->getPropertyValueLength(value.get()) < 1)
        return WId(0);
    return WId(*static_cast<const xcb_window_t *>(x.f->getPropertyValue(value.get())));
}

std::optional<bool> WindowStacking::isCovered(const QWindow *window)
{
    const Connection x = x11();
    const xcb_window_t id = windowId(window);
    if (!x || id == XCB_WINDOW_NONE)
        return std::nullopt;
    const xcb_window_t root = rootWindow(x);
    const xcb_atom_t stackingAtom = atom(x, "_NET_CLIENT_LIST_STACKING");
    // Without this atom the window manager's stacking cannot be asked for.
    if (stackingAtom == XCB_ATOM_NONE)
        return std::nullopt;
    // The managed windows, bottom first; far more than any desktop holds.
    const auto stacking = reply(x.f->getPropertyReply(
        x.connection, x.f->getProperty(x.connection, 0, root, stackingAtom, XCB_ATOM_WINDOW, 0, 4096),
        nullptr));
    if (!stacking || stacking->format != 32)
        return std::nullopt;
    const auto *ids = static_cast<const xcb_window_t *>(x.f->getPropertyValue(stacking.get()));
    const int count = x.f->getPropertyValueLength(stacking.get());
    int at = 0;
    while (at < count && ids[at] != id)
        ++at;
    // A window the window manager does not list has no answer.
    if (at == count)
        return std::nullopt;
    // Entries after the window in the list are stacked above it: with [A, W, B, C] only B and C
    // are checked, each costing three replies. A window that is not viewable has an empty area, so
    // nothing covers it.
    const QRect area = areaOnRoot(x, id, root);
    for (int above = at + 1; above < count; ++above)
        if (areaOnRoot(x, ids[above], root).intersects(area))
            return true;
    return false;
}

} // namespace scrivane
