/*
 * Picks and shows the canvas's right-click menu. A Qt context-menu event is turned into a
 * mouse-down event in window coordinates. From that event, menuForEvent chooses the edit menu
 * under the Edit tool and the select menu otherwise. It returns no menu when the press is on a
 * selection knob or comes right after a keyboard zoom. Before the chosen menu is returned, its
 * actions are checked by the command validator.
 */
#include "canvas/TDGraphicView.h"

#include "canvas/TDCanvasCommands.h"
#include "canvas/TDCommandValidator.h"
#include "canvas/TDKeyHandler.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>

namespace scrivane {

// --- Contextual menu --------------------------------------------------------------------------------

void TDGraphicView::setContextualMenus(QMenu *editMenu, QMenu *selectMenu)
{
    m_editContextualMenu = editMenu;
    m_selectContextualMenu = selectMenu;
}

QMenu *TDGraphicView::menuForEvent(const TDEvent &event) const
{
    if (knobUnderPoint(convertPointFromWindow(event.locationInWindow)) != Knob::None ||
        m_keys->didJustKeyZoom())
        return nullptr;
    QMenu *menu = drawMode() == Tool::Edit ? m_editContextualMenu.data() : m_selectContextualMenu.data();
    if (menu)
        commands().validator().validateMenuItems(menu->actions());
    return menu;
}

void TDGraphicView::contextMenuEvent(QContextMenuEvent *event)
{
    // Only the type and window location of this mouse-down are set, and the location is all that
    // menuForEvent reads.
    TDEvent click;
    click.type = TDEvent::Type::MouseDown;
    const QWidget *top = window();
    // menuForEvent expects window coordinates, so the widget point is mapped up to the top window
    // unless the view is that window.
    const QPointF inWindow = top == this ? QPointF(event->pos()) : QPointF(mapTo(top, event->pos()));
    click.locationInWindow = Point(float(inWindow.x()), float(inWindow.y()));
    if (QMenu *menu = menuForEvent(click))
        menu->popup(event->globalPos());
    event->accept();
}

} // namespace scrivane
