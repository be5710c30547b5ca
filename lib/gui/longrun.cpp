#include "longrun.h"

#include "dialogs.h"

#include <QCoreApplication>
#include <QProgressDialog>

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

} // namespace tk
