#include "pdfpassword.h"

#include <algorithm>

namespace zuvo::pdf {

QByteArray standardPasswordBytes(const QString &password)
{
    // UTF-16 units below 0x100 are exactly the code points below 0x100
    // (surrogates are above), so the test needs no decoding.
    const bool latin1 = std::all_of(password.cbegin(), password.cend(),
                                    [](QChar c) { return c.unicode() < 0x100; });
    return latin1 ? password.toLatin1() : password.toUtf8();
}

std::vector<QByteArray> passwordByteForms(const QString &password)
{
    std::vector<QByteArray> forms{standardPasswordBytes(password), password.toUtf8()};
    if (std::all_of(password.cbegin(), password.cend(), [](QChar c) { return c.unicode() < 0x100; }))
        forms.push_back(password.toLatin1());
    std::vector<QByteArray> unique;
    for (const QByteArray &form : forms)
        if (std::find(unique.begin(), unique.end(), form) == unique.end())
            unique.push_back(form);
    return unique;
}

} // namespace zuvo::pdf
