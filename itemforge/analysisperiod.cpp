#include "analysisperiod.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

AnalysisPeriod::AnalysisPeriod(QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_allTime = new QCheckBox(QStringLiteral("全部时间"), this);
    m_allTime->setObjectName(QStringLiteral("chkAllTime"));
    m_allTime->setChecked(true);
    auto *fromLabel = new QLabel(QStringLiteral("从"), this);
    auto *toLabel = new QLabel(QStringLiteral("到"), this);
    const QDate today = QDate::currentDate();
    m_from = new QDateEdit(today.addMonths(-1), this);
    m_from->setObjectName(QStringLiteral("dteFrom"));
    m_to = new QDateEdit(today, this);
    m_to->setObjectName(QStringLiteral("dteTo"));
    for (QDateEdit *d : { m_from, m_to }) {
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setCalendarPopup(true);
        d->setEnabled(false);
    }
    m_from->setAccessibleName(QStringLiteral("从"));
    m_to->setAccessibleName(QStringLiteral("到"));
    // The date's own field tells a screen reader nothing of the date it
    // shows (the field of a date box says nothing while the box is off):
    // its description says it.
    for (QDateEdit *d : { m_from, m_to }) {
        const auto describe = [d] {
            if (auto *field = d->findChild<QLineEdit *>())
                field->setAccessibleDescription(d->text());
        };
        describe();
        connect(d, &QDateEdit::dateChanged, this, describe);
    }
    fromLabel->setBuddy(m_from);
    toLabel->setBuddy(m_to);
    m_analyse = new QPushButton(QStringLiteral("分析"), this);
    m_analyse->setObjectName(QStringLiteral("btnAnalyse"));
    row->addWidget(m_allTime);
    row->addSpacing(8);
    row->addWidget(fromLabel);
    row->addWidget(m_from);
    row->addWidget(toLabel);
    row->addWidget(m_to);
    row->addWidget(m_analyse);
    row->addStretch(1);
    connect(m_allTime, &QCheckBox::toggled, this, [this](bool all) {
        m_from->setEnabled(!all);
        m_to->setEnabled(!all);
    });
    connect(m_analyse, &QPushButton::clicked, this, &AnalysisPeriod::analyseRequested);
}

tk::AnswerLog::Selection AnalysisPeriod::selection(const QString &subject) const
{
    tk::AnswerLog::Selection s;
    s.subject = subject;
    if (!m_allTime->isChecked()) {
        s.from = m_from->date().startOfDay();
        s.to = m_to->date().addDays(1).startOfDay();
    }
    return s;
}
