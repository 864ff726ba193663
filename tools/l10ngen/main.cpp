// Generates the message sets (AppLocalizations, its English and Spanish sets,
// and the QML-facing L10n object) from src/l10n/messages.json. A message
// without both languages, or with a placeholder missing from one of them,
// fails the build.
//
// Entry forms:
//   {"id": "save", "en": "Save", "es": "Guardar"}
//   {"id": "hello", "params": ["name"], "en": "Hi {name}", "es": "Hola {name}"}
//   {"id": "files", "count": "n", "en": {"one": "{n} file", "other": "{n} files"}, "es": {...}}
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QTextStream>

#include <cstdio>

namespace {

struct Message {
    QString id;
    QStringList params;   // text placeholders, in order
    QString count;        // the count placeholder of a plural message, or empty
    QString en, es;       // single form
    QString enOne, enOther, esOne, esOther;
};

[[noreturn]] void fail(const QString &why)
{
    std::fprintf(stderr, "l10ngen: %s\n", qPrintable(why));
    std::exit(1);
}

QString literal(const QString &text)
{
    QString out = QStringLiteral("QStringLiteral(\"");
    for (QChar c : text) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\') + c;
        else if (c == QLatin1Char('\n'))
            out += QStringLiteral("\\n");
        else if (c.unicode() < 0x80)
            out += c;
        else
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    }
    return out + QStringLiteral("\")");
}

void checkPlaceholders(const Message &m, const QString &text, const QString &where)
{
    if (text.isEmpty())
        fail(m.id + QStringLiteral(": missing ") + where);
    static const QRegularExpression token(QStringLiteral("\\{([A-Za-z][A-Za-z0-9]*)\\}"));
    QStringList allowed = m.params;
    if (!m.count.isEmpty())
        allowed << m.count;
    for (auto it = token.globalMatch(text); it.hasNext();) {
        const QString name = it.next().captured(1);
        if (!allowed.contains(name))
            fail(m.id + QStringLiteral(": unknown placeholder {") + name + QStringLiteral("} in ") + where);
    }
    for (const QString &p : m.params)
        if (!text.contains(QLatin1Char('{') + p + QLatin1Char('}')))
            fail(m.id + QStringLiteral(": {") + p + QStringLiteral("} missing in ") + where);
}

QList<Message> readMessages(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot read ") + path);
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (!doc.isArray())
        fail(path + QStringLiteral(": ") + error.errorString());
    QList<Message> messages;
    QSet<QString> ids;
    static const QRegularExpression identifier(QStringLiteral("^[a-z][A-Za-z0-9]*$"));
    for (const QJsonValue &v : doc.array()) {
        const QJsonObject o = v.toObject();
        Message m;
        m.id = o.value(QStringLiteral("id")).toString();
        if (!identifier.match(m.id).hasMatch() || ids.contains(m.id))
            fail(QStringLiteral("bad or repeated id '") + m.id + QLatin1Char('\''));
        ids.insert(m.id);
        for (const QJsonValue &p : o.value(QStringLiteral("params")).toArray())
            m.params << p.toString();
        m.count = o.value(QStringLiteral("count")).toString();
        if (m.count.isEmpty()) {
            m.en = o.value(QStringLiteral("en")).toString();
            m.es = o.value(QStringLiteral("es")).toString();
            checkPlaceholders(m, m.en, QStringLiteral("en"));
            checkPlaceholders(m, m.es, QStringLiteral("es"));
        } else {
            const QJsonObject en = o.value(QStringLiteral("en")).toObject();
            const QJsonObject es = o.value(QStringLiteral("es")).toObject();
            m.enOne = en.value(QStringLiteral("one")).toString();
            m.enOther = en.value(QStringLiteral("other")).toString();
            m.esOne = es.value(QStringLiteral("one")).toString();
            m.esOther = es.value(QStringLiteral("other")).toString();
            checkPlaceholders(m, m.enOne, QStringLiteral("en one"));
            checkPlaceholders(m, m.enOther, QStringLiteral("en other"));
            checkPlaceholders(m, m.esOne, QStringLiteral("es one"));
            checkPlaceholders(m, m.esOther, QStringLiteral("es other"));
        }
        messages << m;
    }
    return messages;
}

QString signature(const Message &m, bool withNames = true)
{
    QStringList args;
    if (!m.count.isEmpty())
        args << (withNames ? QStringLiteral("int ") + m.count : QStringLiteral("int"));
    for (const QString &p : m.params)
        args << (withNames ? QStringLiteral("const QString &") + p : QStringLiteral("const QString &"));
    return m.id + QLatin1Char('(') + args.join(QStringLiteral(", ")) + QLatin1Char(')');
}

QString callArgs(const Message &m)
{
    QStringList args;
    if (!m.count.isEmpty())
        args << m.count;
    args << m.params;
    return args.join(QStringLiteral(", "));
}

QString body(const Message &m, const QString &text)
{
    QString expr = literal(text);
    if (!m.count.isEmpty())
        expr += QStringLiteral(".replace(QStringLiteral(\"{%1}\"), QString::number(%1))").arg(m.count);
    for (const QString &p : m.params)
        expr += QStringLiteral(".replace(QStringLiteral(\"{%1}\"), %1)").arg(p);
    return expr;
}

// Every word of every text, in lower case and sorted, placeholders left out.
QStringList wordsOf(const QList<Message> &messages)
{
    static const QRegularExpression placeholder(QStringLiteral("\\{[A-Za-z][A-Za-z0-9]*\\}"));
    static const QRegularExpression word(QStringLiteral("\\w+"), QRegularExpression::UseUnicodePropertiesOption);
    QSet<QString> words;
    for (const Message &m : messages) {
        for (QString text : {m.en, m.es, m.enOne, m.enOther, m.esOne, m.esOther}) {
            text.replace(placeholder, QStringLiteral(" "));
            for (auto it = word.globalMatch(text); it.hasNext();)
                words.insert(it.next().captured().toLower());
        }
    }
    QStringList sorted(words.begin(), words.end());
    sorted.sort();
    return sorted;
}

void write(const QString &path, const QString &text)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        fail(QStringLiteral("cannot write ") + path);
    file.write(text.toUtf8());
    if (!file.commit())
        fail(QStringLiteral("cannot write ") + path);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4)
        fail(QStringLiteral("usage: l10ngen messages.json out.h out.cpp"));
    const QList<Message> messages = readMessages(QString::fromLocal8Bit(argv[1]));
    const QString header = QString::fromLocal8Bit(argv[2]);
    const QString headerName = header.section(QLatin1Char('/'), -1);

    QString h;
    QTextStream hs(&h);
    hs << "// Generated by l10ngen from src/l10n/messages.json. Do not edit.\n#pragma once\n\n"
          "#include <QObject>\n#include <QString>\n#include <QStringList>\n"
          "#include <QtQml/qqmlregistration.h>\n\n#include <memory>\n\n"
          "class QQmlEngine;\nclass QJSEngine;\n\nnamespace zuvo {\n\n"
          "// One message set. Plural messages take the singular form for exactly 1.\n"
          "class AppLocalizations {\npublic:\n    virtual ~AppLocalizations() = default;\n"
          "    virtual QString languageCode() const = 0;\n";
    for (const Message &m : messages)
        hs << "    virtual QString " << signature(m) << " const = 0;\n";
    hs << "};\n\n";
    for (const char *cls : {"AppLocalizationsEn", "AppLocalizationsEs"}) {
        hs << "class " << cls << " final : public AppLocalizations {\npublic:\n"
           << "    QString languageCode() const override;\n";
        for (const Message &m : messages)
            hs << "    QString " << signature(m) << " const override;\n";
        hs << "};\n\n";
    }
    hs << "// \"en\" or \"es\" (deprecated subtags replaced); anything else throws\n"
          "// std::invalid_argument \"AppLocalizations.delegate failed to load unsupported locale ...\".\n"
          "std::unique_ptr<AppLocalizations> lookupAppLocalizations(const QString &language);\n\n"
          "// Every word of the messages, in both languages and every plural form, in\n"
          "// lower case and sorted; placeholders are no words. Any thread.\n"
          "const QStringList &appMessageWords();\n\n"
          "// The active message set for the views; every binding updates on a switch.\n"
          "class L10n : public QObject {\n    Q_OBJECT\n    QML_ELEMENT\n    QML_SINGLETON\n"
          "    Q_PROPERTY(QString languageCode READ languageCode NOTIFY changed)\n";
    for (const Message &m : messages)
        if (m.params.isEmpty() && m.count.isEmpty())
            hs << "    Q_PROPERTY(QString " << m.id << " READ " << m.id << " NOTIFY changed)\n";
    hs << "public:\n    static L10n &instance();\n    static L10n *create(QQmlEngine *, QJSEngine *);\n"
          "    const AppLocalizations &current() const { return *m_set; }\n"
          "    QString languageCode() const { return m_set->languageCode(); }\n"
          "    Q_INVOKABLE void setLanguage(const QString &code);\n";
    for (const Message &m : messages) {
        hs << "    " << (m.params.isEmpty() && m.count.isEmpty() ? "" : "Q_INVOKABLE ") << "QString "
           << signature(m) << " const { return m_set->" << m.id << "(" << callArgs(m) << "); }\n";
    }
    hs << "signals:\n    void changed();\n\nprivate:\n    L10n();\n"
          "    std::unique_ptr<AppLocalizations> m_set;\n};\n\n} // namespace zuvo\n";
    write(header, h);

    QString c;
    QTextStream cs(&c);
    cs << "// Generated by l10ngen from src/l10n/messages.json. Do not edit.\n#include \"" << headerName
       << "\"\n\n#include \"core/language.h\"\n\n#include <QJSEngine>\n\n#include <stdexcept>\n\nnamespace zuvo {\n\n";
    for (const auto &[cls, code] : {std::pair{"AppLocalizationsEn", "en"}, std::pair{"AppLocalizationsEs", "es"}}) {
        const bool en = QLatin1String(code) == QLatin1String("en");
        cs << "QString " << cls << "::languageCode() const { return QStringLiteral(\"" << code << "\"); }\n";
        for (const Message &m : messages) {
            cs << "QString " << cls << "::" << signature(m) << " const\n{\n";
            if (m.count.isEmpty())
                cs << "    return " << body(m, en ? m.en : m.es) << ";\n";
            else
                cs << "    if (" << m.count << " == 1)\n        return " << body(m, en ? m.enOne : m.esOne)
                   << ";\n    return " << body(m, en ? m.enOther : m.esOther) << ";\n";
            cs << "}\n";
        }
        cs << "\n";
    }
    cs << "const QStringList &appMessageWords()\n{\n    static const QStringList words{";
    const QStringList words = wordsOf(messages);
    for (qsizetype k = 0; k < words.size(); ++k)
        cs << (k % 4 == 0 ? "\n        " : " ") << literal(words[k]) << ",";
    cs << "\n    };\n    return words;\n}\n\n";
    cs << "std::unique_ptr<AppLocalizations> lookupAppLocalizations(const QString &language)\n{\n"
          "    const QString code = canonicalLanguageCode(language);\n"
          "    if (code == QLatin1String(\"en\"))\n        return std::make_unique<AppLocalizationsEn>();\n"
          "    if (code == QLatin1String(\"es\"))\n        return std::make_unique<AppLocalizationsEs>();\n"
          "    throw std::invalid_argument(\"AppLocalizations.delegate failed to load unsupported locale \\\"\"\n"
          "                                + language.toStdString() + \"\\\". This is likely an issue with the \"\n"
          "                                  \"localizations generation tool.\");\n}\n\n"
          "L10n::L10n() : m_set(std::make_unique<AppLocalizationsEs>()) {}\n\n"
          "L10n &L10n::instance()\n{\n    static L10n *l10n = new L10n; // lives for the process\n    return *l10n;\n}\n\n"
          "L10n *L10n::create(QQmlEngine *, QJSEngine *)\n{\n    L10n *l10n = &instance();\n"
          "    QJSEngine::setObjectOwnership(l10n, QJSEngine::CppOwnership);\n    return l10n;\n}\n\n"
          "void L10n::setLanguage(const QString &code)\n{\n    if (canonicalLanguageCode(code) == m_set->languageCode())\n"
          "        return;\n    m_set = lookupAppLocalizations(code);\n    emit changed();\n}\n\n} // namespace zuvo\n";
    write(QString::fromLocal8Bit(argv[3]), c);
    return 0;
}
