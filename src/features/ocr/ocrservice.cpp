/*
 * Turns the host's answers on the OCR channel into OcrPage values. recognize() packs the picture
 * bytes and optional language tags into an argument map, invokes "recognize" on the channel and
 * maps the reply through pageFromReply on the channel's thread. pageFromReply turns the error
 * kinds into the exception types and hands a map value to parse. parse keeps only well-typed lines
 * and, when no "text" string came, joins their texts.
 */
#include "ocrservice.h"

namespace zuvo {

namespace {

// Accepts the integer and floating types a QVariant may hold; a number sent as a string is
// rejected, so its line is skipped.
bool isNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

// Either map kind is accepted, both for a line and for the reply itself.
bool isMap(const QVariant &value)
{
    return value.typeId() == QMetaType::QVariantMap || value.typeId() == QMetaType::QVariantHash;
}

} // namespace

OcrPage OcrService::parse(const QVariantMap &reply)
{
    OcrPage page;
    const QVariant lines = reply.value(QStringLiteral("lines"));
    if (lines.typeId() == QMetaType::QVariantList) {
        for (const QVariant &item : lines.toList()) {
            if (!isMap(item))
                continue;
            const QVariantMap line = item.toMap();
            const QVariant t = line.value(QStringLiteral("t"));
            const QVariant x = line.value(QStringLiteral("x"));
            const QVariant y = line.value(QStringLiteral("y"));
            const QVariant w = line.value(QStringLiteral("w"));
            const QVariant h = line.value(QStringLiteral("h"));
            // A line needs a string "t" and numeric "x", "y", "w" and "h"; one bad field drops
            // only that line, not the page.
            if (t.typeId() != QMetaType::QString || !isNumber(x) || !isNumber(y) || !isNumber(w) || !isNumber(h))
                continue;
            const double left = x.toDouble();
            const double top = y.toDouble();
            // Width and height become the right and bottom edges: x 0.1 with w 0.3 gives left 0.1
            // and right 0.4.
            page.lines.append({t.toString(), left, top, left + w.toDouble(), top + h.toDouble()});
        }
    }
    const QVariant text = reply.value(QStringLiteral("text"));
    if (text.typeId() == QMetaType::QString) {
        page.text = text.toString();
    } else {
        QStringList texts;
        for (const OcrLine &line : page.lines)
            texts << line.text;
        page.text = texts.join(QLatin1Char('\n'));
    }
    return page;
}

OcrPage OcrService::pageFromReply(const OcrReply &reply)
{
    switch (reply.kind) {
    case OcrReply::Kind::notImplemented:
        throw OcrUnavailable();
    case OcrReply::Kind::error:
        // Only the "no_engine" code maps to OcrNoLanguage; every other error becomes OcrFailure
        // with the message, or with the code when the message is empty.
        if (reply.code == QLatin1String("no_engine"))
            throw OcrNoLanguage();
        throw OcrFailure(reply.message.isEmpty() ? reply.code : reply.message);
    case OcrReply::Kind::success:
        break;
    }
    // A null success value means nothing was read: the empty page, not an error.
    if (reply.value.isNull())
        return {};
    if (!isMap(reply.value))
        throw OcrUnexpectedReply();
    return parse(reply.value.toMap());
}

QFuture<OcrPage> OcrService::recognize(const QByteArray &image, const std::optional<QStringList> &languages) const
{
    QVariantMap arguments{{QStringLiteral("bytes"), image}};
    // The "languages" key is sent only when languages were given; an empty list is still sent, as
    // an empty list.
    if (languages) {
        QVariantList tags;
        for (const QString &tag : *languages)
            tags << tag;
        arguments.insert(QStringLiteral("languages"), tags);
    }
    // The answer arrives on the channel's thread; the page is made there too.
    return m_channel->invoke(QStringLiteral("recognize"), arguments)
        .then(QtFuture::Launch::Sync, [](const OcrReply &reply) { return pageFromReply(reply); });
}

} // namespace zuvo
