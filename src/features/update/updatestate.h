#pragma once

#include "updateexception.h"
#include "updateinfo.h"

#include <optional>

namespace zuvo {

enum class UpdatePhase { idle, checking, upToDate, available, downloading, installing, failed };

// Where the update stands; a value (changes make a new one).
struct UpdateState {
    UpdatePhase phase = UpdatePhase::idle;
    std::optional<UpdateInfo> info;
    double progress = 0;
    std::optional<UpdateFailure> failure;
    bool hidden = false;

    // A changed copy; the info always stays (a new info comes with a new
    // state); clearFailure drops the failure whatever else is given.
    struct Changes {
        std::optional<UpdatePhase> phase;
        std::optional<double> progress;
        std::optional<UpdateFailure> failure;
        std::optional<bool> hidden;
        bool clearFailure = false;
    };
    UpdateState copyWith(const Changes &changes) const
    {
        UpdateState next = *this;
        if (changes.phase)
            next.phase = *changes.phase;
        if (changes.progress)
            next.progress = *changes.progress;
        if (changes.failure)
            next.failure = changes.failure;
        if (changes.hidden)
            next.hidden = *changes.hidden;
        if (changes.clearFailure)
            next.failure.reset();
        return next;
    }

    // The update window stands: an offer, not put away, and a phase that
    // belongs to the window.
    bool showWindow() const
    {
        return info && !hidden
               && (phase == UpdatePhase::available || phase == UpdatePhase::downloading
                   || phase == UpdatePhase::installing || phase == UpdatePhase::failed);
    }
};

} // namespace zuvo
