#include "toolinputnotifier.h"

namespace zuvo {

ToolInputNotifier &ToolInputNotifier::instance()
{
    static ToolInputNotifier slot;
    return slot;
}

std::optional<NamedBytes> ToolInputNotifier::takeToolInput()
{
    const QList<NamedBytes> seeds = m_seeds; // read before the take, as every taker does
    if (std::optional<NamedBytes> input = take())
        return input;
    if (!seeds.isEmpty())
        return seeds.first();
    return std::nullopt;
}

} // namespace zuvo
