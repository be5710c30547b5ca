/*
 * Draws a row of numbers as bars or as a percentage line, with a scale on the left and labels
 * below. setValues stores the data, renews the description for screen readers and asks for a
 * repaint. Painting derives its geometry from plotArea, scaleMaximum and pointOf at each call, so
 * nothing has to be kept in step when the widget or its font changes size.
 */
#include "smallchart.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

SmallChart::SmallChart(Kind kind, QWidget *parent) : QWidget(parent), m_kind(kind)
{
    // Qt does not clear the background with this attribute, so paintEvent has to fill the whole
    // rectangle first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    describe();
}

void SmallChart::setValues(const QList<double> &values, const QStringList &labels)
{
    m_values = values;
    m_labels = labels;
    describe();
    update();
}

// Puts the values into words, as a screen reader cannot read the painted picture. Labels are
// fetched with value(), which gives an empty text when there are fewer labels than values; the
// number then stands alone.
void SmallChart::describe()
{
    if (m_values.isEmpty()) {
        setAccessibleDescription(QStringLiteral("没有数据"));
        return;
    }
    QStringList parts;
    for (int i = 0; i < m_values.size(); ++i) {
        const QString value = m_kind == Kind::Line ? QStringLiteral("%1%").arg(qRound(m_values.at(i)))
                                                   : QString::number(qRound(m_values.at(i)));
        const QString label = m_labels.value(i);
        parts << (label.isEmpty() ? value : label + QStringLiteral("：") + value);
    }
    setAccessibleDescription(parts.join(QStringLiteral("，")));
}

double SmallChart::scaleMaximum() const
{
    if (m_kind == Kind::Line)
        return 100;
    const double top = m_values.isEmpty() ? 0 : *std::max_element(m_values.cbegin(), m_values.cend());
    // When no value is above 0 the scale ends at 1, because pointOf divides by it.
    return top > 0 ? top : 1;
}

QRect SmallChart::plotArea() const
{
    const QFontMetrics fm(font());
    const int left = fm.horizontalAdvance(QStringLiteral("100%")) + 8;
    const int bottom = fm.height() + 6;
    // Room on the right for half the last label under the line's last point.
    const int right = m_kind == Kind::Line ? fm.horizontalAdvance(QStringLiteral("12/31")) / 2 + 4 : 8;
    // The minimum of 10 keeps the area usable when the widget is smaller than its margins.
    return QRect(left, fm.height() / 2 + 2, qMax(10, width() - left - right),
                 qMax(10, height() - bottom - fm.height() / 2 - 2));
}

QPointF SmallChart::pointOf(int index) const
{
    const QRect area = plotArea();
    const int n = int(m_values.size());
    if (n == 0)
        return {};
    // Values outside the scale are drawn at its edge, such as 120 on a line chart at 100.
    const double value = std::clamp(m_values.at(index), 0.0, scaleMaximum());
    const double y = area.bottom() - value / scaleMaximum() * area.height();
    double x = 0;
    // Bars stand in the middle of equal slots: with left 40, width 200 and 4 values the first is
    // at 65. Line points run from edge to edge: with 5 values the second is at 90. A single point
    // is centred, as n - 1 would be 0.
    if (m_kind == Kind::Bars)
        x = area.left() + (index + 0.5) * area.width() / n;
    else
        x = n == 1 ? area.center().x() : area.left() + double(index) * area.width() / (n - 1);
    return { x, y };
}

void SmallChart::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Base));
    const QRect area = plotArea();
    const QColor text = palette().color(QPalette::Text);
    const QFontMetrics fm(font());

    // The scale on the left: 0 and the top (100 % for the line), a faint
    // line at each and halfway.
    const double top = scaleMaximum();
    p.setPen(QColor(0xdd, 0xdd, 0xdd));
    for (int k = 0; k <= 2; ++k) {
        const int y = qRound(area.bottom() - k * area.height() / 2.0);
        p.drawLine(area.left(), y, area.right(), y);
    }
    p.setPen(text);
    const auto scaleText = [&](double v) {
        return m_kind == Kind::Line ? QStringLiteral("%1%").arg(qRound(v)) : QString::number(qRound(v));
    };
    p.drawText(QRect(0, area.bottom() - fm.height() / 2, area.left() - 4, fm.height()),
               Qt::AlignRight | Qt::AlignVCenter, scaleText(0));
    p.drawText(QRect(0, area.top() - fm.height() / 2, area.left() - 4, fm.height()),
               Qt::AlignRight | Qt::AlignVCenter, scaleText(top));
    p.drawLine(area.bottomLeft(), area.bottomRight());
    p.drawLine(area.bottomLeft(), area.topLeft());

    if (m_values.isEmpty()) {
        p.drawText(area, Qt::AlignCenter, QStringLiteral("没有数据"));
        return;
    }
    const int n = int(m_values.size());
    p.setRenderHint(QPainter::Antialiasing);
    if (m_kind == Kind::Bars) {
        const double slot = double(area.width()) / n;
        for (int i = 0; i < n; ++i) {
            const QPointF at = pointOf(i);
            // The bar takes 70 % of its slot, 35 % on each side of the centre, which leaves a gap
            // between neighbours.
            const QRectF bar(at.x() - slot * 0.35, at.y(), slot * 0.7, area.bottom() - at.y());
            p.fillRect(bar, inkColor());
        }
    } else {
        QPainterPath path;
        for (int i = 0; i < n; ++i)
            i == 0 ? path.moveTo(pointOf(i)) : path.lineTo(pointOf(i));
        p.setPen(QPen(inkColor(), 2));
        p.drawPath(path);
        p.setBrush(inkColor());
        for (int i = 0; i < n; ++i)
            p.drawEllipse(pointOf(i), 3, 3);
    }
    // The labels under the values, as many as fit.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(text);
    const double slot = double(area.width()) / n;
    // Far enough to the left that the first label always passes the overlap test.
    int lastRight = -1000;
    for (int i = 0; i < n; ++i) {
        const QString label = m_labels.value(i);
        if (label.isEmpty())
            continue;
        const int w = fm.horizontalAdvance(label);
        const int x = qRound(pointOf(i).x() - w / 2.0);
        // A label must start at least 4 pixels after the last one drawn. Under bars, labels wider
        // than 1.6 slots are also dropped at odd indexes: with slots of 20, a label 40 wide
        // appears only at 0, 2, 4 and so on, if it fits there.
        if (x < lastRight + 4 || (m_kind == Kind::Bars && w > slot * 1.6 && i % 2))
            continue;
        p.drawText(QRect(x, area.bottom() + 3, w, fm.height()), Qt::AlignCenter, label);
        lastRight = x + w;
    }
}
