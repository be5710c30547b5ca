#pragma once

#include <QElapsedTimer>
#include <QString>
#include <functional>
#include <memory>

class QProgressDialog;
class QWidget;

namespace tk {

// A modal progress window for work on the GUI thread that may run long: it
// appears once a delay has passed, shows how far the work is and lets the
// user stop it with "中断". Work that ends within the delay never shows it.
// The window goes away with the object.
class LongRun
{
public:
    // label takes %1 (steps done) and, when total > 0, %2 (all steps); with
    // no total known the window shows a busy bar.
    LongRun(QWidget *parent, int delayMs, QString label, int total);
    ~LongRun();
    LongRun(const LongRun &) = delete;
    LongRun &operator=(const LongRun &) = delete;

    // Reports the steps done so far; false once the user has stopped the
    // run. Cheap enough to call once per row of a large run: the clock is
    // read every few calls only.
    bool step(int done);

private:
    bool canceled() const;
    void showWindow();

    QWidget *m_parent;
    int m_delayMs;
    QString m_label;
    int m_total;
    QElapsedTimer m_clock;
    qint64 m_shownAt = 0;
    unsigned m_calls = 0;
    std::unique_ptr<QProgressDialog> m_window;
};

// Runs work on a thread of its own while the GUI thread waits for it: the
// window system's events but the user's input go on (the windows paint, the
// user's clicks and keys wait until the work is done), and once delayMs have
// passed the same progress window as LongRun's shows label with a busy bar,
// without "中断": work that must end, such as a backup, is waited for. An
// exception of the work is thrown again on the GUI thread.
void runOffTheGuiThread(QWidget *parent, int delayMs, const QString &label,
                        const std::function<void()> &work);

} // namespace tk
