#include "fuzzsupport.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <cstdlib>

namespace zuvo::fuzz {

void initialise(int *, char ***)
{
    static QCoreApplication *app = nullptr;
    if (app)
        return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The engine reports every damaged object it meets; millions of inputs
    // would drown the fuzzer's own output.
    QLoggingCategory::setFilterRules(QStringLiteral("zuvo.*=false\nqt.*=false"));
    // Its own arguments (the fuzzer's are its own business), and never
    // destroyed: at exit the pools and engine contexts go first.
    static int argc = 1;
    static char name[] = "zuvo_fuzz";
    static char *argv[] = {name, nullptr};
    app = new QCoreApplication(argc, argv);
}

} // namespace zuvo::fuzz
