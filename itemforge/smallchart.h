#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>

// A small chart of percentages drawn with QPainter: a line through points
// (a student's scores exercise by exercise) or bars (the class's exercises
// by score). The values are 0 to 100 for the line and counts for the bars;
// the bars' scale is their largest value. With no value it says so in its
// middle. What it shows is also its accessible description, for a screen
// reader.
class SmallChart : public QWidget
{
    Q_OBJECT

public:
    enum class Kind { Line, Bars };

    explicit SmallChart(Kind kind, QWidget *parent = nullptr);

    // The values and, under each, its label (may be empty).
    void setValues(const QList<double> &values, const QStringList &labels = {});
    const QList<double> &values() const { return m_values; }

    // The area the values are drawn in, inside the axes' labels.
    QRect plotArea() const;
    // Where a value is drawn: the point of the line, or the top middle of
    // its bar.
    QPointF pointOf(int index) const;

    static QColor inkColor() { return QColor(0x1f, 0x6f, 0xb4); }

    QSize sizeHint() const override { return { 320, 160 }; }
    QSize minimumSizeHint() const override { return { 160, 100 }; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double scaleMaximum() const;
    void describe();

    Kind m_kind;
    QList<double> m_values;
    QStringList m_labels;
};
