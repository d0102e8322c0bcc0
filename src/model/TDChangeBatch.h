#pragma once

#include <memory>
#include <vector>

namespace scrivane {

class TDGraphic;

// While one lives (on this thread), a graphic's outermost change stays open
// until the outermost batch ends: however many of its setters run, its
// canvas is told, its old and new areas are repainted and its change is
// posted once, after all of them.  An undo of a move of ten thousand
// graphics then costs one notification per graphic, as the move itself
// did, instead of one per reversed setter.  Groups keep their own protocol.
class TDChangeBatch {
public:
    TDChangeBatch();
    ~TDChangeBatch();
    TDChangeBatch(const TDChangeBatch &) = delete;
    TDChangeBatch &operator=(const TDChangeBatch &) = delete;

    // Whether a batch is open on this thread.
    static bool active();
    // Called by a graphic's first willChange inside a batch: the batch
    // holds the change open (one more level) and closes it at its end.
    static void hold(std::shared_ptr<TDGraphic> graphic);

private:
    std::vector<std::shared_ptr<TDGraphic>> m_held;
};

} // namespace scrivane
