#pragma once

#include "tourtarget.h"

#include <QString>

namespace zuvo {

// One stop of a tour; the texts come already in the active language.
struct TourStep {
    TourTarget *target = nullptr;
    QString title;
    QString body;
};

} // namespace zuvo
