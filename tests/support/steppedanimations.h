#pragma once

#include <QAbstractAnimation>
#include <QCoreApplication>

// Drives every animation of the process by a clock the test moves: each
// step() is one frame of `ms`, however slow the machine is, so a test can see
// the frames of an animation that a loaded machine would skip. Installed
// while it lives; interface thread.
class SteppedAnimations : public QAnimationDriver {
public:
    SteppedAnimations() { install(); }
    ~SteppedAnimations() override { uninstall(); }
    // Animations started since the last step join first: Qt starts them
    // through the event loop.
    void step(int ms = 16)
    {
        QCoreApplication::processEvents();
        m_elapsed += ms;
        advance();
    }
    qint64 elapsed() const override { return m_elapsed; }

private:
    qint64 m_elapsed = 0;
};
