/*
 * Builds the topic command objects over one target, handing the clipboard and validator the path
 * and text commands they consult; members are built in declaration order, so those must come
 * first.
 */
#include "canvas/TDCanvasCommands.h"

#include "canvas/TDCommandTarget.h"

namespace scrivane {

TDCanvasCommands::TDCanvasCommands(TDCommandTarget &target)
    : m_arrange(target), m_paths(target), m_clipboard(target, m_paths), m_text(target),
      m_validator(target, m_paths, m_text)
{
}

TDCanvasCommands::~TDCanvasCommands() = default;

} // namespace scrivane
