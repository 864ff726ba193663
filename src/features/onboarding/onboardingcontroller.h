#pragma once

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace zuvo {

// The first-run pages: which page has settled, the label of the main button
// and the way out. Stores nothing; the overlay host acts on `done`.
// Interface thread.
class OnboardingController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int index READ index NOTIFY indexChanged)
    Q_PROPERTY(int pageCount READ pageCount CONSTANT)
    Q_PROPERTY(bool onLastPage READ onLastPage NOTIFY indexChanged)
    // Maps {title, body} in the active language.
    Q_PROPERTY(QVariantList pages READ pages NOTIFY pagesChanged)
public:
    explicit OnboardingController(QObject *parent = nullptr);

    int index() const { return m_index; }
    static int pageCount() { return 3; }
    bool onLastPage() const { return m_index == pageCount() - 1; }
    QVariantList pages() const;

    // The page strip reports the page that has settled.
    Q_INVOKABLE void settle(int index);
    // Before the last page: asks the strip to move one on; on it: finish().
    Q_INVOKABLE void next();
    // Asks the strip to move one back; nothing on the first page.
    Q_INVOKABLE void previous();
    // Emits done once, however often it is called.
    Q_INVOKABLE void finish();

signals:
    void indexChanged();
    void pagesChanged();
    void goRequested(int page);
    void done();

private:
    int m_index = 0;
    bool m_finished = false;
};

} // namespace zuvo
