#include "longrun.h"

#include "dialogs.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>

#include <atomic>
#include <exception>
#include <thread>

namespace tk {

namespace {

// The clock is read on every this many calls of step().
constexpr unsigned stepsPerClockReading = 64;
// Once shown, the window is updated a few times a second at most.
constexpr qint64 updateIntervalMs = 100;

} // namespace

LongRun::LongRun(QWidget *parent, int delayMs, QString label, int total)
    : m_parent(parent), m_delayMs(delayMs), m_label(std::move(label)), m_total(total)
{
    m_clock.start();
}

LongRun::~LongRun() = default;

bool LongRun::canceled() const
{
    return m_window && m_window->wasCanceled();
}

bool LongRun::step(int done)
{
    if (m_calls++ % stepsPerClockReading != 0)
        return !canceled();
    const qint64 now = m_clock.elapsed();
    if (!m_window) {
        if (now < m_delayMs)
            return true;
        showWindow();
    } else if (now - m_shownAt < updateIntervalMs) {
        return !canceled();
    }
    m_shownAt = now;
    m_window->setLabelText(m_total > 0 ? m_label.arg(done).arg(m_total) : m_label.arg(done));
    if (m_total > 0)
        m_window->setValue(done);
    QCoreApplication::processEvents();
    return !canceled();
}

void LongRun::showWindow()
{
    m_window = std::make_unique<QProgressDialog>(m_parent);
    m_window->setWindowTitle(applicationTitle());
    m_window->setWindowModality(Qt::ApplicationModal);
    m_window->setCancelButtonText(QStringLiteral("中断"));
    m_window->setAutoReset(false);
    m_window->setAutoClose(false);
    m_window->setMinimumDuration(0);
    m_window->setRange(0, m_total); // 0..0: no end known, a busy bar
    m_window->show();
}

void runOffTheGuiThread(QWidget *parent, int delayMs, const QString &label,
                        const std::function<void()> &work)
{
    std::atomic<bool> done{ false };
    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        done = true;
    });

    std::unique_ptr<QProgressDialog> window;
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(15);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done) {
            loop.quit();
            return;
        }
        if (!window && clock.elapsed() >= delayMs) {
            window = std::make_unique<QProgressDialog>(parent);
            window->setWindowTitle(applicationTitle());
            window->setWindowModality(Qt::ApplicationModal);
            window->setCancelButton(nullptr);
            window->setAutoReset(false);
            window->setAutoClose(false);
            window->setMinimumDuration(0);
            window->setRange(0, 0); // a busy bar
            window->setLabelText(label);
            window->show();
        }
    });
    poll.start();
    if (!done)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    poll.stop();
    worker.join();
    window.reset();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace tk
