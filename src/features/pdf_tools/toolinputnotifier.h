#pragma once

#include "files/filesaving.h"

#include <QList>

#include <optional>
#include <utility>

namespace zuvo {

// The tool-input slot: one document handed to the next tool screen, which
// takes it after its first frame. Beside it, the seed list a screen falls
// back on when the slot is empty: empty in the app, filled only by
// tools/screenshot. Lives for the process. Interface thread.
class ToolInputNotifier {
public:
    static ToolInputNotifier &instance();

    // Replaces whatever the slot held.
    void set(NamedBytes input) { m_input = std::move(input); }
    // The content, leaving the slot empty.
    std::optional<NamedBytes> take() { return std::exchange(m_input, std::nullopt); }
    bool isEmpty() const { return !m_input.has_value(); }

    const QList<NamedBytes> &seeds() const { return m_seeds; }
    void setSeeds(QList<NamedBytes> seeds) { m_seeds = std::move(seeds); }

    // The image converter's start list: each becomes a selected entry when
    // the converter opens. Empty in the app, filled only by tools/screenshot.
    const QList<NamedBytes> &converterSeeds() const { return m_converterSeeds; }
    void setConverterSeeds(QList<NamedBytes> seeds) { m_converterSeeds = std::move(seeds); }

    // What a taking screen loads: the slot's content (emptying it), else the
    // first seed, else nothing.
    std::optional<NamedBytes> takeToolInput();

private:
    std::optional<NamedBytes> m_input;
    QList<NamedBytes> m_seeds;
    QList<NamedBytes> m_converterSeeds;
};

} // namespace zuvo
