#include "canvas/TDCanvasCommands.h"

#include "canvas/TDCommandTarget.h"

namespace scrivane {

TDCanvasCommands::TDCanvasCommands(std::unique_ptr<TDCommandTarget> target)
    : m_target(std::move(target)), m_arrange(*m_target), m_paths(*m_target), m_clipboard(*m_target, m_paths),
      m_text(*m_target), m_validator(*m_target, m_paths, m_text)
{
}

TDCanvasCommands::~TDCanvasCommands() = default;

} // namespace scrivane
