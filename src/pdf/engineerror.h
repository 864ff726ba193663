#pragma once

#include <stdexcept>
#include <string>

namespace zuvo::pdf {

// A failure reported by the PDF engine, turned into a C++ exception at the
// engine boundary (never thrown from inside an engine try block).
class EngineError : public std::runtime_error {
public:
    enum class Kind {
        Generic,        // damaged input, unsupported feature, engine bug
        OutOfMemory,    // an allocation the engine could not make
        NeedsPassword,  // the document is encrypted and not (yet) unlocked
        WrongPassword,  // a password was given and did not unlock it
        NoPages,        // opened, but no usable page tree
        Cancelled,      // stopped through a cancel flag
    };

    EngineError(Kind kind, const std::string &message)
        : std::runtime_error(message), m_kind(kind) {}

    Kind kind() const noexcept { return m_kind; }

private:
    Kind m_kind;
};

} // namespace zuvo::pdf
