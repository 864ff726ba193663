#pragma once

#include <QString>

#include <exception>
#include <optional>
#include <string>

namespace zuvo {

// Why an update step failed.
enum class UpdateFailure {
    network,     // no answer, an unexpected status, a failed or stalled transfer
    badManifest, // the manifest is not UTF-8 JSON
    badFile,     // a redirect to a disallowed address, a wrong size or digest
    install,     // the installer could not be handed over
};

inline QString toString(UpdateFailure failure)
{
    switch (failure) {
    case UpdateFailure::network: return QStringLiteral("network");
    case UpdateFailure::badManifest: return QStringLiteral("badManifest");
    case UpdateFailure::badFile: return QStringLiteral("badFile");
    case UpdateFailure::install: return QStringLiteral("install");
    }
    return {};
}

// The failure of an update step; what() is
// "UpdateException(UpdateFailure.<kind>[: <message>])".
class UpdateException : public std::exception {
public:
    explicit UpdateException(UpdateFailure failure, std::optional<QString> message = std::nullopt)
        : m_failure(failure), m_message(std::move(message)),
          m_text(QStringLiteral("UpdateException(UpdateFailure.%1%2)")
                     .arg(toString(failure), m_message ? QStringLiteral(": ") + *m_message : QString())
                     .toStdString())
    {
    }

    UpdateFailure failure() const { return m_failure; }
    std::optional<QString> message() const { return m_message; }
    const char *what() const noexcept override { return m_text.c_str(); }

private:
    UpdateFailure m_failure;
    std::optional<QString> m_message;
    std::string m_text;
};

} // namespace zuvo
