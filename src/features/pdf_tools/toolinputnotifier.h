#pragma once

#include "core/filesaving.h"

#include <optional>
#include <utility>

namespace zuvo {

// The tool-input slot: one document handed to the next tool screen, which
// takes it after its first frame. Lives for the process. Interface thread.
class ToolInputNotifier {
public:
    static ToolInputNotifier &instance();

    // Replaces whatever the slot held.
    void set(NamedBytes input) { m_input = std::move(input); }
    // The content, leaving the slot empty.
    std::optional<NamedBytes> take() { return std::exchange(m_input, std::nullopt); }
    bool isEmpty() const { return !m_input.has_value(); }

private:
    std::optional<NamedBytes> m_input;
};

} // namespace zuvo
